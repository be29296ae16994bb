// The RFID output of a page pass: the label application's data blocks sent as it sends them
// (the data-block command), then the encoding and the read-back written through templates that
// print their parameters.
#include "driver/elements/rfid_output.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/ddi/page_sequencing.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandRecord;
using test::PutLong;
using test::PutText;

// Tag type 5: 8 blocks of 4 bytes, 2 reserved, reports its EPC's filter and partition; tag type
// 6 the same without reserved blocks and without the EPC report.
struct RfidJob : test::CommandJob {
  RfidJob()
      : CommandJob({{"RFID1", "ID", "5"},
                    {"RFID1", "Flags", "8"},
                    {"RFID1", "Blocks", "8"},
                    {"RFID1", "BlockSize", "4"},
                    {"RFID1", "ReservedBlocks", "2"},
                    {"RFID2", "ID", "6"},
                    {"RFID2", "Blocks", "8"},
                    {"RFID2", "BlockSize", "4"},
                    {"Escapes", "RFIDStart", "<S{ID} i{RFIDInfo} f{EPCfilter} p{EPCpartition}>"},
                    {"Escapes", "RFIDBlock", "<B{offset} L{Locked}:{Data}>"},
                    {"Escapes", "RFIDBlockExp", "<X{offset}:{Data}>"},
                    {"Escapes", "RFIDEnd", "<E{ID}>"},
                    {"Escapes", "RFIDReadData", "<R{Flag}>"},
                    {"Escapes", "RFIDReadStore", "<T{RFIDStoreField},{RFIDStoreFormat}>"}}) {
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
  }
};

// One data block as the application sends it: a single slot by its kind bit, or an indexed slot
// (kind 0) at its block offset.
struct Block {
  std::uint32_t kind;
  int offset;
  std::string data;
  int locked = 0;
  std::int32_t flags = 0;
  int tag = 5;
};

void Send(RfidJob& job, const Block& block) {
  const int n = static_cast<int>(block.data.size());
  std::vector<std::uint8_t> record = CommandRecord(
      6126, 153 + n,
      {{0, 153}, {2, block.tag}, {4, 1}, {6, block.offset}, {8, n}, {12, block.locked}});
  PutLong(record, 6 + 16, block.flags);
  PutLong(record, 6 + 20, static_cast<std::int32_t>(block.kind));
  PutText(record, 6 + 152, block.data);
  ASSERT_EQ(job.Result(record), 1);
}

// A page pass's RFID output: the encoding of the blocks sent, then the read-back (the reads the
// page's RFID texts asked for, the fields the read block stores; the store format of bit k is
// 11 (k + 1)).
struct EncodingCase {
  const char* what;
  std::int32_t optimize;
  std::vector<Block> blocks;
  std::string written;
  std::int32_t export_kind = -1;  // export mode on with this kind
  std::uint16_t read_pending = 0;
  std::uint16_t store_fields = 0;
  bool refused = false;  // the tag's encoding is refused: nothing written, the output failed
};

const EncodingCase kEncodingCases[] = {
    {"consecutive full blocks merge; a gap starts a new write",
     1,
     {{0, 0, "AAAA"}, {0, 1, "BBBB"}, {0, 2, "CCCC"}, {0, 5, "DDDD"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAABBBBCCCC><B5 L0:DDDD><E5>"},
    {"RFIDOptimize 0: every block alone",
     0,
     {{0, 0, "AAAA"}, {0, 1, "BBBB"}, {0, 2, "CCCC"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><B1 L0:BBBB><B2 L0:CCCC><E5>"},
    {"RFIDOptimize 12: a write takes the block that reaches 8 bytes and stops at 12",
     12,
     {{0, 0, "AAAA"}, {0, 1, "BBBB"}, {0, 2, "CCCC"}, {0, 3, "DDDD"}, {0, 4, "EEEE"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAABBBBCCCC><B3 L0:DDDDEEEE><E5>"},
    {"a change of Locked writes the block alone at its own offset",
     1,
     {{0, 0, "AAAA"}, {0, 1, "BBBB", 1}, {0, 2, "CCCC", 1}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><B1 L1:BBBB><B2 L1:CCCC><E5>"},
    {"a change of RFIDFlags writes the block alone at its own offset",
     1,
     {{0, 0, "AAAA"}, {0, 1, "BBBB", 0, 4}, {0, 2, "CCCC", 0, 4}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><B1 L0:BBBB><B2 L0:CCCC><E5>"},
    {"a write holds the tag's 8 blocks",
     1,
     {{0, 0, "AAAA"},
      {0, 1, "BBBB"},
      {0, 2, "CCCC"},
      {0, 3, "DDDD"},
      {0, 4, "EEEE"},
      {0, 5, "FFFF"},
      {0, 6, "GGGG"},
      {0, 7, "HHHH"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHH><E5>"},
    {"a block past the tag's 8 blocks refuses the tag",
     1,
     {{0, 0, "AAAA"}, {0, 7, "HHHH"}, {0, 8, "IIII"}},
     "",
     -1,
     0,
     0,
     true},
    {"a short block closes the write it joins",
     1,
     {{0, 0, "AAAA"}, {0, 1, "BB"}, {0, 2, "CCCC"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAABB><B2 L0:CCCC><E5>"},
    // A block's data goes whole over the blocks it takes: longer than, as long as and one byte
    // short of a block, up to the tag's last block; never over another block's data.
    {"a block longer than the block size is written whole over the blocks it takes",
     0,
     {{0, 3, "AAAAAA"}, {0, 5, "BBB"}},
     "<S5 i8 f-1 p-1><B3 L0:AAAAAA><B5 L0:BBB><E5>"},
    {"twelve bytes over the tag's last three blocks",
     1,
     {{0, 5, "AAAABBBBCCCC"}},
     "<S5 i8 f-1 p-1><B5 L0:AAAABBBBCCCC><E5>"},
    {"thirteen bytes would run past the tag", 1, {{0, 5, "AAAABBBBCCCCD"}}, "", -1, 0, 0, true},
    {"blocks of eight bytes at consecutive offsets would overlap",
     1,
     {{0, 0, "AAAAaaaa"}, {0, 1, "BBBBbbbb"}},
     "",
     -1,
     0,
     0,
     true},
    {"the same blocks two offsets apart",
     1,
     {{0, 0, "AAAAaaaa"}, {0, 2, "BBBBbbbb"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAAaaaa><B2 L0:BBBBbbbb><E5>"},
    {"blocks of two tag types do not overlap each other",
     1,
     {{0, 0, "AAAAaaaa"}, {0, 1, "BBBB", 0, 0, 6}},
     "<S5 i8 f-1 p-1><B0 L0:AAAAaaaa><B1 L0:BBBB><E6>"},
    {"the first block's EPC gives filter and partition",
     1,
     {{0, 0, "0tAB"}},
     "<S5 i8 f3 p5><B0 L0:0tAB><E5>"},
    {"a tag type without the EPC report leaves filter and partition unset",
     1,
     {{0, 0, "0tAB", 0, 0, 6}},
     "<S6 i0 f32767 p32767><B0 L0:0tAB><E6>"},
    {"a single slot longer than a block raises the block size",
     1,
     {{1, 0, "EPC123"}, {0, 3, "AAAAAA"}},
     "<S5 i8 f-1 p-1><B3 L0:AAAAAA><E5>"},
    {"single slots only: one empty write (tag info and EPC are left unset)",
     1,
     {{1, 0, "EPC1"}, {4, 0, "U"}},
     "<S5 i32767 f32767 p32767><B0 L0:><E5>"},
    {"single and indexed slots: one RFIDEnd",
     1,
     {{1, 0, "S1"}, {0, 3, "AAAA", 0, 0, 5}},
     "<S5 i8 f-1 p-1><B3 L0:AAAA><E5>"},
    {"an export asking for the export form",
     1,
     {{0, 0, "AAAA", 0, 0x100}},
     "<S5 i8 f-1 p-1><X0:AAAA><E5>",
     2},
    {"the export form through the EPC slot's flags",
     1,
     {{1, 0, "E", 0, 0x100}, {0, 0, "AAAA"}},
     "<S5 i8 f-1 p-1><X0:AAAA><E5>",
     2},
    {"an export of kind 0 writes plainly",
     1,
     {{0, 0, "AAAA", 0, 0x100}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><E5>",
     0},
    {"without the export flag an export writes plainly",
     1,
     {{0, 0, "AAAA"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><E5>",
     2},
    {"nothing sent: nothing written", 1, {}, ""},
    {"reads for the page's RFID texts", 1, {}, "<R5>", -1, 5},
    {"stored fields: the format of the lowest one", 1, {}, "<T6,22>", -1, 0, 0x06},
    {"a write, a read and a stored field",
     1,
     {{0, 0, "AAAA"}},
     "<S5 i8 f-1 p-1><B0 L0:AAAA><E5><R4><T1,11>",
     -1,
     4,
     0x01},
    {"no stored field among bits 0-7", 1, {}, "<T256,128>", -1, 0, 0x100},
};

TEST(RfidOutput, EncodingAndReadBackOfAPagePass) {
  for (const EncodingCase& c : kEncodingCases) {
    SCOPED_TRACE(c.what);
    RfidJob job;
    DeviceState* state = job.state();
    job.Constant(kParamRFIDOptimize, c.optimize);
    for (const Block& block : c.blocks) Send(job, block);
    if (c.export_kind >= 0) {
      StoreU16(state->export_job + 2, static_cast<std::uint16_t>(c.export_kind));
      state->export_mode = 1;
    }
    state->rfid_read_pending = c.read_pending;
    StoreU16(state->rfid_read + 10, c.store_fields);
    for (int k = 0; k < 8; ++k)
      StoreU16(state->rfid_read + 12 + 2 * k, static_cast<std::uint16_t>(11 * (k + 1)));
    EmitRfidEncoding(state);
    EmitRfidReadBack(state);
    EXPECT_EQ(job.Output(), c.written);
    EXPECT_EQ((state->job_flags & kJobOutputFailed) != 0, c.refused);
    // The page's indexed blocks are gone after its (only) pass; the single ones stay.
    for (const RfidDataSlot& slot : job.state()->definition->rfid_data)
      EXPECT_EQ(slot.data, nullptr);
  }
}

TEST(RfidEncoding, LaterPassesQueueTheWritesAndTheLastFreesTheBlocks) {
  RfidJob job;
  job.Constant(kParamRFIDOptimize, 1);
  job.Constant(kParamPassesRequired, 2);
  job.Constant(kParamRFIDWritePos, 1);
  Send(job, {0, 0, "AAAA"});
  DeviceState* state = job.state();
  state->pass_index = 0;
  EmitRfidEncoding(state);
  EXPECT_EQ(job.Output(), "<S5 i8 f-1 p-1><B0 L0:AAAA><E5>");
  ASSERT_NE(state->definition->rfid_data[0].data, nullptr);  // kept for the second pass
  state->pass_index = 1;
  EmitRfidEncoding(state);
  // The block is queued (one record for each pass) with the page's other records; the set-up
  // and end are written.
  EXPECT_EQ(job.Output(), "<S5 i8 f-1 p-1><B0 L0:AAAA><E5><S5 i8 f-1 p-1><E5>");
  EXPECT_EQ(state->element_queue.count, 2);
  EXPECT_EQ(state->definition->rfid_data[0].data, nullptr);
}

// The page set-up takes the tag settings of the last block sent and the EPC filter and
// partition of the first block that has data.
TEST(RfidEncoding, PageSetUpTakesTheLastBlockAndTheFirstEpc) {
  RfidJob job;
  Send(job, {0, 0, ""});
  Send(job, {0, 1, "0tAB"});                               // filter 3, partition 5
  Send(job, {0, 2, std::string("\x30\x20", 2), 0, 0, 6});  // filter 1, partition 0
  DeviceState* state = job.state();
  SetRfidParams(state);
  EXPECT_EQ(GetJobValue(state, kParamID), 6);
  EXPECT_EQ(GetJobValue(state, kParamoffset), 2);
  EXPECT_EQ(GetJobValue(state, kParamRFIDInfo), 0);
  EXPECT_EQ(GetJobValue(state, kParamRFIDBlockSize), 4);
  EXPECT_EQ(GetJobValue(state, kParamEPCfilter), 3);
  EXPECT_EQ(GetJobValue(state, kParamEPCpartition), 5);
}

TEST(RfidTagTypes, InfoAndBlockSizeOfATagType) {
  RfidJob job;
  DeviceState* state = job.state();
  SetJobValue(state, kParamRFIDInfo, 77);
  EXPECT_FALSE(SetRfidInfoParam(state, 9));
  EXPECT_EQ(GetJobValue(state, kParamRFIDInfo), 77);
  EXPECT_TRUE(SetRfidInfoParam(state, 5));
  EXPECT_EQ(GetJobValue(state, kParamRFIDInfo), 8);
  EXPECT_EQ(RfidTagBlockSize(state, 5), 4);
  EXPECT_EQ(RfidTagBlockSize(state, 0), 0);  // empty tag-type rows are no tag type
  EXPECT_EQ(FindRfidTagType(state, 9), nullptr);
}

}  // namespace
}  // namespace pella::driver
