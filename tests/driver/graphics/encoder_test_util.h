// Helpers for the encoder tests: a sink that keeps what it is given, bitmaps of the shapes that
// stress run coders, hex byte strings, and a runner for the public-decoder checks in Python.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "driver/graphics/encode_common.h"
#include "tests/support/test_support.h"

namespace pella::graphics::test {

using Bytes = std::vector<unsigned char>;

// Bytes from hex pairs separated by spaces: Hex("00 04 FF").
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

inline Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A cursor over encoded bytes that throws instead of reading past the end.
struct Reader {
  const Bytes& bytes;
  std::size_t pos = 0;
  unsigned char Next() {
    if (pos >= bytes.size()) throw std::runtime_error("code ends early");
    return bytes[pos++];
  }
  unsigned char Peek() const {
    if (pos >= bytes.size()) throw std::runtime_error("code ends early");
    return bytes[pos];
  }
  bool AtEnd() const { return pos >= bytes.size(); }
  void Expect(const Bytes& expected) {
    for (unsigned char b : expected)
      if (Next() != b) throw std::runtime_error("unexpected record byte");
  }
};

// Appends n copies of a bit to a bit row.
inline void PutBits(std::vector<int>* bits, int value, std::size_t n) {
  bits->insert(bits->end(), n, value);
}

inline Bytes PackBits(const std::vector<int>& bits) {
  Bytes bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
  return bytes;
}

// Encoding 1: returns every row (all row bytes) of the graphic.
inline std::vector<Bytes> DecodeBitRuns(const Bytes& code, std::size_t row_bytes, int* width,
                                        int* height) {
  Reader in{code};
  const Bytes header(code.begin(), code.begin() + std::min<std::size_t>(12, code.size()));
  if (header.size() < 12 || header[0] != 0 || header[1] != 4 || header[11] != 0x0C)
    throw std::runtime_error("bad header");
  *height = header[4] << 8 | header[5];
  *width = header[6] << 8 | header[7];
  in.pos = 12;
  std::vector<Bytes> rows;
  while (true) {
    const int count = in.Next();
    if (count == 0) break;
    std::vector<int> bits;
    for (unsigned char b; (b = in.Next()) != 0;) {
      if (b <= 0x1F)
        PutBits(&bits, 1, b);
      else if (b >= 0x41 && b <= 0x5F)
        PutBits(&bits, 1, 32u * (b & 0x1F));
      else if (b >= 0x61 && b <= 0x7F)
        PutBits(&bits, 0, 32u * (b & 0x1F));
      else if (b >= 0x81 && b <= 0x9F)
        PutBits(&bits, 0, b & 0x1F);
      else if (b >= 0xC0) {
        const int joined = b - 0xB7;
        const int zeros = (joined - 1) / 8;
        PutBits(&bits, 0, static_cast<std::size_t>(zeros));
        PutBits(&bits, 1, static_cast<std::size_t>(joined - 8 * zeros));
      } else {
        throw std::runtime_error("unknown code byte");
      }
    }
    if (bits.size() > row_bytes * 8) throw std::runtime_error("row too long");
    PutBits(&bits, 1, row_bytes * 8 - bits.size());  // the unwritten final 1-run
    for (int i = 0; i < count; ++i) rows.push_back(PackBits(bits));
  }
  if (!in.AtEnd()) throw std::runtime_error("bytes after the end");
  return rows;
}

// Format 11: the whole output is one stream in which 0x00 and 0xFF carry a count of further
// copies.
inline Bytes DecodeFormat11Stream(const Bytes& code) {
  Reader in{code};
  Bytes stream;
  while (!in.AtEnd()) {
    const unsigned char b = in.Next();
    stream.push_back(b);
    if (b == 0x00 || b == 0xFF) stream.insert(stream.end(), in.Next(), b);
  }
  return stream;
}

// Encoding 16: rows of `row_bytes` (at most 512) bytes.
inline std::vector<Bytes> DecodeXorTree(const Bytes& code, std::size_t row_bytes, int height) {
  Reader in{code};
  std::vector<Bytes> rows;
  Bytes previous(512, 0);
  for (int r = 0; r < height; ++r) {
    Bytes x(512, 0);
    const unsigned char top = in.Next();
    for (int g = 0; g < 8; ++g) {
      if (!(top & (0x80 >> g))) continue;
      const unsigned char middle = in.Next();
      for (int h = 0; h < 8; ++h) {
        if (!(middle & (0x80 >> h))) continue;
        const unsigned char low = in.Next();
        for (int b = 0; b < 8; ++b)
          if (low & (0x80 >> b)) x[static_cast<std::size_t>(g * 64 + h * 8 + b)] = in.Next();
      }
    }
    for (std::size_t i = 0; i < 512; ++i) previous[i] ^= x[i];
    rows.emplace_back(previous.begin(), previous.begin() + static_cast<long>(row_bytes));
  }
  if (!in.AtEnd()) throw std::runtime_error("bytes after the last row");
  return rows;
}

// Base64 text (RFC 4648, '=' padding only at the end) back to bytes.
inline Bytes DecodeBase64(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) throw std::runtime_error("Base64 length");
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned value = 0;
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      value <<= 6;
      if (c == '=') {
        if (i + 4 != text.size() || k < 2) throw std::runtime_error("padding inside the text");
        ++padding;
        continue;
      }
      const std::size_t index = alphabet.find(c);
      if (index == std::string::npos || padding) throw std::runtime_error("not Base64");
      value |= static_cast<unsigned>(index);
    }
    bytes.push_back(static_cast<unsigned char>(value >> 16));
    if (padding < 2) bytes.push_back(static_cast<unsigned char>(value >> 8));
    if (padding < 1) bytes.push_back(static_cast<unsigned char>(value));
  }
  return bytes;
}

// Inflates a whole zlib stream (window_bits 15) or raw deflate data (-15) with zlib.
inline Bytes Inflate(const Bytes& compressed, int window_bits) {
  z_stream stream{};
  if (inflateInit2(&stream, window_bits) != Z_OK) throw std::runtime_error("inflateInit2");
  Bytes out;
  unsigned char buffer[16384];
  stream.next_in = const_cast<unsigned char*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  const bool consumed = stream.avail_in == 0;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || !consumed) throw std::runtime_error("not a complete stream");
  return out;
}

// A sink that appends everything to `bytes`, counts its writes and can be made to fail.
struct CaptureSink {
  Bytes bytes;
  int writes = 0;
  std::size_t largest_write = 0;
  int fail_at_write = -1;  // the write (0-based) that fails, -1 for none
  ByteSink sink{this, Append, false};

  CaptureSink() = default;
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  static bool Append(void* context, const unsigned char* data, std::size_t length) {
    auto* self = static_cast<CaptureSink*>(context);
    if (self->writes++ == self->fail_at_write) return false;
    self->largest_write = std::max(self->largest_write, length);
    self->bytes.insert(self->bytes.end(), data, data + length);
    return true;
  }
};

// A 1-bit bitmap with its own row stride; bytes past the width in a row hold `padding`.
struct Bitmap {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  Bytes data;

  Bitmap() = default;
  Bitmap(int w, int h, int stride_extra = 0, unsigned char padding = 0x00)
      : width(w),
        height(h),
        row_bytes(static_cast<int>((w + 7) / 8) + stride_extra),
        data(static_cast<std::size_t>(row_bytes) * h, padding) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, 0);
  }
  int data_bytes() const { return (width + 7) / 8; }
  unsigned char* row(int y) { return data.data() + static_cast<std::size_t>(y) * row_bytes; }
  const unsigned char* row(int y) const {
    return data.data() + static_cast<std::size_t>(y) * row_bytes;
  }
  int Get(int x, int y) const { return (row(y)[x / 8] >> (7 - x % 8)) & 1; }
  void Set(int x, int y, int bit) {
    unsigned char mask = static_cast<unsigned char>(0x80 >> (x % 8));
    if (bit)
      row(y)[x / 8] |= mask;
    else
      row(y)[x / 8] &= static_cast<unsigned char>(~mask);
  }
  // The rows' data bytes (ceil(width / 8) each) packed one after another.
  Bytes Packed() const {
    Bytes packed;
    for (int y = 0; y < height; ++y) packed.insert(packed.end(), row(y), row(y) + data_bytes());
    return packed;
  }
  // Every byte of every row, padding included.
  Bytes Whole() const { return data; }
};

// The first `length` bytes of each row, top row first (or bottom row first).
inline std::vector<Bytes> RowsOf(const Bitmap& bitmap, std::size_t length, bool reversed = false) {
  std::vector<Bytes> rows;
  for (int i = 0; i < bitmap.height; ++i) {
    const int y = reversed ? bitmap.height - 1 - i : i;
    rows.emplace_back(bitmap.row(y), bitmap.row(y) + length);
  }
  return rows;
}

enum class Pattern {
  kZeros,    // every bit 0
  kOnes,     // every bit 1
  kChecker,  // 1-pixel checkerboard
  kColumns,  // 1-pixel vertical stripes
  kRows,     // alternate rows of ones and zeros
  kRandom,   // independent random bits
  kSparse,   // mostly 0 with short runs of 1 (text-like)
  kBlocks,   // large solid rectangles (a logo)
};

inline Bitmap MakeBitmap(Pattern pattern, int width, int height, int stride_extra = 0,
                         unsigned seed = 1) {
  Bitmap bitmap(width, height, stride_extra, 0xA5);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int bit = 0;
      switch (pattern) {
        case Pattern::kZeros:
          bit = 0;
          break;
        case Pattern::kOnes:
          bit = 1;
          break;
        case Pattern::kChecker:
          bit = (x + y) & 1;
          break;
        case Pattern::kColumns:
          bit = x & 1;
          break;
        case Pattern::kRows:
          bit = y & 1;
          break;
        case Pattern::kRandom:
          bit = static_cast<int>(random() & 1);
          break;
        case Pattern::kSparse:
          bit = (random() % 23 == 0) || (x % 37 < 3 && y % 11 < 7);
          break;
        case Pattern::kBlocks:
          bit = ((x / 40 + y / 30) % 3 == 0) || (x > width / 3 && x < width / 2);
          break;
      }
      bitmap.Set(x, y, bit);
    }
  }
  return bitmap;
}

// The table of bitmaps every encoder's round trip runs over.
struct BitmapCase {
  const char* name;
  Pattern pattern;
  int width;
  int height;
  int stride_extra;  // row bytes beyond ceil(width / 8)
};

inline constexpr BitmapCase kBitmapCases[] = {
    {"blank zeros", Pattern::kZeros, 64, 40, 0},
    {"blank ones", Pattern::kOnes, 64, 40, 0},
    {"solid wide", Pattern::kOnes, 2000, 3, 0},      // runs longer than any length field
    {"checkerboard", Pattern::kChecker, 48, 20, 0},  // alternating bits and rows
    {"columns", Pattern::kColumns, 33, 9, 0},        // one-pixel stripes, odd width
    {"rows", Pattern::kRows, 16, 300, 0},            // many short repeat groups
    {"random", Pattern::kRandom, 101, 37, 0},        // odd width, nothing repeats
    {"sparse", Pattern::kSparse, 203, 60, 0},
    {"logo", Pattern::kBlocks, 160, 300, 0},             // long repeats of equal rows
    {"wide stride", Pattern::kRandom, 21, 13, 5},        // row bytes wider than the row
    {"wide stride blank", Pattern::kZeros, 30, 600, 3},  // repeats over padding garbage
    {"one pixel", Pattern::kOnes, 1, 1, 0},
    {"tall zeros", Pattern::kZeros, 8, 70000, 0},  // more equal rows than any group
};

inline std::string TempPath(const pella::test::TempDir& dir, const std::string& name) {
  return dir.path() + "/" + name;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A PBM image (black = 1) of the bitmap, where a 0 bit of the bitmap is black: the polarity of
// the standard formats (palette entry 0 black).
inline Bytes PbmOfZeroInk(const Bitmap& bitmap) {
  std::string header =
      "P4\n" + std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n";
  Bytes pbm(header.begin(), header.end());
  for (int y = 0; y < bitmap.height; ++y)
    for (int i = 0; i < bitmap.data_bytes(); ++i)
      pbm.push_back(static_cast<unsigned char>(~bitmap.row(y)[i]));
  return pbm;
}

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kPythonModuleMissing = 77;

inline std::string PublicDecoderScript() {
  return std::string(PELLA_FIXTURES_DIR) + "/../driver/graphics/public_decoders.py";
}

// Runs tests/driver/graphics/public_decoders.py with the arguments. Sets *ran false, and marks
// the test skipped, when Python or a module the check needs is missing (CI installs them, so
// there the checks run).
inline void RunPublicDecoder(const std::string& arguments, bool* ran) {
  *ran = false;
  if (std::FILE* probe = std::fopen(kPython, "r")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no " << kPython;
  }
  std::string output;
  const int status = pella::test::RunCommand(
      std::string(kPython) + " " + PublicDecoderScript() + " " + arguments, &output);
  if (status == kPythonModuleMissing) GTEST_SKIP() << output;
  *ran = true;
  EXPECT_EQ(status, 0) << output;
}

// For every bitmap of the table up to 2000 rows: writes encode(bitmap) and expected(bitmap) to
// files and has the public decoder check `kind` compare them.
template <typename Encode, typename Expected>
void CheckWithPublicDecoder(const std::string& kind, Encode encode, Expected expected) {
  pella::test::TempDir dir;
  const std::string encoded_path = TempPath(dir, "encoded");
  const std::string expected_path = TempPath(dir, "expected");
  for (const BitmapCase& c : kBitmapCases) {
    if (c.height > 2000) continue;
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = MakeBitmap(c.pattern, c.width, c.height, c.stride_extra);
    WriteFile(encoded_path, encode(bitmap));
    WriteFile(expected_path, expected(bitmap));
    bool ran = false;
    RunPublicDecoder(kind + " " + encoded_path + " " + expected_path, &ran);
    if (!ran) return;
  }
}

// The same, compared with the bitmap as a PBM image.
template <typename Encode>
void CheckWithPublicDecoder(const std::string& kind, Encode encode) {
  CheckWithPublicDecoder(kind, encode, PbmOfZeroInk);
}

// A bitmap of `rows` copies of one row.
inline Bitmap RowBitmap(const Bytes& row, int rows = 1) {
  Bitmap bitmap(static_cast<int>(row.size() * 8), rows);
  for (int y = 0; y < rows; ++y) std::copy(row.begin(), row.end(), bitmap.row(y));
  return bitmap;
}

// Rows whose runs the bit-run coders find a byte at a time, to compare them with a run-by-run
// reading: dithered bits (runs of 1-3), runs that cross bytes and 64-bit words, runs longer than
// the length fields (255, 8191 bits), whole-byte runs, lengths not a multiple of 8 or 64 bytes.
inline std::vector<Bytes> TrickyBitRows() {
  std::mt19937 random(18);
  std::vector<Bytes> rows;
  const std::size_t lengths[] = {1, 2, 7, 8, 9, 63, 64, 65, 127, 200, 1100, 1201};
  const std::size_t longest_runs[] = {3, 70, 9000};
  for (std::size_t length : lengths)
    for (std::size_t longest : longest_runs)
      for (int first = 0; first < 2; ++first) {
        Bytes row(length, 0);
        int value = first;
        for (std::size_t bit = 0; bit < length * 8;) {
          std::size_t n = 1 + random() % longest;
          if (random() % 5 == 0) n = 8 * (1 + random() % 12);  // whole bytes of one value
          for (std::size_t end = std::min(bit + n, length * 8); bit < end; ++bit)
            if (value) row[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
          value = 1 - value;
        }
        rows.push_back(row);
      }
  rows.push_back(Bytes(40, 0x00));
  rows.push_back(Bytes(40, 0xFF));
  rows.push_back(Bytes(1200, 0x55));
  return rows;
}

// The runs of a bit row read one bit at a time: (value, length) in order.
inline std::vector<std::pair<int, std::size_t>> BitRunsOf(const Bytes& row) {
  std::vector<std::pair<int, std::size_t>> runs;
  for (std::size_t bit = 0; bit < row.size() * 8; ++bit) {
    const int value = (row[bit / 8] >> (7 - bit % 8)) & 1;
    if (runs.empty() || runs.back().first != value)
      runs.push_back({value, 1});
    else
      ++runs.back().second;
  }
  return runs;
}

}  // namespace pella::graphics::test
