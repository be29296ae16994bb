// The subcommands of pellahost, one function each: they take the arguments after the command's
// name and return the process exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pella::host {

// Takes "--root DIR" out of the arguments and makes it the stand-in's root; false (with a
// message) when the option has no value.
bool TakeRootOption(std::vector<std::string>* args);

int RunModels(const std::vector<std::string>& args);
int RunLookup(const std::vector<std::string>& args);
// Loads a model's definition (or a definition written as INI text) and prints it as JSON
// (definition_command.cpp).
int RunDefinition(const std::vector<std::string>& args);
// Writes one graphic encoder's output for a PBM bitmap to standard output.
int RunEncode(const std::vector<std::string>& args);
// Runs a job file through a graphics driver as the engine would (print_command.cpp).
int RunPrint(const std::vector<std::string>& args);
// Printers of the stand-in spooler and their per-printer data (printer_commands.cpp).
int RunPrinter(const std::vector<std::string>& args);
// Enables the graphics driver for a model or printer and prints what it reports (info_command.cpp).
int RunInfo(const std::vector<std::string>& args);
// Writes the default device mode of a model or text definition to a file (devmode_command.cpp).
int RunDevMode(const std::vector<std::string>& args);
// Expands a command template of a model, or a template text, with chosen parameter values and
// writes the bytes to standard output (expand_command.cpp).
int RunExpand(const std::vector<std::string>& args);
// Asks the configuration library the spooler's capability, conversion and check questions
// (config_command.cpp).
int RunConfig(const std::vector<std::string>& args);
// Opens a property sheet of the configuration library headlessly and plays a script of user
// actions on it (sheet_command.cpp).
int RunSheet(const std::vector<std::string>& args);
// Exports a printer's settings to a driver settings file or imports one (settings_command.cpp).
int RunSettings(const std::vector<std::string>& args);
// Plays the sheet script's dialog actions (no pages) on the modal dialog of that template that
// `open` shows, and its dialog blocks on the dialogs opened from it. The line of the first
// action that could not be done, 0 when all were, -1 when the script cannot be read.
int PlayDialogScript(const std::string& path, int template_id, const std::function<void()>& open);
// Sends one driver-command record to the driver of an application job and prints the answer
// (command_command.cpp).
int RunCommand(const std::vector<std::string>& args);
// Runs the printer tools headlessly: the set-up dialog, printer queries, raw jobs, against a
// scripted fake printer when one is given (tool_command.cpp).
int RunTool(const std::vector<std::string>& args);

}  // namespace pella::host
