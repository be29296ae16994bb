// pellahost definition: loads a printer definition as the graphics driver does and prints it as
// JSON, so a person can inspect what a model (or a definition written as INI text) gives the
// driver: numbered values by name, templates, barcodes, fonts and character tables.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/language_file.h"
#include "common/definitions/override_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/standin.h"

namespace pella::host {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr char kUsage[] =
    "usage: pellahost definition MODEL|--data-file PATH [--counts-only] [--card SLOT=NAME]...\n";

// Definition texts are ANSI (the system code page); JSON wants UTF-8.
std::string Utf8(const char* ansi, std::size_t size) {
  std::size_t length = strnlen(ansi, size);
  std::u16string wide(length + 1, u'\0');
  int converted = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), wide.data(),
                                      static_cast<int>(wide.size()));
  wide.resize(converted > 0 ? static_cast<std::size_t>(converted) : 0);
  return platform::WideToUtf8(wide.c_str());
}

template <std::size_t N>
std::string Utf8(const char (&text)[N]) {
  return Utf8(text, N);
}

std::string Utf8(const char* text) {
  return Utf8(text, std::strlen(text));
}

// Codes whose bit is set, as a list of ranges such as "10,13,32..255".
std::string CodeList(const std::uint8_t* bitmap) {
  std::string list;
  for (int c = 0; c < 256;) {
    if (!((bitmap[c / 8] >> (7 - c % 8)) & 1)) {
      ++c;
      continue;
    }
    int end = c;
    while (end + 1 < 256 && ((bitmap[(end + 1) / 8] >> (7 - (end + 1) % 8)) & 1)) ++end;
    if (!list.empty()) list += ",";
    list += std::to_string(c);
    if (end > c) list += ".." + std::to_string(end);
    c = end + 1;
  }
  return list;
}

std::vector<int> Expansions(const std::uint8_t* list) {
  std::vector<int> factors;
  for (int i = 0; i < kExpansionListSize && list[i] != kExpansionEnd; ++i)
    factors.push_back(list[i]);
  return factors;
}

struct NamedOffset {
  const char* name;
  int offset;
  bool wide;  // a 32-bit field
};

constexpr NamedOffset kTagTypeFields[] = {
    {"ID", kRfidTagId, false},
    {"Flags", kRfidTagFlags, false},
    {"BlockFlags", kRfidTagBlockFlags, false},
    {"Blocks", kRfidTagBlocks, false},
    {"ReservedBlocks", kRfidTagReservedBlocks, false},
    {"BlockSize", kRfidTagBlockSize, false},
    {"UseAntenna", kRfidTagUseAntenna, false},
    {"ReservedBlocksStartPos", kRfidTagReservedBlocksStartPos, false},
    {"MaxRetryNumber", kRfidTagMaxRetryNumber, false},
    {"SetupFlags", kRfidTagSetupFlags, true},
    {"SetupFlagsDefaultValues", kRfidTagSetupFlagsDefaultValues, true},
    {"MaxTagsToStop", kRfidTagMaxTagsToStop, false},
    {"DefTagsToStop", kRfidTagDefTagsToStop, false},
    {"DefRetryNumber", kRfidTagDefRetryNumber, false},
    {"ElementFormat", kRfidTagElementFormat, false},
    {"DefElementFormat", kRfidTagDefElementFormat, false},
    {"DefBlockFlag", kRfidTagDefBlockFlag, false},
    {"CustomEpcTypeTable1", kRfidTagCustomEpcTypeTable1, true},
    {"CustomEpcTypeTable2", kRfidTagCustomEpcTypeTable2, true},
    {"TagPictureID", kRfidTagPictureId, false},
    {"SupportedDataFields", kRfidTagSupportedDataFields, true},
    {"ReadStoreFlags", kRfidTagReadStoreFlags, false},
};

constexpr NamedOffset kFieldTypeFields[] = {
    {"Number", kRfidFieldRunningNumber, false},
    {"BlocksCount", kRfidFieldBlocksCount, false},
    {"BlockSize", kRfidFieldBlockSize, false},
    {"FieldTypeID", kRfidFieldTypeId, true},
    {"ReadFieldDataType", kRfidFieldReadDataType, false},
    {"ReadDefFieldDataType", kRfidFieldReadDefDataType, false},
    {"WriteFieldDataType", kRfidFieldWriteDataType, false},
    {"WriteDefFieldDataType", kRfidFieldWriteDefDataType, false},
    {"ReadSupport", kRfidFieldReadSupport, false},
    {"OptionsFlags", kRfidFieldOptionsFlags, false},
    {"ReadStoreFieldDataType", kRfidFieldReadStoreDataType, false},
    {"ReadStoreDefFieldDataType", kRfidFieldReadStoreDefDataType, false},
};

ordered_json RecordFields(const std::uint8_t* record, const NamedOffset* fields,
                          std::size_t count) {
  ordered_json out;
  for (std::size_t i = 0; i < count; ++i)
    out[fields[i].name] =
        fields[i].wide ? LoadLe32(record, fields[i].offset) : LoadLe16(record, fields[i].offset);
  return out;
}

ordered_json DevicePart(const PrinterDefinition* d) {
  ordered_json out;
  ordered_json pages = ordered_json::array();
  for (int n = 0; n < kCodepageSlotCount; ++n) {
    const CodepageSlot& slot = d->codepages[n];
    pages.push_back({{"slot", n},
                     {"charset", slot.charset},
                     {"name", Utf8(slot.name)},
                     {"printer_code_page", Utf8(slot.printer_code_page)}});
  }
  out["codepages"] = pages;

  ordered_json tags = ordered_json::array();
  for (int i = 0; d->rfid_tag_types && i < kRfidTagTypeSlots; ++i) {
    const std::uint8_t* record = d->rfid_tag_types[i].bytes;
    if (LoadLe16(record, kRfidTagId) == 0) continue;
    ordered_json tag = RecordFields(record, kTagTypeFields, std::size(kTagTypeFields));
    tag["Name"] = Utf8(reinterpret_cast<const char*>(record + kRfidTagName), 32);
    tag["UniqueIDValue"] = Utf8(reinterpret_cast<const char*>(record + kRfidTagUniqueIdValue), 32);
    for (int k = 0; k < 4; ++k) {
      tag["BlockLockStart" + std::to_string(k + 1)] =
          LoadLe16(record, kRfidTagBlockLockStart1 + 4 * k);
      tag["BlockLockStop" + std::to_string(k + 1)] =
          LoadLe16(record, kRfidTagBlockLockStop1 + 4 * k);
    }
    tags.push_back(tag);
  }
  out["rfid_tag_types"] = tags;
  ordered_json fields = ordered_json::array();
  for (int i = 0; i < d->rfid_field_type_count; ++i) {
    const std::uint8_t* record = d->rfid_field_types[i].bytes;
    ordered_json field = RecordFields(record, kFieldTypeFields, std::size(kFieldTypeFields));
    field["FieldName"] = Utf8(reinterpret_cast<const char*>(record + kRfidFieldName), 32);
    fields.push_back(field);
  }
  out["rfid_field_types"] = fields;

  const ExportDescription& e = d->export_description;
  std::string flags;
  for (int i = kExportFlagCount - 1; i >= 0; --i) flags += e.capabilities[i] ? '1' : '0';
  ordered_json names = ordered_json::array();
  for (int i = 0; i < e.name_count; ++i)
    names.push_back({{"name", Utf8(e.names[i])}, {"flags", e.flags[i]}});
  out["export"] = {{"capabilities", flags}, {"names", names}};

  ordered_json constants, strings, capabilities, defaults;
  for (int id = kPrinterConstantFirst; id <= kPrinterConstantLast; ++id)
    constants[ParameterName(id)] = GetPrinterConstant(d, id);
  for (int id = kStringConstantFirst; id <= kStringConstantLast; ++id)
    strings[StringConstantName(id)] =
        Utf8(d->resolution.string_constants[id - kStringConstantFirst]);
  for (int id = kCapabilityFirst; id <= kCapabilityLast; ++id)
    capabilities[ParameterName(id)] = GetTavoCapability(d, id);
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
    defaults[ParameterName(id)] = GetDefaultSetting(d, id);
  out["printer_constants"] = constants;
  out["string_constants"] = strings;
  out["capabilities"] = capabilities;
  out["defaults"] = defaults;

  ordered_json slots = ordered_json::array();
  for (int i = 0; i < kMemoryCardSlotCount; ++i) {
    const MemoryCardSlot& slot = d->memory_card_slots[i];
    slots.push_back({{"name", Utf8(slot.name)},
                     {"size", slot.size},
                     {"flags", slot.flags},
                     {"value", slot.value},
                     {"first_font_kind", Utf8(slot.first_font_kind)},
                     {"second_font_kind", Utf8(slot.second_font_kind)}});
  }
  out["memory_card_slots"] = slots;

  ordered_json barcodes = ordered_json::array();
  for (int i = 0; i < d->resolution.barcode_count; ++i) {
    const BarcodeEntry& b = d->resolution.barcodes[i];
    ordered_json entry = {{"id", b.barcode_id},
                          {"kind", b.kind},
                          {"second_number", b.second_number},
                          {"name", Utf8(b.name)}};
    if (b.kind >= 1 && b.kind <= 3) {
      entry["ranges"] = b.ranges;
    } else {
      entry["ratio_preset"] = b.ratio_preset;
      entry["numbers"] = b.numbers;
      entry["extras"] = b.extras;
    }
    entry["flags"] = b.flags;
    barcodes.push_back(entry);
  }
  out["barcodes"] = barcodes;
  return out;
}

ordered_json FontsPart(const PrinterDefinition* d) {
  ordered_json out;
  ordered_json templates;
  for (int id = kFirstCommandTemplate; id <= kTemplateLast; ++id) {
    const char* text = GetTemplateText(d, id);
    if (text[0]) templates[TemplateName(id)] = Utf8(text);
  }
  out["templates"] = templates;

  ordered_json fonts = ordered_json::array();
  for (int i = 0; d->resolution.fonts && i < GetPrinterConstant(d, kParamNumFonts); ++i) {
    const FontRecord& f = d->resolution.fonts[i];
    const char* recall = StringPoolAt(&d->recall_templates, f.recall_template);
    fonts.push_back({{"font_number", f.font_number},
                     {"memory_card_slot", f.memory_card_slot},
                     {"barcode_font_number", f.barcode_font_number},
                     {"command_font_number", f.command_font_number},
                     {"family", Utf8(f.family)},
                     {"original_face", Utf8(f.original_face)},
                     {"selection", Utf8(f.selection)},
                     {"recall_template", Utf8(recall)},
                     {"height", f.height},
                     {"width", f.width},
                     {"min_height", f.min_height},
                     {"min_width", f.min_width},
                     {"external_leading", f.external_leading},
                     {"internal_leading", f.internal_leading},
                     {"descent", f.descent},
                     {"x_expansions", Expansions(f.x_expansions)},
                     {"y_expansions", Expansions(f.y_expansions)},
                     {"italic", f.italic},
                     {"bold", f.bold},
                     {"vector_font", f.vector_font},
                     {"font_family", f.font_family},
                     {"width_table", f.width_table},
                     {"ansi_to_oem", f.ansi_to_oem},
                     {"format_id", f.format_id},
                     {"min_pitch", f.min_pitch},
                     {"max_pitch", f.max_pitch},
                     {"code_page", f.code_page},
                     {"unicode", f.unicode},
                     {"unicode_encoding", f.unicode_encoding},
                     {"double_byte_width", f.double_byte_width}});
  }
  out["fonts"] = fonts;
  out["device_font_count"] = d->resolution.device_font_count;

  // AnsiToOem maps as the characters they change.
  ordered_json maps = ordered_json::array();
  for (int i = 0; d->ansi_to_oem && i < d->ansi_to_oem_count; ++i) {
    ordered_json changes;
    for (int c = 0; c < 256; ++c)
      if (d->ansi_to_oem[i].map[c] != c) changes[std::to_string(c)] = d->ansi_to_oem[i].map[c];
    maps.push_back({{"table", d->ansi_to_oem[i].table_number}, {"changes", changes}});
  }
  out["ansi_to_oem"] = {{"count", d->ansi_to_oem_count}, {"maps", maps}};

  // Width tables as the widths of characters from 0 on (entry 0 is not used).
  ordered_json proportional = ordered_json::array();
  for (int i = 0; d->proportional_tables && i < d->proportional_table_count; ++i)
    proportional.push_back(std::vector<int>(d->proportional_tables[i].widths + 1,
                                            d->proportional_tables[i].widths + 257));
  out["proportional_tables"] = {{"count", d->proportional_table_count},
                                {"resolution", d->proportional_table_resolution},
                                {"widths", proportional}};
  ordered_json unicode = ordered_json::array();
  for (int i = 0; d->unicode_tables && i < d->unicode_table_count; ++i)
    unicode.push_back(
        std::vector<int>(d->unicode_tables[i].widths + 1, d->unicode_tables[i].widths + 1025));
  out["unicode_tables"] = {{"count", d->unicode_table_count}, {"widths", unicode}};

  ordered_json formats = ordered_json::array();
  for (int i = 0; d->format_tables && i < d->format_table_count; ++i) {
    const FormatTable& f = d->format_tables[i];
    formats.push_back({{"id", f.id}, {"name", Utf8(f.name)}, {"codes", CodeList(f.bitmap)}});
  }
  out["format_tables"] = {{"count", d->format_table_count}, {"tables", formats}};

  for (auto [key, list] : {std::pair{"date_pictures", &d->date_pictures},
                           std::pair{"time_pictures", &d->time_pictures}}) {
    ordered_json pictures = ordered_json::array();
    for (int i = 0; i < list->count; ++i) pictures.push_back(Utf8(list->entries[i].text));
    out[key] = pictures;
  }
  return out;
}

// What the files beside the data file and the override file added: barcode and command fonts,
// memory-card graphics and texts, the About texts and the language.
ordered_json CompanionPart(const PrinterDefinition* d) {
  const ResolutionRecord& r = d->resolution;
  ordered_json out;
  ordered_json barcode_fonts = ordered_json::array();
  for (int i = 0; r.barcode_fonts && i < r.barcode_font_count; ++i) {
    const std::uint8_t* record = r.barcode_fonts + i * kBarcodeFontRecordSize;
    std::int32_t kind = LoadLe32(record, kBarcodeFontKind);
    ordered_json block;
    for (const BarcodeKindField& field : kBarcodeKindFields) {
      if (field.kind != kind) continue;
      const std::uint8_t* at = record + kBarcodeFontHeaderSize + field.offset;
      block[field.key] = field.bytes == 2 ? LoadLe16(at, 0) : LoadLe32(at, 0);
    }
    barcode_fonts.push_back(
        {{"kind", kind},
         {"id", LoadLe16(record, kBarcodeFontId)},
         {"use_height", LoadLe16(record, kBarcodeFontUseHeight)},
         {"join_mode", LoadLe32(record, kBarcodeFontJoinMode)},
         {"strip_trailing_spaces", LoadLe16(record, kBarcodeFontStripTrailingSpaces)},
         {"block", block}});
  }
  out["barcode_fonts"] = barcode_fonts;
  ordered_json command_fonts = ordered_json::array();
  for (int i = 0; r.command_fonts && i < r.command_font_count; ++i) {
    const std::uint8_t* record = r.command_fonts + i * kCommandFontRecordSize;
    auto text = [record](int offset) {
      return Utf8(reinterpret_cast<const char*>(record + offset), kCommandFontTextSize);
    };
    command_fonts.push_back({{"join_mode", LoadLe32(record, kCommandFontJoinMode)},
                             {"location", LoadLe32(record, kCommandFontLocation)},
                             {"prefix_type", LoadLe32(record, kCommandFontPrefixType)},
                             {"prefix", text(kCommandFontPrefix)},
                             {"suffix_type", LoadLe32(record, kCommandFontSuffixType)},
                             {"suffix", text(kCommandFontSuffix)}});
  }
  out["command_fonts"] = command_fonts;
  ordered_json graphics = ordered_json::array();
  for (int i = 0; r.memory_card_graphics && i < r.memory_card_graphic_count; ++i) {
    const MemoryCardGraphic& g = r.memory_card_graphics[i];
    graphics.push_back({{"slot", g.slot},
                        {"download_id", g.download_id},
                        {"name", Utf8(g.name ? g.name : "")},
                        {"width", g.width},
                        {"height", g.height},
                        {"recall_template", Utf8(g.recall_template)}});
  }
  out["memory_card_graphics"] = graphics;
  ordered_json descriptions = ordered_json::array();
  for (const auto& description : r.memory_card_descriptions)
    descriptions.push_back(Utf8(description));
  out["memory_card_descriptions"] = descriptions;
  out["custom_font_card"] = {
      {"default_font", Utf8(d->default_font)}, {"default_font_height", d->default_font_height},
      {"end_of_line", Utf8(d->end_of_line)},   {"end_of_label", Utf8(d->end_of_label)},
      {"inverse_on", Utf8(d->inverse_on)},     {"inverse_off", Utf8(d->inverse_off)}};
  ordered_json about = nullptr;
  if (d->about) {
    ordered_json lines = ordered_json::array();
    for (int i = 0; i < kAboutLinesFromFile; ++i) {
      const AboutLine& line = d->about->lines[i];
      lines.push_back({{"first", line.first},
                       {"second", line.second},
                       {"flag", line.flag},
                       {"text", Utf8(line.text)}});
    }
    about = {{"logo", Utf8(d->about->logo)}, {"url", Utf8(d->about->url)}, {"lines", lines}};
  }
  out["about"] = about;
  out["language_index"] = LoadLanguageIndex(d->data_file);
  return out;
}

// A data file the driver reads as a settings-override file: its name or its FileInfo Base names
// a compiled-in model.
bool NamesCompiledModel(const std::string& windows_path) {
  if (DefinitionIndexFromPath(windows_path.c_str()) != 0) return true;
  char base[32];
  GetIniString("FileInfo", "Base", base, sizeof base, windows_path.c_str());
  ReleaseIniCache(true);
  return DefinitionIndexByName(base) != 0;
}

// A driver device mode built from the definition's defaults with the memory cards given as
// SLOT=NAME; empty without cards. False (with a message) for a card that cannot be set.
bool CardDevMode(const WCHAR* data_file, const std::vector<std::string>& cards,
                 std::vector<std::uint8_t>* devmode) {
  if (cards.empty()) return true;
  PrinterDefinition* definition = LoadPrinterDefinition(nullptr, data_file, nullptr, 0);
  if (!definition) {
    std::fprintf(stderr, "pellahost: the definition does not load\n");
    return false;
  }
  devmode->assign(kDriverDevModeSize, 0);
  BuildDefaultDevMode(devmode->data(), nullptr, definition);
  FreePrinterDefinition(definition);
  for (const std::string& card : cards) {
    std::size_t equals = card.find('=');
    int slot = equals == 1 ? card[0] - '0' : -1;
    if (slot < 0 || slot >= kDevModeCardSlots ||
        !SetDevModeCardName(devmode->data(), slot, card.substr(equals + 1).c_str())) {
      std::fprintf(stderr, "pellahost: --card needs SLOT=NAME, a slot 0-3 and a plain name\n");
      return false;
    }
  }
  StampDevModeChecksum(devmode->data());
  return true;
}

// The counts of a printed definition: each list's length, each table's "count" (else its number
// of entries) and each "..._count", under "counts", with what names the definition.
ordered_json CountsOnly(const ordered_json& whole) {
  ordered_json out, counts;
  for (const auto& [key, value] : whole.items()) {
    if (key == "data_file" || key == "source" || key == "version" || key == "model_name")
      out[key] = value;
    else if (value.is_array())
      counts[key] = value.size();
    else if (value.is_object() && value.contains("count") && value["count"].is_number())
      counts[key] = value["count"];
    else if (value.is_object() && key != "custom_font_card" && key != "export")
      counts[key] = value.size();  // a table of named values (the card's settings are a record)
    else if (value.is_number() &&
             (key == "resolutions" ||
              (key.size() > 6 && key.compare(key.size() - 6, 6, "_count") == 0)))
      counts[key] = value;
  }
  out["counts"] = counts;
  return out;
}

}  // namespace

int RunDefinition(const std::vector<std::string>& args) {
  std::string data_file;
  std::vector<std::string> models;
  std::vector<std::string> cards;
  // The definition is loaded whole either way: a partial load leaves its lists unread, and their
  // counts would read as 0.
  const int full_load = 1;
  bool counts_only = false;
  bool usage_error = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-file" && i + 1 < args.size())
      data_file = args[++i];
    else if (args[i] == "--card" && i + 1 < args.size())
      cards.push_back(args[++i]);
    else if (args[i] == "--counts-only")
      counts_only = true;
    else if (args[i].rfind("--", 0) == 0)
      usage_error = true;
    else
      models.push_back(args[i]);
  }
  // Exactly one of a model name and a data file.
  if (usage_error || models.size() + (data_file.empty() ? 0 : 1) != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string model = models.empty() ? "" : models[0];
  if (std::string unreadable; !data_file.empty() && !CheckReadableFile(data_file, &unreadable)) {
    std::fprintf(stderr, "pellahost: %s\n", unreadable.c_str());
    return 1;
  }
  DefinitionLoadError error{};
  PrinterDefinition* definition = nullptr;
  std::string source;
  std::vector<std::uint8_t> devmode;
  if (!data_file.empty() && !NamesCompiledModel(platform::ToWindowsPath(data_file))) {
    std::string windows_path = platform::ToWindowsPath(data_file);
    definition =
        LoadPrinterDefinitionFromText(nullptr, windows_path.c_str(), nullptr, full_load, &error);
    source = "text";
  } else {
    if (data_file.empty() && DefinitionIndexByName(model.c_str()) == 0) {
      std::fprintf(stderr, "pellahost: no model named '%s'\n", model.c_str());
      return 1;
    }
    // As the driver loads a printer: the model its data file names, the files beside the data
    // file, and the data file's overrides when it is a settings-override file.
    std::u16string path = data_file.empty()
                              ? u"C:\\" + platform::Utf8ToWide(model) + u".DAT"
                              : platform::Utf8ToWide(platform::ToWindowsPath(data_file));
    if (!CardDevMode(path.c_str(), cards, &devmode)) return 2;
    definition = LoadPrinterDefinition(
        nullptr, path.c_str(), devmode.empty() ? nullptr : devmode.data(), full_load, &error);
    source = data_file.empty() ? "compiled" : "override";
  }
  if (!definition) {
    std::fprintf(stderr, "pellahost: the definition does not load: %s\n", error.reason);
    return 1;
  }
  ordered_json out;
  out["data_file"] = Utf8(definition->data_file);
  out["source"] = source;
  out["full_load"] = full_load == 1;
  out["version"] = definition->version;
  out["model_name"] = Utf8(definition->model_name);
  out["resolutions"] = definition->resolution_count;
  out.update(DevicePart(definition));
  out.update(FontsPart(definition));
  out.update(CompanionPart(definition));
  FreePrinterDefinition(definition);
  if (counts_only) out = CountsOnly(out);
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace pella::host
