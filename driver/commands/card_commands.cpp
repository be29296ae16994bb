// Memory-card, font-download and direct-drawing commands (see the header). Every field of a
// record is read through the payload's bounds; lengths and counts a record states are checked
// against the record before anything is sent.
#include "driver/commands/card_commands.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/ddi/device_fonts.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/text_elements.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/graphic_output.h"
#include "driver/graphics/raster_pipeline.h"

namespace pella::driver {
namespace {

constexpr std::int32_t kUsableCard = 2;       // slot flag: a card that may hold fonts and graphics
constexpr std::int32_t kCardListEntries = 8;  // entries of the card lists
constexpr std::int32_t kCardNameField = 33;
constexpr std::int32_t kCardPathField = 256;
constexpr std::int32_t kGraphicIdBase = 1000;  // stored graphics are numbered from here
constexpr std::int32_t kFontHeaderReply = 24;  // written back into the font header at 43
constexpr std::int32_t kCharHeaderReply = 23;  // written back into a header-pass character
constexpr std::int32_t kEmptyCharX = 17;       // x of the empty header of a missing character
constexpr std::int32_t kFamilyRelativeSlots = 223;
constexpr std::int32_t kFamilyUnturnedRecall = 224;
constexpr std::int32_t kSampleMargin = 10;  // place of the test labels' first line, in dots

// Font header fields (BeginFontDownload).
enum FontHeaderOffset : int {
  kHeaderSlot = 2,
  kHeaderName = 4,  // char[33]
  kHeaderWidth = 37,
  kHeaderHeight = 39,
  kHeaderFontNumber = 41,
  kHeaderReply = 43,
  kHeaderPositionFlag = 45,
  kHeaderY = 47,
  kHeaderOffset = 49,
};

// Card-list replies.
constexpr std::int32_t kCardNames = 2;     // char[33] x 8
constexpr std::int32_t kCardPaths = 266;   // char[256] x 8 (ListMemoryCards)
constexpr std::int32_t kCardValues = 266;  // i16 x 8 (ListMemoryCardDetails)
constexpr std::int32_t kCardKinds1 = 282;  // char[33] x 8
constexpr std::int32_t kCardKinds2 = 546;  // char[33] x 8

// SetMemoryCardFile.
constexpr std::int32_t kCardFilePath = 4;  // char[512]
constexpr std::int32_t kCardFilePathBytes = 512;
constexpr std::int32_t kCardFileTarget = 516;
constexpr std::int32_t kCardFileReply = 260;  // char[256]
constexpr std::int32_t kCarriedDevmode = 524;
constexpr std::int32_t kAnsiDevmodeCardNames = 836;

// DownloadGraphicToCard.
enum CardGraphicOffset : int {
  kCardGraphicWidth = 260,
  kCardGraphicHeight = 262,
  kCardGraphicRowBytes = 264,
  kCardGraphicId = 266,
  kCardGraphicReply = 268,
  kCardGraphicBitmap = 280,
};

// ListStoredGraphics: rows of 266 bytes.
constexpr std::int32_t kGraphicRowBytes = 266;

std::int32_t Value(DeviceState* state, int id) {
  return GetJobValue(state, id);
}
void Set(DeviceState* state, int id, std::int32_t value) {
  SetJobValue(state, id, value);
}

// The definition's slot of a relative slot, or -1 outside 0..3.
std::int32_t AbsoluteSlot(const DeviceState* state, std::int32_t relative, std::int32_t extra = 0) {
  const std::int64_t slot =
      static_cast<std::int64_t>(relative) + FirstMemoryCardSlot(state) + extra;
  return slot >= 0 && slot < kMemoryCardSlotCount ? static_cast<std::int32_t>(slot) : -1;
}

const MemoryCardSlot* Slot(const DeviceState* state, std::int32_t slot) {
  return state->definition ? GetMemoryCardSlot(state->definition, slot) : nullptr;
}

// A text field of a record as a terminated string: at most `field` bytes, cut to the payload.
std::string FieldText(const CommandPayload& payload, std::int32_t at, std::int32_t field) {
  if (!payload.bytes || at < 0 || at >= payload.capacity) return {};
  const std::int32_t room = std::min(field, payload.capacity - at);
  const char* text = reinterpret_cast<const char*>(payload.bytes + at);
  return std::string(text, strnlen(text, static_cast<std::size_t>(room)));
}

// The element data for the next template: bytes that stay alive until it is written.
void SetElementData(DeviceState* state, const void* bytes, std::int32_t length) {
  state->element_data = static_cast<const char*>(bytes);
  state->element_data_length = length;
}

// ---- Glyph records ----

struct GlyphShape {
  std::int32_t width, height, row_bytes, byte_count;
};
std::int32_t RecordI16(const std::uint8_t* record, std::int32_t at) {
  return LoadI16(record + at);
}
// The shape of a character record, or false when its bitmap does not lie within `size` bytes or
// does not hold its rows of its width.
bool ReadGlyphShape(const std::uint8_t* record, std::int32_t size, GlyphShape* shape) {
  if (!record || size < kGlyphBitmap) return false;
  shape->width = RecordI16(record, kGlyphWidth);
  shape->height = RecordI16(record, kGlyphHeight);
  shape->row_bytes = RecordI16(record, kGlyphRowBytes);
  shape->byte_count = RecordI16(record, kGlyphByteCount);
  if (shape->width < 0 || shape->height < 0 || shape->row_bytes < 0 || shape->byte_count < 0)
    return false;
  if (shape->byte_count > size - kGlyphBitmap) return false;
  if (static_cast<std::int64_t>(shape->width) > static_cast<std::int64_t>(shape->row_bytes) * 8)
    return false;
  return static_cast<std::int64_t>(shape->height) * shape->row_bytes <= shape->byte_count;
}

// ---- Font download ----

FontDownloadState& Download(DeviceState* state) {
  return state->font_download;
}

// The element parameters every font command carries: card, font number and orientation.
void SetFontParams(DeviceState* state, std::int32_t slot) {
  ResetElementParameters(state);
  Set(state, kParamMCID, slot);
  Set(state, kParamID, Download(state).font_number);
  Set(state, kParamRot, Download(state).rotated);
}

std::int32_t HeaderSlot(DeviceState* state) {
  return AbsoluteSlot(state, LoadI16(Download(state).header + kHeaderSlot));
}

void SendFontStart(DeviceState* state) {
  const unsigned char* header = Download(state).header;
  SetFontParams(state, HeaderSlot(state));
  Set(state, kParamwidth, LoadI16(header + kHeaderWidth));
  Set(state, kParamheight, LoadI16(header + kHeaderHeight));
  const bool positioned = LoadI16(header + kHeaderPositionFlag) == 1;
  Set(state, kParamy, positioned ? LoadI16(header + kHeaderY) : 0);
  Set(state, kParamoffset, positioned ? LoadI16(header + kHeaderOffset) : 0);
  const char* name = reinterpret_cast<const char*>(header + kHeaderName);
  SetElementData(state, name,
                 static_cast<std::int32_t>(strnlen(name, kFontHeaderBytes - kHeaderName)));
  EmitCommand(state, kTemplateDlFontStart);
  SetElementData(state, nullptr, 0);
}

// Writes one character record (already checked) with the template at `offset`; with rows also
// each row with DlCharLine at the running offset. The record is turned first when the font goes
// out turned. The bytes the character takes; -1 when the turned copy cannot be made.
std::int32_t EmitFontChar(DeviceState* state, const std::uint8_t* record, std::int32_t size,
                          std::int32_t slot, int template_id, std::int32_t offset, bool rows) {
  std::vector<std::uint8_t> turned;
  if (Download(state).rotated) {
    if (!RotateGlyph90(record, size, &turned)) return -1;
    record = turned.data();
    size = static_cast<std::int32_t>(turned.size());
  }
  GlyphShape shape{};
  if (!ReadGlyphShape(record, size, &shape)) return -1;
  SetFontParams(state, slot);
  Set(state, kParamx, RecordI16(record, kGlyphX));
  Set(state, kParamy, RecordI16(record, kGlyphY));
  Set(state, kParamwidth, shape.width);
  Set(state, kParamheight, shape.height);
  Set(state, kParampitch, RecordI16(record, kGlyphPitch));
  Set(state, kParamSize, shape.row_bytes);
  Set(state, kParamCharNum, record[kGlyphCode]);
  Set(state, kParamoffset, offset);
  SetElementData(state, record + kGlyphBitmap, shape.byte_count);
  EmitCommand(state, template_id);
  if (rows) {
    for (std::int32_t row = 0; row < shape.height; ++row) {
      SetElementData(state, record + kGlyphBitmap + row * shape.row_bytes, shape.row_bytes);
      Set(state, kParamoffset, Download(state).offset);
      EmitCommand(state, kTemplateDlCharLine);
      Download(state).offset += shape.row_bytes;
    }
  }
  SetElementData(state, nullptr, 0);
  return shape.height * shape.row_bytes;
}

// ---- Stored graphics ----

struct RecallPlacement {
  std::int32_t left, top;
  std::int32_t rotation;
  bool mirror_first, mirror_second;
  std::int32_t x_mag, y_mag;
};

std::int32_t QueueGraphicRecall(DeviceState* state, const MemoryCardGraphic& graphic,
                                const RecallPlacement& at) {
  const std::int32_t r = ((EffectiveOrientation(state) + at.rotation) % 4 + 4) % 4;
  const std::int32_t x_mag = std::max(at.x_mag, 1);
  const std::int32_t y_mag = std::max(at.y_mag, 1);
  const std::int64_t across = static_cast<std::int64_t>(x_mag) * graphic.width;
  const std::int64_t down = static_cast<std::int64_t>(y_mag) * graphic.height;
  const bool odd = r % 2 != 0;
  Rect rect{at.left, at.top, static_cast<std::int32_t>(at.left + (odd ? down : across)),
            static_cast<std::int32_t>(at.top + (odd ? across : down))};
  PageRectToPrinter(state, &rect);
  const std::int32_t anchor_rotation =
      Value(state, kParamAdvancedDlg) == kFamilyUnturnedRecall ? 0 : r;
  const Point anchor =
      AnchorToPrinter(rect, Point{0, 0}, anchor_rotation, Value(state, kParamTopDown) != 0);
  ResetElementParameters(state);
  Set(state, kParamMCID, graphic.slot);
  Set(state, kParamID, graphic.download_id + kGraphicIdBase);
  Set(state, kParamx, anchor.x);
  Set(state, kParamy, anchor.y);
  Set(state, kParamRot, r);
  Set(state, kParamxExp, x_mag);
  Set(state, kParamyExp, y_mag);
  Set(state, kParamwidth, graphic.width);
  Set(state, kParamheight, graphic.height);
  Set(state, kParamCharNum, state->stored_element_count + state->element_count);
  SetElementColorAndSide(state);
  Set(state, kParamFlag, 4 + (at.mirror_first ? 1 : 0) + (at.mirror_second ? 2 : 0));
  const std::uint32_t classes =
      state->page_state == 7 ? kClassGraphicRecall | kClassStoredForm : kClassGraphicRecall;
  return QueueCommand(state, kTemplateDlGrRecall, classes, graphic.recall_template) ? 1 : 0;
}

// The test-label frame: one label without cut, begun and finished around `draw`.
template <typename Draw>
void PrintSampleLabel(DeviceState* state, Draw draw) {
  Set(state, kParamCutter, 0);
  Set(state, kParamQuantity, 1);
  ResetPagePass(state);
  BeginPage(state);
  draw();
  FinishPage(state);
}

// Rows of the bitmap of a TopDown printer's card graphic: bottom row first, each widened to a
// multiple of 32 pixels whose pixels beyond the width are set.
std::vector<std::uint8_t> BottomUpRows(const std::uint8_t* bitmap, std::int32_t width,
                                       std::int32_t height, std::int32_t row_bytes,
                                       std::int32_t* out_row_bytes) {
  const std::int32_t wide = (width + 31) / 32 * 4;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(wide) * height, 0xFF);
  const std::int32_t whole = width / 8;
  const std::int32_t rest = width % 8;
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = bitmap + static_cast<std::size_t>(row) * row_bytes;
    std::uint8_t* to = rows.data() + static_cast<std::size_t>(height - 1 - row) * wide;
    std::memcpy(to, from, static_cast<std::size_t>(whole));
    if (rest) to[whole] = static_cast<std::uint8_t>(from[whole] | (0xFF >> rest));
  }
  *out_row_bytes = wide;
  return rows;
}

}  // namespace

// ---- Slots and lookups ----

std::int32_t FirstMemoryCardSlot(const DeviceState* state) {
  for (std::int32_t i = 0; i < kMemoryCardSlotCount; ++i) {
    const MemoryCardSlot* slot = Slot(state, i);
    if (slot && ((slot->flags & kUsableCard) || slot->flags == 0)) return i;
  }
  return 0;
}

std::int32_t CardSlotOffset(DeviceState* state) {
  if (Value(state, kParamAdvancedDlg) != kFamilyRelativeSlots) return 0;
  std::int32_t empty = 0;
  for (std::int32_t i = 0; i < kMemoryCardSlotCount; ++i) {
    const MemoryCardSlot* slot = Slot(state, i);
    if (!slot) break;
    if (slot->flags & kUsableCard) return empty;
    if (slot->flags == 0) ++empty;
  }
  return 0;
}

std::int32_t FindDownloadedFont(DeviceState* state, std::int32_t slot, std::int32_t font_number) {
  if (!state->definition) return 0;
  for (std::int32_t i = 0;; ++i) {
    const FontRecord* font = GetFontRecordAt(state->definition, i);
    if (!font) return 0;
    if (font->memory_card_slot == slot && font->font_number == font_number) return i + 1;
  }
}

const MemoryCardGraphic* FindStoredGraphic(const DeviceState* state, std::int32_t slot,
                                           std::int32_t id) {
  for (std::int32_t i = NextGraphicIndex(state, 0); i != 0; i = NextGraphicIndex(state, i)) {
    const MemoryCardGraphic* graphic = GetGraphicRecord(state, i);
    if (graphic && graphic->name && graphic->slot == slot && graphic->download_id == id)
      return graphic;
  }
  return nullptr;
}

std::string CardFileNameFromPath(std::string_view path) {
  const std::size_t cut = path.find_last_of(":\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name.substr(0, kCardNameMaxLength));
}

bool RotateGlyph90(const std::uint8_t* record, std::int32_t size, std::vector<std::uint8_t>* out) {
  GlyphShape old{};
  if (!ReadGlyphShape(record, size, &old)) return false;
  const std::int32_t new_width = old.height;
  const std::int32_t new_height = old.width;
  const std::int32_t new_row_bytes = (old.height + 7) / 8;
  const std::int32_t new_count = new_height * new_row_bytes;
  if (new_count > 0x7FFF) return false;
  out->assign(static_cast<std::size_t>(kGlyphBitmap + new_count), 0);
  std::memcpy(out->data(), record, kGlyphBitmap);
  std::uint8_t* turned = out->data();
  StoreU16(turned + kGlyphWidth, static_cast<std::uint32_t>(new_width));
  StoreU16(turned + kGlyphHeight, static_cast<std::uint32_t>(new_height));
  StoreU16(turned + kGlyphRowBytes, static_cast<std::uint32_t>(new_row_bytes));
  StoreU16(turned + kGlyphByteCount, static_cast<std::uint32_t>(new_count));
  const std::uint8_t* bits = record + kGlyphBitmap;
  std::uint8_t* new_bits = turned + kGlyphBitmap;
  for (std::int32_t i = 0; i < new_height; ++i) {
    for (std::int32_t c = 0; c < new_width; ++c) {
      const std::int32_t column = old.width - 1 - i;
      if (bits[c * old.row_bytes + column / 8] & (0x80 >> (column % 8)))
        new_bits[i * new_row_bytes + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
    }
  }
  return true;
}

// ---- Memory cards ----

// Names and content files of the usable cards, in slot order.
std::int32_t ListMemoryCards(DeviceState* state, CommandPayload& payload) {
  if (!state->definition) return 0;
  std::memset(payload.bytes + kCardNames, 0, kCardListEntries * kCardNameField);
  std::memset(payload.bytes + kCardPaths, 0, kCardListEntries * kCardPathField);
  std::int32_t entry = 0;
  for (std::int32_t i = 0; i < kMemoryCardSlotCount; ++i) {
    const MemoryCardSlot* slot = Slot(state, i);
    if (!slot || !(slot->flags & kUsableCard)) continue;
    payload.PutText(kCardNames + entry * kCardNameField, slot->name, kCardNameField);
    char path[kCardPathField] = {};
    if (!GetMemoryCardFileForSlot(state->devmode, i, state->definition->data_file, path,
                                  sizeof path))
      path[0] = 0;
    payload.PutText(kCardPaths + entry * kCardPathField, path, kCardPathField);
    ++entry;
  }
  return 1;
}

std::int32_t ListMemoryCardDetails(DeviceState* state, CommandPayload& payload) {
  std::memset(payload.bytes + kCardNames, 0, kCardListEntries * kCardNameField);
  std::int32_t entry = 0;
  for (std::int32_t i = 0; i < kMemoryCardSlotCount; ++i) {
    const MemoryCardSlot* slot = Slot(state, i);
    if (!slot || !(slot->flags & kUsableCard)) continue;
    payload.PutText(kCardNames + entry * kCardNameField, slot->name, kCardNameField);
    payload.PutI16(kCardValues + entry * 2, slot->value);
    payload.PutText(kCardKinds1 + entry * kCardNameField, slot->first_font_kind, kCardNameField);
    payload.PutText(kCardKinds2 + entry * kCardNameField, slot->second_font_kind, kCardNameField);
    ++entry;
  }
  return 1;
}

// Names the card file of a slot in the job's device mode or in one the application carries.
std::int32_t SetMemoryCardFile(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0 || !state->definition) return 0;
  const std::string name =
      CardFileNameFromPath(FieldText(payload, kCardFilePath, kCardFilePathBytes));
  const std::int32_t target = payload.I16(kCardFileTarget);
  std::uint8_t* carried = payload.bytes + kCarriedDevmode;
  const std::int32_t carried_room = payload.capacity - kCarriedDevmode;
  const void* path_source = state->devmode;
  if (target == 1) {
    // An ANSI device mode: its names are 80-byte fields from its offset 836.
    const std::int32_t names_end = kAnsiDevmodeCardNames + kDevModeCardSlots * kDevModeCardNameSize;
    if (carried_room < names_end) return 0;
    if (!IsPlainCardName(name.c_str()) || !SetDevModeCardName(state->devmode, slot, name.c_str()))
      return 0;
    char* field =
        reinterpret_cast<char*>(carried + kAnsiDevmodeCardNames + slot * kDevModeCardNameSize);
    std::memset(field, 0, kDevModeCardNameSize);
    std::memcpy(field, name.data(), name.size());
  } else if (target != 0) {
    // A wide device mode of the driver, whole within the record.
    if (carried_room < 72 || !DevModeFitsBuffer(carried, static_cast<std::size_t>(carried_room)))
      return 0;
    if (IsDriverDevMode(carried)) {
      if (!SetDevModeCardName(carried, slot, name.c_str())) return 0;
      path_source = carried;
    } else if (!SetDevModeCardName(state->devmode, slot, name.c_str())) {
      return 0;
    }
  } else if (!SetDevModeCardName(state->devmode, slot, name.c_str())) {
    return 0;
  }
  char path[kCardPathSize] = {};
  char folder[kCardPathSize] = {};
  if (GetGlyphatorFolder(folder, sizeof folder) > 0) {
    const std::string joined = std::string(folder) + "\\" + name + kCardFileExtension;
    std::snprintf(path, sizeof path, "%.*s", static_cast<int>(sizeof path - 1), joined.c_str());
  } else if (!GetMemoryCardFileForSlot(path_source, slot, state->definition->data_file, path,
                                       sizeof path)) {
    path[0] = 0;
  }
  payload.PutText(kCardFileReply, path, kCardPathField);
  return 1;
}

std::int32_t FormatMemoryCard(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0 || !state->definition) return 0;
  ResetElementParameters(state);
  Set(state, kParamMCID, slot);
  const auto& description = state->definition->resolution.memory_card_descriptions[slot];
  SetElementData(state, description,
                 static_cast<std::int32_t>(strnlen(description, sizeof description)));
  const std::int32_t written = EmitCommand(state, kTemplateMCFormat);
  SetElementData(state, nullptr, 0);
  return written;
}

std::int32_t QueryMemoryCardStatus(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0) return 0;
  ResetElementParameters(state);
  Set(state, kParamMCID, slot);
  EmitCommand(state, kTemplateMCStatus);
  return 1;
}

// ---- Font download ----

std::int32_t BeginFontDownload(DeviceState* state, CommandPayload& payload) {
  if (AbsoluteSlot(state, payload.I16(kHeaderSlot)) < 0) return 0;
  FontDownloadState& download = Download(state);
  download = FontDownloadState{};
  download.rotated = Value(state, kParamMCFontEnabled) == 2;
  std::memcpy(download.header, payload.bytes, kFontHeaderBytes);
  download.font_number = LoadI16(download.header + kHeaderFontNumber);
  payload.PutI16(kHeaderReply, kFontHeaderReply);
  return 1;
}

std::int32_t StepFontDownload(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0) return 0;
  FontDownloadState& download = Download(state);
  if (download.phase == 2) {
    const bool again = Value(state, kParamMCFontEnabled) >= 2 && !download.rotated;
    if (again) download.rotated = 1;
    payload.PutI16(6, again ? 1 : 0);
    SetFontParams(state, slot);
    EmitCommand(state, kTemplateDlFontEnd);
    download.phase = 0;
    if (!again) return 1;
  }
  payload.PutI16(6, 1);
  if (download.phase == 0) {
    SendFontStart(state);
  } else if (download.phase != 1) {
    return 0;
  }
  ++download.phase;
  download.offset = 0;
  download.last_code = static_cast<std::uint8_t>(Value(state, kParamMCCharLower) - 1);
  return 1;
}

std::int32_t DownloadFontChar(DeviceState* state, CommandPayload& payload) {
  const std::uint8_t code = payload.bytes[kGlyphCode];
  if (payload.I16(kGlyphByteCount) < 1 || code < 32) return 0;
  GlyphShape shape{};
  if (!ReadGlyphShape(payload.bytes, payload.capacity, &shape)) return 0;
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(kGlyphSlot));
  if (slot < 0) return 0;
  const std::int32_t record_size = kGlyphBitmap + shape.byte_count;
  FontDownloadState& download = Download(state);
  if (download.phase == 1) {
    // Codes skipped since the last character get empty headers, so that the printer's table
    // has every code in order.
    for (std::int32_t missing = download.last_code + 1; missing < code; ++missing) {
      std::uint8_t empty[kGlyphBitmap] = {};
      std::memcpy(empty + kGlyphSlot, payload.bytes + kGlyphSlot, 2);
      empty[kGlyphCode] = static_cast<std::uint8_t>(missing);
      StoreU16(empty + kGlyphX, kEmptyCharX);
      if (EmitFontChar(state, empty, kGlyphBitmap, slot, kTemplateDlCharHeader, 0, false) < 0)
        return 0;
    }
    if (code >= download.last_code) {
      const std::int32_t bytes = EmitFontChar(state, payload.bytes, record_size, slot,
                                              kTemplateDlCharHeader, download.offset, false);
      if (bytes < 0) return 0;
      payload.PutI16(kGlyphReply, kCharHeaderReply);
      download.offset += bytes;
    }
  } else if (download.phase == 2) {
    if (code >= download.last_code) {
      if (EmitFontChar(state, payload.bytes, record_size, slot, kTemplateDlCharData,
                       download.offset, true) < 0)
        return 0;
      payload.PutI16(kGlyphReply, shape.row_bytes * shape.height);
      SetFontParams(state, slot);
      Set(state, kParamCharNum, code);
      EmitCommand(state, kTemplateDlCharEnd);
    }
  } else {
    return 0;
  }
  download.last_code = code;
  return 1;
}

std::int32_t DeleteDownloadedFont(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0) return 0;
  const std::int32_t index = FindDownloadedFont(state, slot, payload.I16(4));
  if (index == 0) return 0;
  ResetElementParameters(state);
  Set(state, kParamMCID, slot);
  Set(state, kParamID, index);
  EmitCommand(state, kTemplateDlFontDelete);
  return 1;
}

// One label of the font: its name and the alphabet, or the text the record brings.
std::int32_t PrintFontSample(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  if (slot < 0) return 0;
  const std::int32_t index = FindDownloadedFont(state, slot, payload.I16(4));
  if (index == 0) return 0;
  const FontRecord& font = *GetFontRecordAt(state->definition, index - 1);
  std::vector<std::string> lines;
  if (!payload.Has(9)) {
    const char* name = GetFontName(state, index);
    lines = {std::string(name, strnlen(name, sizeof font.family)),
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789"};
  } else {
    const std::int32_t length = payload.I16(6);
    if (length < 0 || length > payload.capacity - 8) return 0;
    lines = {std::string(reinterpret_cast<const char*>(payload.bytes + 8),
                         static_cast<std::size_t>(length))};
  }
  PrintSampleLabel(state, [&] {
    std::int32_t y = kSampleMargin;
    for (const std::string& line : lines) {
      const std::int32_t length = static_cast<std::int32_t>(line.size());
      AddTextElement(state, kSampleMargin, y, font.width * length, font.height, index, 1, 1, 0, 0,
                     line.data(), length, 1, 0, 100, 1);
      y += font.height;
    }
  });
  return 1;
}

// ---- Graphics on a card ----

std::int32_t DownloadGraphicToCard(DeviceState* state, CommandPayload& payload) {
  const std::int32_t relative = payload.I16(2);
  const std::int32_t slot = AbsoluteSlot(state, relative, CardSlotOffset(state));
  const std::int32_t named = AbsoluteSlot(state, relative);
  const MemoryCardSlot* card = slot < 0 || named < 0 ? nullptr : Slot(state, slot);
  if (!card) return 0;
  const std::int32_t width = payload.I16(kCardGraphicWidth);
  const std::int32_t height = payload.I16(kCardGraphicHeight);
  const std::int32_t row_bytes = payload.I16(kCardGraphicRowBytes);
  // A graphic without dots is refused: there is nothing to store, and no row to rebuild.
  if (width <= 0 || height <= 0 || row_bytes < 0) return 0;
  if (static_cast<std::int64_t>(width) > static_cast<std::int64_t>(row_bytes) * 8) return 0;
  const std::int64_t bytes = static_cast<std::int64_t>(row_bytes) * height;
  if (bytes >= card->size || !payload.Fits(kCardGraphicBitmap, static_cast<std::int32_t>(bytes)))
    return 0;
  const std::uint8_t* bitmap = payload.bytes + kCardGraphicBitmap;
  std::vector<std::uint8_t> rebuilt;
  std::int32_t pcx_row_bytes = row_bytes;
  if (Value(state, kParamTopDown) != 0) {
    rebuilt = BottomUpRows(bitmap, width, height, row_bytes, &pcx_row_bytes);
    bitmap = rebuilt.data();
  }
  // The job's PCX values, the ESC "##" guard of a bidirectional port among them: the card's
  // image goes through the same job filter as the page's graphics.
  graphics::PcxJobValues job = graphics::PcxValues(state);
  // The record's bitmap has set bits blank, whatever polarity the printer's own graphics take:
  // rows of ink at its bottom are part of the graphic, not blank rows to leave out.
  job.invert_gr = 0;
  const std::size_t size =
      graphics::WritePcxImage(nullptr, bitmap, pcx_row_bytes, width, height, false, nullptr, job);
  ResetElementParameters(state);
  Set(state, kParamMCID, named);
  Set(state, kParamID, payload.I16(kCardGraphicId) + kGraphicIdBase);
  Set(state, kParamSize, static_cast<std::int32_t>(size));
  Set(state, kParamwidth, width);
  Set(state, kParamheight, height);
  EmitCommand(state, kTemplateDlGrStart);
  graphics::ByteSink sink = MakeJobOutputSink(state);
  graphics::WritePcxImage(&sink, bitmap, pcx_row_bytes, width, height, true, nullptr, job);
  if (sink.failed) MarkOutputFailed(state);
  EmitCommand(state, kTemplateDlGrEnd);
  payload.PutI16(kCardGraphicReply, static_cast<std::int32_t>(bytes));
  return 1;
}

std::int32_t DeleteStoredGraphic(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  const std::int32_t id = payload.I16(4);
  if (slot < 0 || !FindStoredGraphic(state, slot, id)) return 0;
  ResetElementParameters(state);
  Set(state, kParamMCID, slot);
  Set(state, kParamID, id + kGraphicIdBase);
  return EmitCommand(state, kTemplateDlGrDelete);
}

// The stored graphics as rows of 266 bytes; without payload only their number. The caller
// counts first and then gives room for every row in the record, so the rows are bounded by the
// record, not by the first row's length word.
std::int32_t ListStoredGraphics(DeviceState* state, CommandPayload& payload) {
  if (payload.bytes && LoadU16(payload.bytes) > kGraphicRowBytes) return 0;
  if (!state->definition) return 0;
  const ResolutionRecord& resolution = state->definition->resolution;
  const std::int32_t count = std::max(resolution.memory_card_graphic_count, 0);
  if (!payload.bytes) return count;
  CommandPayload rows = payload;
  rows.capacity = payload.record_bytes;
  const std::int32_t first = FirstMemoryCardSlot(state);
  for (std::int32_t i = NextGraphicIndex(state, 0); i != 0; i = NextGraphicIndex(state, i)) {
    const std::int32_t at = (i - 1) * kGraphicRowBytes;
    if (!rows.Fits(at, kGraphicRowBytes)) break;
    const MemoryCardGraphic* graphic = GetGraphicRecord(state, i);
    const bool hole = !graphic || graphic->name == nullptr;
    rows.PutI16(at + 2, hole ? -1 : graphic->slot - first);
    rows.PutText(at + 4, hole ? "" : graphic->name, 256);
    rows.PutI16(at + 260, hole ? 1 : graphic->width);
    rows.PutI16(at + 262, hole ? 1 : graphic->height);
    rows.PutI16(at + 264, hole ? -1 : graphic->download_id);
  }
  return count;
}

std::int32_t RecallStoredGraphic(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  const MemoryCardGraphic* graphic =
      slot < 0 ? nullptr : FindStoredGraphic(state, slot, payload.I16(4));
  if (!graphic) return 0;
  const Rect& r = state->element_descriptor.rect;
  return QueueGraphicRecall(
      state, *graphic,
      RecallPlacement{r.left, r.top, payload.I16(6), payload.I16(8) != 0, payload.I16(10) != 0,
                      payload.I16(12), payload.I16(14)});
}

std::int32_t PrintStoredGraphicSample(DeviceState* state, CommandPayload& payload) {
  const std::int32_t slot = AbsoluteSlot(state, payload.I16(2));
  const MemoryCardGraphic* graphic =
      slot < 0 ? nullptr : FindStoredGraphic(state, slot, payload.I16(4));
  if (!graphic) return 0;
  PrintSampleLabel(state, [&] {
    state->page_state = 8;
    QueueGraphicRecall(state, *graphic,
                       RecallPlacement{kSampleMargin, kSampleMargin, 0, false, false, 1, 1});
  });
  return 1;
}

// ---- Direct drawing ----

// Text in a device font named in the record, at the element descriptor's rectangle. The short
// form carries the text at 46, the long form (from 113 bytes) scale and line count first.
std::int32_t DrawDeviceFontText(DeviceState* state, CommandPayload& payload) {
  const std::int32_t index = FindFontByName(state, FieldText(payload, 2, 32).c_str());
  if (index == 0) return -1;
  const FontRecord& font = *GetFontRecordAt(state->definition, index - 1);
  const bool long_form = payload.Has(113);
  const std::int32_t length_at = long_form ? 110 : 44;
  const std::int32_t length = payload.I16(length_at);
  if (length < 0 || !payload.Fits(length_at + 2, length)) return -1;
  const std::int32_t scale = long_form ? payload.I16(44) : 100;
  const std::int32_t line_count = long_form ? std::max<std::int32_t>(payload.I16(46), 1) : 1;

  const std::int32_t width = payload.I16(34);
  const std::int32_t height = payload.I16(36);
  const std::int32_t size = std::abs(height);
  // The font's line height, without its internal leading for a negative height.
  const std::int32_t line = font.height - (height < 0 ? font.internal_leading : 0);
  std::int32_t x_exp = 1;
  std::int32_t y_exp = 1;
  if (font.vector_font != 0) {
    y_exp = size;
    if (width == 0 || font.vector_font == 2)
      x_exp = line > 0
                  ? static_cast<std::int32_t>(static_cast<std::int64_t>(size) * font.width / line)
                  : size;
    else
      x_exp = width;
  } else {
    y_exp = line > 0 && line < size ? size / line : 1;
    x_exp = font.width > 0 && width >= font.width ? width / font.width : y_exp;
  }
  const std::int32_t ratio = Value(state, kParamHDPIRatio);
  if (EffectiveOrientation(state) % 2 != 0 && ratio > 0) y_exp /= ratio;
  const Rect& r = state->element_descriptor.rect;
  AddTextElement(state, r.left, r.top, r.right - r.left, r.bottom - r.top, index, x_exp, y_exp,
                 payload.I16(38), payload.I16(40),
                 reinterpret_cast<const char*>(payload.bytes + length_at + 2), length, 1,
                 payload.I16(42), scale, line_count);
  return 1;
}

// A bitmap of the record as graphics at the element descriptor's left and top.
std::int32_t DrawBitmapElement(DeviceState* state, CommandPayload& payload) {
  const std::int32_t width = payload.I16(2);
  const std::int32_t height = payload.I16(4);
  const std::int32_t row_bytes = payload.I16(6);
  if (width <= 0 || height <= 0 || row_bytes < (width + 7) / 8) return -1;
  const std::int64_t bytes = static_cast<std::int64_t>(row_bytes) * height;
  if (bytes > payload.capacity || !payload.Fits(14, static_cast<std::int32_t>(bytes))) return -1;
  const Rect& r = state->element_descriptor.rect;
  graphics::OutputGraphic(
      state, graphics::PageRegion{r.left, r.top, width, height, row_bytes, payload.bytes + 14});
  return 1;
}

}  // namespace pella::driver
