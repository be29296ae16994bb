// DeviceState: the driver's PDEV. Its construction in DrvEnablePDEV, its release, the page
// surface, and the small tests other parts of the driver make on it.
#include "driver/core/device_state.h"

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"

namespace pella::driver {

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

void FreeDeviceState(DeviceState* state) {
  if (!state) return;
  if (state->marker_text) GlobalFree(state->marker_text);
  if (state->pending_fragments) GlobalFree(state->pending_fragments);
  state->marker_text = nullptr;
  state->pending_fragments = nullptr;
  if (state->capture.data) GlobalFree(state->capture.data);
  state->capture = CaptureBuffer{};
  if (state->palette) EngDeletePalette(state->palette);
  state->palette = nullptr;
  // The engine disables the surface first; one still there goes with the state.
  if (state->page_surface) EngDeleteSurface(state->page_surface);
  state->page_surface = nullptr;
  if (state->definition) {
    if (state->element_queue.items) PtrArrayDestroy(&state->element_queue);
    // The variable table and the object numbers are blocks of the private heap and go with it.
    state->variables = VariableTable{};
    FreePrinterDefinition(state->definition);
    state->definition = nullptr;
  }
  HANDLE heap = state->heap;
  state->tag = 0;
  HeapDestroy(heap);
}

}  // namespace pella::driver
