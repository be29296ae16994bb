// The page toolkit of the configuration library's pages and dialogs.
#include "config/sheets/page_toolkit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/display_values.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/config_library.h"
#include "config/language_resources.h"
#include "config/sheets/options_page.h"
#include "config/tools/memory_card_page.h"
#include "win/profile.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

// ---- Help topics ----

struct HelpTopic {
  std::int32_t id;
  const char* topic;
};
constexpr char kAdvancedSetupTopic[] = "Advanced_setup/overview3.htm";
constexpr std::int32_t kAdvancedPagesFirst = 200;  // templates of the printer options pages
constexpr std::int32_t kAdvancedPagesLast = 248;
// The other templates' topics, looked up from the first row (the first matching id wins).
constexpr HelpTopic kHelpTopics[] = {
    {1, "helpcontents1.htm"},
    {100, "Printer_properties_dialog_box/optionstab.htm"},
    {107, "Printer_memory/printermemorydialogbox.htm"},
    {108, "Barcode_fonts/Barcode_fonts_dialog_box/barcodefontsdialogbox.htm"},
    {109, "Barcode_fonts/Define_barcode_font_dialog_box/definebarcodefontdialogbox.htm"},
    {110, "Printer_settings/Printer_settings_overview/printersettingsoverview.htm"},
    {111, "Printer_memory/memorycardsorganizerdialogbox.htm"},
    {112, "Printer_memory/memorycarddetailsdialogbox.htm"},
    {113, "Language/languageoverview.htm"},
    {114, "Stocks/stocksoverview.htm"},
    {115, "Stocks/Definestockdialog.htm"},
    {132, "Dithering/Dithering_overview.htm"},
    {133, "Import_export_settings/Import_Export_settings.htm"},
    {142, "Custom_printer_commands/customprintercommandsoverview.htm"},
    {145, "Command_fonts/command_fonts_overview.htm"},
    {258, "Custom_printer_commands/customprintercommandsoverview.htm"},
    {259, "Custom_printer_commands/Syntax_of_user_custom_commands/Syntaxofusercustomcommands.htm"},
    {300, "Getting_started/introduction.htm"},
};

constexpr int kHelpPathBytes = 300;
constexpr std::uint16_t kHelpBaseNameDefine = 100;
constexpr int kColourSettingOffset = 218;  // controls 138-143 hold settings 356-361
constexpr int kMeasurementChars = 32;
constexpr double kMostMeasurement = 32767;
constexpr int kClassNameChars = 32;
constexpr int kCaptionChars = 512;
constexpr int kUnitNameChars = 32;

// Unit names in the string table.
constexpr UINT kUnitNameCentimetre = 153;
constexpr UINT kUnitNameInch = 154;
constexpr UINT kUnitNameMillimetre = 157;
constexpr std::int32_t kUnitInch = 0;
constexpr std::int32_t kUnitSystem = 2;

// The window procedure group boxes had before subclassing (one for all).
WNDPROC g_saved_button_procedure = nullptr;

BOOL SubclassIfGroupBox(HWND child, LPARAM) {
  char name[kClassNameChars + 1] = {};
  GetClassNameA(child, name, sizeof name);
  if (std::strcmp(name, "Button") != 0) return TRUE;
  if ((GetWindowLongPtrW(child, GWL_STYLE) & 0xFFFF) != BS_GROUPBOX) return TRUE;
  auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxWndProc)));
  if (!g_saved_button_procedure) g_saved_button_procedure = previous;
  return TRUE;
}

// The device mode's display unit after resolving the system's choice.
std::int32_t DisplayUnit(const void* devmode) {
  return GetDevModeSetting(devmode, kParamUnitMM);
}

}  // namespace

bool EqualIgnoringCase(const char* a, const char* b) {
  auto fold = [](unsigned char c) -> unsigned char {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
  };
  for (;; ++a, ++b) {
    if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

bool CanWritePrinterData(HANDLE printer) {
  const BYTE probe = 0;
  if (!printer ||
      SetPrinterDataExA(printer, "dummy", "dummyData", REG_BINARY, &probe, 1) != ERROR_SUCCESS)
    return false;
  DeletePrinterKeyA(printer, "dummy");
  return true;
}

char DecimalSeparator() {
  char text[8] = {};
  GetProfileStringA("intl", "sDecimal", ".", text, sizeof text);
  return text[0] ? text[0] : '.';
}

// ---- Binding and notifications ----

UiData* BindDialogContext(HWND window, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (lparam) SetWindowLongPtrW(window, DWLP_USER, lparam);
    return reinterpret_cast<UiData*>(lparam);
  }
  return reinterpret_cast<UiData*>(GetWindowLongPtrW(window, DWLP_USER));
}

UiData* BindPageContext(HWND window, UINT message, LPARAM lparam) {
  if (message != WM_INITDIALOG)
    return reinterpret_cast<UiData*>(GetWindowLongPtrW(window, DWLP_USER));
  const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
  if (!record) return nullptr;
  auto* ui = reinterpret_cast<UiData*>(record->lParam);
  if (ui && ui->magic == kUiDataMagic)
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ui));
  return ui;
}

LRESULT HandlePageNotify(HWND window, const NMHDR* header, UiData* ui, int page_id) {
  if (!header) return 0;
  switch (header->code) {
    case PSN_KILLACTIVE:
      SendMessageW(window, WM_COMMAND, MakeWParam(kStoreControlsCommand, 0), 0);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
      return 0;
    case PSN_APPLY: {
      SendMessageW(window, WM_COMMAND, MakeWParam(kStoreControlsCommand, 0), 0);
      SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
      PropertySheetSession* session = ui ? ui->page_session : nullptr;
      if (!session || !session->callback) return 0;
      return session->callback(session->sheet, CPSFUNC_SET_RESULT, session->start_page, CPSUI_OK) >
                     0
                 ? 1
                 : 0;
    }
    case PSN_RESET:
    case PSN_QUERYCANCEL:
      SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
      return 0;
    case PSN_HELP:
      ShowHelp(window, ui, 1, page_id);
      return 0;
    default:
      return 0;
  }
}

void NotifyPageChanged(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

bool HandleSharedPageMessage(HWND window, UINT message, LPARAM lparam, UiData* ui, int page_id,
                             INT_PTR* result) {
  if (message == WM_NOTIFY) {
    *result = HandlePageNotify(window, reinterpret_cast<const NMHDR*>(lparam), ui, page_id);
    return true;
  }
  if (message == WM_HELP) {
    OnContextHelp(window, ui, page_id, reinterpret_cast<const HELPINFO*>(lparam));
    *result = TRUE;
    return true;
  }
  return false;
}

bool OpenPage(HWND window, const UiData* ui) {
  SubclassGroupBoxes(window);
  if (!ui || ui->magic != kUiDataMagic) {
    EndDialog(window, IDCANCEL);
    return false;
  }
  ShowHelpButton(window, ui);
  return true;
}

// ---- Help ----

const char* FindHelpTopic(std::int32_t id) {
  if (id >= kAdvancedPagesFirst && id <= kAdvancedPagesLast) return kAdvancedSetupTopic;
  for (const HelpTopic& row : kHelpTopics)
    if (row.id == id) return row.topic;
  return nullptr;
}

int GetHelpFilePath(char* buffer, const UiData* ui, int length) {
  std::string path;
  HANDLE printer = ui ? ui->printer : nullptr;
  if (auto* info = static_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfo(printer, 3))) {
    path = ToAnsiText(info->pHelpFile);
    GlobalFree(info);
    if (path.size() >= static_cast<std::size_t>(kHelpPathBytes))
      path.resize(static_cast<std::size_t>(kHelpPathBytes - 1));
  }
  if (path.empty()) {
    const char* base = GetInstallDefine(kHelpBaseNameDefine);
    if (!*base) return 0;
    std::string data_file = GetDriverDataFile(printer);
    std::size_t slash = data_file.rfind('\\');
    path = (slash == std::string::npos ? std::string() : data_file.substr(0, slash + 1)) + base +
           ".CHM";
  }
  if (buffer && length > 0) {
    std::size_t copied = std::min(path.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, path.data(), copied);
    if (copied < static_cast<std::size_t>(length)) buffer[copied] = '\0';
    buffer[length - 1] = '\0';
  }
  return 1;
}

void ShowHelpButton(HWND dialog, const UiData* ui) {
  ShowWindow(GetDlgItem(dialog, kHelpButton), GetHelpFilePath(nullptr, ui, 0) ? SW_SHOW : SW_HIDE);
}

void ShowHelp(HWND window, const UiData* ui, int mode, std::int32_t id) {
  char path[kHelpPathBytes + 1] = {};
  if (!GetHelpFilePath(path, ui, sizeof path)) return;
  HMODULE library = LoadLibraryA("hhctrl.ocx");
  auto html_help =
      library ? reinterpret_cast<HtmlHelpAProc>(GetProcAddress(library, "HtmlHelpA")) : nullptr;
  if (!html_help) return;
  if (mode == 1) {
    if (const char* topic = FindHelpTopic(id))
      html_help(window, path, HH_DISPLAY_TOPIC, reinterpret_cast<ULONG_PTR>(topic));
    else
      html_help(window, path, HH_HELP_CONTEXT, static_cast<ULONG_PTR>(id));
  } else if (mode == 2) {
    html_help(nullptr, nullptr, HH_CLOSE_ALL, 0);
  }
}

void CloseHelp(HWND window, const UiData* ui) {
  ShowHelp(window, ui, 2, 0);
}

std::int32_t OnContextHelp(HWND, const UiData*, int page_id, const HELPINFO* info) {
  return MakeHelpId(page_id, info ? info->iCtrlId : 0);
}

// ---- Group boxes ----

void SubclassGroupBoxes(HWND dialog) {
  EnumChildWindows(dialog, SubclassIfGroupBox, 0);
}

LRESULT GroupBoxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PaintGroupBox(window);
    return 0;
  }
  if (message == WM_UPDATEUISTATE) return 0;
  return CallWindowProcW(g_saved_button_procedure, window, message, wparam, lparam);
}

void PaintGroupBox(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  WCHAR text[kCaptionChars + 1] = {};
  GetWindowTextW(window, text, kCaptionChars + 1);
  std::u16string caption;
  for (const WCHAR* p = text; *p; ++p)
    if (*p != u'&') caption += *p;
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE caption_size{}, letter{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &caption_size);
  GetTextExtentPoint32W(dc, u"a", 1, &letter);
  RECT client{};
  GetClientRect(window, &client);
  int start = client.left + caption_size.cx + letter.cx;
  DrawEtchedLine(dc, start, client.top + letter.cy / 2,
                 (client.right - client.left) - caption_size.cx - letter.cx, 2,
                 GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, caption.c_str(), static_cast<int>(caption.size()));
  EndPaint(window, &paint);
}

void DrawEtchedLine(HDC dc, int x, int y, int width, int height, COLORREF highlight,
                    COLORREF shadow) {
  FillSolidRect(dc, x, y, width - 1, 1, highlight);
  FillSolidRect(dc, x, y, 1, height - 1, highlight);
  FillSolidRect(dc, x + width, y, -1, height, shadow);
  FillSolidRect(dc, x, y + height, width, -1, shadow);
}

void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  SetBkColor(dc, colour);
  RECT rect{x, y, x + width, y + height};
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// ---- Lengths, numbers, check boxes, colours ----

namespace {

// A length (0.1 mm) as the edits show it: the device mode's unit with two decimals.
std::string MeasurementText(const void* devmode, std::int32_t value) {
  std::int64_t shown = ToDisplayUnits(devmode, value);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%03lld",
                static_cast<long long>(shown < 0 ? -shown : shown));
  std::string text = shown < 0 ? "-" : "";
  std::size_t whole = std::strlen(digits) - 2;
  text.append(digits, whole);
  text += DecimalSeparator();
  text.append(digits + whole);
  return text;
}

}  // namespace

void ShowMeasurement(HWND dialog, const void* devmode, int control, std::int32_t value) {
  SetDlgItemTextA(dialog, control, MeasurementText(devmode, value).c_str());
}

std::int32_t ParseMeasurementText(const char* text, const void* devmode) {
  const char separator = DecimalSeparator();
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  double number = 0;
  int decimals = 0;
  bool in_decimals = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      number = number * 10 + (*p - '0');
      if (in_decimals) ++decimals;
    } else if (*p == separator && *p) {
      in_decimals = true;  // a second separator is skipped
    } else {
      break;
    }
  }
  double hundredths = number * std::pow(10.0, 2 - decimals);
  std::int32_t unit = DisplayUnit(devmode);
  if (unit == kUnitMillimetre)
    hundredths *= 0.1;
  else if (unit != kUnitCentimetre)
    hundredths *= 2.54;
  if (hundredths > kMostMeasurement) hundredths = kMostMeasurement;
  if (negative) hundredths = -hundredths;
  return static_cast<std::int32_t>(std::trunc(hundredths));
}

std::int32_t ParseMeasurement(HWND dialog, const void* devmode, int control) {
  char text[kMeasurementChars + 1] = {};
  GetDlgItemTextA(dialog, control, text, sizeof text);
  return ParseMeasurementText(text, devmode);
}

void ShowSettingMeasurement(HWND dialog, const void* devmode, int control, int setting) {
  ShowMeasurement(dialog, devmode, control, GetDevModeSetting(devmode, setting));
}

std::int32_t ReadSettingMeasurement(HWND dialog, const void* devmode, int control, int setting) {
  // Shown lengths are rounded to the unit's two decimals: text the user left as it was shown
  // stands for the setting's exact value, so storing it again changes nothing.
  char text[kMeasurementChars + 1] = {};
  GetDlgItemTextA(dialog, control, text, sizeof text);
  const std::int32_t value = GetDevModeSetting(devmode, setting);
  if (MeasurementText(devmode, value) == text) return value;
  return ParseMeasurementText(text, devmode);
}

void StoreSettingMeasurement(HWND dialog, void* devmode, int control, int setting) {
  SetDevModeSetting(devmode, setting, ReadSettingMeasurement(dialog, devmode, control, setting));
}

void ShowSettingNumber(HWND dialog, const void* devmode, int control, int setting) {
  SetDlgItemInt(dialog, control, static_cast<UINT>(GetDevModeSetting(devmode, setting)), TRUE);
}

void SetCheckBox(HWND dialog, int control, UINT state) {
  SendDlgItemMessageW(dialog, control, BM_SETCHECK, state, 0);
}

UINT GetCheckBox(HWND dialog, int control) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, control, BM_GETCHECK, 0, 0));
}

void ShowUnitName(HWND dialog, int control, void* devmode) {
  char name[kUnitNameChars] = {};
  LoadUnitName(devmode, name, sizeof name);
  SetDlgItemTextA(dialog, control, name);
}

int LoadUnitName(void* devmode, char* buffer, int size) {
  ResolveUnitSetting(devmode);
  std::int32_t unit = DisplayUnit(devmode);
  UINT id = unit == kUnitCentimetre   ? kUnitNameCentimetre
            : unit == kUnitMillimetre ? kUnitNameMillimetre
                                      : kUnitNameInch;
  return LoadResString(id, buffer, size);
}

void ResolveUnitSetting(void* devmode) {
  if (GetDevModeSetting(devmode, kParamUnitMM) != kUnitSystem) return;
  bool metric = GetProfileIntA("intl", "iMeasure", 1) == 0;
  SetDevModeSetting(devmode, kParamUnitMM, metric ? kUnitCentimetre : kUnitInch);
}

std::int32_t GetColorSetting(const UiData* ui, int control) {
  return GetDevModeSetting(ui->working_devmode, control + kColourSettingOffset);
}

void SetColorSetting(UiData* ui, int control, std::int32_t value) {
  SetDevModeSetting(ui->working_devmode, control + kColourSettingOffset, value);
}

void DrawColorSwatch(HDC dc, const RECT& rect, int pen_width, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, pen_width, 0);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  Rectangle(dc, rect.left + pen_width - 1, rect.top + pen_width - 1, rect.right, rect.bottom);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// ---- Combo boxes, list boxes and texts ----

LRESULT SendItem(HWND dialog, int control, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendDlgItemMessageW(dialog, control, message, wparam, lparam);
}

std::u16string WidenAnsi(const char* text, std::size_t most) {
  std::u16string wide;
  for (std::size_t i = 0; text && text[i] && i < most; ++i)
    wide += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return wide;
}

std::string NarrowToAnsi(std::u16string_view wide) {
  std::string text;
  for (char16_t c : wide) text += c < 0x100 ? static_cast<char>(c) : '?';
  return text;
}

LRESULT AddListText(HWND dialog, int control, const char* text) {
  const std::u16string wide = WidenAnsi(text);
  return SendItem(dialog, control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

std::string ListItemText(HWND dialog, int control, LRESULT item, LRESULT most_chars) {
  if (item < 0) return "";
  const LRESULT length = SendItem(dialog, control, LB_GETTEXTLEN, static_cast<WPARAM>(item));
  if (length < 0 || length > most_chars) return "";
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  SendItem(dialog, control, LB_GETTEXT, static_cast<WPARAM>(item),
           reinterpret_cast<LPARAM>(wide.data()));
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return NarrowToAnsi(wide);
}

LRESULT AddComboText(HWND dialog, int control, const char* text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(length > 0 ? length : 1), u'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text ? text : "", -1, wide.data(), length);
  return SendDlgItemMessageW(dialog, control, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(wide.c_str()));
}

void FillComboFromList(HWND dialog, int control, const char* list, int selection, int limit,
                       bool reset) {
  if (reset) SendDlgItemMessageW(dialog, control, CB_RESETCONTENT, 0, 0);
  int count = GetListField(list, nullptr, 0, 0);
  if (limit > 0 && count > limit) count = limit;
  for (int field = 1; field <= count; ++field)
    AddComboText(dialog, control, std::string(ListFieldView(list ? list : "", field)).c_str());
  SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void FillCombo(HWND dialog, int control, const char* list, int selection) {
  FillComboFromList(dialog, control, list, selection, 0, true);
}

void TrimTrailingBlanks(char* text) {
  if (!text) return;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

void CopyWideFixed(WCHAR* target, const WCHAR* source, int n) {
  if (!target || n <= 0) return;
  int i = 0;
  for (; source && i < n - 1 && source[i]; ++i) target[i] = source[i];
  for (; i < n; ++i) target[i] = 0;
}

char* CutToDirectory(char* path) {
  if (!path) return path;
  char* slash = std::strrchr(path, '\\');
  if (slash)
    slash[1] = '\0';
  else
    path[0] = '\0';
  return path;
}

void PackChars(char* text, std::uint32_t* result, int n) {
  if (!text || !result || n < 0) return;
  std::size_t length = std::strlen(text);
  for (std::size_t i = length; i < static_cast<std::size_t>(n); ++i) text[i] = '\0';
  std::uint32_t packed = 0;
  for (int i = 0; i < n; ++i)
    packed = (packed << 8) | static_cast<std::uint32_t>(static_cast<signed char>(text[i]));
  *result = packed;
}

BOOL WriteIniInt(const char* section, const char* key, const char* file, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  return WritePrivateProfileStringA(section, key, text, file);
}

void ShowFileError(DWORD error, const char* action) {
  char text[512];
  if (error == ERROR_ACCESS_DENIED)
    std::snprintf(text, sizeof text,
                  "Access denied !!\nYou need administrative privileges (Run as "
                  "administrator...) for %s.\n ",
                  action ? action : "");
  else if (error == ERROR_FILE_NOT_FOUND)
    std::snprintf(text, sizeof text, "File not found !!\n");
  else
    std::snprintf(text, sizeof text, "Error: %ld !!", static_cast<long>(error));
  MessageBoxA(nullptr, text, "Warning", MB_ICONWARNING);
}

// ---- Page predicates ----

bool HasBarcodePage(const UiData* ui) {
  return ui && ui->definition && ui->definition->resolution.barcode_count > 0 &&
         GetPrinterConstant(ui->definition, kParamUseBarDlg) != 0;
}

std::int32_t GetPageModeFlag(const UiData* ui) {
  return ui ? ui->page_mode_flag : 0;
}

HWND GetOptionsPageWindow(const UiData* ui) {
  return ui ? ui->page_windows[kOptionsPageWindow] : nullptr;
}

INT_PTR ShowOptionsDialog(HWND parent, UiData* ui) {
  if (!ui || !ui->definition) return -1;
  const auto t = static_cast<int>(GetPrinterConstant(ui->definition, kParamAdvancedDlg));
  if (t == 0) return -1;  // the family has no options page
  return ShowSubDialog(t, parent, OptionsPageProc, ui);
}

INT_PTR ShowMemoryCardDialog(HWND parent, UiData* ui) {
  return ShowSubDialog(kMemoryCardTemplate, parent, MemoryCardPageProc, ui);
}

void EnableControl(HWND dialog, int control, bool enable) {
  if (HWND window = GetDlgItem(dialog, control)) EnableWindow(window, enable ? TRUE : FALSE);
}

void ShowControl(HWND dialog, int control, bool show) {
  if (HWND window = GetDlgItem(dialog, control)) ShowWindow(window, show ? SW_SHOW : SW_HIDE);
}

}  // namespace pella::config
