// pellahost models and lookup: the compiled-in models and definition lookups, one key or several
// of a section at a time.
#include <cstdio>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/standin.h"

namespace pella::host {

bool TakeRootOption(std::vector<std::string>* args) {
  // Every --root is taken out; the last one given is the root.
  for (std::size_t i = 0; i < args->size();) {
    if ((*args)[i] != "--root") {
      ++i;
      continue;
    }
    if (i + 1 >= args->size() || (*args)[i + 1].empty()) {
      std::fprintf(stderr, "pellahost: --root needs a folder\n");
      return false;
    }
    PlatformSetRoot((*args)[i + 1].c_str());
    args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
  }
  return true;
}

int RunModels(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: pellahost models\n");
    return 2;
  }
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  for (int i = 0; i < count - 1; ++i) std::printf("%s\n", table[i]->name);
  return 0;
}

int RunLookup(const std::vector<std::string>& args) {
  std::string data_file;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-file" && i + 1 < args.size())
      data_file = args[++i];
    else
      rest.push_back(args[i]);
  }
  std::size_t needed = data_file.empty() ? 3 : 2;
  if (rest.size() < needed) {
    std::fprintf(stderr, "usage: pellahost lookup MODEL|--data-file PATH SECTION KEY [KEY...]\n");
    return 2;
  }
  DefinitionSource source = 0;
  std::string windows_path;
  if (data_file.empty()) {
    source = static_cast<DefinitionSource>(DefinitionIndexByName(rest[0].c_str()));
    if (source == 0) {
      std::fprintf(stderr, "pellahost: no model named '%s'\n", rest[0].c_str());
      return 1;
    }
    rest.erase(rest.begin());
  } else {
    std::string error;
    if (!CheckReadableFile(data_file, &error)) {
      std::fprintf(stderr, "pellahost: %s\n", error.c_str());
      return 1;
    }
    windows_path = platform::ToWindowsPath(data_file);
    source = SourceFromPath(windows_path.c_str());
  }
  // One line a key, in the order given; a key the definition lacks gets an empty line, is named
  // on the error output and makes the exit status 1.
  int status = 0;
  for (std::size_t k = 1; k < rest.size(); ++k) {
    char value[4096];
    if (GetDefinitionString(rest[0].c_str(), rest[k].c_str(), value, sizeof value, source) == 0) {
      std::fprintf(stderr, "pellahost: [%s] %s is not defined\n", rest[0].c_str(),
                   rest[k].c_str());
      value[0] = '\0';
      status = 1;
    }
    std::printf("%s\n", value);
  }
  return status;
}

}  // namespace pella::host
