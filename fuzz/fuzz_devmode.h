// What the device-mode fuzz targets share: a small definition of their own, and the shaping of
// arbitrary bytes into a device mode that declares no more than its bytes, with the first input
// byte choosing which parts of the header and trailer are made to match, so that the deeper
// paths are reached.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"

namespace pella::fuzz {

inline constexpr char kModel[] = "Fuzz Model";

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

inline void Put16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline const PrinterDefinition* Definition() {
  static PrinterDefinition* definition = [] {
    auto* d = new PrinterDefinition{};
    StockPaperListInit(&d->stock_papers);
    std::strcpy(d->model_name, kModel);
    auto constant = [d](int id, std::int32_t value) {
      d->resolution.printer_constants[id - kPrinterConstantFirst] = value;
    };
    constant(kParamMinWidth, 100);
    constant(kParamMaxWidth, 1000);
    constant(kParamMinHeight, 50);
    constant(kParamMaxHeight, 3000);
    constant(kParamMaxCopies, 999);
    constant(kParamHorzUAMode, 3);
    constant(kParamVertUAMode, 1);
    constant(kParamFixedVertUA, 20);
    d->memory_card_slots[0].flags = 4;
    d->memory_card_slots[1].flags = 16;
    return d;
  }();
  return definition;
}

// Shapes `size` bytes at dm into a device mode whose declared size fits them; returns its end.
inline std::size_t ShapeDevMode(std::uint8_t selector, std::uint8_t* dm, std::size_t size) {
  // A declared size beyond the bytes is what DevModeFitsBuffer refuses; make it fit.
  if (!DevModeFitsBuffer(dm, size)) {
    std::size_t public_size = dm[68] | (dm[69] << 8);
    if (public_size > size) public_size = size;
    Put16(dm, 68, static_cast<std::uint16_t>(public_size));
    Put16(dm, 70, static_cast<std::uint16_t>(std::min<std::size_t>(size - public_size, 0xFFFF)));
  }
  std::size_t end = DevModeTotalSize(dm);
  if (selector & 1 && size >= 224) {  // this driver's header and tag
    Put16(dm, 64, kDevModeSpecVersion);
    Put16(dm, 66, kDevModeDriverVersion);
    Put16(dm, 68, kPublicDevModeSize);
    Put16(dm, 70, static_cast<std::uint16_t>(std::min<std::size_t>(size - 220, 0xFFFF)));
    std::memcpy(dm + 220, "PRNP", 4);
    end = DevModeTotalSize(dm);
  }
  if (selector & 2 && end >= 220 + 9) std::memcpy(dm + end - 9, kLabelAppSignature1, 9);
  if (selector & 4 && end >= 220 + 61) {  // a trailer of the same model
    Put16(dm, end - 21, 1);
    std::memcpy(dm + end - 19, "TPMR", 4);
    std::memset(dm + end - 53, 0, 32);
    std::memcpy(dm + end - 53, kModel, sizeof kModel);
  }
  return end;
}

}  // namespace pella::fuzz
