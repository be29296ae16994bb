// The language monitor of the stand-in spooler: a fake printer, scripted by a small text of our
// own, answers the two-way exchange that the configuration library runs through printer-data
// reads (win/spooler_standin.h gives the format). It can play a printer that answers, one that
// is slow, one that stays silent and one that answers garbage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "spooler_internal.h"
#include "win/standin.h"

using namespace pella::platform;

namespace {

constexpr char kOpenDoc[] = "KPWOpenDoc";
constexpr char kPassThrough[] = "KPWPassThrough";
constexpr char kReadData[] = "KPWReadData";
constexpr char kCloseDoc[] = "KPWCloseDoc";
constexpr char kMediaStatus[] = "KPWMG";
constexpr char kNothingCame[] = "KPWFailed";  // a read's answer when the printer sent nothing
constexpr DWORD kMediaStatusSize = 33;        // the KPWMG answer
constexpr int kLongestDelay = 600000;         // ten minutes: a script's delays stay below

// One reply of a command: its bytes arrive `delay` milliseconds after the command.
struct Reply {
  DWORD delay = 0;
  std::string bytes;
};

struct Rule {
  std::string command;  // the bytes after KPWPassThrough
  std::vector<Reply> replies;
};

// Bytes the printer sends, from a tick count on.
struct Pending {
  DWORD due = 0;
  std::string bytes;
};

struct FakePrinter {
  std::vector<Rule> rules;
  bool has_media = false;
  std::int8_t media_flag = 0;
  std::int8_t media_index = 0;
  std::vector<std::string> received;  // commands, in order
  std::vector<Pending> pending;       // sent by the printer, not read yet, in time order
};

std::mutex g_lock;
FakePrinter* g_printer = nullptr;  // under g_lock

}  // namespace

namespace pella::platform {

bool DecodeEscapedBytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *bytes += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *bytes += '\\';
        break;
      case 'n':
        *bytes += '\n';
        break;
      case 'r':
        *bytes += '\r';
        break;
      case 't':
        *bytes += '\t';
        break;
      case 'e':
        *bytes += '\x1B';
        break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        auto hex = [](char c) -> int {
          if (c >= '0' && c <= '9') return c - '0';
          if (c >= 'a' && c <= 'f') return c - 'a' + 10;
          if (c >= 'A' && c <= 'F') return c - 'A' + 10;
          return -1;
        };
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

std::string EscapeBytes(const std::string& bytes) {
  std::string text;
  char hex[5];
  for (unsigned char byte : bytes) {
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    }
  }
  return text;
}

}  // namespace pella::platform

namespace {

// A whole number in [low, high] filling the word; false otherwise.
bool ParseNumber(const std::string& word, long low, long high, long* value) {
  if (word.empty() || word.size() > 9) return false;
  std::size_t start = word[0] == '-' ? 1 : 0;
  if (start == word.size()) return false;
  long number = 0;
  for (std::size_t i = start; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    number = number * 10 + (word[i] - '0');
  }
  if (start) number = -number;
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

bool ParseScript(const std::string& text, FakePrinter* printer, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const char* why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  bool magic = false;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!magic) {
      if (line != kFakePrinterMagic) return fail("not a fake-printer script");
      magic = true;
      continue;
    }
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t end = line.find(' ', start);
    std::string verb = line.substr(start, end == std::string::npos ? end : end - start);
    std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    if (verb == "on") {
      Rule rule;
      if (!DecodeEscapedBytes(rest, &rule.command)) return fail("a bad escape");
      if (rule.command.empty()) return fail("an empty command");
      if (rule.command.find('\0') != std::string::npos)
        return fail("a command cannot hold a zero byte");
      printer->rules.push_back(std::move(rule));
    } else if (verb == "reply") {
      if (printer->rules.empty()) return fail("a reply before any command");
      std::size_t gap = rest.find(' ');
      long delay = 0;
      if (!ParseNumber(rest.substr(0, gap), 0, kLongestDelay, &delay))
        return fail("the delay must be milliseconds");
      Reply reply;
      reply.delay = static_cast<DWORD>(delay);
      if (!DecodeEscapedBytes(gap == std::string::npos ? "" : rest.substr(gap + 1), &reply.bytes))
        return fail("a bad escape");
      printer->rules.back().replies.push_back(std::move(reply));
    } else if (verb == "media") {
      std::istringstream words(rest);
      std::string flag_word, index_word, extra;
      words >> flag_word >> index_word >> extra;
      long flag = 0, index = 0;
      if (!ParseNumber(flag_word, -128, 127, &flag) ||
          !ParseNumber(index_word, -128, 127, &index) || !extra.empty())
        return fail("media takes a flag and an index, each -128 to 127");
      printer->has_media = true;
      printer->media_flag = static_cast<std::int8_t>(flag);
      printer->media_index = static_cast<std::int8_t>(index);
    } else {
      return fail("unknown entry");
    }
  }
  if (!magic) return fail("not a fake-printer script");
  return true;
}

// Hands `bytes` to the reader: ERROR_MORE_DATA when its buffer does not hold them.
DWORD Answer(const std::string& bytes, BYTE* data, DWORD size, DWORD* needed) {
  *needed = static_cast<DWORD>(bytes.size());
  if (bytes.size() > size) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

DWORD ReadMonitor(void*, const char*, const char* value_name, DWORD* type, BYTE* data, DWORD size,
                  DWORD* needed) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_printer || !needed) return ERROR_FILE_NOT_FOUND;
  FakePrinter& printer = *g_printer;
  *needed = 0;
  if (type) *type = REG_BINARY;
  const DWORD now = GetTickCount();
  if (std::strcmp(value_name, kOpenDoc) == 0) return ERROR_SUCCESS;
  if (std::strcmp(value_name, kCloseDoc) == 0) {
    printer.pending.clear();
    return ERROR_SUCCESS;
  }
  if (std::strncmp(value_name, kPassThrough, sizeof kPassThrough - 1) == 0) {
    std::string command = value_name + sizeof kPassThrough - 1;
    printer.received.push_back(command);
    for (const Rule& rule : printer.rules) {
      if (rule.command != command) continue;
      for (const Reply& reply : rule.replies)
        printer.pending.push_back({now + reply.delay, reply.bytes});
      std::stable_sort(printer.pending.begin(), printer.pending.end(),
                       [](const Pending& a, const Pending& b) {
                         return static_cast<std::int32_t>(a.due - b.due) < 0;
                       });
      break;
    }
    return ERROR_SUCCESS;
  }
  if (std::strcmp(value_name, kReadData) == 0) {
    std::string arrived;
    std::size_t count = 0;
    while (count < printer.pending.size() &&
           static_cast<std::int32_t>(now - printer.pending[count].due) >= 0)
      arrived += printer.pending[count++].bytes;
    if (count == 0) return Answer(kNothingCame, data, size, needed);
    DWORD status = Answer(arrived, data, size, needed);
    if (status == ERROR_SUCCESS)
      printer.pending.erase(printer.pending.begin(),
                            printer.pending.begin() + static_cast<std::ptrdiff_t>(count));
    return status;
  }
  if (std::strcmp(value_name, kMediaStatus) == 0) {
    if (!printer.has_media) return ERROR_NOT_SUPPORTED;
    std::string status(kMediaStatusSize, '\0');
    status[1] = static_cast<char>(printer.media_flag);
    status[4] = static_cast<char>(printer.media_index);
    return Answer(status, data, size, needed);
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

namespace pella::platform {

bool InstallFakePrinter(const std::string& script_text, std::string* error) {
  auto printer = std::make_unique<FakePrinter>();
  if (!ParseScript(script_text, printer.get(), error)) return false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_printer;
    g_printer = printer.release();
  }
  SetPortMonitor(ReadMonitor, nullptr);
  return true;
}

void RemoveFakePrinter() {
  SetPortMonitor(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(g_lock);
  delete g_printer;
  g_printer = nullptr;
}

std::vector<std::string> FakePrinterCommands() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_printer ? g_printer->received : std::vector<std::string>{};
}

}  // namespace pella::platform
