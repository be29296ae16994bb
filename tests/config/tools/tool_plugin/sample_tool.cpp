// A tool plug-in for the tests of the tool plug-ins page. It offers three functions in two
// groups (a fourth, named with a character beyond ASCII, when PELLA_TOOL_EURO_FUNCTION is set) and
// writes every call it gets, one line each, to the file named by the environment
// variable PELLA_TOOL_LOG, so that a test sees what the page called and in which order.
// Built once whole and once without Execute (PELLA_TOOL_WITHOUT_EXECUTE).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

using Text = std::u16string;

struct Function {
  const char16_t* name;
  const char16_t* group;
  const char16_t* description;
  std::int32_t needs_input;
};
const Function kFunctions[] = {
    {u"About", u"General", u"Shows what this tool is.", 0},
    {u"Echo", u"General", u"Repeats the text it is given; the whole description arrives.", 1},
    {u"Pick", u"Files", u"Takes a file.", 2},
    // U+20AC: the ANSI byte 0x80.
    {u"Pay \u20AC", u"General", u"Pays in euros.", 0},
};

// The functions offered: the last only when PELLA_TOOL_EURO_FUNCTION is set.
std::size_t FunctionCount() {
  const std::size_t all = sizeof kFunctions / sizeof kFunctions[0];
  return std::getenv("PELLA_TOOL_EURO_FUNCTION") ? all : all - 1;
}

Text g_last_error;

std::string Narrow(const char16_t* text) {
  std::string narrow;
  for (; text && *text; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

void Log(const std::string& line) {
  const char* path = std::getenv("PELLA_TOOL_LOG");
  if (!path || !*path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// The Windows rule of these exports: with a null buffer the text's length; else the text cut
// to length - 1 characters and a terminating zero.
std::int32_t Answer(const Text& text, char16_t* buffer, std::int32_t length) {
  if (!buffer) return static_cast<std::int32_t>(text.size());
  if (length <= 0) return 0;
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(length - 1));
  text.copy(buffer, count);
  buffer[count] = u'\0';
  return static_cast<std::int32_t>(count);
}

const Function* Find(const char16_t* name) {
  for (std::size_t n = 0; n < FunctionCount(); ++n)
    if (name && Text(name) == kFunctions[n].name) return &kFunctions[n];
  return nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t Init(std::int32_t zero, std::uint32_t language,
                                                         const char16_t* empty,
                                                         const char16_t* printer) {
  char line[160];
  std::snprintf(line, sizeof line, "Init %d 0x%04X '%s' '%s'", zero, language & 0xFFFF,
                Narrow(empty).c_str(), Narrow(printer).c_str());
  Log(line);
  // PELLA_TOOL_INIT_RESULT makes Init answer that value (a failure when not 0).
  const char* result = std::getenv("PELLA_TOOL_INIT_RESULT");
  return result ? static_cast<std::int32_t>(std::atoi(result)) : 0;
}

__attribute__((visibility("default"))) std::int32_t GetGroupCount() {
  return 2;
}

__attribute__((visibility("default"))) std::int32_t GetFunctionDescriptions(char16_t* buffer,
                                                                            std::int32_t length) {
  Text names;
  for (std::size_t n = 0; n < FunctionCount(); ++n)
    names += Text(names.empty() ? u"" : u";") + kFunctions[n].name;
  return Answer(names, buffer, length);
}

__attribute__((visibility("default"))) std::int32_t GetFunctionGroup(const char16_t* name,
                                                                     char16_t* buffer,
                                                                     std::int32_t length) {
  const Function* function = Find(name);
  return Answer(function ? function->group : u"", buffer, length);
}

__attribute__((visibility("default"))) std::int32_t GetFunctionDescription(const char16_t* name,
                                                                           char16_t* buffer,
                                                                           std::int32_t length) {
  const Function* function = Find(name);
  return Answer(function ? function->description : u"", buffer, length);
}

__attribute__((visibility("default"))) std::int32_t FunctionNeedsInput(const char16_t* name,
                                                                       std::int32_t* needs) {
  const Function* function = Find(name);
  if (needs) *needs = function ? function->needs_input : 0;
  return 0;
}

#ifndef PELLA_TOOL_WITHOUT_EXECUTE
// About succeeds; Echo and Pick fail with code 7, whose description repeats their input. With
// PELLA_TOOL_EXECUTE_CLOSES set, About destroys the page that runs it (the window is the first
// argument) and then fails, as a tool that ends its user's dialog would.
__attribute__((visibility("default"))) std::int32_t Execute(void* window, const char16_t* name,
                                                            const char16_t* input) {
  Log("Execute " + Narrow(name) + (input ? " '" + Narrow(input) + "'" : " null"));
  if (Text(name) == u"About" && std::getenv("PELLA_TOOL_EXECUTE_CLOSES")) {
    // The process's DestroyWindow, found as the tool would find its host's function.
    using Destroy = int (*)(void*);
    if (auto destroy = reinterpret_cast<Destroy>(dlsym(RTLD_DEFAULT, "DestroyWindow")))
      destroy(window);
    g_last_error = u"closed";
    return 7;
  }
  if (Text(name) == u"About") return 0;
  g_last_error = Text(name) + u": " + (input ? input : u"");
  return 7;
}
#endif

__attribute__((visibility("default"))) std::int32_t GetErrorDescription(std::int32_t code,
                                                                        char16_t* buffer,
                                                                        std::int32_t length) {
  return Answer(code == 7 ? g_last_error : Text(u"unknown"), buffer, length);
}

__attribute__((visibility("default"))) std::int32_t Cleanup() {
  Log("Cleanup");
  return 0;
}

}  // extern "C"
