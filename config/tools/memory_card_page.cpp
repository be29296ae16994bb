// The memory-card page, the lists of card files and the download tool.
#include "config/tools/memory_card_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/tools/card_manager.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/sheets/page_toolkit.h"
#include "win/profile.h"

namespace pella::config {

namespace {

constexpr int kNoCardText = 166;
constexpr int kCardCaption = 169;
constexpr int kNoSlotText = 172;
constexpr int kNoProductionQuestion = 182;
constexpr int kCardTooLargeWarning = 183;
constexpr int kTwoProductionWarning = 184;
constexpr int kTwoLabelsWarning = 185;
constexpr int kLabelsWithOverlayWarning = 186;
constexpr int kProductionConstant = 864;
constexpr std::uint16_t kDownloadToolBuildValue = 107;
constexpr std::int32_t kDovozBuild = 323;
constexpr std::int32_t kDorurudBuild = 326;
constexpr int kToolValueSize = 101;  // GlyphatorFile and GlyphatorPath: 100 characters
constexpr int kReturnNameSize = 257;

struct UseRow {
  int use;
  int name_text;
  int description_text;
};
constexpr UseRow kUseRows[] = {{kSlotUnused, 160, 176},     {kSlotFonts, 161, 177},
                               {kSlotCard, 162, 178},       {kSlotLabels, 163, 179},
                               {kSlotProduction, 164, 180}, {kSlotOverlay, 165, 181}};

bool Valid(const UiData* ui) {
  return ui && ui->magic == kUiDataMagic && ui->definition;
}
const MemoryCardSlot& Slot(const UiData* ui, int i) {
  return ui->definition->memory_card_slots[i];
}
bool Allows(const UiData* ui, int i, int use) {
  return (Slot(ui, i).flags & use) != 0;
}
bool AnySlotAllows(const UiData* ui, int use) {
  for (int i = 0; i < kMemoryCardSlots; ++i)
    if (Allows(ui, i, use)) return true;
  return false;
}
std::int32_t SlotKb(const UiData* ui, int i) {
  return Slot(ui, i).size / 1024;
}
std::int32_t Setting(const UiData* ui, int id) {
  return GetDevModeSetting(ui->working_devmode, id);
}
void SetSetting(UiData* ui, int id, std::int32_t value) {
  SetDevModeSetting(ui->working_devmode, id, value);
}
std::int32_t BuildValue(std::uint16_t id) {
  return ParseDecimal(GetInstallDefine(id));
}
// Card names and the tool's values are ANSI text; the controls hold UTF-16.
std::string ComboItemText(HWND dialog, int id, LRESULT index) {
  LRESULT length = SendItem(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return "";
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  SendItem(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
           reinterpret_cast<LPARAM>(wide.data()));
  wide.resize(static_cast<std::size_t>(length));
  return NarrowToAnsi(wide);
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return CompareTextNoCase(a.c_str(), b.c_str(), -1) == 0;
}

// The card list names of the "*.MMF" files (not folders) of a folder ending in '\'.
std::vector<std::string> CardFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "*.MMF").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    // A file whose name ends in a folder mark could not be found again by its list name.
    if (name.size() >= 3 && (name.ends_with("(0)") || name.ends_with("(1)"))) continue;
    names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::string DataFolder(const UiData* ui) {
  char folder[kCardPathSize] = {};
  GetDirectoryOfPath(ui->definition->data_file, folder, sizeof folder);
  return folder;
}

// The download tool's INI beside the data file for this build; empty when there is none.
std::string DownloadToolIni(const UiData* ui) {
  std::int32_t build = BuildValue(kDownloadToolBuildValue);
  if (!AnySlotAllows(ui, kSlotCard)) return "";
  if (build == kDorurudBuild) return DataFolder(ui) + "Dorurud.ini";
  if (build == kDovozBuild) return DataFolder(ui) + "Dovoz.ini";
  return "";
}

std::string ToolValue(const std::string& ini, const char* key) {
  char value[kToolValueSize] = {};
  GetPrivateProfileStringA("GLYPHATOR", key, "", value, sizeof value, ini.c_str());
  return value;
}

void Warn(HWND dialog, int text) {
  MessageBoxA(dialog, GetResString(text), GetResString(kCardCaption), MB_OK | MB_ICONWARNING);
}

int UseOfSelection(HWND dialog, int i) {
  LRESULT item = SendItem(dialog, kSlotUseCombo + i, CB_GETCURSEL);
  return item < 0 ? 0
                  : static_cast<int>(SendItem(dialog, kSlotUseCombo + i, CB_GETITEMDATA,
                                              static_cast<WPARAM>(item)));
}

void FillUseCombo(HWND dialog, const UiData* ui, int i) {
  const int id = kSlotUseCombo + i;
  SendItem(dialog, id, CB_RESETCONTENT);
  LRESULT item = AddComboText(dialog, id, GetResString(kUseRows[0].name_text));
  SendItem(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(item), kSlotUnused);
  SendItem(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item));
  if (Slot(ui, i).size == 0) return;
  for (const UseRow& row : kUseRows) {
    if (row.use == kSlotUnused || !Allows(ui, i, row.use)) continue;
    item = AddComboText(dialog, id, GetResString(row.name_text));
    SendItem(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(item), row.use);
    if (row.use == Setting(ui, kParamMCSlotType1 + i))
      SendItem(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(item));
  }
}

// The size of the card chosen in the slot's combo, in KB (0 without CARDSIZE).
std::int32_t ChosenCardKb(HWND dialog, const UiData* ui, int i) {
  std::string name =
      ComboItemText(dialog, kSlotCardCombo + i, SendItem(dialog, kSlotCardCombo + i, CB_GETCURSEL));
  char path[kCardPathSize] = {};
  if (!ResolveCardFilePath(ui->definition->data_file, name.c_str(), path, sizeof path)) return 0;
  return static_cast<std::int32_t>(GetPrivateProfileIntA("CARD", "CARDSIZE", 0, path) / 1024);
}

void UpdateSizeControls(HWND dialog, const UiData* ui, int i, int use, bool warnings) {
  const bool card_chosen =
      use == kSlotCard && SendItem(dialog, kSlotCardCombo + i, CB_GETCURSEL) > 0;
  bool show = true;
  if (card_chosen) {
    std::int32_t kb = ChosenCardKb(dialog, ui, i);
    SetDlgItemInt(dialog, kSlotSizeEdit + i, static_cast<UINT>(kb), FALSE);
    EnableControl(dialog, kSlotSizeEdit + i, false);
    EnableControl(dialog, kSlotContentsButton + i, true);
    if (warnings && SlotKb(ui, i) > 0 && kb > SlotKb(ui, i)) Warn(dialog, kCardTooLargeWarning);
  } else {
    EnableControl(dialog, kSlotSizeEdit + i, use != kSlotCard);
    SetDlgItemInt(dialog, kSlotSizeEdit + i,
                  static_cast<UINT>(static_cast<std::uint16_t>(Setting(ui, kParamMCSlotSize1 + i))),
                  FALSE);
    EnableControl(dialog, kSlotContentsButton + i, false);
    show = use == kSlotCard || use == kSlotProduction ||
           (use == kSlotLabels && (!Allows(ui, i, kSlotOverlay) || i != 0));
  }
  for (int id : {kSlotSizeEdit, kSlotSizeLabel, kSlotSizeRange}) ShowControl(dialog, id + i, show);
}

// The slot's card combo shows the stored card name, the first item when it is not listed.
void SelectStoredCard(HWND dialog, const UiData* ui, int i) {
  char name[kDevModeCardNameSize] = {};
  GetDevModeCardName(ui->working_devmode, i, name, sizeof name);
  const int id = kSlotCardCombo + i;
  LRESULT count = SendItem(dialog, id, CB_GETCOUNT), chosen = 0;
  for (LRESULT item = 1; item < count && name[0]; ++item)
    if (SameNoCase(ComboItemText(dialog, id, item), name)) chosen = item;
  SendItem(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(chosen));
}

void UpdateSlot(HWND dialog, UiData* ui, int i, bool warnings) {
  const int use = UseOfSelection(dialog, i);
  const UseRow* row = &kUseRows[0];
  for (const UseRow& r : kUseRows)
    if (r.use == use) row = &r;
  SetDlgItemTextA(dialog, kSlotDescription + i, GetResString(row->description_text));
  if (use == kSlotCard) {
    EnableControl(dialog, kSlotCardCombo + i, true);
    SelectStoredCard(dialog, ui, i);
  } else {
    NotifyPageChanged(dialog);
    EnableControl(dialog, kSlotCardCombo + i, false);
    SendItem(dialog, kSlotCardCombo + i, CB_SETCURSEL, 0);
  }
  UpdateSizeControls(dialog, ui, i, use, warnings);
  if (!warnings) return;
  int production = 0, labels = 0, overlay = 0;
  for (int s = 0; s < kMemoryCardSlots; ++s) {
    int u = UseOfSelection(dialog, s);
    production += u == kSlotProduction;
    labels += u == kSlotLabels;
    overlay += u == kSlotOverlay;
  }
  if (production > 1) Warn(dialog, kTwoProductionWarning);
  if (labels > 1) Warn(dialog, kTwoLabelsWarning);
  if (labels > 0 && overlay > 0) Warn(dialog, kLabelsWithOverlayWarning);
}

void ShowSlot(HWND dialog, UiData* ui, int i) {
  const MemoryCardSlot& slot = Slot(ui, i);
  if (slot.size != 0) {
    SetDlgItemTextA(dialog, kSlotName + i, slot.name);
    FillUseCombo(dialog, ui, i);
    ListMemoryCardFiles(dialog, kSlotCardCombo + i, ui, true);
    SetDlgItemInt(dialog, kSlotSizeEdit + i,
                  static_cast<UINT>(static_cast<std::uint16_t>(Setting(ui, kParamMCSlotSize1 + i))),
                  FALSE);
    char range[64];
    std::snprintf(range, sizeof range, "0..%d KB", static_cast<int>(SlotKb(ui, i)));
    SetDlgItemTextA(dialog, kSlotSizeRange + i, range);
    UpdateSlot(dialog, ui, i, false);
  } else {
    for (int id : {kSlotUseCombo, kSlotCardCombo, kSlotContentsButton, kSlotSizeEdit})
      EnableControl(dialog, id + i, false);
    SetDlgItemTextA(dialog, kSlotName + i, GetResString(kNoSlotText));
    SetDlgItemTextA(dialog, kSlotDescription + i, GetResString(kNoSlotText));
    for (int id : {kSlotSizeEdit, kSlotSizeLabel, kSlotSizeRange})
      ShowControl(dialog, id + i, false);
  }
  const bool cards = Allows(ui, i, kSlotCard);
  for (int id : {kSlotCardCombo, kSlotCardLabel, kSlotContentsButton})
    ShowControl(dialog, id + i, cards);
}

void ApplyProduction(HWND dialog, UiData* ui) {
  const bool checked = GetCheckBox(dialog, kProductionCheck) == BST_CHECKED;
  SetSetting(ui, kParamDefaultProduction, checked ? 1 : 0);
  EnableControl(dialog, kSlotUseCombo, !checked);
  EnableControl(dialog, kSlotUseCombo + 1, !checked);
}

void ShowSettings(HWND dialog, UiData* ui) {
  SetCheckBox(dialog, kProductionCheck,
              Setting(ui, kParamDefaultProduction) == 1 ? BST_CHECKED : BST_UNCHECKED);
  ApplyProduction(dialog, ui);
  ShowControl(dialog, kProductionCheck,
              GetPrinterConstant(ui->definition, kProductionConstant) != 0);
  ShowControl(dialog, kCardManagerButton, false);
  for (int i = 0; i < kMemoryCardSlots; ++i) ShowSlot(dialog, ui, i);
  ShowControl(dialog, kCardManagerButton, AnySlotAllows(ui, kSlotCard));
}

void OpenMemoryCardPage(HWND dialog, UiData* ui) {
  ui->page_windows[kMemoryCardPageWindow] = dialog;
  ui->card_production_warned = 0;
  ShowHelpButton(dialog, ui);
  std::string ini = DownloadToolIni(ui);
  ShowControl(
      dialog, kDownloadToolButton,
      !ini.empty() && !(ToolValue(ini, "GlyphatorPath") + ToolValue(ini, "GlyphatorFile")).empty());
  ShowSettings(dialog, ui);
}

// Stores the page into the device mode; false when the user declined the save.
bool SaveMemoryCardPage(HWND dialog, UiData* ui) {
  bool production_offered = false, production_chosen = false;
  for (int i = 0; i < kMemoryCardSlots; ++i) {
    production_offered = production_offered || (Slot(ui, i).size && Allows(ui, i, kSlotProduction));
    production_chosen = production_chosen || UseOfSelection(dialog, i) == kSlotProduction;
  }
  if (production_offered && !production_chosen && !ui->card_production_warned) {
    ui->card_production_warned = 1;
    if (MessageBoxA(dialog, GetResString(kNoProductionQuestion), GetResString(kCardCaption),
                    MB_YESNO | MB_ICONWARNING) != IDYES)
      return false;
  }
  HWND main_page = ui->page_windows[kMainPageWindow];
  for (int i = 0; i < kMemoryCardSlots; ++i) {
    SetDevModeCardName(ui->working_devmode, i, "");
    if (Slot(ui, i).size != 0) {
      const LRESULT use_item = SendItem(dialog, kSlotUseCombo + i, CB_GETCURSEL);
      const int use = UseOfSelection(dialog, i);
      if (use_item >= 0) SetSetting(ui, kParamMCSlotType1 + i, use);
      const LRESULT card_item = SendItem(dialog, kSlotCardCombo + i, CB_GETCURSEL);
      if (card_item > 0)
        SetDevModeCardName(ui->working_devmode, i,
                           ComboItemText(dialog, kSlotCardCombo + i, card_item).c_str());
      if (!(use == kSlotCard && card_item > 0)) {
        BOOL number = FALSE;
        UINT kb = GetDlgItemInt(dialog, kSlotSizeEdit + i, &number, FALSE);
        std::int32_t size = number ? static_cast<std::int32_t>(std::min<UINT>(kb, 0x7FFF)) : 0;
        SetSetting(ui, kParamMCSlotSize1 + i, std::min(size, SlotKb(ui, i)));
      }
    }
    if (main_page) SendMessageW(main_page, WM_COMMAND, MakeWParam(kMemoryCardHeightCommand, 0), 0);
  }
  return true;
}

// The k-th slot (from 0) that may hold a card file; -1 when there is none.
int CardSlot(const UiData* ui, int k) {
  for (int i = 0; i < kMemoryCardSlots; ++i)
    if (Allows(ui, i, kSlotCard) && k-- == 0) return i;
  return -1;
}

void ReadReturnFile(HWND dialog, UiData* ui) {
  const std::string path = CardReturnFile(ui->definition->data_file);
  if (path.empty()) return;
  for (int k = 0; k < kMemoryCardSlots; ++k) {
    char key[16], name[kReturnNameSize] = {};
    std::snprintf(key, sizeof key, "Filename%d", k);
    GetPrivateProfileStringA("Memory Card", key, "", name, sizeof name, path.c_str());
    const int i = CardSlot(ui, k);
    // The tool is outside this system: a name that is not a plain card name is no card.
    if (!name[0] || i < 0 || !IsPlainCardName(name)) continue;
    SetDevModeCardName(ui->working_devmode, i, name);
    SetSetting(ui, kParamMCSlotType1 + i, kSlotCard);
    FillUseCombo(dialog, ui, i);
    ListMemoryCardFiles(dialog, kSlotCardCombo + i, ui, true);
    UpdateSlot(dialog, ui, i, false);
  }
  DeleteFileA(path.c_str());
}

void StartDownloadTool(HWND dialog, const UiData* ui) {
  DownloadToolLaunch launch;
  if (!DownloadToolCommand(ui, dialog, &launch)) return;
  std::vector<std::u16string> wide;
  for (const std::string& argument : launch.arguments) wide.push_back(WidenAnsi(argument.c_str()));
  std::vector<LPCWSTR> pointers;
  for (const std::u16string& argument : wide) pointers.push_back(argument.c_str());
  const std::u16string program = WidenAnsi(launch.program.c_str());
  const std::u16string folder = WidenAnsi(launch.folder.c_str());
  LaunchProgramW(program.c_str(), pointers.data(), static_cast<int>(pointers.size()),
                 folder.empty() ? nullptr : folder.c_str());
}

bool OnCommand(HWND dialog, UiData* ui, int id, int code) {
  if (id >= kSlotUseCombo && id < kSlotUseCombo + kMemoryCardSlots) {
    if (code != CBN_SELCHANGE) return false;
    UpdateSlot(dialog, ui, id - kSlotUseCombo, true);
    ui->card_production_warned = 0;
    if (HWND main_page = ui->page_windows[kMainPageWindow])
      SendMessageW(main_page, WM_COMMAND, MakeWParam(kMemoryCardHeightCommand, 0), 0);
    return true;
  }
  if (id >= kSlotCardCombo && id < kSlotCardCombo + kMemoryCardSlots) {
    if (code != CBN_SELCHANGE) return false;
    const int i = id - kSlotCardCombo;
    NotifyPageChanged(dialog);
    const LRESULT item = SendItem(dialog, id, CB_GETCURSEL);
    if (item > 0)
      SetDevModeCardName(ui->working_devmode, i, ComboItemText(dialog, id, item).c_str());
    UpdateSizeControls(dialog, ui, i, UseOfSelection(dialog, i), true);
    return true;
  }
  if (id >= kSlotContentsButton && id < kSlotContentsButton + kMemoryCardSlots) {
    char name[kDevModeCardNameSize] = {};
    GetDevModeCardName(ui->working_devmode, id - kSlotContentsButton, name, sizeof name);
    if (name[0]) ShowCardContents(dialog, ui, name);
    return true;
  }
  switch (id) {
    case kCardManagerButton:
      // The manager may have imported or deleted cards: every slot lists the cards anew.
      ShowCardManager(dialog, ui);
      for (int i = 0; i < kMemoryCardSlots; ++i) {
        if (Slot(ui, i).size == 0) continue;
        ListMemoryCardFiles(dialog, kSlotCardCombo + i, ui, true);
        UpdateSlot(dialog, ui, i, false);
      }
      return true;
    case kProductionCheck:
      ApplyProduction(dialog, ui);
      return true;
    case kDownloadToolButton:
      StartDownloadTool(dialog, ui);
      return true;
    case kReadReturnFileCommand:
      ReadReturnFile(dialog, ui);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> ListCardNames(const char* data_file) {
  std::vector<std::string> names;
  char folder[kCardPathSize] = {};
  GetDirectoryOfPath(data_file, folder, sizeof folder);
  for (const std::string& name : CardFilesIn(folder))
    if (IsPlainCardName(name.c_str())) names.push_back(name);
  char tool[kCardPathSize] = {};
  if (GetGlyphatorFolder(tool, sizeof tool) <= 0) return names;
  for (const std::string& name : CardFilesIn(std::string(tool) + "\\")) {
    auto same = std::find_if(names.begin(), names.end(),
                             [&](const std::string& listed) { return SameNoCase(listed, name); });
    if (same != names.end()) {
      std::string data_name = *same + "(0)";
      names.erase(same);
      if (IsPlainCardName(data_name.c_str())) names.push_back(data_name);
      std::string tool_name = name + "(1)";
      if (IsPlainCardName(tool_name.c_str())) names.push_back(tool_name);
    } else if (IsPlainCardName(name.c_str())) {
      names.push_back(name);
    }
  }
  return names;
}

void ListMemoryCardFiles(HWND dialog, int control, const UiData* ui, bool combo) {
  const UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  SendItem(dialog, control, reset);
  auto add = [&](const char* text) {
    const std::u16string wide = WidenAnsi(text);
    SendItem(dialog, control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
             reinterpret_cast<LPARAM>(wide.c_str()));
  };
  if (combo) add(GetResString(kNoCardText));
  if (!ui || !ui->definition) return;
  for (const std::string& name : ListCardNames(ui->definition->data_file)) add(name.c_str());
}

std::string CardReturnFile(const char* data_file) {
  if (!data_file) return "";
  const std::string path = data_file;
  if (path.size() < 4) return "";
  std::string file = path.substr(0, path.size() - 3) + "ini";
  // A data file that is itself an .ini would be read as the return file and then deleted.
  if (SameNoCase(file, path)) file = path + ".ini";
  return file;
}

bool DownloadToolCommand(const UiData* ui, HWND page, DownloadToolLaunch* launch) {
  if (!Valid(ui) || !launch) return false;
  const std::string ini = DownloadToolIni(ui);
  if (ini.empty()) return false;
  launch->program = ToolValue(ini, "GlyphatorFile");
  launch->folder = ToolValue(ini, "GlyphatorPath");
  if (launch->program.empty()) return false;
  std::u16string device;
  const auto* name = reinterpret_cast<const std::uint8_t*>(ui->working_devmode);
  for (int i = 0; i < kDmNameChars; ++i) {
    char16_t c = static_cast<char16_t>(name[2 * i] | (name[2 * i + 1] << 8));
    if (!c) break;
    device += c;
  }
  const std::string device_name = NarrowToAnsi(device);
  launch->arguments.clear();
  if (BuildValue(kDownloadToolBuildValue) == kDovozBuild) {
    launch->arguments.push_back("/PrinterName=" + device_name);
  } else {
    launch->arguments.push_back(device_name);
    launch->arguments.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(page)));
    launch->arguments.push_back(CardReturnFile(ui->definition->data_file));
  }
  return true;
}

INT_PTR MemoryCardPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!Valid(ui)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OpenMemoryCardPage(dialog, ui);
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kMemoryCardTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kMemoryCardTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!Valid(ui)) return FALSE;
  const int id = LoWord(wparam);
  switch (id) {
    case IDOK:
    case IDCANCEL:
      if (ui->page_windows[kMemoryCardPageWindow] == dialog)
        ui->page_windows[kMemoryCardPageWindow] = nullptr;
      if (id == IDOK) SaveMemoryCardPage(dialog, ui);
      EndDialog(dialog, id);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kMemoryCardTemplate);
      return TRUE;
    case kStoreControlsCommand:
      SaveMemoryCardPage(dialog, ui);
      return TRUE;
    case kRefreshPageCommand:
      ShowSettings(dialog, ui);
      return TRUE;
    default:
      return OnCommand(dialog, ui, id, HiWord(wparam)) ? TRUE : FALSE;
  }
}

}  // namespace pella::config
