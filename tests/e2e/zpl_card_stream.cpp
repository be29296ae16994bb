// Writes what the label application's memory-card, font-download and direct-drawing records make
// of a ZPL model, for card_commands.py to render and read back. Run with PELLA_CARD_MODEL (a
// compiled-in ZPL model) and PELLA_CARD_OUT (a folder); without them the test is skipped.
//
// The records go through PASSTHROUGH of a job the application prepared, as it sends them: a
// graphic stored on the printer's RAM card, a soft font of every code the model takes, then one
// label with text in two device fonts, a bitmap drawn in place and the stored graphic recalled.
// The folder gets <model>.prn (the downloads, then the label) and <model>.json: the texts with
// their boxes, the bitmap and the stored graphic with their places and rows (bit set = ink), and
// the glyphs sent (a font's set bits are ink as they are).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/driver/support/test_printer.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

constexpr int kLabelSize = 800;
constexpr int kGraphicId = 5;
constexpr int kGraphicWidth = 64, kGraphicHeight = 32;
constexpr int kBitmapLeft = 96, kBitmapTop = 400;
constexpr int kRecallLeft = 96, kRecallTop = 520;

struct Text {
  const char* font;
  int width, height;  // as the record gives them
  std::string text;
  Rect rect;
};
const Text kTexts[] = {
    {"ZPL Font 0", 0, 60, "CARD 42", {60, 60, 700, 130}},
    {"ZPL Font D", 24, 36, "HELLO", {60, 200, 700, 260}},
};

using Record = std::vector<unsigned char>;

Record Command(int code, int payload) {
  Record r(6 + static_cast<std::size_t>(payload), 0);
  StoreU16(r.data(), static_cast<std::uint32_t>(r.size()));
  StoreU16(r.data() + 2, static_cast<std::uint32_t>(code));
  StoreU16(r.data() + 6, static_cast<std::uint32_t>(payload));
  return r;
}
void Word(Record& r, int at, int value) {
  StoreU16(r.data() + 6 + at, static_cast<std::uint32_t>(value));
}

// A pattern of whole bytes: `ink(row, byte)` says which bytes are black; 0 bits are ink in the
// records, as on the page surface.
template <typename Ink>
std::vector<unsigned char> Pattern(int width, int height, Ink ink) {
  const int row_bytes = (width + 7) / 8;
  std::vector<unsigned char> bits(static_cast<std::size_t>(row_bytes) * height);
  for (int row = 0; row < height; ++row)
    for (int b = 0; b < row_bytes; ++b) bits[row * row_bytes + b] = ink(row, b) ? 0x00 : 0xFF;
  return bits;
}

// The bytes as hex; with `inverted` each byte's bits flipped (a bitmap whose 0 bits are ink
// written with set bits for ink, as the checker reads every pattern).
std::string Hex(const std::vector<unsigned char>& bits, bool inverted) {
  std::string hex;
  char digits[3];
  for (unsigned char byte : bits) {
    std::snprintf(digits, sizeof digits, "%02X", (inverted ? ~byte : byte) & 0xFFu);
    hex += digits;
  }
  return hex;
}
std::string InkHex(const std::vector<unsigned char>& bits) {
  return Hex(bits, true);
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

class Sender {
 public:
  explicit Sender(DeviceState* state) { surface_.dhpdev = state; }
  int Send(Record r) {
    DrvEscape(&surface_, 19, static_cast<ULONG>(r.size()), r.data(), static_cast<ULONG>(r.size()),
              r.data());
    return static_cast<std::int16_t>(LoadU16(r.data() + 4));
  }

 private:
  SURFOBJ surface_{};
};

std::string OutputSince(HANDLE printer, std::size_t* seen) {
  platform::JobOutputLog log;
  GetJobOutput(printer, &log);
  std::string bytes(log.bytes.begin() + static_cast<std::ptrdiff_t>(*seen), log.bytes.end());
  *seen = log.bytes.size();
  return bytes;
}

TEST(ZplCardStream, DownloadsAndDirectDrawing) {
  const char* model = std::getenv("PELLA_CARD_MODEL");
  const char* out = std::getenv("PELLA_CARD_OUT");
  if (!model || !out) GTEST_SKIP() << "PELLA_CARD_MODEL and PELLA_CARD_OUT not set";
  test::TempDir root;
  PlatformSetRoot(root.path().c_str());
  // The RAM card's content file beside the data file names the graphic stored below.
  const std::string folder = root.path() + "/drives/c/Printers";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::ofstream(folder + "/SHOP.MMF")
      << "[CARD]\nCardSize=1024\nDescription=Shop card\n[GRAPHIC0]\nDownloaded=1\nDownloadID="
      << kGraphicId << "\nName=Logo\nWidth=" << kGraphicWidth << "\nHeight=" << kGraphicHeight
      << "\n";
  const std::u16string data_file = u"C:\\Printers\\" + platform::Utf8ToWide(model) + u".DAT";
  std::vector<unsigned char> devmode(kDriverDevmodeBytes);
  {
    PrinterDefinition* plain = LoadPrinterDefinition(nullptr, data_file.c_str(), nullptr, 1);
    ASSERT_TRUE(plain) << model;
    BuildDefaultDevMode(devmode.data(), u"Card test", plain);
    FreePrinterDefinition(plain);
  }
  ASSERT_EQ(SetDevModeCardName(devmode.data(), 0, "SHOP"), 1);

  std::string stream, manifest;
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
    Sender sender(state.get());
    std::size_t seen = 0;

    // The stored graphic: a bar down its left side and one along its bottom.
    const std::vector<unsigned char> logo =
        Pattern(kGraphicWidth, kGraphicHeight, [](int row, int b) { return b < 2 || row >= 24; });
    Record graphic = Command(6109, 280 + static_cast<int>(logo.size()));
    Word(graphic, 2, 0);
    Word(graphic, 260, kGraphicWidth);
    Word(graphic, 262, kGraphicHeight);
    Word(graphic, 264, kGraphicWidth / 8);
    Word(graphic, 266, kGraphicId);
    std::copy(logo.begin(), logo.end(), graphic.begin() + 6 + 280);
    EXPECT_EQ(sender.Send(graphic), 1);

    // The soft font: every code the model takes; A and B have glyphs of their own, the others
    // one blank row.
    Record header = Command(6104, 53);
    Word(header, 37, 8);
    Word(header, 39, 10);
    Word(header, 41, 3);
    const std::string name = "Shop";
    std::copy(name.begin(), name.end(), header.begin() + 6 + 4);
    EXPECT_EQ(sender.Send(header), 1);
    const int lower = GetJobValue(state.get(), kParamMCCharLower);
    const int upper = GetJobValue(state.get(), kParamMCCharUpper);
    std::string glyphs;
    auto glyph_of = [](int code) -> std::vector<unsigned char> {
      if (code == 'A') return {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42};
      if (code == 'B') return {0x7C, 0x42, 0x7C, 0x42, 0x42, 0x7C};
      return {0x00};
    };
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(sender.Send(Command(6105, 16)), 1);
      for (int code = lower; code <= upper; ++code) {
        const std::vector<unsigned char> rows = glyph_of(code);
        Record c = Command(6106, 31 + static_cast<int>(rows.size()));
        c[6 + 6] = static_cast<unsigned char>(code);
        Word(c, 11, 9);
        Word(c, 13, 8);
        Word(c, 15, static_cast<int>(rows.size()));
        Word(c, 17, 1);
        Word(c, 29, static_cast<int>(rows.size()));
        std::copy(rows.begin(), rows.end(), c.begin() + 6 + 31);
        EXPECT_EQ(sender.Send(c), 1) << code;
      }
    }
    Record end = Command(6105, 16);
    EXPECT_EQ(sender.Send(end), 1);
    EXPECT_EQ(static_cast<std::int16_t>(LoadU16(end.data() + 6 + 6)), 0);
    for (int code : {'A', 'B'})
      glyphs += std::string(glyphs.empty() ? "" : ", ") + "\"" + std::to_string(code) +
                "\": " + Json(Hex(glyph_of(code), false));
    stream += OutputSince(printer.handle(), &seen);

    // The label.
    state->page_state = 8;
    std::string texts;
    for (const Text& t : kTexts) {
      state->element_descriptor.rect = t.rect;
      Record r = Command(6115, 46 + static_cast<int>(t.text.size()));
      std::copy(t.font, t.font + std::strlen(t.font), r.begin() + 6 + 2);
      Word(r, 34, t.width);
      Word(r, 36, t.height);
      Word(r, 44, static_cast<int>(t.text.size()));
      std::copy(t.text.begin(), t.text.end(), r.begin() + 6 + 46);
      EXPECT_EQ(sender.Send(r), 1) << t.text;
      texts += std::string(texts.empty() ? "" : ", ") + "{\"text\": " + Json(t.text) +
               ", \"box\": [" + std::to_string(t.rect.left) + ", " + std::to_string(t.rect.top) +
               ", " + std::to_string(t.rect.right) + ", " + std::to_string(t.rect.bottom) + "]}";
    }
    // A checkerboard of 8-dot squares drawn in place.
    const std::vector<unsigned char> board =
        Pattern(64, 32, [](int row, int b) { return (row / 8 + b) % 2 == 0; });
    state->element_descriptor.rect = {kBitmapLeft, kBitmapTop, kBitmapLeft + 64, kBitmapTop + 32};
    Record bitmap = Command(6116, 14 + static_cast<int>(board.size()));
    Word(bitmap, 2, 64);
    Word(bitmap, 4, 32);
    Word(bitmap, 6, 8);
    std::copy(board.begin(), board.end(), bitmap.begin() + 6 + 14);
    EXPECT_EQ(sender.Send(bitmap), 1);
    // The stored graphic recalled.
    state->element_descriptor.rect = {kRecallLeft, kRecallTop, kRecallLeft + 1, kRecallTop + 1};
    Record recall = Command(6114, 16);
    Word(recall, 4, kGraphicId);
    Word(recall, 12, 1);
    Word(recall, 14, 1);
    EXPECT_EQ(sender.Send(recall), 1);
    FlushCommandQueue(state.get(), 0xFF, false);
    stream += "^XA^PW" + std::to_string(kLabelSize) + "^LL" + std::to_string(kLabelSize) +
              "^LH0,0^CI27\n" + OutputSince(printer.handle(), &seen) + "^XZ\n";

    manifest =
        "{\"texts\": [" + texts + "],\n \"bitmap\": {\"x\": " + std::to_string(kBitmapLeft) +
        ", \"y\": " + std::to_string(kBitmapTop) + ", \"width\": 64, \"height\": 32, " +
        "\"rows\": " + Json(InkHex(board)) +
        "},\n \"recall\": {\"x\": " + std::to_string(kRecallLeft) +
        ", \"y\": " + std::to_string(kRecallTop) + ", \"width\": " + std::to_string(kGraphicWidth) +
        ", \"height\": " + std::to_string(kGraphicHeight) + ", \"rows\": " + Json(InkHex(logo)) +
        "},\n \"font\": {\"lower\": " + std::to_string(lower) +
        ", \"upper\": " + std::to_string(upper) + ", \"glyphs\": {" + glyphs + "}}}\n";
  }
  PlatformSetRoot(nullptr);
  std::ofstream(std::string(out) + "/" + model + ".prn", std::ios::binary) << stream;
  std::ofstream(std::string(out) + "/" + model + ".json", std::ios::binary) << manifest;
}

}  // namespace
}  // namespace pella::driver
