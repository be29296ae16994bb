// Per-printer data numbers, read through the spooler.
#include "common/definitions/printer_data_values.h"

#include <cstring>

#include "win/spooler.h"

namespace pella {

namespace {

constexpr int kValueNameSize = 64;

}  // namespace

bool ReadPrinterDataDword(HANDLE printer, const char* key, const char* name, std::int32_t* value) {
  if (!printer || !name || !value) return false;
  DWORD type = 0;
  DWORD needed = 0;
  BYTE data[4] = {};
  DWORD status;
  if (key) {
    status = GetPrinterDataExA(printer, key, name, &type, data, sizeof data, &needed);
  } else {
    // Values of the driver-data root, asked for by their wide names.
    WCHAR wide[kValueNameSize];
    std::size_t length = std::strlen(name);
    if (length >= kValueNameSize) return false;
    for (std::size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    status = GetPrinterDataW(printer, wide, &type, data, sizeof data, &needed);
  }
  // Only a 4-byte REG_DWORD counts: any other answer is as if the value were not there.
  if (status != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof data) return false;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) | (data[1] << 8) |
                                     (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24));
  return true;
}

}  // namespace pella
