// The user-interface services of the stand-in platform, as the configuration library calls them:
// windows and dialogs with their controls, messages, resources of language libraries, property
// sheets of the common property-sheet library, a drawing context for owner-drawn controls,
// message boxes, HTML Help, common dialogs and program launches. Declared here from what that
// library uses; only the fields, flags and functions it needs exist.
//
// Nothing is shown: windows are records of a headless dialog manager (win/ui_standin.h says how
// a host or a test plays the user). Handles are integers checked by generation: a call on a
// window that is missing or destroyed does nothing and returns 0.
#pragma once

#include <cstdint>

#include "win/base.h"

using HWND = struct HWND__*;
using HDC = struct HDC__*;
using HGDIOBJ = void*;
using HFONT = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HICON = void*;
using HCURSOR = void*;
using HPROPSHEETPAGE = void*;
using COLORREF = DWORD;  // 0x00BBGGRR
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lparam);

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};

constexpr WORD LoWord(UINT_PTR value) {
  return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HiWord(UINT_PTR value) {
  return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MakeWParam(WORD low, WORD high) {
  return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
// A resource named by number, as templates are.
inline LPCWSTR MakeIntResourceW(WORD id) {
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IsIntResource(LPCWSTR name) {
  return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

// ---- Messages ----
enum : UINT {
  WM_DESTROY = 0x0002,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031,
  WM_DRAWITEM = 0x002B,
  WM_NOTIFY = 0x004E,
  WM_CHAR = 0x0102,  // a typed character (wparam) for the control that has the focus
  WM_HELP = 0x0053,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_UPDATEUISTATE = 0x0128,
  WM_COPY = 0x0301,  // an edit puts its selected text on the clipboard
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_USER = 0x0400,
  SC_CLOSE = 0xF060,  // WM_SYSCOMMAND: the window's close box
  // Buttons.
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  // Edits.
  EM_SETSEL = 0x00B1,  // selects characters wparam up to lparam (-1: to the end)
  EM_LIMITTEXT = 0x00C5,
  // Combo boxes.
  CB_LIMITTEXT = 0x0141,
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETCURSEL = 0x0147,
  CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
  CB_SETCURSEL = 0x014E,
  CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151,
  // List boxes.
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185,  // multiple-selection lists: wparam select flag, lparam item (-1 all)
  LB_GETSEL = 0x0187,  // multiple-selection lists: > 0 when item wparam is selected
  LB_SETCURSEL = 0x0186,
  LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A,
  // Scroll bars and up-down controls.
  SBM_SETPOS = 0x00E0,
  SBM_GETPOS = 0x00E1,
  SBM_SETRANGE = 0x00E2,
  SBM_GETRANGE = 0x00E3,
  // Property sheets.
  PSM_CHANGED = WM_USER + 104,
  PSM_UNCHANGED = WM_USER + 109,
};

// Notification codes in the high word of WM_COMMAND's wparam.
enum : WORD {
  BN_CLICKED = 0,
  CBN_SELCHANGE = 1,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
};

// Command ids of the standard buttons.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Check states.
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT LB_ERR = -1;

// Window styles: the low word is the control's own (BS_GROUPBOX 7 for a group box).
enum : DWORD {
  BS_PUSHBUTTON = 0x0000,
  BS_CHECKBOX = 0x0002,
  BS_AUTOCHECKBOX = 0x0003,
  BS_RADIOBUTTON = 0x0004,
  BS_GROUPBOX = 0x0007,
  BS_AUTORADIOBUTTON = 0x0009,
  BS_OWNERDRAW = 0x000B,
  BS_CENTER = 0x0300,
  ES_NUMBER = 0x2000,  // an edit that takes only digits from the keyboard
  LBS_MULTIPLESEL = 0x0008,  // a click toggles an item of a list box
  WS_GROUP = 0x00020000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CHILD = 0x40000000,
};

// Window slots (GetWindowLongPtrW / SetWindowLongPtrW). Dialog slots hold pointer-sized values.
enum : int {
  GWLP_WNDPROC = -4,
  GWLP_ID = -12,
  GWL_STYLE = -16,
  DWLP_MSGRESULT = 0,
  DWLP_DLGPROC = 1,
  DWLP_USER = 2,
};

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

// ---- Notifications (WM_NOTIFY) ----
struct NMHDR {
  HWND hwndFrom;  // the window that sends it (the property sheet for page notifications)
  UINT_PTR idFrom;
  UINT code;  // PSN_* below, as an unsigned value of the negative code
};
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE when the sheet closes (OK), FALSE for Apply
};
enum : UINT {
  PSN_SETACTIVE = static_cast<UINT>(-200),
  PSN_KILLACTIVE = static_cast<UINT>(-201),
  PSN_APPLY = static_cast<UINT>(-202),
  PSN_RESET = static_cast<UINT>(-203),
  PSN_HELP = static_cast<UINT>(-205),
  PSN_QUERYCANCEL = static_cast<UINT>(-209),
};
constexpr LONG PSNRET_NOERROR = 0;
constexpr LONG PSNRET_INVALID = 1;

// WM_HELP's record.
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;  // the control the help is asked for
  HANDLE hItemHandle;
  DWORD dwContextId;
  POINT MousePos;
};

// The system's cursors (LoadCursorW with a null instance).
inline const LPCWSTR IDC_ARROW = MakeIntResourceW(32512);
inline const LPCWSTR IDC_WAIT = MakeIntResourceW(32514);

extern "C" {

// ---- Windows and dialogs ----
// Dialogs are made from the templates of a module's resources (a language resource library or
// a module given resources by the stand-in); the template is named by number.
PELLA_PLATFORM_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent,
                                           DLGPROC procedure, LPARAM init_param);
// Runs a modal dialog: it is made, gets WM_INITDIALOG, then the script registered for its
// template plays the user (win/ui_standin.h); a dialog nobody ends is cancelled (IDCANCEL).
// -1 when the template cannot be found.
PELLA_PLATFORM_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent,
                                           DLGPROC procedure, LPARAM init_param);
PELLA_PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
PELLA_PLATFORM_API BOOL DestroyWindow(HWND window);
PELLA_PLATFORM_API BOOL IsWindow(HWND window);
PELLA_PLATFORM_API HWND GetParent(HWND window);
PELLA_PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
PELLA_PLATFORM_API int GetDlgCtrlID(HWND window);
PELLA_PLATFORM_API int GetClassNameA(HWND window, LPSTR buffer, int size);
PELLA_PLATFORM_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lparam);

PELLA_PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
PELLA_PLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam,
                                               LPARAM lparam);
// Queues the message; it is delivered when the stand-in drains the queue.
PELLA_PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
PELLA_PLATFORM_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message,
                                           WPARAM wparam, LPARAM lparam);
PELLA_PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

PELLA_PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
PELLA_PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// Texts. Setting an edit's text sends EN_CHANGE to its parent, as Windows does.
PELLA_PLATFORM_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
PELLA_PLATFORM_API BOOL SetWindowTextA(HWND window, LPCSTR text);
PELLA_PLATFORM_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
PELLA_PLATFORM_API int GetWindowTextA(HWND window, LPSTR buffer, int size);
PELLA_PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PELLA_PLATFORM_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
PELLA_PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
PELLA_PLATFORM_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
PELLA_PLATFORM_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
PELLA_PLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);

// Check boxes (no notification is sent for a state set by the program).
PELLA_PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT state);
PELLA_PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);

// State.
PELLA_PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PELLA_PLATFORM_API BOOL IsWindowEnabled(HWND window);
PELLA_PLATFORM_API BOOL ShowWindow(HWND window, int command);
PELLA_PLATFORM_API BOOL IsWindowVisible(HWND window);
// Moving the focus away from an edit sends it EN_KILLFOCUS; the edit that gets it EN_SETFOCUS.
PELLA_PLATFORM_API HWND SetFocus(HWND window);
PELLA_PLATFORM_API HWND GetFocus();

// Scroll bars and up-down controls (no notification for a position set by the program).
PELLA_PLATFORM_API int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
PELLA_PLATFORM_API int GetScrollPos(HWND window, int bar);
PELLA_PLATFORM_API BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
PELLA_PLATFORM_API BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
constexpr int SB_CTL = 2;

// ---- Drawing (recorded; win/ui_standin.h reads the record) ----
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
enum : int {
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { PS_SOLID = 0 };
constexpr UINT ETO_OPAQUE = 0x0002;
PELLA_PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
PELLA_PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
PELLA_PLATFORM_API HDC GetDC(HWND window);
PELLA_PLATFORM_API int ReleaseDC(HWND window, HDC dc);
PELLA_PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
// Places a window at x, y (in its parent) with that width and height.
PELLA_PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
PELLA_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
PELLA_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
PELLA_PLATFORM_API HPEN CreatePen(int style, int width, COLORREF colour);
PELLA_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
PELLA_PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF colour);
PELLA_PLATFORM_API int SetBkMode(HDC dc, int mode);
PELLA_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
PELLA_PLATFORM_API DWORD GetSysColor(int index);
// Every character is 7 units wide and 13 high in every font: layouts can be checked exactly.
PELLA_PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
PELLA_PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
PELLA_PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect,
                                    LPCWSTR text, UINT length, const int* widths);
PELLA_PLATFORM_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
PELLA_PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Marks the window for repainting. The stand-in has no paint cycle: an owner-drawn button is
// repainted at once (its parent gets WM_DRAWITEM), other windows need nothing.
PELLA_PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// WM_DRAWITEM's record (lParam) for an owner-drawn control (BS_OWNERDRAW).
struct DRAWITEMSTRUCT {
  UINT CtlType;  // ODT_BUTTON
  UINT CtlID;    // the control's id (also wParam)
  UINT itemID;
  UINT itemAction;  // ODA_*
  UINT itemState;   // ODS_*
  HWND hwndItem;
  HDC hDC;      // valid only while the message is handled
  RECT rcItem;  // the control's client rectangle
  ULONG_PTR itemData;
};
enum : UINT { ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004 };
enum : UINT { ODS_SELECTED = 0x0001, ODS_DISABLED = 0x0004, ODS_FOCUS = 0x0010 };

// ---- Cursors (recorded; win/ui_standin.h reads the record) ----
// LoadCursorW(null, IDC_WAIT) and IDC_ARROW: the system's cursors by number.
PELLA_PLATFORM_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// The cursor shown from now on; the one shown before.
PELLA_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);

// ---- Resources of modules (language resource libraries) ----
// The string of that id from the module's string table; the characters copied (at most
// size - 1, then a NUL), 0 when the module has no such string.
PELLA_PLATFORM_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
PELLA_PLATFORM_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// ---- Message boxes ----
enum : UINT {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_ICONERROR = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONWARNING = 0x0030,
  MB_ICONINFORMATION = 0x0040,
};
// Recorded, never shown; the answer is the one the stand-in was given (IDOK unless set).
PELLA_PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
PELLA_PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- HTML Help (reached through LoadLibraryA("hhctrl.ocx") and GetProcAddress "HtmlHelpA") ----
enum : UINT {
  HH_DISPLAY_TOPIC = 0x0000,
  HH_HELP_CONTEXT = 0x000F,
  HH_CLOSE_ALL = 0x0012,
};
using HtmlHelpAProc = HWND (*)(HWND caller, LPCSTR file, UINT command, ULONG_PTR data);

// ---- Common dialogs (recorded; the answer is the one the stand-in was given) ----
enum : DWORD {
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_HIDEREADONLY = 0x00000004,
  OFN_NOCHANGEDIR = 0x00000008,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_EXPLORER = 0x00080000,
};
struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCSTR lpstrFilter;
  LPSTR lpstrFile;  // in: initial name; out: the chosen path
  DWORD nMaxFile;   // characters lpstrFile holds
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  LPCSTR lpstrDefExt;
};
PELLA_PLATFORM_API BOOL GetOpenFileNameA(OPENFILENAMEA* request);
PELLA_PLATFORM_API BOOL GetSaveFileNameA(OPENFILENAMEA* request);
struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  COLORREF rgbResult;  // in: initial colour; out: the chosen one
  COLORREF* lpCustColors;
  DWORD Flags;
};
PELLA_PLATFORM_API BOOL ChooseColorW(CHOOSECOLORW* request);

// ---- Program launches (recorded, never executed) ----
PELLA_PLATFORM_API HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file,
                                           LPCSTR parameters, LPCSTR directory, int show);
// Starts a program with its arguments one by one: each reaches the program as it is, no shell
// or command line is made of them. The working folder may be null. TRUE when it started.
PELLA_PLATFORM_API BOOL LaunchProgramW(LPCWSTR program, const LPCWSTR* arguments, int count,
                                       LPCWSTR directory);

// ---- Property sheets of the common property-sheet library ----
// A page as the configuration library describes it.
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;  // PSP_HASHELP
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;  // the template, by number
  HICON hIcon;
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;  // handed to the page at WM_INITDIALOG through a pointer to this record
  void* pfnCallback;
  UINT* pcRefParent;
};
constexpr DWORD PSP_HASHELP = 0x00000020;

// The callback a sheet function is given to add pages and report.
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE sheet, WORD function, LPARAM lparam1, LPARAM lparam2);
enum : WORD {
  CPSFUNC_ADD_HPROPSHEETPAGE = 0,
  CPSFUNC_ADD_PROPSHEETPAGEW = 1,
  CPSFUNC_SET_HSTARTPAGE = 7,
  CPSFUNC_SET_RESULT = 9,
};
enum : LONG_PTR { CPSUI_CANCEL = 0, CPSUI_OK = 1 };

// What a sheet function (the driver's DrvDocumentPropertySheets and DrvDevicePropertySheets) is
// called with.
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;  // PROPSHEETUI_REASON_*
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;   // the DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER
  ULONG_PTR UserData;  // the sheet function's own
  ULONG_PTR Result;
};
enum : WORD {
  PROPSHEETUI_REASON_INIT = 0,
  PROPSHEETUI_REASON_GET_INFO_HEADER = 1,
  PROPSHEETUI_REASON_DESTROY = 2,
  PROPSHEETUI_REASON_SET_RESULT = 3,
};
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPCWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;
};
enum : WORD { PSUIHDRF_NOAPPLYNOW = 0x0002, PSUIHDRF_PROPTITLE = 0x0004 };
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;  // the page handle given with CPSFUNC_SET_RESULT
  LRESULT Result;     // CPSUI_OK or CPSUI_CANCEL
};
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lparam);

}  // extern "C"

// ---- Owner-drawn controls, pictures, the cursor and the mouse ----
// The key state that WM_MOUSEMOVE and WM_LBUTTONDOWN carry in wparam; the mouse position in the
// client area is in lparam (x low word, y high word).
enum : WPARAM { MK_SHIFT = 0x0004, MK_CONTROL = 0x0008 };
// A picture's size (GetObjectW of a bitmap).
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};
// The header of a device-independent bitmap in memory.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr UINT DIB_RGB_COLORS = 0;
// DrawTextA formats.
enum : UINT { DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_SINGLELINE = 0x0020 };

extern "C" {

// The window's rectangle on the screen: a control's position from its template, moved by its
// parents' positions (a dialog stands at the screen's origin unless moved).
PELLA_PLATFORM_API BOOL GetWindowRect(HWND window, RECT* rect);
// The screen's size: SM_CXSCREEN and SM_CYSCREEN (a fixed 1024 x 768 screen); 0 for others.
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
PELLA_PLATFORM_API int GetSystemMetrics(int index);
// Maps points from one window's client area to another's (null: the screen).
PELLA_PLATFORM_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

// Pictures: the bitmaps of a module's resources, drawn through a memory drawing context.
// Recorded on the target context as
//   bitmap ID L,T,R,B from W,H            BitBlt or StretchBlt of resource bitmap ID
//   dib W,H to L,T,R,B                    StretchDIBits of a W x H image
PELLA_PLATFORM_API HGDIOBJ LoadBitmapW(HINSTANCE instance, LPCWSTR name);
PELLA_PLATFORM_API int GetObjectW(HGDIOBJ object, int size, void* buffer);
PELLA_PLATFORM_API HDC CreateCompatibleDC(HDC dc);
PELLA_PLATFORM_API BOOL DeleteDC(HDC dc);
PELLA_PLATFORM_API BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source,
                               int source_x, int source_y, DWORD operation);
PELLA_PLATFORM_API BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source,
                                   int source_x, int source_y, int source_width,
                                   int source_height, DWORD operation);
PELLA_PLATFORM_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x,
                                     int source_y, int source_width, int source_height,
                                     const void* bits, const BITMAPINFO* info, UINT usage,
                                     DWORD operation);
// Lines (recorded as "line X1,Y1,X2,Y2").
PELLA_PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
PELLA_PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
// Text in a rectangle (recorded as "drawtext L,T,R,B format=F #RRGGBB "TEXT"").
PELLA_PLATFORM_API int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
PELLA_PLATFORM_API COLORREF GetTextColor(HDC dc);

// The cursor: loading gives a handle for any name (the system's cursor for a number without a
// module); the one set last (SetCursor) is the current cursor.
PELLA_PLATFORM_API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
PELLA_PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
PELLA_PLATFORM_API HCURSOR GetCursor();
// Where the mouse is on the screen (the stand-in's user moves it, win/ui_standin.h).
PELLA_PLATFORM_API BOOL GetCursorPos(POINT* point);

}  // extern "C"
