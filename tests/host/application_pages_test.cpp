// The label application as the host plays it: against a scripted driver whose page machine
// offers given wanted lists step by step, the player announces and then gives the variables,
// draws the stored items only where the driver wants stored elements and the others where it
// wants this label's, sends the items planned as graphics where the driver takes graphics,
// reports every item refused or left undrawn when the page ends, and a page that never ends.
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
    // Texts, lines, rects and barcodes are the printer's elements; the rest graphics.
    host.plan = [](const DrawItem& item) {
      ItemPlan plan;
      plan.pen = 2;
      const std::int16_t kinds[] = {302, 305, 301};
      if (item.kind == DrawKind::kText || item.kind == DrawKind::kLine ||
          item.kind == DrawKind::kRect) {
        plan.rect[2] = plan.rect[3] = 10;
        plan.how = ItemPlan::kObject;
        plan.kind = kinds[static_cast<int>(item.kind)];
      }
      return plan;
    };
    host.render = [this](const DrawItem& item, std::string*) {
      log.push_back("render " + item.where + " in state " + std::to_string(at));
      ++rendered;
      return true;
    };
    // One band for whatever was rendered since the last call.
    host.take_graphics = [this] {
      std::vector<GraphicBand> bands;
      if (rendered > 0) bands.push_back({{0, 0, 8, 1}, {15, 0, 8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
      rendered = 0;
      return bands;
    };
    host.driver_reason = [] { return std::string(); };
    return host;
  }
  int rendered = 0;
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

// A label whose fixed part the driver never asks for: this label's items are drawn, and the
// stored items, neither printed nor refused, fail the page by name.
TEST(ApplicationPages, StoredItemsWaitForAStoringState) {
  ScriptedDriver driver;
  driver.states = {{{310, 1}}, {{310, 1}}, {{303, 1}}, {{302, 1}, {305, 1}}};
  std::string error;
  EXPECT_FALSE(PlayApplicationPage(driver.Host(), StoredJob(), 0, &error));
  EXPECT_EQ(driver.log.back(), "draw OWN in state 3");
  EXPECT_EQ(driver.log.size(), 5u);
  const std::string never = ": the driver never asked for it, so it was neither printed nor refused";
  EXPECT_EQ(error, "pages[0].draw[0]" + never + "\npages[0].draw[1]" + never +
                       "\npages[0].draw[2]" + never);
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
  driver.states = {{{310, 1}}, {{310, 1}}, {{301, 3}, {304, 3}}};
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

// Items planned as graphics are drawn by the engine where the driver takes graphics, and go as
// bitmap records over their place, described as graphics.
TEST(ApplicationPages, GraphicsGoWhereTheDriverTakesGraphics) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "pages": [ { "draw": [
      { "text": "OWN", "x": 1, "y": 9, "font": "F", "height": 3 },
      { "ellipse": [0, 0, 5, 5] },
      { "invert": [0, 0, 5, 5] } ] } ] })",
                           &job, &error));
  ScriptedDriver driver;
  driver.states = {{{303, 3}, {307, 3}}, {{302, 3}, {301, 3}}};
  ASSERT_TRUE(PlayApplicationPage(driver.Host(), job, 0, &error)) << error;
  const std::vector<std::string> expected = {
      "render pages[0].draw[1] in state 0", "render pages[0].draw[2] in state 0",
      "6095 kind 303 element 20000 in state 0", "6116 in state 0",
      "6095 kind 302 element 1000 in state 1", "draw OWN in state 1"};
  EXPECT_EQ(driver.log, expected);
}

// An inverse area the printer has no element for reverses only graphics: a line under it goes
// as graphics with it, and one over a text the printer draws is refused naming the text.
TEST(ApplicationPages, AnInverseAreaDrawnAsGraphicsTakesTheShapesUnderIt) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "pages": [ { "draw": [
      { "line": [0, 2, 5, 2] },
      { "invert": [0, 0, 5, 5] } ] } ] })",
                           &job, &error));
  ScriptedDriver driver;
  driver.states = {{{303, 3}}, {{302, 3}, {305, 3}}};
  ApplicationHost host = driver.Host();
  const auto plan = host.plan;
  host.plan = [plan](const DrawItem& item) {
    ItemPlan planned = plan(item);
    if (item.kind == DrawKind::kInvert) planned.rect[2] = planned.rect[3] = 10;
    return planned;
  };
  ASSERT_TRUE(PlayApplicationPage(host, job, 0, &error)) << error;
  const std::vector<std::string> expected = {
      "render pages[0].draw[0] in state 0", "render pages[0].draw[1] in state 0",
      "6095 kind 303 element 20000 in state 0", "6116 in state 0"};
  EXPECT_EQ(driver.log, expected);

  job.pages[0].items[0] = DrawItem{};
  job.pages[0].items[0].where = "pages[0].draw[0]";
  job.pages[0].items[0].text = "T";
  ScriptedDriver again;
  again.states = driver.states;
  ApplicationHost other = again.Host();
  other.plan = host.plan;
  EXPECT_FALSE(PlayApplicationPage(other, job, 0, &error));
  EXPECT_EQ(error, "pages[0].draw[1]: the printer has no inverse area, and this one lies over "
                   "pages[0].draw[0], which the printer draws itself");
}

// When the page ends every item has been printed or refused: an item whose kind the driver
// never asked for fails the page, and every item refused is named, each on a line of its own.
TEST(ApplicationPages, EveryItemIsAccountedForWhenThePageEnds) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(R"({ "application": true, "pages": [ { "draw": [
      { "ellipse": [0, 0, 5, 5] },
      { "text": "A", "x": 1, "y": 9, "font": "F", "height": 3 },
      { "text": "B", "x": 1, "y": 9, "font": "F", "height": 3 } ] } ] })",
                           &job, &error));
  ScriptedDriver driver;
  driver.states = {{{302, 3}}};
  ApplicationHost host = driver.Host();
  host.draw = [](const DrawItem& item, std::string* why) {
    *why = item.where + ": refused " + item.text;
    return false;
  };
  host.driver_reason = [] { return std::string("the byte 0x5E"); };
  EXPECT_FALSE(PlayApplicationPage(host, job, 0, &error));
  EXPECT_EQ(error,
            "pages[0].draw[1]: refused A: the byte 0x5E\n"
            "pages[0].draw[2]: refused B: the byte 0x5E\n"
            "pages[0].draw[0]: the driver never asked for it, so it was neither printed nor "
            "refused");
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
  const auto plan = host.plan;
  host.plan = [plan](const DrawItem& item) {
    ItemPlan planned = plan(item);
    planned.pen = 3;
    return planned;
  };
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
  driver.states = {{{310, 1}}, {{310, 1}}, {{302, 3}, {305, 3}}};
  ApplicationHost host = driver.Host();
  const auto plan = host.plan;
  host.plan = [plan](const DrawItem& item) {
    ItemPlan planned = plan(item);
    planned.rect[2] = 40000;
    return planned;
  };
  std::string error;
  EXPECT_FALSE(PlayApplicationPage(host, StoredJob(), 0, &error));
  EXPECT_NE(error.find("pages[0].draw[3]: lies outside the dots a record can place"),
            std::string::npos)
      << error;
  for (const std::string& line : driver.log) EXPECT_EQ(line.find("6095"), std::string::npos);
}

}  // namespace
}  // namespace pella::host
