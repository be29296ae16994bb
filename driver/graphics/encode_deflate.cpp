// Deflate-compressed graphics: zlib's standard compression loop fed in 32 KB chunks, with the
// output turned into Base64 text (encoding 9) or stripped to raw deflate data (encoding 10).
#include "driver/graphics/encode_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/util/crc.h"
#include "common/util/text.h"

namespace pella::graphics {

namespace {

constexpr std::size_t kInputChunk = 32768;    // input handed to one deflate call at most
constexpr std::size_t kOutputOffer = 32768;   // output space offered to one deflate call
constexpr std::size_t kOutputBuffer = 65535;  // room for the offer behind kept bytes
constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::size_t kAdlerTrailerBytes = 4;
constexpr char kCrcSeparator = ':';

// Turns the compressor's output into what the encoding sends.
struct DeflateOutput {
  SinkBuffer* out;
  int encoding;
  std::uint16_t crc = 0;    // encoding 9: CRC-16 of the text so far
  std::size_t kept = 0;     // encoding 9: bytes held back at the buffer start (0-2)
  std::size_t skipped = 0;  // encoding 10: zlib header bytes dropped so far
  unsigned char tail[kAdlerTrailerBytes] = {};  // encoding 10: the last bytes seen, held back
  std::size_t tail_length = 0;
  std::size_t raw_count = 0;  // encoding 10: raw deflate bytes passed on

  // Takes `length` bytes at the start of buffer (kept bytes included for encoding 9).
  void Take(unsigned char* buffer, std::size_t length, bool end) {
    if (encoding == kEncodingDeflateBase64) {
      const std::size_t whole = end ? length : length - length % 3;
      crc = EncodeBase64WithCrc(out, buffer, whole, crc);
      kept = length - whole;
      std::memmove(buffer, buffer + whole, kept);
      return;
    }
    // Raw deflate: drop the first two bytes of the stream and never pass on its last four.
    const std::size_t skip = std::min(length, kZlibHeaderBytes - skipped);
    skipped += skip;
    buffer += skip;
    length -= skip;
    for (std::size_t i = 0; i < length; ++i) {
      if (tail_length == kAdlerTrailerBytes) {
        out->Put(tail[0]);
        ++raw_count;
        std::memmove(tail, tail + 1, kAdlerTrailerBytes - 1);
        --tail_length;
      }
      tail[tail_length++] = buffer[i];
    }
  }
};

// One compressor a thread, reset for each graphic: setting up zlib's state (about 256 KB) and
// the buffers for every graphic cost more than compressing a label's ink. A reset stream
// compresses exactly as a new one.
struct Compressor {
  z_stream stream{};
  bool ready = false;
  std::vector<unsigned char> chunk;
  std::vector<unsigned char> buffer;
  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (ready) deflateEnd(&stream);
  }
  // The stream, ready for a new graphic; null when zlib cannot set one up.
  z_stream* Start() {
    chunk.resize(kInputChunk);
    buffer.resize(kOutputBuffer);
    if (ready && deflateReset(&stream) == Z_OK) return &stream;
    if (ready) deflateEnd(&stream);
    stream = z_stream{};
    ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    return ready ? &stream : nullptr;
  }
};

thread_local Compressor t_compressor;

// zlib's standard loop: every chunk is compressed until deflate leaves output space unused, the
// last one until the stream ends. False on a zlib error.
bool RunDeflate(RowStream* input, DeflateOutput* output) {
  z_stream* started = t_compressor.Start();
  if (!started) return false;
  z_stream& stream = *started;
  std::vector<unsigned char>& chunk = t_compressor.chunk;
  std::vector<unsigned char>& buffer = t_compressor.buffer;
  const std::size_t total = input->total();
  bool ok = true;
  bool last = false;
  while (ok && !last) {
    const std::size_t count = input->Read(chunk.data(), chunk.size());
    last = input->position >= total;
    stream.next_in = chunk.data();
    stream.avail_in = static_cast<uInt>(count);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int result;
    do {
      stream.next_out = buffer.data() + output->kept;
      stream.avail_out = static_cast<uInt>(kOutputOffer);
      result = deflate(&stream, flush);
      const std::size_t produced = kOutputOffer - stream.avail_out;
      if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && produced == 0 && last)) {
        ok = false;
        break;
      }
      output->Take(buffer.data(), output->kept + produced, result == Z_STREAM_END);
    } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    if (ok && stream.avail_in != 0) ok = false;
  }
  return ok;
}

}  // namespace

std::uint16_t EncodeBase64WithCrc(SinkBuffer* out, const unsigned char* bytes, std::size_t count,
                                  std::uint16_t crc) {
  for (std::size_t i = 0; i < count; i += 3) {
    char group[4];
    Base64Group(bytes + i, static_cast<int>(std::min<std::size_t>(3, count - i)), group);
    crc = Crc16Ccitt(reinterpret_cast<const unsigned char*>(group), sizeof group, crc);
    out->Put(reinterpret_cast<const unsigned char*>(group), sizeof group);
  }
  return crc;
}

std::size_t DeflateStream(ByteSink* sink, RowStream* input, bool write, int encoding) {
  if (encoding != kEncodingDeflateBase64 && encoding != kEncodingZipBmp) return 0;
  // Encoding 9 has no size pass: its text is only ever written.
  if (encoding == kEncodingDeflateBase64 && !write) return 0;
  try {
    SinkBuffer out(sink, write);
    DeflateOutput output{&out, encoding};
    if (!RunDeflate(input, &output)) {
      SinkFail(sink);
      return 0;
    }
    if (encoding == kEncodingZipBmp) return output.raw_count;
    char digits[4];
    FormatHexDigits(digits, output.crc, 4);
    out.Put(kCrcSeparator);
    out.Put(reinterpret_cast<const unsigned char*>(digits), sizeof digits);
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

std::size_t DeflateGraphicData(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                               int height, bool write, int encoding) {
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  const std::size_t length = RowDataBytes(width);
  RowStream input{nullptr,
                  0,
                  data,
                  static_cast<std::size_t>(row_bytes),
                  length,
                  length,
                  static_cast<std::size_t>(height),
                  false};
  return DeflateStream(sink, &input, write, encoding);
}

}  // namespace pella::graphics
