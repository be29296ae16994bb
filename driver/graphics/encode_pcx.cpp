// PCX images for the PCX graphic commands, with the byte sum and the printers' size estimate.
#include "driver/graphics/encode_pcx.h"

#include <algorithm>

#include "driver/graphics/bitmap_blocks.h"

namespace pella::graphics {

namespace {

constexpr unsigned char kPcxMark = 0x0A;
constexpr unsigned char kPcxVersion = 5;
constexpr unsigned char kPcxRunLengthCoding = 1;
constexpr unsigned char kPcxBitsPerPixel = 1;
constexpr unsigned kPcxResolution = 75;
constexpr unsigned kPcxPaletteInfo = 18;
constexpr unsigned kPcxTrailingWord = 120;
constexpr unsigned char kPcxRunBase = 0xC0;
constexpr std::size_t kPcxMaxRun = 63;
// The second and third bytes of the marker the spooler path escapes (ESC "##").
constexpr unsigned char kMonitorMarkerByte = '#';
constexpr std::size_t kBitRunEstimateBase = 25;
constexpr std::size_t kMaxEstimatedRunBits = 128;

bool KeepsBlankRows(std::int32_t printer_type) {
  return printer_type == 500 || printer_type == 510;
}
bool SendsRowsBottomUp(std::int32_t printer_type) {
  return printer_type == 1070;
}
bool AnnouncesBitRuns(std::int32_t printer_type) {
  return printer_type >= 100 && printer_type <= 109;
}

void BuildPcxHeader(unsigned char* header, int width, int height) {
  for (std::size_t i = 0; i < kPcxHeaderSize; ++i) header[i] = 0;
  header[0] = kPcxMark;
  header[1] = kPcxVersion;
  header[2] = kPcxRunLengthCoding;
  header[3] = kPcxBitsPerPixel;
  StoreLittleEndian16(header + 8, static_cast<unsigned>(width - 1));
  StoreLittleEndian16(header + 10, static_cast<unsigned>(height - 1));
  StoreLittleEndian16(header + 12, kPcxResolution);
  StoreLittleEndian16(header + 14, kPcxResolution);
  // Palette: entry 0 black (already zero), entries 1 to 15 white.
  for (std::size_t i = 19; i < 64; ++i) header[i] = 0xFF;
  header[65] = 1;  // planes
  StoreLittleEndian16(header + 66, static_cast<unsigned>(RowDataBytes(width)));
  StoreLittleEndian16(header + 68, kPcxPaletteInfo);
  StoreLittleEndian16(header + 70, kPcxTrailingWord);
}

void PutPcxHeader(SinkBuffer* out, int width, int height, std::uint16_t* checksum) {
  unsigned char header[kPcxHeaderSize];
  BuildPcxHeader(header, width, height);
  AddChecksum16(checksum, header, sizeof header);
  out->Put(header, sizeof header);
}

std::size_t PutPcxRow(SinkBuffer* out, const unsigned char* row, std::size_t count,
                      std::uint16_t* checksum, bool guard_monitor_marker) {
  // The records are gathered and summed a piece at a time.
  unsigned char code[512];
  std::size_t used = 0;
  std::size_t coded = 0;
  auto flush = [&] {
    AddChecksum16(checksum, code, used);
    out->Put(code, used);
    coded += used;
    used = 0;
  };
  // A byte alone, or as a record of one where it could be read as a record's count (or is the
  // marker's byte): written without a branch on which.
  const unsigned char marker = guard_monitor_marker ? kMonitorMarkerByte : kPcxRunBase;
  for (std::size_t pos = 0; pos < count;) {
    // The bytes up to the next pair of equal neighbours, then the pair's repeat (a repeat that
    // goes on where the last one stopped at the longest record is found without a search).
    const std::size_t pair = pos + 1 < count && row[pos + 1] == row[pos]
                                 ? pos
                                 : FindEqualNeighbours(row, pos + 1, count);
    while (pos < pair) {
      if (used + 2 > sizeof code) flush();
      const std::size_t stop = std::min(pair, pos + (sizeof code - used) / 2);
      for (; pos < stop; ++pos) {
        const unsigned char byte = row[pos];
        code[used] = static_cast<unsigned char>(kPcxRunBase + 1);
        used += byte >= kPcxRunBase || byte == marker;
        code[used++] = byte;
      }
    }
    if (pair >= count) break;
    if (used + 2 > sizeof code) flush();
    const std::size_t end = RepeatEnd(row, pair, std::min(count, pair + kPcxMaxRun));
    code[used++] = static_cast<unsigned char>(kPcxRunBase + (end - pair));
    code[used++] = row[pair];
    pos = end;
  }
  flush();
  return coded;
}

bool FitsPcxHeader(int width, int height) {
  return width >= 1 && height >= 1 && width <= 0x10000 && height <= 0x10000;
}

}  // namespace

void WritePcxHeader(ByteSink* sink, int width, int height, bool write, std::uint16_t* checksum) {
  SinkBuffer out(sink, write);
  PutPcxHeader(&out, width, height, checksum);
}

std::size_t WritePcxRow(ByteSink* sink, const unsigned char* row, std::size_t count, bool write,
                        std::uint16_t* checksum, bool guard_monitor_marker) {
  SinkBuffer out(sink, write);
  return PutPcxRow(&out, row, count, checksum, guard_monitor_marker);
}

std::size_t CountBitRuns(const unsigned char* row, std::size_t count) {
  const std::size_t bits = count * 8;
  std::size_t runs = 0;
  for (std::size_t pos = 0; pos < bits;) {
    const std::size_t length = BitRunLength(row, bits, pos);
    runs += (length + kMaxEstimatedRunBits - 1) / kMaxEstimatedRunBits;
    pos += length;
  }
  std::size_t estimate = runs + 1;
  if (bits == 0 || BitAt(row, bits - 1) == 0) ++estimate;
  return estimate;
}

std::size_t WritePcxImage(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                          int height, bool write, std::uint16_t* checksum,
                          const PcxJobValues& job) {
  ResetChecksum16(checksum);
  if (!IsReadableBitmap(data, row_bytes, width, height)) return 0;
  if (!KeepsBlankRows(job.printer_type))
    height = CountBlankRows(data, row_bytes, width, height, job.invert_gr, false, 0);
  if (height == 0 || !FitsPcxHeader(width, height)) return 0;
  SinkBuffer out(sink, write);
  PutPcxHeader(&out, width, height, checksum);
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  const std::size_t length = RowDataBytes(width);
  std::size_t coded = kPcxHeaderSize;
  std::size_t estimate = kBitRunEstimateBase;
  const bool bottom_up = SendsRowsBottomUp(job.printer_type);
  for (int i = 0; i < height; ++i) {
    const int index = bottom_up ? height - 1 - i : i;
    const unsigned char* row = data + static_cast<std::size_t>(index) * stride;
    coded += PutPcxRow(&out, row, length, checksum, job.guard_monitor_marker);
    if (AnnouncesBitRuns(job.printer_type)) estimate += CountBitRuns(row, length);
  }
  return AnnouncesBitRuns(job.printer_type) ? estimate : coded;
}

}  // namespace pella::graphics
