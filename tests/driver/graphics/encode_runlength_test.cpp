// Encodings 1, 2 and 16: the byte vectors the printers expect, and round trips through decoders
// written here from the format descriptions.
#include "driver/graphics/encode_runlength.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bitmap;
using test::Bytes;
using test::CaptureSink;
using test::DecodeBitRuns;
using test::DecodeXorTree;
using test::Hex;
using test::PackBits;
using test::PutBits;
using test::Reader;
using test::RowBitmap;
using test::RowsOf;

// Encoding 2: rows of `length` bytes.
std::vector<Bytes> DecodeRle(const Bytes& code, std::size_t length) {
  Reader in{code};
  std::vector<Bytes> rows;
  while (!in.AtEnd()) {
    int count = 1;
    if (code[in.pos] == 0xFF) {
      in.Next();
      count = in.Next();
    }
    Bytes row;
    bool literal = true;
    while (row.size() < length) {
      const int n = in.Next();
      if (literal) {
        for (int i = 0; i < n; ++i) row.push_back(in.Next());
      } else {
        const unsigned char value = in.Next();
        row.insert(row.end(), static_cast<std::size_t>(n), value);
      }
      literal = !literal;
    }
    if (row.size() != length) throw std::runtime_error("row overruns");
    for (int i = 0; i < count; ++i) rows.push_back(row);
  }
  return rows;
}

Bytes EncodeBitRuns(const Bitmap& bitmap) {
  CaptureSink out;
  const std::size_t size = EncodeBitRunGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes,
                                               bitmap.width, bitmap.height);
  EXPECT_EQ(size, out.bytes.size());
  return out.bytes;
}

// ---- Encoding 1 ----

TEST(EncodeBitRunGraphic, HeaderGroupsAndJoinedRuns) {
  // One two-byte row: 8 0-bits, 3 1-bits, 5 0-bits, repeated over three rows.
  Bitmap bitmap(16, 3);
  for (int y = 0; y < 3; ++y) {
    bitmap.row(y)[0] = 0x00;
    bitmap.row(y)[1] = 0xE0;
  }
  EXPECT_EQ(EncodeBitRuns(bitmap), Hex("00 04 00 00 00 03 00 10 00 00 00 0C  03 FA 85 00  00"));
}

TEST(EncodeBitRunGraphic, RowCodes) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes code;  // without the count byte and the row end
  };
  const Case cases[] = {
      // A final 1-run is left for the printer to fill.
      {"ones", Hex("FF FF"), Hex("")},
      // A final 0-run is written in full: 16 bits as 0x80 | 16.
      {"zeros", Hex("00 00"), Hex("90")},
      // 8 ones then 8 zeros: the 1-run as its count, the final 0-run as 0x88.
      {"ones then zeros", Hex("FF 00"), Hex("08 88")},
      // 40 zeros (one unit and 8 pending) joined with the 8 ones that follow; 16 zeros end.
      {"unit and pending", Hex("00 00 00 00 00 FF 00 00"), Hex("61 FF 90")},
      // 32 zeros are one unit with nothing pending; the 1-run of 32 is one unit of ones.
      {"whole units", Hex("00 00 00 00 FF FF FF FF 00"), Hex("61 41 88")},
      // A 0-run over 8 with a rest over 8: 0x80 | rest, then the 1-run on its own.
      {"long rest", Hex("00 00 0F 00"), Hex("94 04 88")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(static_cast<int>(c.row.size() * 8), 1);
    std::copy(c.row.begin(), c.row.end(), bitmap.row(0));
    const Bytes code = EncodeBitRuns(bitmap);
    ASSERT_GE(code.size(), 15u);
    EXPECT_EQ(Bytes(code.begin() + 13, code.end() - 2), c.code);
  }
}

// The row code of encoding 1 written run by run from the rules: a 0-run of up to 8 bits is held
// back to share a byte with the next 1-run (0xB7 + 8 p + n), longer runs go out as 32-bit units
// and a rest (a 0-rest of up to 8 bits is held back again), a final 1-run is left out.
Bytes BitRunRowByRuns(const Bytes& row) {
  Bytes code;
  auto units = [&code](std::size_t n, unsigned char base) {
    for (; n > 0; n -= std::min<std::size_t>(n, 31))
      code.push_back(static_cast<unsigned char>(base | std::min<std::size_t>(n, 31)));
  };
  const auto runs = test::BitRunsOf(row);
  std::size_t pending = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const auto [value, n] = runs[k];
    const bool last = k + 1 == runs.size();
    if (value == 0) {
      if (!last && n <= 8) {
        pending = n;
        continue;
      }
      units(n / 32, 0x60);
      if (last || n % 32 > 8) {
        if (n % 32 != 0) code.push_back(static_cast<unsigned char>(0x80 | n % 32));
      } else {
        pending = n % 32;
      }
      continue;
    }
    if (last) break;
    if (n <= 8 && pending > 0) {
      code.push_back(static_cast<unsigned char>(0xB7 + 8 * pending + n));
      pending = 0;
      continue;
    }
    if (pending > 0) code.push_back(static_cast<unsigned char>(0x80 | pending));
    pending = 0;
    units(n / 32, 0x40);
    if (n % 32 != 0) code.push_back(static_cast<unsigned char>(n % 32));
  }
  if (pending > 0) code.push_back(static_cast<unsigned char>(0x80 | pending));
  return code;
}

TEST(EncodeBitRunGraphic, RowCodesAsRunByRun) {
  // The coder reads rows a byte at a time; its codes are those of the runs one by one.
  for (const Bytes& row : test::TrickyBitRows()) {
    SCOPED_TRACE(row.size());
    const Bytes code = EncodeBitRuns(RowBitmap(row));
    ASSERT_GE(code.size(), 15u);  // header, group count, row end, graphic end
    EXPECT_EQ(Bytes(code.begin() + 13, code.end() - 2), BitRunRowByRuns(row));
  }
}

TEST(EncodeBitRunGraphic, RoundTripsEveryBitmap) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    const Bytes code = EncodeBitRuns(bitmap);
    if (c.height > 0xFFFF) {
      EXPECT_TRUE(code.empty()) << "a height the header cannot hold is refused";
      continue;
    }
    int width = 0, height = 0;
    EXPECT_EQ(DecodeBitRuns(code, static_cast<std::size_t>(bitmap.row_bytes), &width, &height),
              RowsOf(bitmap, static_cast<std::size_t>(bitmap.row_bytes)));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(EncodeBitRunGraphic, GroupsStopAt255Rows) {
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kOnes, 8, 600);
  const Bytes code = EncodeBitRuns(bitmap);
  // Every row codes as nothing: groups of 255, 255 and 90, each count followed by the row end.
  EXPECT_EQ(Bytes(code.begin() + 12, code.end()), Hex("FF 00 FF 00 5A 00 00"));
}

// ---- Encoding 2 ----

TEST(EncodeRleGraphic, LongRunSplitsWithEmptyLiterals) {
  Bitmap bitmap(300 * 8, 1);
  std::fill(bitmap.row(0), bitmap.row(0) + 300, 0x5A);
  CaptureSink out;
  EncodeRleGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, bitmap.width, 1, true);
  EXPECT_EQ(out.bytes, Hex("00 FE 5A 00 2E 5A"));
}

TEST(EncodeRleGraphic, RepeatedRowsInGroupsOf254) {
  Bitmap bitmap(16, 300);
  for (int y = 0; y < 300; ++y) {
    bitmap.row(y)[0] = 0x12;
    bitmap.row(y)[1] = 0x34;
  }
  CaptureSink out;
  EncodeRleGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, 16, 300, true);
  EXPECT_EQ(out.bytes, Hex("FF FE 02 12 34  FF 2E 02 12 34"));
}

TEST(EncodeRleGraphic, LiteralsAndRuns) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes code;
  };
  Bytes long_literal;
  for (int i = 0; i < 260; ++i)
    long_literal.push_back(static_cast<unsigned char>(i % 2 ? 200 : i % 100));
  Bytes long_literal_code =
      test::Concat({Hex("FE"), Bytes(long_literal.begin(), long_literal.begin() + 254),
                    Hex("00 06"), Bytes(long_literal.begin() + 254, long_literal.end())});
  const Case cases[] = {
      {"literal only", Hex("01 02 03"), Hex("03 01 02 03")},
      {"run at the start", Hex("09 09 09 01"), Hex("00 03 09 01 01")},
      {"literal, run, literal", Hex("01 05 05 02"), Hex("01 01 02 05 01 02")},
      {"two runs", Hex("05 05 06 06"), Hex("00 02 05 00 02 06")},
      {"long literal", long_literal, long_literal_code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(static_cast<int>(c.row.size() * 8), 1);
    std::copy(c.row.begin(), c.row.end(), bitmap.row(0));
    CaptureSink out;
    EncodeRleGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, bitmap.width, 1, true);
    EXPECT_EQ(out.bytes, c.code);
  }
}

TEST(EncodeRleGraphic, RoundTripsAndSizePassMatches) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    const std::size_t measured =
        EncodeRleGraphic(nullptr, bitmap.data.data(), bitmap.row_bytes, c.width, c.height, false);
    CaptureSink out;
    const std::size_t size =
        EncodeRleGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, c.width, c.height, true);
    EXPECT_EQ(measured, out.bytes.size());
    EXPECT_EQ(size, out.bytes.size());
    EXPECT_EQ(DecodeRle(out.bytes, static_cast<std::size_t>(bitmap.data_bytes())),
              RowsOf(bitmap, static_cast<std::size_t>(bitmap.data_bytes())));
  }
}

// ---- Encoding 16 ----

TEST(EncodeXorTreeGraphic, TreeBytes) {
  Bitmap bitmap(512 * 8, 3);
  bitmap.row(0)[0] = 0x81;   // group 0, group of 8 #0, byte 0
  bitmap.row(0)[75] = 0x22;  // group 1, group of 8 #1, byte 3
  bitmap.row(1)[0] = 0x81;   // row 0 with byte 75 cleared
  bitmap.row(2)[0] = 0x81;   // equal to row 1
  CaptureSink out;
  const std::size_t size =
      EncodeXorTreeGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, bitmap.width, 3, true);
  EXPECT_EQ(out.bytes, Hex("C0 80 80 81 40 10 22"  // row 0: groups 0 and 1
                           " 40 40 10 22"          // row 1: only byte 75 changed
                           " 00"));                // row 2: equal to row 1
  EXPECT_EQ(size, out.bytes.size());
}

TEST(EncodeXorTreeGraphic, RoundTripsAndSizePassMatches) {
  for (const auto& c : test::kBitmapCases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    const std::size_t measured = EncodeXorTreeGraphic(nullptr, bitmap.data.data(), bitmap.row_bytes,
                                                      c.width, c.height, false);
    CaptureSink out;
    EncodeXorTreeGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, c.width, c.height, true);
    EXPECT_EQ(measured, out.bytes.size());
    const std::size_t coded =
        std::min<std::size_t>(static_cast<std::size_t>(bitmap.row_bytes), 512);
    EXPECT_EQ(DecodeXorTree(out.bytes, coded, c.height), RowsOf(bitmap, coded));
  }
}

TEST(EncodeXorTreeGraphic, LargeGraphicGoesOutInBandsThatFitSixteenBits) {
  // Random rows of 100 bytes code to about 115 bytes each: 2000 rows need several bands.
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 800, 2000);
  const std::size_t whole =
      EncodeXorTreeGraphic(nullptr, bitmap.data.data(), bitmap.row_bytes, 800, 2000, false);
  EXPECT_GT(whole, kXorTreeSizeLimit) << "the size is not cut to 16 bits";
  std::vector<Bytes> decoded;
  int bands = 0;
  for (int s = 0; s < bitmap.height;) {
    const unsigned char* band = bitmap.row(s);
    const int rows =
        CountXorTreeBandRows(band, bitmap.row_bytes, 800, bitmap.height - s, kXorTreeSizeLimit);
    ASSERT_GT(rows, 0);
    CaptureSink out;
    const std::size_t size =
        EncodeXorTreeGraphic(&out.sink, band, bitmap.row_bytes, 800, rows, true);
    EXPECT_LE(size, kXorTreeSizeLimit);
    const std::vector<Bytes> part = DecodeXorTree(out.bytes, 100, rows);
    decoded.insert(decoded.end(), part.begin(), part.end());
    s += rows;
    ++bands;
  }
  EXPECT_GE(bands, 4);
  EXPECT_EQ(decoded, RowsOf(bitmap, 100));
}

TEST(EncodeXorTreeGraphic, RowsPastTheTreesWidthAreRefused) {
  // The tree addresses 4096 dots: a graphic that wide is coded over its first 512 bytes
  // whatever its stride, one dot wider is refused whole.
  const Bitmap widest = test::MakeBitmap(test::Pattern::kRandom, 4096, 4, 88);
  CaptureSink out;
  EncodeXorTreeGraphic(&out.sink, widest.data.data(), widest.row_bytes, widest.width, 4, true);
  EXPECT_EQ(DecodeXorTree(out.bytes, 512, 4), RowsOf(widest, 512));
  const Bitmap wider = test::MakeBitmap(test::Pattern::kRandom, 4097, 4);
  CaptureSink refused;
  EXPECT_EQ(
      EncodeXorTreeGraphic(&refused.sink, wider.data.data(), wider.row_bytes, wider.width, 4, true),
      0u);
  EXPECT_TRUE(refused.bytes.empty());
  EXPECT_EQ(CountXorTreeBandRows(wider.data.data(), wider.row_bytes, wider.width, 4, 0xFFFF), 0);
}

// ---- Shared behaviour ----

TEST(RunLengthEncoders, RefuseUnreadableBitmaps) {
  const unsigned char row[2] = {0, 0};
  CaptureSink out;
  EXPECT_EQ(EncodeRleGraphic(&out.sink, row, 1, 16, 1, true), 0u) << "row bytes below the width";
  EXPECT_EQ(EncodeXorTreeGraphic(&out.sink, nullptr, 2, 16, 1, true), 0u);
  EXPECT_EQ(EncodeBitRunGraphic(&out.sink, row, 2, -1, 1), 0u);
  EXPECT_TRUE(out.bytes.empty());
}

TEST(RunLengthEncoders, FailedWriteMarksTheSinkAndStopsWriting) {
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 800, 400);
  CaptureSink out;
  out.fail_at_write = 0;
  EncodeRleGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, 800, 400, true);
  EXPECT_TRUE(out.sink.failed);
  EXPECT_EQ(out.writes, 1) << "nothing more is tried once a write failed";
}

TEST(RunLengthEncoders, WorstCasesStayInBounds) {
  // Alternating bits give the longest bit-run code; a random 64 KB bitmap the longest trees.
  const Bitmap checker = test::MakeBitmap(test::Pattern::kChecker, 4096, 64);
  const Bitmap random = test::MakeBitmap(test::Pattern::kRandom, 4096, 128);
  int width = 0, height = 0;
  EXPECT_EQ(DecodeBitRuns(EncodeBitRuns(checker), 512, &width, &height), RowsOf(checker, 512));
  CaptureSink out;
  EncodeXorTreeGraphic(&out.sink, random.data.data(), 512, 4096, 128, true);
  EXPECT_EQ(DecodeXorTree(out.bytes, 512, 128), RowsOf(random, 512));
}

}  // namespace
}  // namespace pella::graphics
