// pellahost: runs the system on Linux. It plays the spooler, the graphics engine and the
// application; each subcommand is one thing a person, a test or CI asks of the system.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/ddi/driver_entry.h"
#include "host/host_commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
  const char* usage;
};

constexpr Subcommand kSubcommands[] = {
    {"models", pella::host::RunModels, "models"},
    {"lookup", pella::host::RunLookup, "lookup MODEL|--data-file PATH SECTION KEY [KEY...]"},
    {"definition", pella::host::RunDefinition,
     "definition MODEL|--data-file PATH [--counts-only] [--card SLOT=NAME]..."},
    {"print", pella::host::RunPrint,
     "print JOB.json (--model NAME | --printer NAME) --out FILE [--devmode FILE]\n"
     "                      [--page-png PREFIX] [--spool FILE] [--driver PATH]"},
    {"info", pella::host::RunInfo,
     "info (--model MODEL [--port PORT] | --printer NAME) [--driver PATH]"},
    {"command", pella::host::RunCommand,
     "command CODE [--payload HEX] [--length N] (--model MODEL [--port PORT] |\n"
     "                      --printer NAME) [--driver PATH]"},
    {"encode", pella::host::RunEncode, "encode --encoding N [--ink-set] [--printer-type T] IN.pbm"},
    {"printer", pella::host::RunPrinter,
     "printer add NAME (--model MODEL | --data-file PATH) [--port PORT] [--settings FILE]\n"
     "                      [--bidi] |\n"
     "                      list | remove NAME |\n"
     "                      data NAME [KEY [VALUE [--dword | --binary]]]"},
    {"devmode", pella::host::RunDevMode,
     "devmode MODEL|--data-file PATH --out FILE [--device-name NAME]"},
    {"expand", pella::host::RunExpand,
     "expand MODEL|--printer NAME (TEMPLATE | --text TEXT) [name=value ...]\n"
     "                      [--port PORT] [--driver PATH]"},
    {"config", pella::host::RunConfig,
     "config caps --printer NAME WHAT [--devmode FILE] |\n"
     "                      config convert --printer NAME --mode convert|convert351|default\n"
     "                      --out FILE [--in FILE] [--size N] |\n"
     "                      config check --printer NAME --devmode FILE [--error-chars N]"},
    {"sheet", pella::host::RunSheet,
     "sheet document|device --printer NAME --script FILE [--devmode FILE] [--out FILE]"},
    {"settings", pella::host::RunSettings,
     "settings export --printer NAME FILE [--devmode FILE] |\n"
     "                      settings import --printer NAME FILE [--replace-cards]"},
    {"tool", pella::host::RunTool,
     "tool setup|query|send --printer NAME --script FILE [--fake-printer FILE]\n"
     "                      [--template N] [--out FILE]"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: pellahost [--root DIR] COMMAND ...\n"
               "       pellahost --help | --version\n"
               "commands:\n");
  for (const auto& sub : kSubcommands) std::fprintf(out, "  pellahost %s\n", sub.usage);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!pella::host::TakeRootOption(&args)) return 2;
  if (args.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  // Asked for, the usage goes to standard output and is no error.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (args[0] == "--version") {
    char version[64] = {};
    pella::driver::LoadDriverString(pella::driver::kVersionTextId, version, sizeof version);
    std::printf("pellahost (Pella label-printer driver system) %s\n", version);
    return 0;
  }
  for (const auto& sub : kSubcommands) {
    if (args[0] == sub.name) {
      args.erase(args.begin());
      return sub.run(args);
    }
  }
  std::fprintf(stderr, "pellahost: unknown command '%s'\n", args[0].c_str());
  PrintUsage(stderr);
  return 2;
}
