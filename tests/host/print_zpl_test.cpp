// pellahost print with the real graphics driver on each ZPL model: a 4 x 6 inch shipping label
// comes out as a well-formed ZPL stream (every format opened and closed, its settings in the
// model's dots, its graphics in place), the job file's settings reach it, and the page bitmaps
// are saved at the model's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace pella::host {
namespace {

using pella::test::ReadFileBytes;
using pella::test::RunCommand;
using pella::test::TempDir;

const std::string kShippingJob = std::string(PELLA_FIXTURES_DIR) + "/jobs/shipping-4x6.json";

// One ZPL command: its prefix (^ or ~), its two-letter name and its parameters up to the next
// command.
struct ZplCommand {
  char prefix;
  std::string name;
  std::string parameters;
};

// Splits a stream into commands; false when something stands outside any command. The lines
// after a stored graphic's ~DG are its rows.
bool ParseZpl(const std::string& stream, std::vector<ZplCommand>* commands) {
  std::size_t i = 0;
  while (i < stream.size()) {
    char c = stream[i];
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c != '^' && c != '~' && !commands->empty() && commands->back().name == "DG") {
      while (i < stream.size() && stream[i] != '\n') commands->back().parameters += stream[i++];
      continue;
    }
    if ((c != '^' && c != '~') || i + 2 >= stream.size()) return false;
    ZplCommand command{c, stream.substr(i + 1, 2), ""};
    i += 3;
    while (i < stream.size() && stream[i] != '^' && stream[i] != '~' && stream[i] != '\n')
      command.parameters += stream[i++];
    commands->push_back(command);
  }
  return true;
}

// Width and height of a PNG from its header.
bool PngSize(const std::string& bytes, std::uint32_t* width, std::uint32_t* height) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

int Print(const TempDir& dir, const std::string& job, const std::string& model,
          std::string* output) {
  return RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + "/root print " + job +
                        " --model " + model + " --out " + dir.path() + "/out.prn" + " --page-png " +
                        dir.path() + "/page 2>&1",
                    output);
}

TEST(PrintZpl, TheShippingLabelOnEveryZplModel) {
  struct Case {
    const char* model;
    const char* width;   // 4 inches in dots
    const char* length;  // 6 inches in dots
  };
  const Case kCases[] = {
      {"PLZ203", "812", "1218"},
      {"PLZ300", "1200", "1800"},
      {"PLZ600", "2400", "3600"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.model);
    TempDir dir;
    std::string output;
    ASSERT_EQ(Print(dir, kShippingJob, c.model, &output), 0) << output;
    std::string stream = ReadFileBytes(dir.path() + "/out.prn");
    std::vector<ZplCommand> commands;
    ASSERT_TRUE(ParseZpl(stream, &commands)) << stream;

    // Darkness first, as the job asks; then formats, each opened before it is closed.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].prefix, '~');
    EXPECT_EQ(commands[0].name, "SD");
    EXPECT_EQ(commands[0].parameters, "18");
    int open = 0, labels = 0, in_place = 0;
    bool label = false, clean_up_only = true;  // the format's kind
    std::vector<std::string> stored;           // graphics in the printer's RAM
    std::vector<std::string> deleted;          // ^ID of stored graphics
    for (const ZplCommand& command : commands) {
      // A graphic is recalled only once stored (names are the parameters up to the first comma).
      std::string object = command.parameters.substr(0, command.parameters.find(','));
      if (command.name == "DG") stored.push_back(object);
      if (command.name == "ID") deleted.push_back(object);
      if (command.name == "GF" && command.parameters.find(":Z64:") != std::string::npos) ++in_place;
      if (command.name == "XG") {
        EXPECT_NE(std::find(stored.begin(), stored.end(), object), stored.end())
            << "^XG" << command.parameters;
      }
      if (command.prefix == '~') {
        EXPECT_EQ(open, 0) << "~" << command.name << " inside a format";
        continue;
      }
      if (command.name == "XA") {
        EXPECT_EQ(open, 0);
        open = 1;
        label = false;
        clean_up_only = true;
      } else if (command.name == "XZ") {
        EXPECT_EQ(open, 1);
        open = 0;
        // A format prints a label, or only deletes stored graphics.
        EXPECT_TRUE(label || clean_up_only);
      } else {
        EXPECT_EQ(open, 1) << "^" << command.name << " outside a format";
        if (command.name != "ID" && command.name != "FS") clean_up_only = false;
      }
      if (command.name == "PW") {
        EXPECT_EQ(command.parameters, c.width);
      }
      if (command.name == "LL") {
        EXPECT_EQ(command.parameters, c.length);
      }
      if (command.name == "PQ") {
        EXPECT_EQ(command.parameters, "2,0,0,Y");  // two copies of each label
        label = true;
        ++labels;
      }
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(labels, 2);
    // Every model sends its graphics in place as Z64 fields, the form with the fewest bytes:
    // nothing is stored in the printer's RAM, so nothing needs deleting either.
    EXPECT_GE(in_place, 2);
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(deleted.empty());

    // The page bitmaps as the engine drew them, at the model's resolution (whole graphic blocks
    // of 8 dots).
    for (int page = 1; page <= 2; ++page) {
      std::uint32_t width = 0, height = 0;
      ASSERT_TRUE(PngSize(ReadFileBytes(dir.path() + "/page-" + std::to_string(page) + ".png"),
                          &width, &height));
      std::uint32_t dots = static_cast<std::uint32_t>(std::stoi(c.width));
      std::uint32_t rows = static_cast<std::uint32_t>(std::stoi(c.length));
      EXPECT_TRUE(width >= dots && width < dots + 8) << width;
      EXPECT_TRUE(height >= rows && height < rows + 8) << height;
    }
  }
}

TEST(PrintZpl, JobSettingsReachThePrinter) {
  TempDir dir;
  std::string job = dir.Write(
      "job.json",
      R"({ "settings": { "PageWidth": 500, "PageHeight": 300, "Quantity": 3, "Darkness": 7,
                         "Speed": 6, "SensorType": 2, "MediaType": 2, "PrintMode": 3,
                         "Cutter": 1, "Orientation": 1 },
           "pages": [ { "draw": [] } ] })");
  std::string output;
  ASSERT_EQ(Print(dir, job, "PLZ203", &output), 0) << output;
  std::string stream = ReadFileBytes(dir.path() + "/out.prn");
  // A landscape page of a 50 x 30 mm label: the surface is turned, the printer's axes are not.
  EXPECT_NE(stream.find("~SD07\n"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^PW400^LL240^"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^PR6^MNM^MTD^MMC^"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^PQ3,1,0,Y^XZ"), std::string::npos) << stream;
}

TEST(PrintZpl, StockPapersOfThePrinter) {
  TempDir dir;
  std::string host = std::string(PELLA_HOST_PATH) + " --root " + dir.path() + "/root ";
  std::string data = std::string(PELLA_FIXTURES_DIR) + "/../../data/";
  std::string output;
  // A printer whose data file names its model and has a paper file beside it: the paper is
  // imported on first use, and a job asking for it prints on a 4 x 3 inch label, with the data
  // file's darkness.
  ASSERT_EQ(
      RunCommand(host + "printer add Shop --data-file " + data + "printers/shop.ini", &output), 0)
      << output;
  ASSERT_EQ(RunCommand(host + "print " + data + "jobs/stock-paper.json --printer Shop --out " +
                           dir.path() + "/shop.prn",
                       &output),
            0)
      << output;
  std::string stream = ReadFileBytes(dir.path() + "/shop.prn");
  EXPECT_NE(stream.find("~SD20\n"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^PW812^LL609^"), std::string::npos) << stream;

  // Papers counted but not stored (a count and a name written by hand) are left out: the
  // printer still prints, and a job that asks for one is told the printer has none.
  ASSERT_EQ(RunCommand(host + "printer add Hand --model PLZ203", &output), 0) << output;
  ASSERT_EQ(RunCommand(host + "printer data Hand 'PrinterDriverData\\Papers\\StockNum' 2 --dword",
                       &output),
            0)
      << output;
  ASSERT_EQ(RunCommand(host + "printer data Hand 'PrinterDriverData\\Papers\\0\\Name' 'Label 4x6'",
                       &output),
            0)
      << output;
  EXPECT_EQ(
      RunCommand(host + "print " + kShippingJob + " --printer Hand --out " + dir.path() + "/hand.prn",
                 &output),
      0)
      << output;
  EXPECT_EQ(RunCommand(host + "info --printer Hand", &output), 0) << output;
  EXPECT_EQ(RunCommand(host + "print " + data + "jobs/stock-paper.json --printer Hand --out " +
                           dir.path() + "/hand.prn",
                       &output),
            1);
  EXPECT_NE(output.find("paper: 1 is not a stock paper of the printer (it has 0)"),
            std::string::npos)
      << output;
}

TEST(PrintZpl, PrintsLeaveNothingInTheSpoolerLog) {
  // Each print adds and removes its printer; the process puts those changes into the store and
  // empties the log before it ends, so the log does not grow from print to print.
  TempDir dir;
  std::string job = dir.Write("job.json", R"({ "pages": [ { "draw": [
      { "rect": [5, 5, 20, 10], "fill": true } ] } ] })");
  for (int run = 0; run < 4; ++run) {
    std::string output;
    ASSERT_EQ(Print(dir, job, "PLZ203", &output), 0) << output;
    std::error_code missing;
    std::uintmax_t log = std::filesystem::file_size(dir.path() + "/root/spooler.db-wal", missing);
    EXPECT_EQ(missing ? 0 : log, 0u) << "after print " << run + 1;
  }
}

}  // namespace
}  // namespace pella::host

namespace pella::host {
namespace {

// Text in the printer's resident fonts prints as text fields typeset at the baseline the
// application's layout gives, in each direction, with characters outside ASCII through the
// code page; nothing of it is sent as a graphic.
TEST(PrintZpl, DeviceTextPrintsAsTextFields) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({ "pages": [ { "draw": [
      { "text": "Hello", "x": 5, "y": 5, "font": "ZPL Font D", "height": 4.5 },
      { "text": "Up", "x": 30, "y": 60, "font": "ZPL Font D", "height": 4.5, "rotation": 90 },
      { "text": "Inv", "x": 60, "y": 60, "font": "ZPL Font D", "height": 4.5, "rotation": 180 },
      { "text": "Down", "x": 75, "y": 40, "font": "ZPL Font D", "height": 4.5, "rotation": 270 },
      { "text": "Café ^", "x": 5, "y": 20, "font": "zpl font a", "height": 2.3 } ] } ] })");
  std::string output;
  ASSERT_EQ(Print(dir, job, "PLZ203", &output), 0) << output;
  std::string stream = ReadFileBytes(dir.path() + "/out.prn");
  // Font D is 18 dots high with a descent of 4: at 4.5 mm (36 dots) it prints twice its size,
  // the baseline 28 dots below the top of the cell (x, y in dots: 5 mm is 40).
  for (const char* field :
       {"^FT40,68^ADN,36,20^FH\\^FDHello^FS\n", "^FT268,480^ADB,36,20^FH\\^FDUp^FS\n",
        "^FT480,452^ADI,36,20^FH\\^FDInv^FS\n",
        "^FT571,320^ADR,36,20^FH\\^FDDown^FS\n",  // 75 mm: 599 dots
        "^FT40,174^AAN,18,10^FH\\^FDCaf\\E9 \\5E^FS\n"})
    EXPECT_NE(stream.find(field), std::string::npos) << field << "\n" << stream;
  EXPECT_EQ(stream.find("^GF"), std::string::npos) << stream;
  // A rotation is for the printer's faces only.
  std::string turned = dir.Write("turned.json", R"({ "pages": [ { "draw": [
      { "text": "x", "x": 5, "y": 5, "font": "DejaVu Sans", "height": 4, "rotation": 90 } ] } ] })");
  EXPECT_NE(Print(dir, turned, "PLZ203", &output), 0);
  EXPECT_NE(output.find("a rotation needs a device face"), std::string::npos) << output;
}

// A device-face text asked for by its average character width as well as its height prints
// magnified apart across and up, turned too; a TrueType face takes no width.
TEST(PrintZpl, DeviceTextWidthMagnifiesAcrossApartFromUp) {
  TempDir dir;
  // Font D: 18 dots high, 12 dots a character (1.5 mm at 203 dpi).
  std::string job = dir.Write("job.json", R"({ "pages": [ { "draw": [
      { "text": "Wide", "x": 5, "y": 5, "font": "ZPL Font D", "height": 2.3, "width": 3.01 },
      { "text": "Tall", "x": 5, "y": 20, "font": "ZPL Font D", "height": 4.5, "width": 1.51 },
      { "text": "Up", "x": 40, "y": 60, "font": "ZPL Font D", "height": 2.3, "width": 4.51,
        "rotation": 90 } ] } ] })");
  std::string output;
  ASSERT_EQ(Print(dir, job, "PLZ203", &output), 0) << output;
  std::string stream = ReadFileBytes(dir.path() + "/out.prn");
  for (const char* field : {"^ADN,18,20^FH\\^FDWide^FS", "^ADN,36,10^FH\\^FDTall^FS",
                            "^ADB,18,30^FH\\^FDUp^FS"})
    EXPECT_NE(stream.find(field), std::string::npos) << field << "\n" << stream;
  std::string truetype = dir.Write("truetype.json", R"({ "pages": [ { "draw": [
      { "text": "x", "x": 5, "y": 5, "font": "DejaVu Sans", "height": 4, "width": 2 } ] } ] })");
  EXPECT_NE(Print(dir, truetype, "PLZ203", &output), 0);
  EXPECT_NE(output.find("a width needs a device face"), std::string::npos) << output;
}

// A one-page application job whose only items are records: the bitmap and the device text go
// inside the label's format (^XA ... ^XZ), each at the place of its descriptor.
TEST(PrintZpl, RecordsOfAOnePageApplicationJobPrintInsideItsLabel) {
  TempDir dir;
  std::string job = dir.Write("job.json", R"({ "application": true, "pages": [ { "draw": [
      { "bitmap": ["00FF", "FF00"], "width": 16, "x": 96, "y": 400 },
      { "device_text": "CARD 42", "font": "ZPL Font 0", "height": 60, "box": [60, 60, 500, 130] }
      ] } ] })");
  std::string output;
  ASSERT_EQ(Print(dir, job, "PLZ203", &output), 0) << output;
  const std::string stream = ReadFileBytes(dir.path() + "/out.prn");
  std::vector<ZplCommand> commands;
  ASSERT_TRUE(ParseZpl(stream, &commands)) << stream;
  std::vector<std::string> fields;  // the commands from ^XA to ^XZ
  bool open = false;
  for (const ZplCommand& c : commands) {
    if (c.name == "XA") open = true;
    if (open) fields.push_back(c.name + c.parameters);
    if (c.name == "XZ") open = false;
  }
  auto inside = [&](const std::string& command) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const std::string& f) { return f.rfind(command, 0) == 0; });
  };
  EXPECT_TRUE(inside("FO96,400")) << stream;
  // The bitmap's rows of two bytes (the graphic may carry blank rows below them).
  EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
    if (f.rfind("GFA,", 0) != 0) return false;
    std::size_t third = f.find(',', f.find(',', 4) + 1);
    return third != std::string::npos && f.compare(third + 1, 2, "2,") == 0;
  })) << stream;
  EXPECT_TRUE(inside("FT60,113")) << stream;
  EXPECT_TRUE(inside("FDCARD 42")) << stream;
}

}  // namespace
}  // namespace pella::host

namespace pella::host {
namespace {

// The hex text of a stored barcode-font record (108 bytes): the header and one block, each
// field little-endian at its offset.
std::string StoredFont(std::vector<std::pair<int, std::uint32_t>> words16,
                       std::vector<std::pair<int, std::uint32_t>> words32) {
  std::vector<unsigned char> record(108, 0);
  for (auto [at, value] : words16)
    for (int i = 0; i < 2; ++i) record[at + i] = static_cast<unsigned char>(value >> (8 * i));
  for (auto [at, value] : words32)
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<unsigned char>(value >> (8 * i));
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : record) text += {kHex[b >> 4], kHex[b & 15]};
  return text;
}

// Barcode fonts of a job file replace the printer's in its data, as the configuration library
// writes them, and text in their faces prints as the printer's barcodes.
TEST(PrintZpl, JobBarcodeFontsAreStoredAndPrintAsBarcodes) {
  TempDir dir;
  std::string host = std::string(PELLA_HOST_PATH) + " --root " + dir.path() + "/root ";
  std::string output;
  ASSERT_EQ(RunCommand(host + "printer add Fonts --model PLZ203", &output), 0) << output;
  std::string job = dir.Write("job.json", R"({
      "barcode_fonts": [
        { "Name": "Label QR", "Kind": 4, "ID": 28, "Model": 2, "Correction": "M",
          "Mask": "0", "Expansion": 4, "JoinMode": 0 },
        { "Name": "Label 128", "Kind": 0, "ID": 11, "Height": 80, "Expansion": 2,
          "Ratio": 33751040, "Flags": 32, "StripTrailingSpaces": 1 } ],
      "pages": [ { "draw": [
        { "text": "HELLO ", "x": 10, "y": 10, "font": "Label QR", "height": 5 },
        { "text": "LABEL", "x": 10, "y": 60, "font": "Label 128", "height": 5 },
        { "text": "WORLD", "x": 10, "y": 30, "font": "Label QR", "height": 5 } ] } ] })");
  ASSERT_EQ(
      RunCommand(host + "print " + job + " --printer Fonts --out " + dir.path() + "/fonts.prn 2>&1",
                 &output),
      0)
      << output;
  ASSERT_EQ(RunCommand(host + "printer data Fonts", &output), 0) << output;
  const std::string qr = StoredFont({{4, 28}, {80, 2}, {82, 'M'}, {84, '0'}, {86, 4}}, {{0, 4}});
  const std::string code =
      StoredFont({{4, 11}, {12, 1}, {24, 2}}, {{16, 80}, {20, 33751040}, {28, 32}});
  for (const std::string& line : {std::string("BarcodeFonts\\BarcodeFontNum\tREG_DWORD\t2\n"),
                                  std::string("BarcodeFonts\\0\\Name\tREG_SZ\tLabel QR\n"),
                                  "BarcodeFonts\\0\\Data\tREG_BINARY\t" + qr + "\n",
                                  "BarcodeFonts\\1\\Data\tREG_BINARY\t" + code + "\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  std::string stream = ReadFileBytes(dir.path() + "/fonts.prn");
  // The QR texts of the page make one symbol, top to bottom (the font keeps trailing spaces);
  // the Code 128 font turns its barcode a quarter (flags 0x20).
  EXPECT_NE(stream.find("^BQN,2,4\n^FH\\^FDMA,HELLO WORLD^FS"), std::string::npos) << stream;
  EXPECT_NE(stream.find("^BCB,80,N,N,N,N\n^FH\\^FD>:LABEL^FS"), std::string::npos) << stream;
  EXPECT_EQ(stream.find("^GF"), std::string::npos) << stream;

  // A second job's list replaces the first whole; a field of another kind is refused by name.
  std::string one = dir.Write("one.json", R"({
      "barcode_fonts": [ { "Name": "Only", "Kind": 4, "ID": 28 } ], "pages": [ {} ] })");
  ASSERT_EQ(
      RunCommand(host + "print " + one + " --printer Fonts --out " + dir.path() + "/one.prn 2>&1",
                 &output),
      0)
      << output;
  ASSERT_EQ(RunCommand(host + "printer data Fonts", &output), 0) << output;
  EXPECT_NE(output.find("BarcodeFontNum\tREG_DWORD\t1\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("BarcodeFonts\\1\\"), std::string::npos) << output;
  std::string bad = dir.Write("bad.json", R"({
      "barcode_fonts": [ { "Name": "Odd", "Kind": 4, "ID": 28, "Ratio": 5 } ], "pages": [ {} ] })");
  EXPECT_EQ(
      RunCommand(host + "print " + bad + " --printer Fonts --out " + dir.path() + "/bad.prn 2>&1",
                 &output),
      1);
  EXPECT_NE(output.find("barcode_fonts[0].Ratio: is not a field of a kind-4 barcode font"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace pella::host
