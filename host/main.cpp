// pellahost: runs the system on Linux. It plays the spooler, the graphics engine and the
// application; each subcommand is one thing a person, a test or CI asks of the system.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
  const char* usage;
};

constexpr Subcommand kSubcommands[] = {
    {"models", pella::host::RunModels, "models"},
    {"lookup", pella::host::RunLookup, "lookup MODEL|--data-file PATH SECTION KEY"},
    {"definition", pella::host::RunDefinition, "definition MODEL|--data-file PATH [--counts-only]"},
    {"print", pella::host::RunPrint,
     "print JOB.json --model NAME --out FILE [--printer NAME] [--page-png PREFIX]\n"
     "                      [--driver PATH]"},
    {"info", pella::host::RunInfo,
     "info --model MODEL [--port PORT] [--printer NAME] [--driver PATH]"},
    {"encode", pella::host::RunEncode,
     "encode --encoding N [--ink-set] [--printer-type T] IN.pbm"},
    {"printer", pella::host::RunPrinter,
     "printer add NAME --model MODEL [--port PORT] [--data-file PATH] | list | remove NAME |\n"
     "                      data NAME [KEY [VALUE [--dword | --binary]]]"},
    {"devmode", pella::host::RunDevMode,
     "devmode MODEL|--data-file PATH --out FILE [--device-name NAME]"},
    {"expand", pella::host::RunExpand,
     "expand MODEL|--printer NAME (TEMPLATE | --text TEXT) [name=value ...]\n"
     "                      [--port PORT] [--driver PATH]"},
};

void PrintUsage() {
  std::fprintf(stderr, "usage: pellahost [--root DIR] COMMAND ...\ncommands:\n");
  for (const auto& sub : kSubcommands) std::fprintf(stderr, "  pellahost %s\n", sub.usage);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!pella::host::TakeRootOption(&args)) return 2;
  if (args.empty()) {
    PrintUsage();
    return 2;
  }
  for (const auto& sub : kSubcommands) {
    if (args[0] == sub.name) {
      args.erase(args.begin());
      return sub.run(args);
    }
  }
  std::fprintf(stderr, "pellahost: unknown command '%s'\n", args[0].c_str());
  PrintUsage();
  return 2;
}
