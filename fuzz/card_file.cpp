// Fuzzes the INI files beside a printer's data file with arbitrary bytes: the same input is the
// content file of a memory card (a named card's .MMF, or CUSTOM.MMC of a custom-font printer),
// a barcode-font file and a command-font settings file. Reading a card fills only the room the
// definition's tables have, and freeing the definition leaves nothing behind. Bit 0 of the input's
// length chooses the printer kind (custom fonts or memory-card slots), so that an input costs one
// kind's reads.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_reading.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "fuzz/fuzz_files.h"
#include "win/standin.h"

namespace {

constexpr int kRoom = 3;  // tables of each kind the definition has for the card

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The files the readers open, all links to the one file each input is written to.
constexpr const char* kReadAs[] = {"FUZZ.MMF", "CUSTOM.MMC", "fuzz.drs", "fuzz.BAR"};

// The scratch folder, also the stand-in's root (so no Glyphator folder exists), with its links.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::string& path = pella::fuzz::ScratchFolder();
    PlatformSetRoot(path.c_str());
    for (const char* name : kReadAs) ::symlink("input", (path + "/" + name).c_str());
    return path;
  }();
  return folder;
}

template <typename T>
T* Table(int count) {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * static_cast<std::size_t>(count)));
}

// A definition whose tables have kRoom free places after one of their own.
pella::PrinterDefinition* NewDefinition(const std::string& data_file, bool custom) {
  using namespace pella;
  auto* d = new (GlobalAlloc(GPTR, sizeof(PrinterDefinition))) PrinterDefinition{};
  std::snprintf(d->data_file, sizeof d->data_file, "%s", data_file.c_str());
  StringPoolInit(&d->recall_templates);
  d->resolution.printer_constants[kParamCustomFonts - kPrinterConstantFirst] = custom ? 1 : 0;
  d->proportional_table_count = d->unicode_table_count = d->format_table_count = 1 + kRoom;
  d->proportional_tables = Table<ProportionalWidthTable>(1 + kRoom);
  d->unicode_tables = Table<UnicodeWidthTable>(1 + kRoom);
  d->format_tables = Table<FormatTable>(1 + kRoom);
  d->resolution.fonts = Table<FontRecord>(1 + kRoom);
  d->resolution.font_capacity = 1 + kRoom;
  d->resolution.memory_card_graphics = Table<MemoryCardGraphic>(kRoom);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella;
  const std::string windows_folder = platform::ToWindowsPath(Folder()) + "\\";
  fuzz::WriteScratchFile("input", data, size);
  ReleaseIniCache(true);
  long globals = PlatformLiveGlobalBlocks();

  std::vector<std::uint8_t> devmode(kDriverDevModeSize, 0);
  const std::uint16_t header[] = {0x401, 0x400, kPublicDevModeSize, kPrivateDevModeSize};
  for (int i = 0; i < 4; ++i) {
    devmode[kDmSpecVersion + 2 * i] = static_cast<std::uint8_t>(header[i]);
    devmode[kDmSpecVersion + 2 * i + 1] = static_cast<std::uint8_t>(header[i] >> 8);
  }
  std::memcpy(devmode.data() + kPdmTag, "PRNP", 4);
  Check(SetDevModeCardName(devmode.data(), 1, "FUZZ") == 1);

  std::string data_file = windows_folder + "fuzz.dat";
  {
    const bool custom = size & 1;
    int formats = 0, fonts = 0, graphics = 0, unicode = 0;
    CountMemoryCardContents(devmode.data(), data_file.c_str(), &formats, &fonts, &graphics,
                            &unicode, custom);
    Check(formats >= 0 && formats <= kMaxCardItems && fonts >= 0 && fonts <= kMaxCardItems &&
          graphics >= 0 && graphics <= kMaxCardItems && unicode >= 0 && unicode <= kMaxCardItems);
    for (int full_load : {0, 1}) {
      PrinterDefinition* d = NewDefinition(data_file, custom);
      MemoryCardCounters counters{1, 1, 1, 0, 0, 1};
      LoadMemoryCardFile(d, full_load, devmode.data(), custom ? 0 : 1, &counters);
      Check(counters.formats <= d->format_table_count &&
            counters.width_tables <= d->proportional_table_count &&
            counters.unicode_tables <= d->unicode_table_count &&
            counters.font_slot <= d->resolution.font_capacity && counters.graphics <= kRoom &&
            counters.device_fonts >= 0);
      for (int i = 1; i < counters.font_slot; ++i) {
        const FontRecord& font = d->resolution.fonts[i];
        Check(font.family[39] == '\0' && font.original_face[39] == '\0');
        Check(font.width != 0 && font.height != 0 && font.y_expansion_count <= kExpansionListSize);
        Check(font.recall_template >= 0 && font.recall_template < d->recall_templates.used);
      }
      for (int i = 0; i < counters.graphics; ++i)
        Check(d->resolution.memory_card_graphics[i].recall_template[1023] == '\0');
      Check(d->default_font[79] == '\0' && d->inverse_on[79] == '\0');
      FreePrinterDefinition(d);
    }
  }

  // The same bytes as a barcode-font file and as a settings file with command fonts.
  std::vector<FontRecord> font_records(kRoom);
  std::vector<std::uint8_t> records40(kRoom * kBarcodeFontRecordSize);
  std::vector<std::uint8_t> records108(kRoom * kBarcodeFontStoredSize);
  std::vector<std::uint8_t> records528(kRoom * kCommandFontRecordSize);
  std::string bar_file = windows_folder + "fuzz.BAR";
  int counted =
      LoadBarcodeFontsFromFile(bar_file.c_str(), nullptr, nullptr, nullptr, 0, 1, nullptr);
  int taken = LoadBarcodeFontsFromFile(bar_file.c_str(), font_records.data(), records40.data(),
                                       records108.data(), kRoom, 1, nullptr);
  Check(taken >= 0 && taken <= kRoom && taken <= counted);
  for (int i = 0; i < taken; ++i) {
    std::int32_t kind = LoadLe32(records108.data() + i * kBarcodeFontStoredSize, kBarcodeFontKind);
    Check(kind >= 0 && kind < kBarcodeFontKinds && font_records[i].barcode_font_number == i);
  }
  std::string settings = windows_folder + "fuzz.drs";
  taken = LoadCommandFontsFromFile(settings.c_str(), font_records.data(), records528.data(), kRoom);
  Check(taken >= 0 && taken <= kRoom);
  for (int i = 0; i < taken; ++i) {
    const std::uint8_t* record = records528.data() + i * kCommandFontRecordSize;
    Check(std::memchr(record + kCommandFontPrefix, '\0', kCommandFontTextSize) &&
          std::memchr(record + kCommandFontSuffix, '\0', kCommandFontTextSize));
  }
  ReleaseIniCache(true);
  Check(PlatformLiveGlobalBlocks() == globals);
  return 0;
}
