// The graphics driver library: its load-time entry, the three exported driver entry points, the
// DDI hook table, the two process-wide locks and the device glyph sets.
#include "driver/ddi/driver_entry.h"

#include <dlfcn.h>

#include <cstring>

#include "common/definitions/definition_lookup.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"

namespace pella::driver {
namespace {

HMODULE g_module = nullptr;
CRITICAL_SECTION g_definition_load_lock{};       // DefinitionLoadLock
CRITICAL_SECTION g_definition_cache_lock{};      // DefinitionCacheLock: the INI file cache
FD_GLYPHSET* g_glyph_sets[kGlyphSetCount] = {};  // DeviceGlyphSets

// DrvDisableDriver as the hook table names it: the library's own function, whatever a program
// that loads the library exports under the exported name.
void DisableDriver();

template <typename Fn>
constexpr DRVFN Row(ULONG index, Fn hook) {
  return {index, reinterpret_cast<PFN>(hook)};
}

const DRVFN kHookTable[kHookCount] = {
    Row(INDEX_DrvDisableDriver, DisableDriver),
    Row(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    Row(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    Row(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    Row(INDEX_DrvResetPDEV, DrvResetPDEV),
    Row(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    Row(INDEX_DrvDitherColor, DrvDitherColor),
    Row(INDEX_DrvBitBlt, DrvBitBlt),
    Row(INDEX_DrvCopyBits, DrvCopyBits),
    Row(INDEX_DrvStretchBlt, DrvStretchBlt),
    Row(INDEX_DrvPaint, DrvPaint),
    Row(INDEX_DrvEnableSurface, DrvEnableSurface),
    Row(INDEX_DrvDisableSurface, DrvDisableSurface),
    Row(INDEX_DrvStartDoc, DrvStartDoc),
    Row(INDEX_DrvStartPage, DrvStartPage),
    Row(INDEX_DrvSendPage, DrvSendPage),
    Row(INDEX_DrvEndDoc, DrvEndDoc),
    Row(INDEX_DrvEscape, DrvEscape),
    Row(INDEX_DrvDrawEscape, DrvDrawEscape),
    Row(INDEX_DrvTextOut, DrvTextOut),
    Row(INDEX_DrvQueryFont, DrvQueryFont),
    Row(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    Row(INDEX_DrvQueryFontData, DrvQueryFontData),
    Row(INDEX_DrvQueryAdvanceWidths, DrvQueryAdvanceWidths),
    Row(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    Row(INDEX_DrvFontManagement, DrvFontManagement),
    Row(INDEX_DrvLineTo, DrvLineTo),
    Row(INDEX_DrvStrokePath, DrvStrokePath),
    Row(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    Row(INDEX_DrvFillPath, DrvFillPath),
};

// The driver's own texts.
struct DriverString {
  unsigned id;
  const char* text;
};
constexpr DriverString kDriverStrings[] = {
    {kVersionTextId, "Version 4.6.35"},
};

constexpr DWORD kProcessAttach = 1;

// Keeps the module handle when the library is loaded. Thread notifications do not exist for a
// shared library here, so there is nothing to turn off.
BOOL DllEntryPoint(HMODULE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == kProcessAttach) g_module = module;
  return TRUE;
}

// The library's loader entry: finds its own module handle (the one GetProcAddress takes) and
// gives it to DllEntryPoint. A program the driver is linked into has none.
__attribute__((constructor)) void OnLibraryLoad() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OnLibraryLoad), &info) || !info.dli_fname) return;
  void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!self) return;
  void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  // The handles stay valid while the library is loaded; the extra references are not kept.
  dlclose(self);
  if (program) dlclose(program);
  if (self != program) DllEntryPoint(self, kProcessAttach, nullptr);
}

bool IsLockMade(const CRITICAL_SECTION& lock) {
  return lock.impl != nullptr;
}

int DigitAt(const char* text, int index) {
  return text[index] - '0';
}

}  // namespace

const DRVFN* HookTable() {
  return kHookTable;
}

HMODULE DriverModule() {
  return g_module;
}

FD_GLYPHSET* DeviceGlyphSet(int code_page) {
  for (int i = 0; i < kGlyphSetCount; ++i)
    if (kGlyphSetCodePages[i] == code_page) return g_glyph_sets[i];
  return nullptr;
}

void EnterDefinitionLoadLock() {
  if (IsLockMade(g_definition_load_lock)) EnterCriticalSection(&g_definition_load_lock);
}

void LeaveDefinitionLoadLock() {
  if (IsLockMade(g_definition_load_lock)) LeaveCriticalSection(&g_definition_load_lock);
}

int LoadDriverString(unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  for (const DriverString& s : kDriverStrings) {
    if (s.id != id) continue;
    auto length = static_cast<int>(std::strlen(s.text));
    if (length >= size) length = size - 1;
    std::memcpy(buffer, s.text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
  }
  return 0;
}

std::int32_t VersionFromText(const char* text) {
  if (!text) return 1;
  auto length = static_cast<int>(strnlen(text, 64));
  auto d = [text](int index) { return DigitAt(text, index); };
  // "Version a.b.cd": the ninth character is a digit, the fourth the 's' of the word.
  if (length > 8 && text[8] == '.')
    return length > 10 ? d(5) * 1000 + d(7) * 100 + d(9) * 10 + d(10) : 1;
  if (length > 3 && text[3] == 's')
    return length > 13 ? d(8) * 1000 + d(10) * 100 + d(12) * 10 + d(13) : 1;
  return length > 8 ? d(5) * 1000 + d(7) * 100 + d(8) * 10 : 1;
}

namespace {

void DisableDriver() {
  // The definition library must not use the cache lock once it is gone.
  pella::SetIniCacheLock(nullptr);
  if (IsLockMade(g_definition_cache_lock)) DeleteCriticalSection(&g_definition_cache_lock);
  if (IsLockMade(g_definition_load_lock)) DeleteCriticalSection(&g_definition_load_lock);
  for (FD_GLYPHSET*& set : g_glyph_sets) {
    if (set) GlobalFree(set);
    set = nullptr;
  }
}

}  // namespace
}  // namespace pella::driver

using namespace pella::driver;

BOOL DrvEnableDriver(ULONG engine_version, ULONG size, DRVENABLEDATA* data) {
  // The locks come first, so that DrvDisableDriver finds them whatever happens next; a second
  // call keeps the ones there.
  if (!IsLockMade(g_definition_load_lock)) InitializeCriticalSection(&g_definition_load_lock);
  if (!IsLockMade(g_definition_cache_lock)) InitializeCriticalSection(&g_definition_cache_lock);
  pella::SetIniCacheLock(&g_definition_cache_lock);
  if (engine_version < kEngineVersionMinimum) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (!data || size < sizeof(DRVENABLEDATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  data->iDriverVersion = kDriverDdiVersion;
  data->c = kHookCount;
  data->pdrvfn = const_cast<DRVFN*>(kHookTable);
  for (int i = 0; i < kGlyphSetCount; ++i) {
    if (g_glyph_sets[i]) continue;
    g_glyph_sets[i] = BuildGlyphSet(kGlyphSetCodePages[i]);
    if (!g_glyph_sets[i]) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return TRUE;
}

void DrvDisableDriver() {
  DisableDriver();
}

BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  if (mode != DRVQUERY_USERMODE || !buffer || size < sizeof(DWORD)) return FALSE;
  DWORD user_mode = 1;
  std::memcpy(buffer, &user_mode, sizeof user_mode);
  if (needed) *needed = sizeof user_mode;
  return TRUE;
}
