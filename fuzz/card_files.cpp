// Fuzzes what the configuration library stores for the driver to read: a command font's 528-byte
// record of any bytes written as a [COMMAND_FONT0] section and read back by the driver's reader,
// which must give the same numbers and, for a text or template prefix or suffix, the same bytes;
// and a card name of any bytes, which the card-name rule, the device mode's card field and the
// card list must all take or refuse alike, a taken name resolving to a file in one of the two
// card folders. The input: the record (528 bytes, zero-padded), then the card name up to the
// first zero byte, the rest the card file's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "config/settings_file.h"
#include "config/tools/memory_card_page.h"
#include "fuzz/fuzz_files.h"
#include "win/standin.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The scratch folder is also the stand-in's root; the data file lies in its folder "data".
const std::string& DataFile() {
  static const std::string data_file = [] {
    const std::string& path = pella::fuzz::ScratchFolder();
    PlatformSetRoot(path.c_str());
    std::string native;
    Check(pella::platform::MapWindowsPath("C:\\data", &native));
    std::filesystem::create_directories(native);
    return std::string("C:\\data\\P.DAT");
  }();
  return data_file;
}

std::string Native(const std::string& windows_path) {
  std::string native;
  pella::platform::MapWindowsPath(windows_path.c_str(), &native);
  return native;
}

void RoundTripCommandFont(const std::uint8_t* record) {
  using namespace pella;
  // The section as a settings file's export writes it, into the file the driver reads.
  const config::StoredFont stored{"Fuzz font",
                                  std::vector<std::uint8_t>(record, record + kCommandFontRecordSize)};
  const std::string text = config::CommandFontSectionsText({stored});
  const std::string drs = "C:\\data\\P.drs";
  ReleaseIniCache(true);
  FILE* out = std::fopen(Native(drs).c_str(), "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) std::fclose(out);
  ReleaseIniCache(true);
  std::vector<std::uint8_t> read(kCommandFontRecordSize);
  FontRecord font{};
  const int count = LoadCommandFontsFromFile(drs.c_str(), &font, read.data(), 1);
  ReleaseIniCache(true);
  if (written) {
    Check(count == 1);
    for (int offset : {kCommandFontJoinMode, kCommandFontLocation, kCommandFontPrefixType,
                       kCommandFontSuffixType})
      Check(std::memcmp(read.data() + offset, record + offset, 4) == 0);
    for (int field : {kCommandFontPrefix, kCommandFontSuffix}) {
      std::int32_t type;
      std::memcpy(
          &type,
          record + (field == kCommandFontPrefix ? kCommandFontPrefixType : kCommandFontSuffixType),
          sizeof type);
      if (type == kCommandTextNone || type == kCommandTextFile) continue;
      const std::string sent(
          reinterpret_cast<const char*>(record + field),
          strnlen(reinterpret_cast<const char*>(record + field), kCommandFontTextSize - 1));
      Check(sent == reinterpret_cast<const char*>(read.data() + field));
    }
  }
}

void CheckCardName(const std::string& name, const std::string& card_text) {
  using namespace pella;
  const bool plain = IsPlainCardName(name.c_str());
  char path[kCardPathSize] = {};
  const bool resolved =
      ResolveCardFilePath(DataFile().c_str(), name.c_str(), path, sizeof path) == 1;
  Check(resolved == plain);
  if (resolved) {
    const std::string text = path;
    Check(text.rfind("C:\\data\\", 0) == 0 || text.rfind("C:\\ProgramData\\Glyphator\\", 0) == 0);
    Check(text.find("\\..\\") == std::string::npos && text.find('/') == std::string::npos);
    Check(text.find('\\', text.find_last_of('\\') + 1) == std::string::npos);
  }
  // A device mode of the driver's layout: its sizes, versions and private signature.
  std::vector<std::uint8_t> devmode(kDriverDevModeSize);
  for (auto [offset, value] : {std::pair{64, 0x401}, {66, 0x400}, {68, 220}, {70, 1489}}) {
    devmode[offset] = static_cast<std::uint8_t>(value);
    devmode[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  std::memcpy(&devmode[220], "PRNP", 4);
  const bool stored = SetDevModeCardName(devmode.data(), 0, name.c_str()) != 0;
  if (!name.empty() && name.size() < kDevModeCardNameSize) Check(stored == plain);
  // A plain name is listed as a card once its file is written, and its list name resolves to it.
  if (plain && name.find('*') == std::string::npos && name.find('?') == std::string::npos) {
    const std::string file = Native("C:\\data\\" + name + ".MMF");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return;
    std::fwrite(card_text.data(), 1, card_text.size(), out);
    std::fclose(out);
    for (const std::string& listed : config::ListCardNames(DataFile().c_str())) {
      char listed_path[kCardPathSize] = {};
      Check(ResolveCardFilePath(DataFile().c_str(), listed.c_str(), listed_path,
                                sizeof listed_path) == 1);
    }
    std::remove(file.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DataFile();
  std::uint8_t record[pella::kCommandFontRecordSize] = {};
  std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  RoundTripCommandFont(record);
  if (size <= sizeof record) return 0;
  const char* rest = reinterpret_cast<const char*>(data + sizeof record);
  const std::size_t rest_size = size - sizeof record;
  const std::size_t name_size = strnlen(rest, rest_size);
  const std::string name(rest, name_size);
  const std::string card_text =
      name_size < rest_size ? std::string(rest + name_size + 1, rest_size - name_size - 1) : "";
  CheckCardName(name, card_text);
  return 0;
}
