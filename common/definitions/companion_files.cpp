// Companion files. Reading them is not wired in yet: a printer has no barcode fonts, command
// fonts or memory-card contents beyond its definition.
#include "common/definitions/companion_files.h"

namespace pella {

int CountMemoryCardContents(const void* /*devmode*/, const char* /*data_file*/, int* formats,
                            int* fonts, int* graphics, int* unicode_tables, int /*custom_fonts*/) {
  if (formats) *formats = 0;
  if (fonts) *fonts = 0;
  if (graphics) *graphics = 0;
  if (unicode_tables) *unicode_tables = 0;
  return 1;
}

int LoadMemoryCardFile(PrinterDefinition* /*definition*/, const void* /*devmode*/,
                       const char* /*data_file*/, int /*slot*/, MemoryCardCounters* /*counters*/) {
  return 1;
}

int LoadBarcodeFontsFromFile(const char* /*path*/, FontRecord* /*fonts*/,
                             std::uint8_t* /*records40*/, std::uint8_t* /*records108*/,
                             int /*capacity*/, int /*path_is_file*/,
                             const PrinterDefinition* /*barcode_list*/) {
  return 0;
}

int LoadBarcodeFontsFromPrinterData(const PrinterDefinition* /*definition*/, FontRecord* /*fonts*/,
                                    std::uint8_t* /*records40*/, std::uint8_t* /*records108*/,
                                    int /*count*/) {
  return 0;
}

int LoadCommandFontsFromFile(const char* /*data_file*/, FontRecord* /*fonts*/,
                             std::uint8_t* /*records528*/, int /*capacity*/) {
  return 0;
}

int LoadCommandFontsFromPrinterData(const PrinterDefinition* /*definition*/, FontRecord* /*fonts*/,
                                    std::uint8_t* /*records528*/, int /*count*/) {
  return 0;
}

}  // namespace pella
