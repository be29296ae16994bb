// Fuzzes the readers of a label's collected graphics: the page-end output in all three forms,
// the PCX image, the stored slices and the collection read as one bitmap. Every entry's copy is
// a block of exactly its row bytes x height, so a read outside it is caught; row bytes may be
// fewer than the width needs, and entries differ in size and position.
//
// Input: byte 0 chooses the printer (bit 0 InvertGr, bit 1 Download 2, bit 2 AdvancedDlg 228,
// bit 3 TopDown, bit 4 ConstPar2, bit 5 PrinterType 105); byte 1 the page width in units of 8
// dots; then up to kEntries entries of a 7-byte header (x i16, y i8 / 8, width u16, height,
// row-byte mode) and their rows (missing bytes are 0). Every row becomes a command the template
// engine expands, and so does every blank row above the first entry (y of them) and between
// the entries; a table filled to its 50 rows made an input cost a hundred times the work of a
// few without reaching anything new, and so do entries of many rows and far down: 0 to 7 rows
// (blank, one, odd and even counts) at y -16 to 15 (above, at and below the top, equal or not)
// reach every path the rows take.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/graphics/collected_graphics.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using namespace pella;
using fuzz::Constant;
using fuzz::Setting;

driver::DeviceState* FixtureState() {
  static driver::DeviceState* state = fuzz::MakeFuzzDeviceState({
      {"Escapes", "GrStart", "S{x},{y},{width},{height},{Size}"},
      {"Escapes", "GrLine", "L{x},{y},{width},{HEXSTR(Data)}"},
      {"Escapes", "DlGrStart", "D{ID},{width},{height},{Size}"},
      {"Escapes", "DlGrLine", "{HEXSTR(Data)}"},
      {"Escapes", "DlGrEnd", "E"},
      {"Escapes", "DlGrRecall", "R{ID},{x},{y}"},
  });
  return state;
}

constexpr int kEntries = 12;

// Appends the entries the input describes, until the input ends or kEntries are in the table.
void CollectEntries(driver::DeviceState* state, const std::uint8_t* data, std::size_t size) {
  driver::CollectedGraphics& table = state->collected_graphics;
  std::size_t at = 0;
  while (at + 7 <= size && table.count < kEntries) {
    const std::uint8_t* header = data + at;
    at += 7;
    const auto x = static_cast<std::int16_t>(LoadU16(header));
    const auto y = static_cast<std::int8_t>(static_cast<std::int8_t>(header[2]) / 8);
    const std::int32_t width = LoadU16(header + 3) % 4096;
    const std::int32_t height = header[5] % 8;
    const std::int32_t needed = (width + 7) / 8;
    const std::int32_t mode = header[6] % 4;
    const std::int32_t row_bytes = mode == 3 ? needed / 2 : needed + mode;
    const std::size_t bytes = static_cast<std::size_t>(row_bytes) * height;
    auto* copy =
        static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes + !bytes));
    if (copy == nullptr) return;
    const std::size_t available = size - at < bytes ? size - at : bytes;
    std::memcpy(copy, data + at, available);
    at += available;
    table.rows[table.count++] = {x, y, width, height, row_bytes, copy};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size < 2) return 0;
  const std::uint8_t control = data[0];
  Constant(state, kParamInvertGr, control & 1);
  Constant(state, kParamDownload, control & 2 ? 2 : 0);
  Setting(state, kParamDownload, control & 2 ? 2 : 0);
  Constant(state, kParamAdvancedDlg, control & 4 ? 228 : 0);
  Constant(state, kParamTopDown, (control >> 3) & 1);
  Constant(state, kParamConstPar2, (control >> 4) & 1);
  Constant(state, kParamPrinterType, control & 32 ? 105 : 0);
  Setting(state, kParamPageWidth, data[1] * 8);
  state->free_mem = 1 << 30;
  state->element_descriptor.download_flag = 1;
  CollectEntries(state, data + 2, size - 2);

  using namespace pella::graphics;
  const CollectionReader reader = ReadCollectedGraphics(state);
  int x = 0, y = 0, width = 0, height = 0, row_bytes = 0;
  reader.extent(reader.context, &x, &y, &width, &height, &row_bytes);
  if (height < 0 || row_bytes < 0) __builtin_trap();
  std::vector<unsigned char> row(static_cast<std::size_t>(row_bytes));
  for (int n = -1; n <= height; ++n) reader.row(reader.context, n, row.data());

  FlushCollectedGraphics(state);
  DownloadCollectionAsPcx(state, 1);
  DownloadCollectionSlices(state);
  driver::FreeCollectedGraphics(state);
  driver::DropQueuedCommands(state, true);
  return 0;
}
