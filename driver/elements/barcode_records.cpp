// Reading barcode element records within their payload, and the two-dimensional size mappings.
#include "driver/elements/barcode_records.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "common/definitions/vocabulary.h"

namespace pella::driver {
namespace {

// Each tag's fixed part: the bytes before the data and where its data length word lies.
struct RecordLayout {
  std::int32_t tag;
  std::size_t header;         // bytes before the data (or before MaxiCode's message)
  std::size_t length_offset;  // of the data length word; 0 for MaxiCode (terminated message)
};
// clang-format off
constexpr RecordLayout kLayouts[] = {
//  tag                  header  length at
  {kRecordLinear,        29,     27},
  {kRecordLinearShort,   19,     17},
  {kRecordDataMatrix,    28,     26},
  {kRecordPdf417,        84,     82},
  {kRecordMicroPdf,      18,     16},
  {kRecordMaxiCode,      26,      0},
  {kRecordQr,            16,     14},
  {kRecordRss,           14,     12},
};
// clang-format on

// The 34 MicroPDF417 symbol sizes: data columns and rows.
// clang-format off
constexpr MicroPdfSize kMicroPdfSizes[] = {
  {1, 11}, {1, 14}, {1, 17}, {1, 20}, {1, 24}, {1, 28},
  {2, 8},  {2, 11}, {2, 14}, {2, 17}, {2, 20}, {2, 23}, {2, 26},
  {3, 6},  {3, 8},  {3, 10}, {3, 12}, {3, 15}, {3, 20}, {3, 26}, {3, 32}, {3, 38}, {3, 44},
  {4, 4},  {4, 6},  {4, 8},  {4, 10}, {4, 12}, {4, 15}, {4, 20}, {4, 26}, {4, 32}, {4, 38},
  {4, 44},
};
// clang-format on

std::int32_t U16(const unsigned char* p, std::size_t at) {
  return static_cast<std::int32_t>(p[at] | p[at + 1] << 8);
}

// Consecutive words from `at` into the fields, in order (the caller has checked the header holds
// them).
void ReadWords(const unsigned char* p, std::size_t at,
               std::initializer_list<std::int32_t*> fields) {
  for (std::int32_t* field : fields) {
    *field = U16(p, at);
    at += 2;
  }
}

// A zero-terminated text in the field [at, at + field) of the payload; false when it has no
// terminator there.
bool ReadText(const unsigned char* p, std::size_t size, std::size_t at, std::size_t field,
              std::string_view* text) {
  const std::size_t end = at + field < size ? at + field : size;
  for (std::size_t i = at; i < end; ++i) {
    if (p[i] == 0) {
      *text = std::string_view(reinterpret_cast<const char*>(p + at), i - at);
      return true;
    }
  }
  return false;
}

}  // namespace

bool BarcodeIdTakesTag(std::int32_t barcode_id, std::int32_t tag) {
  switch (barcode_id) {
    case kBarcodePdf417:
    case kBarcodeMicroPdf:
      return tag == kRecordPdf417 || tag == kRecordMicroPdf;
    case kBarcodeDataMatrix:
      return tag == kRecordDataMatrix;
    case kBarcodeMaxiCode:
      return tag == kRecordMaxiCode;
    case kBarcodeQr:
    case kBarcodeMicroQr:
      return tag == kRecordQr;
    case kBarcodeRss:
      return tag == kRecordRss;
    default:
      return tag == kRecordLinear || tag == kRecordLinearShort;
  }
}

BarcodeRecordError ReadBarcodeRecord(const unsigned char* p, std::size_t size, BarcodeRecord* r) {
  *r = BarcodeRecord{};
  if (p == nullptr || size < 4) return kRecordTooShort;
  r->tag = U16(p, 0);
  r->barcode_id = U16(p, 2);
  const RecordLayout* layout = nullptr;
  for (const RecordLayout& row : kLayouts)
    if (row.tag == r->tag) layout = &row;
  if (layout == nullptr || !BarcodeIdTakesTag(r->barcode_id, r->tag)) return kRecordWrongTag;
  if (size < layout->header) return kRecordTooShort;

  if (r->tag == kRecordMaxiCode) {
    r->rotation = U16(p, 4);
    r->mode = U16(p, 6);
    if (!ReadText(p, size, 8, 10, &r->postal_code) || !ReadText(p, size, 18, 4, &r->country_code) ||
        !ReadText(p, size, 22, 4, &r->service_class))
      return kRecordTextOutside;
    std::string_view message;
    if (!ReadText(p, size, 26, size - 26, &message)) return kRecordTextOutside;
    r->data = p + 26;
    r->data_length = static_cast<std::int32_t>(message.size());
    r->data_offset = 26;
    return kRecordOk;
  }

  const auto length = static_cast<std::size_t>(U16(p, layout->length_offset));
  if (length > size - layout->header) return kRecordDataOutside;
  r->data = p + layout->header;
  r->data_length = static_cast<std::int32_t>(length);
  r->data_offset = layout->header;

  switch (r->tag) {
    case kRecordLinear:
    case kRecordLinearShort: {
      const bool long_form = r->tag == kRecordLinear;
      r->bar_height = U16(p, 4);
      r->ratio[0] = p[6];
      r->ratio[1] = p[7];
      r->ratio[2] = long_form ? p[8] : p[6];
      r->ratio[3] = long_form ? p[9] : p[7];
      const std::size_t at = long_form ? 10 : 8;
      r->module_width = p[at];
      r->rotation = p[at + 1];
      r->readable = p[at + 2];
      r->check_word = U16(p, at + 3);
      r->option_bits = long_form ? U16(p, 23) : 0;
      break;
    }
    case kRecordDataMatrix:
      ReadWords(p, 4,
                {&r->module_width, &r->module_height, &r->columns, &r->rows, &r->rotation,
                 &r->format, &r->error_correction});
      break;
    case kRecordPdf417:
      ReadWords(p, 4,
                {&r->module_width, &r->module_height, &r->error_correction, &r->columns, &r->rows,
                 &r->rotation, &r->truncated});
      break;
    case kRecordMicroPdf: {
      r->module_width = U16(p, 4);
      r->module_height = U16(p, 6);
      const std::int32_t variant = U16(p, 8);
      r->variant = variant > 255 ? variant >> 8 : variant;
      r->rotation = U16(p, 14);
      break;
    }
    case kRecordQr:
      r->module_width = U16(p, 4);
      r->rotation = U16(p, 6);
      r->model = U16(p, 8);
      r->correction = static_cast<char>(p[10]);
      r->mask = static_cast<char>(p[12]);
      break;
    case kRecordRss:
      r->bar_height = U16(p, 4);
      r->module_width = U16(p, 6);
      r->rotation = p[8];
      r->model = U16(p, 9);
      r->format = p[11];
      break;
    default:
      break;
  }
  return kRecordOk;
}

std::int32_t ClampToMinimum(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
  return value < minimum || value > maximum ? minimum : value;
}

std::int32_t MapDataMatrixEcc(std::int32_t value, std::int32_t advanced_dlg) {
  if (advanced_dlg == 502) return value;
  switch (value) {
    case 0:
    case 1:
      return 0;
    case 26:
    case 200:
      return 20;
    case 50:
      return 3;
    case 80:
      return 6;
    case 140:
      return 12;
    default:
      return value + 2;
  }
}

Pdf417Shape LimitPdf417Shape(std::int32_t security, std::int32_t columns, std::int32_t rows) {
  return {security > 8 ? 4 : security, columns > 31 ? 0 : columns, rows > 90 ? 0 : rows};
}

bool Pdf417DataFits(std::int32_t length, std::int32_t maximum) {
  return maximum <= 0 || length <= maximum;
}

MicroPdfSize MicroPdf417Size(std::int32_t variant) {
  if (variant < 0 || variant >= static_cast<std::int32_t>(std::size(kMicroPdfSizes))) return {0, 0};
  return kMicroPdfSizes[variant];
}

char MapQrCorrection(char level, std::int32_t printer_type) {
  if (printer_type != 500) return level;
  switch (level) {
    case 'L':
      return '1';
    case 'M':
      return '2';
    case 'Q':
      return '3';
    case 'H':
      return '4';
    default:
      return level;
  }
}

char MapQrMask(char mask) {
  return mask == '9' ? '0' : mask;
}

std::int32_t RssMinimumLength(std::int32_t rss_type) {
  return rss_type == 1 || rss_type == 2 || rss_type == 5 ? 13 : 0;
}

std::int32_t RewriteDataMatrixMacro(const unsigned char* data, std::int32_t length,
                                    std::int32_t bar_enabled, unsigned char* output) {
  constexpr std::int32_t kHeader = 7;  // "[)>" RS "0d" GS
  if (length < 11 || (bar_enabled != 2 && bar_enabled != 3 && bar_enabled != 23)) return -1;
  const char* forms[] = {
      "[)>\x1E"
      "05\x1D",
      "[)>\x1E"
      "06\x1D"};
  char digit = 0;
  for (const char* form : forms) {
    bool same = true;
    for (std::int32_t i = 0; i < kHeader && same; ++i)
      same = std::tolower(data[i]) == std::tolower(static_cast<unsigned char>(form[i]));
    if (same) digit = form[5];
  }
  if (digit == 0 || data[length - 2] != 0x1E || data[length - 1] != 0x04) return -1;
  const std::int32_t payload = length - kHeader - 2;
  std::int32_t n = 0;
  if (bar_enabled == 23) {
    std::memcpy(output, "\\<DMX_MCR0", 10);
    n = 10;
    output[n++] = static_cast<unsigned char>(digit);
    output[n++] = '>';
  } else {
    output[n++] = '~';
    output[n++] = static_cast<unsigned char>(digit);
  }
  std::memcpy(output + n, data + kHeader, static_cast<std::size_t>(payload));
  return n + payload;
}

}  // namespace pella::driver
