// pellahost sheet: opens the document or device property sheet of a printer headlessly, plays a
// script of user actions on it and prints what was committed: the settings of the device mode
// the document sheet wrote back (by name), the printer data the device sheet wrote, and the
// language file when it changed, then the raw jobs the pages sent the printer.
//
//   sheet document|device --printer P --script FILE [--devmode FILE] [--out FILE]
//
// The script, one action a line ('#' starts a comment line):
//   page N             show page N of the sheet (0 is the first)
//   template N         show the page made from dialog template N (the first such page)
//   type ID TEXT       type TEXT (the rest of the line) into edit ID
//   check ID 0|1       click check box ID until it shows the state
//   select ID TEXT     choose the item TEXT of combo or list box ID
//   choose ID N        choose item N of combo or list box ID
//   press ID           click button ID
//   command ID         the page or dialog gets command ID as another program sends it (the
//                      download tool's 1005 on the memory-card page)
//   ok | cancel        the sheet's OK or Cancel; ends the script
//   dialog TEMPLATE    the actions up to "end" play a modal dialog of that template when it
//   end                opens (in it, ok and cancel press the dialog's OK and Cancel)
//   answer yes|no      the answer to the message boxes asked from now on
//   file PATH          the path the file dialogs pick from now on
// A script that ends without ok or cancel is cancelled.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "host/action_scripts.h"
#include "host/config_library.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::host {

namespace {

constexpr char kUsage[] =
    "usage: pellahost sheet document|device --printer NAME --script FILE [--devmode FILE]\n"
    "                      [--out FILE]\n";

bool ParseScript(const std::string& path, Script* script) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "pellahost: cannot read %s\n", path.c_str());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  if (ParseSheetScript(text, script, &error)) return true;
  std::fprintf(stderr, "pellahost: %s %s\n", path.c_str(), error.c_str());
  return false;
}

// Plays one action on a dialog or page; false when it cannot be done.
bool PlayOnDialog(HWND dialog, const Action& action) {
  std::u16string text = platform::Utf8ToWide(action.text);
  if (action.verb == "type") return platform::UserType(dialog, action.id, text);
  if (action.verb == "check") return platform::UserCheck(dialog, action.id, action.text == "1");
  if (action.verb == "select") return platform::UserSelectText(dialog, action.id, text);
  if (action.verb == "choose") {
    std::int64_t index = 0;
    return ParseWholeNumber(action.text, 0, 0xFFFF, &index) &&
           platform::UserSelect(dialog, action.id, static_cast<int>(index));
  }
  if (action.verb == "press") return platform::UserClick(dialog, action.id);
  if (action.verb == "answer") {
    platform::SetMessageBoxAnswer(action.text == "yes" ? IDYES : IDNO);
    return true;
  }
  if (action.verb == "file") {
    platform::SetFileDialogAnswer(action.text);
    return true;
  }
  if (action.verb == "command") {
    SendMessageW(dialog, WM_COMMAND, MakeWParam(static_cast<WORD>(action.id), 0), 0);
    return true;
  }
  if (action.verb == "ok" || action.verb == "cancel") {
    WORD button = action.verb == "ok" ? IDOK : IDCANCEL;
    SendMessageW(dialog, WM_COMMAND, MakeWParam(button, BN_CLICKED), 0);
    return true;
  }
  return false;
}

int g_failed_line = 0;
std::set<const void*> g_played_dialogs;  // the action lists of the dialog blocks that played

void PlayModalDialog(HWND dialog, void* context) {
  g_played_dialogs.insert(context);
  for (const Action& action : *static_cast<std::vector<Action>*>(context)) {
    if (!IsWindow(dialog)) return;
    if (!PlayOnDialog(dialog, action) && !g_failed_line) g_failed_line = action.line;
    platform::DrainPostedMessages();
  }
}

// What the sheet's user did: true for OK, false for Cancel; *failed is the line of an action
// that could not be done (the sheet is then cancelled).
bool PlaySheet(platform::PropertySheetHost* sheet, const Script& script, int* failed) {
  for (const Action& action : script.sheet) {
    bool done = true;
    if (action.verb == "ok") {
      if (platform::SheetOk(sheet)) return true;
      done = false;
    } else if (action.verb == "cancel") {
      platform::SheetCancel(sheet);
      return false;
    } else if (action.verb == "page") {
      done = platform::SheetSwitchPage(sheet, action.id);
    } else if (action.verb == "template") {
      done = false;
      for (int i = 0; !done && i < platform::SheetPageCount(sheet); ++i)
        if (platform::SheetPageTemplate(sheet, i) == action.id)
          done = platform::SheetSwitchPage(sheet, i);
    } else {
      HWND page = platform::SheetPageWindow(sheet, platform::SheetCurrentPage(sheet));
      done = page && PlayOnDialog(page, action);
    }
    platform::DrainPostedMessages();
    if (!done || g_failed_line) {
      *failed = g_failed_line ? g_failed_line : action.line;
      break;
    }
  }
  platform::SheetCancel(sheet);
  return false;
}

// A dialog block whose dialog never opened did nothing the script asked: each is named, and the
// line of the first is returned (0 when all played).
int ReportUnplayedDialogs(const Script& script, const std::string& path) {
  int first = 0;
  for (const auto& [template_id, actions] : script.dialogs) {
    if (g_played_dialogs.count(&actions)) continue;
    auto line = script.dialog_lines.find(template_id);
    int number = line == script.dialog_lines.end() ? 0 : line->second;
    std::fprintf(stderr,
                 "pellahost: %s line %d: dialog %d never opened, so its block did not play\n",
                 path.c_str(), number, template_id);
    if (!first) first = number ? number : 1;
  }
  return first;
}

std::string DataFilePath(HANDLE printer) {
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()),
                         &needed))
    return "";
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  return info->pDataFile ? platform::WideToUtf8(info->pDataFile) : "";
}

// The bytes of the language file beside the printer's data file; empty when there is none.
std::string LanguageFileBytes(const std::string& data_file) {
  std::string folder = data_file.substr(0, data_file.find_last_of("\\/") + 1);
  std::string native;
  if (!platform::MapWindowsPath((folder + "ZKLANG.DAT").c_str(), &native)) return "";
  std::ifstream file(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ValueText(const platform::PrinterDataValue& value) {
  if (value.type == REG_DWORD && value.data.size() == 4)
    return std::to_string(
        static_cast<std::int32_t>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                  (static_cast<std::uint32_t>(value.data[3]) << 24)));
  if (value.type == REG_SZ) {
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
      wide += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    return "\"" + platform::WideToUtf8(wide.c_str()) + "\"";
  }
  std::string hex;
  char digits[3];
  for (std::uint8_t byte : value.data) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

}  // namespace

int RunSheet(const std::vector<std::string>& args) {
  std::string kind, printer_name, script_path, devmode_path, out_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool value = i + 1 < args.size();
    if (args[i] == "--printer" && value)
      printer_name = args[++i];
    else if (args[i] == "--script" && value)
      script_path = args[++i];
    else if (args[i] == "--devmode" && value)
      devmode_path = args[++i];
    else if (args[i] == "--out" && value)
      out_path = args[++i];
    else if (kind.empty() && (args[i] == "document" || args[i] == "device"))
      kind = args[i];
    else
      kind = "?";
  }
  if ((kind != "document" && kind != "device") || printer_name.empty() || script_path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Script script;
  if (!ParseScript(script_path, &script)) return 1;
  ConfigLibrary library;
  HANDLE printer = OpenPrinterWithLibrary(printer_name, PELLA_CONFIG_PATH, &library);
  if (!printer) return 1;
  std::u16string wide_name = platform::Utf8ToWide(printer_name);
  for (auto& [template_id, actions] : script.dialogs)
    platform::SetModalScript(template_id, PlayModalDialog, &actions);

  std::string data_file = DataFilePath(printer);
  std::string language_before = LanguageFileBytes(data_file);
  std::vector<platform::PrinterDataValue> data_before;
  platform::ListPrinterData(printer_name, &data_before);

  // The document sheet edits the caller's device mode: the one given, else the printer's
  // default; what it commits goes to an output of the driver's size.
  std::vector<std::uint8_t> input(kDriverDevModeSize), output(kDriverDevModeSize);
  LONG count = kDriverDevModeSize;
  library.convert_dev_mode(wide_name.data(), nullptr, reinterpret_cast<DEVMODEW*>(input.data()),
                           &count, CDM_DRIVER_DEFAULT);
  if (!devmode_path.empty()) {
    std::ifstream file(devmode_path, std::ios::binary);
    std::vector<std::uint8_t> given((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (!DevModeFitsBuffer(given.data(), given.size())) {
      std::fprintf(stderr, "pellahost: %s is not a whole device mode\n", devmode_path.c_str());
      ClosePrinter(printer);
      return 1;
    }
    input = given;
  }
  DOCUMENTPROPERTYHEADER document{sizeof(DOCUMENTPROPERTYHEADER),
                                  0,
                                  printer,
                                  wide_name.data(),
                                  reinterpret_cast<const DEVMODEW*>(input.data()),
                                  reinterpret_cast<DEVMODEW*>(output.data()),
                                  static_cast<DWORD>(output.size()),
                                  DM_UPDATE | DM_COPY};
  DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), 0, printer, wide_name.data()};
  platform::PropertySheetHost* sheet =
      kind == "document"
          ? platform::OpenPropertySheet(library.document_sheets,
                                        reinterpret_cast<LPARAM>(&document))
          : platform::OpenPropertySheet(library.device_sheets, reinterpret_cast<LPARAM>(&device));
  if (!sheet) {
    std::fprintf(stderr, "pellahost: the %s sheet of '%s' does not open\n", kind.c_str(),
                 printer_name.c_str());
    ClosePrinter(printer);
    return 1;
  }
  int pages = platform::SheetPageCount(sheet);
  int failed = 0;
  g_failed_line = 0;
  g_played_dialogs.clear();
  bool ok = PlaySheet(sheet, script, &failed);
  std::vector<LRESULT> results = platform::SheetResults(sheet);
  platform::CloseSheet(sheet);
  platform::ClearModalScripts();

  std::printf("pages %d\n", pages);
  bool committed = ok && !results.empty() && results.back() == CPSUI_OK;
  std::printf("result %s\n", committed ? "ok" : "cancel");
  if (failed)
    std::fprintf(stderr, "pellahost: %s line %d: the action cannot be done\n", script_path.c_str(),
                 failed);
  else
    failed = ReportUnplayedDialogs(script, script_path);
  if (kind == "document" && committed && IsDriverDevMode(output.data())) {
    for (int id = kJobSettingFirst; id <= kJobSettingLast; ++id)
      std::printf("setting %s=%d\n", ParameterName(id), GetDevModeSetting(output.data(), id));
    if (!out_path.empty()) {
      std::ofstream file(out_path, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(output.data()),
                 static_cast<std::streamsize>(output.size()));
    }
  }
  std::vector<platform::PrinterDataValue> data_after;
  platform::ListPrinterData(printer_name, &data_after);
  for (const auto& value : data_after) {
    bool same = false;
    for (const auto& old : data_before)
      same = same || (old.key == value.key && old.name == value.name && old.type == value.type &&
                      old.data == value.data);
    if (!same)
      std::printf("data %s\\%s=%s\n", value.key.c_str(), value.name.c_str(),
                  ValueText(value).c_str());
  }
  std::string language_after = LanguageFileBytes(data_file);
  if (language_after != language_before && language_after.size() >= 4)
    std::printf("language file %d\n", static_cast<unsigned char>(language_after[2]) |
                                          (static_cast<unsigned char>(language_after[3]) << 8));
  // The jobs the pages sent the printer at once (calibration and the like).
  PrintRawJobs(printer);
  ClosePrinter(printer);
  return failed ? 1 : 0;
}

int PlayDialogScript(const std::string& path, int template_id, const std::function<void()>& open) {
  Script script;
  if (!ParseScript(path, &script)) return -1;
  for (const Action& action : script.sheet) {
    if (action.verb == "page" || action.verb == "template") {
      std::fprintf(stderr, "pellahost: %s line %d: a dialog has no pages\n", path.c_str(),
                   action.line);
      return -1;
    }
  }
  script.dialogs[template_id] = script.sheet;
  for (auto& [id, actions] : script.dialogs)
    platform::SetModalScript(id, PlayModalDialog, &actions);
  g_failed_line = 0;
  g_played_dialogs.clear();
  open();
  platform::ClearModalScripts();
  if (g_failed_line) return g_failed_line;
  // The tool's own dialog is reported by the caller when it does not open.
  g_played_dialogs.insert(&script.dialogs[template_id]);
  return ReportUnplayedDialogs(script, path);
}

}  // namespace pella::host
