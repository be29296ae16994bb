// The Optimize modes that cut one prepared bitmap into the blocks sent for it.
#include "driver/graphics/optimize.h"

#include <cstddef>
#include <new>
#include <vector>

#include "common/util/text.h"
#include "driver/graphics/bitmap_blocks.h"

namespace pella::graphics {

namespace {

void Send(BlockCallback callback, GraphicBlock* block, int index) {
  if (callback.send != nullptr) callback.send(callback.context, block, index);
}

unsigned char* RowAt(const GraphicBlock& block, std::int32_t row) {
  return block.data + static_cast<std::ptrdiff_t>(row) * block.row_bytes;
}

}  // namespace

std::int32_t EffectiveOptimizeMode(std::int32_t optimize, std::int32_t native_gr_support,
                                   std::int32_t immediate_print, std::int32_t draw_mode,
                                   bool form_export_on_dialog_223) {
  std::int32_t mode = optimize;
  if (native_gr_support == 6 && immediate_print == 2) mode = 4;
  if (native_gr_support == 12 && draw_mode == 0) mode = 2;
  if (form_export_on_dialog_223) mode = 4;
  return mode;
}

void TrimTop(GraphicBlock* block, std::int32_t invert_gr, int multiple, bool move_y) {
  const int blank = CountBlankRows(block->data, block->row_bytes, block->width, block->height,
                                   invert_gr, true, multiple);
  if (blank <= 0) return;
  block->data = RowAt(*block, blank);
  if (move_y) block->y += blank;
  block->height -= blank;
}

int TrimBottom(GraphicBlock* block, std::int32_t invert_gr, int multiple) {
  const int kept = CountBlankRows(block->data, block->row_bytes, block->width, block->height,
                                  invert_gr, false, multiple);
  const int dropped = block->height > kept ? block->height - kept : 0;
  block->height -= dropped;
  return dropped;
}

namespace {

// Grid cells start on whole bytes, so that a block's data and its x name the same dot: a block
// width that is not a multiple of 8 is rounded up to one.
std::int32_t GridCellWidth(std::int32_t block_width) {
  if (block_width <= 0) return block_width;
  const std::int64_t rounded = (static_cast<std::int64_t>(block_width) + 7) / 8 * 8;
  return rounded > INT32_MAX - 7 ? INT32_MAX - 7 : static_cast<std::int32_t>(rounded);
}

}  // namespace

bool SendGridBlocks(const GraphicBlock& prepared, const OptimizeSettings& settings,
                    BlockCallback callback) {
  const std::int32_t bw = GridCellWidth(settings.block_width);
  const std::int32_t bh = settings.block_height;
  if (bw <= 0 || bh <= 0 || prepared.width <= 0 || prepared.height <= 0) return true;
  const std::int32_t columns = RoundUpToMultiple(prepared.width, bw) / bw;
  const std::int32_t rows = RoundUpToMultiple(prepared.height, bh) / bh;
  if (columns <= 0 || rows <= 0) return true;
  std::vector<BlockEntry> list;
  try {
    list.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (FindGraphicBlocks(columns, rows, prepared.row_bytes, prepared.height, bw, bh,
                        settings.max_h_blocks, settings.max_v_blocks, settings.invert_gr,
                        prepared.data, list.data()) != 0)
    return false;
  const std::int32_t type = settings.printer_type;
  const bool upward = settings.top_down != 0 && type != 700;
  int index = 0;
  for (const BlockEntry& entry : list) {
    if (entry.width == 0) break;
    GraphicBlock block{prepared.x + entry.x,
                       upward ? prepared.y - entry.y : prepared.y + entry.y,
                       entry.width,
                       entry.height,
                       prepared.row_bytes,
                       nullptr,
                       RowAt(prepared, entry.y) + entry.x / 8};
    // The last cell row may reach past the bitmap's rows: keep to the rows it has.
    if (block.height > prepared.height - entry.y) block.height = prepared.height - entry.y;
    if (type == 700) TrimTop(&block, settings.invert_gr, 0, true);
    if (type == 700 || type == 1100 || type == 400) TrimBottom(&block, settings.invert_gr, 0);
    if (type == 1100)
      block.width = CountUsedByteColumns(block.data, block.row_bytes, block.width, block.height,
                                         settings.invert_gr) *
                    8;
    if (type >= 1 && type <= 12) {
      TrimTop(&block, settings.invert_gr, 8, true);
      TrimBottom(&block, settings.invert_gr, 8);
    }
    Send(callback, &block, index++);
  }
  return true;
}

bool SendTrimmedBlock(const GraphicBlock& prepared, const OptimizeSettings& settings,
                      BlockCallback callback) {
  GraphicBlock block = prepared;
  block.buffer = nullptr;
  const int multiple = settings.native_gr_support == 4 ? 32 : 0;
  const std::int32_t type = settings.printer_type;
  if ((settings.top_down != 0 && type != 904) || (type >= 900 && type <= 903)) {
    // Rows run upward: the block's position is its bottom row, which moves when rows go.
    TrimTop(&block, settings.invert_gr, multiple, false);
    block.y += TrimBottom(&block, settings.invert_gr, multiple);
  } else {
    TrimTop(&block, settings.invert_gr, multiple, true);
    TrimBottom(&block, settings.invert_gr, multiple);
  }
  // The dialog-208 printers take at most 400 rows: the block ends at its last ink row, so rows
  // cut beyond them hold ink that is lost.
  const bool cut = settings.advanced_dlg == 208 && block.height > 400;
  if (cut) block.height = 400;
  Send(callback, &block, 0);
  return !cut;
}

bool SendStrips(const GraphicBlock& prepared, const OptimizeSettings& settings,
                BlockCallback callback) {
  if (prepared.width <= 0 || prepared.height <= 0) return true;
  const std::int32_t strip = settings.min_buffer / prepared.width * 8;
  if (strip <= 0)
    return CountBlankRows(prepared.data, prepared.row_bytes, prepared.width, prepared.height,
                          settings.invert_gr, true, 0) == prepared.height;
  const bool from_far_end = settings.advanced_dlg == 212;
  const std::int32_t total = prepared.height;
  int index = 0;
  for (std::int32_t k = 0; k < total; k += strip) {
    std::int32_t h = total - k < strip ? total - k : strip;
    GraphicBlock block{
        prepared.x,         from_far_end ? prepared.y + total - k - h : prepared.y + k,
        prepared.width,     h,
        prepared.row_bytes, nullptr,
        RowAt(prepared, k)};
    const int blank =
        CountBlankRows(block.data, block.row_bytes, block.width, h, settings.invert_gr, true, 0);
    if (blank == h) continue;
    block.data = RowAt(prepared, k + blank);
    // The strip is placed at its first ink row, whatever carries it: a graphic in place that kept
    // the strip's own y would print its ink that many rows higher.
    if (!from_far_end) block.y += blank;
    block.height = h - blank;
    // Blank byte columns at either side are left out too; the strip moves right by the columns
    // it loses on the left, so its ink stays where it was.
    const int lead = CountLeadingBlankByteColumns(block.data, block.row_bytes, block.width,
                                                  block.height, settings.invert_gr);
    const int used = CountUsedByteColumns(block.data, block.row_bytes, block.width, block.height,
                                          settings.invert_gr);
    if (used * 8 < block.width) block.width = used * 8;
    block.x += lead * 8;
    block.width -= lead * 8;
    block.data += lead;
    Send(callback, &block, index++);
    if (total - k <= strip) break;  // no wrap of k near the largest heights
  }
  return true;
}

void SendConditionallyTrimmed(const GraphicBlock& prepared, const OptimizeSettings& settings,
                              BlockCallback callback) {
  GraphicBlock block = prepared;
  block.buffer = nullptr;
  if ((settings.download != 0 && settings.immediate_print != 0 && settings.draw_mode != 3) ||
      settings.advanced_dlg == 508) {
    TrimTop(&block, settings.invert_gr, 0, true);
    TrimBottom(&block, settings.invert_gr, 0);
  }
  Send(callback, &block, 0);
}

}  // namespace pella::graphics
