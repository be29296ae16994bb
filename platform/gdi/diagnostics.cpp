// The engine's diagnostic output: what a driver says about a job it cannot print as asked, for
// whoever runs the job. On Linux that is standard error, one line per message.
#include <cstdio>
#include <string>

#include "engine_objects.h"

extern "C" {

void EngDebugPrint(const char* prefix, const char* format, va_list arguments) {
  if (format == nullptr) return;
  char message[1024];
  std::vsnprintf(message, sizeof message, format, arguments);
  std::string line = prefix ? prefix : "";
  line += message;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), stderr);
}

}  // extern "C"
