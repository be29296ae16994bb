// Conversions at the stand-in's own boundaries between the ANSI code page (CP_ACP), UTF-16 and
// the UTF-8 that this machine's paths and the spooler's store use. Private to the platform.
#pragma once

#include <cstddef>
#include <string>

#include "win/base.h"

namespace pella::platform {

// `count` bytes of ANSI text (NULs included as they stand) as UTF-16.
std::u16string AnsiToWide(const char* bytes, std::size_t count);
// `count` UTF-16 units as ANSI bytes; characters the code page lacks become '?'.
std::string WideToAnsi(const WCHAR* units, std::size_t count);
// A NUL-terminated ANSI text as UTF-8; empty for null.
std::string AnsiToUtf8(const char* text);
// A NUL-terminated UTF-16 text as ANSI; empty for null.
std::string WideToAnsiText(const WCHAR* text);

}  // namespace pella::platform
