// The driver settings file: export of a printer's settings into one INI text file and import of
// such a file into a printer (see settings_file.h for what it carries and how an import keeps
// to the printer). Files are read whole into an in-memory model that follows the profile
// functions' rules (names without regard to case, the first section and key of a name, values
// trimmed and unquoted) and written whole in one step, so a file is always written from empty
// and a value of any length reads back as it was written.
#include "config/settings_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/setting_limits.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/config_library.h"
#include "config/sheets/binding_tables.h"
#include "config/sheets/secondary_pages.h"
#include "config/store_writes.h"
#include "win/profile.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;  // a settings or card file read at most
constexpr int kNameChars = 39;                    // a font's name
constexpr char kBarcodeFontsKey[] = "PrinterDriverData\\BarcodeFonts";
constexpr char kCommandFontsKey[] = "PrinterDriverData\\CommandFonts";

// The driver options kept as printer data; the last one is only read.
constexpr const char* kDriverOptionNames[] = {"UseVectorFonts",     "SubstituteLines",
                                              "NumZeros",           "SpoolMode",
                                              "OptimizeTextOutput", "ForceDriverSettings"};
constexpr int kExportedDriverOptions = 5;
// The section that gives the number of [PAPER<n>] sections: a file of a printer without stocks
// (StockNum 0) empties the list, a file without the section keeps the printer's.
constexpr char kStocksSection[] = "Stocks";
// A file of this format ([FileInfo] Format=2 and on) ends with the section [End]: a file cut
// short at the end of a line, which otherwise reads as a whole file that carries less, lacks it.
// Files written before the mark (no Format) are read as they are.
constexpr char kFormatKey[] = "Format";
constexpr std::int32_t kEndMarkFormat = 2;
constexpr char kEndSection[] = "End";

// The custom commands: name, event and entry in the device mode's block.
struct CustomCommand {
  const char* name;
  int event;  // 0 document, 1 data document, 2 page, 3 data page
  int entry;  // 0 start, 1 end
};
// In the order an export writes them.
constexpr CustomCommand kCustomCommands[] = {
    {"StartDocument", 0, 0}, {"StartPage", 2, 0},      {"StartDatDocument", 1, 0},
    {"StartDatPage", 3, 0},  {"EndPage", 2, 1},        {"EndDocument", 0, 1},
    {"EndDatPage", 3, 1},    {"EndDatDocument", 1, 1},
};

// The stock-paper keys of a [PAPER<n>] section with their record fields.
struct PaperKey {
  const char* key;
  std::int32_t StockPaper::*wide;  // a 32-bit field, or null
  std::int16_t StockPaper::*narrow;
};
constexpr PaperKey kPaperKeys[] = {
    {"ID", nullptr, &StockPaper::id},
    {"Kind", nullptr, &StockPaper::kind},
    {"Darkness", nullptr, &StockPaper::darkness},
    {"Speed", nullptr, &StockPaper::speed},
    {"Sensor", nullptr, &StockPaper::sensor},
    {"Unit", nullptr, &StockPaper::unit},
    {"Width", nullptr, &StockPaper::width},
    {"Height", nullptr, &StockPaper::height},
    {"Gap", nullptr, &StockPaper::gap},
    {"Mark", nullptr, &StockPaper::mark},
    {"MarginLeft", nullptr, &StockPaper::margin_left},
    {"MarginTop", nullptr, &StockPaper::margin_top},
    {"MarginRight", nullptr, &StockPaper::margin_right},
    {"MarginBottom", nullptr, &StockPaper::margin_bottom},
    {"PrintWidth", nullptr, &StockPaper::print_width},
    {"PrintHeight", nullptr, &StockPaper::print_height},
    {"Flags", &StockPaper::flags, nullptr},
    {"PaperType", nullptr, &StockPaper::paper_type},
    {"GapOffset", nullptr, &StockPaper::gap_offset},
    {"RegOffset", nullptr, &StockPaper::reg_offset},
    {"Size", &StockPaper::size, nullptr},
};

// Keys of [MemoryCard<i>] that belong to the settings file, not to the card's [CARD] section.
constexpr const char* kCardEntryKeys[] = {"FileName",         "FontStartIndex", "BmpStartIndex",
                                          "FormatStartIndex", "FontCount",      "BmpCount",
                                          "FormatCount"};

// ---- The INI model ----

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // in file order, first of a name kept
  std::unordered_map<std::string, std::size_t> index;     // lower-case name to keys position
};

// An INI file read whole, with the lookups the profile functions make.
class IniFile {
 public:
  void Parse(std::string_view text) {
    IniSection* current = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t end = text.find_first_of("\r\n", i);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = Trim(text.substr(i, end - i));
      i = end;
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        std::size_t close = line.find(']');
        std::string name(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)));
        auto [found, added] = sections_.emplace(Lower(name), order_.size());
        if (added) order_.push_back(IniSection{name, {}, {}});
        // A repeated header adds nothing: lookups find the first section of a name.
        current = added ? &order_.back() : nullptr;
        continue;
      }
      std::size_t equals = line.find('=');
      if (!current || equals == std::string_view::npos) continue;
      std::string key(Trim(line.substr(0, equals)));
      std::string value(Unquote(Trim(line.substr(equals + 1))));
      if (current->index.emplace(Lower(key), current->keys.size()).second)
        current->keys.emplace_back(std::move(key), std::move(value));
    }
  }

  const IniSection* Section(std::string_view name) const {
    auto found = sections_.find(Lower(name));
    return found == sections_.end() ? nullptr : &order_[found->second];
  }
  // The value, or null when the key is missing.
  const std::string* Find(std::string_view section, std::string_view key) const {
    const IniSection* s = Section(section);
    if (!s) return nullptr;
    auto found = s->index.find(Lower(key));
    return found == s->index.end() ? nullptr : &s->keys[found->second].second;
  }
  bool HasValue(std::string_view section, std::string_view key) const {
    const std::string* value = Find(section, key);
    return value && !value->empty();
  }
  std::int32_t Number(std::string_view section, std::string_view key, std::int32_t fallback) const {
    const std::string* value = Find(section, key);
    return value && !value->empty() ? ParseDecimal(value->c_str()) : fallback;
  }

 private:
  static std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      return value.substr(1, value.size() - 2);
    return value;
  }

  std::vector<IniSection> order_;  // a vector whose elements never move after parsing ends
  std::unordered_map<std::string, std::size_t> sections_;
};

// The text of an INI file being written, sections in the order they are begun.
class IniWriter {
 public:
  void Section(std::string_view name) {
    text_ += '[';
    text_ += name;
    text_ += "]\r\n";
  }
  // A value is written so that reading gives it back: cut at a line break, and quoted when it
  // has blanks at either end or quotes the reader would take off.
  void Key(std::string_view key, std::string_view value) {
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    bool quote =
        !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                           value.back() == '\t' || value.front() == '"' || value.front() == '\'');
    text_ += key;
    text_ += '=';
    if (quote) text_ += '"';
    text_ += value;
    if (quote) text_ += '"';
    text_ += "\r\n";
  }
  void Number(std::string_view key, std::int32_t value) { Key(key, std::to_string(value)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string Indexed(const char* word, int number) {
  return word + std::to_string(number);
}

// ---- Files ----

bool ReadWholeFile(const char* path, std::string* bytes) {
  bytes->clear();
  if (!path || !*path) return false;
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
  if (ok) {
    bytes->resize(size);
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  if (!ok) bytes->clear();
  return ok;
}

bool ReadIniFile(const char* path, IniFile* ini) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  ini->Parse(text);
  return true;
}

// Writes the file from empty; the definition library's cache of INI files forgets it. A failure
// leaves the system's error code of the failed step as the last error.
bool WriteWholeFile(const char* path, std::string_view bytes) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = bytes.empty() ||
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  ReleaseIniCache(true);
  if (!ok) SetLastError(error);
  return ok && written == bytes.size();
}

// ---- Printer data ----

bool ReadDword(HANDLE printer, const char* key, const char* name, std::int32_t* value) {
  DWORD type = 0, needed = 0;
  std::uint8_t data[4] = {};
  if (GetPrinterDataExA(printer, key, name, &type, data, sizeof data, &needed) != ERROR_SUCCESS ||
      type != REG_DWORD || needed != sizeof data)
    return false;
  *value = LoadI32(data);
  return true;
}

// A binary value of exactly `size` bytes.
bool ReadExact(HANDLE printer, const char* key, const char* name, std::uint8_t* data, DWORD size) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataExA(printer, key, name, &type, data, size, &needed) == ERROR_SUCCESS &&
         type == REG_BINARY && needed == size;
}

std::string ReadText(HANDLE printer, const char* key, const char* name) {
  DWORD type = 0, needed = 0;
  char buffer[256] = {};
  if (GetPrinterDataExA(printer, key, name, &type, reinterpret_cast<BYTE*>(buffer),
                        sizeof buffer - 1, &needed) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();
  return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

// The fonts under "<key>\<n>" (Name and a binary Data of `size` bytes), n below the count
// value; entries without a name or with a record of another size are left out.
// *has_list (when given) tells whether the printer has a list at all.
std::vector<StoredFont> ReadStoredFonts(HANDLE printer, const char* key, const char* count_name,
                                        DWORD size, bool* has_list = nullptr) {
  std::vector<StoredFont> fonts;
  std::int32_t count = 0;
  std::string list_key = std::string(key) + "\\";
  bool listed = ReadDword(printer, list_key.c_str(), count_name, &count);
  if (has_list) *has_list = listed;
  if (!listed) return fonts;
  count = std::clamp(count, 0, kMaxSettingsSections);
  for (int n = 0; n < count; ++n) {
    std::string entry = list_key + std::to_string(n);
    StoredFont font{ReadText(printer, entry.c_str(), "Name"), std::vector<std::uint8_t>(size)};
    if (font.name.empty() || !ReadExact(printer, entry.c_str(), "Data", font.record.data(), size))
      continue;
    fonts.push_back(std::move(font));
  }
  return fonts;
}

// ---- Context ----

struct Printer {
  HANDLE handle = nullptr;
  const PrinterDefinition* definition = nullptr;
  std::string data_file;  // the printer's data file
  std::string folder;     // its folder, with the trailing '\'
};

Printer PrinterOf(const UiData* ui) {
  Printer p;
  p.definition = ui->definition;
  p.handle = ui->printer ? ui->printer : (p.definition ? p.definition->printer : nullptr);
  if (p.definition)
    p.data_file.assign(p.definition->data_file,
                       strnlen(p.definition->data_file, kDataFilePathSize));
  if (p.data_file.empty() && p.handle) p.data_file = GetDriverDataFile(p.handle);
  char folder[kCardPathSize];
  if (GetDirectoryOfPath(p.data_file.c_str(), folder, sizeof folder) > 0) p.folder = folder;
  return p;
}

bool HasPathPrefixNoCase(std::string_view path, std::string_view prefix) {
  return path.size() >= prefix.size() && Lower(path.substr(0, prefix.size())) == Lower(prefix);
}

// A path the printer may be told to send: a file directly in the printer's folder (no further
// folder, no "..", no other separator).
bool IsInPrinterFolder(const Printer& printer, std::string_view path) {
  if (printer.folder.empty() || !HasPathPrefixNoCase(path, printer.folder)) return false;
  std::string_view name = path.substr(printer.folder.size());
  return IsPlainCardName(std::string(name).c_str());
}

// An FNV-1a mark of the printer's name, case aside.
std::uint32_t NameMark(HANDLE printer) {
  std::string name;
  if (auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2))) {
    name = ToAnsiText(info->pPrinterName);
    GlobalFree(info);
  }
  std::uint32_t mark = 2166136261u;
  for (char c : Lower(name)) mark = (mark ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return mark;
}

std::string MarkText(std::uint32_t mark) {
  char digits[9] = {};
  FormatHexDigits(digits, mark, 8);
  return digits;
}

// ---- Escapes ----

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool NeedsEscape(std::uint8_t byte) {
  return byte < 0x21 || byte >= 0x80 || byte == '\\' || byte == '"';
}

}  // namespace

std::string EscapeByteText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (!NeedsEscape(byte)) {
      text += c;
      continue;
    }
    text += '\\';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 15];
  }
  return text;
}

bool DecodeEscapedText(std::string_view text, std::size_t capacity, std::string* bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
        return false;
      int high = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
      int low = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (out.size() >= capacity) return false;
    out += c;
  }
  *bytes = std::move(out);
  return true;
}

int EscapeBytes(std::string* output, const char* text_or_path, int file) {
  output->clear();
  if (!text_or_path) return 1;
  std::string bytes;
  if (file) {
    if (!ReadWholeFile(text_or_path, &bytes)) return 1;  // an unreadable file gives nothing
  } else {
    bytes = text_or_path;
  }
  *output = EscapeByteText(bytes);
  return output->size() <= kMaxEscapedCommandData ? 1 : 0;
}

// ---- Checks ----

SettingsFileKind CheckSettingsFile(const char* path, const PrinterDefinition* definition) {
  IniFile ini;
  if (!path || !ReadIniFile(path, &ini)) return SettingsFileKind::kNotSettings;
  const std::string* type = ini.Find("FileInfo", "Type");
  if (!type || *type != kSettingsFileType) return SettingsFileKind::kNotSettings;
  const std::string* family = ini.Find("FileInfo", "Printer Type");
  if (!family) return SettingsFileKind::kNoPrinterType;
  std::int32_t own = definition ? GetPrinterConstant(definition, kParamAdvancedDlg) : 0;
  return ParseDecimal(family->c_str()) == own ? SettingsFileKind::kSettingsFile
                                              : SettingsFileKind::kOtherFamily;
}

int IsSettingsFileForPrinter(const char* path, const PrinterDefinition* definition) {
  if (!path || !definition) return 0;
  return CheckSettingsFile(path, definition) == SettingsFileKind::kSettingsFile ? 1 : 0;
}

std::string CustomCommandFilePath(const UiData* ui, int slot, std::string_view contents) {
  if (!ui || slot < 0 || slot >= 8) return std::string();
  Printer printer = PrinterOf(ui);
  if (printer.folder.empty()) return std::string();
  // A mark of the printer's name keeps two printers that share a folder apart, and one of the
  // contents gives new contents a file of their own, so that the old one stays whole for the
  // settings that name it until new settings take its place.
  std::uint32_t mark = NameMark(printer.handle);
  if (!contents.empty()) {
    mark = (mark ^ 0u) * 16777619u;
    for (char c : contents) mark = (mark ^ static_cast<std::uint8_t>(c)) * 16777619u;
  }
  const CustomCommand* command = nullptr;
  for (const CustomCommand& c : kCustomCommands)
    if (c.event * 2 + c.entry == slot) command = &c;
  return printer.folder + command->name + "_" + MarkText(mark) + ".cmd";
}

// ---- Export ----

namespace {

void ExportBarcodeFonts(const Printer& printer, IniWriter* out) {
  // A printer without a list of its own (it takes its companion file's fonts) carries none.
  bool has_list = false;
  std::vector<StoredFont> fonts = ReadStoredFonts(
      printer.handle, kBarcodeFontsKey, "BarcodeFontNum", kBarcodeFontStoredSize, &has_list);
  if (!has_list) return;
  out->Section("Barcodes");
  out->Number("BarcodeNum", static_cast<std::int32_t>(fonts.size()));
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    const std::uint8_t* record = fonts[n].record.data();
    std::int32_t kind = LoadI32(record + kBarcodeFontKind);
    out->Section(Indexed("BARFONT", static_cast<int>(n)));
    out->Key("Name", fonts[n].name);
    out->Number("UseHeight", LoadI16(record + kBarcodeFontUseHeight));
    out->Number("JoinMode", LoadI32(record + kBarcodeFontJoinMode));
    out->Number("StripTrailingSpaces", LoadI16(record + kBarcodeFontStripTrailingSpaces));
    out->Number("Kind", kind);
    out->Number("ID", LoadI16(record + kBarcodeFontId));
    if (kind < 0 || kind >= kBarcodeFontKinds) continue;
    const std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
    for (const BarcodeKindField& field : kBarcodeKindFields) {
      if (field.kind != kind) continue;
      // Two-byte fields are written as their unsigned value, four-byte ones signed.
      std::int32_t value =
          field.bytes == 2 ? LoadU16(block + field.offset) : LoadI32(block + field.offset);
      out->Number(field.key, value);
    }
  }
}

void WriteCommandFontSections(const std::vector<StoredFont>& fonts, IniWriter* out) {
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    const std::uint8_t* record = fonts[n].record.data();
    out->Section(Indexed("COMMAND_FONT", static_cast<int>(n)));
    out->Key("Name", fonts[n].name);
    out->Number("JoinMode", LoadI32(record + kCommandFontJoinMode));
    out->Number("Location", LoadI32(record + kCommandFontLocation));
    std::int32_t types[2] = {LoadI32(record + kCommandFontPrefixType),
                             LoadI32(record + kCommandFontSuffixType)};
    out->Number("PrefixType", types[0]);
    out->Number("SuffixType", types[1]);
    const char* keys[2] = {"Prefix", "Suffix"};
    const int offsets[2] = {kCommandFontPrefix, kCommandFontSuffix};
    for (int i = 0; i < 2; ++i) {
      if (types[i] == kCommandTextNone) continue;
      const auto* text = reinterpret_cast<const char*>(record + offsets[i]);
      std::string_view value(text, strnlen(text, kCommandFontTextSize - 1));
      out->Key(keys[i], types[i] == kCommandTextFile ? std::string(value) : EscapeByteText(value));
    }
  }
}

void ExportCommandFonts(const Printer& printer, IniWriter* out) {
  bool has_list = false;
  std::vector<StoredFont> fonts = ReadStoredFonts(
      printer.handle, kCommandFontsKey, "CommandFontNum", kCommandFontRecordSize, &has_list);
  if (!has_list) return;
  // The count says that the file carries the list, also when it is empty.
  out->Section("CommandFonts");
  out->Number("CommandFontNum", static_cast<std::int32_t>(fonts.size()));
  WriteCommandFontSections(fonts, out);
}

}  // namespace

std::string CommandFontSectionsText(const std::vector<StoredFont>& fonts) {
  IniWriter out;
  WriteCommandFontSections(fonts, &out);
  return out.text();
}

namespace {

void ExportStocks(const Printer& printer, IniWriter* out) {
  std::int32_t count = 0;
  if (!ReadDword(printer.handle, kPapersKey, "StockNum", &count)) return;
  count = std::clamp(count, 0, kMaxStockPapers);
  std::vector<StockPaper> papers;
  for (int n = 0; n < count; ++n) {
    std::uint8_t record[kStockPaperSize] = {};
    std::string key = std::string(kPapersKey) + std::to_string(n);
    if (!ReadExact(printer.handle, key.c_str(), "Data", record, sizeof record)) break;
    DecodeStockPaper(record, &papers.emplace_back());
  }
  out->Section(kStocksSection);
  out->Number("StockNum", static_cast<std::int32_t>(papers.size()));
  for (std::size_t n = 0; n < papers.size(); ++n) {
    const StockPaper& paper = papers[n];
    out->Section(Indexed("PAPER", static_cast<int>(n)));
    out->Key("Name", paper.name);
    for (const PaperKey& k : kPaperKeys)
      out->Number(k.key, k.wide ? paper.*k.wide : paper.*k.narrow);
  }
}

void ExportParameters(const Printer& printer, const std::uint8_t* devmode, IniWriter* out) {
  out->Section("Parameters");
  out->Number("PaperSize", LoadI16(devmode + kDmPaperSize));
  std::string form;
  for (int i = 0; i < kDmNameChars; ++i) {
    std::uint16_t unit = LoadU16(devmode + kDmFormName + 2 * i);
    if (!unit) break;
    form += unit < 0x100 ? static_cast<char>(unit) : '?';
  }
  out->Key("FormName", form);
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
    out->Number(ParameterName(id), GetDevModeSetting(devmode, id));
  for (int i = 0; i < kExportedDriverOptions; ++i) {
    std::int32_t value = 0;
    if (ReadDword(printer.handle, "PrinterDriverData", kDriverOptionNames[i], &value))
      out->Number(kDriverOptionNames[i], value);
  }
}

// The consecutive sections word + n from `first` that exist, at most the cap.
int CountSections(const IniFile& card, const char* word, int first) {
  int count = 0;
  while (count < kMaxSettingsSections && card.Section(Indexed(word, first + count))) ++count;
  return count;
}

void CopySectionKeys(const IniSection& from, IniWriter* out,
                     std::initializer_list<const char*> skip = {}) {
  for (const auto& [key, value] : from.keys) {
    bool skipped = false;
    for (const char* s : skip) skipped = skipped || Lower(key) == Lower(s);
    if (!skipped) out->Key(key, value);
  }
}

// The card item sections of all cards, numbered on over the cards, written after each card's
// [MemoryCard<i>] section.
struct CardItems {
  const char* word;        // FONT, GRAPHIC, FORMAT
  int first_in_card;       // number of the card's first section: 0, 0 and 1
  const char* start_key;   // FontStartIndex, ...
  const char* count_key;   // FontCount, ...
  const char* legacy_key;  // the card's own count key, read when the count key is missing
};
constexpr CardItems kCardItems[] = {
    {"FONT", 0, "FontStartIndex", "FontCount", "FontIndex"},
    {"GRAPHIC", 0, "BmpStartIndex", "BmpCount", "BmpIndex"},
    {"FORMAT", 1, "FormatStartIndex", "FormatCount", nullptr},
};

void ExportMemoryCards(const Printer& printer, const std::uint8_t* devmode, IniWriter* out) {
  int next[3] = {0, 0, 0};
  for (int slot = 0; slot < kDevModeCardSlots; ++slot) {
    char name[kDevModeCardNameSize] = {};
    GetDevModeCardName(devmode, slot, name, sizeof name);
    char path[kCardPathSize] = {};
    IniFile card;
    bool has_card =
        name[0] &&
        GetMemoryCardFileForSlot(devmode, slot, printer.data_file.c_str(), path, sizeof path) &&
        path[0] && ReadIniFile(path, &card);
    out->Section(Indexed("MemoryCard", slot));
    out->Key("FileName", name);
    if (!has_card) continue;
    if (const IniSection* header = card.Section("CARD")) CopySectionKeys(*header, out);
    int counts[3];
    for (int k = 0; k < 3; ++k) {
      counts[k] = CountSections(card, kCardItems[k].word, kCardItems[k].first_in_card);
      out->Number(kCardItems[k].start_key, next[k]);
      out->Number(kCardItems[k].count_key, counts[k]);
    }
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < counts[k]; ++j) {
        const IniSection* item =
            card.Section(Indexed(kCardItems[k].word, kCardItems[k].first_in_card + j));
        out->Section(Indexed(kCardItems[k].word, next[k] + j));
        CopySectionKeys(*item, out);
      }
      next[k] += counts[k];
    }
  }
}

void ExportCustomCommands(const std::uint8_t* devmode, IniWriter* out) {
  out->Section("Custom Escape");
  for (const CustomCommand& command : kCustomCommands) {
    std::int16_t mode = LoadI16(devmode + CustomCommandModeOffset(command.event, command.entry));
    if (mode != kCommandFile && mode != kCommandText && mode != kCommandTemplate) continue;
    const auto* field = reinterpret_cast<const char*>(
        devmode + CustomCommandFieldOffset(command.event, command.entry));
    std::string text(field, strnlen(field, kCustomCommandFieldSize - 1));
    std::string name = command.name;
    if (mode == kCommandFile) out->Key(name + "File", text);
    std::string data;
    // A file whose escaped contents would not fit is named without its data.
    if (EscapeBytes(&data, text.c_str(), mode == kCommandFile)) out->Key(name + "Data", data);
    // Data is read back as text to send as it stands; a template says so.
    if (mode == kCommandTemplate) out->Number(name + "Mode", kCommandTemplate);
  }
}

}  // namespace

SettingsResult ExportSettingsFile(const UiData* ui, const char* path) {
  if (!ui || !ui->definition) return SettingsResult::kNoUiData;
  if (!path || !*path) return SettingsResult::kWriteFailed;
  Printer printer = PrinterOf(ui);
  FinishImportedFiles(printer.handle);
  // The device mode is copied first: what is written is one consistent state.
  std::vector<std::uint8_t> devmode(ui->working_devmode, ui->working_devmode + kDriverDevModeSize);
  IniWriter out;
  out.Section("FileInfo");
  // First, so that whatever part of the file is left says that its end is marked.
  out.Number(kFormatKey, kEndMarkFormat);
  out.Key("Type", kSettingsFileType);
  out.Number("Printer Type", GetPrinterConstant(printer.definition, kParamAdvancedDlg));
  ExportBarcodeFonts(printer, &out);
  ExportCommandFonts(printer, &out);
  ExportStocks(printer, &out);
  ExportParameters(printer, devmode.data(), &out);
  ExportMemoryCards(printer, devmode.data(), &out);
  ExportCustomCommands(devmode.data(), &out);
  out.Section(kEndSection);
  out.Key(kEndSection, "1");
  return WriteWholeFile(path, out.text()) ? SettingsResult::kDone : SettingsResult::kWriteFailed;
}

// ---- Import ----

namespace {

// A file that replaces a file of the printer's folder once the import is decided.
struct FileWrite {
  std::string path;
  std::string bytes;
  bool card = false;  // a memory-card file (which other printers may share)
};

// Everything an import changes, decided from the file before anything is written.
struct ImportPlan {
  bool barcode_fonts = false;
  std::vector<StoredFont> barcodes;
  bool command_fonts = false;
  std::vector<StoredFont> commands;
  bool stocks = false;
  std::vector<std::array<std::uint8_t, kStockPaperSize>> papers;
  std::vector<std::pair<const char*, std::int32_t>> options;
  std::vector<FileWrite> files;
};

struct Import {
  Printer printer;
  UiData* ui;
  const IniFile& file;
  SettingsImportReport* report;
  ImportPlan plan;
  std::vector<std::uint8_t> devmode;  // the working device mode as the import leaves it
  std::vector<std::string> stock_names;  // of the file's stocks so far, in lower case
  std::vector<std::string> form_names;   // the spooler's forms a stock may not be named
};

void Refuse(Import* im, std::string what, const std::string& range) {
  im->report->refused.push_back(std::move(what) + (range.empty() ? "" : " (" + range + ")"));
}

// A whole signed decimal number with blanks around it.
bool StrictNumber(std::string_view text, std::int64_t* value) {
  std::int32_t number = 0;
  if (!ParseWholeDecimal(Trim(text), &number)) return false;
  *value = number;
  return true;
}

// The numbered sections word0, word1, ... that have `key`, at most the cap.
int CountFileSections(const IniFile& file, const char* word, const char* key, unsigned* notes) {
  int count = 0;
  while (file.Find(Indexed(word, count), key)) {
    if (count == kMaxSettingsSections) {
      *notes |= kNoteCountCapped;
      break;
    }
    ++count;
  }
  return count;
}

// A list's count key, when the file has it, must name as many sections as follow.
bool CountMatches(Import* im, const char* section, const char* key, int sections) {
  const std::string* given = im->file.Find(section, key);
  if (!given) return true;
  std::int64_t count = 0;
  // A list longer than the cap was cut (and noted): its count may name more than was read.
  if (StrictNumber(*given, &count) &&
      (count == sections || (sections == kMaxSettingsSections && count > sections)))
    return true;
  im->report->problem = std::string("[") + section + "] " + key + "=" + *given + " but the file has " +
                        std::to_string(sections) + " of its sections";
  return false;
}

std::string CutName(const std::string* name) {
  return name ? name->substr(0, kNameChars) : std::string();
}

// Whether a font of the list has the name, compared without regard to case as the pages and
// the driver compare face names.
bool NameTaken(const std::vector<StoredFont>& fonts, const std::string& name) {
  const std::string lower = Lower(name);
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const StoredFont& font) { return Lower(font.name) == lower; });
}

bool PlanBarcodeFonts(Import* im) {
  const IniFile& file = im->file;
  if (!file.Section("Barcodes") && !file.Section("BARFONT0")) return true;  // the file has none
  int count = CountFileSections(file, "BARFONT", "ID", &im->report->notes);
  if (!CountMatches(im, "Barcodes", "BarcodeNum", count)) return false;
  im->plan.barcode_fonts = true;
  for (int n = 0; n < count; ++n) {
    std::string section = Indexed("BARFONT", n);
    StoredFont font{CutName(file.Find(section, "Name")),
                    std::vector<std::uint8_t>(kBarcodeFontStoredSize)};
    std::uint8_t* record = font.record.data();
    // A kind this library does not know keeps its number and its common keys.
    std::int32_t kind = file.Number(section, "Kind", 0);
    StoreU32(record + kBarcodeFontKind, static_cast<std::uint32_t>(kind));
    StoreU16(record + kBarcodeFontId, static_cast<std::uint32_t>(file.Number(section, "ID", 0)));
    StoreU16(record + kBarcodeFontUseHeight,
             static_cast<std::uint32_t>(file.Number(section, "UseHeight", 0)));
    StoreU32(record + kBarcodeFontJoinMode,
             static_cast<std::uint32_t>(file.Number(section, "JoinMode", 0)));
    StoreU16(record + kBarcodeFontStripTrailingSpaces,
             static_cast<std::uint32_t>(file.Number(section, "StripTrailingSpaces", 0)));
    if (kind >= 0 && kind < kBarcodeFontKinds) {
      std::uint8_t* block = record + kBarcodeKindBlockOffset[kind];
      for (const BarcodeKindField& field : kBarcodeKindFields) {
        if (field.kind != kind) continue;
        auto value = static_cast<std::uint32_t>(file.Number(section, field.key, 0));
        if (field.bytes == 2)
          StoreU16(block + field.offset, value);
        else
          StoreU32(block + field.offset, value);
      }
    }
    if (font.name.empty()) continue;
    if (NameTaken(im->plan.barcodes, font.name)) {
      Refuse(im, section + " Name=" + font.name, "a barcode font of that name comes before");
      im->plan.barcode_fonts = false;  // the printer keeps its list whole
      continue;
    }
    im->plan.barcodes.push_back(std::move(font));
  }
  return true;
}

// A command font's prefix or suffix into its 256-byte field: a path only inside the printer's
// folder, a text only when its escapes are whole and it fits. False when the entry is dropped.
bool ReadCommandText(Import* im, const std::string& section, const char* key, std::int32_t type,
                     std::uint8_t* field) {
  if (type == kCommandTextNone) return true;
  const std::string* value = im->file.Find(section, key);
  if (!value) return true;
  std::string bytes;
  if (type == kCommandTextFile) {
    if (!IsInPrinterFolder(im->printer, *value) || value->size() >= kCommandFontTextSize) {
      im->report->notes |= kNoteForeignPathDropped;
      return false;
    }
    bytes = *value;
  } else if (!DecodeEscapedText(*value, kCommandFontTextSize - 1, &bytes) ||
             bytes.find('\0') != std::string::npos) {
    im->report->notes |= kNoteBadEscape;
    return false;
  }
  std::memcpy(field, bytes.data(), bytes.size());
  return true;
}

bool PlanCommandFonts(Import* im) {
  const IniFile& file = im->file;
  // A file that carries no command fonts keeps the printer's, whatever its name.
  if (!file.Section("CommandFonts") && !file.Find("COMMAND_FONT0", "Name")) return true;
  int count = CountFileSections(file, "COMMAND_FONT", "Name", &im->report->notes);
  if (!CountMatches(im, "CommandFonts", "CommandFontNum", count)) return false;
  im->plan.command_fonts = true;
  for (int n = 0; n < count; ++n) {
    std::string section = Indexed("COMMAND_FONT", n);
    StoredFont font{CutName(file.Find(section, "Name")),
                    std::vector<std::uint8_t>(kCommandFontRecordSize)};
    if (font.name.empty()) continue;
    std::uint8_t* record = font.record.data();
    std::int32_t types[2] = {file.Number(section, "PrefixType", 0),
                             file.Number(section, "SuffixType", 0)};
    StoreU32(record + kCommandFontJoinMode,
             static_cast<std::uint32_t>(file.Number(section, "JoinMode", 0)));
    StoreU32(record + kCommandFontLocation,
             static_cast<std::uint32_t>(file.Number(section, "Location", 0)));
    const char* keys[2] = {"Prefix", "Suffix"};
    const int offsets[2] = {kCommandFontPrefix, kCommandFontSuffix};
    for (int i = 0; i < 2; ++i)
      if (!ReadCommandText(im, section, keys[i], types[i], record + offsets[i])) types[i] = 0;
    StoreU32(record + kCommandFontPrefixType, static_cast<std::uint32_t>(types[0]));
    StoreU32(record + kCommandFontSuffixType, static_cast<std::uint32_t>(types[1]));
    if (NameTaken(im->plan.commands, font.name)) {
      Refuse(im, section + " Name=" + font.name, "a command font of that name comes before");
      im->plan.command_fonts = false;  // the printer keeps its list whole
      continue;
    }
    im->plan.commands.push_back(std::move(font));
  }
  return true;
}

// The names of the spooler's forms in lower case, but for the forms that printers register for
// their stocks (FORM_PRINTER): an imported stock may take the name of a stock, not that of a
// form of the system's or of a user's.
std::vector<std::string> SpoolerFormNames(HANDLE printer) {
  std::vector<std::string> names;
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
  for (DWORD i = 0; forms && i < count; ++i)
    if (forms[i].Flags != FORM_PRINTER) names.push_back(Lower(ToAnsiText(forms[i].pName)));
  FreePrinterForms(forms);
  return names;
}

// One stock from its [PAPER<n>] section; false (and listed) when a value is not a number, does
// not fit its field or gives a size the printer does not take.
bool ReadPaper(Import* im, int n, StockPaper* paper) {
  const std::string section = Indexed("PAPER", n);
  const std::string* name = im->file.Find(section, "Name");
  std::memcpy(paper->name, name->data(), std::min<std::size_t>(name->size(), kStockPaperNameSize - 1));
  bool whole = true;
  // The names the stocks page refuses: none, one a stock before it has (case aside), or the
  // name of a form of the spooler's that is not one of the printer's own stocks.
  const std::string lower = Lower(paper->name);
  const char* clash = nullptr;
  if (lower.empty())
    clash = "a stock needs a name";
  else if (std::count(im->stock_names.begin(), im->stock_names.end(), lower) > 0)
    clash = "a stock of that name comes before";
  else if (std::count(im->form_names.begin(), im->form_names.end(), lower) > 0)
    clash = "the name of a form of the spooler's";
  im->stock_names.push_back(lower);
  if (clash) {
    Refuse(im, section + " Name=" + *name, clash);
    whole = false;
  }
  for (const PaperKey& k : kPaperKeys) {
    const std::string* text = im->file.Find(section, k.key);
    if (!text || text->empty()) continue;
    std::int64_t value = 0;
    std::string range;
    const bool size = std::strcmp(k.key, "Width") == 0 || std::strcmp(k.key, "Height") == 0;
    const int listed = std::strcmp(k.key, "Darkness") == 0 ? kParamDarkness
                       : std::strcmp(k.key, "Speed") == 0 ? kParamSpeed
                                                           : 0;
    if (!StrictNumber(*text, &value))
      range = "not a number";
    else if (size && value != 0)  // 0: a size the stock leaves to the printer
      StockSizeInRange(im->printer.definition, k.key[0] == 'H', value, &range);
    else if (listed && value != 0)  // 0: the stock keeps the job's darkness or speed
      JobSettingInRange(im->printer.definition, listed, value, &range);
    else if (k.narrow && (value < INT16_MIN || value > INT16_MAX))
      range = "-32768..32767";
    if (!range.empty()) {
      Refuse(im, section + " " + k.key + "=" + *text, range);
      whole = false;
      continue;
    }
    if (k.wide)
      paper->*k.wide = static_cast<std::int32_t>(value);
    else
      paper->*k.narrow = static_cast<std::int16_t>(value);
  }
  return whole;
}

bool PlanStocks(Import* im) {
  const IniFile& file = im->file;
  // A file without stocks keeps the printer's.
  if (!file.Section(kStocksSection) && !file.Section("PAPER0")) return true;
  int count = CountFileSections(file, "PAPER", "Name", &im->report->notes);
  count = std::min(count, kMaxStockPapers);
  if (!CountMatches(im, kStocksSection, "StockNum", count)) return false;
  im->form_names = SpoolerFormNames(im->printer.handle);
  im->plan.stocks = true;
  for (int n = 0; n < count; ++n) {
    StockPaper paper{};
    // A stock refused keeps the printer's list whole: it never loses the stocks it had.
    if (!ReadPaper(im, n, &paper)) {
      im->plan.stocks = false;
      continue;
    }
    std::array<std::uint8_t, kStockPaperSize> record{};
    EncodeStockPaper(paper, record.data());
    im->plan.papers.push_back(record);
  }
  if (!im->plan.stocks) im->plan.papers.clear();
  return true;
}

// A job setting's value as the pages could have set it: within the printer's ranges, one the
// options page's controls store, the printer's own resolution and one of the display units.
// The definition's default always passes.
bool ImportedSettingTaken(const PrinterDefinition* definition, int id, std::int64_t value,
                          std::string* range) {
  if (!JobSettingInRange(definition, id, value, range)) return false;
  if (value == GetDefaultSetting(definition, id)) return true;
  switch (id) {
    case kParamHDPI:
    case kParamVDPI:
      *range = std::to_string(GetDefaultSetting(definition, id)) + ", the printer's own";
      return false;
    case kParamUnitMM:
      if (value >= 0 && value <= 3) return true;
      *range = "0..3";
      return false;
    case kParamCutter:
    case kParamCutterTime:
      // Counts and times, which the pages' fields never make negative.
      if (value < 0) {
        *range = "0 and above";
        return false;
      }
      return PagesTakeSetting(definition, id, value, range);
    default:
      return PagesTakeSetting(definition, id, value, range);
  }
}

void PlanParameters(Import* im) {
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id) {
    const char* name = ParameterName(id);
    if (!name || !im->file.HasValue("Parameters", name)) continue;
    const std::string& text = *im->file.Find("Parameters", name);
    std::int64_t value = 0;
    std::string range;
    if (!StrictNumber(text, &value))
      range = "not a number";
    else if (value != kUnsetJobSetting)
      ImportedSettingTaken(im->printer.definition, id, value, &range);
    if (!range.empty()) {
      Refuse(im, std::string(name) + "=" + text, range);
      continue;
    }
    SetDevModeSetting(im->devmode.data(), id, static_cast<std::int32_t>(value));
  }
  for (const char* option : kDriverOptionNames) {
    if (!im->file.HasValue("Parameters", option)) continue;
    const std::string& text = *im->file.Find("Parameters", option);
    std::int64_t value = 0;
    if (!StrictNumber(text, &value)) {
      Refuse(im, std::string(option) + "=" + text, "not a number");
      continue;
    }
    im->plan.options.emplace_back(option, static_cast<std::int32_t>(value));
  }
}

// The card's name without the "(0)" or "(1)" that tells which folder it came from.
std::string CardBaseName(std::string name) {
  if (name.size() > 3 && (name.ends_with("(0)") || name.ends_with("(1)")))
    name.resize(name.size() - 3);
  return name;
}

bool PlanMemoryCards(Import* im) {
  const IniFile& file = im->file;
  for (int slot = 0; slot < kDevModeCardSlots; ++slot) {
    std::string entry = Indexed("MemoryCard", slot);
    const IniSection* section = file.Section(entry);
    const std::string* name = file.Find(entry, "FileName");
    if (!section || !name || name->empty()) continue;
    std::string base = CardBaseName(*name);
    // The slot names the card in the printer's folder ("(0)"), so that a card of the same name
    // in the download tool's folder cannot stand in for it.
    std::string slot_name = base + "(0)";
    char path[kCardPathSize] = {};
    if (base.find('\0') != std::string::npos || !IsPlainCardName(base.c_str()) ||
        base.back() == '.' || slot_name.size() >= static_cast<std::size_t>(kDevModeCardNameSize) ||
        MakeDataDirFilePath(im->printer.data_file.c_str(), path, sizeof path, base.c_str()) <= 0) {
      im->report->notes |= kNoteCardNameRefused;
      continue;
    }
    // The card file is made from empty: its [CARD] keys, then each kind of item.
    IniWriter card;
    card.Section("CARD");
    CopySectionKeys(*section, &card,
                    {kCardEntryKeys[0], kCardEntryKeys[1], kCardEntryKeys[2], kCardEntryKeys[3],
                     kCardEntryKeys[4], kCardEntryKeys[5], kCardEntryKeys[6]});
    for (const CardItems& items : kCardItems) {
      std::int32_t count = file.Number(entry, items.count_key, -1);
      if (count < 0 && items.legacy_key) count = file.Number(entry, items.legacy_key, 0);
      std::int32_t start = file.Number(entry, items.start_key, 0);
      if (count < 0 || start < 0) count = 0;
      if (count > kMaxSettingsSections || start > kMaxSettingsSections * kDevModeCardSlots) {
        im->report->notes |= kNoteCountCapped;
        count = std::min(count, kMaxSettingsSections);
        start = std::min(start, kMaxSettingsSections * kDevModeCardSlots);
      }
      for (int j = 0; j < count; ++j) {
        const IniSection* item = file.Section(Indexed(items.word, start + j));
        if (!item) {
          im->report->problem = "[" + entry + "] names " + std::to_string(count) + " " +
                                items.word + " sections from " + std::to_string(start) +
                                " but [" + Indexed(items.word, start + j) + "] is missing";
          return false;
        }
        card.Section(Indexed(items.word, items.first_in_card + j));
        CopySectionKeys(*item, &card);
      }
    }
    im->plan.files.push_back(FileWrite{path, card.text(), true});
    SetDevModeCardName(im->devmode.data(), slot, slot_name.c_str());
  }
  return true;
}

void SetCustomCommand(std::uint8_t* devmode, const CustomCommand& command, std::int16_t mode,
                      std::string_view field) {
  StoreU16(devmode + CustomCommandModeOffset(command.event, command.entry),
           static_cast<std::uint16_t>(mode));
  std::uint8_t* target = devmode + CustomCommandFieldOffset(command.event, command.entry);
  std::memset(target, 0, kCustomCommandFieldSize);
  if (!field.empty())
    std::memcpy(target, field.data(), std::min<std::size_t>(field.size(), kCustomCommandChars));
}

void PlanCustomCommands(Import* im) {
  std::uint8_t* devmode = im->devmode.data();
  for (const CustomCommand& command : kCustomCommands) {
    SetCustomCommand(devmode, command, kCommandNone, {});
    std::string name = command.name;
    const std::string* path = im->file.Find("Custom Escape", name + "File");
    const std::string* data = im->file.Find("Custom Escape", name + "Data");
    // Data is sent as it stands unless the file marks it as a template.
    const bool template_mode = im->file.Number("Custom Escape", name + "Mode", 0) == kCommandTemplate;
    if (data && !data->empty()) {
      std::string bytes;
      if (data->size() > kMaxEscapedCommandData ||
          !DecodeEscapedText(*data, kMaxEscapedCommandData, &bytes)) {
        im->report->notes |= kNoteBadEscape;
        continue;
      }
      // Inline when the bytes fit the field as a C string, else a file of the printer's own.
      if (bytes.size() <= kCustomCommandChars && bytes.find('\0') == std::string::npos) {
        SetCustomCommand(devmode, command, template_mode ? kCommandTemplate : kCommandText, bytes);
        continue;
      }
      std::string file = CustomCommandFilePath(im->ui, command.event * 2 + command.entry, bytes);
      // A template is expanded from the field only: one that does not fit has no room.
      if (template_mode || file.empty() || file.size() > kCustomCommandChars) {
        im->report->notes |= kNoteCommandTooLong;
        continue;
      }
      im->report->notes |= kNoteCommandFileMade;
      im->plan.files.push_back(FileWrite{file, bytes, false});
      SetCustomCommand(devmode, command, kCommandFile, file);
    } else if (path && !path->empty()) {
      // A path without data: the printer may send only a file of its own folder.
      if (!IsInPrinterFolder(im->printer, *path) || path->size() > kCustomCommandChars) {
        im->report->notes |= kNoteForeignPathDropped;
        continue;
      }
      SetCustomCommand(devmode, command, kCommandFile, *path);
    }
  }
}

// The record of card files an import has written beside their places, to be moved into them
// once its transaction is kept: pairs of paths, each ending in a NUL ("scratch\0place\0...").
constexpr char kPendingFilesKey[] = "PrinterDriverData\\PendingImportFiles";
constexpr char kPendingFilesName[] = "Files";

// Writes the bytes as a new file, whole: into a scratch file beside it first, then moved into
// place. `step` (when given) may fail the write, as a full disk would.
bool WriteNewFile(const std::string& path, const std::string& bytes,
                  const std::function<bool()>& step) {
  const std::string scratch = path + ".part";
  if ((step && !step()) || !WriteWholeFile(scratch.c_str(), bytes)) {
    DeleteFileA(scratch.c_str());
    return false;
  }
  if ((!step || step()) && MoveFileExA(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  DeleteFileA(scratch.c_str());
  return false;
}

// A card file that exists with other contents may be another printer's: it is replaced only
// when the caller's question says yes.
bool MayReplace(const FileWrite& write, const SettingsImportOptions& options) {
  if (!write.card) return true;
  std::string now;
  if (!ReadWholeFile(write.path.c_str(), &now)) return true;  // none there yet
  if (now == write.bytes) return true;
  const char* name = write.path.c_str() + write.path.find_last_of('\\') + 1;
  return options.replace_card && options.replace_card(name);
}

// Replaces the list under the key: the old key goes with its subkeys, then every font and the
// count.
void ReplaceStoredFonts(HANDLE printer, const char* key, const char* count_name,
                        const std::vector<StoredFont>& fonts) {
  MustDelete(DeletePrinterKeyA(printer, key));
  std::string list_key = std::string(key) + "\\";
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    std::string entry = list_key + std::to_string(n);
    const std::string& name = fonts[n].name;
    MustSucceed(SetPrinterDataExA(printer, entry.c_str(), "Name", REG_SZ,
                           reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>(name.size() + 1)));
    MustSucceed(SetPrinterDataExA(printer, entry.c_str(), "Data", REG_BINARY, fonts[n].record.data(),
                           static_cast<DWORD>(fonts[n].record.size())));
  }
  std::uint8_t count[4];
  StoreU32(count, static_cast<std::uint32_t>(fonts.size()));
  MustSucceed(SetPrinterDataExA(printer, list_key.c_str(), count_name, REG_DWORD, count, sizeof count));
}

void ReplaceStocks(HANDLE printer, const ImportPlan& plan) {
  std::int32_t old = 0;
  ReadDword(printer, kPapersKey, "StockNum", &old);
  old = std::clamp(old, 0, kMaxStockPapers);
  const auto count = static_cast<std::int32_t>(plan.papers.size());
  for (std::int32_t n = 0; n < count; ++n) {
    std::string key = std::string(kPapersKey) + std::to_string(n);
    MustSucceed(SetPrinterDataExA(printer, key.c_str(), "Data", REG_BINARY, plan.papers[n].data(),
                           kStockPaperSize));
  }
  for (std::int32_t n = count; n < old; ++n) {
    std::string key = std::string(kPapersKey) + std::to_string(n);
    MustDelete(DeletePrinterKeyA(printer, key.c_str()));
  }
  std::uint8_t stored[4];
  StoreU32(stored, static_cast<std::uint32_t>(count));
  MustSucceed(SetPrinterDataExA(printer, kPapersKey, "StockNum", REG_DWORD, stored, sizeof stored));
}

// The printer's data as the plan has it, the record of the card files waiting beside their
// places and the caller's own store, in one transaction of the store: a failure or a crash
// anywhere leaves the old data whole.
bool CommitToStore(const Printer& printer, const ImportPlan& plan, const std::string& pending,
                   const std::function<bool()>& also) {
  return WriteAllOrNothing([&] {
    if (!pending.empty())
      MustSucceed(SetPrinterDataExA(printer.handle, kPendingFilesKey, kPendingFilesName, REG_BINARY,
                                    reinterpret_cast<const BYTE*>(pending.data()),
                                    static_cast<DWORD>(pending.size())));
    if (plan.barcode_fonts)
      ReplaceStoredFonts(printer.handle, kBarcodeFontsKey, "BarcodeFontNum", plan.barcodes);
    if (plan.command_fonts)
      ReplaceStoredFonts(printer.handle, kCommandFontsKey, "CommandFontNum", plan.commands);
    if (plan.stocks) ReplaceStocks(printer.handle, plan);
    for (const auto& [option, value] : plan.options) {
      std::uint8_t data[4];
      StoreU32(data, static_cast<std::uint32_t>(value));
      MustSucceed(SetPrinterDataExA(printer.handle, "PrinterDriverData", option, REG_DWORD, data,
                                    sizeof data));
    }
    if (also) MustSucceed(also() ? ERROR_SUCCESS : ERROR_WRITE_FAULT);
  });
}

}  // namespace

SettingsResult ImportSettingsFile(UiData* ui, const char* path, bool installing,
                                  SettingsImportReport* report,
                                  const SettingsImportOptions& options) {
  SettingsImportReport own;
  if (!report) report = &own;
  *report = SettingsImportReport{};
  if (!ui || !ui->definition) return SettingsResult::kNoUiData;
  std::string text;
  if (!path || !ReadWholeFile(path, &text)) return SettingsResult::kNotSettingsFile;
  IniFile file;
  file.Parse(text);
  const std::string* type = file.Find("FileInfo", "Type");
  if (!type || *type != kSettingsFileType) return SettingsResult::kNotSettingsFile;
  // A former import's cards that wait beside their places go in first: what is planned now
  // compares with the printer's whole settings.
  FinishImportedFiles(PrinterOf(ui).handle);
  const std::string* family = file.Find("FileInfo", "Printer Type");
  if (!family && installing) return SettingsResult::kNoPrinterType;
  if (family &&
      ParseDecimal(family->c_str()) != GetPrinterConstant(ui->definition, kParamAdvancedDlg))
    return SettingsResult::kOtherFamily;
  // Every line an export writes ends in a line break: a file that does not was cut short.
  if (!text.ends_with('\n')) {
    report->problem = "the file ends in the middle of a line: it was cut short";
    return SettingsResult::kIncomplete;
  }
  if (file.Number("FileInfo", kFormatKey, 0) >= kEndMarkFormat && !file.Find(kEndSection, kEndSection)) {
    report->problem = std::string("the file has no [") + kEndSection + "] section: it was cut short";
    return SettingsResult::kIncomplete;
  }
  Import im{PrinterOf(ui), ui, file, report, {},
            std::vector<std::uint8_t>(ui->working_devmode,
                                      ui->working_devmode + kDriverDevModeSize),
            {},
            {}};
  if (!PlanBarcodeFonts(&im) || !PlanCommandFonts(&im) || !PlanStocks(&im) ||
      !PlanMemoryCards(&im))
    return SettingsResult::kIncomplete;
  PlanParameters(&im);
  PlanCustomCommands(&im);
  StampDevModeChecksum(im.devmode.data());

  // The files first, each whole and under a name of its own that the old settings do not use:
  // a command file under the mark of its contents, a card beside its place. The printer's data,
  // the device mode that names the new command files and the record of the cards waiting then
  // change in one transaction; once it is kept the cards move into their places.
  std::vector<std::string> made;  // files written here, removed again when the import fails
  std::string pending;
  auto undo_files = [&made] {
    for (const std::string& file : made) DeleteFileA(file.c_str());
  };
  for (const FileWrite& write : im.plan.files) {
    if (!MayReplace(write, options)) {
      report->kept_cards.push_back(write.path.substr(write.path.find_last_of('\\') + 1));
      continue;
    }
    std::string now;
    if (!write.card && ReadWholeFile(write.path.c_str(), &now) && now == write.bytes) continue;
    const std::string target =
        write.card ? write.path + "." + MarkText(NameMark(im.printer.handle)) + ".new" : write.path;
    if (!WriteNewFile(target, write.bytes, options.file_step)) {
      undo_files();
      report->notes |= kNoteWriteFailed;
      report->problem = "cannot write " + write.path + "; the printer keeps its old settings";
      return SettingsResult::kWriteFailed;
    }
    made.push_back(target);
    if (write.card) pending += target + '\0' + write.path + '\0';
  }
  std::uint8_t before[kDriverDevModeSize];
  std::memcpy(before, ui->working_devmode, sizeof before);
  std::memcpy(ui->working_devmode, im.devmode.data(), kDriverDevModeSize);
  if (!CommitToStore(im.printer, im.plan, pending, options.store_device_mode)) {
    std::memcpy(ui->working_devmode, before, sizeof before);
    undo_files();
    report->problem = "the printer's settings could not be stored";
    return SettingsResult::kStoreFailed;
  }
  FinishImportedFiles(im.printer.handle);
  if (im.plan.stocks) {
    StockPaperListFree(&ui->stocks);
    LoadStockPapers(const_cast<PrinterDefinition*>(im.printer.definition), &ui->stocks,
                    im.printer.data_file.empty() ? nullptr : im.printer.data_file.c_str());
  }
  return SettingsResult::kDone;
}

void FinishImportedFiles(HANDLE printer) {
  if (!printer) return;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExA(printer, kPendingFilesKey, kPendingFilesName, &type, nullptr, 0,
                        &needed) != ERROR_MORE_DATA ||
      type != REG_BINARY || needed == 0 || needed > kMaxFileBytes)
    return;
  std::string record(needed, '\0');
  if (GetPrinterDataExA(printer, kPendingFilesKey, kPendingFilesName, &type,
                        reinterpret_cast<BYTE*>(record.data()), needed, &needed) != ERROR_SUCCESS)
    return;
  record.resize(std::min<std::size_t>(needed, record.size()));
  // Each scratch file still there is moved into its place; one already moved is gone. A move
  // that fails leaves the record for the next time.
  bool all = true;
  for (std::size_t at = 0; at < record.size();) {
    const std::size_t first_end = record.find('\0', at);
    if (first_end == std::string::npos) break;
    const std::size_t second_end = record.find('\0', first_end + 1);
    if (second_end == std::string::npos) break;
    const std::string scratch = record.substr(at, first_end - at);
    const std::string place = record.substr(first_end + 1, second_end - first_end - 1);
    at = second_end + 1;
    if (GetFileAttributesA(scratch.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    all = MoveFileExA(scratch.c_str(), place.c_str(), MOVEFILE_REPLACE_EXISTING) && all;
  }
  ReleaseIniCache(true);
  if (all) DeletePrinterKeyA(printer, kPendingFilesKey);
}

std::string DescribeImport(const SettingsImportReport& report) {
  std::string text;
  for (const std::string& value : report.refused)
    text += "Refused, outside what the printer takes: " + value + "\n";
  for (const std::string& card : report.kept_cards)
    text += "Kept the memory card file " + card + ": it exists with other contents\n";
  return text;
}

}  // namespace pella::config
