// Linear barcodes: checks, shaping, placement and the driver-drawn human-readable line.
#include "driver/elements/linear_barcodes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/override_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/code128.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/date_time_fields.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/field_tables.h"
#include "driver/elements/rfid_output.h"
#include "driver/elements/symbology_limits.h"
#include "driver/elements/text_elements.h"
#include "driver/templates/template_export.h"

namespace pella::driver {
namespace {

constexpr std::int32_t kPageStateStoring = 7;
constexpr std::uint32_t kStoredClass = 0x100;
constexpr std::uint32_t kBarcodeClass = 1;
// The entry's numbers: the bar height limit, the readable line's offset in modules and its
// height.
constexpr int kHeightLimit = 0, kReadableOffset = 2, kReadableHeight = 3;

bool IsTagged(const std::string& data) {
  return StartsWithExportTag(data.data(), static_cast<std::int32_t>(data.size()));
}

// Appends an attribute (name and up to two numbers) to the export tag the data begins with.
void AppendTagAttribute(std::string* data, const char* name, int a, int b) {
  std::vector<char> buffer(data->size() + 64);
  const int n = AppendLengthField(buffer.data(), static_cast<int>(buffer.size()), data->data(),
                                  static_cast<int>(data->size()), name, a, b);
  if (n > 0) data->assign(buffer.data(), static_cast<std::size_t>(n));
}

bool IsSatoType(std::int32_t printer_type) {
  return (printer_type >= 1 && printer_type <= 12) || printer_type == 800 || printer_type == 801;
}
bool IsCoderType(std::int32_t printer_type) {
  return printer_type >= 900 && printer_type <= 950;
}

bool IsCode128Shaped(std::int32_t id) {
  return (id >= 7 && id <= 9) || id == 11 || id == 12 || id == 67;
}

// The symbol values of Code 128 text for the printers whose Code 128 command takes its start and
// shift codes in the data: the set the id names (automatic for Code 128 and UCC-128, which starts
// with FNC1). False when the text is empty (a symbol without data prints nothing useful) or has
// no values in that set.
bool Code128TextToValues(std::int32_t id, std::string* data) {
  if (data->empty()) return false;
  std::int32_t set = kCode128SetAuto;
  if (id == kBarcodeCode128A) set = kCode128SetA;
  if (id == kBarcodeCode128B) set = kCode128SetB;
  if (id == kBarcodeCode128C || id == kBarcodeC128Pharmacy) set = kCode128SetC;
  std::string text = *data;
  const auto first = static_cast<unsigned char>(text[0]);
  if (id == kBarcodeUcc128 && first != kFnc1Byte && first != kFnc1AltByte)
    text.insert(text.begin(), static_cast<char>(kFnc1Byte));
  std::vector<unsigned char> values(2 * text.size() + 2);
  const std::int32_t n = BuildCode128Values(reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<std::int32_t>(text.size()), values.data(),
                                            static_cast<std::int32_t>(values.size()), set);
  if (n == kCode128Refused || n <= 0) return false;
  data->assign(values.begin(), values.begin() + n);
  return true;
}

bool TakesDigitsOnly(std::int32_t id) {
  switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 21:
    case 31:
    case 32:
    case 36:
    case 50:
    case 51:
    case 60:
    case 66:
    case 69:
      return true;
    default:
      return id >= 39 && id <= 47;
  }
}

std::int32_t FixedLength(std::int32_t id) {
  switch (id) {
    case 1:
    case 20:
      return 13;
    case 2:
    case 21:
      return 8;
    case 3:
      return 12;
    case 4:
      return 7;
    default:
      return 0;
  }
}

// The readable-line font table: per PrinterType its rows {font code, cell width, cell height}.
struct FontCellRow {
  std::int32_t printer_type;
  std::int32_t code;
  std::int32_t width;
  std::int32_t height;
};
// clang-format off
constexpr FontCellRow kFontCells[] = {
    {1, 1, 21, 24}, {1, 2, 14, 20}, {1, 3, 9, 15}, {1, 4, 6, 9},
    {2, 1, 31, 36}, {2, 2, 14, 20}, {2, 3, 9, 15}, {2, 4, 6, 9},
    {3, 1, 21, 24}, {3, 2, 14, 20}, {3, 3, 9, 15}, {3, 4, 6, 9},
    {4, 1, 31, 35}, {4, 2, 14, 20}, {4, 3, 9, 15}, {4, 4, 6, 9},
    {7, 1, 17, 24}, {7, 2, 18, 24}, {7, 3, 9, 17}, {7, 4, 10, 17},
    {800, 1, 21, 24}, {800, 2, 17, 24}, {800, 3, 9, 17}, {800, 4, 8, 9},
    {8, 1, 61, 72}, {8, 2, 14, 20}, {8, 3, 9, 15}, {8, 4, 6, 9},
    {9, 1, 21, 24}, {9, 5, 17, 24}, {9, 6, 13, 17}, {9, 7, 7, 9},
    {10, 1, 21, 24}, {10, 5, 17, 24}, {10, 6, 13, 17}, {10, 7, 7, 9},
    {11, 1, 31, 36}, {11, 5, 17, 24}, {11, 6, 13, 17}, {11, 7, 7, 9},
    {12, 1, 40, 48}, {12, 5, 17, 24}, {12, 6, 13, 17}, {12, 7, 7, 9},
    {900, 8, 25, 32}, {900, 9, 21, 32},
    {904, 12, 22, 38},
    {1110, 13, 18, 21},
};
// clang-format on

// Font names of the codes: the SATO name, its OKIPOS twin (or null), the PANDUIT name used
// instead on a SATO type with ConstPar1 set (null: no font then), and the name this system's
// SBPL definitions give the same resident font (or null).
struct FontCodeNames {
  const char* name;
  const char* other;
  const char* panduit;
  const char* family;
};
constexpr FontCodeNames kFontCodeNames[] = {
    {nullptr, nullptr, nullptr, nullptr},
    {"SATO OCR B", "OKIPOS OCR B", "PANDUIT OCR B", "SBPL OCR-B"},
    {"SATO M", "OKIPOS M", "PANDUIT M", "SBPL M"},
    {"SATO S", "OKIPOS S", "PANDUIT S", "SBPL S"},
    {"SATO U", "OKIPOS U", "PANDUIT U", "SBPL U"},
    {"SATO XM", "OKIPOS XM", nullptr, "SBPL XM"},
    {"SATO XS", "OKIPOS XS", nullptr, "SBPL XS"},
    {"SATO XU", "OKIPOS XU", nullptr, "SBPL XU"},
    {"OCR-A", nullptr, nullptr, nullptr},
    {"OCR-B", nullptr, nullptr, nullptr},
    {"OCRA_12", nullptr, nullptr, nullptr},
    {"OCRB_08", nullptr, nullptr, nullptr},
    {"OCRB_12", nullptr, nullptr, nullptr},
    {"Monarch Standard", nullptr, nullptr, nullptr},
};

// The 1-based index of the first of the two names the definition has; 0 for neither.
std::int32_t FindFontByEitherName(const DeviceState* state, const char* name, const char* other) {
  int index = name ? FindFontIndexByName(state->definition, name) : -1;
  if (index < 0 && other) index = FindFontIndexByName(state->definition, other);
  return index + 1;
}

std::int32_t FontOfCode(DeviceState* state, std::int32_t code) {
  if (code < 1 || code > 13) return 0;
  const FontCodeNames& names = kFontCodeNames[code];
  if (IsSatoType(GetJobValue(state, kParamPrinterType)) && GetJobValue(state, kParamConstPar1) != 0)
    return names.panduit ? FindFontByEitherName(state, names.panduit, nullptr) : 0;
  const std::int32_t index = FindFontByEitherName(state, names.name, names.other);
  return index != 0 || !names.family ? index : FindFontByEitherName(state, names.family, nullptr);
}

// One part of a readable line: bytes of the text and the offset along the bars.
struct ReadablePart {
  std::string text;
  std::int32_t offset;
  std::int32_t down = 0;  // extra offset across the bars
};

// The digits [from, to) of the data, or what of them it has.
std::string Digits(const std::string& data, std::size_t from, std::size_t to) {
  if (from >= data.size()) return {};
  return data.substr(from, std::min(to, data.size()) - from);
}

struct LinearLayout {
  Rect rect;  // printer rectangle
  std::int32_t rotation;
  std::int32_t module;      // m
  std::int32_t bar_height;  // H
  std::int32_t length;      // B: the rectangle's side along the bars
  bool top_down;
};

// The readable line the driver draws: its font and its parts, the offset across the bars.
struct ReadableLine {
  HumanReadableFont font{};
  std::vector<ReadablePart> parts;
  std::int32_t across = 0;
};

// Plans the readable line of the barcode as text elements under (or over) the bars. False when
// the symbology has a readable line but the printer has no font the line can be drawn in: the
// caller refuses the barcode rather than leave the line off.
bool PlanReadableLine(DeviceState* state, const LinearLayout& layout, const BarcodeRecord& record,
                      const std::string& data, std::int32_t declared_length, ReadableLine* line) {
  // An exported variable field shows references to the parts of the value the printer fills in.
  const bool field = IsExportingVariableField(state) && IsTagged(data);
  auto Digits = [&](std::size_t from, std::size_t to) {
    if (!field) return pella::driver::Digits(data, from, to);
    std::string reference = data;
    AppendTagAttribute(&reference, "SUB", static_cast<int>(from), static_cast<int>(to - from));
    return reference;
  };
  const std::int32_t id = record.barcode_id;
  const std::int32_t m = layout.module;
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  std::int32_t across = layout.top_down ? 0 : layout.bar_height + 2;
  if (IsCoderType(printer_type)) across = -50 + (IsTavoJob(state) ? 10 * m : 0);

  std::int32_t width = layout.length / 2, height = 10 * m, characters = declared_length;
  bool proportional = true;
  std::vector<ReadablePart> parts;
  bool ean_like = false;
  switch (id) {
    case 1:
    case 20:
    case 2:
    case 21:
    case 3:
    case 4:
      ean_like = true;
      break;
    case 5:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    case 30:
    case 69:
      parts.push_back({data, 0});
      break;
    case 6:
      parts.push_back({"*" + data + "*", 0});
      characters = declared_length + 2;
      proportional = false;
      break;
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 67: {
      // A stream of symbol values shows its data characters; text (option bit 0) is shown as
      // it is.
      std::string shown = data;
      if ((record.option_bits & 1) == 0 && !IsExportingPlainVariableField(state)) {
        std::vector<unsigned char> text(data.size() * kCode128BytesPerValue + 1);
        const std::int32_t n =
            ConvertCode128Values(text.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<std::int32_t>(data.size()), kNotationDataOnly, id);
        if (n <= 0) return true;
        shown.assign(text.begin(), text.begin() + n);
      }
      parts.push_back({shown, 0});
      characters = IsExportingVariableField(state) ? declared_length
                                                   : static_cast<std::int32_t>(shown.size());
      proportional = false;
      break;
    }
    case 17:
    case 19:
    case 50:
    case 51:
      parts.push_back({data, 0});
      height = 6 * m;
      if (!IsCoderType(printer_type)) across = 0;
      break;
    default:
      return true;
  }
  HumanReadableFont font{};
  if (ean_like) {
    const bool ean8 = id == 2 || id == 21;
    width = (ean8 ? 25 : 39) * m;
    characters = ean8 ? 4 : id == 3 ? 5 : 6;
    font = ChooseHumanReadableFont(state, width, height, characters, layout.rotation, true);
    // A font wider than the room leaves a negative remainder: the groups then start at their
    // modules, never to the left of them, so that they never run into each other.
    const std::int32_t o = std::max(font.remaining, 0) / 2;
    // Hand-fitted cells of three SATO heads: the later parts a few dots closer.
    const std::int32_t less = printer_type == 1 && m == 2 ? (ean8 ? 2 : 5) : 0;
    if (ean8) {
      parts = {{Digits(0, 4), 5 * m + o - less}, {Digits(4, 8), 37 * m + o - less}};
    } else if (id == 3) {
      parts = {{Digits(0, 1), 0},
               {Digits(1, 6), 11 * m + o - less},
               {Digits(6, 11), 57 * m + o - less},
               {Digits(11, 12), 103 * m + o - less}};
    } else if (id == 4) {
      parts = {{"0", 0},
               {Digits(0, 6), 11 * m + o - less},
               {Digits(6, 7), 59 * m + o - less}};
    } else {
      parts = {{Digits(0, 1), 0},
               {Digits(1, 7), 11 * m + o - less},
               {Digits(7, 13), 57 * m + o - less}};
      if (printer_type == 2 && m == 7) {
        parts[0].offset -= 5;
        parts[1].offset -= 10;
        parts[2].offset -= 10;
      } else if (printer_type == 8 && m == 6) {
        parts[1].offset -= 6;
        parts[1].down = 4;
      }
    }
  } else {
    font = ChooseHumanReadableFont(state, width, height, characters, layout.rotation, proportional);
    parts[0].offset = layout.length / 4;
  }
  if (font.font_index == 0) return false;
  line->font = font;
  line->parts = std::move(parts);
  line->across = across;
  return true;
}

// Adds the planned readable line as text elements.
void AddReadableLine(DeviceState* state, const LinearLayout& layout, const ReadableLine& line) {
  for (const ReadablePart& part : line.parts) {
    if (part.text.empty()) continue;
    const Point at = AnchorToPrinter(layout.rect, {part.offset, line.across + part.down},
                                     layout.rotation, layout.top_down);
    AddTextElement(state, at.x, at.y, 0, 0, line.font.font_index, line.font.x_mag,
                   line.font.y_mag, line.font.spacing, layout.rotation, part.text.data(),
                   static_cast<std::int32_t>(part.text.size()), 0, 0, 0, 1);
  }
}

// The row of the variable the element is bound to, or null.
const unsigned char* BoundVariable(const DeviceState* state) {
  const std::int32_t id = state->element_descriptor.variable_id;
  if (id <= 0) return nullptr;
  return VariableRow(state, FindFirstVariableRow(state, id));
}

std::int32_t VariableKindOf(const unsigned char* row) {
  return static_cast<std::int16_t>(row[kVariableRowKind] | row[kVariableRowKind + 1] << 8);
}

// The data and Flag the barcode command takes for the element's text kind: a time or date
// picture (the bound variable's default value, else the data) becomes the printer's code for it.
std::int32_t PrepareBarcodeData(DeviceState* state, std::string* data,
                                const BarcodeRecord& record) {
  std::int32_t flag = LinearBarcodeFlag(record, state->element_descriptor.text_kind);
  const unsigned char* variable = BoundVariable(state);
  if (variable && VariableKindOf(variable) == kVariableExpression) flag |= 0x8000;
  const std::int32_t kind = state->element_descriptor.text_kind;
  if (kind == 1 || kind == 2) {
    const std::string source = variable ? std::string(VariableSlotText(state, variable, 1)) : *data;
    const PictureList& pictures =
        kind == 1 ? state->definition->time_pictures : state->definition->date_pictures;
    *data = std::string(MapDateTimePicture(pictures, source, false));
  }
  return flag;
}

// Replaces the first occurrence of `from` in the data.
void ReplaceFirst(std::string* data, std::string_view from, std::string_view to) {
  const std::size_t at = data->find(from);
  if (at != std::string::npos) data->replace(at, from.size(), to);
}

}  // namespace

bool IsExportingVariableField(const DeviceState* state) {
  return tmpl::IsExportMode(state) && state->element_descriptor.variable_id > 0;
}

bool IsExportingPlainVariableField(const DeviceState* state) {
  const std::int32_t kind = state->element_descriptor.text_kind;
  return IsExportingVariableField(state) && tmpl::ExportKindOf(state) != 1 && kind != 1 &&
         kind != 2;
}

std::int32_t CurrentVariableLength(const DeviceState* state, std::int32_t length) {
  if (!tmpl::IsExportMode(state)) return length;
  const unsigned char* row =
      VariableRow(state, FindVariableRecord(state, state->element_descriptor.variable_id));
  return row ? static_cast<std::int16_t>(row[kVariableRowValueSize] | row[kVariableRowValueSize + 1] << 8)
             : length;
}

bool IsAllDigits(const unsigned char* text, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

LinearDataCheck CheckLinearData(std::int32_t barcode_id, const unsigned char* data,
                                std::int32_t length, bool exporting_variable,
                                std::int32_t printer_type) {
  const std::int32_t fixed = FixedLength(barcode_id);
  if (fixed != 0 && length != fixed && !exporting_variable && printer_type != 700)
    return kLinearDataWrongLength;
  if (TakesDigitsOnly(barcode_id) && !exporting_variable && !IsAllDigits(data, length))
    return kLinearDataNotDigits;
  return kLinearDataOk;
}

LinearRatio ComputeLinearRatio(std::int32_t preset, const std::uint8_t ratio[4]) {
  LinearRatio given{0, 0};
  switch (preset) {
    case 1:
      given = {1, 3};
      break;
    case 2:
      given = {1, 2};
      break;
    case 3:
      given = {2, 5};
      break;
    case 9:
      given = {3, 7};
      break;
    default:
      break;
  }
  const bool none = given.narrow == 0;
  if (!none && !(ratio[0] == given.narrow && ratio[1] == given.wide)) return given;
  LinearRatio r{ratio[0], ratio[1]};
  if (ratio[2] != ratio[0]) r.narrow += 256 * ratio[2];
  if (ratio[3] != ratio[1]) r.wide += 256 * ratio[3];
  return r;
}

std::int32_t LinearBarcodeFlag(const BarcodeRecord& record, std::int32_t text_kind) {
  std::int32_t flag = record.readable;
  switch (text_kind) {
    case 1:
      flag |= 0x200;
      break;
    case 2:
      flag |= 0x400;
      break;
    case 3:
      flag |= 0x40;
      break;
    case 4:
    case 5:
      flag |= 0x80;
      break;
    default:
      break;
  }
  if (record.check_word == 0) flag |= 4;
  constexpr std::int32_t kOptionFlags[5] = {0x100, 0x800, 0x1000, 0x2000, 0x4000};
  for (int bit = 0; bit < 5; ++bit)
    if (record.option_bits & (1 << bit)) flag |= kOptionFlags[bit];
  return flag;
}

std::int32_t LinearBarHeight(std::int32_t height, std::int32_t limit, std::int32_t rotation,
                             std::int32_t hdpi_ratio) {
  if (limit > 0 && height > limit) height = limit;
  height = rotation % 2 ? height - 16 * (hdpi_ratio - 1) : height + 7 * (hdpi_ratio - 1);
  return height < 1 ? 1 : height;
}

HumanReadableFont ChooseHumanReadableFont(DeviceState* state, std::int32_t width,
                                          std::int32_t height, std::int32_t characters,
                                          std::int32_t rotation, bool proportional) {
  HumanReadableFont result{0, 0, 0, 1, 1};
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  if (width == 0 || characters == 0) {
    result.font_index = GetJobValue(state, kParamConstPar1) != 0
                            ? FindFontByEitherName(state, "PANDUIT U", nullptr)
                            : FindFontByEitherName(state, "SATO U", "OKIPOS U");
    return result;
  }
  std::int32_t hdpi_ratio = GetJobValue(state, kParamHDPIRatio);
  if (hdpi_ratio < 1) hdpi_ratio = 1;
  if (rotation % 2 == 0) width /= hdpi_ratio;
  std::int64_t best = 5LL * width;
  const FontCellRow* chosen = nullptr;
  for (const FontCellRow& row : kFontCells) {
    if (row.printer_type != printer_type) continue;
    if (proportional || (row.code != 1 && row.code != 11)) {
      for (std::int64_t k = 1; k <= 7; ++k) {
        const std::int64_t w = k * characters * row.width;
        const std::int64_t cost = w > width ? w : width - w;
        if (cost <= best && cost > 0) best = cost, chosen = &row;
      }
    }
    if (best < width) best /= 3;
  }
  if (chosen == nullptr || chosen->width < 1) chosen = &kFontCells[0];
  const std::int64_t w = static_cast<std::int64_t>(characters) * chosen->width;
  const std::int64_t cell_height = static_cast<std::int64_t>(chosen->height) * hdpi_ratio;
  const std::int64_t x_mag = w < width && !IsCoderType(printer_type) ? width / w : 1;
  std::int64_t y_mag = 1;
  if (cell_height > 0)
    for (std::int64_t j = 2; j * cell_height <= height; ++j) y_mag = j;
  // The widest spacing s with ((n - 1) s + w) x_mag below the width.
  std::int64_t spacing = 0;
  if (characters > 1) {
    const std::int64_t room = (width + x_mag - 1) / x_mag - 1 - w;
    spacing = room > 0 ? room / (characters - 1) : 0;
  }
  result.x_mag = static_cast<std::int32_t>(x_mag);
  result.y_mag = static_cast<std::int32_t>(y_mag);
  result.spacing = static_cast<std::int32_t>(spacing);
  result.remaining = static_cast<std::int32_t>(width - ((characters - 1) * spacing + w) * x_mag);
  result.font_index = FontOfCode(state, chosen->code);
  return result;
}

int EmitLinearBarcode(DeviceState* state, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, const BarcodeRecord& record) {
  if (!CheckDeviceState(state)) return 0;
  if (record.tag != kRecordLinear && record.tag != kRecordLinearShort) return 0;
  const std::int32_t id = record.barcode_id;
  std::string data(reinterpret_cast<const char*>(record.data),
                   static_cast<std::size_t>(record.data_length));
  // A bound variable with a value (or an expression) gives the data; families 203 and 209 send
  // their field expression as it is.
  const std::int32_t family = GetJobValue(state, kParamAdvancedDlg);
  std::string value;
  bool expression = false;
  std::int32_t unused_flag = 0;
  bool refused = false;
  const bool from_variable =
      BoundVariableText(state, data.data(), static_cast<std::int32_t>(data.size()), 0, &value,
                        &expression, &unused_flag, &refused);
  if (refused) return 0;
  if (from_variable) data = value;
  const bool field_expression = expression && (family == 203 || family == 209);
  const bool exporting_variable = IsExportingVariableField(state);
  const bool plain_field = IsExportingPlainVariableField(state);
  // GS1-128 streams carry the FNC1 after the start value, which the printer adds itself. Text
  // (option bit 0) has no start value: none of its characters is taken out.
  if (id == 26 && data.size() >= 2 && (record.option_bits & 1) == 0) data.erase(1, 1);
  const std::string unshaped = data;  // what the readable line shows
  const std::int32_t declared_length =
      CurrentVariableLength(state, static_cast<std::int32_t>(data.size()));
  const std::int32_t rotation = (EffectiveOrientation(state) + record.rotation) % 4;
  const BarcodeEntry* entry = FindBarcodeById(state->definition, id);
  if (entry == nullptr || entry->kind != 0) {
    ReportMissingBarcode(id);
    return 0;
  }
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const std::int32_t size = static_cast<std::int32_t>(data.size());
  // Text the symbology does not take is refused with the rule it breaks: never sent for the
  // printer to drop, cut or give another check digit. A field the printer fills in, or a time
  // or date picture, is the printer's to check; a Code 128 value stream was built by the
  // driver from text already checked.
  const std::int32_t text_kind = state->element_descriptor.text_kind;
  const bool values = IsCode128Family(id) && (record.option_bits & 1) == 0;
  if (!exporting_variable && !field_expression && !values &&
      text_kind != 1 && text_kind != 2 && !IsTagged(data) &&
      !CheckSymbologyData(state, id, bytes, size))
    return 0;
  switch (CheckLinearData(id, bytes, size, exporting_variable, printer_type)) {
    case kLinearDataWrongLength:
      ReportDriverProblem("barcode %d takes %d characters, its data has %d; the element is "
                           "refused", id, FixedLength(id), size);
      return 0;
    case kLinearDataNotDigits: {
      std::int32_t at = 0;
      while (at < size && bytes[at] >= '0' && bytes[at] <= '9') ++at;
      ReportDriverProblem("barcode %d takes digits only, its data has the byte 0x%02X at "
                           "position %d; the element is refused", id, at < size ? bytes[at] : 0,
                           at + 1);
      return 0;
    }
    case kLinearDataOk:
      break;
  }
  const LinearRatio ratio = ComputeLinearRatio(entry->ratio_preset, record.ratio);

  Rect rect{left, top, right, bottom};
  PageRectToPrinter(state, &rect);
  const std::int32_t rect_width = rect.right - rect.left;
  const std::int32_t rect_height = rect.bottom - rect.top;
  const bool top_down = GetJobValue(state, kParamTopDown) != 0;
  const std::int32_t m = record.module_width;
  const bool readable = record.readable != 0;
  const std::int32_t offset_modules = entry->numbers[kReadableOffset];
  const std::int32_t readable_height = entry->numbers[kReadableHeight];
  Point offset{0, 0};
  const std::int32_t bar_top = GetJobValue(state, kParamBarTopPos);
  if (bar_top == 2) {
    offset.x = m * offset_modules;
  } else if (printer_type != 990) {
    if ((readable && offset_modules > 0) || (!readable && offset_modules < 0))
      offset.x = m * offset_modules;
  }
  std::int32_t bar_height = record.bar_height;
  if (readable && readable_height > 0)
    bar_height += top_down ? -readable_height : readable_height;
  else if (!readable && readable_height < 0)
    bar_height += readable_height;
  if (bar_top == 1) offset.y = bar_height;
  const std::int32_t length = rotation % 2 ? rect_height : rect_width;

  // Shaping for the printer family.
  const bool sato = IsSatoType(printer_type);
  std::int32_t notation = -1;  // the Code 128 notation the value stream is written in
  if (sato) {
    if (id == 1 || id == 20 || id == 3 || id == 4) offset.x = 6 * m;
    if (id == 3) data.insert(data.begin(), '0');
    if ((id == 4 && !exporting_variable) || (id >= 13 && id <= 16) || id == 69) {
      if (!data.empty()) data.pop_back();
    }
    if (id == 6 || id == 33) data = "*" + data + "*";
    if (IsCode128Shaped(id) && plain_field) {
      // The printer fills the field in: its data stays, the tag says it is Code 128.
      AppendTagAttribute(&data, "C12", -1, -1);
    } else if (IsCode128Shaped(id)) {
      notation = 0;
      // Text (not a stream of symbol values) is made into the values the notation is written
      // from: the notation carries the start and shift codes the printer needs.
      if ((record.option_bits & 1) != 0 && !Code128TextToValues(id, &data)) return 0;
    }
    if ((id == 17 || id == 19 || id == 50 || id == 51) && printer_type < 800 && readable)
      offset.y = 7 * m;
  } else {
    const bool wanted = (entry->flags & 1) != 0 && (record.option_bits & 1) == 0;
    if (!wanted || plain_field) {
      if (wanted && plain_field && IsTagged(data))
        AppendTagAttribute(&data, "C12", GetJobValue(state, kParamBarEnabled), -1);
    } else if (printer_type == 700 && from_variable && !expression && !IsTagged(data)) {
      // The variable's prefix and suffix go with its value, once.
      const std::int32_t variable = state->element_descriptor.variable_id;
      const std::int32_t row = FindVariableRecord(state, variable);
      data = std::string(VariableSlotTextAt(state, row, 2)) + data +
             std::string(VariableSlotTextAt(state, row, 3));
      SetVariableSlotText(state, variable, 2, "", 0);
      SetVariableSlotText(state, variable, 3, "", 0);
    } else {
      notation = GetJobValue(state, kParamBarEnabled);
    }
  }
  if (notation >= 0) {
    std::int32_t count = static_cast<std::int32_t>(data.size());
    if (id == 67 && !sato && count > 0) --count;
    std::vector<unsigned char> text(static_cast<std::size_t>(count) * kCode128BytesPerValue + 1);
    const std::int32_t n = ConvertCode128Values(
        text.data(), reinterpret_cast<const unsigned char*>(data.data()), count, notation, id);
    // A stream no code set encodes, or one without a start value, has nothing to send.
    if (n <= 0) return 0;
    data.assign(text.begin(), text.begin() + n);
  }
  if (IsCoderType(printer_type) && readable && IsTavoJob(state)) offset.y += 10 * m;

  Point anchor = AnchorToPrinter(rect, offset, rotation, top_down);
  if (printer_type == 960) anchor = {rect.left, rect.top};
  if (!readable && top_down) {
    if (rotation % 2 == 0 && bar_height < rect_height)
      anchor.y += rotation == 0 ? rect_height - bar_height : -(rect_height - bar_height);
    if (rotation % 2 == 1 && bar_height < rect_width)
      anchor.x += rotation == 3 ? rect_width - bar_height : -(rect_width - bar_height);
  }

  // The readable line, when the printer does not print this barcode's own: planned before the
  // barcode goes out, so that a line no font can draw refuses the element instead of being
  // left off in silence.
  const std::int32_t human = GetJobValue(state, kParamHumanBC);
  const bool printer_labels = human == 1 || (human == 2 && id >= 1 && id <= 3) ||
                              (human == 3 && ((id >= 1 && id <= 4) || (id >= 39 && id <= 46)));
  const LinearLayout layout{rect, rotation, m, bar_height, length, top_down};
  ReadableLine line;
  const bool driver_line = readable && !printer_labels;
  if (driver_line && !PlanReadableLine(state, layout, record, unshaped, declared_length, &line))
    return 0;

  ResetElementParameters(state);
  const bool send =
      ElementNeedsResend(state, rect, data.data(), static_cast<std::int32_t>(data.size()),
                         state->barcode_element_count);
  if (send) {
    ++state->barcode_element_count;
    SetJobValue(state, kParamx, anchor.x);
    SetJobValue(state, kParamy, anchor.y);
    SetJobValue(state, kParamRot, rotation);
    SetJobValue(state, kParamID, id);
    SetJobValue(state, kParamxExp, m);
    SetJobValue(state, kParamyExp, m);
    SetJobValue(state, kParamloRat, ratio.narrow);
    SetJobValue(state, kParamhiRat, ratio.wide);
    SetJobValue(state, kParamCountStart, 0);
    SetJobValue(state, kParamCountStep, state->element_descriptor.counter_step);
    SetJobValue(state, kParamCountNum, state->element_descriptor.counter_count);
    SetElementColorAndSide(state);
    SetJobValue(state, kParamDateTimeOffset1, state->element_descriptor.date_offsets[0]);
    SetJobValue(state, kParamDateTimeOffset2, state->element_descriptor.date_offsets[1]);
    SetJobValue(state, kParamDateTimeOffset3, state->element_descriptor.date_offsets[2]);
    SetJobValue(state, kParamheight,
                LinearBarHeight(bar_height, entry->numbers[kHeightLimit], rotation,
                                GetJobValue(state, kParamHDPIRatio)));
    SetJobValue(state, kParamxThick, rect_width);
    SetJobValue(state, kParamyThick, rect_height);
    NumberDateTimeOffsets(state);
    SetElementRfidJobParams(state);

    BarcodeRecord flagged = record;
    if (sato && id >= 1 && id <= 3 && readable) flagged.check_word = 1;
    std::int32_t flag = PrepareBarcodeData(state, &data, flagged);
    SetElementRfidWords(state);
    SetJobValue(state, kParamwidth, length);

    if (id == 11) {
      const std::int32_t advanced = GetJobValue(state, kParamAdvancedDlg);
      if (advanced == 202)
        ReplaceFirst(&data, "8008000000000000", std::string("8008\x02TTUEFPQVWZagh"));
      else if (advanced == 213)
        ReplaceFirst(&data, "8008000000000000", "8008[YY][MONTH02][DAY02][H024][MIN][SEC]");
    }
    // The field expression of families 203 and 209 goes as it was built (on 203 the variable's
    // current value).
    if (field_expression) {
      const std::int32_t row = FindVariableRecord(state, state->element_descriptor.variable_id);
      if (family == 203) data = std::string(VariableSlotTextAt(state, row, 1));
    }
    const auto* sent = reinterpret_cast<const unsigned char*>(data.data());
    const std::int32_t sent_length = static_cast<std::int32_t>(data.size());
    std::vector<unsigned char> escaped(
        static_cast<std::size_t>(std::max<std::int64_t>(EscapeCapacityFor(sent_length), 1)));
    std::int32_t n = sent_length;
    std::memcpy(escaped.data(), sent, static_cast<std::size_t>(sent_length));
    if (!field_expression && !IsExportTagData(state, sent, sent_length)) {
      n = EscapeFieldData(state, escaped.data(), sent_length,
                          static_cast<std::int32_t>(escaped.size()), nullptr, id,
                          notation >= 0 ? kFieldNotation : FieldKindOf(id));
      if (n < 0) return 0;  // too long once escaped, or a byte the language cannot carry
    }
    std::int32_t clock_length = n;
    escaped.resize(escaped.size() + 256);
    if (ReplaceClockReferences(state, reinterpret_cast<char*>(escaped.data()), &clock_length,
                               static_cast<std::int32_t>(escaped.size()), false)) {
      flag |= 0x600;
      n = clock_length;
    }
    SetJobValue(state, kParamFlag, flag);
    state->element_data = reinterpret_cast<const char*>(escaped.data());
    state->element_data_length = n;
    const std::uint32_t flags =
        (state->page_state == kPageStateStoring ? kStoredClass : 0) | kBarcodeClass;
    if (RecallsIntoForm(state)) {
      QueueRecallElement(state, kRecallBarcodeFlag);
    } else {
      QueueCommand(state, kTemplateBarcode, flags, nullptr);
      QueueCommand(state, kTemplateBarcode2, flags, nullptr);
    }
    state->element_data = nullptr;
    state->element_data_length = 0;
  }

  state->last_barcode_id = id;
  if (driver_line) AddReadableLine(state, layout, line);
  return 1;
}

}  // namespace pella::driver
