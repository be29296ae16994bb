// The field-code builder of the printers that evaluate field codes inside label text: short
// bracketed codes the printer replaces by a counter, a date or a time when it prints. The user
// picks a field type, fills its inputs, sees the code and copies it to the clipboard to paste it
// into label text. Nothing is stored in the settings and nothing is sent to the printer.
#pragma once

#include <string>
#include <string_view>

#include "win/ui.h"

namespace pella::config {

constexpr int kFieldCodeBuilderTemplate = 294;

// Controls of the builder's template.
enum FieldCodeControl : int {
  kFieldTypeCombo = 101,
  kFieldTokenCombo = 102,   // entry 0 is the free text of kFieldFreeTextEdit
  kFieldLetterCombo = 103,  // the letter of the SB codes
  kFieldInput1 = 104,       // ... up to 108
  kFieldAddButton = 114,
  kFieldCodeText = 115,
  kFieldResetButton = 116,
  kFieldCopyButton = 117,
  kFieldFreeTextEdit = 118,
};

constexpr int kFieldTypeCount = 5;
constexpr std::size_t kMostFieldFormat = 49;  // characters of the accumulated format
constexpr std::size_t kFieldInputChars = 50;  // characters read from each input

// The date and time tokens of the token combo's entries 1-15 (entry 0 is free text).
inline constexpr const char* kFieldTokens[16] = {nullptr, "DD",  "OO",  "YY", "RRR", "HH",
                                                 "MM",    "SS",  "I",   "NN", "P",   "X",
                                                 "C",     "KKK", "JJJ", "LLL"};
// The second parameter of the SB codes, by the letter combo's entry.
inline constexpr char kFieldLetters[] = "MDE1234567";

INT_PTR FieldCodeBuilderDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

void InitFieldCodeBuilder(HWND dialog);
// Shows the controls, labels, token list, limits and number styles of the type, then resets.
void ApplyFieldCodeLayout(HWND dialog, int type);
// Empties the inputs and the accumulated format, selects the first token and letter, builds.
void ResetFieldCodeInputs(HWND dialog, int type);
// Builds the code of the type from the inputs into the code text and shows it; a type outside
// 0-4 keeps the previous code.
void BuildFieldCode(HWND dialog, int type);
// Appends the chosen token, or the free text when it holds no letter the printer reads as a
// token, to the accumulated format while it stays under 50 characters.
void AppendDateTimeToken(HWND dialog);
LRESULT FieldCodeEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Free text may not hold the letters A-Y or a-e: the printer would read them as tokens.
bool IsFreeFieldTextAllowed(std::string_view text);
// The accumulated format and the last code, process-wide (one builder at a time).
const std::string& FieldCodeFormat();
const std::string& FieldCodeText();

}  // namespace pella::config
