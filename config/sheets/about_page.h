// The About page: the last page of both sheets when the definition names an About template, and
// a modal dialog from the main page. It shows a picture, the version line with the build, a
// title naming the printer, and the maker's texts and two web links drawn onto the picture; a
// definition's own About record (from its settings-override file) may replace picture, texts and
// link. Also the picture drawer the dithering page's preview shares.
#pragma once

#include <cstdint>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kAboutTemplate = 300;   // the library's own copy of the About template
constexpr int kAboutPicture = 10101;  // the library's own About picture
constexpr int kVersionString = 158;   // the library's own version line ("Version 4.6.35")
constexpr int kVersionChars = 32;
constexpr int kMostTitleChars = 32;

// Controls of the About templates.
enum AboutControl : int {
  kVersionText = 101,
  kRevisionText = 102,
  kTitleText = 103,
  kInfoLink1 = 108,
  kWhiteTextMarker = 109,  // present: the texts are drawn in white
  kPrinterTitleText = 110,
  kRightAlignedText2 = 111,
  kInfoLink2 = 112,
  kAboutPictureFrame = 121,
};

// Whether the About runs inside a property sheet (1) or as a modal dialog (0); process-wide.
void SetAboutInSheet(int inside);
int IsAboutInSheet();

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The About as a modal dialog from the main page (template AboutDlg), marked as outside the
// sheet while it is shown.
INT_PTR ShowAboutDialog(HWND parent, UiData* ui);

// The version line: `base` (at most 32 characters; its ninth character lowered by 2 when above
// '3' on the builds of family 323), then " " + `edition` when not empty, then " (Build " +
// `build` + ")" or " (Development)". The line's length.
int FormatVersionLine(const char* base, std::int32_t family, const char* edition, const char* build,
                      char* line, int size);

void ShowPrinterTitle(HWND dialog, int page_id, const UiData* ui);
void DrawInfoTexts(HWND dialog, int frame, HDC dc, int first_centred, int last_centred,
                   int right_aligned1, int link1, int right_aligned2, int link2);
void DrawControlText(HWND dialog, int control, HWND frame, HDC dc, UINT format, COLORREF colour);
// Draws bitmap `id` of the library's own resources into the rectangle: stretched to the largest
// size that keeps its proportions (scale), else at its own size centred but not left of or above
// the rectangle. The bitmap is loaded into the cache when it is empty; with `remove` it is
// deleted after drawing.
void DrawBitmap(HDC dc, int left, int top, int right, int bottom, int id, HGDIOBJ* cache,
                bool scale, bool remove);
void DrawCustomAbout(const UiData* ui, HWND dialog, const DRAWITEMSTRUCT* item);
int DrawTextInColor(HDC dc, const char* text, RECT* rect, UINT format, COLORREF colour);
// TRUE (and the cursor set) when the mouse, at a client point of the dialog (x low, y high
// word) or on the screen for -1, is over the control.
BOOL SetCursorOverControl(HWND dialog, int frame, int control, LPARAM position, HCURSOR cursor);
// Opens the link of the control under the mouse (the record's target when the definition has
// one, else the control's text): TRUE when a link was opened. Only http, https and mailto
// targets are opened.
BOOL OpenAboutLink(const UiData* ui, HWND dialog, int control, HCURSOR cursor);
bool IsOpenableLink(const char* target);
bool HasInfoLink(const UiData* ui);
const char* GetInfoLinkTarget(const UiData* ui);

}  // namespace pella::config
