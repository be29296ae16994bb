// Helpers for the encoder tests: a sink that keeps what it is given, bitmaps of the shapes that
// stress run coders, hex byte strings, and a runner for the public-decoder checks in Python.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
    if (bit) row(y)[x / 8] |= mask;
    else row(y)[x / 8] &= static_cast<unsigned char>(~mask);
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

enum class Pattern {
  kZeros,        // every bit 0
  kOnes,         // every bit 1
  kChecker,      // 1-pixel checkerboard
  kColumns,      // 1-pixel vertical stripes
  kRows,         // alternate rows of ones and zeros
  kRandom,       // independent random bits
  kSparse,       // mostly 0 with short runs of 1 (text-like)
  kBlocks,       // large solid rectangles (a logo)
};

inline Bitmap MakeBitmap(Pattern pattern, int width, int height, int stride_extra = 0,
                         unsigned seed = 1) {
  Bitmap bitmap(width, height, stride_extra, 0xA5);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int bit = 0;
      switch (pattern) {
        case Pattern::kZeros: bit = 0; break;
        case Pattern::kOnes: bit = 1; break;
        case Pattern::kChecker: bit = (x + y) & 1; break;
        case Pattern::kColumns: bit = x & 1; break;
        case Pattern::kRows: bit = y & 1; break;
        case Pattern::kRandom: bit = static_cast<int>(random() & 1); break;
        case Pattern::kSparse: bit = (random() % 23 == 0) || (x % 37 < 3 && y % 11 < 7); break;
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
    {"solid wide", Pattern::kOnes, 2000, 3, 0},          // runs longer than any length field
    {"checkerboard", Pattern::kChecker, 48, 20, 0},      // alternating bits and rows
    {"columns", Pattern::kColumns, 33, 9, 0},            // one-pixel stripes, odd width
    {"rows", Pattern::kRows, 16, 300, 0},                // many short repeat groups
    {"random", Pattern::kRandom, 101, 37, 0},            // odd width, nothing repeats
    {"sparse", Pattern::kSparse, 203, 60, 0},
    {"logo", Pattern::kBlocks, 160, 300, 0},             // long repeats of equal rows
    {"wide stride", Pattern::kRandom, 21, 13, 5},        // row bytes wider than the row
    {"wide stride blank", Pattern::kZeros, 30, 600, 3},  // repeats over padding garbage
    {"one pixel", Pattern::kOnes, 1, 1, 0},
    {"tall zeros", Pattern::kZeros, 8, 70000, 0},        // more equal rows than any group
};

inline std::string TempPath(const pella::test::TempDir& dir, const std::string& name) {
  return dir.path() + "/" + name;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A PBM image (black = 1) of the bitmap, where a 0 bit of the bitmap is black: the polarity of
// the standard formats (palette entry 0 black).
inline Bytes PbmOfZeroInk(const Bitmap& bitmap) {
  std::string header = "P4\n" + std::to_string(bitmap.width) + " " +
                       std::to_string(bitmap.height) + "\n";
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

// Runs tests/driver/graphics/public_decoders.py with the arguments; skips the test when Python
// or a module the check needs is missing (CI installs them, so there the checks run).
#define PELLA_RUN_PUBLIC_DECODER(arguments)                                                 \
  do {                                                                                      \
    if (std::FILE* probe = std::fopen(pella::graphics::test::kPython, "r")) {               \
      std::fclose(probe);                                                                   \
    } else {                                                                                \
      GTEST_SKIP() << "no " << pella::graphics::test::kPython;                             \
    }                                                                                       \
    std::string output_;                                                                    \
    const int status_ = pella::test::RunCommand(                                            \
        std::string(pella::graphics::test::kPython) + " " +                                 \
            pella::graphics::test::PublicDecoderScript() + " " + (arguments),               \
        &output_);                                                                          \
    if (status_ == pella::graphics::test::kPythonModuleMissing) GTEST_SKIP() << output_;   \
    EXPECT_EQ(status_, 0) << output_;                                                       \
  } while (0)

}  // namespace pella::graphics::test
