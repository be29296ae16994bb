// Controls of the stand-in platform that Windows does not have: the root folder that holds the
// mapped drives and the spooler store, the ANSI code page, path mapping, and the hooks tests use
// to make allocations fail and to see what is still allocated.
#pragma once

#include <string>

#include "win/base.h"

extern "C" {

// Root folder of the stand-in: `--root`, else $PELLA_ROOT, else ~/.local/share/pella.
// An empty or null root goes back to that default.
PELLA_PLATFORM_API void PlatformSetRoot(const char* root);
PELLA_PLATFORM_API const char* PlatformRoot();

// The ANSI code page (CP_ACP); 1252 unless configured.
PELLA_PLATFORM_API BOOL PlatformSetAnsiCodePage(UINT code_page);

// The user's default language id (GetUserDefaultLangID, win/language.h); 1033 unless set, and
// 0 goes back to it.
PELLA_PLATFORM_API void PlatformSetUserDefaultLangID(WORD language_id);

// Allocation failure injection: the n-th heap or global allocation from now fails (1 = the
// next); 0 turns it off. Returns how many allocations were made since the counter was set.
PELLA_PLATFORM_API void PlatformFailAllocation(long nth);
PELLA_PLATFORM_API long PlatformAllocationCount();

// The test clock: while on, GetTickCount reads a clock that only Sleep moves (by the time asked
// for), so that waits and time limits take no time and give the same result on every run.
// Turning it on starts it at the real tick count.
PELLA_PLATFORM_API void PlatformUseTestClock(BOOL on);

// What is still alive: private heaps (the process heap not counted) and global blocks.
PELLA_PLATFORM_API long PlatformLiveHeaps();
PELLA_PLATFORM_API long PlatformLiveGlobalBlocks();

}  // extern "C"

namespace pella::platform {

// Maps a Windows path to a path of this machine. Drive Z: is the machine's own root ("Z:\tmp\a"
// is /tmp/a); any other drive letter is the folder drives/<letter> under the root. Each name is
// found case-insensitively among what exists; names that do not exist yet are kept as given.
// A path without a drive is taken relative to the current folder. Returns false for a path
// that cannot be mapped (empty, or a component ".." that would climb above the drive).
PELLA_PLATFORM_API bool MapWindowsPath(const char* windows_path, std::string* native_path);

// The Windows form of a path of this machine, on drive Z: ("/tmp/a" gives "Z:\tmp\a").
PELLA_PLATFORM_API std::string ToWindowsPath(const std::string& native_path);

// UTF-16 helpers at the stand-in's own boundaries.
PELLA_PLATFORM_API std::string WideToUtf8(const WCHAR* text);
PELLA_PLATFORM_API std::u16string Utf8ToWide(const std::string& text);

}  // namespace pella::platform
