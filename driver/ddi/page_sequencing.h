// Document and page sequencing: DrvStartDoc, DrvStartPage, DrvSendPage and DrvEndDoc
// (ddi_hooks.h) turned into the printer's job structure.
//
// Job:  DrvStartDoc ─> first output: EnsureDocumentStarted (StartDoc, StartDoc2, once) ─> pages
//       ─> DrvEndDoc: EndDocument (EndDoc, the job capture flushed).
// Page: DrvStartPage (white bitmap) ─> drawing queues elements or draws into the bitmap ─>
//       DrvSendPage runs the PageState machine from state 1 until it is 1 or 0 again:
//
//   state  what happens                                                        next
//   1      page start: ClearPrinter (once per page), StartPage                 0, 6 or 8
//          (page lower than MinVBlockSize: nothing at all is sent)             0
//          elements first: (AdvancedDlg 241: elements of passes 0 and 1)       8
//          otherwise: BeforeGraphic, the first band                            6
//   6      one band of the page bitmap to the raster pipeline; the next band   6
//          no band left (or printer memory exhausted): AfterGraphic;
//            elements first: page end                                          1
//            otherwise                                                         8
//   8      elements first: the queued elements, BeforeGraphic, first band     6
//          otherwise: page end over every pass (elements, EndPage, counters)   1
//   other  nothing to print                                                    0
//
// Passes: a printer that needs several passes per label (PassesRequired above 1) gets every
// element once per pass; passes are numbered from 0. The page-start user escapes go out on
// pass 0 and the page-end user escapes on the last pass, once each per page, and the page
// counters grow once per page.
#pragma once

#include <cstdint>

#include "driver/core/device_state.h"

namespace pella::driver {

// PageState values of this machine (the label application's pages add others).
enum PageStateValue : std::int32_t {
  kPageNothing = 0,
  kPageStart = 1,
  kPageBands = 6,
  kPageElements = 8,
};

// User escapes: eight free texts of the device mode, by number.
enum UserEscape : int {
  kEscapeDocumentStart = 1,       // esd: before StartDoc
  kEscapeDocumentEnd = 2,         // eed: after EndDoc
  kEscapePageStart = 3,           // esp: before StartPage
  kEscapePageEnd = 4,             // eep: after EndPage
  kEscapeAfterDocumentStart = 5,  // esa: after StartDoc2
  kEscapeBeforeDocumentEnd = 6,   // eea: before EndDoc
  kEscapeAfterPageStart = 7,      // ese: after StartPage
  kEscapeBeforePageEnd = 8,       // eee: before EndPage
};
// How a user escape's text is used.
enum UserEscapeMode : std::int16_t {
  kEscapeModeOff = 0,
  kEscapeModeFile = 1,      // the text names a file whose contents are sent
  kEscapeModeTemplate = 2,  // the text is a template, expanded and sent
  kEscapeModeText = 3,      // the text is sent as it is
};
constexpr int kUserEscapeTextBytes = 80;
constexpr int kUserEscapeExpansionBytes = 300;

// ---- The document ----
// Before any element output and at each page start: the capture, the document start (once per
// job) and the printer-memory reset (once per page).
void EnsureDocumentStarted(DeviceState* state);
// ClearPrinter with the free-memory estimate; empties the element queue and the object table.
void ClearPrinterMemory(DeviceState* state, std::int32_t reason);
// Printer memory is exhausted: the rest of the page's graphics become a text that says so, and
// the page goes on with its elements (PageState 8).
void ReportOutOfMemory(DeviceState* state);
// The document end; 1, or 0 in form mode.
int EndDocument(DeviceState* state);
// Sends user escape n: 1, or 0 for an unknown n or mode.
int SendUserEscape(DeviceState* state, int n);

// ---- The page ----
void BeginPage(DeviceState* state);
void EmitStartPage(DeviceState* state);
void FinishPage(DeviceState* state);
void FinishPagePass(DeviceState* state);
// One step of the PageState machine; copies the band rectangle out (rect may be null). Whether
// the job's output is still good.
bool NextBand(DeviceState* state, Rect* rect);
// Sends the queued elements of the current pass: graphics first, inverse areas last.
void FlushPageElements(DeviceState* state);
// The label application's variable definitions, when the job needs them.
void EmitVariableDefinitions(DeviceState* state);
// RFID element parameters from the job's RFID blocks.
void SetRfidParams(DeviceState* state);

// ---- Bands ----
// The band from row y to the page bottom: its width is PageWidth rounded up to a multiple of
// MinHBlockSize x HDPIRatio, its height PageHeight - y rounded up to a multiple of
// MinVBlockSize. A definition without block sizes (0 or less) bands in single dots. Returns
// the band's height.
std::int32_t SetBandRect(DeviceState* state, std::int32_t y);
// The next band starts at the current one's bottom; none (an empty band) past the page.
void AdvanceBand(DeviceState* state);
bool IsBandEmpty(const DeviceState* state);
// The band is the whole page.
void ResetPageRect(DeviceState* state);
void ResetPageArea(DeviceState* state);
// Pass 0 and the whole page.
void ResetPagePass(DeviceState* state);
// Nothing to print: PageState 0, an empty band.
void ClearPageState(DeviceState* state);
// Sends the bits of the current surface under the band; false (ERROR_INVALID_PARAMETER) when
// there is no surface or it has no rows.
bool SendCurrentBand(DeviceState* state);
// Widens the ink box over the whole current surface.
void UpdateInkBounds(DeviceState* state);
// Widens the box over every row of ink: rows `stride` bytes apart, each read over
// ((width + 15) / 16) * 2 bytes (never beyond the stride). A printer that takes one graphic per
// page gets all of the page's ink in that graphic, however far apart its rows lie.
void FindInkBoundingBox(const unsigned char* bits, std::int32_t stride, std::int32_t width,
                        std::int32_t rows, std::int32_t first_row, Rect* box);
// The ink of one row: the first byte that is not 0xFF (rounded down to an even index) in the
// low 16 bits, one past the last (rounded up to even) in the high 16 bits; 0 for a white row.
std::uint32_t RowInkExtent(const unsigned char* row, std::int32_t bytes);

// ---- Tests on the job ----
bool SendsElementsFirst(DeviceState* state);
bool IsNativeGraphicsMode4(DeviceState* state);
bool NeedsCapture(DeviceState* state);
bool SendsVariables(DeviceState* state);
bool IsFormMode(const DeviceState* state);
bool IsPageStoredInPrinter(DeviceState* state);

// Steps that do nothing yet: when the band size changes, after a page, inside a pass end.
void BandSizeHook(DeviceState* state);
void EndPageHook(DeviceState* state);
void PassEndHook(DeviceState* state);

}  // namespace pella::driver
