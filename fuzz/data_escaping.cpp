// Fuzzes element data escaping and the code-page conversions under it: any data, escaping type,
// barcode id, font (byte text of a character set, or UTF-16 in each Unicode form), printer family,
// capacity and ANSI code page. Checks that escaped data never passes its capacity, that refused
// data is left exactly as it was, that data given the capacity for its length is never refused,
// and that every byte of a single-byte code page comes back from its UTF-16 unchanged.
//
// Input: byte 0 the escaping type, byte 1 the barcode id, byte 2 the font, byte 3 the printer
// family, byte 4 the capacity, byte 5 the ANSI code page; the rest is the element data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/elements/data_escaping.h"
#include "fuzz/fuzz_device_state.h"
#include "win/base.h"
#include "win/standin.h"

namespace {

constexpr std::size_t kHeaderBytes = 6;

// The base definition lists EAN-13 with flag bit 0 set; a Data Matrix entry without it is added,
// so both backslash rules of escaping type 13 are reached.
pella::driver::DeviceState* FixtureState() {
  static pella::driver::DeviceState* state = pella::fuzz::MakeFuzzDeviceState({
      {"Codes", "BarcodeNum", "2"},
      {"Codes", "Barcode1", "24,0,DM,1,2,3,4,5,6,0"},
  });
  return state;
}

constexpr std::int16_t kCharsets[] = {0, 161, 162, 177, 178, 186, 204, 238, 163, -1};
constexpr std::int32_t kFamilies[] = {0, 235, 249, 203, 209, 502};
constexpr unsigned kCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255,
                                   1256, 1257, 1258, 874,  437,  850};

// A font record from the selector: no font, a byte font of a character set, or a Unicode font
// of form 0-7.
bool MakeFont(std::uint8_t selector, pella::FontRecord* font) {
  *font = pella::FontRecord{};
  if (selector % 3 == 0) return false;
  if (selector % 3 == 1) {
    font->code_page = kCharsets[(selector / 3) % std::size(kCharsets)];
  } else {
    font->unicode = 1;
    font->unicode_encoding = static_cast<std::int16_t>((selector / 3) % 8);
  }
  return true;
}

// Every byte of the code page decodes to one unit that encodes back to the byte.
void CheckCodePageRoundTrip(unsigned code_page, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = static_cast<char>(data[i]);
    WCHAR unit = 0;
    if (MultiByteToWideChar(code_page, 0, &byte, 1, &unit, 1) != 1) __builtin_trap();
    char back = 0;
    if (WideCharToMultiByte(code_page, 0, &unit, 1, &back, 1, nullptr, nullptr) != 1 ||
        back != byte)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pella::driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size < kHeaderBytes) return 0;
  const std::int32_t type = data[0] % 20;
  const std::int32_t barcode = data[1] % (pella::kBarcodeLast + 1);
  pella::FontRecord font;
  const bool has_font = MakeFont(data[2], &font);
  pella::fuzz::Constant(state, pella::kParamEscapingType, type);
  pella::fuzz::Constant(state, pella::kParamAdvancedDlg, kFamilies[data[3] % std::size(kFamilies)]);
  const unsigned code_page = kCodePages[data[5] % std::size(kCodePages)];
  PlatformSetAnsiCodePage(code_page);

  const std::uint8_t* payload = data + kHeaderBytes;
  const auto length = static_cast<std::int32_t>(size - kHeaderBytes);
  CheckCodePageRoundTrip(code_page, payload, static_cast<std::size_t>(length));

  // Capacity: the one for the length (never refused), or a smaller one.
  const std::int64_t full = pella::driver::EscapeCapacityFor(length);
  const bool full_capacity = data[4] >= 128;
  const std::int64_t capacity =
      full_capacity ? full : std::max<std::int64_t>(length, full * (data[4] % 128) / 127);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity) + 1);
  std::memcpy(buffer.data(), payload, static_cast<std::size_t>(length));
  buffer.resize(static_cast<std::size_t>(capacity));  // exactly the capacity, for the sanitizer
  const std::int32_t result = pella::driver::EscapeElementData(state, buffer.data(), length,
                                                               static_cast<std::int32_t>(capacity),
                                                               has_font ? &font : nullptr, barcode);
  if (result == pella::driver::kEscapeRefused || result == pella::driver::kEscapeCannotCarry) {
    // Data the capacity holds is refused only for a byte the language cannot carry.
    if (full_capacity && result == pella::driver::kEscapeRefused) __builtin_trap();
    if (length > 0 && std::memcmp(buffer.data(), payload, static_cast<std::size_t>(length)) != 0)
      __builtin_trap();
  } else if (result < 0 || result > capacity) {
    __builtin_trap();
  }
  return 0;
}
