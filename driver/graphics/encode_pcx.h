// PCX images (version 5, one plane, one bit per pixel, run-length coded), the data of the PCX
// graphic commands and of collections stored in printer memory, with the optional 16-bit byte
// sum some printers check.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/graphics/encode_common.h"

namespace pella::graphics {

// What the PCX writer reads from the job.
struct PcxJobValues {
  std::int32_t printer_type = 0;  // PrinterType: 500/510 keep blank rows, 1070 bottom-up rows,
                                  // 100-109 announce a bit-run memory estimate as the size
  std::int32_t invert_gr = 0;     // InvertGr: chooses the blank byte of trailing blank rows
  // BiDir set: the spooler path writes a '0' after every ESC "##" of the job on a port with
  // bidirectional support, so the image must hold no such bytes (see WritePcxRow).
  bool guard_monitor_marker = false;
};

// 16-bit additive checksum: cleared, then raised by each byte (wrapping). Null: none asked for.
inline void ResetChecksum16(std::uint16_t* checksum) {
  if (checksum != nullptr) *checksum = 0;
}
inline void AddChecksum16(std::uint16_t* checksum, const unsigned char* bytes, std::size_t count) {
  if (checksum == nullptr) return;
  unsigned sum = *checksum;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  *checksum = static_cast<std::uint16_t>(sum);
}

// Writes the image (header and rows of ceil(width / 8) bytes; trailing blank rows dropped unless
// PrinterType is 500 or 510) and returns its size: 128 + the coded rows, or for PrinterType
// 100-109 25 + the bit runs of the rows. A height of 0 after the drop writes nothing and returns
// 0, and so does a size the header cannot hold. With `write` off nothing is written; the
// checksum is cleared and summed over the header and rows in both passes.
std::size_t WritePcxImage(ByteSink* sink, const unsigned char* data, int row_bytes, int width,
                          int height, bool write, std::uint16_t* checksum,
                          const PcxJobValues& job = {});

inline constexpr std::size_t kPcxHeaderSize = 128;
// The 128-byte header (written only when `write`; summed always).
void WritePcxHeader(ByteSink* sink, int width, int height, bool write, std::uint16_t* checksum);
// Codes `count` bytes of a row: runs of up to 63 equal bytes as 0xC0 + k and the byte, single
// bytes below 0xC0 as themselves. Returns the coded length; sums what it codes in both passes.
// With `guard_monitor_marker` a single '#' byte is coded as a run of one (0xC1 '#'): a coded '#'
// then always follows a run byte, so ESC "##" never appears, not even across rows.
std::size_t WritePcxRow(ByteSink* sink, const unsigned char* row, std::size_t count, bool write,
                        std::uint16_t* checksum, bool guard_monitor_marker = false);
// The printers' memory estimate of a row: its runs of equal bits (cut at 128 bits) + 1, + 1 more
// when the last bit is 0 or the row is empty.
std::size_t CountBitRuns(const unsigned char* row, std::size_t count);

}  // namespace pella::graphics
