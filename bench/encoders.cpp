// The graphic encoders on 4x6-inch label bitmaps at 203, 300 and 600 dpi (blank, text-like, a
// logo, a dithered photo): throughput over the raw bitmap, and the bytes each encoding sends
// ("sent" and "ratio" = sent / raw), with zlib's compress2 beside the deflate encoders. The LZ
// coder also runs on the inputs that make match searches longest (long runs, a short period,
// few byte values). Each page row also gives its rate as a share of a plain copy of the page
// timed in the same run (pct_copy). Built with PELLA_BENCH_BASELINE_SOURCE, it runs the encoding-1,
// format 11, 12 and 18, PCX and LZ coders of that earlier tree beside the current ones (rows named
// base/...).
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "driver/graphics/encode_deflate.h"
#include "driver/graphics/encode_lz.h"
#include "driver/graphics/encode_pcx.h"
#include "driver/graphics/encode_raster.h"
#include "driver/graphics/encode_runlength.h"
#include "driver/graphics/encode_zipbmp.h"

#ifdef PELLA_BENCH_BASELINE
namespace bench_baseline {
std::size_t BitRuns(const unsigned char* data, int row_bytes, int width, int height);
std::size_t Raster(int format, const unsigned char* data, int row_bytes, int width, int height);
std::size_t Pcx(const unsigned char* data, int row_bytes, int width, int height);
std::size_t Lz(const unsigned char* source, unsigned char* destination, std::size_t count,
               std::size_t capacity);
}  // namespace bench_baseline
#endif

namespace {

using namespace pella::graphics;

using LzCoder = std::size_t (*)(const unsigned char* source, unsigned char* destination,
                                std::size_t count, std::size_t capacity);

template <LzCoder kCoder>
std::size_t LzPage(const unsigned char* data, std::size_t size, ByteSink* sink) {
  std::vector<unsigned char> coded(LzCompressBound(size));
  const std::size_t n = kCoder(data, coded.data(), size, coded.size());
  SinkWrite(sink, coded.data(), n);
  return n;
}

enum Content { kBlank, kText, kLogo, kPhoto };
const char* const kContentNames[] = {"blank", "text", "logo", "photo"};
const int kDpis[] = {203, 300, 600};

// A label bitmap as the pipeline prepares it for InvertGr 0: 0 bits are ink, 0xFF is blank.
struct Label {
  int width;
  int height;
  int row_bytes;
  std::vector<unsigned char> data;
  void Ink(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    data[static_cast<std::size_t>(y) * row_bytes + x / 8] &=
        static_cast<unsigned char>(~(0x80 >> (x % 8)));
  }
};

Label MakeLabel(Content content, int dpi) {
  Label label;
  label.width = 4 * dpi;
  label.height = 6 * dpi;
  label.row_bytes = (label.width + 7) / 8;
  label.data.assign(static_cast<std::size_t>(label.row_bytes) * label.height, 0xFF);
  std::mt19937 random(static_cast<unsigned>(dpi));
  const double scale = dpi / 203.0;
  switch (content) {
    case kBlank:
      break;
    case kText: {
      // Lines of 9-point-like glyphs: strokes and dots in 12 x 20 dot cells (at 203 dpi).
      const int cell_w = static_cast<int>(12 * scale), cell_h = static_cast<int>(20 * scale);
      for (int line = 40; line + cell_h < label.height - 40; line += cell_h * 3 / 2) {
        for (int x = 30; x + cell_w < label.width - 30; x += cell_w) {
          if (random() % 7 == 0) continue;  // a space
          const unsigned glyph = random();
          for (int stroke = 0; stroke < 4; ++stroke) {
            if (!(glyph & (1u << stroke))) continue;
            const bool vertical = stroke < 2;
            const int pen = std::max(1, static_cast<int>(2 * scale));
            for (int t = 0; t < (vertical ? cell_h - 4 : cell_w - 3); ++t)
              for (int p = 0; p < pen; ++p) {
                if (vertical)
                  label.Ink(x + 1 + stroke * (cell_w - 5) + p, line + t);
                else
                  label.Ink(x + 1 + t, line + (stroke - 2) * (cell_h / 2) + p);
              }
          }
        }
      }
      break;
    }
    case kLogo: {
      // A filled disc, a frame and a solid bar.
      const int cx = label.width / 2, cy = label.height / 3, r = label.width / 4;
      for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x) {
          const int dx = x - cx, dy = y - cy;
          const bool disc = dx * dx + dy * dy <= r * r;
          const bool frame = (x < 20 * scale || x > label.width - 20 * scale || y < 20 * scale ||
                              y > label.height - 20 * scale);
          const bool bar = y > label.height * 2 / 3 && y < label.height * 2 / 3 + 60 * scale;
          if (disc || frame || bar) label.Ink(x, y);
        }
      break;
    }
    case kPhoto: {
      // A smooth picture dithered by error diffusion.
      std::vector<double> grey(static_cast<std::size_t>(label.width) * label.height);
      for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x)
          grey[static_cast<std::size_t>(y) * label.width + x] =
              0.5 + 0.25 * std::sin(x * 0.01 / scale) + 0.25 * std::cos(y * 0.013 / scale);
      for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * label.width + x;
          const double value = grey[i] < 0.5 ? 0.0 : 1.0;
          const double error = grey[i] - value;
          if (value == 0.0) label.Ink(x, y);
          if (x + 1 < label.width) grey[i + 1] += error * 7 / 16;
          if (y + 1 < label.height) {
            if (x > 0) grey[i + label.width - 1] += error * 3 / 16;
            grey[i + label.width] += error * 5 / 16;
            if (x + 1 < label.width) grey[i + label.width + 1] += error * 1 / 16;
          }
        }
      break;
    }
  }
  return label;
}

const Label& CachedLabel(Content content, int dpi) {
  static std::map<std::pair<int, int>, Label> labels;
  auto found = labels.find({content, dpi});
  if (found == labels.end())
    found = labels.emplace(std::pair{content, dpi}, MakeLabel(content, dpi)).first;
  return found->second;
}

// One encoding run over a label; returns the bytes it sends.
using Encoder = std::size_t (*)(const Label& label, ByteSink* sink);

template <int kFormat>
std::size_t Raster(const Label& l, ByteSink* sink) {
  EncodeRasterGraphic(sink, l.data.data(), l.row_bytes, 0, 0, l.width, l.height, true, kFormat);
  return 0;
}

struct EncoderRow {
  const char* name;
  Encoder run;
};

const EncoderRow kEncoders[] = {
    {"enc1_bitruns",
     [](const Label& l, ByteSink* s) {
       return EncodeBitRunGraphic(s, l.data.data(), l.row_bytes, l.width, l.height);
     }},
    {"enc2_rle",
     [](const Label& l, ByteSink* s) {
       return EncodeRleGraphic(s, l.data.data(), l.row_bytes, l.width, l.height, true);
     }},
    {"fmt4", Raster<kRasterMirroredBitRuns>},
    {"fmt5", Raster<kRasterFramedBitRuns>},
    {"fmt6", Raster<kRasterCountedBitRuns>},
    {"fmt7_gemimg", Raster<kRasterGemImage>},
    {"fmt8_packbits",
     [](const Label& l, ByteSink* s) {
       const PlainCollection plain{0, 0, l.width, l.height, l.row_bytes, l.data.data()};
       const CollectionReader reader = ReadPlainCollection(&plain);
       RasterJobValues job;
       job.collection = &reader;
       return EncodeRasterGraphic(s, nullptr, 0, 0, 0, 0, 0, true, kRasterPackBitsBands, job);
     }},
    {"fmt11", Raster<kRasterZeroCountBytes>},
    {"fmt12_esc", Raster<kRasterEscBlocks>},
    {"fmt13_letters", Raster<kRasterLetterRuns>},
    {"enc16_xortree",
     [](const Label& l, ByteSink* s) {
       return EncodeXorTreeGraphic(s, l.data.data(), l.row_bytes, l.width, l.height, true);
     }},
    {"fmt18", Raster<kRasterChunkCodes>},
    {"pcx",
     [](const Label& l, ByteSink* s) {
       return WritePcxImage(s, l.data.data(), l.row_bytes, l.width, l.height, true, nullptr,
                            {500, 0});
     }},
    {"enc9_zlib_base64",
     [](const Label& l, ByteSink* s) {
       return DeflateGraphicData(s, l.data.data(), l.row_bytes, l.width, l.height, true,
                                 kEncodingDeflateBase64);
     }},
    // The baseline for encoding 9: zlib's one-call compress2 at the default level over the raw
    // bitmap, without Base64.
    {"zlib_compress2",
     [](const Label& l, ByteSink* s) {
       uLongf n = compressBound(static_cast<uLong>(l.data.size()));
       std::vector<unsigned char> coded(n);
       if (compress2(coded.data(), &n, l.data.data(), static_cast<uLong>(l.data.size()),
                     Z_DEFAULT_COMPRESSION) != Z_OK)
         return std::size_t{0};
       SinkWrite(s, coded.data(), n);
       return static_cast<std::size_t>(n);
     }},
    {"enc10_zip_bmp",
     [](const Label& l, ByteSink* s) {
       return WriteZipBmpGraphic(s, l.data.data(), l.row_bytes, l.width, l.height);
     }},
    {"enc19_bmp_base64",
     [](const Label& l, ByteSink* s) {
       return WriteBmpBase64Graphic(s, l.data.data(), l.row_bytes, l.width, l.height);
     }},
    {"enc20_lz",
     [](const Label& l, ByteSink* s) {
       return LzPage<CompressLzGraphic>(l.data.data(), l.data.size(), s);
     }},
};

#ifdef PELLA_BENCH_BASELINE
// The baseline counts its bytes with its own sink; the run's counting sink gets the total.
template <int kFormat>
std::size_t BaselineRaster(const Label& l, ByteSink* s) {
  const std::size_t n =
      bench_baseline::Raster(kFormat, l.data.data(), l.row_bytes, l.width, l.height);
  *static_cast<std::size_t*>(s->context) += n;
  return n;
}

const EncoderRow kBaselineEncoders[] = {
    {"base/enc1_bitruns",
     [](const Label& l, ByteSink* s) {
       // The baseline counts its bytes with its own sink; the run's counting sink gets the total.
       const std::size_t n = bench_baseline::BitRuns(l.data.data(), l.row_bytes, l.width, l.height);
       *static_cast<std::size_t*>(s->context) += n;
       return n;
     }},
    {"base/fmt11", BaselineRaster<kRasterZeroCountBytes>},
    {"base/fmt12_esc", BaselineRaster<kRasterEscBlocks>},
    {"base/fmt18", BaselineRaster<kRasterChunkCodes>},
    {"base/pcx",
     [](const Label& l, ByteSink* s) {
       const std::size_t n = bench_baseline::Pcx(l.data.data(), l.row_bytes, l.width, l.height);
       *static_cast<std::size_t*>(s->context) += n;
       return n;
     }},
    {"base/enc20_lz",
     [](const Label& l, ByteSink* s) {
       return LzPage<bench_baseline::Lz>(l.data.data(), l.data.size(), s);
     }},
};
#endif

// Processor time of this thread in seconds: a thread put aside by a busy machine gains none.
double ThreadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each iteration also copies the page with memcpy (outside the timed part), so that the speed can
// be read as a share of a plain copy's in the same moments: "copy" is the copy's rate, "pct_copy"
// the encoder's rate in percent of it. A busy machine slows both, so pct_copy holds where the
// rate in MB/s does not. The second of two copies is timed, so that it finds the page in the
// caches whatever the encoder left there (the deflate and LZ coders' tables push it out).
void RunEncoder(benchmark::State& state, Encoder encoder, Content content, int dpi) {
  const Label& label = CachedLabel(content, dpi);
  std::vector<unsigned char> copy(label.data.size());
  std::size_t sent = 0;
  double encode_seconds = 0, copy_seconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    sent = 0;
    ByteSink sink = MakeCountingSink(&sent);
    encoder(label, &sink);
    benchmark::DoNotOptimize(sent);
    const double encoded = ThreadSeconds();
    state.PauseTiming();
    std::memcpy(copy.data(), label.data.data(), label.data.size());
    benchmark::ClobberMemory();
    const double copy_start = ThreadSeconds();
    std::memcpy(copy.data(), label.data.data(), label.data.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    copy_seconds += ThreadSeconds() - copy_start;
    encode_seconds += encoded - start;
    state.ResumeTiming();
  }
  // An encoder that sends nothing refused the page (format 11 cannot name a 300-byte row): it has
  // no rate, and a rate of the bytes it did not encode would read as the fastest of all.
  if (sent == 0) {
    state.SkipWithError("refused: the encoder sends nothing for this page");
    return;
  }
  const double bytes = static_cast<double>(state.iterations()) * label.data.size();
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["raw"] = static_cast<double>(label.data.size());
  state.counters["sent"] = static_cast<double>(sent);
  state.counters["ratio"] = static_cast<double>(sent) / static_cast<double>(label.data.size());
  if (copy_seconds > 0 && encode_seconds > 0) {
    state.counters["copy"] = benchmark::Counter(bytes / copy_seconds);
    state.counters["pct_copy"] = 100 * copy_seconds / encode_seconds;
  }
}

// Inputs that make the LZ coder's match search longest.
void RunLzWorstCase(benchmark::State& state, LzCoder coder, int kind) {
  const std::size_t size = 1 << 20;
  std::vector<unsigned char> input(size);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < size; ++i) {
    switch (kind) {
      case 0:
        input[i] = 0x00;
        break;  // one long run
      case 1:
        input[i] = i % 2 ? 0x55 : 0xAA;
        break;  // period of two bytes
      case 2:
        input[i] = static_cast<unsigned char>(random() % 2);
        break;  // two byte values
      case 3:
        input[i] = static_cast<unsigned char>(random());
        break;  // incompressible
      default:
        input[i] = i % 7 == 6 ? static_cast<unsigned char>(random() % 4) : 0xFF;
        break;  // 0xFF with every seventh byte 0-3: long runs of equal contexts
    }
  }
  std::vector<unsigned char> coded(LzCompressBound(size));
  std::size_t n = 0;
  for (auto _ : state) {
    n = coder(input.data(), coded.data(), size, coded.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["sent"] = static_cast<double>(n);
}

void RegisterPages(const EncoderRow& encoder) {
  for (int content = kBlank; content <= kPhoto; ++content)
    for (int dpi : kDpis) {
      const std::string name =
          std::string(encoder.name) + "/" + kContentNames[content] + "/" + std::to_string(dpi);
      benchmark::RegisterBenchmark(name.c_str(), RunEncoder, encoder.run,
                                   static_cast<Content>(content), dpi)
          ->Unit(benchmark::kMillisecond);
    }
}

void RegisterLzWorstCases(const char* prefix, LzCoder coder) {
  const char* const worst[] = {"zeros", "period2", "two_values", "random", "ff_seventh_0to3"};
  for (int kind = 0; kind < 5; ++kind)
    benchmark::RegisterBenchmark((std::string(prefix) + "lz_worst/" + worst[kind] + "/1MB").c_str(),
                                 RunLzWorstCase, coder, kind)
        ->Unit(benchmark::kMillisecond);
}

int RegisterAll() {
  for (const EncoderRow& encoder : kEncoders) RegisterPages(encoder);
  RegisterLzWorstCases("", CompressLzGraphic);
#ifdef PELLA_BENCH_BASELINE
  for (const EncoderRow& encoder : kBaselineEncoders) RegisterPages(encoder);
  RegisterLzWorstCases("base/", bench_baseline::Lz);
#endif
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
