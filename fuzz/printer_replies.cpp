// Fuzzes the parsers of what a printer answers: the status text's labels, a status register's
// reply frame, the register texts the set-up dialog splits and turns into error texts, the date
// and time texts it sends back as clock commands, and an RFID tag reply shown as text or bytes.
// Each parser gets the input as exactly the bytes that arrived (no terminator after them), so a
// read past the reply is caught. Checks that a label's value is a digit or -1, that a frame's
// payload lies inside the reply, and that the texts never grow past their buffers; that a tag is at
// most 24 characters or 12 bytes and an error count always two digits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/tools/extra_settings_dialog.h"
#include "config/tools/printer_channel.h"
#include "config/tools/setup_dialog.h"

namespace {

constexpr std::size_t kTextBytes = 100;  // a register's text as a control shows it

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reply in a block of exactly its size.
  std::vector<char> reply(data, data + size);
  std::string_view view(reply.data(), reply.size());
  for (const pella::config::StatusLabel& row : pella::config::kStatusLabels) {
    int value = pella::config::ReadDigitAfter(view, row.label);
    Check(value >= -1 && value <= 9);
  }
  std::string_view payload;
  if (pella::config::ParseRegisterReply(view, &payload))
    Check(payload.data() >= view.data() && payload.data() + payload.size() == view.data() + size);

  Check(pella::config::FormatRfidTag(view, false).size() <= 24);
  Check(pella::config::FormatRfidTag(view, true).size() <= 12);

  // The texts the dialog keeps in its 100-byte buffers, zero-terminated.
  char text[kTextBytes];
  std::size_t kept = size < kTextBytes ? size : kTextBytes - 1;
  for (int part = 0; part < 2; ++part) {
    std::memcpy(text, data, kept);
    text[kept] = '\0';
    pella::config::SplitStatusReply(text, part);
    Check(std::strlen(text) <= kept);
  }
  std::memcpy(text, data, kept);
  text[kept] = '\0';
  pella::config::GetPrinterErrorText(text, sizeof text);
  Check(std::strlen(text) < sizeof text);

  std::memcpy(text, data, kept);
  text[kept] = '\0';
  std::string inner;
  if (pella::config::BuildClockDate(text, &inner)) Check(inner.size() == 13);
  if (pella::config::BuildClockTime(text, &inner)) Check(inner.size() == 10);
  std::memcpy(text, data, kept);
  text[kept] = '\0';
  const std::string count = pella::config::FormatRfidErrorCount(text);
  Check(count.size() == 2 && count[0] >= '0' && count[0] <= '9' && count[1] >= '0' &&
        count[1] <= '9');
  pella::config::ReplacePlaceholder(text, sizeof text, "peel",
                                    static_cast<std::int32_t>(size) - 50);
  Check(std::strlen(text) < sizeof text);
  return 0;
}
