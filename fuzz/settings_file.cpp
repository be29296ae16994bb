// Fuzzes the import of a driver settings file, the input's bytes being the file: into a printer
// whose data folder is the scratch spooler's C:\Drivers. Whatever the file names, every file the
// import writes lies in that folder, every custom command it leaves is whole and any command
// file it names lies there too, and the device mode stays valid. The result is exported and
// imported again into a copy of the same start: both imports must give the same settings, so an
// export always writes back what an import read. The printer's data is rolled back after each
// input and the folder emptied.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/definitions/memory_cards.h"
#include "common/definitions/record_fields.h"
#include "config/sheets/secondary_pages.h"
#include "config/settings_file.h"
#include "fuzz/fuzz_devmode.h"
#include "fuzz/fuzz_printer.h"

namespace {

using namespace pella;
using namespace pella::config;
using namespace pella::fuzz;

constexpr char kDataFolder[] = "C:\\Drivers\\";

// The fuzz definition as the fuzz printer's, of the family 201.
const PrinterDefinition* PrinterOfFamily() {
  static PrinterDefinition* definition = [] {
    auto* d = new PrinterDefinition(*Definition());
    d->printer = FuzzPrinter();
    std::strcpy(d->data_file, "C:\\Drivers\\PLZ203.DAT");
    d->resolution.printer_constants[kParamAdvancedDlg - kPrinterConstantFirst] = 201;
    return d;
  }();
  return definition;
}

std::unique_ptr<UiData> FreshUiData() {
  auto ui = std::make_unique<UiData>();
  ui->magic = kUiDataMagic;
  ui->printer = FuzzPrinter();
  ui->definition = PrinterOfFamily();
  StockPaperListInit(&ui->stocks);
  BuildDefaultDevMode(ui->working_devmode, u"Fuzz Printer", ui->definition);
  return ui;
}

// The folder's files: each one whose name is not plain would break the rule.
std::string NativeFolder() {
  std::string native;
  platform::MapWindowsPath(kDataFolder, &native);
  return native;
}

void CheckCommands(const std::uint8_t* devmode) {
  for (int event = 0; event < kCustomCommandEvents; ++event) {
    for (int entry = 0; entry < 2; ++entry) {
      std::int16_t mode = LoadI16(devmode + CustomCommandModeOffset(event, entry));
      const auto* field =
          reinterpret_cast<const char*>(devmode + CustomCommandFieldOffset(event, entry));
      Check(mode >= kCommandNone && mode <= kCommandText);
      Check(std::memchr(field, '\0', kCustomCommandFieldSize) != nullptr);
      if (mode == kCommandFile)
        Check(std::strncmp(field, kDataFolder, sizeof kDataFolder - 1) == 0);
    }
  }
  Check(IsPrivateDevModeValid(devmode) != 0);
}

bool SameSettings(const std::uint8_t* a, const std::uint8_t* b) {
  for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
    if (GetDevModeSetting(a, id) != GetDevModeSetting(b, id)) return false;
  return std::memcmp(a + kPdmCustomCommands, b + kPdmCustomCommands, kPdmCustomCommandsSize) == 0 &&
         std::memcmp(a + kPdmCardNames, b + kPdmCardNames,
                     kDevModeCardSlots * kDevModeCardNameSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HANDLE printer = FuzzPrinter();
  Check(printer != nullptr);
  const std::string folder = NativeFolder();
  std::filesystem::create_directories(folder);
  const std::string input = WriteScratchFile("input.drs", data, size);
  const std::string path = platform::ToWindowsPath(input);
  const std::string again = std::string(kDataFolder) + "again.drs";
  const DWORD status = platform::RunInOneStoreTransaction(
      [&] {
        auto first = FreshUiData();
        SettingsImportReport report;
        SettingsResult result = ImportSettingsFile(first.get(), path.c_str(), size & 1, &report);
        if (result != SettingsResult::kDone) return;
        CheckCommands(first->working_devmode);
        Check(ExportSettingsFile(first.get(), again.c_str()) == SettingsResult::kDone);
        auto second = FreshUiData();
        Check(ImportSettingsFile(second.get(), again.c_str(), false, nullptr) ==
              SettingsResult::kDone);
        CheckCommands(second->working_devmode);
        Check(SameSettings(first->working_devmode, second->working_devmode));
        StockPaperListFree(&first->stocks);
        StockPaperListFree(&second->stocks);
      },
      false);
  Check(status == ERROR_SUCCESS);
  // Nothing but plain names in the folder; then it is emptied for the next input.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    Check(entry.is_regular_file());
    Check(IsPlainCardName(entry.path().filename().string().c_str()));
  }
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
