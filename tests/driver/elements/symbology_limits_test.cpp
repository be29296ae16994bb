// The symbology table: each charset, length and check-digit edge, the families' own limits,
// and the capacities of QR Code and Data Matrix at their edges compared with an independent
// encoder (zint), which must fail to encode exactly the data the table refuses.
#include "driver/elements/symbology_limits.h"

#include <string>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/elements/data_escaping.h"
#include "tests/support/test_support.h"

namespace pella::driver {
namespace {

// Most rows use this family, and the family decides which control bytes Code 128 takes. Under it a
// tab, DEL and 0xE9 are refused, while rows of the tilde-decimal, Direct Protocol and UTF-8
// families take CR, DEL and ESC.
constexpr std::int32_t kZplType = kEscapingHexBackslash;
// Paired with the same family as type 200, it shows that the printer type alone lets EAN-13 take
// 12 digits. Five digits stay refused on both.
constexpr std::int32_t kCabPrinterType = 700;

std::string Refusal(std::int32_t family, std::int32_t id, const std::string& data,
                    std::int32_t printer_type = 200, char level = 0) {
  // The cast makes a byte such as "\xe9" arrive as 0xE9, not as a negative char. The length goes
  // separately, so no terminator marks the end. An empty result means the data is taken.
  return SymbologyRefusal(family, printer_type, id,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<std::int32_t>(data.size()), level);
}

struct Case {
  const char* what;
  std::int32_t family;
  std::int32_t printer_type;
  std::int32_t id;
  // A literal ends at its first zero byte, so data holding one needs an explicit length. A hex
  // escape followed by digits has to be split, as in "\xbc" "0112", or the digits would join the
  // escape.
  std::string data;
  // Use null, not "", for data that is taken: an empty part is found in every string, so such a
  // row would pass whatever came back. For 5901234123458 the first twelve digits, weighted 1 and 3
  // in turn, sum to 83, so 7 is needed to reach 90 and the row expects both 8 and 7 in the
  // message.
  const char* refusal;  // a part of the refusal; null: taken
};

// clang-format off
const Case kCases[] = {
  {"EAN-13 right check digit",  kZplType, 200, kBarcodeEan13, "5901234123457", nullptr},
  {"EAN-13 wrong check digit",  kZplType, 200, kBarcodeEan13, "5901234123458", "check digit 8; its digits need 7"},
  {"EAN-13 twelve digits",      kZplType, 200, kBarcodeEan13, "590123412345", "takes 13 digits"},
  {"EAN-13 twelve on cab",      kZplType, kCabPrinterType, kBarcodeEan13, "590123412345", nullptr},
  {"EAN-13 five digits on cab", kZplType, kCabPrinterType, kBarcodeEan13, "12345", "takes 13 digits"},
  {"EAN-13 a letter",           kZplType, 200, kBarcodeEan13, "59012341234A7", "digits only"},
  {"EAN-8 wrong check digit",   kZplType, 200, kBarcodeEan8, "96385075", "its digits need 4"},
  {"UPC-A wrong check digit",   kZplType, 200, kBarcodeUpcA, "036000291453", "its digits need 2"},
  {"UPC-E right",               kZplType, 200, kBarcodeUpcE, "0123457", nullptr},
  {"UPC-E wrong check digit",   kZplType, 200, kBarcodeUpcE, "0123456", "its digits need 7"},
  {"EAN-13+2 main part checked", kZplType, 200, kBarcodeEan13Plus2, "590123412345812", "its digits need 7"},
  {"EAN-13+5 right",            kZplType, 200, kBarcodeEan13Plus5, "590123412345712345", nullptr},
  {"Code 39 all its set",       kZplType, 200, kBarcodeCode39, "AZ09 -.$/+%", nullptr},
  {"Code 39 lower case",        kZplType, 200, kBarcodeCode39, "Code", "'o' (0x6F)"},
  {"Code 39 star",              kZplType, 200, kBarcodeCode39, "A*B", "'*' (0x2A)"},
  {"Code 39 quote",             kZplType, 200, kBarcodeCode39, "A\"B", "'\"' (0x22)"},
  {"full-ASCII Code 39 DEL",    kZplType, 200, kBarcodeExtCode39, "a\x7f", nullptr},
  {"full-ASCII Code 39 0x80",   kZplType, 200, kBarcodeExtCode39, "a\x80", "ASCII (0-127) only"},
  {"Code 93 0xFF",              kZplType, 200, kBarcodeCode93, "A\xff", "ASCII (0-127) only"},
  {"Code 128 printable edges",  kZplType, 200, kBarcodeCode128, " ~", nullptr},
  {"Code 128 FNC1 byte",        kZplType, 200, kBarcodeUcc128, "\xbc" "0112", nullptr},
  {"Code 128 tab on ZPL",       kZplType, 200, kBarcodeCode128, "A\tB", "the byte 0x09"},
  {"Code 128 DEL on ZPL",       kZplType, 200, kBarcodeCode128, "A\x7f", "the byte 0x7F"},
  {"Code 128 0xE9 on ZPL",      kZplType, 200, kBarcodeCode128, "caf\xe9", "the byte 0xE9"},
  {"Code 128 CR on MPCL",       kEscapingTildeDecimal, 1110, kBarcodeCode128, "A\rB", nullptr},
  {"Code 128 DEL on DP",        kEscapingDirectProtocol, 120, kBarcodeCode128, "A\x7f", nullptr},
  {"Code 128 ESC on cab",       kEscapingUtf8, 700, kBarcodeCode128, "A\x1b", nullptr},
  {"Code 128 0x80 on DP",       kEscapingDirectProtocol, 120, kBarcodeCode128, "A\xc4\x81", "the byte 0xC4"},
  {"Code 128 tab on SBPL",      kEscapingSbpl, 1, kBarcodeCode128, "A\tB", "the byte 0x09"},
  {"Code 128 empty",            kZplType, 200, kBarcodeCode128, "", "at least 1"},
  {"Monarch 2710 characters",   kEscapingTildeDecimal, 1110, kBarcodeCode128, std::string(2710, 'A'), nullptr},
  {"Monarch 2711 characters",   kEscapingTildeDecimal, 1110, kBarcodeCode39, std::string(2711, 'A'), "2710"},
  {"SBPL QR 2953 digits",       kEscapingSbpl, 1, kBarcodeQr, std::string(2953, '1'), nullptr},
  {"SBPL QR 2954 digits",       kEscapingSbpl, 1, kBarcodeQr, std::string(2954, '1'), "2953"},
  {"SBPL Data Matrix 501",      kEscapingSbpl, 1, kBarcodeDataMatrix, std::string(501, 'A'), "500"},
  {"ZPL Data Matrix 501",       kZplType, 200, kBarcodeDataMatrix, std::string(501, 'A'), nullptr},
};
// clang-format on

TEST(SymbologyLimits, EachRuleAtItsEdge) {
  for (const Case& c : kCases) {
    // The level stays 0 here, also for the SBPL QR rows, whose limit of 2953 therefore shows
    // without a level.
    const std::string refusal = Refusal(c.family, c.id, c.data, c.printer_type);
    if (c.refusal == nullptr) {
      EXPECT_EQ(refusal, "") << c.what;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
  }
}

// Whether zint encodes the data as the symbology (a Data Matrix of bytes above 127 as raw
// binary data, a QR Code at the level) in any size.
bool ZintEncodes(std::int32_t id, const std::string& data, char level) {
  const test::TempDir dir;
  // The data goes through a file because thousands of characters and raw bytes such as 0xE9 would
  // not pass reliably through a shell command line.
  const std::string input = dir.Write("data", data);
  std::string command =
      "/usr/bin/zint --binary --filetype=txt -o " + dir.path() + "/out.txt -i " + input;
  // The position in "LMQH" plus one is zint's level number: 'Q' is at 2 and gives --secure=3.
  // Another letter would give npos, which wraps to 0, so callers must pass one of the four.
  if (id == kBarcodeQr)
    command += " -b QRCODE --secure=" + std::to_string(std::string("LMQH").find(level) + 1);
  else
    command += " -b DATAMATRIX --square";
  std::string output;
  // Only the exit status counts; the symbol in out.txt and the messages are not looked at. Any
  // failure reads as "not encoded", so a zint that cannot run fails the rows at capacity instead
  // of passing them.
  return test::RunCommand(command + " 2>&1", &output) == 0;
}

TEST(SymbologyLimits, QrAndDataMatrixCapacityAtTheEdgesAsZintEncodes) {
  struct Edge {
    std::int32_t id;
    char level;
    // The fill picks the encoding mode and with it the capacity: at QR level H, 'A' fits 1852
    // times but 'a', which needs byte mode, only 1273 times.
    char fill;
    int capacity;  // the most characters of `fill` the largest symbol holds
  };
  const Edge edges[] = {
      {kBarcodeQr, 'L', '7', 7089}, {kBarcodeQr, 'M', '7', 5596}, {kBarcodeQr, 'Q', 'A', 2420},
      {kBarcodeQr, 'H', 'A', 1852}, {kBarcodeQr, 'L', 'a', 2953}, {kBarcodeQr, 'H', 'a', 1273},
      {kBarcodeDataMatrix, 0, '7', 3116}, {kBarcodeDataMatrix, 0, 'a', 2335},
      {kBarcodeDataMatrix, 0, 'A', 2335}, {kBarcodeDataMatrix, 0, '\xe9', 1556},
  };
  for (const Edge& e : edges) {
    // Both sides of the edge are needed: a limit set too low fails at the capacity, one set too
    // high at one more.
    for (int n : {e.capacity, e.capacity + 1}) {
      const std::string data(static_cast<size_t>(n), e.fill);
      // Data Matrix has no level. The 'L' only fills the argument and the failure message, while
      // the table is still given the 0.
      const char level = e.level ? e.level : 'L';
      const bool taken = Refusal(kZplType, e.id, data, 200, e.level).empty();
      EXPECT_EQ(taken, ZintEncodes(e.id, data, level))
          << (e.id == kBarcodeQr ? "QR " : "Data Matrix ") << level << " " << n << " x '"
          << e.fill << "'";
      // Agreement with zint alone would also hold if both were wrong in the same way, so the
      // result is checked against the listed number too.
      EXPECT_EQ(taken, n == e.capacity) << e.fill << " " << n;
    }
  }
}

// Mixed data is refused only when no segmentation could hold it: digits with one lower-case
// letter fit far beyond the byte mode's 2953.
TEST(SymbologyLimits, MixedQrDataBeyondTheByteModeStillFits) {
  // In numeric mode 5000 digits take 1666 x 10 + 7 = 16667 bits, and the letter adds a short byte
  // segment. Level L holds 2956 data bytes, or 23648 bits, so 5001 characters fit.
  const std::string data = std::string(5000, '1') + "a";
  EXPECT_TRUE(ZintEncodes(kBarcodeQr, data, 'L'));
  EXPECT_EQ(Refusal(kZplType, kBarcodeQr, data, 200, 'L'), "");
}

}  // namespace
}  // namespace pella::driver
