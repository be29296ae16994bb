// The import/export page: the settings file's export and import behind two buttons.
#include "config/sheets/import_export_page.h"

#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/property_sheets.h"
#include "config/sheets/secondary_pages.h"

namespace pella::config {

namespace {

constexpr char kExportAction[] = "exporting driver settings";
constexpr char kOtherFamilyText[] =
    "Settings being imported do not belong to the same type of printers!";
constexpr char kImportErrorCaption[] = "Importing Settings Error";
constexpr char kNotSettingsText[] =
    "The file is not a driver settings file.\nNothing was imported.";
constexpr char kImportNotesCaption[] = "Importing Settings";

// The open pages that show the imported settings again, in the order they are told.
constexpr PageWindowSlot kRefreshOrder[] = {
    kOptionsPageWindow,        kMainPageWindow,         kStocksPageWindow,
    kCustomCommandsPageWindow, kMemoryCardPageWindow,   kCodePagesPageWindow,
    kBarcodeFontsPageWindow,   kCommandFontsPageWindow, kDitheringPageWindow,
    kDriverOptionsPageWindow,
};

// What an import left out or changed, in the user's words.
struct NoteText {
  unsigned bit;
  const char* text;
};
constexpr NoteText kNoteTexts[] = {
    {kNoteForeignPathDropped, "A file named outside the printer's folder was not taken over."},
    {kNoteBadEscape, "A value with broken escapes was not taken over."},
    {kNoteCountCapped, "A list longer than the printer keeps was cut."},
    {kNoteCommandTooLong, "A custom command too long to keep was not taken over."},
    {kNoteCardNameRefused, "A memory card whose name is not a plain file name was skipped."},
    {kNoteCommandFileMade, "A long custom command was stored in a file of the printer's folder."},
    {kNoteWriteFailed, "A card or command file could not be written."},
};

// The numbers the main page keeps beside the device mode follow the imported device mode, so
// that the sheet's OK does not write the old ones over it.
void FollowWorkingDevMode(UiData* ui) {
  std::uint8_t copy[kDriverDevModeSize];
  std::memcpy(copy, ui->working_devmode, sizeof copy);
  DevmodeToUiData(ui->definition, copy, ui->printer, ui);
}

void RefreshOpenPages(const UiData* ui) {
  for (PageWindowSlot slot : kRefreshOrder) {
    HWND page = ui->page_windows[slot];
    if (page && IsWindow(page))
      SendMessageW(page, WM_COMMAND, MakeWParam(kRefreshPageCommand, 0), 0);
  }
}

bool Valid(const UiData* ui) {
  return ui && ui->magic == kUiDataMagic && ui->definition;
}

}  // namespace

SettingsPageOutcome ExportFromPage(HWND page, UiData* ui) {
  if (!Valid(ui)) return SettingsPageOutcome::kNoFile;
  char path[kBrowsePathChars] = {};
  if (!BrowseForFile(page, ui, 0, true, true, path) || !path[0])
    return SettingsPageOutcome::kNoFile;
  if (ExportSettingsFile(ui, path) == SettingsResult::kDone) return SettingsPageOutcome::kDone;
  const DWORD error = GetLastError();
  ShowFileError(error ? error : ERROR_ACCESS_DENIED, kExportAction);
  return SettingsPageOutcome::kWriteFailed;
}

SettingsPageOutcome ImportFromPage(HWND page, UiData* ui) {
  if (!Valid(ui)) return SettingsPageOutcome::kNoFile;
  char path[kBrowsePathChars] = {};
  if (!BrowseForFile(page, ui, 0, false, true, path) || !path[0])
    return SettingsPageOutcome::kNoFile;
  SettingsImportReport report;
  SettingsImportOptions options;
  // A card file that other printers may share is replaced only when the user says so.
  options.replace_card = [page](const char* card) {
    const std::string question = std::string("The memory card file ") + card +
                                 " already exists with other contents, and other printers may "
                                 "use it.\nReplace it with the imported card?";
    return MessageBoxA(page, question.c_str(), kImportNotesCaption, MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
  };
  switch (ImportSettingsFile(ui, path, false, &report, options)) {
    case SettingsResult::kDone:
      break;
    case SettingsResult::kOtherFamily:
      MessageBoxA(page, kOtherFamilyText, kImportErrorCaption, MB_OK);
      return SettingsPageOutcome::kOtherFamily;
    case SettingsResult::kIncomplete:
    case SettingsResult::kWriteFailed:
    case SettingsResult::kStoreFailed: {
      const std::string text = "Nothing was imported: " + report.problem + ".";
      MessageBoxA(page, text.c_str(), kImportErrorCaption, MB_OK | MB_ICONWARNING);
      return SettingsPageOutcome::kNotSettings;
    }
    default:
      MessageBoxA(page, kNotSettingsText, kImportErrorCaption, MB_OK | MB_ICONWARNING);
      return SettingsPageOutcome::kNotSettings;
  }
  FollowWorkingDevMode(ui);
  RefreshOpenPages(ui);
  // The device mode changed: the sheet has something to apply.
  if (page) NotifyPageChanged(page);
  const std::string described = DescribeImport(report);
  if (!report.notes && described.empty()) return SettingsPageOutcome::kDone;
  std::string text = "The settings were imported.";
  for (const NoteText& note : kNoteTexts)
    if (report.notes & note.bit) text += std::string("\n") + note.text;
  if (!described.empty()) text += "\n" + described.substr(0, described.size() - 1);
  MessageBoxA(page, text.c_str(), kImportNotesCaption, MB_OK | MB_ICONINFORMATION);
  return SettingsPageOutcome::kDoneWithNotes;
}

INT_PTR ImportExportPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  if (INT_PTR result = 0;
      HandleSharedPageMessage(dialog, message, lparam, ui, kImportExportTemplate, &result))
    return result;
  switch (message) {
    case WM_INITDIALOG:
      OpenPage(dialog, ui);
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!ui || ui->magic != kUiDataMagic) return FALSE;
  switch (LoWord(wparam)) {
    case kImportSettingsButton:
      ImportFromPage(dialog, ui);
      return TRUE;
    case kExportSettingsButton:
      ExportFromPage(dialog, ui);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kImportExportTemplate);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
