// Loading a whole PrinterDefinition from a compiled definition of the real size (about a
// thousand keys: every numbered value, 75 templates, barcodes, fonts, width and format tables,
// RFID types), as the driver does when a job starts, and freeing it again. A load must stay well
// under a millisecond. For comparison the same definition is loaded from INI text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "tools/defcompile/definition_compiler.h"
#include "win/standin.h"

namespace {

constexpr int kFonts = 30;
constexpr int kBarcodes = 70;
constexpr int kProportionalTables = 4;
constexpr int kFormatTables = 4;
constexpr int kRfidTypes = 12;
constexpr int kRfidFieldTypes = 3;

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The INI text of a definition shaped like a real model. No value begins with a double quote,
// which the INI reader would drop.
std::string DefinitionText() {
  std::string t = "[Version]\nVersion=8\n[Printer]\nName=Bench 300\nResolutions=1\n";
  t += "[Codepages]\n";
  for (int n = 0; n < 16; ++n) t += "CP" + std::to_string(n) + "=" + std::to_string(850 + n) + "\n";
  for (int k = 1; k <= kRfidTypes; ++k) {
    t += "[RFID" + std::to_string(k) + "]\nID=" + std::to_string(k) + "\nName=Tag " +
         std::to_string(k) + "\n";
    for (const char* key : {"Flags",
                            "BlockFlags",
                            "Blocks",
                            "ReservedBlocks",
                            "BlockSize",
                            "UseAntenna",
                            "ReservedBlocksStartPos",
                            "MaxRetryNumber",
                            "SetupFlags",
                            "SetupFlagsDefaultValues",
                            "MaxTagsToStop",
                            "DefTagsToStop",
                            "DefRetryNumber",
                            "ElementFormat",
                            "DefElementFormat",
                            "DefBlockFlag",
                            "SupportedDataFields",
                            "TagPictureID",
                            "CustomEpcTypeTable1",
                            "CustomEpcTypeTable2",
                            "ReadStoreFlags",
                            "UniqueIDValue",
                            "BlockLockStart1",
                            "BlockLockStop1",
                            "BlockLockStart2",
                            "BlockLockStop2",
                            "BlockLockStart3",
                            "BlockLockStop3"})
      t += std::string(key) + "=" + std::to_string(k + 3) + "\n";
  }
  for (int k = 1; k <= kRfidFieldTypes; ++k) {
    t += "[RFIDFIELDTYPE" + std::to_string(k) + "]\nFieldTypeID=" + std::to_string(k) +
         "\nFieldName=Field " + std::to_string(k) + "\n";
    for (const char* key : {"BlocksCount", "BlockSize", "ReadFieldDataType", "ReadDefFieldDataType",
                            "WriteFieldDataType", "WriteDefFieldDataType", "ReadSupport",
                            "OptionsFlags", "ReadStoreFieldDataType", "ReadStoreDefFieldDataType"})
      t += std::string(key) + "=2\n";
  }
  t += "[Export]\nCapabilities=1011\n";
  for (int i = 1; i <= 8; ++i)
    t += "Name" + std::to_string(i) + "=Export " + std::to_string(i) + "\nFlags" +
         std::to_string(i) + "=" + std::to_string(i) + "\n";
  t += "[TavoInfo]\n";
  for (int id = pella::kCapabilityFirst; id <= pella::kCapabilityLast; ++id)
    t += std::string(pella::ParameterName(id)) + "=" + std::to_string(id % 7) + "\n";
  t += "[ConstParams]\n";
  for (int id = pella::kPrinterConstantFirst; id <= pella::kPrinterConstantLast; ++id) {
    std::string value = std::to_string(id % 11);
    if (id == pella::kParamNumFonts) value = std::to_string(kFonts);
    if (id == pella::kParamNumFontsNoCP) value = std::to_string(kFonts);
    if (id == pella::kParamUseVector) value = "0";
    t += std::string(pella::ParameterName(id)) + "=" + value + "\n";
  }
  for (int id = pella::kStringConstantFirst; id <= pella::kStringConstantLast; ++id)
    t += std::string(pella::StringConstantName(id)) + "=1..30\n";
  t += "[Defaults]\n";
  for (int id = pella::kJobSettingFirst; id <= pella::kJobSettingLast; ++id)
    t += std::string(pella::ParameterName(id)) + "=" + std::to_string(id) + "\n";
  t += "[MemoryCards]\n";
  for (int n = 1; n <= 4; ++n) t += "MCSlot" + std::to_string(n) + "=Card,512,3,0,EPLBF,\n";
  t += "[Escapes]\n";
  for (int id = 1; id <= pella::kTemplateLast; ++id)
    t += std::string(pella::TemplateName(id)) + "=^FO{x},{y}^A{FontEsc}{xExp},{yExp}^FD{Data}^FS" +
         std::to_string(id) + "\n";
  t += "[Resolution0]\nBarcodes=Barcodes\n";
  for (int n = 0; n < kFonts; ++n)
    t += "Font" + std::to_string(n) + "=Face " + std::to_string(n) + ",4\n";
  t += "[Barcodes]\nBarcodeNum=" + std::to_string(kBarcodes) + "\n";
  for (int i = 0; i < kBarcodes; ++i)
    t += "Barcode" + std::to_string(i) + "=" + std::to_string(i % 70 + 1) + ",0,\"B" +
         std::to_string(i) + "\",1,2,3,4,5,6,7,101\n";
  for (int n = 0; n < kFonts; ++n)
    t += "[Face " + std::to_string(n) + "]\nfont=Family " + std::to_string(n) + ",Orig,^A" +
         std::to_string(n) +
         ",10,12,10,12,0,1,2,\"1..4\",\"1..4\",0,0,0,49,1,0,0,"
         "0,1000,-1,0,0,0\n";
  t += "[AnsiToOem]\nAnsiToOemNum=1\nAnsiToOem0=";
  for (int c = 33; c < 127; ++c) t += static_cast<char>(c);
  t += "\n[ProportTables]\nProportTableNum=" + std::to_string(kProportionalTables) +
       "\nProportTableRes=300\n";
  for (int n = 1; n <= kProportionalTables; ++n) {
    for (int row = 1; row <= 7; ++row) {
      t += "ProportTable" + std::to_string(n) + "_" + std::to_string(row) + "=";
      for (int c = 32 * row; c < 32 * row + 32; ++c) t += Hex4(c % 40 + n);
      t += "\n";
    }
  }
  t += "[UnicodeProportTables]\nUnicodeProportTableNum=1\n";
  for (int row = 1; row <= 31; ++row) {
    t += "UnicodeProportTable1_" + std::to_string(row) + "=";
    for (int c = 32 * (row - 1); c < 32 * row; ++c) t += Hex4(c % 50 + 1);
    t += "\n";
  }
  t += "[FormatTables]\nFormatTablesNum=" + std::to_string(kFormatTables) + "\n";
  for (int n = 0; n < kFormatTables; ++n)
    t += "Name" + std::to_string(n) + "=Format " + std::to_string(n) + "\nFormatTable" +
         std::to_string(n) + "=" + std::string(32, '0') + std::string(224, '1') + "\n";
  t += "[DatePictures]\nNumPictures=5\n";
  for (int i = 0; i < 5; ++i) t += "Picture" + std::to_string(i) + "=DD/MM/YYYY|%d/%m/%Y~\n";
  t += "[TimePictures]\nNumPictures=5\n";
  for (int i = 0; i < 5; ++i) t += "Picture" + std::to_string(i) + "=HH:MM|%H:%M~\n";
  return t;
}

// The definition compiled as the build compiles the models.
struct BenchDefinition {
  pella::defcompile::Layout layout;
  std::vector<pella::SectionIndex> sections;
  pella::CompiledDefinition entry{};
  pella::CompiledDefinition override_entry{};
  const pella::CompiledDefinition* table[2] = {};
  std::size_t keys = 0;
  std::string text_path;  // the same definition as an INI text file (Windows path)

  BenchDefinition() {
    std::string text = DefinitionText();
    pella::defcompile::Model model;
    model.name = "BENCH";
    std::string error;
    if (!pella::defcompile::ParseDefinitionText(text, "BENCH.ini", nullptr, &model, &error))
      std::fprintf(stderr, "definition_load: %s\n", error.c_str());
    layout = pella::defcompile::LayOut(model);
    for (std::size_t i = 0; i < layout.section_records.size(); i += 3)
      sections.push_back({layout.section_records[i], layout.section_records[i + 1],
                          layout.section_records[i + 2]});
    entry = {"BENCH", reinterpret_cast<const unsigned char*>(layout.pool.data()), sections.data(),
             static_cast<std::int32_t>(sections.size()), layout.key_offsets.data()};
    table[0] = &entry;
    table[1] = &override_entry;
    keys = layout.key_offsets.size() - 1;
    std::string native =
        (std::filesystem::temp_directory_path() / "pella-bench-model.ini").string();
    std::ofstream(native, std::ios::binary) << text;
    text_path = pella::platform::ToWindowsPath(native);
  }
};

BenchDefinition& Bench() {
  static BenchDefinition bench;
  return bench;
}

void LoadCompiled(benchmark::State& state, int full_load) {
  auto& bench = Bench();
  for (auto _ : state) {
    pella::DefinitionLoadError error{};
    pella::PrinterDefinition* definition = pella::LoadPrinterDefinition(
        nullptr, u"C:\\Printers\\BENCH.DAT", nullptr, full_load, &error);
    if (!definition) {
      state.SkipWithError(error.reason);
      break;
    }
    benchmark::DoNotOptimize(definition);
    pella::FreePrinterDefinition(definition);
  }
  state.counters["keys"] = static_cast<double>(bench.keys);
}

void LoadCompiledFull(benchmark::State& state) {
  LoadCompiled(state, 1);
}
BENCHMARK(LoadCompiledFull)->Unit(benchmark::kMicrosecond);

void LoadCompiledCountsOnly(benchmark::State& state) {
  LoadCompiled(state, 0);
}
BENCHMARK(LoadCompiledCountsOnly)->Unit(benchmark::kMicrosecond);

void LoadFromText(benchmark::State& state) {
  auto& bench = Bench();
  for (auto _ : state) {
    pella::DefinitionLoadError error{};
    pella::PrinterDefinition* definition =
        pella::LoadPrinterDefinitionFromText(nullptr, bench.text_path.c_str(), nullptr, 1, &error);
    if (!definition) {
      state.SkipWithError(error.reason);
      break;
    }
    pella::FreePrinterDefinition(definition);
  }
}
BENCHMARK(LoadFromText)->Unit(benchmark::kMillisecond);

void TemplateText(benchmark::State& state) {
  pella::PrinterDefinition* definition =
      pella::LoadPrinterDefinition(nullptr, u"C:\\BENCH.DAT", nullptr, 1, nullptr);
  int id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pella::GetTemplateText(definition, id));
    id = id % pella::kTemplateLast + 1;
  }
  pella::FreePrinterDefinition(definition);
}
BENCHMARK(TemplateText);

}  // namespace

namespace pella {
void LocalDefinitionTable(const CompiledDefinition* const** table, int* count) {
  *table = Bench().table;
  *count = 2;
}
// The graphics driver's build values.
const BuildDefine* LocalBuildDefines() {
  static const BuildDefine rows[] = {
      {100, "BRALIMOX"}, {101, "-1"},  {102, "1"},         {103, ""},     {104, ""},
      {109, ""},         {107, "340"}, {108, "QUINTARRO"}, {110, "vok"},  {111, "0"},
      {112, ""},         {113, "1"},   {114, ""},          {115, "2280"}, {0, nullptr}};
  return rows;
}
}  // namespace pella

BENCHMARK_MAIN();
