// The font-text queue: text drawn in a barcode font or a command font does not become a text
// element. Each drawn fragment waits here with its place; at set points of the page the
// fragments that belong together are joined, top to bottom and left to right, and sent as a
// barcode element (barcode fonts) or as the command font's prefix, text and suffix.
#pragma once

#include <cstdint>

#include "driver/core/device_state.h"

namespace pella::driver {

// The most bytes of one fragment, and of a joined text.
constexpr std::int32_t kFontTextPieceBytes = 1024;
constexpr std::int32_t kFontTextJoinedBytes = 2048;
// Rows the queue grows by.
constexpr std::int32_t kFontTextQueueStep = 10;
// The length of a fragment once it has been sent or joined into another.
constexpr std::int32_t kFontTextEmitted = -1;

// Join modes of barcode and command fonts.
enum FontTextJoinMode : std::int32_t {
  kJoinDefault = 0,   // barcode fonts: 3 for the two-dimensional symbologies, else 2
  kJoinSameLine = 2,  // fragments of the font on the same line
  kJoinAll = 3,       // every fragment of the font on the page
};

// One queued fragment.
struct FontTextPiece {
  std::int32_t font;     // 1-based index of the barcode or command font
  std::int32_t x, y;     // where the fragment was drawn, in dots
  std::int32_t x_exp;    // horizontal size of the drawn text
  std::int32_t y_exp;    // vertical size of the drawn text
  std::int32_t rot;      // rotation of the drawn text, quarter turns
  std::int32_t in_page;  // x, y are page coordinates (the only ones barcodes are placed by)
  std::int32_t length;   // text bytes; kFontTextEmitted once sent or joined
  std::int32_t phase;    // 0 with the page's elements, 1 before EndPage, 2 after it
  unsigned char text[kFontTextPieceBytes];
};

// The 40-byte barcode-font record of a font (1-based), null when the font is none or its
// barcode-font number lies outside the definition's barcode fonts.
const unsigned char* GetBarcodeFontRecord(DeviceState* state, std::int32_t font);
// The 528-byte command-font record of a font, null likewise.
const unsigned char* GetCommandFontRecord(DeviceState* state, std::int32_t font);

// Appends a fragment (growing the queue first). 1 when queued (an empty text is not kept);
// 0 when the text is longer than a fragment holds or the queue cannot grow: nothing is queued
// and nothing written past the rows.
int QueueFontText(DeviceState* state, std::int32_t font, std::int32_t x, std::int32_t y,
                  std::int32_t x_exp, std::int32_t y_exp, std::int32_t rot, std::int32_t in_page,
                  std::int32_t length, std::int32_t phase, const unsigned char* text);
// Queues text drawn in a barcode font (phase 0) or a command font (phase = the font's Location).
// 1 queued; 0 for a font that is neither, or a command font without its record; -1 when the
// text cannot be queued (longer than a fragment, or no memory) or when it holds a byte the
// barcode font's symbology cannot encode (the last error then ERROR_INVALID_DATA).
int QueuePseudoFontText(DeviceState* state, std::int32_t font, std::int32_t x, std::int32_t y,
                        std::int32_t x_exp, std::int32_t y_exp, std::int32_t rot,
                        std::int32_t in_page, const char* text, std::int32_t length);
// Makes room for one more row: 1, or 0 when the larger block cannot be had (the queue stays).
int GrowFontTextQueue(DeviceState* state);
// Frees the rows and empties the queue.
void FreeFontTextQueue(DeviceState* state);

// The pending fragment of the phase to send next: the smallest (y, x), the first queued on a
// tie; -1 when none is left.
std::int32_t FindNextFontTextPiece(DeviceState* state, std::int32_t phase);
// Joins the fragment at `row` with the pending fragments of its font that its join mode takes,
// in queue order, into output (kFontTextJoinedBytes), marking each emitted. Trailing spaces go
// (always for command fonts, for barcode fonts that ask). A fragment that would not fit whole
// stays pending and is sent as a text of its own. Returns the joined length; 0 for a font that
// is neither a barcode nor a command font.
std::int32_t GatherFontTextPieces(DeviceState* state, std::int32_t row, unsigned char* output);
// Sends a joined text with the place of the fragment at `row`: 1 when sent, 0 when the font is
// neither a barcode font nor a command font, -1 when its barcode was refused (text the
// symbology cannot encode, or a record the barcode code does not take).
int EmitQueuedFontText(DeviceState* state, std::int32_t row, const unsigned char* text,
                       std::int32_t length);
// Sends every pending fragment of the phase (0, 1 or 2); phase 2 then frees the queue. A
// barcode refused on the way marks the job's output failed, so the page is not reported
// printed without it.
void FlushFontTextQueue(DeviceState* state, int phase);

}  // namespace pella::driver
