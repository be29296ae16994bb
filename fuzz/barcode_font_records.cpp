// Fuzzes the barcode-font record builders: a 40-byte barcode-font record of any bytes (its kind
// made to match its barcode id when the input asks, so every builder is reached), a printer
// type, a drawn height and any text. Each record is built into exactly the room the capacity
// gives, on the heap so ASan sees a write past it; a record that is built must read back within
// itself, with its data no longer than the room behind its header.
//
// Input: bytes 0-39 the font record; byte 40 bit 0 matches the kind to the id, bits 1-2 choose
// the printer type; bytes 41-42 the drawn height; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "driver/elements/barcode_font_records.h"
#include "driver/elements/barcode_records.h"

namespace {

using namespace pella::driver;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::int32_t kPrinterTypes[] = {0, 700, 920, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFixed = kBarcodeFontRecordBytes + 3;
  if (size < kFixed || size > kFixed + 4096) return 0;
  std::vector<unsigned char> font(data, data + kBarcodeFontRecordBytes);
  const std::uint8_t options = data[kBarcodeFontRecordBytes];
  const std::int32_t id = static_cast<std::int16_t>(font[4] | font[5] << 8);
  if (options & 1) {
    const std::int32_t kind = pella::BarcodeKind(id);
    std::memcpy(font.data(), &kind, 1);
    std::memset(font.data() + 1, 0, 3);
  }
  const std::int32_t printer_type = kPrinterTypes[(options >> 1) & 3];
  const std::int32_t y_exp = static_cast<std::int16_t>(data[kBarcodeFontRecordBytes + 1] |
                                                       data[kBarcodeFontRecordBytes + 2] << 8);
  // The text alone on the heap, so a read past it shows.
  std::vector<unsigned char> text(data + kFixed, data + size);
  const auto length = static_cast<std::int32_t>(text.size());

  std::vector<unsigned char> record;
  BarcodeSize bar{};
  const bool built = BuildBarcodeFontRecord(printer_type, font.data(), text.data(), length,
                                            BarcodeFontRotation(font.data()), y_exp, &record, &bar);
  Check(record.size() == BarcodeFontRecordCapacity(id, length));
  const std::int32_t rotation = BarcodeFontRotation(font.data());
  Check(rotation >= 0 && rotation <= 3);
  if (!built) return 0;
  Check(bar.width >= 0 && bar.width <= 0xFFFF && bar.height >= 0 && bar.height <= 0xFFFF);
  BarcodeRecord read;
  Check(ReadBarcodeRecord(record.data(), record.size(), &read) == kRecordOk);
  Check(read.barcode_id == (id & 0xFFFF));
  Check(read.data_offset + static_cast<std::size_t>(read.data_length) <= record.size());
  // Kinds other than linear and MaxiCode carry the text as it was.
  if (read.tag != kRecordLinear && read.tag != kRecordMaxiCode)
    Check(read.data_length == length &&
          (length == 0 || std::memcmp(read.data, text.data(), text.size()) == 0));
  return 0;
}
