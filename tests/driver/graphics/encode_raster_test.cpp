// The raster family: byte vectors of each format's records, and round trips through decoders
// written here from the format descriptions (and netpbm's gemtopnm for the GEM IMG format).
#include "driver/graphics/encode_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/driver/graphics/encoder_test_util.h"

namespace pella::graphics {
namespace {

using test::Bitmap;
using test::Bytes;
using test::CaptureSink;
using test::DecodeFormat11Stream;
using test::Hex;
using test::Reader;
using test::RowBitmap;
using test::RowsOf;
using test::Text;

// Bit rows built run by run.
struct BitRow {
  std::vector<int> bits;
  void Add(int value, std::size_t n) { bits.insert(bits.end(), n, value); }
  Bytes Pack(std::size_t length) const {
    if (bits.size() > length * 8) throw std::runtime_error("row longer than its bytes");
    Bytes bytes(length, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return bytes;
  }
};

unsigned char ReverseBits(unsigned char b) {
  unsigned char r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<unsigned char>(0x80 >> i);
  return r;
}

Bytes Mirror(const Bytes& row) {
  Bytes mirrored(row.rbegin(), row.rend());
  for (unsigned char& b : mirrored) b = ReverseBits(b);
  return mirrored;
}

std::size_t ReadSplit7Bit(Reader* in) {
  const unsigned char first = in->Next();
  if (first >= 0x80) return first & 0x7F;
  if (first < 0x40) throw std::runtime_error("not a 7-bit length");
  const unsigned char low = in->Next();
  if (low < 0x80) throw std::runtime_error("7-bit length without its low byte");
  return static_cast<std::size_t>(first & 0x3F) * 128 + (low & 0x7F);
}

// Format 4: origin, then rows (mirrored) up to 0x22, raw rows behind 0x27, '$' repeats; rows left
// out at the end are blank.
std::vector<Bytes> DecodeFormat4(const Bytes& code, std::size_t length, int height, std::size_t* x,
                                 std::size_t* v) {
  Reader in{code};
  in.Expect(Text("!"));
  *x = ReadSplit7Bit(&in);
  *v = ReadSplit7Bit(&in);
  std::vector<Bytes> rows;
  while (!in.AtEnd()) {
    BitRow row;
    if (in.Peek() == 0x27) {
      in.Next();
      for (unsigned char b; (b = in.Next()) != 0x22;) {
        if (!(b & 0x80)) throw std::runtime_error("raw byte without bit 7");
        for (int k = 0; k < 7; ++k) row.Add((b >> k) & 1, 1);
      }
      row.bits.resize(std::min(row.bits.size(), length * 8));
    } else if (in.Peek() != 0x22) {
      const unsigned char marker = in.Next();
      if (marker != '%' && marker != '&') throw std::runtime_error("row without its marker");
      int value = marker == '%';
      while (in.Peek() != 0x22) {
        row.Add(value, ReadSplit7Bit(&in));
        value = !value;
      }
      in.Next();
    } else {
      in.Next();
    }
    Bytes bytes = Mirror(row.Pack(length));
    int count = 1;
    if (!in.AtEnd() && in.Peek() == '$') {
      in.Next();
      count += static_cast<int>(ReadSplit7Bit(&in));
    }
    for (int i = 0; i < count; ++i) rows.push_back(bytes);
  }
  while (static_cast<int>(rows.size()) < height) rows.emplace_back(length, 0);
  return rows;
}

// Formats 5 and 6: alternating runs from a 0-run.
std::vector<Bytes> DecodeFormat5(const Bytes& code, std::size_t length) {
  Reader in{code};
  std::vector<Bytes> rows;
  while (!in.AtEnd()) {
    const unsigned char frame = in.Next();
    if (frame < 0x80) throw std::runtime_error("missing frame byte");
    BitRow row;
    int value = 0;
    while (in.Peek() < 0x80) {
      row.Add(value, in.Next());
      value = !value;
    }
    if (in.Next() != frame) throw std::runtime_error("frame bytes differ");
    if (row.bits.size() != length * 8) throw std::runtime_error("row length");
    for (int i = 0; i <= 0xFF - frame; ++i) rows.push_back(row.Pack(length));
  }
  return rows;
}

std::vector<Bytes> DecodeFormat6(const Bytes& code, std::size_t length) {
  Reader in{code};
  std::vector<Bytes> rows;
  while (!in.AtEnd()) {
    const unsigned char mark = in.Next();
    int count = 1;
    if (mark == 0xFF)
      count = in.Next();
    else if (mark != 0xFE)
      throw std::runtime_error("missing row mark");
    BitRow row;
    int value = 0;
    while (!in.AtEnd() && in.Peek() < 0xFE) {
      row.Add(value, in.Next());
      value = !value;
    }
    for (int i = 0; i < count; ++i) rows.push_back(row.Pack(length));
  }
  return rows;
}

// Format 7: a GEM IMG file (1 bit = black); the encoder complemented the rows.
std::vector<Bytes> DecodeGemImg(const Bytes& code, std::size_t length, int* width, int* height) {
  Reader in{code};
  auto word = [&in] {
    const int high = in.Next();
    return high << 8 | in.Next();
  };
  if (word() != 1 || word() != 8 || word() != 1 || word() != 1 || word() != 85 || word() != 85)
    throw std::runtime_error("bad GEM header");
  *width = word();
  *height = word();
  std::vector<Bytes> rows;
  while (!in.AtEnd()) {
    int count = 1;
    if (in.pos + 3 < code.size() && code[in.pos] == 0 && code[in.pos + 1] == 0 &&
        code[in.pos + 2] == 0xFF) {
      in.pos += 3;
      count = in.Next();
    }
    Bytes row;
    while (row.size() < length) {
      const unsigned char b = in.Next();
      if (b == 0x00) {
        const int n = in.Next();
        const unsigned char pattern = in.Next();
        row.insert(row.end(), static_cast<std::size_t>(n), pattern);
      } else if (b == 0x80) {
        const int n = in.Next();
        for (int i = 0; i < n; ++i) row.push_back(in.Next());
      } else {
        row.insert(row.end(), b & 0x7Fu, (b & 0x80) ? 0xFF : 0x00);
      }
    }
    if (row.size() != length) throw std::runtime_error("scanline overruns");
    for (unsigned char& b : row) b = static_cast<unsigned char>(~b);
    for (int i = 0; i < count; ++i) rows.push_back(row);
  }
  return rows;
}

// PackBits as the printers read it: 0x80 repeats the next byte 129 times.
Bytes DecodePackBits(Reader* in, std::size_t length) {
  Bytes row;
  while (row.size() < length) {
    const int n = static_cast<signed char>(in->Next());
    if (n >= 0) {
      for (int i = 0; i <= n; ++i) row.push_back(in->Next());
    } else {
      const unsigned char value = in->Next();
      row.insert(row.end(), static_cast<std::size_t>(1 - n), value);
    }
  }
  if (row.size() != length) throw std::runtime_error("PackBits row overruns");
  return row;
}

// Format 8 as the line printer reads it: each ESC "v" band (row count, row length in bytes,
// then each row PackBits coded to that length) prints its rows below the ones before; ESC "J"
// feeds paper.
struct PrintedPage {
  std::vector<Bytes> rows;  // printed rows, each as long as its band said
  int fed_before = 0;       // rows fed before the first printed row
  int fed_after = 0;        // rows fed after the last printed row
};

PrintedPage DecodeFormat8(const Bytes& code) {
  Reader in{code};
  PrintedPage page;
  while (!in.AtEnd()) {
    if (in.Next() != 0x1B) throw std::runtime_error("not an escape");
    const unsigned char command = in.Next();
    if (command == 'J') {
      (page.rows.empty() ? page.fed_before : page.fed_after) += in.Next();
      continue;
    }
    if (command != 'v') throw std::runtime_error("unknown command");
    if (page.fed_after != 0) throw std::runtime_error("rows after the trailing feed");
    const int count = in.Next();
    const std::size_t length = in.Next();
    for (int r = 0; r < count; ++r) page.rows.push_back(DecodePackBits(&in, length));
  }
  return page;
}

// Format 12: '=' blocks joined, then ESC codes (ESC k below 3: k + 1 ESC bytes).
Bytes DecodeFormat12Stream(const Bytes& code, std::size_t* largest_block) {
  Reader in{code};
  Bytes joined;
  *largest_block = 0;
  while (!in.AtEnd()) {
    if (in.Next() != '=') throw std::runtime_error("block without '='");
    const std::size_t length = static_cast<std::size_t>(in.Next()) << 8 | in.Next();
    *largest_block = std::max(*largest_block, length);
    for (std::size_t i = 0; i < length; ++i) joined.push_back(in.Next());
  }
  Reader codes{joined};
  Bytes stream;
  for (int i = 0; i < 12; ++i) stream.push_back(codes.Next());  // the header is plain
  while (!codes.AtEnd()) {
    const unsigned char b = codes.Next();
    if (b != 0x1B) {
      stream.push_back(b);
      continue;
    }
    const int k = codes.Next();
    if (k < 3)
      stream.insert(stream.end(), static_cast<std::size_t>(k + 1), 0x1B);
    else
      stream.insert(stream.end(), static_cast<std::size_t>(k + 1), codes.Next());
  }
  return stream;
}

// Format 13: text records B,<row>,0,R,"<letters>"|CRLF and D,0,1,<repeats>|CRLF.
std::vector<Bytes> DecodeFormat13(const Bytes& code, std::size_t length) {
  const std::string text(code.begin(), code.end());
  std::vector<Bytes> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("|\r\n", pos);
    if (end == std::string::npos) throw std::runtime_error("record without its end");
    const std::string record = text.substr(pos, end - pos);
    pos = end + 3;
    if (record.rfind("D,0,1,", 0) == 0) {
      const int repeats = std::stoi(record.substr(6));
      for (int i = 0; i < repeats; ++i) rows.push_back(rows.back());
      continue;
    }
    const std::string prefix = "B," + std::to_string(rows.size()) + ",0,R,\"";
    if (record.rfind(prefix, 0) != 0 || record.back() != '"')
      throw std::runtime_error("bad row record: " + record);
    BitRow row;
    for (std::size_t i = prefix.size(); i + 1 < record.size(); ++i) {
      const char c = record[i];
      if (c >= 'A' && c <= 'Z')
        row.Add(1, static_cast<std::size_t>(c - 'A' + 1));
      else if (c >= 'a' && c <= 'z')
        row.Add(0, static_cast<std::size_t>(c - 'a' + 1));
      else
        throw std::runtime_error("not a letter");
    }
    if (row.bits.size() != length * 8) throw std::runtime_error("row length");
    rows.push_back(row.Pack(length));
  }
  return rows;
}

// Format 18: chunk codes over the reversed row, rows back to back.
std::vector<Bytes> DecodeFormat18(const Bytes& code, std::size_t length, int height) {
  Reader in{code};
  std::vector<Bytes> rows;
  for (int r = 0; r < height; ++r) {
    Bytes row;
    while (row.size() < length) {
      const unsigned char b = in.Next();
      const std::size_t n = (b & 31u) + 1;
      switch (b >> 5) {
        case 0:
          for (std::size_t i = 0; i < n; ++i) row.push_back(in.Next());
          break;
        case 1:
          row.insert(row.end(), n, in.Next());
          break;
        case 2:
          row.insert(row.end(), n, 0xFF);
          break;
        default:
          row.insert(row.end(), n, 0x00);
          break;
      }
    }
    if (row.size() != length) throw std::runtime_error("row overruns");
    std::reverse(row.begin(), row.end());
    rows.push_back(row);
  }
  if (!in.AtEnd()) throw std::runtime_error("bytes after the last row");
  return rows;
}

std::vector<Bytes> SplitRows(const Bytes& stream, std::size_t offset, std::size_t length,
                             int height) {
  if (stream.size() != offset + length * static_cast<std::size_t>(height))
    throw std::runtime_error("stream length");
  std::vector<Bytes> rows;
  for (int r = 0; r < height; ++r) {
    const auto start = stream.begin() + static_cast<long>(offset + length * r);
    rows.emplace_back(start, start + static_cast<long>(length));
  }
  return rows;
}

struct Encoded {
  Bytes bytes;
  std::size_t size;      // returned with write on
  std::size_t measured;  // returned by the size pass
};

Encoded Encode(const Bitmap& bitmap, int format, int x = 0, int y = 0,
               const RasterJobValues& job = {}) {
  CaptureSink out;
  Encoded encoded;
  encoded.measured = EncodeRasterGraphic(nullptr, bitmap.data.data(), bitmap.row_bytes, x, y,
                                         bitmap.width, bitmap.height, false, format, job);
  encoded.size = EncodeRasterGraphic(&out.sink, bitmap.data.data(), bitmap.row_bytes, x, y,
                                     bitmap.width, bitmap.height, true, format, job);
  encoded.bytes = out.bytes;
  return encoded;
}

// ---- Byte vectors ----

TEST(EncodeRasterGraphic, RunCodesOfOneRow) {
  struct Case {
    const char* name;
    int format;
    Bytes row;
    Bytes output;
  };
  const Case cases[] = {
      // Format 5: exactly 64 bits as 20 00 20, framed by 0xFF - 0 on both sides.
      {"format 5 run of 64", kRasterFramedBitRuns, Bytes(8, 0x00), Hex("FF 20 00 20 FF")},
      // Format 5: a leading 1-run behind 00; a final 1-run followed by 00.
      {"format 5 ones", kRasterFramedBitRuns, Hex("0F"), Hex("FF 04 04 00 FF")},
      {"format 5 first one", kRasterFramedBitRuns, Hex("F0"), Hex("FF 00 04 04 FF")},
      // Format 5: 200 zeros as 7F 00 and the rest (73).
      {"format 5 long", kRasterFramedBitRuns, Bytes(25, 0x00), Hex("FF 7F 00 49 FF")},
      // Format 6: a final 0-run has no code; a leading 1-run is behind 00.
      {"format 6 final zeros", kRasterCountedBitRuns, Hex("FF 00"), Hex("FE 00 08")},
      {"format 6 long", kRasterCountedBitRuns, Bytes(40, 0xFF), Hex("FE 00 FD 00 43")},
      // Format 4: a run of exactly 128 pixels takes the high length byte (0x41 0x80); the
      // mirrored row ends in the 8 zeros of its first byte, which are left out. Origin x 0,
      // v = 17 x 8 = 136.
      {"format 4 run of 128", kRasterMirroredBitRuns, test::Concat({Hex("00"), Bytes(16, 0xFF)}),
       Hex("21 80 41 88  25 41 80 22")},
      // Format 8 reads the collection; see its own tests.
      // Format 13: a 1-run of 30 bits is "ZD".
      {"format 13 letters", kRasterLetterRuns, Hex("FF FF FF FC"),
       test::Concat({Text("B,0,0,R,\"ZDb\"|\r\n")})},
      // Format 18: 40 bytes 0xFF as 5F then 47; other repeats and literals.
      {"format 18 ones", kRasterChunkCodes, Bytes(40, 0xFF), Hex("5F 47")},
      {"format 18 mixed", kRasterChunkCodes, Hex("01 02 00 00 00 07 07"), Hex("21 07 62 01 02 01")},
      // Format 11: solid repeats with a count, other repeats as they are, solid literal bytes
      // followed by 00.
      {"format 11", kRasterZeroCountBytes, Hex("00 00 00 41 41 FF 12"),
       Hex("0B 00 00 01 00 00 38 00 01 07 20 20 20 0D 00 00 01 00 00 38 00 00"  // header
           " 00 02 41 41 FF 00 12")},
      // Format 7: solid runs, a pattern run and a bit string, all of the complemented row.
      {"format 7", kRasterGemImage, Hex("FF FF 00 00 00 5A 5A 01 02"),
       Hex("0001 0008 0001 0001 0055 0055 0048 0001  02 83 00 02 A5 80 02 FE FD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoded encoded = Encode(RowBitmap(c.row), c.format);
    EXPECT_EQ(encoded.bytes, c.output);
  }
}

TEST(EncodeRasterGraphic, Format4OriginRunsRepeatsAndRawRows) {
  // Three rows: two equal rows with a long 1-run, then a row of alternating bits.
  Bitmap bitmap(160, 3);
  for (int y = 0; y < 2; ++y) std::fill(bitmap.row(y), bitmap.row(y) + 20, 0x00);
  for (int y = 0; y < 2; ++y) bitmap.row(y)[19] = 0x0F;  // the last 4 pixels set
  std::fill(bitmap.row(2), bitmap.row(2) + 20, 0x55);
  RasterJobValues job;
  job.const_par3 = 7;
  const Encoded encoded = Encode(bitmap, kRasterMirroredBitRuns, 200, 3, job);
  Bytes raw;  // 160 alternating pixels, mirrored: 1 0 1 0 ..., 7 to a byte, LSB first
  for (int j = 0; j < 23; ++j) raw.push_back(j * 7 < 160 ? (j % 2 ? 0xAA : 0xD5) : 0x80);
  // The last raw byte holds pixels 154-160: 154..159 real, padding after.
  raw[22] = static_cast<unsigned char>(0x80 | 0x15);
  const Bytes expected = test::Concat({
      Hex("21 41 C8  41 AA"),     // '!', x = 200, v = 3 + 20 x 8 + 7 = 170
      Hex("25 84 22  24 81"),     // '%' 4 ones (the final 0-run left out), '$' 1 repeat
      Hex("27"), raw, Hex("22"),  // alternating bits go raw
  });
  EXPECT_EQ(encoded.bytes, expected);
  // The returned size: the row codes with their 0x22, not the origin, '$' or 0x27 records.
  EXPECT_EQ(encoded.size, 3u + 24u);
}

TEST(EncodeRasterGraphic, Format4LeavesOutTrailingBlankRows) {
  Bitmap bitmap(16, 5);
  bitmap.row(0)[0] = 0x80;
  const Encoded encoded = Encode(bitmap, kRasterMirroredBitRuns);
  // Origin, one row (the mirrored pixel is the last: '&' 15 zeros, 1 one), nothing more.
  EXPECT_EQ(encoded.bytes, Hex("21 80 90  26 8F 81 22"));
}

TEST(EncodeRasterGraphic, Format12BlocksOf65535Bytes) {
  // Random rows do not compress: 70000 bytes of code need a full block and a short one.
  const Bitmap bitmap = test::MakeBitmap(test::Pattern::kRandom, 800, 700, 0, 3);
  const Encoded encoded = Encode(bitmap, kRasterEscBlocks);
  ASSERT_GT(encoded.bytes.size(), 3u);
  EXPECT_EQ(Bytes(encoded.bytes.begin(), encoded.bytes.begin() + 15),
            Hex("3D FF FF  0C 00 BC 02 20 03 00 00 64 00 02 1B"));
  std::size_t largest = 0;
  const Bytes stream = DecodeFormat12Stream(encoded.bytes, &largest);
  EXPECT_EQ(largest, 65535u);
  EXPECT_EQ(SplitRows(stream, 12, 100, 700), RowsOf(bitmap, 100));
}

TEST(EncodeRasterGraphic, Format12EscapeRuns) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes code;
  };
  const Case cases[] = {
      {"literal escape", Hex("1B 41"), Hex("1B 00 41")},
      {"short repeat", Hex("41 41 41 42"), Hex("41 41 41 42")},
      {"short escape repeat", Hex("1B 1B 1B 42"), Hex("1B 02 42")},
      {"repeat of four", Hex("41 41 41 41"), Hex("1B 03 41")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoded encoded = Encode(RowBitmap(c.row), kRasterEscBlocks);
    const Bytes body(encoded.bytes.begin() + 15, encoded.bytes.end());
    EXPECT_EQ(body, c.code);
    EXPECT_EQ(encoded.size, c.code.size());
  }
  // 600 equal bytes: two ESC FF v, then ESC (88 - 1) v.
  const Encoded encoded = Encode(RowBitmap(Bytes(600, 0x33)), kRasterEscBlocks);
  EXPECT_EQ(Bytes(encoded.bytes.begin() + 15, encoded.bytes.end()),
            Hex("1B FF 33 1B FF 33 1B 57 33"));
}

TEST(EncodeRasterGraphic, Format13RepeatRecords) {
  const Encoded encoded = Encode(RowBitmap(Hex("F0"), 3), kRasterLetterRuns);
  EXPECT_EQ(encoded.bytes, Text("B,0,0,R,\"Dd\"|\r\nD,0,1,2|\r\n"));
  EXPECT_EQ(encoded.size, 2u);
}

// ---- Round trips ----

std::vector<Bytes> DecodeByFormat(int format, const Encoded& encoded, const Bitmap& bitmap,
                                  std::size_t* length) {
  const std::size_t data_bytes = static_cast<std::size_t>(bitmap.data_bytes());
  const std::size_t stride = static_cast<std::size_t>(bitmap.row_bytes);
  *length = data_bytes;
  switch (format) {
    case kRasterMirroredBitRuns: {
      std::size_t x = 0, v = 0;
      return DecodeFormat4(encoded.bytes, data_bytes, bitmap.height, &x, &v);
    }
    case kRasterFramedBitRuns:
      return DecodeFormat5(encoded.bytes, data_bytes);
    case kRasterCountedBitRuns:
      return DecodeFormat6(encoded.bytes, data_bytes);
    case kRasterGemImage: {
      int width = 0, height = 0;
      std::vector<Bytes> rows = DecodeGemImg(encoded.bytes, data_bytes, &width, &height);
      if (width != bitmap.width || height != bitmap.height) throw std::runtime_error("size");
      return rows;
    }
    case kRasterZeroCountBytes:
      *length = stride;
      return SplitRows(DecodeFormat11Stream(encoded.bytes), 17, stride, bitmap.height);
    case kRasterEscBlocks: {
      *length = stride;
      std::size_t largest = 0;
      return SplitRows(DecodeFormat12Stream(encoded.bytes, &largest), 12, stride, bitmap.height);
    }
    case kRasterLetterRuns:
      return DecodeFormat13(encoded.bytes, data_bytes);
    case kRasterChunkCodes:
      return DecodeFormat18(encoded.bytes, data_bytes, bitmap.height);
  }
  throw std::runtime_error("no decoder");
}

// The run code of one row of formats 5, 6 and 13 written run by run from the rules.
Bytes BitRunRowByRuns(int format, const Bytes& row) {
  Bytes code;
  const auto runs = test::BitRunsOf(row);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    auto [value, n] = runs[k];
    const bool first = k == 0;
    const bool last = k + 1 == runs.size();
    if (format == kRasterLetterRuns) {
      const unsigned char base = value ? 'A' : 'a';
      for (; n >= 26; n -= 26) code.push_back(base + 25);
      if (n > 0) code.push_back(static_cast<unsigned char>(base + n - 1));
      continue;
    }
    if (first && value) code.push_back(0x00);  // runs alternate from a 0-run
    if (format == kRasterCountedBitRuns) {
      if (last && value == 0) continue;
      for (; n > 253; n -= 253) code.insert(code.end(), {0xFD, 0x00});
      code.push_back(static_cast<unsigned char>(n));
      continue;
    }
    for (; n > 127; n -= 127) code.insert(code.end(), {0x7F, 0x00});
    if (n == 64)
      code.insert(code.end(), {0x20, 0x00, 0x20});
    else
      code.push_back(static_cast<unsigned char>(n));
    if (last && value) code.push_back(0x00);
  }
  return code;
}

TEST(EncodeRasterGraphic, BitRunCodesAsRunByRun) {
  // The coders read rows a byte at a time; their codes are those of the runs one by one, framed
  // by the row records of each format.
  struct Frame {
    int format;
    std::size_t before, after;  // bytes of the row records around the run code
  };
  for (const Frame frame : {Frame{kRasterFramedBitRuns, 1, 1}, Frame{kRasterCountedBitRuns, 1, 0},
                            Frame{kRasterLetterRuns, 9, 4}}) {
    for (const Bytes& row : test::TrickyBitRows()) {
      SCOPED_TRACE(std::to_string(frame.format) + " " + std::to_string(row.size()));
      const Encoded encoded = Encode(RowBitmap(row), frame.format);
      ASSERT_GE(encoded.bytes.size(), frame.before + frame.after);
      EXPECT_EQ(Bytes(encoded.bytes.begin() + static_cast<long>(frame.before),
                      encoded.bytes.end() - static_cast<long>(frame.after)),
                BitRunRowByRuns(frame.format, row));
    }
  }
}

// The format's independent decoder reads the bitmap's rows back from the encoded bytes.
void ExpectDecodesTo(int format, const Encoded& encoded, const Bitmap& bitmap) {
  std::size_t length = 0;
  try {
    const std::vector<Bytes> rows = DecodeByFormat(format, encoded, bitmap, &length);
    EXPECT_EQ(rows, RowsOf(bitmap, length));
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
}

TEST(EncodeRasterGraphic, EveryFormatRoundTripsEveryBitmap) {
  const int formats[] = {kRasterMirroredBitRuns, kRasterFramedBitRuns,  kRasterCountedBitRuns,
                         kRasterGemImage,        kRasterZeroCountBytes, kRasterEscBlocks,
                         kRasterLetterRuns,      kRasterChunkCodes};
  for (int format : formats) {
    for (const auto& c : test::kBitmapCases) {
      SCOPED_TRACE(std::to_string(format) + " " + c.name);
      const Bitmap bitmap = test::MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
      const Encoded encoded = Encode(bitmap, format);
      EXPECT_EQ(encoded.measured, encoded.size) << "the size pass gives the written size";
      if (format == kRasterFramedBitRuns || format == kRasterChunkCodes) {
        EXPECT_EQ(encoded.size, encoded.bytes.size());
      }
      const bool has_16_bit_header = format == kRasterGemImage || format == kRasterZeroCountBytes ||
                                     format == kRasterEscBlocks;
      if (has_16_bit_header && c.height > 0xFFFF) {
        EXPECT_TRUE(encoded.bytes.empty()) << "a height the header cannot hold is refused";
        continue;
      }
      ExpectDecodesTo(format, encoded, bitmap);
    }
  }
}

TEST(EncodeRasterGraphic, ByteRunFormatsRoundTripRandomRunsOfFewValues) {
  // Rows of random runs (1 to 300 bytes) of the bytes the byte-run codes treat apart: 0x00 and
  // 0xFF (format 11's counted bytes, format 18's fill chunks), ESC (format 12's escape) and any
  // other; short literals between repeats, as on a dithered picture, and repeats over 256.
  const int formats[] = {kRasterGemImage, kRasterZeroCountBytes, kRasterEscBlocks,
                         kRasterChunkCodes};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    Bitmap bitmap(8 * (40 + 50 * static_cast<int>(seed)), 24);  // rows format 11 can name
    for (unsigned char& byte : bitmap.data) byte = 0;
    for (std::size_t i = 0; i < bitmap.data.size();) {
      const unsigned char kinds[] = {0x00, 0xFF, 0x1B, static_cast<unsigned char>(random())};
      const unsigned char value = kinds[random() % 4];
      const std::size_t run = random() % 4 == 0 ? 1 + random() % 300 : 1 + random() % 3;
      for (std::size_t k = 0; k < run && i < bitmap.data.size(); ++k) bitmap.data[i++] = value;
    }
    for (int format : formats) {
      SCOPED_TRACE(std::to_string(format) + " seed " + std::to_string(seed));
      const Encoded encoded = Encode(bitmap, format);
      EXPECT_EQ(encoded.measured, encoded.size) << "the size pass gives the written size";
      ExpectDecodesTo(format, encoded, bitmap);
    }
  }
}

TEST(EncodeRasterGraphic, Format11SpansRunIntoFollowingRows) {
  // Rows ending and starting with zeros: the zero run crosses the row ends as one repeat.
  Bitmap bitmap(32, 3);
  const Bytes rows[] = {Hex("12 34 00 00"), Hex("00 00 00 00"), Hex("00 56 78 9A")};
  for (int y = 0; y < 3; ++y) std::copy(rows[y].begin(), rows[y].end(), bitmap.row(y));
  const Encoded encoded = Encode(bitmap, kRasterZeroCountBytes);
  const Bytes body = Hex("12 34 00 06  56 78 9A");
  ASSERT_GT(encoded.bytes.size(), body.size());
  EXPECT_EQ(Bytes(encoded.bytes.end() - static_cast<long>(body.size()), encoded.bytes.end()), body);
  EXPECT_EQ(encoded.size, body.size()) << "the header is not counted";
}

TEST(EncodeRasterGraphic, RefusesWhatTheHeadersCannotHold) {
  const Bitmap wide = test::MakeBitmap(test::Pattern::kRandom, 256 * 8 + 8, 2);
  EXPECT_TRUE(Encode(wide, kRasterZeroCountBytes).bytes.empty()) << "row bytes over 255";
  const Bitmap any = test::MakeBitmap(test::Pattern::kRandom, 16, 2);
  EXPECT_TRUE(Encode(any, 3).bytes.empty()) << "not a format of the family";
}

TEST(EncodeRasterGraphic, GemImageDecodesWithGemtopnm) {
  if (std::FILE* probe = std::fopen("/usr/bin/gemtopnm", "r")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "netpbm's gemtopnm is not installed";
  }
  test::CheckWithPublicDecoder(
      "gem", [](const Bitmap& bitmap) { return Encode(bitmap, kRasterGemImage).bytes; });
}

// ---- Format 8: the page collection ----

struct CollectionCase {
  const char* name;
  int x;  // collection position
  int y0;
  int width;
  int height;
  int y;     // first page row asked for
  int rows;  // rows asked for (0: to the collection's end)
  int fed_before;
  int printed_from;  // first collection row printed
  int printed;
  int fed_after;
};

TEST(EncodeRasterGraphic, Format8PrintsTheCollectionAndFeedsTheRest) {
  const CollectionCase cases[] = {
      {"whole", 0, 0, 64, 20, 0, 0, 0, 0, 20, 0},
      {"from inside", 0, 10, 64, 20, 15, 10, 0, 5, 10, 0},
      {"past the end", 0, 10, 64, 20, 15, 40, 0, 5, 15, 25},
      {"above the top", 0, 10, 64, 20, 4, 30, 6, 0, 20, 4},
      {"long feed above", 0, 600, 64, 3, 0, 0, 600, 0, 3, 0},
      {"below", 0, 0, 64, 20, 25, 300, 300, 0, 0, 0},
      {"left offset", 80, 0, 64, 5, 0, 0, 0, 0, 5, 0},
      {"offset over 129 bytes", 8 * 140, 0, 64, 3, 0, 0, 0, 0, 3, 0},
      {"rows of 255 bytes with their offset", 8 * 55, 0, 8 * 200, 300, 0, 0, 0, 0, 300, 0},
      // The band command names at most 255 bytes a row and no horizontal position: longer rows
      // cannot be printed and are fed as paper.
      {"rows of 256 bytes with their offset", 8 * 56, 0, 8 * 200, 300, 0, 0, 300, 0, 0, 0},
      {"row over 255 bytes", 8 * 100, 0, 8 * 300, 300, 0, 0, 300, 0, 0, 0},
  };
  for (const CollectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = test::MakeBitmap(test::Pattern::kSparse, c.width, c.height);
    PlainCollection plain{c.x, c.y0, c.width, c.height, bitmap.row_bytes, bitmap.data.data()};
    const CollectionReader reader = ReadPlainCollection(&plain);
    RasterJobValues job;
    job.collection = &reader;
    CaptureSink out;
    EncodeRasterGraphic(&out.sink, nullptr, 0, 0, c.y, 0, c.rows, true, kRasterPackBitsBands, job);
    const std::size_t offset = static_cast<std::size_t>(c.x / 8);
    PrintedPage page;
    try {
      page = DecodeFormat8(out.bytes);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    EXPECT_EQ(page.fed_before, c.fed_before);
    EXPECT_EQ(page.fed_after, c.fed_after);
    ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(c.printed));
    for (int r = 0; r < c.printed; ++r) {
      Bytes expected(offset, 0x00);
      expected.insert(expected.end(), bitmap.row(c.printed_from + r),
                      bitmap.row(c.printed_from + r) + bitmap.row_bytes);
      EXPECT_EQ(page.rows[static_cast<std::size_t>(r)], expected) << "row " << r;
    }
  }
}

TEST(EncodeRasterGraphic, Format8PackBitsDialect) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes code;
  };
  const Case cases[] = {
      {"129 equal", Bytes(129, 0x42), Hex("80 42")},
      {"130 equal", Bytes(130, 0x42), Hex("80 42 00 42")},
      {"literal", Hex("01 02 03"), Hex("02 01 02 03")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = RowBitmap(c.row);
    PlainCollection plain{0, 0, bitmap.width, 1, bitmap.row_bytes, bitmap.data.data()};
    const CollectionReader reader = ReadPlainCollection(&plain);
    RasterJobValues job;
    job.collection = &reader;
    CaptureSink out;
    EncodeRasterGraphic(&out.sink, nullptr, 0, 0, 0, 0, 1, true, kRasterPackBitsBands, job);
    EXPECT_EQ(out.bytes, test::Concat({Hex("1B 76 01"),
                                       Bytes{static_cast<unsigned char>(c.row.size())}, c.code}));
  }
  // A left offset of two bytes is the repeat 257 - 2 = FF of 00.
  const Bitmap bitmap = RowBitmap(Hex("01 02"));
  PlainCollection plain{16, 0, 16, 1, 2, bitmap.data.data()};
  const CollectionReader reader = ReadPlainCollection(&plain);
  RasterJobValues job;
  job.collection = &reader;
  CaptureSink out;
  EncodeRasterGraphic(&out.sink, nullptr, 0, 0, 0, 0, 0, true, kRasterPackBitsBands, job);
  EXPECT_EQ(out.bytes, Hex("1B 76 01 04  FF 00  01 01 02"));
}

}  // namespace
}  // namespace pella::graphics
