// The engine's diagnostic output: what a driver says about a job it cannot print as asked, for
// whoever runs the job. On Linux that is standard error, one line per message; the host also
// reads the latest messages back, to say why a drawing it asked for was refused.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "engine_objects.h"

namespace {

// Messages kept for the host; older ones are dropped.
constexpr std::size_t kKeptMessages = 16;

std::mutex& DiagnosticsLock() {
  static std::mutex lock;
  return lock;
}

std::deque<std::string>& KeptMessages() {
  static std::deque<std::string> messages;
  return messages;
}

}  // namespace

extern "C" {

void EngDebugPrint(const char* prefix, const char* format, va_list arguments) {
  if (format == nullptr) return;
  char message[1024];
  std::vsnprintf(message, sizeof message, format, arguments);
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::string line = prefix ? prefix : "";
  line += text;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::lock_guard<std::mutex> guard(DiagnosticsLock());
  auto& kept = KeptMessages();
  kept.push_back(text);
  while (kept.size() > kKeptMessages) kept.pop_front();
}

}  // extern "C"

namespace pella::platform {

std::vector<std::string> TakeDiagnostics() {
  std::lock_guard<std::mutex> guard(DiagnosticsLock());
  auto& kept = KeptMessages();
  std::vector<std::string> messages(kept.begin(), kept.end());
  kept.clear();
  return messages;
}

}  // namespace pella::platform
