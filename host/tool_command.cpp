// pellahost tool: runs the configuration library's printer tools headlessly against the stand-in
// spooler, and against a scripted fake printer behind the port's language monitor when one is
// given. It prints what the printer was sent and what it answered.
//
//   tool setup|query|send --printer P --script FILE [--fake-printer FILE] [--template N]
//                         [--out FILE]
//
// setup plays the script (the sheet script's actions, without pages) on the printer set-up
// dialog, template N or the model's set-up dialog; N may also name the RFID set-up (250), RFID
// options (370), field-code (294) or the family's extra-settings dialog (AdvancedDlg + 100), the
// memory-card manager (111, its contents view 112 played as a dialog of the script) or the tool
// plug-ins page (117). query runs one question a line:
//   status            the status query; prints the settings it stored
//   register NAME     one status register (R17, R99, ...)
//   media             the media status
//   number BYTES      the number the printer answers to the command (escapes as the fake
//                     printer's)
// send sends raw jobs:
//   job NAME          starts a job of that name
//   bytes BYTES       bytes of the job (escapes as the fake printer's; repeatable)
//   end               ends it
// Every kind then prints each raw job the printer received ("job NAME BYTES", escaped) and the
// commands the fake printer got ("printer got BYTES"); --out keeps the jobs' bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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
    "usage: pellahost tool setup|query|send --printer NAME --script FILE [--fake-printer FILE]\n"
    "                      [--template N] [--out FILE]\n";

// The library's tool entry points.
struct ToolEntries {
  void* (*open_session)(HANDLE) = nullptr;
  void (*close_session)(void*) = nullptr;
  int (*setup_template)(void*) = nullptr;
  INT_PTR (*show_setup)(void*, int) = nullptr;
  int (*query_status)(void*) = nullptr;
  int (*get_setting)(void*, int) = nullptr;
  int (*query_register)(void*, const char*, char*, int) = nullptr;
  int (*query_media)(void*, int*, int*) = nullptr;
  int (*query_number)(void*, const char*, int*) = nullptr;
  BOOL (*send_raw_job)(void*, const char*, const void*, DWORD) = nullptr;
};

template <typename Function>
bool Bind(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(GetProcAddress(module, name));
  if (!*function) std::fprintf(stderr, "pellahost: the configuration library lacks %s\n", name);
  return *function != nullptr;
}

bool BindTools(HMODULE module, ToolEntries* tools) {
  return Bind(module, "PellaOpenToolSession", &tools->open_session) &&
         Bind(module, "PellaCloseToolSession", &tools->close_session) &&
         Bind(module, "PellaSetupDialogTemplate", &tools->setup_template) &&
         Bind(module, "PellaShowSetupDialog", &tools->show_setup) &&
         Bind(module, "PellaQueryPrinterStatus", &tools->query_status) &&
         Bind(module, "PellaGetToolSetting", &tools->get_setting) &&
         Bind(module, "PellaQueryRegister", &tools->query_register) &&
         Bind(module, "PellaQueryMedia", &tools->query_media) &&
         Bind(module, "PellaQueryNumber", &tools->query_number) &&
         Bind(module, "PellaSendRawJob", &tools->send_raw_job);
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "pellahost: cannot read %s\n", path.c_str());
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

int Fail(const std::string& path, int line, const char* why) {
  std::fprintf(stderr, "pellahost: %s line %d: %s\n", path.c_str(), line, why);
  return 1;
}

int RunQueries(const ToolEntries& tools, void* session, const std::string& path) {
  std::string text;
  if (!ReadText(path, &text)) return 1;
  for (const Line& line : ScriptLines(text)) {
    if (line.verb == "status") {
      std::printf("status stored %d\n", tools.query_status(session));
      for (int id : {kParamSwitch2, kParamSensorType, kParamPrintMode, kParamSwitch5})
        std::printf("setting %s=%d\n", ParameterName(id), tools.get_setting(session, id));
    } else if (line.verb == "register") {
      char reply[128] = {};
      if (tools.query_register(session, line.rest.c_str(), reply, sizeof reply))
        std::printf("register %s %s\n", line.rest.c_str(), platform::EscapeBytes(reply).c_str());
      else
        std::printf("register %s invalid\n", line.rest.c_str());
    } else if (line.verb == "media") {
      int media = -1, flag = -1;
      if (tools.query_media(session, &media, &flag))
        std::printf("media %d flag %d\n", media, flag);
      else
        std::printf("media unread\n");
    } else if (line.verb == "number") {
      std::string command;
      if (!platform::DecodeEscapedBytes(line.rest, &command) || command.empty() ||
          command.find('\0') != std::string::npos)
        return Fail(path, line.number, "a command of bytes without a zero byte must follow");
      int number = 0;
      if (tools.query_number(session, command.c_str(), &number))
        std::printf("number %d\n", number);
      else
        std::printf("number unread\n");
    } else {
      return Fail(path, line.number, "unknown question");
    }
  }
  return 0;
}

int RunSends(const ToolEntries& tools, void* session, const std::string& path) {
  std::string text;
  if (!ReadText(path, &text)) return 1;
  bool open = false;
  std::string name, bytes;
  for (const Line& line : ScriptLines(text)) {
    if (line.verb == "job") {
      if (open) return Fail(path, line.number, "a job inside a job");
      if (line.rest.empty()) return Fail(path, line.number, "a job needs a name");
      open = true;
      name = line.rest;
      bytes.clear();
    } else if (line.verb == "bytes") {
      std::string more;
      if (!open) return Fail(path, line.number, "bytes outside a job");
      if (!platform::DecodeEscapedBytes(line.rest, &more))
        return Fail(path, line.number, "a bad escape");
      bytes += more;
    } else if (line.verb == "end") {
      if (!open) return Fail(path, line.number, "end outside a job");
      open = false;
      if (!tools.send_raw_job(session, name.c_str(), bytes.data(),
                              static_cast<DWORD>(bytes.size())))
        return Fail(path, line.number, "the spooler refused the job");
    } else {
      return Fail(path, line.number, "unknown action");
    }
  }
  if (open) return Fail(path, 0, "a job without end");
  return 0;
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  std::string kind, printer_name, script_path, fake_path, out_path;
  std::int64_t template_id = 0;
  bool usage = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool value = i + 1 < args.size();
    if (args[i] == "--printer" && value)
      printer_name = args[++i];
    else if (args[i] == "--script" && value)
      script_path = args[++i];
    else if (args[i] == "--fake-printer" && value)
      fake_path = args[++i];
    else if (args[i] == "--out" && value)
      out_path = args[++i];
    else if (args[i] == "--template" && value)
      usage = usage || !ParseWholeNumber(args[++i], 1, 0xFFFF, &template_id);
    else if (kind.empty() && (args[i] == "setup" || args[i] == "query" || args[i] == "send"))
      kind = args[i];
    else
      usage = true;
  }
  if (usage || kind.empty() || printer_name.empty() || script_path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!fake_path.empty()) {
    std::string script, error;
    if (!ReadText(fake_path, &script)) return 1;
    if (!platform::InstallFakePrinter(script, &error)) {
      std::fprintf(stderr, "pellahost: %s: %s\n", fake_path.c_str(), error.c_str());
      return 1;
    }
  }
  ConfigLibrary library;
  HANDLE printer = OpenPrinterWithLibrary(printer_name, PELLA_CONFIG_PATH, &library);
  if (!printer) return 1;
  ToolEntries tools;
  void* session = BindTools(library.module(), &tools) ? tools.open_session(printer) : nullptr;
  if (!session) {
    std::fprintf(stderr, "pellahost: the tools of '%s' do not open\n", printer_name.c_str());
    ClosePrinter(printer);
    return 1;
  }
  int status = 0;
  if (kind == "setup") {
    int dialog = template_id ? static_cast<int>(template_id) : tools.setup_template(session);
    INT_PTR result = -1;
    int failed =
        PlayDialogScript(script_path, dialog, [&] { result = tools.show_setup(session, dialog); });
    if (failed < 0) {
      status = 1;
    } else if (result < 0) {
      std::fprintf(stderr, "pellahost: there is no dialog template %d\n", dialog);
      status = 1;
    } else if (failed > 0) {
      std::fprintf(stderr, "pellahost: %s line %d: the action cannot be done\n",
                   script_path.c_str(), failed);
      status = 1;
    }
    if (result >= 0) std::printf("result %s\n", result == IDOK ? "ok" : "cancel");
  } else if (kind == "query") {
    status = RunQueries(tools, session, script_path);
  } else {
    status = RunSends(tools, session, script_path);
  }
  tools.close_session(session);

  std::string all_bytes = PrintRawJobs(printer);
  for (const std::string& command : platform::FakePrinterCommands())
    std::printf("printer got %s\n", platform::EscapeBytes(command).c_str());
  if (!out_path.empty()) {
    std::ofstream file(out_path, std::ios::binary | std::ios::trunc);
    file.write(all_bytes.data(), static_cast<std::streamsize>(all_bytes.size()));
    if (!file) {
      std::fprintf(stderr, "pellahost: cannot write %s\n", out_path.c_str());
      status = 1;
    }
  }
  platform::RemoveFakePrinter();
  ClosePrinter(printer);
  return status;
}

}  // namespace pella::host
