// Text elements: one run of text in a resident or memory-card printer font becomes the printer's
// text command (templates Text and Text2, TextRFID or MCText, or RecallElement into a stored
// form). The text is placed, mapped through the font's code page or a date/time picture,
// escaped for the printer family in a buffer of the driver's own and queued.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/device_state.h"
#include "driver/elements/element_placement.h"

namespace pella {
struct FontRecord;
}

namespace pella::driver {

// The work buffer of a text element: nine bytes per character and one, at most this many.
constexpr std::int32_t kTextWorkBufferLimit = 32000;

// What AddTextElement did with a text.
enum TextElementResult : std::int32_t {
  kTextRefused = -1,  // the text cannot be sent whole: it does not fit once escaped, or its
                      // command cannot be made (too long for it, or no memory)
  kTextDropped = 0,   // nothing to send: no font, no place, an empty text
  kTextQueued = 1,    // queued (or written into the stored form)
};

// A text element. x, y, width, height are page coordinates when page_coordinates is 1 (else the
// printer's); font_index is 1-based; x_exp and y_exp are magnifications, or dots for scalable
// fonts (0 counts as 1); rotation 0..3; attributes: bit 15 right-aligned, bit 14 centred,
// bit 10 keeps the code-page flag off. The text is read, never written. A text longer than the
// work buffer is cut at a character boundary. The caller has started the document.
std::int32_t AddTextElement(DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t font_index, std::int32_t x_exp,
                            std::int32_t y_exp, std::int32_t pitch, std::int32_t rotation,
                            const char* text, std::int32_t length, std::int32_t page_coordinates,
                            std::int32_t attributes, std::int32_t scale, std::int32_t line_count);

// The pass-through-marker text mode is on for printer families 201, 203, 231 and 508
// (AdvancedDlg) with Switch7 set: text between a start and an end marker is a raw printer
// command.
bool IsPassThroughEnabled(DeviceState* state);

// The two markers of the mode: the four bytes of Switch8 (start) and Switch9 (end), most
// significant first, each ending at its first zero byte (so a marker has 0 to 4 bytes).
struct PassThroughMarkers {
  char start[5];
  char end[5];
};
PassThroughMarkers GetPassThroughMarkers(DeviceState* state);

// The printer bytes of a marked command: text that begins with the start marker and whose first
// end marker after it ends the text. The content between them goes out as it is, except that
// "_" and two hex digits (0-9, A-F) become that byte; content without such an escape gets a
// line feed unless it ends with one. False (out untouched) for any other text; out holds at
// most length + 1 bytes.
bool DecodePassThroughCommand(const PassThroughMarkers& markers, const char* text,
                              std::int32_t length, std::vector<char>* out);

// Index of the first variable row with the id; -1 for a negative id or none.
std::int32_t FindVariableRecord(const DeviceState* state, std::int32_t id);
// The row at the index has a value to print: its declared prefix or suffix, or its current
// value (string slot 1), is not empty. False for an index outside the table.
bool VariableHasValue(const DeviceState* state, std::int32_t index);
// The text begins with an export tag: ESC ESC "#" (3 bytes or more) or "*" ESC ESC "#" (4 or
// more).
bool StartsWithExportTag(const char* text, std::int32_t length);
// Writes the element into the stored form the job prints into: Flag = flag, CharNum = the
// recall counter, the template RecallElement at once; the counter advances. 0 when the command
// could not be made.
int QueueRecallElement(DeviceState* state, std::int32_t flag);
// DateTimeOffsetNum of the element: -1 without a variable or without offsets; else the number
// of its variable's date/time offsets, given the next free number when it has none yet. Left
// unset when the variable has no row.
void NumberDateTimeOffsets(DeviceState* state);
// The text of a variable-bound element: the bound variable's current value when it has one
// (and the text is no export tag), or for an expression variable (kind 321) the printer's field
// text of families 203 and 209 (on 203 built from string slots first_slot, 4 and 3: 2 for text,
// 0 for barcodes). *expression tells the latter (the text is not escaped then), *flag gets
// 0x1000000 for an expression on families 203, 209 and 502. False (the element's own text
// stays) when neither applies. *refused tells an expression whose literals the language cannot
// carry: the element must be refused.
bool BoundVariableText(DeviceState* state, const char* text, std::int32_t length, int first_slot,
                       std::string* value, bool* expression, std::int32_t* flag, bool* refused);
// QueueRecallElement is where the job's elements go: the job prints into a form stored in the
// printer and the printer has a RecallElement command (without one the element goes as usual).
bool RecallsIntoForm(DeviceState* state);
// The Flag of a barcode written into the stored form.
constexpr std::int32_t kRecallBarcodeFlag = 304;

// The printer anchor of a text in the printer rectangle; for page coordinates *rotation becomes
// the absolute rotation (the page's orientation added).
Point ComputeTextAnchor(DeviceState* state, const Rect& page_rect, std::int32_t x_exp,
                        std::int32_t y_exp, std::int32_t* rotation, std::int32_t page_coordinates,
                        std::int32_t attributes, const FontRecord& font, const Rect& printer_rect,
                        std::int32_t line_count);

}  // namespace pella::driver
