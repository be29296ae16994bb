// Tests of the box coordinates that the raster pipeline's tests do not reach: a definition whose
// boxes never grow with their index, on which the search for a box must still end.
#include "driver/templates/box_coordinates.h"

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "tests/driver/support/device_state_fixture.h"

namespace pella::tmpl {
namespace {

// An inch holds more boxes than an index reaches, and past box 0 every box starts 90 dots before
// the one ahead of it (10 dots wide, 100 back): no box starts at or after the dots searched for,
// so only the bound of the search ends it.
class ShrinkingBoxesTest : public test::TextDeviceStateTest {
 protected:
  ShrinkingBoxesTest()
      : TextDeviceStateTest({{"ConstParams", "HBoxRes", "2000000000"},
                             {"ConstParams", "HOffsetPoint", "0"},
                             {"ConstParams", "HOffsetIncrement", "1"},
                             {"ConstParams", "HOffsetDelta", "-100"},
                             {"ConstParams", "HPixPerBox", "10"}}) {}
};

TEST_F(ShrinkingBoxesTest, TheSearchForABoxEnds) {
  Setting(kParamHDPI, 203);
  for (std::int32_t dots : {0, 95, 202, 203, 100000}) {
    SCOPED_TRACE(dots);
    std::int32_t index = -1, remainder = -1;
    DotsToBoxIndex(state(), dots, &index, &remainder, true);
    EXPECT_GE(remainder, 0);  // the box found starts at or before the dots
  }
}

}  // namespace
}  // namespace pella::tmpl
