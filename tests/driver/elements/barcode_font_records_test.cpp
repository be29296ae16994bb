// Barcode records built from barcode-font text: each kind's record read back by the record
// reader, whole 16-bit data lengths, every builder inside the room it is given, the linear data
// (stars, check digits, Code 128 values, the GS1 FNC1), heights, sizes and the rotation.
#include "driver/elements/barcode_font_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/elements/barcode_records.h"
#include "driver/elements/code128.h"

namespace pella::driver {
namespace {

// A 40-byte barcode-font record: the header (kind, id) and fields of its block by offset.
struct Font {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kBarcodeFontRecordBytes, 0);
  Font(int kind, int id) { I32(kFontKind, kind).I16(kFontId, id); }
  Font& I16(int at, int value) {
    for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    return *this;
  }
  Font& I32(int at, std::int64_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    return *this;
  }
  const unsigned char* data() const { return bytes.data(); }
};

// A linear font: height, ratio, module width and flags.
Font Linear(int id, int flags = 0, int height = 50, std::int64_t ratio = 0x02050000,
            int expansion = 2) {
  return Font(0, id).I32(16, height).I32(20, ratio).I16(24, expansion).I32(28, flags);
}

struct Built {
  bool ok = false;
  std::vector<unsigned char> record;
  BarcodeSize size{};
  BarcodeRecord read{};
  BarcodeRecordError error = kRecordTooShort;
  std::string Data() const {
    return std::string(reinterpret_cast<const char*>(read.data),
                       static_cast<std::size_t>(read.data_length));
  }
};

Built Build(const Font& font, const std::string& text, int rot = 0, int y_exp = 0,
            int printer_type = 0) {
  Built b;
  b.ok = BuildBarcodeFontRecord(
      printer_type, font.data(), reinterpret_cast<const unsigned char*>(text.data()),
      static_cast<std::int32_t>(text.size()), rot, y_exp, &b.record, &b.size);
  if (b.ok) b.error = ReadBarcodeRecord(b.record.data(), b.record.size(), &b.read);
  return b;
}

std::string Values(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(BarcodeFontRecords, EachKindReadsBackWithItsFields) {
  Built pdf = Build(Font(1, 22).I16(16, 6).I16(18, 3).I16(20, 5).I16(22, 7).I16(24, 12), "PDF", 1);
  ASSERT_EQ(pdf.error, kRecordOk);
  EXPECT_EQ(pdf.read.tag, kRecordPdf417);
  EXPECT_EQ(pdf.read.module_width, 3);
  EXPECT_EQ(pdf.read.module_height, 6);
  EXPECT_EQ(pdf.read.error_correction, 5);
  EXPECT_EQ(pdf.read.columns, 7);
  EXPECT_EQ(pdf.read.rows, 12);
  EXPECT_EQ(pdf.read.rotation, 1);
  EXPECT_EQ(pdf.Data(), "PDF");

  Built dm = Build(
      Font(3, 24).I16(16, 4).I16(18, 5).I16(20, 16).I16(22, 18).I16(24, 6).I16(26, 200), "DM", 2);
  ASSERT_EQ(dm.error, kRecordOk);
  EXPECT_EQ(dm.read.module_width, 4);
  EXPECT_EQ(dm.read.module_height, 5);
  EXPECT_EQ(dm.read.columns, 16);
  EXPECT_EQ(dm.read.rows, 18);
  EXPECT_EQ(dm.read.rotation, 2);
  EXPECT_EQ(dm.read.format, 6);
  EXPECT_EQ(dm.read.error_correction, 200);
  EXPECT_EQ(dm.Data(), "DM");

  Built qr = Build(Font(4, 28).I16(16, 2).I16(18, 'Q').I16(20, '3').I16(22, 5), "QR", 3);
  ASSERT_EQ(qr.error, kRecordOk);
  EXPECT_EQ(qr.read.module_width, 5);
  EXPECT_EQ(qr.read.model, 2);
  EXPECT_EQ(qr.read.correction, 'Q');
  EXPECT_EQ(qr.read.mask, '3');
  EXPECT_EQ(qr.read.rotation, 3);

  Built rss = Build(Font(5, 49).I32(16, 60).I32(20, 3).I16(24, 2).I32(28, 0x4), "0123456789012");
  ASSERT_EQ(rss.error, kRecordOk);
  EXPECT_EQ(rss.read.bar_height, 60);
  EXPECT_EQ(rss.read.module_width, 2);
  EXPECT_EQ(rss.read.model, 3);
  EXPECT_EQ(rss.read.format, 1);  // the readable line asked for
  EXPECT_EQ(rss.Data(), "0123456789012");
}

TEST(BarcodeFontRecords, MicroPdfVariantFromTheFontsCrossing) {
  struct Case {
    int rows;     // the font's Rows: data columns of the variant
    int columns;  // the font's Columns: rows of the variant
    int variant;
  };
  const Case cases[] = {
      {1, 11, 0},   // the first size
      {2, 8, 6},    // two data columns, eight rows
      {4, 44, 33},  // the last size
      {3, 7, 34},   // no such size: none matches
      {0, 0, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    Built b = Build(Font(1, 48).I16(22, c.columns).I16(24, c.rows), "MICRO");
    ASSERT_EQ(b.error, kRecordOk);
    EXPECT_EQ(b.read.tag, kRecordMicroPdf);
    EXPECT_EQ(b.record[8] | b.record[9] << 8, c.variant);
    EXPECT_EQ(b.Data(), "MICRO");
  }
}

// Data lengths are whole 16-bit words: 300 bytes of text are 300 bytes of data, in every kind
// that carries a length.
TEST(BarcodeFontRecords, LongTextKeepsEveryByte) {
  const std::string text(300, '7');
  const Font fonts[] = {Font(4, 28), Font(4, 56), Font(1, 22), Font(1, 48),
                        Font(3, 24), Font(5, 49), Linear(6),   Linear(5)};
  for (const Font& font : fonts) {
    SCOPED_TRACE(font.bytes[4]);
    Built b = Build(font, text);
    ASSERT_EQ(b.error, kRecordOk);
    EXPECT_EQ(b.Data(), text);
  }
}

// Whatever the text, a builder writes only inside the room the capacity gives: the record is
// exactly that large on the heap, so a write past it stops the test under the sanitizer, and
// the record reads back within it.
TEST(BarcodeFontRecords, EveryBuilderStaysInsideItsRoom) {
  const std::string texts[] = {"",
                               "1",
                               "\\1",
                               std::string(40, '9'),
                               std::string(200, '\\') + "1",
                               "\\1\\1\\1\\1\\1\\1\\1\\1",
                               "123456789012345678901234567890",
                               std::string(700, 'A')};
  for (int id = 1; id <= 70; ++id) {
    const int kind = id == 22 || id == 48   ? 1
                     : id == 25             ? 2
                     : id == 24             ? 3
                     : id == 28 || id == 56 ? 4
                     : id == 49             ? 5
                                            : 0;
    Font font(kind, id);
    font.I32(28, 0x800).I32(36, 0x800).I32(24, 0x800).I16(16, 1);  // check digits asked for
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << "id " << id << ", " << text.size() << " bytes");
      const auto length = static_cast<std::int32_t>(text.size());
      std::vector<unsigned char> record(BarcodeFontRecordCapacity(id, length), 0);
      const auto* t = reinterpret_cast<const unsigned char*>(text.data());
      bool ok;
      BarcodeSize size{};
      switch (kind) {
        case 1:
          ok = BuildPdf417Record(t, length, font.data(), record.data(), 0);
          break;
        case 2:
          ok = BuildMaxiCodeRecord(t, length, font.data(), record.data(), 0);
          break;
        case 3:
          ok = BuildDataMatrixRecord(t, length, font.data(), record.data(), 0);
          break;
        case 4:
          ok = BuildQrCodeRecord(t, length, font.data(), record.data(), 0);
          break;
        case 5:
          ok = BuildRssRecord(t, length, font.data(), record.data(), 0, 40);
          break;
        default:
          ok = BuildLinearBarcodeRecord(0, t, length, font.data(), record.data(), 0, 40, &size);
          break;
      }
      if (!ok) continue;
      BarcodeRecord read;
      EXPECT_EQ(ReadBarcodeRecord(record.data(), record.size(), &read), kRecordOk);
    }
  }
}

// Code 128 values with the sets chosen along the text.
std::string Code128(const std::string& text) {
  std::vector<unsigned char> values(2 * text.size() + 2);
  const std::int32_t n = BuildCode128Values(
      reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::int32_t>(text.size()),
      values.data(), static_cast<std::int32_t>(values.size()), kCode128SetAuto);
  return std::string(values.begin(), values.begin() + n);
}

// The linear data as the record carries it.
TEST(BarcodeFontRecords, LinearDataPrepared) {
  struct Case {
    const char* what;
    int id;
    int flags;
    std::string text;
    std::string data;  // empty: refused
  };
  const Case cases[] = {
      {"EAN-13 gets its check digit", 1, 0x800, "400638133393", "4006381333931"},
      {"EAN-13 without the flag", 1, 0, "400638133393", "400638133393"},
      {"EAN-13 of 11 digits unchanged", 1, 0x800, "40063813339", "40063813339"},
      {"EAN-13 with two add-on digits", 39, 0x800, "40063813339312", "400638133393112"},
      {"Interleaved 2 of 5 gets a 0 in front", 5, 0x800, "1234", "012348"},
      {"Code 39 loses its stars", 6, 0, "*ABC*", "ABC"},
      {"Code 39 check character", 6, 0x800, "ABC", "ABCX"},
      {"a lone star stays", 6, 0, "*", "*"},
      {"a star at one end only stays", 6, 0, "*AB", "*AB"},
      {"Code 128 digits in set C", 11, 0, "12345678",
       Values({105, 12, 34, 56, 78, (105 + 12 * 1 + 34 * 2 + 56 * 3 + 78 * 4) % 103})},
      {"Code 128 short digit run in set B", 11, 0, "AB12",
       Values({104, 33, 34, 17, 18, (104 + 33 + 34 * 2 + 17 * 3 + 18 * 4) % 103})},
      {"Code 128 A", 7, 0, "A\t", Values({103, 33, 73, (103 + 33 + 73 * 2) % 103})},
      {"an escaped FNC1", 11, 0, "\\1AB",
       Code128("\xBC"
               "AB")},
      {"GS1-128 gets its FNC1", 12, 0, "00123",
       Values({105, 102, 0, 12, 100, 19, (105 + 102 + 0 + 36 + 400 + 95) % 103})},
      {"GS1-128 with its own FNC1", 26, 0, "\\1A",
       Code128("\xBC"
               "A")},
      {"a byte no code set takes", 11, 0, "A\xC0", ""},
      {"a letter in set C", 9, 0, "12A4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = Build(Linear(c.id, c.flags), c.text);
    if (c.data.empty()) {
      EXPECT_FALSE(b.ok);
      continue;
    }
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.error, kRecordOk);
    EXPECT_EQ(b.read.tag, kRecordLinear);
    EXPECT_EQ(b.Data(), c.data);
  }
  // A printer that takes GS1-128 data as it is gets no FNC1 in front.
  Built plain = Build(Linear(12), "1234", 0, 0, 700);
  EXPECT_EQ(plain.Data(), Values({105, 12, 34, (105 + 12 + 34 * 2) % 103}));
}

TEST(BarcodeFontRecords, LinearFieldsHeightAndSize) {
  // Ratio 2:5 (narrow 2, wide 5), module width 3, readable line below (bit 2), bits 8, 9, 12.
  Built b = Build(Linear(6, 0x4 | 0x100 | 0x200 | 0x1000, 80, 0x02050305, 3), "AB", 1);
  ASSERT_EQ(b.error, kRecordOk);
  EXPECT_EQ(b.read.bar_height, 80);
  EXPECT_EQ(b.read.ratio[0], 2);
  EXPECT_EQ(b.read.ratio[1], 5);
  EXPECT_EQ(b.read.ratio[2], 3);
  EXPECT_EQ(b.read.ratio[3], 5);
  EXPECT_EQ(b.read.module_width, 3);
  EXPECT_EQ(b.read.rotation, 1);
  EXPECT_EQ(b.read.readable, 1);
  EXPECT_NE(b.read.check_word, 0);
  EXPECT_EQ(b.record[15], 1);
  EXPECT_EQ(b.record[17], 1);
  EXPECT_EQ(b.read.option_bits, 0);
  // Code 39 of two characters: N (7n + 13) + W (3n + 6) modules, times the module width.
  EXPECT_EQ(b.size.width, (2 * (7 * 2 + 13) + 5 * (3 * 2 + 6)) * 3);
  EXPECT_EQ(b.size.height, 80);

  // Each option bit sets its own word and no other: bit 12 at 13, bit 9 at 15, bit 8 at 17.
  const struct {
    int flag;
    int at;
  } options[] = {{0x1000, 13}, {0x200, 15}, {0x100, 17}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.at);
    const Built one = Build(Linear(6, o.flag), "A");
    ASSERT_EQ(one.error, kRecordOk);
    for (int at : {13, 15, 17}) EXPECT_EQ(one.record[at], at == o.at ? 1 : 0) << at;
  }

  // The readable line above (bit 3) wins over bit 2.
  EXPECT_EQ(Build(Linear(6, 0xC), "A").read.readable, 2);

  struct HeightCase {
    const char* what;
    int flags;
    int printer_type;
    int height;
  };
  const HeightCase heights[] = {
      {"the drawn height", 0, 0, 120},
      {"less ten modules for the line", 0x4, 0, 120 - 10 * 2},
      {"less 40 on the tall-line printers", 0x8, 920, 80},
  };
  for (const HeightCase& c : heights) {
    SCOPED_TRACE(c.what);
    Font font = Linear(11, c.flags, 50);
    font.I16(kFontUseHeight, 1);
    Built h = Build(font, "12", 0, 120, c.printer_type);
    EXPECT_EQ(h.read.bar_height, c.height);
    EXPECT_EQ(h.size.height, c.height);
  }
  // A ratio left unset counts as 1:2, so the barcode still has a width: Code 39 of one
  // character is 1 (7 + 13) + 2 (3 + 6) modules.
  EXPECT_EQ(Build(Linear(6, 0, 80, 0, 2), "A").size.width, (20 + 2 * 9) * 2);
  // Code 128 of four values (start, two digits in set B, check): 11 n + 24 modules.
  EXPECT_EQ(Build(Linear(11), "12").size.width, (11 * 4 + 24) * 2);
}

TEST(BarcodeFontRecords, MaxiCodeSplitsItsPostalMessage) {
  // Class 001, country 840 (mode 1 becomes 2), a nine-character postal code, the message.
  Built us = Build(Font(2, 25).I16(16, 1), "001840123456789HELLO");
  ASSERT_EQ(us.error, kRecordOk);
  EXPECT_EQ(us.read.mode, 2);
  EXPECT_EQ(us.read.service_class, "001");
  EXPECT_EQ(us.read.country_code, "840");
  EXPECT_EQ(us.read.postal_code, "123456789");
  EXPECT_EQ(us.Data(), "HELLO\x04");

  // Another country: mode 3 and six postal characters.
  Built de = Build(Font(2, 25).I16(16, 1), "999276AB1234MESSAGE");
  EXPECT_EQ(de.read.mode, 3);
  EXPECT_EQ(de.read.postal_code, "AB1234");
  EXPECT_EQ(de.Data(), "MESSAGE\x04");

  // Mode 4 keeps the whole text; a long message is cut to 139 bytes, its EOT behind.
  Built long_message = Build(Font(2, 25).I16(16, 4), std::string(200, 'M'));
  ASSERT_EQ(long_message.error, kRecordOk);
  EXPECT_EQ(long_message.read.mode, 4);
  EXPECT_EQ(long_message.Data(), std::string(139, 'M') + "\x04");
  EXPECT_EQ(long_message.read.postal_code, "");
}

TEST(BarcodeFontRecords, RotationFromTheKindsFlags) {
  struct Case {
    Font font;
    int flags_at;
    int flags;
    int rotation;
  };
  const Case cases[] = {
      {Linear(6), 28, 0x20, 1},   {Linear(6), 28, 0x40, 2},   {Linear(6), 28, 0x80, 3},
      {Linear(6), 28, 0x60, 0},   {Linear(6), 28, 0x10, 0},   {Font(1, 22), 28, 0x40, 2},
      {Font(3, 24), 36, 0x80, 3}, {Font(2, 25), 20, 0x20, 1}, {Font(4, 28), 24, 0x40, 2},
      {Font(5, 49), 28, 0x80, 3},
  };
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << int{c.font.bytes[4]} << " flags " << c.flags);
    c.font.I32(c.flags_at, c.flags);
    EXPECT_EQ(BarcodeFontRotation(c.font.data()), c.rotation);
  }
}

TEST(BarcodeFontRecords, AFontOfAnotherKindIsRefused) {
  EXPECT_FALSE(Build(Font(0, 28), "QR").ok);  // a QR barcode with a linear block
  EXPECT_FALSE(Build(Font(4, 6), "A").ok);    // Code 39 with a QR block
  EXPECT_FALSE(Build(Font(9, 24), "A").ok);
  EXPECT_FALSE(Build(Font(4, 28), std::string(kMaxBarcodeFontText + 1, 'A')).ok);
}

// The room a two-dimensional symbol gets, against the sides zint draws for the same data: QR
// exactly (the version of the one mode the text takes), the others never smaller.
TEST(BarcodeFontRecords, SymbolSizeHoldsTheSymbol) {
  struct Case {
    const char* name;
    Font font;
    std::string text;
    int zint_side;  // modules
    int module;     // dots
    bool exact;
  };
  const Case cases[] = {
      {"QR alphanumeric L", Font(4, 28).I16(18, 'L').I16(22, 2), std::string(300, 'Q'), 53, 2, true},
      {"QR bytes M", Font(4, 28).I16(22, 3), "HELLO_QR", 21, 3, true},
      {"QR bytes L", Font(4, 28).I16(18, 'L').I16(22, 1), std::string(1000, 'a'), 105, 1, true},
      {"QR numeric H", Font(4, 28).I16(18, 'H').I16(22, 1), std::string(500, '1'), 77, 1, true},
      {"Data Matrix", Font(3, 24).I16(16, 5).I16(18, 5), std::string(200, 'x'), 44, 5, false},
      {"Aztec", Linear(27, 0, 50, 0, 4), std::string(300, 'x'), 53, 4, false},
  };
  for (const Case& c : cases) {
    const BarcodeSize size =
        EstimateSymbolSize(c.font.data(), reinterpret_cast<const unsigned char*>(c.text.data()),
                           static_cast<std::int32_t>(c.text.size()), 203);
    const int want = c.zint_side * c.module;
    if (c.exact) {
      EXPECT_EQ(size.width, want) << c.name;
    } else {
      EXPECT_GE(size.width, want) << c.name;
    }
    EXPECT_EQ(size.height, size.width) << c.name;
  }
  // MaxiCode is 1.11 by 1.054 inches; linear symbologies have no symbol size here.
  const BarcodeSize maxi = EstimateSymbolSize(Font(2, 25).data(),
                                              reinterpret_cast<const unsigned char*>("M"), 1, 300);
  EXPECT_EQ(maxi.width, 333);
  EXPECT_EQ(maxi.height, 316);
  const BarcodeSize linear =
      EstimateSymbolSize(Linear(11).data(), reinterpret_cast<const unsigned char*>("A"), 1, 203);
  EXPECT_EQ(linear.width, 0);
}

}  // namespace
}  // namespace pella::driver
