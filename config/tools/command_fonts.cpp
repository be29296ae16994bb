// Command fonts: the list in the printer's data and in INI sections, the page and the editor.
#include "config/tools/command_fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/secondary_pages.h"
#include "config/store_writes.h"
#include "win/profile.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr char kListKey[] = "PrinterDriverData\\CommandFonts\\";
constexpr char kCountValue[] = "CommandFontNum";
constexpr int kNameChars = kCommandFontNameSize - 1;  // 39
constexpr int kNameEditChars = 38;
constexpr int kTypedNameSize = 101;                   // the name edit is read into 100 characters
constexpr int kTypedTextSize = kCommandFontTextSize;  // prefix and suffix: 255 characters
constexpr int kEntryTextChars = 80;                   // the text-entry dialog edits 80 characters

bool Valid(const UiData* ui) {
  return ui && ui->magic == kUiDataMagic;
}

std::int32_t RecordInt(const std::uint8_t* record, int offset) {
  std::int32_t value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}
void SetRecordInt(std::uint8_t* record, int offset, std::int32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}
std::uint8_t* RecordOf(const CommandFontList* list, int index) {
  return list->records + static_cast<std::size_t>(index) * kCommandFontRecordSize;
}
const char* RecordText(const std::uint8_t* record, int offset) {
  return reinterpret_cast<const char*>(record + offset);
}
bool HasCurrent(const CommandFontList* list) {
  return list->current >= 0 && list->current < list->count;
}

// The answer the first write gave: a refused write leaves the printer's data as it was.
DWORD WriteValue(HANDLE printer, const char* key, const char* name, DWORD type, const void* data,
                 DWORD size) {
  return SetPrinterDataExA(printer, key, name, type, static_cast<const BYTE*>(data), size);
}

// The count of fonts in the printer's data; false when there is no REG_DWORD of 4 bytes.
bool ReadStoredCount(HANDLE printer, std::int32_t* count) {
  DWORD type = REG_NONE, needed = 0;
  BYTE data[4] = {};
  if (!printer ||
      GetPrinterDataExA(printer, kListKey, kCountValue, &type, data, sizeof data, &needed) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || needed != sizeof data)
    return false;
  std::memcpy(count, data, sizeof data);
  return true;
}

// Fills the list from what a driver reader left in the font records and the 528-byte records.
int TakeFonts(CommandFontList* list, const std::vector<FontRecord>& fonts,
              const std::vector<std::uint8_t>& records, int count) {
  if (!ResizeCommandFontList(list, count)) return 0;
  for (int n = 0; n < count; ++n) {
    CopyTextCut(list->names[n], kCommandFontNameSize, fonts[n].family);
    std::memcpy(RecordOf(list, n),
                records.data() + static_cast<std::size_t>(n) * kCommandFontRecordSize,
                kCommandFontRecordSize);
  }
  return 1;
}

bool EqualNoCase(const char* a, const char* b) {
  return CompareTextNoCase(a, b, -1) == 0;
}

std::int32_t ComboChoice(HWND dialog, int id) {
  return static_cast<std::int32_t>(SendItem(dialog, id, CB_GETCURSEL));
}

// ---- The page ----

void FillNameList(HWND page, const CommandFontList* list) {
  SendItem(page, kCommandFontNames, LB_RESETCONTENT);
  for (int n = 0; n < list->count; ++n) AddListText(page, kCommandFontNames, list->names[n]);
}

void ShowList(HWND page, UiData* ui) {
  FillNameList(page, &ui->command_fonts);
  SelectCommandFont(page, ui, ui->command_fonts.count > 0 ? 0 : -1);
}

void LoadForPage(HWND page, UiData* ui) {
  ClearCommandFontList(&ui->command_fonts);
  if (ui->definition)
    LoadCommandFonts(&ui->command_fonts, ui->definition->data_file, ui->definition);
  ui->command_fonts.changed = 0;
  ui->command_fonts.writable = ui->definition && CanWritePrinterData(ui->definition->printer);
  EnableControl(page, kCommandFontAdd, ui->command_fonts.writable != 0);
  ShowControl(page, kCommandFontReadOnly, ui->command_fonts.writable == 0);
  if (!ui->command_fonts.writable)
    SetDlgItemTextA(page, kCommandFontReadOnly, GetResString(kPrinterDataReadOnlyText));
  ShowList(page, ui);
}

void SaveForPage(UiData* ui) {
  if (!ui->command_fonts.changed || !ui->definition) return;
  if (SaveCommandFonts(&ui->command_fonts, ui->definition))
    ui->command_fonts.changed = 0;
  else
    ShowFileError(ERROR_ACCESS_DENIED, "CommandFonts");
}

// ---- The editor ----

void ShowTypeText(HWND dialog, const UiData* ui, int text_offset, int edit, int button,
                  std::int32_t type) {
  const CommandFontList& list = ui->command_fonts;
  if (HasCurrent(&list)) {
    SetDlgItemTextA(
        dialog, edit,
        type != kCommandTextNone ? RecordText(RecordOf(&list, list.current), text_offset) : "");
  }
  EnableControl(dialog, button, type != kCommandTextNone);
}

// The prefix or suffix button: a text type is edited in the text-entry dialog, a file chosen.
void EditTypeText(HWND dialog, UiData* ui, int type_combo, int edit) {
  std::int32_t type = ComboChoice(dialog, type_combo);
  if (type == kCommandTextBytes || type == kCommandTextTemplate) {
    char text[kTypedTextSize] = {};
    GetDlgItemTextA(dialog, edit, text, kEntryTextChars + 1);
    if (EditTextInDialog(dialog, text, kEntryTextChars + 1) == IDOK)
      SetDlgItemTextA(dialog, edit, text);
  } else {
    BrowseForFile(dialog, ui, edit, false, false, nullptr);
  }
  NotifyPageChanged(dialog);
}

bool OnEditorOk(HWND dialog, UiData* ui) {
  CommandFontList& list = ui->command_fonts;
  char name[kTypedNameSize] = {};
  GetDlgItemTextA(dialog, kCommandFontNameEdit, name, sizeof name);
  TrimTrailingBlanks(name);
  name[kNameChars] = '\0';
  bool adding = list.editor_command != kCommandFontEdit || !HasCurrent(&list);
  if (!CheckCommandFontName(dialog, ui, name, adding ? -1 : list.current)) return false;
  if (adding) {
    int index = AppendCommandFont(&list);
    if (index < 0) return false;
    list.current = index;
  }
  StoreCommandFontFromDialog(dialog, ui);
  list.changed = 1;
  return true;
}

}  // namespace

// ---- The list ----

void ClearCommandFontList(CommandFontList* list) {
  if (!list) return;
  std::free(list->records);
  std::free(list->names);
  list->records = nullptr;
  list->names = nullptr;
  list->count = 0;
  list->current = -1;
}

int ResizeCommandFontList(CommandFontList* list, int count) {
  if (!list || count < 0 || count > kMaxCommandFonts) return 0;
  if (count == 0) {
    std::int32_t editor = list->editor_command, changed = list->changed, writable = list->writable;
    ClearCommandFontList(list);
    list->editor_command = editor;
    list->changed = changed;
    list->writable = writable;
    return 1;
  }
  auto* records = static_cast<std::uint8_t*>(
      std::calloc(static_cast<std::size_t>(count), kCommandFontRecordSize));
  auto* names = static_cast<char(*)[kCommandFontNameSize]>(
      std::calloc(static_cast<std::size_t>(count), kCommandFontNameSize));
  if (!records || !names) {
    std::free(records);
    std::free(names);
    return 0;
  }
  int kept = list->count < count ? list->count : count;
  if (kept > 0) {
    std::memcpy(records, list->records, static_cast<std::size_t>(kept) * kCommandFontRecordSize);
    std::memcpy(names, list->names, static_cast<std::size_t>(kept) * kCommandFontNameSize);
  }
  std::free(list->records);
  std::free(list->names);
  list->records = records;
  list->names = names;
  list->count = count;
  if (list->current >= count) list->current = -1;
  return 1;
}

int AppendCommandFont(CommandFontList* list) {
  if (!list || !ResizeCommandFontList(list, list->count + 1)) return -1;
  return list->count - 1;
}

int DeleteCommandFont(CommandFontList* list, int index) {
  if (!list || index < 0 || index >= list->count) return 0;
  int after = list->count - index - 1;
  std::memmove(RecordOf(list, index), RecordOf(list, index + 1),
               static_cast<std::size_t>(after) * kCommandFontRecordSize);
  std::memmove(list->names[index], list->names[index + 1],
               static_cast<std::size_t>(after) * kCommandFontNameSize);
  int current = list->current;
  ResizeCommandFontList(list, list->count - 1);
  list->current = current == index ? -1 : current > index ? current - 1 : current;
  return 1;
}

int LoadCommandFonts(CommandFontList* list, const char* data_file,
                     const PrinterDefinition* definition) {
  if (!list || !definition) return 0;
  HANDLE printer = definition->printer;
  std::int32_t stored = 0;
  if (!ReadStoredCount(printer, &stored)) {
    if (!ReadCommandFontFile(list, data_file)) return 0;
    SaveCommandFonts(list, definition);
    return 1;
  }
  ClearCommandFontList(list);
  if (stored < 0) return 0;
  if (stored > kMaxCommandFonts) stored = kMaxCommandFonts;
  std::vector<FontRecord> fonts(static_cast<std::size_t>(stored));
  std::vector<std::uint8_t> records(static_cast<std::size_t>(stored) * kCommandFontRecordSize);
  int taken = LoadCommandFontsFromPrinterData(definition, fonts.data(), records.data(), stored);
  return TakeFonts(list, fonts, records, taken);
}

int ReadCommandFontFile(CommandFontList* list, const char* path) {
  if (!list || !path) return 0;
  ClearCommandFontList(list);
  int count = LoadCommandFontsFromFile(path, nullptr, nullptr, 0);
  if (count > kMaxCommandFonts) count = kMaxCommandFonts;
  std::vector<FontRecord> fonts(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * kCommandFontRecordSize);
  int taken = count > 0 ? LoadCommandFontsFromFile(path, fonts.data(), records.data(), count) : 0;
  ReleaseIniCache(true);
  return TakeFonts(list, fonts, records, taken);
}

int SaveCommandFonts(const CommandFontList* list, const PrinterDefinition* definition) {
  if (!list || !definition || !definition->printer) return 0;
  HANDLE printer = definition->printer;
  std::int32_t old_count = 0;
  if (!ReadStoredCount(printer, &old_count) || old_count < 0) old_count = 0;
  if (old_count > kMaxCommandFonts) old_count = kMaxCommandFonts;
  const int count = list->count;
  // The list, its count and the removal of the old entries behind it, whole or not at all: a
  // write that fails leaves the old list as it was.
  const bool saved = WriteAllOrNothing([&] {
    for (int n = 0; n < count; ++n) {
      char key[64];
      std::snprintf(key, sizeof key, "%s%d", kListKey, n);
      const char* name = list->names[n];
      MustSucceed(
          WriteValue(printer, key, "Name", REG_SZ, name, static_cast<DWORD>(std::strlen(name) + 1)));
      MustSucceed(
          WriteValue(printer, key, "Data", REG_BINARY, RecordOf(list, n), kCommandFontRecordSize));
    }
    BYTE stored[4];
    std::int32_t value = count;
    std::memcpy(stored, &value, sizeof stored);
    MustSucceed(WriteValue(printer, kListKey, kCountValue, REG_DWORD, stored, sizeof stored));
    for (int n = count; n < old_count; ++n) {
      char key[64];
      std::snprintf(key, sizeof key, "%s%d", kListKey, n);
      MustDelete(DeletePrinterKeyA(printer, key));
    }
  });
  return saved ? 1 : 0;
}

int CheckCommandFontName(HWND dialog, const UiData* ui, const char* name, int index) {
  if (!Valid(ui) || !name) return 0;
  int text = 0;
  if (!name[0]) {
    text = kFontNameEmptyText;
  } else {
    const CommandFontList& list = ui->command_fonts;
    for (int n = 0; n < list.count && !text; ++n)
      if (n != index && EqualNoCase(list.names[n], name)) text = kFontNameUsedText;
  }
  if (!text) return 1;
  char message[256] = {}, caption[128] = {};
  LoadResString(text, message, sizeof message);
  LoadResString(kFontNameCaption, caption, sizeof caption);
  MessageBoxA(dialog, message, caption, MB_OK | MB_ICONWARNING);
  return 0;
}

// ---- The page ----

void SelectCommandFont(HWND page, UiData* ui, int index) {
  CommandFontList& list = ui->command_fonts;
  list.current = index >= 0 && index < list.count ? index : -1;
  SendItem(page, kCommandFontNames, LB_SETCURSEL, static_cast<WPARAM>(list.current));
  SetDlgItemTextA(page, kCommandFontSelectedName,
                  HasCurrent(&list) ? list.names[list.current] : "");
  bool editable = HasCurrent(&list) && list.writable;
  EnableControl(page, kCommandFontEdit, editable);
  EnableControl(page, kCommandFontDelete, editable);
}

int EditCommandFont(HWND page, UiData* ui, int command) {
  CommandFontList& list = ui->command_fonts;
  if (command == kCommandFontAdd || (command == kCommandFontEdit && HasCurrent(&list))) {
    if (command == kCommandFontAdd) list.current = -1;
    list.editor_command = command;
    int selected = list.current;
    if (ShowSubDialog(kCommandFontEditorTemplate, page, CommandFontDialogProc, ui) == IDOK) {
      FillNameList(page, &list);
      SelectCommandFont(page, ui, list.current);
      NotifyPageChanged(page);
    } else {
      SelectCommandFont(page, ui, selected);
    }
    return 1;
  }
  if (!DeleteCommandFont(&list, list.current)) return 2;
  list.changed = 1;
  FillNameList(page, &list);
  SelectCommandFont(page, ui, list.count > 0 ? 0 : -1);
  NotifyPageChanged(page);
  return 1;
}

INT_PTR CommandFontsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!Valid(ui)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ui->page_windows[kCommandFontsPageWindow] = dialog;
      ShowHelpButton(dialog, ui);
      LoadForPage(dialog, ui);
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kCommandFontsTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kCommandFontsTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_DESTROY:
      if (Valid(ui)) {
        ClearCommandFontList(&ui->command_fonts);
        if (ui->page_windows[kCommandFontsPageWindow] == dialog)
          ui->page_windows[kCommandFontsPageWindow] = nullptr;
      }
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!Valid(ui)) return FALSE;
  switch (LoWord(wparam)) {
    case IDOK:
      SaveForPage(ui);
      [[fallthrough]];
    case IDCANCEL:
      if (ui->page_windows[kCommandFontsPageWindow] == dialog)
        ui->page_windows[kCommandFontsPageWindow] = nullptr;
      EndDialog(dialog, LoWord(wparam));
      return TRUE;
    case kStoreControlsCommand:
      SaveForPage(ui);
      return TRUE;
    case kRefreshPageCommand:
      LoadForPage(dialog, ui);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kCommandFontsTemplate);
      return TRUE;
    case kCommandFontNames:
      if (HiWord(wparam) == LBN_SELCHANGE)
        SelectCommandFont(dialog, ui,
                          static_cast<int>(SendItem(dialog, kCommandFontNames, LB_GETCURSEL)));
      return TRUE;
    case kCommandFontAdd:
    case kCommandFontEdit:
    case kCommandFontDelete:
      if (!ui->command_fonts.writable) return TRUE;
      EditCommandFont(dialog, ui, LoWord(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The editor ----

void SetJoinModeRadios(HWND dialog, std::int32_t join_mode) {
  int checked = join_mode == 2 ? kJoinModeLine : join_mode == 3 ? kJoinModeAll : kJoinModeOne;
  for (int radio : {kJoinModeOne, kJoinModeLine, kJoinModeAll})
    SetCheckBox(dialog, radio, radio == checked ? BST_CHECKED : BST_UNCHECKED);
}

void InitCommandFontDialog(HWND dialog, UiData* ui) {
  SendItem(dialog, kCommandFontNameEdit, EM_LIMITTEXT, kNameEditChars);
  // A new font starts sent with the page's elements and without prefix or suffix: a font
  // without a place (-1) would never be sent.
  const CommandFontList& list = ui->command_fonts;
  const int first = list.editor_command == kCommandFontEdit && HasCurrent(&list) ? -1 : 0;
  const std::string locations = GetResString(kCommandLocationsString);
  FillCombo(dialog, kLocationCombo, locations.c_str(), first);
  const std::string types = GetResString(kCommandTextTypesString);
  FillCombo(dialog, kPrefixTypeCombo, types.c_str(), first);
  FillCombo(dialog, kSuffixTypeCombo, types.c_str(), first);
  SetDlgItemTextA(dialog, kCommandFontNameEdit, "");
  if (list.editor_command == kCommandFontEdit && HasCurrent(&list)) {
    ShowCommandFontInDialog(dialog, ui);
  } else {
    SetJoinModeRadios(dialog, 1);
    EnableControl(dialog, kPrefixButton, false);
    EnableControl(dialog, kSuffixButton, false);
  }
  EnableControl(dialog, IDOK,
                CanWritePrinterData(ui->definition ? ui->definition->printer : nullptr));
}

void ShowCommandFontInDialog(HWND dialog, const UiData* ui) {
  const CommandFontList& list = ui->command_fonts;
  if (!HasCurrent(&list)) return;
  const std::uint8_t* record = RecordOf(&list, list.current);
  std::int32_t prefix_type = RecordInt(record, kCommandFontPrefixType);
  std::int32_t suffix_type = RecordInt(record, kCommandFontSuffixType);
  char text[kCommandFontTextSize];
  CopyTextCut(text, sizeof text,
              prefix_type != kCommandTextNone ? RecordText(record, kCommandFontPrefix) : "");
  SetDlgItemTextA(dialog, kPrefixEdit, text);
  CopyTextCut(text, sizeof text,
              suffix_type != kCommandTextNone ? RecordText(record, kCommandFontSuffix) : "");
  SetDlgItemTextA(dialog, kSuffixEdit, text);
  SendItem(dialog, kPrefixTypeCombo, CB_SETCURSEL, static_cast<WPARAM>(prefix_type));
  SendItem(dialog, kSuffixTypeCombo, CB_SETCURSEL, static_cast<WPARAM>(suffix_type));
  EnableControl(dialog, kPrefixButton, prefix_type != kCommandTextNone);
  EnableControl(dialog, kSuffixButton, suffix_type != kCommandTextNone);
  SetDlgItemTextA(dialog, kCommandFontNameEdit, list.names[list.current]);
  SetJoinModeRadios(dialog, RecordInt(record, kCommandFontJoinMode));
  SendItem(dialog, kLocationCombo, CB_SETCURSEL,
           static_cast<WPARAM>(RecordInt(record, kCommandFontLocation)));
}

void StoreCommandFontFromDialog(HWND dialog, UiData* ui) {
  CommandFontList& list = ui->command_fonts;
  if (!HasCurrent(&list)) return;
  char name[kTypedNameSize] = {};
  GetDlgItemTextA(dialog, kCommandFontNameEdit, name, sizeof name);
  TrimTrailingBlanks(name);
  CopyTextCut(list.names[list.current], kCommandFontNameSize, name);
  std::uint8_t* record = RecordOf(&list, list.current);
  std::int32_t join = GetCheckBox(dialog, kJoinModeLine) == BST_CHECKED  ? 2
                      : GetCheckBox(dialog, kJoinModeAll) == BST_CHECKED ? 3
                                                                         : 1;
  SetRecordInt(record, kCommandFontJoinMode, join);
  SetRecordInt(record, kCommandFontLocation, ComboChoice(dialog, kLocationCombo));
  SetRecordInt(record, kCommandFontPrefixType, ComboChoice(dialog, kPrefixTypeCombo));
  SetRecordInt(record, kCommandFontSuffixType, ComboChoice(dialog, kSuffixTypeCombo));
  std::memset(record + kCommandFontPrefix, 0, 2 * kCommandFontTextSize);
  GetDlgItemTextA(dialog, kPrefixEdit, reinterpret_cast<char*>(record + kCommandFontPrefix),
                  kCommandFontTextSize);
  GetDlgItemTextA(dialog, kSuffixEdit, reinterpret_cast<char*>(record + kCommandFontSuffix),
                  kCommandFontTextSize);
}

INT_PTR CommandFontDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  if (message == WM_INITDIALOG) {
    SubclassGroupBoxes(dialog);
    if (!Valid(ui)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    ShowHelpButton(dialog, ui);
    InitCommandFontDialog(dialog, ui);
    return TRUE;
  }
  if (message != WM_COMMAND || !Valid(ui)) return FALSE;
  const int id = LoWord(wparam);
  const int code = HiWord(wparam);
  switch (id) {
    case kPrefixTypeCombo:
    case kSuffixTypeCombo:
      if (code == CBN_SELCHANGE) {
        bool prefix = id == kPrefixTypeCombo;
        ShowTypeText(dialog, ui, prefix ? kCommandFontPrefix : kCommandFontSuffix,
                     prefix ? kPrefixEdit : kSuffixEdit, prefix ? kPrefixButton : kSuffixButton,
                     ComboChoice(dialog, id));
      }
      return TRUE;
    case kLocationCombo:
      if (code == CBN_SELCHANGE) NotifyPageChanged(dialog);
      return TRUE;
    case kPrefixButton:
      EditTypeText(dialog, ui, kPrefixTypeCombo, kPrefixEdit);
      return TRUE;
    case kSuffixButton:
      EditTypeText(dialog, ui, kSuffixTypeCombo, kSuffixEdit);
      return TRUE;
    case IDOK:
      if (OnEditorOk(dialog, ui)) EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kCommandFontEditorTemplate);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
