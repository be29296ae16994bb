// DeviceState lifetime: DrvEnablePDEV with every step and every failure path (a failure injected
// at each allocation leaves nothing behind), the port kind, the page surface and its hooks,
// DrvResetPDEV carrying a document on, the tag check of the hooks, and the whole driver library
// enabled through the engine host for the compiled-in model and for a text definition.
#include "driver/core/device_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "host/engine_host.h"
#include "tests/driver/support/test_printer.h"
#include "tests/support/test_support.h"
#include "win/gdi_standin.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

using test::LeakGuard;
using test::TempDir;
using test::TestPrinter;

constexpr ULONG kPatternCount = 6;

// What the engine hands DrvEnablePDEV and gets back.
struct EnableCall {
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[kPatternCount];
  DHPDEV pdev = nullptr;

  DHPDEV Run(HANDLE printer, DEVMODEW* devmode = nullptr) {
    for (HSURF& p : patterns) p = reinterpret_cast<HSURF>(1);
    char16_t name[] = u"Label printer";
    pdev = DrvEnablePDEV(devmode, nullptr, kPatternCount, patterns, sizeof gdi, &gdi, sizeof dev,
                         &dev, nullptr, name, printer);
    return pdev;
  }
};

// A data file in text form on a base model, with overrides.
std::string WriteDataFile(const TempDir& dir, const std::string& base, const std::string& extra) {
  return platform::ToWindowsPath(
      dir.Write("custom.dat", "[FileInfo]\nName=Custom\nBase=" + base + "\n" + extra));
}

// The fixture model with a resolution and a page, on a text data file.
constexpr const char* kPageDefaults =
    "[Defaults]\nHDPI=203\nVDPI=203\nPageWidth=1016\nPageHeight=1524\n"
    "[ConstParams]\nRotateOrient=0\nMaxHeight=9990\nSubstLines=1\n";

// Binds the driver for the test and releases it after.
class DeviceStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DRVENABLEDATA data{};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
  }
  void TearDown() override { DrvDisableDriver(); }

  TempDir dir_;
};

TEST(PortKind, FirstThreeCharactersIgnoringCase) {
  struct Case {
    const char16_t* port;
    int lpt, com, usb, lan;
  };
  const Case kCases[] = {
      {u"LPT1:", 1, 0, 0, 0},        {u"com3:", 0, 1, 0, 0},
      {u"usb001", 0, 0, 1, 0},       {u"UsB002", 0, 0, 1, 0},
      {u"LAN_10.0.0.5", 0, 0, 0, 1}, {u"IP_10.0.0.5", 0, 0, 0, 0},
      {u"LP", 0, 0, 0, 0},           {u"", 0, 0, 0, 0},
      {nullptr, 0, 0, 0, 0},
  };
  auto state = std::make_unique<DeviceState>();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.port ? platform::WideToUtf8(c.port) : "(null)");
    state->port_is_com = 1;  // a kind found before is forgotten
    SetPortKind(state.get(), c.port);
    EXPECT_EQ(IsPortLpt(state.get()), c.lpt != 0);
    EXPECT_EQ(IsPortCom(state.get()), c.com != 0);
    EXPECT_EQ(IsPortUsb(state.get()), c.usb != 0);
    EXPECT_EQ(IsPortLan(state.get()), c.lan != 0);
  }
}

TEST_F(DeviceStateTest, EnablesADeviceStateWithEveryStep) {
  TestPrinter printer(WriteDataFile(dir_, "FULLDEF", kPageDefaults), "usb001");
  LeakGuard guard;
  long engine_objects = platform::LiveEngineObjects();
  EnableCall call;
  ASSERT_NE(call.Run(printer.handle()), nullptr) << GetLastError();
  auto* state = static_cast<DeviceState*>(call.pdev);

  EXPECT_TRUE(IsValidDeviceState(state));
  EXPECT_EQ(state->printer, printer.handle());
  EXPECT_EQ(state->page_state, 1);
  EXPECT_TRUE(IsPortUsb(state));
  EXPECT_FALSE(IsPortLpt(state));
  EXPECT_EQ(platform::WideToUtf8(state->data_file_path),
            WriteDataFile(dir_, "FULLDEF", kPageDefaults));
  ASSERT_NE(state->definition, nullptr);
  EXPECT_STREQ(state->definition->model_name, "Custom");
  for (int id = kElementParameterFirst; id <= kElementParameterLast; ++id)
    ASSERT_EQ(GetJobValue(state, id), kUnset) << id;
  EXPECT_EQ(GetJobValue(state, kParamVersion), 4635);
  for (HSURF p : call.patterns) EXPECT_EQ(p, nullptr);
  // The page in dots, the paper as the device mode gave it.
  EXPECT_EQ(GetJobValue(state, kParamPageWidth), 812);
  EXPECT_EQ(state->paper_width, 1016);
  EXPECT_EQ(state->paper_length, 1524);
  EXPECT_EQ(call.gdi.ulHorzRes, 812u);
  EXPECT_EQ(call.gdi.ulVertRes, 1218u);
  EXPECT_EQ(call.dev.hpalDefault, state->palette);
  EXPECT_NE(state->palette, nullptr);
  EXPECT_EQ(state->element_queue.capacity, 5);
  EXPECT_EQ(CheckDevModeChecksum(state->devmode), 1);
  EXPECT_EQ(state->marker_text, nullptr);  // no pass-through-marker text on this family

  DrvCompletePDEV(call.pdev, reinterpret_cast<HDEV>(0x1234));
  EXPECT_EQ(state->engine_device, reinterpret_cast<HDEV>(0x1234));
  DrvDisablePDEV(call.pdev);
  EXPECT_EQ(platform::LiveEngineObjects(), engine_objects);
  guard.Check();
}

TEST_F(DeviceStateTest, EveryInjectedFailureLeavesNothingBehind) {
  // Printer family 201 with Switch7 set also allocates the pass-through-marker blocks.
  TestPrinter printer(WriteDataFile(dir_, "FULLDEF",
                                    std::string(kPageDefaults) + "AdvancedDlg=201\n"
                                                                 "[Defaults]\nSwitch7=1\n"));
  long engine_objects = platform::LiveEngineObjects();
  // How many allocations a whole enable makes.
  EnableCall call;
  PlatformFailAllocation(0);
  ASSERT_NE(call.Run(printer.handle()), nullptr);
  long allocations = PlatformAllocationCount();
  DrvDisablePDEV(call.pdev);
  ASSERT_GT(allocations, 10);

  int out_of_memory = 0, refused = 0, tolerated = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    LeakGuard guard;
    SetLastError(0);
    PlatformFailAllocation(n);
    DHPDEV pdev = call.Run(printer.handle());
    PlatformFailAllocation(0);
    if (pdev) {
      // Reading the port's name and the companion files beside the data file may fail without
      // failing the whole: the state is then complete all the same.
      ++tolerated;
      auto* state = static_cast<DeviceState*>(pdev);
      EXPECT_NE(state->definition, nullptr);
      EXPECT_NE(state->marker_text, nullptr);
      EXPECT_NE(state->pending_fragments, nullptr);
      DrvDisablePDEV(pdev);
    } else {
      DWORD error = GetLastError();
      EXPECT_TRUE(error == ERROR_OUTOFMEMORY || error == ERROR_INVALID_PARAMETER) << error;
      (error == ERROR_OUTOFMEMORY ? out_of_memory : refused)++;
    }
    guard.Check();
    EXPECT_EQ(platform::LiveEngineObjects(), engine_objects);
  }
  // The heap, the state, its two blocks, the element queue and the two marker blocks fail with
  // ERROR_OUTOFMEMORY; the definition's tables and the palette with ERROR_INVALID_PARAMETER.
  EXPECT_GE(out_of_memory, 7);
  EXPECT_GE(refused, 5);
  EXPECT_LT(tolerated, allocations / 2);
}

TEST_F(DeviceStateTest, RefusalsLeaveNothingBehind) {
  struct Case {
    const char* name;
    const char* defaults;  // overrides of the base model
    bool with_printer;
    DWORD error;
  };
  const Case kCases[] = {
      // No resolution: the page cannot be measured in dots.
      {"HDPI 0", "[Defaults]\nHDPI=0\nVDPI=203\n", true, ERROR_INVALID_PARAMETER},
      {"VDPI negative", "[Defaults]\nHDPI=203\nVDPI=-300\n", true, ERROR_INVALID_PARAMETER},
      // Margins as wide as the label: the job would be drawn on nothing.
      {"margins wider than the page",
       "[Defaults]\nHDPI=203\nVDPI=203\nPageWidth=1016\nPageHeight=1524\nLeftMargin=600\n"
       "RightMargin=500\n",
       true, ERROR_INVALID_FORM_SIZE},
      // No printer: no data file, no definition.
      {"no printer", kPageDefaults, false, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPrinter printer(WriteDataFile(dir_, "FULLDEF", c.defaults));
    LeakGuard guard;
    EnableCall call;
    SetLastError(0);
    EXPECT_EQ(call.Run(c.with_printer ? printer.handle() : nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    guard.Check();
  }
}

TEST_F(DeviceStateTest, ALabelApplicationDevModeThatFailsItsCheckIsRefusedWithoutAnError) {
  TestPrinter printer(WriteDataFile(dir_, "FULLDEF", kPageDefaults));
  // A default device mode carries the label application's signature; a changed private byte
  // breaks its checksum.
  std::vector<std::uint8_t> devmode(kDriverDevModeSize);
  ASSERT_EQ(BuildDefaultDevMode(devmode.data(), u"x", nullptr), 1);
  // A page to print on: a default made without a definition has none.
  SetDevModeSetting(devmode.data(), kParamPageWidth, 1016);
  SetDevModeSetting(devmode.data(), kParamPageHeight, 1524);
  StampDevModeChecksum(devmode.data());
  ASSERT_EQ(HasLabelAppSignature(devmode.data()), 1);
  devmode[kPdmSettings + 12] ^= 1;
  LeakGuard guard;
  EnableCall call;
  SetLastError(12345);
  EXPECT_EQ(call.Run(printer.handle(), reinterpret_cast<DEVMODEW*>(devmode.data())), nullptr);
  EXPECT_EQ(GetLastError(), 12345u);
  guard.Check();

  // Restamped, the same device mode is taken, and the caller's copy is stamped again.
  StampDevModeChecksum(devmode.data());
  ASSERT_NE(call.Run(printer.handle(), reinterpret_cast<DEVMODEW*>(devmode.data())), nullptr);
  EXPECT_EQ(CheckDevModeChecksum(devmode.data()), 1);
  DrvDisablePDEV(call.pdev);
  guard.Check();
}

TEST_F(DeviceStateTest, PageSurfaceHooksLineToOnlyWithoutLineSubstitution) {
  TestPrinter printer(WriteDataFile(dir_, "FULLDEF", kPageDefaults));
  LeakGuard guard;
  long engine_objects = platform::LiveEngineObjects();
  EnableCall call;
  ASSERT_NE(call.Run(printer.handle()), nullptr);
  auto* state = static_cast<DeviceState*>(call.pdev);
  HDEV device = platform::CreateEngineDevice();
  platform::BindEngineDevice(device, call.pdev);
  DrvCompletePDEV(call.pdev, device);
  struct Case {
    std::int32_t subst_lines;
    FLONG hooks;
  };
  for (Case c : {Case{1, 0x4FB}, Case{0, 0x5FB}}) {
    SetJobValue(state, kParamSubstLines, c.subst_lines);
    HSURF surface = DrvEnableSurface(call.pdev);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(state->page_surface, surface);
    SURFOBJ* object = EngLockSurface(surface);
    EXPECT_EQ(platform::SurfaceHooks(object), c.hooks);
    EXPECT_EQ(object->dhpdev, call.pdev);
    EXPECT_EQ(object->iBitmapFormat, BMF_1BPP);
    // Without block sizes the surface is the page.
    EXPECT_EQ(object->sizlBitmap.cx, 812);
    EXPECT_EQ(object->sizlBitmap.cy, 1218);
    EngUnlockSurface(object);
    DrvDisableSurface(call.pdev);
    EXPECT_EQ(state->page_surface, nullptr);
  }
  // Block sizes round the surface up: 812 to 8 x 3, 1218 to 100.
  SetJobValue(state, kParamMinHBlockSize, 8);
  SetJobValue(state, kParamHDPIRatio, 3);
  SetJobValue(state, kParamMinVBlockSize, 100);
  HSURF surface = DrvEnableSurface(call.pdev);
  ASSERT_NE(surface, nullptr);
  SURFOBJ* object = EngLockSurface(surface);
  EXPECT_EQ(object->sizlBitmap.cx, 816);
  EXPECT_EQ(object->sizlBitmap.cy, 1300);
  EngUnlockSurface(object);
  // A surface still there when the state goes is deleted with it.
  DrvDisablePDEV(call.pdev);
  platform::DeleteEngineDevice(device);
  EXPECT_EQ(platform::LiveEngineObjects(), engine_objects);
  guard.Check();
}

TEST_F(DeviceStateTest, ResetInsideADocumentCarriesTheDocumentOn) {
  TestPrinter printer(WriteDataFile(dir_, "FULLDEF", kPageDefaults));
  LeakGuard guard;
  EnableCall first, second, third;
  ASSERT_NE(first.Run(printer.handle()), nullptr);
  ASSERT_NE(second.Run(printer.handle()), nullptr);
  ASSERT_NE(third.Run(printer.handle()), nullptr);
  auto* old_state = static_cast<DeviceState*>(first.pdev);
  auto* new_state = static_cast<DeviceState*>(second.pdev);
  old_state->job_flags = kJobInDocument;
  old_state->page_num = 6;
  old_state->batch_num = 2;
  old_state->page_num_in_batch = 3;
  std::strcpy(old_state->document_name_ansi, "Shipping label");
  old_state->document_started = 1;
  old_state->monitor_filter_state = 2;
  old_state->capture.data = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
  old_state->capture.capacity = 64;
  old_state->devmode[kPdmSettings] ^= 1;  // a stale checksum is stamped again

  EXPECT_TRUE(DrvResetPDEV(first.pdev, second.pdev));
  EXPECT_EQ(new_state->page_num, 6);
  EXPECT_EQ(new_state->batch_num, 2);
  EXPECT_EQ(new_state->page_num_in_batch, 0);
  EXPECT_STREQ(new_state->document_name_ansi, "Shipping label");
  EXPECT_EQ(new_state->job_flags, kJobInDocument | kJobAfterReset);
  EXPECT_EQ(new_state->document_started, 1);
  EXPECT_EQ(new_state->monitor_filter_state, 2);
  EXPECT_NE(new_state->capture.data, nullptr);
  EXPECT_EQ(new_state->capture.capacity, 64);
  EXPECT_EQ(old_state->capture.data, nullptr);
  EXPECT_EQ(CheckDevModeChecksum(old_state->devmode), 1);

  // Outside a document nothing is carried.
  auto* other = static_cast<DeviceState*>(third.pdev);
  new_state->job_flags = 0;
  EXPECT_TRUE(DrvResetPDEV(second.pdev, third.pdev));
  EXPECT_EQ(other->page_num, 0);
  EXPECT_EQ(other->job_flags, 0u);
  EXPECT_EQ(other->capture.data, nullptr);

  // Both tags are checked.
  SetLastError(0);
  DeviceState junk{};
  EXPECT_FALSE(DrvResetPDEV(&junk, second.pdev));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvResetPDEV(second.pdev, nullptr));

  for (EnableCall* call : {&first, &second, &third}) DrvDisablePDEV(call->pdev);
  guard.Check();
}

TEST_F(DeviceStateTest, HooksRefuseASurfaceWithoutAValidDeviceState) {
  DeviceState junk{};
  SURFOBJ surface{};
  surface.dhpdev = &junk;
  struct Case {
    const char* hook;
    BOOL (*call)(SURFOBJ*);
    BOOL result;
  };
  const Case kCases[] = {
      {"DrvBitBlt",
       [](SURFOBJ* s) {
         return DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0);
       },
       -1},
      {"DrvPaint", [](SURFOBJ* s) { return DrvPaint(s, nullptr, nullptr, nullptr, 0); }, -1},
      {"DrvStrokePath",
       [](SURFOBJ* s) {
         return DrvStrokePath(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
       },
       -1},
      {"DrvFillPath",
       [](SURFOBJ* s) { return DrvFillPath(s, nullptr, nullptr, nullptr, nullptr, 0, 0); }, -1},
      {"DrvStrokeAndFillPath",
       [](SURFOBJ* s) {
         return DrvStrokeAndFillPath(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, 0, 0);
       },
       -1},
      {"DrvCopyBits",
       [](SURFOBJ* s) { return DrvCopyBits(s, nullptr, nullptr, nullptr, nullptr, nullptr); },
       FALSE},
      {"DrvTextOut",
       [](SURFOBJ* s) {
         return DrvTextOut(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0);
       },
       FALSE},
      {"DrvStartDoc", [](SURFOBJ* s) { return DrvStartDoc(s, nullptr, 1); }, FALSE},
      {"DrvStartPage", [](SURFOBJ* s) { return DrvStartPage(s); }, FALSE},
      {"DrvSendPage", [](SURFOBJ* s) { return DrvSendPage(s); }, FALSE},
      {"DrvEndDoc", [](SURFOBJ* s) { return DrvEndDoc(s, 0); }, FALSE},
  };
  for (const Case& c : kCases) {
    SetLastError(0);
    EXPECT_EQ(c.call(&surface), c.result) << c.hook;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.hook;
  }
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(&junk), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DrvDisablePDEV(&junk);  // nothing happens
  DrvCompletePDEV(nullptr, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The library loaded by path, enabled and disabled by the engine host as the spooler would.
struct HostCase {
  const char* name;
  std::string data_file;
  ULONG width, height;  // the page the engine sees, in dots
};

TEST(DriverLibraryDevice, EnabledAndDisabledThroughTheEngineHost) {
  TempDir dir;
  const HostCase kCases[] = {
      // The compiled-in model: a 4 x 6 inch label at 203 dpi.
      {"compiled-in model", "C:\\Drivers\\PLZ203.DAT", 812, 1218},
      // A text definition on the model, in landscape with a wider page.
      {"text definition",
       WriteDataFile(dir, "PLZ203", "[Defaults]\nOrientation=1\nPageWidth=1000\n"), 1218, 799},
  };
  for (const HostCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPrinter printer(c.data_file);
    LeakGuard guard;
    long engine_objects = platform::LiveEngineObjects();
    host::EngineHost host;
    std::string error;
    ASSERT_TRUE(host::LoadDriver(&host, PELLA_DRIVER_PATH, &error)) << error;
    host::DeviceOptions options;
    options.device_name = platform::Utf8ToWide(printer.name());
    options.printer = printer.handle();
    ASSERT_TRUE(host::EnableDevice(&host, options, &error)) << error;
    EXPECT_EQ(host.gdi_info.ulHorzRes, c.width);
    EXPECT_EQ(host.gdi_info.ulVertRes, c.height);
    EXPECT_EQ(host.gdi_info.ulLogPixelsX, 203u);
    EXPECT_EQ(host.surface_hooks, 0x5FBu);
    // The surface holds the page, rounded up to the printer's block sizes.
    EXPECT_GE(host.surface->sizlBitmap.cx, static_cast<LONG>(c.width));
    EXPECT_GE(host.surface->sizlBitmap.cy, static_cast<LONG>(c.height));
    EXPECT_NE(host.dev_info.hpalDefault, nullptr);
    EXPECT_TRUE(host::StartDocument(&host, u"doc", 1));
    EXPECT_TRUE(host::StartPage(&host));
    EXPECT_EQ(static_cast<const BYTE*>(host.surface->pvBits)[0], 0xFF);  // a white page
    EXPECT_TRUE(host::SendPage(&host));
    EXPECT_TRUE(host::EndDocument(&host));
    host::ShutDown(&host);
    EXPECT_EQ(platform::LiveEngineObjects(), engine_objects);
    guard.Check();
  }
}

}  // namespace
}  // namespace pella::driver
