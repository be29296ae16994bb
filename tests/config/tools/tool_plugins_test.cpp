#include "config/tools/tool_plugins.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/resource_string_offset.h"
#include "config/language_resources.h"
#include "config/sheets/property_sheets.h"
#include "tests/config/config_fixture.h"
#include "tests/config/dialog_acts.h"
#include "tests/support/test_support.h"
#include "win/spooler.h"
#include "win/standin.h"
#include "win/ui_standin.h"

namespace pella::config {
namespace {

using test::ControlText;
using test::Press;
using test::Select;
using test::Type;

TEST(ToolLibraryPath, OnlyAPlainNameInsideAnAbsoluteDriverFolderIsLoaded) {
  struct Case {
    const char* folder;
    std::string name;
    bool allowed;
  };
  const Case kCases[] = {
      {"C:\\Drivers\\x64", "Tool.dll", true},
      {"\\\\server\\drivers", "Tool.dll", true},
      {"C:\\Drivers", "Tool(1).dll", true},
      {"C:\\Drivers", "..\\Tool.dll", false},  // climbs out of the folder
      {"C:\\Drivers", "..", false},
      {"C:\\Drivers", "sub\\Tool.dll", false},  // a folder of its own
      {"C:\\Drivers", "sub/Tool.dll", false},
      {"C:\\Drivers", "D:\\other\\Tool.dll", false},  // a path of its own
      {"C:\\Drivers", "D:Tool.dll", false},
      {"C:\\Drivers", "", false},
      {"C:\\Drivers", "Tool\x01.dll", false},        // a control character
      {"C:\\Drivers", std::string(80, 't'), false},  // longer than the value holds
      {"Drivers", "Tool.dll", false},                // the driver's folder is not absolute
      {"C:Drivers", "Tool.dll", false},
      {"", "Tool.dll", false},
      {"\\\\", "Tool.dll", false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(IsToolLibraryAllowed(c.folder, c.name.c_str()), c.allowed)
        << c.folder << " + " << c.name;
}

// A printer whose driver lies in a folder of the test's own together with two plug-ins: a
// complete one and one without Execute. The plug-ins write their calls to a log.
class ToolPlugins : public test::ConfigTest {
 protected:
  void SetUp() override {
    test::ConfigTest::SetUp();
    const std::string folder = drivers_.path();
    std::filesystem::create_symlink(PELLA_DRIVER_PATH, folder + "/libPellarin.so");
    std::filesystem::copy_file(PELLA_SAMPLE_TOOL_PATH, SamplePath());
    std::filesystem::copy_file(PELLA_INCOMPLETE_TOOL_PATH, IncompletePath());
    log_ = folder + "/calls.log";
    setenv("PELLA_TOOL_LOG", log_.c_str(), 1);
    printer_ = std::make_unique<test::ConfigPrinter>("PLZ203.DAT", "", folder + "/libPellarin.so");
    session_ = CreateSession(printer_->handle(), nullptr, false);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    platform::ClearModalScripts();
    if (session_) DestroySession(session_, false);
    printer_.reset();
    SetResourceStringOffset(0);
    unsetenv("PELLA_TOOL_LOG");
    unsetenv("PELLA_TOOL_INIT_RESULT");
    unsetenv("PELLA_TOOL_EURO_FUNCTION");
    test::ConfigTest::TearDown();
  }
  std::string SamplePath() const { return drivers_.path() + "/Sample.dll"; }
  std::string IncompletePath() const { return drivers_.path() + "/Incomplete.dll"; }
  void SetTools(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string key = "PrinterDriverData\\ToolInfo\\Tool" + std::to_string(i) + "\\";
      ASSERT_EQ(SetPrinterDataExA(printer_->handle(), key.c_str(), "Data", REG_SZ,
                                  reinterpret_cast<const BYTE*>(names[i].c_str()),
                                  static_cast<DWORD>(names[i].size() + 1)),
                ERROR_SUCCESS);
    }
  }
  // Whether the library at that path of this machine is loaded in the process.
  static bool Loaded(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::istringstream text(std::filesystem::exists(log_) ? test::ReadFileBytes(log_) : "");
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  static int Width(HWND dialog, int id) {
    RECT rect{};
    GetClientRect(GetDlgItem(dialog, id), &rect);
    return rect.right;
  }
  // The page as a window of its own, as a sheet makes it.
  HWND OpenPageWindow() {
    PROPSHEETPAGEW record{};
    record.lParam = reinterpret_cast<LPARAM>(&session_->ui);
    return CreateDialogParamW(PrimaryLibrary(), MakeIntResourceW(kToolsPageTemplate), nullptr,
                              ToolsPageProc, reinterpret_cast<LPARAM>(&record));
  }
  // Opens the page as the tools show it, lets `look` play on it and returns the result.
  INT_PTR RunPage(const std::function<void(HWND)>& look) {
    return test::WhileOpen(kToolsPageTemplate, look, [&] {
      return ShowSubDialog(kToolsPageTemplate, nullptr, ToolsPageProc, &session_->ui);
    });
  }

  test::TempDir drivers_;
  std::string log_;
  std::unique_ptr<test::ConfigPrinter> printer_;
  PropertySheetSession* session_ = nullptr;
};

TEST_F(ToolPlugins, TheCompleteLibraryStaysLoadedWhileThePageIsOpenAndIsFreedByOk) {
  SetTools({"Sample.dll", "Missing.dll", "Incomplete.dll", "..\\Sample.dll"});
  platform::TakeUiEvents();
  const INT_PTR result = RunPage([&](HWND dialog) {
    EXPECT_TRUE(Loaded(SamplePath()));
    // The library without Execute was reported and unloaded at once.
    EXPECT_FALSE(Loaded(IncompletePath()));
    EXPECT_EQ(LoadedToolLibraryCount(), 1);
    EXPECT_EQ(test::MessageBoxesShown(), (std::vector<std::string>{
                                             "Driver: Loading Dll failed !!",
                                             "Driver: Searching 'Execute' failed !!",
                                             "Driver: Loading Dll failed !!",
                                         }));
    EXPECT_EQ(test::ItemTexts(dialog, kToolGroupList),
              (std::vector<std::string>{"General", "Files"}));
    EXPECT_EQ(test::ItemTexts(dialog, kToolFunctionList),
              (std::vector<std::string>{"About", "Echo"}));
    EXPECT_EQ(ControlText(dialog, kToolDescriptionText), "Shows what this tool is.");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kToolInputEdit)));
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(Loaded(SamplePath()));
  EXPECT_EQ(LoadedToolLibraryCount(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Init 0 0x0409 '' '" + printer_->name() + "'",
                         "Cleanup",
                     }));
}

TEST_F(ToolPlugins, ThePageRunsTheChosenFunctionWithItsInput) {
  SetTools({"Sample.dll"});
  RunPage([&](HWND dialog) {
    platform::TakeUiEvents();
    ASSERT_TRUE(
        test::PlayActs(dialog, {Select(kToolFunctionList, "About"), Press(kToolRunButton)}));
    // A function that succeeds shows nothing.
    EXPECT_TRUE(test::MessageBoxesShown().empty());

    ASSERT_TRUE(test::PlayActs(dialog, {Select(kToolFunctionList, "Echo")}));
    // The description arrives whole: the page leaves room for its terminating zero.
    EXPECT_EQ(ControlText(dialog, kToolDescriptionText),
              "Repeats the text it is given; the whole description arrives.");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kToolInputEdit)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kToolBrowseButton)));
    EXPECT_EQ(Width(dialog, kToolInputEdit), 359);
    ASSERT_TRUE(test::PlayActs(dialog, {Type(kToolInputEdit, "hello"), Press(kToolRunButton)}));
    EXPECT_EQ(test::MessageBoxesShown(),
              std::vector<std::string>{std::string(GetResString(188)) + ": Echo: hello"});

    ASSERT_TRUE(test::PlayActs(dialog, {Select(kToolGroupList, "Files")}));
    EXPECT_EQ(test::ItemTexts(dialog, kToolFunctionList), std::vector<std::string>{"Pick"});
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kToolBrowseButton)));
    EXPECT_EQ(Width(dialog, kToolInputEdit), 325);
    platform::SetFileDialogAnswer("C:\\data\\input.txt");
    ASSERT_TRUE(test::PlayActs(dialog, {Press(kToolBrowseButton), Press(kToolRunButton)}));
    const std::vector<std::string> shown = test::MessageBoxesShown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string(GetResString(188)) + ": Pick: C:\\data\\input.txt");
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Init 0 0x0409 '' '" + printer_->name() + "'",
                         "Execute About null",
                         "Execute Echo 'hello'",
                         "Execute Pick 'C:\\data\\input.txt'",
                         "Cleanup",
                     }));
  EXPECT_FALSE(Loaded(SamplePath()));
}

// The list holds the function's ANSI name a byte a character; the byte 0x80 (U+20AC) read back
// from the list must name the same function, or the page neither describes nor runs it.
TEST_F(ToolPlugins, AFunctionNamedBeyondAsciiIsDescribedAndRunFromTheList) {
  setenv("PELLA_TOOL_EURO_FUNCTION", "1", 1);
  SetTools({"Sample.dll"});
  RunPage([&](HWND dialog) {
    ASSERT_TRUE(test::PlayActs(dialog, {test::Choose(kToolFunctionList, 2)}));
    EXPECT_EQ(ControlText(dialog, kToolDescriptionText), "Pays in euros.");
    ASSERT_TRUE(test::PlayActs(dialog, {Press(kToolRunButton)}));
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Init 0 0x0409 '' '" + printer_->name() + "'",
                         "Execute Pay ? null",
                         "Cleanup",
                     }));
}

TEST_F(ToolPlugins, APageClosedWithoutItsButtonsStillFreesItsLibraries) {
  SetTools({"Sample.dll"});
  // A sheet makes its pages as windows of their own and destroys them when it closes; the
  // page's OK and Cancel never run.
  HWND page = OpenPageWindow();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Loaded(SamplePath()));
  DestroyWindow(page);
  EXPECT_FALSE(Loaded(SamplePath()));
  EXPECT_EQ(LoadedToolLibraryCount(), 0);
  EXPECT_EQ(Calls().back(), "Cleanup");
}

// A tool that closes the page from its Execute: the page must not go on with the freed list of
// functions or the unloaded library (AddressSanitizer sees either); the library is freed once
// Execute has returned, and its error is still described.
TEST_F(ToolPlugins, AToolThatClosesThePageFromExecuteLeavesNothingInUse) {
  setenv("PELLA_TOOL_EXECUTE_CLOSES", "1", 1);
  SetTools({"Sample.dll"});
  HWND page = OpenPageWindow();
  ASSERT_NE(page, nullptr);
  platform::TakeUiEvents();
  ASSERT_TRUE(test::PlayActs(page, {Select(kToolFunctionList, "About"), Press(kToolRunButton)}));
  unsetenv("PELLA_TOOL_EXECUTE_CLOSES");
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(Loaded(SamplePath()));
  EXPECT_EQ(LoadedToolLibraryCount(), 0);
  EXPECT_EQ(test::MessageBoxesShown(),
            std::vector<std::string>{std::string(GetResString(188)) + ": closed"});
  EXPECT_EQ(Calls().back(), "Cleanup");
}

TEST_F(ToolPlugins, AValueThatFillsItsWholeFieldIsNoLibraryName) {
  // The value holds 80 characters and no terminator; its first 79 name a library that exists,
  // which a read cut to the field would load.
  const std::string name = std::string(75, 'T') + ".dll";
  std::filesystem::copy_file(PELLA_SAMPLE_TOOL_PATH, drivers_.path() + "/" + name);
  const std::string value = name + "x";
  ASSERT_EQ(SetPrinterDataExA(printer_->handle(), "PrinterDriverData\\ToolInfo\\Tool0\\", "Data",
                              REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                              static_cast<DWORD>(value.size())),
            ERROR_SUCCESS);
  platform::TakeUiEvents();
  RunPage([&](HWND dialog) {
    EXPECT_EQ(LoadedToolLibraryCount(), 0);
    EXPECT_EQ(test::MessageBoxesShown(), std::vector<std::string>{"Driver: Loading Dll failed !!"});
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ToolPlugins, ALibraryWhoseInitFailsListsNothingAndIsStillFreedAtClose) {
  SetTools({"Sample.dll"});
  setenv("PELLA_TOOL_INIT_RESULT", "5", 1);
  platform::TakeUiEvents();
  RunPage([&](HWND dialog) {
    EXPECT_EQ(test::MessageBoxesShown(),
              std::vector<std::string>{"Driver: LibData.Init failed !!"});
    EXPECT_TRUE(Loaded(SamplePath()));
    EXPECT_EQ(LoadedToolLibraryCount(), 1);
    EXPECT_TRUE(test::ItemTexts(dialog, kToolGroupList).empty());
    EXPECT_TRUE(test::ItemTexts(dialog, kToolFunctionList).empty());
    SendMessageW(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
  });
  unsetenv("PELLA_TOOL_INIT_RESULT");
  EXPECT_FALSE(Loaded(SamplePath()));
  EXPECT_EQ(LoadedToolLibraryCount(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Init 0 0x0409 '' '" + printer_->name() + "'",
                         "Cleanup",
                     }));
}

TEST_F(ToolPlugins, InitGetsTheLanguageOfTheUserInterface) {
  struct Case {
    int language;  // the language number (1 English)
    const char* id;
  };
  const Case kCases[] = {
      {5, "0x0407"}, {1, "0x0409"}, {27, "0x0409"}};  // German, English, Japanese
  SetTools({"Sample.dll"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.language);
    std::filesystem::remove(log_);
    SetResourceStringOffset((c.language - 1) * 1000);
    RunPage([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, 0), 0); });
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front(), std::string("Init 0 ") + c.id + " '' '" + printer_->name() + "'");
  }
}

}  // namespace
}  // namespace pella::config
