#include "config/tools/field_codes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/language_resources.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

using test::Act;
using test::Choose;
using test::Keys;
using test::Press;

// What the builder showed when the acts were done.
struct Seen {
  std::string code;    // control 115
  std::string format;  // the accumulated format
  std::string free;    // the free-text edit
  bool acts_done = true;
};

struct Play {
  const std::vector<Act>* acts;
  Seen* seen;
};

void PlayBuilder(HWND dialog, void* context) {
  auto* play = static_cast<Play*>(context);
  play->seen->acts_done = test::PlayActs(dialog, *play->acts);
  char text[256] = {};
  GetDlgItemTextA(dialog, kFieldCodeText, text, sizeof text);
  play->seen->code = text;
  GetDlgItemTextA(dialog, kFieldFreeTextEdit, text, sizeof text);
  play->seen->free = text;
  play->seen->format = FieldCodeFormat();
}

class FieldCodeBuilder : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    printer_ = std::make_unique<ConfigPrinter>("PLZ203.DAT");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    platform::ClearModalScripts();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  Seen Run(const std::vector<Act>& acts) {
    Seen seen;
    Play play{&acts, &seen};
    platform::SetModalScript(kFieldCodeBuilderTemplate, PlayBuilder, &play);
    EXPECT_EQ(ShowSubDialog(kFieldCodeBuilderTemplate, nullptr, FieldCodeBuilderDialogProc,
                            &session_->ui),
              IDCANCEL);
    return seen;
  }
  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

TEST_F(FieldCodeBuilder, CodesOfEachType) {
  struct Case {
    const char* name;
    std::vector<Act> acts;
    const char* code;
  };
  const Case kCases[] = {
      {"counter with five inputs",
       {Keys(104, "1"), Keys(105, "2"), Keys(106, "3"), Keys(107, "4"), Keys(108, "5")},
       "{I:1,2,3,4,5}"},
      {"counter inputs take digits only, up to their limits",
       {Keys(104, "12x34567890"), Keys(105, "07"), Keys(107, "1234")},
       "{I:123456789,0,,123,}"},
      {"counter with nothing typed", {}, "{I:,,,,}"},
      {"text date from tokens and free text",
       {Choose(101, 3), Choose(102, 1), Press(114), Choose(102, 0), Keys(118, "/"), Press(114),
        Choose(102, 3), Press(114)},
       "{T:\"DD/YY\"}"},
      {"text date from the tokens of the last lists",
       {Choose(101, 3), Choose(102, 15), Press(114), Choose(102, 12), Press(114)},
       "{T:\"LLLC\"}"},
      {"second date with the letter 1 and 12 days",
       {Choose(101, 2), Choose(103, 3), Keys(105, "12")},
       "{SB2:\"\",1,12}"},
      {"first date with a token and the last letter",
       {Choose(101, 1), Choose(102, 4), Press(114), Choose(103, 9), Keys(105, "3")},
       "{SB1:\"RRR\",7,3}"},
      {"field from a file: name and a two-digit field",
       {Choose(101, 4), Keys(104, "data.txt"), Keys(105, "123")},
       "{FP:\"data.txt\",12}"},
      {"changing the type resets the inputs",
       {Keys(104, "9"), Choose(101, 3), Choose(102, 1), Press(114), Choose(101, 0)},
       "{I:,,,,}"},
      {"reset empties the format",
       {Choose(101, 3), Choose(102, 2), Press(114), Press(116)},
       "{T:\"\"}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Seen seen = Run(c.acts);
    EXPECT_TRUE(seen.acts_done);
    EXPECT_EQ(seen.code, c.code);
  }
}

TEST_F(FieldCodeBuilder, FreeTextWithTokenLettersIsRefusedWithAMessage) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case kCases[] = {
      {"Zf9", true},  // Z, f and digits are no token letters
      {"-:.", true}, {"b", false}, {"X", false},
      {"1A", false}, {"Y", false},  // the last capital the printer reads as a token
      {"e", false},                 // the last small letter it reads as one
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    platform::TakeUiEvents();
    Seen seen = Run({Choose(101, 3), Keys(118, c.text), Press(114)});
    std::vector<platform::UiEvent> events = platform::TakeUiEvents();
    if (c.accepted) {
      EXPECT_EQ(seen.code, std::string("{T:\"") + c.text + "\"}");
      EXPECT_EQ(seen.free, "");
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_EQ(seen.code, "{T:\"\"}");
      EXPECT_EQ(seen.free, c.text);  // the edit keeps it
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].kind, "message-box");
      EXPECT_EQ(events[0].text, GetResString(373));
      EXPECT_EQ(events[0].value, static_cast<ULONG_PTR>(MB_ICONERROR));
    }
  }
}

TEST_F(FieldCodeBuilder, FormatStaysUnderFiftyCharacters) {
  // 16 three-letter tokens make 48 characters; a 2-letter token would make 50 and is dropped,
  // a one-character free text still fits.
  std::vector<Act> acts = {Choose(101, 3), Choose(102, 4)};
  for (int i = 0; i < 16; ++i) acts.push_back(Press(114));
  acts.push_back(Choose(102, 1));
  acts.push_back(Press(114));
  Seen seen = Run(acts);
  EXPECT_EQ(seen.format.size(), 48u);
  acts.push_back(Choose(102, 0));
  acts.push_back(Keys(118, "/"));
  acts.push_back(Press(114));
  seen = Run(acts);
  EXPECT_EQ(seen.format.size(), 49u);
  EXPECT_EQ(seen.format.back(), '/');
}

TEST_F(FieldCodeBuilder, CopyPutsTheCodeOnTheClipboard) {
  platform::TakeUiEvents();
  Seen seen = Run({Keys(104, "7"), Press(117)});
  std::vector<platform::UiEvent> events = platform::TakeUiEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "clipboard");
  EXPECT_EQ(events[0].text, "{I:7,,,,}");
  EXPECT_EQ(seen.code, "{I:7,,,,}");
}

TEST_F(FieldCodeBuilder, LayoutShowsTheInputsOfTheType) {
  struct Case {
    int type;
    std::vector<int> hidden, disabled;
  };
  const Case kCases[] = {
      {0, {103}, {119, 120, 118, 102, 114}},
      {1, {111, 112, 113, 104, 106, 107, 108}, {}},
      {3, {109, 110, 111, 112, 113, 104, 105, 106, 107, 108, 103}, {}},
      {4, {111, 112, 113, 106, 107, 108, 103}, {119, 120, 118, 102, 114}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    struct Context {
      const Case* c;
    } context{&c};
    platform::SetModalScript(
        kFieldCodeBuilderTemplate,
        [](HWND dialog, void* raw) {
          const Case& c = *static_cast<Context*>(raw)->c;
          EXPECT_TRUE(platform::UserSelect(dialog, kFieldTypeCombo, c.type));
          for (int id :
               {109, 110, 111, 112, 113, 119, 120, 104, 105, 106, 107, 108, 118, 102, 103, 114}) {
            HWND control = GetDlgItem(dialog, id);
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), id) != c.hidden.end();
            const bool disabled =
                std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            EXPECT_EQ(IsWindowVisible(control) != 0, !hidden) << id;
            if (!hidden) {
              EXPECT_EQ(IsWindowEnabled(control) != 0, !disabled) << id;
            }
          }
        },
        &context);
    ShowSubDialog(kFieldCodeBuilderTemplate, nullptr, FieldCodeBuilderDialogProc, &session_->ui);
  }
}

}  // namespace
}  // namespace pella::config
