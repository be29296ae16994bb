// Feeds random bitmaps and lines to the raster pipeline's pure steps: grid blocks, the quarter
// turn, region preparation, the Optimize modes, and the line coders, whose output must decode
// back to the line. Bitmaps are heap blocks of exactly their size so that any read past them is
// caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/graphics/bitmap_blocks.h"
#include "driver/graphics/graphic_line_functions.h"
#include "driver/graphics/optimize.h"
#include "driver/graphics/region_prepare.h"

namespace {

using namespace pella::graphics;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string UnpackBits(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size();) {
    const auto header = static_cast<signed char>(code[i++]);
    if (header >= 0) {
      Check(i + static_cast<std::size_t>(header) + 1 <= code.size());
      out.append(code, i, static_cast<std::size_t>(header) + 1);
      i += static_cast<std::size_t>(header) + 1;
    } else {
      Check(header != -128 && i < code.size());
      out.append(static_cast<std::size_t>(1 - header), code[i++]);
    }
  }
  return out;
}

void Lines(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string out;
  if (EncodeBlazeLine(line, &out)) Check(UnpackBits(out) == line);
  EncodeItlLine(line, &out);
  EncodeDovozLine(line, 0, &out);
  EncodeBit6(line, &out);
  std::string text;
  if (BuildIntelHexText(line, static_cast<std::int32_t>(size), 0, 2, &text))
    PackIntelHexShifted(text);
}

void Bitmaps(const std::uint8_t* data, std::size_t size) {
  const int width = 1 + data[1] % 200;
  const int row_bytes = (width + 7) / 8 + data[2] % 3;
  const int height = static_cast<int>((size - 4) / static_cast<std::size_t>(row_bytes));
  if (height <= 0) return;
  const std::int32_t invert = data[3] & 1;
  std::vector<unsigned char> heap(data + 4,
                                  data + 4 + static_cast<std::size_t>(height) * row_bytes);
  const GraphicBlock block{0, 0, width, height, row_bytes, nullptr, heap.data()};

  const int bw = 8 * (1 + data[3] % 4);
  const int bh = 1 + data[3] % 7;
  const int columns = (width + bw - 1) / bw;
  const int rows = (height + bh - 1) / bh;
  std::vector<BlockEntry> list(static_cast<std::size_t>(columns) * rows + 1);
  Check(FindGraphicBlocks(columns, rows, row_bytes, height, bw, bh, data[2] % 4, data[1] % 4,
                          invert, heap.data(), list.data()) == 0);

  GraphicBlock turned = TurnedBlockShape(block);
  std::vector<unsigned char> turned_bytes(static_cast<std::size_t>(turned.row_bytes) *
                                          turned.height);
  turned.data = turned_bytes.data();
  RotateBitmap90(block, turned, invert);

  const SourceRegion region{width, height, row_bytes, heap.data()};
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  const PrinterRect rect =
      AlignGraphicRect({data[1] % 13, data[2] % 11, data[1] % 13 + width, data[2] % 11 + height},
                       bw, bh, nullptr, nullptr, &dx, &dy);
  const PrepareLayout layout{data[3] % 4, data[3] & 8 ? 500 : 0, data[3] >> 4 & 1, invert, 0, bw};
  GraphicBlock prepared{};
  if (!PrepareRegionBitmap(region, rect, dx, dy, layout, &prepared)) return;
  OptimizeSettings settings{};
  settings.printer_type = data[1] % 3 == 0 ? 1100 : (data[1] % 3 == 1 ? 5 : 700);
  settings.top_down = layout.top_down;
  settings.invert_gr = invert;
  settings.min_buffer = data[2] * 4;
  settings.block_width = bw;
  settings.block_height = bh;
  settings.max_h_blocks = data[2] % 3;
  settings.max_v_blocks = data[1] % 3;
  // Every block sent must lie inside the prepared bitmap.
  const BlockCallback inside{
      &prepared, [](void* context, GraphicBlock* sent, int) {
        const auto* p = static_cast<const GraphicBlock*>(context);
        const auto begin = sent->data - p->data;
        Check(begin >= 0 && sent->height >= 0);
        Check(sent->height == 0 ||
              begin + static_cast<std::ptrdiff_t>(sent->height - 1) * sent->row_bytes +
                      (sent->width + 7) / 8 <=
                  static_cast<std::ptrdiff_t>(p->row_bytes) * p->height);
      }};
  SendGridBlocks(prepared, settings, inside);
  SendTrimmedBlock(prepared, settings, inside);
  SendStrips(prepared, settings, inside);
  SendConditionallyTrimmed(prepared, settings, inside);
  FreeGraphicBlock(&prepared);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  if (data[0] & 1)
    Lines(data + 1, size - 1);
  else
    Bitmaps(data, size);
  return 0;
}
