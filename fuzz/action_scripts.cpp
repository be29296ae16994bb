// Fuzzes the scripts of user actions that `pellahost sheet` and `pellahost tool` read: any text
// is taken or refused with the line and the reason; what is taken keeps every action's line
// within the text and leaves no dialog open.
//
// Input: the script text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/action_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  pella::host::Script script;
  std::string error;
  if (pella::host::ParseSheetScript(text, &script, &error)) {
    for (const pella::host::Action& action : script.sheet)
      if (action.line < 1 || action.line > lines || action.id < 0 || action.id > 0xFFFF)
        std::abort();
    for (const auto& [id, actions] : script.dialogs)
      for (const pella::host::Action& action : actions)
        if (action.verb == "page" || action.verb == "template" || action.line > lines) std::abort();
  } else if (error.rfind("line ", 0) != 0) {
    std::abort();
  }
  for (const pella::host::Line& line : pella::host::ScriptLines(text))
    if (line.number < 1 || line.number > lines || line.verb.empty() || line.verb[0] == '#')
      std::abort();
  return 0;
}
