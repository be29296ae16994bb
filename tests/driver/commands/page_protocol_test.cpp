// The label application's page protocol: the wanted lists of each page state, pages stored in
// the printer and sent whole, form passes, the element descriptor and the variable commands,
// each driven through PASSTHROUGH records as the application sends them.
#include "driver/commands/page_protocol.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/elements/date_time_fields.h"
#include "driver/elements/text_elements.h"
#include "tests/driver/commands/command_job.h"

namespace pella::driver {
namespace {

using test::CommandJob;
using test::CommandRecord;
using test::IniKey;
using test::PutWord;
using test::WordAt;

// An application job inside its document, as DrvStartDoc leaves it.
struct PageJob : CommandJob {
  explicit PageJob(const std::vector<IniKey>& changes = {}) : CommandJob(changes) {
    state()->job_flags |= kJobInDocument;
  }
};

// Templates that name themselves, so that the stream shows each step.
std::vector<IniKey> MarkedTemplates(std::vector<IniKey> more = {}) {
  std::vector<IniKey> keys = {
      {"Escapes", "StartPage", "<SP>"},
      {"Escapes", "EndPage", "<EP>"},
      {"Escapes", "StartDoc", "<SD>"},
      {"Escapes", "BeforeGraphic", "<BG>"},
      {"Escapes", "AfterGraphic", "<AG>"},
      {"Escapes", "OverlayStart", "<OS>"},
      {"Escapes", "OverlayEnd", "<OE>"},
      {"Escapes", "OverlayRecall", "<OR>"},
      {"Escapes", "RecallStart", "<RS{PassCount}>"},
      {"Escapes", "RecallEnd", "<RE>"},
      {"Escapes", "RecallVariable", "<RV{ID}={VarDefault(ID)}>"},
      {"Escapes", "Variable", "<V{ID}:{Data}:{CountStart}>"},
      {"Escapes", "HorzLine", "<L{x},{y},{width}>"},
      {"Escapes", "VertLine", "<L{x},{y},{width}>"},
      {"ConstParams", "LnEnabled", "1"},
      {"ConstParams", "LnMaxWidth", "9999"},
      {"ConstParams", "LnMaxHeight", "9999"},
      {"ConstParams", "LnMaxThick", "9999"},
  };
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A printer that stores pages: Download 3, a memory-card slot for overlays.
std::vector<IniKey> StoringPrinter(std::vector<IniKey> more = {}) {
  more.push_back({"ConstParams", "Download", "3"});
  more.push_back({"MemoryCards", "MCSlot1", "Overlays,64,16,0"});
  return MarkedTemplates(more);
}

// 6094 without payload: one step; the answer is the number of entries of the new state.
int Step(CommandJob& job) {
  std::vector<std::uint8_t> record = CommandRecord(6094, 0);
  return job.Result(record);
}

// 6094 with room for `room` bytes: the entries of the current state as (kind, mode).
std::vector<std::pair<int, int>> Wanted(CommandJob& job, int room = 27, int* result = nullptr) {
  std::vector<std::uint8_t> record = CommandRecord(6094, room);
  const int answer = job.Result(record);
  if (result) *result = answer;
  std::vector<std::pair<int, int>> entries;
  for (int i = 0; i < answer && 3 * i + 3 <= room; ++i)
    entries.emplace_back(WordAt(record, 6 + 3 * i), record[6 + 3 * i + 2]);
  return entries;
}

// A 6095 record of `length` bytes for an element of a kind over a rectangle.
std::vector<std::uint8_t> Descriptor(int kind, int left, int top, int right, int bottom,
                                     int element = 1, int variable = 0, int length = 56) {
  return CommandRecord(
      6095, length,
      {{4, element}, {6, variable}, {8, left}, {10, top}, {12, right}, {14, bottom}, {16, kind}});
}

// A long-form variable record (363 bytes): id, kind, name, default value and prompt.
std::vector<std::uint8_t> VariableRecord(int id, int kind, const std::string& name,
                                         const std::string& value, int length = 363) {
  std::vector<std::uint8_t> record = CommandRecord(6121, length, {{2, 10}, {4, kind}});
  PutWord(record, 6 + 9, id);
  std::memcpy(record.data() + 6 + 11, name.data(), std::min<std::size_t>(name.size(), 32));
  std::memcpy(record.data() + 6 + 43, value.data(), std::min<std::size_t>(value.size(), 32));
  return record;
}

std::vector<std::uint8_t> SlotText(int id, int slot, const std::string& text, int claimed = -1) {
  std::vector<std::uint8_t> record = CommandRecord(
      6144, 12 + static_cast<int>(text.size()),
      {{6, id}, {8, slot}, {10, claimed < 0 ? static_cast<int>(text.size()) : claimed}});
  std::memcpy(record.data() + 6 + 12, text.data(), text.size());
  return record;
}

using Entries = std::vector<std::pair<int, int>>;

TEST(PageProtocol, WantedListsByPageState) {
  struct Case {
    const char* what;
    int download;  // 3: the page is stored in the printer, 6: never
    bool form;
    int page_state;
    Entries entries;
  };
  const Entries plain_elements = {{302, 3}, {304, 3}, {305, 3}, {314, 3}, {301, 3},
                                  {308, 3}, {306, 3}, {315, 3}, {313, 3}};
  const Case cases[] = {
      {"stored, memory reset", 3, false, 2, {{300, 2}}},
      {"stored, graphics into the stored page", 3, false, 5, {{303, 2}, {307, 2}}},
      {"stored, graphics of this label", 3, false, 6, {{303, 1}, {307, 1}}},
      {"stored, stored elements",
       3,
       false,
       7,
       {{302, 2}, {304, 2}, {305, 2}, {314, 2}, {301, 2}, {308, 2}, {313, 2}}},
      {"stored, this label's elements",
       3,
       false,
       8,
       {{302, 1}, {304, 1}, {305, 1}, {314, 1}, {301, 1}, {308, 1}, {306, 3}, {315, 3}, {313, 1}}},
      {"stored, page start", 3, false, 1, {}},
      {"plain, graphics", 6, false, 5, {{303, 3}, {307, 3}}},
      {"plain, elements", 6, false, 7, plain_elements},
      {"plain, no memory-check state", 6, false, 6, {}},
      {"plain, page end state", 6, false, 8, {}},
      {"form, variables announced", 6, true, 9, {{310, 1}, {317, 1}, {318, 1}, {316, 1}}},
      {"form, variables stored", 3, true, 10, {{310, 1}, {317, 1}, {318, 1}, {316, 1}}},
      {"form, elements", 6, true, 11, {{304, 1}, {301, 1}}},
      {"form, a page state", 3, true, 7, {}},
  };
  for (const Case& c : cases) {
    CommandJob job({{"ConstParams", "Download", c.download == 3 ? "3" : "6"}});
    if (c.form) job.state()->form_job[kFormJobFlagsOffset] = 1;
    job.state()->page_state = c.page_state;
    int result = 0;
    EXPECT_EQ(Wanted(job, 27, &result), c.entries) << c.what;
    EXPECT_EQ(result, static_cast<int>(c.entries.size())) << c.what;
  }
}

TEST(PageProtocol, VariableKindsFollowTheMaskBits) {
  CommandJob job({{"ConstParams", "SendVariables", "21"}});  // bits 0, 2, 4
  job.state()->page_state = kAppPageAnnounceVariables;
  EXPECT_EQ(Wanted(job), (Entries{{310, 1}, {318, 1}, {321, 1}}));
  job.state()->page_state = kAppPageStoreVariables;
  EXPECT_EQ(Wanted(job), (Entries{{310, 1}, {318, 1}, {321, 1}}));
}

// The entries go only where the caller's record has room; the count is the whole list's.
TEST(PageProtocol, WantedEntriesStayInsideTheRecord) {
  CommandJob job({{"ConstParams", "Download", "6"}});
  job.state()->page_state = kAppPageStoredElements;
  std::vector<std::uint8_t> record = CommandRecord(6094, 27);
  EXPECT_EQ(job.Result(record), 9);
  EXPECT_EQ(WordAt(record, 6 + 24), 313);
  EXPECT_EQ(record[6 + 26], 3);

  std::vector<std::uint8_t> short_record = CommandRecord(6094, 7);  // two entries and a byte
  short_record.push_back(0xAB);                                     // beyond the record
  PutWord(short_record, 0, 13);
  EXPECT_EQ(job.Send(short_record), 13u);
  EXPECT_EQ(WordAt(short_record, 4), 9);
  EXPECT_EQ(WordAt(short_record, 6 + 3), 304);
  EXPECT_EQ(short_record[6 + 6], 0) << "a third entry's kind does not fit";
  EXPECT_EQ(short_record[13], 0xAB);
}

TEST(PageProtocol, StoredPageStoresItsElementsOnceAndRecallsThemOnEveryLabel) {
  PageJob job(StoringPrinter());
  job.Setting(kParamMCSlotType1, 16);  // the job keeps an overlay in slot 1
  DeviceState* state = job.state();

  // Page 1: the stored page is begun and its elements go into the printer's copy.
  EXPECT_EQ(Step(job), 2);  // state 5: graphics into the stored page
  EXPECT_EQ(state->page_state, kAppPageGraphics);
  EXPECT_EQ(job.Output(), "<SD><BG><OS>");
  EXPECT_EQ(Step(job), 7);  // state 7: stored elements
  std::vector<std::uint8_t> line = Descriptor(kKindLine, 10, 20, 110, 22);
  EXPECT_EQ(job.Result(line), 0) << "a line is drawn by the descriptor itself";
  EXPECT_EQ(Step(job), 2);  // state 6: this label's graphics
  EXPECT_EQ(job.Output(), "<SD><BG><OS><AG><L10,20,100><OE>");
  EXPECT_EQ(Step(job), 9);  // state 8: this label's elements
  EXPECT_EQ(Step(job), 0);  // page end: back to state 1
  EXPECT_EQ(state->page_state, kAppPageStart);
  const std::string first = job.Output();
  EXPECT_EQ(first, "<SD><BG><OS><AG><L10,20,100><OE><SP><OR><EP>");

  // Page 2: the copy in the printer is recalled, nothing is stored again.
  EXPECT_EQ(Step(job), 2);
  EXPECT_EQ(state->page_state, kAppPageMemoryCheck);
  EXPECT_EQ(Step(job), 9);
  EXPECT_EQ(Step(job), 0);
  EXPECT_EQ(job.Output().substr(first.size()), "<BG><SP><OR><EP>");
}

// The overlay switches the application sends with 6124 decide whether the stored page's
// overlay is opened and (on the 980) closed.
TEST(PageProtocol, OverlaySwitchesTheApplicationSentGovernTheStoredPage) {
  struct Case {
    const char* what;
    int start, end;
    const char* printer_type;
    const char* output;
  };
  const Case cases[] = {
      {"start switch off", 0, 1, "0", "<SD><BG><AG><L10,20,100><OE>"},
      {"end switch off on the 980", 1, 0, "980", "<SD><BG><OS><AG><L10,20,100>"},
      {"both on", 1, 1, "980", "<SD><BG><OS><AG><L10,20,100><OE>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageJob job(StoringPrinter({{"ConstParams", "PrinterType", c.printer_type}}));
    job.Setting(kParamMCSlotType1, 16);
    std::vector<std::uint8_t> switches = CommandRecord(6124, 16, {{2, c.start}, {4, c.end}});
    ASSERT_EQ(job.Result(switches), 1);
    Step(job);
    Step(job);
    std::vector<std::uint8_t> line = Descriptor(kKindLine, 10, 20, 110, 22);
    job.Result(line);
    Step(job);
    EXPECT_EQ(job.Output(), c.output);
  }
}

// A stored page of text alone is stored and recalled as one with shapes.
TEST(PageProtocol, StoredPageOfTextAloneIsStoredAndRecalled) {
  PageJob job(StoringPrinter({{"Escapes", "Text", "<T{Data}>"}}));
  job.Setting(kParamMCSlotType1, 16);
  Step(job);
  Step(job);
  ASSERT_EQ(job.state()->page_state, kAppPageStoredElements);
  EXPECT_GT(AddTextElement(job.state(), 10, 10, 50, 20, 1, 1, 1, 0, 0, "FIXED", 5, 0, 0, 100, 1),
            0);
  Step(job);
  Step(job);
  Step(job);
  EXPECT_EQ(job.Output(), "<SD><BG><OS><AG><TFIXED><OE><SP><OR><EP>");
}

TEST(PageProtocol, PlainPageGoesFromGraphicsToElementsToItsEnd) {
  PageJob job(MarkedTemplates({{"ConstParams", "Download", "6"}}));
  EXPECT_EQ(Step(job), 2);
  EXPECT_EQ(job.state()->page_state, kAppPageGraphics);
  EXPECT_EQ(Step(job), 9);
  EXPECT_EQ(job.state()->page_state, kAppPageStoredElements);
  std::vector<std::uint8_t> line = Descriptor(kKindLine, 5, 5, 7, 50);
  EXPECT_EQ(job.Result(line), 0);
  EXPECT_EQ(Step(job), 0);
  EXPECT_EQ(job.state()->page_state, kAppPageStart);
  EXPECT_EQ(job.Output(), "<SD><SP><BG><AG><L5,5,2><EP>");
}

TEST(PageProtocol, FormWithTwoPassesRecallsTheVariablesOnEachPass) {
  PageJob job(MarkedTemplates({{"ConstParams", "PassesRequired", "2"}}));
  DeviceState* state = job.state();
  state->form_job[kFormJobFlagsOffset] = 1;
  EXPECT_EQ(Step(job), 4);
  EXPECT_EQ(state->page_state, kAppFormAnnounceVariables);
  std::vector<std::uint8_t> announce = CommandRecord(6121, 0);
  EXPECT_EQ(job.Result(announce), 1);
  EXPECT_EQ(Step(job), 4);
  EXPECT_EQ(state->page_state, kAppFormVariables);
  std::vector<std::uint8_t> variable = VariableRecord(7, 310, "NAME", "ALPHA");
  EXPECT_EQ(job.Result(variable), 1);
  EXPECT_EQ(Step(job), 2);
  EXPECT_EQ(state->page_state, kAppFormElements);
  EXPECT_EQ(Step(job), 4) << "the second pass goes back to the variables";
  EXPECT_EQ(state->page_state, kAppFormVariables);
  EXPECT_EQ(Step(job), 2);
  EXPECT_EQ(Step(job), 0);
  EXPECT_EQ(state->page_state, kAppPageStart);
  EXPECT_EQ(job.Output(), "<RS0><RV0=ALPHA><RE><RS1><RV0=ALPHA><RE>");
}

TEST(PageProtocol, VariablesAreAnnouncedStoredAndRefusedPastTheAnnouncedCount) {
  PageJob job(
      MarkedTemplates({{"ConstParams", "SendVariables", "1"}, {"ConstParams", "Download", "6"}}));
  DeviceState* state = job.state();
  EXPECT_EQ(Step(job), 1);
  EXPECT_EQ(state->page_state, kAppPageAnnounceVariables);
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> announce = CommandRecord(6121, 0);
    EXPECT_EQ(job.Result(announce), 1);
  }
  std::vector<std::uint8_t> early = SlotText(1, 1, "X");
  EXPECT_EQ(job.Result(early), 1) << "a slot text before the table is taken without effect";
  Step(job);
  ASSERT_EQ(state->page_state, kAppPageStoreVariables);
  for (int id = 1; id <= 3; ++id) {
    std::vector<std::uint8_t> record = VariableRecord(id, 316, "V" + std::to_string(id), "10");
    EXPECT_EQ(job.Result(record), 1) << id;
  }
  std::vector<std::uint8_t> fourth = VariableRecord(4, 316, "V4", "10");
  EXPECT_EQ(job.Result(fourth), 0);
  std::vector<std::uint8_t> too_short = CommandRecord(6121, 234);
  EXPECT_EQ(job.Result(too_short), 0);

  struct SlotCase {
    const char* what;
    std::vector<std::uint8_t> record;
    int result;
  };
  SlotCase slots[] = {
      {"slot 1 of variable 2", SlotText(2, 1, "-25"), 1},
      {"slot 5", SlotText(2, 5, "X"), 0},
      {"slot -1", SlotText(2, -1, "X"), 0},
      {"no such variable", SlotText(9, 1, "X"), 0},
      {"a length beyond the record", SlotText(3, 1, "12", 40), 0},
  };
  for (SlotCase& c : slots) EXPECT_EQ(job.Result(c.record), c.result) << c.what;

  // The definitions go out with the page start (by row); variable 2 counts from its new value.
  Step(job);
  EXPECT_NE(job.Output().find("<V0::10><V1::-25><V2::10>"), std::string::npos) << job.Output();
}

// A record whose text fields fill their whole size: each is read only up to its own end.
TEST(PageProtocol, VariableTextFieldsAreTerminatedWhenStored) {
  PageJob job(
      MarkedTemplates({{"ConstParams", "SendVariables", "1"}, {"ConstParams", "Download", "6"}}));
  Step(job);
  std::vector<std::uint8_t> announce = CommandRecord(6121, 0);
  job.Result(announce);
  Step(job);
  std::vector<std::uint8_t> record = VariableRecord(1, 310, "", "");
  std::memset(record.data() + 6 + 11, 'N', 32);   // name
  std::memset(record.data() + 6 + 43, '7', 32);   // default
  std::memset(record.data() + 6 + 75, 'P', 32);   // prompt
  std::memset(record.data() + 6 + 107, 'Q', 32);  // prefix
  EXPECT_EQ(job.Result(record), 1);
  EXPECT_EQ(VariableSlotTextAt(job.state(), 0, 1), std::string(31, '7'));
  EXPECT_EQ(VariableSlotTextAt(job.state(), 0, 2), std::string(31, 'Q'));
  Step(job);
  EXPECT_NE(job.Output().find("<V0:" + std::string(31, 'P') + ":"), std::string::npos)
      << job.Output();
}

TEST(PageProtocol, ShortFormVariableTakesItsNameAsData) {
  CommandJob job({{"ConstParams", "SendVariables", "1"}});
  Step(job);
  std::vector<std::uint8_t> announce = CommandRecord(6121, 0);
  job.Result(announce);
  Step(job);
  std::vector<std::uint8_t> record = VariableRecord(1, 318, "CUSTOMER", "", 235);
  EXPECT_EQ(job.Result(record), 1);
  EXPECT_EQ(VariableRowText(job.state()->variables.block, kVariableData.offset, kVariableData.size),
            "CUSTOMER");
}

TEST(PageProtocol, DescriptorSequenceAndReply) {
  CommandJob job;
  DeviceState* state = job.state();
  state->page_state = kAppPageStoredElements;
  const int sequence_of[][2] = {{1, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 3}};
  const int expected[] = {0, 1, 0, 0, 1, 0};
  for (int i = 0; i < 6; ++i) {
    std::vector<std::uint8_t> record =
        Descriptor(302, 1, 2, 30, 40, sequence_of[i][0], sequence_of[i][1]);
    EXPECT_EQ(job.Result(record), 1) << i;
    EXPECT_EQ(state->element_descriptor.sequence, expected[i]) << i;
    EXPECT_EQ(WordAt(record, 6 + 28), 1);
    EXPECT_EQ(WordAt(record, 6 + 34), 40);
  }
  EXPECT_EQ(state->element_descriptor.previous_element_id, 1);
  EXPECT_EQ(state->element_descriptor.variable_id, 3);
}

TEST(PageProtocol, DescriptorRefusals) {
  CommandJob job;
  DeviceState* state = job.state();
  state->page_state = kAppPageStoredElements;
  std::vector<std::uint8_t> good = Descriptor(302, 1, 2, 30, 40, 5);
  EXPECT_EQ(job.Result(good), 1);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
  };
  Case cases[] = {
      {"top below bottom", Descriptor(302, 1, 50, 30, 40, 6)},
      {"left right of right", Descriptor(302, 31, 2, 30, 40, 6)},
      {"a 35-byte payload misses the bottom of the reply", Descriptor(302, 1, 2, 30, 40, 6, 0, 35)},
  };
  for (Case& c : cases) {
    EXPECT_EQ(job.Result(c.record), 0) << c.what;
    EXPECT_EQ(state->element_descriptor.element_id, 5) << c.what << ": the previous stays";
  }
  // Graphics are described outside the drawing states only.
  std::vector<std::uint8_t> graphic = Descriptor(303, 1, 2, 30, 40);
  EXPECT_EQ(job.Result(graphic), 0);
  state->page_state = kAppPageGraphics;
  EXPECT_EQ(job.Result(graphic), 1);
  std::vector<std::uint8_t> text = Descriptor(302, 1, 2, 30, 40);
  EXPECT_EQ(job.Result(text), 0);
}

// Every field of the descriptor holds its own value; a record of each length takes the fields
// its length reaches, and the fields beyond it read as 0 (on both sides of every boundary).
TEST(PageProtocol, DescriptorFieldsByLength) {
  struct Case {
    int length;
    bool taken;
    bool dates;          // 36..41, from 42 bytes on
    std::int32_t rfid;   // the RFID field type at 52..55
    bool color;          // colour and side, from 110 bytes on
    bool rfid_place;     // RFID format, start and length at 46..51
  };
  const Case cases[] = {
      {35, false, false, 0, false, false},  {36, true, false, 0, false, false},
      {40, true, false, 0, false, false},   {41, true, false, 0, false, false},
      {42, true, true, 0, false, false},    {43, true, true, 0, false, false},
      {55, true, true, 0, false, true},     {56, true, true, 0x50004, false, true},
      {109, true, true, 0x50004, false, true}, {110, true, true, 0x50004, true, true},
  };
  for (const Case& c : cases) {
    CommandJob job;
    DeviceState* state = job.state();
    state->page_state = kAppPageStoredElements;
    std::vector<std::uint8_t> record = CommandRecord(6095, c.length);
    const std::pair<int, int> fields[] = {
        {2, 7},  {4, 21}, {6, 22}, {8, 3},  {10, 4},  {12, 30}, {14, 40}, {16, 302},
        {18, 2}, {24, 5}, {26, 6}, {36, 11}, {38, 12}, {40, 13}, {42, 14}, {44, 15},
        {46, 16}, {48, 17}, {50, 18}, {52, 4}, {54, 5}};
    for (const auto& [at, value] : fields)
      if (at + 2 <= c.length) PutWord(record, 6 + at, value);
    const std::vector<std::uint8_t> sent = record;
    EXPECT_EQ(job.Result(record), c.taken ? 1 : 0) << c.length;
    const ElementDescriptor& d = state->element_descriptor;
    if (!c.taken) {
      EXPECT_EQ(d.element_id, -1) << c.length << ": nothing taken";
      EXPECT_TRUE(std::equal(record.begin() + 6, record.end(), sent.begin() + 6)) << c.length;
      continue;
    }
    EXPECT_EQ(d.download_flag, 7) << c.length;
    EXPECT_EQ(d.element_id, 21) << c.length;
    EXPECT_EQ(d.variable_id, 22) << c.length;
    EXPECT_EQ(d.rect.left, 3) << c.length;
    EXPECT_EQ(d.rect.top, 4) << c.length;
    EXPECT_EQ(d.rect.right, 30) << c.length;
    EXPECT_EQ(d.rect.bottom, 40) << c.length;
    EXPECT_EQ(d.text_kind, 2) << c.length;
    EXPECT_EQ(d.counter_step, 5) << c.length;
    EXPECT_EQ(d.counter_count, 6) << c.length;
    // The reply: the rectangle again at 28..35.
    EXPECT_EQ(WordAt(record, 6 + 28), 3) << c.length;
    EXPECT_EQ(WordAt(record, 6 + 30), 4) << c.length;
    EXPECT_EQ(WordAt(record, 6 + 32), 30) << c.length;
    EXPECT_EQ(WordAt(record, 6 + 34), 40) << c.length;
    const int dates[3] = {c.dates ? 11 : 0, c.dates ? 12 : 0, c.dates ? 13 : 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.date_offsets[i], dates[i]) << c.length;
    EXPECT_EQ(d.color, c.color ? 14 : 0) << c.length;
    EXPECT_EQ(d.side, c.color ? 15 : 0) << c.length;
    EXPECT_EQ(d.rfid_format, c.rfid_place ? 16 : 0) << c.length;
    EXPECT_EQ(d.rfid_start, c.rfid_place ? 17 : -1) << c.length << ": no length gives -1";
    EXPECT_EQ(d.rfid_length, c.rfid_place ? 18 : -1) << c.length;
    EXPECT_EQ(d.rfid_field_type, c.rfid) << c.length;
  }
}

TEST(PageProtocol, LastFieldOffsetFollowsTheFarthestField) {
  CommandJob job({{"ConstParams", "TopDown", "0"}});
  DeviceState* state = job.state();
  SetJobValue(state, kParamPageHeight, 600);
  ASSERT_EQ(GetJobValue(state, kParamPageHeight), 600);
  state->last_field_offset = 600;
  for (int bottom : {100, 300}) {
    std::vector<std::uint8_t> record = Descriptor(302, 0, 0, 10, bottom);
    job.Result(record);
  }
  EXPECT_EQ(state->last_field_offset, 300);
}

TEST(PageProtocol, CaptureStartsOnlyWhenNoneIsRunning) {
  PageJob job({{"ConstParams", "AdvancedDlg", "502"}, {"ConstParams", "Download", "6"}});
  DeviceState* state = job.state();
  Step(job);
  EXPECT_EQ(state->capture.active, 1);
  const std::int32_t held = state->capture.length;
  ASSERT_GT(held, 0) << "the page start is captured";
  while (state->page_state != kAppPageStart) Step(job);
  Step(job);  // the next page: the running capture keeps what it holds
  EXPECT_GT(state->capture.length, held);
}

// Once the output has failed the machine stands still and answers nothing.
TEST(PageProtocol, NothingAfterAFailedWrite) {
  CommandJob job;
  job.state()->job_flags |= kJobOutputFailed;
  std::vector<std::uint8_t> record = CommandRecord(6094, 0);
  EXPECT_EQ(job.Result(record), -1);
  EXPECT_EQ(job.state()->page_state, kAppPageStart);
  CommandPayload none;
  EXPECT_EQ(QueryWantedElements(job.state(), none), 0);
}

}  // namespace
}  // namespace pella::driver
