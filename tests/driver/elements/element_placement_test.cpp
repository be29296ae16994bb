// Page rectangles in the printer's axes, anchors, shapes, and the object numbers with the change
// detection of the store-and-update mode.
#include "driver/elements/element_placement.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "tests/driver/support/test_job.h"
#include "win/spooler.h"

namespace pella::driver {

// Found by the assertions through the argument's namespace.
inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

using test::TestJob;

struct Page : TestJob {
  Page(std::int32_t width, std::int32_t height, std::int32_t orientation,
       std::vector<test::IniKey> keys = {})
      : TestJob(keys) {
    Setting(kParamPageWidth, width);
    Setting(kParamPageHeight, height);
    Setting(kParamOrientation, orientation);
  }
  Rect Convert(Rect r) {
    PageRectToPrinter(state(), &r);
    return r;
  }
};

TEST(PageRectToPrinter, OrientationsFlipAndCentring) {
  struct Case {
    const char* name;
    std::int32_t orientation;
    bool top_down;
    std::int32_t page_offset;
    Rect in;
    Rect expected;
  };
  // A 400 x 600 page; MaxWidth 500 when centring.
  const Case kCases[] = {
      {"portrait", 0, false, 0, {10, 20, 110, 70}, {10, 20, 110, 70}},
      {"turned a quarter", 1, false, 0, {10, 20, 110, 70}, {20, 290, 70, 390}},
      {"turned a quarter, rows upward", 1, true, 0, {10, 20, 110, 70}, {20, 10, 70, 110}},
      {"upside down", 2, false, 0, {10, 20, 110, 70}, {290, 530, 390, 580}},
      {"turned three quarters", 3, false, 0, {10, 20, 110, 70}, {530, 10, 580, 110}},
      {"portrait, rows upward", 0, true, 0, {10, 20, 110, 70}, {10, 530, 110, 580}},
      {"corners in any order", 1, false, 0, {110, 70, 10, 20}, {20, 290, 70, 390}},
      {"left and top clamped, right and bottom kept",
       0,
       false,
       0,
       {-5, -8, 30, 40},
       {0, 0, 30, 40}},
      // (500 - 400) / 2 = 50 for even orientations, (500 - 600) / 2 = -50 for odd ones.
      {"centred", 0, false, 2, {10, 20, 110, 70}, {60, 20, 160, 70}},
      {"centred when turned", 1, false, 2, {10, 20, 110, 70}, {-30, 290, 20, 390}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Page page(400, 600, c.orientation,
              {{"ConstParams", "TopDown", c.top_down ? "1" : "0"},
               {"ConstParams", "PageOffset", std::to_string(c.page_offset).c_str()},
               {"ConstParams", "MaxWidth", "500"}});
    EXPECT_EQ(page.Convert(c.in), c.expected);
  }
}

TEST(AnchorToPrinter, CornerByRotationAndRowOrder) {
  const Rect r{10, 20, 110, 70};
  const Point offset{3, 5};
  struct Case {
    std::int32_t rotation;
    bool top_down;
    Point expected;
  };
  const Case kCases[] = {
      {0, false, {13, 25}},  {0, true, {13, 25}},    {1, false, {15, 67}},  {1, true, {105, 23}},
      {2, false, {107, 65}}, {2, true, {107, 65}},   {3, false, {105, 23}}, {3, true, {15, 67}},
      {5, false, {15, 67}},  {-1, false, {105, 23}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rotation << (c.top_down ? " top-down" : ""));
    const Point p = AnchorToPrinter(r, offset, c.rotation, c.top_down);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

// A job whose shapes and erases come out as readable text.
struct ShapeJob : Page {
  explicit ShapeJob(std::vector<test::IniKey> more = {})
      : Page(400, 600, 0, [&] {
          std::vector<test::IniKey> keys = {
              {"Escapes", "Rect", "<B {x},{y} {width}x{height} {xThick}/{yThick}>"},
              {"Escapes", "HorzLine", "<H {x},{y} {width}x{height}>"},
              {"Escapes", "VertLine", "<V {x},{y} {width}x{height}>"},
              {"Escapes", "Inverse", "<I {x},{y} {width}x{height} {Flag}>"},
              {"Escapes", "Ellipse", "<E {x},{y} {width}x{height} {xThick} {LineStyle}>"}};
          keys.insert(keys.end(), more.begin(), more.end());
          return keys;
        }()) {
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
  std::string Flushed() {
    FlushCommandQueue(state(), 0xFF, false);
    return Output();
  }
};

TEST(EmitShapeElement, BoxesAsOneCommandOrFourLines) {
  BoxShape box{3, 2, 0, 0, 0};
  ShapeJob enabled({{"TavoInfo", "BoxEnabled", "1"}, {"TavoInfo", "BoxMaxThickX", "2"}});
  EXPECT_EQ(EmitShapeElement(enabled.state(), kShapeBox, 10, 20, 110, 70, &box), 1);
  EXPECT_EQ(enabled.Flushed(), "<B 10,20 100x50 2/2>");

  ShapeJob lines;
  EXPECT_EQ(EmitShapeElement(lines.state(), kShapeBox, 10, 20, 110, 70, &box), 1);
  EXPECT_EQ(lines.Flushed(), "<H 10,20 100x3><H 10,67 100x3><V 10,20 2x50><V 108,20 2x50>");
}

TEST(EmitShapeElement, RefusalsAndPayloadBounds) {
  ShapeJob job;
  // Outside a drawing state nothing is made.
  job.state()->page_state = 5;
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeLine, 10, 20, 110, 22, nullptr), 0);
  job.state()->page_state = 8;
  // An ellipse needs its record, read only within the length it declares.
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeEllipse, 10, 20, 110, 70, nullptr), 0);
  unsigned char short_record[12] = {8, 0, 4, 0, 1, 0, 0, 0, 9, 9, 9, 9};
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeEllipse, 10, 20, 110, 70, short_record), 0);
  unsigned char record[12] = {12, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeEllipse, 10, 20, 110, 70, record), 1);
  EXPECT_EQ(EmitShapeElement(job.state(), 2, 10, 20, 110, 70, record), 0);
  // The erase of a changed element is an inverse area with its flag set.
  EXPECT_EQ(EmitShapeElement(job.state(), kShapeErase, 10, 20, 110, 70, nullptr), 1);
  EXPECT_EQ(job.Flushed(), "<E 10,20 100x50 4 1><I 10,20 100x50 1>");
}

// An application job (its device mode carries the label application's trailer mark).
struct ApplicationJob : ShapeJob {
  explicit ApplicationJob(std::vector<test::IniKey> more = {}) : ShapeJob(more) {
    state()->devmode[kDevmodeTrailerMode] = 0x41;
    state()->devmode[kDevmodeTrailerMode + 1] = 0x4C;
    EXPECT_TRUE(IsTavoJob(state()));
  }
  void Key(std::int32_t element, std::int32_t variable, std::int32_t sequence) {
    state()->element_descriptor.element_id = element;
    state()->element_descriptor.variable_id = variable;
    state()->element_descriptor.sequence = sequence;
  }
};

TEST(ObjectNumbers, KeysNumbersAndGrowth) {
  ApplicationJob job;
  DeviceState* state = job.state();
  EXPECT_EQ(GetObjectNumber(state), -1);
  // More rows than one block holds: every key keeps its own number.
  for (int i = 0; i < 25; ++i) {
    job.Key(i, 7, 0);
    ASSERT_TRUE(AssignObjectNumber(state));
  }
  for (int i = 0; i < 25; ++i) {
    job.Key(i, 7, 0);
    EXPECT_EQ(GetObjectNumber(state), i);
  }
  job.Key(3, 7, 1);
  EXPECT_EQ(FindObjectRow(state), -1);
  // Renumbering takes the next number, unless the application keeps its ids.
  job.Key(3, 7, 0);
  EXPECT_TRUE(AssignObjectNumber(state));
  EXPECT_EQ(GetObjectNumber(state), 25);
  job.Constant(kParamUseSameID, 1);
  EXPECT_TRUE(RenumberObject(state));
  EXPECT_EQ(GetObjectNumber(state), 25);
  // The RFID key.
  EXPECT_EQ(FindOrAddObjectNumber(state, 900), 25);
  EXPECT_EQ(state->element_descriptor.element_id, 900);
  EXPECT_EQ(FindOrAddObjectNumber(state, 900), 25);
  ClearObjectTable(state);
  EXPECT_EQ(state->object_numbers.count, 0);
  EXPECT_EQ(NextObjectNumber(state), 0);
}

TEST(ObjectNumbers, PrinterCounterInTheRegistryWraps) {
  TestJob job({{"ConstParams", "AdvancedDlg", "237"}});
  const std::u16string path = u"Software\\Zentrak\\TavoDrivers\\Pellarin test";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD max = 3, start = 2;
  RegSetValueExW(key, u"GraphMax", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&max), 4);
  RegSetValueExW(key, u"GraphNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), 4);
  RegCloseKey(key);
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < 4; ++i) numbers.push_back(NextObjectNumber(job.state()));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{2, 3, 1, 2}));
  // The job's own counter advances as well.
  EXPECT_EQ(job.state()->object_numbers.next_number, 4);
}

TEST(ElementNeedsResend, OnlyChangedElementsInStoreAndUpdateMode) {
  // Outside Download 5 everything is sent and nothing recorded.
  ApplicationJob other;
  EXPECT_TRUE(ElementNeedsResend(other.state(), Rect{1, 2, 3, 4}, "A", 1, 9));
  EXPECT_EQ(other.state()->object_numbers.count, 0);

  ApplicationJob job({{"ConstParams", "Download", "5"}});
  job.Setting(kParamDownload, 5);
  DeviceState* state = job.state();
  job.Key(1, 0, 0);
  const Rect where{10, 20, 110, 70};
  EXPECT_TRUE(ElementNeedsResend(state, where, "ABC", 3, 4));
  EXPECT_EQ(GetJobValue(state, kParamCharNum), 4);
  const std::int32_t number = GetObjectNumber(state);
  EXPECT_EQ(number, 4);
  // The same data at the same place: not sent again, same number.
  EXPECT_FALSE(ElementNeedsResend(state, where, "ABC", 3, 99));
  EXPECT_EQ(GetJobValue(state, kParamCharNum), number);
  EXPECT_EQ(job.Flushed(), "");
  // Other data: the old area is erased and the element sent under its number.
  EXPECT_TRUE(ElementNeedsResend(state, where, "ABD", 3, 99));
  EXPECT_EQ(job.Flushed(), "<I 10,20 100x50 1>");
  EXPECT_EQ(GetJobValue(state, kParamCharNum), number);
  // Data too long to keep is never taken as unchanged.
  const std::string long_text(41, 'x');
  EXPECT_TRUE(ElementNeedsResend(state, where, long_text.data(), 41, 0));
  EXPECT_TRUE(ElementNeedsResend(state, where, long_text.data(), 41, 0));
  // A moved element changed: the area it left is erased, whether it moved across or down.
  EXPECT_TRUE(ElementNeedsResend(state, where, "ABD", 3, 0));
  EXPECT_FALSE(ElementNeedsResend(state, where, "ABD", 3, 0));
  std::size_t seen = job.Flushed().size();
  auto sent_since = [&job, &seen] {
    std::string all = job.Flushed();
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  };
  EXPECT_TRUE(ElementNeedsResend(state, Rect{11, 20, 111, 70}, "ABD", 3, 0));
  EXPECT_EQ(sent_since(), "<I 10,20 100x50 1>");
  EXPECT_TRUE(ElementNeedsResend(state, Rect{11, 25, 111, 75}, "ABD", 3, 0));
  EXPECT_EQ(sent_since(), "<I 11,20 100x50 1>");
  EXPECT_FALSE(ElementNeedsResend(state, Rect{11, 25, 111, 75}, "ABD", 3, 0));
  EXPECT_EQ(sent_since(), "");
}

}  // namespace
}  // namespace pella::driver
