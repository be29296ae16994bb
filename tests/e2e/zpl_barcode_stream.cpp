// Writes one ZPL label per barcode symbology of a model, each made by the driver's own barcode
// element code and the model's templates from a barcode element record, for barcode_decode.py to
// render and read back. Run with PELLA_BARCODE_MODEL (a compiled-in ZPL model) and
// PELLA_BARCODE_OUT (a folder); without them the test is skipped.
//
// The folder gets <model>.prn, one label per case, and <model>.json: per label the barcode id,
// the rotation and the text a reader must decode (the data with the check digit the driver
// computes, for the symbologies that carry one).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/elements/barcode_check_digits.h"
#include "driver/elements/barcode_elements.h"
#include "driver/elements/code128.h"
#include "tests/driver/support/device_state_fixture.h"
#include "tests/driver/support/test_printer.h"
#include "tests/support/test_support.h"

namespace pella::driver {
namespace {

constexpr int kLabelWidth = 800, kLabelHeight = 800;
// The barcode's rectangle on the label.
constexpr int kLeft = 100, kTop = 100, kRight = 700, kBottom = 300;

struct Case {
  std::vector<unsigned char> record;
  std::string expected;  // what a reader decodes
  int id;
  int rotation;
  std::string fields = {};  // what the command's fields encode, when not the decoded text
  // Why the label is checked by its fields only (the renderer or the reader lacks it); empty
  // when it is decoded.
  std::string fields_only = {};
  bool full_ascii = false;  // the reader gives full-ASCII pairs, which stand for the text
};

void PutWord(std::vector<unsigned char>* r, std::size_t at, int value) {
  (*r)[at] = static_cast<unsigned char>(value & 0xFF);
  (*r)[at + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

// A long linear record: height, ratio 1:3, module width, rotation, readable line below.
std::vector<unsigned char> Linear(int id, int module, int rotation, const std::string& data) {
  std::vector<unsigned char> r(29, 0);
  PutWord(&r, 0, 30);
  PutWord(&r, 2, id);
  PutWord(&r, 4, 100);
  r[6] = r[8] = 1;
  r[7] = r[9] = 3;
  r[10] = static_cast<unsigned char>(module);
  r[11] = static_cast<unsigned char>(rotation);
  r[12] = 1;
  PutWord(&r, 27, static_cast<int>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// Code 128 symbol values of a text in a set, as the label application sends them.
std::string Values(const std::string& text, std::int32_t set) {
  std::vector<unsigned char> values(text.size() * 2 + 2);
  const std::int32_t n = BuildCode128Values(reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<std::int32_t>(text.size()), values.data(),
                                            static_cast<std::int32_t>(values.size()), set);
  EXPECT_GT(n, 0) << text;
  return std::string(values.begin(), values.begin() + (n > 0 ? n : 0));
}

// The text with the driver's check digit for the barcode id.
std::string WithCheckDigit(int id, const std::string& text) {
  std::vector<unsigned char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 4);
  const std::int32_t n = AddCheckDigit(id, buffer.data(), static_cast<std::int32_t>(text.size()),
                                       static_cast<std::int32_t>(buffer.size()));
  return std::string(buffer.begin(), buffer.begin() + n);
}

std::vector<unsigned char> Qr(const std::string& data) {
  std::vector<unsigned char> r(16, 0);
  PutWord(&r, 0, 17);
  PutWord(&r, 2, 28);
  PutWord(&r, 4, 5);
  PutWord(&r, 8, 2);
  PutWord(&r, 10, 'M');
  PutWord(&r, 12, '0');
  PutWord(&r, 14, static_cast<int>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// A JSON string of bytes (each byte one character).
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", ch);
      out += buffer;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

// A record: words at their offsets, then the data with its length word at length_at.
std::vector<unsigned char> Record(std::size_t header,
                                  std::vector<std::pair<std::size_t, int>> words,
                                  std::size_t length_at, const std::string& data) {
  std::vector<unsigned char> r(header, 0);
  words.push_back({length_at, static_cast<int>(data.size())});
  for (const auto& [at, value] : words) PutWord(&r, at, value);
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<unsigned char> MaxiCode(int mode, const std::string& message) {
  std::vector<unsigned char> r(26, 0);
  PutWord(&r, 0, 165);
  PutWord(&r, 2, 25);
  PutWord(&r, 6, mode);
  r.insert(r.end(), message.begin(), message.end());
  r.push_back(0);
  return r;
}

std::vector<unsigned char> DataBar(int type, const std::string& data) {
  std::vector<unsigned char> r(14, 0);
  PutWord(&r, 0, 15);
  PutWord(&r, 2, 49);
  PutWord(&r, 4, 60);
  PutWord(&r, 6, 2);
  r[9] = static_cast<unsigned char>(type);
  PutWord(&r, 12, static_cast<int>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int rotation = 0; rotation < 4; ++rotation) {
    cases.push_back(
        {Linear(8, 2, rotation, Values("Pella-128b", kCode128SetB)), "Pella-128b", 8, rotation});
  }
  cases.push_back({Linear(7, 2, 0, Values("ABC-123", kCode128SetA)), "ABC-123", 7, 0});
  // The printer's reserved characters and the hex escape's backslash as data.
  cases.push_back({Linear(8, 2, 0, Values("a\\41^~>", kCode128SetB)), "a\\41^~>", 8, 0});
  cases.push_back({Linear(9, 2, 0, Values("12345678", kCode128SetC)), "12345678", 9, 0});
  cases.push_back({Linear(11, 2, 0, Values("AB1234cd>^~", kCode128SetAuto)), "AB1234cd>^~", 11, 0,
                   "", "the renderer takes >5 (CODE C in sets A and B) for another character"});
  cases.push_back({Linear(12, 2, 0,
                          Values("\xBC"
                                 "0100012345678905",
                                 kCode128SetAuto)),
                   "0100012345678905", 12, 0, "]C10100012345678905"});
  cases.push_back({Linear(26, 2, 0,
                          Values("\xBC"
                                 "10ABC123",
                                 kCode128SetAuto)),
                   "10ABC123", 26, 0, "]C110ABC123"});
  cases.push_back({Linear(29, 2, 0, "123456789012345678"), "00123456789012345678", 29, 0,
                   "]C100123456789012345678"});
  cases.push_back({Linear(66, 2, 0, "376104250021234569"), "00376104250021234569", 66, 0,
                   "]C100376104250021234569"});
  cases.push_back(
      {Linear(34, 2, 0, "10012345678902"), "0110012345678902", 34, 0, "]C10110012345678902"});
  cases.push_back({Qr("Pella QR 28"), "Pella QR 28", 28, 0});
  cases.push_back({Qr("QR ^XZ~JA \\41"), "QR ^XZ~JA \\41", 28, 0});
  const std::string no_renderer = "the renderer does not draw this command";
  const std::string no_reader = "ZXingReader does not read this symbology";
  for (int id : {1, 20, 17}) {
    const std::string ean = WithCheckDigit(1, "590123412345");
    cases.push_back({Linear(id, 3, 0, ean), ean, id, 0});
  }
  for (int id : {2, 21}) {
    const std::string ean8 = WithCheckDigit(2, "9638507");
    cases.push_back({Linear(id, 3, 0, ean8), ean8, id, 0, "", no_renderer});
  }
  // Add-ons: the main symbol's digits with its check digit, then the add-on's. The renderer
  // draws no add-on (^BS), so the reader sees the main symbol alone.
  struct AddOn {
    int id;
    const char* digits;
    std::size_t main;
    bool main_drawn;
  };
  for (const AddOn& a :
       {AddOn{39, "59012341234512", 13, true}, AddOn{40, "59012341234512345", 13, true},
        AddOn{50, "978030640615790000", 13, true}, AddOn{51, "978030640615712", 13, true},
        AddOn{41, "963850712", 8, false}, AddOn{42, "963850712345", 8, false},
        AddOn{43, "0360002914512", 12, false}, AddOn{44, "0360002914512345", 12, false},
        AddOn{45, "12345612", 7, false}, AddOn{46, "12345612345", 7, false}}) {
    const std::string full = WithCheckDigit(a.id, a.digits);
    cases.push_back({Linear(a.id, 3, 0, full), a.main_drawn ? full.substr(0, a.main) : full, a.id,
                     0, full, a.main_drawn ? "" : no_renderer});
  }
  const std::string upca = WithCheckDigit(3, "03600029145");
  cases.push_back({Linear(3, 3, 0, upca), upca, 3, 0, "", no_renderer});
  const std::string upce = WithCheckDigit(4, "123456");
  cases.push_back({Linear(4, 3, 0, upce), upce, 4, 0, "", no_renderer});
  for (int id : {5, 36, 47, 60, 61}) {
    // ITF-14 holds fourteen digits, its check digit the last.
    const std::string itf = WithCheckDigit(5, id == 36 ? "1234567890123" : "1234567");
    cases.push_back({Linear(id, 2, 0, itf), itf, id, 0});
  }
  const std::string code39 = WithCheckDigit(6, "PELLA-39");
  cases.push_back({Linear(6, 2, 0, code39), code39, 6, 0});
  cases.push_back({Linear(33, 1, 0, "Pella: 33'+/"), "Pella: 33'+/", 33, 0, "", "", true});
  const std::string codabar = WithCheckDigit(10, "A40156B");
  cases.push_back({Linear(10, 2, 0, codabar), codabar, 10, 0, "", no_renderer});
  cases.push_back({Linear(19, 2, 0, "Code-93: 'x'"), "Code-93: 'x'", 19, 0, "", no_renderer});
  cases.push_back(
      {Linear(30, 2, 0, "123456"), "123456", 30, 0, "", no_renderer + ", " + no_reader});
  cases.push_back({Linear(54, 2, 0, "12AB"), "12AB", 54, 0, "", no_renderer + ", " + no_reader});
  for (int id : {13, 14, 15, 16, 69}) {
    const std::string zip = WithCheckDigit(13, "12345");
    cases.push_back({Linear(id, 2, 0, zip), zip, id, 0, "", no_renderer + ", " + no_reader});
  }
  cases.push_back(
      {Linear(65, 2, 0, "12345678901"), "12345678901", 65, 0, "", no_renderer + ", " + no_reader});
  for (int id : {68, 70})
    cases.push_back({Linear(id, 2, 0, "01234567094987654321"), "01234567094987654321", id, 0, "",
                     no_renderer + ", " + no_reader});
  cases.push_back({Linear(27, 4, 0, "Pella Aztec 27"), "Pella Aztec 27", 27, 0});
  // Codablock F: the driver's barcode element takes digits only for it.
  cases.push_back({Linear(31, 2, 0, "31415926535897932384"), "31415926535897932384", 31, 0, "",
                   "the renderer draws no Codablock symbol, " + no_reader});
  cases.push_back({DataBar(1, "0001234567890"), "0001234567890", 49, 0, "", no_renderer});
  cases.push_back(
      {Record(84, {{0, 85}, {2, 22}, {4, 2}, {6, 4}, {8, 2}, {10, 4}}, 82, "Pella PDF417 22"),
       "Pella PDF417 22", 22, 0});
  // 12 columns by 80 rows is more than the 928 code words a symbol holds: the printer chooses
  // the rows rather than print nothing.
  const std::string grid =
      "Pella PDF417: twelve columns by eighty rows would need 960 code words, more than a symbol "
      "holds, so the rows are left to the printer.";
  cases.push_back(
      {Record(84, {{0, 85}, {2, 22}, {4, 2}, {6, 4}, {8, 2}, {10, 12}, {12, 80}}, 82, grid), grid,
       22, 0});
  cases.push_back({Record(18, {{0, 19}, {2, 48}, {4, 2}, {6, 3}, {8, 6}}, 16, "MICRO 48"),
                   "MICRO 48", 48, 0, "", no_renderer});
  cases.push_back({Record(28, {{0, 29}, {2, 24}, {4, 6}, {6, 6}, {16, 200}}, 26, "Pella DM 24"),
                   "Pella DM 24", 24, 0});
  cases.push_back({MaxiCode(4, "PELLA MAXICODE 25"), "PELLA MAXICODE 25", 25, 0, "",
                   "the renderer refuses MaxiCode field data in the manual's forms"});
  // The other quarter turns: the field stays on the rectangle whichever way the symbol reads.
  for (int rotation = 1; rotation < 4; ++rotation) {
    const std::string ean = WithCheckDigit(1, "590123412345");
    cases.push_back({Linear(1, 3, rotation, ean), ean, 1, rotation});
    cases.push_back({Linear(6, 2, rotation, code39), code39, 6, rotation});
    cases.push_back({Linear(27, 4, rotation, "Pella Aztec 27"), "Pella Aztec 27", 27, rotation});
    std::vector<unsigned char> qr = Qr("Pella QR 28");
    PutWord(&qr, 6, rotation);
    cases.push_back({qr, "Pella QR 28", 28, rotation});
    cases.push_back({Record(84, {{0, 85}, {2, 22}, {4, 2}, {6, 4}, {8, 2}, {10, 4}, {14, rotation}},
                            82, "Pella PDF417 22"),
                     "Pella PDF417 22", 22, rotation});
    cases.push_back({Record(28, {{0, 29}, {2, 24}, {4, 6}, {6, 6}, {12, rotation}, {16, 200}}, 26,
                            "Pella DM 24"),
                     "Pella DM 24", 24, rotation});
  }
  return cases;
}

TEST(ZplBarcodeStream, EveryListedSymbology) {
  const char* model = std::getenv("PELLA_BARCODE_MODEL");
  const char* out = std::getenv("PELLA_BARCODE_OUT");
  if (!model || !out) GTEST_SKIP() << "PELLA_BARCODE_MODEL and PELLA_BARCODE_OUT not set";
  test::TempDir root;
  PlatformSetRoot(root.path().c_str());
  std::string stream, manifest = "[";
  {
    test::TestPrinter printer(std::string("C:\\Printers\\") + model + ".DAT");
    int label = 0;
    for (const Case& c : Cases()) {
      test::TestDeviceState state(test::MakeTestDeviceState(model));
      ASSERT_TRUE(state) << model;
      state->printer = printer.handle();
      state->page_state = 8;
      state->job_flags |= kJobInDocument;
      SetDevModeSetting(state->devmode, kParamOrientation, 0);
      const std::size_t before = [&] {
        platform::JobOutputLog log;
        GetJobOutput(printer.handle(), &log);
        return log.bytes.size();
      }();
      EXPECT_EQ(EmitBarcodeElement(state.get(), kLeft, kTop, kRight, kBottom, c.record.data(),
                                   c.record.size()),
                1)
          << "barcode " << c.id;
      FlushCommandQueue(state.get(), 0xFF, false);
      platform::JobOutputLog log;
      GetJobOutput(printer.handle(), &log);
      const std::string fields(log.bytes.begin() + static_cast<std::ptrdiff_t>(before),
                               log.bytes.end());
      stream += "^XA^PW" + std::to_string(kLabelWidth) + "^LL" + std::to_string(kLabelHeight) +
                "^LH0,0^CI27\n" + fields + "^XZ\n";
      manifest += std::string(label++ ? "," : "") + "\n {\"id\": " + std::to_string(c.id) +
                  ", \"rotation\": " + std::to_string(c.rotation) +
                  ", \"expected\": " + Quoted(c.expected) + ", \"fields\": " + Quoted(c.fields) +
                  ", \"decode\": " + (c.fields_only.empty() ? "true" : "false") +
                  ", \"why\": " + Quoted(c.fields_only) +
                  ", \"full_ascii\": " + (c.full_ascii ? "true" : "false") + "}";
    }
  }
  PlatformSetRoot(nullptr);
  manifest += "\n]\n";
  std::ofstream(std::string(out) + "/" + model + ".prn", std::ios::binary) << stream;
  std::ofstream(std::string(out) + "/" + model + ".json", std::ios::binary) << manifest;
}

}  // namespace
}  // namespace pella::driver
