// pellahost printer: installs, lists and removes printers of the stand-in spooler and reads and
// writes their per-printer data, so that a person can set up printers for the driver and see
// what the configuration library stored for them.
//
//   printer add NAME (--model MODEL | --data-file PATH) [--port PORT] [--settings FILE]
//               [--bidi]                   a data file names its model; with both they agree.
//                                          The new printer is initialised as the spooler does
//                                          it; with --settings its data file is a copy of the
//                                          driver settings file FILE (for --model's model),
//                                          which the initialisation imports as its defaults;
//                                          --bidi gives its port two-way support, so that
//                                          jobs carry records for the port's language monitor
//   printer list                           NAME <tab> MODEL <tab> PORT <tab> DATA FILE, where MODEL
//                                          is the model the driver uses (the data file's)
//   printer remove NAME
//   printer data NAME                      every value: KEY\NAME <tab> TYPE <tab> VALUE
//   printer data NAME KEY                  one value (KEY ends with the value's name)
//   printer data NAME KEY VALUE [--dword | --binary]
//                                          writes text (REG_SZ), a 32-bit number (REG_DWORD,
//                                          decimal or 0x hex) or bytes (REG_BINARY, hex digits)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "host/config_library.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "host/temporary_printer.h"
#include "win/profile.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {

namespace {

constexpr const char* kDefaultPort = "LPT1:";
constexpr INT kPrinterEventInitialize = 3;
// Where the spooler keeps the driver files of a printer; a compiled-in model's data file lives
// here under the model's name.
constexpr const char* kDriverFolder = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";

constexpr const char* kUsage =
    "usage: pellahost printer add NAME (--model MODEL | --data-file PATH) [--port PORT]\n"
    "                                  [--settings FILE] [--bidi]\n"
    "       pellahost printer list\n"
    "       pellahost printer remove NAME\n"
    "       pellahost printer data NAME [KEY [VALUE [--dword | --binary]]]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A failure of the spooler said in words; the store's own message when it has one.
int Report(DWORD status, const std::string& subject) {
  std::string why;
  switch (status) {
    case ERROR_INVALID_PRINTER_NAME:
      why = "no such printer, or not a valid printer name";
      break;
    case ERROR_PRINTER_ALREADY_EXISTS:
      why = "a printer of that name exists";
      break;
    case ERROR_FILE_NOT_FOUND:
      why = "no such value";
      break;
    case ERROR_ACCESS_DENIED:
      why = "the printer's data may not be written";
      break;
    case ERROR_INVALID_PARAMETER:
      why = "invalid key or value";
      break;
    default: {
      std::string message = platform::StoreErrorMessage();
      why = message.empty() ? "spooler error " + std::to_string(status) : message;
    }
  }
  std::fprintf(stderr, "pellahost: %s: %s\n", subject.c_str(), why.c_str());
  return 1;
}

// Splits options of the form "--name VALUE" and flags from the positional arguments.
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> flags;
};

bool ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& options,
                    const std::vector<std::string>& flags, Arguments* parsed) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool is_option = false, is_flag = false;
    for (const auto& o : options) is_option = is_option || arg == o;
    for (const auto& f : flags) is_flag = is_flag || arg == f;
    if (is_option) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "pellahost: %s needs a value\n", arg.c_str());
        return false;
      }
      parsed->options.emplace_back(arg, args[++i]);
    } else if (is_flag) {
      parsed->flags.push_back(arg);
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "pellahost: unknown option %s\n", arg.c_str());
      return false;
    } else {
      parsed->positional.push_back(arg);
    }
  }
  return true;
}

std::string Option(const Arguments& parsed, const std::string& name) {
  std::string value;
  for (const auto& [option, given] : parsed.options)
    if (option == name) value = given;
  return value;
}

bool HasFlag(const Arguments& parsed, const std::string& name) {
  for (const auto& flag : parsed.flags)
    if (flag == name) return true;
  return false;
}

// The driver folder's file name for a printer's own data file: its name with what a file name
// may not hold replaced, and a mark of the whole name so that two names never share a file.
std::string OwnDataFileName(const std::string& printer_name, const char* extension) {
  std::string name;
  std::uint32_t mark = 2166136261u;  // FNV-1a
  for (char c : printer_name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    if (name.size() < 32) name += plain ? c : '_';
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    mark = (mark ^ static_cast<std::uint8_t>(lower)) * 16777619u;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%08x", static_cast<unsigned>(mark));
  return name + digits + extension;
}

// Copies the settings file into the driver folder as the printer's data file, naming the model
// it builds on. The data file's Windows path, or empty with the reason written.
std::string PlaceSettingsFile(const std::string& settings, const std::string& printer_name,
                              const std::string& model) {
  std::string error;
  if (!CheckReadableFile(settings, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return std::string();
  }
  std::string source = platform::ToWindowsPath(std::filesystem::absolute(settings).string());
  char type[64] = {}, family[64] = {};
  GetPrivateProfileStringA("FileInfo", "Type", "", type, sizeof type, source.c_str());
  GetPrivateProfileStringA("FileInfo", "Printer Type", "", family, sizeof family, source.c_str());
  if (std::string(type) != "Driver Configuration File" || !family[0]) {
    std::fprintf(stderr,
                 "pellahost: %s is not a driver settings file that names its Printer Type\n",
                 settings.c_str());
    return std::string();
  }
  std::string target = std::string(kDriverFolder) + "\\" + OwnDataFileName(printer_name, ".drs");
  std::string native;
  std::error_code code;
  if (!platform::MapWindowsPath(target.c_str(), &native) ||
      !std::filesystem::copy_file(settings, native,
                                  std::filesystem::copy_options::overwrite_existing, code) ||
      !WritePrivateProfileStringA("FileInfo", "Base", model.c_str(), target.c_str())) {
    std::fprintf(stderr, "pellahost: cannot place the settings file in the driver folder\n");
    return std::string();
  }
  return target;
}

// Sends the new printer the spooler's initialisation event. With a settings file the printer
// must then have a default device mode: the import took place.
bool InitialisePrinter(const std::string& name, bool expect_settings) {
  ConfigLibrary library;
  std::string error;
  if (!library.Load(PELLA_CONFIG_PATH, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return false;
  }
  std::u16string wide = platform::Utf8ToWide(name);
  library.printer_event(wide.data(), kPrinterEventInitialize, 0, 0);
  if (!expect_settings) return true;
  HANDLE printer = nullptr;
  bool imported = false;
  if (OpenPrinterW(wide.c_str(), &printer, nullptr)) {
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<BYTE> info(needed + 1);
    imported = needed && GetPrinterW(printer, 8, info.data(), needed, &needed) &&
               reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode != nullptr;
    ClosePrinter(printer);
  }
  if (!imported)
    std::fprintf(stderr,
                 "pellahost: the settings file was not imported: it is for another kind of "
                 "printer\n");
  return imported;
}

int Add(const std::vector<std::string>& args) {
  Arguments parsed;
  if (!ParseArguments(args, {"--model", "--port", "--data-file", "--settings"}, {"--bidi"},
                      &parsed))
    return 2;
  std::string model = Option(parsed, "--model");
  std::string data_file = Option(parsed, "--data-file");
  std::string settings = Option(parsed, "--settings");
  // A data file names its model, so --model may be left out with one.
  if (parsed.positional.size() != 1 || (model.empty() && data_file.empty())) return Usage();
  if (!settings.empty() && (model.empty() || !data_file.empty())) {
    std::fprintf(stderr, "pellahost: --settings takes --model (the data file is the settings)\n");
    return 2;
  }
  std::string error;
  if (!CheckPrinterName(parsed.positional[0], &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  int index = model.empty() ? 0 : DefinitionIndexByName(model.c_str());
  if (!model.empty() && index == 0) {
    std::fprintf(stderr, "pellahost: no model named '%s' (see pellahost models)\n", model.c_str());
    return 1;
  }
  platform::PrinterSetup setup;
  setup.name = parsed.positional[0];
  setup.port = Option(parsed, "--port").empty() ? kDefaultPort : Option(parsed, "--port");
  if (HasFlag(parsed, "--bidi")) setup.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  setup.driver_path = platform::ToWindowsPath(PELLA_DRIVER_PATH);
  setup.config_file = platform::ToWindowsPath(PELLA_CONFIG_PATH);
  std::error_code code;
  if (!data_file.empty()) {
    // The data file is read as the driver will read it: it must name a compiled-in model, the
    // one --model names when both are given.
    if (!CheckReadableFile(data_file, &error)) {
      std::fprintf(stderr, "pellahost: %s\n", error.c_str());
      return 1;
    }
    std::filesystem::path path = std::filesystem::absolute(data_file, code);
    if (code || !std::filesystem::is_regular_file(path, code)) {
      std::fprintf(stderr, "pellahost: the data file %s is not a file\n", data_file.c_str());
      return 1;
    }
    setup.data_file = platform::ToWindowsPath(path.string());
    std::string reason;
    int named = DataFileModel(setup.data_file, &reason);
    if (named == 0) {
      std::fprintf(stderr, "pellahost: the data file %s names no compiled-in model: %s\n",
                   data_file.c_str(), reason.c_str());
      return 1;
    }
    if (index != 0 && named != index) {
      std::fprintf(stderr, "pellahost: the data file %s is for %s, not --model %s\n",
                   data_file.c_str(), ModelName(named).c_str(), model.c_str());
      return 1;
    }
    index = named;
    setup.driver_name = ModelName(index);
  } else {
    setup.driver_name = ModelName(index);
    // The folder exists so that files written beside the data file have a place.
    std::string native;
    if (platform::MapWindowsPath(kDriverFolder, &native)) {
      std::filesystem::create_directories(native, code);
      // As a driver's installation does, the English language resources go beside the data
      // file, where the configuration library looks for them.
      std::filesystem::copy_file(PELLA_ENGLISH_PACK, std::filesystem::path(native) / "QLXENG50.DLL",
                                 std::filesystem::copy_options::overwrite_existing, code);
    }
    setup.data_file = std::string(kDriverFolder) + "\\" + setup.driver_name + ".DAT";
    if (!settings.empty()) {
      setup.data_file = PlaceSettingsFile(settings, setup.name, setup.driver_name);
      if (setup.data_file.empty()) return 1;
    }
  }
  DWORD status = platform::InstallPrinter(setup);
  if (status != ERROR_SUCCESS) return Report(status, setup.name);
  if (!InitialisePrinter(setup.name, !settings.empty())) {
    platform::RemovePrinter(setup.name);
    return 1;
  }
  return 0;
}

// Each printer with the model the driver uses for it (what its data file names, the first model
// for a data file that names none), its port and its data file.
int List(const std::vector<std::string>& args) {
  if (!args.empty()) return Usage();
  std::vector<platform::PrinterSetup> printers;
  DWORD status = platform::ListPrinters(&printers);
  if (status != ERROR_SUCCESS) return Report(status, "printer list");
  for (const auto& p : printers) {
    std::string reason;
    std::string model = ModelName(std::max(1, DataFileModel(p.data_file, &reason)));
    std::printf("%s\t%s\t%s\t%s\n", p.name.c_str(), model.c_str(), p.port.c_str(),
                p.data_file.c_str());
  }
  return 0;
}

int Remove(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  DWORD status = platform::RemovePrinter(args[0]);
  return status == ERROR_SUCCESS ? 0 : Report(status, args[0]);
}

// ---- Values ----

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    default:
      return "type " + std::to_string(type);
  }
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A value as a person reads it: text, a signed number, or hex bytes.
std::string Render(DWORD type, const std::vector<std::uint8_t>& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return platform::WideToUtf8(text.c_str());
  }
  if (type == REG_DWORD && data.size() == 4) {
    std::uint32_t value =
        data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    return std::to_string(static_cast<std::int32_t>(value));
  }
  return Hex(data);
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits, two a byte; blanks between them are allowed.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>* bytes) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int high = Nibble(digits[i]), low = Nibble(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

int ListValues(const std::string& printer) {
  std::vector<platform::PrinterDataValue> values;
  DWORD status = platform::ListPrinterData(printer, &values);
  if (status != ERROR_SUCCESS) return Report(status, printer);
  for (const auto& v : values)
    std::printf("%s\\%s\t%s\t%s\n", v.key.c_str(), v.name.c_str(), TypeName(v.type).c_str(),
                Render(v.type, v.data).c_str());
  return 0;
}

int ReadValue(HANDLE printer, const std::u16string& key, const std::u16string& name,
              const std::string& path) {
  DWORD type = 0, needed = 0;
  DWORD status = GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
  std::vector<std::uint8_t> data(needed);
  if (status == ERROR_MORE_DATA)
    status =
        GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, data.data(), needed, &needed);
  if (status != ERROR_SUCCESS) return Report(status, path);
  std::printf("%s\n", Render(type, data).c_str());
  return 0;
}

int WriteValue(HANDLE printer, const std::u16string& key, const std::u16string& name,
               const std::string& path, const std::string& text, const Arguments& parsed) {
  DWORD type = REG_SZ;
  std::vector<std::uint8_t> data;
  if (HasFlag(parsed, "--dword") && HasFlag(parsed, "--binary")) return Usage();
  if (HasFlag(parsed, "--dword")) {
    std::int64_t value = 0;
    if (!ParseWholeNumber(text, INT32_MIN, UINT32_MAX, &value)) {
      std::fprintf(stderr,
                   "pellahost: '%s' is not a 32-bit number (decimal or 0x hex, no blanks)\n",
                   text.c_str());
      return 2;
    }
    type = REG_DWORD;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  } else if (HasFlag(parsed, "--binary")) {
    if (!ParseHex(text, &data)) {
      std::fprintf(stderr, "pellahost: '%s' is not a run of hex bytes\n", text.c_str());
      return 2;
    }
    type = REG_BINARY;
  } else {
    // Text with its terminating zero, as the driver's own settings are stored.
    std::u16string wide = platform::Utf8ToWide(text);
    for (std::size_t i = 0; i <= wide.size(); ++i) {
      char16_t unit = i < wide.size() ? wide[i] : u'\0';
      data.push_back(static_cast<std::uint8_t>(unit));
      data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
  }
  DWORD status = SetPrinterDataExW(printer, key.c_str(), name.c_str(), type, data.data(),
                                   static_cast<DWORD>(data.size()));
  return status == ERROR_SUCCESS ? 0 : Report(status, path);
}

int Data(const std::vector<std::string>& args) {
  Arguments parsed;
  if (!ParseArguments(args, {}, {"--dword", "--binary"}, &parsed)) return 2;
  const auto& positional = parsed.positional;
  if (positional.empty() || positional.size() > 3) return Usage();
  if (positional.size() < 3 && !parsed.flags.empty()) {
    std::fprintf(stderr, "pellahost: %s needs a VALUE to write\n", parsed.flags[0].c_str());
    return 2;
  }
  if (positional.size() == 1) return ListValues(positional[0]);
  const std::string& path = positional[1];
  std::size_t split = path.find_last_of('\\');
  if (split == std::string::npos || split == 0 || split + 1 == path.size()) {
    std::fprintf(stderr,
                 "pellahost: KEY is a key path ending in a value name, such as "
                 "PrinterDriverData\\Papers\\3\\Name\n");
    return 2;
  }
  std::u16string key = platform::Utf8ToWide(path.substr(0, split));
  std::u16string name = platform::Utf8ToWide(path.substr(split + 1));
  HANDLE printer = nullptr;
  if (!OpenPrinterW(platform::Utf8ToWide(positional[0]).c_str(), &printer, nullptr))
    return Report(GetLastError(), positional[0]);
  int result = positional.size() == 2 ? ReadValue(printer, key, name, path)
                                      : WriteValue(printer, key, name, path, positional[2], parsed);
  ClosePrinter(printer);
  return result;
}

}  // namespace

int RunPrinter(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  RemoveStaleTemporaryPrinters();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "add") return Add(rest);
  if (args[0] == "list") return List(rest);
  if (args[0] == "remove") return Remove(rest);
  if (args[0] == "data") return Data(rest);
  return Usage();
}

}  // namespace pella::host
