// The label application as the host plays it: against a scripted driver whose page machine
// offers given wanted lists step by step, the player announces and then gives the variables,
// draws the stored items only where the driver wants stored elements and the others where it
// wants this label's, and reports a page that never ends.
#include "host/application_pages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/job_file.h"

namespace pella::host {
namespace {

using Entries = std::vector<std::pair<int, int>>;

// A driver whose page machine walks through `states` (the wanted list of each) and ends after
// the last; every record it receives is logged in words.
struct ScriptedDriver {
  std::vector<Entries> states;
  std::size_t at = 0;
  bool started = false;
  std::vector<std::string> log;

  ApplicationHost Host() {
    ApplicationHost host;
    host.send = [this](std::int32_t code, const std::vector<std::uint8_t>& payload,
                       std::int32_t* result, std::vector<std::uint8_t>* answer) {
      *result = 1;
      if (code == 6094 && payload.empty()) {
        at = started ? at + 1 : 0;
        started = true;
        *result = at < states.size() ? static_cast<std::int32_t>(states[at].size()) : 0;
        return true;
      }
      if (code == 6094) {
        const Entries& entries = states.at(at);
        answer->assign(payload.size(), 0);
        for (std::size_t i = 0; i < entries.size(); ++i) {
          (*answer)[3 * i] = static_cast<std::uint8_t>(entries[i].first & 0xFF);
          (*answer)[3 * i + 1] = static_cast<std::uint8_t>(entries[i].first >> 8);
          (*answer)[3 * i + 2] = static_cast<std::uint8_t>(entries[i].second);
        }
        *result = static_cast<std::int32_t>(entries.size());
        return true;
      }
      std::string words = std::to_string(code);
      if (code == 6121) words += payload.empty() ? " announce" : " store";
      if (code == 6095)
        words += " kind " + std::to_string(payload[16] | payload[17] << 8) + " element " +
                 std::to_string(payload[4] | payload[5] << 8);
      if (code == 6144) words += " " + std::string(payload.begin() + 12, payload.end());
      if (code == 6143) words += " " + std::string(reinterpret_cast<const char*>(&payload[6]));
      log.push_back(words + " in state " + std::to_string(at));
      return true;
    };
    host.draw = [this](const DrawItem& item, std::string*) {
      const std::string what =
          item.kind == DrawKind::kCommand ? "record " + std::to_string(item.code) : item.text;
      log.push_back("draw " + what + " in state " + std::to_string(at));
      return true;
    };
    host.bounds = [](const DrawItem&, std::int32_t rect[4]) {
      rect[0] = rect[1] = 0;
      rect[2] = rect[3] = 10;
    };
    host.pen_dots = [](double) { return 2; };
    return host;
  }
};

JobFile StoredJob() {
  JobFile job;
  std::string error;
  EXPECT_TRUE(ParseJobFile(R"({ "application": true, "pages": [
      { "variables": [ { "id": 1, "name": "ITEM", "value": "Bolts" } ],
        "draw": [ { "text": "FIXED", "x": 1, "y": 1, "font": "F", "height": 3, "stored": true },
                  { "text": "ITEM", "x": 1, "y": 5, "font": "F", "height": 3, "stored": true,
                    "variable": 1 },
                  { "line": [0, 9, 5, 9], "stored": true },
                  { "text": "OWN", "x": 1, "y": 9, "font": "F", "height": 3 } ] } ] })",
                           &job, &error))
      << error;
  return job;
}

TEST(ApplicationPages, StoredPageWalk) {
  ScriptedDriver driver;
  driver.states = {
      {{310, 1}},                                // 0: variables announced
      {{310, 1}},                                // 1: variables given
      {{303, 2}, {307, 2}},                      // 2: stored graphics
      {{302, 2}, {305, 2}, {301, 2}},            // 3: stored elements
      {{303, 1}, {307, 1}},                      // 4: this label's graphics
      {{302, 1}, {305, 1}, {301, 1}, {306, 3}},  // 5: this label's elements
  };
  std::string error;
  ASSERT_TRUE(PlayApplicationPage(driver.Host(), StoredJob(), 0, &error)) << error;
  const std::vector<std::string> expected = {
      "6121 announce in state 0",
      "6121 store in state 1",
      "6144 Bolts in state 1",
      "6095 kind 302 element 1000 in state 3",
      "draw FIXED in state 3",
      "6095 kind 302 element 1 in state 3",
      "draw ITEM in state 3",
      "6095 kind 305 element 1002 in state 3",
      "6095 kind 302 element 1003 in state 5",
      "draw OWN in state 5",
  };
  EXPECT_EQ(driver.log, expected);
}

// A label whose fixed part is already in the printer: the stored items are not drawn again.
TEST(ApplicationPages, StoredItemsWaitForAStoringState) {
  ScriptedDriver driver;
  driver.states = {{{310, 1}}, {{310, 1}}, {{303, 1}}, {{302, 1}, {305, 1}}};
  std::string error;
  ASSERT_TRUE(PlayApplicationPage(driver.Host(), StoredJob(), 0, &error)) << error;
  EXPECT_EQ(driver.log.back(), "draw OWN in state 3");
  EXPECT_EQ(driver.log.size(), 5u);
}

// A page's records go in, in the page's order, once the driver draws this label's elements (its
// format open on the printer): not while it begins the page, takes graphics or stores elements.
TEST(ApplicationPages, RecordsGoInWhereThisLabelsElementsAreDrawn) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "pages": [ { "draw": [
      { "bitmap": ["00FF"], "width": 16, "x": 4, "y": 8 },
      { "text": "OWN", "x": 1, "y": 9, "font": "F", "height": 3 },
      { "command": { "code": 6128, "payload": "0800310100000000" } } ] } ] })",
                           &job, &error))
      << error;
  struct Case {
    const char* what;
    std::vector<Entries> states;
    int records_state;  // -1: the page ends without a state for them
  };
  const Case cases[] = {
      {"plain page", {{{303, 3}, {307, 3}}, {{302, 3}, {301, 3}}}, 1},
      {"stored page",
       {{{303, 2}}, {{302, 2}, {301, 2}}, {{303, 1}}, {{302, 1}, {301, 1}, {306, 3}}},
       3},
      {"no elements of this label", {{{303, 3}}, {{302, 2}}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDriver driver;
    driver.states = c.states;
    error.clear();
    const bool played = PlayApplicationPage(driver.Host(), job, 0, &error);
    if (c.records_state < 0) {
      EXPECT_FALSE(played);
      EXPECT_NE(error.find("page 1: the driver wanted no elements of this label"),
                std::string::npos)
          << error;
      continue;
    }
    ASSERT_TRUE(played) << error;
    const std::string in = " in state " + std::to_string(c.records_state);
    const std::vector<std::string> expected = {
        "draw record 6095" + in, "draw record 6116" + in, "draw record 6128" + in,
        "6095 kind 302 element 1002" + in, "draw OWN" + in};
    EXPECT_EQ(driver.log, expected);
  }
}

TEST(ApplicationPages, FormToPrintIntoGoesFirst) {
  JobFile job = StoredJob();
  job.recall_form = "SHIP";
  ScriptedDriver driver;
  driver.states = {{{310, 1}}};
  std::string error;
  ASSERT_TRUE(PlayApplicationPage(driver.Host(), job, 0, &error)) << error;
  EXPECT_EQ(driver.log.front(), "6143 SHIP in state 0");
}

// Printed into a stored form, the driver asks for texts and boxes as 301 and barcodes as 304:
// every item of the page is drawn under those kinds (a line by its own descriptor), the items
// marked stored too, as the form is the part the printer keeps.
TEST(ApplicationPages, FormJobDrawsEveryItemUnderTheFormsKinds) {
  JobFile job = StoredJob();
  job.recall_form = "SHIP";
  ScriptedDriver driver;
  driver.states = {{{310, 1}}, {{310, 1}}, {{304, 1}, {301, 1}}};
  std::string error;
  ASSERT_TRUE(PlayApplicationPage(driver.Host(), job, 0, &error)) << error;
  const std::string in = " in state 2";
  const std::vector<std::string> expected = {
      "6143 SHIP in state 0",       "6121 announce in state 0",
      "6121 store in state 1",      "6144 Bolts in state 1",
      "6095 kind 301 element 1000" + in, "draw FIXED" + in,
      "6095 kind 301 element 1" + in,    "draw ITEM" + in,
      "6095 kind 305 element 1002" + in, "6095 kind 301 element 1003" + in,
      "draw OWN" + in};
  EXPECT_EQ(driver.log, expected);
}

TEST(ApplicationPages, APageThatNeverEndsIsReported) {
  ScriptedDriver driver;
  driver.states.assign(500, {{303, 1}});
  std::string error;
  EXPECT_FALSE(PlayApplicationPage(driver.Host(), StoredJob(), 0, &error));
  EXPECT_EQ(error, "page 1: the driver's page did not end");
}

TEST(ApplicationPages, ItemsThePageCannotDrawAreNamed) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true,
      "pages": [ { "draw": [ { "ellipse": [0, 0, 5, 5] } ] } ] })",
                           &job, &error));
  ScriptedDriver driver;
  driver.states = {{{302, 3}}};
  EXPECT_FALSE(PlayApplicationPage(driver.Host(), job, 0, &error));
  EXPECT_EQ(error, "pages[0].draw[0]: cannot be drawn on an application page");
}

// A rect is described, then its frame given in pen dots when the driver takes the element.
TEST(ApplicationPages, RectSendsItsFrameAfterItsDescriptor) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true,
      "pages": [ { "draw": [ { "rect": [1, 1, 5, 5], "width": 0.5 } ] } ] })",
                           &job, &error));
  ScriptedDriver driver;
  driver.states = {{{301, 1}}};
  ApplicationHost host = driver.Host();
  std::vector<std::uint8_t> frame;
  const auto send = host.send;
  host.send = [&](std::int32_t code, const std::vector<std::uint8_t>& payload, std::int32_t* result,
                  std::vector<std::uint8_t>* answer) {
    if (code == 6096) frame = payload;
    return send(code, payload, result, answer);
  };
  host.pen_dots = [](double millimetres) { return millimetres == 0.5 ? 3 : 0; };
  ASSERT_TRUE(PlayApplicationPage(host, job, 0, &error)) << error;
  const std::vector<std::string> expected = {"6095 kind 301 element 1000 in state 0",
                                             "6096 in state 0"};
  EXPECT_EQ(driver.log, expected);
  std::vector<std::uint8_t> want(16, 0);
  want[0] = 16;
  want[2] = want[4] = 3;
  EXPECT_EQ(frame, want);
}

// A place past the 16-bit words of the descriptor is refused, not sent wrapped round.
TEST(ApplicationPages, APlaceBeyondARecordsWordsIsRefused) {
  ScriptedDriver driver;
  driver.states = {{{310, 1}}, {{310, 1}}, {{302, 1}, {305, 1}}};
  ApplicationHost host = driver.Host();
  host.bounds = [](const DrawItem&, std::int32_t rect[4]) {
    rect[0] = rect[1] = 0;
    rect[2] = 40000;
    rect[3] = 10;
  };
  std::string error;
  EXPECT_FALSE(PlayApplicationPage(host, StoredJob(), 0, &error));
  EXPECT_EQ(error, "pages[0].draw[3]: lies outside the dots a record can place");
  for (const std::string& line : driver.log) EXPECT_EQ(line.find("6095"), std::string::npos);
}

}  // namespace
}  // namespace pella::host
