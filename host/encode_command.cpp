// pellahost encode: one graphic encoder's output for a PBM bitmap, on standard output, so that
// anyone can check an encoding with a public decoder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/graphics/encode_deflate.h"
#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"
#include "driver/graphics/encode_zipbmp.h"
#include "host/host_commands.h"

namespace pella::host {

namespace {

using graphics::ByteSink;

constexpr const char* kEncodeUsage =
    "usage: pellahost encode --encoding N [--ink-set] [--printer-type T] IN.pbm\n"
    "  N: 1 2 4 5 6 7 8 9 10 11 12 13 16 18 19 20 or pcx\n"
    "  black pixels are the ink; the encoder gets them as 0 bits (InvertGr 0), or as 1 bits\n"
    "  with --ink-set (InvertGr 1); T is the PrinterType the PCX writer follows (500 keeps\n"
    "  trailing blank rows)\n";
constexpr long kMaxPbmSide = 65536;
constexpr long long kMaxPbmBytes = 256LL * 1024 * 1024;

// A bitmap as the raster pipeline hands it to an encoder.
struct PreparedBitmap {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  std::vector<unsigned char> data;
};

// Reads the next header number of a PBM file, skipping white space and comments.
bool ReadPbmNumber(const std::string& file, std::size_t* pos, long* value) {
  while (*pos < file.size()) {
    const char c = file[*pos];
    if (c == '#') {
      while (*pos < file.size() && file[*pos] != '\n') ++*pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*pos;
    } else {
      break;
    }
  }
  long number = 0;
  std::size_t digits = 0;
  while (*pos < file.size() && file[*pos] >= '0' && file[*pos] <= '9' && digits < 9) {
    number = number * 10 + (file[*pos] - '0');
    ++*pos;
    ++digits;
  }
  *value = number;
  return digits > 0;
}

// Reads a PBM file (P4 binary or P1 plain) into rows whose 1 bits are black; false with a
// message for anything else.
bool ReadPbm(const std::string& path, PreparedBitmap* bitmap, std::string* error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  if (file.size() < 2 || file[0] != 'P' || (file[1] != '4' && file[1] != '1')) {
    *error = path + " is not a PBM file (P4 or P1)";
    return false;
  }
  std::size_t pos = 2;
  long width = 0, height = 0;
  if (!ReadPbmNumber(file, &pos, &width) || !ReadPbmNumber(file, &pos, &height) || width < 1 ||
      height < 1 || width > kMaxPbmSide || height > kMaxPbmSide ||
      (width + 7) / 8 * static_cast<long long>(height) > kMaxPbmBytes) {
    *error = path + ": bad or too large size";
    return false;
  }
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->row_bytes = static_cast<int>((width + 7) / 8);
  bitmap->data.assign(static_cast<std::size_t>(bitmap->row_bytes) * bitmap->height, 0);
  if (file[1] == '4') {
    ++pos;  // the single white-space character after the height
    if (file.size() < pos || file.size() - pos < bitmap->data.size()) {
      *error = path + ": the image data is short";
      return false;
    }
    std::copy(file.begin() + static_cast<long>(pos),
              file.begin() + static_cast<long>(pos + bitmap->data.size()), bitmap->data.begin());
    return true;
  }
  for (long i = 0; i < width * height; ++i) {
    while (pos < file.size() && file[pos] != '0' && file[pos] != '1') ++pos;
    if (pos >= file.size()) {
      *error = path + ": the image data is short";
      return false;
    }
    if (file[pos++] == '1') {
      const long x = i % width, y = i / width;
      bitmap->data[static_cast<std::size_t>(y * bitmap->row_bytes + x / 8)] |=
          static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

bool WriteToFile(void* context, const unsigned char* bytes, std::size_t length) {
  return std::fwrite(bytes, 1, length, static_cast<std::FILE*>(context)) == length;
}

// Runs the encoder `encoding` on the bitmap into the sink; false for an unknown encoding.
bool RunEncoder(const std::string& encoding, const PreparedBitmap& bitmap, bool ink_set,
                int printer_type, ByteSink* sink) {
  const unsigned char* data = bitmap.data.data();
  const int rb = bitmap.row_bytes, w = bitmap.width, h = bitmap.height;
  if (encoding == "pcx") {
    graphics::PcxJobValues job;
    job.invert_gr = ink_set ? 1 : 0;
    job.printer_type = printer_type;
    graphics::WritePcxImage(sink, data, rb, w, h, true, nullptr, job);
    return true;
  }
  const int number = std::atoi(encoding.c_str());
  if (std::to_string(number) != encoding) return false;
  switch (number) {
    case 1:
      graphics::EncodeBitRunGraphic(sink, data, rb, w, h);
      return true;
    case 2:
      graphics::EncodeRleGraphic(sink, data, rb, w, h, true);
      return true;
    case 16:
      graphics::EncodeXorTreeGraphic(sink, data, rb, w, h, true);
      return true;
    case 4:
    case 5:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
    case 18:
      graphics::EncodeRasterGraphic(sink, data, rb, 0, 0, w, h, true, number);
      return true;
    case 8: {
      const graphics::PlainCollection plain{0, 0, w, h, rb, data};
      const graphics::CollectionReader reader = graphics::ReadPlainCollection(&plain);
      graphics::RasterJobValues job;
      job.collection = &reader;
      graphics::EncodeRasterGraphic(sink, nullptr, 0, 0, 0, 0, 0, true, number, job);
      return true;
    }
    case 9:
      graphics::DeflateGraphicData(sink, data, rb, w, h, true, number);
      return true;
    case 10:
      graphics::WriteZipBmpGraphic(sink, data, rb, w, h);
      return true;
    case 19:
      graphics::WriteBmpBase64Graphic(sink, data, rb, w, h);
      return true;
    case 20: {
      std::vector<unsigned char> coded(graphics::LzCompressBound(bitmap.data.size()));
      const std::size_t length =
          graphics::CompressLzGraphic(data, coded.data(), bitmap.data.size(), coded.size());
      graphics::SinkWrite(sink, coded.data(), length);
      return true;
    }
  }
  return false;
}

}  // namespace

int RunEncode(const std::vector<std::string>& args) {
  std::string encoding, path;
  bool ink_set = false;
  int printer_type = 0;
  bool understood = true;
  for (std::size_t i = 0; i < args.size() && understood; ++i) {
    if (args[i] == "--encoding" && i + 1 < args.size())
      encoding = args[++i];
    else if (args[i] == "--ink-set")
      ink_set = true;
    else if (args[i] == "--printer-type" && i + 1 < args.size())
      printer_type = std::atoi(args[++i].c_str());
    else if (path.empty() && args[i].rfind("--", 0) != 0)
      path = args[i];
    else
      understood = false;
  }
  if (!understood || encoding.empty() || path.empty()) {
    std::fputs(kEncodeUsage, stderr);
    return 2;
  }
  PreparedBitmap bitmap;
  std::string error;
  if (!ReadPbm(path, &bitmap, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  // PBM marks black with 1 bits; the encoders get ink as 0 bits unless --ink-set.
  if (!ink_set)
    for (unsigned char& byte : bitmap.data) byte = static_cast<unsigned char>(~byte);
  ByteSink sink{stdout, WriteToFile, false};
  if (!RunEncoder(encoding, bitmap, ink_set, printer_type, &sink)) {
    std::fprintf(stderr, "pellahost: unknown encoding '%s'\n%s", encoding.c_str(), kEncodeUsage);
    return 2;
  }
  if (std::fflush(stdout) != 0 || sink.failed) {
    std::fprintf(stderr, "pellahost: the encoded graphic could not be written\n");
    return 1;
  }
  return 0;
}

}  // namespace pella::host
