// The records of the job file's label-application items, laid out as the driver reads them:
// every payload begins with its length word, fields little-endian at their offsets.
#include "host/job_records.h"

#include <algorithm>

#include "common/definitions/record_fields.h"

namespace pella::host {
namespace {

// Element kinds the descriptor announces: text drawn by the printer, graphics.
constexpr std::int32_t kKindText = 301;
constexpr std::int32_t kKindGraphic = 303;
constexpr std::int32_t kKindRecall = 302;
constexpr std::int32_t kDescriptorBytes = 36;

struct Payload {
  std::vector<std::uint8_t> bytes;
  explicit Payload(std::size_t size) : bytes(size, 0) { Word(0, static_cast<std::int32_t>(size)); }
  void Word(std::size_t at, std::int32_t value) {
    StoreU16(bytes.data() + at, static_cast<std::uint32_t>(value));
  }
  void Bytes(std::size_t at, const void* from, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(from);
    std::copy(b, b + n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
};

void Add(std::vector<DrawItem>* items, const std::string& where, std::int32_t code,
         Payload payload) {
  DrawItem item;
  item.kind = DrawKind::kCommand;
  item.where = where;
  item.code = code;
  item.payload = std::move(payload.bytes);
  items->push_back(std::move(item));
}

// The element descriptor of the next drawing: its page rectangle in dots.
void AddDescriptor(std::vector<DrawItem>* items, const std::string& where, std::int32_t element_id,
                   std::int32_t kind, const BoxDots& box) {
  Payload p(kDescriptorBytes);
  p.Word(2, 1);  // the graphic's data goes to the printer
  p.Word(4, element_id);
  p.Word(8, box.left);
  p.Word(10, box.top);
  p.Word(12, box.right);
  p.Word(14, box.bottom);
  p.Word(16, kind);
  Add(items, where, kRecordDescriptor, std::move(p));
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<std::uint8_t> all;
  for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
  return all;
}

}  // namespace

void AddFontDownload(const FontDownloadItem& font, const std::string& where,
                     std::vector<DrawItem>* items) {
  Payload header(53);
  header.Word(2, font.slot);
  header.Bytes(4, font.name.data(), std::min<std::size_t>(font.name.size(), 32));
  header.Word(37, font.width);
  header.Word(39, font.height);
  header.Word(41, font.number);
  Add(items, where, kRecordFontHeader, std::move(header));
  auto step = [&] {
    Payload p(16);
    p.Word(2, font.slot);
    Add(items, where, kRecordFontStep, std::move(p));
  };
  for (std::int32_t round = 0; round < font.rounds; ++round) {
    for (int pass = 0; pass < 2; ++pass) {
      step();
      for (std::int32_t code = font.first; code <= font.last; ++code) {
        std::vector<std::vector<std::uint8_t>> rows = {{0}};
        for (const auto& [glyph_code, glyph_rows] : font.glyphs)
          if (glyph_code == code) rows = glyph_rows;
        const std::vector<std::uint8_t> bitmap = Joined(rows);
        const auto row_bytes = static_cast<std::int32_t>(rows.front().size());
        Payload p(31 + bitmap.size());
        p.Word(2, font.slot);
        p.bytes[6] = static_cast<std::uint8_t>(code);
        p.Word(11, font.width + 1);
        p.Word(13, row_bytes * 8);
        p.Word(15, static_cast<std::int32_t>(rows.size()));
        p.Word(17, row_bytes);
        p.Word(29, static_cast<std::int32_t>(bitmap.size()));
        p.Bytes(31, bitmap.data(), bitmap.size());
        Add(items, where, kRecordFontChar, std::move(p));
      }
    }
  }
  step();  // ends the last round
}

void AddDeviceText(std::int32_t element_id, const std::string& text, const std::string& font,
                   std::int32_t width, std::int32_t height, std::int32_t rotation,
                   const BoxDots& box, const std::string& where, std::vector<DrawItem>* items) {
  AddDescriptor(items, where, element_id, kKindText, box);
  Payload p(46 + text.size());
  p.Bytes(2, font.data(), std::min<std::size_t>(font.size(), 31));
  p.Word(34, width);
  p.Word(36, height);
  p.Word(40, rotation);
  p.Word(44, static_cast<std::int32_t>(text.size()));
  p.Bytes(46, text.data(), text.size());
  Add(items, where, kRecordDeviceText, std::move(p));
}

void AddBitmap(std::int32_t element_id, const std::vector<std::uint8_t>& rows, std::int32_t width,
               std::int32_t height, std::int32_t x, std::int32_t y, const std::string& where,
               std::vector<DrawItem>* items) {
  AddDescriptor(items, where, element_id, kKindGraphic, BoxDots{x, y, x + width, y + height});
  Payload p(14 + rows.size());
  p.Word(2, width);
  p.Word(4, height);
  p.Word(6, height > 0 ? static_cast<std::int32_t>(rows.size()) / height : 0);
  p.Bytes(14, rows.data(), rows.size());
  Add(items, where, kRecordBitmap, std::move(p));
}

void AddCardGraphic(const std::vector<std::uint8_t>& rows, std::int32_t width, std::int32_t height,
                    std::int32_t slot, std::int32_t id, const std::string& where,
                    std::vector<DrawItem>* items) {
  Payload p(280 + rows.size());
  p.Word(2, slot);
  p.Word(260, width);
  p.Word(262, height);
  p.Word(264, height > 0 ? static_cast<std::int32_t>(rows.size()) / height : 0);
  p.Word(266, id);
  p.Bytes(280, rows.data(), rows.size());
  Add(items, where, kRecordCardGraphic, std::move(p));
}

void AddGraphicRecall(std::int32_t element_id, std::int32_t id, std::int32_t slot, std::int32_t x,
                      std::int32_t y, const std::string& where, std::vector<DrawItem>* items) {
  AddDescriptor(items, where, element_id, kKindRecall, BoxDots{x, y, x + 1, y + 1});
  Payload p(16);
  p.Word(2, slot);
  p.Word(4, id);
  p.Word(12, 1);  // magnifications 1
  p.Word(14, 1);
  Add(items, where, kRecordRecallGraphic, std::move(p));
}

}  // namespace pella::host
