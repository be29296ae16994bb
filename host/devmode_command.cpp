// pellahost devmode: the default device mode of a model (or of a definition written as INI
// text), written to a file as the 1709 bytes the spooler and applications receive, so that a
// person or a script can check the layout byte by byte.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/standin.h"

namespace pella::host {

namespace {

constexpr char kDevModeUsage[] =
    "usage: pellahost devmode MODEL|--data-file PATH --out FILE [--device-name NAME]\n";

// The definition of a compiled-in model, or of an INI text file; null with a message.
PrinterDefinition* LoadForDevMode(const std::string& model, const std::string& data_file) {
  DefinitionLoadError error{};
  PrinterDefinition* definition = nullptr;
  if (std::string unreadable; !data_file.empty() && !CheckReadableFile(data_file, &unreadable)) {
    std::fprintf(stderr, "pellahost: %s\n", unreadable.c_str());
    return nullptr;
  }
  if (!data_file.empty()) {
    std::string windows_path = platform::ToWindowsPath(data_file);
    definition = LoadPrinterDefinitionFromText(nullptr, windows_path.c_str(), nullptr, 0, &error);
  } else if (DefinitionIndexByName(model.c_str()) == 0) {
    std::fprintf(stderr, "pellahost: no model named '%s'\n", model.c_str());
    return nullptr;
  } else {
    // A data file named after the model selects the compiled-in definition.
    std::u16string data_path = u"C:\\" + platform::Utf8ToWide(model) + u".DAT";
    definition = LoadPrinterDefinition(nullptr, data_path.c_str(), nullptr, 0, &error);
  }
  if (!definition)
    std::fprintf(stderr, "pellahost: the definition does not load: %s\n", error.reason);
  return definition;
}

}  // namespace

int RunDevMode(const std::vector<std::string>& args) {
  std::string data_file, out_path, device_name;
  std::vector<std::string> models;
  bool usage_error = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool has_value = i + 1 < args.size();
    if (args[i] == "--data-file" && has_value)
      data_file = args[++i];
    else if (args[i] == "--out" && has_value)
      out_path = args[++i];
    else if (args[i] == "--device-name" && has_value)
      device_name = args[++i];
    else if (args[i].rfind("--", 0) == 0)
      usage_error = true;
    else
      models.push_back(args[i]);
  }
  if (usage_error || out_path.empty() || models.size() + (data_file.empty() ? 0 : 1) != 1) {
    std::fputs(kDevModeUsage, stderr);
    return 2;
  }
  const std::string model = models.empty() ? "" : models[0];
  PrinterDefinition* definition = LoadForDevMode(model, data_file);
  if (!definition) return 1;
  // The device name is the model's unless one is given, as when a printer is installed.
  if (device_name.empty()) device_name = model;
  std::u16string wide_name = platform::Utf8ToWide(device_name);
  if (device_name.empty()) {
    WCHAR ansi_name[kModelNameSize] = {};
    AnsiToUnicode(ansi_name, definition->model_name, kModelNameSize);
    wide_name = ansi_name;
  }
  DriverDevmode devmode{};
  BuildDefaultDevMode(devmode.bytes, wide_name.c_str(), definition);
  FreePrinterDefinition(definition);

  std::FILE* file = std::fopen(out_path.c_str(), "wb");
  bool written =
      file && std::fwrite(devmode.bytes, 1, sizeof devmode.bytes, file) == sizeof devmode.bytes;
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "pellahost: cannot write %s: %s\n", out_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace pella::host
