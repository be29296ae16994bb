// OutputGraphic and the label collection of Optimize modes 5 and 6.
#include "driver/graphics/raster_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_values.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/bitmap_blocks.h"
#include "driver/graphics/collected_graphics.h"
#include "driver/graphics/encode_common.h"
#include "driver/graphics/graphic_output.h"
#include "driver/graphics/optimize.h"
#include "driver/templates/box_coordinates.h"
#include "win/base.h"

namespace pella::graphics {

using driver::DeviceState;
using driver::GetJobValue;

namespace {

constexpr std::int32_t kPageStateElementDrawing = 7;
constexpr std::uint32_t kGraphicClass = 0x20;

// The largest block a graphic is aligned to and padded by, in dots. Printers group their dots
// in bytes or words (8 to 32 dots); the label application may set the constants to anything
// (command 6128), and a block of thousands of dots would pad a small bitmap to hundreds of
// megabytes.
constexpr std::int64_t kMaxBlockDots = 256;

std::int32_t BlockWidth(DeviceState* state) {
  const std::int64_t width = static_cast<std::int64_t>(GetJobValue(state, kParamMinHBlockSize)) *
                             GetJobValue(state, kParamHDPIRatio);
  // A definition without block sizes gets single dots.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 1, kMaxBlockDots));
}

std::int32_t BlockHeight(DeviceState* state) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(GetJobValue(state, kParamMinVBlockSize), 1, kMaxBlockDots));
}

struct SnapContext {
  DeviceState* state;
  bool horizontal;
};

std::int32_t SnapToBox(void* context, std::int32_t dots, std::int32_t* remainder) {
  const auto* snap = static_cast<const SnapContext*>(context);
  std::int32_t index = 0;
  tmpl::DotsToBoxIndex(snap->state, dots, &index, remainder, snap->horizontal);
  return tmpl::BoxIndexToDots(snap->state, index, snap->horizontal);
}

OptimizeSettings ReadOptimizeSettings(DeviceState* state, std::int32_t native) {
  OptimizeSettings settings;
  settings.printer_type = GetJobValue(state, kParamPrinterType);
  settings.native_gr_support = native;
  settings.top_down = GetJobValue(state, kParamTopDown);
  settings.invert_gr = GetJobValue(state, kParamInvertGr);
  settings.advanced_dlg = GetJobValue(state, kParamAdvancedDlg);
  settings.min_buffer = GetJobValue(state, kParamMinBuffer);
  settings.download = GetJobValue(state, kParamDownload);
  settings.immediate_print = GetJobValue(state, kParamImmediatePrint);
  settings.draw_mode = GetJobValue(state, kParamDrawMode);
  settings.block_width = BlockWidth(state);
  settings.block_height = BlockHeight(state);
  settings.max_h_blocks = GetJobValue(state, kParamMaxHBlockNum);
  settings.max_v_blocks = GetJobValue(state, kParamMaxVBlockNum);
  return settings;
}

// Mode 1's blocks: each one a printer object of its own, numbered by the sequence part of the
// element key. A grid block lies inside the prepared bitmap's rows, whose row bytes reach over
// the neighbouring cells (and, from its last row, into the next row): encodings that code a
// row's whole row bytes would carry those dots, so the block goes out as a copy of its own
// rows, ceil(width / 8) bytes each. A copy that cannot be made loses the block's ink: the page
// fails with that reason.
void SendGridBlock(void* context, GraphicBlock* block, int /*index*/) {
  auto* state = static_cast<DeviceState*>(context);
  const std::size_t length = RowDataBytes(block->width);
  if (block->height > 0 && length > 0 && length < static_cast<std::size_t>(block->row_bytes)) {
    auto* rows = static_cast<unsigned char*>(
        GlobalAlloc(GMEM_FIXED, length * static_cast<std::size_t>(block->height)));
    if (rows == nullptr) {
      driver::ReportInkLost(state, driver::kInkLostNoMemory);
      ++state->element_descriptor.sequence;
      return;
    }
    for (std::int32_t i = 0; i < block->height; ++i)
      std::memcpy(rows + static_cast<std::size_t>(i) * length,
                  block->data + static_cast<std::ptrdiff_t>(i) * block->row_bytes, length);
    GraphicBlock own = *block;
    own.row_bytes = static_cast<std::int32_t>(length);
    own.data = rows;
    OutputGraphicBlock(state, own);
    GlobalFree(rows);
  } else {
    OutputGraphicBlock(state, *block);
  }
  ++state->element_descriptor.sequence;
}

void SendBlock(void* context, GraphicBlock* block, int /*index*/) {
  OutputGraphicBlock(static_cast<DeviceState*>(context), *block);
}

// Appends a copy of the block to the label's collection; false when the table is full or the
// copy cannot be made (the caller then sends the block on its own).
bool CollectGraphic(DeviceState* state, const GraphicBlock& block) {
  driver::CollectedGraphics& table = state->collected_graphics;
  if (table.count < 0 || table.count >= driver::kCollectedGraphicsRows) return false;
  const std::size_t size =
      static_cast<std::size_t>(block.row_bytes) * static_cast<std::size_t>(block.height);
  auto* copy = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, size > 0 ? size : 1));
  if (copy == nullptr) return false;
  if (size > 0) std::memcpy(copy, block.data, size);
  table.rows[table.count] =
      driver::CollectedGraphic{block.x, block.y, block.width, block.height, block.row_bytes, copy};
  ++table.count;
  return true;
}

void CollectForPage(DeviceState* state, const GraphicBlock& block, std::int32_t native) {
  const std::int32_t index = state->collected_graphics.count;
  if (!CollectGraphic(state, block)) {
    // A full collection does not lose the graphic: it goes out on its own.
    OutputGraphicBlock(state, block);
  } else if (native == 8) {
    driver::ResetElementParameters(state);
    driver::SetJobValue(state, kParamx, block.x);
    driver::SetJobValue(state, kParamy, block.y);
    driver::SetJobValue(state, kParamSize, block.height * block.row_bytes);
    driver::SetJobValue(state, kParamwidth, block.width);
    driver::SetJobValue(state, kParamheight, block.height);
    driver::SetJobValue(state, kParamID, index);
    driver::QueueCommand(state, kTemplateGrStart, kGraphicClass, nullptr);
  }
  if (native == 12 && ReachesLabelEnd(state) && state->collected_graphics.count != 0)
    DownloadCollectionSlices(state);
}

void CollectForDownload(DeviceState* state, const GraphicBlock& block) {
  if (GetJobValue(state, kParamNativeGr) != 0) {
    OutputGraphicBlock(state, block);
    return;
  }
  const std::int32_t invert = GetJobValue(state, kParamInvertGr);
  driver::CollectedGraphics& table = state->collected_graphics;
  // Blank graphics ahead of the first ink are not collected.
  if (!(table.count == 0 && IsBlankBlock(block, invert)) && !CollectGraphic(state, block))
    OutputGraphicBlock(state, block);
  if (!ReachesLabelEnd(state) || table.count == 0) return;

  const bool side_by_side = table.count >= 2 && table.rows[0].y == table.rows[1].y;
  const std::int32_t number = GetGraphicObjectNumber(state);
  if (number >= 0 && state->element_descriptor.download_flag != 0) {
    while (table.count > 1) {
      driver::CollectedGraphic& last = table.rows[table.count - 1];
      const GraphicBlock entry{last.x,         last.y,  last.width, last.height,
                               last.row_bytes, nullptr, last.rows};
      if (!IsBlankBlock(entry, invert)) break;
      GlobalFree(last.rows);
      last.rows = nullptr;
      --table.count;
    }
    DownloadCollectionAsPcx(state, number);
  }
  driver::FreeCollectedGraphics(state);
  const driver::CollectedGraphic& first = table.rows[0];
  std::int32_t x = first.x, y = first.y;
  if (GetJobValue(state, kParamTopDown) != 0 && !side_by_side) x = block.x, y = block.y;
  // Each axis on its own: the graphic is recalled where it belongs.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (number >= 0) QueueGraphicRecall(state, x, y, first.width, first.height, number);
}

// The part of the region that lies on the page. A region cut at the left edge at a bit that is
// not a byte's first is copied so that its first pixel is a byte's first again. False when
// nothing of it is on the page (or the copy cannot be made).
bool ClipToPage(DeviceState* state, const PageRegion& region, PageRegion* clipped,
                std::vector<unsigned char>* copy) {
  *clipped = region;
  // Rows shorter than the width they claim are not read at all.
  if (region.data == nullptr || region.width <= 0 || region.height <= 0 ||
      static_cast<std::int64_t>(region.row_bytes) * 8 < region.width)
    return false;
  const std::int64_t page_width = GetJobValue(state, kParamPageWidth);
  const std::int64_t page_height = GetJobValue(state, kParamPageHeight);
  std::int64_t x = region.x, y = region.y, width = region.width, height = region.height;
  std::int64_t skip_rows = 0, skip_dots = 0;
  if (y < 0) skip_rows = -y, height += y, y = 0;
  if (x < 0) skip_dots = -x, width += x, x = 0;
  if (page_width > 0 && x + width > page_width) width = page_width - x;
  if (page_height > 0 && y + height > page_height) height = page_height - y;
  if (width <= 0 || height <= 0) return false;
  const unsigned char* first = region.data + skip_rows * region.row_bytes + skip_dots / 8;
  std::int64_t row_bytes = region.row_bytes;
  const int shift = static_cast<int>(skip_dots % 8);
  if (shift != 0) {
    // Each new byte takes the old byte's low bits and the next byte's high bits; paper past
    // the old row.
    const std::int64_t bytes = (width + 7) / 8;
    const std::int64_t old_bytes = region.row_bytes - skip_dots / 8;
    try {
      copy->assign(static_cast<std::size_t>(bytes * height), 0xFF);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (std::int64_t i = 0; i < height; ++i) {
      const unsigned char* in = first + i * region.row_bytes;
      unsigned char* out = copy->data() + i * bytes;
      for (std::int64_t k = 0; k < bytes; ++k) {
        const unsigned high = k < old_bytes ? in[k] : 0xFFu;
        const unsigned low = k + 1 < old_bytes ? in[k + 1] : 0xFFu;
        out[k] = static_cast<unsigned char>(((high << shift) | (low >> (8 - shift))) & 0xFFu);
      }
    }
    first = copy->data();
    row_bytes = bytes;
  }
  *clipped = PageRegion{static_cast<std::int32_t>(x),         static_cast<std::int32_t>(y),
                        static_cast<std::int32_t>(width),     static_cast<std::int32_t>(height),
                        static_cast<std::int32_t>(row_bytes), first};
  return true;
}

}  // namespace

PrinterRect AlignGraphicRect(DeviceState* state, PrinterRect rect, std::int32_t block_width,
                             std::int32_t block_height, std::int32_t* dx, std::int32_t* dy) {
  SnapContext horizontal_context{state, true};
  SnapContext vertical_context{state, false};
  const BoxSnap horizontal{&horizontal_context, SnapToBox};
  const BoxSnap vertical{&vertical_context, SnapToBox};
  return graphics::AlignGraphicRect(rect, block_width, block_height,
                                    GetJobValue(state, kParamHBoxRes) != 0 ? &horizontal : nullptr,
                                    GetJobValue(state, kParamVBoxRes) != 0 ? &vertical : nullptr,
                                    dx, dy);
}

bool PrepareGraphicBitmap(DeviceState* state, const PageRegion& region, GraphicBlock* out,
                          std::int32_t block_width, std::int32_t block_height,
                          std::int32_t orientation) {
  driver::Rect page{region.x, region.y, region.x + region.width, region.y + region.height};
  driver::PageRectToPrinter(state, &page);
  PrinterRect rect{page.left, page.top, page.right, page.bottom};
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  std::int32_t dx = 0, dy = 0;
  const bool unaligned =
      (GetJobValue(state, kParamOptimize) == 6 && GetJobValue(state, kParamNativeGr) == 0) ||
      printer_type == 410 || printer_type == 970 || (printer_type >= 900 && printer_type <= 902);
  if (!unaligned) {
    std::int32_t ax = 0, ay = 0;
    const PrinterRect aligned = AlignGraphicRect(state, rect, block_width, block_height, &ax, &ay);
    // Alignment moves a corner by less than a block and a box of the printer's grid; a grid of
    // settings that would move it farther (and pad the bitmap by as much) leaves it in place.
    const std::int64_t grow_x = static_cast<std::int64_t>(aligned.right) - aligned.left -
                                (static_cast<std::int64_t>(rect.right) - rect.left);
    const std::int64_t grow_y = static_cast<std::int64_t>(aligned.bottom) - aligned.top -
                                (static_cast<std::int64_t>(rect.bottom) - rect.top);
    if (grow_x >= 0 && grow_y >= 0 && grow_x <= 4 * kMaxBlockDots && grow_y <= 4 * kMaxBlockDots)
      rect = aligned, dx = ax, dy = ay;
  }
  PrepareLayout layout;
  layout.orientation = orientation;
  layout.printer_type = printer_type;
  layout.top_down = GetJobValue(state, kParamTopDown);
  layout.invert_gr = GetJobValue(state, kParamInvertGr);
  layout.download = GetJobValue(state, kParamDownload);
  layout.block_width = block_width;
  const SourceRegion source{region.width, region.height, region.row_bytes, region.data};
  return PrepareRegionBitmap(source, rect, dx, dy, layout, out);
}

bool ReachesLabelEnd(DeviceState* state) {
  if (driver::IsTavoJob(state)) return state->element_descriptor.rect.top >= 0;
  const std::int32_t width = GetJobValue(state, kParamPageWidth);
  const std::int32_t height = GetJobValue(state, kParamPageHeight);
  if (width > 2 * static_cast<std::int64_t>(height)) return state->band_rect.right >= width;
  return state->band_rect.bottom >= height;
}

void OutputGraphic(DeviceState* state, const PageRegion& region) {
  if (!driver::CheckDeviceState(state)) return;
  const std::int32_t optimize = GetJobValue(state, kParamOptimize);
  const std::int32_t native = GetPrinterConstant(state->definition, kParamNativeGrSupport);
  const std::int32_t bw = BlockWidth(state);
  const std::int32_t bh = BlockHeight(state);
  // Whatever lies outside the page cannot print; left in, it would reach the printer's axes at
  // negative coordinates, whose clamp at the origin shifts the rest of the graphic.
  std::vector<unsigned char> shifted;
  PageRegion clipped{};
  if (!ClipToPage(state, region, &clipped, &shifted)) return;
  GraphicBlock prepared{};
  if (!PrepareGraphicBitmap(state, clipped, &prepared, bw, bh,
                            driver::EffectiveOrientation(state))) {
    driver::ReportInkLost(state, driver::kInkLostNoMemory);
    return;
  }
  const std::int32_t columns = RoundUpToMultiple(prepared.width, bw) / bw;
  const std::int32_t rows = RoundUpToMultiple(prepared.height, bh) / bh;
  if (columns <= 0 || rows <= 0) {
    FreeGraphicBlock(&prepared);
    return;
  }

  // Change detection: in the store-and-update mode the graphic's area is recorded (and a changed
  // area erased); the graphic itself is always sent.
  const std::int32_t page_state = state->page_state;
  state->page_state = kPageStateElementDrawing;
  driver::Rect area{clipped.x, clipped.y, clipped.x + clipped.width, clipped.y + clipped.height};
  driver::PageRectToPrinter(state, &area);
  driver::ElementNeedsResend(state, area, nullptr, 0, 0);
  state->page_state = page_state;

  const std::int32_t mode = EffectiveOptimizeMode(
      optimize, native, GetJobValue(state, kParamImmediatePrint),
      GetJobValue(state, kParamDrawMode), driver::IsFormExportOnDialog223(state));
  const OptimizeSettings settings = ReadOptimizeSettings(state, native);
  switch (mode) {
    case 1: {
      std::int32_t& sequence = state->element_descriptor.sequence;
      const std::int32_t first = sequence;
      if (!SendGridBlocks(prepared, settings, BlockCallback{state, SendGridBlock}))
        driver::ReportInkLost(state, driver::kInkLostNoMemory);
      // The next graphic continues after the last block's number.
      if (sequence != first) --sequence;
      break;
    }
    case 2:
      if (!SendTrimmedBlock(prepared, settings, BlockCallback{state, SendBlock}))
        driver::ReportInkLost(state, driver::kInkLostTooLong);
      break;
    case 3:
      if (!SendStrips(prepared, settings, BlockCallback{state, SendBlock}))
        driver::ReportInkLost(state, driver::kInkLostTooWide);
      break;
    case 4:
      SendConditionallyTrimmed(prepared, settings, BlockCallback{state, SendBlock});
      break;
    case 5:
      CollectForPage(state, prepared, native);
      break;
    case 6:
      CollectForDownload(state, prepared);
      break;
    default:
      OutputGraphicBlock(state, prepared);
      break;
  }
  FreeGraphicBlock(&prepared);
}

}  // namespace pella::graphics
