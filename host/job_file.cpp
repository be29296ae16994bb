// The job file of `pellahost print`, read with nlohmann-json and checked key by key against a
// table of the drawing kinds.
#include "host/job_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "host/job_barcode.h"
#include "host/job_records.h"
#include "host/job_rfid.h"

namespace pella::host {
namespace {

// Keys keep their order in the file, so settings are applied as written.
using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused before the text is parsed (the file is not meant to nest
// more than four levels).
constexpr int kMaxNesting = 32;

// The drawing kinds: the key that names the kind and every key an item of the kind may have.
struct KindRow {
  const char* key;
  DrawKind kind;
  const char* keys[20];  // allowed keys, the kind's own first; null-terminated
};
constexpr KindRow kKinds[] = {
    {"text",
     DrawKind::kText,
     {"text", "x", "y", "font", "height", "width", "rotation", "stored", "variable", nullptr}},
    {"line", DrawKind::kLine, {"line", "width", "stored", nullptr}},
    {"rect", DrawKind::kRect, {"rect", "width", "fill", "stored", nullptr}},
    {"ellipse", DrawKind::kEllipse, {"ellipse", "width", "fill", nullptr}},
    {"invert", DrawKind::kInvert, {"invert", nullptr}},
    {"image", DrawKind::kImage, {"image", "x", "y", "w", "h", nullptr}},
    {"passthrough", DrawKind::kPassthrough, {"passthrough", nullptr}},
    {"command", DrawKind::kCommand, {"command", nullptr}},
    {"barcode",
     DrawKind::kBarcode,
     {"barcode", "data", "x", "y", "w", "h", "rotation", "module", "height", "ratio", "readable",
      "model", "correction", "columns", "rows", "security", "ecc", nullptr}},
};

// Errors carry the key's path; the first one ends the parse.
struct Checker {
  std::string* error;
  bool ok = true;

  bool Fail(const std::string& where, const std::string& what) {
    if (ok && error) *error = where + ": " + what;
    ok = false;
    return false;
  }
  // Every key of the object must be one of the allowed (a null-terminated list).
  bool OnlyKeys(const Json& object, const std::string& where, const char* const* allowed) {
    for (const auto& item : object.items()) {
      bool known = false;
      for (const char* const* key = allowed; *key; ++key) known = known || item.key() == *key;
      if (!known) return Fail(Join(where, item.key()), "unknown key");
    }
    return true;
  }
  bool Number(const Json& object, const char* key, const std::string& where, double low,
              double high, bool required, double* out) {
    auto it = object.find(key);
    if (it == object.end()) return required ? Fail(Join(where, key), "missing") : true;
    if (!it->is_number()) return Fail(Join(where, key), "must be a number");
    double value = it->get<double>();
    if (!std::isfinite(value) || value < low || value > high)
      return Fail(Join(where, key), "must lie between " + Format(low) + " and " + Format(high));
    *out = value;
    return true;
  }
  bool Text(const Json& object, const char* key, const std::string& where, std::size_t max_bytes,
            bool allow_empty, std::string* out) {
    auto it = object.find(key);
    if (it == object.end()) return Fail(Join(where, key), "missing");
    if (!it->is_string()) return Fail(Join(where, key), "must be a string");
    const std::string& value = it->get_ref<const std::string&>();
    if (value.empty() && !allow_empty) return Fail(Join(where, key), "must not be empty");
    if (value.size() > max_bytes)
      return Fail(Join(where, key), "is longer than " + std::to_string(max_bytes) + " bytes");
    if (value.find('\0') != std::string::npos)
      return Fail(Join(where, key), "holds a NUL character");
    *out = value;
    return true;
  }
  bool Bool(const Json& object, const char* key, const std::string& where, bool* out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return Fail(Join(where, key), "must be true or false");
    *out = it->get<bool>();
    return true;
  }
  bool Integer(const Json& value, const std::string& where, std::int64_t low, std::int64_t high,
               std::int64_t* out) {
    if (!value.is_number_integer()) return Fail(where, "must be a whole number");
    // Whole numbers from 0 up are read as unsigned; both bounds hold for them too.
    if (value.is_number_unsigned()
            ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(high) ||
                  (low > 0 && value.get<std::uint64_t>() < static_cast<std::uint64_t>(low))
            : value.get<std::int64_t>() < low || value.get<std::int64_t>() > high)
      return Fail(where,
                  "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    *out = value.get<std::int64_t>();
    return true;
  }
  // Four numbers: line end points or a box.
  bool Shape(const Json& value, const std::string& where, bool box, double out[4]) {
    if (!value.is_array() || value.size() != 4)
      return Fail(where, box ? "must be [x, y, width, height]" : "must be [x1, y1, x2, y2]");
    for (std::size_t i = 0; i < 4; ++i) {
      std::string at = where + "[" + std::to_string(i) + "]";
      if (!value[i].is_number()) return Fail(at, "must be a number");
      double v = value[i].get<double>();
      double low = box && i >= 2 ? 0 : -kMaxCoordinate;
      if (!std::isfinite(v) || v < low || v > kMaxCoordinate || (box && i >= 2 && v == 0))
        return Fail(at, box && i >= 2 ? "must be above 0 and at most " + Format(kMaxCoordinate)
                                      : "must lie between " + Format(-kMaxCoordinate) + " and " +
                                            Format(kMaxCoordinate));
      out[i] = v;
    }
    return true;
  }

  static std::string Join(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
  }
  static std::string Format(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
};

// Counts the deepest nesting of arrays and objects, outside strings.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '[' || c == '{')
      deepest = std::max(deepest, ++depth);
    else if (c == ']' || c == '}')
      --depth;
  }
  return deepest;
}

std::size_t CountCodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// An optional whole number within [low, high] into *out (left as it is when absent).
bool OptionalInteger(const Json& object, const char* key, const std::string& where, Checker& check,
                     std::int64_t low, std::int64_t high, std::int32_t* out) {
  if (!object.contains(key)) return true;
  std::int64_t value = 0;
  if (!check.Integer(object[key], Checker::Join(where, key), low, high, &value)) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

// A barcode: the symbology by name, its data, its rectangle and the fields of its kind.
bool ParseBarcodeItem(const Json& value, const std::string& where, Checker& check, DrawItem* item) {
  BarcodeFields& b = item->barcode;
  std::string name;
  if (!check.Text(value, "barcode", where, 64, false, &name)) return false;
  b.id = BarcodeIdOfName(name);
  const std::string at = Checker::Join(where, "barcode");
  if (b.id < 0) return check.Fail(at, "names no symbology: '" + name + "'");
  if (!IsBarcodeItemSymbology(b.id))
    return check.Fail(at, "'" + name + "' is not offered as a barcode item (send a command item)");
  if (!check.Text(value, "data", where, kMaxBarcodeData, false, &item->text) ||
      !check.Number(value, "x", where, 0, kMaxCoordinate, true, &item->shape[0]) ||
      !check.Number(value, "y", where, 0, kMaxCoordinate, true, &item->shape[1]) ||
      !check.Number(value, "w", where, 0.01, kMaxCoordinate, true, &item->shape[2]) ||
      !check.Number(value, "h", where, 0.01, kMaxCoordinate, true, &item->shape[3]))
    return false;
  std::int32_t degrees = 0;
  if (!OptionalInteger(value, "rotation", where, check, 0, 270, &degrees)) return false;
  if (degrees % 90 != 0)
    return check.Fail(Checker::Join(where, "rotation"), "must be 0, 90, 180 or 270");
  b.rotation = degrees / 90;
  if (!OptionalInteger(value, "module", where, check, 1, 100, &b.module) ||
      !OptionalInteger(value, "height", where, check, 1, 32000, &b.height) ||
      !OptionalInteger(value, "model", where, check, 1, 2, &b.model) ||
      !OptionalInteger(value, "columns", where, check, 0, 144, &b.columns) ||
      !OptionalInteger(value, "rows", where, check, 0, 144, &b.rows) ||
      !OptionalInteger(value, "security", where, check, 0, 8, &b.security) ||
      !OptionalInteger(value, "ecc", where, check, 0, 200, &b.ecc))
    return false;
  if (value.contains("ratio")) {
    const Json& ratio = value["ratio"];
    const std::string ratio_at = Checker::Join(where, "ratio");
    std::int64_t narrow = 0, wide = 0;
    if (!ratio.is_array() || ratio.size() != 2)
      return check.Fail(ratio_at, "must be [narrow, wide]");
    if (!check.Integer(ratio[0], ratio_at + "[0]", 1, 20, &narrow) ||
        !check.Integer(ratio[1], ratio_at + "[1]", 1, 20, &wide))
      return false;
    if (wide < narrow) return check.Fail(ratio_at, "must not have its wide bar narrower");
    b.narrow = static_cast<std::int32_t>(narrow);
    b.wide = static_cast<std::int32_t>(wide);
  }
  if (value.contains("readable")) {
    std::string readable;
    if (!check.Text(value, "readable", where, 8, false, &readable)) return false;
    b.readable = readable == "none" ? 0 : readable == "below" ? 1 : readable == "above" ? 2 : -1;
    if (b.readable < 0)
      return check.Fail(Checker::Join(where, "readable"), "must be none, below or above");
  }
  if (value.contains("correction")) {
    std::string correction;
    if (!check.Text(value, "correction", where, 1, false, &correction)) return false;
    if (correction != "L" && correction != "M" && correction != "Q" && correction != "H")
      return check.Fail(Checker::Join(where, "correction"), "must be L, M, Q or H");
    b.correction = correction[0];
  }
  return true;
}

bool ParseItem(const Json& value, const std::string& where, Checker& check, DrawItem* item) {
  if (!value.is_object()) return check.Fail(where, "must be an object");
  const KindRow* row = nullptr;
  for (const KindRow& candidate : kKinds) {
    if (!value.contains(candidate.key)) continue;
    if (row)
      return check.Fail(where,
                        std::string("has both \"") + row->key + "\" and \"" + candidate.key + "\"");
    row = &candidate;
  }
  if (!row)
    return check.Fail(
        where,
        "names no drawing (text, line, rect, ellipse, invert, image, passthrough, command or "
        "barcode)");
  if (!check.OnlyKeys(value, where, row->keys)) return false;
  item->kind = row->kind;
  item->where = where;
  std::string at = Checker::Join(where, row->key);
  if (!check.Bool(value, "stored", where, &item->stored)) return false;
  if (value.contains("variable")) {
    std::int64_t variable = 0;
    if (!check.Integer(value["variable"], Checker::Join(where, "variable"), 1, 32767, &variable))
      return false;
    item->variable = static_cast<std::int32_t>(variable);
  }
  switch (row->kind) {
    case DrawKind::kText:
      if (!check.Text(value, "text", where, kMaxTextLength * 4, true, &item->text)) return false;
      if (CountCodePoints(item->text) > kMaxTextLength)
        return check.Fail(at, "is longer than " + std::to_string(kMaxTextLength) + " characters");
      return check.Number(value, "x", where, -kMaxCoordinate, kMaxCoordinate, true, &item->x) &&
             check.Number(value, "y", where, -kMaxCoordinate, kMaxCoordinate, true, &item->y) &&
             check.Text(value, "font", where, 64, false, &item->font) &&
             check.Number(value, "height", where, 0.01, 1000, true, &item->height) &&
             check.Number(value, "width", where, 0, 1000, false, &item->width) &&
             check.Number(value, "rotation", where, 0, 270, false, &item->rotation) &&
             (static_cast<int>(item->rotation) % 90 == 0 &&
                      item->rotation == static_cast<int>(item->rotation)
                  ? true
                  : check.Fail(Checker::Join(where, "rotation"), "must be 0, 90, 180 or 270"));
    case DrawKind::kLine:
    case DrawKind::kRect:
    case DrawKind::kEllipse:
      if (!check.Shape(value[row->key], at, row->kind != DrawKind::kLine, item->shape))
        return false;
      return check.Number(value, "width", where, 0, 100, false, &item->width) &&
             check.Bool(value, "fill", where, &item->fill);
    case DrawKind::kInvert:
      return check.Shape(value[row->key], at, true, item->shape);
    case DrawKind::kImage:
      return check.Text(value, "image", where, 4096, false, &item->image) &&
             check.Number(value, "x", where, -kMaxCoordinate, kMaxCoordinate, true, &item->x) &&
             check.Number(value, "y", where, -kMaxCoordinate, kMaxCoordinate, true, &item->y) &&
             check.Number(value, "w", where, 0.01, kMaxCoordinate, false, &item->w) &&
             check.Number(value, "h", where, 0.01, kMaxCoordinate, false, &item->h);
    case DrawKind::kPassthrough:
      return check.Text(value, "passthrough", where, kMaxPassthroughBytes, true, &item->text);
    case DrawKind::kCommand: {
      const Json& command = value["command"];
      if (!command.is_object()) return check.Fail(at, "must be an object with code and payload");
      static const char* const kCommandKeys[] = {"code", "payload", nullptr};
      if (!check.OnlyKeys(command, at, kCommandKeys)) return false;
      if (!command.contains("code")) return check.Fail(Checker::Join(at, "code"), "missing");
      std::int64_t code = 0;
      if (!check.Integer(command["code"], Checker::Join(at, "code"), -32768, 32767, &code))
        return false;
      item->code = static_cast<std::int32_t>(code);
      std::string hex;
      if (command.contains("payload")) {
        if (!check.Text(command, "payload", at, kMaxCommandPayload * 2, true, &hex)) return false;
        if (!ParseHex(hex, &item->payload))
          return check.Fail(Checker::Join(at, "payload"), "must be pairs of hexadecimal digits");
      }
      return true;
    }
    case DrawKind::kBarcode:
      return ParseBarcodeItem(value, where, check, item);
  }
  return false;
}

// The fields a barcode font may give: the record's header, then every kind's own.
constexpr const char* kBarcodeFontKeys[] = {
    "Name",    "Kind",    "ID",        "UseHeight", "JoinMode",   "StripTrailingSpaces",
    "Height",  "Width",   "Ratio",     "Expansion", "Flags",      "Security",
    "Columns", "Rows",    "Mode",      "FormatID",  "ECC",        "Border",
    "Mirror",  "Inverse", "QuietZone", "Model",     "Correction", "Mask",
    "RSSType", nullptr};

bool ParseBarcodeFont(const Json& value, const std::string& where, Checker& check,
                      JobBarcodeFont* font) {
  if (!value.is_object()) return check.Fail(where, "must be an object");
  if (!check.OnlyKeys(value, where, kBarcodeFontKeys)) return false;
  font->where = where;
  if (!check.Text(value, "Name", where, kMaxBarcodeFontName * 4, false, &font->name)) return false;
  if (CountCodePoints(font->name) > kMaxBarcodeFontName)
    return check.Fail(Checker::Join(where, "Name"),
                      "is longer than " + std::to_string(kMaxBarcodeFontName) + " characters");
  for (const char* required : {"Kind", "ID"})
    if (!value.contains(required)) return check.Fail(Checker::Join(where, required), "missing");
  for (const auto& field : value.items()) {
    if (field.key() == "Name") continue;
    const std::string at = Checker::Join(where, field.key());
    std::int64_t number = 0;
    if (field.value().is_string()) {
      const std::string& text = field.value().get_ref<const std::string&>();
      if (text.size() != 1) return check.Fail(at, "must be a number or one character");
      number = static_cast<unsigned char>(text[0]);
    } else if (!check.Integer(field.value(), at, INT32_MIN, UINT32_MAX, &number)) {
      return false;
    }
    font->fields.push_back({field.key(), number});
  }
  return true;
}

// ---- Items the label application sends as driver-command records (job_records.h) ----

// The largest place in dots a record's signed 16-bit word holds.
constexpr std::int32_t kMaxDots = 32767;

constexpr const char* kRecordItemKinds[] = {"font_download", "device_text", "bitmap",
                                            "card_graphic", "recall_graphic"};

const char* RecordItemKind(const Json& value) {
  if (!value.is_object()) return nullptr;
  for (const char* kind : kRecordItemKinds)
    if (value.contains(kind)) return kind;
  return nullptr;
}

// A whole number of the object within its range; `fallback` when it is left out and not required.
bool WholeNumber(Checker& check, const Json& object, const char* key, const std::string& where,
                 std::int64_t low, std::int64_t high, bool required, std::int32_t fallback,
                 std::int32_t* out) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) return check.Fail(Checker::Join(where, key), "missing");
    *out = fallback;
    return true;
  }
  std::int64_t value = 0;
  if (!check.Integer(*it, Checker::Join(where, key), low, high, &value)) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

// Rows of a bitmap as hex texts of one length, each at least as long as the width needs; their
// bytes one after the other.
bool HexRows(Checker& check, const Json& rows, const std::string& where, std::int32_t width,
             std::vector<std::vector<std::uint8_t>>* out) {
  if (!rows.is_array() || rows.empty() || rows.size() > 32000)
    return check.Fail(where, "must be an array of 1 to 32000 rows in hex");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    std::vector<std::uint8_t> row;
    if (!rows[i].is_string() || !ParseHex(rows[i].get<std::string>(), &row) || row.empty())
      return check.Fail(at, "must be a row of hexadecimal digit pairs");
    if (!out->empty() && row.size() != out->front().size())
      return check.Fail(at, "is not as long as the first row");
    if (row.size() * 8 < static_cast<std::size_t>(width))
      return check.Fail(at, "is narrower than the width");
    out->push_back(std::move(row));
  }
  return true;
}

bool ParseFontDownload(Checker& check, const Json& font, const std::string& at,
                       std::vector<DrawItem>* items) {
  if (!font.is_object()) return check.Fail(at, "must be an object");
  static const char* const kKeys[] = {"slot",  "number", "name",   "width",  "height",
                                      "first", "last",   "rounds", "glyphs", nullptr};
  if (!check.OnlyKeys(font, at, kKeys)) return false;
  FontDownloadItem item;
  if (!WholeNumber(check, font, "slot", at, 0, 3, false, 0, &item.slot) ||
      !WholeNumber(check, font, "number", at, 0, 32767, true, 0, &item.number) ||
      !check.Text(font, "name", at, 32, false, &item.name) ||
      !WholeNumber(check, font, "width", at, 1, 255, true, 0, &item.width) ||
      !WholeNumber(check, font, "height", at, 1, 255, true, 0, &item.height) ||
      !WholeNumber(check, font, "first", at, 32, 255, false, 32, &item.first) ||
      !WholeNumber(check, font, "last", at, item.first, 255, false, 126, &item.last) ||
      !WholeNumber(check, font, "rounds", at, 1, 2, false, 1, &item.rounds))
    return false;
  if (font.contains("glyphs")) {
    const Json& glyphs = font["glyphs"];
    const std::string glyphs_at = Checker::Join(at, "glyphs");
    if (!glyphs.is_object()) return check.Fail(glyphs_at, "must be an object of characters");
    for (const auto& glyph : glyphs.items()) {
      const std::string glyph_at = Checker::Join(glyphs_at, glyph.key());
      const int code = glyph.key().size() == 1 ? static_cast<unsigned char>(glyph.key()[0]) : -1;
      if (code < item.first || code > item.last)
        return check.Fail(glyph_at, "must be one character from first to last");
      std::vector<std::vector<std::uint8_t>> rows;
      if (!HexRows(check, glyph.value(), glyph_at, 0, &rows)) return false;
      if (rows.size() > 255 || rows.front().size() > 32)
        return check.Fail(glyph_at, "has more than 255 rows or rows of more than 32 bytes");
      item.glyphs.push_back({code, std::move(rows)});
    }
  }
  AddFontDownload(item, at, items);
  return true;
}

// One of the items above, appended as its records; element_id keys a drawing's printer object.
bool ParseRecordItem(const Json& value, const std::string& where, Checker& check,
                     std::int32_t element_id, std::vector<DrawItem>* items) {
  const std::string kind = RecordItemKind(value);
  const std::string at = Checker::Join(where, kind);
  for (const char* other : kRecordItemKinds)
    if (kind != other && value.contains(other))
      return check.Fail(where, "has both \"" + kind + "\" and \"" + other + "\"");
  if (kind == "font_download") {
    static const char* const kKeys[] = {"font_download", nullptr};
    return check.OnlyKeys(value, where, kKeys) && ParseFontDownload(check, value[kind], at, items);
  }
  std::int32_t x = 0, y = 0, width = 0, slot = 0, id = 0;
  if (kind == "device_text") {
    static const char* const kKeys[] = {"device_text", "font",     "height", "width",
                                        "box",         "rotation", nullptr};
    std::string text, font;
    std::int32_t height = 0, rotation = 0;
    if (!check.OnlyKeys(value, where, kKeys) ||
        !check.Text(value, "device_text", where, kMaxTextLength, true, &text) ||
        !check.Text(value, "font", where, 31, false, &font) ||
        !WholeNumber(check, value, "height", where, -32768, 32767, true, 0, &height) ||
        !WholeNumber(check, value, "width", where, 0, 32767, false, 0, &width) ||
        !WholeNumber(check, value, "rotation", where, 0, 3, false, 0, &rotation))
      return false;
    const Json& box = value.contains("box") ? value["box"] : Json();
    const std::string box_at = Checker::Join(where, "box");
    if (!box.is_array() || box.size() != 4)
      return check.Fail(box_at, "must be [left, top, right, bottom]");
    std::int32_t sides[4];
    for (std::size_t i = 0; i < 4; ++i) {
      std::int64_t side = 0;
      if (!check.Integer(box[i], box_at + "[" + std::to_string(i) + "]", 0, 32767, &side))
        return false;
      sides[i] = static_cast<std::int32_t>(side);
    }
    AddDeviceText(element_id, text, font, width, height, rotation,
                  BoxDots{sides[0], sides[1], sides[2], sides[3]}, where, items);
    return true;
  }
  if (kind == "recall_graphic") {
    static const char* const kKeys[] = {"recall_graphic", "slot", "x", "y", nullptr};
    if (!check.OnlyKeys(value, where, kKeys) ||
        !WholeNumber(check, value, "recall_graphic", where, 0, 32767, true, 0, &id) ||
        !WholeNumber(check, value, "slot", where, 0, 3, false, 0, &slot) ||
        !WholeNumber(check, value, "x", where, 0, kMaxDots - 1, true, 0, &x) ||
        !WholeNumber(check, value, "y", where, 0, kMaxDots - 1, true, 0, &y))
      return false;
    AddGraphicRecall(element_id, id, slot, x, y, where, items);
    return true;
  }
  // A bitmap drawn in place or stored on a card: rows, their width, and where they go.
  const bool card = kind == "card_graphic";
  static const char* const kBitmapKeys[] = {"bitmap", "width", "x", "y", nullptr};
  static const char* const kCardKeys[] = {"card_graphic", "width", "slot", "id", nullptr};
  if (!check.OnlyKeys(value, where, card ? kCardKeys : kBitmapKeys) ||
      !WholeNumber(check, value, "width", where, 1, 32000, true, 0, &width))
    return false;
  if (card ? !WholeNumber(check, value, "slot", where, 0, 3, false, 0, &slot) ||
                 !WholeNumber(check, value, "id", where, 0, 32767, true, 0, &id)
           : !WholeNumber(check, value, "x", where, 0, 32767, true, 0, &x) ||
                 !WholeNumber(check, value, "y", where, 0, 32767, true, 0, &y))
    return false;
  std::vector<std::vector<std::uint8_t>> rows;
  if (!HexRows(check, value[kind], at, width, &rows)) return false;
  std::vector<std::uint8_t> bytes;
  for (const auto& row : rows) bytes.insert(bytes.end(), row.begin(), row.end());
  if (bytes.size() + 280 > kMaxCommandPayload || rows.front().size() > 32767)
    return check.Fail(at, "is larger than a record holds");
  const auto height = static_cast<std::int32_t>(rows.size());
  // The descriptor carries the bitmap's right and bottom edges as signed 16-bit words.
  if (!card && (x + width > kMaxDots || y + height > kMaxDots))
    return check.Fail(at, "reaches past dot " + std::to_string(kMaxDots));
  if (card)
    AddCardGraphic(bytes, width, height, slot, id, where, items);
  else
    AddBitmap(element_id, bytes, width, height, x, y, where, items);
  return true;
}
// A counter the printer keeps: its first value, written with `width` digits (leading zeros
// kept), the step added on every label and the count word of the record.
bool ParseCounter(const Json& value, const std::string& where, Checker& check,
                  JobVariable* variable) {
  if (!value.is_object()) return check.Fail(where, "must be an object");
  static const char* const kCounterKeys[] = {"start", "step", "width", "count", nullptr};
  if (!check.OnlyKeys(value, where, kCounterKeys)) return false;
  for (const char* key : {"start", "step", "width"})
    if (!value.contains(key)) return check.Fail(Checker::Join(where, key), "missing");
  std::int64_t width = 0, start = 0, step = 0, count = 0;
  if (!check.Integer(value["width"], Checker::Join(where, "width"), 1,
                     static_cast<std::int64_t>(kMaxCounterWidth), &width))
    return false;
  std::int64_t largest = 9;
  for (std::int64_t i = 1; i < width; ++i) largest = largest * 10 + 9;
  if (!check.Integer(value["start"], Checker::Join(where, "start"), 0, largest, &start) ||
      !check.Integer(value["step"], Checker::Join(where, "step"), -kMaxCounterStep,
                     kMaxCounterStep, &step))
    return false;
  if (step == 0) return check.Fail(Checker::Join(where, "step"), "must not be 0");
  if (value.contains("count") &&
      !check.Integer(value["count"], Checker::Join(where, "count"), 0, kMaxCounterCount, &count))
    return false;
  std::string digits = std::to_string(start);
  variable->kind = 316;
  variable->value = std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
  variable->step = static_cast<std::int32_t>(step);
  variable->count = static_cast<std::int32_t>(count);
  return true;
}

bool ParseVariable(const Json& value, const std::string& where, Checker& check,
                   JobVariable* variable) {
  if (!value.is_object()) return check.Fail(where, "must be an object");
  static const char* const kVariableKeys[] = {"id",      "name", "kind", "value",
                                              "counter", "date", "time", nullptr};
  if (!check.OnlyKeys(value, where, kVariableKeys)) return false;
  variable->where = where;
  std::int64_t number = 0;
  if (!value.contains("id")) return check.Fail(Checker::Join(where, "id"), "missing");
  if (!check.Integer(value["id"], Checker::Join(where, "id"), 1, 32767, &number)) return false;
  variable->id = static_cast<std::int32_t>(number);
  if (!check.Text(value, "name", where, kMaxVariableName, false, &variable->name)) return false;
  // A counter or a date/time field is its own kind, with no value of the application's.
  const char* own = value.contains("counter") ? "counter"
                    : value.contains("date")  ? "date"
                    : value.contains("time")  ? "time"
                                              : nullptr;
  if (own) {
    for (const char* key : {"counter", "date", "time", "kind", "value"})
      if (key != std::string_view(own) && value.contains(key))
        return check.Fail(Checker::Join(where, key), std::string("cannot go with \"") + own + "\"");
    if (own[0] == 'c') return ParseCounter(value["counter"], Checker::Join(where, "counter"), check,
                                           variable);
    // The picture's name, as the printer's picture list names it ("DD/MM/YY", "HH:MM").
    variable->kind = 317;
    variable->format = own[0] == 'd' ? 6 : 7;
    return check.Text(value, own, where, kMaxPictureName, false, &variable->value);
  }
  if (value.contains("kind")) {
    if (!check.Integer(value["kind"], Checker::Join(where, "kind"), 310, 321, &number))
      return false;
    if (number != 310 && number != 316 && number != 317 && number != 318 && number != 321)
      return check.Fail(Checker::Join(where, "kind"), "must be 310, 316, 317, 318 or 321");
    variable->kind = static_cast<std::int32_t>(number);
  }
  return check.Text(value, "value", where, kMaxVariableValue, true, &variable->value);
}

}  // namespace

bool ParseHex(const std::string& text, std::vector<std::uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool ParseJobFile(std::string_view text, JobFile* job, std::string* error) {
  Checker check{error};
  *job = JobFile{};
  if (text.size() > kMaxJobFileBytes) return check.Fail("job file", "is larger than 16 MB");
  if (NestingDepth(text) > kMaxNesting) return check.Fail("job file", "nests too deeply");
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return check.Fail("job file", std::string("is not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) return check.Fail("job file", "must be a JSON object");
  static const char* const kTopKeys[] = {"document",      "paper",       "settings",    "pages",
                                         "barcode_fonts", "application", "recall_form", nullptr};
  if (!check.OnlyKeys(root, "", kTopKeys)) return false;
  if (!check.Bool(root, "application", "", &job->application)) return false;
  if (root.contains("recall_form")) {
    if (!job->application) return check.Fail("recall_form", "needs \"application\": true");
    if (!check.Text(root, "recall_form", "", kMaxFormName, false, &job->recall_form)) return false;
    // The name is a file name of the printer, put into its command as it stands.
    for (const char c : job->recall_form)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
        return check.Fail("recall_form", "may hold only letters, digits, _ and -");
  }
  if (root.contains("document") && !check.Text(root, "document", "", 1024, true, &job->document))
    return false;
  if (root.contains("paper")) {
    std::int64_t paper = 0;
    if (!check.Integer(root["paper"], "paper", 1, kMaxStockPaper, &paper)) return false;
    job->paper = static_cast<std::int32_t>(paper);
  }
  if (root.contains("settings")) {
    const Json& settings = root["settings"];
    if (!settings.is_object())
      return check.Fail("settings", "must be an object of names and numbers");
    for (const auto& setting : settings.items()) {
      std::string at = Checker::Join("settings", setting.key());
      if (setting.key().empty() || setting.key().size() > 64)
        return check.Fail(at, "is not a setting name");
      std::int64_t value = 0;
      if (!check.Integer(setting.value(), at, INT32_MIN, INT32_MAX, &value)) return false;
      job->settings.push_back({setting.key(), static_cast<std::int32_t>(value)});
    }
  }
  if (root.contains("barcode_fonts")) {
    const Json& fonts = root["barcode_fonts"];
    if (!fonts.is_array()) return check.Fail("barcode_fonts", "must be an array of fonts");
    if (fonts.size() > kMaxBarcodeFonts)
      return check.Fail("barcode_fonts",
                        "has more than " + std::to_string(kMaxBarcodeFonts) + " fonts");
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      JobBarcodeFont font;
      if (!ParseBarcodeFont(fonts[i], "barcode_fonts[" + std::to_string(i) + "]", check, &font))
        return false;
      job->barcode_fonts.push_back(std::move(font));
    }
  }
  if (!root.contains("pages")) return check.Fail("pages", "missing");
  const Json& pages = root["pages"];
  if (!pages.is_array()) return check.Fail("pages", "must be an array of pages");
  if (pages.size() > kMaxPages)
    return check.Fail("pages", "has more than " + std::to_string(kMaxPages) + " pages");
  static const char* const kPageKeys[] = {"draw", "variables", nullptr};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::string where = "pages[" + std::to_string(p) + "]";
    const Json& page = pages[p];
    if (!page.is_object()) return check.Fail(where, "must be an object");
    if (!check.OnlyKeys(page, where, kPageKeys)) return false;
    job->pages.emplace_back();
    if (page.contains("variables")) {
      const Json& variables = page["variables"];
      const std::string at = where + ".variables";
      if (!job->application) return check.Fail(at, "needs \"application\": true");
      if (!variables.is_array()) return check.Fail(at, "must be an array of variables");
      if (variables.size() > kMaxPageVariables)
        return check.Fail(at, "has more than " + std::to_string(kMaxPageVariables) + " variables");
      for (std::size_t i = 0; i < variables.size(); ++i) {
        JobVariable variable;
        if (!ParseVariable(variables[i], at + "[" + std::to_string(i) + "]", check, &variable))
          return false;
        for (const JobVariable& other : job->pages.back().variables)
          if (other.id == variable.id)
            return check.Fail(variable.where + ".id", "is given twice on the page");
        job->pages.back().variables.push_back(std::move(variable));
      }
    }
    if (!page.contains("draw")) continue;
    const Json& draw = page["draw"];
    std::string draw_at = where + ".draw";
    if (!draw.is_array()) return check.Fail(draw_at, "must be an array of drawings");
    if (draw.size() > kMaxItemsPerPage) return check.Fail(draw_at, "has too many drawings");
    for (std::size_t i = 0; i < draw.size(); ++i) {
      if (draw[i].is_object() && draw[i].contains("rfid")) {
        const std::string at = draw_at + "[" + std::to_string(i) + "]";
        static const char* const kRfidKeys[] = {"rfid", nullptr};
        if (!check.OnlyKeys(draw[i], at, kRfidKeys)) return false;
        if (!job->application) return check.Fail(at, "an rfid item needs \"application\": true");
        if (!ParseRfidItem(draw[i]["rfid"], at + ".rfid", &job->pages.back().items, error))
          return false;
        continue;
      }
      if (RecordItemKind(draw[i])) {
        if (!ParseRecordItem(draw[i], draw_at + "[" + std::to_string(i) + "]", check,
                             static_cast<std::int32_t>(i) + 1, &job->pages.back().items))
          return false;
        continue;
      }
      DrawItem item;
      if (!ParseItem(draw[i], draw_at + "[" + std::to_string(i) + "]", check, &item)) return false;
      if (item.kind == DrawKind::kBarcode && !job->application)
        return check.Fail(item.where,
                          "a barcode item needs a label-application job "
                          "(\"application\": true)");
      if ((item.stored || item.variable != 0) && !job->application)
        return check.Fail(item.where, "stored or variable items need \"application\": true");
      // A text bound to no variable of its page would print its own text in silence.
      const std::vector<JobVariable>& declared = job->pages.back().variables;
      if (item.variable != 0 &&
          std::none_of(declared.begin(), declared.end(),
                       [&](const JobVariable& v) { return v.id == item.variable; }))
        return check.Fail(item.where + ".variable", "names no variable declared on its page");
      job->pages.back().items.push_back(std::move(item));
    }
  }
  return true;
}

bool ReadJobFile(const std::string& path, JobFile* job, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxJobFileBytes) {
      if (error) *error = path + ": is larger than 16 MB";
      return false;
    }
  }
  return ParseJobFile(text, job, error);
}

}  // namespace pella::host
