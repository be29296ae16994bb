// Printer installation and upgrade: the spooler's two entry points, the tool entries published
// as per-printer data, the settings file imported as the printer's default device mode, and the
// stock papers registered (and at upgrade repaired) as spooler forms.
#include "config/installation.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/util/text.h"
#include "config/settings_file.h"
#include "config/sheets/ui_data.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr SIZE_T kInitialisationHeapSize = 8192;

// "Forms" of the printer's data; 0 when it is missing or not a 4-byte number.
DWORD ReadFormsValue(HANDLE printer) {
  DWORD type = 0, needed = 0;
  std::uint8_t data[4] = {};
  if (GetPrinterDataA(printer, kFormsValueName, &type, data, sizeof data, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof data)
    return 0;
  return LoadU32(data);
}

void WriteFormsValue(HANDLE printer, DWORD value) {
  std::uint8_t data[4];
  StoreU32(data, value);
  SetPrinterDataA(printer, kFormsValueName, REG_DWORD, data, sizeof data);
}

// The paper's name as a form's name: at most 32 characters, in UTF-16.
std::u16string FormName(const StockPaper& paper) {
  std::u16string name;
  for (int i = 0; i < kFormNameChars && i < kStockPaperNameSize && paper.name[i]; ++i)
    name += static_cast<char16_t>(static_cast<unsigned char>(paper.name[i]));
  return name;
}

// The form names compared as the spooler keeps them, with case.
bool SameFormName(const WCHAR* form, const std::u16string& name) {
  if (!form) return false;
  std::size_t i = 0;
  for (; i < name.size(); ++i)
    if (form[i] != name[i]) return false;
  return form[i] == 0;
}

}  // namespace

int PublishToolInfo(const PrinterDefinition* definition, HANDLE printer) {
  if (!definition) return 1;
  for (int n = 0; n < kToolInfoEntries; ++n) {
    char key[64];
    FormatIndexedName(key, kToolInfoKey, n);
    char name[16];
    FormatIndexedName(name, "Tool", n);
    char text[kToolInfoTextSize] = {};
    if (GetIniString("ToolInfo", name, text, sizeof text, definition->data_file) > 0)
      SetPrinterDataExA(printer, key, "Data", REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
    else
      DeletePrinterKeyA(printer, key);
  }
  return 1;
}

namespace {

// A UiData of the printer on a private heap, its working device mode the definition's default
// named after the model; destroyed with the heap.
class PrinterUiData {
 public:
  PrinterUiData(HANDLE printer, const PrinterDefinition* definition) {
    heap_ = HeapCreate(0, kInitialisationHeapSize, 0);
    if (heap_) ui_ = static_cast<UiData*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, sizeof(UiData)));
    if (!ui_) return;
    ui_->magic = kUiDataMagic;
    ui_->printer = printer;
    ui_->definition = definition;
    StockPaperListInit(&ui_->stocks);
    WCHAR model[kTrailerModelNameSize + 1] = {};
    for (int i = 0; i < kTrailerModelNameSize && definition->model_name[i]; ++i)
      model[i] = static_cast<unsigned char>(definition->model_name[i]);
    built_ = BuildDefaultDevMode(ui_->working_devmode, model, definition) != 0;
  }
  ~PrinterUiData() {
    if (ui_) StockPaperListFree(&ui_->stocks);
    if (heap_) HeapDestroy(heap_);
  }
  PrinterUiData(const PrinterUiData&) = delete;
  PrinterUiData& operator=(const PrinterUiData&) = delete;

  UiData* ui() const { return built_ ? ui_ : nullptr; }
  HANDLE heap() const { return heap_; }

  // The device mode given, else the printer's default, over the built one when it is a whole
  // device mode of this driver.
  void TakeDevMode(const DEVMODEW* given) {
    const void* source = given;
    void* info = nullptr;
    if (!source) {
      info = GetPrinterInfo(ui_->printer, 8);
      if (info) source = static_cast<PRINTER_INFO_8W*>(info)->pDevMode;
    }
    if (source && DevModeFitsBuffer(source, kDriverDevModeSize) && IsDriverDevMode(source))
      std::memcpy(ui_->working_devmode, source, kDriverDevModeSize);
    if (info) GlobalFree(info);
  }

  // Stores the working device mode as the printer's global default device mode.
  BOOL StoreDefault() {
    StampDevModeChecksum(ui_->working_devmode);
    DWORD needed = 0;
    GetPrinterW(ui_->printer, 8, nullptr, 0, &needed);
    if (needed == 0) return TRUE;
    auto* info = static_cast<PRINTER_INFO_8W*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, needed));
    if (!info || !GetPrinterW(ui_->printer, 8, reinterpret_cast<BYTE*>(info), needed, &needed))
      return FALSE;
    info->pDevMode = reinterpret_cast<DEVMODEW*>(ui_->working_devmode);
    return SetPrinterW(ui_->printer, 8, reinterpret_cast<BYTE*>(info), 0);
  }

 private:
  HANDLE heap_ = nullptr;
  UiData* ui_ = nullptr;
  bool built_ = false;
};

}  // namespace

BOOL InitializePrinterSettings(HANDLE printer, const PrinterDefinition* definition) {
  if (!definition) return FALSE;
  PublishToolInfo(definition, printer);
  if (!IsSettingsFileForPrinter(definition->data_file, definition)) return TRUE;
  PrinterUiData data(printer, definition);
  if (!data.heap()) return FALSE;
  UiData* ui = data.ui();
  // A file that does not import leaves the printer's default device mode as it was; the
  // device mode is stored with the printer's data, in one step.
  SettingsImportOptions options;
  options.store_device_mode = [&data] { return data.StoreDefault() != FALSE; };
  if (!ui) return TRUE;
  return ImportSettingsFile(ui, definition->data_file, true, nullptr, options) ==
                 SettingsResult::kStoreFailed
             ? FALSE
             : TRUE;
}

int AddPrinterForms(HANDLE printer, const StockPaperList* list,
                    const PrinterDefinition* definition) {
  (void)definition;
  if (!list) return 0;
  if (ReadFormsValue(printer) != 0) return 1;
  if (list->paper_count <= 0 || !list->papers) return 1;
  for (int n = 0; n < list->paper_count; ++n) {
    const StockPaper& paper = list->papers[n];
    if (paper.width == 0 || paper.height == 0) continue;
    std::u16string name = FormName(paper);
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = name.data();
    form.Size = {static_cast<LONG>(paper.width * 100), static_cast<LONG>(paper.height * 100)};
    form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
    AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form));  // a form of that name stays
  }
  WriteFormsValue(printer, kFormsAdded);
  return 1;
}

void UpgradePrinterForms(HANDLE printer, const StockPaperList* list,
                         const PrinterDefinition* definition) {
  if (!list) return;
  DWORD forms_value = ReadFormsValue(printer);
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
  if (!forms) return;
  bool any_user = false;
  for (DWORD i = 0; i < count; ++i) any_user = any_user || forms[i].Flags == FORM_USER;
  if (forms_value != 0 && any_user) {
    for (int n = 0; n < list->paper_count && list->papers; ++n) {
      std::u16string name = FormName(list->papers[n]);
      for (DWORD i = 0; i < count; ++i) {
        if (forms[i].Flags == FORM_USER && SameFormName(forms[i].pName, name) &&
            DeleteFormW(printer, forms[i].pName)) {
          forms[i].Flags = FORM_BUILTIN;  // gone: never matched again
          forms_value = 0;
        }
      }
    }
    WriteFormsValue(printer, forms_value);
    AddPrinterForms(printer, list, definition);
  }
  FreePrinterForms(forms);
}

}  // namespace pella::config

using namespace pella;
using namespace pella::config;

BOOL DrvPrinterEvent(LPWSTR printer_name, INT event, DWORD, LPARAM) {
  if (static_cast<DWORD>(event) != PRINTER_EVENT_INITIALIZE) return TRUE;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printer_name, &printer, &defaults)) return TRUE;
  if (PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer)) {
    InitializePrinterSettings(printer, definition);
    FreePrinterDefinition(definition);
  }
  ClosePrinter(printer);
  return TRUE;
}

BOOL DrvUpgradePrinter(DWORD level, BYTE* info) {
  auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (level != 1 || !upgrade || !OpenPrinterW(upgrade->pPrinterName, &printer, &defaults)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL result = FALSE;
  if (PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer)) {
    {
      LockHolder hold(DefinitionLock());
      UpgradePrinterForms(printer, &definition->stock_papers, definition);
    }
    {
      LockHolder hold(InitialisationLock());
      result = InitializePrinterSettings(printer, definition);
    }
    FreePrinterDefinition(definition);
  }
  ClosePrinter(printer);
  return result;
}

DWORD ExportDriverSettings(HANDLE printer, const DEVMODEW* devmode, LPCSTR path) {
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer);
  if (!definition) return kSettingsHostNoDefinition;
  DWORD status = kSettingsHostNoDefinition;
  {
    PrinterUiData data(printer, definition);
    if (UiData* ui = data.ui()) {
      data.TakeDevMode(devmode);
      status = ExportSettingsFile(ui, path) == SettingsResult::kDone ? kSettingsHostDone
                                                                     : kSettingsHostWriteFailed;
    }
  }
  FreePrinterDefinition(definition);
  return status;
}

DWORD ImportDriverSettings(HANDLE printer, LPCSTR path, DWORD flags, DWORD* notes,
                           LPSTR message, DWORD message_size) {
  if (notes) *notes = 0;
  if (message && message_size) message[0] = '\0';
  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer);
  if (!definition) return kSettingsHostNoDefinition;
  DWORD status = kSettingsHostNoDefinition;
  SettingsImportReport report;
  {
    PrinterUiData data(printer, definition);
    if (UiData* ui = data.ui()) {
      data.TakeDevMode(nullptr);
      SettingsImportOptions options;
      options.store_device_mode = [&data] { return data.StoreDefault() != FALSE; };
      if (flags & kSettingsHostReplaceCards) options.replace_card = [](const char*) { return true; };
      switch (ImportSettingsFile(ui, path, false, &report, options)) {
        case SettingsResult::kDone:
          status = ImportLeftOut(report) ? kSettingsHostPartial : kSettingsHostDone;
          break;
        case SettingsResult::kOtherFamily:
          status = kSettingsHostOtherFamily;
          break;
        case SettingsResult::kIncomplete:
          status = kSettingsHostIncomplete;
          break;
        case SettingsResult::kStoreFailed:
          status = kSettingsHostStoreFailed;
          break;
        case SettingsResult::kWriteFailed:
          status = kSettingsHostWriteFailed;
          break;
        default:
          status = kSettingsHostNotSettingsFile;
      }
      if (notes) *notes = report.notes;
    }
  }
  FreePrinterDefinition(definition);
  std::string text = report.problem.empty() ? DescribeImport(report) : report.problem + "\n";
  if (message && message_size) {
    const std::size_t length = std::min<std::size_t>(text.size(), message_size - 1);
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
  }
  return status;
}
