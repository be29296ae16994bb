// The job writer: the marker filter, the frame templates that bypass it, failed and short
// writes, the job capture with its length field, the in-band records of both generations, and
// files sent in pieces.
#include "driver/core/job_output.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/ink_loss.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/templates/template_export.h"
#include "tests/driver/support/test_job.h"
#include "tests/support/fixture_build_defines.h"
#include "win/gdi_standin.h"

namespace pella::driver {
namespace {

using test::IniKey;
using test::TestJob;

// ESC "##": the marker that opens an in-band record.
const std::string kMarker = "\x1b##";

std::string Write(DeviceState* state, const std::string& bytes) {
  EXPECT_GE(WriteJobBytes(state, bytes.data(), static_cast<std::int32_t>(bytes.size())), 0);
  return bytes;
}

// A job in its document, on a bidirectional port, BiDir as given.
struct BidiJob : TestJob {
  explicit BidiJob(const std::vector<IniKey>& changes = {}, bool bidirectional = true)
      : TestJob(changes, bidirectional) {
    Constant(kParamBiDir, 13);
    state()->job_flags |= kJobInDocument;
  }
};

TEST(EscapeMonitorMarker, InsertsAZeroAfterEachCompleteMarker) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case kCases[] = {
      {"a marker inside data", "A" + kMarker + "B", "A" + kMarker + "0B"},
      {"a broken match starts again at ESC", "\x1b\x1b##", "\x1b\x1b##0"},
      {"two markers in a row", kMarker + kMarker, kMarker + "0" + kMarker + "0"},
      {"a marker at the end", "xy" + kMarker, "xy" + kMarker + "0"},
      {"half a marker", "\x1b#A#", "\x1b#A#"},
      {"ESC and one #", "\x1b#", "\x1b#"},
      {"## without ESC", "##", "##"},
      {"ESC # ESC # #", "\x1b#\x1b##", "\x1b#\x1b##0"},
  };
  BidiJob job;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    unsigned char out[64];
    std::int32_t n =
        EscapeMonitorMarker(job.state(), reinterpret_cast<const unsigned char*>(c.in.data()),
                            static_cast<std::int32_t>(c.in.size()), out, sizeof out, true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), c.out);
  }
}

TEST(EscapeMonitorMarker, CopiesUnchangedWithoutBiDirFilterOrOutsideExport) {
  std::string in = "A" + kMarker + "B";
  auto run = [&](DeviceState* state, bool filter) {
    unsigned char out[16];
    std::int32_t n =
        EscapeMonitorMarker(state, reinterpret_cast<const unsigned char*>(in.data()),
                            static_cast<std::int32_t>(in.size()), out, sizeof out, filter);
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
  };
  BidiJob job;
  EXPECT_EQ(run(job.state(), false), in);  // the filter not asked for
  job.state()->export_mode = 1;
  EXPECT_EQ(run(job.state(), true), in);  // exporting
  job.state()->export_mode = 0;
  job.Constant(kParamBiDir, 0);
  EXPECT_EQ(run(job.state(), true), in);  // no bidirectional language
  // No room: nothing.
  job.Constant(kParamBiDir, 13);
  unsigned char small[5];
  EXPECT_EQ(EscapeMonitorMarker(job.state(), reinterpret_cast<const unsigned char*>(in.data()), 5,
                                small, sizeof small, true),
            0);
}

TEST(JobOutput, FilteredOnABidirectionalPortOnly) {
  std::string data = "A" + kMarker + "B";
  {
    BidiJob job;
    Write(job.state(), data);
    EXPECT_EQ(job.Output(), "A" + kMarker + "0B");
    EXPECT_EQ(job.state()->monitor_filter_state, kMonitorFilterActive);
  }
  {
    BidiJob job({}, /*bidirectional=*/false);
    Write(job.state(), data);
    EXPECT_EQ(job.Output(), data);
    EXPECT_EQ(job.state()->monitor_filter_state, kMonitorFilterInactive);
  }
}

TEST(JobOutput, FrameTemplatesAreNeverFiltered) {
  // Every template holds a marker; only the five frame templates keep it as it is.
  BidiJob job({{"Escapes", "StartDoc", "1\\033##"},
               {"Escapes", "StartDoc2", "2\\033##"},
               {"Escapes", "EndDoc", "3\\033##"},
               {"Escapes", "StartPage", "4\\033##"},
               {"Escapes", "EndPage", "5\\033##"},
               {"Escapes", "ClearPrinter", "C\\033##"},
               {"Escapes", "BeforeGraphic", "B\\033##"}});
  std::string expected;
  for (int id = kTemplateStartDoc; id <= kTemplateEndPage; ++id) {
    EXPECT_EQ(EmitCommand(job.state(), id), 1);
    expected += std::to_string(id) + kMarker;
  }
  EXPECT_EQ(EmitCommand(job.state(), kTemplateClearPrinter), 1);
  EXPECT_EQ(EmitCommand(job.state(), kTemplateBeforeGraphic), 1);
  EXPECT_EQ(job.Output(), expected + "C" + kMarker + "0B" + kMarker + "0");
}

// A template that cannot be expanded writes nothing and fails its page, naming the template on
// the diagnostic output; a template the definition leaves out is no failure.
TEST(JobOutput, ABadTemplateWritesNothingAndFailsThePage) {
  BidiJob job({{"Escapes", "ClearPrinter", "x{1 +}y"}});
  platform::TakeDiagnostics();
  EXPECT_EQ(EmitCommand(job.state(), kTemplateEndDoc), 1);  // missing: nothing to write
  EXPECT_EQ(job.state()->ink_lost, 0u);
  EXPECT_EQ(EmitCommand(job.state(), kTemplateClearPrinter), 0);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(job.state()->ink_lost, kInkLostTemplateFailed);
  const std::vector<std::string> said = platform::TakeDiagnostics();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("the command template ClearPrinter could not be expanded"),
            std::string::npos)
      << said[0];
}

TEST(JobOutput, BytesOutsideADocumentAreDroppedAsWritten) {
  TestJob job;
  EXPECT_EQ(WriteJobBytes(job.state(), "abc", 3), 3);
  EXPECT_EQ(job.Output(), "");
  EXPECT_TRUE(job.WriteLengths().empty());
  job.state()->job_flags |= kJobInDocument;
  EXPECT_EQ(WriteJobBytes(job.state(), "abc", 3), 3);
  EXPECT_EQ(WriteJobBytes(job.state(), nullptr, 2), -1);
  EXPECT_EQ(job.Output(), "abc");
}

TEST(JobOutput, AFailedWriteEndsTheJobsOutput) {
  // The third WritePrinter fails: what came before stays, nothing after is sent.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    BidiJob job({}, false);
    platform::FailWritePrinter(job.printer(), failing);
    std::string expected;
    for (int i = 1; i <= 4; ++i) {
      std::string piece = "<" + std::to_string(i) + ">";
      std::int32_t result = WriteJobBytes(job.state(), piece.data(), 3);
      if (i < failing) {
        EXPECT_EQ(result, 3);
        expected += piece;
      } else {
        EXPECT_EQ(result, -1);
      }
    }
    EXPECT_EQ(job.Output(), expected);
    EXPECT_FALSE(IsOutputWriteOk(job.state()));
    EXPECT_EQ(job.WriteLengths().size(), static_cast<std::size_t>(failing));
  }
}

TEST(JobOutput, AShortWriteGoesOnWithTheRest) {
  BidiJob job({}, false);
  platform::FailWritePrinter(job.printer(), 1, 3);  // the first call takes 3 of 10 bytes
  EXPECT_EQ(WriteJobBytes(job.state(), "0123456789", 10), 10);
  EXPECT_EQ(job.Output(), "0123456789");
  EXPECT_EQ(job.WriteLengths(), (std::vector<DWORD>{10, 7}));
  EXPECT_TRUE(IsOutputWriteOk(job.state()));
  // A call that reports success having written nothing is a failure, not a loop.
  platform::FailWritePrinter(job.printer(), 1, 0);
  EXPECT_EQ(WriteJobBytes(job.state(), "abc", 3), -1);
  EXPECT_FALSE(IsOutputWriteOk(job.state()));
}

TEST(JobOutput, MappedFilesGoInPiecesOf250Bytes) {
  BidiJob job({}, false);
  test::TempDir files;
  std::string content(600, 'z');
  std::string path = platform::ToWindowsPath(files.Write("escape.prn", content));
  EXPECT_EQ(SendMappedFile(job.state(), path.c_str()), 1);
  EXPECT_EQ(job.Output(), content);
  EXPECT_EQ(job.WriteLengths(), (std::vector<DWORD>{250, 250, 100}));
  EXPECT_EQ(SendMappedFile(job.state(), "Z:\\no\\such\\file.prn"), 0);
  // A failed piece stops the file.
  platform::FailWritePrinter(job.printer(), 2);
  EXPECT_EQ(SendMappedFile(job.state(), path.c_str()), 1);
  EXPECT_EQ(job.WriteLengths().size(), 5u);
}

TEST(JobOutput, TheSinkWritesThroughTheFilterAndReportsFailure) {
  BidiJob job;
  graphics::ByteSink sink = MakeJobOutputSink(job.state());
  std::string data = "G" + kMarker;
  EXPECT_TRUE(graphics::SinkWrite(&sink, data.data(), data.size()));
  EXPECT_EQ(job.Output(), data + "0");
  platform::FailWritePrinter(job.printer(), 1);
  EXPECT_FALSE(graphics::SinkWrite(&sink, "x", 1));
  EXPECT_TRUE(sink.failed);
}

// ---- The job capture ----

struct CaptureCase {
  const char* what;
  std::int32_t advanced_dialog;
  std::int32_t const_par8;
  std::string captured;  // with one placeholder
  std::string sent;
};

TEST(JobCapture, TheLengthFieldOfEachFamily) {
  const std::string be83("\0\0\0\x53", 4);
  const std::string data100 = std::string(10, 'a') + "[]" + std::string(88, 'b');
  const CaptureCase kCases[] = {
      {"502: six digits of n - 4", 502, 0, "ab[]cdef", "ab000004cdef"},
      {"510: seven digits of n - 11", 510, 0, std::string(20, 'x') + "[]",
       std::string(20, 'x') + "0000011"},
      {"209: n - p - 3 without zeros", 209, 0, "ab[]cdefgh", "ab5cdefgh"},
      {"217: four bytes of n - p - 7", 217, 0, data100,
       std::string(10, 'a') + be83 + std::string(88, 'b')},
      {"505 as 217", 505, 0, data100, std::string(10, 'a') + be83 + std::string(88, 'b')},
      {"ConstPar8 13 wins over 502", 502, 13, data100,
       std::string(10, 'a') + be83 + std::string(88, 'b')},
      {"only the first placeholder", 502, 0, "[]x[]", "000001x[]"},
      {"no placeholder", 502, 0, "plain", "plain"},
      {"a family without a length field", 201, 0, "ab[]", "ab[]"},
  };
  for (const CaptureCase& c : kCases) {
    SCOPED_TRACE(c.what);
    BidiJob job({}, false);
    job.Constant(kParamAdvancedDlg, c.advanced_dialog);
    job.Constant(kParamConstPar8, c.const_par8);
    InitCapture(&job.state()->capture);
    Write(job.state(), c.captured);
    EXPECT_EQ(job.Output(), "");  // held back
    FlushCapture(job.state(), &job.state()->capture);
    EXPECT_EQ(job.Output(), c.sent);
    EXPECT_EQ(job.state()->capture.data, nullptr);
    EXPECT_EQ(job.state()->capture.active, 0);
  }
}

TEST(JobCapture, FilteredOnceAsCapturedAndCountedAsSent) {
  BidiJob job;
  job.Constant(kParamAdvancedDlg, 502);
  InitCapture(&job.state()->capture);
  // A frame template's bytes and a record are kept as they are; job data is filtered once.
  WriteJobData(job.state(), kMarker.data(), 3, false);
  Write(job.state(), "[]" + kMarker + "d");
  FlushCapture(job.state(), &job.state()->capture);
  // 3 + 2 + 4 + 1 bytes captured: the length is 10 - 4.
  EXPECT_EQ(job.Output(), kMarker + "000006" + kMarker + "0d");
}

TEST(JobCapture, StartedOnceAndFreedWithTheState) {
  test::LeakGuard leaks;
  {
    BidiJob job({}, false);
    InitCapture(&job.state()->capture);
    Write(job.state(), "held");
    InitCapture(&job.state()->capture);  // a second start keeps what the first holds
    Write(job.state(), "[]");
    EXPECT_EQ(job.state()->capture.length, 6);
  }
  leaks.Check();
}

TEST(JobCapture, ADocumentThatNeedsItCapturesTheWholeJob) {
  BidiJob job({{"Escapes", "StartDoc", "<SD>"},
               {"Escapes", "EndDoc", "<ED>"},
               {"Escapes", "StartPage", "[]"}});
  job.Constant(kParamAdvancedDlg, 502);
  EnsureDocumentStarted(job.state());
  EmitCommand(job.state(), kTemplateStartPage);
  EXPECT_EQ(job.Output(), "");
  EXPECT_EQ(EndDocument(job.state()), 1);
  EXPECT_EQ(job.Output(), "<SD>000006<ED>");
}

// ---- In-band records ----

std::string Record(DeviceState* state, int code, TestJob& job) {
  std::size_t before = job.Output().size();
  SendMonitorRecord(state, code);
  return job.Output().substr(before);
}

TEST(MonitorRecords, FirstGenerationByteForByte) {
  BidiJob job;
  DeviceState* state = job.state();
  std::strcpy(state->document_name_ansi, "Shipping label");
  job.Setting(kParamQuantity, 0x0203);

  // A binary monitor (BiDir 3): job start with its 80-byte record.
  job.Constant(kParamBiDir, 3);
  std::string start = Record(state, kMonitorJobStart, job);
  std::string expected = kMarker + std::string("\x01\x50\x00", 3);
  std::string payload(80, '\0');
  payload.replace(4, 4, "ESIM");
  payload.replace(14, 14, "Shipping label");
  payload[78] = static_cast<char>(GetJobValue(state, kParamVersion));
  EXPECT_EQ(start, expected + payload);
  EXPECT_EQ(Record(state, kMonitorPageStart, job), kMarker + std::string("\x03\x00\x00", 3));
  EXPECT_EQ(Record(state, kMonitorPageEnd, job),
            kMarker + std::string("\x04\x04\x00\x00\x00\x03\x02", 7));
  EXPECT_EQ(Record(state, kMonitorDocumentEnd, job), kMarker + "\x05");
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), "");  // a text code to a binary monitor

  // Text monitors: '5' is sent as '6' for BiDir 7 and as '7' for BiDir 12.
  job.Constant(kParamBiDir, 7);
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), kMarker + "6");
  EXPECT_EQ(Record(state, kMonitorTextJobStart, job), kMarker + "1");
  EXPECT_EQ(Record(state, kMonitorPageStart, job), "");
  job.Constant(kParamBiDir, 12);
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), kMarker + "7");
  job.Constant(kParamBiDir, 1);
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), kMarker + "5");
  // ZPL's monitor takes no first-generation records.
  job.Constant(kParamBiDir, 13);
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), "");
  EXPECT_EQ(Record(state, kMonitorJobStart, job), "");
}

TEST(MonitorRecords, NoneWithoutABidirectionalPortExportOrWhenTurnedOff) {
  {
    BidiJob job({}, /*bidirectional=*/false);
    job.Constant(kParamBiDir, 3);
    EXPECT_EQ(SendMonitorRecord(job.state(), kMonitorDocumentEnd), 0);
    EXPECT_EQ(job.Output(), "");
  }
  {
    BidiJob job;
    job.Constant(kParamBiDir, 3);
    job.state()->export_mode = 1;
    EXPECT_EQ(SendMonitorRecord(job.state(), kMonitorDocumentEnd), 0);
    // The form block's switch turns the records off for good.
    job.state()->export_mode = 0;
    job.state()->form_job[266] = 1;
    EXPECT_EQ(SendMonitorRecord(job.state(), kMonitorDocumentEnd), 0);
    job.state()->form_job[266] = 0;
    EXPECT_EQ(SendMonitorRecord(job.state(), kMonitorDocumentEnd), 0);
    EXPECT_EQ(job.Output(), "");
  }
}

TEST(MonitorRecords, SecondGenerationByteForByte) {
  test::ScopedBuildDefine generation(111, "1");
  BidiJob job;
  DeviceState* state = job.state();
  job.Constant(kParamBiDir, 13);
  for (int i = 0; i < 716; ++i) state->monitor_job[i] = static_cast<unsigned char>(i * 7 + 1);
  for (int i = 0; i < 140; ++i) state->rfid_read[i] = static_cast<unsigned char>(i + 100);

  std::string job_record = Record(state, kMonitorJobStart, job);
  ASSERT_EQ(job_record.size(), 6u + 672u);
  EXPECT_EQ(job_record.substr(0, 6), kMarker + std::string("\x01\xA0\x02", 3));
  const auto* m = state->monitor_job;
  auto block = [&](int offset, int n) {
    return std::string(reinterpret_cast<const char*>(m + offset), n);
  };
  std::string p = job_record.substr(6);
  EXPECT_EQ(p.substr(0, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(p.substr(2, 64), block(4, 64));
  EXPECT_EQ(p.substr(66, 2), block(68, 2));
  EXPECT_EQ(p.substr(68, 260), block(70, 260));
  EXPECT_EQ(p.substr(328, 260), block(330, 260));
  EXPECT_EQ(p.substr(588, 8), std::string("ZPL\0\0\0\0\0", 8));
  EXPECT_EQ(p.substr(596, 40), block(592, 40));
  EXPECT_EQ(p.substr(636, 32), block(632, 32));
  EXPECT_EQ(p.substr(668, 2), block(590, 2));
  EXPECT_EQ(p.substr(670, 2), block(664, 2));

  // Page start: the read block's fields; copies from the job when the block has none.
  std::string page = Record(state, kMonitorPageStart, job);
  const auto* r = state->rfid_read;
  std::string expected_page = kMarker + std::string("\x03\x1C\x00", 3) +
                              std::string(reinterpret_cast<const char*>(r + 2), 8) +
                              std::string(reinterpret_cast<const char*>(r + 10), 18) +
                              std::string(2, '\0');
  EXPECT_EQ(page, expected_page);
  std::memset(state->rfid_read + 6, 0, 4);
  job.Setting(kParamQuantity, 5);
  EXPECT_EQ(Record(state, kMonitorPageStart, job).substr(10, 4), std::string("\x05\0\0\0", 4));

  // Page end only after the last pass; the text codes send nothing.
  job.Constant(kParamPassesRequired, 2);
  state->pass_index = 0;
  EXPECT_EQ(Record(state, kMonitorPageEnd, job), "");
  state->pass_index = 1;
  EXPECT_EQ(Record(state, kMonitorPageEnd, job), kMarker + std::string("\x04\x00\x00", 3));
  EXPECT_EQ(Record(state, kMonitorDocumentEnd, job), kMarker + std::string("\x05\x00\x00", 3));
  EXPECT_EQ(Record(state, kMonitorTextJobStart, job), "");
  EXPECT_EQ(Record(state, kMonitorTextPageStart, job), "");

  // Without BiDir only a job block with a text gets records.
  job.Constant(kParamBiDir, 0);
  state->monitor_job[70] = 0;
  EXPECT_EQ(Record(state, kMonitorDocumentEnd, job), "");
  state->monitor_job[70] = 'T';
  EXPECT_EQ(Record(state, kMonitorDocumentEnd, job), kMarker + std::string("\x05\x00\x00", 3));
}

TEST(MonitorRecords, RecordsInACaptureAreNotFiltered) {
  BidiJob job;
  job.Constant(kParamBiDir, 3);
  job.Constant(kParamAdvancedDlg, 502);
  InitCapture(&job.state()->capture);
  SendMonitorRecord(job.state(), kMonitorDocumentEnd);
  FlushCapture(job.state(), &job.state()->capture);
  EXPECT_EQ(job.Output(), kMarker + "\x05");
}

}  // namespace
}  // namespace pella::driver
