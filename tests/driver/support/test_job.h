// A print job for tests of the driver's output: a DeviceState made from a text definition (the
// base of definition_test_support.h with the test's changes), a stand-in printer in a fresh
// root whose job output is collected in memory, and a white page surface bound to the state.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "driver/core/device_state.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::test {

class TestJob {
 public:
  // `bidirectional`: the printer's port has bidirectional support (the monitor filter is on).
  // `companions`: files written beside the definition before it loads (name, text). `cards`:
  // the card names of the job's device mode, slot 0 first (an empty name chooses none); the
  // definition loads the content files they name.
  explicit TestJob(const std::vector<IniKey>& changes = {}, bool bidirectional = false,
                   const std::vector<std::pair<std::string, std::string>>& companions = {},
                   const std::vector<std::string>& cards = {})
      : file_(TextDefinition(changes)) {
    for (const auto& [name, text] : companions) file_.WriteCompanion(name, text);
    PlatformSetRoot(root_.path().c_str());
    platform::PrinterSetup setup;
    setup.name = "Job test " + std::to_string(getpid());
    setup.port = "USB001";
    setup.driver_name = "Pellarin test";
    setup.driver_path = "C:\\Drivers\\libPellarin.so";
    setup.data_file = "C:\\Drivers\\model.ini";
    setup.attributes = bidirectional ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0;
    EXPECT_EQ(platform::InstallPrinter(setup), ERROR_SUCCESS) << platform::StoreErrorMessage();
    std::u16string name = platform::Utf8ToWide(setup.name);
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer_, nullptr));
    std::vector<std::uint8_t> devmode;
    if (!cards.empty()) {
      PrinterDefinition* plain = file_.Load();
      EXPECT_TRUE(plain) << "the test definition does not load";
      devmode.assign(kDriverDevModeSize, 0);
      if (plain) BuildDefaultDevMode(devmode.data(), u"Test printer", plain);
      FreePrinterDefinition(plain);
      for (std::size_t slot = 0; slot < cards.size(); ++slot)
        if (!cards[slot].empty()) SetDevModeCardName(devmode.data(), static_cast<int>(slot),
                                                     cards[slot].c_str());
    }
    state_.reset(
        MakeTestDeviceState(file_.Load(nullptr, 1, devmode.empty() ? nullptr : devmode.data())));
    EXPECT_TRUE(state_) << "the test definition does not load";
    if (!state_) return;
    for (std::size_t slot = 0; slot < cards.size(); ++slot)
      if (!cards[slot].empty())
        SetDevModeCardName(state_->devmode, static_cast<int>(slot), cards[slot].c_str());
    state_->printer = printer_;
    surface_.dhpdev = state_.get();
  }
  ~TestJob() {
    state_.reset();
    if (printer_) ClosePrinter(printer_);
    platform::CloseStore();
    PlatformSetRoot(nullptr);
  }
  TestJob(const TestJob&) = delete;
  TestJob& operator=(const TestJob&) = delete;

  driver::DeviceState* state() const { return state_.get(); }
  HANDLE printer() const { return printer_; }
  // Every byte WritePrinter received so far.
  std::string Output() const {
    platform::JobOutputLog log;
    GetJobOutput(printer_, &log);
    return std::string(log.bytes.begin(), log.bytes.end());
  }
  // The lengths of the WritePrinter calls so far.
  std::vector<DWORD> WriteLengths() const {
    platform::JobOutputLog log;
    GetJobOutput(printer_, &log);
    return log.call_lengths;
  }
  void Constant(int id, std::int32_t value) {
    driver::SetPrinterConstant(state_->definition, id, value);
  }
  void Setting(int id, std::int32_t value) { SetDevModeSetting(state_->devmode, id, value); }
  // A user escape of the device mode: its mode and text.
  void UserEscape(int mode_offset, int text_offset, std::int16_t mode, const std::string& text) {
    state_->devmode[mode_offset] = static_cast<std::uint8_t>(mode);
    state_->devmode[mode_offset + 1] = static_cast<std::uint8_t>(mode >> 8);
    std::memset(state_->devmode + text_offset, 0, 80);
    std::memcpy(state_->devmode + text_offset, text.data(), std::min<std::size_t>(text.size(), 80));
  }
  // A white page surface of the given size, bound to the state (DrvStartDoc and the page hooks
  // take it).
  SURFOBJ* Surface(int width, int height) {
    int stride = (width + 31) / 32 * 4;
    bits_.assign(static_cast<std::size_t>(stride) * height, 0xFF);
    surface_.sizlBitmap = {width, height};
    surface_.cjBits = static_cast<ULONG>(bits_.size());
    surface_.pvBits = surface_.pvScan0 = bits_.data();
    surface_.lDelta = stride;
    surface_.iBitmapFormat = BMF_1BPP;
    surface_.fjBitmap = BMF_TOPDOWN;
    return &surface_;
  }
  std::vector<unsigned char>& bits() { return bits_; }

 private:
  TempDir root_;
  TextDefinitionFile file_;
  HANDLE printer_ = nullptr;
  TestDeviceState state_;
  SURFOBJ surface_{};
  std::vector<unsigned char> bits_;
};

}  // namespace pella::test
