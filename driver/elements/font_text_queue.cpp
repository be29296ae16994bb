// The font-text queue: fragments of barcode-font and command-font text, joined and sent at their
// points of the page.
#include "driver/elements/font_text_queue.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/companion_files.h"
#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/barcode_font_records.h"
#include "driver/templates/template_interpreter.h"

namespace pella::driver {
namespace {

// A command font's template prefix or suffix expands into this many bytes at most.
constexpr std::int32_t kCommandTemplateBytes = 300;
constexpr std::int32_t kNoCommandId = -1;

std::int32_t Field32(const unsigned char* record, int at) {
  return LoadI32(record + at);
}
std::int32_t Field16(const unsigned char* record, int at) {
  return LoadI16(record + at);
}

// Record `number` of a table of `count` records of `size` bytes; null outside it.
const unsigned char* RecordOfFont(std::int32_t number, const std::uint8_t* table,
                                  std::int32_t count, std::size_t size) {
  if (!table || number < 0 || number >= count) return nullptr;
  return table + static_cast<std::size_t>(number) * size;
}

FontTextPiece* Rows(DeviceState* state) {
  return state->font_text_queue.rows;
}

// The barcode ids printed as one symbol from every fragment of their font, unless the font
// says otherwise.
bool JoinsWholePage(std::int32_t barcode_id) {
  switch (barcode_id) {
    case kBarcodePdf417:
    case kBarcodeDataMatrix:
    case kBarcodeMaxiCode:
    case kBarcodeQr:
    case kBarcodeMicroPdf:
    case kBarcodeMicroQr:
      return true;
    default:
      return false;
  }
}

// A fragment's length without its trailing spaces when they are to go.
std::int32_t TextLength(const unsigned char* text, std::int32_t length, bool strip) {
  while (strip && length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// A command font's prefix or suffix: a file sent whole, bytes sent as they are, or a template
// expanded first. The field is NUL-terminated within its 256 bytes.
void SendCommandText(DeviceState* state, std::int32_t type, const unsigned char* field) {
  std::size_t length = 0;
  while (length < kCommandFontTextSize && field[length]) ++length;
  if (length == kCommandFontTextSize) length = kCommandFontTextSize - 1;
  const std::string text(reinterpret_cast<const char*>(field), length);
  switch (type) {
    case kCommandTextFile:
      SendMappedFile(state, text.c_str());
      break;
    case kCommandTextBytes:
      WriteOutput(state, text.data(), static_cast<std::int32_t>(text.size()));
      break;
    case kCommandTextTemplate: {
      unsigned char output[kCommandTemplateBytes];
      std::int32_t error = 0;
      const std::int32_t n = tmpl::ExpandCommandTemplate(state, kNoCommandId, text, output,
                                                         kCommandTemplateBytes, &error);
      if (n > 0) WriteOutput(state, output, n);
      break;
    }
    default:
      break;
  }
}

}  // namespace

const unsigned char* GetBarcodeFontRecord(DeviceState* state, std::int32_t font) {
  const FontRecord* record = state ? GetFontRecordAt(state->definition, font - 1) : nullptr;
  if (!record) return nullptr;
  const ResolutionRecord& r = state->definition->resolution;
  return RecordOfFont(record->barcode_font_number, r.barcode_fonts, r.barcode_font_count,
                      kBarcodeFontRecordSize);
}

const unsigned char* GetCommandFontRecord(DeviceState* state, std::int32_t font) {
  const FontRecord* record = state ? GetFontRecordAt(state->definition, font - 1) : nullptr;
  if (!record) return nullptr;
  const ResolutionRecord& r = state->definition->resolution;
  return RecordOfFont(record->command_font_number, r.command_fonts, r.command_font_count,
                      kCommandFontRecordSize);
}

int GrowFontTextQueue(DeviceState* state) {
  FontTextQueue& queue = state->font_text_queue;
  if (queue.count < queue.capacity) return 1;
  if (queue.capacity > INT32_MAX - kFontTextQueueStep) return 0;
  const std::int32_t capacity = queue.capacity + kFontTextQueueStep;
  auto* rows = static_cast<FontTextPiece*>(
      GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(FontTextPiece) * capacity));
  if (!rows) return 0;
  if (queue.rows) {
    std::memcpy(rows, queue.rows, sizeof(FontTextPiece) * static_cast<std::size_t>(queue.count));
    GlobalFree(queue.rows);
  }
  queue.rows = rows;
  queue.capacity = capacity;
  return 1;
}

void FreeFontTextQueue(DeviceState* state) {
  if (state->font_text_queue.rows) GlobalFree(state->font_text_queue.rows);
  state->font_text_queue = FontTextQueue{};
}

int QueueFontText(DeviceState* state, std::int32_t font, std::int32_t x, std::int32_t y,
                  std::int32_t x_exp, std::int32_t y_exp, std::int32_t rot, std::int32_t in_page,
                  std::int32_t length, std::int32_t phase, const unsigned char* text) {
  if (!CheckDeviceState(state) || length > kFontTextPieceBytes) return 0;
  if (length <= 0 || !text) return 1;
  if (!GrowFontTextQueue(state)) return 0;
  FontTextPiece& piece = Rows(state)[state->font_text_queue.count++];
  piece = FontTextPiece{font, x, y, x_exp, y_exp, rot, in_page, length, phase, {}};
  std::memcpy(piece.text, text, static_cast<std::size_t>(length));
  return 1;
}

int QueuePseudoFontText(DeviceState* state, std::int32_t font, std::int32_t x, std::int32_t y,
                        std::int32_t x_exp, std::int32_t y_exp, std::int32_t rot,
                        std::int32_t in_page, const char* text, std::int32_t length) {
  std::int32_t phase = 0;
  if (const unsigned char* barcode = GetBarcodeFontRecord(state, font)) {
    // A byte the symbology cannot encode fails the drawing now, where the application learns
    // of it, rather than leaving the barcode off the label at the page end.
    if (text && !BarcodeFontTextEncodable(barcode, reinterpret_cast<const unsigned char*>(text),
                                          length)) {
      SetLastError(ERROR_INVALID_DATA);
      return -1;
    }
  } else {
    const unsigned char* command = GetCommandFontRecord(state, font);
    if (!command) return 0;
    phase = Field32(command, kCommandFontLocation);
  }
  return QueueFontText(state, font, x, y, x_exp, y_exp, rot, in_page, length, phase,
                       reinterpret_cast<const unsigned char*>(text))
             ? 1
             : -1;
}

std::int32_t FindNextFontTextPiece(DeviceState* state, std::int32_t phase) {
  std::int32_t best = -1;
  for (std::int32_t i = 0; i < state->font_text_queue.count; ++i) {
    const FontTextPiece& piece = Rows(state)[i];
    if (piece.length <= 0 || piece.phase != phase) continue;
    const FontTextPiece* chosen = best >= 0 ? &Rows(state)[best] : nullptr;
    // Compared as a pair: a fragment far down a long label is as good as any other.
    if (!chosen || piece.y < chosen->y || (piece.y == chosen->y && piece.x < chosen->x)) best = i;
  }
  return best;
}

std::int32_t GatherFontTextPieces(DeviceState* state, std::int32_t row, unsigned char* output) {
  FontTextPiece& first = Rows(state)[row];
  const std::int32_t font = first.font;
  const std::int32_t own_length = first.length;
  first.length = kFontTextEmitted;

  const unsigned char* barcode = GetBarcodeFontRecord(state, font);
  const unsigned char* command = barcode ? nullptr : GetCommandFontRecord(state, font);
  if (!barcode && !command) return 0;
  const bool strip = command || Field16(barcode, kFontStripSpaces) != 0;
  std::int32_t mode;
  if (barcode) {
    mode = Field32(barcode, kFontJoinMode);
    if (mode == kJoinDefault)
      mode = JoinsWholePage(Field16(barcode, kFontId)) ? kJoinAll : kJoinSameLine;
  } else {
    mode = Field32(command, kCommandFontJoinMode);
  }

  std::int32_t joined = TextLength(first.text, own_length, strip);
  std::memcpy(output, first.text, static_cast<std::size_t>(joined));
  if (mode != kJoinAll && mode != kJoinSameLine) return joined;
  for (std::int32_t i = 0; i < state->font_text_queue.count; ++i) {
    FontTextPiece& piece = Rows(state)[i];
    if (i == row || piece.length <= 0 || piece.font != font) continue;
    if (mode == kJoinSameLine && piece.y != first.y) continue;
    const std::int32_t n = TextLength(piece.text, piece.length, strip);
    // A fragment that does not fit whole waits for a text of its own.
    if (joined + n > kFontTextJoinedBytes) continue;
    std::memcpy(output + joined, piece.text, static_cast<std::size_t>(n));
    joined += n;
    piece.length = kFontTextEmitted;
  }
  return joined;
}

int EmitQueuedFontText(DeviceState* state, std::int32_t row, const unsigned char* text,
                       std::int32_t length) {
  const FontTextPiece piece = Rows(state)[row];
  const unsigned char* barcode = GetBarcodeFontRecord(state, piece.font);
  if (!barcode) {
    const unsigned char* command = GetCommandFontRecord(state, piece.font);
    if (!command) return 0;
    ResetElementParameters(state);
    SetJobValue(state, kParamx, piece.x);
    SetJobValue(state, kParamy, piece.y);
    SetJobValue(state, kParamxExp, piece.x_exp);
    SetJobValue(state, kParamyExp, piece.y_exp);
    SetJobValue(state, kParamRot, piece.rot);
    SendCommandText(state, Field32(command, kCommandFontPrefixType), command + kCommandFontPrefix);
    WriteOutput(state, text, length);
    SendCommandText(state, Field32(command, kCommandFontSuffixType), command + kCommandFontSuffix);
    return 1;
  }
  const std::int32_t rot = BarcodeFontRotation(barcode);
  std::vector<unsigned char> record;
  BarcodeSize size{};
  if (!BuildBarcodeFontRecord(GetJobValue(state, kParamPrinterType), barcode, text, length, rot,
                              piece.y_exp, &record, &size))
    return -1;
  // A two-dimensional symbol gets the room it takes, so that it is placed (and turned with a
  // turned page) inside the label as the linear barcodes are.
  const BarcodeSize symbol =
      EstimateSymbolSize(barcode, text, length, GetJobValue(state, kParamHDPI));
  if (symbol.width > 0 && symbol.height > 0) size = symbol;
  // The barcode code places a page rectangle itself (turned with the page's orientation), so the
  // fragment's page position goes as it is; DrvTextOut queues page positions only.
  const bool turned = rot % 2 != 0;
  const Rect rect{piece.x, piece.y, piece.x + (turned ? size.height : size.width),
                  piece.y + (turned ? size.width : size.height)};
  return EmitBarcodeElement(state, rect.left, rect.top, rect.right, rect.bottom, record.data(),
                            record.size())
             ? 1
             : -1;
}

void FlushFontTextQueue(DeviceState* state, int phase) {
  if (!CheckDeviceState(state)) return;
  std::vector<unsigned char> text(kFontTextJoinedBytes);
  for (std::int32_t row; (row = FindNextFontTextPiece(state, phase)) >= 0;) {
    const std::int32_t length = GatherFontTextPieces(state, row, text.data());
    // A barcode refused here (data its symbology takes in no form once joined, or a record
    // the barcode code does not take) fails the job: the label must not print without it.
    if (length > 0 && EmitQueuedFontText(state, row, text.data(), length) < 0) {
      MarkOutputFailed(state);
      SetLastError(ERROR_INVALID_DATA);
    }
  }
  if (phase == 2) FreeFontTextQueue(state);
}

}  // namespace pella::driver
