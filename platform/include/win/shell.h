// Shell folders of the stand-in platform: where the system keeps its special folders. Only the
// folders the libraries ask for are known; they lie on drive C: under the stand-in's root
// (C:\ProgramData is the folder drives/c/ProgramData there).
#pragma once

#include "win/base.h"

extern "C" {

using HRESULT = LONG;  // COM-style status: 0 success, negative failure
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// Folder ids (CSIDL values) and the flag that creates a folder that does not exist yet.
constexpr int CSIDL_COMMON_APPDATA = 0x0023;  // application data shared by all users
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Writes the Windows path of the folder (without a trailing '\') into `path`, which holds at
// least 260 characters. S_OK; E_INVALIDARG for a null path or a folder the stand-in does not
// know; E_FAIL when CSIDL_FLAG_CREATE is given and the folder cannot be created. The owner
// window and the access token are not used.
PELLA_PLATFORM_API HRESULT SHGetFolderPathA(HANDLE owner, int folder, HANDLE token, DWORD flags,
                                            LPSTR path);

}  // extern "C"
