// The readers of the collected graphics of a label.
//
// The entries are copies of prepared bitmaps whose sizes differ from one another: every read of
// an entry stays inside its own copy (row_bytes x height bytes). Bytes or rows an entry does not
// have read as the blank byte of the job (0x00 when InvertGr is set, else 0xFF).
#include "driver/graphics/collected_graphics.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/bitmap_blocks.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/graphic_output.h"

namespace pella::graphics {

using driver::CollectedGraphic;
using driver::CollectedGraphics;
using driver::DeviceState;
using driver::GetJobValue;
using driver::SetJobValue;

namespace {

// The print head the page-end output is placed on is 832 dots wide.
constexpr std::int64_t kHeadDots = 832;
// The merged page-end graphic of these printers.
constexpr std::int32_t kMergedDialog = 228;
// Download mode whose rows carry no left offset and skip blank rows.
constexpr std::int32_t kDownloadSkipBlank = 2;
// Longest line a Download 2 printer takes.
constexpr std::int32_t kMaxSkipBlankLine = 99;
// Slices of the stored collection: 1024 dots, 128 bytes wide.
constexpr std::int64_t kSliceDots = 1024;
constexpr std::int64_t kSliceBytes = 128;
constexpr std::int64_t kSliceNumberStep = 1000;
// The PCX memory estimate starts here.
constexpr std::size_t kPcxEstimateBase = 25;
constexpr std::int64_t kMaxPcxDimension = 0x10000;

constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

std::int32_t Value(DeviceState* state, int id) {
  return GetJobValue(state, id);
}

bool Fits(std::int64_t value) {
  return value >= 0 && value <= kMaxInt32;
}

std::int64_t CeilBytes(std::int64_t dots) {
  return dots > 0 ? (dots + 7) / 8 : 0;
}

// The entries' sizes as the readers use them: a missing copy has no rows.
std::int64_t RowsOf(const CollectedGraphic& e) {
  return e.rows != nullptr && e.height > 0 && e.row_bytes > 0 ? e.height : 0;
}
std::int64_t StrideOf(const CollectedGraphic& e) {
  return e.row_bytes > 0 ? e.row_bytes : 0;
}

// Copies row `row` of the entry into `out` (count bytes): what the entry does not have is blank.
void CopyEntryRow(const CollectedGraphic& e, std::int64_t row, unsigned char* out,
                  std::int64_t count, unsigned char blank) {
  if (count <= 0) return;
  std::int64_t copied = 0;
  if (row >= 0 && row < RowsOf(e)) {
    copied = std::min(count, StrideOf(e));
    std::memcpy(out, e.rows + row * StrideOf(e), static_cast<std::size_t>(copied));
  }
  if (copied < count) std::memset(out + copied, blank, static_cast<std::size_t>(count - copied));
}

int EntryCount(const CollectedGraphics& table) {
  return std::clamp(table.count, 0, driver::kCollectedGraphicsRows);
}

// Side by side for the page-end and PCX output: at least two entries on the same row.
bool SideBySideByRow(const CollectedGraphics& table) {
  return EntryCount(table) >= 2 && table.rows[0].y == table.rows[1].y;
}
// Side by side for the bitmap reader: at least two entries, the first left of the second.
bool SideBySideByColumn(const CollectedGraphics& table) {
  return EntryCount(table) >= 2 && table.rows[0].x < table.rows[1].x;
}

std::vector<unsigned char> Allocate(std::int64_t size, bool* ok) {
  std::vector<unsigned char> buffer;
  *ok = Fits(size);
  if (!*ok) return buffer;
  try {
    buffer.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    *ok = false;
  }
  return buffer;
}

// The collection as one bitmap, in 64 bits.
struct Extent {
  std::int64_t x = 0, y = 0, width = 0, height = 0, row_bytes = 0;
};

Extent ExtentOf(const CollectedGraphics& table, bool side_by_side) {
  Extent extent;
  const int count = EntryCount(table);
  if (count == 0) return extent;
  const CollectedGraphic& first = table.rows[0];
  extent.x = first.x;
  extent.y = first.y;
  if (side_by_side) {
    for (int i = 0; i < count; ++i) {
      extent.width += std::max(table.rows[i].width, 0);
      extent.row_bytes += StrideOf(table.rows[i]);
    }
    extent.height = RowsOf(first);
  } else {
    for (int i = 0; i < count; ++i) extent.height += RowsOf(table.rows[i]);
    extent.width = std::max(first.width, 0);
    extent.row_bytes = StrideOf(first);
  }
  return extent;
}

// Row n of the entries laid end to end, each with its row bytes.
void JoinRows(const CollectedGraphics& table, std::int64_t n, unsigned char* out,
              unsigned char blank) {
  for (int i = 0; i < EntryCount(table); ++i) {
    const std::int64_t stride = StrideOf(table.rows[i]);
    CopyEntryRow(table.rows[i], n, out, stride, blank);
    out += stride;
  }
}

// Row n of the entries one below the other, cut or filled to `count` bytes.
void StackedRow(const CollectedGraphics& table, std::int64_t n, unsigned char* out,
                std::int64_t count, unsigned char blank) {
  for (int i = 0; i < EntryCount(table); ++i) {
    const std::int64_t rows = RowsOf(table.rows[i]);
    if (n >= 0 && n < rows) {
      CopyEntryRow(table.rows[i], n, out, count, blank);
      return;
    }
    n -= rows;
  }
  if (count > 0) std::memset(out, blank, static_cast<std::size_t>(count));
}

// ---- Page-end output ----

// Moves the entries onto the head: x += 832 - PageWidth, one dot back where the graphic would
// overrun the head's end.
void PlaceOnHead(DeviceState* state, CollectedGraphics& table) {
  const std::int64_t shift = kHeadDots - Value(state, kParamPageWidth);
  for (int i = 0; i < EntryCount(table); ++i) {
    CollectedGraphic& e = table.rows[i];
    std::int64_t x = static_cast<std::int64_t>(e.x) + shift;
    if (x + e.width > kHeadDots) --x;
    e.x = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(x, std::numeric_limits<std::int32_t>::min(), kMaxInt32));
  }
}

// Side by side on the dialog-228 printers: one graphic whose rows hold every entry at its x.
void FlushMerged(DeviceState* state, const CollectedGraphics& table, int command) {
  std::int64_t right = 0, bottom = 0;
  for (int i = 0; i < EntryCount(table); ++i) {
    const CollectedGraphic& e = table.rows[i];
    right = std::max(right, static_cast<std::int64_t>(e.x) + std::max(e.width, 0));
    bottom = std::max(bottom, static_cast<std::int64_t>(e.y) + RowsOf(e));
  }
  if (!Fits(right) || !Fits(bottom)) return;
  bool ok = false;
  std::vector<unsigned char> row = Allocate(CeilBytes(right), &ok);
  if (!ok) return;
  const auto length = static_cast<std::int64_t>(row.size());
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamy, 0);
  SetJobValue(state, kParamheight, static_cast<std::int32_t>(bottom));
  driver::EmitCommand(state, kTemplateGrStart);
  driver::ResetElementParameters(state);
  for (std::int64_t j = 0; j < bottom; ++j) {
    std::fill(row.begin(), row.end(), 0);
    for (int i = 0; i < EntryCount(table); ++i) {
      const CollectedGraphic& e = table.rows[i];
      const std::int64_t t = j - e.y;
      if (t < 0 || t >= RowsOf(e)) continue;
      // The entry's bytes that fall inside the merged row, and no others.
      const std::int64_t offset = (static_cast<std::int64_t>(e.x) + 4) / 8;
      const std::int64_t from = std::max<std::int64_t>(0, -offset);
      const std::int64_t to = std::min(StrideOf(e), length - offset);
      if (from < to)
        std::memcpy(row.data() + offset + from, e.rows + t * StrideOf(e) + from,
                    static_cast<std::size_t>(to - from));
    }
    SetJobValue(state, kParamx, 0);
    SetJobValue(state, kParamwidth, static_cast<std::int32_t>(right));
    SetGraphicElementData(state, row.data(), length);
    driver::EmitCommand(state, command);
  }
  SetGraphicElementData(state, nullptr, 0);
}

// Side by side otherwise: row by row, each entry's row in table order.
void FlushSideBySide(DeviceState* state, const CollectedGraphics& table, int command,
                     unsigned char blank) {
  std::int64_t widest = 0;
  for (int i = 0; i < EntryCount(table); ++i) widest = std::max(widest, StrideOf(table.rows[i]));
  bool ok = false;
  std::vector<unsigned char> row = Allocate(widest, &ok);
  if (!ok) return;
  for (std::int64_t t = 0; t < RowsOf(table.rows[0]); ++t) {
    for (int i = 0; i < EntryCount(table); ++i) {
      const CollectedGraphic& e = table.rows[i];
      CopyEntryRow(e, t, row.data(), StrideOf(e), blank);
      SetGraphicElementData(state, row.data(), StrideOf(e));
      driver::EmitCommand(state, command);
    }
  }
  SetGraphicElementData(state, nullptr, 0);
}

bool AllZero(const unsigned char* bytes, std::int64_t count) {
  return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
}

// Stacked: one graphic of the summed height under one GrStart.
void FlushStacked(DeviceState* state, const CollectedGraphics& table, int command,
                  unsigned char blank) {
  const CollectedGraphic& first = table.rows[0];
  const bool skip_blank = Value(state, kParamDownload) == kDownloadSkipBlank;
  std::int64_t offset = first.x > 0 ? CeilBytes(first.x) : 0;
  const std::int64_t r = CeilBytes(first.width);
  const Extent extent = ExtentOf(table, false);
  const std::int64_t size = extent.row_bytes * extent.height;
  if (!Fits(extent.height) || !Fits(size)) return;
  bool ok = false;
  std::vector<unsigned char> row = Allocate(offset + std::max(r, StrideOf(first)), &ok);
  if (!ok) return;

  CountGraphicElement(state);
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamx, skip_blank ? static_cast<std::int32_t>(offset) : first.x);
  // With Download 2 the offset goes into x and the rows carry none.
  if (skip_blank) offset = 0;
  SetJobValue(state, kParamy, first.y);
  SetJobValue(state, kParamSize, static_cast<std::int32_t>(size));
  SetJobValue(state, kParamwidth, first.width);
  SetJobValue(state, kParamheight, static_cast<std::int32_t>(extent.height));
  driver::SetElementColorAndSide(state);
  SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count - 1);
  driver::EmitCommand(state, kTemplateGrStart);
  driver::ResetElementParameters(state);

  const std::int64_t line = offset + r;
  const std::int64_t sent = skip_blank ? std::min<std::int64_t>(line, kMaxSkipBlankLine) : line;
  std::int32_t skipped = 0;
  // Blank lines from the top of the label down to the graphic.
  for (std::int32_t t = 0; t < first.y; ++t) {
    if (skip_blank) {
      SetJobValue(state, kParamSize, static_cast<std::int32_t>(line));
      ++skipped;
      continue;
    }
    std::fill(row.begin(), row.begin() + line, 0);
    SetJobValue(state, kParamx, first.x);
    SetJobValue(state, kParamwidth, first.width);
    SetGraphicElementData(state, row.data(), line);
    driver::EmitCommand(state, command);
  }
  for (int i = 0; i < EntryCount(table); ++i) {
    const CollectedGraphic& e = table.rows[i];
    for (std::int64_t t = 0; t < RowsOf(e); ++t) {
      std::fill(row.begin(), row.begin() + offset, 0);
      CopyEntryRow(e, t, row.data() + offset, r, blank);
      if (skip_blank) {
        if (AllZero(row.data() + offset, r)) {
          ++skipped;
          continue;
        }
        SetJobValue(state, kParamSize, static_cast<std::int32_t>(sent));
        SetJobValue(state, kParamheight, skipped);
        skipped = 0;
      }
      SetJobValue(state, kParamy, static_cast<std::int32_t>(t));
      SetJobValue(state, kParamx, first.x);
      SetJobValue(state, kParamwidth, first.width);
      SetGraphicElementData(state, row.data(), sent);
      driver::EmitCommand(state, command);
    }
  }
  SetGraphicElementData(state, nullptr, 0);
}

// ---- PCX image of the collection ----

// One pass over the rows of the image: sizes them, and writes them when `sink` is given.
std::size_t PcxRows(DeviceState* state, const CollectedGraphics& table, bool side_by_side,
                    std::int64_t length, std::vector<unsigned char>& row, ByteSink* sink) {
  const unsigned char blank = BlankByte(Value(state, kParamInvertGr));
  const std::int32_t type = Value(state, kParamPrinterType);
  const bool bit_runs = type >= 100 && type <= 109;
  const bool last_first = !side_by_side && Value(state, kParamTopDown) != 0;
  const bool guard_monitor_marker = Value(state, kParamBiDir) != 0;
  const auto count = static_cast<std::size_t>(length);
  std::size_t total = kPcxEstimateBase;
  auto code = [&] {
    const std::size_t coded =
        WritePcxRow(sink, row.data(), count, sink != nullptr, nullptr, guard_monitor_marker);
    total += bit_runs ? CountBitRuns(row.data(), count) : coded;
  };
  if (side_by_side) {
    for (std::int64_t k = 0; k < RowsOf(table.rows[0]); ++k) {
      JoinRows(table, k, row.data(), blank);
      code();
    }
    return total;
  }
  const int entries = EntryCount(table);
  for (int n = 0; n < entries; ++n) {
    const CollectedGraphic& e = table.rows[last_first ? entries - 1 - n : n];
    for (std::int64_t t = 0; t < RowsOf(e); ++t) {
      CopyEntryRow(e, t, row.data(), length, blank);
      code();
    }
  }
  return total;
}

// ---- Slices ----

struct Slice {
  std::int64_t left;   // q: the slice's left edge in dots
  std::int64_t skip;   // e: bytes of the collection row left of the slice
  std::int64_t data;   // d: the slice's data bytes
  std::int64_t pad;    // p: blank bytes in front of the collection row
  std::int64_t right;  // g: blank bytes that fill the slice to 128
};

Slice SliceOf(std::int64_t x, std::int64_t row_bytes, std::int64_t index, std::int64_t last) {
  Slice s{};
  s.left = last == 0 ? x : (index + x / kSliceDots) * kSliceDots;
  if (x < s.left) {
    s.skip = (s.left - x) / 8;
    s.data = std::min(row_bytes - s.skip, kSliceBytes);
  } else {
    s.pad = (x - s.left + 7) / 8;
    s.data = std::min(s.pad + row_bytes, kSliceBytes);
  }
  if (index != last && s.data % kSliceBytes != 0) s.right = kSliceBytes - s.data % kSliceBytes;
  return s;
}

// Stores one slice: DlGrStart, one DlGrLine a row, DlGrEnd. False when its buffer fails.
bool StoreSlice(DeviceState* state, const Extent& extent, const Slice& s, std::int32_t number) {
  bool ok = false;
  std::vector<unsigned char> row = Allocate(s.pad + extent.row_bytes + s.right, &ok);
  const std::int64_t line = s.data + s.right;
  if (!ok || !Fits(line * 8) || !Fits(line * extent.height)) return false;
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamMCID, Value(state, kParamDefaultModule));
  SetJobValue(state, kParamID, number);
  SetJobValue(state, kParamSize, static_cast<std::int32_t>(line * extent.height));
  SetJobValue(state, kParamwidth, static_cast<std::int32_t>(line * 8));
  SetJobValue(state, kParamheight, static_cast<std::int32_t>(extent.height));
  SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count);
  driver::EmitCommand(state, kTemplateDlGrStart);
  for (std::int64_t j = 0; j < extent.height; ++j) {
    std::fill(row.begin(), row.end(), 0);
    GetCollectionRow(state, static_cast<std::int32_t>(j), row.data() + s.pad);
    SetGraphicElementData(state, row.data() + s.skip, line);
    SetJobValue(state, kParamCharNum, static_cast<std::int32_t>(j));
    driver::EmitCommand(state, kTemplateDlGrLine);
  }
  SetGraphicElementData(state, nullptr, 0);
  driver::EmitCommand(state, kTemplateDlGrEnd);
  return true;
}

}  // namespace

void FlushCollectedGraphics(DeviceState* state) {
  if (!driver::CheckDeviceState(state)) return;
  CollectedGraphics& table = state->collected_graphics;
  if (EntryCount(table) == 0) return;
  if (Value(state, kParamDownload) != kDownloadSkipBlank) PlaceOnHead(state, table);
  const int command = SelectGraphicLineCommand(state);
  const unsigned char blank = BlankByte(Value(state, kParamInvertGr));
  if (!SideBySideByRow(table))
    FlushStacked(state, table, command, blank);
  else if (Value(state, kParamAdvancedDlg) == kMergedDialog)
    FlushMerged(state, table, command);
  else
    FlushSideBySide(state, table, command, blank);
  driver::ResetElementParameters(state);
}

int DownloadCollectionAsPcx(DeviceState* state, std::int32_t number) {
  if (!driver::CheckDeviceState(state)) return 1;
  const CollectedGraphics& table = state->collected_graphics;
  if (EntryCount(table) == 0) return 1;
  const bool side_by_side = SideBySideByRow(table);
  const Extent extent = ExtentOf(table, side_by_side);
  const bool whole_rows = Value(state, kParamConstPar2) != 0;
  const std::int64_t length = whole_rows ? extent.row_bytes : CeilBytes(extent.width);
  const std::int64_t header_width = whole_rows ? length * 8 : extent.width;
  // The PCX header holds sizes of 1 to 65536.
  if (header_width < 1 || header_width > kMaxPcxDimension || extent.height < 1 ||
      extent.height > kMaxPcxDimension)
    return 1;
  bool ok = false;
  std::vector<unsigned char> row = Allocate(std::max(length, extent.row_bytes), &ok);
  if (!ok) return 1;

  const std::size_t total = PcxRows(state, table, side_by_side, length, row, nullptr);
  if (static_cast<std::int64_t>(total) >= state->free_mem) {
    state->free_mem = -1;
    return 1;
  }
  state->free_mem -= static_cast<std::int32_t>(total);
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamMCID, Value(state, kParamDefaultModule));
  SetJobValue(state, kParamID, number);
  SetJobValue(state, kParamwidth, static_cast<std::int32_t>(length));
  SetJobValue(state, kParamheight, static_cast<std::int32_t>(extent.height));
  driver::EmitCommand(state, kTemplateDlGrStart);
  ByteSink sink = MakeGraphicBytesSink(state);
  WritePcxHeader(&sink, static_cast<int>(header_width), static_cast<int>(extent.height), true,
                 nullptr);
  PcxRows(state, table, side_by_side, length, row, &sink);
  if (sink.failed) driver::MarkOutputFailed(state);
  return 1;
}

bool DropBlankCollection(DeviceState* state) {
  CollectedGraphics& table = state->collected_graphics;
  for (int i = 0; i < EntryCount(table); ++i) {
    const CollectedGraphic& e = table.rows[i];
    if (!AllZero(e.rows, RowsOf(e) * StrideOf(e))) return true;
  }
  driver::FreeCollectedGraphics(state);
  return false;
}

int DownloadCollectionSlices(DeviceState* state) {
  if (!driver::CheckDeviceState(state) || !DropBlankCollection(state)) return 0;
  const Extent extent =
      ExtentOf(state->collected_graphics, SideBySideByColumn(state->collected_graphics));
  const std::int32_t base = GetGraphicObjectNumber(state);
  const std::int64_t last =
      extent.row_bytes > kSliceBytes ? (extent.x % kSliceDots + extent.width) / kSliceDots : 0;
  // No number, no rows, or slice numbers beyond 32 bits: nothing is stored or recalled.
  if (base < 0 || extent.height <= 0 || !Fits(extent.width) || !Fits(extent.height) ||
      !Fits(extent.row_bytes) ||
      !Fits(static_cast<std::int64_t>(base) * kSliceNumberStep + std::max<std::int64_t>(last, 0))) {
    driver::FreeCollectedGraphics(state);
    return 0;
  }
  for (std::int64_t i = 0; i <= last; ++i) {
    const Slice s = SliceOf(extent.x, extent.row_bytes, i, last);
    // A slice without data bytes is neither stored nor recalled.
    if (s.data <= 0) continue;
    const auto number = static_cast<std::int32_t>(base * kSliceNumberStep + i);
    if (state->element_descriptor.download_flag != 0 && !StoreSlice(state, extent, s, number))
      return 0;
    if (Fits(s.left))
      QueueGraphicRecall(state, static_cast<std::int32_t>(s.left),
                         static_cast<std::int32_t>(extent.y), static_cast<std::int32_t>(s.data),
                         static_cast<std::int32_t>(extent.height), number);
  }
  driver::FreeCollectedGraphics(state);
  return 1;
}

void GetCollectionExtent(DeviceState* state, std::int32_t* x, std::int32_t* y, std::int32_t* width,
                         std::int32_t* height, std::int32_t* row_bytes) {
  *x = *y = *width = *height = *row_bytes = 0;
  if (!driver::CheckDeviceState(state)) return;
  const CollectedGraphics& table = state->collected_graphics;
  const Extent extent = ExtentOf(table, SideBySideByColumn(table));
  // A collection whose summed size does not fit reads as empty.
  if (!Fits(extent.width) || !Fits(extent.height) || !Fits(extent.row_bytes)) return;
  *x = static_cast<std::int32_t>(extent.x);
  *y = static_cast<std::int32_t>(extent.y);
  *width = static_cast<std::int32_t>(extent.width);
  *height = static_cast<std::int32_t>(extent.height);
  *row_bytes = static_cast<std::int32_t>(extent.row_bytes);
}

void GetCollectionRow(DeviceState* state, std::int32_t row, unsigned char* buffer) {
  if (!driver::CheckDeviceState(state) || buffer == nullptr) return;
  const CollectedGraphics& table = state->collected_graphics;
  std::int32_t x, y, width, height, row_bytes;
  GetCollectionExtent(state, &x, &y, &width, &height, &row_bytes);
  const unsigned char blank = BlankByte(Value(state, kParamInvertGr));
  if (row < 0 || row >= height) {
    // Outside the collection: paper.
    std::memset(buffer, blank, static_cast<std::size_t>(row_bytes));
    return;
  }
  if (SideBySideByColumn(table))
    JoinRows(table, row, buffer, blank);
  else
    StackedRow(table, row, buffer, row_bytes, blank);
}

CollectionReader ReadCollectedGraphics(DeviceState* state) {
  return CollectionReader{
      state,
      [](void* context, int* x, int* y, int* width, int* height, int* row_bytes) {
        GetCollectionExtent(static_cast<DeviceState*>(context), x, y, width, height, row_bytes);
      },
      [](void* context, int row, unsigned char* buffer) {
        GetCollectionRow(static_cast<DeviceState*>(context), row, buffer);
      }};
}

}  // namespace pella::graphics
