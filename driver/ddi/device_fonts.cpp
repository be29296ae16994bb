// Device fonts: the glyph sets the driver builds once per process, the table of device-font
// faces built from the definition's fonts, and the engine's font queries. Metrics are in dots
// at the face's magnification: a face's notional units are the printer's dots.
#include "driver/ddi/device_fonts.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/core/page_geometry.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"

namespace pella::driver {
namespace {

// A run of Unicode codes a device font may hold.
struct UnicodeRun {
  std::uint32_t first;
  std::uint32_t count;
};

// The Unicode codes of the device fonts' Unicode glyph sets (1004 codes in 42 runs); the set
// with Thai has the run U+0E01 (91 codes) after the run of U+0590.
constexpr UnicodeRun kUnicodeRuns[] = {
    {0x0020, 351}, {0x0192, 1}, {0x01FA, 6},   {0x02C6, 2}, {0x02C9, 1}, {0x02D8, 6},  {0x0384, 74},
    {0x0401, 95},  {0x0490, 2}, {0x0590, 366}, {0x1E80, 6}, {0x1EF2, 2}, {0x2013, 49}, {0x207F, 1},
    {0x20A3, 2},   {0x20A7, 1}, {0x20AC, 1},   {0x2105, 1}, {0x2113, 1}, {0x2116, 1},  {0x2122, 1},
    {0x2126, 1},   {0x212E, 1}, {0x215B, 4},   {0x2190, 6}, {0x21A8, 1}, {0x2202, 1},  {0x2206, 1},
    {0x220F, 1},   {0x2211, 2}, {0x2215, 1},   {0x2219, 1}, {0x221A, 1}, {0x221E, 2},  {0x2229, 1},
    {0x222B, 1},   {0x2248, 1}, {0x2260, 2},   {0x2264, 2}, {0x2302, 1}, {0x2310, 1},  {0x2320, 2},
};
constexpr UnicodeRun kThaiRun = {0x0E01, 91};
constexpr std::uint32_t kThaiAfter = 0x0590;
// The last run of every Unicode set: the East Asian block, handles the codes themselves.
constexpr UnicodeRun kEastAsianRun = {0x2E80, 53631};
constexpr ULONG kUnicodeGlyphsSupported = 54727;

FD_GLYPHSET* BuildUnicodeGlyphSet(bool with_thai) {
  constexpr std::size_t kBaseRuns = sizeof kUnicodeRuns / sizeof kUnicodeRuns[0];
  std::size_t runs = kBaseRuns + (with_thai ? 1 : 0) + 1;
  std::size_t size = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
  auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, size));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(size);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = kUnicodeGlyphsSupported;
  set->cRuns = static_cast<ULONG>(runs);
  WCRUN* out = set->awcrun;
  auto add = [&out](const UnicodeRun& run) {
    *out++ = {static_cast<WCHAR>(run.first), static_cast<USHORT>(run.count), nullptr};
  };
  for (const UnicodeRun& run : kUnicodeRuns) {
    add(run);
    if (with_thai && run.first == kThaiAfter) add(kThaiRun);
  }
  add(kEastAsianRun);
  return set;
}

// Character sets a Unicode face reports.
constexpr std::uint8_t kUnicodeCharsets[kFaceCharsetCount] = {
    0, 178, 186, 136, 238, 134, 161, 129, 177, 130, 128, 204, 222, 162, 163, 1};
constexpr FLONG kFaceInfo = FM_INFO_1BPP | FM_INFO_INTEGER_WIDTH | FM_INFO_NOT_CONTIGUOUS |
                            FM_INFO_RIGHT_HANDED | FM_INFO_90DEGREE_ROTATIONS;
constexpr int kProportionalWidthCount = 256;
constexpr int kUnicodeWidthCount = 1024;
constexpr int kDeviceMetricsSize = sizeof(FD_DEVICEMETRICS);

std::int32_t FontDivisor(const PrinterDefinition* definition) {
  return std::max<std::int32_t>(1, GetPrinterConstant(definition, kParamFontDivisor));
}

// The glyph set of a face's font: the Unicode sets by Unicode type, else by character set.
FD_GLYPHSET* FaceGlyphSet(const FontRecord& record, BYTE charset) {
  if (record.unicode) return DeviceGlyphSet(record.unicode == 2 ? -2 : -1);
  switch (charset) {
    case GREEK_CHARSET:
      return DeviceGlyphSet(1253);
    case TURKISH_CHARSET:
      return DeviceGlyphSet(1254);
    case HEBREW_CHARSET:
      return DeviceGlyphSet(1255);
    case ARABIC_CHARSET:
      return DeviceGlyphSet(1256);
    case BALTIC_CHARSET:
      return DeviceGlyphSet(1257);
    case RUSSIAN_CHARSET:
      return DeviceGlyphSet(1251);
    case EASTEUROPE_CHARSET:
      return DeviceGlyphSet(1250);
    case THAI_CHARSET:
      return DeviceGlyphSet(874);
    default:
      return DeviceGlyphSet(1252);
  }
}

// Length of a vector in 28.4 (mode 2) or whole units, rounded as the engine rounds.
std::int32_t TransformedLength(const float matrix[4], int mode, POINTL point) {
  POINTL out{};
  TransformPoints(matrix, mode, 1, &point, &out);
  return IntDiagonal(out.x, out.y);
}

}  // namespace

FD_GLYPHSET* BuildGlyphSet(int code_page) {
  if (code_page > 0) return EngComputeGlyphSet(code_page, 0, 256);
  return BuildUnicodeGlyphSet(code_page == -2);
}

std::int32_t UnicodeToWidthIndex(std::int32_t unicode_type, std::uint32_t code) {
  if (unicode_type != 1 && unicode_type != 2) return kNoWidthIndex;
  std::int32_t before = 0;
  auto in_run = [&](const UnicodeRun& run, std::int32_t* index) {
    if (code >= run.first && code - run.first < run.count) {
      *index = before + static_cast<std::int32_t>(code - run.first);
      return true;
    }
    before += static_cast<std::int32_t>(run.count);
    return false;
  };
  std::int32_t index = kNoWidthIndex;
  for (const UnicodeRun& run : kUnicodeRuns) {
    if (in_run(run, &index)) return index;
    if (unicode_type == 2 && run.first == kThaiAfter && in_run(kThaiRun, &index)) return index;
  }
  return kNoWidthIndex;
}

int SnapToAllowedSize(std::int32_t* out, float scale, const std::uint8_t* list) {
  if (!out || !list) return 0;
  const std::int32_t whole = static_cast<std::int32_t>(scale);
  std::int32_t best = 1;
  std::int32_t distance = std::abs(whole - 1);
  for (int i = 0; i < kExpansionListSize && list[i] != kExpansionEnd; ++i) {
    std::int32_t d = std::abs(whole - list[i]);
    if (d < distance) best = list[i], distance = d;
  }
  *out = best;
  return 1;
}

int TransformPoints(const float matrix[4], int mode, int count, const POINTL* points, POINTL* out) {
  if (mode != 0 && mode != 2) return 0;
  for (int i = 0; i < count; ++i) {
    float x =
        static_cast<float>(points[i].x) * matrix[0] + static_cast<float>(points[i].y) * matrix[2];
    float y =
        static_cast<float>(points[i].x) * matrix[1] + static_cast<float>(points[i].y) * matrix[3];
    if (mode == 2) x *= 16, y *= 16;
    out[i] = {static_cast<LONG>(x), static_cast<LONG>(y)};
  }
  return 1;
}

const FontRecord* GetFontRecord(DeviceState* state, std::int32_t index) {
  return state ? GetFontRecordAt(state->definition, index - 1) : nullptr;
}

const char* GetFontName(DeviceState* state, std::int32_t index) {
  const FontRecord* font = GetFontRecord(state, index);
  return font ? font->family : "<ERROR>";
}

std::int32_t NextFontIndex(DeviceState* state, std::int32_t index) {
  if (!state || !state->definition || index < 0) return 0;
  return index < GetPrinterConstant(state->definition, kParamNumFonts) ? index + 1 : 0;
}

std::int32_t FindFontByName(DeviceState* state, const char* name) {
  if (!name || !name[0]) return 0;
  for (std::int32_t i = NextFontIndex(state, 0); i != 0; i = NextFontIndex(state, i)) {
    const FontRecord* font = GetFontRecord(state, i);
    if (font && strncasecmp(font->family, name, sizeof font->family) == 0) return i;
  }
  return 0;
}

std::int32_t FontCharWidth(DeviceState* state, std::int32_t index, std::uint8_t character) {
  const FontRecord* font = GetFontRecord(state, index);
  if (!font) return 1;
  if (const ProportionalWidthTable* table =
          font->width_table > 0 ? GetProportionalTable(state->definition, font->width_table)
                                : nullptr)
    return table->widths[character + 1];
  return font->width;
}

std::int32_t NextGraphicIndex(const DeviceState* state, std::int32_t index) {
  if (!state || !state->definition || index < 0) return 0;
  return index < state->definition->resolution.memory_card_graphic_count ? index + 1 : 0;
}

const MemoryCardGraphic* GetGraphicRecord(const DeviceState* state, std::int32_t index) {
  if (!state || !state->definition || !state->definition->resolution.memory_card_graphics ||
      index < 1 || index > state->definition->resolution.memory_card_graphic_count)
    return nullptr;
  return &state->definition->resolution.memory_card_graphics[index - 1];
}

const ProportionalWidthTable* GetProportionalTable(const PrinterDefinition* definition,
                                                   std::int32_t number) {
  if (!definition || !definition->proportional_tables || number < 1 ||
      number > definition->proportional_table_count)
    return nullptr;
  return &definition->proportional_tables[number - 1];
}

const UnicodeWidthTable* GetUnicodeProportionalTable(const PrinterDefinition* definition,
                                                     std::int32_t number) {
  if (!definition || !definition->unicode_tables || number < 1 ||
      number > definition->unicode_table_count)
    return nullptr;
  return &definition->unicode_tables[number - 1];
}

const DeviceFontFace* GetDeviceFontFace(const PrinterDefinition* definition, ULONG face) {
  if (!definition || !definition->device_font_faces || face < 1 ||
      face > static_cast<ULONG>(std::max(definition->resolution.device_font_count, 0)))
    return nullptr;
  return static_cast<const DeviceFontFace*>(definition->device_font_faces) + (face - 1);
}

int BuildDeviceFontMetrics(const PrinterDefinition* definition, FontRecord* record,
                           std::int32_t font_index, int step, DeviceFontFace* entry) {
  if (!record || !entry || step < 0 || step >= kExpansionListSize ||
      record->y_expansions[step] == kExpansionEnd)
    return 0;
  const std::int32_t ye = record->y_expansions[step];
  std::int32_t xe = 1;
  SnapToAllowedSize(&xe, static_cast<float>(ye), record->x_expansions);
  const std::int32_t d = FontDivisor(definition);
  const bool use_vector = GetPrinterConstant(definition, kParamUseVector) != 0;
  *entry = DeviceFontFace{};
  IFIMETRICS& m = entry->metrics;

  // Names: the family name widened, at most 39 characters so that its terminator stays inside
  // the name's room; style and unique names are the empty string at that terminator.
  int name_length = 0;
  while (name_length < kFaceNameSize - 1 && name_length < static_cast<int>(sizeof record->family) &&
         record->family[name_length])
    ++name_length;
  if (name_length > 0 && MultiByteToWideChar(CP_ACP, 0, record->family, name_length,
                                             entry->face_name, kFaceNameSize - 1) != name_length) {
    for (int i = 0; i < name_length; ++i)
      entry->face_name[i] = static_cast<unsigned char>(record->family[i]);
  }
  entry->face_name[name_length] = 0;
  m.cjThis = sizeof(DeviceFontFace);
  m.dpwszFamilyName = m.dpwszFaceName = offsetof(DeviceFontFace, face_name);
  m.dpwszStyleName = m.dpwszUniqueName =
      static_cast<PTRDIFF>(offsetof(DeviceFontFace, face_name) + sizeof(WCHAR) * name_length);
  entry->font_index = font_index;
  entry->x_expansion = static_cast<std::uint8_t>(xe);
  entry->y_expansion = static_cast<std::uint8_t>(ye);
  if (record->unicode) {
    m.dpCharSets = offsetof(DeviceFontFace, charsets);
    std::memcpy(entry->charsets, kUnicodeCharsets, sizeof kUnicodeCharsets);
  }

  m.flInfo = kFaceInfo;
  if (use_vector)
    m.flInfo |= FM_INFO_TECH_STROKE | FM_INFO_ANISOTROPIC_SCALING_ONLY;
  else
    m.flInfo |= FM_INFO_TECH_BITMAP | (record->vector_font ? FM_INFO_ANISOTROPIC_SCALING_ONLY : 0);
  m.jWinCharSet = static_cast<BYTE>(record->code_page >= 0 ? record->code_page : 0);
  m.jWinPitchAndFamily = record->font_family;
  m.usWinWeight = record->bold ? 700 : 400;
  m.fsSelection = record->bold ? (FM_SEL_BOLD | FM_SEL_REGULAR) : FM_SEL_REGULAR;
  if (record->italic) {
    m.fsSelection |= FM_SEL_ITALIC;
    m.lItalicAngle = 1;
    m.ptlCaret = {1, 2};
  } else {
    m.ptlCaret = {0, 1};
  }

  const std::int32_t h = ye * record->height / d;
  const std::int32_t l = ye * record->descent / d;
  const std::int32_t g = std::max(0, ye * record->external_leading / d);
  m.fwdWinAscender = m.fwdMacAscender = m.fwdTypoAscender = static_cast<FWORD>(h - l);
  m.fwdWinDescender = static_cast<FWORD>(l);
  m.fwdMacDescender = m.fwdTypoDescender = static_cast<FWORD>(-l);
  m.fwdMacLineGap = m.fwdTypoLineGap = static_cast<FWORD>(g);
  m.fwdUnitsPerEm = static_cast<FWORD>(h - ye * record->internal_leading / d - g);
  m.fwdLowestPPEm = 5;
  m.fwdAveCharWidth = static_cast<FWORD>(xe * record->width / d);

  // Widths: a proportional (or Unicode) table makes the face variable-pitch; a table that the
  // definition does not hold is forgotten, and the face is fixed-pitch.
  const std::int16_t* widths = nullptr;
  int width_count = 0;
  if (record->width_table > 0) {
    if (record->unicode) {
      if (const UnicodeWidthTable* t = GetUnicodeProportionalTable(definition, record->width_table))
        widths = t->widths + 1, width_count = kUnicodeWidthCount;
    } else if (const ProportionalWidthTable* t =
                   GetProportionalTable(definition, record->width_table)) {
      widths = t->widths + 1, width_count = kProportionalWidthCount;
    }
    if (!widths) record->width_table = 0;
  }
  if (widths) {
    m.jWinPitchAndFamily = static_cast<BYTE>(m.jWinPitchAndFamily | VARIABLE_PITCH);
    std::int32_t widest = 0;
    for (int c = 0; c < width_count; ++c) widest = std::max(widest, xe * widths[c] / d);
    m.fwdMaxCharInc = static_cast<FWORD>(widest);
  } else {
    m.jWinPitchAndFamily = static_cast<BYTE>(m.jWinPitchAndFamily | FIXED_PITCH);
    m.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    m.fwdMaxCharInc = m.fwdAveCharWidth;
  }

  m.chFirstChar = 32;
  m.chLastChar = 255;
  m.chDefaultChar = m.chBreakChar = 32;
  m.wcFirstChar = 32;
  m.wcLastChar = static_cast<WCHAR>(SignExtendByte(255));  // 0xFFFF
  m.wcDefaultChar = m.wcBreakChar = 32;
  m.ptlBaseline = {1, 0};
  m.ptlAspect = {200, 200};
  m.rclFontBox = {0, m.fwdTypoAscender, m.fwdMaxCharInc, m.fwdTypoDescender};
  std::memcpy(m.achVendId, "Unkn", 4);
  m.cKerningPairs = 0;
  const BYTE family = static_cast<BYTE>(record->font_family & 0xF0);
  m.panose.bFamilyType = 0;
  m.panose.bSerifStyle = family == FF_SWISS ? 11 : 0;
  m.panose.bWeight = static_cast<BYTE>(m.usWinWeight / 100 + 1);
  m.panose.bProportion = widths ? 0 : 9;
  return 1;
}

PrinterDefinition* BuildDeviceFontTable(const WCHAR* /*data_file*/, PrinterDefinition* definition,
                                        const void* /*devmode*/, int build) {
  if (!definition) return nullptr;
  if (definition->device_font_faces) {
    GlobalFree(definition->device_font_faces);
    definition->device_font_faces = nullptr;
  }
  ResolutionRecord& r = definition->resolution;
  const std::int32_t count = r.device_font_count;
  const std::int32_t fonts = GetPrinterConstant(definition, kParamNumFonts);
  if (!build || count <= 0 || fonts <= 0) return definition;
  const bool use_vector = GetPrinterConstant(definition, kParamUseVector) != 0;
  auto fail = [definition]() -> PrinterDefinition* {
    FreePrinterDefinition(definition);
    return nullptr;
  };
  auto* faces = static_cast<DeviceFontFace*>(
      GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(DeviceFontFace)));
  if (!faces) return fail();
  definition->device_font_faces = faces;
  std::int32_t made = 0;
  for (std::int32_t i = 0; i < fonts; ++i) {
    if (!r.fonts || i >= r.font_capacity) return fail();
    FontRecord* record = &r.fonts[i];
    const int steps = use_vector ? 1 : record->y_expansion_count;
    for (int step = 0; step < steps; ++step) {
      if (made >= count || !BuildDeviceFontMetrics(definition, record, i + 1, step, &faces[made]))
        return fail();
      ++made;
    }
  }
  // A count that promised more faces than the fonts give would leave empty faces behind.
  if (made != count) return fail();
  return definition;
}

int ComputeFontScale(FONTOBJ* font, DeviceState* state, bool scalable_test, FontScale* out) {
  *out = FontScale{};
  out->x_scale = out->y_scale = 1.0f;
  out->matrix[0] = out->matrix[3] = 1.0f;
  const DeviceFontFace* face =
      font && state ? GetDeviceFontFace(state->definition, font->iFace) : nullptr;
  FontRecord* record = face && face->font_index >= 1 &&
                               face->font_index <= state->definition->resolution.font_capacity
                           ? &state->definition->resolution.fonts[face->font_index - 1]
                           : nullptr;
  XFORMOBJ* transform = record ? FONTOBJ_pxoGetXform(font) : nullptr;
  XFORML m{};
  if (!transform || XFORMOBJ_iGetXform(transform, &m) == DDI_ERROR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  out->face = face;
  out->record = record;
  out->font_index = face->font_index - 1;
  const bool vector = record->vector_font != 0;
  auto scale_of = [vector](float x, float y) {
    float s = static_cast<float>(
                  IntDiagonal(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) /
              1000.0f;
    return vector ? s : static_cast<float>(static_cast<std::int32_t>(s + 0.5f));
  };
  // Along the baseline: the direction gives the quadrant.
  const float bx = 1000 * m.eM11, by = 1000 * m.eM12;
  out->quadrant = bx < -by ? (bx < by ? 2 : 1) : (bx < by ? 3 : 0);
  out->x_scale = scale_of(bx, by);
  out->y_scale = scale_of(1000 * m.eM21, 1000 * m.eM22);

  const std::int32_t d = FontDivisor(state->definition);
  bool scalable = vector;
  if (!scalable && scalable_test) {
    const auto v =
        static_cast<std::int32_t>((record->height - record->internal_leading) * out->x_scale / d);
    scalable = v >= 1000 - record->height && v <= 1000 + record->height;
  }
  if (!scalable) {
    std::int32_t xs = 1, ys = 1;
    SnapToAllowedSize(&xs, out->x_scale, record->x_expansions);
    SnapToAllowedSize(&ys, out->y_scale, record->y_expansions);
    out->x_scale = static_cast<float>(xs);
    out->y_scale = static_cast<float>(ys);
  } else {
    // A scalable font never prints below its minimum width and height, nor at a scale of 0.
    const float min_x =
        record->min_width > 0 ? static_cast<float>(record->min_width) / record->width : 0;
    const std::int32_t body = std::max(1, record->height - record->internal_leading);
    const float min_y = record->min_height > 0 ? static_cast<float>(record->min_height) / body : 0;
    out->x_scale = std::max(out->x_scale, min_x);
    out->y_scale = std::max(out->y_scale, min_y);
    if (!(out->x_scale > 0)) out->x_scale = 1.0f / std::max<std::int32_t>(1, record->width);
    if (!(out->y_scale > 0)) out->y_scale = 1.0f / body;
  }
  const float xs = out->x_scale, ys = out->y_scale;
  const float matrices[4][4] = {{xs, 0, 0, ys}, {0, -xs, ys, 0}, {-xs, 0, 0, -ys}, {0, xs, -ys, 0}};
  std::memcpy(out->matrix, matrices[out->quadrant], sizeof out->matrix);
  return 1;
}

std::int32_t GlyphAdvance(DeviceState* state, const FontScale& scale, HGLYPH glyph) {
  const FontRecord& record = *scale.record;
  const PrinterDefinition* definition = state->definition;
  std::int32_t w = record.width;
  if (record.unicode) {
    const UnicodeWidthTable* table = GetUnicodeProportionalTable(definition, record.width_table);
    if (table) {
      const std::int32_t index = UnicodeToWidthIndex(record.unicode, glyph);
      if (index == kNoWidthIndex)
        w = record.double_byte_width ? record.double_byte_width : record.width;
      else if (index < kUnicodeWidthCount)
        w = table->widths[index + 1];
    }
  } else {
    const ProportionalWidthTable* table = GetProportionalTable(definition, record.width_table);
    if (table && GetAnsiToOemTable(definition, record.ansi_to_oem))
      w = table->widths[(glyph & 0xFF) + 1];
  }
  const std::int64_t s =
      TransformedLength(scale.matrix, 2, {static_cast<LONG>(scale.face->x_expansion) * 4096, 0});
  const std::int64_t advance =
      ((((w * s) >> 12) + 8) & ~static_cast<std::int64_t>(15)) / FontDivisor(definition);
  return static_cast<std::int32_t>(static_cast<std::uint16_t>(advance));
}

// ---- Font hooks ----

IFIMETRICS* DrvQueryFont(DHPDEV pdev, ULONG_PTR /*file*/, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return nullptr;
  const PrinterDefinition* definition = state->definition;
  // Face 0 asks for the number of faces, answered in place of a pointer.
  if (face == 0) {
    ULONG_PTR count =
        definition && definition->device_font_faces
            ? static_cast<ULONG_PTR>(std::max(definition->resolution.device_font_count, 0))
            : 0;
    return reinterpret_cast<IFIMETRICS*>(count);
  }
  const DeviceFontFace* entry = GetDeviceFontFace(definition, face);
  if (!entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return const_cast<IFIMETRICS*>(&entry->metrics);
}

PVOID DrvQueryFontTree(DHPDEV pdev, ULONG_PTR /*file*/, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id) *id = 0;
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return nullptr;
  const DeviceFontFace* entry = GetDeviceFontFace(state->definition, face);
  const FontRecord* record = entry ? GetFontRecord(state, entry->font_index) : nullptr;
  if (!record || (mode != QFT_KERNPAIRS && mode != QFT_GLYPHSET)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No kerning pairs: null without an error.
  if (mode == QFT_KERNPAIRS) return nullptr;
  return FaceGlyphSet(*record, entry->metrics.jWinCharSet);
}

LONG DrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                      PVOID buffer, ULONG size) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return FD_ERROR;
  FontScale scale;
  if (mode != QFD_GLYPHANDBITMAP && mode != QFD_MAXEXTENTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FD_ERROR;
  }
  if (!ComputeFontScale(font, state, false, &scale)) return FD_ERROR;
  const IFIMETRICS& ifi = scale.face->metrics;
  const bool fixed = (ifi.jWinPitchAndFamily & 0x3) == FIXED_PITCH;
  if (mode == QFD_GLYPHANDBITMAP) {
    // Metrics only: the printer draws the glyphs, the engine gets no bitmap.
    if (data) {
      *data = GLYPHDATA{};
      data->hg = glyph;
      data->fxD = GlyphAdvance(state, scale, glyph);
      data->fxAB = data->fxD;
      data->fxInkTop = TransformedLength(scale.matrix, 2, {0, ifi.fwdWinAscender});
      data->fxInkBottom = -TransformedLength(scale.matrix, 2, {0, ifi.fwdWinDescender});
      data->rclInk = {0, -(data->fxInkTop >> 4), data->fxD >> 4, -(data->fxInkBottom >> 4)};
      POINTL base{};
      POINTL unit{data->fxD, 0};
      TransformPoints(scale.matrix, 0, 1, &unit, &base);
      const float length = static_cast<float>(std::max(1, IntDiagonal(base.x, base.y)));
      data->ptqD.x.HighPart = static_cast<LONG>(base.x / length * data->fxD / 16);
      data->ptqD.y.HighPart = static_cast<LONG>(base.y / length * data->fxD / 16);
    }
    return 0;
  }
  if (!buffer) return kDeviceMetricsSize;
  if (size < static_cast<ULONG>(kDeviceMetricsSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FD_ERROR;
  }
  FD_DEVICEMETRICS dm{};
  dm.flRealizedType = FDM_TYPE_ZERO_BEARINGS | FDM_TYPE_CONST_BEARINGS;
  if (scale.quadrant % 2 == 1)
    dm.flRealizedType |= FDM_TYPE_CHAR_INC_EQUAL_BM_BASE |
                         (fixed ? FDM_TYPE_BM_SIDE_CONST | FDM_TYPE_MAXEXT_EQUAL_BM_SIDE : 0);
  else
    dm.flRealizedType |= FDM_TYPE_BM_SIDE_CONST | FDM_TYPE_MAXEXT_EQUAL_BM_SIDE |
                         (fixed ? FDM_TYPE_CHAR_INC_EQUAL_BM_BASE : 0);
  auto unit = [&](POINTL p, POINTE* e) {
    POINTL t{};
    TransformPoints(scale.matrix, 0, 1, &p, &t);
    const float length = static_cast<float>(std::max(1, IntDiagonal(t.x, t.y)));
    e->x = t.x / length;
    e->y = t.y / length;
  };
  unit({ifi.fwdAveCharWidth, 0}, &dm.pteBase);
  unit({0, -ifi.fwdUnitsPerEm}, &dm.pteSide);
  dm.cxMax = static_cast<ULONG>(TransformedLength(scale.matrix, 0, {ifi.fwdMaxCharInc, 0}));
  dm.lD = fixed ? static_cast<LONG>(dm.cxMax) : 0;
  dm.cyMax = dm.cjGlyphMax =
      static_cast<ULONG>(TransformedLength(scale.matrix, 2, {0, -ifi.fwdUnitsPerEm}) >> 4);
  const std::int32_t internal =
      std::max(0, ifi.rclFontBox.top - ifi.rclFontBox.bottom - ifi.fwdUnitsPerEm);
  dm.fxMaxAscender = TransformedLength(scale.matrix, 2, {0, ifi.rclFontBox.top});
  dm.fxMaxDescender = TransformedLength(scale.matrix, 2, {0, std::abs(ifi.rclFontBox.bottom)});
  if (fixed) {
    dm.fxMaxAscender -= internal;
    dm.fxMaxDescender -= internal;
  }
  const POINTL underline{0, -ifi.fwdUnderscorePosition}, strike{0, -ifi.fwdStrikeoutPosition},
      thickness{0, ifi.fwdUnderscoreSize};
  TransformPoints(scale.matrix, 0, 1, &underline, &dm.ptlUnderline1);
  TransformPoints(scale.matrix, 0, 1, &strike, &dm.ptlStrikeOut);
  TransformPoints(scale.matrix, 0, 1, &thickness, &dm.ptlULThickness);
  dm.ptlSOThickness = dm.ptlULThickness;
  dm.fdxQuantized = {scale.matrix[0], scale.matrix[2], scale.matrix[1], scale.matrix[3]};
  if (!fixed) {
    const std::int32_t dpi = std::max(1, GetJobValue(state, kParamVDPI));
    const std::int32_t n = static_cast<std::int32_t>(dm.cyMax);
    const std::int32_t points = n * 72 / dpi;
    const BYTE family = static_cast<BYTE>(ifi.jWinPitchAndFamily & 0xF0);
    std::int32_t leading = family == FF_ROMAN   ? 2
                           : family == FF_SWISS ? (points <= 12   ? 2
                                                   : points == 13 ? 3
                                                                  : 4)
                                                : points * 196 / 1000;
    const std::int32_t w = std::max(0, internal * n / std::max<std::int32_t>(1, ifi.fwdUnitsPerEm));
    dm.lNonLinearExtLeading = std::max(0, (leading * dpi / 72 - w) * 16);
  }
  std::memcpy(buffer, &dm, sizeof dm);
  return kDeviceMetricsSize;
}

BOOL DrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                           ULONG count) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return FALSE;
  if (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  FontScale scale;
  if (!glyphs || !widths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ComputeFontScale(font, state, false, &scale)) return FALSE;
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i)
    out[i] = static_cast<USHORT>(GlyphAdvance(state, scale, glyphs[i]));
  return TRUE;
}

ULONG DrvGetGlyphMode(DHPDEV pdev, FONTOBJ* /*font*/) {
  if (!DeviceStateFromPdev(pdev)) return 0;
  return FO_GLYPHBITS;
}

}  // namespace pella::driver
