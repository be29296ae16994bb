// The CRC-16 shared by device modes and graphic text.
#include "common/util/crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pella {
namespace {

TEST(Crc16Ccitt, CheckValueAndContinuation) {
  const auto* digits = reinterpret_cast<const unsigned char*>("123456789");
  EXPECT_EQ(Crc16Ccitt(digits, 9, 0), 0x31C3);
  EXPECT_EQ(Crc16Ccitt(digits + 4, 5, Crc16Ccitt(digits, 4, 0)), 0x31C3);
  EXPECT_EQ(Crc16Ccitt(digits, 0, 0x1234), 0x1234);
}

}  // namespace
}  // namespace pella
