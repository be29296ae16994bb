// pellahost encode: one graphic encoder's output for a PBM bitmap, on standard output, so that
// anyone can check an encoding with a public decoder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/graphics/encode_deflate.h"
#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"
#include "driver/graphics/encode_zipbmp.h"
#include "host/host_commands.h"
#include "host/pbm_file.h"

namespace pella::host {

namespace {

using graphics::ByteSink;

constexpr const char* kEncodeUsage =
    "usage: pellahost encode --encoding N [--ink-set] [--printer-type T] IN.pbm\n"
    "  N: 1 2 4 5 6 7 8 9 10 11 12 13 16 18 19 20 or pcx\n"
    "  black pixels are the ink; the encoder gets them as 0 bits (InvertGr 0), or as 1 bits\n"
    "  with --ink-set (InvertGr 1); T is the PrinterType the PCX writer follows (500 keeps\n"
    "  trailing blank rows)\n";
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
