// Page rectangles to printer rectangles, anchors, shapes and the object numbers of a job.
#include "driver/elements/element_placement.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "win/base.h"
#include "win/spooler.h"

namespace pella::driver {
namespace {

constexpr std::int32_t kPageStateStoring = 7;
// Added to the class of box, line and ellipse commands queued while the page state is 7.
constexpr std::uint32_t kStoredClass = 0x100;
constexpr std::int32_t kRegistryCounterDialog = 237;
constexpr std::int32_t kDefaultGraphMax = 1000;
constexpr std::int32_t kObjectRowStep = 10;
constexpr std::int32_t kContentBytes = static_cast<std::int32_t>(sizeof(ObjectRow::content));
// Stands in content_length for content too long for the row; ElementNeedsResend then treats the
// content as changed.
constexpr std::uint8_t kContentNotKept = 255;

// Coordinates are worked out in 64 bits and brought back here, so extreme input ends at the 32-bit
// limits and does not wrap round.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The payload of an application command: its first word is its length; a field is read only
// when it lies within that length.
struct Payload {
  const std::uint8_t* bytes;
  std::int32_t length;

  // bytes is declared before length and so is initialised first, which the length relies on. A
  // null record gets length 0, and Has then refuses every field.
  explicit Payload(const void* record)
      : bytes(static_cast<const std::uint8_t*>(record)),
        length(record != nullptr ? LoadU16(bytes) : 0) {}
  bool Has(std::int32_t offset, std::int32_t size) const {
    // Has(4, 4) needs a length of at least 8, as the length word itself counts in the offsets.
    return bytes != nullptr && offset + size <= length;
  }
};

bool KeyMatches(const ObjectRow& row, const ElementDescriptor& key) {
  return row.element_id == key.element_id && row.variable_id == key.variable_id &&
         row.sequence == key.sequence;
}

bool GrowObjectTable(ObjectNumberTable* table) {
  const std::int64_t capacity = static_cast<std::int64_t>(table->capacity) + kObjectRowStep;
  // Checked before the allocation so that the table's byte size stays within 32 bits.
  if (capacity > INT32_MAX / static_cast<std::int64_t>(sizeof(ObjectRow))) return false;
  auto* rows =
      static_cast<ObjectRow*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity) * sizeof(ObjectRow)));
  // The old rows are released only after the new block exists, so a failed allocation leaves the
  // table as it was.
  if (rows == nullptr) return false;
  if (table->rows != nullptr) {
    std::memcpy(rows, table->rows, static_cast<std::size_t>(table->count) * sizeof(ObjectRow));
    GlobalFree(table->rows);
  } else {
    table->count = 0;
  }
  table->rows = rows;
  table->capacity = static_cast<std::int32_t>(capacity);
  return true;
}

// The printer's own counter of AdvancedDlg 237, kept in the registry under the driver's name.
std::int32_t NextRegistryNumber(DeviceState* state) {
  // pName is read through this block, so the block is freed only after the registry work is done.
  BYTE* info = ReadPrinterDriverInfo(state->printer);
  if (info == nullptr) return 0;
  std::int32_t result = 0;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info);
  if (driver->pName) {
    std::u16string path = u"Software\\Zentrak\\TavoDrivers\\";
    path += driver->pName;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) == ERROR_SUCCESS) {
      // A value of another type or size counts as missing, so the caller falls back to its
      // default.
      auto read = [key](const char16_t* name, DWORD* value) {
        DWORD type = 0;
        DWORD size = sizeof *value;
        return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD && size == sizeof *value;
      };
      auto write = [key](const char16_t* name, DWORD value) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
      };
      DWORD max = 0;
      if (!read(u"GraphMax", &max)) {
        max = kDefaultGraphMax;
        write(u"GraphMax", max);
      }
      DWORD value = 0;
      if (!read(u"GraphNum", &value)) value = 0;
      // The number handed out is the stored one, before it is advanced.
      result = static_cast<std::int32_t>(value);
      const DWORD next = value + 1;
      // The counter wraps to 1, not 0. With the default limit and an empty registry the numbers
      // run 0, 1, up to 1000 and then start again at 1.
      write(u"GraphNum", next > max ? 1 : next);
      RegFlushKey(key);
      RegCloseKey(key);
    }
  }
  GlobalFree(info);
  return result;
}

}  // namespace

void PageRectToPrinter(DeviceState* state, Rect* rect) {
  const std::int64_t w = GetJobValue(state, kParamPageWidth);
  const std::int64_t h = GetJobValue(state, kParamPageHeight);
  // The corners may come in either order; from here on l <= r and t <= b, which the rotations
  // keep.
  const std::int64_t l = std::min(rect->left, rect->right);
  const std::int64_t r = std::max(rect->left, rect->right);
  const std::int64_t t = std::min(rect->top, rect->bottom);
  const std::int64_t b = std::max(rect->top, rect->bottom);
  const std::int32_t o = EffectiveOrientation(state) & 3;
  std::int64_t left = l, top = t, right = r, bottom = b;
  switch (o) {
    // Each quarter turn maps the rectangle within the page. On a page of 100 by 50, x 10 to 30 and
    // y 5 to 15 become x 5 to 15 and y 70 to 90 here, and x 70 to 90 and y 35 to 45 in case 2.
    case 1:
      left = t, right = b, top = w - r, bottom = w - l;
      break;
    case 2:
      left = w - r, right = w - l, top = h - b, bottom = h - t;
      break;
    case 3:
      left = h - b, right = h - t, top = l, bottom = r;
      break;
    default:
      break;
  }
  // Only the left and top edges are held at 0, so a rectangle hanging over them loses that part
  // and the opposite edge stays in place.
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, 0);
  const std::int64_t offset = GetJobValue(state, kParamPageOffset);
  if (offset != 0) {
    // The offset is a divisor of the unused width: with a maximum of 800, a page of 600 and offset
    // 2, the shift is 100. Odd orientations take the page height as the width. A page wider than
    // the maximum shifts left, and PrepareShape rejects a left edge below 0.
    const std::int64_t shift = (GetJobValue(state, kParamMaxWidth) - ((o & 1) ? h : w)) / offset;
    left += shift;
    right += shift;
  }
  if (GetJobValue(state, kParamTopDown) != 0) {
    const std::int64_t d = (o & 1) ? w : h;
    // top is overwritten first, so its old value is kept for bottom. With a height of 50, top 5
    // and bottom 15 become 35 and 45, and top stays the smaller one.
    const std::int64_t old_top = top;
    top = d - bottom;
    bottom = d - old_top;
  }
  *rect = Rect{Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
}

Point AnchorToPrinter(const Rect& rect, Point offset, std::int32_t rotation, bool top_down) {
  const std::int32_t min_x = std::min(rect.left, rect.right);
  const std::int32_t max_x = std::max(rect.left, rect.right);
  const std::int32_t min_y = std::min(rect.top, rect.bottom);
  const std::int32_t max_y = std::max(rect.top, rect.bottom);
  const std::int64_t dx = offset.x, dy = offset.y;
  std::int64_t x = min_x + dx, y = min_y + dy;
  // Brings negative rotations into 0 to 3 as well: -1 becomes 3.
  switch (((rotation % 4) + 4) % 4) {
    // For a quarter turn the offsets swap axes. With x 0 to 100, y 0 to 40 and the offset (10, 5)
    // the anchor is (95, 10) top-down and (5, 30) otherwise. Case 3 uses the same two formulas the
    // other way round.
    case 1:
      if (top_down)
        x = max_x - dy, y = min_y + dx;
      else
        x = min_x + dy, y = max_y - dx;
      break;
    case 2:
      x = max_x - dx, y = max_y - dy;
      break;
    case 3:
      if (top_down)
        x = min_x + dy, y = max_y - dx;
      else
        x = max_x - dy, y = min_y + dx;
      break;
    default:
      break;
  }
  return Point{Saturate(x), Saturate(y)};
}

void SetElementColorAndSide(DeviceState* state) {
  SetJobValue(state, kParamColor, state->element_descriptor.color);
  SetJobValue(state, kParamSide, state->element_descriptor.side);
}

void SetElementRfidWords(DeviceState* state) {
  const ElementDescriptor& element = state->element_descriptor;
  SetJobValue(state, kParamRFIDElementFormat, element.rfid_format);
  SetJobValue(state, kParamRFIDElementStartByte, element.rfid_start);
  SetJobValue(state, kParamRFIDElementLen, element.rfid_length);
  SetJobValue(state, kParamRFIDFieldType, element.rfid_field_type);
}

bool IsDrawingState(const DeviceState* state) {
  return state->page_state == 7 || state->page_state == 8 || state->page_state == 11;
}

bool PrepareShape(DeviceState* state, std::int32_t type, const Rect& page_rect,
                  Rect* printer_rect) {
  if (!CheckDeviceState(state)) return false;
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  Rect r = page_rect;
  // Erasing on these two printer types keeps the rectangle exactly as the caller gave it, with no
  // rotation, shift or flip.
  if (!(type == kShapeErase && (printer_type == 300 || printer_type == 1100)))
    PageRectToPrinter(state, &r);
  if (r.left < 0 || r.top < 0 || !IsDrawingState(state)) return false;
  LastTextRecord& last = state->last_text;
  // Zeroes the record of the last text, so settings from before the shape are not found there by
  // the text that follows.
  last.font_index = last.x_exp = last.y_exp = last.rotation = last.class_flags = 0;
  if (printer_rect) *printer_rect = r;
  return true;
}

int EmitShapeElement(DeviceState* state, std::int32_t type, std::int32_t left, std::int32_t top,
                     std::int32_t right, std::int32_t bottom, const void* record) {
  Rect r;
  if (!PrepareShape(state, type, Rect{left, top, right, bottom}, &r)) return 0;
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  const std::uint32_t base = state->page_state == kPageStateStoring ? kStoredClass : 0;
  // A box record is a plain BoxShape without a leading length word, so it must not be read as a
  // payload.
  const Payload payload(type == kShapeBox ? nullptr : record);
  std::int32_t inverse = 0;
  if (type == kShapeInverse && payload.Has(2, 2)) inverse = LoadI16(payload.bytes + 2);
  if (type == kShapeErase) inverse = 1;
  // Shared opening of the shapes. The reset runs before any value is set, so it cannot undo the
  // values set here or by the shape's own case afterwards.
  auto start = [&] {
    ResetElementParameters(state);
    SetJobValue(state, kParamx, r.left);
    SetJobValue(state, kParamy, r.top);
    SetJobValue(state, kParamwidth, Saturate(static_cast<std::int64_t>(r.right) - r.left));
    SetJobValue(state, kParamheight, Saturate(static_cast<std::int64_t>(r.bottom) - r.top));
    SetElementColorAndSide(state);
  };
  const bool odd = (EffectiveOrientation(state) & 1) != 0;
  switch (type) {
    case kShapeBox: {
      if (record == nullptr) return 0;
      BoxShape box;
      // The record must hold a whole BoxShape, since it carries no length to check; the copy also
      // avoids any demand on its alignment.
      std::memcpy(&box, record, sizeof box);
      std::int32_t t1 = box.thickness_x, t2 = box.thickness_y;
      const std::int32_t max_x = GetJobValue(state, kParamBoxMaxThickX);
      const std::int32_t max_y = GetJobValue(state, kParamBoxMaxThickY);
      // A limit of 0 means no limit. The limits are applied before the swap for odd orientations,
      // so they refer to the unrotated page axes.
      if (max_x != 0) t1 = std::min(t1, max_x);
      if (max_y != 0) t2 = std::min(t2, max_y);
      if (odd) std::swap(t1, t2);
      if (GetJobValue(state, kParamBoxEnabled) != 0) {
        start();
        SetJobValue(state, kParamxThick, t1);
        SetJobValue(state, kParamyThick, t2);
        SetJobValue(state, kParamLineStyle, box.line_style);
        SetJobValue(state, kParamFillStyle, box.fill_style);
        SetJobValue(state, kParamRounded, box.rounded);
        QueueCommand(state, kTemplateRect, base | 3, nullptr);
      } else {
        auto add = [](std::int32_t a, std::int64_t b) { return Saturate(a + b); };
        // Without box support four lines are drawn. They get the page coordinates and not r,
        // because each nested call converts to printer coordinates itself. In an even orientation
        // a box from (0, 0) to (100, 50) with t1 = 2 and t2 = 3 has its bottom line at y 48 to 50
        // and its right line at x 97 to 100.
        EmitShapeElement(state, kShapeLine, left, top, right, add(top, t1), nullptr);
        EmitShapeElement(state, kShapeLine, left, add(bottom, -std::int64_t{t1}), right, bottom,
                         nullptr);
        EmitShapeElement(state, kShapeLine, left, top, add(left, t2), bottom, nullptr);
        EmitShapeElement(state, kShapeLine, add(right, -std::int64_t{t2}), top, right, bottom,
                         nullptr);
      }
      return 1;
    }
    case kShapeLine: {
      start();
      if (payload.Has(4, 4)) SetJobValue(state, kParamLineStyle, LoadI32(payload.bytes + 4));
      // The direction comes from the page rectangle as passed in, and a square counts as
      // horizontal. Odd orientations exchange the two below.
      bool vertical =
          static_cast<std::int64_t>(right) - left < static_cast<std::int64_t>(bottom) - top;
      if (odd) vertical = !vertical;
      QueueCommand(state, vertical ? kTemplateVertLine : kTemplateHorzLine, base | 8, nullptr);
      return 1;
    }
    case kShapeInverse:
    case kShapeErase:
      start();
      SetJobValue(state, kParamFlag, inverse);
      // An active inverse on these printer types goes through EmitCommand, while the other cases
      // go to the queue.
      if ((printer_type == 300 || printer_type == 1100) && inverse != 0)
        EmitCommand(state, kTemplateInverse);
      else
        QueueCommand(state, kTemplateInverse, 16, nullptr);
      return 1;
    case kShapeEllipse: {
      // The last field ends at byte 12, so this one check also covers the fields at offsets 2 and
      // 4.
      if (!payload.Has(8, 4)) return 0;
      std::int32_t thickness = LoadI16(payload.bytes + 2);
      const std::int32_t max = GetJobValue(state, kParamEllMaxThick);
      if (max != 0) thickness = std::min(thickness, max);
      start();
      SetJobValue(state, kParamxThick, thickness);
      SetJobValue(state, kParamLineStyle, LoadI32(payload.bytes + 4));
      SetJobValue(state, kParamFillStyle, LoadI32(payload.bytes + 8));
      QueueCommand(state, kTemplateEllipse, base | 0x80, nullptr);
      return 1;
    }
    default:
      // Barcodes are handed over by the barcode elements themselves; 2 and others are no shape.
      return 0;
  }
}

std::int32_t FindObjectRow(const DeviceState* state) {
  const ObjectNumberTable& table = state->object_numbers;
  if (table.rows == nullptr) return -1;
  for (std::int32_t i = 0; i < table.count; ++i)
    if (KeyMatches(table.rows[i], state->element_descriptor)) return i;
  return -1;
}

// The pointer leads into the table and goes stale when the table grows or is cleared.
ObjectRow* GetObjectRow(DeviceState* state) {
  const std::int32_t index = FindObjectRow(state);
  return index < 0 ? nullptr : &state->object_numbers.rows[index];
}

std::int32_t GetObjectNumber(const DeviceState* state) {
  const std::int32_t index = FindObjectRow(state);
  return index < 0 ? -1 : state->object_numbers.rows[index].number;
}

std::int32_t FindOrAddObjectNumber(DeviceState* state, std::int32_t id) {
  // The element descriptor itself is changed, so later row lookups use this key until it is set
  // again. The result is a row index and not the object number, -1 when no row could be added.
  ElementDescriptor& key = state->element_descriptor;
  key.element_id = id;
  key.variable_id = 0;
  key.sequence = 0;
  const std::int32_t index = FindObjectRow(state);
  if (index >= 0 || !AssignObjectNumber(state)) return index;
  return FindObjectRow(state);
}

bool AssignObjectNumber(DeviceState* state) {
  if (FindObjectRow(state) >= 0) return RenumberObject(state);
  ObjectNumberTable& table = state->object_numbers;
  // Room is made before a number is drawn, so a failed allocation uses up no number.
  if ((table.rows == nullptr || table.count >= table.capacity) && !GrowObjectTable(&table))
    return false;
  const ElementDescriptor& key = state->element_descriptor;
  ObjectRow row{};
  row.element_id = key.element_id;
  row.variable_id = key.variable_id;
  row.sequence = key.sequence;
  row.number = NextObjectNumber(state);
  row.rect = key.rect;
  table.rows[table.count++] = row;
  return true;
}

bool RenumberObject(DeviceState* state) {
  ObjectRow* row = GetObjectRow(state);
  if (row == nullptr) return false;
  // With this setting a Tavo job keeps the number the row has, which still counts as success.
  if (IsTavoJob(state) && GetJobValue(state, kParamUseSameID) != 0) return true;
  row->number = NextObjectNumber(state);
  return true;
}

bool SetObjectRow(DeviceState* state, std::int32_t number, const Rect& rect, const void* data,
                  std::int32_t length) {
  if (GetObjectRow(state) == nullptr && !AssignObjectNumber(state)) return false;
  // Looked up again because AssignObjectNumber may have moved the rows to a larger block.
  ObjectRow* row = GetObjectRow(state);
  if (row == nullptr) return false;
  row->number = number;
  row->rect = rect;
  // A negative length, or a length without data, is stored as empty content.
  if (length < 0 || (length > 0 && data == nullptr)) length = 0;
  if (length <= kContentBytes) {
    if (length > 0) std::memcpy(row->content, data, static_cast<std::size_t>(length));
    row->content_length = static_cast<std::uint8_t>(length);
  } else {
    row->content_length = kContentNotKept;
  }
  return true;
}

std::int32_t NextObjectNumber(DeviceState* state) {
  const std::int32_t number = state->object_numbers.next_number;
  // This counter also advances for 237, although the registry number is returned there. At
  // INT32_MAX it stays put and does not overflow.
  if (state->object_numbers.next_number < INT32_MAX) ++state->object_numbers.next_number;
  if (GetJobValue(state, kParamAdvancedDlg) != kRegistryCounterDialog) return number;
  return NextRegistryNumber(state);
}

void ClearObjectTable(DeviceState* state) {
  ObjectNumberTable& table = state->object_numbers;
  if (table.rows != nullptr) GlobalFree(table.rows);
  // Resets next_number along with the rows, so numbering begins again at its initial value.
  table = ObjectNumberTable{};
}

bool ElementNeedsResend(DeviceState* state, const Rect& rect, const void* data, std::int32_t length,
                        std::int32_t default_number) {
  if (GetJobValue(state, kParamDownload) != 5) return true;
  if (!IsTavoJob(state)) {
    SetJobValue(state, kParamCharNum, default_number);
    return true;
  }
  bool changed = true;
  std::int32_t number = default_number;
  if (const ObjectRow* row = GetObjectRow(state)) {
    number = row->number;
    // The lengths are compared before memcmp, so no more than length bytes of data are read. Null
    // data counts as changed.
    const bool same_content = data != nullptr && row->content_length != kContentNotKept &&
                              row->content_length == length &&
                              std::memcmp(row->content, data, row->content_length) == 0;
    // Of the position only the left and top edges are compared; without a row for the element,
    // changed keeps its initial true.
    changed = !(same_content && rect.left == row->rect.left && rect.top == row->rect.top);
    if (changed) {
      const Rect old = row->rect;
      // The erase must come before SetObjectRow, which replaces the old rectangle with the new
      // one.
      EmitShapeElement(state, kShapeErase, old.left, old.top, old.right, old.bottom, nullptr);
    }
  }
  // The row is written even when nothing changed, and it keeps its existing number; a new row gets
  // default_number.
  SetObjectRow(state, number, rect, data, length);
  SetJobValue(state, kParamCharNum, number);
  return changed;
}

}  // namespace pella::driver
