// The element outputs the page machine drives at fixed points of a page that have no file of
// their own: a font download is reported while the label application's download runs. An output
// that gains its own file takes its entry from here and declares it in that file's header (the
// RFID output: rfid_output.h).
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// A font download is running (its phase is not idle).
bool IsFontDownloadInProgress(const DeviceState* state);

}  // namespace pella::driver
