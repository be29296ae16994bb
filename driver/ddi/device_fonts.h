// Device fonts: the process-wide glyph sets, the per-definition table of device-font faces and
// the engine's font queries (DrvQueryFont and the others in ddi_hooks.h). The printer's resident,
// memory-card, barcode and command fonts are offered to the engine as faces, one per font and
// magnification step (one for a scalable font), each with metrics in dots at that step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/gdi.h"

namespace pella {
struct PrinterDefinition;
struct FontRecord;
struct ProportionalWidthTable;
struct UnicodeWidthTable;
struct AnsiToOemMap;
struct MemoryCardGraphic;
}  // namespace pella

namespace pella::driver {

struct DeviceState;

// Characters of a face name, its terminator included: the name never reaches the font index
// behind it.
constexpr int kFaceNameSize = 40;
constexpr int kFaceCharsetCount = 16;

// One entry of the face table: the metrics the engine reads, then the face's own data.
struct DeviceFontFace {
  IFIMETRICS metrics;                        // what DrvQueryFont hands out
  BYTE reserved[184 - sizeof(IFIMETRICS)];   // the metrics' room
  WCHAR face_name[kFaceNameSize];            // family name, at most 39 characters
  std::int32_t font_index;                   // 1-based FontRecord index
  std::uint8_t x_expansion;                  // magnification across of this face
  std::uint8_t y_expansion;                  // magnification up of this face
  std::uint8_t charsets[kFaceCharsetCount];  // Unicode fonts: the character sets
  std::uint8_t padding[2];
};
static_assert(sizeof(DeviceFontFace) == 288, "a face entry is 288 bytes");
static_assert(offsetof(DeviceFontFace, face_name) == 184, "the face name follows the metrics");
static_assert(offsetof(DeviceFontFace, font_index) == 264, "the font index follows the name");
static_assert(offsetof(DeviceFontFace, charsets) == 270, "the character sets follow the steps");

// The glyph set of a single-byte code page (its 256 characters), or of a Unicode set: -2 the
// run table with Thai, any other value the one without. One block from the global allocator
// (GlobalFree releases it); null when it cannot be made.
FD_GLYPHSET* BuildGlyphSet(int code_page);

// Builds the definition's table of device-font faces when `build` is set. Returns the
// definition, or null after freeing it when the table cannot be built.
PrinterDefinition* BuildDeviceFontTable(const WCHAR* data_file, PrinterDefinition* definition,
                                        const void* devmode, int build);
// Fills one face entry for a font record at a magnification step; 1, or 0 for a step the
// record does not have.
int BuildDeviceFontMetrics(const PrinterDefinition* definition, FontRecord* record,
                           std::int32_t font_index, int step, DeviceFontFace* entry);
// The face table's entry of a 1-based face, null outside 1..count.
const DeviceFontFace* GetDeviceFontFace(const PrinterDefinition* definition, ULONG face);

// Index of a Unicode character in a Unicode width table: Unicode type 1 counts over the runs
// without Thai, type 2 over those with it; kNoWidthIndex when no run holds it.
constexpr std::int32_t kNoWidthIndex = 9999;
std::int32_t UnicodeToWidthIndex(std::int32_t unicode_type, std::uint32_t code);

// The entry of an expansion list (255 ends it) nearest to the whole part of the scale, starting
// from 1; a later entry wins only when strictly nearer.
int SnapToAllowedSize(std::int32_t* out, float scale, const std::uint8_t* list);

// Transforms points by a matrix (m0, m1, m2, m3): mode 0 whole units, mode 2 28.4 fixed point.
int TransformPoints(const float matrix[4], int mode, int count, const POINTL* points, POINTL* out);

// The scale and direction of a realized device font.
struct FontScale {
  const DeviceFontFace* face;  // the face entry
  FontRecord* record;          // its font record
  std::int32_t font_index;     // 0-based index of the record
  float matrix[4];             // notional to device, rotation by quadrant only
  float x_scale;
  float y_scale;
  std::int32_t quadrant;  // 0 upright, 1 turned 90 degrees counter-clockwise, 2, 3
};
// Fills the scale of a device font; 0 (ERROR_INVALID_PARAMETER) for a face or record that is
// missing or a font without a transform. scalable_test: a font whose size is near its own
// counts as scalable and keeps its scales.
int ComputeFontScale(FONTOBJ* font, DeviceState* state, bool scalable_test, FontScale* out);

// Accessors of the definition's fonts and tables (null when out of range).
const FontRecord* GetFontRecord(DeviceState* state, std::int32_t index);  // 1-based
const ProportionalWidthTable* GetProportionalTable(const PrinterDefinition* definition,
                                                   std::int32_t number);  // 1-based
const UnicodeWidthTable* GetUnicodeProportionalTable(const PrinterDefinition* definition,
                                                     std::int32_t number);  // 1-based
// The code-page tables: GetAnsiToOemTable (common/definitions/definition_fonts.h).

// The family name of a 1-based font, "<ERROR>" without one.
const char* GetFontName(DeviceState* state, std::int32_t index);
// The 1-based index of the first font whose family name equals `name` (case ignored); 0 for
// none or an empty name.
std::int32_t FindFontByName(DeviceState* state, const char* name);
// The next 1-based font index after `index` (start with 0); 0 after the last font.
std::int32_t NextFontIndex(DeviceState* state, std::int32_t index);
// The width of a character in a 1-based font: its entry in the font's proportional width table
// when the font names one that exists, else the font's width; 1 without a font.
std::int32_t FontCharWidth(DeviceState* state, std::int32_t index, std::uint8_t character);
// The next 1-based memory-card graphic index after `index` (start with 0); 0 after the last.
std::int32_t NextGraphicIndex(const DeviceState* state, std::int32_t index);
// The memory-card graphic of a 1-based index, null outside the definition's graphics.
const MemoryCardGraphic* GetGraphicRecord(const DeviceState* state, std::int32_t index);
// A byte taken as signed and widened to 16 bits.
constexpr std::int16_t SignExtendByte(std::uint8_t byte) {
  return static_cast<std::int16_t>(static_cast<std::int8_t>(byte));
}

// The advance of a glyph in 28.4 device units for a realized font.
std::int32_t GlyphAdvance(DeviceState* state, const FontScale& scale, HGLYPH glyph);

}  // namespace pella::driver
