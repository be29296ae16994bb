// Fuzzes the fake printer's script, the text a test or `pellahost tool --fake-printer` hands the
// stand-in language monitor: any text is taken or refused with a reason, and the byte text of
// its entries reads back as the bytes it was written from.
//
// Input: the script text; the same bytes also as bytes to escape and decode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "win/spooler_standin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!pella::platform::InstallFakePrinter(text, &error) && error.empty()) std::abort();
  // With the magic line in front the rest is read as entries.
  if (!pella::platform::InstallFakePrinter(std::string(pella::platform::kFakePrinterMagic) + "\n" +
                                               text,
                                           &error) &&
      error.empty())
    std::abort();
  pella::platform::RemoveFakePrinter();
  std::string bytes;
  if (!pella::platform::DecodeEscapedBytes(pella::platform::EscapeBytes(text), &bytes) ||
      bytes != text)
    std::abort();
  return 0;
}
