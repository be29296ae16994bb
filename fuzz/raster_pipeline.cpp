// Fuzzes the raster pipeline on a region of any size, position and row bytes (the label
// application's bitmaps come from outside) in every Optimize mode, Download mode, orientation,
// row order and polarity, and the shapes whose records are application payloads. The region's
// bytes are a block of exactly row bytes x height, so a read outside it is caught.
//
// Input: 12 header bytes, then the region's rows (missing bytes are paper).
//   0  Optimize 0-7          1  Download 0-9            2  encoding (index into kEncodings)
//   3  orientation (bits 0-1), TopDown (bit 2), InvertGr (bit 3), HWRotGR (bit 4),
//      NativeGr (bit 5), download flag (bit 6), application job (bit 7)
//   4  PrinterType (index into kPrinterTypes)   5  block width 0-15   6  block height 0-15
//   7  x (signed, x8)        8  y (signed, x8)        9  width (x4)    10  height 0-63
//   11 row-byte mode: 0 just enough, 1-2 more, 3 fewer than the width needs
// Heights stop at 63: a region is sent as blocks down to one dot, each a command of its own, and
// taller regions only made an input cost more.
// With fewer than 12 bytes the input is a shape: byte 0 the type, the rest its record.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/raster_pipeline.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;
using fuzz::Constant;
using fuzz::Setting;

constexpr std::int32_t kEncodings[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                       10, 11, 12, 13, 15, 16, 17, 18, 19, 20};
constexpr std::int32_t kPrinterTypes[] = {0,   1,   105, 200, 300, 400, 402,  410,  500,
                                          700, 800, 801, 900, 904, 970, 1020, 1050, 1100};

driver::DeviceState* FixtureState() {
  static driver::DeviceState* state = fuzz::MakeFuzzDeviceState({
      {"Escapes", "GrStart", "S{x},{y},{width},{height},{Size}"},
      {"Escapes", "GrLine", "L{x},{y},{width},{HEXSTR(Data)}"},
      {"Escapes", "GrEnd", "G"},
      {"Escapes", "DlGrStart", "D{ID},{width},{height},{Size}"},
      {"Escapes", "DlGrLine", "{DovozLine(Data)}"},
      {"Escapes", "DlGrEnd", "E"},
      {"Escapes", "DlGrRecall", "R{ID},{x},{y}"},
      {"Escapes", "Rect", "B{x},{y}"},
      {"Escapes", "HorzLine", "H{x},{y}"},
      {"Escapes", "VertLine", "V{x},{y}"},
      {"Escapes", "Inverse", "I{x},{y}"},
      {"Escapes", "Ellipse", "O{x},{y}"},
      {"ConstParams", "MinBuffer", "64"},
      {"ConstParams", "HBoxRes", "203"},
      {"ConstParams", "HOffsetIncrement", "1"},
      {"ConstParams", "HPixPerBox", "1"},
  });
  return state;
}

void Reset(driver::DeviceState* state) {
  driver::FreeCollectedGraphics(state);
  driver::ClearObjectTable(state);
  driver::DropQueuedCommands(state, true);
  driver::InitElementDescriptor(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size == 0) return 0;
  Setting(state, kParamPageWidth, 400);
  Setting(state, kParamPageHeight, 300);
  state->page_state = 8;
  state->free_mem = 1 << 20;
  if (size < 12) {
    // A shape record of exactly the bytes given, whose length word the command's caller has
    // checked against the bytes received; a box's record is the caller's BoxShape.
    std::vector<std::uint8_t> record(data + 1, data + size);
    if (record.size() < 2) record.resize(2, 0);
    const std::size_t declared = record[0] | (record[1] << 8);
    if (declared > record.size()) {
      record[0] = static_cast<std::uint8_t>(record.size());
      record[1] = static_cast<std::uint8_t>(record.size() >> 8);
    }
    const std::int32_t type = data[0] % 9;
    driver::BoxShape box{};
    if (!record.empty()) std::memcpy(&box, record.data(), std::min(record.size(), sizeof box));
    const void* shape = type == driver::kShapeBox ? static_cast<const void*>(&box)
                        : record.empty()          ? nullptr
                                                  : record.data();
    driver::EmitShapeElement(state, type, 10, 20, 110, 70, shape);
    Reset(state);
    return 0;
  }
  const std::uint8_t flags = data[3];
  Constant(state, kParamOptimize, data[0] % 8);
  Constant(state, kParamDownload, data[1] % 10);
  Setting(state, kParamDownload, data[1] % 10);
  Constant(state, kParamNativeGrSupport,
           kEncodings[data[2] % (sizeof kEncodings / sizeof kEncodings[0])]);
  Setting(state, kParamOrientation, flags & 3);
  Constant(state, kParamTopDown, (flags >> 2) & 1);
  Constant(state, kParamInvertGr, (flags >> 3) & 1);
  Constant(state, kParamHWRotGR, (flags >> 4) & 1);
  Setting(state, kParamNativeGr, (flags >> 5) & 1);
  state->element_descriptor.download_flag = (flags >> 6) & 1;
  state->devmode[driver::kDevmodeTrailerMode] = flags & 0x80 ? 0x41 : 0;
  state->devmode[driver::kDevmodeTrailerMode + 1] = flags & 0x80 ? 0x4C : 0;
  Constant(state, kParamPrinterType,
           kPrinterTypes[data[4] % (sizeof kPrinterTypes / sizeof kPrinterTypes[0])]);
  Constant(state, kParamMinHBlockSize, data[5] % 16);
  Constant(state, kParamHDPIRatio, 1);
  Constant(state, kParamMinVBlockSize, data[6] % 16);

  graphics::PageRegion region;
  region.x = static_cast<std::int8_t>(data[7]) * 8;
  region.y = static_cast<std::int8_t>(data[8]) * 8;
  region.width = data[9] * 4;
  region.height = data[10] % 64;
  const std::int32_t needed = (region.width + 7) / 8;
  const std::int32_t mode = data[11] % 4;
  region.row_bytes = mode == 3 ? needed / 2 : needed + mode;
  // Fewer row bytes than the width needs are refused by the pipeline; the rest is read exactly.
  const std::size_t bytes = static_cast<std::size_t>(region.row_bytes) * region.height;
  std::vector<unsigned char> rows(bytes, 0xFF);
  if (bytes > 0 && size > 12)
    std::memcpy(rows.data(), data + 12, size - 12 < bytes ? size - 12 : bytes);
  region.data = rows.empty() ? nullptr : rows.data();
  state->band_rect = driver::Rect{0, region.y, 400, region.y + region.height};
  state->element_descriptor.rect =
      driver::Rect{region.x, region.y, region.x + region.width, region.y + region.height};
  graphics::OutputGraphic(state, region);
  Reset(state);
  return 0;
}
