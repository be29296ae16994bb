// The escapes of the graphics driver: support query, copy count, technology name, raw
// pass-through in an ordinary job and the forwarding hooks.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "tests/driver/commands/command_records.h"
#include "tests/driver/support/test_job.h"

namespace pella::driver {
namespace {

using test::TestJob;

constexpr ULONG kFailed = 0xFFFFFFFF;

struct EscapeJob : TestJob {
  EscapeJob() { Constant(kParamMaxCopies, 50); }
  ULONG Escape(ULONG code, std::vector<std::uint8_t> in, ULONG out_size = 0) {
    out.assign(out_size, 0xEE);
    return DrvEscape(Surface(8, 8), code, static_cast<ULONG>(in.size()),
                     in.empty() ? nullptr : in.data(), out_size, out_size ? out.data() : nullptr);
  }
  std::vector<std::uint8_t> out;
};

std::vector<std::uint8_t> Word(int value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}
std::vector<std::uint8_t> Long(std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST(DrvEscape, EscapeTable) {
  struct Case {
    const char* what;
    ULONG code;
    std::vector<std::uint8_t> in;
    ULONG out_size;
    ULONG result;
  };
  const Case cases[] = {
      {"support of SETCOPYCOUNT is the printer's copy limit", 8, Word(17), 0, 50},
      {"support of PASSTHROUGH", 8, Word(19), 0, 1},
      {"support of GETTECHNOLOGY", 8, Word(20), 0, 1},
      {"support of an unknown escape", 8, Word(21), 0, 0},
      {"support query with one byte", 8, {17}, 0, kFailed},
      {"copy count with three bytes", 17, {1, 0, 0}, 4, kFailed},
      {"technology into 7 bytes", 20, {}, 7, 1},
      {"technology into 6 bytes", 20, {}, 6, 0},
      {"a private escape code", 300, {}, 0, 0},
      {"beyond the private range", 1023, {}, 0, kFailed},
  };
  for (const Case& c : cases) {
    EscapeJob job;
    EXPECT_EQ(job.Escape(c.code, c.in, c.out_size), c.result) << c.what;
  }
  EscapeJob job;
  ASSERT_EQ(job.Escape(20, {}, 7), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.out.data()), 7),
            std::string("Raster", 7));
  // Without a device there is no printer limit to report.
  std::vector<std::uint8_t> query = Word(17);
  EXPECT_EQ(DrvEscape(nullptr, 8, 2, query.data(), 0, nullptr), 99u);
}

TEST(DrvEscape, CopyCountBelowOneBecomesOneAndIsCappedAtTheLimit) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 1}, {-7, 1}, {INT32_MIN, 1}, {12, 12}, {50, 50}, {51, 50}, {100000, 50}};
  for (const auto& [asked, stored] : cases) {
    EscapeJob job;
    EXPECT_EQ(job.Escape(17, Long(asked), 4), 1u) << asked;
    EXPECT_EQ(GetJobValue(job.state(), kParamQuantity), stored) << asked;
    EXPECT_EQ(test::LongAt(job.out, 0), stored) << asked;
  }
  // An output buffer too small for the count is left alone.
  EscapeJob small;
  EXPECT_EQ(small.Escape(17, Long(5), 2), 1u);
  EXPECT_EQ(small.out, std::vector<std::uint8_t>(2, 0xEE));
}

TEST(DrvEscape, RawPassThroughWritesExactlyTheCountedBytes) {
  EscapeJob job;
  std::vector<std::uint8_t> in = {3, 0, 'A', 'B', 'C', 'D'};
  EXPECT_EQ(job.Escape(19, in), 3u);
  EXPECT_EQ(job.Output(), "ABC");
  EXPECT_NE(job.state()->job_flags & kJobRawDataWritten, 0u);

  EscapeJob empty;
  EXPECT_EQ(empty.Escape(19, {0, 0}), 0u);
  EXPECT_EQ(empty.Output(), "");
  EXPECT_NE(empty.state()->job_flags & kJobRawDataWritten, 0u);

  // A count beyond the bytes given, or no room for the count itself: refused, nothing sent.
  for (const std::vector<std::uint8_t>& bad :
       {std::vector<std::uint8_t>{5, 0, 'A', 'B', 'C'}, std::vector<std::uint8_t>{1},
        std::vector<std::uint8_t>{0xFF, 0xFF}}) {
    EscapeJob refused;
    EXPECT_EQ(refused.Escape(19, bad), kFailed);
    EXPECT_EQ(refused.Output(), "");
    EXPECT_EQ(refused.state()->job_flags & kJobRawDataWritten, 0u);
  }
}

TEST(DrvEscape, DrawEscapeAndFontManagementForwardToTheEscape) {
  EscapeJob job;
  std::vector<std::uint8_t> in = {2, 0, 'O', 'K'};
  EXPECT_EQ(DrvDrawEscape(job.Surface(8, 8), 19, nullptr, nullptr, 4, in.data()), 2u);
  EXPECT_EQ(job.Output(), "OK");
  char technology[8] = {};
  EXPECT_EQ(DrvFontManagement(job.Surface(8, 8), nullptr, 20, 0, nullptr, 8, technology), 1u);
  EXPECT_STREQ(technology, "Raster");
}

TEST(DrvEscape, PassThroughWithoutALiveDeviceIsRefused) {
  EscapeJob job;
  SURFOBJ* surface = job.Surface(8, 8);
  job.state()->tag = 0;
  std::vector<std::uint8_t> in = {1, 0, 'X'};
  EXPECT_EQ(DrvEscape(surface, 19, 3, in.data(), 0, nullptr), kFailed);
  EXPECT_EQ(DrvEscape(surface, 17, 4, in.data(), 0, nullptr), kFailed);
  job.state()->tag = kDeviceStateTag;
  EXPECT_EQ(job.Output(), "");
}

}  // namespace
}  // namespace pella::driver
