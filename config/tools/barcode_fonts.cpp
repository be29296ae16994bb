// Barcode fonts: the list in the UiData, its load from and save to the printer's data, the
// [BARFONT<n>] sections of settings files, the name checks and descriptions, and the page.
#include "config/tools/barcode_fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/tools/barcode_font_editor.h"
#include "config/config_library.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/ui_data.h"
#include "config/store_writes.h"
#include "win/profile.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr char kFontsKey[] = "PrinterDriverData\\BarcodeFonts\\";
constexpr char kCountValue[] = "BarcodeFontNum";
constexpr int kTypedNameChars = 100;
constexpr int kTextBytes = 512;
constexpr int kBarcodeNameChars = 64;
constexpr std::int32_t kLengthUnitsPerInch = 254;  // 0.1 mm
constexpr DWORD kMostStoredNameBytes = 4096;       // a stored Name longer than this is not kept

// Offsets of the fields the descriptions show, inside the stored record.
constexpr int kLinearHeightAt = 16, kLinearExpansionAt = 24;
constexpr int kPdfHeightAt = 32, kPdfWidthAt = 34;
constexpr int kMaxiModeAt = 72;
constexpr int kDmEccAt = 58;
constexpr int kQrModelAt = 80, kQrCorrectionAt = 82, kQrMaskAt = 84, kQrExpansionAt = 86;
constexpr int kRssHeightAt = 92;

int Count(const BarcodeFontList* list) {
  return list && list->records && list->names ? list->count : 0;
}

// A language text with its %s, %d, %u and %c replaced by the arguments in order ("%%" is a
// percent sign). The texts come from installed files: nothing in them reaches a printf.
std::string FillText(const char* text, const std::vector<std::string>& arguments) {
  std::string out;
  std::size_t next = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
    } else if (*p == 's' || *p == 'd' || *p == 'u' || *p == 'c') {
      if (next < arguments.size()) out += arguments[next++];
    } else {
      out += '%';
      out += *p;
    }
  }
  return out;
}

std::string LoadText(unsigned id) {
  char text[kTextBytes] = {};
  LoadResString(id, text, sizeof text);
  return text;
}

// Arrays of `count` records and names from the global allocator, zeroed.
bool AllocateArrays(int count, std::uint8_t** records, BarcodeFontName** names) {
  *records = nullptr;
  *names = nullptr;
  if (count <= 0) return true;
  *records = static_cast<std::uint8_t*>(
      GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * kBarcodeFontStoredSize));
  *names = static_cast<BarcodeFontName*>(
      GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(BarcodeFontName)));
  if (*records && *names) return true;
  if (*records) GlobalFree(*records);
  if (*names) GlobalFree(*names);
  *records = nullptr;
  *names = nullptr;
  return false;
}

void FreeCapabilities(BarcodeFontList* list) {
  if (list->capabilities) GlobalFree(list->capabilities);
  list->capabilities = nullptr;
  list->capability_count = 0;
}

// The capability rows: the definition's barcode list, or the [Barcodes] section of a settings
// file. False on an allocation failure.
bool ReadCapabilities(BarcodeFontList* list, const char* settings_file,
                      const PrinterDefinition* definition) {
  FreeCapabilities(list);
  int count = 0;
  const BarcodeEntry* rows = nullptr;
  std::vector<BarcodeEntry> read;
  if (settings_file) {
    DefinitionSource source = SourceFromPath(settings_file);
    count = std::clamp(LoadBarcodeList(source, "Barcodes", nullptr, 0), 0, kMostBarcodeFonts);
    read.resize(static_cast<std::size_t>(count));
    if (count > 0) count = std::max(LoadBarcodeList(source, "Barcodes", read.data(), count), 0);
    rows = read.data();
  } else if (definition && definition->resolution.barcodes) {
    count = definition->resolution.barcode_count;
    rows = definition->resolution.barcodes;
  }
  if (count <= 0) return true;
  list->capabilities = static_cast<BarcodeEntry*>(
      GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(BarcodeEntry)));
  if (!list->capabilities) return false;
  std::memcpy(list->capabilities, rows, static_cast<std::size_t>(count) * sizeof(BarcodeEntry));
  list->capability_count = count;
  return true;
}

// Fills names and records from font records and stored records read by the definition library.
void TakeFonts(BarcodeFontList* list, const std::vector<FontRecord>& fonts,
               const std::vector<std::uint8_t>& records, int count) {
  std::memcpy(list->records, records.data(),
              static_cast<std::size_t>(count) * kBarcodeFontStoredSize);
  for (int i = 0; i < count; ++i)
    CopyTextCut(list->names[i].text, sizeof list->names[i].text, fonts[i].family);
  list->count = count;
}

bool ReadDword(HANDLE printer, const char* key, const char* name, std::int32_t* value) {
  DWORD type = REG_NONE, needed = 0, stored = 0;
  DWORD status = GetPrinterDataExA(printer, key, name, &type, reinterpret_cast<BYTE*>(&stored),
                                   sizeof stored, &needed);
  if (status != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof stored) return false;
  *value = static_cast<std::int32_t>(stored);
  return true;
}

// One value of the printer's data as it was before a save: kept to be put back when the save
// fails.
struct SavedValue {
  std::string key;
  std::string name;
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

SavedValue ReadSavedValue(HANDLE printer, const std::string& key, const char* name) {
  SavedValue saved;
  saved.key = key;
  saved.name = name;
  DWORD type = REG_NONE, needed = 0;
  std::vector<BYTE> bytes(kMostStoredNameBytes);
  if (GetPrinterDataExA(printer, key.c_str(), name, &type, bytes.data(),
                        static_cast<DWORD>(bytes.size()), &needed) == ERROR_SUCCESS &&
      needed <= bytes.size()) {
    saved.present = true;
    saved.type = type;
    bytes.resize(needed);
    saved.bytes = std::move(bytes);
  }
  return saved;
}

std::string EntryKey(int n) {
  return std::string(kFontsKey) + std::to_string(n);
}

bool SetValue(HANDLE printer, const std::string& key, const char* name, DWORD type,
              const void* data, std::size_t size) {
  return SetPrinterDataExA(printer, key.c_str(), name, type, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

std::int32_t SelectedListData(HWND page) {
  LRESULT selection = SendDlgItemMessageW(page, kBarcodeFontListBox, LB_GETCURSEL, 0, 0);
  if (selection < 0) return -1;
  return static_cast<std::int32_t>(SendDlgItemMessageW(page, kBarcodeFontListBox, LB_GETITEMDATA,
                                                       static_cast<WPARAM>(selection), 0));
}

// Loads the list and shows it with its first font selected; false when the list cannot be had.
bool LoadAndShow(HWND page, UiData* ui) {
  const char* path = ui->definition ? ui->definition->data_file : "";
  if (!LoadBarcodeFonts(&ui->barcode_fonts, path, ui->definition)) return false;
  ui->barcode_fonts.changed = 0;
  FillBarcodeFontList(page, ui);
  SendDlgItemMessageW(page, kBarcodeFontListBox, LB_SETCURSEL, 0, 0);
  SelectBarcodeFont(page, ui, -1);
  return true;
}

// Saves a changed list; a failed save is reported and the list stays marked as changed.
void SaveChangedList(HWND page, UiData* ui) {
  if (!ui->barcode_fonts.changed) return;
  if (SaveBarcodeFonts(&ui->barcode_fonts, ui->definition)) {
    ui->barcode_fonts.changed = 0;
    return;
  }
  MessageBoxA(page, LoadText(kBarcodeFontsNotSavedText).c_str(),
              LoadText(kBarcodeFontErrorCaption).c_str(), MB_ICONERROR);
}

void OnFontCommand(HWND page, UiData* ui, int command) {
  if (EditBarcodeFont(page, ui, command) != 1) return;
  FillBarcodeFontList(page, ui);
  SelectBarcodeFont(page, ui, ui->barcode_fonts.current);
  NotifyPageChanged(page);
  ui->barcode_fonts.changed = 1;
}

}  // namespace

// ---- The list ----

std::uint8_t* BarcodeFontRecordAt(const BarcodeFontList* list, int index) {
  if (index < 0 || index >= Count(list)) return nullptr;
  return list->records + static_cast<std::size_t>(index) * kBarcodeFontStoredSize;
}

int LoadBarcodeFonts(BarcodeFontList* list, const char* path, const PrinterDefinition* definition) {
  HANDLE printer = definition ? definition->printer : nullptr;
  std::int32_t stored = 0;
  if (!printer || !ReadDword(printer, kFontsKey, kCountValue, &stored)) {
    if (!ReadBarcodeFontFile(list, path, 0, definition)) return 0;
    SaveBarcodeFonts(list, definition);
    return 1;
  }
  ClearBarcodeFontList(list);
  if (!ReadCapabilities(list, nullptr, definition)) return 0;
  if (list->capability_count == 0) return 1;
  const int count = std::clamp<std::int32_t>(stored, 0, kMostBarcodeFonts);
  if (count == 0) return 1;
  if (!AllocateArrays(count, &list->records, &list->names)) return 0;
  std::vector<FontRecord> fonts(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * kBarcodeFontStoredSize);
  // Entries that are missing or not barcode fonts are left out.
  int taken =
      LoadBarcodeFontsFromPrinterData(definition, fonts.data(), nullptr, records.data(), count);
  TakeFonts(list, fonts, records, taken);
  return 1;
}

int ReadBarcodeFontFile(BarcodeFontList* list, const char* path, int settings_file,
                        const PrinterDefinition* definition) {
  ClearBarcodeFontList(list);
  if (!ReadCapabilities(list, settings_file ? path : nullptr, definition)) return 0;
  if (list->capability_count == 0 || !path) return 1;
  int count =
      std::min(LoadBarcodeFontsFromFile(path, nullptr, nullptr, nullptr, 0, settings_file, nullptr),
               kMostBarcodeFonts);
  if (count <= 0) return 1;
  if (!AllocateArrays(count, &list->records, &list->names)) return 0;
  std::vector<FontRecord> fonts(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * kBarcodeFontStoredSize);
  int taken = LoadBarcodeFontsFromFile(path, fonts.data(), nullptr, records.data(), count,
                                       settings_file, nullptr);
  TakeFonts(list, fonts, records, std::clamp(taken, 0, count));
  ReleaseIniCache(true);
  return 1;
}

int SaveBarcodeFonts(const BarcodeFontList* list, const PrinterDefinition* definition) {
  if (!list || !definition || !definition->printer) return 0;
  if (list->count > 0 && (!list->records || !list->names)) return 1;
  HANDLE printer = definition->printer;
  const int count = std::clamp(list->count, 0, kMostBarcodeFonts);

  std::int32_t old_count = 0;
  if (!ReadDword(printer, kFontsKey, kCountValue, &old_count)) old_count = 0;
  old_count = std::clamp<std::int32_t>(old_count, 0, kMostBarcodeFonts);
  // Fonts of a kind this library does not know are neither shown nor edited here: they stay,
  // behind the list's own, as they were stored.
  std::vector<std::pair<SavedValue, SavedValue>> kept;
  for (int n = 0; n < old_count && count + static_cast<int>(kept.size()) < kMostBarcodeFonts; ++n) {
    SavedValue name = ReadSavedValue(printer, EntryKey(n), "Name");
    SavedValue data = ReadSavedValue(printer, EntryKey(n), "Data");
    if (!name.present || !data.present || data.bytes.size() != kBarcodeFontStoredSize) continue;
    const std::int32_t kind = LoadLe32(data.bytes.data(), kBarcodeFontKind);
    if (kind >= 0 && kind < kBarcodeFontKinds) continue;
    kept.emplace_back(std::move(name), std::move(data));
  }
  const int total = count + static_cast<int>(kept.size());

  // The list, its count and the removal of the old entries behind it, whole or not at all: a
  // write that fails leaves the old list as it was.
  const bool saved = WriteAllOrNothing([&] {
    for (int n = 0; n < count; ++n) {
      const BarcodeFontName& name = list->names[n];
      const std::size_t length = strnlen(name.text, kBarcodeFontNameChars);
      std::string text(name.text, length);
      MustSucceed(SetValue(printer, EntryKey(n), "Name", REG_SZ, text.c_str(), length + 1)
                      ? ERROR_SUCCESS
                      : ERROR_WRITE_FAULT);
      MustSucceed(SetValue(printer, EntryKey(n), "Data", REG_BINARY, BarcodeFontRecordAt(list, n),
                           kBarcodeFontStoredSize)
                      ? ERROR_SUCCESS
                      : ERROR_WRITE_FAULT);
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const std::string key = EntryKey(count + static_cast<int>(k));
      for (const SavedValue* value : {&kept[k].first, &kept[k].second})
        MustSucceed(SetValue(printer, key, value->name.c_str(), value->type, value->bytes.data(),
                             value->bytes.size())
                        ? ERROR_SUCCESS
                        : ERROR_WRITE_FAULT);
    }
    BYTE stored[4];
    StoreLe32(stored, 0, total);
    MustSucceed(SetValue(printer, kFontsKey, kCountValue, REG_DWORD, stored, sizeof stored)
                    ? ERROR_SUCCESS
                    : ERROR_WRITE_FAULT);
    for (int n = total; n < old_count; ++n) MustDelete(DeletePrinterKeyA(printer, EntryKey(n).c_str()));
  });
  return saved ? 1 : 0;
}

int AppendBarcodeFont(UiData* ui) {
  BarcodeFontList* list = &ui->barcode_fonts;
  if (list->count > 0 && (!list->records || !list->names)) return -1;
  const int count = Count(list);
  if (count >= kMostBarcodeFonts || !ResizeBarcodeFontList(ui, count + 1)) return -1;
  return count;
}

int ResizeBarcodeFontList(UiData* ui, int count) {
  BarcodeFontList* list = &ui->barcode_fonts;
  if (count < 0 || count > kMostBarcodeFonts) return 0;
  if (count == 0) {
    ClearBarcodeFontList(list);
    return 1;
  }
  std::uint8_t* records = nullptr;
  BarcodeFontName* names = nullptr;
  if (!AllocateArrays(count, &records, &names)) return 0;
  const int kept = std::min(Count(list), count);
  if (kept > 0) {
    std::memcpy(records, list->records, static_cast<std::size_t>(kept) * kBarcodeFontStoredSize);
    std::memcpy(names, list->names, static_cast<std::size_t>(kept) * sizeof(BarcodeFontName));
  }
  ClearBarcodeFontList(list);
  list->records = records;
  list->names = names;
  list->count = count;
  return 1;
}

void ClearBarcodeFontList(BarcodeFontList* list) {
  if (list->records) GlobalFree(list->records);
  if (list->names) GlobalFree(list->names);
  list->records = nullptr;
  list->names = nullptr;
  list->count = 0;
  list->current = -1;
}

void ReleaseBarcodeFontList(BarcodeFontList* list) {
  ClearBarcodeFontList(list);
  FreeCapabilities(list);
}

int DeleteBarcodeFont(UiData* ui, int index) {
  BarcodeFontList* list = &ui->barcode_fonts;
  const int count = Count(list);
  if (index < 0 || index >= count) return 0;
  if (count == 1) {
    ClearBarcodeFontList(list);
    return 1;
  }
  std::uint8_t* record = list->records + static_cast<std::size_t>(index) * kBarcodeFontStoredSize;
  std::memmove(record, record + kBarcodeFontStoredSize,
               static_cast<std::size_t>(count - index - 1) * kBarcodeFontStoredSize);
  std::memmove(list->names + index, list->names + index + 1,
               static_cast<std::size_t>(count - index - 1) * sizeof(BarcodeFontName));
  list->count = count - 1;
  if (list->current >= list->count) list->current = list->count - 1;
  return 1;
}

const BarcodeEntry* FindBarcodeCapability(const UiData* ui, int barcode_id) {
  const BarcodeFontList& list = ui->barcode_fonts;
  for (int i = 0; list.capabilities && i < list.capability_count; ++i)
    if (list.capabilities[i].barcode_id == barcode_id) return &list.capabilities[i];
  return nullptr;
}

// ---- Names and descriptions ----

BarcodeFontName TypedBarcodeFontName(HWND dialog) {
  char typed[kTypedNameChars + 1] = {};
  GetDlgItemTextA(dialog, kBarcodeFontNameEdit, typed, sizeof typed);
  TrimTrailingBlanks(typed);
  typed[kBarcodeFontNameChars] = '\0';
  TrimTrailingBlanks(typed);
  BarcodeFontName name{};
  std::memcpy(name.text, typed, std::strlen(typed));
  return name;
}

BOOL CheckBarcodeFontName(HWND dialog, UiData* ui, int own) {
  // Compared as it will be stored.
  const BarcodeFontName typed = TypedBarcodeFontName(dialog);
  unsigned refusal = typed.text[0] ? 0 : kBarcodeFontNameEmptyText;
  const BarcodeFontList& list = ui->barcode_fonts;
  for (int i = 0; !refusal && i < Count(&list); ++i)
    if (i != own && EqualIgnoringCase(typed.text, list.names[i].text))
      refusal = kBarcodeFontNameTakenText;
  if (!refusal) return TRUE;
  MessageBoxA(dialog, LoadText(refusal).c_str(), LoadText(kBarcodeFontErrorCaption).c_str(),
              MB_ICONERROR);
  return FALSE;
}

std::string LoadBarcodeName(int barcode_id) {
  if (barcode_id < 0) return "";
  char name[kBarcodeNameChars] = {};
  LoadStringA(ConfigModule(), static_cast<UINT>(kBarcodeNameBase + barcode_id), name, sizeof name);
  return name;
}

std::int32_t BarcodeHeightToTenthsMm(const UiData* ui, const std::uint8_t* record) {
  const std::int32_t vdpi = GetDevModeSetting(ui->working_devmode, kParamVDPI);
  if (vdpi <= 0) return 0;
  const std::int32_t kind = LoadLe32(record, kBarcodeFontKind);
  const std::int32_t dots = LoadLe32(record, kind == 5 ? kRssHeightAt : kLinearHeightAt);
  // The height comes from the printer's data: a length beyond an int32 is taken as the largest.
  const double tenths = static_cast<double>(dots) / vdpi * kLengthUnitsPerInch + 0.5;
  return static_cast<std::int32_t>(std::clamp<double>(
      tenths, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string FormatBarcodeFontText(const UiData* ui, int index, bool describe) {
  const std::uint8_t* record = BarcodeFontRecordAt(&ui->barcode_fonts, index);
  if (!record) return "";
  std::string name = ui->barcode_fonts.names[index].text;
  if (!describe) return name;
  auto number = [&](int at) { return std::to_string(LoadLe16(record, at)); };
  std::string text = FillText(LoadText(kBarcodeFontDescriptionText).c_str(),
                              {name, LoadBarcodeName(LoadLe16(record, kBarcodeFontId))});
  switch (LoadLe32(record, kBarcodeFontKind)) {
    case 0:
      text += FillText(
          LoadText(kLinearDescriptionText).c_str(),
          {std::to_string(BarcodeHeightToTenthsMm(ui, record) / 10), number(kLinearExpansionAt)});
      break;
    case 1:
      text += FillText(LoadText(kPdf417DescriptionText).c_str(),
                       {number(kPdfHeightAt), number(kPdfWidthAt)});
      break;
    case 2:
      text += FillText(LoadText(kMaxiCodeDescriptionText).c_str(), {number(kMaxiModeAt)});
      break;
    case 3:
      text += FillText(LoadText(kDataMatrixDescriptionText).c_str(), {number(kDmEccAt)});
      break;
    case 4: {
      const auto correction = static_cast<char>(LoadLe16(record, kQrCorrectionAt) & 0xFF);
      text +=
          FillText(LoadText(kQrDescriptionText).c_str(),
                   {number(kQrExpansionAt), number(kQrModelAt),
                    correction ? std::string(1, correction) : std::string(), number(kQrMaskAt)});
      break;
    }
    default:
      break;
  }
  return text;
}

// ---- The page ----

std::int32_t GetComboSelectionData(HWND dialog, int combo) {
  LRESULT selection = SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0);
  if (selection < 0) return -1;
  return static_cast<std::int32_t>(
      SendDlgItemMessageW(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
}

bool CanWriteBarcodeFonts(HANDLE printer) {
  return CanWritePrinterData(printer);
}

void FillBarcodeFontList(HWND page, UiData* ui) {
  SendDlgItemMessageW(page, kBarcodeFontListBox, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < Count(&ui->barcode_fonts); ++i) {
    WCHAR wide[kBarcodeFontNameChars + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, ui->barcode_fonts.names[i].text, -1, wide,
                        kBarcodeFontNameChars);
    LRESULT item = SendDlgItemMessageW(page, kBarcodeFontListBox, LB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(wide));
    SendDlgItemMessageW(page, kBarcodeFontListBox, LB_SETITEMDATA, static_cast<WPARAM>(item), i);
  }
}

int SelectBarcodeFont(HWND page, UiData* ui, int index) {
  if (index == -1) {
    index = SelectedListData(page);
  } else {
    LRESULT items = SendDlgItemMessageW(page, kBarcodeFontListBox, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < items; ++item)
      if (SendDlgItemMessageW(page, kBarcodeFontListBox, LB_GETITEMDATA, static_cast<WPARAM>(item),
                              0) == index)
        SendDlgItemMessageW(page, kBarcodeFontListBox, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  BarcodeFontList* list = &ui->barcode_fonts;
  if (index >= Count(list)) index = Count(list) - 1;
  if (index < 0) index = -1;
  list->current = index;
  std::string description;
  bool supported = false;
  if (index >= 0 && SelectedListData(page) >= 0) {
    description = FormatBarcodeFontText(ui, index, true);
    supported =
        FindBarcodeCapability(ui, LoadLe16(BarcodeFontRecordAt(list, index), kBarcodeFontId));
  }
  const bool writable = CanWriteBarcodeFonts(ui->printer);
  ShowControl(page, kBarcodeFontNoWriteText, !writable);
  if (!writable) {
    SetDlgItemTextA(page, kBarcodeFontNoWriteText, LoadText(kBarcodeFontNoWriteAccessText).c_str());
    for (int id : {kAddBarcodeFontCommand, kEditBarcodeFontCommand, kDeleteBarcodeFontCommand})
      EnableControl(page, id, false);
  } else {
    EnableControl(page, kAddBarcodeFontCommand, true);
    EnableControl(page, kEditBarcodeFontCommand, supported);
    EnableControl(page, kDeleteBarcodeFontCommand, index >= 0);
  }
  SetDlgItemTextA(page, kBarcodeFontDescription, description.c_str());
  return supported ? 1 : 0;
}

int EditBarcodeFont(HWND page, UiData* ui, int command) {
  BarcodeFontList* list = &ui->barcode_fonts;
  const std::uint8_t* current = BarcodeFontRecordAt(list, list->current);
  if (command == kAddBarcodeFontCommand || (command == kEditBarcodeFontCommand && current)) {
    if (command == kEditBarcodeFontCommand) {
      const std::int32_t kind = LoadLe32(current, kBarcodeFontKind);
      if (kind < 0 || kind >= kBarcodeFontKinds) {
        MessageBoxA(page, "Oops", "Driver", MB_ICONERROR);
        return 2;
      }
    }
    list->editor_command = command;
    return static_cast<int>(
        ShowSubDialog(kBarcodeFontEditorTemplate, page, BarcodeFontDialogProc, ui));
  }
  return DeleteBarcodeFont(ui, list->current) ? 1 : 2;
}

INT_PTR ShowBarcodeFontsDialog(HWND parent, UiData* ui) {
  if (!ui) return -1;
  ClearBarcodeFontList(&ui->barcode_fonts);
  return ShowSubDialog(kBarcodeFontsTemplate, parent, BarcodeFontsPageProc, ui);
}

INT_PTR BarcodeFontsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  const bool valid = ui && ui->magic == kUiDataMagic;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ShowHelpButton(dialog, ui);
      if (!LoadAndShow(dialog, ui)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      ui->page_windows[kBarcodeFontsPageWindow] = dialog;
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kBarcodeFontsTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kBarcodeFontsTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    case WM_CLOSE:
      if (valid) ReleaseBarcodeFontList(&ui->barcode_fonts);
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!valid) return FALSE;
  switch (LoWord(wparam)) {
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kBarcodeFontsTemplate);
      return TRUE;
    case kBarcodeFontListBox:
      if (HiWord(wparam) == LBN_SELCHANGE) SelectBarcodeFont(dialog, ui, -1);
      // A double click edits, where the edit button would.
      if (HiWord(wparam) == LBN_DBLCLK &&
          IsWindowEnabled(GetDlgItem(dialog, kEditBarcodeFontCommand)))
        OnFontCommand(dialog, ui, kEditBarcodeFontCommand);
      return TRUE;
    case kAddBarcodeFontCommand:
    case kEditBarcodeFontCommand:
    case kDeleteBarcodeFontCommand:
      OnFontCommand(dialog, ui, LoWord(wparam));
      return TRUE;
    case kStoreControlsCommand:
      SaveChangedList(dialog, ui);
      return TRUE;
    case kRefreshPageCommand:  // after a settings-file import
      LoadAndShow(dialog, ui);
      return TRUE;
    case IDOK:
      SaveChangedList(dialog, ui);
      ReleaseBarcodeFontList(&ui->barcode_fonts);
      EndDialog(dialog, IDOK);
      ui->page_windows[kBarcodeFontsPageWindow] = nullptr;
      return TRUE;
    case IDCANCEL:
      ReleaseBarcodeFontList(&ui->barcode_fonts);
      EndDialog(dialog, IDCANCEL);
      ui->page_windows[kBarcodeFontsPageWindow] = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
