// The PrinterDefinition loader and free, the device part of loading and the accessors.
#include "common/definitions/printer_definition.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/enumerated_values_check.h"
#include "common/definitions/graphic_data_check.h"
#include "common/definitions/override_file.h"
#include "common/definitions/printer_data_values.h"
#include "common/util/text.h"

namespace pella {

namespace {

// The "499 characters" in this group of sizes is the array size less one for the terminator.
// LoadBarcodeList and LoadMemoryCardSlot refuse a line that does not fit, so raising a size
// accepts longer lines rather than changing how short ones parse.
constexpr int kBarcodeLineSize = 500;        // a Barcode<n> line: 499 characters
constexpr int kSlotLineSize = 200;           // a MCSlot<n> line: 199 characters
constexpr int kBarcodeSectionNameSize = 32;  // Resolution<n>/Barcodes
constexpr int kExportCapabilitiesSize = 40;  // Export/Capabilities
constexpr int kCsvFieldSize = 512;           // one field of a comma-separated line
constexpr int kMaxBarcodeEntries = 1024;     // more than any printer supports
// The largest KB count whose byte size still fits a signed 32-bit number: 2097151 * 1024 =
// 2147482624, while 2097152 * 1024 would be 2^31 and overflow. LoadMemoryCardSlot checks against
// it before multiplying.
constexpr std::int32_t kMaxSlotKilobytes = 0x7FFFFFFF / 1024;

// The fixed code pages of slots 0-7: Windows character set and display name.
struct FixedCodepage {
  std::int32_t charset;
  const char* name;
};
// The index is the slot number, so the order matters: CP1 in the definition belongs to character
// set 238.
constexpr FixedCodepage kFixedCodepages[kFixedCodepageSlots] = {
    {0, "Western"}, {238, "Central European"}, {204, "Cyrillic"}, {186, "Baltic"}, {177, "Hebrew"},
    {161, "Greek"}, {178, "Arabic"},           {162, "Turkish"},
};

// Memory-card font kinds renamed for a printer family (build value 107).
struct KindRename {
  std::int32_t family;
  const char* from;
  const char* to;
};
// A rename applies only when both the family and the whole font kind match, so EPLBF becomes
// SEPLBF for family 314, EPLDL for 323 and stays as it is for other families.
constexpr KindRename kKindRenames[] = {
    {314, "EPLBF", "SEPLBF"},  {314, "IPLBF", "SIPLBF"}, {314, "IPLTTF", "SIPLTTF"},
    {314, "UBITTF", "SDPTTF"}, {323, "EPLBF", "EPLDL"},  {323, "ZEBRABF", "ZEBRADL"},
};

std::int32_t BuildValue(std::uint16_t id) {
  return ParseDecimal(GetInstallDefine(id));
}

// A number kept in 16 bits and widened with its sign, as the records store them.
std::int32_t Sign16(std::int32_t value) {
  // Values from 32768 to 65535 come out negative: 65535 becomes -1 and 40000 becomes -25536.
  return static_cast<std::int16_t>(value);
}

// Gives a writable slot for a constant's id, with no range check: the id must lie in the
// printer-constant range. GetPrinterConstant is the checked, read-only counterpart, and it also
// computes or replaces some values on the way out.
std::int32_t& PrinterConstant(PrinterDefinition* definition, int id) {
  return definition->resolution.printer_constants[id - kPrinterConstantFirst];
}

// Same unchecked access for the job defaults. ApplySlotBuildValue adds a slot index to an id, so
// the ids of the slot sizes must stay consecutive.
std::int32_t& DefaultSettingSlot(PrinterDefinition* definition, int id) {
  return definition->resolution.default_settings[id - kJobSettingFirst];
}

// The state one device-part load carries through its steps.
struct DeviceLoad {
  PrinterDefinition* definition;
  DefinitionSource source;
  DefinitionLoadError* error;

  std::int32_t Int(const char* section, const char* key, std::int32_t fallback) const {
    return GetDefinitionInt(section, key, fallback, source);
  }
};

// ---- Code pages ----

void LoadCodepages(const DeviceLoad& load) {
  // The character set and display name come from the fixed table for the first slots; later slots
  // get -1 and an empty name. Only the printer's own code page text is read from the definition,
  // for both groups.
  for (int n = 0; n < kCodepageSlotCount; ++n) {
    CodepageSlot& slot = load.definition->codepages[n];
    slot = CodepageSlot{};
    slot.charset = n < kFixedCodepageSlots ? kFixedCodepages[n].charset : -1;
    if (n < kFixedCodepageSlots) CopyTextCut(slot.name, sizeof slot.name, kFixedCodepages[n].name);
    char key[8];
    FormatIndexedName(key, "CP", n);
    ReadDefinitionText("Codepages", key, slot.printer_code_page, sizeof slot.printer_code_page,
                       load.source);
  }
}

// ---- RFID tag and field types ----

struct RecordKey {
  int offset;
  const char* key;
  std::int32_t fallback;
};

// 16-bit fields of a tag type, in record order.
constexpr RecordKey kTagType16[] = {
    {kRfidTagId, "ID", 0},
    {kRfidTagFlags, "Flags", 0},
    {kRfidTagBlockFlags, "BlockFlags", 0},
    {kRfidTagBlocks, "Blocks", 0},
    {kRfidTagReservedBlocks, "ReservedBlocks", 0},
    {kRfidTagBlockSize, "BlockSize", 0},
    {kRfidTagUseAntenna, "UseAntenna", 0},
    {kRfidTagReservedBlocksStartPos, "ReservedBlocksStartPos", 0},
    {kRfidTagMaxRetryNumber, "MaxRetryNumber", 1},
    {kRfidTagMaxTagsToStop, "MaxTagsToStop", -1},
    {kRfidTagDefTagsToStop, "DefTagsToStop", 0},
    {kRfidTagDefRetryNumber, "DefRetryNumber", 0},
    {kRfidTagElementFormat, "ElementFormat", 0},
    {kRfidTagDefElementFormat, "DefElementFormat", 0},
    {kRfidTagDefBlockFlag, "DefBlockFlag", 0},
    {kRfidTagPictureId, "TagPictureID", 0},
    {kRfidTagReadStoreFlags, "ReadStoreFlags", 0},
};
// 32-bit fields holding 16-bit values with their sign.
constexpr RecordKey kTagType32[] = {
    {kRfidTagSetupFlags, "SetupFlags", 1},
    {kRfidTagSetupFlagsDefaultValues, "SetupFlagsDefaultValues", 1},
    {kRfidTagCustomEpcTypeTable1, "CustomEpcTypeTable1", 0},
    {kRfidTagCustomEpcTypeTable2, "CustomEpcTypeTable2", 0},
    {kRfidTagSupportedDataFields, "SupportedDataFields", 0},
};
constexpr std::int32_t kBlockFlagsWhenZero = 255;
constexpr std::int32_t kTagTypeMarker = 2;  // the value every tag type holds at offset 64
constexpr int kBlockLocks = 4;

// Fills one record at fixed byte offsets, little-endian, instead of through struct members. The
// record arrives zero-filled from LoadRfidTagTypes, so bytes not written here stay zero.
void FillRfidTagType(const DeviceLoad& load, const char* section, RfidTagType* type) {
  std::uint8_t* record = type->bytes;
  for (const RecordKey& field : kTagType16)
    StoreLe16(record, field.offset, load.Int(section, field.key, field.fallback));
  // Runs after the 16-bit table has been stored, so a missing BlockFlags key and an explicit 0
  // both end as 255.
  if (LoadLe16(record, kRfidTagBlockFlags) == 0)
    StoreLe16(record, kRfidTagBlockFlags, kBlockFlagsWhenZero);
  // The value is cut to 16 bits and widened again before it is stored: 65535 in the definition
  // fills all four bytes with 0xFF, as -1, instead of leaving the upper two zero.
  for (const RecordKey& field : kTagType32)
    StoreLe32(record, field.offset, Sign16(load.Int(section, field.key, field.fallback)));
  StoreLe16(record, kRfidTagAlwaysTwo, kTagTypeMarker);
  ReadDefinitionText(section, "Name", reinterpret_cast<char*>(record + kRfidTagName), 32,
                     load.source);
  ReadDefinitionText(section, "UniqueIDValue",
                     reinterpret_cast<char*>(record + kRfidTagUniqueIdValue), 32, load.source);
  // The keys count from 1 and each start or stop value lies 4 bytes after the one before it, so
  // BlockLockStart3 is stored 8 bytes past BlockLockStart1.
  for (int k = 1; k <= kBlockLocks; ++k) {
    char key[24];
    FormatIndexedName(key, "BlockLockStart", k);
    StoreLe16(record, kRfidTagBlockLockStart1 + 4 * (k - 1), load.Int(section, key, 0));
    FormatIndexedName(key, "BlockLockStop", k);
    StoreLe16(record, kRfidTagBlockLockStop1 + 4 * (k - 1), load.Int(section, key, 0));
  }
}

// Tag types: every section RFID1-RFID25 with a nonzero ID fills the next slot.
bool LoadRfidTagTypes(const DeviceLoad& load) {
  PrinterDefinition* d = load.definition;
  d->rfid_tag_types =
      static_cast<RfidTagType*>(GlobalAlloc(GPTR, sizeof(RfidTagType) * kRfidTagTypeSlots));
  if (!d->rfid_tag_types) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kOutOfMemory,
                           "no memory for the RFID tag types");
    // Returning false stops the load; whatever was already allocated stays attached to the
    // definition and is released by ClearPrinterDefinition.
    return false;
  }
  int next = 0;
  for (int k = 1; k <= kRfidTagTypeSlots; ++k) {
    char section[16];
    FormatIndexedName(section, "RFID", k);
    if (load.Int(section, "ID", 0) == 0) continue;
    FillRfidTagType(load, section, &d->rfid_tag_types[next++]);
  }
  return true;
}

constexpr RecordKey kFieldType16[] = {
    {kRfidFieldBlocksCount, "BlocksCount", 0},
    {kRfidFieldBlockSize, "BlockSize", 0},
    {kRfidFieldReadDataType, "ReadFieldDataType", 0},
    {kRfidFieldReadDefDataType, "ReadDefFieldDataType", 0},
    {kRfidFieldWriteDataType, "WriteFieldDataType", 0},
    {kRfidFieldWriteDefDataType, "WriteDefFieldDataType", 0},
    {kRfidFieldReadSupport, "ReadSupport", 0},
    {kRfidFieldOptionsFlags, "OptionsFlags", 0},
    {kRfidFieldReadStoreDataType, "ReadStoreFieldDataType", 0},
    {kRfidFieldReadStoreDefDataType, "ReadStoreDefFieldDataType", 0},
};

// Field types: the sections RFIDFIELDTYPE1-9 whose FieldTypeID is nonzero, in number order.
// Sections missing in between are passed over, so a gap costs only the missing section.
bool LoadRfidFieldTypes(const DeviceLoad& load) {
  PrinterDefinition* d = load.definition;
  int present[kRfidFieldTypeSections];
  int count = 0;
  for (int k = 1; k <= kRfidFieldTypeSections; ++k) {
    char section[24];
    FormatIndexedName(section, "RFIDFIELDTYPE", k);
    if (load.Int(section, "FieldTypeID", 0) != 0) present[count++] = k;
  }
  // No field types is a valid definition, not an error: the pointer stays null and the count 0, as
  // ResetDefinition left them.
  if (count == 0) return true;
  d->rfid_field_types =
      static_cast<RfidFieldType*>(GlobalAlloc(GPTR, sizeof(RfidFieldType) * count));
  if (!d->rfid_field_types) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kOutOfMemory,
                           "no memory for the RFID field types");
    return false;
  }
  // Set only once the array exists, so the count is never positive beside a null pointer.
  d->rfid_field_type_count = count;
  for (int i = 0; i < count; ++i) {
    char section[24];
    FormatIndexedName(section, "RFIDFIELDTYPE", present[i]);
    std::uint8_t* record = d->rfid_field_types[i].bytes;
    // The running number is the position in the packed array, from 0, and not the section number:
    // with only RFIDFIELDTYPE2 and RFIDFIELDTYPE5 present, the records are numbered 0 and 1.
    StoreLe16(record, kRfidFieldRunningNumber, i);
    StoreLe32(record, kRfidFieldTypeId, Sign16(load.Int(section, "FieldTypeID", 0)));
    for (const RecordKey& field : kFieldType16)
      StoreLe16(record, field.offset, load.Int(section, field.key, field.fallback));
    ReadDefinitionText(section, "FieldName", reinterpret_cast<char*>(record + kRfidFieldName), 32,
                       load.source);
  }
  return true;
}

// ---- Export ----

void LoadExportDescription(const DeviceLoad& load) {
  // Two independent parts: a row of on/off flags written as a text of digits, and a list of names
  // that each have their own flags.
  ExportDescription& out = load.definition->export_description;
  char capabilities[kExportCapabilitiesSize];
  int length =
      ReadDefinitionText("Export", "Capabilities", capabilities, sizeof capabilities, load.source);
  // Flag i is the character i places from the end of the text.
  for (int i = 0; i < kExportFlagCount; ++i)
    out.capabilities[i] = (i < length && capabilities[length - 1 - i] == '1') ? 1 : 0;
  out.name_count = 0;
  for (int i = 1; i <= kExportNameCount; ++i) {
    char key[16];
    FormatIndexedName(key, "Name", i);
    char* name = out.names[i - 1];
    // The first missing or empty name ends the list: with Name1 and Name3 but no Name2, only Name1
    // is kept. This keeps name_count equal to the number of filled entries at the front.
    if (ReadDefinitionText("Export", key, name, kExportNameSize, load.source) <= 0) {
      name[0] = '\0';
      break;
    }
    FormatIndexedName(key, "Flags", i);
    // Only the low 8 bits are kept, so a value of 256 would be stored as 0.
    out.flags[i - 1] = static_cast<std::uint8_t>(load.Int("Export", key, 0));
    out.name_count = static_cast<std::int16_t>(i);
  }
}

// ---- Numbered values ----

// Each range of numbered values is read from its section in one walk of the section's keys.
void LoadNumberedValues(const DeviceLoad& load) {
  // The four name tables are static: they are built on the first load and reused by later ones.
  // That works because the names depend only on the id ranges, not on the definition being read.
  static const DefinitionKeyNames capabilities(
      kCapabilityCount, [](int i) { return ParameterName(kCapabilityFirst + i); });
  static const DefinitionKeyNames string_constants(
      kStringConstantCount, [](int i) { return StringConstantName(kStringConstantFirst + i); });
  static const DefinitionKeyNames printer_constants(
      kPrinterConstantCount, [](int i) { return ParameterName(kPrinterConstantFirst + i); });
  static const DefinitionKeyNames job_settings(
      kJobSettingCount, [](int i) { return ParameterName(kJobSettingFirst + i); });
  ResolutionRecord& r = load.definition->resolution;
  const DefinitionSectionValues tavo("TavoInfo", load.source, capabilities);
  // A key that is absent gives 0, which cannot be told apart from an explicit 0 afterwards. Code
  // that needs the difference has to go back to the text, as CheckGraphicData does for NativeGr.
  for (int i = 0; i < kCapabilityCount; ++i) r.capabilities[i] = tavo.GetInt(i, 0);
  const DefinitionSectionValues texts("ConstParams", load.source, string_constants);
  for (int i = 0; i < kStringConstantCount; ++i)
    ReadDefinitionText(texts, i, r.string_constants[i], kStringConstantSize);
  const DefinitionSectionValues constants("ConstParams", load.source, printer_constants);
  for (int i = 0; i < kPrinterConstantCount; ++i) {
    int id = kPrinterConstantFirst + i;
    // The definition's version stands in for constant 850, which ConstParams does not set.
    r.printer_constants[i] =
        id == kParamVersion ? load.definition->version : constants.GetInt(i, 0);
  }
  const DefinitionSectionValues defaults("Defaults", load.source, job_settings);
  // Writes every default setting, so anything that adjusts the defaults, such as
  // ApplySlotBuildValue, has to run after this function.
  for (int i = 0; i < kJobSettingCount; ++i) r.default_settings[i] = defaults.GetInt(i, 0);
}

// Puts the printer's own settings over the constants already read from the definition. It must
// follow LoadNumberedValues, which writes every constant and would undo the changes. A negative
// override means the printer has no such value.
void ApplyPrinterDataOverrides(PrinterDefinition* d, const PrinterDataOverrides& overrides) {
  if (overrides.use_vector_fonts >= 0)
    PrinterConstant(d, kParamUseVector) = overrides.use_vector_fonts;
  if (overrides.substitute_lines >= 0)
    PrinterConstant(d, kParamSubstLines) = overrides.substitute_lines;
  std::int32_t& num_zeros = PrinterConstant(d, kParamNumZeros);
  // Takes effect only when both numbers are positive: a definition with 0 stays at 0 whatever the
  // printer data says, and a printer value of 0 does not switch the definition's number off.
  if (overrides.num_zeros > 0 && num_zeros > 0) num_zeros = overrides.num_zeros;
  if (overrides.spool_mode >= 0) {
    // The printer data comes first, then the build value, then the definition. The build value is
    // stored one higher than the mode, which lets 0 mean no choice: 1 gives mode 0 and 3 gives
    // mode 2.
    PrinterConstant(d, kParamSpoolMode) = overrides.spool_mode;
  } else if (std::int32_t build = BuildValue(112); build > 0) {
    PrinterConstant(d, kParamSpoolMode) = build - 1;
  }
  if (overrides.optimize_text_output >= 0)
    PrinterConstant(d, kParamOptimizeTextOutput) = overrides.optimize_text_output;
}

// ---- Barcode list ----

void ParseBarcodeLine(const char* line, BarcodeEntry* entry) {
  // One buffer serves every field in turn, and position carries the place in the line from call to
  // call. The calls must therefore stay in the order of the line's fields; adding or moving one
  // shifts all that follow.
  char field[kCsvFieldSize];
  int position = 0;
  *entry = BarcodeEntry{};
  // The id is cut to 16 bits before the kind is looked up, so the kind matches the id as stored.
  entry->barcode_id = static_cast<std::int16_t>(NextCsvInt(line, field, sizeof field, &position));
  entry->second_number =
      static_cast<std::int16_t>(NextCsvInt(line, field, sizeof field, &position));
  NextCsvField(line, field, sizeof field, &position);
  CopyTextCut(entry->name, sizeof entry->name, field);
  entry->kind = BarcodeKind(entry->barcode_id);
  // The kind picks the layout of the middle of the line. Barcode 22 is kind 1, so its numbers go
  // to ranges; barcode 28 is kind 4 and takes the other branch, as do kind 5 and the unlisted ids
  // with kind 0.
  if (entry->kind >= 1 && entry->kind <= 3) {
    for (std::int32_t& range : entry->ranges)
      range = NextCsvInt(line, field, sizeof field, &position);
  } else {
    entry->ratio_preset =
        static_cast<std::int16_t>(NextCsvInt(line, field, sizeof field, &position));
    // The line gives numbers[1] before numbers[0]: a middle part of 5,7,1,2 ends as numbers {7, 5,
    // 1, 2}.
    entry->numbers[1] = NextCsvInt(line, field, sizeof field, &position);
    entry->numbers[0] = NextCsvInt(line, field, sizeof field, &position);
    entry->numbers[2] = NextCsvInt(line, field, sizeof field, &position);
    entry->numbers[3] = NextCsvInt(line, field, sizeof field, &position);
    for (std::int16_t& extra : entry->extras)
      extra = static_cast<std::int16_t>(NextCsvInt(line, field, sizeof field, &position));
  }
  // The flags close the line in both layouts, as a text of binary digits, so this read depends on
  // the branch above having consumed exactly its own fields.
  NextCsvField(line, field, sizeof field, &position);
  entry->flags = ParseBinaryString(field);
}

// Calls LoadBarcodeList twice: first with no array, to learn the count, then with an array of that
// size to fill it. The section that holds the barcodes is itself named by a key of the resolution
// section.
bool LoadResolutionBarcodes(const DeviceLoad& load, const char* resolution_section) {
  PrinterDefinition* d = load.definition;
  char section[kBarcodeSectionNameSize];
  if (ReadDefinitionText(resolution_section, "Barcodes", section, sizeof section, load.source) <=
      0) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kMissingValue,
                           "[%s] Barcodes names no barcode section", resolution_section);
    return false;
  }
  int count = LoadBarcodeList(load.source, section, nullptr, 0, load.error);
  // A count of 0 is accepted and leaves the definition with no barcode array; FindBarcodeById
  // answers null for it.
  if (count <= 0) return true;
  // Checked before the allocation, so a wild BarcodeNum neither asks for a huge block nor
  // overflows the size multiplication.
  if (count > kMaxBarcodeEntries) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kBadValue,
                           "[%s] BarcodeNum %d is more than %d", section, count,
                           kMaxBarcodeEntries);
    return false;
  }
  auto* entries = static_cast<BarcodeEntry*>(GlobalAlloc(GPTR, sizeof(BarcodeEntry) * count));
  if (!entries) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kOutOfMemory,
                           "no memory for %d barcodes", count);
    return false;
  }
  // Attached to the definition before it is filled, so a failed read leaves the array with its
  // owner instead of losing the pointer.
  d->resolution.barcodes = entries;
  int read = LoadBarcodeList(load.source, section, entries, count, load.error);
  if (read != count) return false;
  // Set only after every line has been parsed. Until then the count is 0, and FindBarcodeById
  // cannot see half-filled entries.
  d->resolution.barcode_count = count;
  return true;
}

// ---- Memory-card slots ----

bool LoadMemoryCardSlot(const DeviceLoad& load, int n, MemoryCardSlot* slot) {
  *slot = MemoryCardSlot{};
  char key[16];
  FormatIndexedName(key, "MCSlot", n);
  char line[kSlotLineSize];
  bool cut = false;
  if (ReadDefinitionText("MemoryCards", key, line, sizeof line, load.source, &cut) < 0) return true;
  if (cut) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kBadValue,
                           "[MemoryCards] %s is longer than %d characters", key, kSlotLineSize - 1);
    return false;
  }
  char field[kCsvFieldSize];
  int position = 0;
  NextCsvField(line, field, sizeof field, &position);
  CopyTextCut(slot->name, sizeof slot->name, field);
  std::int32_t kilobytes = NextCsvInt(line, field, sizeof field, &position);
  // Tested before the multiplication below, which would otherwise overflow. A size of exactly
  // 2097151 KB is still accepted.
  if (kilobytes < 0 || kilobytes > kMaxSlotKilobytes) {
    SetDefinitionLoadError(load.error, DefinitionLoadStatus::kBadValue,
                           "[MemoryCards] %s gives a size of %d KB", key, kilobytes);
    return false;
  }
  slot->size = kilobytes * 1024;
  slot->flags = Sign16(NextCsvInt(line, field, sizeof field, &position));
  slot->value = Sign16(NextCsvInt(line, field, sizeof field, &position));
  NextCsvField(line, field, sizeof field, &position);
  CopyTextCut(slot->first_font_kind, sizeof slot->first_font_kind, field);
  NextCsvField(line, field, sizeof field, &position);
  CopyTextCut(slot->second_font_kind, sizeof slot->second_font_kind, field);

  // The first font kind decides what this build makes of the slot.
  char* kind = slot->first_font_kind;
  // With build value 113 at 0, SATOENH empties the slot except for its name, while SATOENH2 and
  // SATOTTF lose the font kinds and the value but keep their size and flags.
  if (BuildValue(113) == 0) {
    if (std::strcmp(kind, "SATOENH") == 0) {
      slot->first_font_kind[0] = slot->second_font_kind[0] = '\0';
      slot->size = slot->flags = slot->value = 0;
    } else if (std::strcmp(kind, "SATOENH2") == 0 || std::strcmp(kind, "SATOTTF") == 0) {
      slot->first_font_kind[0] = slot->second_font_kind[0] = '\0';
      slot->value = 0;
    }
  }
  std::int32_t family = BuildValue(107);
  // kind points into the slot, so it sees the changes made above: a kind that was just blanked
  // matches no rename. The search stops at the first match, so one rename cannot feed another.
  for (const KindRename& rename : kKindRenames) {
    if (rename.family == family && std::strcmp(kind, rename.from) == 0) {
      CopyTextCut(kind, sizeof slot->first_font_kind, rename.to);
      break;
    }
  }
  // Has to come after the build value 113 test. SATOENH2 gets here only when that value is not 0;
  // folded into SATOENH earlier, it would lose its size and flags under the stricter rule for
  // SATOENH.
  if (std::strcmp(kind, "SATOENH2") == 0)
    CopyTextCut(kind, sizeof slot->first_font_kind, "SATOENH");
  return true;
}

// Build value 101 moves the slot sizes into the job defaults and may fix slot 0's kind.
void ApplySlotBuildValue(PrinterDefinition* d) {
  // A negative value leaves slots and defaults alone. From 17 up, sizes move to the defaults and
  // flags are cleared. From 0 to 16, slot 0 also takes the value as its flags: with 16,
  // FindDefinitionSlotByFlags finds slot 0 for mask 16, and GetPrinterConstant then answers 1 for
  // kParamUseOverlay.
  std::int32_t value = BuildValue(101);
  if (value < 0) return;
  for (int i = 0; i < kMemoryCardSlotCount; ++i) {
    MemoryCardSlot& slot = d->memory_card_slots[i];
    DefaultSettingSlot(d, kParamMCSlotSize1 + i) = slot.size;
    slot.size = 0;
    slot.flags = 0;
  }
  if (value <= 16) {
    d->memory_card_slots[0].flags = value;
    DefaultSettingSlot(d, kParamMCSlotType1) = value;
    // Overwrites the size the loop has just copied for slot 0, so this must stay after the loop.
    DefaultSettingSlot(d, kParamMCSlotSize1) = 0;
  }
}

// Everything but what the loader was given: the data file, its source and the printer.
void ResetDefinition(PrinterDefinition* definition) {
  char data_file[kDataFilePathSize];
  std::memcpy(data_file, definition->data_file, sizeof data_file);
  DefinitionSource source = definition->source;
  HANDLE printer = definition->printer;
  // The faces block is not a table that a reload rebuilds here, so its pointer is carried across;
  // otherwise FreePrinterDefinition could no longer release it.
  void* faces = definition->device_font_faces;
  *definition = PrinterDefinition{};
  std::memcpy(definition->data_file, data_file, sizeof data_file);
  // A definition read from its own text names its data_file as the source.
  definition->source = IsFileSource(source) ? SourceFromPath(definition->data_file) : source;
  definition->printer = printer;
  definition->device_font_faces = faces;
  // Stays at this value until LoadPrinterDefinitionDevice reaches its end without an error.
  definition->magic = kDefinitionUnloaded;
  StringPoolInit(&definition->recall_templates);
  StockPaperListInit(&definition->stock_papers);
}

// A definition whose graphic settings give its graphics no data is refused, with the key named.
bool CheckGraphicData(const PrinterDefinition* d, DefinitionLoadError* error) {
  GraphicDataSettings g;
  g.download = GetPrinterConstant(d, kParamDownload);
  g.native_gr_support = GetPrinterConstant(d, kParamNativeGrSupport);
  g.native_gr = GetDefaultSetting(d, kParamNativeGr);
  g.immediate_print = GetDefaultSetting(d, kParamImmediatePrint);
  auto has_text = [d](int id) { return *GetTemplateText(d, id) != '\0'; };
  g.has_gr_start = has_text(kTemplateGrStart);
  g.has_gr_line = has_text(kTemplateGrLine);
  g.has_dl_gr_start = has_text(kTemplateDlGrStart);
  g.has_dl_gr_line = has_text(kTemplateDlGrLine);
  // In the definition's own text, or in the data file that changes a compiled-in model.
  constexpr std::int32_t kAbsent = INT32_MIN;
  char value[32];
  g.native_gr_in_const_params =
      GetDefinitionInt("ConstParams", "NativeGr", kAbsent, d->source) != kAbsent ||
      GetIniString("ConstParams", "NativeGr", value, sizeof value, d->data_file) > 0;
  const std::string problem = GraphicDataProblem(g);
  if (problem.empty()) return true;
  SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue, "%s", problem.c_str());
  return false;
}

// A definition (or the data file over it) that gives a constant a value the driver has no
// behaviour for is refused, with the key named.
bool CheckEnumeratedConstants(const PrinterDefinition* d, DefinitionLoadError* error) {
  for (const EnumeratedConstant& constant : kEnumeratedConstants) {
    // The text as the definition or the data file over it gives it: a value that is not a
    // plain number would be read as 0 or wrapped into the range.
    char text[64];
    std::string problem;
    // The raw text is looked at first and the loaded value second. The second look also covers
    // values that came from a compiled-in model or from the printer data, which the data file does
    // not show. The first problem found ends the check.
    if (GetIniString("ConstParams", constant.key, text, sizeof text, d->data_file) > 0)
      problem = EnumeratedTextProblem(constant, text);
    if (problem.empty())
      problem =
          EnumeratedValueProblem(constant, GetPrinterConstant(d, ParameterIdByName(constant.key)));
    if (problem.empty()) continue;
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue, "%s", problem.c_str());
    return false;
  }
  return true;
}

// Shared end of both loaders: the definition block with its path and source set.
PrinterDefinition* LoadDefinition(HANDLE printer, const char* data_file, bool text_source,
                                  const void* devmode, int full_load, DefinitionLoadError* error) {
  // Needed because SetDefinitionLoadError keeps the first error it is given: an old error in the
  // caller's struct would hide the new one.
  if (error) *error = DefinitionLoadError{};
  // The length test also makes the strcpy below fit, terminator included.
  if (!data_file || !data_file[0] || std::strlen(data_file) >= kDataFilePathSize) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadDataFile,
                           "the data-file path is empty or longer than %d characters",
                           kDataFilePathSize - 1);
    return nullptr;
  }
  void* block = GlobalAlloc(GPTR, sizeof(PrinterDefinition));
  if (!block) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kOutOfMemory,
                           "no memory for the definition");
    return nullptr;
  }
  // Constructed in place inside a GlobalAlloc block, so it must be released through
  // FreePrinterDefinition, which runs the destructor and then GlobalFree; delete would not match.
  auto* definition = new (block) PrinterDefinition{};
  std::strcpy(definition->data_file, data_file);
  // Built from the definition's own copy of the path, not from the caller's text, which may not
  // live as long as the definition.
  definition->source = text_source ? SourceFromPath(definition->data_file)
                                   : ResolveDefinitionSource(SourceFromPath(definition->data_file));
  definition->printer = printer;
  PrinterDataOverrides overrides = ReadPrinterDataOverrides(printer, devmode);
  // The steps run in this order and stop at the first that fails. The fonts follow the device
  // part, which clears the definition at its start, and the checks come last because they read
  // what both parts loaded. A failure frees everything, so the caller gets a complete definition
  // or null.
  if (!LoadPrinterDefinitionDevice(definition, devmode, overrides, error) ||
      !LoadPrinterDefinitionFonts(definition, devmode, full_load, error) ||
      !CheckEnumeratedConstants(definition, error) || !CheckGraphicData(definition, error)) {
    FreePrinterDefinition(definition);
    return nullptr;
  }
  definition->device_font_faces = nullptr;
  return definition;
}

}  // namespace

// Groups the ids that share behaviour. ParseBarcodeLine picks the line layout by the answer, so
// moving an id between kinds also changes how its line in the definition is read. An id not listed
// gives 0.
int BarcodeKind(int barcode_id) {
  switch (barcode_id) {
    case 22:
    case 48:
      return 1;
    case 25:
      return 2;
    case 24:
      return 3;
    case 28:
    case 56:
      return 4;
    case 49:
      return 5;
    default:
      return 0;
  }
}

void SetDefinitionLoadError(DefinitionLoadError* error, DefinitionLoadStatus status,
                            const char* format, ...) {
  // The first error wins. If the barcodes fail and a memory-card slot fails after them, the reason
  // still names the barcodes, the earlier cause. Callers may pass a null error when they want only
  // the result.
  if (!error || error->status != DefinitionLoadStatus::kOk) return;
  error->status = status;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error->reason, sizeof error->reason, format, args);
  va_end(args);
}

// ---- Loading and freeing ----

PrinterDefinition* LoadPrinterDefinition(HANDLE printer, const WCHAR* data_file,
                                         const void* devmode, int full_load,
                                         DefinitionLoadError* error) {
  // One byte more than a path may have: a path that does not fit is refused by LoadDefinition
  // rather than cut down to another file's name.
  char path[kDataFilePathSize + 1] = {};
  // A null data_file leaves the path empty, and LoadDefinition then refuses it with kBadDataFile.
  if (data_file) UnicodeToAnsi(path, data_file, static_cast<int>(sizeof path));
  return LoadDefinition(printer, path, false, devmode, full_load, error);
}

// Differs from LoadPrinterDefinition in taking the path as the text to read from, without
// ResolveDefinitionSource choosing another source for it.
PrinterDefinition* LoadPrinterDefinitionFromText(HANDLE printer, const char* path,
                                                 const void* devmode, int full_load,
                                                 DefinitionLoadError* error) {
  return LoadDefinition(printer, path, true, devmode, full_load, error);
}

// Null is accepted and also answers 1. The tables go first, while the struct that points to them
// is still alive, then the faces, the object and its block.
int FreePrinterDefinition(PrinterDefinition* definition) {
  if (!definition) return 1;
  ClearPrinterDefinition(definition);
  // Freed here and not in ClearPrinterDefinition, because that also runs at the start of each
  // device load, where the faces have to survive.
  if (definition->device_font_faces) GlobalFree(definition->device_font_faces);
  definition->~PrinterDefinition();
  GlobalFree(definition);
  return 1;
}

// Releases what a load attached but keeps the struct itself usable. Pointers freed here are set to
// null and their counts to 0, so a later call does not free them twice. The path, source, printer
// handle and font faces are left alone. A new table in the definition needs its release added
// here.
void ClearPrinterDefinition(PrinterDefinition* definition) {
  if (!definition) return;
  PrinterDefinition* d = definition;
  FreeResolutionTables(&d->resolution);
  if (d->proportional_tables) GlobalFree(d->proportional_tables);
  if (d->unicode_tables) GlobalFree(d->unicode_tables);
  d->proportional_tables = nullptr;
  d->unicode_tables = nullptr;
  d->proportional_table_count = d->unicode_table_count = 0;
  StringPoolFree(&d->recall_templates);
  if (d->ansi_to_oem) GlobalFree(d->ansi_to_oem);
  d->ansi_to_oem = nullptr;
  d->ansi_to_oem_count = 0;
  if (d->format_tables) GlobalFree(d->format_tables);
  d->format_tables = nullptr;
  d->format_table_count = 0;
  for (PictureList* list : {&d->date_pictures, &d->time_pictures}) {
    if (list->entries) GlobalFree(list->entries);
    *list = PictureList{};
  }
  StockPaperListFree(&d->stock_papers);
  FreeCachedItems(d);
  FreeRfidSingleSlots(d);
  FreeRfidDataSlot(&d->epc_field_table);
  std::memset(d->overlay_switches, 0, sizeof d->overlay_switches);
  d->overlay_switches_kept = 0;
  if (d->rfid_tag_types) GlobalFree(d->rfid_tag_types);
  d->rfid_tag_types = nullptr;
  if (d->rfid_field_types) GlobalFree(d->rfid_field_types);
  d->rfid_field_types = nullptr;
  d->rfid_field_type_count = 0;
  if (d->about) GlobalFree(d->about);
  d->about = nullptr;
  d->magic = kDefinitionUnloaded;
  ReleaseIniCache(true);
}

PrinterDataOverrides ReadPrinterDataOverrides(HANDLE printer, const void* devmode) {
  // -1 stands for "not given" throughout, which ApplyPrinterDataOverrides tests for.
  PrinterDataOverrides overrides{-1, -1, -1, -1, -1};
  auto read = [printer](const char* name) {
    std::int32_t value = -1;
    // Without a printer handle the spooler is not asked at all. A stored 0xFFFFFFFF reads as -1
    // and so counts as missing too.
    if (!printer || !ReadPrinterDataDword(printer, nullptr, name, &value)) return -1;
    return value;
  };
  // The label application's jobs always draw text with vector fonts.
  overrides.use_vector_fonts = IsLabelAppDevMode(devmode) ? 1 : read("UseVectorFonts");
  overrides.substitute_lines = read("SubstituteLines");
  overrides.num_zeros = read("NumZeros");
  overrides.spool_mode = read("SpoolMode");
  overrides.optimize_text_output = read("OptimizeTextOutput");
  return overrides;
}

int LoadPrinterDefinitionDevice(PrinterDefinition* definition, const void* /*devmode*/,
                                const PrinterDataOverrides& overrides, DefinitionLoadError* error) {
  // A null definition is a plain failure with no error recorded. Otherwise the old content is
  // freed, then wiped, and only then are the new values read. On failure the tables loaded so far
  // stay attached until the next clear or free.
  if (!definition) return 0;
  ClearPrinterDefinition(definition);
  ResetDefinition(definition);
  // Takes the source after the reset, which may have pointed it at the definition's own path.
  DeviceLoad load{definition, definition->source, error};
  PrinterDefinition* d = definition;
  bool ok = true;

  d->version = load.Int("Version", "Version", 0);
  ReadDefinitionText("Printer", "Name", d->model_name, sizeof d->model_name, load.source);
  if (d->version < kMinDefinitionVersion) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kVersionTooOld,
                           "[Version] Version is %d; definitions before %d are not supported",
                           d->version, kMinDefinitionVersion);
    ok = false;
  }
  // ok carries the result forward instead of returning early, so that every way out passes the
  // cache release at the end.
  if (ok) {
    LoadCodepages(load);
    ok = LoadRfidTagTypes(load) && LoadRfidFieldTypes(load);
  }
  if (ok) {
    LoadExportDescription(load);
    std::int32_t resolutions = load.Int("Printer", "Resolutions", 1);
    if (resolutions < 1) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[Printer] Resolutions is %d; a printer has one", resolutions);
      ok = false;
    } else {
      d->resolution_count = 1;  // the driver works at one resolution
      ok = LoadResolutionBarcodes(load, "Resolution0");
      // Runs even when the barcodes failed; ok already holds that failure. The overrides must stay
      // below it, since this call writes all the constants.
      LoadNumberedValues(load);
      ApplyPrinterDataOverrides(d, overrides);
    }
  }
  for (int n = 1; n <= kMemoryCardSlotCount; ++n)
    ok = LoadMemoryCardSlot(load, n, &d->memory_card_slots[n - 1]) && ok;
  // Needs both the slots, whose sizes it moves, and the default settings, which LoadNumberedValues
  // would otherwise write over.
  ApplySlotBuildValue(d);
  // Build value 102 at 0 turns the constant off whatever the definition says, so it comes after
  // the constants are read.
  if (BuildValue(102) == 0) PrinterConstant(d, kParamBiDir) = 0;
  if (ok) {
    ok = LoadStockPapers(d, &d->stock_papers, d->data_file) != 0;
    if (!ok)
      SetDefinitionLoadError(error, DefinitionLoadStatus::kOutOfMemory,
                             "the stock papers could not be read");
  }
  if (ok) d->magic = kDefinitionLoaded;
  ReleaseIniCache(true);
  return ok ? 1 : 0;
}

// ---- Accessors ----

const char* GetTemplateText(const PrinterDefinition* definition, int id) {
  // Answers an empty string, never null, so callers such as CheckGraphicData can look at the first
  // character straight away. The text lies inside the definition's pool and must not be freed or
  // used after the definition is cleared.
  if (!definition || id < kFirstCommandTemplate || id > kTemplateLast) return "";
  const ResolutionRecord& r = definition->resolution;
  std::int16_t offset = r.template_offsets[id];
  // An offset of 0 means the template is not given, so no template can start at the pool's first
  // byte. The upper test keeps a bad offset from pointing outside the pool.
  if (!r.template_pool || offset <= 0 || offset >= r.template_pool_size) return "";
  return r.template_pool + offset;
}

std::int32_t GetPrinterConstant(const PrinterDefinition* definition, int id) {
  if (!definition) return 0;
  // Not a stored constant: it is worked out from the memory-card slots and is 1 when some slot has
  // flag 16. It therefore follows later changes to the slot flags.
  if (id == kParamUseOverlay) return FindDefinitionSlotByFlags(definition, 16) >= 0 ? 1 : 0;
  if (id < kPrinterConstantFirst || id > kPrinterConstantLast) return 0;
  std::int32_t value = definition->resolution.printer_constants[id - kPrinterConstantFirst];
  // The build value can change the rotation but not bring it in: with a build text of "2", a
  // definition value of 1 becomes 2, while 0 stays 0. An empty build text leaves the definition's
  // value.
  if (id == kParamRotateOrient && value != 0) {
    const char* build = GetInstallDefine(109);
    if (build[0]) value = ParseDecimal(build);
  }
  return value;
}

int GetStringConstant(const PrinterDefinition* definition, char* buffer, int buffer_length,
                      int id) {
  if (!definition || !buffer || id < kStringConstantFirst || id > kStringConstantLast) return 0;
  const char* text = definition->resolution.string_constants[id - kStringConstantFirst];
  auto length = static_cast<int>(strnlen(text, kStringConstantSize));
  // An empty constant and one that does not fit both answer 0 and leave the buffer untouched;
  // nothing is cut. A text of 5 characters needs a buffer of at least 6.
  if (length == 0 || length >= buffer_length) return 0;
  std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
  return length;
}

std::int32_t GetTavoCapability(const PrinterDefinition* definition, int id) {
  if (!definition || id < kCapabilityFirst || id > kCapabilityLast) return 0;
  return definition->resolution.capabilities[id - kCapabilityFirst];
}

std::int32_t GetDefaultSetting(const PrinterDefinition* definition, int id) {
  // An id outside the range answers kUnsetValue, whereas a setting in range that the definition
  // does not give answers 0.
  if (!definition || id < kJobSettingFirst || id > kJobSettingLast) return kUnsetValue;
  return definition->resolution.default_settings[id - kJobSettingFirst];
}

const MemoryCardSlot* GetMemoryCardSlot(const PrinterDefinition* definition, int slot) {
  // Slots count from 0 here but from 1 in the definition, so slot 0 is the line MCSlot1. The
  // pointer leads into the definition and is valid only as long as it is.
  if (!definition || slot < 0 || slot >= kMemoryCardSlotCount) return nullptr;
  return &definition->memory_card_slots[slot];
}

int FindDefinitionSlotByFlags(const PrinterDefinition* definition, std::int32_t mask) {
  if (!definition) return -1;
  for (int i = 0; i < kMemoryCardSlotCount; ++i)
    if (definition->memory_card_slots[i].flags & mask) return i;
  return -1;
}

const BarcodeEntry* FindBarcodeById(const PrinterDefinition* definition, int barcode_id) {
  if (!definition || !definition->resolution.barcodes) return nullptr;
  // If an id appears twice in the list, the first entry is returned. The pointer leads into the
  // definition's array.
  for (int i = 0; i < definition->resolution.barcode_count; ++i)
    if (definition->resolution.barcodes[i].barcode_id == barcode_id)
      return &definition->resolution.barcodes[i];
  return nullptr;
}

// ---- Barcode list and comma-separated lines ----

int LoadBarcodeList(DefinitionSource source, const char* section, BarcodeEntry* entries,
                    int capacity, DefinitionLoadError* error) {
  std::int32_t count = GetDefinitionInt(section, "BarcodeNum", 0, source);
  if (count < 0) count = 0;
  // With no array the call only asks for the count, which is never negative; capacity is not
  // looked at.
  if (!entries) return count;
  if (count > capacity) {
    SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                           "[%s] BarcodeNum %d is more than the %d entries given", section, count,
                           capacity);
    return -1;
  }
  // The keys count from 0, so a BarcodeNum of 3 asks for Barcode0, Barcode1 and Barcode2. A gap or
  // an empty line fails the whole list instead of being skipped. Entries parsed before a failure
  // have already been written, so the caller must not use the array after -1.
  for (int i = 0; i < count; ++i) {
    char key[24];
    FormatIndexedName(key, "Barcode", i);
    char line[kBarcodeLineSize];
    bool cut = false;
    int length = ReadDefinitionText(section, key, line, sizeof line, source, &cut);
    if (length <= 0) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kMissingValue,
                             "[%s] BarcodeNum is %d but %s is missing", section, count, key);
      return -1;
    }
    if (cut) {
      SetDefinitionLoadError(error, DefinitionLoadStatus::kBadValue,
                             "[%s] %s is longer than %d characters", section, key,
                             kBarcodeLineSize - 1);
      return -1;
    }
    ParseBarcodeLine(line, &entries[i]);
  }
  return count;
}

// Takes one field and moves position past its comma. The line "a,b",c has 7 characters: the first
// call gives a,b and position 6, the second gives c and position 8, and a third finds 8 beyond the
// length and gives an empty field.
void NextCsvField(const char* line, char* field, std::size_t field_size, int* position) {
  if (field && field_size) field[0] = '\0';
  if (!line || !field || field_size == 0 || !position) return;
  std::size_t length = std::strlen(line);
  // A position equal to the length is still a field: after "a," it is 2, and the next call returns
  // the empty field behind the comma. Only a position beyond the length means the line is used up,
  // and it then stays where it is.
  if (*position < 0 || static_cast<std::size_t>(*position) > length) return;  // nothing left
  std::size_t i = static_cast<std::size_t>(*position);
  std::size_t out = 0;
  auto put = [&](char c) {
    // Characters that do not fit are dropped, but the scan goes on to the comma, so an overlong
    // field does not shift the ones after it. One place is kept for the terminator.
    if (out + 1 < field_size) field[out++] = c;
  };
  bool quoted = false;  // inside double quotes
  bool closed = false;  // after the closing quote: skip to the comma
  while (i < length) {
    char c = line[i];
    if (closed) {
      // Text between the closing quote and the comma is thrown away. A doubled quote is therefore
      // no escape: "a""b" gives just a.
      if (c == ',') break;
      ++i;
    } else if (quoted) {
      if (c == '"') {
        quoted = false;
        closed = true;
        ++i;
      } else if (c == '\\' && i + 1 < length) {
        // Inside quotes, a backslash before a quote yields the quote alone; before any other
        // character both are kept, so a path such as C:\temp comes through unchanged. Taking two
        // characters at once keeps an escaped quote from closing the field.
        if (line[i + 1] != '"') put(c);
        put(line[i + 1]);
        i += 2;
      } else {
        put(c);
        ++i;
      }
    } else if (c == ',') {
      break;
    } else if (c == '"') {
      out = 0;  // a quote discards what came before it
      quoted = true;
      ++i;
    } else {
      put(c);
      ++i;
    }
  }
  field[out] = '\0';
  // Past the comma; past the end (length + 1) when the line is used up.
  *position = static_cast<int>(i + 1);
}

std::int32_t NextCsvInt(const char* line, char* field, std::size_t field_size, int* position) {
  // The field buffer is only working space for the number, but it holds the field's text
  // afterwards. A used-up line leaves it empty, so a short line does not reuse the number before
  // it.
  NextCsvField(line, field, field_size, position);
  return ParseDecimal(field);
}

}  // namespace pella
