// The user's language as Windows reports it: a language id whose low 10 bits are the primary
// language and whose high 6 bits the sublanguage (1033 is English, United States). The stand-in
// answers 1033 unless a host or a test chose another with PlatformSetUserDefaultLangID
// (win/standin.h).
#pragma once

#include "win/base.h"

using LANGID = WORD;

// The primary language and the sublanguage of a language id.
constexpr LANGID PrimaryLangId(LANGID id) {
  return static_cast<LANGID>(id & 0x3FF);
}
constexpr LANGID SubLangId(LANGID id) {
  return static_cast<LANGID>(id >> 10);
}

extern "C" {

PELLA_PLATFORM_API LANGID GetUserDefaultLangID();

}  // extern "C"
