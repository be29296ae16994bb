// The settings-override file: a data file in text form that names its base model and overrides
// parts of it (constants, defaults, capabilities, memory-card slots, barcodes, font names, the
// model name and the About texts). Applied after the definition and its fonts are loaded.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

// One line of the About page: two numbers and a text.
struct AboutLine {
  std::int32_t first;
  std::int32_t second;
  std::int32_t flag;  // 1 when first is 0
  std::int32_t zero;
  char text[256];
};

// The About texts of an override file, owned by the definition (one global block).
struct AboutRecord {
  char logo[256];
  char url[256];
  AboutLine lines[10];
};

// Parses the definition's data file and applies what it overrides; 1.
int ApplyOverrideFile(HANDLE printer, PrinterDefinition* definition);

}  // namespace pella
