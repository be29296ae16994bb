// The graphic command families and the direct graphic with its encodings.
#include "driver/graphics/graphic_output.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/element_placement.h"
#include "driver/graphics/bitmap_blocks.h"
#include "driver/graphics/encode_common.h"
#include "driver/graphics/encode_deflate.h"
#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"
#include "driver/graphics/encode_zipbmp.h"
#include "driver/templates/template_export.h"

namespace pella::graphics {

using driver::DeviceState;
using driver::GetJobValue;
using driver::SetJobValue;

namespace {

constexpr std::int32_t kSapExportKind = 2;
// Rows per band of encoding 5: what 300000 dots hold, at most 32000.
constexpr std::int32_t kBandDots = 300000;
constexpr std::int32_t kMaxBandRows = 32000;
constexpr std::int32_t kPageStateStoring = 5;
// Queue classes of a graphic recall: a graphic, and a stored element while a form is stored.
constexpr std::uint32_t kGraphicClass = 0x20;
constexpr std::uint32_t kStoredGraphicClass = 0x120;
// The pass whose flush sends a captured PCX graphic of the type-955 printers.
constexpr std::uint32_t kCapturedGraphicPass = 1;
// Widest row of the page raster of encoding 15.
constexpr std::int32_t kPageRasterMaxRowBytes = 64;

std::int32_t Value(DeviceState* state, int id) {
  return GetJobValue(state, id);
}

std::int32_t RowDataBytesOf(const GraphicBlock& block) {
  return static_cast<std::int32_t>(RowDataBytes(block.width));
}

// The raster formats the direct graphic writes with EncodeRasterGraphic.
bool IsDirectRasterFormat(std::int32_t native, std::int32_t immediate_print) {
  return native == 4 || native == 5 || native == 12 || native == 13 || native == 18 ||
         (native == 6 && immediate_print == 2);
}

// Position and size of the block for its commands; y is the block's top on printers whose rows
// run upward.
void SetBlockParameters(DeviceState* state, const GraphicBlock& block, std::int32_t size) {
  SetJobValue(state, kParamx, block.x);
  SetJobValue(state, kParamy, Value(state, kParamTopDown) != 0 ? block.y - block.height : block.y);
  SetJobValue(state, kParamSize, size);
  SetJobValue(state, kParamwidth, block.width);
  SetJobValue(state, kParamheight, block.height);
}

// The line templates that send rows as they are.
enum class LineForm { kExpanded, kRaw, kRawWithLineFeed };

LineForm LineFormOf(DeviceState* state, int command) {
  const char* text = GetTemplateText(state->definition, command);
  const std::string_view form = text != nullptr ? text : "";
  if (form == "{Data}") return LineForm::kRaw;
  if (form == "{Data}\\n") return LineForm::kRawWithLineFeed;
  return LineForm::kExpanded;
}

// Whether the definition has text for a command template.
bool HasTemplate(DeviceState* state, int command) {
  const char* text = GetTemplateText(state->definition, command);
  return text != nullptr && *text != '\0';
}

// One command or raw write per row.
void SendGraphicLines(DeviceState* state, const GraphicBlock& block) {
  const int command = SelectGraphicLineCommand(state);
  // Without a line template the rows would go nowhere: the graphic's command is sent empty.
  if (block.height > 0 && !HasTemplate(state, command))
    driver::ReportInkLost(state, driver::kInkLostNoGraphicData);
  const LineForm form = LineFormOf(state, command);
  const std::int32_t r = RowDataBytesOf(block);
  const std::int32_t native = Value(state, kParamNativeGrSupport);
  if (native == 3) {
    // Empty lines from the top of the label down to the block.
    for (std::int32_t t = 0; t < block.y; ++t) {
      SetJobValue(state, kParamy, t);
      SetJobValue(state, kParamx, block.x);
      SetJobValue(state, kParamwidth, 0);
      SetGraphicElementData(state, nullptr, 0);
      driver::EmitCommand(state, command);
    }
  }
  if (Value(state, kParamPrinterType) == 402) {
    static constexpr unsigned char kSkipLine[] = {0x1B, 'G', '0', '1', 0x00};
    for (std::int32_t t = 0; t < block.y; ++t)
      driver::WriteJobBytes(state, kSkipLine, sizeof kSkipLine);
  }
  const bool last_first = native == 17;
  for (std::int32_t i = 0; i < block.height; ++i) {
    const std::int32_t t = last_first ? block.height - 1 - i : i;
    const unsigned char* row = block.data + static_cast<std::ptrdiff_t>(t) * block.row_bytes;
    if (form == LineForm::kExpanded) {
      SetGraphicElementData(state, row, r);
      SetJobValue(state, kParamy, t);
      SetJobValue(state, kParamx, block.x);
      SetJobValue(state, kParamwidth, block.width);
      driver::EmitCommand(state, command);
    } else {
      driver::WriteJobBytes(state, row, r);
      if (form == LineForm::kRawWithLineFeed) driver::WriteJobBytes(state, "\n", 1);
    }
  }
  SetGraphicElementData(state, nullptr, 0);
}

// Where the page's corner lies on the label in the printer's axes: the label margins at its left
// and top edges, which are the page's margins of the orientation's sides (a landscape page is
// turned on the label).
struct LabelCorner {
  std::int32_t x, y;
};
LabelCorner PageCornerOnLabel(DeviceState* state) {
  const std::int32_t left = Value(state, kParamLeftMargin), right = Value(state, kParamRightMargin);
  const std::int32_t top = Value(state, kParamTopMargin), bottom = Value(state, kParamBottomMargin);
  switch (Value(state, kParamOrientation)) {
    case 1:
      return {bottom, left};
    case 2:
      return {right, bottom};
    case 3:
      return {top, right};
    default:
      return {left, top};
  }
}

// The data of a direct graphic through the job's sink, with its write flag.
std::size_t EncodeDirect(DeviceState* state, const GraphicBlock& block, std::int32_t native,
                         bool write) {
  ByteSink sink = driver::MakeJobOutputSink(state);
  ByteSink* target = write ? &sink : nullptr;
  std::size_t size = 0;
  if (native == 2) {
    size = EncodeRleGraphic(target, block.data, block.row_bytes, block.width, block.height, write);
  } else if (native == 16) {
    size =
        EncodeXorTreeGraphic(target, block.data, block.row_bytes, block.width, block.height, write);
  } else if (native == 9) {
    size = DeflateGraphicData(target, block.data, block.row_bytes, block.width, block.height, write,
                              9);
  } else {
    RasterJobValues job;
    job.const_par3 = Value(state, kParamConstPar3);
    // Format 4 places the graphic by an origin record on the label, not on the page: the record
    // moves by the margins between the label's corner and the page's, as other languages move
    // the page with a label-home command.
    // The margins come from the job's settings: the sums are taken wide and held to int, and the
    // record clamps them to its 13-bit field.
    LabelCorner corner = native == 4 ? PageCornerOnLabel(state) : LabelCorner{0, 0};
    auto on_label = [](int position, std::int32_t margin) {
      return static_cast<int>(
          std::clamp<std::int64_t>(std::int64_t{position} + margin, INT_MIN, INT_MAX));
    };
    size = EncodeRasterGraphic(target, block.data, block.row_bytes, on_label(block.x, corner.x),
                               on_label(block.y, corner.y),
                               native == 5 ? RowDataBytesOf(block) * 8 : block.width, block.height,
                               write, native, job);
  }
  if (write && sink.failed) driver::MarkOutputFailed(state);
  return size;
}

}  // namespace

ByteSink MakeGraphicBytesSink(DeviceState* state) {
  return ByteSink{state,
                  [](void* context, const unsigned char* bytes, std::size_t length) {
                    auto* job = static_cast<DeviceState*>(context);
                    while (length > 0) {
                      const auto part =
                          static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length);
                      WriteGraphicBytes(job, bytes, part);
                      bytes += part;
                      length -= part;
                    }
                    return driver::IsOutputWriteOk(job);
                  },
                  false};
}

bool IsPrinterType955(DeviceState* state) {
  return Value(state, kParamPrinterType) == 955;
}

void CountGraphicElement(DeviceState* state) {
  if (Value(state, kParamAdvancedDlg) == 246) return;
  if (state->page_state == kPageStateStoring)
    ++state->stored_element_count;
  else
    ++state->element_count;
}

void SetGraphicElementData(DeviceState* state, const unsigned char* bytes, std::int64_t length) {
  state->element_data = reinterpret_cast<const char*>(bytes);
  state->element_data_length = static_cast<std::int32_t>(length);
}

int SelectGraphicLineCommand(DeviceState* state) {
  const std::int32_t dialog = Value(state, kParamAdvancedDlg);
  const bool sap = tmpl::IsExportMode(state) && tmpl::ExportKindOf(state) == kSapExportKind;
  const bool switched =
      (dialog == 200 || dialog == 205 || dialog == 206 || dialog == 217 || dialog == 223) &&
      Value(state, kParamSwitch5) != 0;
  if (sap || switched) {
    if (HasTemplate(state, kTemplateGrLineExport)) return kTemplateGrLineExport;
  }
  return kTemplateGrLine;
}

int QueueGraphicRecall(DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t number) {
  const bool valid = driver::CheckDeviceState(state);
  if (!valid || x < 0 || y < 0) return valid ? 1 : 0;
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamMCID, Value(state, kParamDefaultModule));
  SetJobValue(state, kParamID, number);
  SetJobValue(state, kParamx, x);
  SetJobValue(state, kParamy, y);
  SetJobValue(state, kParamwidth, width);
  SetJobValue(state, kParamheight, height);
  SetJobValue(state, kParamRot, 0);
  SetJobValue(state, kParamxExp, 1);
  SetJobValue(state, kParamyExp, 1);
  driver::SetElementColorAndSide(state);
  SetJobValue(state, kParamFlag, 0);
  return driver::QueueCommand(
      state, kTemplateDlGrRecall,
      state->page_state == kPageStateStoring ? kStoredGraphicClass : kGraphicClass, nullptr);
}

void WriteGraphicBytes(DeviceState* state, const unsigned char* bytes, std::uint16_t count) {
  if (bytes == nullptr || count == 0) return;
  if (!(tmpl::IsExportMode(state) && tmpl::ExportKindOf(state) == kSapExportKind)) {
    driver::WriteOutput(state, bytes, count);
    return;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::uint16_t i = 0; i < count; ++i) {
    const char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    driver::WriteOutput(state, pair, 2);
  }
}

void WriteFillBytes(unsigned char byte, std::int32_t count, DeviceState* state) {
  if (count <= 0) return;
  std::vector<unsigned char> fill;
  try {
    fill.assign(static_cast<std::size_t>(count), byte);
  } catch (const std::bad_alloc&) {
    return;
  }
  driver::WriteOutput(state, fill.data(), count);
}

namespace {

// One direct graphic: GrStart, the data, GrEnd.
int EmitDirectGraphicCommands(DeviceState* state, const GraphicBlock& block) {
  const std::int32_t r = RowDataBytesOf(block);
  const std::int32_t native = Value(state, kParamNativeGrSupport);
  const std::int32_t native_gr = Value(state, kParamNativeGr);
  const std::int32_t immediate = Value(state, kParamImmediatePrint);
  CountGraphicElement(state);
  driver::ResetElementParameters(state);
  SetBlockParameters(state, block, block.height * r);
  driver::SetElementColorAndSide(state);
  SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count - 1);

  // The commands announce the coded size: a size pass first.
  std::vector<unsigned char> lz;
  const bool xor_tree = native == 16 && native_gr == 1;
  if (native == 2 || native == 18 || xor_tree) {
    SetJobValue(state, kParamSize,
                static_cast<std::int32_t>(EncodeDirect(state, block, native, false)));
  } else if (native == 5) {
    SetJobValue(state, kParamwidth, r * 8);
    SetJobValue(state, kParamSize, static_cast<std::int32_t>(EncodeDirect(state, block, 5, false)));
  } else if (native == 20) {
    const std::size_t count =
        static_cast<std::size_t>(block.height) * static_cast<std::size_t>(block.row_bytes);
    try {
      lz.resize(LzCompressBound(count));
    } catch (const std::bad_alloc&) {
      lz.clear();
    }
    const std::size_t coded =
        lz.empty() ? 0 : CompressLzGraphic(block.data, lz.data(), count, lz.size());
    lz.resize(coded);
    SetJobValue(state, kParamSize, static_cast<std::int32_t>(coded));
  }
  driver::EmitCommand(state, kTemplateGrStart);
  driver::ResetElementParameters(state);

  if (native == 2 || native == 9 || xor_tree || IsDirectRasterFormat(native, immediate)) {
    EncodeDirect(state, block, native, true);
  } else if (native == 20) {
    if (!lz.empty()) driver::WriteOutput(state, lz.data(), static_cast<std::int32_t>(lz.size()));
  } else {
    SendGraphicLines(state, block);
  }

  driver::ResetElementParameters(state);
  SetBlockParameters(state, block, block.height * r);
  if (Value(state, kParamPrinterType) == 801) {
    const std::int64_t fill =
        static_cast<std::int64_t>(block.width / 8) * ((block.height + 7) / 8) * 8 -
        (static_cast<std::int64_t>(block.width) * block.height + 7) / 8;
    if (fill > 0 && fill < (1 << 30)) WriteFillBytes(0, static_cast<std::int32_t>(fill), state);
  }
  driver::EmitCommand(state, kTemplateGrEnd);
  return 1;
}

}  // namespace

int EmitDirectGraphic(DeviceState* state, const GraphicBlock& block) {
  if (!driver::CheckDeviceState(state) || block.height < 0 || block.width < 0) return 0;
  if (Value(state, kParamNativeGrSupport) != 16 || Value(state, kParamNativeGr) != 1)
    return EmitDirectGraphicCommands(state, block);
  // Encoding 16 addresses rows of 4096 dots and its size field holds 16 bits: a wider graphic is
  // refused; a larger one goes out in bands of rows whose code fits that field, each a graphic
  // of its own coded from a zero row and placed at its first row.
  if (!FitsXorTreeRows(block.width)) {
    driver::ReportInkLost(state, driver::kInkLostTooWide);
    return 0;
  }
  const bool upward = Value(state, kParamTopDown) != 0;
  int result = 0;
  std::int32_t s = 0;
  do {
    unsigned char* data = block.data + static_cast<std::ptrdiff_t>(s) * block.row_bytes;
    const std::int32_t rows = block.height > s
                                  ? CountXorTreeBandRows(data, block.row_bytes, block.width,
                                                         block.height - s, kXorTreeSizeLimit)
                                  : 0;
    const GraphicBlock band{
        block.x, upward ? block.y - s : block.y + s, block.width, rows, block.row_bytes, nullptr,
        data};
    result = EmitDirectGraphicCommands(state, band);
    if (rows <= 0) break;
    s += rows;
  } while (s < block.height);
  return result;
}

PcxJobValues PcxValues(DeviceState* state) {
  PcxJobValues job;
  job.printer_type = Value(state, kParamPrinterType);
  job.invert_gr = Value(state, kParamInvertGr);
  job.guard_monitor_marker = Value(state, kParamBiDir) != 0;
  return job;
}

int EmitPcxGraphic(DeviceState* state, const GraphicBlock& block) {
  if (!driver::CheckDeviceState(state) || block.height < 0 || block.width < 0) return 0;
  const PcxJobValues job = PcxValues(state);
  const std::size_t size = WritePcxImage(nullptr, block.data, block.row_bytes, block.width,
                                         block.height, false, nullptr, job);
  CountGraphicElement(state);
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamx, block.x);
  SetJobValue(state, kParamy, block.y);
  SetJobValue(state, kParamwidth, block.width);
  SetJobValue(state, kParamheight, block.height);
  driver::SetElementColorAndSide(state);
  SetJobValue(state, kParamSize, static_cast<std::int32_t>(size));
  SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count - 1);
  driver::EmitCommand(state, kTemplateGrStart);
  auto write_image = [&] {
    ByteSink sink = MakeGraphicBytesSink(state);
    WritePcxImage(&sink, block.data, block.row_bytes, block.width, block.height, true, nullptr,
                  job);
    if (sink.failed) driver::MarkOutputFailed(state);
  };
  if (IsPrinterType955(state)) {
    // These printers take the image as a stored graphic sent with the page's elements: it is
    // captured and queued whole. A job capture already running is set aside meanwhile.
    const driver::CaptureBuffer job_capture = state->capture;
    state->capture = driver::CaptureBuffer{};
    driver::InitCapture(&state->capture);
    driver::EmitCommand(state, kTemplateDlGrStart);
    write_image();
    driver::EmitCommand(state, kTemplateDlGrEnd);
    if (state->capture.data != nullptr && state->capture.length > 0)
      driver::QueueCommandBytes(state, kGraphicClass, kCapturedGraphicPass, state->capture.data,
                                static_cast<std::uint32_t>(state->capture.length));
    driver::FreeCapture(&state->capture);
    state->capture = job_capture;
  } else {
    write_image();
  }
  driver::ResetElementParameters(state);
  SetJobValue(state, kParamx, block.x);
  SetJobValue(state, kParamy, block.y);
  SetJobValue(state, kParamSize, block.height * RowDataBytesOf(block));
  SetJobValue(state, kParamwidth, block.width);
  SetJobValue(state, kParamheight, block.height);
  driver::EmitCommand(state, kTemplateGrEnd);
  return 1;
}

void WritePcxChecksumLines(DeviceState* state, const GraphicBlock& block) {
  std::uint16_t sum = 0;
  const std::size_t size = WritePcxImage(nullptr, block.data, block.row_bytes, block.width,
                                         block.height, false, &sum, PcxValues(state));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  unsigned char lines[16];
  for (int i = 0; i < 8; ++i)
    lines[i] = static_cast<unsigned char>(
        kDigits[(static_cast<std::uint32_t>(size) >> (28 - 4 * i)) & 15]);
  lines[8] = '\r';
  lines[9] = '\n';
  const auto complement = static_cast<std::uint16_t>(0x10000u - sum);
  for (int i = 0; i < 4; ++i)
    lines[10 + i] = static_cast<unsigned char>(kDigits[(complement >> (12 - 4 * i)) & 15]);
  lines[14] = '\r';
  lines[15] = '\n';
  WriteGraphicBytes(state, lines, 10);
  WriteGraphicBytes(state, lines + 10, 6);
}

// ---- Graphics stored in printer memory ----

std::int32_t GetGraphicObjectNumber(DeviceState* state) {
  std::int32_t& download = state->element_descriptor.download_flag;
  if (download != 0) {
    driver::AssignObjectNumber(state);
    const std::int32_t max = Value(state, kParamGrMaxCount);
    if (max != 0 && state->object_numbers.next_number >= max) {
      state->free_mem = -1;
      return -1;
    }
  }
  const std::int32_t number = driver::GetObjectNumber(state);
  if (number >= 0) return number;
  download = 1;
  driver::AssignObjectNumber(state);
  return driver::GetObjectNumber(state);
}

namespace {

// Encoding 15: the graphic laid into a raster of PageWidth rows of ConstPar1 bytes, the block's
// rows running along x.
void WritePageRaster(DeviceState* state, const GraphicBlock& block, std::int32_t row_length) {
  std::int32_t width = Value(state, kParamConstPar1);
  if (width > kPageRasterMaxRowBytes) width = kPageRasterMaxRowBytes;
  if (width <= 0) return;
  const std::int32_t page_width = Value(state, kParamPageWidth);
  unsigned char row[kPageRasterMaxRowBytes];
  const std::int32_t offset = block.y >= 0 ? block.y / 8 : -1;
  for (std::int32_t index = 0; index < page_width; ++index) {
    std::memset(row, 0, sizeof row);
    const std::int64_t source = static_cast<std::int64_t>(index) - block.x;
    if (source >= 0 && source < block.height && offset >= 0 && offset < width) {
      const std::int32_t count = std::min(row_length, width - offset);
      std::memcpy(row + offset, block.data + source * block.row_bytes,
                  static_cast<std::size_t>(count));
    }
    driver::WriteOutput(state, row, width);
  }
}

// A stored graphic of no rows or no columns would only take a number and a recall: none is made,
// even where empty elements are sent.
bool IsEmptyBlock(const GraphicBlock& block) {
  return block.width <= 0 || block.height <= 0;
}

bool IsDownloadFlagSet(const DeviceState* state) {
  return state->element_descriptor.download_flag != 0;
}

}  // namespace

int DownloadGraphicRows(DeviceState* state, const GraphicBlock& block) {
  if (IsEmptyBlock(block)) return 0;
  const std::int32_t native = Value(state, kParamNativeGrSupport);
  const std::int32_t native_gr = Value(state, kParamNativeGr);
  const std::int32_t row_length = native == 11 ? block.row_bytes : RowDataBytesOf(block);
  const std::int32_t number = GetGraphicObjectNumber(state);
  if (number < 0) return number;
  const bool download = IsDownloadFlagSet(state);
  if (download) {
    driver::ResetElementParameters(state);
    SetJobValue(state, kParamMCID, Value(state, kParamDefaultModule));
    SetJobValue(state, kParamID, number);
    SetJobValue(state, kParamSize, block.height * row_length);
    SetJobValue(state, kParamwidth, block.width);
    SetJobValue(state, kParamheight, block.height);
    SetJobValue(state, kParamCharNum, state->stored_element_count + state->element_count);
    driver::EmitCommand(state, kTemplateDlGrStart);
  }
  ByteSink sink = driver::MakeJobOutputSink(state);
  if (native == 1 && native_gr == 1 && download) {
    EncodeBitRunGraphic(&sink, block.data, block.row_bytes, block.width, block.height);
  } else if (((native == 7 && native_gr != 0) || native == 11) && download) {
    EncodeRasterGraphic(&sink, block.data, block.row_bytes, block.x, block.y, block.width,
                        block.height, true, native);
  } else if (native == 10 && download && native_gr == 1) {
    WriteZipBmpGraphic(&sink, block.data, block.row_bytes, block.width, block.height);
  } else if (native == 19 && download) {
    WriteBmpBase64Graphic(&sink, block.data, block.row_bytes, block.width, block.height);
  } else if (native == 15) {
    if (state->object_numbers.next_number < 2) WritePageRaster(state, block, row_length);
  } else if (download) {
    if (!HasTemplate(state, kTemplateDlGrLine))
      driver::ReportInkLost(state, driver::kInkLostNoGraphicData);
    const bool escape_eof = Value(state, kParamPrinterType) == 1050;
    for (std::int32_t i = 0; i < block.height; ++i) {
      unsigned char* row = block.data + static_cast<std::ptrdiff_t>(i) * block.row_bytes;
      if (escape_eof)
        std::replace(row, row + block.row_bytes, static_cast<unsigned char>(0x1A),
                     static_cast<unsigned char>(0x12));
      const bool repeat = i > 0 && std::memcmp(row - block.row_bytes, row,
                                               static_cast<std::size_t>(row_length)) == 0;
      SetJobValue(state, kParamFlag, repeat ? 1 : 0);
      SetGraphicElementData(state, row, row_length);
      SetJobValue(state, kParamCharNum, i);
      driver::EmitCommand(state, kTemplateDlGrLine);
    }
    SetGraphicElementData(state, nullptr, 0);
  }
  if (sink.failed) driver::MarkOutputFailed(state);
  if (download) driver::EmitCommand(state, kTemplateDlGrEnd);
  return QueueGraphicRecall(state, block.x, block.y, block.width, block.height, number);
}

int DownloadPcxGraphic(DeviceState* state, const GraphicBlock& block) {
  if (IsEmptyBlock(block)) return 0;
  const std::int32_t number = GetGraphicObjectNumber(state);
  if (number < 0) return number;
  if (IsDownloadFlagSet(state)) {
    const PcxJobValues job = PcxValues(state);
    const std::size_t size = WritePcxImage(nullptr, block.data, block.row_bytes, block.width,
                                           block.height, false, nullptr, job);
    const std::int32_t max = Value(state, kParamGrMaxCount);
    if (static_cast<std::int64_t>(size) >= state->free_mem ||
        (max != 0 && state->object_numbers.next_number >= max)) {
      state->free_mem = -1;
    } else {
      state->free_mem -= static_cast<std::int32_t>(size);
      driver::ResetElementParameters(state);
      SetJobValue(state, kParamMCID, Value(state, kParamDefaultModule));
      SetJobValue(state, kParamID, number);
      SetJobValue(state, kParamSize, static_cast<std::int32_t>(size));
      SetJobValue(state, kParamwidth, block.width);
      SetJobValue(state, kParamheight, block.height);
      driver::EmitCommand(state, kTemplateDlGrStart);
      ByteSink sink = MakeGraphicBytesSink(state);
      WritePcxImage(&sink, block.data, block.row_bytes, block.width, block.height, true, nullptr,
                    job);
      if (sink.failed) driver::MarkOutputFailed(state);
      driver::EmitCommand(state, kTemplateDlGrEnd);
    }
  }
  return QueueGraphicRecall(state, block.x, block.y, block.width, block.height, number);
}

namespace {

int SendDirectFamily(DeviceState* state, const GraphicBlock& block) {
  if (Value(state, kParamNativeGrSupport) != 5 || block.width <= 0)
    return EmitDirectGraphic(state, block);
  // Encoding 5 in bands: the first rows of the data get the largest y.
  std::int32_t band = kBandDots / block.width;
  if (band > kMaxBandRows) band = kMaxBandRows;
  if (band < 1) band = 1;
  int result = 0;
  for (std::int32_t s = 0; s < block.height; s += band) {
    const std::int32_t n = block.height - s < band ? block.height - s : band;
    const GraphicBlock part{block.x,
                            block.y + block.height - (s + n),
                            block.width,
                            n,
                            block.row_bytes,
                            nullptr,
                            block.data + static_cast<std::ptrdiff_t>(s) * block.row_bytes};
    result = EmitDirectGraphic(state, part);
  }
  return result;
}

}  // namespace

int OutputGraphicBlock(DeviceState* state, const GraphicBlock& block) {
  if (!driver::CheckDeviceState(state)) return 0;
  const std::int32_t invert = Value(state, kParamInvertGr);
  if (IsBlankBlock(block, invert) && Value(state, kParamSendEmptyElements) == 0) return 0;
  GraphicBlock sent = block;
  std::vector<unsigned char> turned;
  if (Value(state, kParamHWRotGR) == 1) {
    sent = TurnedBlockShape(block);
    try {
      turned.resize(static_cast<std::size_t>(sent.row_bytes) *
                    static_cast<std::size_t>(sent.height));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    sent.data = turned.data();
    RotateBitmap90(block, sent, invert);
  }
  switch (driver::GetJobValue(state, kParamDownload)) {
    case 0:
    case 1:
    case 5:
      return SendDirectFamily(state, sent);
    case 2:
    case 6:
      return EmitPcxGraphic(state, sent);
    case 3:
      return DownloadGraphicRows(state, sent);
    case 4: {
      const std::int32_t native = Value(state, kParamNativeGrSupport);
      if ((native == 1 || native == 7) && Value(state, kParamNativeGr) != 0)
        return DownloadGraphicRows(state, sent);
      return DownloadPcxGraphic(state, sent);
    }
    case 8:
      if (tmpl::IsExportingToForm(state)) WritePcxChecksumLines(state, sent);
      return EmitPcxGraphic(state, sent);
    default:
      // Line-text mode (7) and unknown modes print no graphics.
      return 0;
  }
}

}  // namespace pella::graphics
