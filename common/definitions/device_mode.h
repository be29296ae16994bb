// The driver's device mode: the public DEVMODEW of 220 bytes followed by the private part of
// 1489 bytes, read and written at explicit little-endian offsets. Only the checks and the job-
// setting reads that loading a definition needs are here so far.
#pragma once

#include <cstdint>

namespace pella {

constexpr int kPublicDevModeSize = 220;
constexpr int kPrivateDevModeSize = 1489;
constexpr int kDriverDevModeSize = kPublicDevModeSize + kPrivateDevModeSize;

// dmSpecVersion 0x401, dmDriverVersion 0x400, dmSize 220, the PRNP tag and dmDriverExtra 1489:
// the caller's buffer then holds kDriverDevModeSize bytes.
int IsDriverDevMode(const void* devmode);
// A device mode written by the label application for one of its jobs.
int IsLabelAppDevMode(const void* devmode);
// Job setting 300-406 of a driver device mode; 0x7FFF for other ids or other device modes.
std::int32_t GetDevModeSetting(const void* devmode, int id);

}  // namespace pella
