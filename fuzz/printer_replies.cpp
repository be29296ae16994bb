// Fuzzes the parsers of what a printer answers: the status text's labels, a status register's
// reply frame, the register texts the set-up dialog splits and turns into error texts, the date
// and time texts it sends back as clock commands, and an RFID tag reply shown as text or bytes.
// Each parser gets the input as exactly the bytes that arrived (no terminator after them), so a
// read past the reply is caught. Checks that a label's value is a digit or -1, that a frame's
// payload lies inside the reply, and that the texts never grow past their buffers; that a tag is at
// most 24 characters or 12 bytes and an error count always two digits; that a status is judged
// whole only with every value and its line end, and a number reply taken only when it is one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/text.h"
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
  // A status judged whole has each label with a value and its line end.
  if (pella::config::StatusReplyComplete(view))
    for (const pella::config::StatusLabel& row : pella::config::kStatusLabels) {
      const std::size_t at = view.find(row.label) + std::strlen(row.label);
      Check(at < view.size() && view.find_first_of("\r\n", at) > at &&
            view.find_first_of("\r\n", at) != std::string_view::npos);
    }
  // A number reply is taken only whole: a sign, digits, nothing else, within 32 bits.
  std::int32_t number = 0;
  if (pella::ParseWholeDecimal(view, &number)) {
    std::string_view digits = view;
    if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
    Check(!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos);
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    Check((view.front() == '-' ? -value : value) == number);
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
