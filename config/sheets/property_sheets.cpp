// The property-sheet session, the page list and the commit of the two sheets.
#include "config/sheets/property_sheets.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/about_page.h"
#include "config/tools/barcode_fonts.h"
#include "config/capabilities.h"
#include "config/tools/command_fonts.h"
#include "config/device_mode_checks.h"
#include "config/sheets/import_export_page.h"
#include "config/installation.h"
#include "config/sheets/label_stocks.h"
#include "config/language_resources.h"
#include "config/sheets/main_page.h"
#include "config/tools/memory_card_page.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/secondary_pages.h"
#include "config/tools/tool_plugins.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr SIZE_T kSessionHeapSize = 8192;
constexpr std::int32_t kGapFamily = 208;  // the family whose UiData carries the gap length
constexpr std::uint32_t kAllPaperFields =
    DM_FORMNAME | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr ULONG_PTR kSheetIconId = 64062;
constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr int kValueNameChars = 64;
constexpr int kStringNameChars = 32;
constexpr int kStringTextChars = 100;

bool NamesEqualNoCase(const WCHAR* a, const WCHAR* b, int length) {
  auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
  for (int i = 0; i < length; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

// The trailer mode field of a device mode of the full layout.
std::int16_t TrailerMode(const void* devmode) {
  return LoadI16(static_cast<const std::uint8_t*>(devmode) + kPdmTrailerMode);
}

LONG_PTR AddPropertyPage(PROPSHEETPAGEW* page, int template_id, DLGPROC procedure,
                         PROPSHEETUI_INFO* info, bool help) {
  auto* session = reinterpret_cast<PropertySheetSession*>(info->UserData);
  if (!session->callback) return 0;
  *page = PROPSHEETPAGEW{};
  page->dwSize = sizeof(PROPSHEETPAGEW);
  page->dwFlags = help ? PSP_HASHELP : 0;
  page->hInstance = PrimaryLibrary();
  page->pszTemplate = MakeIntResourceW(static_cast<WORD>(template_id));
  page->pfnDlgProc = procedure;
  page->lParam = reinterpret_cast<LPARAM>(&session->ui);
  session->ui.page_session = session;
  return session->callback(session->sheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                           reinterpret_cast<LPARAM>(page), 0);
}

// One row of a sheet's page list: the template (a fixed id, or the value of a printer constant
// when `template_constant` is set), the page procedure (null for a page this library does not
// have yet, which is left out), when the page is shown and whether a failed add ends the list.
struct PageRow {
  int template_id;
  int template_constant;
  DLGPROC procedure;
  bool (*shown)(const PropertySheetSession&);
  bool required;
};

bool Always(const PropertySheetSession&) {
  return true;
}
std::int32_t SessionConstant(const PropertySheetSession& session, int id) {
  return GetPrinterConstant(session.definition, id);
}
std::int32_t BuildValue(std::uint16_t id) {
  return ParseDecimal(GetInstallDefine(id));
}
bool HasOptionsPage(const PropertySheetSession& session) {
  return SessionConstant(session, kParamAdvancedDlg) != 0;
}
bool HasDitheringPage(const PropertySheetSession& session) {
  return HasOptionsPage(session) && BuildValue(105) == 0;
}
bool HasMemoryCardPage(const PropertySheetSession& session) {
  return session.definition->memory_card_slots[0].size != 0;
}
bool HasBarcodeFontsPage(const PropertySheetSession& session) {
  return HasBarcodePage(&session.ui) && TrailerMode(session.devmode.bytes) == 0;
}
bool HasFontAndCommandPages(const PropertySheetSession&) {
  return BuildValue(104) == 0;
}
bool HasCodePagesPage(const PropertySheetSession& session) {
  return SessionConstant(session, kParamCPSupport) != 0;
}
bool HasToolsPage(const PropertySheetSession&) {
  return BuildValue(107) == 323;
}
bool HasAboutPage(const PropertySheetSession& session) {
  return SessionConstant(session, kParamAboutDlg) != 0;
}
bool HasLanguagePage(const PropertySheetSession& session) {
  return GetLanguageCount() > 1 && TrailerMode(session.devmode.bytes) == 0;
}

// The pages of the document sheet, in order; the first becomes the start page.
const PageRow kDocumentPages[] = {
    {kMainPageTemplate, 0, MainPageProc, Always, true},
    {0, kParamAdvancedDlg, OptionsPageProc, HasOptionsPage, true},
    {kDitheringTemplate, 0, DitheringDialogProc, HasDitheringPage, false},
    {kStocksPageTemplate, 0, StocksDialogProc, Always, true},
    {kMemoryCardTemplate, 0, MemoryCardPageProc, HasMemoryCardPage, true},
    {kBarcodeFontsTemplate, 0, BarcodeFontsPageProc, HasBarcodeFontsPage, true},
    {kCommandFontsTemplate, 0, CommandFontsPageProc, HasFontAndCommandPages, true},
    {kCodePagesTemplate, 0, CodePageDialogProc, HasCodePagesPage, true},
    {kCustomCommandsTemplate, 0, CustomCommandsDialogProc, HasFontAndCommandPages, true},
    {kImportExportTemplate, 0, ImportExportPageProc, Always, false},
    {kToolsPageTemplate, 0, ToolsPageProc, HasToolsPage, true},
    {0, kParamAboutDlg, AboutDialogProc, HasAboutPage, true},
};

// The pages of the device sheet, in order.
const PageRow kDevicePages[] = {
    {kDriverOptionsTemplate, 0, DriverOptionsPageProc, Always, true},
    {kStocksPageTemplate, 0, StocksDialogProc, Always, true},
    {kLanguagePageTemplate, 0, LanguageDialogProc, HasLanguagePage, true},
    {kBarcodeFontsTemplate, 0, BarcodeFontsPageProc, HasBarcodeFontsPage, true},
    {kCommandFontsTemplate, 0, CommandFontsPageProc, HasFontAndCommandPages, true},
    {0, kParamAboutDlg, AboutDialogProc, HasAboutPage, true},
};

// Adds the sheet's pages whose condition holds. The first page added becomes the start page,
// and the sheet's result is reported on its handle, so a sheet commits whichever pages it has.
int AddPropertyPages(PROPSHEETUI_INFO* info, bool device) {
  auto* session = reinterpret_cast<PropertySheetSession*>(info->UserData);
  session->sheet = info->hComPropSheet;
  session->callback = info->pfnComPropSheet;
  bool help = GetHelpFilePath(nullptr, &session->ui, 0) != 0;
  const PageRow* rows = device ? kDevicePages : kDocumentPages;
  const std::size_t count = device ? std::size(kDevicePages) : std::size(kDocumentPages);
  int added = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const PageRow& row = rows[i];
    // The stocks page's write-access probe may have left its key behind; the page's state is
    // its own, opened by the primary library.
    if (row.template_id == kStocksPageTemplate) {
      DeletePrinterKeyA(session->printer, "dummy");
      ResetStockSelection(&session->ui);
      session->ui.stocks_owner = PrimaryLibrary();
    }
    if (!row.procedure || !row.shown(*session)) continue;
    const int template_id =
        row.template_constant ? SessionConstant(*session, row.template_constant) : row.template_id;
    LONG_PTR handle =
        AddPropertyPage(&session->pages[added], template_id, row.procedure, info, help);
    if (handle < 1) {
      if (row.required) return 0;
      continue;
    }
    if (added++ == 0) {
      session->start_page = handle;
      session->callback(session->sheet, CPSFUNC_SET_HSTARTPAGE, handle, 0);
    }
    if (row.template_constant == kParamAboutDlg) {
      session->about_page = handle;
      SetAboutInSheet(1);
    }
  }
  return 1;
}

}  // namespace

bool ReadForceFlag(HANDLE printer) {
  DWORD type = 0, needed = 0, value = 0;
  DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"ForceDriverSettings"), &type,
                                 reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  return status == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof value && value == 1;
}

PropertySheetSession* CreateSession(HANDLE printer, const void* caller_devmode, bool force) {
  HANDLE heap = HeapCreate(0, kSessionHeapSize, 0);
  if (!heap) return nullptr;
  auto* session = static_cast<PropertySheetSession*>(
      HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PropertySheetSession)));
  if (!session) {
    HeapDestroy(heap);
    return nullptr;
  }
  session->printer = printer;
  session->heap = heap;
  StockPaperListInit(&session->ui.stocks);
  session->ui.barcode_fonts.current = -1;
  session->definition = LoadPrinterDefinitionForPrinter(printer);
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (!session->definition || !info) {
    if (info) GlobalFree(info);
    FreePrinterDefinition(session->definition);
    HeapDestroy(heap);
    return nullptr;
  }
  std::size_t name_length = 0;
  while (info->pDriverName && info->pDriverName[name_length]) ++name_length;
  session->driver_name =
      static_cast<WCHAR*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (name_length + 1) * sizeof(WCHAR)));
  if (session->driver_name && name_length)
    std::memcpy(session->driver_name, info->pDriverName, name_length * sizeof(WCHAR));

  std::uint8_t* devmode = session->devmode.bytes;
  BuildDefaultDevMode(devmode, session->driver_name, session->definition);
  MergeDevMode(devmode, info->pDevMode, printer, session->definition);
  GlobalFree(info);
  // Forced settings: an application's device mode gives way to the driver's own, unless it is
  // one a forced session wrote back (it carries the mark).
  if (caller_devmode) {
    if (force && GetDevModeForcedMark(caller_devmode) == 0)
      StoreU16(devmode + kPdmForcedMark, 1);
    else
      MergeDevMode(devmode, caller_devmode, printer, session->definition);
  }
  ApplyDevModeLanguage(devmode);
  std::string data_file = GetDriverDataFile(printer);
  LoadStockPapers(session->definition, &session->ui.stocks,
                  data_file.empty() ? nullptr : data_file.c_str());
  AddPrinterForms(printer, &session->ui.stocks, session->definition);
  DevmodeToUiData(session->definition, devmode, printer, &session->ui);
  LoadResourceLibraries(&session->ui);
  session->resources_loaded = true;
  session->ui.session = session;
  return session;
}

void DestroySession(PropertySheetSession* session, bool close_help) {
  if (!session) return;
  if (session->resources_loaded) FreeResourceLibraries();
  FreePrinterDefinition(session->definition);
  StockPaperListFree(&session->ui.stocks);
  ReleaseBarcodeFontList(&session->ui.barcode_fonts);
  if (close_help) CloseHelp(nullptr, &session->ui);
  HeapDestroy(session->heap);
}

void DevmodeToUiData(const PrinterDefinition* definition, void* devmode, HANDLE printer,
                     UiData* ui) {
  ResolveUnitSetting(devmode);
  ui->magic = kUiDataMagic;
  ui->unit = GetDevModeSetting(devmode, kParamUnitMM);
  ui->page_width = GetDevModeSetting(devmode, kParamPageWidth);
  ui->page_height = GetDevModeSetting(devmode, kParamPageHeight);
  ui->gap_length = GetPrinterConstant(definition, kParamAdvancedDlg) == kGapFamily
                       ? GetDevModeSetting(devmode, kParamGapLen)
                       : 0;
  ui->orientation = GetDevModeSetting(devmode, kParamOrientation);
  ui->quantity = GetDevModeSetting(devmode, kParamQuantity);
  ui->x_offset = GetDevModeSetting(devmode, kParamXOffset);
  ui->y_offset = GetDevModeSetting(devmode, kParamYOffset);
  ui->speed = GetDevModeSetting(devmode, kParamSpeed);
  ui->darkness = GetDevModeSetting(devmode, kParamDarkness);
  // The stock is its position in the whole list, as the main page and the commit take it.
  ui->stock_index = FindStockPosition(&ui->stocks, devmode);
  ui->definition = definition;
  ui->printer = printer;
  ui->cancelled = 0;
  std::memcpy(ui->working_devmode, devmode, kDriverDevModeSize);
}

void UiDataToDevmode(const PrinterDefinition* definition, const UiData* ui, void* devmode, HANDLE) {
  std::memcpy(devmode, ui->working_devmode, kDriverDevModeSize);
  SetDevModeSetting(devmode, kParamUnitMM, ui->unit);
  SetDevModeSetting(devmode, kParamPageWidth, ui->page_width);
  SetDevModeSetting(devmode, kParamPageHeight, ui->page_height);
  if (GetPrinterConstant(definition, kParamAdvancedDlg) == kGapFamily)
    SetDevModeSetting(devmode, kParamGapLen, ui->gap_length);
  SetDevModeSetting(devmode, kParamQuantity, ui->quantity);
  SetDevModeSetting(devmode, kParamOrientation, ui->orientation);
  SetDevModeSetting(devmode, kParamSpeed, ui->speed);
  SetDevModeSetting(devmode, kParamDarkness, ui->darkness);
  // The chosen stock itself; the user-defined paper as the papers that fit offer it.
  if (ui->stock_index > 0)
    ApplyStockPosition(&ui->stocks, devmode, ui->stock_index);
  else
    ApplySelectedPaper(definition, &ui->stocks, devmode, 0);
}

int FindPaperIndex(const PrinterDefinition* definition, const StockPaperList* list,
                   const void* devmode) {
  int count = EnumerateStocks(definition, list, devmode, nullptr, nullptr, nullptr);
  if (count == 0) return 0;
  std::vector<WCHAR> names(static_cast<std::size_t>(count) * kPaperNameChars);
  std::vector<WORD> ids(static_cast<std::size_t>(count));
  EnumerateStocks(definition, list, devmode, names.data(), ids.data(), nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(devmode);
  std::uint32_t fields = LoadU32(bytes + kDmFields);
  if (fields & DM_FORMNAME) {
    WCHAR form[kDmNameChars + 1] = {};
    for (int i = 0; i < kDmNameChars; ++i) form[i] = LoadU16(bytes + kDmFormName + 2 * i);
    for (int i = 0; i < count; ++i)
      if (NamesEqualNoCase(&names[static_cast<std::size_t>(i) * kPaperNameChars], form,
                           kDmNameChars))
        return i;
  } else if ((fields & DM_PAPERSIZE) && LoadI16(bytes + kDmPaperSize) > kUserDefinedPaperCode) {
    for (int i = 0; i < count; ++i)
      if (ids[static_cast<std::size_t>(i)] == LoadU16(bytes + kDmPaperSize)) return i;
  }
  return 0;
}

void ApplySelectedPaper(const PrinterDefinition* definition, const StockPaperList* list,
                        void* devmode, int index) {
  int count = EnumerateStocks(definition, list, devmode, nullptr, nullptr, nullptr);
  if (count == 0 || index < 0 || index >= count) return;
  std::vector<WCHAR> names(static_cast<std::size_t>(count) * kPaperNameChars);
  std::vector<WORD> ids(static_cast<std::size_t>(count));
  EnumerateStocks(definition, list, devmode, names.data(), ids.data(), nullptr);
  auto* bytes = static_cast<std::uint8_t*>(devmode);
  std::uint32_t fields = LoadU32(bytes + kDmFields);
  const WCHAR* name = &names[static_cast<std::size_t>(index) * kPaperNameChars];
  if (index > 0) {
    StoreU16(bytes + kDmPaperSize, ids[static_cast<std::size_t>(index)]);
    fields |= kAllPaperFields;
  } else {
    StoreU16(bytes + kDmPaperSize, kUserDefinedPaperCode);
    fields = count == 1 ? (fields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~(DM_PAPERSIZE | DM_FORMNAME)
                        : fields | kAllPaperFields;
  }
  StoreU32(bytes + kDmFields, fields);
  for (int i = 0; i < kDmNameChars; ++i) {
    WCHAR c = i < kPaperNameChars ? name[i] : 0;
    StoreU16(bytes + kDmFormName + 2 * i, c);
    if (!c) {
      std::memset(bytes + kDmFormName + 2 * i, 0, static_cast<std::size_t>(2 * (kDmNameChars - i)));
      break;
    }
  }
}

BOOL SaveSettingToPrinterData(HANDLE printer, int id, const void* devmode) {
  std::u16string name = WidenAnsi(ParameterName(id), kValueNameChars);
  auto value = static_cast<std::uint32_t>(GetDevModeSetting(devmode, id));
  BYTE data[4];
  StoreU32(data, value);
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), REG_DWORD, data, sizeof data) ==
                 ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL SaveStringToPrinterData(HANDLE printer, const char* name, const char* text) {
  std::u16string wide_name = WidenAnsi(name, kStringNameChars);
  std::u16string wide_text = WidenAnsi(text, kStringTextChars);
  return SetPrinterDataW(printer, const_cast<LPWSTR>(wide_name.c_str()), REG_SZ,
                         reinterpret_cast<const BYTE*>(wide_text.c_str()),
                         static_cast<DWORD>(2 * wide_text.size())) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

int CommitSessionSettings(PropertySheetSession* session, const void* input, void* output,
                          DWORD output_size) {
  std::uint8_t* devmode = session->devmode.bytes;
  if (output) {
    // The caller's buffer takes the device mode only when it holds all of it.
    if (output_size < static_cast<DWORD>(kDriverDevModeSize)) return 0;
    CopyAndValidateDevmode(devmode, input, output);
    if (!IsDriverDevMode(output)) return 0;
    UiDataToDevmode(session->definition, &session->ui, output, session->printer);
    StampDevModeChecksum(output);
  } else {
    UiDataToDevmode(session->definition, &session->ui, devmode, session->printer);
    for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
      SaveSettingToPrinterData(session->printer, id, devmode);
    for (int slot = 0; slot < kDevModeCardSlots; ++slot) {
      char name[kDevModeCardNameSize + 1] = {};
      GetDevModeCardName(devmode, slot, name, sizeof name);
      std::string value_name = "Slot" + std::to_string(slot);
      SaveStringToPrinterData(session->printer, value_name.c_str(), name);
    }
  }
  StampDevModeChecksum(devmode);
  return 1;
}

LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, bool force) {
  // The caller's size is what its buffer holds; the answer is the size it needs. A buffer too
  // small for the device mode gets nothing written into it.
  const DWORD capacity = header->cbOut;
  header->cbOut = kDriverDevModeSize;
  if (header->fMode == 0 || !header->pdmOut) return kDriverDevModeSize;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) &&
      capacity < static_cast<DWORD>(kDriverDevModeSize))
    return kSheetFailed;
  PropertySheetSession* session = CreateSession(header->hPrinter, header->pdmIn, force);
  if (!session) return kSheetFailed;
  LONG result = 1;
  if (header->fMode & (DM_UPDATE | DM_COPY))
    result = CommitSessionSettings(session, header->pdmIn, header->pdmOut, capacity)
                 ? 1
                 : kSheetFailed;
  DestroySession(session, false);
  return result;
}

namespace {

// The reasons both sheets share once the session exists.
LONG SheetReason(PROPSHEETUI_INFO* info, LPARAM lparam, PropertySheetSession* session,
                 LPWSTR printer_name, bool device, DOCUMENTPROPERTYHEADER* document) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      info->UserData = reinterpret_cast<ULONG_PTR>(session);
      info->Result = 0;
      AddPropertyPages(info, device);
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (!header) return kSheetFailed;
      header->Flags = kSheetHeaderFlags;
      header->pTitle = printer_name;
      header->hInst = PrimaryLibrary();
      header->IconID = kSheetIconId;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lparam);
      if (!result) return kSheetFailed;
      if (result->Result == CPSUI_OK) {
        if (device)
          CommitSessionSettings(session, nullptr, nullptr, 0);
        else if (document->fMode & (DM_UPDATE | DM_COPY))
          CommitSessionSettings(session, document->pdmIn, document->pdmOut, document->cbOut);
      } else {
        session->ui.cancelled = 1;
      }
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return kSheetFailed;
  }
}

// Ends the session INIT stored. The caller's header is not read: a sheet may be closed after
// the header it was opened with is gone, and the session holds all that is left to release.
LONG EndSheet(PROPSHEETUI_INFO* info) {
  auto* session = reinterpret_cast<PropertySheetSession*>(info->UserData);
  if (!session) return kSheetFailed;
  DestroySession(session, true);
  info->UserData = 0;
  return 1;
}

}  // namespace

}  // namespace pella::config

using namespace pella;
using namespace pella::config;

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (!info) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lparam);
    if (!header) return kSheetFailed;
    return DocumentPropertiesNoUi(header, ReadForceFlag(header->hPrinter));
  }
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) return EndSheet(info);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (!header) return kSheetFailed;
  auto* session = info->Reason == PROPSHEETUI_REASON_INIT
                      ? CreateSession(header->hPrinter, header->pdmIn, false)
                      : reinterpret_cast<PropertySheetSession*>(info->UserData);
  if (!session) return kSheetFailed;
  return SheetReason(info, lparam, session, header->pszPrinterName, false, header);
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lparam) {
  if (!info) return kSheetFailed;
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) return EndSheet(info);
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (!header) return kSheetFailed;
  auto* session = info->Reason == PROPSHEETUI_REASON_INIT
                      ? CreateSession(header->hPrinter, nullptr, false)
                      : reinterpret_cast<PropertySheetSession*>(info->UserData);
  if (!session) return kSheetFailed;
  return SheetReason(info, lparam, session, header->pszPrinterName, true, nullptr);
}
