// The INI profile functions of the stand-in platform, with the rules Windows gives them: section
// and key names compared ignoring ASCII case, the first section and key of a name found, names
// and values trimmed of blanks and tabs, a value in matching quotes unquoted, results cut to the
// caller's buffer. A file name without a folder is looked up in the Windows folder
// (C:\Windows); WIN.INI is the file of GetProfileString and its kin.
//
// Writes keep every other line of the file as it stands (comments, blank lines, order) and
// replace the file in one step, so a reader never sees it half written. Every write reaches the
// file at once; there is no cache to flush.
#pragma once

#include "win/base.h"

extern "C" {

// Copies the value (or `default_value`, trailing blanks removed, when the key is missing) into
// the buffer and returns the characters copied, without the NUL; a value that does not fit is cut
// to size - 1 characters. With a null key: every key name of the section; with a null section:
// every section name; each followed by a NUL and the list by a second one (cut to size - 2).
PELLA_PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                                  LPSTR buffer, DWORD size, LPCSTR file);
PELLA_PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                  LPCWSTR default_value, LPWSTR buffer, DWORD size,
                                                  LPCWSTR file);
// The value's leading decimal number (an optional sign, then digits); 0 for a value that does
// not start with one; `default_value` when the key is missing.
PELLA_PLATFORM_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value,
                                              LPCSTR file);
PELLA_PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value,
                                              LPCWSTR file);
// Sets a key ("key=value", the key added at the end of its section, the section at the end of
// the file); a null value deletes the key, a null key the whole section. Section, key and value
// all null is the flush of Windows' profile cache: it does nothing and returns FALSE. Names or a
// value that would break the file's lines (a line break, '=' in a key, ']' in a section) are
// refused with ERROR_INVALID_PARAMETER.
PELLA_PLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                   LPCSTR file);
PELLA_PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                                   LPCWSTR file);

// The same on WIN.INI.
PELLA_PLATFORM_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value,
                                           LPSTR buffer, DWORD size);
PELLA_PLATFORM_API UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT default_value);
PELLA_PLATFORM_API BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

}  // extern "C"
