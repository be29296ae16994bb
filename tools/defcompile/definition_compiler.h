// The definition compiler: reads printer definitions written as INI text and lays each one out
// as the sorted string pool, section index and key offsets that the graphics driver searches.
//
// Source format, one model per file (the model name is the file's base name):
//   ; comment                      a line whose first non-blank character is ';'
//   @include families/zpl.ini      the text of another file, relative to this one; later keys
//                                  (in this file, after the include) replace the included ones
//   [Section]                      a section header
//   Key=value                      blanks around the value are dropped; a value in double quotes
//                                  keeps its blanks ("  x " gives two spaces, x and a space)
//   Name_bin=32, 0x40, 7           a key ending in "_bin" holds numbers stored as little-endian
//                                  16-bit values
//   #Other=MODEL                   in a section: keys missing here are looked up in MODEL
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pella::defcompile {

// Where a line came from, for messages.
struct SourceLine {
  std::string file;
  int line = 0;
};

struct Key {
  std::string name;
  std::string value;  // bytes as stored (binary for "_bin" keys)
  SourceLine where;
};

struct Section {
  std::string name;
  std::vector<Key> keys;  // in first-seen order; a redefinition replaces the value in place
  SourceLine where;
};

struct Model {
  std::string name;
  std::string file;
  std::vector<Section> sections;  // in first-seen order
};

// Reads an included file's text by its path relative to the including file; false when the file
// cannot be read.
using IncludeReader = std::function<bool(const std::string& including_file,
                                         const std::string& relative, std::string* path,
                                         std::string* text)>;

// Parses one definition text into `model` (added to what it holds). Includes are read through
// `reader` (null: an include is an error). Returns false with "file:line: reason" in *error.
bool ParseDefinitionText(std::string_view text, const std::string& file,
                         const IncludeReader& reader, Model* model, std::string* error);

// Checks a set of models as the driver needs them: names of 1-31 characters without '.' or '\',
// no name twice (letter case ignored), every '#' include naming a model, and no cycle of them.
bool CheckModels(const std::vector<Model>& models, std::string* error);

// The command templates of a model ([Escapes], with what its '#' includes and the override entry
// supply) are packed into one pool addressed by 16-bit offsets: a NUL in front, then every
// non-empty template and its NUL. Refuses a model whose pool would reach 32768 bytes or whose
// template is longer than the driver reads (5399 characters). The override entry may be null.
bool CheckTemplatePools(const std::vector<Model>& models, const Model* override_entry,
                        std::string* error);

// The printer fonts of a model ([Resolution0] Font0 to Font<NumFonts - 1>, each naming its face
// section) have the records that [ConstParams] allows: at most NumFontsNoCP fonts without a code
// page (Codepage -1) and at most NumFontsCP fonts with one. The driver leaves out fonts beyond
// these, so such a model is refused at the first font too many. Keys are looked up as the driver
// does: the override entry (may be null), the model, then its '#' includes.
bool CheckFontCounts(const std::vector<Model>& models, const Model* override_entry,
                     std::string* error);

// Every model's graphics must get data: an encoding that sends the rows with the NativeGr
// default it has, or the line template (GrLine in place, DlGrLine stored) for the rows
// (common/definitions/graphic_data_check.h). The error names the misplaced [ConstParams] NativeGr
// when there is one, else NativeGrSupport.
bool CheckGraphicData(const std::vector<Model>& models, const Model* override_entry,
                      std::string* error);

// Every model's enumerated constants (Download, OverrideDownload, EscapingType) must hold a
// value the driver acts on (common/definitions/enumerated_values_check.h); the error names the
// key's line.
bool CheckEnumeratedConstants(const std::vector<Model>& models, const Model* override_entry,
                              std::string* error);

// Signed-byte comparison, as the driver's binary search does it.
int CompareNames(std::string_view a, std::string_view b);

// One model laid out for the driver.
struct Layout {
  std::string pool;                            // section names, then "key\0value\0" per key
  std::vector<std::uint32_t> section_records;  // name offset, first key, end key per section
  std::vector<std::uint32_t> key_offsets;      // one per key, then the pool length
};
Layout LayOut(const Model& model);

// The C++ source that defines the table: the models in the given order, then the override entry
// (empty unless one is given).
std::string EmitTableSource(const std::vector<Model>& models, const Model* override_entry);

// Reads every model of a folder (its *.ini files, sorted by name; files in subfolders serve only
// as includes) and the optional override entry (the one *.override file, written like a model),
// checks them and returns the models in table order.
bool ReadModelFolder(const std::string& folder, std::vector<Model>* models,
                     Model* override_entry, bool* has_override, std::string* error);

}  // namespace pella::defcompile
