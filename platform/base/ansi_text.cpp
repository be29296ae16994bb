// Text conversions between the ANSI code page, UTF-16 and UTF-8 for the stand-in's own code.
#include "ansi_text.h"

#include "code_page_tables.h"
#include "win/standin.h"

namespace pella::platform {

std::u16string AnsiToWide(const char* bytes, std::size_t count) {
  std::u16string out;
  if (!bytes || count == 0) return out;
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(count), out.data(), n);
  return out;
}

std::string WideToAnsi(const WCHAR* units, std::size_t count) {
  std::string out;
  if (!units || count == 0) return out;
  int n =
      WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(count), out.data(), n, nullptr, nullptr);
  return out;
}

std::string AnsiToUtf8(const char* text) {
  if (!text) return std::string();
  const std::size_t length = std::char_traits<char>::length(text);
  // Text the code page keeps as it is (ASCII in every table) is the same in UTF-8: names of
  // keys and values mostly are, and they are converted on every call.
  if (const CodePageTable* table = FindCodePage(GetACP())) {
    std::size_t i = 0;
    while (i < length && static_cast<unsigned char>(text[i]) < 0x80 &&
           table->to_unicode[static_cast<unsigned char>(text[i])] ==
               static_cast<unsigned char>(text[i]))
      ++i;
    if (i == length) return std::string(text, length);
  }
  std::u16string wide = AnsiToWide(text, length);
  return WideToUtf8(wide.c_str());
}

std::string WideToAnsiText(const WCHAR* text) {
  if (!text) return std::string();
  return WideToAnsi(text, std::char_traits<char16_t>::length(text));
}

}  // namespace pella::platform
