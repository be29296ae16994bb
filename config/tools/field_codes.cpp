// The field-code builder dialog: a field type chosen in combo 101 shows its inputs, the code
// built from them is shown in control 115 after every typed character and every change, and
// button 117 copies it to the clipboard.
#include "config/tools/field_codes.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"

namespace pella::config {

namespace {

constexpr int kFieldTypeNamesText = 257;
constexpr int kFieldTokenTexts[] = {258, 259, 260};
constexpr int kFieldLetterTexts[] = {261, 262, 263};
constexpr int kForbiddenTextMessage = 373;
constexpr int kForbiddenTextCaption = 188;
constexpr int kListChars = 1024;
constexpr int kDateTokenEntries = 5;  // the SB codes offer free text and the first four tokens
constexpr int kFreeTextChars = 99;

// The controls the layout switches, in the order of the rows below.
constexpr int kLayoutControls[16] = {109, 110, 111, 112, 113, 119, 120, 104,
                                     105, 106, 107, 108, 118, 102, 103, 114};
constexpr int kInputs[] = {104, 105, 106, 107, 108, 118};

enum : unsigned char { kHidden = 0, kShownDisabled = 1, kShownEnabled = 2 };

// FieldCodeLayout: each control of a type hidden, shown disabled or shown enabled.
//                                   109 110 111 112 113 119 120 104 105 106 107 108 118 102 103 114
constexpr unsigned char kLayout[kFieldTypeCount][16] = {
    /* 0 {I:}      */ {2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 2, 1, 1, 0, 1},
    /* 1 {SB1:}    */ {2, 2, 0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 2, 2, 2},
    /* 2 {SB2:}    */ {2, 2, 0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 2, 2, 2},
    /* 3 {T:}      */ {0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 2, 2, 0, 2},
    /* 4 {FP:}     */ {2, 2, 0, 0, 0, 1, 1, 2, 2, 0, 0, 0, 1, 1, 0, 1},
};

// The texts of the labels 109-113 by type (0: empty).
constexpr int kLabelTexts[kFieldTypeCount][5] = {
    {264, 265, 266, 267, 268}, {269, 270, 0, 0, 0}, {269, 270, 0, 0, 0},
    {0, 0, 0, 0, 0},           {271, 272, 0, 0, 0},
};

// The inputs 104-108 by type: characters the user may type (0 no limit) and digits only.
struct InputRule {
  int limit;
  bool digits;
};
constexpr InputRule kInputRules[kFieldTypeCount][5] = {
    {{9, true}, {1, true}, {9, true}, {3, true}, {3, true}},
    {{0, false}, {3, true}, {0, false}, {0, false}, {0, false}},
    {{0, false}, {3, true}, {0, false}, {0, false}, {0, false}},
    {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}},
    {{40, false}, {2, true}, {0, false}, {0, false}, {0, false}},
};

std::string& Format() {
  static std::string format;
  return format;
}
std::string& Code() {
  static std::string code;
  return code;
}
WNDPROC& PreviousEditProc() {
  static WNDPROC previous = nullptr;
  return previous;
}

int Selection(HWND dialog, int combo) {
  return static_cast<int>(SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0));
}

std::string InputText(HWND dialog, int control) {
  char text[kFieldInputChars + 1] = {};
  GetDlgItemTextA(dialog, control, text, sizeof text);
  return text;
}

// Appends the entries of a list text to the combo.
void AppendListText(HWND dialog, int combo, int text_id, int most_entries) {
  char list[kListChars] = {};
  LoadResString(static_cast<UINT>(text_id), list, sizeof list);
  FillComboFromList(dialog, combo, list, 0, most_entries, false);
}

void FillTokenCombo(HWND dialog, int type) {
  if (type != 1 && type != 2 && type != 3) return;
  SendDlgItemMessageW(dialog, kFieldTokenCombo, CB_RESETCONTENT, 0, 0);
  if (type == 3) {
    for (int text : kFieldTokenTexts) AppendListText(dialog, kFieldTokenCombo, text, 0);
  } else {
    AppendListText(dialog, kFieldTokenCombo, kFieldTokenTexts[0], kDateTokenEntries);
  }
  SendDlgItemMessageW(dialog, kFieldTokenCombo, CB_SETCURSEL, 0, 0);
}

void SetInputRule(HWND dialog, int control, const InputRule& rule) {
  HWND edit = GetDlgItem(dialog, control);
  if (!edit) return;
  SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(rule.limit), 0);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(edit, GWL_STYLE));
  SetWindowLongPtrW(edit, GWL_STYLE,
                    static_cast<LONG_PTR>(rule.digits ? style | ES_NUMBER : style & ~ES_NUMBER));
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

const std::string& FieldCodeFormat() {
  return Format();
}
const std::string& FieldCodeText() {
  return Code();
}

bool IsFreeFieldTextAllowed(std::string_view text) {
  for (char c : text)
    if ((c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'e')) return false;
  return true;
}

void InitFieldCodeBuilder(HWND dialog) {
  bool first = true;
  for (int control : kInputs) {
    HWND edit = GetDlgItem(dialog, control);
    if (!edit) continue;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldCodeEditProc)));
    // Every edit is of one class: the first one's procedure serves them all.
    if (first) PreviousEditProc() = previous;
    first = false;
  }
  SubclassGroupBoxes(dialog);
  SendDlgItemMessageW(dialog, kFieldTypeCombo, CB_RESETCONTENT, 0, 0);
  AppendListText(dialog, kFieldTypeCombo, kFieldTypeNamesText, 0);
  SendDlgItemMessageW(dialog, kFieldTypeCombo, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(dialog, kFieldTokenCombo, CB_RESETCONTENT, 0, 0);
  AppendListText(dialog, kFieldTokenCombo, kFieldTokenTexts[0], 1);
  SendDlgItemMessageW(dialog, kFieldTokenCombo, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(dialog, kFieldLetterCombo, CB_RESETCONTENT, 0, 0);
  for (int text : kFieldLetterTexts) AppendListText(dialog, kFieldLetterCombo, text, 0);
  SendDlgItemMessageW(dialog, kFieldLetterCombo, CB_SETCURSEL, 0, 0);
  ApplyFieldCodeLayout(dialog, 0);
}

void ApplyFieldCodeLayout(HWND dialog, int type) {
  if (type < 0 || type >= kFieldTypeCount) return;
  for (int i = 0; i < 16; ++i) {
    const unsigned char state = kLayout[type][i];
    ShowControl(dialog, kLayoutControls[i], state != kHidden);
    if (state != kHidden) EnableControl(dialog, kLayoutControls[i], state == kShownEnabled);
  }
  for (int i = 0; i < 5; ++i) {
    const int text = kLabelTexts[type][i];
    SetDlgItemTextA(dialog, 109 + i, text ? GetResString(static_cast<UINT>(text)) : "");
  }
  FillTokenCombo(dialog, type);
  for (int i = 0; i < 5; ++i) SetInputRule(dialog, kFieldInput1 + i, kInputRules[type][i]);
  ResetFieldCodeInputs(dialog, type);
}

void ResetFieldCodeInputs(HWND dialog, int type) {
  for (int control : kInputs) SetDlgItemTextA(dialog, control, "");
  SendDlgItemMessageW(dialog, kFieldTokenCombo, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageW(dialog, kFieldLetterCombo, CB_SETCURSEL, 0, 0);
  Format().clear();
  EnableControl(dialog, kFieldFreeTextEdit, type >= 1 && type <= 3);
  BuildFieldCode(dialog, type);
}

void BuildFieldCode(HWND dialog, int type) {
  std::string input[5];
  for (int i = 0; i < 5; ++i) input[i] = InputText(dialog, kFieldInput1 + i);
  switch (type) {
    case 0:
      Code() = "{I:" + input[0] + "," + input[1] + "," + input[2] + "," + input[3] + "," +
               input[4] + "}";
      break;
    case 1:
    case 2: {
      const int letter = Selection(dialog, kFieldLetterCombo);
      const bool listed = letter >= 0 && letter < static_cast<int>(std::size(kFieldLetters)) - 1;
      Code() = std::string("{SB") + static_cast<char>('0' + type) + ":" + Quoted(Format()) + "," +
               kFieldLetters[listed ? letter : 0] + "," + input[1] + "}";
      break;
    }
    case 3:
      Code() = "{T:" + Quoted(Format()) + "}";
      break;
    case 4:
      Code() = "{FP:" + Quoted(input[0]) + "," + input[1] + "}";
      break;
    default:
      break;
  }
  SetDlgItemTextA(dialog, kFieldCodeText, Code().c_str());
}

void AppendDateTimeToken(HWND dialog) {
  const int entry = Selection(dialog, kFieldTokenCombo);
  std::string piece;
  if (entry > 0 && entry < static_cast<int>(std::size(kFieldTokens))) {
    piece = kFieldTokens[entry];
  } else if (entry == 0) {
    char text[kFreeTextChars + 1] = {};
    GetDlgItemTextA(dialog, kFieldFreeTextEdit, text, sizeof text);
    if (!IsFreeFieldTextAllowed(text)) {
      // The caption is copied first: the two texts share GetResString's two buffers.
      const std::string caption = GetResString(kForbiddenTextCaption);
      MessageBoxA(dialog, GetResString(kForbiddenTextMessage), caption.c_str(), MB_ICONERROR);
      return;
    }
    SetDlgItemTextA(dialog, kFieldFreeTextEdit, "");
    piece = text;
  } else {
    return;
  }
  if (Format().size() + piece.size() < kMostFieldFormat + 1) Format() += piece;
}

LRESULT FieldCodeEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CallWindowProcW(PreviousEditProc(), window, message, wparam, lparam);
  if (message == WM_CHAR) {
    HWND dialog = GetParent(window);
    if (dialog) BuildFieldCode(dialog, Selection(dialog, kFieldTypeCombo));
  }
  return result;
}

INT_PTR FieldCodeBuilderDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitFieldCodeBuilder(dialog);
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  const int control = LoWord(wparam);
  const int code = HiWord(wparam);
  const int type = Selection(dialog, kFieldTypeCombo);
  switch (control) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, control);
      return TRUE;
    case kFieldTypeCombo:
      if (code == CBN_SELCHANGE) ApplyFieldCodeLayout(dialog, type);
      return TRUE;
    case kFieldResetButton:
      ResetFieldCodeInputs(dialog, type);
      return TRUE;
    case kFieldTokenCombo:
      if (code == CBN_SELCHANGE) {
        EnableControl(dialog, kFieldFreeTextEdit, Selection(dialog, kFieldTokenCombo) == 0);
        SetDlgItemTextA(dialog, kFieldFreeTextEdit, "");
      }
      return TRUE;
    case kFieldLetterCombo:
      if (code == CBN_SELCHANGE) BuildFieldCode(dialog, type);
      return TRUE;
    case kFieldAddButton:
      AppendDateTimeToken(dialog);
      BuildFieldCode(dialog, type);
      return TRUE;
    case kFieldCopyButton:
      BuildFieldCode(dialog, type);
      SendDlgItemMessageW(dialog, kFieldCodeText, EM_SETSEL, 0, -1);
      SendDlgItemMessageW(dialog, kFieldCodeText, WM_COPY, 0, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
