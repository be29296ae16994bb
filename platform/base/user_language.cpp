// The user's default language: English (United States) unless the stand-in was told another.
#include <atomic>

#include "win/language.h"
#include "win/standin.h"

namespace {

constexpr WORD kEnglishUnitedStates = 1033;
std::atomic<WORD> g_user_language{kEnglishUnitedStates};

}  // namespace

extern "C" {

LANGID GetUserDefaultLangID() {
  return g_user_language.load();
}

void PlatformSetUserDefaultLangID(WORD language_id) {
  g_user_language.store(language_id ? language_id : kEnglishUnitedStates);
}

}  // extern "C"
