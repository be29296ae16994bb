// Fuzzes the definition compiler's reader, its checks and its layout with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/defcompile/definition_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella::defcompile;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Every include reads the same input again, so include chains and their depth get exercised.
  IncludeReader reader = [&](const std::string&, const std::string&, std::string* path,
                             std::string* included) {
    *path = "included.ini";
    *included = text;
    return true;
  };
  std::vector<Model> models(1);
  models[0].name = "FUZZ";
  models[0].file = "fuzz.ini";
  std::string error;
  if (!ParseDefinitionText(text, "fuzz.ini", reader, &models[0], &error)) return 0;
  CheckModels(models, &error);
  Layout layout = LayOut(models[0]);
  if (layout.key_offsets.empty() || layout.key_offsets.back() != layout.pool.size()) __builtin_trap();
  EmitTableSource(models, nullptr);
  return 0;
}
