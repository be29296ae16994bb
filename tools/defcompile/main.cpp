// defcompile --out TABLE.cpp FOLDER: compiles the printer definitions of FOLDER into the table
// source the graphics driver is built with. Exits 1 with "file:line: reason" on a bad definition.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/defcompile/definition_compiler.h"

int main(int argc, char** argv) {
  std::string out_path, folder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out_path = argv[++i];
    else folder = argv[i];
  }
  if (out_path.empty() || folder.empty()) {
    std::fprintf(stderr, "usage: defcompile --out TABLE.cpp FOLDER\n");
    return 2;
  }
  std::vector<pella::defcompile::Model> models;
  pella::defcompile::Model override_entry;
  bool has_override = false;
  std::string error;
  if (!pella::defcompile::ReadModelFolder(folder, &models, &override_entry, &has_override,
                                          &error)) {
    std::fprintf(stderr, "defcompile: %s\n", error.c_str());
    return 1;
  }
  std::string source = pella::defcompile::EmitTableSource(models, has_override ? &override_entry : nullptr);
  std::string temp = out_path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << source;
    if (!out) {
      std::fprintf(stderr, "defcompile: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out_path.c_str()) != 0) {
    std::fprintf(stderr, "defcompile: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
