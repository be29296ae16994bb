// The job file's label-application items: each becomes the records the application sends, laid
// out field by field as the driver reads them, and bad values are refused by name.
#include "host/job_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pella::host {
namespace {

int Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}
std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

std::vector<DrawItem> Items(const std::string& draw) {
  JobFile job;
  std::string error;
  EXPECT_TRUE(ParseJobFile(R"({"pages": [{"draw": [)" + draw + "]}]}", &job, &error)) << error;
  return job.pages.empty() ? std::vector<DrawItem>{} : job.pages[0].items;
}

std::vector<int> Codes(const std::vector<DrawItem>& items) {
  std::vector<int> codes;
  for (const DrawItem& item : items) {
    EXPECT_EQ(item.kind, DrawKind::kCommand);
    EXPECT_EQ(Word(item.payload, 0), static_cast<int>(item.payload.size())) << item.code;
    codes.push_back(item.code);
  }
  return codes;
}

TEST(JobRecords, FontDownloadSendsEveryCodeInEachPass) {
  const std::vector<DrawItem> items = Items(R"({"font_download": {"slot": 1, "number": 3,
      "name": "Shop", "width": 8, "height": 10, "first": 65, "last": 66,
      "glyphs": {"A": ["1800", "2400", "7E00"]}}})");
  EXPECT_EQ(Codes(items), (std::vector<int>{6104, 6105, 6106, 6106, 6105, 6106, 6106, 6105}));
  const std::vector<std::uint8_t>& header = items.at(0).payload;
  EXPECT_EQ(header.size(), 53u);
  EXPECT_EQ(Word(header, 2), 1);
  EXPECT_EQ(Text(header, 4, 5), std::string("Shop\0", 5));
  EXPECT_EQ(Word(header, 37), 8);
  EXPECT_EQ(Word(header, 39), 10);
  EXPECT_EQ(Word(header, 41), 3);
  // A: its three rows of two bytes; B, which has no glyph: one blank row.
  const std::vector<std::uint8_t>& a = items.at(2).payload;
  EXPECT_EQ(a.at(6), 'A');
  EXPECT_EQ(Word(a, 13), 16);  // width in dots
  EXPECT_EQ(Word(a, 15), 3);   // rows
  EXPECT_EQ(Word(a, 17), 2);   // bytes per row
  EXPECT_EQ(Word(a, 29), 6);   // bitmap bytes
  EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 31, a.end()),
            (std::vector<std::uint8_t>{0x18, 0, 0x24, 0, 0x7E, 0}));
  const std::vector<std::uint8_t>& b = items.at(3).payload;
  EXPECT_EQ(b.at(6), 'B');
  EXPECT_EQ(Word(b, 15), 1);
  EXPECT_EQ(Word(b, 29), 1);
  EXPECT_EQ(b.size(), 32u);
  EXPECT_EQ(items.at(5).payload, a);  // the data pass sends the same records

  // Two rounds repeat both passes before the last step.
  EXPECT_EQ(Codes(Items(R"({"font_download": {"number": 1, "name": "S", "width": 8,
      "height": 8, "first": 65, "last": 65, "rounds": 2}})")),
            (std::vector<int>{6104, 6105, 6106, 6105, 6106, 6105, 6106, 6105, 6106, 6105}));
}

TEST(JobRecords, DrawingsComeWithTheirDescriptor) {
  const std::vector<DrawItem> items = Items(R"(
      {"device_text": "CARD 42", "font": "ZPL Font 0", "height": -60, "box": [60, 70, 700, 130],
       "rotation": 1},
      {"bitmap": ["00FF", "FF00"], "width": 12, "x": 96, "y": 400},
      {"card_graphic": ["0F"], "width": 4, "slot": 2, "id": 5},
      {"recall_graphic": 5, "x": 10, "y": 20})");
  EXPECT_EQ(Codes(items), (std::vector<int>{6095, 6115, 6095, 6116, 6109, 6095, 6114}));
  const std::vector<std::uint8_t>& text_place = items.at(0).payload;
  EXPECT_EQ(Word(text_place, 4), 1);  // the element id: its item's place on the page
  EXPECT_EQ(Word(text_place, 8), 60);
  EXPECT_EQ(Word(text_place, 10), 70);
  EXPECT_EQ(Word(text_place, 12), 700);
  EXPECT_EQ(Word(text_place, 14), 130);
  EXPECT_EQ(Word(text_place, 16), 301);  // the element kind: text the printer draws
  const std::vector<std::uint8_t>& text = items.at(1).payload;
  EXPECT_EQ(Text(text, 2, 11), std::string("ZPL Font 0\0", 11));
  EXPECT_EQ(Word(text, 36), -60);
  EXPECT_EQ(Word(text, 40), 1);
  EXPECT_EQ(Word(text, 44), 7);
  EXPECT_EQ(Text(text, 46, 7), "CARD 42");

  EXPECT_EQ(Word(items.at(2).payload, 4), 2);
  EXPECT_EQ(Word(items.at(2).payload, 12), 96 + 12);
  EXPECT_EQ(Word(items.at(2).payload, 14), 400 + 2);
  EXPECT_EQ(Word(items.at(2).payload, 16), 303);  // a graphic
  const std::vector<std::uint8_t>& bitmap = items.at(3).payload;
  EXPECT_EQ(Word(bitmap, 2), 12);
  EXPECT_EQ(Word(bitmap, 4), 2);
  EXPECT_EQ(Word(bitmap, 6), 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bitmap.begin() + 14, bitmap.end()),
            (std::vector<std::uint8_t>{0x00, 0xFF, 0xFF, 0x00}));

  const std::vector<std::uint8_t>& card = items.at(4).payload;
  EXPECT_EQ(card.size(), 281u);
  EXPECT_EQ(Word(card, 2), 2);
  EXPECT_EQ(Word(card, 260), 4);
  EXPECT_EQ(Word(card, 262), 1);
  EXPECT_EQ(Word(card, 264), 1);
  EXPECT_EQ(Word(card, 266), 5);
  EXPECT_EQ(card.at(280), 0x0F);

  EXPECT_EQ(Word(items.at(5).payload, 8), 10);
  EXPECT_EQ(Word(items.at(5).payload, 10), 20);
  EXPECT_EQ(Word(items.at(5).payload, 16), 302);  // a recalled graphic
  const std::vector<std::uint8_t>& recall = items.at(6).payload;
  EXPECT_EQ(Word(recall, 2), 0);
  EXPECT_EQ(Word(recall, 4), 5);
  EXPECT_EQ(Word(recall, 12), 1);
  EXPECT_EQ(Word(recall, 14), 1);
  EXPECT_EQ(items.at(6).where, "pages[0].draw[3]");
}

TEST(JobRecords, BadValuesAreRefusedByName) {
  struct Case {
    const char* draw;
    const char* error;
  };
  const Case cases[] = {
      {R"({"recall_graphic": 5, "slot": 4, "x": 0, "y": 0})",
       "pages[0].draw[0].slot: must lie between 0 and 3"},
      {R"({"recall_graphic": 5, "x": 0, "y": 0, "z": 1})", "pages[0].draw[0].z: unknown key"},
      {R"({"recall_graphic": 5, "x": 32767, "y": 0})",
       "pages[0].draw[0].x: must lie between 0 and 32766"},
      {R"({"bitmap": ["FF"], "width": 8, "x": 32760, "y": 0})",
       "pages[0].draw[0].bitmap: reaches past dot 32767"},
      {R"({"bitmap": ["FF", "FF"], "width": 8, "x": 0, "y": 32766})",
       "pages[0].draw[0].bitmap: reaches past dot 32767"},
      {R"({"bitmap": ["FF"], "width": 9, "x": 0, "y": 0})",
       "pages[0].draw[0].bitmap[0]: is narrower than the width"},
      {R"({"bitmap": ["FF", "FFFF"], "width": 8, "x": 0, "y": 0})",
       "pages[0].draw[0].bitmap[1]: is not as long as the first row"},
      {R"({"card_graphic": ["F"], "width": 4, "id": 1})",
       "pages[0].draw[0].card_graphic[0]: must be a row of hexadecimal digit pairs"},
      {R"({"device_text": "A", "font": "F", "height": 10, "box": [0, 0, 10]})",
       "pages[0].draw[0].box: must be [left, top, right, bottom]"},
      {R"({"font_download": {"number": 1, "name": "S", "width": 8, "height": 8,
          "glyphs": {"AB": ["FF"]}}})",
       "pages[0].draw[0].font_download.glyphs.AB: must be one character from first to last"},
      {R"({"bitmap": ["FF"], "width": 8, "x": 0, "y": 0, "recall_graphic": 1})",
       "pages[0].draw[0]: has both \"bitmap\" and \"recall_graphic\""},
  };
  for (const Case& c : cases) {
    JobFile job;
    std::string error;
    EXPECT_FALSE(
        ParseJobFile(std::string(R"({"pages": [{"draw": [)") + c.draw + "]}]}", &job, &error))
        << c.draw;
    EXPECT_EQ(error, c.error) << c.draw;
  }
}

}  // namespace
}  // namespace pella::host
