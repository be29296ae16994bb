// The commands that keep or answer the label application's job records, sent as records through
// PASSTHROUGH; every answer is compared with a record the test builds from the definition's keys
// or the bytes it sent.
#include "driver/commands/job_records.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_export.h"
#include "tests/driver/commands/command_job.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::PayloadOf;
using test::PutLong;
using test::PutText;
using test::PutWord;
using test::TextAt;
using test::WordAt;

using Bytes = std::vector<std::uint8_t>;

// A record whose payload bytes (behind the length word) follow a pattern, so that every byte
// copied to the wrong place shows.
Bytes PatternRecord(int code, int payload, int seed) {
  Bytes record = CommandRecord(code, payload);
  for (int i = 2; i < payload; ++i) record[6 + i] = static_cast<std::uint8_t>(seed + i * 7);
  return record;
}

// ---- Cut and batch ----

struct CutCase {
  const char* what;
  std::vector<std::pair<int, int>> constants;  // printer constants
  std::vector<std::pair<int, int>> before;     // job values set before the command
  std::int32_t quantity;
  int option, value;
  std::vector<std::pair<int, int>> expect;  // job values afterwards
};

const CutCase kCutCases[] = {
    {"cuts counted, not labels: 100 labels cut every 10 are 10 cuts",
     {{kParamCutMultiply, 1}},
     {},
     100,
     306,
     10,
     {{kParamCutter, 10}, {kParamQuantity, 10}, {kParamCutterUsed, 1}}},
    {"without CutMultiply the quantity stays",
     {},
     {},
     100,
     306,
     10,
     {{kParamCutter, 10}, {kParamQuantity, 100}, {kParamCutterUsed, 1}}},
    {"option 1 is the cutter too", {}, {}, 8, 1, 4, {{kParamCutter, 4}, {kParamCutterUsed, 1}}},
    {"batch cut without an option cuts once per batch",
     {{kParamCutMultiply, 1}},
     {{kParamBatchCut, 1}},
     50,
     0,
     0,
     {{kParamCutter, 50}, {kParamQuantity, 1}, {kParamCutterUsed, 0}}},
    {"batch marker over the whole batch, family 205 uses the cutter",
     {{kParamAdvancedDlg, 205}},
     {{kParamSensorType, 7}},
     20,
     310,
     20,
     {{kParamSensorType, 5}, {kParamCutter, 0}, {kParamCutterUsed, 1}}},
    {"batch separator not over the whole batch",
     {},
     {{kParamSensorType, 3}},
     20,
     311,
     5,
     {{kParamSensorType, 0}, {kParamCutter, 0}, {kParamCutterUsed, 0}}},
    {"separator switch on family 490",
     {{kParamPrinterType, 490}},
     {},
     6,
     385,
     6,
     {{kParamSwitch8, 1}, {kParamCutter, 1}, {kParamCutterUsed, 1}}},
    {"family 209: the chosen switch alone is on",
     {{kParamAdvancedDlg, 209}},
     {{kParamSlashedZero, 1}, {kParamSwitch7, 1}},
     3,
     383,
     1,
     {{kParamSwitch6, 1}, {kParamSlashedZero, 0}, {kParamSwitch7, 0}, {kParamCutter, 1}}},
    {"family 209 cutter: ribbon saver 2",
     {{kParamAdvancedDlg, 209}},
     {},
     3,
     306,
     2,
     {{kParamRibbonSaver, 2}, {kParamCutter, 2}}},
    {"family 241: both batch switches cleared, the chosen one set",
     {{kParamAdvancedDlg, 241}},
     {{kParamSwitch1, 1}, {kParamSwitch2, 1}},
     3,
     371,
     1,
     {{kParamSwitch1, 0}, {kParamSwitch2, 1}, {kParamCutter, 0}}},
    {"family 203 reports the interval as print mode",
     {{kParamAdvancedDlg, 203}},
     {},
     9,
     306,
     3,
     {{kParamPrintMode, 3}, {kParamCutter, 3}}},
    {"printer type 1100 clears switches 4 and 5, extend label sets 4",
     {{kParamPrinterType, 1100}},
     {{kParamSwitch5, 1}},
     2,
     373,
     0,
     {{kParamSwitch4, 1}, {kParamSwitch5, 0}, {kParamCutter, 0}}},
    {"cut always", {}, {{kParamSwitch8, 1}}, 4, 374, 0, {{kParamSwitch5, 1}, {kParamSwitch8, 0}}},
    {"an unknown option cuts nothing", {}, {}, 4, 999, 3, {{kParamCutter, 0}, {kParamQuantity, 4}}},
    // The smallest quantity divided by a cut interval of -1 does not trap.
    {"quantity INT_MIN by -1",
     {{kParamCutMultiply, 1}},
     {},
     INT_MIN,
     306,
     -1,
     {{kParamCutter, -1}}},
};

TEST(SetCutAndBatch, OptionsSetTheirParameters) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.what);
    CommandJob job;
    for (const auto& [id, value] : c.constants) job.Constant(id, value);
    for (const auto& [id, value] : c.before) SetJobValue(job.state(), id, value);
    Bytes record = CommandRecord(6098, 10, {{6, c.option}, {8, c.value}});
    PutLong(record, 8, c.quantity);
    EXPECT_EQ(job.Result(record), 1);
    for (const auto& [id, value] : c.expect)
      EXPECT_EQ(GetJobValue(job.state(), id), value) << ParameterName(id);
  }
}

// The memory reset of a 12-byte payload clears the printer once a page went out.
TEST(SetCutAndBatch, ResetFlagClearsThePrinterAfterAPrintedPage) {
  struct Case {
    const char* what;
    int payload;
    int flag;
    int page_num;
    bool clears;
  };
  const Case cases[] = {
      {"flag set after a page", 12, 1, 2, true},
      {"flag set before any page", 12, 1, 0, false},
      {"flag 0", 12, 0, 2, false},
      {"10 bytes carry no flag", 10, 1, 2, false},
      {"11 bytes cannot hold the flag", 11, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandJob job({{"Escapes", "ClearPrinter", "<CLEAR {Reason}>"}});
    job.state()->job_flags |= kJobInDocument;
    job.state()->page_num = c.page_num;
    job.state()->page_state = 6;
    Bytes record = CommandRecord(6098, c.payload, {{6, 306}, {8, 1}});
    PutLong(record, 8, 5);
    if (c.payload >= 12) PutWord(record, 16, c.flag);
    if (c.payload == 11) record[16] = 1;
    EXPECT_EQ(job.Result(record), 1);
    EXPECT_EQ(job.Output().find("<CLEAR 3>") != std::string::npos, c.clears) << job.Output();
    EXPECT_EQ(job.state()->page_state, c.clears ? 1 : 6);
  }
}

// ---- Export job ----

// The kept export record: the DeviceState's block and the word behind it.
Bytes KeptExportRecord(const DeviceState* state) {
  Bytes kept(state->export_job, state->export_job + sizeof state->export_job);
  kept.push_back(static_cast<std::uint8_t>(state->export_job_extra & 0xFF));
  kept.push_back(static_cast<std::uint8_t>((state->export_job_extra >> 8) & 0xFF));
  return kept;
}
void CopyRange(Bytes& to, std::size_t to_at, const Bytes& from, std::size_t from_at,
               std::size_t n) {
  std::memcpy(to.data() + to_at, from.data() + from_at, n);
}

TEST(StoreExportJob, ThreeFormsFillTheKeptRecord) {
  CommandJob job;
  EXPECT_FALSE(tmpl::IsExportMode(job.state()));

  // A full record is kept whole, its length word too.
  Bytes full = PatternRecord(6120, 170, 1);
  PutWord(full, 6 + 2, 4);  // form variant export
  PutText(full, 6 + 154, "FORMX");
  full[6 + 159] = 0;
  EXPECT_EQ(job.Result(full), 1);
  Bytes expected = PayloadOf(full);
  EXPECT_EQ(KeptExportRecord(job.state()), expected);
  EXPECT_TRUE(tmpl::IsExportKind(job.state(), tmpl::kExportFormVariant));
  char name[tmpl::kExportNameBytes + 1] = {};
  EXPECT_EQ(tmpl::CopyExportName(job.state(), tmpl::kExportFormName, name), 5);
  EXPECT_STREQ(name, "FORMX");

  // First form (90..121): kind and names 1-5; its 84 and 86 become variants b and c; names
  // 8-10 are emptied; the length word, variant a and names 6 and 7 stay.
  Bytes first = PatternRecord(6120, 100, 101);
  PutWord(first, 6 + 2, 2);
  EXPECT_EQ(job.Result(first), 1);
  const Bytes p1 = PayloadOf(first);
  CopyRange(expected, 2, p1, 2, 82);
  CopyRange(expected, 86, p1, 84, 4);
  std::fill(expected.begin() + 122, expected.end(), 0);
  EXPECT_EQ(KeptExportRecord(job.state()), expected);
  EXPECT_TRUE(tmpl::IsExportKind(job.state(), tmpl::kExportSap));
  EXPECT_EQ(tmpl::CopyExportName(job.state(), tmpl::kExportFormName, name), 0);

  // Second form (122..169): kind, names 1-7 and variants a-c.
  Bytes second = PatternRecord(6120, 130, 201);
  PutWord(second, 6 + 2, 0);
  EXPECT_EQ(job.Result(second), 1);
  CopyRange(expected, 2, PayloadOf(second), 2, 120);
  EXPECT_EQ(KeptExportRecord(job.state()), expected);
  EXPECT_TRUE(tmpl::IsExportKind(job.state(), tmpl::kExportGeneral));

  // A length word beyond the record: the form the record holds.
  Bytes cut = PatternRecord(6120, 100, 51);
  PutWord(cut, 6, 170);
  EXPECT_EQ(job.Result(cut), 1);
  EXPECT_EQ(WordAt(KeptExportRecord(job.state()), 0), 170) << "the full form's length stays";
  EXPECT_EQ(KeptExportRecord(job.state())[88], PayloadOf(cut)[86]);
}

// ---- Identification ----

TEST(QueryIdentification, ModelBuildAndVersion) {
  CommandJob job({{"ConstParams", "AdvancedDlg", "209"}});
  SetJobValue(job.state(), kParamVersion, 4635);
  // A model name that fills its field without a terminator is cut to 31 characters.
  std::memset(job.state()->definition->model_name, 'M', kModelNameSize);
  Bytes record = CommandRecord(6123, 80);
  std::fill(record.begin() + 8, record.end(), 0xEE);
  EXPECT_EQ(job.Result(record), 1);
  const Bytes p = PayloadOf(record);
  EXPECT_EQ(TextAt(p, 2, 32), std::string(31, 'M'));
  EXPECT_EQ(p[33], 0);
  EXPECT_EQ(WordAt(p, 66), 209);
  EXPECT_EQ(WordAt(p, 68), std::atoi(GetInstallDefine(107)));
  EXPECT_EQ(WordAt(p, 70), 4635);
  EXPECT_EQ(WordAt(p, 72), 0);
  EXPECT_EQ(WordAt(p, 74), 0);
  EXPECT_EQ(p[76], 0xEE) << "nothing written past the answer";
}

// ---- Overlay switches ----

TEST(OverlaySwitches, OneUntilTheApplicationSendsThem) {
  CommandJob job;
  EXPECT_EQ(OverlayStartSwitch(job.state()), 1);
  EXPECT_EQ(OverlayEndSwitch(job.state()), 1);
  Bytes record = CommandRecord(6124, 16, {{2, 0}, {4, -3}, {8, 0x1234}, {12, 0x5678}});
  const Bytes sent = record;
  EXPECT_EQ(job.Result(record), 1);
  EXPECT_EQ(OverlayStartSwitch(job.state()), 0);
  EXPECT_EQ(OverlayEndSwitch(job.state()), -3);
  const std::int32_t* kept = job.state()->definition->overlay_switches;
  EXPECT_EQ(kept[2], 0);
  EXPECT_EQ(kept[3], 0);
  EXPECT_TRUE(std::equal(record.begin() + 6, record.end(), sent.begin() + 6));
}

// ---- RFID tag types ----

const std::vector<test::IniKey> kRfidTagKeys = {
    {"RFID1", "ID", "5"},
    {"RFID1", "Flags", "3"},
    {"RFID1", "BlockFlags", "64"},
    {"RFID1", "Blocks", "12"},
    {"RFID1", "Name", "Inlay"},
    {"RFID1", "SetupFlags", "6"},
    {"RFID1", "BlockLockStop4", "77"},
};

TEST(QueryRfidTagType, ShortAndFullRows) {
  CommandJob job(kRfidTagKeys);
  // The row as the keys above describe it, in the application's layout.
  Bytes row(166, 0);
  PutWord(row, 4, 5);
  PutWord(row, 6, 3);
  PutWord(row, 8, 64);
  PutWord(row, 10, 12);
  PutText(row, 18, "Inlay");
  PutWord(row, 52, 1);  // MaxRetryNumber default
  PutLong(row, 54, 6);
  PutLong(row, 58, 1);   // SetupFlagsDefaultValues default
  PutWord(row, 62, -1);  // MaxTagsToStop default
  PutWord(row, 64, 2);
  PutWord(row, 164, 77);

  // Short: 58 bytes; block flags without their six low bits become 8.
  Bytes small = CommandRecord(6125, 60, {{2, 0}, {58, 0x4242}});
  EXPECT_EQ(job.Result(small), 1);
  Bytes expected(row.begin(), row.begin() + 58);
  PutWord(expected, 0, 60);
  PutWord(expected, 2, 0);
  PutWord(expected, 8, 8);
  expected.push_back(0x42);
  expected.push_back(0x42);
  EXPECT_EQ(PayloadOf(small), expected);

  // Full: 166 bytes as the definition holds them.
  Bytes large = CommandRecord(6125, 170, {{2, 0}});
  EXPECT_EQ(job.Result(large), 1);
  expected = row;
  PutWord(expected, 0, 170);
  expected.resize(170, 0);
  EXPECT_EQ(PayloadOf(large), expected);

  // Outside 0..24: only offset 4 is cleared.
  for (int index : {-1, 25}) {
    Bytes outside = CommandRecord(6125, 58, {{2, index}, {4, 9}, {6, 9}});
    EXPECT_EQ(job.Result(outside), 1);
    EXPECT_EQ(WordAt(outside, 6 + 4), 0) << index;
    EXPECT_EQ(WordAt(outside, 6 + 6), 9) << index;
  }
}

// ---- RFID data blocks ----

// The slot a block went to.
const RfidDataSlot& Slot(const CommandJob& job, bool single, int index) {
  const PrinterDefinition* d = job.state()->definition;
  return single ? d->rfid_single[index] : d->rfid_data[index];
}
Bytes SlotBytes(const RfidDataSlot& slot) {
  return slot.data ? Bytes(slot.data, slot.data + slot.size) : Bytes();
}

// A current-form block: header 153, kind and index, n data bytes and one byte behind them.
Bytes CurrentBlock(std::uint32_t kind, int index, int n) {
  Bytes record = PatternRecord(6126, 153 + n, 3);
  PutWord(record, 6, 153);
  PutWord(record, 6 + 6, index);
  PutWord(record, 6 + 8, n);
  PutLong(record, 6 + 20, static_cast<std::int32_t>(kind));
  return record;
}

TEST(StoreRfidDataBlock, SlotsByKindBitAndIndex) {
  CommandJob job;
  // Kind bit 4: single slot 2, header and data (153 + n bytes).
  Bytes by_kind = CurrentBlock(4, 7, 5);
  EXPECT_EQ(job.Result(by_kind), 1);
  EXPECT_EQ(SlotBytes(Slot(job, true, 2)), PayloadOf(by_kind));
  EXPECT_EQ(Slot(job, false, 7).data, nullptr);

  // Kind 3 is no single bit: indexed slot 7.
  Bytes by_index = CurrentBlock(3, 7, 2);
  EXPECT_EQ(job.Result(by_index), 1);
  EXPECT_EQ(SlotBytes(Slot(job, false, 7)), PayloadOf(by_index));

  // The same slot again: the new block replaces the old one.
  Bytes again = CurrentBlock(3, 7, 9);
  EXPECT_EQ(job.Result(again), 1);
  EXPECT_EQ(SlotBytes(Slot(job, false, 7)), PayloadOf(again));

  // The old form (header 21, data at 20) is kept widened: header 153, kind 0, data at 152.
  Bytes old = PatternRecord(6126, 21 + 3, 9);
  PutWord(old, 6, 21);
  PutWord(old, 6 + 6, 129);
  PutWord(old, 6 + 8, 3);
  EXPECT_EQ(job.Result(old), 1);
  const Bytes sent = PayloadOf(old);
  Bytes widened(153 + 3, 0);
  CopyRange(widened, 0, sent, 0, 20);
  PutWord(widened, 0, 153);
  CopyRange(widened, 152, sent, 20, 4);
  EXPECT_EQ(SlotBytes(Slot(job, false, 129)), widened);
}

TEST(StoreRfidDataBlock, LengthsOutsideTheRecordAreRefused) {
  struct Case {
    const char* what;
    Bytes record;
    int result;
  };
  Bytes beyond = CurrentBlock(0, 1, 4);
  PutWord(beyond, 6 + 8, 5);  // one data byte more than the record holds
  Bytes negative = CurrentBlock(0, 1, 4);
  PutWord(negative, 6 + 8, -2);
  Bytes old_beyond = CommandRecord(6126, 21, {{0, 21}, {6, 1}, {8, 1}});
  Bytes index_130 = CurrentBlock(0, 130, 1);
  Bytes index_negative = CurrentBlock(0, -1, 1);
  const Case cases[] = {
      {"data length beyond the record", beyond, 0},        {"negative data length", negative, 0},
      {"old form: data beyond the record", old_beyond, 0}, {"no indexed slot 130", index_130, 1},
      {"no indexed slot -1", index_negative, 1},
  };
  for (const Case& c : cases) {
    CommandJob job;
    Bytes record = c.record;
    EXPECT_EQ(job.Result(record), c.result) << c.what;
    for (int i = 0; i < kRfidIndexedSlots; ++i)
      EXPECT_EQ(Slot(job, false, i).data, nullptr) << c.what << " " << i;
  }
}

TEST(StoreRfidDataBlock, NoMemoryLeavesTheSlotEmpty) {
  CommandJob job;
  Bytes first = CurrentBlock(8, 0, 2);
  EXPECT_EQ(job.Result(first), 1);
  ASSERT_NE(Slot(job, true, 3).data, nullptr);
  Bytes second = CurrentBlock(8, 0, 4);
  PlatformFailAllocation(1);
  const int result = job.Result(second);
  PlatformFailAllocation(0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Slot(job, true, 3).data, nullptr);
  EXPECT_EQ(Slot(job, true, 3).size, 0u);
}

// ---- Label-application block ----

TEST(GetLabelAppInfoBlock, ExportDescriptionInTheApplicationsLayout) {
  CommandJob job({{"Export", "Capabilities", "101"},
                  {"Export", "Name1", "Alpha"},
                  {"Export", "Flags1", "3"},
                  {"Export", "Name2", "Beta"},
                  {"Export", "Flags2", "5"},
                  {"TavoInfo", "ExportNameLenght", "12"}});
  Bytes record = CommandRecord(6134, 650);
  std::fill(record.begin() + 8, record.end(), 0xEE);
  EXPECT_EQ(job.Result(record), 1);
  Bytes expected(650, 0);
  PutWord(expected, 0, 650);
  PutWord(expected, 2, 1);  // capability flags read from the right: 1, 0, 1
  PutWord(expected, 6, 1);
  PutWord(expected, 66, 2);
  PutText(expected, 68, "Alpha");
  PutText(expected, 68 + 64, "Beta");
  PutWord(expected, 580, 12);  // over the flags of names 1 and 2
  std::fill(expected.begin() + 644, expected.end(), 0xEE);
  EXPECT_EQ(PayloadOf(record), expected);
}

// ---- EPC field table ----

TEST(ReplaceDefinitionBlob, TableRunsBeyondThePayloadWithinTheRecord) {
  CommandJob job;
  const RfidDataSlot& table = job.state()->definition->epc_field_table;
  // 323 payload bytes and 20 more behind them in the record.
  Bytes record = PatternRecord(6140, 343, 5);
  PutWord(record, 6, 323);
  PutWord(record, 6 + 64, 20);
  EXPECT_EQ(job.Result(record), 1);
  EXPECT_EQ(Bytes(table.data, table.data + table.size), PayloadOf(record));

  struct Case {
    const char* what;
    int count;
  };
  for (const Case& c : {Case{"one byte beyond the record", 21}, Case{"negative count", -1}}) {
    Bytes bad = PatternRecord(6140, 343, 9);
    PutWord(bad, 6, 323);
    PutWord(bad, 6 + 64, c.count);
    EXPECT_EQ(job.Result(bad), 0) << c.what;
    EXPECT_EQ(Bytes(table.data, table.data + table.size), PayloadOf(record)) << c.what;
  }

  // A new table replaces the old.
  Bytes shorter = PatternRecord(6140, 323, 11);
  PutWord(shorter, 6 + 64, 0);
  EXPECT_EQ(job.Result(shorter), 1);
  EXPECT_EQ(Bytes(table.data, table.data + table.size), PayloadOf(shorter));
}

// ---- RFID field types ----

TEST(FindRfidFieldType, ByRunningNumber) {
  CommandJob job({{"RFIDFIELDTYPE1", "FieldTypeID", "7"},
                  {"RFIDFIELDTYPE1", "FieldName", "EPC"},
                  {"RFIDFIELDTYPE2", "FieldTypeID", "9"},
                  {"RFIDFIELDTYPE2", "BlocksCount", "4"},
                  {"RFIDFIELDTYPE2", "FieldName", "User"}});
  Bytes record = CommandRecord(6141, 314, {{4, 1}, {100, 0x3333}});
  EXPECT_EQ(job.Result(record), 1);
  Bytes expected(314, 0);
  PutWord(expected, 0, 314);
  PutWord(expected, 2, 1);
  PutWord(expected, 4, 1);
  PutWord(expected, 6, 4);
  PutLong(expected, 10, 9);
  PutText(expected, 14, "User");
  EXPECT_EQ(PayloadOf(record), expected);

  Bytes missing = CommandRecord(6141, 314, {{4, 2}, {100, 0x3333}});
  EXPECT_EQ(job.Result(missing), 0);
  EXPECT_EQ(WordAt(missing, 6 + 100), 0) << "the answer is cleared";

  CommandJob bare;
  Bytes none = CommandRecord(6141, 314, {{4, 0}});
  EXPECT_EQ(bare.Result(none), 0);
}

// ---- Web page and port address ----

constexpr char kMonitor[] = "Network Port Monitor";

// Serves the job's printer port from the network monitor with the given IPAddress value.
void MakeNetworkPort(const CommandJob& job, const std::u16string& address, DWORD type = REG_SZ) {
  PRINTER_INFO_2W* info = nullptr;
  DWORD needed = 0;
  GetPrinterW(job.printer(), 2, nullptr, 0, &needed);
  Bytes buffer(needed);
  ASSERT_TRUE(GetPrinterW(job.printer(), 2, buffer.data(), needed, &needed));
  info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  std::u16string port = info->pPortName;
  ASSERT_EQ(platform::AddPort(platform::WideToUtf8(port.c_str()), kMonitor, kMonitor),
            ERROR_SUCCESS);
  std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
  path += u"Network Port Monitor\\Ports\\" + port;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(key, u"IPAddress", 0, type, reinterpret_cast<const BYTE*>(address.c_str()),
                     static_cast<DWORD>((address.size() + 1) * sizeof(char16_t))),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(GetPortIpAddress, FromThePortsMonitorKey) {
  CommandJob job;
  char buffer[32];
  std::uint32_t length = sizeof buffer;
  EXPECT_FALSE(GetPortIpAddress(job.state(), buffer, &length)) << "a local port";

  MakeNetworkPort(job, u"10.1.2.3");
  length = sizeof buffer;
  ASSERT_TRUE(GetPortIpAddress(job.state(), buffer, &length));
  EXPECT_STREQ(buffer, "10.1.2.3");
  EXPECT_EQ(length, 9u);

  // A short buffer takes what fits, terminated.
  length = 5;
  ASSERT_TRUE(GetPortIpAddress(job.state(), buffer, &length));
  EXPECT_STREQ(buffer, "10.1");
  EXPECT_EQ(length, 5u);
}

TEST(GetPortIpAddress, ValueThatIsNoText) {
  CommandJob job;
  MakeNetworkPort(job, u"10.1.2.3", REG_BINARY);
  char buffer[32];
  std::uint32_t length = sizeof buffer;
  EXPECT_FALSE(GetPortIpAddress(job.state(), buffer, &length));
}

TEST(GetWebPageUrl, AddressFromPrefixPortAndSuffix) {
  const std::string long_prefix(199, 'p');
  struct Case {
    const char* what;
    const char* browser;
    bool network_port;
    const char* prefix;
    const char* suffix;
    int flag;
    std::string address;
    std::u16string ip = u"10.1.2.3";
  };
  const Case cases[] = {
      {"no web browser", "0", true, "", "/", 0, ""},
      {"a printer without a network port", "1", false, "", "/", 0, ""},
      {"prefix, address, suffix", "2", true, "admin@", "/index.html", 2,
       "http://admin@10.1.2.3/index.html"},
      {"parts cut to 254 characters", "1", true, long_prefix.c_str(), "/status.html", 1,
       ("http://" + long_prefix + "10.1.2.3/status.html").substr(0, 254)},
      {"a long host name: the address cut to 254 characters and terminated", "1", true,
       long_prefix.c_str(), "/status.html", 1,
       ("http://" + long_prefix + std::string(90, 'h') + "/status.html").substr(0, 254),
       std::u16string(90, u'h')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandJob job({{"ConstParams", "WebBrowser", c.browser},
                    {"ConstParams", "WebBrowserPreffix", c.prefix},
                    {"ConstParams", "WebBrowserSuffix", c.suffix}});
    if (c.network_port) MakeNetworkPort(job, c.ip);
    Bytes record = CommandRecord(6142, 517);
    std::fill(record.begin() + 8, record.end(), 0xEE);
    EXPECT_EQ(job.Result(record), 1);
    Bytes expected(517, 0);
    PutWord(expected, 0, 517);
    PutWord(expected, 2, 1);
    PutWord(expected, 4, c.flag);
    PutText(expected, 6, c.address);
    EXPECT_EQ(PayloadOf(record), expected);
  }
}

}  // namespace
}  // namespace pella::driver
