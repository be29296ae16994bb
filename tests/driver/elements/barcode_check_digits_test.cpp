// Check digits of every symbology that has one, compared with an independent barcode encoder
// (zint) given the same data: the text zint prints under its symbol, or for POSTNET the digits
// read back from its bar pattern.
#include "driver/elements/barcode_check_digits.h"

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "tests/support/test_support.h"

namespace pella::driver {
namespace {

constexpr const char* kZint = "/usr/bin/zint";

std::string Add(int barcode_id, std::string text, int extra_room = 2) {
  std::vector<unsigned char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + static_cast<size_t>(extra_room));
  const int n = AddCheckDigit(barcode_id, buffer.data(), static_cast<int>(text.size()),
                              static_cast<int>(buffer.size()));
  return std::string(buffer.begin(), buffer.begin() + n);
}

// The human-readable text zint writes under a symbol (its SVG text lines, joined), without
// the characters in `drop`.
std::string ZintText(const std::string& symbology, const std::string& options,
                     const std::string& data, const std::string& drop) {
  std::string svg;
  const int status = test::RunCommand(std::string(kZint) + " -b " + symbology + " " + options +
                                          " --direct --filetype=svg -d '" + data + "'",
                                      &svg);
  EXPECT_EQ(status, 0) << svg;
  std::string text;
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const size_t open = svg.find('>', at);
    const size_t close = svg.find("</text>", open);
    for (size_t i = open + 1; i < close; ++i) {
      const char c = svg[i];
      if (!std::isspace(static_cast<unsigned char>(c)) && drop.find(c) == std::string::npos)
        text += c;
    }
  }
  return text;
}

// The digits of a POSTNET symbol from zint's bar dump: the first row marks the full bars, one
// bit per module, bars on every other module; a frame bar at each end, then five bars a digit,
// two of them full, weighted 7 4 2 1 0 (7 + 4 standing for 0).
std::string ZintPostnetDigits(const std::string& data) {
  std::string dump;
  EXPECT_EQ(test::RunCommand(std::string(kZint) + " -b POSTNET --dump -d '" + data + "'", &dump),
            0);
  std::vector<bool> full;
  for (size_t i = 0; i < dump.size() && dump[i] != '\n'; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(dump[i]))) continue;
    const int nibble = std::isdigit(static_cast<unsigned char>(dump[i]))
                           ? dump[i] - '0'
                           : std::toupper(dump[i]) - 'A' + 10;
    for (int bit = 3; bit >= 0; --bit) full.push_back((nibble >> bit & 1) != 0);
  }
  std::vector<bool> bars;
  for (size_t m = 0; m < full.size(); m += 2) bars.push_back(full[m]);
  // Trailing padding of the last byte may add empty bar positions; the frame bar is full.
  while (!bars.empty() && !bars.back()) bars.pop_back();
  std::string digits;
  const int weights[5] = {7, 4, 2, 1, 0};
  for (size_t b = 1; b + 5 < bars.size(); b += 5) {
    int value = 0;
    for (int k = 0; k < 5; ++k) value += bars[b + static_cast<size_t>(k)] ? weights[k] : 0;
    digits += static_cast<char>('0' + (value == 11 ? 0 : value));
  }
  return digits;
}

struct ZintCase {
  int barcode_id;
  const char* data;            // our text and zint's data
  const char* zint_symbology;  // empty: POSTNET bars
  const char* zint_options;
  const char* zint_data;  // zint's data when it differs (add-ons after a '+')
  const char* drop;       // characters of zint's text not in ours
  int skip;               // leading characters of zint's text not in ours
};
// clang-format off
const ZintCase kZintCases[] = {
  {kBarcodeEan13,      "123456789012",       "EANX",     "",        nullptr,                 "",   0},
  {kBarcodeEan13,      "400638133393",       "EANX",     "",        nullptr,                 "",   0},
  {20,                 "590123412345",       "EANX",     "",        nullptr,                 "",   0},
  {kBarcodeEan8,       "9638507",            "EANX",     "",        nullptr,                 "",   0},
  {21,                 "5512345",            "EANX",     "",        nullptr,                 "",   0},
  {kBarcodeUpcA,       "03600029145",        "UPCA",     "",        nullptr,                 "",   0},
  {kBarcodeUpcE,       "425261",             "UPCE",     "",        nullptr,                 "",   1},
  {kBarcodeUpcE,       "123453",             "UPCE",     "",        nullptr,                 "",   1},
  {kBarcodeUpcE,       "654324",             "UPCE",     "",        nullptr,                 "",   1},
  {kBarcodeUpcE,       "012347",             "UPCE",     "",        nullptr,                 "",   1},
  {kBarcodeEan13Plus2, "12345678901212",     "EANX",     "",        "123456789012+12",       "",   0},
  {kBarcodeEan13Plus5, "12345678901254321",  "EANX",     "",        "123456789012+54321",    "",   0},
  {kBarcodeEan8Plus2,  "123456712",          "EANX",     "",        "1234567+12",            "",   0},
  {kBarcodeEan8Plus5,  "123456754321",       "EANX",     "",        "1234567+54321",         "",   0},
  {kBarcodeUpcAPlus2,  "0123456789012",      "UPCA",     "",        "01234567890+12",        "",   0},
  {kBarcodeUpcAPlus5,  "0123456789054321",   "UPCA",     "",        "01234567890+54321",     "",   0},
  {kBarcodeUpcEPlus2,  "12345612",           "UPCE",     "",        "123456+12",             "",   1},
  {kBarcodeUpcEPlus5,  "12345654321",        "UPCE",     "",        "123456+54321",          "",   1},
  {kBarcodeI2of5,      "1234",               "C25INTER", "--vers=1", nullptr,                "",   0},
  {kBarcodeI2of5,      "12345",              "C25INTER", "--vers=1", nullptr,                "",   0},
  {kBarcodeI2of5,      "9876543210",         "C25INTER", "--vers=1", nullptr,                "",   0},
  {kBarcodeCode39,     "ABC",                "CODE39",   "--vers=1", nullptr,                "*",  0},
  {kBarcodeCode39,     "CODE-39$/+%.",       "CODE39",   "--vers=1", nullptr,                "*",  0},
  {kBarcodeCodabar,    "A123B",              "CODABAR",  "--vers=2", nullptr,                "",   0},
  {kBarcodeCodabar,    "C40156-$:/.+D",      "CODABAR",  "--vers=2", nullptr,                "",   0},
  {kBarcodePostnet32,  "12345",              "",         "",        nullptr,                 "",   0},
  {kBarcodePostnet52,  "123456789",          "",         "",        nullptr,                 "",   0},
  {kBarcodePostnet62,  "12345678901",        "",         "",        nullptr,                 "",   0},
};
// clang-format on

TEST(BarcodeCheckDigits, SameAsAnIndependentEncoder) {
  for (const ZintCase& c : kZintCases) {
    SCOPED_TRACE(std::to_string(c.barcode_id) + " " + c.data);
    const std::string ours = Add(c.barcode_id, c.data);
    EXPECT_GT(ours.size(), std::string(c.data).size());
    const std::string zint_data = c.zint_data != nullptr ? c.zint_data : c.data;
    std::string theirs;
    if (*c.zint_symbology == 0) {
      theirs = ZintPostnetDigits(zint_data);  // zint shows no text under POSTNET
    } else {
      theirs = ZintText(c.zint_symbology, c.zint_options, zint_data, c.drop);
    }
    EXPECT_EQ(ours, theirs.substr(static_cast<size_t>(c.skip)));
  }
}

struct UncheckedCase {
  const char* what;
  int barcode_id;
  const char* text;
  int extra_room;
};
// clang-format off
const UncheckedCase kUncheckedCases[] = {
  {"EAN-13 of 11 digits",              kBarcodeEan13,      "12345678901",   2},
  {"EAN-13 of 13 digits",              kBarcodeEan13,      "1234567890128", 2},
  {"EAN-8 with a letter",              kBarcodeEan8,       "12345A7",       2},
  {"UPC-A with its check digit",       kBarcodeUpcA,       "036000291452",  2},
  {"add-on part not digits",           kBarcodeEan13Plus2, "1234567890121A", 2},
  {"Code 39 with its stars",           kBarcodeCode39,     "*ABC*",         2},
  {"Code 39 lower case",               kBarcodeCode39,     "abc",           2},
  {"Interleaved 2 of 5 with a letter", kBarcodeI2of5,      "12A4",          2},
  {"Interleaved 2 of 5 without room",  kBarcodeI2of5,      "1234",          1},
  {"EAN-13 without room",              kBarcodeEan13,      "123456789012",  0},
  {"Code 128 has no added digit",      kBarcodeCode128,    "12345",         2},
};
// clang-format on

TEST(BarcodeCheckDigits, TextOutsideTheSymbologyIsLeftAlone) {
  for (const UncheckedCase& c : kUncheckedCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Add(c.barcode_id, c.text, c.extra_room), c.text);
  }
}

}  // namespace
}  // namespace pella::driver
