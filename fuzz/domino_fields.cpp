// Fuzzes the Domino field-specification parser: element text of any bytes turned into a
// message and its header. The first two input bytes choose the message area (0-65535 bytes,
// a heap block of exactly that size, so a write past it is caught); the rest is the text.
// The result is checked against what the encoder promises: the message inside its area, a
// header of 31 to 72 bytes, measuring (no message text) giving the same length and header,
// and every field the header names inside the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "driver/templates/domino_fields.h"

namespace {

using pella::tmpl::DominoHeader;
using pella::tmpl::DominoMessage;

// A place (1-based start, length) of the header inside a message of `length` bytes.
bool PlaceInside(const DominoHeader& header, int offset, int length) {
  const int start = header.bytes[offset];
  const int size = header.bytes[offset + 1];
  if (start == 0) return size == 0;
  return size > 0 && start - 1 + size <= length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int capacity = data[0] | data[1] << 8;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  auto area = std::make_unique<unsigned char[]>(static_cast<std::size_t>(capacity));

  DominoHeader header;
  DominoMessage message{area.get(), capacity, 0};
  const auto result = pella::tmpl::ParseDominoFields(&header, &message, text);
  DominoHeader measured_header;
  DominoMessage measured{nullptr, capacity, 0};
  if (pella::tmpl::ParseDominoFields(&measured_header, &measured, text) != result) std::abort();
  if (message.length < 0 || message.length > capacity) std::abort();
  if (header.length < pella::tmpl::kDominoHeaderSize ||
      header.length > pella::tmpl::kDominoHeaderCapacity)
    std::abort();
  if (result != pella::tmpl::kDominoOk) return 0;

  if (measured.length != message.length || measured_header.length != header.length ||
      std::memcmp(measured_header.bytes, header.bytes, static_cast<std::size_t>(header.length)))
    std::abort();
  for (int offset : {pella::tmpl::kDominoCounterStart, pella::tmpl::kDominoBarcode1,
                     pella::tmpl::kDominoBarcode2, pella::tmpl::kDominoTextStart})
    if (!PlaceInside(header, offset, message.length)) std::abort();
  if (header.bytes[header.length - 2] != '\n' || header.bytes[header.length - 1] != '\r')
    std::abort();
  return 0;
}
