// The tool plug-ins page. A plug-in is a library of the driver's own folder named by a plain
// file name in the printer's data; one that lacks any of the nine exports is unloaded at once.
// The page asks each library for its functions, lists them by group and runs the chosen one.
// Every library is cleaned up and freed when the page closes, by its own OK or Cancel or by
// the sheet destroying it.
#include "config/tools/tool_plugins.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/memory_cards.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "config/config_library.h"
#include "config/language_resources.h"
#include "config/sheets/page_toolkit.h"
#include "config/sheets/secondary_pages.h"
#include "win/spooler.h"

namespace pella::config {

namespace {

constexpr int kDriverPathChars = 300;
constexpr int kLibraryNameBytes = 80;  // the value "Data" (79 characters and the NUL)
constexpr int kInputChars = 255;
constexpr int kMostTextChars = 1 << 16;  // a longer text a library claims is not asked for
constexpr UINT kToolErrorCaption = 188;
constexpr char kDriverCaption[] = "Driver";
constexpr char kToolKeyFormat[] = "PrinterDriverData\\ToolInfo\\Tool%d\\";

// Where the input edit goes (page pixels) with and without the browse button.
constexpr int kInputX = 11, kInputY = 353, kInputHeight = 22;
constexpr int kInputWidthWithBrowse = 325, kInputWidthAlone = 359;

// The language id Init gets for each user-interface language.
struct ToolLanguage {
  const char* code;
  std::uint16_t id;
};
constexpr ToolLanguage kToolLanguages[] = {
    {"ENG", 0x0409}, {"SLO", 0x0424}, {"CRO", 0x041A}, {"GER", 0x0407}, {"FRA", 0x040C},
    {"SPA", 0x040A}, {"ITA", 0x0410}, {"FIN", 0x040B}, {"DUT", 0x0413}, {"POR", 0x0416},
    {"POL", 0x0415}, {"HUN", 0x040E}, {"RUS", 0x0419}, {"TUR", 0x041F}, {"SWE", 0x041D},
};
constexpr std::uint16_t kEnglishLanguageId = 0x0409;

// The page's state: the loaded libraries and the functions they offer, owned by the page window
// that loaded them.
struct ToolsState {
  HWND page = nullptr;
  std::vector<ToolBinding> libraries;
  std::vector<ToolFunctionRecord> functions;
  bool running = false;    // a function's Execute has not returned yet
  bool free_after = false;  // the page closed meanwhile: the libraries go once it returns
};
ToolsState& State() {
  static ToolsState state;
  return state;
}

void ShowToolError(HWND dialog, const char* text) {
  MessageBoxA(dialog, text, kDriverCaption, MB_ICONERROR);
}

// Cleans up and frees every loaded library and forgets the functions.
void FreeToolLibraries() {
  ToolsState& state = State();
  // A library whose function is running stays until the function has returned into it.
  if (state.running) {
    state.free_after = true;
    return;
  }
  for (const ToolBinding& binding : state.libraries) {
    if (binding.cleanup) binding.cleanup();
    FreeLibrary(binding.module);
  }
  state.libraries.clear();
  state.functions.clear();
  state.page = nullptr;
}

// The folder of the driver library (without its last backslash), ANSI.
std::string DriverFolder(HANDLE printer) {
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (!info) return "";
  std::string path = ToAnsiText(info->pDriverPath);
  GlobalFree(info);
  if (path.size() >= kDriverPathChars) return "";
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::u16string PrinterName(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (!info) return u"";
  std::u16string name = info->pPrinterName ? info->pPrinterName : u"";
  GlobalFree(info);
  return name;
}

std::uint16_t UserInterfaceLanguageId() {
  for (const LanguageRow& row : kLanguages)
    if (row.number == CurrentLanguageIndex()) return ToolLanguageId(row.code);
  return kEnglishLanguageId;
}

// The value "Data" of key ToolN: 1 with the name, 0 when the list ends there, -1 for a value
// that is too long to be a name.
int ReadToolName(HANDLE printer, int n, char (&name)[kLibraryNameBytes]) {
  char key[64];
  std::snprintf(key, sizeof key, kToolKeyFormat, n);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExA(printer, key, "Data", &type, nullptr, 0, &needed) != ERROR_MORE_DATA)
    return 0;
  std::memset(name, 0, sizeof name);
  if (GetPrinterDataExA(printer, key, "Data", &type, reinterpret_cast<BYTE*>(name), sizeof name,
                        &needed) != ERROR_SUCCESS)
    return -1;
  // A value that fills the whole field without ending in it is longer than a name may be; cut
  // to the field it would name another library.
  if (!std::memchr(name, '\0', sizeof name)) return -1;
  return 1;
}

template <typename Function>
void FindExport(HMODULE module, const char* name, Function* function, bool* complete, HWND dialog) {
  *function = reinterpret_cast<Function>(GetProcAddress(module, name));
  if (*function) return;
  *complete = false;
  char text[96];
  std::snprintf(text, sizeof text, "Searching '%s' failed !!", name);
  ShowToolError(dialog, text);
}

// Looks up the nine exports in their order, reporting each one missing; false when any is.
bool BindToolExports(HWND dialog, ToolBinding* binding) {
  bool complete = true;
  HMODULE module = binding->module;
  FindExport(module, "Init", &binding->init, &complete, dialog);
  FindExport(module, "GetFunctionDescriptions", &binding->function_names, &complete, dialog);
  FindExport(module, "Execute", &binding->execute, &complete, dialog);
  FindExport(module, "Cleanup", &binding->cleanup, &complete, dialog);
  FindExport(module, "GetErrorDescription", &binding->error_description, &complete, dialog);
  FindExport(module, "GetFunctionDescription", &binding->function_description, &complete, dialog);
  FindExport(module, "GetFunctionGroup", &binding->function_group, &complete, dialog);
  FindExport(module, "FunctionNeedsInput", &binding->needs_input, &complete, dialog);
  FindExport(module, "GetGroupCount", &binding->get_group_count, &complete, dialog);
  return complete;
}

// A text a library fills: its length asked first, then read into a buffer with room for the
// terminating zero (which is set whatever the library wrote).
template <typename Fill>
std::u16string AskText(Fill fill) {
  const std::int32_t length = fill(nullptr, 0);
  if (length <= 0 || length > kMostTextChars) return u"";
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  fill(text.data(), length + 1);
  text[static_cast<std::size_t>(length)] = u'\0';
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// UTF-16 as ANSI, cut to the field (its last character is the terminating zero).
void CopyAnsi(const std::u16string& text, char* field, std::size_t size) {
  const std::string ansi = ToAnsiText(text.c_str());
  std::snprintf(field, size, "%s", ansi.c_str());
}

// Adds the functions of a library whose Init succeeded.
void ListLibraryFunctions(const ToolBinding& binding) {
  ToolsState& state = State();
  const std::u16string names = AskText(
      [&](WCHAR* buffer, std::int32_t length) { return binding.function_names(buffer, length); });
  std::size_t start = 0;
  while (state.functions.size() < static_cast<std::size_t>(kMostToolFunctions)) {
    const std::size_t end = names.find(u';', start);
    std::u16string name = names.substr(start, end == std::u16string::npos ? end : end - start);
    if (name.size() >= static_cast<std::size_t>(kToolNameChars)) name.resize(kToolNameChars - 1);
    ToolFunctionRecord record{};
    std::memcpy(record.wide_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    CopyAnsi(name, record.name, sizeof record.name);
    CopyAnsi(AskText([&](WCHAR* buffer, std::int32_t length) {
               return binding.function_group(record.wide_name, buffer, length);
             }),
             record.group, sizeof record.group);
    CopyAnsi(AskText([&](WCHAR* buffer, std::int32_t length) {
               return binding.function_description(record.wide_name, buffer, length);
             }),
             record.description, sizeof record.description);
    binding.needs_input(record.wide_name, &record.needs_input);
    record.binding = binding;
    state.functions.push_back(record);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
}

// Loads the library of one ToolN value and lists its functions; it keeps a slot unless it could
// not be loaded or lacks an export.
void LoadToolLibrary(HWND dialog, const std::string& folder, const char* name,
                     const std::u16string& printer_name) {
  ToolBinding binding{};
  if (IsToolLibraryAllowed(folder.c_str(), name)) {
    const std::string path = folder + "\\" + name;
    binding.module = LoadLibraryAnsi(path.c_str());
  }
  if (!binding.module) {
    ShowToolError(dialog, "Loading Dll failed !!");
    return;
  }
  if (!BindToolExports(dialog, &binding)) {
    FreeLibrary(binding.module);
    return;
  }
  if (binding.init(0, UserInterfaceLanguageId(), u"", printer_name.c_str()) != 0) {
    ShowToolError(dialog, "LibData.Init failed !!");
  } else {
    binding.group_count = binding.get_group_count();
    ListLibraryFunctions(binding);
  }
  State().libraries.push_back(binding);
}

const ToolFunctionRecord* FindFunction(const std::string& name) {
  for (const ToolFunctionRecord& record : State().functions)
    if (name == record.name) return &record;
  return nullptr;
}

std::string SelectedText(HWND dialog, int list) {
  return ListItemText(dialog, list, SendItem(dialog, list, LB_GETCURSEL),
                      kToolDescriptionChars - 1);
}

void ShowFunction(HWND dialog) {
  const ToolFunctionRecord* record = FindFunction(SelectedText(dialog, kToolFunctionList));
  if (!record) return;
  SetDlgItemTextA(dialog, kToolDescriptionText, record->description);
  if (record->needs_input == 0) {
    ShowControl(dialog, kToolInputEdit, false);
    ShowControl(dialog, kToolBrowseButton, false);
    return;
  }
  SetDlgItemTextA(dialog, kToolInputEdit, "");
  ShowControl(dialog, kToolInputEdit, true);
  const bool browse = record->needs_input == 2;
  ShowControl(dialog, kToolBrowseButton, browse);
  MoveWindow(GetDlgItem(dialog, kToolInputEdit), kInputX, kInputY,
             browse ? kInputWidthWithBrowse : kInputWidthAlone, kInputHeight, TRUE);
}

// Fills the function list with the functions of the selected group.
void FillFunctions(HWND dialog) {
  const std::string group = SelectedText(dialog, kToolGroupList);
  SendDlgItemMessageW(dialog, kToolFunctionList, LB_RESETCONTENT, 0, 0);
  for (const ToolFunctionRecord& record : State().functions)
    if (group == record.group) AddListText(dialog, kToolFunctionList, record.name);
  SendDlgItemMessageW(dialog, kToolFunctionList, LB_SETCURSEL, 0, 0);
  ShowFunction(dialog);
}

void FillGroups(HWND dialog) {
  SendDlgItemMessageW(dialog, kToolGroupList, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> groups;
  for (const ToolFunctionRecord& record : State().functions) {
    bool seen = false;
    for (const std::string& group : groups) seen = seen || group == record.group;
    if (seen) continue;
    groups.emplace_back(record.group);
    AddListText(dialog, kToolGroupList, record.group);
  }
  SendDlgItemMessageW(dialog, kToolGroupList, LB_SETCURSEL, 0, 0);
  FillFunctions(dialog);
}

void OpenToolsPage(HWND dialog, UiData* ui) {
  FreeToolLibraries();
  State().page = dialog;
  const std::string folder = DriverFolder(ui->printer);
  const std::u16string printer_name = PrinterName(ui->printer);
  // Only the first keys are looked at, whether their libraries load or not.
  for (int n = 0; n < kMostToolLibraries; ++n) {
    char name[kLibraryNameBytes];
    const int read = ReadToolName(ui->printer, n, name);
    if (read == 0 || (read > 0 && name[0] == '\0')) break;
    LoadToolLibrary(dialog, folder, read > 0 ? name : "", printer_name);
    FillGroups(dialog);
  }
}

void RunFunction(HWND dialog) {
  const ToolFunctionRecord* found = FindFunction(SelectedText(dialog, kToolFunctionList));
  if (!found) return;
  // A copy: Execute may close the page, whose list of functions then goes.
  const ToolFunctionRecord record = *found;
  ToolsState& state = State();
  state.running = true;
  std::int32_t result = 0;
  if (record.needs_input == 0) {
    result = record.binding.execute(dialog, record.wide_name, nullptr);
  } else {
    WCHAR input[kInputChars + 1] = {};
    GetDlgItemTextW(dialog, kToolInputEdit, input, kInputChars + 1);
    result = record.binding.execute(dialog, record.wide_name, input);
  }
  WCHAR error[kToolErrorChars] = {};
  if (result != 0) record.binding.error_description(result, error, kToolErrorChars);
  state.running = false;
  const bool closed = state.free_after;
  if (closed) {
    state.free_after = false;
    FreeToolLibraries();
  }
  if (result == 0) return;
  error[kToolErrorChars - 1] = u'\0';
  const std::string caption = GetResString(kToolErrorCaption);
  MessageBoxA(closed ? nullptr : dialog, ToAnsiText(error).c_str(), caption.c_str(),
              MB_ICONERROR);
}

}  // namespace

bool IsToolLibraryAllowed(const char* driver_folder, const char* name) {
  if (!driver_folder || !name) return false;
  const bool drive = std::strlen(driver_folder) >= 3 &&
                     ((driver_folder[0] | 0x20) >= 'a' && (driver_folder[0] | 0x20) <= 'z') &&
                     driver_folder[1] == ':' && driver_folder[2] == '\\';
  const bool share = std::strncmp(driver_folder, "\\\\", 2) == 0 && driver_folder[2] != '\0';
  return (drive || share) && IsPlainCardName(name);
}

std::uint16_t ToolLanguageId(const char* code) {
  for (const ToolLanguage& language : kToolLanguages)
    if (code && std::strcmp(code, language.code) == 0) return language.id;
  return kEnglishLanguageId;
}

int LoadedToolLibraryCount() {
  return static_cast<int>(State().libraries.size());
}

int ListedToolFunctionCount() {
  return static_cast<int>(State().functions.size());
}

INT_PTR ToolsPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  if (INT_PTR result = 0;
      HandleSharedPageMessage(dialog, message, lparam, ui, kToolsPageTemplate, &result))
    return result;
  switch (message) {
    case WM_INITDIALOG:
      if (OpenPage(dialog, ui)) OpenToolsPage(dialog, ui);
      return TRUE;
    case WM_DESTROY:
      // A sheet closes its pages without their own buttons: the libraries go with the page.
      if (State().page == dialog) FreeToolLibraries();
      return FALSE;
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  if (!ui || ui->magic != kUiDataMagic) return FALSE;
  const int code = HiWord(wparam);
  switch (LoWord(wparam)) {
    case kToolGroupList:
      if (code == LBN_SELCHANGE) FillFunctions(dialog);
      return TRUE;
    case kToolFunctionList:
      if (code == LBN_SELCHANGE) ShowFunction(dialog);
      return TRUE;
    case kToolBrowseButton:
      BrowseForFile(dialog, ui, kToolInputEdit, false, false, nullptr);
      return TRUE;
    case kToolRunButton:
      RunFunction(dialog);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      if (State().page == dialog) FreeToolLibraries();
      EndDialog(dialog, LoWord(wparam));
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kToolsPageTemplate);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
