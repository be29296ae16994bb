// Barcode items of a job file as the label application's records.
#include "host/job_barcode.h"

#include <cctype>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"

namespace pella::host {
namespace {

// Record kinds (the first word of a barcode element record).
constexpr std::uint16_t kTagLinear = 30;
constexpr std::uint16_t kTagQr = 17;
constexpr std::uint16_t kTagDataMatrix = 29;
constexpr std::uint16_t kTagPdf417 = 85;

// Offsets of the data length in each kind; the data follows it.
constexpr std::size_t kLinearLengthAt = 27;
constexpr std::size_t kQrLengthAt = 14;
constexpr std::size_t kDataMatrixLengthAt = 26;
constexpr std::size_t kPdf417LengthAt = 82;

// Linear option bit 0: the data is text, not a stream of Code 128 symbol values.
constexpr std::uint16_t kDataIsText = 1;
// The check-digit word: anything but 0 asks nothing of the driver.
constexpr std::uint16_t kNoCheckDigitFlag = 1;

std::string Folded(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_')
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A record of `data_at` bytes of fields, then the data behind its length word.
struct RecordWriter {
  std::vector<std::uint8_t> bytes;
  RecordWriter(std::uint16_t tag, std::int32_t id, std::size_t length_at, const std::string& data)
      : bytes(length_at + 2 + data.size(), 0) {
    Word(0, tag);
    Word(2, id);
    Word(length_at, static_cast<std::int32_t>(data.size()));
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(length_at) + 2);
  }
  void Word(std::size_t at, std::int32_t value) {
    StoreU16(bytes.data() + at, static_cast<std::uint32_t>(value));
  }
  void Byte(std::size_t at, std::int32_t value) { bytes[at] = static_cast<std::uint8_t>(value); }
};

std::int32_t OrDefault(std::int32_t value, std::int32_t fallback) {
  return value > 0 ? value : fallback;
}

}  // namespace

std::int32_t BarcodeIdOfName(const std::string& name) {
  const std::string wanted = Folded(name);
  if (wanted.empty()) return -1;
  for (const NamedIdRow* row = BarcodeNameTable; row->name; ++row)
    if (Folded(row->name) == wanted) return row->id;
  return -1;
}

bool IsBarcodeItemSymbology(std::int32_t id) {
  return id > 0 && id != kBarcodeMaxiCode && id != kBarcodeMicroPdf && id != kBarcodeRss;
}

std::vector<std::uint8_t> BuildBarcodeRecord(const DrawItem& item, const DotRect& rect) {
  const BarcodeFields& b = item.barcode;
  // A linear barcode's bars run across the rectangle: its height, or its width when turned.
  const std::int32_t across = b.rotation % 2 == 0 ? rect.bottom - rect.top : rect.right - rect.left;
  switch (b.id) {
    case kBarcodeQr:
    case kBarcodeMicroQr: {
      RecordWriter r(kTagQr, b.id, kQrLengthAt, item.text);
      r.Word(4, OrDefault(b.module, 4));
      r.Word(6, b.rotation);
      r.Word(8, b.model);
      r.Word(10, b.correction);
      r.Word(12, '0');  // mask: the printer's choice
      return r.bytes;
    }
    case kBarcodeDataMatrix: {
      RecordWriter r(kTagDataMatrix, b.id, kDataMatrixLengthAt, item.text);
      const std::int32_t module = OrDefault(b.module, 5);
      r.Word(4, module);
      r.Word(6, OrDefault(b.height, module));
      r.Word(8, b.columns);
      r.Word(10, b.rows);
      r.Word(12, b.rotation);
      r.Word(16, b.ecc);
      return r.bytes;
    }
    case kBarcodePdf417: {
      RecordWriter r(kTagPdf417, b.id, kPdf417LengthAt, item.text);
      const std::int32_t module = OrDefault(b.module, 2);
      r.Word(4, module);
      r.Word(6, OrDefault(b.height, 3 * module));
      r.Word(8, b.security);
      r.Word(10, b.columns);
      r.Word(12, b.rows);
      r.Word(14, b.rotation);
      return r.bytes;
    }
    default: {
      RecordWriter r(kTagLinear, b.id, kLinearLengthAt, item.text);
      r.Word(4, OrDefault(b.height, across));
      r.Byte(6, b.narrow);
      r.Byte(7, b.wide);
      r.Byte(8, b.narrow);
      r.Byte(9, b.wide);
      r.Byte(10, OrDefault(b.module, 2));
      r.Byte(11, b.rotation);
      r.Byte(12, b.readable);
      r.Word(13, kNoCheckDigitFlag);
      r.Word(23, kDataIsText);
      return r.bytes;
    }
  }
}

}  // namespace pella::host
