// pellahost config: asks the configuration library what the spooler asks it, without a window.
//
//   config caps --printer P WHAT [--devmode FILE]
//        DrvDeviceCapabilities: WHAT is a DC_ name without its prefix (papers, papersize,
//        papernames, minextent, maxextent, enumresolutions, copies, ...) or its number. Prints
//        the answer, then what the output holds, one item a line.
//   config convert --printer P --mode convert|convert351|default --out FILE [--in FILE]
//                  [--size N]
//        DrvConvertDevMode with an output of N bytes (1709 unless given; with convert the
//        output starts as the printer's default device mode). Prints the result and the byte
//        count, and the last error of a failure; writes the output's bytes on success.
//   config check --printer P --devmode FILE [--error-chars N]
//        DevQueryPrintEx: "may print", or "refused: MESSAGE"; exit status 0 or 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/record_fields.h"
#include "host/config_library.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/spooler.h"
#include "win/standin.h"

namespace pella::host {

namespace {

constexpr char kUsage[] =
    "usage: pellahost config caps --printer P WHAT [--devmode FILE]\n"
    "       pellahost config convert --printer P --mode convert|convert351|default --out FILE\n"
    "                                [--in FILE] [--size N]\n"
    "       pellahost config check --printer P --devmode FILE [--error-chars N]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

struct CapabilityName {
  const char* name;
  WORD index;
};
constexpr CapabilityName kCapabilities[] = {
    {"fields", DC_FIELDS},
    {"papers", DC_PAPERS},
    {"papersize", DC_PAPERSIZE},
    {"minextent", DC_MINEXTENT},
    {"maxextent", DC_MAXEXTENT},
    {"bins", DC_BINS},
    {"duplex", DC_DUPLEX},
    {"size", DC_SIZE},
    {"extra", DC_EXTRA},
    {"version", DC_VERSION},
    {"driver", DC_DRIVER},
    {"binnames", DC_BINNAMES},
    {"enumresolutions", DC_ENUMRESOLUTIONS},
    {"filedependencies", DC_FILEDEPENDENCIES},
    {"truetype", DC_TRUETYPE},
    {"papernames", DC_PAPERNAMES},
    {"orientation", DC_ORIENTATION},
    {"copies", DC_COPIES},
    {"binadjust", DC_BINADJUST},
    {"emfcompliant", DC_EMF_COMPLIANT},
    {"mediaready", DC_MEDIAREADY},
};

struct Parsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

bool Parse(const std::vector<std::string>& args, Parsed* parsed) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return false;
      parsed->options[args[i]] = args[i + 1];
      ++i;
    } else {
      parsed->positional.push_back(args[i]);
    }
  }
  return true;
}

std::string Option(const Parsed& parsed, const char* name) {
  auto it = parsed.options.find(name);
  return it == parsed.options.end() ? "" : it->second;
}

// A device mode read from a file: it must hold the size it declares.
bool ReadDevMode(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "pellahost: cannot read %s\n", path.c_str());
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!DevModeFitsBuffer(bytes->data(), bytes->size())) {
    std::fprintf(stderr, "pellahost: %s is shorter than the device mode it declares\n",
                 path.c_str());
    return false;
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  if (!file) std::fprintf(stderr, "pellahost: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

std::string Narrow(const WCHAR* text, std::size_t most) {
  std::u16string wide;
  for (std::size_t i = 0; i < most && text[i]; ++i) wide += text[i];
  return platform::WideToUtf8(wide.c_str());
}

// The printer named by --printer, open for the command.
class OpenedPrinter {
 public:
  bool Open(const std::string& name) {
    name_ = platform::Utf8ToWide(name);
    if (OpenPrinterW(name_.c_str(), &handle_, nullptr)) return true;
    std::fprintf(stderr, "pellahost: no printer named '%s'\n", name.c_str());
    return false;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  HANDLE handle() const { return handle_; }
  LPWSTR wide_name() { return name_.data(); }

 private:
  std::u16string name_;
  HANDLE handle_ = nullptr;
};

// Prints the items a capability's output holds.
void PrintItems(WORD index, const std::vector<std::uint8_t>& output, DWORD count) {
  auto word = [&](std::size_t i) { return LoadU16(output.data() + 2 * i); };
  auto dword = [&](std::size_t i) { return LoadI32(output.data() + 4 * i); };
  const auto* wide = reinterpret_cast<const WCHAR*>(output.data());
  for (DWORD i = 0; i < count; ++i) {
    switch (index) {
      case DC_PAPERS:
      case DC_BINS:
        std::printf("%u\n", word(i));
        break;
      case DC_PAPERSIZE:
        std::printf("%d x %d\n", dword(2 * i), dword(2 * i + 1));
        break;
      case DC_PAPERNAMES:
      case DC_MEDIAREADY:
        std::printf("%s\n", Narrow(wide + i * kPaperNameChars, kPaperNameChars).c_str());
        break;
      case DC_BINNAMES:
        std::printf("%s\n", Narrow(wide + i * kBinNameChars, kBinNameChars).c_str());
        break;
      case DC_ENUMRESOLUTIONS:
        std::printf("%d x %d\n", dword(2 * i), dword(2 * i + 1));
        break;
      default:
        return;
    }
  }
}

int RunCaps(ConfigLibrary& library, OpenedPrinter& printer, const Parsed& parsed) {
  if (parsed.positional.size() != 2) return Usage();
  const std::string& what = parsed.positional[1];
  WORD index = 0;
  for (const CapabilityName& row : kCapabilities)
    if (what == row.name) index = row.index;
  std::int64_t number = 0;
  if (!index && ParseWholeNumber(what, 0, 0xFFFF, &number)) index = static_cast<WORD>(number);
  if (!index) {
    std::fprintf(stderr, "pellahost: no capability named '%s'\n", what.c_str());
    return 2;
  }
  std::vector<std::uint8_t> devmode;
  std::string devmode_path = Option(parsed, "--devmode");
  if (!devmode_path.empty() && !ReadDevMode(devmode_path, &devmode)) return 1;
  const auto* caller =
      devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());
  // As applications do: the count first, then an output of that many items.
  DWORD count = library.device_capabilities(printer.handle(), nullptr, index, nullptr, caller);
  if (count == GDI_ERROR) {
    std::printf("-1\n");
    return 1;
  }
  // The answer counts items only for the lists; the others write at most one point.
  constexpr std::size_t kLargestItem = 2 * kPaperNameChars;
  constexpr std::size_t kPointBytes = 8;
  static const WORD kLists[] = {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES,      DC_MEDIAREADY,
                                DC_BINS,   DC_BINNAMES,  DC_ENUMRESOLUTIONS, DC_FILEDEPENDENCIES};
  bool list = std::find(std::begin(kLists), std::end(kLists), index) != std::end(kLists);
  std::size_t items = list ? std::min<std::size_t>(count, 0xFFFF) + 1 : 1;
  std::vector<std::uint8_t> output(items * kLargestItem + kPointBytes);
  DWORD answer =
      library.device_capabilities(printer.handle(), nullptr, index, output.data(), caller);
  std::printf("%d\n", static_cast<std::int32_t>(answer));
  if (index == DC_MINEXTENT || index == DC_MAXEXTENT)
    std::printf("%d x %d\n", LoadI32(output.data()), LoadI32(output.data() + 4));
  else
    PrintItems(index, output, answer);
  return 0;
}

int RunConvert(ConfigLibrary& library, OpenedPrinter& printer, const Parsed& parsed) {
  static const std::map<std::string, DWORD> kModes = {
      {"convert", CDM_CONVERT}, {"convert351", CDM_CONVERT351}, {"default", CDM_DRIVER_DEFAULT}};
  auto mode = kModes.find(Option(parsed, "--mode"));
  std::string out_path = Option(parsed, "--out");
  if (parsed.positional.size() != 1 || mode == kModes.end() || out_path.empty()) return Usage();
  std::int64_t size = kDriverDevModeSize;
  if (!Option(parsed, "--size").empty() &&
      !ParseWholeNumber(Option(parsed, "--size"), 0, 1 << 20, &size)) {
    std::fprintf(stderr, "pellahost: --size takes a byte count\n");
    return 2;
  }
  std::vector<std::uint8_t> input;
  std::string in_path = Option(parsed, "--in");
  if (!in_path.empty() && !ReadDevMode(in_path, &input)) return 1;
  std::vector<std::uint8_t> output(static_cast<std::size_t>(size));
  if (mode->second == CDM_CONVERT) {
    // The output's header says what it holds: the printer's own default device mode.
    std::vector<std::uint8_t> fresh(kDriverDevModeSize);
    LONG fresh_count = kDriverDevModeSize;
    library.convert_dev_mode(printer.wide_name(), nullptr,
                             reinterpret_cast<DEVMODEW*>(fresh.data()), &fresh_count,
                             CDM_DRIVER_DEFAULT);
    if (!output.empty())
      std::memcpy(output.data(), fresh.data(), std::min(output.size(), fresh.size()));
  }
  LONG count = static_cast<LONG>(size);
  SetLastError(ERROR_SUCCESS);
  BOOL result = library.convert_dev_mode(
      printer.wide_name(),
      input.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(input.data()),
      output.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(output.data()), &count, mode->second);
  DWORD error = GetLastError();
  std::printf("result %s\ncount %d\n", result ? "TRUE" : "FALSE", count);
  if (!result) {
    std::printf("error %u\n", error);  // the last error means something only on failure
    return 1;
  }
  return WriteBytes(out_path, output.data(), std::min<std::size_t>(output.size(), count)) ? 0 : 1;
}

int RunCheck(ConfigLibrary& library, OpenedPrinter& printer, const Parsed& parsed) {
  std::string devmode_path = Option(parsed, "--devmode");
  if (parsed.positional.size() != 1 || devmode_path.empty()) return Usage();
  std::int64_t chars = 256;
  if (!Option(parsed, "--error-chars").empty() &&
      !ParseWholeNumber(Option(parsed, "--error-chars"), 0, 4096, &chars)) {
    std::fprintf(stderr, "pellahost: --error-chars takes a number\n");
    return 2;
  }
  std::vector<std::uint8_t> devmode;
  if (!ReadDevMode(devmode_path, &devmode)) return 1;
  std::vector<WCHAR> text(static_cast<std::size_t>(chars) + 1, 0);
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO),
                          1,
                          printer.handle(),
                          reinterpret_cast<const DEVMODEW*>(devmode.data()),
                          chars ? text.data() : nullptr,
                          static_cast<DWORD>(chars),
                          0};
  const bool may = library.dev_query_print(&info);
  // The library judges what the spooler hands it; a job of `print --devmode` also needs a whole
  // device mode of this driver, and the answer holds for that.
  if (may && !IsJobDevMode(devmode.data(), devmode.size())) {
    std::printf("refused: %s is not a whole device mode of this driver, which print needs\n",
                devmode_path.c_str());
    return 1;
  }
  if (may) {
    std::printf("may print\n");
    return 0;
  }
  std::printf("refused: %s\nneeded %u\n", Narrow(text.data(), text.size()).c_str(), info.cchNeeded);
  return 1;
}

}  // namespace

int RunConfig(const std::vector<std::string>& args) {
  Parsed parsed;
  if (!Parse(args, &parsed) || parsed.positional.empty() || Option(parsed, "--printer").empty())
    return Usage();
  OpenedPrinter printer;
  if (!printer.Open(Option(parsed, "--printer"))) return 1;
  ConfigLibrary library;
  std::string error;
  if (!library.Load(PELLA_CONFIG_PATH, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  const std::string& what = parsed.positional[0];
  if (what == "caps") return RunCaps(library, printer, parsed);
  if (what == "convert") return RunConvert(library, printer, parsed);
  if (what == "check") return RunCheck(library, printer, parsed);
  return Usage();
}

}  // namespace pella::host
