// Barcode items of a job file: the symbology by name, the fields read, and the descriptor and
// barcode records they become, compared with records laid out here byte by byte.
#include "host/job_barcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/application_pages.h"
#include "host/job_file.h"

namespace pella::host {
namespace {

// Little-endian record bytes from (offset, value, width) fields.
struct Field {
  std::size_t at;
  int value;
  int width;  // 1 or 2 bytes
};
std::vector<std::uint8_t> Record(std::size_t size, std::initializer_list<Field> fields,
                                 const std::string& data = "") {
  std::vector<std::uint8_t> bytes(size, 0);
  for (const Field& f : fields) {
    bytes[f.at] = static_cast<std::uint8_t>(f.value & 0xFF);
    if (f.width == 2) bytes[f.at + 1] = static_cast<std::uint8_t>((f.value >> 8) & 0xFF);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// The one item of a one-page application job.
DrawItem ParseItem(const std::string& item) {
  JobFile job;
  std::string error;
  EXPECT_TRUE(
      ParseJobFile(R"({"application": true, "pages": [{"draw": [)" + item + "]}]}", &job, &error))
      << error;
  return job.pages.empty() || job.pages[0].items.empty() ? DrawItem{} : job.pages[0].items[0];
}

TEST(JobBarcode, SymbologyNamesAsAPersonWritesThem) {
  const struct {
    const char* name;
    int id;
  } kCases[] = {
      {"Code 128", 11},    {"code128", 11}, {"EAN-13", 1},     {"ean13", 1},    {"UPC-A", 3},
      {"Data Matrix", 24}, {"QR", 28},      {"Micro PDF", 48}, {"Code 12", -1}, {"", -1},
      {"  ", -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(BarcodeIdOfName(c.name), c.id) << c.name;
}

TEST(JobBarcode, ElementDescriptorPlacesTheBarcode) {
  const std::int32_t rect[4] = {40, 48, 400, 168};
  EXPECT_EQ(DescriptorPayload(kBarcodeElementKind, 7, 0, rect), Record(56, {{0, 56, 2},
                                                                       {2, 1, 2},
                                                                       {4, 7, 2},
                                                                       {8, 40, 2},
                                                                       {10, 48, 2},
                                                                       {12, 400, 2},
                                                                       {14, 168, 2},
                                                                       {16, 302, 2}}));
}

TEST(JobBarcode, RecordsOfEachKind) {
  const DotRect rect{40, 48, 400, 168};  // 360 x 120 dots
  const struct {
    const char* what;
    const char* item;
    std::vector<std::uint8_t> record;
  } kCases[] = {
      {"linear with defaults: bars as tall as the rectangle, data as text",
       R"({"barcode": "Code 128", "data": "AB1", "x": 5, "y": 6, "w": 45, "h": 15})",
       Record(29,
              {{0, 30, 2},
               {2, 11, 2},
               {4, 120, 2},
               {6, 1, 1},
               {7, 3, 1},
               {8, 1, 1},
               {9, 3, 1},
               {10, 2, 1},
               {13, 1, 2},
               {23, 1, 2},
               {27, 3, 2}},
              "AB1")},
      {"linear turned: bars across the rectangle's width; every field given",
       R"({"barcode": "CODE39", "data": "X", "x": 5, "y": 6, "w": 45, "h": 15, "rotation": 270,
           "module": 3, "ratio": [2, 5], "readable": "above"})",
       Record(29,
              {{0, 30, 2},
               {2, 6, 2},
               {4, 360, 2},
               {6, 2, 1},
               {7, 5, 1},
               {8, 2, 1},
               {9, 5, 1},
               {10, 3, 1},
               {11, 3, 1},
               {12, 2, 1},
               {13, 1, 2},
               {23, 1, 2},
               {27, 1, 2}},
              "X")},
      {"QR",
       R"({"barcode": "QR", "data": "HI", "x": 5, "y": 6, "w": 30, "h": 30, "correction": "H",
           "model": 1, "rotation": 90})",
       Record(16,
              {{0, 17, 2},
               {2, 28, 2},
               {4, 4, 2},
               {6, 1, 2},
               {8, 1, 2},
               {10, 'H', 2},
               {12, '0', 2},
               {14, 2, 2}},
              "HI")},
      {"Data Matrix: square modules, ECC 200",
       R"({"barcode": "Data Matrix", "data": "DM", "x": 5, "y": 6, "w": 30, "h": 30, "module": 6,
           "columns": 16, "rows": 16})",
       Record(28,
              {{0, 29, 2},
               {2, 24, 2},
               {4, 6, 2},
               {6, 6, 2},
               {8, 16, 2},
               {10, 16, 2},
               {16, 200, 2},
               {26, 2, 2}},
              "DM")},
      {"PDF417: rows three modules high",
       R"({"barcode": "PDF417", "data": "P", "x": 5, "y": 6, "w": 30, "h": 30, "security": 5,
           "columns": 4})",
       Record(84, {{0, 85, 2}, {2, 22, 2}, {4, 2, 2}, {6, 6, 2}, {8, 5, 2}, {10, 4, 2}, {82, 1, 2}},
              "P")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildBarcodeRecord(ParseItem(c.item), rect), c.record);
  }
}

TEST(JobBarcode, BadItemsAreRefusedNamingTheKey) {
  const std::string place = R"("x": 1, "y": 1, "w": 20, "h": 10)";
  const struct {
    std::string text;
    const char* message;
  } kCases[] = {
      {R"({"pages": [{"draw": [{"barcode": "QR", "data": "A", )" + place + "}]}]}",
       "pages[0].draw[0]: a barcode item needs a label-application job"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "Code 12", "data": "A", )" + place +
           "}]}]}",
       "pages[0].draw[0].barcode: names no symbology: 'Code 12'"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "MaxiCode", "data": "A", )" +
           place + "}]}]}",
       "is not offered as a barcode item"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "QR", "data": "", )" + place +
           "}]}]}",
       "pages[0].draw[0].data: must not be empty"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "QR", "data": "A", "x": 1}]}]})",
       "pages[0].draw[0].y: missing"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "QR", "data": "A", "rotation": 45, )" +
           place + "}]}]}",
       "pages[0].draw[0].rotation: must be 0, 90, 180 or 270"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "QR", "data": "A", "correction": "X", )" +
           place + "}]}]}",
       "pages[0].draw[0].correction: must be L, M, Q or H"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "EAN13", "data": "1", "ratio": [3, 1], )" +
           place + "}]}]}",
       "pages[0].draw[0].ratio: must not have its wide bar narrower"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "EAN13", "data": "1", "readable": "left", )" +
           place + "}]}]}",
       "pages[0].draw[0].readable: must be none, below or above"},
      {R"({"application": true, "pages": [{"draw": [{"barcode": "EAN13", "data": "1", "module": 0, )" +
           place + "}]}]}",
       "pages[0].draw[0].module: must lie between 1 and 100"},
      {R"({"application": 1, "pages": []})", "application: must be true or false"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    JobFile job;
    std::string error;
    EXPECT_FALSE(ParseJobFile(c.text, &job, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pella::host
