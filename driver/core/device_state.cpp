// DeviceState: the driver's PDEV. Its construction in DrvEnablePDEV, its release, the page
// surface, and the small tests other parts of the driver make on it.
#include "driver/core/device_state.h"

#include <algorithm>
#include <cstring>

#include "common/definitions/device_mode.h"
#include "common/definitions/language_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "driver/core/page_geometry.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"
#include "driver/ddi/driver_entry.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/ddi/text_output.h"
#include "driver/elements/element_placement.h"
#include "win/spooler.h"

namespace pella::driver {
namespace {

constexpr SIZE_T kInitialHeapSize = 8192;
constexpr int kElementQueueStep = 5;  // initial capacity and growth of the element queue
// The drawing calls the page surface hooks; LineTo too unless lines are substituted.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT |
                                HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH |
                                HOOK_COPYBITS;

std::size_t WideLength(const WCHAR* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// A record of the spooler's sizing protocol read into a block of the global allocator: asked
// for its size first, then read. Null when it cannot be read; the caller frees the block.
template <typename Read>
BYTE* ReadSpoolerRecord(Read read) {
  DWORD needed = 0;
  if (read(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (buffer && !read(buffer, needed, &needed)) {
    GlobalFree(buffer);
    buffer = nullptr;
  }
  return buffer;
}

// The port kind from the printer's port name; all flags stay 0 when it cannot be read.
void ReadPortKind(DeviceState* state) {
  BYTE* info = ReadPrinterInfo(state->printer);
  if (!info) return;
  SetPortKind(state, reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPortName);
  GlobalFree(info);
}

// The element parameters and a heap copy of the printer's data file (empty when the driver
// information cannot be read). False when the heap is exhausted.
bool AllocateJobBlocks(DeviceState* state) {
  BYTE* info = ReadPrinterDriverInfo(state->printer);
  const WCHAR* data_file =
      info ? reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDataFile : nullptr;
  std::size_t length = data_file ? WideLength(data_file) : 0;
  state->element_params = static_cast<std::int32_t*>(
      HeapAlloc(state->heap, HEAP_ZERO_MEMORY, sizeof(std::int32_t) * kElementParamCount));
  state->data_file_path =
      static_cast<WCHAR*>(HeapAlloc(state->heap, HEAP_ZERO_MEMORY, (length + 1) * sizeof(WCHAR)));
  if (state->data_file_path && length)
    std::memcpy(state->data_file_path, data_file, length * sizeof(WCHAR));
  if (info) GlobalFree(info);
  return state->element_params && state->data_file_path;
}

// The language of the printer's resources and its definition, loaded under the lock.
PrinterDefinition* LoadDefinition(DeviceState* state, const DEVMODEW* devmode) {
  char data_file[kDataFilePathSize + 1] = {};
  UnicodeToAnsi(data_file, state->data_file_path, static_cast<int>(sizeof data_file));
  EnterDefinitionLoadLock();
  LoadLanguageIndex(data_file);
  PrinterDefinition* definition =
      LoadPrinterDefinition(state->printer, state->data_file_path, devmode, 1);
  LeaveDefinitionLoadLock();
  return definition;
}

// Releases a half-built state and reports why it failed.
DHPDEV FailEnable(DeviceState* state, DWORD error) {
  FreeDeviceState(state);
  SetLastError(error);
  return nullptr;
}

}  // namespace

DeviceState* DeviceStateFromPdev(DHPDEV pdev) {
  auto* state = static_cast<DeviceState*>(pdev);
  if (IsValidDeviceState(state)) return state;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

DeviceState* DeviceStateFromSurface(const SURFOBJ* surface) {
  return DeviceStateFromPdev(surface ? surface->dhpdev : nullptr);
}

bool IsTavoJob(const DeviceState* state) {
  return state && LoadI16(state->devmode + kDevmodeTrailerMode) > 2;
}

void SetPortKind(DeviceState* state, const WCHAR* port_name) {
  state->port_is_lpt = state->port_is_com = state->port_is_usb = state->port_is_lan = 0;
  if (!port_name) return;
  char prefix[4] = {};
  for (int i = 0; i < 3; ++i) {
    WCHAR c = port_name[i];
    if (c == 0 || c > 0x7F) return;
    prefix[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  std::int32_t* flags[] = {&state->port_is_lpt, &state->port_is_com, &state->port_is_usb,
                           &state->port_is_lan};
  const char* names[] = {"LPT", "COM", "USB", "LAN"};
  for (int i = 0; i < 4; ++i) {
    if (prefix[0] == names[i][0] && prefix[1] == names[i][1] && prefix[2] == names[i][2]) {
      *flags[i] = 1;
      return;
    }
  }
}

BYTE* ReadPrinterDriverInfo(HANDLE printer) {
  return ReadSpoolerRecord([printer](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, 2, buffer, size, needed);
  });
}

BYTE* ReadPrinterInfo(HANDLE printer) {
  return ReadSpoolerRecord([printer](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(printer, 2, buffer, size, needed);
  });
}

BYTE* ReadPortList(DWORD* count) {
  *count = 0;
  return ReadSpoolerRecord([count](BYTE* buffer, DWORD size, DWORD* needed) {
    return EnumPortsW(nullptr, 2, buffer, size, needed, count);
  });
}

void FreeCollectedGraphics(DeviceState* state) {
  CollectedGraphics& table = state->collected_graphics;
  const std::int32_t count =
      table.count < kCollectedGraphicsRows ? table.count : kCollectedGraphicsRows;
  for (std::int32_t i = 0; i < count; ++i) {
    if (table.rows[i].rows) GlobalFree(table.rows[i].rows);
    table.rows[i].rows = nullptr;
  }
  table.count = 0;
}

void InitElementDescriptor(DeviceState* state) {
  ElementDescriptor& descriptor = state->element_descriptor;
  descriptor = ElementDescriptor{};
  descriptor.element_id = -1;
  descriptor.variable_id = -1;
  descriptor.download_flag = 1;
  descriptor.previous_element_id = -2;
  descriptor.previous_variable_id = -2;
}

void FreeDeviceState(DeviceState* state) {
  if (!state) return;
  FreeCollectedGraphics(state);
  ClearObjectTable(state);
  if (state->marker_text) GlobalFree(state->marker_text);
  if (state->pending_fragments) GlobalFree(state->pending_fragments);
  state->marker_text = nullptr;
  state->pending_fragments = nullptr;
  if (state->font_text_queue.rows) GlobalFree(state->font_text_queue.rows);
  state->font_text_queue = FontTextQueue{};
  if (state->capture.data) GlobalFree(state->capture.data);
  state->capture = CaptureBuffer{};
  if (state->palette) EngDeletePalette(state->palette);
  state->palette = nullptr;
  // The engine disables the surface first; one still there goes with the state.
  if (state->page_surface) EngDeleteSurface(state->page_surface);
  state->page_surface = nullptr;
  if (state->definition) {
    if (state->element_queue.items) PtrArrayDestroy(&state->element_queue);
    // The object numbers are blocks of the private heap and go with it.
    FreeVariableRecords(state);
    FreePrinterDefinition(state->definition);
    state->definition = nullptr;
  }
  HANDLE heap = state->heap;
  state->tag = 0;
  HeapDestroy(heap);
}

}  // namespace pella::driver

namespace pella::driver {

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR /*log_address*/, ULONG pattern_count,
                     HSURF* patterns, ULONG caps_size, GDIINFO* caps, ULONG dev_info_size,
                     DEVINFO* dev_info, HDEV /*engine_device*/, LPWSTR device_name,
                     HANDLE printer) {
  // A label-application device mode whose private part does not check out is refused as it is.
  if (devmode && HasLabelAppSignature(devmode) && !IsPrivateDevModeValid(devmode)) return nullptr;

  HANDLE heap = HeapCreate(0, kInitialHeapSize, 0);
  auto* state =
      heap ? static_cast<DeviceState*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DeviceState)))
           : nullptr;
  if (!state) {
    if (heap) HeapDestroy(heap);
    SetLastError(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  state->tag = kDeviceStateTag;
  state->heap = heap;
  state->printer = printer;
  state->page_state = 1;
  InitElementDescriptor(state);

  ReadPortKind(state);
  state->module = DriverModule();
  if (!AllocateJobBlocks(state)) return FailEnable(state, ERROR_OUTOFMEMORY);

  state->definition = LoadDefinition(state, devmode);
  if (!state->definition) return FailEnable(state, ERROR_INVALID_PARAMETER);
  ResetElementParameters(state);

  BuildDefaultDevMode(state->devmode, device_name, state->definition);
  if (!MergeDevMode(state->devmode, devmode, printer, state->definition))
    return FailEnable(state, ERROR_INVALID_PARAMETER);
  ApplyDevModeLanguage(state->devmode);

  EnterDefinitionLoadLock();
  // The face table's builder frees the definition when it fails.
  state->definition =
      BuildDeviceFontTable(state->data_file_path, state->definition, state->devmode, 1);
  LeaveDefinitionLoadLock();
  if (!state->definition) return FailEnable(state, ERROR_INVALID_PARAMETER);

  if (!ConvertPageToDots(state)) return FailEnable(state, GetLastError());
  if (!PtrArrayCreate(heap, &state->element_queue, kElementQueueStep, kElementQueueStep))
    return FailEnable(state, ERROR_OUTOFMEMORY);

  char version[32];
  SetJobValue(state, kParamVersion,
              VersionFromText(LoadDriverString(kVersionTextId, version, sizeof version) ? version
                                                                                        : nullptr));
  for (ULONG i = 0; patterns && i < pattern_count; ++i) patterns[i] = nullptr;

  if (!BuildGdiInfo(state, caps_size, caps)) return FailEnable(state, GetLastError());
  if (!BuildDevInfo(state, dev_info_size, dev_info))
    return FailEnable(state, ERROR_INVALID_PARAMETER);

  if (IsPassThroughEnabled(state)) {
    state->marker_text = static_cast<char*>(GlobalAlloc(GPTR, kMarkerTextSize));
    state->pending_fragments = static_cast<unsigned char*>(
        GlobalAlloc(GPTR, kPendingFragmentCount * kPendingFragmentSize));
    if (!state->marker_text || !state->pending_fragments)
      return FailEnable(state, ERROR_OUTOFMEMORY);
  }

  StampDevModeChecksum(state->devmode);
  if (devmode) StampDevModeChecksum(devmode);
  return state;
}

void DrvCompletePDEV(DHPDEV pdev, HDEV engine_device) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return;
  state->engine_device = engine_device;
  StampDevModeChecksum(state->devmode);
}

BOOL DrvResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  DeviceState* old_state = DeviceStateFromPdev(old_pdev);
  DeviceState* new_state = DeviceStateFromPdev(new_pdev);
  if (!old_state || !new_state) return FALSE;
  if (old_state->job_flags & kJobInDocument) {
    // The document goes on in the new state: its counters, its name, and what it has sent so
    // far, so that no second document start reaches the printer.
    new_state->page_num = old_state->page_num;
    new_state->batch_num = old_state->batch_num;
    new_state->page_num_in_batch = 0;
    std::memcpy(new_state->document_name_ansi, old_state->document_name_ansi,
                sizeof new_state->document_name_ansi);
    new_state->job_flags |= kJobInDocument | kJobAfterReset;
    new_state->document_started = old_state->document_started;
    new_state->monitor_filter_state = old_state->monitor_filter_state;
    // The capture moves: its block belongs to the new state from now on.
    if (new_state != old_state && !new_state->capture.active && !new_state->capture.data) {
      new_state->capture = old_state->capture;
      old_state->capture = CaptureBuffer{};
    }
  }
  StampDevModeChecksum(old_state->devmode);
  StampDevModeChecksum(new_state->devmode);
  return TRUE;
}

void DrvDisablePDEV(DHPDEV pdev) {
  if (DeviceState* state = DeviceStateFromPdev(pdev)) FreeDeviceState(state);
}

HSURF DrvEnableSurface(DHPDEV pdev) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return nullptr;
  SetBandRect(state, 0);
  SIZEL size{state->band_rect.right, state->band_rect.bottom};
  HSURF surface =
      EngCreateBitmap(size, RoundUpToMultiple(size.cx, 4), BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (!surface) {
    SetLastError(ERROR_OUTOFMEMORY);
    return nullptr;
  }
  FLONG hooks = kSurfaceHooks | (GetJobValue(state, kParamSubstLines) == 0 ? HOOK_LINETO : 0);
  if (!EngAssociateSurface(surface, state->engine_device, hooks)) {
    EngDeleteSurface(surface);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (state->page_surface) EngDeleteSurface(state->page_surface);
  state->page_surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV pdev) {
  DeviceState* state = DeviceStateFromPdev(pdev);
  if (!state) return;
  if (state->page_surface) EngDeleteSurface(state->page_surface);
  state->page_surface = nullptr;
}

}  // namespace pella::driver
