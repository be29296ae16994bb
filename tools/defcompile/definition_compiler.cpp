// The definition compiler's reader, checks, layout and table emitter.
#include "tools/defcompile/definition_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "common/definitions/enumerated_values_check.h"
#include "common/definitions/graphic_data_check.h"

namespace pella::defcompile {

namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr std::size_t kMaxModelName = 31;

std::string Where(const std::string& file, int line) {
  return file + ":" + std::to_string(line) + ": ";
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "_bin" values: numbers separated by commas or blanks, each stored as little-endian 16 bits.
bool ParseBinaryValue(std::string_view text, std::string* out, std::string* reason) {
  out->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ',' || c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') ++end;
    std::string number(text.substr(i, end - i));
    char* stop = nullptr;
    long value = std::strtol(number.c_str(), &stop, 0);
    if (number.empty() || *stop != '\0' || value < -32768 || value > 65535) {
      *reason = "bad number '" + number + "' in a binary value";
      return false;
    }
    auto v = static_cast<std::uint16_t>(value);
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
    i = end;
  }
  return true;
}

Section* FindSection(Model* model, const std::string& name) {
  for (auto& section : model->sections)
    if (section.name == name) return &section;
  return nullptr;
}

bool ParseText(std::string_view text, const std::string& file, const IncludeReader& reader,
               Model* model, int depth, std::set<std::string>* keys_seen_here,
               std::string* error) {
  Section* current = nullptr;
  std::string current_name;
  int line_number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (raw.find('\0') != std::string_view::npos) {
      *error = Where(file, line_number) + "NUL byte in the text";
      return false;
    }
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') {
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '@') {
      constexpr std::string_view kInclude = "@include";
      if (line.substr(0, kInclude.size()) != kInclude) {
        *error = Where(file, line_number) + "unknown directive";
        return false;
      }
      std::string relative(Trim(line.substr(kInclude.size())));
      if (relative.empty()) {
        *error = Where(file, line_number) + "@include names no file";
        return false;
      }
      if (!reader) {
        *error = Where(file, line_number) + "includes are not allowed here";
        return false;
      }
      if (depth >= kMaxIncludeDepth) {
        *error = Where(file, line_number) + "includes nested too deeply (a cycle?)";
        return false;
      }
      std::string path, included;
      if (!reader(file, relative, &path, &included)) {
        *error = Where(file, line_number) + "cannot read included file '" + relative + "'";
        return false;
      }
      std::set<std::string> keys_there;
      if (!ParseText(included, path, reader, model, depth + 1, &keys_there, error)) return false;
      current = nullptr;  // an include ends the section it was in
      current_name.clear();
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        *error = Where(file, line_number) + "bad section header";
        return false;
      }
      current_name = std::string(line.substr(1, line.size() - 2));
      if (current_name.find_first_of("[]") != std::string::npos) {
        *error = Where(file, line_number) + "bad section header";
        return false;
      }
      current = FindSection(model, current_name);
      if (!current) {
        model->sections.push_back(Section{current_name, {}, {file, line_number}});
        current = &model->sections.back();
      }
      if (end == text.size()) break;
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      *error = Where(file, line_number) + "line is neither a section, a key nor a comment";
      return false;
    }
    if (!current) {
      *error = Where(file, line_number) + "key outside a section";
      return false;
    }
    std::string name(Trim(line.substr(0, eq)));
    if (name.empty()) {
      *error = Where(file, line_number) + "empty key name";
      return false;
    }
    std::string_view value = Trim(line.substr(eq + 1));
    std::string stored;
    if (EndsWith(name, "_bin")) {
      std::string reason;
      if (!ParseBinaryValue(value, &stored, &reason)) {
        *error = Where(file, line_number) + reason;
        return false;
      }
    } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      stored = std::string(value.substr(1, value.size() - 2));
    } else {
      stored = std::string(value);
    }
    std::string seen = current_name + "\n" + name;
    if (!keys_seen_here->insert(seen).second) {
      *error = Where(file, line_number) + "key '" + name + "' given twice in [" + current_name + "]";
      return false;
    }
    auto it = std::find_if(current->keys.begin(), current->keys.end(),
                           [&](const Key& k) { return k.name == name; });
    if (it != current->keys.end()) {
      it->value = stored;  // a later definition replaces an included one
      it->where = {file, line_number};
    } else {
      current->keys.push_back(Key{name, stored, {file, line_number}});
    }
    if (end == text.size()) break;
  }
  return true;
}

// Appends a C++ string literal of `bytes`, cut into lines.
void AppendLiteral(std::string* out, const std::string& bytes) {
  std::string line = "    \"";
  bool last_was_hex = false;
  auto flush = [&]() {
    *out += line + "\"\n";
    line = "    \"";
    last_was_hex = false;
  };
  for (unsigned char c : bytes) {
    char buf[8];
    if (c == '\\' || c == '"') {
      line += '\\';
      line += static_cast<char>(c);
      last_was_hex = false;
    } else if (c >= 0x20 && c < 0x7F && !(last_was_hex && std::isxdigit(c)) && c != '?') {
      line += static_cast<char>(c);
      last_was_hex = false;
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      line += buf;
      last_was_hex = true;
    }
    if (line.size() > 96) flush();
  }
  *out += line + "\"\n";
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  // As the driver compares NUL-terminated names: the end of a name counts as a 0 byte, so a
  // byte of 0x80 or more (negative) sorts before the end of a shorter name.
  for (std::size_t i = 0;; ++i) {
    auto ca = static_cast<signed char>(i < a.size() ? a[i] : 0);
    auto cb = static_cast<signed char>(i < b.size() ? b[i] : 0);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == 0) return 0;
  }
}

bool ParseDefinitionText(std::string_view text, const std::string& file,
                         const IncludeReader& reader, Model* model, std::string* error) {
  std::set<std::string> keys_seen;
  return ParseText(text, file, reader, model, 0, &keys_seen, error);
}

bool CheckModels(const std::vector<Model>& models, std::string* error) {
  std::map<std::string, const Model*> by_name;  // lower-case name -> model
  for (const auto& model : models) {
    if (model.name.empty() || model.name.size() > kMaxModelName) {
      *error = model.file + ": model name '" + model.name + "' must have 1 to 31 characters";
      return false;
    }
    if (model.name.find_first_of(".\\") != std::string::npos) {
      *error = model.file + ": model name '" + model.name + "' must not hold '.' or '\\'";
      return false;
    }
    if (!by_name.emplace(Lower(model.name), &model).second) {
      *error = model.file + ": model name '" + model.name + "' is given twice (also " +
               by_name[Lower(model.name)]->file + ")";
      return false;
    }
  }
  // '#' includes: the edges of a graph between models, which must have no cycle.
  struct Edge {
    const Model* to;
    SourceLine where;
  };
  std::map<const Model*, std::vector<Edge>> edges;
  for (const auto& model : models) {
    for (const auto& section : model.sections) {
      for (const auto& key : section.keys) {
        if (key.name.empty() || key.name[0] != '#') continue;
        // The driver matches include targets case-sensitively.
        const Model* target = nullptr;
        for (const auto& other : models)
          if (other.name == key.value) target = &other;
        if (!target) {
          *error = Where(key.where.file, key.where.line) + "include names no model '" +
                   key.value + "'";
          return false;
        }
        edges[&model].push_back({target, key.where});
      }
    }
  }
  std::map<const Model*, int> state;  // 0 unseen, 1 on the path, 2 done
  std::function<bool(const Model*)> visit = [&](const Model* m) -> bool {
    state[m] = 1;
    for (const auto& edge : edges[m]) {
      if (state[edge.to] == 1) {
        *error = Where(edge.where.file, edge.where.line) + "include of '" + edge.to->name +
                 "' closes a cycle of '#' includes";
        return false;
      }
      if (state[edge.to] == 0 && !visit(edge.to)) return false;
    }
    state[m] = 2;
    return true;
  };
  for (const auto& model : models)
    if (state[&model] == 0 && !visit(&model)) return false;
  return true;
}

namespace {

constexpr std::size_t kTemplatePoolLimit = 32768;  // pool offsets are signed 16-bit numbers
constexpr std::size_t kLongestTemplate = 5399;     // what the driver reads of one template
constexpr char kTemplateSection[] = "Escapes";

const Section* FindSectionOf(const Model& model, const std::string& name) {
  for (const auto& section : model.sections)
    if (section.name == name) return &section;
  return nullptr;
}

// The templates a lookup in the model finds: its own keys, then, for keys it lacks, those of
// the models its '#' includes name, in order (the include graph has no cycle by now).
void CollectTemplates(const std::vector<Model>& models, const Model& model,
                      std::map<std::string, const Key*>* templates) {
  const Section* section = FindSectionOf(model, kTemplateSection);
  if (!section) return;
  for (const auto& key : section->keys)
    if (key.name.empty() || key.name[0] != '#') templates->emplace(key.name, &key);
  for (const auto& key : section->keys) {
    if (key.name.empty() || key.name[0] != '#') continue;
    for (const auto& other : models)
      if (other.name == key.value) CollectTemplates(models, other, templates);
  }
}

}  // namespace

bool CheckTemplatePools(const std::vector<Model>& models, const Model* override_entry,
                        std::string* error) {
  for (const auto& model : models) {
    std::map<std::string, const Key*> templates;
    if (override_entry) CollectTemplates(models, *override_entry, &templates);
    CollectTemplates(models, model, &templates);
    std::size_t pool = 1;
    for (const auto& [name, key] : templates) {
      if (key->value.size() > kLongestTemplate) {
        *error = Where(key->where.file, key->where.line) + "template '" + name + "' has " +
                 std::to_string(key->value.size()) + " characters; at most " +
                 std::to_string(kLongestTemplate) + " are read";
        return false;
      }
      if (!key->value.empty()) pool += key->value.size() + 1;
    }
    if (pool >= kTemplatePoolLimit) {
      const Section* section = FindSectionOf(model, kTemplateSection);
      std::string where = section ? Where(section->where.file, section->where.line)
                                  : model.file + ": ";
      *error = where + "the templates of model '" + model.name + "' take " +
               std::to_string(pool) + " bytes; at most " +
               std::to_string(kTemplatePoolLimit - 1) + " fit the 16-bit offsets";
      return false;
    }
  }
  return true;
}

namespace {

constexpr int kFamilyCodepageField = 21;        // Codepage in a face's packed `font` line
constexpr std::size_t kFaceSectionLength = 49;  // what the driver keeps of a face section name

// The key as a lookup in the model finds it: the model's own section, then the models its
// '#' includes in that section name, in order (the include graph has no cycle by now).
const Key* FindModelKey(const std::vector<Model>& models, const Model& model,
                        const std::string& section_name, const std::string& key_name) {
  const Section* section = FindSectionOf(model, section_name);
  if (!section) return nullptr;
  for (const auto& key : section->keys)
    if (key.name == key_name) return &key;
  for (const auto& key : section->keys) {
    if (key.name.empty() || key.name[0] != '#') continue;
    for (const auto& other : models)
      if (other.name == key.value) {
        if (const Key* found = FindModelKey(models, other, section_name, key_name)) return found;
      }
  }
  return nullptr;
}

// The comma-separated fields of a value; a field in double quotes keeps its commas.
std::vector<std::string> SplitFields(const std::string& value) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

long NumberOf(const Key* key, long otherwise) {
  if (!key) return otherwise;
  return std::strtol(key->value.c_str(), nullptr, 10);
}

// The key as the driver finds it for a model: in the override entry (may be null) first.
const Key* FindKeyOfModel(const std::vector<Model>& models, const Model* override_entry,
                          const Model& model, const std::string& section,
                          const std::string& key) {
  if (override_entry)
    if (const Key* found = FindModelKey(models, *override_entry, section, key)) return found;
  return FindModelKey(models, model, section, key);
}

}  // namespace

bool CheckFontCounts(const std::vector<Model>& models, const Model* override_entry,
                     std::string* error) {
  for (const auto& model : models) {
    auto find = [&](const std::string& section, const std::string& key) {
      return FindKeyOfModel(models, override_entry, model, section, key);
    };
    long num_fonts = NumberOf(find("ConstParams", "NumFonts"), 0);
    const long allowed[2] = {NumberOf(find("ConstParams", "NumFontsNoCP"), 0),
                             NumberOf(find("ConstParams", "NumFontsCP"), 0)};
    static const char* const kAllowedNames[2] = {"NumFontsNoCP", "NumFontsCP"};
    long counted[2] = {0, 0};
    for (long n = 0; n < num_fonts; ++n) {
      const Key* line = find("Resolution0", "Font" + std::to_string(n));
      if (!line) break;  // the driver refuses the model for the missing line itself
      std::string face = SplitFields(line->value)[0].substr(0, kFaceSectionLength);
      long code_page = NumberOf(find(face, "Codepage"), -1);
      if (const Key* packed = find(face, "font")) {
        std::vector<std::string> fields = SplitFields(packed->value);
        if (fields.size() > kFamilyCodepageField)
          code_page = std::strtol(fields[kFamilyCodepageField].c_str(), nullptr, 10);
      }
      int kind = code_page == -1 ? 0 : 1;
      if (++counted[kind] > allowed[kind]) {
        *error = Where(line->where.file, line->where.line) + "font '" + face + "' of model '" +
                 model.name + "' is font " + std::to_string(counted[kind]) +
                 (kind == 0 ? " without" : " with") + " a code page; " + kAllowedNames[kind] + " " +
                 std::to_string(allowed[kind]) + " has no record for it";
        return false;
      }
    }
  }
  return true;
}

bool CheckEnumeratedConstants(const std::vector<Model>& models, const Model* override_entry,
                              std::string* error) {
  for (const auto& model : models) {
    for (const EnumeratedConstant& constant : kEnumeratedConstants) {
      const Key* key = FindKeyOfModel(models, override_entry, model, "ConstParams", constant.key);
      const std::string problem = EnumeratedValueProblem(constant, NumberOf(key, 0));
      if (problem.empty()) continue;
      *error = Where(key->where.file, key->where.line) + "model '" + model.name + "': " + problem;
      return false;
    }
  }
  return true;
}

bool CheckGraphicData(const std::vector<Model>& models, const Model* override_entry,
                      std::string* error) {
  for (const auto& model : models) {
    auto find = [&](const std::string& section, const std::string& key) {
      return FindKeyOfModel(models, override_entry, model, section, key);
    };
    auto has_text = [&](const char* name) {
      const Key* key = find(kTemplateSection, name);
      return key != nullptr && !key->value.empty();
    };
    GraphicDataSettings g;
    g.download = NumberOf(find("ConstParams", "Download"), 0);
    g.native_gr_support = NumberOf(find("ConstParams", "NativeGrSupport"), 0);
    g.native_gr = NumberOf(find("Defaults", "NativeGr"), 0);
    g.immediate_print = NumberOf(find("Defaults", "ImmediatePrint"), 0);
    g.has_gr_start = has_text("GrStart");
    g.has_gr_line = has_text("GrLine");
    g.has_dl_gr_start = has_text("DlGrStart");
    g.has_dl_gr_line = has_text("DlGrLine");
    const Key* misplaced = find("ConstParams", "NativeGr");
    g.native_gr_in_const_params = misplaced != nullptr;
    const std::string problem = GraphicDataProblem(g);
    if (problem.empty()) continue;
    const Key* named = misplaced ? misplaced : find("ConstParams", "NativeGrSupport");
    *error = (named ? Where(named->where.file, named->where.line) : model.file + ": ") +
             "model '" + model.name + "': " + problem;
    return false;
  }
  return true;
}

Layout LayOut(const Model& model) {
  std::vector<const Section*> sections;
  for (const auto& s : model.sections) sections.push_back(&s);
  std::sort(sections.begin(), sections.end(), [](const Section* a, const Section* b) {
    return CompareNames(a->name, b->name) < 0;
  });
  Layout layout;
  std::vector<std::uint32_t> name_offsets;
  for (const Section* s : sections) {
    name_offsets.push_back(static_cast<std::uint32_t>(layout.pool.size()));
    layout.pool += s->name;
    layout.pool += '\0';
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::vector<const Key*> keys;
    for (const auto& k : sections[i]->keys) keys.push_back(&k);
    std::sort(keys.begin(), keys.end(),
              [](const Key* a, const Key* b) { return CompareNames(a->name, b->name) < 0; });
    auto first = static_cast<std::uint32_t>(layout.key_offsets.size());
    for (const Key* k : keys) {
      layout.key_offsets.push_back(static_cast<std::uint32_t>(layout.pool.size()));
      layout.pool += k->name;
      layout.pool += '\0';
      layout.pool += k->value;
      layout.pool += '\0';
    }
    layout.section_records.push_back(name_offsets[i]);
    layout.section_records.push_back(first);
    layout.section_records.push_back(static_cast<std::uint32_t>(layout.key_offsets.size()));
  }
  layout.key_offsets.push_back(static_cast<std::uint32_t>(layout.pool.size()));
  return layout;
}

namespace {

// Emits the pool, section index and key offsets of one entry as kPool<id> and friends.
void EmitEntryArrays(std::string* out, const Model& model, const std::string& id) {
  Layout layout = LayOut(model);
  *out += "// " + (model.name.empty() ? std::string("override entry") : model.name) + " (" +
          std::to_string(layout.section_records.size() / 3) + " sections, " +
          std::to_string(layout.key_offsets.size() - 1) + " keys)\n";
  *out += "const unsigned char kPool" + id + "[] =\n";
  AppendLiteral(out, layout.pool);
  *out += "    ;\n";
  *out += "const SectionIndex kSections" + id + "[] = {\n";
  for (std::size_t i = 0; i < layout.section_records.size(); i += 3)
    *out += "    {" + std::to_string(layout.section_records[i]) + ", " +
            std::to_string(layout.section_records[i + 1]) + ", " +
            std::to_string(layout.section_records[i + 2]) + "},\n";
  if (layout.section_records.empty()) *out += "    {0, 0, 0},\n";
  *out += "};\n";
  *out += "const std::uint32_t kKeyOffsets" + id + "[] = {";
  for (std::size_t i = 0; i < layout.key_offsets.size(); ++i)
    *out += (i % 12 == 0 ? "\n    " : " ") + std::to_string(layout.key_offsets[i]) + ",";
  *out += "\n};\n";
}

std::size_t SectionCount(const Model& model) { return model.sections.size(); }

}  // namespace

std::string EmitTableSource(const std::vector<Model>& models, const Model* override_entry) {
  std::string out =
      "// Generated by defcompile from the INI-text printer definitions; do not edit.\n"
      "#include \"common/definitions/definition_lookup.h\"\n\n"
      "namespace pella {\n\nnamespace {\n\n";
  for (std::size_t m = 0; m < models.size(); ++m) {
    std::string id = std::to_string(m);
    EmitEntryArrays(&out, models[m], id);
    out += "const CompiledDefinition kModel" + id + " = {\"" + models[m].name + "\", kPool" + id +
           ", kSections" + id + ", " + std::to_string(SectionCount(models[m])) + ", kKeyOffsets" +
           id + "};\n\n";
  }
  // The override entry, searched first by every lookup: all zero unless the build gives one.
  if (override_entry) {
    EmitEntryArrays(&out, *override_entry, "Override");
    out += "const CompiledDefinition kOverride = {nullptr, kPoolOverride, kSectionsOverride, " +
           std::to_string(SectionCount(*override_entry)) + ", kKeyOffsetsOverride};\n\n";
  } else {
    out += "const CompiledDefinition kOverride = {nullptr, nullptr, nullptr, 0, nullptr};\n\n";
  }
  out += "const CompiledDefinition* const kTable[] = {\n";
  for (std::size_t m = 0; m < models.size(); ++m) out += "    &kModel" + std::to_string(m) + ",\n";
  out += "    &kOverride,\n};\n\n}  // namespace\n\n";
  out +=
      "void LocalDefinitionTable(const CompiledDefinition* const** table, int* count) {\n"
      "  *table = kTable;\n"
      "  *count = " + std::to_string(models.size() + 1) + ";\n}\n\n}  // namespace pella\n";
  return out;
}

bool ReadModelFolder(const std::string& folder, std::vector<Model>* models,
                     Model* override_entry, bool* has_override, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::vector<fs::path> overrides;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".ini") files.push_back(entry.path());
    if (entry.path().extension() == ".override") overrides.push_back(entry.path());
  }
  if (ec) {
    *error = folder + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  IncludeReader reader = [](const std::string& including, const std::string& relative,
                            std::string* path, std::string* text) {
    fs::path full = fs::path(including).parent_path() / relative;
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    *path = full.lexically_normal().string();
    *text = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  };
  auto read = [&](const fs::path& file, Model* model) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    model->file = file.string();
    return ParseDefinitionText(text, model->file, reader, model, error);
  };
  for (const auto& file : files) {
    Model model;
    model.name = file.stem().string();
    if (!read(file, &model)) return false;
    models->push_back(std::move(model));
  }
  *has_override = false;
  if (overrides.size() > 1) {
    *error = folder + ": more than one .override file";
    return false;
  }
  if (!overrides.empty()) {
    if (!read(overrides[0], override_entry)) return false;
    *has_override = true;
  }
  const Model* override_used = *has_override ? override_entry : nullptr;
  return CheckModels(*models, error) && CheckTemplatePools(*models, override_used, error) &&
         CheckFontCounts(*models, override_used, error) &&
         CheckEnumeratedConstants(*models, override_used, error) &&
         CheckGraphicData(*models, override_used, error);
}

}  // namespace pella::defcompile
