// The job file of pellahost print: every drawing kind is read with its values, and unknown keys
// and bad values are refused with a message that names the key.
#include "host/job_file.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

TEST(ParseJobFile, ReadsEveryDrawingKind) {
  const char* text = R"({
    "document": "Shipping label",
    "paper": 2,
    "settings": { "Quantity": 2, "Darkness": -3 },
    "pages": [ { "draw": [
      { "text": "Hé", "x": 5, "y": 5.5, "font": "DejaVu Sans", "height": 4, "width": 2.5 },
      { "line": [5, 25, 95, 25], "width": 0.5 },
      { "rect": [5, 30, 40, 20], "fill": true },
      { "ellipse": [50, 30, 40, 20], "width": 0.25, "fill": false },
      { "image": "logo.png", "x": 5, "y": 60, "w": 30 },
      { "passthrough": "^XA^XZ" },
      { "command": { "code": 6097, "payload": "0A00ff" } } ] },
      {} ] })";
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error;
  EXPECT_EQ(job.document, "Shipping label");
  EXPECT_EQ(job.paper, 2);
  ASSERT_EQ(job.settings.size(), 2u);
  EXPECT_EQ(job.settings[0].first, "Quantity");
  EXPECT_EQ(job.settings[1].second, -3);
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_TRUE(job.pages[1].items.empty());
  const auto& items = job.pages[0].items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].kind, DrawKind::kText);
  EXPECT_EQ(items[0].text, "H\xC3\xA9");
  EXPECT_EQ(items[0].y, 5.5);
  EXPECT_EQ(items[0].font, "DejaVu Sans");
  EXPECT_EQ(items[0].width, 2.5);
  EXPECT_EQ(items[0].where, "pages[0].draw[0]");
  EXPECT_EQ(items[1].kind, DrawKind::kLine);
  EXPECT_EQ(items[1].shape[2], 95);
  EXPECT_EQ(items[1].width, 0.5);
  EXPECT_TRUE(items[2].fill);
  EXPECT_EQ(items[2].width, 0);
  EXPECT_EQ(items[3].kind, DrawKind::kEllipse);
  EXPECT_FALSE(items[3].fill);
  EXPECT_EQ(items[4].image, "logo.png");
  EXPECT_EQ(items[4].w, 30);
  EXPECT_EQ(items[4].h, 0);
  EXPECT_EQ(items[5].text, "^XA^XZ");
  EXPECT_EQ(items[6].code, 6097);
  EXPECT_EQ(items[6].payload, (std::vector<std::uint8_t>{0x0A, 0x00, 0xFF}));
}

TEST(ParseJobFile, ReadsBarcodeFontsWithTheirFieldsInOrder) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "pages": [], "barcode_fonts": [
      { "Name": "Label QR", "Kind": 4, "ID": 28, "Correction": "M", "Expansion": 4 },
      { "Name": "Code", "Kind": 0, "ID": 11, "Ratio": 4294967295, "Height": -1 } ] })",
                           &job, &error))
      << error;
  ASSERT_EQ(job.barcode_fonts.size(), 2u);
  EXPECT_EQ(job.barcode_fonts[0].name, "Label QR");
  EXPECT_EQ(job.barcode_fonts[0].where, "barcode_fonts[0]");
  using Fields = std::vector<std::pair<std::string, std::int64_t>>;
  // A one-character text is that character's code.
  EXPECT_EQ(job.barcode_fonts[0].fields,
            (Fields{{"Kind", 4}, {"ID", 28}, {"Correction", 'M'}, {"Expansion", 4}}));
  EXPECT_EQ(job.barcode_fonts[1].fields,
            (Fields{{"Kind", 0}, {"ID", 11}, {"Ratio", 4294967295}, {"Height", -1}}));
}

TEST(ParseJobFile, RefusesBadInputNamingTheKey) {
  struct Case {
    const char* text;
    const char* message;  // what the error must say, key path first
  };
  const Case kCases[] = {
      {R"({"pages": [], "colour": 1})", "colour: unknown key"},
      {R"({"pages": [], "paper": 0})", "paper: must lie between 1 and 1000"},
      {R"({"pages": [], "paper": "Label 4x3"})", "paper: must be a whole number"},
      {R"({"pages": [{"draw": [{"line": [0,0,1,1], "colour": 2}]}]})",
       "pages[0].draw[0].colour: unknown key"},
      {R"({"pages": [{"draw": [{"line": [0,0,1,1], "width": -1}]}]})",
       "pages[0].draw[0].width: must lie between 0 and 100"},
      {R"({"pages": [{"draw": [{"line": [0,0,1,1], "width": "thin"}]}]})",
       "pages[0].draw[0].width: must be a number"},
      {R"({"pages": [{"draw": [{"line": [0,0,1]}]}]})",
       "pages[0].draw[0].line: must be [x1, y1, x2, y2]"},
      {R"({"pages": [{"draw": [{"rect": [0,0,0,5]}]}]})",
       "pages[0].draw[0].rect[2]: must be above 0"},
      {R"({"pages": [{"draw": [{"rect": [0,0,5,5], "fill": 1}]}]})",
       "pages[0].draw[0].fill: must be true or false"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 1, "y": 1, "height": 3}]}]})",
       "pages[0].draw[0].font: missing"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 1, "y": 1, "font": "", "height": 3}]}]})",
       "pages[0].draw[0].font: must not be empty"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 1, "y": 1, "font": "F", "height": 0}]}]})",
       "pages[0].draw[0].height: must lie between"},
      {R"({"pages": [{"draw": [{"text": 5, "x": 1, "y": 1, "font": "F", "height": 2}]}]})",
       "pages[0].draw[0].text: must be a string"},
      {R"({"pages": [{"draw": [{"text": "a", "line": [0,0,1,1]}]}]})",
       "pages[0].draw[0]: has both \"text\" and \"line\""},
      {R"({"pages": [{"draw": [{"x": 1}]}]})", "pages[0].draw[0]: names no drawing"},
      {R"({"pages": [{"draw": [{"image": "a.png", "x": 1}]}]})", "pages[0].draw[0].y: missing"},
      {R"({"pages": [{"draw": [{"image": "a.png", "x": 1, "y": 2, "w": 0}]}]})",
       "pages[0].draw[0].w: must lie between"},
      {R"({"pages": [{"draw": [{"command": {"code": 70000}}]}]})",
       "pages[0].draw[0].command.code: must lie between -32768 and 32767"},
      {R"({"pages": [{"draw": [{"command": {"code": 1.5}}]}]})",
       "pages[0].draw[0].command.code: must be a whole number"},
      {R"({"pages": [{"draw": [{"command": {"payload": "00"}}]}]})",
       "pages[0].draw[0].command.code: missing"},
      {R"({"pages": [{"draw": [{"command": {"code": 1, "payload": "0g"}}]}]})",
       "pages[0].draw[0].command.payload: must be pairs of hexadecimal digits"},
      {R"({"pages": [{"draw": [{"command": {"code": 1, "payload": "abc"}}]}]})",
       "pages[0].draw[0].command.payload: must be pairs"},
      {R"({"pages": [{"draw": [{"command": {"code": 1, "data": "00"}}]}]})",
       "pages[0].draw[0].command.data: unknown key"},
      {R"({"pages": [{"draw": [{"passthrough": 7}]}]})",
       "pages[0].draw[0].passthrough: must be a string"},
      {R"({"pages": [{"draw": {}}]})", "pages[0].draw: must be an array"},
      {R"({"pages": [{"draw": []}, {"drawings": []}]})", "pages[1].drawings: unknown key"},
      {R"({"pages": [7]})", "pages[0]: must be an object"},
      {R"({"pages": {}})", "pages: must be an array"},
      {R"({"document": "x"})", "pages: missing"},
      {R"({"pages": [], "settings": {"Quantity": "2"}})",
       "settings.Quantity: must be a whole number"},
      {R"({"pages": [], "settings": {"Quantity": 3000000000}})",
       "settings.Quantity: must lie between"},
      {R"({"pages": [], "settings": []})", "settings: must be an object"},
      {R"({"pages": [], "document": 5})", "document: must be a string"},
      {R"({"pages": [{"draw": [{"line": [0,0,1e9,1]}]}]})",
       "pages[0].draw[0].line[2]: must lie between"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 0, "y": 0, "font": "f", "height": 4,
                                 "width": -1}]}]})",
       "pages[0].draw[0].width: must lie between"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 0, "y": 0, "font": "f", "height": 4,
                                 "rotation": 45}]}]})",
       "pages[0].draw[0].rotation: must be 0, 90, 180 or 270"},
      {R"({"pages": [{"draw": [{"text": "a", "x": 0, "y": 0, "font": "f", "height": 4,
                                 "rotation": 90.5}]}]})",
       "pages[0].draw[0].rotation: must be 0, 90, 180 or 270"},
      {R"({"pages": [{"draw": [{"invert": [0,0,0,5]}]}]})",
       "pages[0].draw[0].invert[2]: must be above 0"},
      {R"({"pages": [{"draw": [{"invert": [0,0,5,5], "fill": true}]}]})",
       "pages[0].draw[0].fill: unknown key"},
      {R"({"pages": [], "barcode_fonts": {}})", "barcode_fonts: must be an array"},
      {R"({"pages": [], "barcode_fonts": [{"Kind": 4, "ID": 28}]})",
       "barcode_fonts[0].Name: missing"},
      {R"({"pages": [], "barcode_fonts": [{"Name": "Q", "ID": 28}]})",
       "barcode_fonts[0].Kind: missing"},
      {R"({"pages": [], "barcode_fonts": [{"Name": "Q", "Kind": 4, "ID": 28, "Colour": 1}]})",
       "barcode_fonts[0].Colour: unknown key"},
      {R"({"pages": [], "barcode_fonts": [{"Name": "Q", "Kind": 4, "ID": 28, "Mask": "07"}]})",
       "barcode_fonts[0].Mask: must be a number or one character"},
      {R"({"pages": [], "barcode_fonts": [{"Name": "Q", "Kind": 4, "ID": 2.5}]})",
       "barcode_fonts[0].ID: must be a whole number"},
      {R"({"pages": [], "barcode_fonts": [{"Name": "A name longer than thirty-eight characters",
                                            "Kind": 4, "ID": 28}]})",
       "barcode_fonts[0].Name: is longer than 38 characters"},
      {R"([1, 2])", "job file: must be a JSON object"},
      {R"({"pages": [)", "job file: is not valid JSON"},
      {"", "job file: is not valid JSON"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    JobFile job;
    std::string error;
    EXPECT_FALSE(ParseJobFile(c.text, &job, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

TEST(ParseJobFile, AcceptsWhatLiesJustInsideTheRules) {
  const char* const kCases[] = {
      // A line may end above and left of the page: only a box's size must be positive.
      R"({"pages": [{"draw": [{"line": [10, 10, -5, -5]}]}]})",
      // Brackets inside a string, after an escaped quote, are text and do not nest.
      R"({"pages": [{"draw": [{"passthrough": "a\")"
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
      R"("}]}]})",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    JobFile job;
    std::string error;
    EXPECT_TRUE(ParseJobFile(text, &job, &error)) << error;
  }
}

TEST(ParseJobFile, RefusesDeepNestingAndLongValuesBeforeTheyCost) {
  JobFile job;
  std::string error;
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(ParseJobFile(deep, &job, &error));
  EXPECT_NE(error.find("nests too deeply"), std::string::npos);
  std::string long_text =
      R"({"pages": [{"draw": [{"passthrough": ")" + std::string(70000, 'A') + R"("}]}]})";
  EXPECT_FALSE(ParseJobFile(long_text, &job, &error));
  EXPECT_EQ(error.rfind("pages[0].draw[0].passthrough: is longer than 65535 bytes", 0), 0u)
      << error;
  std::string many = R"({"pages": [{"draw": [{"text": ")" + std::string(kMaxTextLength + 1, 'x') +
                     R"(", "x": 0, "y": 0, "font": "F", "height": 2}]}]})";
  EXPECT_FALSE(ParseJobFile(many, &job, &error));
  EXPECT_NE(error.find("characters"), std::string::npos) << error;
}

TEST(ReadJobFile, MissingFileNamesIt) {
  pella::test::TempDir dir;
  JobFile job;
  std::string error;
  EXPECT_FALSE(ReadJobFile(dir.path() + "/none.json", &job, &error));
  EXPECT_NE(error.find("none.json"), std::string::npos);
  std::string path = dir.Write("job.json", R"({"pages": [{}]})");
  ASSERT_TRUE(ReadJobFile(path, &job, &error)) << error;
  EXPECT_EQ(job.pages.size(), 1u);
}

}  // namespace
}  // namespace pella::host

namespace pella::host {
namespace {

TEST(ParseJobFile, ReadsAnApplicationJobWithVariablesAndStoredItems) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "recall_form": "SHIP",
      "pages": [ { "variables": [ { "id": 3, "name": "ITEM", "value": "Bolts" },
                                  { "id": 4, "name": "COUNT", "kind": 316, "value": "001" } ],
                   "draw": [ { "text": "ITEM", "x": 1, "y": 2, "font": "F", "height": 3,
                               "stored": true, "variable": 3 },
                             { "line": [0, 0, 5, 0], "stored": true } ] } ] })",
                           &job, &error))
      << error;
  EXPECT_TRUE(job.application);
  EXPECT_EQ(job.recall_form, "SHIP");
  ASSERT_EQ(job.pages.size(), 1u);
  ASSERT_EQ(job.pages[0].variables.size(), 2u);
  EXPECT_EQ(job.pages[0].variables[0].kind, 310) << "a prompted variable unless told";
  EXPECT_EQ(job.pages[0].variables[1].kind, 316);
  EXPECT_EQ(job.pages[0].variables[1].value, "001");
  EXPECT_TRUE(job.pages[0].items[0].stored);
  EXPECT_EQ(job.pages[0].items[0].variable, 3);
  EXPECT_TRUE(job.pages[0].items[1].stored);
  EXPECT_EQ(job.pages[0].items[1].variable, 0);
}

TEST(ParseJobFile, ReadsCountersAndDateTimeFields) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "pages": [ { "variables": [
      { "id": 1, "name": "SERIAL", "counter": { "start": 7, "step": -3, "width": 4, "count": 2 } },
      { "id": 2, "name": "DAY", "date": "DD/MM/YY" },
      { "id": 3, "name": "CLOCK", "time": "HH:MM" } ] } ] })",
                           &job, &error))
      << error;
  const std::vector<JobVariable>& v = job.pages[0].variables;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].kind, 316);
  EXPECT_EQ(v[0].value, "0007") << "the start as wide as the counter";
  EXPECT_EQ(v[0].step, -3);
  EXPECT_EQ(v[0].count, 2);
  EXPECT_EQ(v[1].kind, 317);
  EXPECT_EQ(v[1].format, 6);
  EXPECT_EQ(v[1].value, "DD/MM/YY");
  EXPECT_EQ(v[2].kind, 317);
  EXPECT_EQ(v[2].format, 7);
  EXPECT_EQ(v[2].value, "HH:MM");
}

TEST(ParseJobFile, RefusesApplicationKeysOutsideTheirPlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case kCases[] = {
      {R"({"pages": [{"variables": []}]})", "pages[0].variables: needs \"application\": true"},
      {R"({"pages": [{"draw": [{"line": [0,0,1,1], "stored": true}]}]})",
       "pages[0].draw[0]: stored or variable items need"},
      {R"({"recall_form": "X", "pages": []})", "recall_form: needs \"application\": true"},
      {R"({"application": true, "recall_form": "A\"B", "pages": []})",
       "recall_form: may hold only letters, digits, _ and -"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "A", "value": "v"}],
            "draw": [{"text": "X", "x": 1, "y": 1, "font": "F", "height": 3, "variable": 7}]}]})",
       "pages[0].draw[0].variable: names no variable declared on its page"},
      // A name a printer would cut or refuse: one byte over EPL's longest.
      {R"({"application": true, "recall_form": "FORM_NINE", "pages": []})",
       "recall_form: is longer than 8 bytes"},
      {R"({"application": true, "pages": [{"variables": [{"id": 0, "name": "A", "value": ""}]}]})",
       "pages[0].variables[0].id: must lie between 1 and 32767"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "A", "value": "",
                                                          "kind": 311}]}]})",
       "pages[0].variables[0].kind: must be 310, 316, 317, 318 or 321"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "", "value": ""}]}]})",
       "pages[0].variables[0].name: must not be empty"},
      {R"({"application": true, "pages": [{"variables": [
           {"id": 1, "name": "A", "value": ""}, {"id": 1, "name": "B", "value": ""}]}]})",
       "pages[0].variables[1].id: is given twice on the page"},
      {R"({"application": true, "pages": [{"variables": [
           {"id": 1, "name": "A name of thirty-two characters!", "value": ""}]}]})",
       "pages[0].variables[0].name: is longer than 31 bytes"},
      {R"({"application": true, "pages": [{"draw": [{"invert": [0,0,1,1], "stored": true}]}]})",
       "pages[0].draw[0].stored: unknown key"},
      // Counters: every number bounded, the start within the counter's digits.
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 1, "width": 3, "reset": 0}}]}]})",
       "pages[0].variables[0].counter.reset: unknown key"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "width": 3}}]}]})",
       "pages[0].variables[0].counter.step: missing"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1000, "step": 1, "width": 3}}]}]})",
       "pages[0].variables[0].counter.start: must lie between 0 and 999"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 1, "width": 13}}]}]})",
       "pages[0].variables[0].counter.width: must lie between 1 and 12"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 0, "width": 3}}]}]})",
       "pages[0].variables[0].counter.step: must not be 0"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 40000, "width": 3}}]}]})",
       "pages[0].variables[0].counter.step: must lie between -32767 and 32767"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 1, "width": 3, "count": -1}}]}]})",
       "pages[0].variables[0].counter.count: must lie between 0 and 32767"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "N",
           "counter": {"start": 1, "step": 1, "width": 3}, "value": "001"}]}]})",
       "pages[0].variables[0].value: cannot go with \"counter\""},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "D",
           "date": "DD/MM/YY", "time": "HH:MM"}]}]})",
       "pages[0].variables[0].time: cannot go with \"date\""},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "D", "date": ""}]}]})",
       "pages[0].variables[0].date: must not be empty"},
      {R"({"application": true, "pages": [{"variables": [{"id": 1, "name": "D",
           "time": "A picture name, thirty-two bytes"}]}]})",
       "pages[0].variables[0].time: is longer than 31 bytes"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    JobFile job;
    std::string error;
    EXPECT_FALSE(ParseJobFile(c.text, &job, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace pella::host
