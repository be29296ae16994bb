// pellahost settings: writes a printer's settings to a driver settings file and reads such a
// file into a printer, as the user of the import/export page does, through the configuration
// library.
//
//   settings export --printer P FILE [--devmode DM]   the printer's data and card files, with
//                                                     the job settings of DM (a device mode a
//                                                     document sheet wrote) or else of the
//                                                     printer's default device mode
//   settings import --printer P FILE [--replace-cards]
//                                                     into the printer's data, its card files
//                                                     and its default device mode, all at once;
//                                                     says what the import refused or left
//                                                     out, and then exits with status 3.
//                                                     A card file of the printer's folder
//                                                     that exists with other contents (other
//                                                     printers may use it) is replaced only
//                                                     with --replace-cards.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/definitions/device_mode.h"
#include "host/config_library.h"
#include "host/host_commands.h"
#include "win/standin.h"

namespace pella::host {

namespace {

constexpr char kUsage[] =
    "usage: pellahost settings export --printer NAME FILE [--devmode FILE]\n"
    "       pellahost settings import --printer NAME FILE [--replace-cards]\n";

// The import's flag: card files that exist with other contents are replaced.
constexpr DWORD kReplaceCards = 1;

// The notes an import gives (bits), in words.
struct Note {
  unsigned bit;
  const char* text;
};
constexpr Note kNotes[] = {
    {1u << 0, "a file path outside the printer's folder was left out"},
    {1u << 1, "a value with a broken escape was left out"},
    {1u << 2, "a count beyond the limit was cut"},
    {1u << 3, "a custom command that has no room was left out"},
    {1u << 4, "a card whose name is not a plain file name was left out"},
    {1u << 5, "a custom command was stored in a file of the printer's folder"},
    {1u << 6, "a card or command file could not be written"},
};

// The library's status of an import that left out values it lists.
constexpr DWORD kPartialImport = 7;
// The exit status of such an import: a script tells it from a whole one (0) and from a failed
// one (1).
constexpr int kPartialExit = 3;

// The status words of the library's settings entry points.
const char* StatusText(DWORD status) {
  switch (status) {
    case 1:
      return "not a driver settings file";
    case 2:
      return "the settings belong to another kind of printer";
    case 3:
      return "the file cannot be written";
    case 4:
      return "the printer's definition does not load";
    case 5:
      return "the printer's settings cannot be stored; the printer keeps its old ones";
    case 6:
      return "the file is incomplete; nothing was imported";
    case kPartialImport:
      return "the import left out what is listed above; the rest was imported";
    default:
      return "failed";
  }
}

}  // namespace

int RunSettings(const std::vector<std::string>& args) {
  std::string verb, printer_name, file, devmode_path;
  bool bad = false, replace_cards = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool value = i + 1 < args.size();
    if (args[i] == "--printer" && value)
      printer_name = args[++i];
    else if (args[i] == "--replace-cards")
      replace_cards = true;
    else if (args[i] == "--devmode" && value)
      devmode_path = args[++i];
    else if (verb.empty())
      verb = args[i];
    else if (file.empty() && args[i].compare(0, 2, "--") != 0)
      file = args[i];
    else
      bad = true;
  }
  if (bad || (verb != "export" && verb != "import") || printer_name.empty() || file.empty() ||
      (verb == "import" && !devmode_path.empty()) || (verb == "export" && replace_cards)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::uint8_t> devmode;
  if (!devmode_path.empty()) {
    std::ifstream in(devmode_path, std::ios::binary);
    devmode.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (devmode.size() != static_cast<std::size_t>(kDriverDevModeSize) ||
        !DevModeFitsBuffer(devmode.data(), devmode.size()) || !IsDriverDevMode(devmode.data())) {
      std::fprintf(stderr, "pellahost: %s is not a device mode of this driver\n",
                   devmode_path.c_str());
      return 1;
    }
  }
  ConfigLibrary library;
  HANDLE printer = OpenPrinterWithLibrary(printer_name, PELLA_CONFIG_PATH, &library);
  if (!printer) return 1;
  std::string path = platform::ToWindowsPath(std::filesystem::absolute(file).string());
  DWORD notes = 0;
  std::vector<char> message(16384);
  DWORD status =
      verb == "export"
          ? library.export_settings(
                printer, devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()),
                path.c_str())
          : library.import_settings(printer, path.c_str(),
                                    replace_cards ? kReplaceCards : 0, &notes,
                                    message.data(), static_cast<DWORD>(message.size()));
  ClosePrinter(printer);
  // One line for each value refused, card kept or the cause of a refusal.
  for (const char* line = message.data(); *line;) {
    const char* end = std::strchr(line, '\n');
    const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    std::fprintf(stderr, "pellahost: %s: %.*s\n", file.c_str(), static_cast<int>(length), line);
    line += length + (end ? 1 : 0);
  }
  for (const Note& note : kNotes)
    if (notes & note.bit) std::fprintf(stderr, "pellahost: %s: %s\n", file.c_str(), note.text);
  if (status != 0) {
    std::fprintf(stderr, "pellahost: %s: %s\n", file.c_str(), StatusText(status));
    return status == kPartialImport ? kPartialExit : 1;
  }
  return 0;
}

}  // namespace pella::host
