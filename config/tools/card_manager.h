// The memory-card manager and the card contents view, opened from the memory-card page: the
// manager lists the card files beside the printer's data file and in the Glyphator folder and
// imports, re-imports and deletes them; the contents view shows what one card holds.
#pragma once

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kCardManagerTemplate = 111;
constexpr int kCardContentsTemplate = 112;

// Controls of the card manager.
enum CardManagerControl : int {
  kCardStatusText = 104,
  kCardList = 105,
  kCardImportButton = 107,
  kCardDeleteButton = 108,
  kCardSourceText = 110,
  kCardUpdateButton = 111,
  kCardContentsButton = 112,
};

// Controls of the contents view.
enum CardContentsControl : int {
  kCardFontList = 101,
  kCardGraphicList = 102,
  kCardPreviewText = 103,
  kCardPathText = 104,
  kCardSampleEdit = 105,
  kCardGraphicName = 106,
  kCardFontState = 107,
  kCardGraphicState = 108,
  kCardGraphicHeight = 109,
  kCardGraphicWidth = 110,
  kCardSourcePathText = 111,
  kCardSizeText = 112,
  kCardDescriptionText = 113,
};

// Status texts of a card.
enum CardStatus : int {
  kCardUpToDate = 224,
  kCardUnreadable = 225,
  kCardSourceUnknown = 226,
  kCardSourceNewer = 227,
  kCardNotChosen = 228,
};

// The card manager, modal over the parent.
INT_PTR ShowCardManager(HWND parent, UiData* ui);
INT_PTR CardManagerDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The status of the card of that list name (a CardStatus).
int GetCardStatus(const UiData* ui, const char* card_name);
// Copies the source file beside the printer's data file as the card file named after it and
// notes the source in the card. With `ask` set, an existing card file is replaced only when the
// user says Yes. 1 on success (also when the source already is that card file), 0 when refused
// or failed.
int ImportMemoryCard(HWND window, const char* source, UiData* ui, int ask);
// Deletes the card of that list name after the user confirms, first clearing it from the slots
// that use it (each after its own Yes). 1 when the card file was deleted.
int DeleteMemoryCard(HWND window, UiData* ui, const char* card_name);
// The contents view of the card of that list name, modal over the parent; -1 when the name
// gives no card file.
INT_PTR ShowCardContents(HWND parent, UiData* ui, const char* card_name);
INT_PTR CardContentsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// An INI value as a decimal number; the fallback when it is missing or empty.
int ReadIniInt(const char* section, const char* key, int fallback, const char* file);

}  // namespace pella::config
