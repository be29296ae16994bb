// pellahost encode: a PBM bitmap in, one encoder's output on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

// Runs the encode command on small PBM images written to a temporary directory and checks the
// bytes it prints or its exit status. Host supplies the program path that each test extends with
// arguments, and Hex turns binary output into text that a failure message can show. The last test
// sends the output to a file instead, and a Python script compares it with the source image.
std::string Host() {
  return PELLA_HOST_PATH;
}

// Two digits, a space and the closing zero fill the four-byte buffer exactly. Reading the bytes as
// unsigned matters: a negative char would print as eight digits. The result ends in a space, so
// expected strings do too.
std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[4];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", c);
    hex += digits;
  }
  return hex;
}

// The plain file also has a comment line and a gap inside its second row, neither of which may
// alter the pixels read.
TEST(EncodeCommand, PlainAndBinaryPbmGiveTheSameCode) {
  test::TempDir dir;
  // Two rows of four black then four white pixels: ink bits 0 give rows 0x0F; encoding 2 codes
  // them as one group of two (FF 02) and a one-byte literal (01 0F).
  const std::string plain = dir.Write("plain.pbm", "P1\n# comment\n8 2\n11110000\n1111 0000\n");
  const std::string binary = dir.Write("binary.pbm", std::string("P4 8 2\n\xF0\xF0", 10));
  for (const std::string& path : {plain, binary}) {
    SCOPED_TRACE(path);
    std::string output;
    ASSERT_EQ(test::RunCommand(Host() + " encode --encoding 2 " + path + " 2>/dev/null", &output),
              0);
    EXPECT_EQ(Hex(output), "FF 02 01 0F ");
  }
  std::string output;
  ASSERT_EQ(test::RunCommand(Host() + " encode --encoding 2 --ink-set " + plain, &output), 0);
  // Only the literal byte flips, from 0F to F0; the leading group of two stays the same.
  EXPECT_EQ(Hex(output), "FF 02 01 F0 ") << "with --ink-set black pixels are 1 bits";
}

TEST(EncodeCommand, RefusesBadInput) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string arguments;
    int status;
  };
  // Status 1 is for an input file that is missing or malformed, 2 for a wrong command line. The
  // short file declares 16 by 4 pixels, which is 2 bytes times 4 rows, but holds 3 bytes instead
  // of 8.
  const Case cases[] = {
      {"missing file", "--encoding 2 " + dir.path() + "/none.pbm", 1},
      {"not a PBM", "--encoding 2 " + dir.Write("a.pgm", "P5 2 2 255\n\1\2\3\4"), 1},
      {"short data", "--encoding 2 " + dir.Write("short.pbm", "P4 16 4\n\1\2\3"), 1},
      {"huge size", "--encoding 2 " + dir.Write("huge.pbm", "P4 999999999 1\n"), 1},
      {"unknown encoding", "--encoding 3 " + dir.Write("ok.pbm", "P1 1 1 1"), 2},
      {"no encoding", dir.Write("ok2.pbm", "P1 1 1 1"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_EQ(test::RunCommand(Host() + " encode " + c.arguments, &output), c.status) << output;
  }
}

TEST(EncodeCommand, PublicDecodersReadItsOutput) {
  if (std::FILE* probe = std::fopen("/usr/bin/python3", "r")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /usr/bin/python3";
  }
  test::TempDir dir;
  std::string pbm = "P1 24 6\n";
  // Blocks of three pixels alternate and swap colour on each row: row 0 starts with three white
  // pixels, row 1 with three black.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 24; ++x) pbm += ((x / 3 + y) % 2) ? "1 " : "0 ";
  const std::string image = dir.Write("image.pbm", pbm);
  const std::string script =
      std::string(PELLA_FIXTURES_DIR) + "/../driver/graphics/public_decoders.py";
  struct Case {
    const char* encoding;
    const char* check;
  };
  // The first string is pasted in after --encoding, so it can carry a further option as well.
  const Case cases[] = {
      {"pcx --printer-type 500", "pcx"}, {"7", "gem"}, {"10", "zipbmp"}, {"19", "bmp19"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string encoded = dir.path() + "/encoded";
    std::string output;
    ASSERT_EQ(
        test::RunCommand(
            Host() + " encode --encoding " + c.encoding + " " + image + " > " + encoded, &output),
        0);
    const int status = test::RunCommand(
        "/usr/bin/python3 " + script + " " + c.check + " " + encoded + " " + image, &output);
    // Exit status 77 from the script skips the rest of the test, including the cases not yet run.
    if (status == 77) GTEST_SKIP() << output;
    EXPECT_EQ(status, 0) << output;
  }
}

}  // namespace
}  // namespace pella::host
