// Per-printer data numbers. The spooler's printer-data calls are not available yet, so no
// printer has a value.
#include "common/definitions/printer_data_values.h"

namespace pella {

bool ReadPrinterDataDword(HANDLE /*printer*/, const char* /*key*/, const char* /*name*/,
                          std::int32_t* /*value*/) {
  return false;
}

}  // namespace pella
