// Job-file items that the label application sends as driver-command records, built from readable
// fields: a soft-font download, text in a device font, a bitmap drawn in place, a graphic stored
// on a memory card and its recall. Each item becomes the sequence of command items the
// application would send; places are in dots, as the records carry them, and an item drawn at a
// place is preceded by the element descriptor of that place.
//
//   { "font_download": { "slot": 0, "number": 3, "name": "Shop", "width": 8, "height": 10,
//                        "first": 32, "last": 126, "rounds": 1,
//                        "glyphs": { "A": ["18", "24", "42", "7E", "42", "42"] } } }
//   { "device_text": "CARD 42", "font": "ZPL Font 0", "height": 60, "width": 0,
//     "box": [60, 60, 700, 130], "rotation": 0 }
//   { "bitmap": ["00FF", "FF00"], "width": 16, "x": 96, "y": 400 }          rows: 0 bits are ink
//   { "card_graphic": ["0000", "FFFF"], "width": 16, "slot": 0, "id": 5 }    rows: 0 bits are ink
//   { "recall_graphic": 5, "slot": 0, "x": 96, "y": 520 }
//
// A font download sends the header, then per round a header pass and a data pass over every code
// from first to last (codes without a glyph as one blank row) and the step that ends the round;
// glyph rows are hex bytes whose set bits are ink, and a glyph is as wide as its rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/job_file.h"

namespace pella::host {

// The driver-command codes the items send.
enum RecordCode : std::int32_t {
  kRecordDescriptor = 6095,
  kRecordFontHeader = 6104,
  kRecordFontStep = 6105,
  kRecordFontChar = 6106,
  kRecordCardGraphic = 6109,
  kRecordRecallGraphic = 6114,
  kRecordDeviceText = 6115,
  kRecordBitmap = 6116,
};

struct FontDownloadItem {
  std::int32_t slot = 0, number = 0, width = 0, height = 0, first = 32, last = 126, rounds = 1;
  std::string name;
  // Code and rows of each glyph given (all rows of a glyph of the same length).
  std::vector<std::pair<int, std::vector<std::vector<std::uint8_t>>>> glyphs;
};

struct BoxDots {
  std::int32_t left, top, right, bottom;
};

// Each builder appends command items (code and payload with its length word) to `items`; `where`
// names the job-file item in their messages. A drawing's element id keys its printer object.
void AddFontDownload(const FontDownloadItem& font, const std::string& where,
                     std::vector<DrawItem>* items);
void AddDeviceText(std::int32_t element_id, const std::string& text, const std::string& font,
                   std::int32_t width, std::int32_t height, std::int32_t rotation,
                   const BoxDots& box, const std::string& where, std::vector<DrawItem>* items);
void AddBitmap(std::int32_t element_id, const std::vector<std::uint8_t>& rows, std::int32_t width,
               std::int32_t height, std::int32_t x, std::int32_t y, const std::string& where,
               std::vector<DrawItem>* items);
void AddCardGraphic(const std::vector<std::uint8_t>& rows, std::int32_t width, std::int32_t height,
                    std::int32_t slot, std::int32_t id, const std::string& where,
                    std::vector<DrawItem>* items);
void AddGraphicRecall(std::int32_t element_id, std::int32_t id, std::int32_t slot, std::int32_t x,
                      std::int32_t y, const std::string& where, std::vector<DrawItem>* items);

}  // namespace pella::host
