// The scripts of user actions that `pellahost sheet` and `pellahost tool` play, read from their
// text: outside input, apart from the commands so that their fuzz target takes them alone.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pella::host {

struct Action {
  int line = 0;
  std::string verb;
  int id = 0;
  std::string text;  // the rest of the line
};

struct Script {
  std::vector<Action> sheet;                   // actions on the sheet
  std::map<int, std::vector<Action>> dialogs;  // actions on modal dialogs by template
  std::map<int, int> dialog_lines;             // the line of each template's first dialog block
};

// Reads a sheet script (one action a line, '#' starts a comment line; dialog ... end plays the
// actions between on a modal dialog); false with "line N: why" for one it cannot take.
bool ParseSheetScript(const std::string& text, Script* script, std::string* error);

// The script's lines as (line number, verb, rest), without blank and comment lines.
struct Line {
  int number = 0;
  std::string verb;
  std::string rest;
};
std::vector<Line> ScriptLines(const std::string& text);

}  // namespace pella::host
