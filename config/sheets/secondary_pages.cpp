// The secondary pages and dialogs: code pages, TC positions, text entry, file choice, custom
// commands, dithering and driver options.
#include "config/sheets/secondary_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/about_page.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

// ---- Shared page steps ----

bool Valid(const UiData* ui) {
  return ui && ui->magic == kUiDataMagic;
}

std::int32_t Setting(const UiData* ui, int id) {
  return GetDevModeSetting(ui->working_devmode, id);
}
void SetSetting(UiData* ui, int id, std::int32_t value) {
  SetDevModeSetting(ui->working_devmode, id, value);
}
std::int32_t Constant(const UiData* ui, int id) {
  return ui->definition ? GetPrinterConstant(ui->definition, id) : 0;
}

bool Checked(HWND dialog, int id) {
  return GetCheckBox(dialog, id) == BST_CHECKED;
}

// WM_INITDIALOG of a page: group boxes, the UiData check (a bad one, or a missing definition
// where the page needs one, ends it with IDCANCEL), the page's window slot and its help button.
// False when the page was ended.
bool OpenPage(HWND dialog, UiData* ui, int slot, bool needs_definition) {
  SubclassGroupBoxes(dialog);
  if (!Valid(ui) || (needs_definition && !ui->definition)) {
    EndDialog(dialog, IDCANCEL);
    return false;
  }
  if (slot >= 0) ui->page_windows[slot] = dialog;
  ShowHelpButton(dialog, ui);
  return true;
}

// OK or Cancel of a page shown as a modal dialog: its slot is given back and it closes.
void ClosePage(HWND dialog, UiData* ui, int slot, INT_PTR result) {
  if (slot >= 0 && Valid(ui) && ui->page_windows[slot] == dialog) ui->page_windows[slot] = nullptr;
  EndDialog(dialog, result);
}

// The messages every page answers the same way; true when the message was one of them, with
// the result in `result`.
bool CommonPageMessage(HWND dialog, UINT message, LPARAM lparam, UiData* ui, int page_id,
                       INT_PTR* result) {
  switch (message) {
    case WM_NOTIFY:
      *result = HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui, page_id);
      return true;
    case WM_HELP:
      OnContextHelp(dialog, ui, page_id, reinterpret_cast<const HELPINFO*>(lparam));
      *result = TRUE;
      return true;
    default:
      return false;
  }
}

// What a page does at the steps every page shares: its template and window slot, whether it
// needs the definition, what it shows when it opens and when the sheet asks it to show its
// settings again, how it stores its controls, and its own commands (true when handled).
struct PageSteps {
  int template_id;
  int slot;
  bool needs_definition;
  void (*open)(HWND, UiData*);
  void (*refresh)(HWND, UiData*);
  void (*store)(HWND, UiData*);
  bool (*command)(HWND, UiData*, WPARAM);
};

// The page pattern: binding, opening, notifications and help, OK (store and close), Cancel,
// the sheet's store and refresh commands and the help button; the rest goes to the page.
INT_PTR RunPage(const PageSteps& steps, HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  INT_PTR result = FALSE;
  if (CommonPageMessage(dialog, message, lparam, ui, steps.template_id, &result)) return result;
  if (message == WM_INITDIALOG) {
    if (OpenPage(dialog, ui, steps.slot, steps.needs_definition)) steps.open(dialog, ui);
    return TRUE;
  }
  if (message != WM_COMMAND || !Valid(ui)) return FALSE;
  switch (LoWord(wparam)) {
    case IDOK:
      steps.store(dialog, ui);
      ClosePage(dialog, ui, steps.slot, IDOK);
      return TRUE;
    case IDCANCEL:
      ClosePage(dialog, ui, steps.slot, IDCANCEL);
      return TRUE;
    case kStoreControlsCommand:
      steps.store(dialog, ui);
      return TRUE;
    case kRefreshPageCommand:
      steps.refresh(dialog, ui);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, steps.template_id);
      return TRUE;
    default:
      return steps.command(dialog, ui, wparam) ? TRUE : FALSE;
  }
}

// ---- Code pages ----

enum CodePageControl : int { kCodePageList = 101, kDefaultCodePageCombo = 102 };

bool IsCodePageOffered(const PrinterDefinition* definition, int slot) {
  const CodepageSlot& page = definition->codepages[slot];
  return page.name[0] != '\0' && page.printer_code_page[0] != '\0';
}

// ---- TC positions ----

enum TcControl : int {
  kTcUnitText1 = 127,
  kTcUnitText2 = 128,
  kTcList = 157,
  kTcType2Radio = 158,
  kTcType1Radio = 159,
  kTcType3Radio = 160,
  kTcXEdit = 161,
  kTcYEdit = 162,
  kTcAddButton = 163,
  kTcReplaceButton = 164,
  kTcDeleteButton = 165,
};
constexpr int kTcUnitChars = 16;
constexpr int kTcLabelChars = 64;
constexpr int kTcTextChars = 128;

int TypeRadio(int type) {
  switch (type) {
    case 1:
      return kTcType1Radio;
    case 2:
      return kTcType2Radio;
    case 3:
      return kTcType3Radio;
    default:
      return 0;
  }
}

// Adds "label: x, y" with the packed value as item data; the entry's index.
LRESULT AddTcEntry(HWND dialog, const UiData* ui, std::uint32_t value, const char* label) {
  char position[kTcTextChars] = {};
  FormatPackedPosition(ui->working_devmode, value, 0, position, sizeof position);
  const LRESULT item = AddListText(dialog, kTcList, (std::string(label) + position).c_str());
  if (item >= 0) SendItem(dialog, kTcList, LB_SETITEMDATA, static_cast<WPARAM>(item), value);
  return item;
}

void ShowTcSelection(HWND dialog, const UiData* ui) {
  const LRESULT item = SendItem(dialog, kTcList, LB_GETCURSEL);
  if (item < 0) return;
  const auto value = static_cast<std::uint32_t>(
      SendItem(dialog, kTcList, LB_GETITEMDATA, static_cast<WPARAM>(item)));
  auto* devmode = const_cast<std::uint8_t*>(ui->working_devmode);
  const auto x = static_cast<std::int32_t>((value >> 15) & 0x7FFF);
  const auto y = static_cast<std::int32_t>(value & 0x7FFF);
  ShowMeasurement(dialog, devmode, kTcXEdit, ConvertDotsUnits(devmode, x, kDotsToTenthsMm));
  ShowMeasurement(dialog, devmode, kTcYEdit, ConvertDotsUnits(devmode, y, kDotsToTenthsMm));
  const int radio = TypeRadio(static_cast<int>(value >> 30));
  for (int id : {kTcType1Radio, kTcType2Radio, kTcType3Radio})
    SetCheckBox(dialog, id, id == radio ? BST_CHECKED : BST_UNCHECKED);
}

void OnTcAdd(HWND dialog, const UiData* ui) {
  std::uint32_t value = 0;
  char label[kTcLabelChars] = {};
  if (!ReadTcEntry(dialog, ui, &value, label, sizeof label)) return;
  if (SendItem(dialog, kTcList, LB_GETCOUNT) >= kTcMostEntries) return;
  if (IsTcEntryListed(dialog, value)) return;
  AddTcEntry(dialog, ui, value, label);
}

void OnTcReplace(HWND dialog, const UiData* ui) {
  const LRESULT item = SendItem(dialog, kTcList, LB_GETCURSEL);
  if (item < 0) return;
  std::uint32_t value = 0;
  char label[kTcLabelChars] = {};
  if (!ReadTcEntry(dialog, ui, &value, label, sizeof label)) return;
  SendItem(dialog, kTcList, LB_DELETESTRING, static_cast<WPARAM>(item));
  const LRESULT added = AddTcEntry(dialog, ui, value, label);
  if (added >= 0) SendItem(dialog, kTcList, LB_SETCURSEL, static_cast<WPARAM>(added));
}

void OnTcDelete(HWND dialog) {
  const LRESULT item = SendItem(dialog, kTcList, LB_GETCURSEL);
  if (item >= 0) SendItem(dialog, kTcList, LB_DELETESTRING, static_cast<WPARAM>(item));
}

// ---- Text entry ----

constexpr int kTextEntryEdit = 101;

// What the text-entry dialog edits: the helper's own copy of the caller's text.
struct TextEntry {
  char* text;    // the helper's buffer
  int capacity;  // bytes of the buffer, the terminating zero included
};

// ---- Custom commands ----

enum CustomCommandControl : int {
  kStartField = 100,
  kEndField = 101,
  kEventCombo = 102,
  kStartBrowse = 104,
  kEndBrowse = 105,
  kStartModeCombo = 109,
  kEndModeCombo = 110,
};
constexpr UINT kModeNamesText = 250;
constexpr UINT kEventNamesText = 253;
constexpr std::int32_t kNoStartModeFamily = 236;  // its data pages have no start command
constexpr int kDataPageEvent = 3;

struct EntryControls {
  int field, browse, mode;
};
constexpr EntryControls kEntryControls[2] = {
    {kStartField, kStartBrowse, kStartModeCombo},
    {kEndField, kEndBrowse, kEndModeCombo},
};

std::int16_t CommandMode(const UiData* ui, int event, int entry) {
  return LoadI16(ui->working_devmode + CustomCommandModeOffset(event, entry));
}
void SetCommandMode(UiData* ui, int event, int entry, std::int16_t mode) {
  StoreU16(ui->working_devmode + CustomCommandModeOffset(event, entry),
           static_cast<std::uint16_t>(mode));
}
char* CommandField(UiData* ui, int event, int entry) {
  return reinterpret_cast<char*>(ui->working_devmode + CustomCommandFieldOffset(event, entry));
}

// Copies at most kCustomCommandChars characters into a field and zero-fills the rest.
void StoreCommandField(char* field, const char* text) {
  std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(kCustomCommandChars));
  std::memset(field, 0, kCustomCommandFieldSize);
  std::memcpy(field, text, length);
}

// The mode combo lists None, File, Text and Template; the device mode numbers text 3 and a
// template 2. The exchange is its own inverse.
int SwapTextAndTemplate(int value) {
  if (value == kCommandText) return kCommandTemplate;
  if (value == kCommandTemplate) return kCommandText;
  return value;
}

int SelectedMode(HWND dialog, int combo) {
  return SwapTextAndTemplate(static_cast<int>(SendItem(dialog, combo, CB_GETCURSEL)));
}

// The mode combo of an entry changed: its stored field, or nothing, and its browse button.
void OnModeChosen(HWND dialog, UiData* ui, int entry) {
  const EntryControls& controls = kEntryControls[entry];
  const int mode = SelectedMode(dialog, controls.mode);
  const int event = ui->custom_command_event;
  const bool shown = mode > 0 && event >= 0 && event < kCustomCommandEvents;
  char field[kCustomCommandFieldSize] = {};
  if (shown) std::memcpy(field, CommandField(ui, event, entry), kCustomCommandChars);
  SetDlgItemTextA(dialog, controls.field, field);
  EnableControl(dialog, controls.browse, mode > 0);
}

// The browse button of an entry: a file for mode 1, else the text in the text-entry dialog. A
// chosen path that does not fit the field is refused with a message, never cut.
void OnBrowse(HWND dialog, UiData* ui, int entry) {
  const EntryControls& controls = kEntryControls[entry];
  if (SelectedMode(dialog, controls.mode) == kCommandFile) {
    char path[kBrowsePathChars] = {};
    if (!BrowseForFile(dialog, ui, 0, false, false, path)) return;
    if (std::strlen(path) > static_cast<std::size_t>(kCustomCommandChars)) {
      char message[160];
      std::snprintf(message, sizeof message,
                    "The path of the file is longer than %d characters.\nMove the file to a "
                    "shorter path and choose it again.",
                    kCustomCommandChars);
      MessageBoxA(dialog, message, "Custom commands", MB_OK | MB_ICONWARNING);
      return;
    }
    SetDlgItemTextA(dialog, controls.field, path);
    return;
  }
  char text[kCustomCommandFieldSize] = {};
  GetDlgItemTextA(dialog, controls.field, text, sizeof text);
  if (EditTextInDialog(dialog, text, sizeof text) == IDOK)
    SetDlgItemTextA(dialog, controls.field, text);
}

// ---- Dithering ----

constexpr int kFirstDitherRadio = 101;
constexpr int kDitherChoices = 4;
constexpr int kDitherPreview = 121;
// The preview picture of each choice (radios 101-104).
constexpr int kDitherPictures[kDitherChoices] = {10109, 10108, 10107, 10110};

int CheckedDitherRadio(HWND dialog) {
  for (int i = 0; i < kDitherChoices; ++i)
    if (Checked(dialog, kFirstDitherRadio + i)) return i;
  return -1;
}

void DrawDitherPreview(HWND dialog, const DRAWITEMSTRUCT* item) {
  const int choice = CheckedDitherRadio(dialog);
  const int picture = kDitherPictures[choice < 0 ? 0 : choice];
  HGDIOBJ cache = nullptr;
  DrawBitmap(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
             item->rcItem.bottom, picture, &cache, false, true);
}

// ---- Driver options ----

// One radio group of the driver options: its printer-data value, the "not set" radio and the
// radios of the stored values 0 and 1.
struct OptionRadios {
  const char16_t* name;
  int not_set, zero, one;
};
constexpr OptionRadios kOptionRadios[] = {
    {u"UseVectorFonts", 102, 103, 104},
    {u"SubstituteLines", 106, 108, 107},
    {u"SpoolMode", 110, 111, 112},
};
// The option boxes with the printer constant that gives their default.
struct OptionBox {
  const char16_t* name;
  int box;
  int constant;
};
constexpr OptionBox kOptionBoxes[] = {
    {u"OptimizeTextOutput", 118, kParamOptimizeTextOutput},
    {u"ForceDriverSettings", 120, kParamForceDriverSettings},
};
constexpr char16_t kNumZerosName[] = u"NumZeros";
enum NumZerosControl : int {
  kZerosFirst = 113,
  kZerosOffRadio = 114,
  kZerosOnRadio = 115,
  kZerosEdit = 116,
  kZerosLast = 117,
};
constexpr std::int32_t kMostZeros = 2048;
constexpr std::int32_t kNotSet = -1;

// A printer-data value that counts: the call succeeded and it is a 4-byte REG_DWORD.
bool ReadOptionValue(HANDLE printer, const char16_t* name, std::int32_t* value) {
  DWORD type = 0, needed = 0;
  std::uint8_t data[4] = {};
  const DWORD status =
      GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed);
  if (status != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof data) return false;
  *value = static_cast<std::int32_t>(LoadU32(data));
  return true;
}

void WriteOptionValue(HANDLE printer, const char16_t* name, std::int32_t value) {
  std::uint8_t data[4];
  StoreU32(data, static_cast<std::uint32_t>(value));
  SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, data, sizeof data);
}

bool IsOptionControl(int control) {
  for (const OptionRadios& radios : kOptionRadios)
    if (control == radios.not_set || control == radios.zero || control == radios.one) return true;
  for (const OptionBox& box : kOptionBoxes)
    if (control == box.box) return true;
  return false;
}

// ---- Page steps that need the public steps ----

void OpenCustomCommands(HWND dialog, UiData* ui) {
  ui->custom_command_event = -1;
  ClearEmptyCustomCommands(ui);
  ShowCustomCommandEvent(dialog, ui, 0);
}

void RefreshCustomCommands(HWND dialog, UiData* ui) {
  ClearEmptyCustomCommands(ui);
  ShowCustomCommandEvent(dialog, ui, ui->custom_command_event);
}

bool OnCustomCommand(HWND dialog, UiData* ui, WPARAM command) {
  const int code = HiWord(command);
  switch (LoWord(command)) {
    case kEventCombo:
      if (code == CBN_SELCHANGE) {
        ReadCustomCommandEvent(dialog, ui);
        ShowCustomCommandEvent(dialog, ui,
                               static_cast<int>(SendItem(dialog, kEventCombo, CB_GETCURSEL)));
        NotifyPageChanged(dialog);
      }
      return true;
    case kStartModeCombo:
    case kEndModeCombo:
      if (code == CBN_SELCHANGE) {
        OnModeChosen(dialog, ui, LoWord(command) == kStartModeCombo ? 0 : 1);
        NotifyPageChanged(dialog);
      }
      return true;
    case kStartBrowse:
    case kEndBrowse:
      OnBrowse(dialog, ui, LoWord(command) == kStartBrowse ? 0 : 1);
      NotifyPageChanged(dialog);
      return true;
    case kStartField:
    case kEndField:
      if (code == EN_CHANGE) NotifyPageChanged(dialog);
      return true;
    default:
      return false;
  }
}

bool OnDriverOptionCommand(HWND dialog, UiData*, WPARAM command) {
  const int control = LoWord(command);
  if (IsOptionControl(control)) {
    NotifyPageChanged(dialog);
    return true;
  }
  switch (control) {
    case kZerosOffRadio:
    case kZerosOnRadio:
      EnableControl(dialog, kZerosEdit, control == kZerosOnRadio);
      NotifyPageChanged(dialog);
      return true;
    case kZerosEdit:
      if (HiWord(command) == EN_CHANGE) NotifyPageChanged(dialog);
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Custom-command block ----

int CustomCommandModeOffset(int event, int entry) {
  const int half = event & 1;
  const int index = (event >> 1) * 2 + entry;
  return kPdmCustomCommands + half * kCustomCommandHalfSize + 2 * index;
}

int CustomCommandFieldOffset(int event, int entry) {
  const int half = event & 1;
  const int index = (event >> 1) * 2 + entry;
  return kPdmCustomCommands + half * kCustomCommandHalfSize + 8 + kCustomCommandFieldSize * index;
}

const char* GetCustomCommandString(const UiData* ui, int slot) {
  if (!ui || slot < 0 || slot >= 2 * kCustomCommandEvents) return nullptr;
  return reinterpret_cast<const char*>(ui->working_devmode +
                                       CustomCommandFieldOffset(slot / 2, slot % 2));
}

// ---- Openers and helpers ----

INT_PTR OpenCodePageDialog(HWND parent, UiData* ui) {
  return ShowSubDialog(kCodePagesTemplate, parent, CodePageDialogProc, ui);
}

INT_PTR OpenTcListDialog(HWND parent, UiData* ui) {
  return ShowSubDialog(kTcListTemplate, parent, TcListDialogProc, ui);
}

INT_PTR OpenCustomCommandsDialog(HWND parent, UiData* ui) {
  return ShowSubDialog(kCustomCommandsTemplate, parent, CustomCommandsDialogProc, ui);
}

INT_PTR EditTextInDialog(HWND parent, char* text, int capacity) {
  if (!text || capacity <= 0) return IDCANCEL;
  std::string copy(static_cast<std::size_t>(capacity), '\0');
  std::strncpy(copy.data(), text, static_cast<std::size_t>(capacity - 1));
  TextEntry entry{copy.data(), capacity};
  const INT_PTR result = ShowDialogParam(kTextEntryTemplate, parent, TextEntryDialogProc,
                                         reinterpret_cast<LPARAM>(&entry));
  if (result == IDOK) std::memcpy(text, copy.data(), static_cast<std::size_t>(capacity));
  return result;
}

BOOL BrowseForFile(HWND window, const UiData* ui, int control, bool save, bool settings_file,
                   char* output) {
  if (!ui) return FALSE;
  // The filters as the common dialog takes them: name and pattern pairs, ended by an empty name.
  static constexpr char kSettingsFilter[] = "Driver Settings (*.drs)\0*.drs\0";
  static constexpr char kAllFilesFilter[] = "All files (*.*)\0*.*\0";
  constexpr DWORD kWindows2000Size = 88;
  char path[kBrowsePathChars] = {};
  OPENFILENAMEA request{};
  request.lStructSize = kWindows2000Size;
  request.hwndOwner = window;
  request.lpstrFilter = settings_file ? kSettingsFilter : kAllFilesFilter;
  request.lpstrFile = path;
  request.nMaxFile = kBrowsePathChars;
  request.lpstrDefExt = settings_file ? "drs" : nullptr;
  request.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                  (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request);
  if (!chosen) return chosen;
  path[kBrowsePathChars - 1] = '\0';
  if (control) SetDlgItemTextA(window, control, path);
  if (output) std::memcpy(output, path, kBrowsePathChars);
  return chosen;
}

// ---- Code pages ----

void ShowCodePageChoices(HWND dialog, UiData* ui) {
  if (Constant(ui, kParamCPSupport) == 1) EnableControl(dialog, kCodePageList, false);
  SendItem(dialog, kDefaultCodePageCombo, CB_RESETCONTENT);
  SendItem(dialog, kCodePageList, LB_RESETCONTENT);
  LRESULT chosen = -1;
  for (int slot = 0; slot < kCodepageSlotCount; ++slot) {
    if (!IsCodePageOffered(ui->definition, slot)) continue;
    const char* name = ui->definition->codepages[slot].name;
    const LRESULT combo_item = AddComboText(dialog, kDefaultCodePageCombo, name);
    SendItem(dialog, kDefaultCodePageCombo, CB_SETITEMDATA, static_cast<WPARAM>(combo_item), slot);
    const LRESULT list_item = AddListText(dialog, kCodePageList, name);
    SendItem(dialog, kCodePageList, LB_SETITEMDATA, static_cast<WPARAM>(list_item), slot);
    if (Setting(ui, kParamCPSel0 + slot) != 0)
      SendItem(dialog, kCodePageList, LB_SETSEL, TRUE, list_item);
    if (Setting(ui, kParamCPDefault) == slot) chosen = combo_item;
  }
  SendItem(dialog, kDefaultCodePageCombo, CB_SETCURSEL, static_cast<WPARAM>(chosen));
}

void ReadCodePageChoices(HWND dialog, UiData* ui) {
  LRESULT selected = SendItem(dialog, kDefaultCodePageCombo, CB_GETCURSEL);
  if (selected < 0) selected = 0;
  SetSetting(ui, kParamCPDefault,
             static_cast<std::int32_t>(SendItem(dialog, kDefaultCodePageCombo, CB_GETITEMDATA,
                                                static_cast<WPARAM>(selected))));
  const LRESULT count = SendItem(dialog, kCodePageList, LB_GETCOUNT);
  for (LRESULT item = 0; item < count && item < kCodepageSlotCount; ++item) {
    const auto slot = static_cast<int>(
        SendItem(dialog, kCodePageList, LB_GETITEMDATA, static_cast<WPARAM>(item)));
    if (slot < 0 || slot >= kCodepageSlotCount) continue;
    const bool on = SendItem(dialog, kCodePageList, LB_GETSEL, static_cast<WPARAM>(item)) > 0;
    SetSetting(ui, kParamCPSel0 + slot, on ? 1 : 0);
  }
}

INT_PTR CodePageDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr PageSteps kSteps = {
      kCodePagesTemplate,
      kCodePagesPageWindow,
      true,
      ShowCodePageChoices,
      ShowCodePageChoices,
      ReadCodePageChoices,
      [](HWND page, UiData*, WPARAM command) {
        const int control = LoWord(command);
        if (control != kCodePageList && control != kDefaultCodePageCombo) return false;
        if (HiWord(command) == CBN_SELCHANGE) NotifyPageChanged(page);
        return true;
      }};
  return RunPage(kSteps, dialog, message, wparam, lparam);
}

// ---- TC positions ----

void GetTcTypeLabel(HWND dialog, int type, char* label, int size) {
  if (size <= 0) return;
  label[0] = '\0';
  const int radio = TypeRadio(type);
  if (!radio) return;
  char text[kTcLabelChars] = {};
  GetDlgItemTextA(dialog, radio, text, sizeof text);
  int out = 0;
  for (const char* c = text; *c && out < size - 1; ++c)
    if (*c != '&') label[out++] = *c;
  label[out] = '\0';
}

bool IsTcEntryListed(HWND dialog, std::uint32_t value) {
  const LRESULT count = SendItem(dialog, kTcList, LB_GETCOUNT);
  for (LRESULT item = 0; item < count; ++item)
    if (static_cast<std::uint32_t>(
            SendItem(dialog, kTcList, LB_GETITEMDATA, static_cast<WPARAM>(item))) == value)
      return true;
  return false;
}

void FillTcList(HWND dialog, UiData* ui) {
  SendItem(dialog, kTcList, LB_RESETCONTENT);
  for (int i = 0; i < kTcMostEntries; ++i) {
    const auto value = static_cast<std::uint32_t>(Setting(ui, kParamTCSel0 + i));
    if (value == 0 || IsTcEntryListed(dialog, value)) continue;
    char label[kTcLabelChars] = {};
    GetTcTypeLabel(dialog, static_cast<int>(value >> 30), label, sizeof label);
    AddTcEntry(dialog, ui, value, label);
  }
  SetCheckBox(dialog, kTcType3Radio, BST_CHECKED);
}

bool ReadTcEntry(HWND dialog, const UiData* ui, std::uint32_t* value, char* label, int size) {
  auto* devmode = const_cast<std::uint8_t*>(ui->working_devmode);
  const std::int32_t x =
      ConvertDotsUnits(devmode, ParseMeasurement(dialog, devmode, kTcXEdit), kTenthsMmToDots);
  const std::int32_t y =
      ConvertDotsUnits(devmode, ParseMeasurement(dialog, devmode, kTcYEdit), kTenthsMmToDots);
  if (x < 0 || x > kTcMostCoordinate || y < 0 || y > kTcMostCoordinate) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "The position lies outside the label: each coordinate must be 0 to %d dots.",
                  kTcMostCoordinate);
    MessageBoxA(dialog, message, "TC positions", MB_OK | MB_ICONWARNING);
    return false;
  }
  const int type = Checked(dialog, kTcType2Radio)   ? 2
                   : Checked(dialog, kTcType1Radio) ? 1
                   : Checked(dialog, kTcType3Radio) ? 3
                                                    : 0;
  *value = PackTcPosition(type, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  GetTcTypeLabel(dialog, type, label, size);
  return true;
}

void SaveTcList(HWND dialog, UiData* ui) {
  const LRESULT count = SendItem(dialog, kTcList, LB_GETCOUNT);
  for (int i = 0; i < kTcMostEntries; ++i) {
    const std::int32_t value = i < count
                                   ? static_cast<std::int32_t>(SendItem(
                                         dialog, kTcList, LB_GETITEMDATA, static_cast<WPARAM>(i)))
                                   : 0;
    SetSetting(ui, kParamTCSel0 + i, value);
  }
}

INT_PTR TcListDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  const int options_page = ui && ui->definition ? Constant(ui, kParamAdvancedDlg) : 0;
  INT_PTR result = FALSE;
  if (CommonPageMessage(dialog, message, lparam, ui, kTcListTemplate, &result)) return result;
  if (message == WM_INITDIALOG) {
    if (!OpenPage(dialog, ui, -1, false)) return TRUE;
    char unit[kTcUnitChars] = {};
    LoadUnitName(ui->working_devmode, unit, sizeof unit);
    SetDlgItemTextA(dialog, kTcUnitText1, unit);
    SetDlgItemTextA(dialog, kTcUnitText2, unit);
    FillTcList(dialog, ui);
    return TRUE;
  }
  if (message != WM_COMMAND || !Valid(ui)) return FALSE;
  switch (LoWord(wparam)) {
    case kTcList:
      if (HiWord(wparam) == LBN_SELCHANGE) ShowTcSelection(dialog, ui);
      return TRUE;
    case kTcAddButton:
      OnTcAdd(dialog, ui);
      return TRUE;
    case kTcReplaceButton:
      OnTcReplace(dialog, ui);
      return TRUE;
    case kTcDeleteButton:
      OnTcDelete(dialog);
      return TRUE;
    case IDOK:
      SaveTcList(dialog, ui);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, options_page);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Text entry ----

INT_PTR TextEntryDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* entry = reinterpret_cast<TextEntry*>(lparam);
    if (!entry || !entry->text) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    // The edit takes what the caller's buffer holds, so nothing typed is cut when stored.
    SendItem(dialog, kTextEntryEdit, EM_LIMITTEXT, static_cast<WPARAM>(entry->capacity - 1));
    SetDlgItemTextA(dialog, kTextEntryEdit, entry->text);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* entry = reinterpret_cast<TextEntry*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (LoWord(wparam)) {
    case IDOK:
      if (entry) GetDlgItemTextA(dialog, kTextEntryEdit, entry->text, entry->capacity);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Custom commands ----

void ClearEmptyCustomCommands(UiData* ui) {
  for (int event = 0; event < kCustomCommandEvents; ++event)
    for (int entry = 0; entry < 2; ++entry)
      if (CommandField(ui, event, entry)[0] == '\0') SetCommandMode(ui, event, entry, kCommandNone);
}

void ShowCustomCommandEvent(HWND dialog, UiData* ui, int event) {
  if (event < 0 || event >= kCustomCommandEvents) event = 0;
  const std::string modes = GetResString(kModeNamesText);
  const std::string events = GetResString(kEventNamesText);
  FillCombo(dialog, kStartModeCombo, modes.c_str(), 0);
  FillCombo(dialog, kEndModeCombo, modes.c_str(), 0);
  FillCombo(dialog, kEventCombo, events.c_str(), event);
  EnableControl(
      dialog, kStartModeCombo,
      !(event == kDataPageEvent && Constant(ui, kParamAdvancedDlg) == kNoStartModeFamily));
  for (int entry = 0; entry < 2; ++entry) {
    const EntryControls& controls = kEntryControls[entry];
    const std::int16_t mode = CommandMode(ui, event, entry);
    SendItem(dialog, controls.mode, CB_SETCURSEL, static_cast<WPARAM>(SwapTextAndTemplate(mode)));
    EnableControl(dialog, controls.browse, mode != kCommandNone);
    char field[kCustomCommandFieldSize] = {};
    if (mode != kCommandNone)
      std::memcpy(field, CommandField(ui, event, entry), kCustomCommandChars);
    SetDlgItemTextA(dialog, controls.field, field);
  }
  ui->custom_command_event = static_cast<std::int16_t>(event);
}

void ReadCustomCommandEvent(HWND dialog, UiData* ui) {
  const int event = ui->custom_command_event;
  if (event < 0 || event >= kCustomCommandEvents) return;
  for (int entry = 0; entry < 2; ++entry) {
    const EntryControls& controls = kEntryControls[entry];
    char text[kCustomCommandFieldSize] = {};
    GetDlgItemTextA(dialog, controls.field, text, sizeof text);
    StoreCommandField(CommandField(ui, event, entry), text);
    const int mode = SelectedMode(dialog, controls.mode);
    SetCommandMode(ui, event, entry, static_cast<std::int16_t>(mode < 0 ? 0 : mode));
  }
  ClearEmptyCustomCommands(ui);
}

void SaveCustomCommands(HWND dialog, UiData* ui) {
  ReadCustomCommandEvent(dialog, ui);
}

INT_PTR CustomCommandsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr PageSteps kSteps = {
      kCustomCommandsTemplate, kCustomCommandsPageWindow, false,          OpenCustomCommands,
      RefreshCustomCommands,   SaveCustomCommands,        OnCustomCommand};
  return RunPage(kSteps, dialog, message, wparam, lparam);
}

// ---- Dithering ----

void ShowDitheringChoice(HWND dialog, UiData* ui) {
  const std::int32_t type = Setting(ui, kParamDitherType);
  for (int i = 0; i < kDitherChoices; ++i)
    SetCheckBox(dialog, kFirstDitherRadio + i, i == type ? BST_CHECKED : BST_UNCHECKED);
}

void ReadDitheringChoice(HWND dialog, UiData* ui) {
  const int choice = CheckedDitherRadio(dialog);
  SetSetting(ui, kParamDitherType, choice < 0 ? 0 : choice);
}

INT_PTR DitheringDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr PageSteps kSteps = {
      kDitheringTemplate,
      kDitheringPageWindow,
      false,
      ShowDitheringChoice,
      ShowDitheringChoice,
      ReadDitheringChoice,
      [](HWND page, UiData*, WPARAM command) {
        const int control = LoWord(command);
        if (control < kFirstDitherRadio || control >= kFirstDitherRadio + kDitherChoices)
          return false;
        InvalidateRect(GetDlgItem(page, kDitherPreview), nullptr, FALSE);
        NotifyPageChanged(page);
        return true;
      }};
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (!item || item->CtlID != kDitherPreview) return FALSE;
    DrawDitherPreview(dialog, item);
    return TRUE;
  }
  return RunPage(kSteps, dialog, message, wparam, lparam);
}

// ---- Driver options ----

void LoadDriverOptions(HWND dialog, UiData* ui) {
  for (const OptionRadios& radios : kOptionRadios) {
    std::int32_t value = kNotSet;
    ReadOptionValue(ui->printer, radios.name, &value);
    const int shown = value == 0 ? radios.zero : value > 0 ? radios.one : radios.not_set;
    for (int id : {radios.not_set, radios.zero, radios.one})
      SetCheckBox(dialog, id, id == shown ? BST_CHECKED : BST_UNCHECKED);
  }
  const std::int32_t zeros_constant = Constant(ui, kParamNumZeros);
  for (int id = kZerosFirst; id <= kZerosLast; ++id) EnableControl(dialog, id, zeros_constant > 0);
  std::int32_t zeros = zeros_constant;
  ReadOptionValue(ui->printer, kNumZerosName, &zeros);
  // The magnitude: a negative count means "off" and keeps the number for when it is turned on.
  const std::int64_t magnitude = zeros < 0 ? -static_cast<std::int64_t>(zeros) : zeros;
  SetDlgItemInt(dialog, kZerosEdit, static_cast<UINT>(magnitude), FALSE);
  SetCheckBox(dialog, kZerosOffRadio, zeros < 0 ? BST_CHECKED : BST_UNCHECKED);
  SetCheckBox(dialog, kZerosOnRadio, zeros < 0 ? BST_UNCHECKED : BST_CHECKED);
  if (zeros < 0) EnableControl(dialog, kZerosEdit, false);
  for (const OptionBox& box : kOptionBoxes) {
    std::int32_t value = Constant(ui, box.constant);
    ReadOptionValue(ui->printer, box.name, &value);
    SetCheckBox(dialog, box.box, value ? BST_CHECKED : BST_UNCHECKED);
  }
}

void SaveDriverOptions(HWND dialog, UiData* ui) {
  for (const OptionRadios& radios : kOptionRadios) {
    const std::int32_t value = Checked(dialog, radios.zero)  ? 0
                               : Checked(dialog, radios.one) ? 1
                                                             : kNotSet;
    WriteOptionValue(ui->printer, radios.name, value);
  }
  if (IsWindowEnabled(GetDlgItem(dialog, kZerosOnRadio))) {
    BOOL valid = FALSE;
    const UINT typed = GetDlgItemInt(dialog, kZerosEdit, &valid, FALSE);
    std::int32_t zeros = typed == 0           ? 1
                         : typed > kMostZeros ? kMostZeros
                                              : static_cast<std::int32_t>(typed);
    if (!Checked(dialog, kZerosOnRadio)) zeros = -zeros;
    WriteOptionValue(ui->printer, kNumZerosName, zeros);
  }
  for (const OptionBox& box : kOptionBoxes)
    WriteOptionValue(ui->printer, box.name, Checked(dialog, box.box) ? 1 : 0);
}

INT_PTR DriverOptionsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr PageSteps kSteps = {
      kDriverOptionsTemplate, kDriverOptionsPageWindow, true, LoadDriverOptions, LoadDriverOptions,
      SaveDriverOptions,      OnDriverOptionCommand};
  return RunPage(kSteps, dialog, message, wparam, lparam);
}

}  // namespace pella::config
