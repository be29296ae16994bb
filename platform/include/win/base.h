// Base services of the stand-in platform: the Win32 types, heaps, global memory, critical
// sections, the last error, code-page conversion, files and file mapping, and modules, as the
// driver and the configuration library call them. Declared here from what those libraries use;
// only the fields, flags and functions they need exist.
#pragma once

#include <cstddef>
#include <cstdint>

#define PELLA_PLATFORM_API __attribute__((visibility("default")))

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = int;
using UINT = unsigned int;
using BOOL = std::int32_t;
using CHAR = char;
using WCHAR = char16_t;  // UTF-16 code unit, as on Windows (never Linux's 32-bit wchar_t)
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using HGLOBAL = void*;
using FARPROC = void (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Error codes with the values Windows gives them; stored results and callers test these numbers.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_OUTOFMEMORY = 14,
  ERROR_WRITE_FAULT = 29,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BAD_DRIVER_LEVEL = 119,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INVALID_NAME = 123,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_INVALID_DATA = 13,
  ERROR_BADDB = 1009,
  ERROR_INVALID_PRINTER_NAME = 1801,
  ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
  ERROR_INVALID_FORM_NAME = 1902,
  ERROR_INVALID_FORM_SIZE = 1903,
  // Spooler, registry and profile functions.
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_LEVEL = 124,
  ERROR_BUSY = 170,
  ERROR_REVISION_MISMATCH = 1306,
  ERROR_PRINTER_ALREADY_EXISTS = 1802,
  ERROR_SPL_NO_STARTDOC = 3003,
};

extern "C" {

// ---- Last error (per thread) ----
PELLA_PLATFORM_API DWORD GetLastError();
PELLA_PLATFORM_API void SetLastError(DWORD error);

// ---- Private heaps ----
// A heap tracks every block it hands out; HeapDestroy frees them all.
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
PELLA_PLATFORM_API HANDLE HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
PELLA_PLATFORM_API BOOL HeapDestroy(HANDLE heap);
PELLA_PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
PELLA_PLATFORM_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
PELLA_PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
PELLA_PLATFORM_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
PELLA_PLATFORM_API HANDLE GetProcessHeap();

// ---- Global memory ----
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
PELLA_PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
PELLA_PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
PELLA_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);  // null on success
PELLA_PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);
PELLA_PLATFORM_API LPVOID GlobalLock(HGLOBAL block);
PELLA_PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);

// ---- Critical sections (recursive, as on Windows) ----
struct CRITICAL_SECTION {
  void* impl;  // owned mutex, created by InitializeCriticalSection
};
PELLA_PLATFORM_API void InitializeCriticalSection(CRITICAL_SECTION* section);
PELLA_PLATFORM_API void EnterCriticalSection(CRITICAL_SECTION* section);
PELLA_PLATFORM_API void LeaveCriticalSection(CRITICAL_SECTION* section);
PELLA_PLATFORM_API void DeleteCriticalSection(CRITICAL_SECTION* section);

// ---- Code pages ----
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
// Returns the character count written (or needed, with a zero output size). On a short output
// buffer the characters that fit are converted, the result is 0 and the last error is
// ERROR_INSUFFICIENT_BUFFER. A source length of -1 includes the terminating NUL.
PELLA_PLATFORM_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source,
                                           int source_length, LPWSTR out, int out_length);
PELLA_PLATFORM_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source,
                                           int source_length, LPSTR out, int out_length,
                                           LPCSTR default_char, BOOL* used_default_char);
PELLA_PLATFORM_API UINT GetACP();
PELLA_PLATFORM_API UINT GetOEMCP();

// ---- Files ----
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;

PELLA_PLATFORM_API HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security,
                                      DWORD disposition, DWORD attributes, HANDLE template_file);
PELLA_PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security,
                                      DWORD disposition, DWORD attributes, HANDLE template_file);
PELLA_PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* read,
                                 void* overlapped);
PELLA_PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* written,
                                  void* overlapped);
PELLA_PLATFORM_API DWORD GetFileSize(HANDLE file, DWORD* size_high);
PELLA_PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high,
                                        DWORD method);
PELLA_PLATFORM_API BOOL CloseHandle(HANDLE handle);
PELLA_PLATFORM_API BOOL DeleteFileA(LPCSTR path);
PELLA_PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
PELLA_PLATFORM_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists);
// Renames a file in one step (the new name never shows half a file); an existing target is
// replaced only with MOVEFILE_REPLACE_EXISTING.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
PELLA_PLATFORM_API BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
PELLA_PLATFORM_API DWORD GetFileAttributesA(LPCSTR path);
PELLA_PLATFORM_API BOOL CreateDirectoryA(LPCSTR path, void* security);
// A mapping of a 0-byte file fails, as on Windows.
PELLA_PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect,
                                             DWORD size_high, DWORD size_low, LPCWSTR name);
PELLA_PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high,
                                        DWORD offset_low, SIZE_T bytes);
PELLA_PLATFORM_API BOOL UnmapViewOfFile(LPCVOID view);

// ---- File times and folder listings ----
// A file time: 100-nanosecond intervals since 1601-01-01 (UTC), in two halves.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
// Times of an open file; a null pointer skips that time (the stand-in gives the last-write
// time for all three).
PELLA_PLATFORM_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access,
                                    FILETIME* last_write);
// -1 when a is earlier than b, 0 when equal, 1 when later.
PELLA_PLATFORM_API LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
constexpr DWORD MAX_PATH = 260;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;     // FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL
  FILETIME ftLastWriteTime;   // when the entry was last written
  CHAR cFileName[MAX_PATH];   // the entry's name (no folder)
};
// Lists the entries of one folder whose names match the pattern of the path's last part ('*'
// any run of characters, '?' any one, letters compared without regard to case). Entries whose
// names do not fit cFileName are skipped. INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND) when none
// matches; FindNextFileA gives FALSE with ERROR_NO_MORE_FILES at the end.
PELLA_PLATFORM_API HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
PELLA_PLATFORM_API BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
PELLA_PLATFORM_API BOOL FindClose(HANDLE find);

// ---- Modules ----
PELLA_PLATFORM_API HMODULE LoadLibraryA(LPCSTR path);
PELLA_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path);
// Finds a symbol by its name; when none has the name as given, a stdcall-decorated name
// (a leading '_' and a trailing "@N") is looked up undecorated.
PELLA_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
PELLA_PLATFORM_API BOOL FreeLibrary(HMODULE module);

// ---- Time ----
// Milliseconds since an arbitrary start; the test clock's time when that is on (win/standin.h).
PELLA_PLATFORM_API DWORD GetTickCount();
// Waits that many milliseconds; with the test clock on, only advances that clock.
PELLA_PLATFORM_API void Sleep(DWORD milliseconds);

}  // extern "C"
