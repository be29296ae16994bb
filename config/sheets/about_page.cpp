// The About page and the picture drawer.
#include "config/sheets/about_page.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <strings.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/override_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/bmp_loader.h"
#include "config/config_library.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"

namespace pella::config {

namespace {

constexpr std::int32_t kLoweredVersionFamily = 323;  // its builds show the major number lowered
constexpr int kMajorDigit = 8;                       // "Version 4..." : the '4'
constexpr std::uint16_t kFamilyDefine = 107;
constexpr std::uint16_t kEditionDefine = 114;
constexpr std::uint16_t kBuildDefine = 115;
constexpr int kControlTextChars = 200;
constexpr int kOwnTitleChars = 128;
constexpr char kDefaultPrinterName[] = "Thermal";
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kLinkBlue = 0xFF0000;  // blue 255, red and green 0
constexpr char kLinkCursor[] = "CUR_URL";
constexpr int kIgnoredCommand = 200;

// The hidden line that Shift and Ctrl with a click show, kept scrambled in the library.
constexpr std::uint8_t kScrambleKey = 0x5A;
constexpr char kHiddenPlain[] = "Thanks to all who made Pella print labels.";
constexpr std::size_t kHiddenChars = sizeof kHiddenPlain - 1;
static_assert(kHiddenChars == 42);
constexpr std::array<std::uint8_t, kHiddenChars> Scramble(const char* text) {
  std::array<std::uint8_t, kHiddenChars> out{};
  for (std::size_t i = 0; i < kHiddenChars; ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ kScrambleKey ^ i);
  return out;
}
constexpr std::array<std::uint8_t, kHiddenChars> kHiddenScrambled = Scramble(kHiddenPlain);

std::string HiddenLine() {
  std::string line(kHiddenChars, '\0');
  for (std::size_t i = 0; i < kHiddenChars; ++i)
    line[i] = static_cast<char>(kHiddenScrambled[i] ^ kScrambleKey ^ i);
  return line;
}

int g_about_in_sheet = 0;

// What one About window keeps: its cached picture and its link cursor.
struct AboutWindowState {
  HGDIOBJ picture = nullptr;
  HCURSOR cursor = nullptr;
};
std::map<HWND, AboutWindowState>& AboutWindows() {
  static std::map<HWND, AboutWindowState> windows;
  return windows;
}

void ReleaseAboutState(HWND dialog) {
  auto it = AboutWindows().find(dialog);
  if (it == AboutWindows().end()) return;
  if (it->second.picture) DeleteObject(it->second.picture);
  if (it->second.cursor) DestroyCursor(it->second.cursor);
  AboutWindows().erase(it);
}

const AboutRecord* Record(const UiData* ui) {
  return ui && ui->definition ? ui->definition->about : nullptr;
}

int PageId(const UiData* ui) {
  const std::int32_t id =
      ui && ui->definition ? GetPrinterConstant(ui->definition, kParamAboutDlg) : 0;
  return id ? id : kAboutTemplate;
}

void ShowVersionLine(HWND dialog) {
  char base[kVersionChars + 1] = {};
  LoadStringA(ConfigModule(), kVersionString, base, sizeof base);
  char line[kVersionChars + 2 * kOwnTitleChars] = {};
  FormatVersionLine(base, ParseDecimal(GetInstallDefine(kFamilyDefine)),
                    GetInstallDefine(kEditionDefine), GetInstallDefine(kBuildDefine), line,
                    sizeof line);
  SetDlgItemTextA(dialog, kVersionText, line);
}

// The rectangle of a control's window in the frame's client coordinates.
bool ControlRectInFrame(HWND control, HWND frame, RECT* rect) {
  if (!GetWindowRect(control, rect)) return false;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  MapWindowPoints(nullptr, frame, corners, 2);
  *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

void OnMouseMove(HWND dialog, const UiData* ui, LPARAM position) {
  const AboutWindowState& state = AboutWindows()[dialog];
  if (Record(ui)) {
    if (GetInfoLinkTarget(ui))
      SetCursorOverControl(dialog, kAboutPictureFrame, kAboutPictureFrame, position, state.cursor);
    return;
  }
  if (!SetCursorOverControl(dialog, kAboutPictureFrame, kInfoLink1, position, state.cursor))
    SetCursorOverControl(dialog, kAboutPictureFrame, kInfoLink2, position, state.cursor);
}

void OnMouseButton(HWND dialog, const UiData* ui, WPARAM keys) {
  if ((keys & MK_SHIFT) && (keys & MK_CONTROL)) {
    SetDlgItemTextA(dialog, kVersionText, HiddenLine().c_str());
    return;
  }
  const HCURSOR cursor = AboutWindows()[dialog].cursor;
  bool opened = false;
  if (Record(ui)) {
    if (GetInfoLinkTarget(ui))
      opened = OpenAboutLink(ui, dialog, kAboutPictureFrame, cursor) != FALSE;
  } else {
    opened = OpenAboutLink(ui, dialog, kInfoLink1, cursor) ||
             OpenAboutLink(ui, dialog, kInfoLink2, cursor);
  }
  // The modal dialog closes on a click anywhere else.
  if (!opened && !IsAboutInSheet()) PostMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, 0), 0);
}

void OnDrawItem(HWND dialog, const UiData* ui, const DRAWITEMSTRUCT* item) {
  if (Record(ui)) {
    DrawCustomAbout(ui, dialog, item);
    return;
  }
  AboutWindowState& state = AboutWindows()[dialog];
  DrawBitmap(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
             item->rcItem.bottom, kAboutPicture, &state.picture, true, false);
  DrawInfoTexts(dialog, kAboutPictureFrame, item->hDC, kVersionText, 106, 107, kInfoLink1,
                kRightAlignedText2, kInfoLink2);
}

}  // namespace

void SetAboutInSheet(int inside) {
  g_about_in_sheet = inside;
}

int IsAboutInSheet() {
  return g_about_in_sheet;
}

int FormatVersionLine(const char* base, std::int32_t family, const char* edition, const char* build,
                      char* line, int size) {
  if (!line || size <= 0) return 0;
  std::string text(base ? base : "");
  if (text.size() > static_cast<std::size_t>(kVersionChars)) text.resize(kVersionChars);
  if (family == kLoweredVersionFamily && text.size() > kMajorDigit && text[kMajorDigit] > '3')
    text[kMajorDigit] = static_cast<char>(text[kMajorDigit] - 2);
  if (edition && *edition) text += std::string(" ") + edition;
  if (build && *build)
    text += std::string(" (Build ") + build + ")";
  else
    text += " (Development)";
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(line, text.data(), length);
  line[length] = '\0';
  return static_cast<int>(length);
}

void ShowPrinterTitle(HWND dialog, int, const UiData* ui) {
  WCHAR wide[kMostTitleChars + 1] = {};
  for (int i = 0; ui && i < kMostTitleChars; ++i)
    wide[i] = LoadU16(ui->working_devmode + kDmDeviceName + 2 * i);
  std::string name = ToAnsiText(wide);
  if (name.empty()) name = kDefaultPrinterName;
  if (GetDlgItem(dialog, kPrinterTitleText)) {
    SetDlgItemTextA(dialog, kPrinterTitleText, (name + " printer").c_str());
    return;
  }
  char own[kOwnTitleChars] = {};
  GetDlgItemTextA(dialog, kTitleText, own, sizeof own);
  SetDlgItemTextA(dialog, kTitleText, (std::string(own) + name + " printer").c_str());
}

int DrawTextInColor(HDC dc, const char* text, RECT* rect, UINT format, COLORREF colour) {
  const COLORREF old = SetTextColor(dc, colour);
  const int height = DrawTextA(dc, text, -1, rect, format);
  SetTextColor(dc, old);
  return height;
}

void DrawControlText(HWND dialog, int control, HWND frame, HDC dc, UINT format, COLORREF colour) {
  HWND window = GetDlgItem(dialog, control);
  if (!window) return;
  char text[kControlTextChars + 1] = {};
  GetWindowTextA(window, text, sizeof text);
  RECT rect{};
  if (!ControlRectInFrame(window, frame, &rect)) return;
  DrawTextInColor(dc, text, &rect, format, colour);
}

void DrawInfoTexts(HWND dialog, int frame, HDC dc, int first_centred, int last_centred,
                   int right_aligned1, int link1, int right_aligned2, int link2) {
  HWND frame_window = GetDlgItem(dialog, frame);
  const COLORREF colour = GetDlgItem(dialog, kWhiteTextMarker) ? kWhite : kBlack;
  SetBkMode(dc, TRANSPARENT);
  for (int id = first_centred; id <= last_centred; ++id)
    DrawControlText(dialog, id, frame_window, dc, DT_CENTER, colour);
  DrawControlText(dialog, right_aligned1, frame_window, dc, DT_RIGHT, colour);
  DrawControlText(dialog, right_aligned2, frame_window, dc, DT_RIGHT, colour);
  DrawControlText(dialog, link1, frame_window, dc, DT_LEFT, kLinkBlue);
  DrawControlText(dialog, link2, frame_window, dc, DT_LEFT, kLinkBlue);
}

void DrawBitmap(HDC dc, int left, int top, int right, int bottom, int id, HGDIOBJ* cache,
                bool scale, bool remove) {
  if (!cache) return;
  if (!*cache) *cache = LoadBitmapW(ConfigModule(), MakeIntResourceW(static_cast<WORD>(id)));
  if (!*cache) return;
  BITMAP size{};
  if (GetObjectW(*cache, sizeof size, &size) && size.bmWidth > 0 && size.bmHeight > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, *cache);
    const std::int64_t width = right - left, height = bottom - top;
    if (scale) {
      // The largest size that keeps the proportions, centred along the other axis.
      std::int64_t w = width, h = size.bmHeight * width / size.bmWidth;
      if (h > height) {
        h = height;
        w = size.bmWidth * height / size.bmHeight;
      }
      StretchBlt(dc, static_cast<int>(left + (width - w) / 2),
                 static_cast<int>(top + (height - h) / 2), static_cast<int>(w), static_cast<int>(h),
                 memory, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    } else {
      const std::int64_t x = std::max<std::int64_t>(left, left + (width - size.bmWidth) / 2);
      const std::int64_t y = std::max<std::int64_t>(top, top + (height - size.bmHeight) / 2);
      BitBlt(dc, static_cast<int>(x), static_cast<int>(y), size.bmWidth, size.bmHeight, memory, 0,
             0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (remove) {
    DeleteObject(*cache);
    *cache = nullptr;
  }
}

void DrawCustomAbout(const UiData* ui, HWND, const DRAWITEMSTRUCT* item) {
  const AboutRecord* record = Record(ui);
  if (!record || !item) return;
  if (record->logo[0]) {
    // The picture lies in the folder of the printer's data file.
    std::string path = GetDriverDataFile(ui->printer);
    const std::size_t cut = path.find_last_of("\\/");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    path += record->logo;
    if (DibImage* image = CreateDibImage()) {
      LoadDibFile(image, path.c_str());
      DrawDibImage(image, item->hDC, &item->rcItem);
      FreeDibImage(image);
    }
  }
  SetBkMode(item->hDC, TRANSPARENT);
  for (const AboutLine& line : record->lines) {
    if (!line.text[0]) continue;
    RECT rect = item->rcItem;
    rect.left += line.first;
    rect.top += line.second;
    DrawTextInColor(item->hDC, line.text, &rect, static_cast<UINT>(line.flag),
                    static_cast<COLORREF>(line.zero));
  }
}

BOOL SetCursorOverControl(HWND dialog, int frame, int control, LPARAM position, HCURSOR cursor) {
  if (!cursor) return FALSE;
  HWND frame_window = GetDlgItem(dialog, frame);
  HWND control_window = GetDlgItem(dialog, control);
  if (!frame_window || !control_window) return FALSE;
  POINT point{};
  if (position == -1) {
    GetCursorPos(&point);
    MapWindowPoints(nullptr, frame_window, &point, 1);
  } else {
    point = {static_cast<std::int16_t>(LoWord(static_cast<UINT_PTR>(position))),
             static_cast<std::int16_t>(HiWord(static_cast<UINT_PTR>(position)))};
    MapWindowPoints(dialog, frame_window, &point, 1);
  }
  RECT rect{};
  if (!ControlRectInFrame(control_window, frame_window, &rect)) return FALSE;
  if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom)
    return FALSE;
  SetCursor(cursor);
  return TRUE;
}

bool IsOpenableLink(const char* target) {
  if (!target) return false;
  for (const char* c = target; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const std::size_t length = std::strlen(scheme);
    if (std::strlen(target) > length && strncasecmp(target, scheme, length) == 0) return true;
  }
  return false;
}

BOOL OpenAboutLink(const UiData* ui, HWND dialog, int control, HCURSOR cursor) {
  if (!SetCursorOverControl(dialog, kAboutPictureFrame, control, -1, cursor)) return FALSE;
  char text[kControlTextChars + 1] = {};
  const char* target = GetInfoLinkTarget(ui);
  if (!target) {
    GetDlgItemTextA(dialog, control, text, sizeof text);
    target = text;
  }
  // Only web and mail links: a definition's record or a language pack must not start programs
  // or open local files through the shell.
  if (!IsOpenableLink(target)) return FALSE;
  ShellExecuteA(dialog, nullptr, target, nullptr, nullptr, SW_SHOWNORMAL);
  return TRUE;
}

bool HasInfoLink(const UiData* ui) {
  return Record(ui) != nullptr;
}

const char* GetInfoLinkTarget(const UiData* ui) {
  const AboutRecord* record = Record(ui);
  return record && record->url[0] ? record->url : nullptr;
}

INT_PTR ShowAboutDialog(HWND parent, UiData* ui) {
  const int template_id = PageId(ui);
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.lParam = reinterpret_cast<LPARAM>(ui);
  const int inside = IsAboutInSheet();
  SetAboutInSheet(0);
  const INT_PTR result =
      ShowDialogParam(template_id, parent, AboutDialogProc, reinterpret_cast<LPARAM>(&record));
  SetAboutInSheet(inside ? 1 : 0);
  return result;
}

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  if (ui && ui->magic != kUiDataMagic) ui = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBoxes(dialog);
      ShowVersionLine(dialog);
      ShowPrinterTitle(dialog, PageId(ui), ui);
      SetDlgItemTextA(dialog, kRevisionText, "");
      ShowControl(dialog, IDOK, !IsAboutInSheet());
      AboutWindows()[dialog].cursor = LoadCursorA(ConfigModule(), kLinkCursor);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (!item || item->CtlID != kAboutPictureFrame) return FALSE;
      OnDrawItem(dialog, ui, item);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(dialog, ui, lparam);
      return TRUE;
    case WM_LBUTTONDOWN:
      OnMouseButton(dialog, ui, wparam);
      return TRUE;
    case WM_COMMAND:
      switch (LoWord(wparam)) {
        case kHelpButton:
          ShowHelp(dialog, ui, 1, PageId(ui));
          return TRUE;
        case kAboutPictureFrame:
        case kIgnoredCommand:
        // The sheet's own commands to its pages (store, show again) are no reason to close.
        case kStoreControlsCommand:
        case kRefreshPageCommand:
          return TRUE;
        default:
          ReleaseAboutState(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
      }
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui, PageId(ui));
    case WM_HELP:
      OnContextHelp(dialog, ui, PageId(ui), reinterpret_cast<const HELPINFO*>(lparam));
      return FALSE;
    case WM_DESTROY:
      ReleaseAboutState(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
