#include "config/sheets/about_page.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/override_file.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ConfigPrinter;

TEST(AboutVersionLine, BuildValuesMakeTheLine) {
  struct Case {
    const char* name;
    const char* base;
    std::int32_t family;
    const char* edition;
    const char* build;
    const char* line;
  };
  const Case kCases[] = {
      {"a build", "Version 4.6.35", 340, "", "2280", "Version 4.6.35 (Build 2280)"},
      {"no build", "Version 4.6.35", 340, "", "", "Version 4.6.35 (Development)"},
      {"an edition", "Version 4.6.35", 340, "Lite", "17", "Version 4.6.35 Lite (Build 17)"},
      {"family 323 lowers the major", "Version 4.6.35", 323, "", "2280",
       "Version 2.6.35 (Build 2280)"},
      {"not above 3", "Version 3.0", 323, "", "", "Version 3.0 (Development)"},
      {"too short to lower", "Version", 323, "", "", "Version (Development)"},
      {"base cut at 32", "Version 4.6.35 with a very long tail added", 340, "", "1",
       "Version 4.6.35 with a very long  (Build 1)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    char line[128] = {};
    EXPECT_EQ(FormatVersionLine(c.base, c.family, c.edition, c.build, line, sizeof line),
              static_cast<int>(std::strlen(c.line)));
    EXPECT_STREQ(line, c.line);
  }
  char small[8];
  EXPECT_EQ(FormatVersionLine("Version 4.6.35", 340, "", "", small, sizeof small), 7);
  EXPECT_STREQ(small, "Version");
}

TEST(AboutLinks, OnlyWebAndMailTargetsOpen) {
  struct Case {
    const char* target;
    bool opens;
  };
  const Case kCases[] = {
      {"https://example.com/pella", true},
      {"HTTP://EXAMPLE.COM", true},
      {"mailto:support@example.com", true},
      {"http://", false},  // a scheme alone
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"calc", false},
      {"www.example.com", false},
      {"javascript:alert(1)", false},
      {"https://example.com/\nfile:x", false},
      {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(IsOpenableLink(c.target), c.opens) << c.target;
  EXPECT_FALSE(IsOpenableLink(nullptr));
}

// A modal dialog played by a lambda.
struct Play {
  std::function<void(HWND)> act;
};
void RunPlay(HWND dialog, void* context) {
  static_cast<Play*>(context)->act(dialog);
}

class AboutPage : public test::ConfigTest {
 protected:
  void Open(const std::string& data_file, const std::string& fixture = "") {
    printer_ = std::make_unique<ConfigPrinter>(data_file, fixture);
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
    platform::TakeUiEvents();
    platform::TakeDrawingRecord();
  }
  void TearDown() override {
    platform::ResetUi();
    SetAboutInSheet(0);
    if (session_) DestroySession(session_, false);
    printer_.reset();
    test::ConfigTest::TearDown();
  }
  UiData* ui() { return &session_->ui; }
  // Shows the About as the main page's button does, played by `act`; the dialog's result.
  INT_PTR ShowModal(std::function<void(HWND)> act) {
    Play play{std::move(act)};
    platform::SetModalScript(kAboutTemplate, RunPlay, &play);
    return ShowAboutDialog(nullptr, ui());
  }
  static std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  static std::vector<std::string> Launches() {
    std::vector<std::string> targets;
    for (const platform::UiEvent& event : platform::TakeUiEvents())
      if (event.kind == "launch") targets.push_back(event.text);
    return targets;
  }
  // Draws the picture control as the dialog manager asks for it.
  static std::vector<std::string> Drawn(HWND dialog) {
    platform::TakeDrawingRecord();
    InvalidateRect(GetDlgItem(dialog, kAboutPictureFrame), nullptr, TRUE);
    return platform::TakeDrawingRecord();
  }

  std::unique_ptr<ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

TEST_F(AboutPage, ShowsTheVersionAndTheTitleAndDrawsOnThePicture) {
  Open("PLZ203.DAT");
  session_->definition->resolution.printer_constants[kParamAboutDlg - 800] = kAboutTemplate;
  std::memset(ui()->working_devmode + kDmDeviceName, 0, 2 * kDmNameChars);
  const INT_PTR result = ShowModal([](HWND dialog) {
    EXPECT_EQ(Text(dialog, kVersionText), "Version 4.6.35 (Build 2280)");
    EXPECT_EQ(Text(dialog, kTitleText), "Label-printer driver for the Thermal printer");
    EXPECT_EQ(Text(dialog, kRevisionText), "");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDOK)));
    const std::vector<std::string> drawn = Drawn(dialog);
    ASSERT_GE(drawn.size(), 3u);
    // The 400 x 300 picture scaled into the 252 x 252 control, centred from top to bottom.
    EXPECT_EQ(drawn[1], "bitmap 10101 0,31,252,220 from 400,300");
    EXPECT_EQ(drawn[2], "drawtext 31,163,221,171 format=1 #000000 \"Version 4.6.35 (Build 2280)\"");
    const std::string link =
        "drawtext 79,208,172,216 format=0 #0000FF \"https://example.com/pella\"";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), link), drawn.end());
    // The link under the mouse opens; the cursor shows it.
    SetCursor(nullptr);
    EXPECT_TRUE(platform::UserMoveMouse(dialog, 10, 10));
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_TRUE(platform::UserMoveMouse(dialog, 100, 210));
    EXPECT_NE(GetCursor(), nullptr);
    EXPECT_TRUE(platform::UserPressMouse(dialog, 100, 210, 0));
    EXPECT_EQ(Launches(), std::vector<std::string>{"https://example.com/pella"});
    EXPECT_EQ(platform::DrainPostedMessages(), 0);
    // Shift and Ctrl show the hidden line.
    EXPECT_TRUE(platform::UserPressMouse(dialog, 10, 10, MK_SHIFT | MK_CONTROL));
    EXPECT_EQ(Text(dialog, kVersionText).size(), 42u);
    // A click elsewhere closes the modal dialog.
    EXPECT_TRUE(platform::UserPressMouse(dialog, 10, 10, 0));
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(platform::DrainPostedMessages(), 1);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(IsAboutInSheet(), 0);
}

TEST_F(AboutPage, TitleTakesAtMostTheDeviceNamesCharacters) {
  Open("PLZ203.DAT");
  session_->definition->resolution.printer_constants[kParamAboutDlg - 800] = kAboutTemplate;
  // A device name that fills all its units, with no terminator before the next field.
  std::string name;
  for (int i = 0; i < kDmNameChars; ++i) {
    name += static_cast<char>('A' + i % 26);
    StoreU16(ui()->working_devmode + kDmDeviceName + 2 * i, static_cast<std::uint16_t>(name[i]));
  }
  ShowModal([&](HWND dialog) {
    EXPECT_EQ(Text(dialog, kTitleText), "Label-printer driver for the " + name + " printer");
  });
}

TEST_F(AboutPage, RecordOfTheDefinitionReplacesPictureTextsAndLink) {
  Open("ABOUT.ini", "config/ABOUT.ini");
  ASSERT_NE(session_->definition->about, nullptr);
  // A 3 x 2 picture of 24 bits, rows of 12 bytes, beside the data file.
  std::string bmp = "BM";
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(14 + 40 + 24);
  put32(0);
  put32(14 + 40);
  for (std::uint32_t v : {40u, 3u, 2u, 0x180001u, 0u, 0u, 0u, 0u, 0u, 0u}) put32(v);
  bmp += std::string(24, '\x7f');
  printer_->dir().Write("logo.bmp", bmp);
  ShowModal([&](HWND dialog) {
    EXPECT_EQ(Drawn(dialog),
              (std::vector<std::string>{"invalidate 121", "dib 3,2 to 0,0,252,252",
                                        "drawtext 10,20,252,252 format=0 #000000 \"Hello\"",
                                        "drawtext 0,5,252,252 format=1 #000000 \"Centred\""}));
    // The whole picture is the record's link.
    EXPECT_TRUE(platform::UserPressMouse(dialog, 5, 5, 0));
    EXPECT_EQ(Launches(), std::vector<std::string>{"https://example.com/own"});
    // A record without a target has no link: the cursor does not change over the picture.
    session_->definition->about->url[0] = '\0';
    SetCursor(nullptr);
    EXPECT_TRUE(platform::UserMoveMouse(dialog, 5, 5));
    EXPECT_EQ(GetCursor(), nullptr);
    // A target other than a web or mail link is never opened; the click then closes.
    std::strcpy(session_->definition->about->url, "C:\\Windows\\System32\\calc.exe");
    EXPECT_TRUE(platform::UserPressMouse(dialog, 5, 5, 0));
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(platform::DrainPostedMessages(), 1);
  });
  // A picture that cannot be read draws a crossed white box.
  std::strcpy(session_->definition->about->logo, "missing.bmp");
  ShowModal([&](HWND dialog) {
    const std::vector<std::string> drawn = Drawn(dialog);
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn[1], "rectangle 0,0,252,252 pen=1 #000000 brush=#FFFFFF");
    EXPECT_EQ(drawn[2], "line 0,0,252,252");
    EXPECT_EQ(drawn[3], "line 252,0,0,252");
  });
}

TEST_F(AboutPage, IsTheLastPageOfTheSheetsAndStaysOpenOnAClick) {
  Open("ABOUT.ini", "config/ABOUT.ini");
  DEVICEPROPERTYHEADER header{sizeof header, 0, printer_->handle(), printer_->wide_name()};
  platform::PropertySheetHost* sheet =
      platform::OpenPropertySheet(DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header));
  ASSERT_NE(sheet, nullptr);
  const int last = platform::SheetPageCount(sheet) - 1;
  EXPECT_EQ(platform::SheetPageTemplate(sheet, last), kAboutTemplate);
  EXPECT_EQ(IsAboutInSheet(), 1);
  ASSERT_TRUE(platform::SheetSwitchPage(sheet, last));
  HWND page = platform::SheetPageWindow(sheet, last);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDOK)));
  EXPECT_TRUE(platform::UserPressMouse(page, 300, 300, 0));  // outside the picture
  EXPECT_EQ(platform::DrainPostedMessages(), 0);
  // The sheet's OK reaches the commit through the About page, which stays.
  EXPECT_TRUE(platform::SheetOk(sheet));
  EXPECT_TRUE(IsWindow(page));
  platform::CloseSheet(sheet);
}

}  // namespace
}  // namespace pella::config
