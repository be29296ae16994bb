// Prints the job file tests/e2e/card_job.json as the label application would, for
// card_commands.py to render and read back: its items become the application's driver-command
// records (host/job_records.h), sent through PASSTHROUGH of a job the application prepared. Run
// with PELLA_CARD_MODEL (a compiled-in ZPL model), PELLA_CARD_JOB (the job file) and
// PELLA_CARD_OUT (a folder); without them the test is skipped.
//
// The first page of the job stores a graphic on the printer's RAM card and downloads a soft
// font; the second draws text in device fonts, a bitmap in place and recalls the stored graphic.
// The printer's content file of the card (written as the download tool would) names the stored
// graphic and the soft font, so the definition knows them and text can be drawn in the font.
// <model>.prn gets the downloads, then the label.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/ddi/ddi_hooks.h"
#include "host/job_file.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/driver/support/test_printer.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

constexpr int kLabelSize = 800;
constexpr int kDescriptorCode = 6095;

// Sends a command item of the job as its record; the record's result.
int Send(DeviceState* state, const host::DrawItem& item) {
  std::vector<unsigned char> record(6 + item.payload.size());
  StoreU16(record.data(), static_cast<std::uint32_t>(record.size()));
  StoreU16(record.data() + 2, static_cast<std::uint32_t>(item.code));
  std::copy(item.payload.begin(), item.payload.end(), record.begin() + 6);
  SURFOBJ surface{};
  surface.dhpdev = state;
  DrvEscape(&surface, 19, static_cast<ULONG>(record.size()), record.data(),
            static_cast<ULONG>(record.size()), record.data());
  const int result = static_cast<std::int16_t>(LoadU16(record.data() + 4));
  // A descriptor the driver does not take (a build without the application's page protocol) is
  // placed from the record's rectangle, so that the drawings land where the job puts them.
  if (item.code == kDescriptorCode && result == 0) {
    const unsigned char* p = item.payload.data();
    state->element_descriptor.rect = {LoadI16(p + 8), LoadI16(p + 10), LoadI16(p + 12),
                                      LoadI16(p + 14)};
  }
  return result;
}

std::string OutputSince(HANDLE printer, std::size_t* seen) {
  platform::JobOutputLog log;
  GetJobOutput(printer, &log);
  std::string bytes(log.bytes.begin() + static_cast<std::ptrdiff_t>(*seen), log.bytes.end());
  *seen = log.bytes.size();
  return bytes;
}

TEST(ZplCardStream, PrintsTheCardJob) {
  const char* model = std::getenv("PELLA_CARD_MODEL");
  const char* job_path = std::getenv("PELLA_CARD_JOB");
  const char* out = std::getenv("PELLA_CARD_OUT");
  if (!model || !job_path || !out) GTEST_SKIP() << "PELLA_CARD_MODEL, _JOB and _OUT not set";
  host::JobFile job;
  std::string error;
  ASSERT_TRUE(host::ReadJobFile(job_path, &job, &error)) << error;
  ASSERT_EQ(job.pages.size(), 2u);

  test::TempDir root;
  PlatformSetRoot(root.path().c_str());
  const std::string folder = root.path() + "/drives/c/Printers";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  // The card lists the stored graphic and the soft font the job downloads (number 3, its cell
  // 8 dots wide and 10 high, every character 8 dots wide), so that text can be drawn in it.
  std::string widths;
  for (int row = 1; row <= 7; ++row) {
    widths += "ProportTable_" + std::to_string(row) + "=";
    for (int i = 0; i < 32; ++i) widths += "0008";
    widths += "\n";
  }
  std::ofstream(folder + "/SHOP.MMF") << "[CARD]\nCardSize=1024\nDescription=Shop card\n"
                                         "[GRAPHIC0]\nDownloaded=1\nDownloadID=5\nName=Logo\n"
                                         "Width=64\nHeight=32\n"
                                         "[FONT0]\nDownloaded=1\nDownloadID=3\nName=Shop\n"
                                         "AveWidth=8\nHeight=10\nXExpansions=1..4\n"
                                         "YExpansions=1..4\n"
                                      << widths;
  const std::u16string data_file = u"C:\\Printers\\" + platform::Utf8ToWide(model) + u".DAT";
  std::vector<unsigned char> devmode(kDriverDevmodeBytes);
  {
    PrinterDefinition* plain = LoadPrinterDefinition(nullptr, data_file.c_str(), nullptr, 1);
    ASSERT_TRUE(plain) << model;
    BuildDefaultDevMode(devmode.data(), u"Card test", plain);
    FreePrinterDefinition(plain);
  }
  ASSERT_EQ(SetDevModeCardName(devmode.data(), 0, "SHOP"), 1);

  std::string stream;
  {
    test::TestPrinter printer(std::string("C:\\Printers\\") + model + ".DAT");
    test::TestDeviceState state(test::MakeTestDeviceState(
        LoadPrinterDefinition(nullptr, data_file.c_str(), devmode.data(), 1)));
    ASSERT_TRUE(state) << model;
    ASSERT_EQ(SetDevModeCardName(state->devmode, 0, "SHOP"), 1);
    state->printer = printer.handle();
    state->job_flags |= kJobInDocument;
    StoreU16(state->devmode + kDevmodeTrailerMode, 3);
    SetDevModeSetting(state->devmode, kParamOrientation, 0);
    // The page is the label the stream's format gives (kLabelSize dots square), not the model's
    // default label, which on a desktop model ends above the drawings of the job.
    SetDevModeSetting(state->devmode, kParamPageWidth, kLabelSize);
    SetDevModeSetting(state->devmode, kParamPageHeight, kLabelSize);
    std::size_t seen = 0;
    for (const host::DrawItem& item : job.pages[0].items)
      EXPECT_NE(Send(state.get(), item), -1) << item.where;
    stream += OutputSince(printer.handle(), &seen);
    state->page_state = 8;
    for (const host::DrawItem& item : job.pages[1].items)
      if (item.code != kDescriptorCode)
        EXPECT_EQ(Send(state.get(), item), 1) << item.where;
      else
        Send(state.get(), item);
    FlushCommandQueue(state.get(), 0xFF, false);
    stream += "^XA^PW" + std::to_string(kLabelSize) + "^LL" + std::to_string(kLabelSize) +
              "^LH0,0^CI27\n" + OutputSince(printer.handle(), &seen) + "^XZ\n";
    EXPECT_EQ(state->font_download.phase, 0) << "the font download did not end";
  }
  PlatformSetRoot(nullptr);
  std::ofstream(std::string(out) + "/" + model + ".prn", std::ios::binary) << stream;
}

}  // namespace
}  // namespace pella::driver
