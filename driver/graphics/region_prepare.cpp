// Alignment, turning and polarity of the regions the raster pipeline sends.
#include "driver/graphics/region_prepare.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/util/text.h"

namespace pella::graphics {

namespace {

// Printers whose row order runs against TopDown.
bool FlipsAgainstTopDown(std::int32_t printer_type) {
  return printer_type == 500 || printer_type == 510 || printer_type == 800;
}

bool IsTurnedHalfType(std::int32_t printer_type) {
  return printer_type >= 900 && printer_type <= 902;
}

// Remainder of a signed division truncated toward zero, as the grid alignment takes it.
std::int32_t TruncatedRemainder(std::int32_t value, std::int32_t step) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value) % step);
}

// Eight bytes of paper (all bits set) in a row of the source.
bool IsPaperWord(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word == ~std::uint64_t{0};
}

}  // namespace

PrinterRect AlignGraphicRect(PrinterRect rect, std::int32_t block_width, std::int32_t block_height,
                             const BoxSnap* horizontal, const BoxSnap* vertical, std::int32_t* dx,
                             std::int32_t* dy) {
  const std::int32_t bw = block_width > 0 ? block_width : 1;
  const std::int32_t bh = block_height > 0 ? block_height : 1;
  const std::int32_t rx = TruncatedRemainder(rect.left, bw);
  const std::int32_t ry = TruncatedRemainder(rect.top, bh);
  PrinterRect aligned{rect.left - rx, rect.top - ry, 0, 0};
  std::int32_t box_x = 0;
  std::int32_t box_y = 0;
  if (horizontal != nullptr && horizontal->snap != nullptr)
    aligned.left = horizontal->snap(horizontal->context, aligned.left, &box_x);
  if (vertical != nullptr && vertical->snap != nullptr)
    aligned.top = vertical->snap(vertical->context, aligned.top, &box_y);
  // The size is taken from the moved corner, so that the image moved by (dx, dy) still fits.
  aligned.right = aligned.left + RoundUpToMultiple(rect.right - aligned.left, bw);
  aligned.bottom = aligned.top + RoundUpToMultiple(rect.bottom - aligned.top, bh);
  if (dx != nullptr) *dx = rx + box_x;
  if (dy != nullptr) *dy = ry + box_y;
  return aligned;
}

std::int32_t PreparedRowBytes(std::int32_t width, std::int32_t block_width) {
  const std::int32_t rounded = RoundUpToMultiple(width, block_width > 0 ? block_width : 1);
  return rounded > 0 ? 2 * ((rounded + 15) / 16) : 0;
}

bool PrepareRegionBitmap(const SourceRegion& source, PrinterRect rect, std::int32_t dx,
                         std::int32_t dy, const PrepareLayout& layout, GraphicBlock* out) {
  if (out == nullptr) return false;
  *out = GraphicBlock{rect.left, rect.top, 0, 0, 0, nullptr, nullptr};
  const std::int64_t width = static_cast<std::int64_t>(rect.right) - rect.left;
  const std::int64_t height = static_cast<std::int64_t>(rect.bottom) - rect.top;
  if (width < 0 || height < 0 || width > std::numeric_limits<std::int32_t>::max() ||
      height > std::numeric_limits<std::int32_t>::max())
    return false;
  const auto w_out = static_cast<std::int32_t>(width);
  const auto h_out = static_cast<std::int32_t>(height);
  const std::int32_t row_bytes = PreparedRowBytes(w_out, layout.block_width);
  // One blank row of slack after the last: a grid block starts inside a row, and the encoders
  // that read whole rows of the block's row bytes then read past the bitmap's last row by the
  // block's byte offset. The slack also makes an empty block own a buffer the caller frees.
  const std::size_t size =
      static_cast<std::size_t>(row_bytes) * (static_cast<std::size_t>(h_out) + 1) + 1;
  auto* buffer = static_cast<unsigned char*>(std::calloc(size, 1));
  if (buffer == nullptr) return false;
  *out = GraphicBlock{rect.left, rect.top, w_out, h_out, row_bytes, buffer, buffer};

  const bool flip =
      FlipsAgainstTopDown(layout.printer_type) ? layout.top_down == 0 : layout.top_down != 0;
  std::int32_t o = layout.orientation & 3;
  if (IsTurnedHalfType(layout.printer_type)) o = (o + 2) % 4;
  if (flip && (o == 1 || o == 3)) o = 4 - o;

  const std::int64_t w = source.width > 0 ? source.width : 0;
  const std::int64_t h = source.height > 0 ? source.height : 0;
  const bool readable = source.data != nullptr && w > 0 && h > 0 &&
                        static_cast<std::int64_t>(source.row_bytes) * 8 >= w;
  const std::int64_t source_bytes = (w + 7) / 8;
  // Ink bits of the last byte of a row: the pixels past the width are not the region's.
  const unsigned last_mask = (w % 8) != 0 ? (0xFFu << (8 - w % 8)) & 0xFFu : 0xFFu;
  auto set = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || x >= w_out || y < 0 || y >= h_out) return;
    buffer[y * row_bytes + (x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
  };
  for (std::int64_t i = 0; readable && i < h; ++i) {
    const unsigned char* row = source.data + i * source.row_bytes;
    for (std::int64_t k = 0; k < source_bytes; ++k) {
      // Paper runs (most of a label) are passed over eight bytes at a time.
      while (k + 8 < source_bytes && IsPaperWord(row + k)) k += 8;
      // Ink is a 0 bit: the byte's ink as set bits; paper bytes are passed over whole.
      unsigned ink = ~static_cast<unsigned>(row[k]) & 0xFFu;
      if (k == source_bytes - 1) ink &= last_mask;
      if (ink == 0) continue;
      const std::int64_t j0 = 8 * k;
      if (o == 0) {
        // Rows stay rows: the byte lands whole at its shifted place when it fits.
        const std::int64_t x0 = dx + j0;
        const std::int64_t y = flip ? dy + h - 1 - i : dy + i;
        if (x0 >= 0 && x0 + 8 <= w_out && y >= 0 && y < h_out) {
          unsigned char* out_row = buffer + y * row_bytes;
          const int shift = static_cast<int>(x0 & 7);
          out_row[x0 >> 3] |= static_cast<unsigned char>(ink >> shift);
          if (shift != 0)
            out_row[(x0 >> 3) + 1] |= static_cast<unsigned char>((ink << (8 - shift)) & 0xFFu);
          continue;
        }
      }
      for (int b = 0; b < 8; ++b) {
        if ((ink & (0x80u >> b)) == 0) continue;
        const std::int64_t j = j0 + b;
        switch (o) {
          case 0:
            set(dx + j, flip ? dy + h - 1 - i : dy + i);
            break;
          case 1:
            set(flip ? dx + h - 1 - i : dx + i, dy + w - 1 - j);
            break;
          case 2:
            set(dx + w - 1 - j, flip ? dy + i : dy + h - 1 - i);
            break;
          default:
            set(flip ? dx + i : dx + h - 1 - i, dy + j);
            break;
        }
      }
    }
  }

  bool invert = layout.invert_gr != 0;
  if ((layout.printer_type == 1020 || layout.printer_type == 1060) && layout.download == 4)
    invert = !invert;
  if (!invert)
    for (std::size_t k = 0; k < size; ++k) buffer[k] = static_cast<unsigned char>(~buffer[k]);
  return true;
}

void FreeGraphicBlock(GraphicBlock* block) {
  if (block == nullptr) return;
  std::free(block->buffer);
  *block = GraphicBlock{block->x, block->y, 0, 0, 0, nullptr, nullptr};
}

}  // namespace pella::graphics
