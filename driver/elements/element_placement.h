// What every label element shares on its way to the printer: the page rectangle turned into the
// printer's axes, the anchor point of a rotated object, the shape elements (box, line, inverse
// area, ellipse), and the printer-side object numbers with the change detection of the
// store-and-update mode (Download 5), in which only elements that changed since the last label
// are sent again.
#pragma once

#include <cstdint>

#include "driver/core/device_state.h"

namespace pella::driver {

struct Point {
  std::int32_t x;
  std::int32_t y;
};

// Converts a page rectangle (corners in any order) in place into the printer's rectangle: turned
// by the effective orientation, clamped at the origin, centred by PageOffset and flipped
// vertically for TopDown printers.
void PageRectToPrinter(DeviceState* state, Rect* rect);

// The printer position of an object of the given rotation (taken modulo 4) that occupies the
// printer rectangle, moved by the offset (dx, dy).
Point AnchorToPrinter(const Rect& rect, Point offset, std::int32_t rotation, bool top_down);

// Color and Side of the next command from the element descriptor (0 unless the application set
// them).
void SetElementColorAndSide(DeviceState* state);
// RFIDElementFormat, RFIDElementStartByte, RFIDElementLen and RFIDFieldType from the element
// descriptor.
void SetElementRfidWords(DeviceState* state);

// PageState is 7, 8 or 11: elements may be drawn.
bool IsDrawingState(const DeviceState* state);

// Shape kinds of EmitShapeElement.
enum ShapeType : std::int32_t {
  kShapeBarcode = 1,
  kShapeBox = 3,
  kShapeLine = 4,
  kShapeInverse = 5,
  kShapeErase = 6,  // inverse area that erases a changed element
  kShapeEllipse = 7,
};

// The box record: both thicknesses, line style, fill style, rounding.
struct BoxShape {
  std::int32_t thickness_x;
  std::int32_t thickness_y;
  std::int32_t line_style;
  std::int32_t fill_style;
  std::int32_t rounded;
};

// The checks every shape and the application's barcodes pass first: the page rectangle turned
// into the printer's (kept as it is for an erasing inverse area on printer types 300 and 1100)
// must not start left of or above the printer's origin, and the page must be in a drawing state.
// When it may be drawn, the repeated-text record is forgotten (a shape comes between two texts)
// and *printer_rect (if given) holds the printer rectangle.
bool PrepareShape(DeviceState* state, std::int32_t type, const Rect& page_rect,
                  Rect* printer_rect);

// Emits a shape over the page rectangle. `record` is the shape's record as its caller has it: a
// BoxShape for boxes; for lines, inverse areas and ellipses the payload of the application's
// command (length word first), read only within the length it declares. 1 when the element was
// emitted or queued, 0 when refused (left or top of the printer rectangle negative, not in a
// drawing state, an ellipse without its record, an unknown type, or a barcode, whose elements
// are not built from here).
int EmitShapeElement(DeviceState* state, std::int32_t type, std::int32_t left, std::int32_t top,
                     std::int32_t right, std::int32_t bottom, const void* record);

// ---- Object numbers ----

// Index of the row of the current element key, or -1.
std::int32_t FindObjectRow(const DeviceState* state);
// That row, or null.
ObjectRow* GetObjectRow(DeviceState* state);
// Its object number, or -1.
std::int32_t GetObjectNumber(const DeviceState* state);
// Sets the key to (id, 0, 0) and returns the index of its row, appending one when missing; -1
// when no row can be made.
std::int32_t FindOrAddObjectNumber(DeviceState* state, std::int32_t id);
// A fresh number for the current key: its row is renumbered, or one is appended with the
// element descriptor's rectangle. False only when memory runs out.
bool AssignObjectNumber(DeviceState* state);
// A new number for the existing row of the current key (kept under UseSameID in an application
// job); false when there is no row.
bool RenumberObject(DeviceState* state);
// Stores number, rectangle and content (up to 40 bytes, else only the length mark 255) in the
// current key's row, appending it first when missing. False when no row can be made.
bool SetObjectRow(DeviceState* state, std::int32_t number, const Rect& rect, const void* data,
                  std::int32_t length);
// The next printer object number: the job's counter, or for AdvancedDlg 237 the printer's
// counter in the registry (wrapping from GraphMax to 1; 0 when it cannot be read).
std::int32_t NextObjectNumber(DeviceState* state);
// Frees the rows and zeroes the table, its counter included.
void ClearObjectTable(DeviceState* state);

// The change detection of Download 5: true when the element must be sent. Sets CharNum to the
// element's number (the default number for a new element or outside application jobs); a
// changed element's old area is erased first. Outside Download 5 always true, nothing set.
bool ElementNeedsResend(DeviceState* state, const Rect& rect, const void* data, std::int32_t length,
                        std::int32_t default_number);

}  // namespace pella::driver
