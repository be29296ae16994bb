// The memory-card page: for each of the printer's (up to four) memory-card slots the user chooses
// what the slot is used for, which card file describes its contents and how much of it may be
// used. The lists of card files come from the data file's folder and the download tool's
// folder; the download tool is started from the page and names the cards it made in a return
// file it writes, which the page reads when the tool sends it command 1005.
#pragma once

#include <string>
#include <vector>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kMemoryCardTemplate = 107;
constexpr int kMemoryCardSlots = 4;

enum MemoryCardControl : int {
  kCardManagerButton = 200,
  kProductionCheck = 201,
  kDownloadToolButton = 202,
  kSlotUseCombo = 210,  // + slot
  kSlotCardCombo = 220,
  kSlotCardLabel = 230,
  kSlotSizeEdit = 240,
  kSlotSizeLabel = 250,
  kSlotName = 260,
  kSlotContentsButton = 270,
  kSlotSizeRange = 280,
  kSlotDescription = 290,
  kReadReturnFileCommand = 1005,  // the download tool's "the cards are made"
};

// What a slot may be used for (the values of the allowed-use mask).
enum SlotUse : int {
  kSlotUnused = 0,
  kSlotFonts = 1,
  kSlotCard = 2,  // the slot holds what a card file describes
  kSlotLabels = 4,
  kSlotProduction = 8,
  kSlotOverlay = 16,
};

// The list names of the card files: the data folder's "*.MMF" files by name (cut at the last
// '.'), then the download tool's folder's; a name in both (compared without regard to case) is
// listed as name(0) for the data folder's and name(1) for the tool's. Only names that are plain
// card names are listed.
std::vector<std::string> ListCardNames(const char* data_file);
// Fills combo or list box `control` with the list names; in combo form text 166 (no card) first.
void ListMemoryCardFiles(HWND dialog, int control, const UiData* ui, bool combo);

// The file the download tool writes the names of the cards it made into: the data file's path
// with its last three characters replaced by "ini" or, when that would name the data file itself,
// the data file's path followed by ".ini". Empty when the data-file path is too short.
std::string CardReturnFile(const char* data_file);
// The download tool's program, working folder and arguments (one by one, never a command line);
// false when the tool's INI names no program.
struct DownloadToolLaunch {
  std::string program;
  std::string folder;
  std::vector<std::string> arguments;
};
bool DownloadToolCommand(const UiData* ui, HWND page, DownloadToolLaunch* launch);

INT_PTR MemoryCardPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace pella::config
