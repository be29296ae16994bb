// Barcode element records read only within their payload (short and oversized records refused),
// and the size mappings and limits of the two-dimensional symbologies.
#include "driver/elements/barcode_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pella::driver {
namespace {

// A record built field by field: words little-endian at their offsets.
struct RecordBytes {
  std::vector<unsigned char> bytes;
  explicit RecordBytes(std::size_t header) : bytes(header, 0) {}
  RecordBytes& Word(std::size_t at, int value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
    return *this;
  }
  RecordBytes& Byte(std::size_t at, int value) {
    bytes[at] = static_cast<unsigned char>(value);
    return *this;
  }
  RecordBytes& Text(std::size_t at, const std::string& text) {
    if (bytes.size() < at + text.size()) bytes.resize(at + text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
  }
  // Data after the header, with its length word.
  RecordBytes& Data(std::size_t length_at, const std::string& data) {
    Word(length_at, static_cast<int>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
};

// A well-formed record of each tag with the data "DATA".
struct TagCase {
  const char* what;
  int tag;
  int barcode_id;
  std::size_t header;
  std::size_t length_at;
};
// clang-format off
const TagCase kTagCases[] = {
  {"linear, long form",  30, 7,  29, 27},
  {"linear, short form", 20, 1,  19, 17},
  {"Data Matrix",        29, 24, 28, 26},
  {"PDF417",             85, 22, 84, 82},
  {"MicroPDF417",        19, 48, 18, 16},
  {"MicroPDF417 as 85",  85, 48, 84, 82},
  {"QR",                 17, 28, 16, 14},
  {"Micro QR",           17, 56, 16, 14},
  {"DataBar",            15, 49, 14, 12},
};
// clang-format on

RecordBytes MakeRecord(const TagCase& c, const std::string& data) {
  RecordBytes r(c.header);
  r.Word(0, c.tag).Word(2, c.barcode_id).Data(c.length_at, data);
  return r;
}

BarcodeRecordError Read(const std::vector<unsigned char>& bytes, BarcodeRecord* record,
                        std::size_t size) {
  // The record sits in a buffer of exactly its size, so a read past it is caught.
  std::vector<unsigned char> exact(bytes.begin(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(size));
  const BarcodeRecordError error = ReadBarcodeRecord(exact.data(), exact.size(), record);
  if (error == kRecordOk) {
    EXPECT_GE(record->data, exact.data());
    EXPECT_LE(record->data + record->data_length, exact.data() + exact.size());
    // The exact buffer goes away: point the data and texts into the caller's bytes.
    record->data = bytes.data() + record->data_offset;
    for (std::string_view* text :
         {&record->postal_code, &record->country_code, &record->service_class}) {
      if (text->data() == nullptr) continue;
      const auto at = reinterpret_cast<const unsigned char*>(text->data()) - exact.data();
      *text = std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, text->size());
    }
  }
  return error;
}

TEST(BarcodeRecords, EveryTagReadWithItsDataAndRefusedWhenCut) {
  for (const TagCase& c : kTagCases) {
    SCOPED_TRACE(c.what);
    const RecordBytes r = MakeRecord(c, "DATA");
    BarcodeRecord record;
    ASSERT_EQ(Read(r.bytes, &record, r.bytes.size()), kRecordOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data), 4), "DATA");
    EXPECT_EQ(record.data_length, 4);
    // Cut anywhere inside the data: its length reaches past the payload.
    for (std::size_t size = c.header; size < r.bytes.size(); ++size)
      EXPECT_EQ(Read(r.bytes, &record, size), kRecordDataOutside) << size;
    // Cut inside the fixed fields.
    for (std::size_t size = 0; size < c.header; ++size)
      EXPECT_EQ(Read(r.bytes, &record, size), kRecordTooShort) << size;
  }
}

TEST(BarcodeRecords, OversizedDataLengthRefused) {
  RecordBytes r = MakeRecord(kTagCases[3], "DATA");
  r.Word(82, 0xFFFF);
  BarcodeRecord record;
  EXPECT_EQ(Read(r.bytes, &record, r.bytes.size()), kRecordDataOutside);
  // Bytes after the declared data are allowed (the record may be padded).
  RecordBytes padded = MakeRecord(kTagCases[0], "AB");
  padded.bytes.resize(padded.bytes.size() + 10, 0xAA);
  ASSERT_EQ(Read(padded.bytes, &record, padded.bytes.size()), kRecordOk);
  EXPECT_EQ(record.data_length, 2);
}

TEST(BarcodeRecords, TagMustMatchTheBarcodeId) {
  struct Case {
    int tag;
    int barcode_id;
  };
  // Data Matrix sent as QR, QR as linear, a linear id as PDF417, an unknown tag.
  for (const Case& c : {Case{17, 24}, Case{30, 28}, Case{85, 7}, Case{99, 7}, Case{29, 25}}) {
    RecordBytes r(100);
    r.Word(0, c.tag).Word(2, c.barcode_id);
    BarcodeRecord record;
    EXPECT_EQ(Read(r.bytes, &record, r.bytes.size()), kRecordWrongTag)
        << c.tag << " " << c.barcode_id;
  }
}

TEST(BarcodeRecords, LinearFieldsOfBothForms) {
  RecordBytes l(29);
  l.Word(0, 30).Word(2, 8).Word(4, 120).Byte(6, 2).Byte(7, 5).Byte(8, 3).Byte(9, 5);
  l.Byte(10, 3).Byte(11, 1).Byte(12, 2).Word(13, 0).Word(23, 0x11).Data(27, "X");
  BarcodeRecord r;
  ASSERT_EQ(Read(l.bytes, &r, l.bytes.size()), kRecordOk);
  EXPECT_EQ(r.bar_height, 120);
  EXPECT_EQ(std::vector<int>(r.ratio, r.ratio + 4), (std::vector<int>{2, 5, 3, 5}));
  EXPECT_EQ(r.module_width, 3);
  EXPECT_EQ(r.rotation, 1);
  EXPECT_EQ(r.readable, 2);
  EXPECT_EQ(r.option_bits, 0x11);

  RecordBytes s(19);
  s.Word(0, 20).Word(2, 1).Word(4, 80).Byte(6, 1).Byte(7, 3).Byte(8, 2).Byte(9, 3);
  s.Byte(10, 1).Word(11, 1).Data(17, "123456789012");
  ASSERT_EQ(Read(s.bytes, &r, s.bytes.size()), kRecordOk);
  EXPECT_EQ(std::vector<int>(r.ratio, r.ratio + 4), (std::vector<int>{1, 3, 1, 3}));
  EXPECT_EQ(r.module_width, 2);
  EXPECT_EQ(r.rotation, 3);
  EXPECT_EQ(r.readable, 1);
  EXPECT_EQ(r.check_word, 1);
  EXPECT_EQ(r.option_bits, 0);
  EXPECT_EQ(r.data_length, 12);
}

RecordBytes MaxiCode(const std::string& postal, const std::string& country,
                     const std::string& service, const std::string& message) {
  RecordBytes r(26);
  r.Word(0, 165).Word(2, 25).Word(4, 0).Word(6, 2);
  r.Text(8, postal).Text(18, country).Text(22, service).Text(26, message);
  return r;
}

TEST(BarcodeRecords, MaxiCodeTextsReadWithinTheirFields) {
  RecordBytes good = MaxiCode(std::string("123456789\0", 10), std::string("840\0", 4),
                              std::string("001\0", 4), std::string("HELLO\0", 6));
  BarcodeRecord r;
  ASSERT_EQ(Read(good.bytes, &r, good.bytes.size()), kRecordOk);
  EXPECT_EQ(r.postal_code, "123456789");
  EXPECT_EQ(r.country_code, "840");
  EXPECT_EQ(r.service_class, "001");
  EXPECT_EQ(r.mode, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), static_cast<size_t>(r.data_length)),
            "HELLO");
  // The message without its terminator: refused, not read past the payload.
  EXPECT_EQ(Read(good.bytes, &r, good.bytes.size() - 1), kRecordTextOutside);
  // A postal code filling its ten bytes, a country code of four characters.
  const RecordBytes long_postal = MaxiCode("1234567890", std::string("840\0", 4),
                                           std::string("001\0", 4), std::string("M\0", 2));
  EXPECT_EQ(Read(long_postal.bytes, &r, long_postal.bytes.size()), kRecordTextOutside);
  const RecordBytes long_country =
      MaxiCode(std::string("1\0", 2), "8400", std::string("001\0", 4), std::string("M\0", 2));
  EXPECT_EQ(Read(long_country.bytes, &r, long_country.bytes.size()), kRecordTextOutside);
}

TEST(BarcodeRecords, TwoDimensionalFields) {
  RecordBytes dm(28);
  dm.Word(0, 29).Word(2, 24).Word(4, 5).Word(6, 6).Word(8, 16).Word(10, 18).Word(12, 2);
  dm.Word(14, 7).Word(16, 140).Data(26, "DM");
  BarcodeRecord r;
  ASSERT_EQ(Read(dm.bytes, &r, dm.bytes.size()), kRecordOk);
  EXPECT_EQ(r.module_width, 5);
  EXPECT_EQ(r.module_height, 6);
  EXPECT_EQ(r.columns, 16);
  EXPECT_EQ(r.rows, 18);
  EXPECT_EQ(r.rotation, 2);
  EXPECT_EQ(r.format, 7);
  EXPECT_EQ(r.error_correction, 140);

  RecordBytes pdf(84);
  pdf.Word(0, 85).Word(2, 22).Word(4, 3).Word(6, 5).Word(8, 4).Word(10, 12).Word(12, 30);
  pdf.Word(14, 3).Word(16, 1).Data(82, "P");
  ASSERT_EQ(Read(pdf.bytes, &r, pdf.bytes.size()), kRecordOk);
  EXPECT_EQ(r.module_width, 3);
  EXPECT_EQ(r.module_height, 5);
  EXPECT_EQ(r.error_correction, 4);
  EXPECT_EQ(r.columns, 12);
  EXPECT_EQ(r.rows, 30);
  EXPECT_EQ(r.rotation, 3);
  EXPECT_EQ(r.truncated, 1);

  RecordBytes micro(18);
  micro.Word(0, 19).Word(2, 48).Word(8, 6 << 8).Word(14, 1).Data(16, "M");
  ASSERT_EQ(Read(micro.bytes, &r, micro.bytes.size()), kRecordOk);
  EXPECT_EQ(r.variant, 6);  // a value above 255 is taken from its high byte
  EXPECT_EQ(r.rotation, 1);

  RecordBytes qr(16);
  qr.Word(0, 17).Word(2, 28).Word(4, 4).Word(6, 3).Word(8, 2).Byte(10, 'M').Byte(12, '9');
  qr.Data(14, "Q");
  ASSERT_EQ(Read(qr.bytes, &r, qr.bytes.size()), kRecordOk);
  EXPECT_EQ(r.model, 2);
  EXPECT_EQ(r.correction, 'M');
  EXPECT_EQ(r.mask, '9');

  RecordBytes rss(14);
  rss.Word(0, 15).Word(2, 49).Word(4, 60).Word(6, 2).Byte(8, 1).Word(9, 5).Byte(11, 3);
  rss.Data(12, "0101234567890");
  ASSERT_EQ(Read(rss.bytes, &r, rss.bytes.size()), kRecordOk);
  EXPECT_EQ(r.bar_height, 60);
  EXPECT_EQ(r.module_width, 2);
  EXPECT_EQ(r.rotation, 1);
  EXPECT_EQ(r.model, 5);  // the unaligned type word
  EXPECT_EQ(r.format, 3);
}

TEST(TwoDimensionalSizes, ClampsAndMappings) {
  // Outside the definition's range a size becomes the minimum, above it too.
  EXPECT_EQ(ClampToMinimum(9, 2, 8), 2);
  EXPECT_EQ(ClampToMinimum(1, 2, 8), 2);
  EXPECT_EQ(ClampToMinimum(8, 2, 8), 8);

  struct EccCase {
    int value, advanced_dlg, expected;
  };
  for (const EccCase& c :
       {EccCase{0, 0, 0}, EccCase{1, 0, 0}, EccCase{26, 0, 20}, EccCase{200, 0, 20},
        EccCase{50, 0, 3}, EccCase{80, 0, 6}, EccCase{140, 0, 12}, EccCase{100, 0, 102},
        EccCase{100, 502, 100}, EccCase{200, 502, 200}})
    EXPECT_EQ(MapDataMatrixEcc(c.value, c.advanced_dlg), c.expected) << c.value;

  const Pdf417Shape wide = LimitPdf417Shape(9, 40, 91);
  EXPECT_EQ(wide.security, 4);
  EXPECT_EQ(wide.columns, 0);
  EXPECT_EQ(wide.rows, 0);
  const Pdf417Shape fits = LimitPdf417Shape(8, 31, 90);
  EXPECT_EQ(fits.security, 8);
  EXPECT_EQ(fits.columns, 31);
  EXPECT_EQ(fits.rows, 90);

  EXPECT_TRUE(Pdf417DataFits(500, 500));
  EXPECT_FALSE(Pdf417DataFits(501, 500));  // refused, not cut to the maximum
  EXPECT_TRUE(Pdf417DataFits(5000, 0));

  struct VariantCase {
    int variant, columns, rows;
  };
  for (const VariantCase& c :
       {VariantCase{0, 1, 11}, VariantCase{5, 1, 28}, VariantCase{6, 2, 8}, VariantCase{13, 3, 6},
        VariantCase{22, 3, 44}, VariantCase{23, 4, 4}, VariantCase{33, 4, 44},
        VariantCase{34, 0, 0}, VariantCase{255, 0, 0}}) {
    const MicroPdfSize size = MicroPdf417Size(c.variant);
    EXPECT_EQ(size.columns, c.columns) << c.variant;
    EXPECT_EQ(size.rows, c.rows) << c.variant;
  }

  EXPECT_EQ(MapQrCorrection('M', 500), '2');
  EXPECT_EQ(MapQrCorrection('H', 500), '4');
  EXPECT_EQ(MapQrCorrection('L', 500), '1');
  EXPECT_EQ(MapQrCorrection('Q', 500), '3');
  EXPECT_EQ(MapQrCorrection('M', 501), 'M');
  EXPECT_EQ(MapQrMask('9'), '0');
  EXPECT_EQ(MapQrMask('3'), '3');

  EXPECT_EQ(RssMinimumLength(1), 13);
  EXPECT_EQ(RssMinimumLength(5), 13);
  EXPECT_EQ(RssMinimumLength(3), 0);
}

std::string Macro(const std::string& data, int bar_enabled) {
  std::vector<unsigned char> out(data.size() + 10);
  const int n = RewriteDataMatrixMacro(reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size()), bar_enabled, out.data());
  return n < 0 ? "<unchanged>" : std::string(out.begin(), out.begin() + n);
}

TEST(TwoDimensionalSizes, DataMatrixMacroHeaders) {
  const std::string five =
      "[)>\x1E"
      "05\x1D"
      "ABC\x1E\x04";
  EXPECT_EQ(Macro(five, 2), "~5ABC");
  EXPECT_EQ(Macro(five, 3), "~5ABC");
  EXPECT_EQ(Macro(five, 23), "\\<DMX_MCR05>ABC");
  EXPECT_EQ(Macro("[)>\x1E"
                  "06\x1D"
                  "ABCD\x1E\x04",
                  23),
            "\\<DMX_MCR06>ABCD");
  EXPECT_EQ(Macro(five, 0), "<unchanged>");
  EXPECT_EQ(Macro("[)>\x1E"
                  "07\x1D"
                  "ABC\x1E\x04",
                  2),
            "<unchanged>");
  EXPECT_EQ(Macro("[)>\x1E"
                  "05\x1D"
                  "ABC\x1E\x05",
                  2),
            "<unchanged>");
  EXPECT_EQ(Macro("[)>\x1E"
                  "05\x1D"
                  "\x1E\x04",
                  2),
            "<unchanged>");  // 9 bytes
}

}  // namespace
}  // namespace pella::driver
