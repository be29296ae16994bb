// Feeds random bitmaps to every graphic encoder. The first input bytes choose the encoder, the
// width, the height and the extra row bytes; the rest fills the bitmap, which is a heap block of
// exactly its size so that any read past it is caught. Size passes must agree with the bytes
// written, and the LZ code must decode back to its input and match the plain rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "driver/graphics/encode_deflate.h"
#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"
#include "driver/graphics/encode_zipbmp.h"
#include "tests/driver/graphics/lz_reference.h"

namespace {

using namespace pella::graphics;

constexpr int kEncoders = 18;
constexpr int kRasterFormats[] = {4, 5, 6, 7, 8, 11, 12, 13, 18};
constexpr std::size_t kReferenceLimit = 3000;  // inputs the slow reference coder checks

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int encoder = data[0] % kEncoders;
  const int width = 1 + (data[1] | (data[2] & 0x07) << 8);  // 1 to 2048 dots
  const int stride_extra = data[2] >> 3 & 0x07;
  const int row_bytes = (width + 7) / 8 + stride_extra;
  const std::size_t body = size - 4;
  int height = 1 + data[3] % 64;
  if (static_cast<std::size_t>(row_bytes) * height > body)
    height = static_cast<int>(body / static_cast<std::size_t>(row_bytes));
  std::vector<unsigned char> bitmap(static_cast<std::size_t>(row_bytes) * height);
  if (!bitmap.empty()) std::memcpy(bitmap.data(), data + 4, bitmap.size());
  const unsigned char* rows = bitmap.empty() ? nullptr : bitmap.data();

  std::size_t written = 0;
  ByteSink sink = MakeCountingSink(&written);
  if (encoder < 9) {
    const int format = kRasterFormats[encoder];
    RasterJobValues job;
    const PlainCollection plain{width, 3, width, height, row_bytes, rows};
    const CollectionReader reader = ReadPlainCollection(&plain);
    job.collection = &reader;
    job.const_par3 = data[1];
    const std::size_t measured = EncodeRasterGraphic(nullptr, rows, row_bytes, width, data[3],
                                                     width, height, false, format, job);
    const std::size_t size_written = EncodeRasterGraphic(&sink, rows, row_bytes, width, data[3],
                                                         width, height, true, format, job);
    Check(measured == size_written);
    if (format == 5 || format == 18) Check(size_written == written);
    return 0;
  }
  switch (encoder) {
    case 9:
      Check(EncodeBitRunGraphic(&sink, rows, row_bytes, width, height) == written);
      break;
    case 10:
      Check(EncodeRleGraphic(nullptr, rows, row_bytes, width, height, false) ==
            EncodeRleGraphic(&sink, rows, row_bytes, width, height, true));
      Check(EncodeRleGraphic(nullptr, rows, row_bytes, width, height, false) == written);
      break;
    case 11:
      Check(EncodeXorTreeGraphic(nullptr, rows, row_bytes, width, height, false) ==
            EncodeXorTreeGraphic(&sink, rows, row_bytes, width, height, true));
      break;
    case 12: {
      std::uint16_t sum = 0;
      const PcxJobValues job{data[1] % 2 ? 500 : 105, data[1] & 2};
      WritePcxImage(&sink, rows, row_bytes, width, height, true, &sum, job);
      break;
    }
    case 13:
      DeflateGraphicData(&sink, rows, row_bytes, width, height, true, kEncodingDeflateBase64);
      Check(!sink.failed);
      break;
    case 14:
      Check(DeflateGraphicData(nullptr, rows, row_bytes, width, height, false, kEncodingZipBmp) ==
            DeflateGraphicData(&sink, rows, row_bytes, width, height, true, kEncodingZipBmp));
      break;
    case 15:
      Check(WriteZipBmpGraphic(&sink, rows, row_bytes, width, height) == written);
      break;
    case 16:
      Check(WriteBmpBase64Graphic(&sink, rows, row_bytes, width, height) == written);
      break;
    default: {
      // The LZ coder takes the input bytes as they are, in an output buffer of exactly its bound;
      // its code decodes back, and for short inputs it equals the rule tried at every distance.
      const std::vector<unsigned char> input(data + 4, data + size);
      std::vector<unsigned char> code(LzCompressBound(body));
      code.resize(CompressLzGraphic(input.data(), code.data(), body, code.size()));
      try {
        Check(pella::graphics::test::Decompress(code) == input);
      } catch (const std::runtime_error&) {
        std::abort();
      }
      if (body <= kReferenceLimit) Check(code == pella::graphics::test::ReferenceCompress(input));
      break;
    }
  }
  return 0;
}
