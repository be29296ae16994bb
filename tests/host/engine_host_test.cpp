// The engine host: a driver library bound through its hook table and enabled in the engine's
// order, and drawing calls routed to the driver's hooks or to the engine as the surface's hooks
// say.
#include "host/engine_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/test_support.h"
#include "win/gdi_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

using pella::test::ReadFileBytes;
using pella::test::TempDir;

// Sets the test driver's log for the life of the object.
struct DriverLog {
  // Must stay ahead of path, which is initialised from it: members are built in order of
  // declaration.
  TempDir dir;
  std::string path = dir.path() + "/driver.log";
  // Create the object before LoadDriver, since the first line expected in the log comes from
  // DrvEnableDriver.
  DriverLog() { setenv("PELLA_TEST_DRIVER_LOG", path.c_str(), 1); }
  ~DriverLog() { unsetenv("PELLA_TEST_DRIVER_LOG"); }
  // Reads the file as it is at the time of the call, so the tests call it after ShutDown to see
  // the disabling lines too.
  std::string Text() const { return ReadFileBytes(path); }
};

TEST(EngineHost, RunsAJobInTheEnginesOrderAndLeavesNothing) {
  pella::test::LeakGuard guard;
  long objects = platform::LiveEngineObjects();
  DriverLog log;
  // Width, height and resolution of the page the test driver will report. It has to be set before
  // EnableDevice, and the checks on gdi_info and the surface below expect the same numbers.
  setenv("PELLA_TEST_DRIVER_PAGE", "64x32@254", 1);
  EngineHost host;
  std::string error;
  ASSERT_TRUE(LoadDriver(&host, PELLA_TEST_DRIVER_PATH, &error)) << error;
  ASSERT_TRUE(EnableDevice(&host, {nullptr, u"Test printer", nullptr}, &error)) << error;
  unsetenv("PELLA_TEST_DRIVER_PAGE");
  EXPECT_EQ(host.gdi_info.ulHorzRes, 64u);
  EXPECT_EQ(host.gdi_info.ulLogPixelsY, 254u);
  EXPECT_EQ(host.surface->sizlBitmap.cx, 64);
  EXPECT_EQ(host.surface_hooks, 0u);
  EXPECT_EQ(DeviceFaceCount(&host), 0u);  // the test driver has no device fonts
  ASSERT_TRUE(StartDocument(&host, u"Doc", 7));
  ASSERT_TRUE(StartPage(&host));
  // Nothing is hooked: the fill reaches the engine and lands on the page.
  BRUSHOBJ* black = platform::CreateSolidBrush(0);
  PATHOBJ* path = EngCreatePath();
  // Path coordinates are in sixteenths of a pixel, so 20 * 16 is pixel 20. The three corners and
  // the origin enclose 20 by 10 pixels, which gives 200 of the black pixels counted in the log.
  POINTFIX corners[] = {{20 * 16, 0}, {20 * 16, 10 * 16}, {0, 10 * 16}};
  PATHOBJ_bMoveTo(path, {0, 0});
  PATHOBJ_bPolyLineTo(path, corners, 3);
  EXPECT_TRUE(RouteFillPath(&host, path, nullptr, black, nullptr, R2_COPYPEN << 8 | R2_COPYPEN,
                            FP_ALTERNATEMODE));
  // The line crosses the full width of 64 pixels on row 20, below the filled rectangle. Nothing
  // overlaps, so the page ends with 200 + 64 = 264 black pixels.
  EXPECT_TRUE(RouteLineTo(&host, nullptr, black, 0, 20, 64, 20, R2_COPYPEN << 8 | R2_COPYPEN));
  EngDeletePath(path);
  platform::DeleteBrush(black);
  // PASSTHROUGH data starts with a 16-bit length, low byte first: 2, then the two bytes
  // themselves. The log shows the whole buffer as 02004f4b.
  BYTE data[] = {2, 0, 'O', 'K'};
  bool offered = false;
  EXPECT_EQ(Escape(&host, PASSTHROUGH, sizeof data, data, 0, nullptr, &offered), 2u);
  EXPECT_TRUE(offered);
  ASSERT_TRUE(SendPage(&host));
  ASSERT_TRUE(EndDocument(&host));
  EXPECT_FALSE(EndDocument(&host));  // no document is open any more
  ShutDown(&host);
  EXPECT_EQ(host.module, nullptr);
  // Disabling runs in the reverse order of enabling: surface, device, then driver.
  EXPECT_EQ(log.Text(),
            "DrvEnableDriver\n"
            "DrvEnablePDEV 64x32@254 Test printer\n"
            "DrvCompletePDEV\n"
            "DrvEnableSurface\n"
            "DrvStartDoc 7 Doc\n"
            "DrvStartPage\n"
            "DrvEscape 19 02004f4b\n"
            "DrvSendPage black=" +
                std::to_string(20 * 10 + 64) +
                "\n"
                "DrvEndDoc\n"
                "DrvDisableSurface\n"
                "DrvDisablePDEV\n"
                "DrvDisableDriver\n");
  // The path and brush made above count as engine objects too, so they must be deleted before this
  // comparison.
  EXPECT_EQ(platform::LiveEngineObjects(), objects);
  guard.Check();
}

TEST(EngineHost, RefusesWhatIsNotADriver) {
  EngineHost host;
  std::string error;
  EXPECT_FALSE(LoadDriver(&host, "/nonexistent/libdriver.so", &error));
  EXPECT_NE(error.find("/nonexistent/libdriver.so"), std::string::npos);
  // A library without DrvEnableDriver.
  EXPECT_FALSE(LoadDriver(&host, PELLA_CONFIG_PATH, &error));
  // This file does load as a library, so the failure comes from the lookup of the entry point.
  EXPECT_NE(error.find("has no DrvEnableDriver"), std::string::npos) << error;
  EXPECT_EQ(host.module, nullptr);
  // With no driver loaded, both calls must return false.
  EXPECT_FALSE(EnableDevice(&host, {}, &error));
  EXPECT_FALSE(StartDocument(&host, u"x", 1));
}

TEST(EngineHost, FailedPdevIsReportedAndShutDownStillCleans) {
  DriverLog log;
  // A page of no size makes the test driver fail DrvEnablePDEV.
  setenv("PELLA_TEST_DRIVER_PAGE", "0x0@0", 1);
  EngineHost host;
  std::string error;
  ASSERT_TRUE(LoadDriver(&host, PELLA_TEST_DRIVER_PATH, &error)) << error;
  EXPECT_FALSE(EnableDevice(&host, {}, &error));
  unsetenv("PELLA_TEST_DRIVER_PAGE");
  EXPECT_NE(error.find("DrvEnablePDEV failed"), std::string::npos) << error;
  ShutDown(&host);
  // ShutDown undoes only what succeeded: the driver was enabled, the device was not, so no
  // DrvDisablePDEV appears.
  EXPECT_EQ(log.Text(), "DrvEnableDriver\nDrvDisableDriver\n");
}

// A driver made of this file's functions, to see where the host routes each call.
struct Calls {
  // The fake hooks below each raise their own counter here.
  int fill = 0, stroke = 0, line = 0, blit = 0, text = 0;
  BOOL answer = TRUE;  // what the path hooks answer
};
// The hook signatures have no room for a context pointer, so the fakes reach their counters
// through this global. They do not test it for null: a test must set it before routing a call.
Calls* g_calls = nullptr;

// Draws nothing, so a changed pixel in the routing test can only come from the engine. The answer
// decides what the host does next: TRUE ends the call, FALSE passes it to the engine, DDI_ERROR
// fails it.
BOOL FakeFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  ++g_calls->fill;
  return g_calls->answer;
}
BOOL FakeStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  ++g_calls->stroke;
  return g_calls->answer;
}
BOOL FakeLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
  ++g_calls->line;
  return FALSE;  // declines: the host tries the line as a path
}
BOOL FakeBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                BRUSHOBJ*, POINTL*, ROP4) {
  ++g_calls->blit;
  return TRUE;
}

TEST(EngineHost, RoutesToHookedCallsAndBackToTheEngineWhenTheDriverDeclines) {
  struct Case {
    FLONG surface_hooks;
    BOOL answer;
    int fills, strokes, lines;  // hook calls expected
    bool engine_drew;           // the fill reached the engine
    BOOL result;                // what the routed fill returns
  };
  // In the second and third rows one line costs two hook calls, because FakeLineTo declines and
  // the host then tries the stroke hook. The last row expects no engine fallback: an error must
  // not be taken for a declined call.
  const Case kCases[] = {
      {0, TRUE, 0, 0, 0, true, TRUE},  // nothing hooked
      {HOOK_FILLPATH | HOOK_STROKEPATH | HOOK_LINETO, TRUE, 1, 1, 1, false,
       TRUE},  // the driver draws
      {HOOK_FILLPATH | HOOK_STROKEPATH | HOOK_LINETO, FALSE, 1, 1, 1, true,
       TRUE},                                                                // declined: engine
      {HOOK_FILLPATH, static_cast<BOOL>(DDI_ERROR), 1, 0, 0, false, FALSE},  // an error
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.surface_hooks);
    Calls calls;
    calls.answer = c.answer;
    g_calls = &calls;
    HBITMAP page = EngCreateBitmap({32, 32}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    EngineHost host;
    host.surface = EngLockSurface(page);
    // All bits set means a white page, so a black fill shows up as cleared bits.
    std::memset(host.surface->pvBits, 0xFF, host.surface->cjBits);
    host.surface_hooks = c.surface_hooks;
    // The table holds untyped function pointers, so the compiler cannot check that a fake's
    // signature fits its index.
    host.hooks[INDEX_DrvFillPath] = reinterpret_cast<PFN>(&FakeFillPath);
    host.hooks[INDEX_DrvStrokePath] = reinterpret_cast<PFN>(&FakeStrokePath);
    host.hooks[INDEX_DrvLineTo] = reinterpret_cast<PFN>(&FakeLineTo);
    BRUSHOBJ* black = platform::CreateSolidBrush(0);
    PATHOBJ* path = EngCreatePath();
    POINTFIX corners[] = {{8 * 16, 0}, {8 * 16, 8 * 16}, {0, 8 * 16}};
    PATHOBJ_bMoveTo(path, {0, 0});
    PATHOBJ_bPolyLineTo(path, corners, 3);
    EXPECT_EQ(RouteFillPath(&host, path, nullptr, black, nullptr, R2_COPYPEN << 8 | R2_COPYPEN,
                            FP_ALTERNATEMODE),
              c.result);
    // The highest bit of the first byte is the top left pixel, which lies inside the 8 by 8
    // square. It is read before the line is routed, so only the fill can have changed it.
    bool drawn = (static_cast<const BYTE*>(host.surface->pvScan0)[0] & 0x80) == 0;
    EXPECT_EQ(drawn, c.engine_drew);
    // The error case stops at the fill, which is why its row expects no line or stroke calls.
    if (c.answer != static_cast<BOOL>(DDI_ERROR))
      RouteLineTo(&host, nullptr, black, 0, 20, 10, 20, R2_COPYPEN << 8 | R2_COPYPEN);
    EXPECT_EQ(calls.fill, c.fills);
    EXPECT_EQ(calls.line, c.lines);
    EXPECT_EQ(calls.stroke, c.strokes);
    EngDeletePath(path);
    platform::DeleteBrush(black);
    EngDeleteSurface(page);
  }
  g_calls = nullptr;
}

TEST(EngineHost, BlitsGoToTheDriverOnlyWhenHooked) {
  Calls calls;
  g_calls = &calls;
  HBITMAP page = EngCreateBitmap({16, 16}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  EngineHost host;
  host.surface = EngLockSurface(page);
  // An entry in the table is not enough: the host calls it only once surface_hooks has the
  // matching flag.
  host.hooks[INDEX_DrvBitBlt] = reinterpret_cast<PFN>(&FakeBitBlt);
  RECTL target{0, 0, 8, 8};
  EXPECT_TRUE(RouteBitBlt(&host, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          nullptr, nullptr, 0x0000));  // not hooked: the engine blackens it
  EXPECT_EQ(calls.blit, 0);
  EXPECT_EQ(static_cast<const BYTE*>(host.surface->pvScan0)[0], 0x00);
  host.surface_hooks = HOOK_BITBLT;
  // This raster operation would turn the byte to FF if the engine carried it out. It stays 00,
  // which shows that the call went to the driver alone.
  EXPECT_TRUE(RouteBitBlt(&host, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                          nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(calls.blit, 1);
  EXPECT_EQ(static_cast<const BYTE*>(host.surface->pvScan0)[0], 0x00);  // the driver drew nothing
  EngDeleteSurface(page);
  g_calls = nullptr;
}

}  // namespace
}  // namespace pella::host
