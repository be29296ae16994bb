// The tool plug-ins page: libraries named in the printer's data (ToolInfo\Tool0, Tool1, ...)
// and kept in the driver's folder offer functions grouped by name; the page loads them, lists
// their groups and functions and runs the one the user picks, with a text input when the
// function asks for one. The libraries stay loaded while the page is open.
#pragma once

#include <cstdint>

#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

constexpr int kToolsPageTemplate = 117;

// Controls of the tools page.
enum ToolsPageControl : int {
  kToolGroupList = 112,
  kToolFunctionList = 113,
  kToolDescriptionText = 115,
  kToolInputEdit = 116,
  kToolRunButton = 117,
  kToolBrowseButton = 118,
};

constexpr int kMostToolLibraries = 10;
constexpr int kMostToolFunctions = 100;
constexpr int kToolNameChars = 100;
constexpr int kToolDescriptionChars = 1000;
constexpr int kToolErrorChars = 1000;

// The exports of a tool plug-in library, by name, with the texts in UTF-16. The "length"
// arguments count characters, the terminating zero included; with a null buffer the functions
// that fill one answer the length of their text without it.
using ToolInitFn = std::int32_t (*)(std::int32_t zero, std::uint32_t language, const WCHAR* empty,
                                    const WCHAR* printer_name);
using ToolGetFunctionDescriptionsFn = std::int32_t (*)(WCHAR* buffer, std::int32_t length);
using ToolExecuteFn = std::int32_t (*)(HWND window, const WCHAR* function, const WCHAR* input);
using ToolCleanupFn = std::int32_t (*)();
using ToolGetErrorDescriptionFn = std::int32_t (*)(std::int32_t code, WCHAR* buffer,
                                                   std::int32_t length);
using ToolGetFunctionTextFn = std::int32_t (*)(const WCHAR* function, WCHAR* buffer,
                                               std::int32_t length);
using ToolFunctionNeedsInputFn = std::int32_t (*)(const WCHAR* function, std::int32_t* needs);
using ToolGetGroupCountFn = std::int32_t (*)();

// One loaded library and its entry points.
struct ToolBinding {
  HMODULE module;                                // the loaded library
  std::int32_t group_count;                      // GetGroupCount (kept, not used further)
  ToolInitFn init;                               // Init
  ToolGetFunctionDescriptionsFn function_names;  // GetFunctionDescriptions
  ToolExecuteFn execute;                         // Execute
  ToolCleanupFn cleanup;                         // Cleanup
  ToolGetErrorDescriptionFn error_description;   // GetErrorDescription
  ToolGetFunctionTextFn function_description;    // GetFunctionDescription
  ToolGetFunctionTextFn function_group;          // GetFunctionGroup
  ToolFunctionNeedsInputFn needs_input;          // FunctionNeedsInput
  ToolGetGroupCountFn get_group_count;           // GetGroupCount
};

// One function of a loaded library.
struct ToolFunctionRecord {
  char name[kToolNameChars];                // the function's name, ANSI
  char group[kToolNameChars];               // its group's name
  char description[kToolDescriptionChars];  // its description
  WCHAR wide_name[kToolNameChars];          // the name as the library gave it, for Execute
  std::int32_t needs_input;                 // 0 none, 1 text, 2 text with a browse button
  ToolBinding binding;                      // the library it runs in
};

// The page's dialog procedure.
INT_PTR ToolsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// True when the driver's folder is an absolute path ("C:\..." or "\\server\...") and the
// library's name is a plain file name (no folder, no "..", no control characters).
bool IsToolLibraryAllowed(const char* driver_folder, const char* name);
// The language id passed to Init for a language's three-letter code (English for any other).
std::uint16_t ToolLanguageId(const char* code);
// How many libraries and functions the page holds now (none once it closed).
int LoadedToolLibraryCount();
int ListedToolFunctionCount();

}  // namespace pella::config
