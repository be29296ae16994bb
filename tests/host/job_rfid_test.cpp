// The job file's rfid item: the RFID job block, read block, EPC field table and data blocks it
// becomes, read back field by field at the offsets the driver reads, and bad items refused by
// name.
#include "host/job_rfid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pella::host {
namespace {

int Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}
std::uint32_t Long(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Word(bytes, at) & 0xFFFF) |
         static_cast<std::uint32_t>(Word(bytes, at + 2) & 0xFFFF) << 16;
}
std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

bool Parse(const std::string& rfid, JobFile* job, std::string* error, bool application = true) {
  return ParseJobFile(std::string(R"({"application": )") + (application ? "true" : "false") +
                          R"(, "pages": [{"draw": [{"rfid": )" + rfid + "}]}]}",
                      job, error);
}

std::vector<DrawItem> Items(const std::string& rfid) {
  JobFile job;
  std::string error;
  EXPECT_TRUE(Parse(rfid, &job, &error)) << error;
  return job.pages.empty() ? std::vector<DrawItem>{} : job.pages[0].items;
}

TEST(JobRfid, BuildsEveryRecordInOrder) {
  const std::vector<DrawItem> items = Items(R"({
      "ID": 3, "RetryNum": 2, "RFIDFlags": 4096,
      "job": { "offset": 5, "TagsToStop": 7 },
      "read": [ { "kind": 4, "format": 2 }, { "kind": 1, "format": 9 } ],
      "epc": { "type": 14, "fields": [ { "type": 2, "text": "5" },
                                       { "type": 7, "hex": "0A0B0C", "length": 24 } ] },
      "blocks": [ { "offset": 129, "hex": "30a1", "Locked": true, "Flag": 1 },
                  { "kind": 128, "text": "user", "ID": 9, "RetryNum": 0, "Size": 8,
                    "RFIDFlags": 4294967295, "offset": 300 } ] })");
  ASSERT_EQ(items.size(), 5u);
  std::vector<int> codes;
  for (const DrawItem& item : items) {
    EXPECT_EQ(item.kind, DrawKind::kCommand);
    codes.push_back(item.code);
  }
  EXPECT_EQ(codes, (std::vector<int>{6136, 6138, 6140, 6126, 6126}));

  const std::vector<std::uint8_t>& job = items[0].payload;
  ASSERT_EQ(job.size(), 144u);
  EXPECT_EQ(Word(job, 0), 144);
  EXPECT_EQ(Word(job, 2), 3);  // tag id from the item
  EXPECT_EQ(Word(job, 4), 5);  // offset
  EXPECT_EQ(Word(job, 8), 2);  // RetryNum from the item
  EXPECT_EQ(Long(job, 10), 4096u);
  EXPECT_EQ(Word(job, 14), 7);

  // Store-field bits 0b101; the format of bit k at 12 + 2k.
  const std::vector<std::uint8_t>& read = items[1].payload;
  ASSERT_EQ(read.size(), 140u);
  EXPECT_EQ(Word(read, 0), 140);
  EXPECT_EQ(Word(read, 10), 5);
  EXPECT_EQ(Word(read, 12), 9);
  EXPECT_EQ(Word(read, 14), 0);
  EXPECT_EQ(Word(read, 16), 2);

  // The indexed block: header at its offsets, data at 152 and a zero byte behind it.
  const std::vector<std::uint8_t>& indexed = items[3].payload;
  ASSERT_EQ(indexed.size(), 152u + 2 + 1);
  EXPECT_EQ(Word(indexed, 0), 153);
  EXPECT_EQ(Word(indexed, 2), 3);
  EXPECT_EQ(Word(indexed, 4), 1);    // Flag
  EXPECT_EQ(Word(indexed, 6), 129);  // slot and block offset
  EXPECT_EQ(Word(indexed, 8), 2);    // data length
  EXPECT_EQ(Word(indexed, 10), 2);   // Size: the data length when left out
  EXPECT_EQ(Word(indexed, 12), 1);   // Locked
  EXPECT_EQ(Word(indexed, 14), 2);
  EXPECT_EQ(Long(indexed, 16), 4096u);
  EXPECT_EQ(Long(indexed, 20), 0u);  // no kind: an indexed slot
  EXPECT_EQ(Text(indexed, 152, 3), std::string("\x30\xA1\0", 3));

  // The single slot of bit 128 with its own header values.
  const std::vector<std::uint8_t>& single = items[4].payload;
  ASSERT_EQ(single.size(), 152u + 4 + 1);
  EXPECT_EQ(Word(single, 2), 9);
  EXPECT_EQ(Word(single, 6), 300);
  EXPECT_EQ(Word(single, 8), 4);
  EXPECT_EQ(Word(single, 10), 8);
  EXPECT_EQ(Word(single, 12), 0);
  EXPECT_EQ(Word(single, 14), 0);
  EXPECT_EQ(Long(single, 16), 0xFFFFFFFFu);
  EXPECT_EQ(Long(single, 20), 128u);
  EXPECT_EQ(Text(single, 152, 4), "user");
}

// The EPC field table as the template functions read it: rows of four words from offset 8, the
// data offsets counted from the table's start, the end offset at 64; the record holds the
// length word's bytes and the end offset's more, which the driver copies.
TEST(JobRfid, EpcTableRowsPointAtTheirData) {
  const std::vector<DrawItem> items = Items(R"({ "epc": { "type": 15, "fields": [
      { "type": 1, "hex": "31" }, { "type": 2, "text": "3" }, { "type": 9, "text": "12345" } ] } })");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, 6140);
  const std::vector<std::uint8_t>& t = items[0].payload;
  const int length = Word(t, 0);
  EXPECT_GE(length, 323);
  EXPECT_EQ(Word(t, 2), 2);  // rows of four words
  EXPECT_EQ(Word(t, 4), 15);
  EXPECT_EQ(Word(t, 6), 3);
  const int end = Word(t, 64);
  EXPECT_EQ(static_cast<int>(t.size()), length + end);
  const std::vector<std::string> data = {"1", "3", "12345"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::size_t row = 8 + 8 * static_cast<std::size_t>(i);
    const int from = Word(t, row + 4);
    const int to = i < 2 ? Word(t, row + 8 + 4) : end;
    EXPECT_GE(from, 66);  // behind the rows and the end offset
    EXPECT_EQ(Text(t, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
              data[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Word(t, row + 2), static_cast<int>(data[static_cast<std::size_t>(i)].size()));
  }
  EXPECT_EQ(Word(t, 8), 1);
  EXPECT_EQ(Word(t, 24), 9);
}

TEST(JobRfid, RefusesWhatTheRecordsCannotHold) {
  struct Case {
    const char* rfid;
    const char* error;  // the start of the message
  };
  const std::string too_long =
      R"({"ID": 1, "blocks": [{"offset": 0, "text": ")" + std::string(5249, 'x') + R"("}]})";
  // EPC data from byte 66 of the table to one byte past 5400.
  const std::string epc_too_long =
      R"({"epc": {"type": 14, "fields": [{"type": 2, "text": "5"}, {"type": 9, "text": ")" +
      std::string(5334, 'x') + R"("}]}})";
  const Case kCases[] = {
      // A kind that is not one field bit, or beyond the eight.
      {R"({"ID": 1, "blocks": [{"kind": 3, "hex": "00"}]})",
       "pages[0].draw[0].rfid.blocks[0].kind:"},
      {R"({"ID": 1, "blocks": [{"kind": 256, "hex": "00"}]})",
       "pages[0].draw[0].rfid.blocks[0].kind:"},
      // Indexed slots are 0 to 129.
      {R"({"ID": 1, "blocks": [{"offset": 130, "hex": "00"}]})",
       "pages[0].draw[0].rfid.blocks[0].offset: must lie between 0 and 129"},
      {R"({"ID": 1, "blocks": [{"hex": "00"}]})",
       "pages[0].draw[0].rfid.blocks[0].offset: missing"},
      // Bad hex, both data keys or none.
      {R"({"ID": 1, "blocks": [{"offset": 0, "hex": "0G"}]})",
       "pages[0].draw[0].rfid.blocks[0].hex: must be pairs"},
      {R"({"ID": 1, "blocks": [{"offset": 0, "hex": "123"}]})",
       "pages[0].draw[0].rfid.blocks[0].hex: must be pairs"},
      {R"({"ID": 1, "blocks": [{"offset": 0, "hex": "12", "text": "a"}]})",
       "pages[0].draw[0].rfid.blocks[0]: needs either"},
      {R"({"ID": 1, "blocks": [{"offset": 0}]})", "pages[0].draw[0].rfid.blocks[0]: needs either"},
      // More data than a template value holds after the header.
      {too_long.c_str(), "pages[0].draw[0].rfid.blocks[0].text: is longer than the 5248 bytes"},
      // No tag type anywhere.
      {R"({"blocks": [{"offset": 0, "hex": "00"}]})",
       "pages[0].draw[0].rfid.blocks[0].ID: missing"},
      {R"({"job": {}})", "pages[0].draw[0].rfid.job.ID: missing"},
      // A slot given twice would lose the first block.
      {R"({"ID": 1, "blocks": [{"offset": 4, "hex": "00"}, {"offset": 4, "hex": "01"}]})",
       "pages[0].draw[0].rfid.blocks[1]: has the offset"},
      {R"({"ID": 1, "blocks": [{"kind": 4, "hex": "00"}, {"kind": 4, "hex": "01"}]})",
       "pages[0].draw[0].rfid.blocks[1]: has the kind"},
      // A single slot is its kind alone: the block offset does not make it another slot.
      {R"({"ID": 1, "blocks": [{"kind": 4, "offset": 1, "hex": "00"},
          {"kind": 4, "offset": 2, "hex": "01"}]})",
       "pages[0].draw[0].rfid.blocks[1]: has the kind"},
      // Words and flags beyond their fields.
      {R"({"ID": 32768, "job": {}})", "pages[0].draw[0].rfid.ID: must lie between 0 and 32767"},
      {R"({"ID": 1, "RFIDFlags": 4294967296, "job": {}})", "pages[0].draw[0].rfid.RFIDFlags:"},
      {R"({"ID": 1, "job": {"RetryNum": -1}})", "pages[0].draw[0].rfid.job.RetryNum:"},
      {R"({"ID": 1, "blocks": [{"offset": 0, "hex": "00", "Locked": 2}]})",
       "pages[0].draw[0].rfid.blocks[0].Locked:"},
      // Read fields: one bit each, once each.
      {R"({"read": [{"kind": 6}]})", "pages[0].draw[0].rfid.read[0].kind:"},
      {R"({"read": [{"kind": 2}, {"kind": 2, "format": 1}]})",
       "pages[0].draw[0].rfid.read[1]: names a field"},
      {R"({"read": []})", "pages[0].draw[0].rfid.read: must be an array of 1 to 8"},
      // EPC tables: a type, 1 to 7 fields, data within 5400 bytes.
      {R"({"epc": {"fields": [{"type": 2, "text": "5"}]}})",
       "pages[0].draw[0].rfid.epc.type: missing"},
      {R"({"epc": {"type": 14, "fields": [{"type": 1, "text": "1"}, {"type": 1, "text": "1"},
          {"type": 1, "text": "1"}, {"type": 1, "text": "1"}, {"type": 1, "text": "1"},
          {"type": 1, "text": "1"}, {"type": 1, "text": "1"}, {"type": 1, "text": "1"}]}})",
       "pages[0].draw[0].rfid.epc.fields: must be an array of 1 to 7"},
      {R"({"epc": {"type": 14, "fields": [{"text": "1"}]}})",
       "pages[0].draw[0].rfid.epc.fields[0].type: missing"},
      {epc_too_long.c_str(), "pages[0].draw[0].rfid.epc.fields[1]: ends past byte 5400"},
      // Unknown keys anywhere, and an empty item.
      {R"({"ID": 1, "blocks": [{"offset": 0, "hex": "00", "lock": true}]})",
       "pages[0].draw[0].rfid.blocks[0].lock: unknown key"},
      {R"({"tag": 1})", "pages[0].draw[0].rfid.tag: unknown key"},
      {R"({"ID": 1})", "pages[0].draw[0].rfid: gives none of"},
      {R"([])", "pages[0].draw[0].rfid: must be an object"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rfid);
    JobFile job;
    std::string error;
    EXPECT_FALSE(Parse(c.rfid, &job, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // The largest data that fits is taken.
  const std::string fits =
      R"({"ID": 1, "blocks": [{"offset": 0, "text": ")" + std::string(5248, 'x') + R"("}]})";
  EXPECT_EQ(Items(fits).at(0).payload.size(), 152u + 5248 + 1);
  const std::string epc_fits = R"({"epc": {"type": 14, "fields": [{"type": 2, "text": ")" +
                               std::string(5334, 'x') + R"("}]}})";
  EXPECT_EQ(Items(epc_fits).at(0).payload.size(), 5400u + 5400);
  // Driver commands go to the label application's driver only.
  JobFile job;
  std::string error;
  EXPECT_FALSE(Parse(R"({"ID": 1, "job": {}})", &job, &error, false));
  EXPECT_EQ(error, "pages[0].draw[0]: an rfid item needs \"application\": true");
  // An rfid item is a drawing of its own: a text beside it would be lost, so it is refused.
  EXPECT_FALSE(ParseJobFile(R"({"application": true, "pages": [{"draw": [
      {"rfid": {"ID": 1, "job": {}}, "text": "lost", "x": 0, "y": 0}]}]})",
                            &job, &error));
  EXPECT_EQ(error, "pages[0].draw[0].text: unknown key");
}

}  // namespace
}  // namespace pella::host
