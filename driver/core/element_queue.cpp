// The element queue and line-text mode.
#include "driver/core/element_queue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "common/util/containers.h"
#include "common/util/text.h"
#include "driver/core/device_state.h"
#include "driver/core/ink_loss.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/graphics/collected_graphics.h"
#include "driver/graphics/encode_raster.h"
#include "driver/templates/template_interpreter.h"

namespace pella::driver {
namespace {

// ---- Line-text records ----
// Behind an optional line marker of p bytes: five-character slots for x, y, the advance, the
// line height and the character width, a four-character slot for the font number, then the
// font-select sequence and the text, each NUL-terminated.
constexpr int kLineSlotX = 0;
constexpr int kLineSlotY = 5;
constexpr int kLineSlotAdvance = 10;
constexpr int kLineSlotLineHeight = 15;
constexpr int kLineSlotCharWidth = 20;
constexpr int kLineSlotFont = 25;
constexpr int kLineFontSelect = 29;
constexpr int kLineSlotWidth = 5;
constexpr int kLineFontSlotWidth = 4;
constexpr char kLineMarkerText[] = "#!#";
constexpr int kLineMarkerBytes = 6;  // "#!#" and three digits
constexpr int kLineMarkerMax = 64;
// A line's key: records are printed by y, then x.
constexpr std::int64_t kLineKeyRowWeight = 3000;
constexpr std::int32_t kPrinterTypeLinePrinter = 410;
constexpr std::int32_t kDefaultLineFontHeight = 11;
// The current font after a default-font line.
constexpr std::int32_t kDefaultLineFont = 29;
constexpr std::int32_t kGraphicNotPrinted = -2;

struct LineEntry {
  std::int32_t x, y, advance, line_height, char_width, font;
  std::int32_t prefix;  // p: bytes sent before the record's fields
  std::int64_t key;     // x + 3000 y
  const QueuedCommand* record;
};

std::int32_t GetPasses(DeviceState* state) {
  return std::max(GetJobValue(state, kParamPassesRequired), 1);
}

// The decimal number in a slot of `width` characters at `offset` (leading blanks skipped).
std::int32_t ReadSlot(const unsigned char* bytes, int offset, int width) {
  char slot[8] = {};
  std::memcpy(slot, bytes + offset, static_cast<std::size_t>(width));
  return ParseDecimal(slot);
}

// Length of the NUL-terminated text at `from`, not reaching past `end`.
std::int64_t BoundedLength(const unsigned char* bytes, std::int64_t from, std::int64_t end) {
  std::int64_t n = 0;
  while (from + n < end && bytes[from + n] != 0) ++n;
  return n;
}

bool ReadLineEntry(const QueuedCommand* record, LineEntry* entry) {
  const unsigned char* bytes = QueuedCommandBytes(record);
  std::int64_t length = record->length;
  int p = ParseLineMarker(bytes, length);
  if (length < kLineFontSelect || length < p + kLineFontSelect) return false;
  const unsigned char* fields = bytes + p;
  entry->x = ReadSlot(fields, kLineSlotX, kLineSlotWidth);
  entry->y = ReadSlot(fields, kLineSlotY, kLineSlotWidth);
  entry->advance = ReadSlot(fields, kLineSlotAdvance, kLineSlotWidth);
  // A negative height would move the line position backwards.
  entry->line_height = std::max(ReadSlot(fields, kLineSlotLineHeight, kLineSlotWidth), 0);
  entry->char_width = ReadSlot(fields, kLineSlotCharWidth, kLineSlotWidth);
  entry->font = ReadSlot(fields, kLineSlotFont, kLineFontSlotWidth);
  entry->prefix = p;
  entry->key = entry->x + kLineKeyRowWeight * entry->y;
  entry->record = record;
  return true;
}

// Applies the line-text strings' defaults the first time they are needed.
void ApplyLineTextDefaults(DeviceState* state) {
  PrinterDefinition* d = state->definition;
  if (d->default_font_height != 0) return;
  d->default_font_height = kDefaultLineFontHeight;
  auto set = [](char* field, const char* text) {
    std::memset(field, 0, kCustomFontTextSize);
    std::memcpy(field, text, std::strlen(text));
  };
  if (IsPrinterType410(state)) {
    set(d->default_font, GetJobValue(state, kParamUseDrawMode) == 1 ? ""
                                                                    : "\x14\x1b"
                                                                      "k1");
    set(d->end_of_line, "\n\n");
    set(d->end_of_label, "");
    set(d->inverse_on, "");
    set(d->inverse_off, "");
  } else {
    set(d->default_font,
        "\x1b"
        "A01");
    set(d->end_of_line, "\r\n");
    set(d->end_of_label, "\f\r\n");
    set(d->inverse_on,
        "\x1b"
        "V");
    set(d->inverse_off,
        "\x1b"
        "v");
  }
}

void SendText(DeviceState* state, const char* text) {
  SendString(state, text);
}

// Raster rows [first, first + rows) of the page bitmap in the printer's own raster encoding.
void SendPageRows(DeviceState* state, std::int32_t first, std::int64_t rows) {
  SURFOBJ* surface = state->current_surface;
  if (!surface || !surface->pvBits || rows <= 0 || first < 0) return;
  std::int64_t height = surface->sizlBitmap.cy;
  if (first >= height) return;
  rows = std::min<std::int64_t>(rows, height - first);
  int stride = static_cast<int>(surface->lDelta);
  if (stride <= 0) return;
  const auto* data = static_cast<const unsigned char*>(surface->pvBits) +
                     static_cast<std::int64_t>(first) * stride;
  graphics::ByteSink sink = MakeJobOutputSink(state);
  // Format 8 reads the label's collected graphics instead of the page bitmap.
  const graphics::CollectionReader collection = graphics::ReadCollectedGraphics(state);
  graphics::RasterJobValues job;
  job.const_par3 = GetJobValue(state, kParamConstPar3);
  job.collection = &collection;
  bool fed_as_paper = false;
  job.rows_fed_as_paper = &fed_as_paper;
  graphics::EncodeRasterGraphic(
      &sink, data, stride, 0, first, static_cast<int>(surface->sizlBitmap.cx),
      static_cast<int>(rows), true,
      state->definition ? GetPrinterConstant(state->definition, kParamNativeGrSupport) : 0, job);
  if (sink.failed) MarkOutputFailed(state);
  if (fed_as_paper) ReportInkLost(state, kInkLostTooWide);
}

// Prints the whole queue as lines of text.
void PrintLineText(DeviceState* state) {
  PrinterDefinition* d = state->definition;
  ApplyLineTextDefaults(state);
  bool line_printer = IsPrinterType410(state);
  bool custom_fonts = GetJobValue(state, kParamCustomFonts) != 0;

  std::vector<LineEntry> entries;
  for (int i = 0; i < PtrArrayCount(&state->element_queue); ++i) {
    auto* record = static_cast<const QueuedCommand*>(PtrArrayGet(&state->element_queue, i));
    LineEntry entry;
    if (record && ReadLineEntry(record, &entry)) entries.push_back(entry);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LineEntry& a, const LineEntry& b) { return a.key < b.key; });

  std::int64_t column = 0;
  std::int32_t font = -1;
  std::int64_t last_row = 0;
  std::int64_t y = line_printer ? 0 : -static_cast<std::int64_t>(d->default_font_height);
  std::int64_t h = line_printer ? 0 : d->default_font_height;
  for (LineEntry& e : entries) {
    const unsigned char* bytes = QueuedCommandBytes(e.record);
    std::int64_t length = e.record->length;
    if (e.prefix != 0) WriteOutput(state, bytes, e.prefix);
    if (font != -1 && font != e.font && !custom_fonts && !line_printer) {
      SendText(state, d->end_of_line);
      y += h;
      column = 0;
      h = 0;
      font = -1;
    }
    if (y + h < e.y + (line_printer ? 3 : 0)) {
      if (!line_printer) {
        while (y + h < e.y) {
          if (font == -1 || h == 0) {
            SendText(state, d->default_font);
            h = std::max(d->default_font_height, 1);
            font = kDefaultLineFont;
          }
          SendText(state, d->end_of_line);
          y += h;
        }
      }
      column = 0;
    }
    if (line_printer && e.record->class_flags == kClassGraphic) {
      e.font = kGraphicNotPrinted;
    } else {
      bool barcode = (e.record->class_flags & kClassBarcode) != 0;
      if (line_printer && y != e.y) {
        SendText(state, d->end_of_line);
        column = 0;
        SendPageRows(state, static_cast<std::int32_t>(last_row), e.y - last_row);
        last_row = static_cast<std::int64_t>(e.y) + (barcode ? e.char_width : e.line_height) - 1;
      }
      std::int64_t select_at = e.prefix + kLineFontSelect;
      std::int64_t select_length = BoundedLength(bytes, select_at, length);
      if (e.font != font) {
        WriteOutput(state, bytes + select_at, static_cast<std::int32_t>(select_length));
        h = e.line_height;
      }
      // Blanks up to the column, whole characters only.
      if (e.x > column && !barcode && e.char_width > 0) {
        std::int64_t blanks = (e.x - column) / e.char_width;
        for (std::int64_t b = 0; b < blanks; ++b) SendText(state, " ");
        column += blanks * e.char_width;
      }
      std::int64_t text_at = std::min(select_at + select_length + 1, length);
      std::int64_t text_length = BoundedLength(bytes, text_at, length);
      WriteOutput(state, bytes + text_at, static_cast<std::int32_t>(text_length));
      std::int64_t suffix_at = text_at + text_length + 1;
      if (e.prefix != 0 && suffix_at < length) {
        int n = ParseLineMarker(bytes + suffix_at, length - suffix_at);
        if (n > 0)
          WriteOutput(state, bytes + suffix_at,
                      static_cast<std::int32_t>(std::min<std::int64_t>(n, length - suffix_at)));
      }
      column += e.advance;
      if (line_printer) y = e.y;
    }
    font = e.font;
  }
  SendText(state, d->end_of_line);
  if (line_printer)
    SendPageRows(state, static_cast<std::int32_t>(std::max<std::int64_t>(last_row, 0)),
                 GetJobValue(state, kParamPageHeight) - std::max<std::int64_t>(last_row, 0));
  DropQueuedCommands(state, false);
}

// Expands one record's bytes and queues them for the pass.
int ExpandAndQueue(DeviceState* state, int id, const char* text, std::uint32_t class_flags,
                   std::uint32_t pass, unsigned char* buffer) {
  std::int32_t error = 0;
  std::int32_t length =
      tmpl::ExpandCommandTemplate(state, id, text, buffer, kCommandBufferBytes, &error);
  if (error != 0) {
    ReportTemplateFailure(state, id, error);
    return 0;
  }
  return QueueCommandBytes(state, class_flags, pass, buffer, static_cast<std::uint32_t>(length));
}

}  // namespace

int QueueCommand(DeviceState* state, int id, std::uint32_t class_flags, const char* text) {
  if (!IsValidDeviceState(state) || !state->definition) return 0;
  auto* buffer = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, kCommandBufferBytes));
  if (!buffer) return 0;
  const char* source = text && *text ? text : GetTemplateText(state->definition, id);
  if (GetJobValue(state, kParamDownload) != 5) {
    std::int32_t count = state->stored_element_count + state->element_count;
    if (GetJobValue(state, kParamAdvancedDlg) == 246) count -= state->object_numbers.next_number;
    SetJobValue(state, kParamCharNum, count);
  }
  int pushed = 0;
  std::int32_t saved_pass = state->pass_index;
  if (GetJobValue(state, kParamRFIDWritePos) == 1 && IsDownloadMode3Or4(state) &&
      (id == kTemplateRFIDBlock || id == kTemplateRFIDBlock2)) {
    pushed = ExpandAndQueue(state, id, source, class_flags,
                            static_cast<std::uint32_t>(state->pass_index), buffer);
  } else {
    std::int32_t passes = GetPasses(state);
    for (std::int32_t pass = 0; pass < passes; ++pass) {
      state->pass_index = pass;
      pushed =
          ExpandAndQueue(state, id, source, class_flags, static_cast<std::uint32_t>(pass), buffer);
    }
  }
  state->pass_index = saved_pass;
  GlobalFree(buffer);
  if (pushed && id != kTemplateText && id != kTemplateBarcode) {
    if (class_flags & kClassStoredForm)
      ++state->stored_element_count;
    else
      ++state->element_count;
  }
  return pushed;
}

int QueueCommandBytes(DeviceState* state, std::uint32_t class_flags, std::uint32_t pass,
                      const void* bytes, std::uint32_t length) {
  if (!IsValidDeviceState(state) || (length > 0 && !bytes) || !state->element_queue.items) return 0;
  auto* record = static_cast<QueuedCommand*>(
      HeapAllocPadded(&state->element_queue.heap, sizeof(QueuedCommand) + length));
  if (!record) return 0;
  record->class_flags = class_flags;
  record->length = length;
  record->pass = pass;
  if (length > 0) std::memcpy(QueuedCommandBytes(record), bytes, length);
  if (!PtrArrayPush(&state->element_queue, record)) {
    HeapFree(state->element_queue.heap, 0, record);
    return 0;
  }
  return 1;
}

void FlushCommandQueue(DeviceState* state, std::uint32_t mask, bool include_stored) {
  if (!IsValidDeviceState(state) || !state->definition) return;
  if (GetJobValue(state, kParamDownload) == kDownloadLineText) {
    if (mask & kClassStoredForm) PrintLineText(state);
    return;
  }
  // Flushed records stay queued (until the next printer-memory reset) where a later pass or
  // page of the same stored form may need them again.
  bool may_remove = IsTavoJob(state) ||
                    state->pass_index >= GetJobValue(state, kParamPassesRequired) ||
                    GetJobValue(state, kParamAdvancedDlg) == 241;
  for (int i = 0; i < PtrArrayCount(&state->element_queue);) {
    auto* record = static_cast<QueuedCommand*>(PtrArrayGet(&state->element_queue, i));
    bool matches = record &&
                   (record->class_flags & kClassStoredForm) == (mask & kClassStoredForm) &&
                   (record->class_flags & mask & kClassMask) != 0 &&
                   record->pass == static_cast<std::uint32_t>(state->pass_index);
    if (!matches) {
      ++i;
      continue;
    }
    WriteJobBytes(state, QueuedCommandBytes(record), static_cast<std::int32_t>(record->length));
    bool removable = (record->class_flags & kClassStoredForm) == 0 || include_stored;
    if (removable && may_remove && PtrArrayDelete(&state->element_queue, i)) continue;
    ++i;
  }
}

int DropQueuedCommands(DeviceState* state, bool all) {
  if (!IsValidDeviceState(state)) return 0;
  int ok = 1;
  for (int i = PtrArrayCount(&state->element_queue) - 1; i >= 0; --i) {
    auto* record = static_cast<QueuedCommand*>(PtrArrayGet(&state->element_queue, i));
    if (!all && record && (record->class_flags & kClassStoredForm)) continue;
    if (!PtrArrayDelete(&state->element_queue, i)) ok = 0;
  }
  return ok;
}

int ParseLineMarker(const unsigned char* bytes, std::int64_t length) {
  if (!bytes || length < kLineMarkerBytes ||
      std::memcmp(bytes, kLineMarkerText, sizeof kLineMarkerText - 1) != 0)
    return 0;
  int value = 0;
  for (int i = 3; i < kLineMarkerBytes; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return 0;
    value = value * 10 + (bytes[i] - '0');
  }
  return value <= kLineMarkerMax ? value : 0;
}

bool IsPrinterType410(DeviceState* state) {
  return GetJobValue(state, kParamPrinterType) == kPrinterTypeLinePrinter;
}

}  // namespace pella::driver
