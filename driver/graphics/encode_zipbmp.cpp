// Monochrome BMP files for the printers that take standard images: zipped (encoding 10) or as
// UTF-16 Base64 text (encoding 19).
#include "driver/graphics/encode_zipbmp.h"

#include <zlib.h>

#include "driver/graphics/encode_deflate.h"

namespace pella::graphics {

namespace {

constexpr std::uint32_t kBmpInfoHeaderSize = 40;
constexpr std::uint32_t kBmpColoursUsed = 2;

constexpr char kZipEntryName[] = "image.bmp";
constexpr std::uint32_t kZipNameLength = sizeof kZipEntryName - 1;
constexpr std::uint32_t kZipVersion = 20;  // 2.0: deflate
constexpr std::uint32_t kZipFlags = 2;     // deflate option bits
constexpr std::uint32_t kZipMethodDeflate = 8;
constexpr std::uint32_t kZipArchiveAttribute = 0x20;
constexpr std::size_t kZipLocalHeaderSize = 30;
constexpr std::size_t kZipCentralHeaderSize = 46;
constexpr std::size_t kZipEndRecordSize = 22;
constexpr std::uint32_t kZipLocalSignature = 0x04034B50;
constexpr std::uint32_t kZipCentralSignature = 0x02014B50;
constexpr std::uint32_t kZipEndSignature = 0x06054B50;

// The BMP file of a bitmap as a stream: header, then rows padded to whole words.
struct MonoBmp {
  unsigned char header[kMonoBmpHeaderSize];
  RowStream stream;
};

void MakeMonoBmp(MonoBmp* bmp, const unsigned char* data, int row_bytes, int width, int height,
                 bool bottom_up) {
  const std::size_t padded = MonoBmpRowBytes(width);
  BuildMonoBmpHeader(bmp->header, padded * static_cast<std::size_t>(height), width, height);
  bmp->stream = RowStream{bmp->header,
                          kMonoBmpHeaderSize,
                          data,
                          static_cast<std::size_t>(row_bytes),
                          RowDataBytes(width),
                          padded,
                          static_cast<std::size_t>(height),
                          bottom_up};
}

std::uint32_t Crc32Of(RowStream stream) {
  unsigned char chunk[8192];
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;)
    crc = crc32(crc, chunk, static_cast<uInt>(n));
  return static_cast<std::uint32_t>(crc);
}

// The fields the local and the central header share, from "version needed" to "extra length".
void StoreZipEntryFields(unsigned char* bytes, std::uint32_t crc, std::uint32_t compressed,
                         std::uint32_t uncompressed) {
  StoreLittleEndian16(bytes, kZipVersion);
  StoreLittleEndian16(bytes + 2, kZipFlags);
  StoreLittleEndian16(bytes + 4, kZipMethodDeflate);
  StoreLittleEndian32(bytes + 6, 0);  // time and date
  StoreLittleEndian32(bytes + 10, crc);
  StoreLittleEndian32(bytes + 14, compressed);
  StoreLittleEndian32(bytes + 18, uncompressed);
  StoreLittleEndian16(bytes + 22, kZipNameLength);
  StoreLittleEndian16(bytes + 24, 0);  // extra field length
}

}  // namespace

std::size_t MonoBmpRowBytes(int width) {
  return (RowDataBytes(width) + 3) / 4 * 4;
}

void BuildMonoBmpHeader(unsigned char* buffer, std::size_t data_size, int width, int height) {
  for (std::size_t i = 0; i < kMonoBmpHeaderSize; ++i) buffer[i] = 0;
  buffer[0] = 'B';
  buffer[1] = 'M';
  StoreLittleEndian32(buffer + 2, static_cast<std::uint32_t>(data_size + kMonoBmpHeaderSize));
  StoreLittleEndian32(buffer + 10, kMonoBmpHeaderSize);
  StoreLittleEndian32(buffer + 14, kBmpInfoHeaderSize);
  StoreLittleEndian32(buffer + 18, static_cast<std::uint32_t>(width));
  StoreLittleEndian32(buffer + 22, static_cast<std::uint32_t>(height));
  StoreLittleEndian16(buffer + 26, 1);  // planes
  StoreLittleEndian16(buffer + 28, 1);  // bits per pixel
  StoreLittleEndian32(buffer + 34, static_cast<std::uint32_t>(data_size));
  StoreLittleEndian32(buffer + 46, kBmpColoursUsed);
  // Palette: entry 0 black (already zero), entry 1 white.
  buffer[58] = buffer[59] = buffer[60] = 0xFF;
}

std::size_t WriteZipBmpGraphic(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                               int height) {
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  MonoBmp bmp;
  MakeMonoBmp(&bmp, data, row_bytes, width, height, false);
  const std::size_t uncompressed = bmp.stream.total();
  if (uncompressed > 0xFFFFFFFFu) return 0;
  const std::uint32_t crc = Crc32Of(bmp.stream);
  RowStream measure = bmp.stream;
  const std::size_t compressed = DeflateStream(sink, &measure, false, kEncodingZipBmp);
  if (sink != nullptr && sink->failed) return 0;

  SinkBuffer out(sink, true);
  unsigned char local[kZipLocalHeaderSize];
  StoreLittleEndian32(local, kZipLocalSignature);
  StoreZipEntryFields(local + 4, crc, static_cast<std::uint32_t>(compressed),
                      static_cast<std::uint32_t>(uncompressed));
  out.Put(local, sizeof local);
  out.PutText(kZipEntryName);
  out.Flush();
  RowStream content = bmp.stream;
  const std::size_t written = DeflateStream(sink, &content, true, kEncodingZipBmp);

  unsigned char central[kZipCentralHeaderSize];
  StoreLittleEndian32(central, kZipCentralSignature);
  StoreLittleEndian16(central + 4, kZipVersion);  // made by: version 2.0 on MS-DOS
  StoreZipEntryFields(central + 6, crc, static_cast<std::uint32_t>(written),
                      static_cast<std::uint32_t>(uncompressed));
  StoreLittleEndian16(central + 32, 0);  // comment length
  StoreLittleEndian16(central + 34, 0);  // disk
  StoreLittleEndian16(central + 36, 0);  // internal attributes
  StoreLittleEndian32(central + 38, kZipArchiveAttribute);
  StoreLittleEndian32(central + 42, 0);  // offset of the local header
  out.Put(central, sizeof central);
  out.PutText(kZipEntryName);

  unsigned char end[kZipEndRecordSize];
  StoreLittleEndian32(end, kZipEndSignature);
  StoreLittleEndian16(end + 4, 0);   // this disk
  StoreLittleEndian16(end + 6, 0);   // disk of the directory
  StoreLittleEndian16(end + 8, 1);   // entries on this disk
  StoreLittleEndian16(end + 10, 1);  // entries
  StoreLittleEndian32(end + 12, kZipCentralHeaderSize + kZipNameLength);
  StoreLittleEndian32(end + 16,
                      static_cast<std::uint32_t>(written + kZipLocalHeaderSize + kZipNameLength));
  StoreLittleEndian16(end + 20, 0);  // comment length
  out.Put(end, sizeof end);
  return out.count() + written;
}

void Base64EncodeWide(const unsigned char* bytes, int count, unsigned char out[8]) {
  char group[4];
  Base64Group(bytes, count, group);
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<unsigned char>(group[i]);
    out[2 * i + 1] = 0x00;
  }
}

std::size_t WriteBmpBase64Graphic(ByteSink* sink, const unsigned char* data, int row_bytes,
                                  int width, int height) {
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  MonoBmp bmp;
  MakeMonoBmp(&bmp, data, row_bytes, width, height, true);
  SinkBuffer out(sink, true);
  unsigned char chunk[3 * 1024];
  unsigned char wide[8];
  for (std::size_t n; (n = bmp.stream.Read(chunk, sizeof chunk)) > 0;) {
    for (std::size_t i = 0; i < n; i += 3) {
      Base64EncodeWide(chunk + i, static_cast<int>(n - i < 3 ? n - i : 3), wide);
      out.Put(wide, sizeof wide);
    }
  }
  return out.count();
}

}  // namespace pella::graphics
