// pellahost expand: expands one command template of a model (or a template text given on the
// command line) with chosen parameter values and prints the bytes, so that a person can try a
// template. The graphics driver is enabled for the model as for a job, so the job settings,
// printer constants and counters are those a job starts with; `name=value` then sets element
// parameters, job settings or printer constants by name, `Data=TEXT` the element data, and
// `PageNum=N` or `PassCount=N` the page or pass counter.
//
//   expand MODEL|--printer NAME (TEMPLATE | --text TEXT) [name=value ...] [--port PORT]
//          [--driver PATH]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_interpreter.h"
#include "host/enabled_device.h"
#include "host/host_commands.h"
#include "host/host_support.h"

namespace pella::host {
namespace {

constexpr const char* kUsage =
    "usage: pellahost expand MODEL|--printer NAME (TEMPLATE | --text TEXT) [name=value ...]\n"
    "                        [--port PORT] [--driver PATH]";

struct Options {
  std::string model;
  std::string printer;
  std::string port;
  std::string driver = PELLA_DRIVER_PATH;
  std::string template_name;
  std::string text;
  bool has_text = false;
  std::vector<std::pair<std::string, std::string>> values;  // name=value, in order
};

bool ParseOptions(const std::vector<std::string>& args, Options* options) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string* value = arg == "--printer"  ? &options->printer
                         : arg == "--port"   ? &options->port
                         : arg == "--driver" ? &options->driver
                         : arg == "--text"   ? &options->text
                                             : nullptr;
    if (value) {
      if (i + 1 >= args.size()) return false;
      *value = args[++i];
      options->has_text = options->has_text || arg == "--text";
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else if (std::size_t equals = arg.find('='); equals != std::string::npos && equals > 0) {
      options->values.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
    } else {
      positional.push_back(arg);
    }
  }
  // The model unless a printer is named, then the template unless a text is given.
  std::size_t wanted = (options->printer.empty() ? 1 : 0) + (options->has_text ? 0 : 1);
  if (positional.size() != wanted) return false;
  std::size_t next = 0;
  if (options->printer.empty()) options->model = positional[next++];
  if (!options->has_text) options->template_name = positional[next];
  return true;
}

// Applies name=value to the DeviceState; false with a message naming the key.
bool ApplyValue(driver::DeviceState* state, const std::string& name, const std::string& value,
                std::string* data) {
  if (name == "Data") {
    *data = value;
    state->element_data = data->data();
    state->element_data_length = static_cast<std::int32_t>(data->size());
    return true;
  }
  std::int32_t id = ParameterIdByName(name.c_str());
  if (id < 0) {
    std::fprintf(stderr, "pellahost: %s is %s\n", name.c_str(),
                 StringConstantIdByName(name.c_str()) >= 0
                     ? "a string constant of the definition and cannot be set"
                     : "no parameter name");
    return false;
  }
  std::int64_t whole = 0;
  if (!ParseWholeNumber(value, INT32_MIN, UINT32_MAX, &whole)) {
    std::fprintf(stderr, "pellahost: %s=%s: the value is not a 32-bit number\n", name.c_str(),
                 value.c_str());
    return false;
  }
  // Numbers up to 2^32 - 1 are kept as their 32 bits.
  auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
  // Counters the driver keeps itself; of them the page and the pass can be chosen.
  if (id == kParamPageNum) {
    state->page_num = number;
  } else if (id == kParamPassCount) {
    state->pass_index = number;
  } else if ((id >= kElementParameterFirst && id <= kElementParameterLast) ||
             (id >= kJobSettingFirst && id <= kJobSettingLast) ||
             (id >= kPrinterConstantFirst && id <= kPrinterConstantLast)) {
    driver::SetJobValue(state, id, number);
  } else {
    std::fprintf(stderr, "pellahost: %s cannot be set\n", name.c_str());
    return false;
  }
  return true;
}

// Expands the template into standard output; the exit status.
int Expand(driver::DeviceState* state, const Options& options) {
  std::int32_t command = -1;
  const char* text = options.text.c_str();
  if (!options.has_text) {
    command = TemplateIdByName(options.template_name.c_str());
    if (command == kTemplateError) {
      std::fprintf(stderr, "pellahost: no template named '%s'\n", options.template_name.c_str());
      return 1;
    }
    text = GetTemplateText(state->definition, command);
    if (!*text)
      std::fprintf(stderr, "pellahost: the model has no %s template\n", TemplateName(command));
  }
  std::vector<unsigned char> output(driver::kCommandBufferBytes);
  std::int32_t error = 0;
  std::int32_t length = tmpl::ExpandCommandTemplate(
      state, command, text, output.data(), static_cast<std::int32_t>(output.size()), &error);
  if (error != tmpl::kTemplateOk) {
    std::fprintf(stderr, "pellahost: the template does not expand: error %d, %s\n", error,
                 tmpl::TemplateErrorText(error));
    return 1;
  }
  std::fwrite(output.data(), 1, static_cast<std::size_t>(length), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int RunExpand(const std::vector<std::string>& args) {
  Options options;
  if (!ParseOptions(args, &options)) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  std::string error;
  EnabledDevice device;
  if (!device.Enable(options.model, options.port, options.printer, options.driver, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  driver::DeviceState* state = device.state();
  if (!driver::IsValidDeviceState(state)) return 1;
  std::string data;
  int status = 1;
  bool applied = true;
  for (const auto& [name, value] : options.values)
    applied = applied && ApplyValue(state, name, value, &data);
  if (applied) status = Expand(state, options);
  // The element data is this command's, not the driver's.
  state->element_data = nullptr;
  state->element_data_length = 0;
  return status;
}

}  // namespace pella::host
