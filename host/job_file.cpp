// The job file of `pellahost print`, read with nlohmann-json and checked key by key against a
// table of the drawing kinds.
#include "host/job_file.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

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
  const char* keys[9];  // allowed keys, the kind's own first; null-terminated
};
constexpr KindRow kKinds[] = {
    {"text",
     DrawKind::kText,
     {"text", "x", "y", "font", "height", "rotation", "stored", "variable", nullptr}},
    {"line", DrawKind::kLine, {"line", "width", "stored", nullptr}},
    {"rect", DrawKind::kRect, {"rect", "width", "fill", "stored", nullptr}},
    {"ellipse", DrawKind::kEllipse, {"ellipse", "width", "fill", nullptr}},
    {"invert", DrawKind::kInvert, {"invert", nullptr}},
    {"image", DrawKind::kImage, {"image", "x", "y", "w", "h", nullptr}},
    {"passthrough", DrawKind::kPassthrough, {"passthrough", nullptr}},
    {"command", DrawKind::kCommand, {"command", nullptr}},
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

std::size_t CountCodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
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
        "names no drawing (text, line, rect, ellipse, invert, image, passthrough or command)");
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

bool ParseVariable(const Json& value, const std::string& where, Checker& check,
                   JobVariable* variable) {
  if (!value.is_object()) return check.Fail(where, "must be an object");
  static const char* const kVariableKeys[] = {"id", "name", "kind", "value", nullptr};
  if (!check.OnlyKeys(value, where, kVariableKeys)) return false;
  variable->where = where;
  std::int64_t number = 0;
  if (!value.contains("id")) return check.Fail(Checker::Join(where, "id"), "missing");
  if (!check.Integer(value["id"], Checker::Join(where, "id"), 1, 32767, &number)) return false;
  variable->id = static_cast<std::int32_t>(number);
  if (value.contains("kind")) {
    if (!check.Integer(value["kind"], Checker::Join(where, "kind"), 310, 321, &number))
      return false;
    if (number != 310 && number != 316 && number != 317 && number != 318 && number != 321)
      return check.Fail(Checker::Join(where, "kind"), "must be 310, 316, 317, 318 or 321");
    variable->kind = static_cast<std::int32_t>(number);
  }
  return check.Text(value, "name", where, kMaxVariableName, false, &variable->name) &&
         check.Text(value, "value", where, kMaxVariableValue, true, &variable->value);
}

}  // namespace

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
      DrawItem item;
      if (!ParseItem(draw[i], draw_at + "[" + std::to_string(i) + "]", check, &item)) return false;
      if ((item.stored || item.variable != 0) && !job->application)
        return check.Fail(item.where, "stored or variable items need \"application\": true");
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
