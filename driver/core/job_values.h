// Numbered parameters on the job: the two accessors that route each number to where its value
// lives (the PrinterDefinition, the device-mode copy, the element parameters, the DeviceState's
// counters), and the values derived on the fly: the effective download mode and orientation.
// The template engine and the element code read parameters only through these.
//
// Where each number lives:
//   100-166  element parameters      ElementParams[id - 100]                 (read and written)
//   300-406  job settings            the device-mode copy; 304 reads as EffectiveOrientation
//   450 PageNum, 451 FreeMem, 456 PassCount, 457 NumElements, 458 BatchNum, 459 PageNumInBatch:
//            the DeviceState's counters (read only)
//   452 DefaultModule, 453 MemorySize, 455 Overlay: derived from the device-mode copy
//   454 UseOverlay: a memory-card slot of the definition holds overlays (flag 16)
//   460 CurrentRecallModes: the form-mode flag word of the FormJobBlock
//   600-668  label-application capabilities of the definition (read only)
//   800-900  printer constants of the definition, with the Download and InvertGr rules
//   500-508, 670: string values, read with GetJobStringConstant (GetJobValue gives 0)
// Every other number reads as 0 and is ignored on write; so is every number of a DeviceState
// without a definition.
#pragma once

#include <cstdint>

namespace pella {
struct PrinterDefinition;
}

namespace pella::driver {

struct DeviceState;

std::int32_t GetJobValue(DeviceState* state, int id);
void SetJobValue(DeviceState* state, int id, std::int32_t value);
// Stores printer constant 800-900 in the definition; anything else is ignored.
void SetPrinterConstant(PrinterDefinition* definition, int id, std::int32_t value);

// The override of Download (806), 0 when there is none. A form export on printer family 223
// sets the definition's Download to 3 for the rest of the job.
std::int32_t EffectiveDownloadMode(DeviceState* state);
// 0 portrait, 1 landscape, 2 portrait turned by 180 degrees, 3 landscape turned by 180 degrees,
// from the copy's orientation, its rotation flag and the printer's RotateOrient (849).
std::int32_t EffectiveOrientation(DeviceState* state);

// String constant 500-508 of the definition, or for 670 the element data (copied without a
// NUL). The length, or 0 for a bad state, no definition, or a value that does not fit.
int GetJobStringConstant(DeviceState* state, char* buffer, int size, int id);

// AdvancedDlg (825) is 223, export mode is on and the export kind is 1 or 4.
bool IsFormExportOnDialog223(const DeviceState* state);
// The effective Download is 3 or 4.
bool IsDownloadMode3Or4(DeviceState* state);
// A driver command's payload is present and its leading signed 16-bit length is at least n.
bool HasMinLength(const void* payload, int n);

// Before each element: all 67 element parameters unset (0x7FFF) and no element data. 0 without
// a definition, else 1.
int ResetElementParameters(DeviceState* state);

}  // namespace pella::driver
