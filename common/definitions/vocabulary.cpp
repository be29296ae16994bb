// The name tables of the numbered parameters, command templates, barcodes, override-file
// sections and languages, and the lookups between names and numbers.
#include "common/definitions/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/util/text.h"

namespace pella {

#define PELLA_NAME_ROW(id, name) {id, #name},

const ParameterNameRow ParameterNameTable[kParameterNameRows] = {
    PELLA_ELEMENT_PARAMETERS(PELLA_NAME_ROW)  //
    PELLA_PRINTER_CONSTANTS(PELLA_NAME_ROW)   //
    PELLA_JOB_SETTINGS(PELLA_NAME_ROW)        //
    PELLA_JOB_COUNTERS(PELLA_NAME_ROW)        //
    {-1, ""},
};

const ParameterNameRow CapabilityNameTable[kCapabilityNameRows] = {
    PELLA_CAPABILITIES(PELLA_NAME_ROW)  //
    {-1, ""},
};

const ParameterNameRow StringConstantNameTable[kStringConstantNameRows] = {
    PELLA_STRING_CONSTANTS(PELLA_NAME_ROW)  //
    {kElementDataParameter, "Data"},
    {-1, ""},
};

const TemplateNameRow TemplateNameTable[kTemplateCount] = {
    PELLA_COMMAND_TEMPLATES(PELLA_NAME_ROW)  //
};

#undef PELLA_NAME_ROW

// Searched in this order: POSTNET62 (69) stands after POSTNET52, POSTNET6210 (16) after
// USPSONECODE, and a name search must meet them there.
const NamedIdRow BarcodeNameTable[kBarcodeNameRows] = {
    {1, "EAN13"},         {2, "EAN8"},          {3, "UPC_A"},         {4, "UPC_E"},
    {5, "I2OF5"},         {6, "CODE39"},        {7, "CODE128A"},      {8, "CODE128B"},
    {9, "CODE128C"},      {10, "CODABAR"},      {11, "CODE128"},      {12, "UCC128"},
    {13, "POSTNET32"},    {14, "POSTNET37"},    {15, "POSTNET52"},    {69, "POSTNET62"},
    {17, "BOOKLAND"},     {18, "DISTRIBUTION"}, {19, "CODE93"},       {20, "NG_EAN13"},
    {21, "NG_EAN8"},      {22, "PDF417"},       {23, "BC412"},        {24, "DATAMATRIX"},
    {25, "MAXICODE"},     {26, "EAN128"},       {27, "AZTEC"},        {28, "QR"},
    {29, "SSCC"},         {30, "MSI"},          {31, "CBLOCK_F"},     {32, "PHARMACODE"},
    {33, "EXTCODE39"},    {34, "EAN14"},        {35, "KIX"},          {36, "ITF14"},
    {37, "2DPHARMACODE"}, {38, "CODE32"},       {39, "EAN13_2"},      {40, "EAN13_5"},
    {41, "EAN8_2"},       {42, "EAN8_5"},       {43, "UPC_A_2"},      {44, "UPC_A_5"},
    {45, "UPC_E_2"},      {46, "UPC_E_5"},      {47, "ITF16"},        {48, "MICROPDF"},
    {49, "RSS"},          {50, "BOOKLAND_5"},   {51, "BOOKLAND_2"},   {52, "CODE39TO"},
    {53, "DMATRIXCOLOR"}, {54, "PLESSY"},       {55, "ANKER"},        {56, "MQR"},
    {57, "USD_5"},        {58, "LEB"},          {59, "RM4SCC"},       {60, "UPCCASE"},
    {61, "DUN14"},        {62, "IG"},           {63, "UPC_E1"},       {64, "ROYAL"},
    {65, "PLANET"},       {66, "SSCC18"},       {67, "C128PHARMACY"}, {68, "USPSONECODE"},
    {16, "POSTNET6210"},  {70, "IMB"},          {0, nullptr},
};

const NamedIdRow OverrideSectionTable[kOverrideSectionRows] = {
    // Section names with their types; a section header selects the first name it prefixes.
    {kSectionFileInfo, "FileInfo"},
    {kSectionConstParams, "ConstParams"},
    {kSectionDefaults, "Defaults"},
    {kSectionTavoInfo, "TavoInfo"},
    {kSectionMemoryCards, "MemoryCards"},
    {kSectionEscapes, "Escapes"},
    {kSectionToolInfo, "ToolInfo"},
    {kSectionBarcodes, "Barcodes"},
    {kSectionFonts, "Fonts"},
    {kSectionAbout, "About"},
    // Override items: memory-card slot names, font and graphic plug-ins, sizes and types.
    {700, "MemName1"},
    {701, "MemName2"},
    {702, "MemName3"},
    {703, "MemName4"},
    {704, "FontPlugin1"},
    {705, "FontPlugin2"},
    {706, "FontPlugin3"},
    {707, "FontPlugin4"},
    {708, "GraphPlugin1"},
    {709, "GraphPlugin2"},
    {710, "GraphPlugin3"},
    {711, "GraphPlugin4"},
    {712, "MemSize1"},
    {713, "MemSize2"},
    {714, "MemSize3"},
    {715, "MemSize4"},
    {716, "MemType1"},
    {717, "MemType2"},
    {718, "MemType3"},
    {719, "MemType4"},
    {-1, nullptr},
};

const NamedIdRow AboutKeyTable[kAboutKeyRows] = {
    {kAboutKeyLogo, "Logo"}, {751, "Text1"}, {752, "Text2"},        {753, "Text3"},
    {754, "Text4"},          {755, "Text5"}, {kAboutKeyUrl, "URL"}, {-1, nullptr},
};

const LanguageRow LanguageIdTable[kLanguageCount] = {
    {1033, "ENG"}, {1060, "SLO"}, {1050, "CRO"}, {1031, "GER"}, {1030, "DAN"}, {1036, "FRA"},
    {1034, "ESP"}, {1040, "ITA"}, {1035, "FIN"}, {1043, "DUT"}, {1046, "POR"}, {1029, "CHE"},
    {1045, "POL"}, {1038, "HUN"}, {1049, "RUS"}, {1032, "GRE"}, {1055, "TUR"}, {1053, "SWE"},
};

namespace {

// The rows of a table ended by id -1 ordered by id, for a binary search: a definition load names
// several hundred parameters, and a walk through the table for each was most of its time.
class IdIndex {
 public:
  explicit IdIndex(const ParameterNameRow* table) {
    const ParameterNameRow* row = table;
    for (; row->id != -1; ++row) {
      if (row == table || row->id < first_) first_ = row->id;
      if (row == table || row->id > last_) last_ = row->id;
    }
    if (row == table) return;
    names_.assign(static_cast<std::size_t>(last_ - first_) + 1, nullptr);
    // Of rows sharing an id the first in the table is kept, as a walk finds it.
    for (row = table; row->id != -1; ++row) {
      const char*& name = names_[static_cast<std::size_t>(row->id - first_)];
      if (!name) name = row->name;
    }
  }
  // Name of the first row with the id; null when there is none.
  const char* Name(std::int32_t id) const {
    if (names_.empty() || id < first_ || id > last_) return nullptr;
    return names_[static_cast<std::size_t>(id - first_)];
  }

 private:
  // Ids are small numbers: a name for each id of the range, found by indexing.
  std::int32_t first_ = 0;
  std::int32_t last_ = 0;
  std::vector<const char*> names_;
};

// Id of the row with exactly that name in a table ended by id -1; -1 when there is none.
std::int32_t IdOfName(const ParameterNameRow* table, const char* name) {
  for (; table->id != -1; ++table)
    if (std::strcmp(table->name, name) == 0) return table->id;
  return -1;
}

// Digits needed for the largest remainder of a division by the divisor: 1 for 10, 2 for 100.
int FractionDigits(std::uint32_t divisor) {
  int digits = 1;
  for (std::uint32_t largest = divisor - 1; largest >= 10; largest /= 10) ++digits;
  return digits;
}

// Copies the text into the buffer as far as it fits (with a NUL) and returns its whole length.
int PutLabel(std::string_view text, char* buffer, std::size_t capacity) {
  std::size_t length = text.size();
  if (buffer && capacity > 0) {
    std::size_t copied = length < capacity ? length : capacity - 1;
    if (copied > 0) std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  return static_cast<int>(length);
}

}  // namespace

const char* ParameterName(std::int32_t id) {
  static const IdIndex parameters(ParameterNameTable);
  static const IdIndex capabilities(CapabilityNameTable);
  const char* name = parameters.Name(id);
  if (!name) name = capabilities.Name(id);
  return name ? name : kUnknownName;
}

std::int32_t ParameterIdByName(const char* name) {
  if (!name) return -1;
  std::int32_t id = IdOfName(ParameterNameTable, name);
  return id != -1 ? id : IdOfName(CapabilityNameTable, name);
}

const char* StringConstantName(std::int32_t id) {
  static const IdIndex constants(StringConstantNameTable);
  const char* name = constants.Name(id);
  return name ? name : kUnknownName;
}

std::int32_t StringConstantIdByName(const char* name) {
  return name ? IdOfName(StringConstantNameTable, name) : -1;
}

const char* TemplateName(std::int32_t id) {
  if (id < kTemplateFirst || id > kTemplateLast) return kUnknownName;
  return TemplateNameTable[id - kTemplateFirst].name;
}

std::int32_t TemplateIdByName(const char* name) {
  if (!name) return kTemplateError;
  for (const TemplateNameRow& row : TemplateNameTable)
    if (std::strcmp(row.name, name) == 0) return row.id;
  return kTemplateError;
}

std::int32_t BarcodeIdByName(const char* name) {
  if (!name) return -1;
  for (const NamedIdRow* row = BarcodeNameTable; row->id != 0; ++row)
    if (std::strcmp(row->name, name) == 0) return row->id;
  return -1;
}

int FormatChoiceLabel(int index, std::int32_t divisor, const std::int32_t* values,
                      const char* labels, char* buffer, std::size_t capacity) {
  std::int32_t value = values[index];
  switch (value) {
    case kChoiceMax:
      return PutLabel("Max", buffer, capacity);
    case kChoiceWaxResin:
      return PutLabel("WAX/Resin", buffer, capacity);
    case kChoiceResin:
      return PutLabel("Resin", buffer, capacity);
    case kChoiceWax:
      return PutLabel("WAX", buffer, capacity);
    case kChoiceDefault:
      return PutLabel("Default", buffer, capacity);
    default:
      break;
  }
  if (labels && GetListField(labels, nullptr, 0, 0) >= 2) {
    std::string_view field = ListFieldView(labels, index + 1);
    return PutLabel(field, buffer, capacity);
  }
  // Numbers: at most a sign, ten integer digits, a point and ten fraction digits.
  char text[32];
  if (divisor != 0) {
    // Sign and magnitude in unsigned arithmetic, so -105 / 100 reads "-1.05" and no value
    // overflows.
    auto magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    auto unsigned_divisor = divisor < 0 ? 0u - static_cast<std::uint32_t>(divisor)
                                        : static_cast<std::uint32_t>(divisor);
    std::uint32_t whole = magnitude / unsigned_divisor;
    std::uint32_t remainder = magnitude % unsigned_divisor;
    bool negative = (value < 0) != (divisor < 0) && magnitude != 0;
    int length = 0;
    if (negative) text[length++] = '-';
    length += FormatText(text + length, sizeof text - length, "%u", whole);
    if (remainder != 0) {
      text[length++] = '.';
      length += FormatDecimalPadded(static_cast<std::int32_t>(remainder), text + length,
                                    FractionDigits(unsigned_divisor));
    }
  } else {
    FormatText(text, sizeof text, "%d", value);
  }
  return PutLabel(text, buffer, capacity);
}

}  // namespace pella
