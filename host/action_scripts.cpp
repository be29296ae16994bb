// The scripts of user actions of `pellahost sheet` and `pellahost tool`.
#include "host/action_scripts.h"

#include <cstdint>
#include <sstream>
#include <utility>

#include "host/whole_number.h"

namespace pella::host {

bool ParseSheetScript(const std::string& text, Script* script, std::string* error) {
  std::istringstream file(text);
  std::string line;
  int number = 0;
  std::vector<Action>* target = &script->sheet;
  auto fail = [&](const char* why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line.substr(start));
    Action action;
    action.line = number;
    words >> action.verb;
    static const char* const kWithId[] = {"page",   "template", "type",   "check",  "select",
                                          "choose", "press",    "dialog", "command"};
    bool with_id = false;
    for (const char* verb : kWithId) with_id = with_id || action.verb == verb;
    if (with_id) {
      std::string id_word;
      words >> id_word;
      std::int64_t id = 0;
      if (!ParseWholeNumber(id_word, 0, 0xFFFF, &id)) return fail("a number must follow");
      action.id = static_cast<int>(id);
      std::getline(words, action.text);
      if (!action.text.empty() && action.text[0] == ' ') action.text.erase(0, 1);
    } else if (action.verb == "answer" || action.verb == "file") {
      std::getline(words, action.text);
      if (!action.text.empty() && action.text[0] == ' ') action.text.erase(0, 1);
      if (action.verb == "answer" && action.text != "yes" && action.text != "no")
        return fail("yes or no must follow");
      if (action.verb == "file" && action.text.empty()) return fail("a path must follow");
    } else if (action.verb != "ok" && action.verb != "cancel" && action.verb != "end") {
      return fail("unknown action");
    }
    if (action.verb == "dialog") {
      if (target != &script->sheet) return fail("a dialog inside a dialog");
      target = &script->dialogs[action.id];
      script->dialog_lines.emplace(action.id, number);
    } else if (action.verb == "end") {
      if (target == &script->sheet) return fail("end outside a dialog");
      target = &script->sheet;
    } else {
      if ((action.verb == "page" || action.verb == "template") && target != &script->sheet)
        return fail("page inside a dialog");
      target->push_back(action);
    }
  }
  if (target != &script->sheet) return fail("dialog without end");
  return true;
}

std::vector<Line> ScriptLines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream input(text);
  std::string line;
  int number = 0;
  while (std::getline(input, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t end = line.find(' ', start);
    Line parsed{number, line.substr(start, end == std::string::npos ? end : end - start), ""};
    if (end != std::string::npos) parsed.rest = line.substr(end + 1);
    lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace pella::host
