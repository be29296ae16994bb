// Records of the label application through PASSTHROUGH: which records are taken, what the
// caller gets back, the bounds every command keeps, and a barcode record reaching the printer.
#include "driver/commands/driver_commands.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::PutWord;
using test::WordAt;

constexpr ULONG kRefused = 0xFFFFFFFF;

// SetParameterValue of Quantity to 77: whether a record ran shows in the job's quantity.
std::vector<std::uint8_t> SetQuantity77() {
  return CommandRecord(6128, 8, {{2, kParamQuantity}, {4, 77}, {6, 0}});
}

TEST(CommandRecord, RecordsOutsideTheirBuffersAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    ULONG in_size;   // 0: the record's own size
    ULONG out_size;  // 0: the same as in_size
    ULONG answer;
    bool runs;
  };
  std::vector<std::uint8_t> big = SetQuantity77();
  big.resize(40000, 0);
  PutWord(big, 0, 40000);
  std::vector<std::uint8_t> claims_more = SetQuantity77();
  PutWord(claims_more, 0, 20);
  std::vector<std::uint8_t> negative = SetQuantity77();
  PutWord(negative, 2, -5);
  // Length word 8 but only 6 payload bytes in the record: the command sees 6, below its
  // minimum of 8, and is refused without reading the value beyond the record.
  std::vector<std::uint8_t> long_payload = SetQuantity77();
  long_payload.resize(12);
  PutWord(long_payload, 0, 12);
  std::vector<std::uint8_t> negative_length = SetQuantity77();
  PutWord(negative_length, 6, -8);
  std::vector<std::uint8_t> four(6, 0);
  PutWord(four, 0, 4);
  PutWord(four, 2, 6128);
  const Case cases[] = {
      {"a whole record", SetQuantity77(), 0, 0, 14, true},
      {"size 40000 answers 0x7FFF", big, 0, 0, 0x7FFF, true},
      {"cjOut 10 with cjIn 12", SetQuantity77(), 12, 10, kRefused, false},
      {"size word beyond cjIn", claims_more, 0, 0, kRefused, false},
      {"cjIn 5", SetQuantity77(), 5, 0, kRefused, false},
      {"a negative code does nothing", negative, 0, 0, 1, false},
      {"payload length beyond cjIn", long_payload, 0, 0, 0, false},
      {"negative payload length", negative_length, 0, 0, 0, false},
      {"size 4: no payload, the short result", four, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    CommandJob job;
    SetJobValue(job.state(), kParamQuantity, 1);
    std::vector<std::uint8_t> in = c.record;
    const ULONG in_size = c.in_size ? c.in_size : static_cast<ULONG>(in.size());
    const ULONG out_size = c.out_size ? c.out_size : in_size;
    std::vector<std::uint8_t> out(out_size, 0xEE);
    EXPECT_EQ(DrvEscape(job.Surface(8, 8), 19, in_size, in.data(), out_size, out.data()), c.answer)
        << c.what;
    EXPECT_EQ(GetJobValue(job.state(), kParamQuantity), c.runs ? 77 : 1) << c.what;
  }
}

TEST(CommandRecord, ResultWrittenIntoTheCallersCopyOrAHeapCopy) {
  CommandJob job;
  std::vector<std::uint8_t> in = CommandRecord(3, 8);
  std::vector<std::uint8_t> out(in.size(), 0);
  job.Constant(kParamCutEnabled, 1);
  EXPECT_EQ(DrvEscape(job.Surface(8, 8), 19, static_cast<ULONG>(in.size()), in.data(),
                      static_cast<ULONG>(out.size()), out.data()),
            14u);
  EXPECT_EQ(WordAt(out, 4), 1);
  EXPECT_EQ(WordAt(out, 8), 1);      // CutEnabled
  EXPECT_EQ(WordAt(in, 4), 0x5555);  // the input stays as it was

  // Without an output buffer the command runs on a copy of its own.
  std::vector<std::uint8_t> alone = SetQuantity77();
  EXPECT_EQ(
      DrvEscape(job.Surface(8, 8), 19, static_cast<ULONG>(alone.size()), alone.data(), 0, nullptr),
      14u);
  EXPECT_EQ(GetJobValue(job.state(), kParamQuantity), 77);
}

TEST(CommandRecord, NothingRunsOnceTheOutputHasFailed) {
  CommandJob job;
  SetJobValue(job.state(), kParamQuantity, 1);
  job.state()->job_flags |= kJobOutputFailed;
  std::vector<std::uint8_t> record = SetQuantity77();
  EXPECT_EQ(job.Result(record), -1);
  EXPECT_EQ(GetJobValue(job.state(), kParamQuantity), 1);
}

TEST(CommandRecord, OrdinaryJobTakesTheBytesAsRawData) {
  CommandJob job;
  StoreU16(job.state()->devmode + kDevmodeTrailerMode, 0);
  std::vector<std::uint8_t> record = {2, 0, 'h', 'i'};
  EXPECT_EQ(job.Send(record), 2u);
  EXPECT_EQ(job.Output(), "hi");
  EXPECT_EQ(DispatchDriverCommand(job.state(), 3, {}), -1);
}

// A PDF417 record at the element descriptor's rectangle goes out through the model's template.
// A job whose definition prints PDF417 records, on a 400 x 600 page in a drawing state.
struct BarcodeCommandJob : CommandJob {
  BarcodeCommandJob()
      : CommandJob({{"Codes", "BarcodeNum", "1"},
                    {"Codes", "Barcode0", "22,0,PDF,2,4,3,6,1,100,0"},
                    {"Escapes", "PDF417",
                     "<P{ID} {x},{y} {width}x{height} {xExp}/{yExp} s{PDFsecurity} c{PDFcolumns} "
                     "r{PDFrows} [{Data}]>"}}) {
    Setting(kParamPageWidth, 400);
    Setting(kParamPageHeight, 600);
    Setting(kParamOrientation, 0);
    state()->page_state = 8;
    state()->job_flags |= kJobInDocument;
    state()->element_descriptor.rect = {10, 20, 110, 120};
  }
  // Sends the PDF417 record of HELLO; the record's result.
  int SendRecord() {
    const std::string data = "HELLO";
    std::vector<std::uint8_t> record =
        CommandRecord(6097, 84, {{2, 22}, {4, 3}, {6, 4}, {8, 2}, {10, 5}, {12, 10}, {82, 5}});
    record.insert(record.end(), data.begin(), data.end());
    PutWord(record, 0, static_cast<int>(record.size()));
    PutWord(record, 6, 85);  // the record's kind (PDF417), not a length
    return Result(record);
  }
};

TEST(CommandRecord, BarcodeRecordReachesThePrinter) {
  BarcodeCommandJob job;
  EXPECT_EQ(job.SendRecord(), 1);
  FlushCommandQueue(job.state(), 0xFF, false);
  EXPECT_EQ(job.Output(), "<P22 10,20 100x100 3/4 s2 c5 r10 [HELLO]>");

  // The same record cut off before its data: refused, nothing queued.
  CommandJob cut = CommandJob();
  std::vector<std::uint8_t> short_record = CommandRecord(6097, 20, {{2, 22}});
  EXPECT_EQ(cut.Result(short_record), -1);
}

// A barcode passes the checks of every shape: outside a drawing state, or with its place left of
// the printer's origin, it is refused; a barcode comes between two texts, so the second
// text is no repeat of the first.
TEST(CommandRecord, BarcodeRecordPassesTheShapeChecks) {
  {
    BarcodeCommandJob job;
    job.state()->page_state = 5;
    EXPECT_EQ(job.SendRecord(), -1);
  }
  {
    BarcodeCommandJob job;
    // A head narrower than the page, the page centred on it: the place starts left of the head.
    job.Constant(kParamMaxWidth, 100);
    job.Constant(kParamPageOffset, 2);
    EXPECT_EQ(job.SendRecord(), -1);
  }
  BarcodeCommandJob job;
  job.state()->last_text = {1, 1, 1, 0, 2, 0, 0};
  EXPECT_EQ(job.SendRecord(), 1);
  EXPECT_EQ(job.state()->last_text.font_index, 0);
  FlushCommandQueue(job.state(), 0xFF, false);
  EXPECT_EQ(job.Output(), "<P22 10,20 100x100 3/4 s2 c5 r10 [HELLO]>");
}

}  // namespace
}  // namespace pella::driver
