// The job file of `pellahost print`: what an application draws, page by page, in millimetres
// from the page's top-left corner. A JSON text:
//
//   { "document": "Shipping label",
//     "paper": 1,
//     "settings": { "Quantity": 2, "Darkness": 15 },
//     "pages": [ { "draw": [
//         { "text": "Hello", "x": 5, "y": 5, "font": "DejaVu Sans", "height": 4 },
//         { "text": "WIDE", "x": 5, "y": 12, "font": "ZPL Font 0", "height": 4, "width": 5 },
//         { "line": [5, 25, 95, 25], "width": 0.5 },
//         { "rect": [5, 30, 40, 20], "width": 0.5, "fill": false },
//         { "ellipse": [50, 30, 40, 20], "width": 0.5 },
//         { "invert": [5, 30, 40, 8] },
//         { "image": "logo.png", "x": 5, "y": 60, "w": 30, "h": 30 },
//         { "passthrough": "^FO10,10^FDraw^FS" },
//         { "command": { "code": 6097, "payload": "0a00..." } },
//         { "barcode": "Code 128", "data": "LABEL 1", "x": 5, "y": 5, "w": 60, "h": 15 } ] } ],
//     "application": true,
//     "barcode_fonts": [ { "Name": "Label QR", "Kind": 4, "ID": 28, "Model": 2,
//                          "Correction": "M", "Expansion": 4 } ] }
//
// A job of the label application ("application": true) walks each page through the driver's
// page protocol instead of drawing it for the engine: the page's variables are declared with
// their values, its text, line and rect items are described and drawn when the driver wants
// their kind, "stored": true puts an item into the part of the label the printer keeps (the
// stored form, recalled on every label), and "variable": n binds a text item to variable n,
// whose value the printer fills in. A variable may instead be a counter the printer keeps,
// { "id": 2, "name": "SERIAL", "counter": { "start": 1, "step": 1, "width": 4 } }, or a date or
// time field of the printer's clock, { "id": 3, "name": "DAY", "date": "DD/MM/YY" } ("time":
// "HH:MM"), named by one of the printer's pictures. "recall_form": "NAME" prints every page into the form NAME
// stored in the printer, with the page's variables as its values:
//
//   { "application": true,
//     "pages": [ { "variables": [ { "id": 1, "name": "ITEM", "value": "Bolts" } ],
//                  "draw": [ { "text": "ITEM", "x": 5, "y": 5, "font": "ZPL Font 0",
//                              "height": 4, "stored": true, "variable": 1 },
//                            { "line": [5, 15, 95, 15], "width": 0.5, "stored": true } ] },
//                { "variables": [ { "id": 1, "name": "ITEM", "value": "Nuts" } ] } ] }
//
// The file comes from outside: every key is checked, and an unknown key or a bad value is an
// error that names it ("pages[0].draw[2].width: ...").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pella::host {

enum class DrawKind {
  kText,
  kLine,
  kRect,
  kEllipse,
  kInvert,
  kImage,
  kPassthrough,
  kCommand,
  kBarcode,
};

// A barcode the printer draws itself, as the label application describes it: the symbology and
// its sizes in the printer's dots (0: the default of the symbology). The rectangle is the
// item's x, y, w, h.
struct BarcodeFields {
  std::int32_t id = 0;        // barcode id of the symbology
  std::int32_t rotation = 0;  // quarter turns counter-clockwise
  std::int32_t module = 0;    // module width (QR: module size)
  std::int32_t height = 0;    // linear: bar height; PDF417: row height; Data Matrix: module height
  std::int32_t narrow = 1;    // linear: narrow to wide bar ratio
  std::int32_t wide = 3;      //
  std::int32_t readable = 0;  // linear: the readable line, 0 none, 1 below, 2 above
  std::int32_t model = 2;     // QR: model 1 or 2
  char correction = 'M';      // QR: error correction L, M, Q or H
  std::int32_t columns = 0;   // PDF417 and Data Matrix: 0 for the printer's choice
  std::int32_t rows = 0;      //
  std::int32_t security = 2;  // PDF417: security level 0-8
  std::int32_t ecc = 200;     // Data Matrix: ECC 200 (or 0, 50, 80, 100, 140)
};

// One drawing of a page. Lengths are millimetres.
struct DrawItem {
  DrawKind kind = DrawKind::kText;
  std::string where;      // its place in the file, for messages ("pages[0].draw[3]")
  std::string text;       // text: the characters (UTF-8); passthrough: the bytes
  std::string font;       // text: the face name
  double x = 0, y = 0;    // text: top-left of the first character cell; image: top-left
  double height = 0;      // text: the character (em) height
  double rotation = 0;    // text: degrees counter-clockwise (0, 90, 180, 270) about x, y
  double shape[4] = {};   // line: x1, y1, x2, y2; rect, ellipse, invert: x, y, w, h
  double width = 0;       // line, rect, ellipse: pen width, 0 for one dot; text in a device
                          // face: the average character width, 0 for the face's own proportion
  bool fill = false;      // rect, ellipse: filled black
  std::string image;      // image: the PNG file as written (relative to the job file)
  double w = 0, h = 0;    // image: drawn size, 0 for the image's own size in dots
  std::int32_t code = 0;  // command: driver-command code
  std::vector<std::uint8_t> payload;  // command: payload bytes, with its own length word
  BarcodeFields barcode;              // barcode: the symbology (text holds the data)
  bool stored = false;                // application pages: drawn into the part the printer keeps
  std::int32_t variable = 0;          // application pages: the variable a text shows (0 none)
};

// A label variable of an application page: its id, name, kind and value.
struct JobVariable {
  std::string where;
  std::int32_t id = 0;
  std::string name;
  std::int32_t kind = 310;  // 310 prompted, 316 counter, 317 date/time, 318 field, 321 expression
  std::string value;       // counter: its start, as wide as the counter; date/time: the picture
  std::int32_t step = 0;   // counter: added on every label
  std::int32_t count = 0;  // counter: the record's count word
  std::int32_t format = 0; // date/time: 6 date, 7 time
};

struct JobPage {
  std::vector<DrawItem> items;
  std::vector<JobVariable> variables;  // application pages only
};

// A barcode font the printer has: its face name and the fields of its stored record, named as
// in a [BARFONT<n>] section (Kind, ID, UseHeight, JoinMode, StripTrailingSpaces and the fields
// of its kind, such as Height, Ratio, Flags or Correction). A field given as a one-character
// string holds that character's code ("M" for 77).
struct JobBarcodeFont {
  std::string where;  // its place in the file ("barcode_fonts[1]")
  std::string name;
  std::vector<std::pair<std::string, std::int64_t>> fields;  // in the file's order
};

struct JobFile {
  std::string document;  // the document name
  // The printer's stock paper the job prints on (1 for the first), 0 for none: the label then
  // has the size the settings (or the printer's defaults) give it.
  std::int32_t paper = 0;
  std::vector<std::pair<std::string, std::int32_t>> settings;  // job settings by name, in order
  std::vector<JobPage> pages;
  // The job is the label application's: its device mode says so, the driver takes PASSTHROUGH
  // records as driver commands, and the host walks each page through the application's page
  // protocol. Barcode, stored and variable items need it.
  bool application = false;
  // Barcode fonts stored in the printer's data before the job (none: its data is left alone).
  std::vector<JobBarcodeFont> barcode_fonts;
  std::string recall_form;   // application jobs: the stored form every page prints into
};

// Limits of what a job file may hold.
constexpr std::size_t kMaxJobFileBytes = 16u << 20;
constexpr std::size_t kMaxPages = 10000;
constexpr std::size_t kMaxItemsPerPage = 100000;
constexpr std::size_t kMaxTextLength = 4096;           // characters of a text item
constexpr std::size_t kMaxPassthroughBytes = 65535;    // the escape's 16-bit count
constexpr std::size_t kMaxCommandPayload = 65535 - 6;  // a record's 16-bit size less its header
constexpr double kMaxCoordinate = 10000;               // millimetres either way
constexpr std::int64_t kMaxStockPaper = 1000;          // a printer keeps at most 1000 papers
constexpr std::size_t kMaxBarcodeFonts = 256;          // barcode fonts a job may list
constexpr std::size_t kMaxBarcodeFontName = 38;        // characters of a barcode font's name
constexpr std::size_t kMaxBarcodeData = 3000;          // bytes of a barcode item's data
constexpr std::size_t kMaxPageVariables = 999;         // variables of an application page
constexpr std::size_t kMaxVariableName = 31;           // bytes of a variable's name
constexpr std::size_t kMaxVariableValue = 4096;        // bytes of a variable's value
constexpr std::size_t kMaxFormName = 8;  // bytes of a stored form's name (EPL's longest)
constexpr std::size_t kMaxCounterWidth = 12;           // digits of a counter
constexpr std::int64_t kMaxCounterStep = 32767;        // a counter's step either way
constexpr std::int64_t kMaxCounterCount = 32767;       // a counter's count word
constexpr std::size_t kMaxPictureName = 31;            // bytes of a date/time picture's name

// Parses a job file's text; false with a message naming the key at fault.
bool ParseJobFile(std::string_view text, JobFile* job, std::string* error);
// Bytes written as pairs of hexadecimal digits (either case); false for anything else.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>* out);
// Reads and parses a job file (at most kMaxJobFileBytes).
bool ReadJobFile(const std::string& path, JobFile* job, std::string* error);

}  // namespace pella::host
