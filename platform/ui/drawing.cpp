// The drawing context of owner-drawn controls: nothing is painted, every operation is recorded
// as a line of text, and text metrics are fixed (7 x 13 units a character) so that layouts can
// be checked exactly. Also the pictures of resource packs, window positions on the screen, the
// cursor and the mouse the stand-in's user moves.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "ui_internal.h"
#include "win/standin.h"

namespace pella::platform::ui {

namespace {

constexpr LONG kCharWidth = 7;
constexpr LONG kCharHeight = 13;

struct DrawingContext {
  HWND window = nullptr;
  COLORREF background = 0xFFFFFF;
  COLORREF text_colour = 0;
  int background_mode = OPAQUE;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ bitmap = nullptr;  // memory contexts: the picture selected into it
  POINT position{};          // MoveToEx / LineTo
};

enum class ObjectKind { kPen, kBrush, kBitmap };
struct GdiObject {
  ObjectKind kind;
  int width;  // pens: the width; bitmaps: the picture's width
  COLORREF colour;
  int height = 0;  // bitmaps
  int id = 0;      // bitmaps: the resource id
};

std::map<HDC, DrawingContext>& Contexts() {
  static std::map<HDC, DrawingContext> contexts;
  return contexts;
}
std::map<HGDIOBJ, std::unique_ptr<GdiObject>>& Objects() {
  static std::map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
  return objects;
}
std::vector<std::string>& Drawing() {
  static std::vector<std::string> lines;
  return lines;
}

DrawingContext* FindContext(HDC dc) {
  auto it = Contexts().find(dc);
  return it == Contexts().end() ? nullptr : &it->second;
}

HDC NewContext(HWND window) {
  static ULONG_PTR next = 0x1000;
  HDC dc = reinterpret_cast<HDC>(++next);
  Contexts()[dc].window = window;
  return dc;
}

std::string Colour(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  return text;
}

std::string Rect(LONG left, LONG top, LONG right, LONG bottom) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom);
}

GdiObject* Object(HGDIOBJ handle) {
  auto it = Objects().find(handle);
  return it == Objects().end() ? nullptr : it->second.get();
}

// Replaces one setting of a drawing context and gives back the one it had, or `failed` when the
// context is unknown.
template <typename T>
T ReplaceSetting(HDC dc, T DrawingContext::*setting, T value, T failed) {
  DrawingContext* context = FindContext(dc);
  if (!context) return failed;
  T old = context->*setting;
  context->*setting = value;
  return old;
}

HGDIOBJ NewObject(ObjectKind kind, int width, COLORREF colour) {
  auto object = std::make_unique<GdiObject>(GdiObject{kind, width, colour});
  HGDIOBJ handle = object.get();
  Objects()[handle] = std::move(object);
  return handle;
}

bool IsOwnerDrawnButton(const Window* w) {
  return w && w->class_name == "Button" && (w->style & 0xF) == BS_OWNERDRAW;
}

}  // namespace

void RecordDrawing(std::string line) {
  Drawing().push_back(std::move(line));
}

// An owner-drawn button drawn whole by its parent, on a context that lives for the message.
void DrawOwnerDrawnControl(HWND control) {
  Window* w = Find(control);
  if (!IsOwnerDrawnButton(w) || !Find(w->parent)) return;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(w->id);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState =
      (GetFocus() == control ? UINT{ODS_FOCUS} : 0u) | (w->enabled ? 0u : UINT{ODS_DISABLED});
  item.hwndItem = control;
  item.hDC = NewContext(control);
  GetClientRect(control, &item.rcItem);
  SendMessageW(w->parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID),
               reinterpret_cast<LPARAM>(&item));
  Contexts().erase(item.hDC);
}

}  // namespace pella::platform::ui

using namespace pella::platform::ui;

extern "C" {

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!Find(window)) return nullptr;
  HDC dc = NewContext(window);
  if (paint) {
    paint->hdc = dc;
    paint->fErase = FALSE;
    GetClientRect(window, &paint->rcPaint);
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  Contexts().erase(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND window) {
  return Find(window) || !window ? NewContext(window) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
  return Contexts().erase(dc) ? 1 : 0;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  Window* w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  Window* w = Find(window);
  if (!w || width < 0 || height < 0) return FALSE;
  w->rect = {x, y, x + width, y + height};
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DrawingContext* context = FindContext(dc);
  if (!context) return nullptr;
  GdiObject* found = Object(object);
  HGDIOBJ* slot = &context->font;
  if (found)
    slot = found->kind == ObjectKind::kPen     ? &context->pen
           : found->kind == ObjectKind::kBrush ? &context->brush
                                               : &context->bitmap;
  HGDIOBJ old = *slot;
  *slot = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  return Objects().erase(object) ? TRUE : FALSE;
}

HPEN CreatePen(int, int width, COLORREF colour) {
  return NewObject(ObjectKind::kPen, width, colour);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return NewObject(ObjectKind::kBrush, 0, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return ReplaceSetting<COLORREF>(dc, &DrawingContext::background, colour, 0xFFFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  return ReplaceSetting(dc, &DrawingContext::background_mode, mode, 0);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return ReplaceSetting<COLORREF>(dc, &DrawingContext::text_colour, colour, 0xFFFFFFFF);
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_BTNFACE:
      return 0xF0F0F0;
    case COLOR_BTNSHADOW:
      return 0xA0A0A0;
    case COLOR_BTNHIGHLIGHT:
      return 0xFFFFFF;
    default:
      return 0;
  }
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR, int length, SIZE* size) {
  if (!FindContext(dc) || !size || length < 0) return FALSE;
  *size = {kCharWidth * length, kCharHeight};
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR, int length, SIZE* size) {
  return GetTextExtentPoint32W(dc, nullptr, length, size);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                 const int*) {
  DrawingContext* context = FindContext(dc);
  if (!context) return FALSE;
  if ((options & ETO_OPAQUE) && rect)
    RecordDrawing("fill " + Rect(rect->left, rect->top, rect->right, rect->bottom) + " " +
                  Colour(context->background));
  if (text && length > 0)
    RecordDrawing("text " + std::to_string(x) + "," + std::to_string(y) + " \"" +
                  pella::platform::WideToUtf8(std::u16string(text, length).c_str()) + "\"");
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DrawingContext* context = FindContext(dc);
  if (!context) return FALSE;
  GdiObject* pen = Object(context->pen);
  GdiObject* brush = Object(context->brush);
  RecordDrawing("rectangle " + Rect(left, top, right, bottom) + " pen=" +
                std::to_string(pen ? pen->width : 1) + " " + Colour(pen ? pen->colour : 0) +
                " brush=" + Colour(brush ? brush->colour : 0xFFFFFF));
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  Window* w = Find(window);
  if (!w) return FALSE;
  if (IsOwnerDrawnButton(w)) RecordDrawing("invalidate " + std::to_string(w->id));
  DrawOwnerDrawnControl(window);
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IsIntResource(name)) return nullptr;
  return const_cast<WCHAR*>(name);
}

}  // extern "C"

namespace {

POINT g_cursor_position{};
HCURSOR g_cursor = const_cast<WCHAR*>(IDC_ARROW);  // the one set last
int g_cursor_token;          // its address is the handle of every cursor loaded from a module

// The window's top-left corner on the screen: its position moved by its parents'.
POINT ScreenOrigin(HWND window) {
  POINT origin{};
  for (Window* w = Find(window); w; w = Find(w->parent)) {
    origin.x += w->rect.left;
    origin.y += w->rect.top;
  }
  return origin;
}

// The bitmap selected into a memory context.
GdiObject* SelectedBitmap(HDC dc) {
  DrawingContext* context = FindContext(dc);
  GdiObject* bitmap = context ? Object(context->bitmap) : nullptr;
  return bitmap && bitmap->kind == ObjectKind::kBitmap ? bitmap : nullptr;
}

bool RecordBitmap(HDC target, int x, int y, int width, int height, HDC source) {
  GdiObject* bitmap = SelectedBitmap(source);
  if (!FindContext(target) || !bitmap) return false;
  RecordDrawing("bitmap " + std::to_string(bitmap->id) + " " + Rect(x, y, x + width, y + height) +
                " from " + std::to_string(bitmap->width) + "," + std::to_string(bitmap->height));
  return true;
}

bool SendMouse(HWND dialog, UINT message, int x, int y, WPARAM keys) {
  if (!Find(dialog) || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  POINT origin = ScreenOrigin(dialog);
  g_cursor_position = {origin.x + x, origin.y + y};
  SendMessageW(dialog, message, keys,
               static_cast<LPARAM>(MakeWParam(static_cast<WORD>(x), static_cast<WORD>(y))));
  return true;
}

}  // namespace

extern "C" {

BOOL GetWindowRect(HWND window, RECT* rect) {
  Window* w = Find(window);
  if (!w || !rect) return FALSE;
  POINT origin = ScreenOrigin(window);
  *rect = {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
           origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

int GetSystemMetrics(int index) {
  constexpr int kScreenWidth = 1024, kScreenHeight = 768;
  return index == SM_CXSCREEN ? kScreenWidth : index == SM_CYSCREEN ? kScreenHeight : 0;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if ((from && !Find(from)) || (to && !Find(to)) || (count && !points)) return 0;
  POINT a = from ? ScreenOrigin(from) : POINT{};
  POINT b = to ? ScreenOrigin(to) : POINT{};
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MakeWParam(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HGDIOBJ LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  SIZE size{};
  if (!name || !IsIntResource(name)) return nullptr;
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  if (!FindBitmapSize(instance, id, &size)) return nullptr;
  HGDIOBJ handle = NewObject(ObjectKind::kBitmap, static_cast<int>(size.cx), 0);
  Object(handle)->height = static_cast<int>(size.cy);
  Object(handle)->id = id;
  return handle;
}

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  GdiObject* found = Object(object);
  if (!found || found->kind != ObjectKind::kBitmap) return 0;
  if (!buffer) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bitmap{};
  bitmap.bmWidth = found->width;
  bitmap.bmHeight = found->height;
  bitmap.bmPlanes = 1;
  bitmap.bmBitsPixel = 24;
  bitmap.bmWidthBytes = (found->width * 3 + 3) / 4 * 4;
  *static_cast<BITMAP*>(buffer) = bitmap;
  return sizeof(BITMAP);
}

HDC CreateCompatibleDC(HDC) {
  return NewContext(nullptr);
}

BOOL DeleteDC(HDC dc) {
  return Contexts().erase(dc) ? TRUE : FALSE;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int, int, DWORD) {
  return RecordBitmap(target, x, y, width, height, source) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int, int, int, int,
                DWORD) {
  return RecordBitmap(target, x, y, width, height, source) ? TRUE : FALSE;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int, int, int, int, const void* bits,
                  const BITMAPINFO* info, UINT, DWORD) {
  if (!FindContext(dc) || !bits || !info) return 0;
  RecordDrawing("dib " + std::to_string(info->bmiHeader.biWidth) + "," +
                std::to_string(info->bmiHeader.biHeight) + " to " +
                Rect(x, y, x + width, y + height));
  return height;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  DrawingContext* context = FindContext(dc);
  if (!context) return FALSE;
  if (old) *old = context->position;
  context->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DrawingContext* context = FindContext(dc);
  if (!context) return FALSE;
  RecordDrawing("line " + Rect(context->position.x, context->position.y, x, y));
  context->position = {x, y};
  return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  DrawingContext* context = FindContext(dc);
  if (!context || !text || !rect) return 0;
  std::string ansi =
      length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
  RecordDrawing("drawtext " + Rect(rect->left, rect->top, rect->right, rect->bottom) +
                " format=" + std::to_string(format) + " " + Colour(context->text_colour) + " \"" +
                pella::platform::AnsiToUtf8(ansi.c_str()) + "\"");
  return kCharHeight;
}

COLORREF GetTextColor(HDC dc) {
  DrawingContext* context = FindContext(dc);
  return context ? context->text_colour : 0xFFFFFFFF;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!instance && name && IsIntResource(reinterpret_cast<LPCWSTR>(name)))
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(name));  // the system's cursor
  return name ? &g_cursor_token : nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) {
  return cursor == &g_cursor_token ? TRUE : FALSE;
}

// Recorded as a "cursor" event: "wait", "arrow" or "other".
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  pella::platform::UiEvent event;
  event.kind = "cursor";
  event.text = cursor == IDC_WAIT ? "wait" : cursor == IDC_ARROW ? "arrow" : "other";
  Record(event);
  return old;
}

HCURSOR GetCursor() {
  return g_cursor;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = g_cursor_position;
  return TRUE;
}

}  // extern "C"

namespace pella::platform::ui {

void ResetCursor() {
  g_cursor = const_cast<WCHAR*>(IDC_ARROW);
  g_cursor_position = {};
}

}  // namespace pella::platform::ui

namespace pella::platform {

void PaintDialog(HWND dialog) {
  Window* w = Find(dialog);
  if (!w) return;
  const std::vector<HWND> children = w->children;
  for (HWND child : children)
    if (Window* c = Find(child); c && c->visible) DrawOwnerDrawnControl(child);
}

bool UserMoveMouse(HWND dialog, int x, int y) {
  return SendMouse(dialog, WM_MOUSEMOVE, x, y, 0);
}

bool UserPressMouse(HWND dialog, int x, int y, WPARAM keys) {
  return SendMouse(dialog, WM_LBUTTONDOWN, x, y, keys);
}

std::vector<std::string> TakeDrawingRecord() {
  std::vector<std::string> lines;
  lines.swap(ui::Drawing());
  return lines;
}

}  // namespace pella::platform
