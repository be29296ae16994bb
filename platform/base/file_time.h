// File times of this machine as the Windows file times the stand-in hands out. Private to the
// platform.
#pragma once

#include <ctime>

#include "win/base.h"

namespace pella::platform {

FILETIME ToFileTime(const struct timespec& time);

}  // namespace pella::platform
