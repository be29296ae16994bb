// pellahost print end to end with the test driver, which hooks nothing: the job file's drawings
// reach the engine, the page bitmaps that --page-png saves show them, and the escapes and the
// DDI calls reach the driver in the engine's order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "win/gdi.h"
#include "win/gdi_standin.h"

namespace pella::host {
namespace {

using pella::test::ReadFileBytes;
using pella::test::RunCommand;
using pella::test::TempDir;

// The page of the test driver: 40 x 30 mm at 254 dpi, so a millimetre is 10 dots.
constexpr const char* kPage = "400x300@254";

struct PrintRun {
  int status = 0;
  std::string output;  // standard output and error
  std::string log;     // the test driver's log
};

PrintRun Print(const TempDir& dir, const std::string& job, const std::string& extra = "",
               const std::string& environment = "") {
  std::string job_path = dir.Write("job.json", job);
  std::string log_path = dir.path() + "/driver.log";
  std::remove(log_path.c_str());
  PrintRun run;
  run.status =
      RunCommand(environment + " PELLA_TEST_DRIVER_LOG=" + log_path +
                     " PELLA_TEST_DRIVER_PAGE=" + kPage + " " + PELLA_HOST_PATH + " print " +
                     job_path + " --model PLZ203 --out " + dir.path() + "/out.bin --page-png " +
                     dir.path() + "/page --driver " + PELLA_TEST_DRIVER_PATH + " " + extra,
                 &run.output);
  run.log = ReadFileBytes(log_path);
  return run;
}

// A saved page: black where the PNG is dark.
struct SavedPage {
  explicit SavedPage(const std::string& path) {
    std::string error;
    handle = platform::LoadPngBitmap(path.c_str(), &error);
    EXPECT_NE(handle, nullptr) << error;
    surface = handle ? EngLockSurface(handle) : nullptr;
  }
  ~SavedPage() {
    if (handle) EngDeleteSurface(handle);
  }
  bool Black(LONG x, LONG y) const {
    ULONG pixel;
    std::memcpy(&pixel, static_cast<const BYTE*>(surface->pvScan0) + y * surface->lDelta + x * 4,
                4);
    return (pixel & 0xFF) < 128;
  }
  long CountBlack(const RECTL& r) const {
    long n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) n += Black(x, y);
    return n;
  }
  HBITMAP handle = nullptr;
  SURFOBJ* surface = nullptr;
};

// A 10 x 10 black PNG written through the engine.
std::string WriteBlackPng(const TempDir& dir) {
  HBITMAP bits = EngCreateBitmap({10, 10}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  std::string path = dir.path() + "/square.png";
  std::string error;
  EXPECT_TRUE(platform::SaveSurfacePng(EngLockSurface(bits), path.c_str(), &error)) << error;
  EngDeleteSurface(bits);
  return path;
}

TEST(PrintCommand, DrawsTheJobIntoThePageBitmaps) {
  TempDir dir;
  WriteBlackPng(dir);
  PrintRun run = Print(dir, R"({
    "document": "Label test",
    "pages": [ { "draw": [
      { "rect": [1, 1, 2, 2], "fill": true },
      { "line": [0, 15, 40, 15], "width": 0.4 },
      { "rect": [5, 20, 10, 5], "width": 0.2 },
      { "text": "H", "x": 20, "y": 2, "font": "DejaVu Sans", "height": 3 },
      { "image": "square.png", "x": 30, "y": 20 },
      { "image": "square.png", "x": 34, "y": 20, "w": 2, "h": 1 },
      { "passthrough": "ABC" },
      { "command": { "code": 5, "payload": "0400" } } ] },
      { "draw": [ { "ellipse": [10, 5, 20, 20], "fill": true } ] } ] })");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("pages[0].draw[7]: command 5 result 0"), std::string::npos)
      << run.output;
  EXPECT_NE(run.log.find("DrvStartDoc 1 Label test\nDrvStartPage\n"
                         "DrvEscape 19 0300414243\n"
                         "DrvEscape 19 0800050000000400\n"
                         "DrvSendPage black="),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("DrvEndDoc\nDrvDisableSurface\nDrvDisablePDEV\nDrvDisableDriver\n"),
            std::string::npos)
      << run.log;

  SavedPage first(dir.path() + "/page-1.png");
  ASSERT_NE(first.surface, nullptr);
  ASSERT_EQ(first.surface->sizlBitmap.cx, 400);
  // The filled square, exactly from dot 10 to dot 29.
  EXPECT_EQ(first.CountBlack({10, 10, 30, 30}), 400);
  EXPECT_EQ(first.CountBlack({9, 9, 31, 10}) + first.CountBlack({9, 30, 31, 31}), 0);
  // The 4-dot line across the page, on rows 148 to 151.
  EXPECT_EQ(first.CountBlack({0, 148, 400, 152}), 1600);
  EXPECT_EQ(first.CountBlack({0, 147, 400, 148}) + first.CountBlack({0, 152, 400, 153}), 0);
  // The frame: 2 dots wide around (50, 200)-(150, 250).
  EXPECT_EQ(first.CountBlack({49, 199, 151, 251}), 102 * 52 - 98 * 48);
  EXPECT_EQ(first.CountBlack({51, 201, 149, 249}), 0);
  // The text's ink lies in its place.
  EXPECT_GT(first.CountBlack({200, 20, 240, 60}), 50);
  // The image at its own size, and stretched to 20 x 10 dots.
  EXPECT_EQ(first.CountBlack({300, 200, 310, 210}), 100);
  EXPECT_EQ(first.CountBlack({340, 200, 360, 210}), 200);
  EXPECT_EQ(first.CountBlack({310, 200, 340, 212}) + first.CountBlack({340, 210, 360, 212}), 0);

  SavedPage second(dir.path() + "/page-2.png");
  ASSERT_NE(second.surface, nullptr);
  EXPECT_TRUE(second.Black(200, 150));                // the ellipse's middle
  EXPECT_FALSE(second.Black(105, 55));                // outside it, in its box's corner
  EXPECT_EQ(second.CountBlack({10, 10, 30, 30}), 0);  // each page starts blank
}

TEST(PrintCommand, DeviceFaceTextGoesToTheDriverWithItsGlyphsAndScale) {
  // The test driver's faces "Test Face" have em heights of 20 and 40 dots; at 254 dpi a
  // millimetre is 10 dots. The nearest face is chosen and scaled to the height asked for.
  struct Case {
    const char* height;
    const char* expected;  // the driver's log line
  };
  const Case kCases[] = {
      {"2", "DrvTextOut face=1 scale=100 glyphs=41,42,80 at=20,46 next=30 text=AB\xE2\x82\xAC"},
      {"4", "DrvTextOut face=2 scale=100 glyphs=41,42,80 at=20,62 next=40 text=AB\xE2\x82\xAC"},
      {"8", "DrvTextOut face=2 scale=200 glyphs=41,42,80 at=20,94 next=60 text=AB\xE2\x82\xAC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    TempDir dir;
    PrintRun run = Print(dir,
                         std::string(R"({"pages": [{"draw": [
        {"text": "AB\u20ac", "x": 2, "y": 3, "font": "test face", "height": )") +
                             c.height + R"(},
        {"text": "Hi", "x": 2, "y": 20, "font": "DejaVu Sans", "height": 4}]}]})",
                         "", "PELLA_TEST_DRIVER_FONTS=1");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string expected = c.expected;
    EXPECT_NE(run.log.find(expected + "\nDrvTextOut engine\nDrvSendPage"), std::string::npos)
        << run.log;
    // Only the engine's text drew on the page.
    SavedPage page(dir.path() + "/page-1.png");
    ASSERT_NE(page.surface, nullptr);
    EXPECT_EQ(page.CountBlack({0, 0, 400, 190}), 0);
    EXPECT_GT(page.CountBlack({20, 200, 80, 250}), 50);
  }
}

TEST(PrintCommand, RefusesABadJobFileNamingTheKey) {
  TempDir dir;
  PrintRun run = Print(dir, R"({"pages": [{"draw": [{"rect": [1, 1, 2, 2], "colour": "red"}]}]})");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("pages[0].draw[0].colour: unknown key"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.log, "");  // the driver was never loaded
}

TEST(PrintCommand, RefusesSettingsThatAreNoJobSettings) {
  TempDir dir;
  PrintRun run = Print(dir, R"({"settings": {"NoSuchSetting": 1}, "pages": []})");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("settings.NoSuchSetting: not a job setting"), std::string::npos)
      << run.output;
}

TEST(PrintCommand, ItemThatCannotBeDrawnFailsTheRunButTheJobEnds) {
  TempDir dir;
  PrintRun run = Print(dir, R"({"pages": [{"draw": [
      {"text": "x", "x": 1, "y": 1, "font": "No Such Face 42", "height": 3},
      {"image": "missing.png", "x": 1, "y": 1},
      {"rect": [1, 1, 2, 2], "fill": true}]}]})");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("pages[0].draw[0]: font: no font named 'No Such Face 42'"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("pages[0].draw[1]: image: cannot read"), std::string::npos)
      << run.output;
  // The rest was drawn and the document closed.
  EXPECT_NE(run.log.find("DrvSendPage black=400\nDrvEndDoc\n"), std::string::npos) << run.log;
}

// A failed print leaves what an earlier print wrote: the output file and the page pictures.
TEST(PrintCommand, AFailedPrintKeepsTheEarlierOutputAndPagePictures) {
  TempDir dir;
  ASSERT_EQ(Print(dir, R"({"pages": [{"draw": [{"rect": [1, 1, 2, 2], "fill": true}]}]})").status,
            0);
  const std::string output = ReadFileBytes(dir.path() + "/out.bin");
  const std::string picture = ReadFileBytes(dir.path() + "/page-1.png");
  ASSERT_FALSE(picture.empty());
  PrintRun failed = Print(dir, R"({"pages": [{"draw": [
      {"rect": [5, 5, 20, 20], "fill": true},
      {"image": "missing.png", "x": 1, "y": 1}]}]})");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(ReadFileBytes(dir.path() + "/out.bin"), output);
  EXPECT_EQ(ReadFileBytes(dir.path() + "/page-1.png"), picture);
  // No scratch file is left beside them.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files += entry.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 0u);
}

// A store that cannot be read is named as the cause, not taken for a missing printer.
TEST(PrintCommand, AStoreThatCannotBeReadIsNamedAsTheCause) {
  TempDir dir;
  const std::string host = std::string(PELLA_HOST_PATH) + " --root " + dir.path();
  std::string output;
  ASSERT_EQ(RunCommand(host + " printer add P --model PLZ203 2>&1", &output), 0) << output;
  std::string job = dir.Write("job.json", R"({"pages": [{"draw": []}]})");
  // The store's file damaged, as a disk that filled up in the middle of a write can leave it.
  dir.Write("spooler.db", std::string(4096, 'x'));
  for (const std::string& command :
       {" print " + job + " --printer P --out " + dir.path() + "/out.bin",
        " settings export --printer P " + dir.path() + "/p.drs"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(RunCommand(host + command + " 2>&1", &output), 1);
    EXPECT_EQ(output.find("no printer named"), std::string::npos) << output;
    EXPECT_NE(output.find("cannot open the printer 'P': the printer store"), std::string::npos)
        << output;
  }
}

TEST(PrintCommand, ADriverThatRefusesThePassThroughFailsTheRun) {
  TempDir dir;
  PrintRun run = Print(dir, R"({"pages": [{"draw": [
      {"command": {"code": 5, "payload": "0400"}},
      {"passthrough": "ABC"}]}]})",
                       "", "PELLA_TEST_DRIVER_REFUSE=1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("pages[0].draw[0]: the driver refused the command"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("pages[0].draw[1]: the driver refused the pass-through data"),
            std::string::npos)
      << run.output;
}

// An ordinary job (not the label application's) takes no command records: a font download of
// many records is refused once, as the one item it is, and so is the item after it.
// A face neither the printer nor the machine has: the message names the printer's own faces, so
// that a misspelt device face is found (the real driver's EPL faces, each once).
TEST(PrintCommand, UnknownFaceListsThePrintersOwnFaces) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"pages": [ { "draw": [
      { "text": "x", "x": 1, "y": 1, "font": "EPL Font 9", "height": 3 } ] } ] })");
  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + " print " + job +
                           " --model PLE203 --out " + dir.path() + "/out.bin 2>&1",
                       &output),
            1);
  EXPECT_NE(
      output.find("font: no font named 'EPL Font 9' is installed; the printer's own faces "
                  "are 'EPL Font 1', 'EPL Font 2', 'EPL Font 3', 'EPL Font 4', 'EPL Font 5'\n"),
      std::string::npos)
      << output;
}

TEST(PrintCommand, RecordsOfAnOrdinaryJobAreRefusedOncePerItem) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"pages": [ { "draw": [
      { "font_download": { "slot": 0, "number": 3, "name": "Shop", "width": 8, "height": 10 } },
      { "device_text": "A", "font": "ZPL Font 0", "height": 20, "box": [0, 0, 100, 30] } ] } ] })");
  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + " print " + job +
                           " --model PLZ203 --out " + dir.path() + "/out.bin 2>&1",
                       &output),
            1);
  std::size_t lines = 0;
  for (std::size_t at = output.find("pellahost: "); at != std::string::npos;
       at = output.find("pellahost: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << output;
  EXPECT_NE(output.find("pages[0].draw[0].font_download: the driver refused the command"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("pages[0].draw[1]: the driver refused the command"), std::string::npos)
      << output;
}

// A record of a label-application page that the driver takes but does not carry out (result -1:
// here a font query for a font the printer does not have) fails its item and the run, once the
// page has ended.
TEST(PrintCommand, ARecordTheDriverDoesNotCarryOutFailsTheRun) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"application": true, "pages": [ { "draw": [
      { "command": { "code": 7, "payload": "44004e6f7375636820666f6e7400000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" } },
      { "rect": [1, 1, 5, 5], "fill": true } ] } ] })");
  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + " print " + job +
                           " --model PLZ203 --out " + dir.path() + "/out.bin 2>&1",
                       &output),
            1);
  EXPECT_NE(output.find("pages[0].draw[0]: the driver refused command 7 (result -1)"),
            std::string::npos)
      << output;
}

TEST(PrintCommand, RunsTheGraphicsDriverOnAPrinterMadeForTheJob) {
  // No --driver and no --printer: libPellarin prints on a printer whose data file names the
  // model; the printer is removed afterwards.
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"pages": [ { "draw": [
      { "line": [0, 10, 50, 10], "width": 0.5 },
      { "rect": [5, 20, 10, 10], "fill": true } ] } ] })");
  std::string host = std::string(PELLA_HOST_PATH) + " --root " + dir.path();
  std::string output;
  ASSERT_EQ(RunCommand(host + " print " + job + " --model PLZ203 --out " + dir.path() +
                           "/out.bin --page-png " + dir.path() + "/page",
                       &output),
            0)
      << output;
  SavedPage page(dir.path() + "/page-1.png");
  ASSERT_NE(page.surface, nullptr);
  // The 4 x 6 inch label at 203 dpi, white but for the drawing.
  EXPECT_GE(page.surface->sizlBitmap.cx, 812);
  EXPECT_GE(page.surface->sizlBitmap.cy, 1218);
  // The line and the square reach the printer as graphic boxes, not through the page bitmap.
  EXPECT_EQ(page.CountBlack({0, 0, 812, 1218}), 0);
  std::string stream = ReadFileBytes(dir.path() + "/out.bin");
  EXPECT_NE(stream.find("^FO0,79^GB400,3,3^FS"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^FO40,160^GB80,80,80^FS"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("^GF"), std::string::npos) << stream;
  ASSERT_EQ(RunCommand(host + " printer list", &output), 0);
  EXPECT_EQ(output.find("pellahost"), std::string::npos) << output;
}

TEST(PrintCommand, AnOutputFileThatCannotTakeTheJobFailsThePrint) {
  // The spooler writes a small job's bytes at its end: /dev/full refuses them there, and the
  // print must not report success but name the file and the system's reason.
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"pages": [ { "draw": [
      { "rect": [5, 20, 10, 10], "fill": true } ] } ] })");
  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + " print " + job +
                           " --model PLZ203 --out /dev/full 2>&1",
                       &output),
            1);
  EXPECT_NE(output.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << output;
}

// Prints a job on a printer made from a data file's text; the run's exit code, its output (both
// streams) in *output.
int PrintOnDataFile(const TempDir& dir, const std::string& data_text, const std::string& job_text,
                    std::string* output) {
  std::string data = dir.Write("printer.ini", data_text);
  std::string job = dir.Write("job.json", job_text);
  std::string host = std::string(PELLA_HOST_PATH) + " --root " + dir.path();
  if (RunCommand(host + " printer add Printer --data-file " + data, output) != 0) return -1;
  return RunCommand(
      host + " print " + job + " --printer Printer --out " + dir.path() + "/out.prn 2>&1", output);
}

TEST(PrintCommand, APageThatLosesInkFailsThePrintNamingThePage) {
  // A PLZ203 whose strips of graphic rows hold at most 50 bytes (MinBuffer): no row of its
  // 104-byte page fits. The text on page 2 cannot be sent, so the print fails, names the page and
  // why, and leaves no output file.
  TempDir dir;
  std::string output;
  EXPECT_EQ(PrintOnDataFile(dir, "[FileInfo]\nBase=PLZ203\n[ConstParams]\nMinBuffer=50\n",
                            R"({"pages": [ { "draw": [] }, { "draw": [
      { "text": "LOST", "x": 5, "y": 5, "font": "DejaVu Sans", "height": 7 } ] } ] })",
                            &output),
            1);
  EXPECT_NE(output.find("page 2 lost ink: a graphic is wider than the printer's graphic "
                        "encoding takes"),
            std::string::npos)
      << output;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.prn"));
}

TEST(PrintCommand, ADataFileWhoseGraphicsGetNoDataIsRefusedNamingTheKey) {
  // NativeGr is a job setting: in [ConstParams] it is not read, and encoding 16 would send each
  // graphic field empty. The printer's definition is refused with the key named.
  TempDir dir;
  std::string output;
  EXPECT_EQ(PrintOnDataFile(
                dir, "[FileInfo]\nBase=PLZ203\n[ConstParams]\nNativeGrSupport=16\nNativeGr=1\n",
                R"({"pages": [ { "draw": [
      { "text": "LOST", "x": 5, "y": 5, "font": "DejaVu Sans", "height": 7 } ] } ] })",
                &output),
            1);
  EXPECT_NE(output.find("does not load: [ConstParams] NativeGr is not read there"),
            std::string::npos)
      << output;
}

TEST(PrintCommand, UsageErrors) {
  struct Case {
    std::string args;
    std::string message;
  };
  const Case kCases[] = {
      {"print job.json --out x", "usage: pellahost print"},
      {"print job.json --model PLZ203", "usage: pellahost print"},
      {"print job.json --model PLZ203 --out x --bogus", "usage: pellahost print"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    std::string output;
    EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " " + c.args, &output), 2);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}

// A command line that is understood but names what does not exist fails with 1, as in every
// other command; 2 is kept for a command line that is malformed.
TEST(PrintCommand, UnknownModelIsAFailureNotAUsageError) {
  std::string output;
  EXPECT_EQ(
      RunCommand(std::string(PELLA_HOST_PATH) + " print job.json --model NOSUCH --out x", &output),
      1);
  EXPECT_NE(output.find("no model named 'NOSUCH'"), std::string::npos) << output;
}

TEST(PrintCommand, DriverThatCannotBeLoadedFails) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({"pages": [{}]})");
  std::string output;
  EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " print " + job + " --model PLZ203 --out " +
                           dir.path() + "/out.bin --driver " + dir.path() + "/none.so",
                       &output),
            1);
  EXPECT_NE(output.find("cannot load the driver library"), std::string::npos) << output;
}

}  // namespace
}  // namespace pella::host
