// The RFID and EPC template functions: data slots and the EPC field table filled as the label
// application's commands leave them (and as it may send them broken), and the EPC bit readers.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/templates/rfid_records.h"
#include "driver/templates/template_interpreter.h"
#include "tests/driver/templates/template_test_support.h"
#include "win/standin.h"

namespace pella::tmpl::test {
namespace {

// Puts a block of these bytes into a slot of the definition (as the data-block command does).
void FillSlot(RfidDataSlot* slot, const std::vector<std::uint8_t>& bytes) {
  FreeRfidDataSlot(slot);
  auto* block = static_cast<std::uint8_t*>(GlobalAlloc(GPTR, bytes.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, bytes.data(), bytes.size());
  *slot = {block, block, static_cast<std::uint32_t>(bytes.size())};
}

// A stored data block: header 153, the lock flag, the data at 152 and a NUL behind it.
std::vector<std::uint8_t> DataBlock(std::string_view data, std::int16_t locked = 0) {
  std::vector<std::uint8_t> block(153 + data.size(), 0);
  StoreU16(block.data(), 153);
  StoreU16(block.data() + 8, static_cast<std::uint16_t>(data.size()));
  StoreU16(block.data() + 12, static_cast<std::uint16_t>(locked));
  std::memcpy(block.data() + 152, data.data(), data.size());
  return block;
}

// An EPC field table: row form, EPC type, then (type, data) rows whose data follow the rows; the
// end offset after the last data. Rows of four words unless `short_rows`.
std::vector<std::uint8_t> EpcTable(std::int16_t epc_type,
                                   const std::vector<std::pair<int, std::string>>& fields,
                                   bool short_rows = false) {
  const int row_bytes = short_rows ? 6 : 8;
  const int end_at = 8 + 7 * row_bytes;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(end_at + 2), 0);
  StoreU16(table.data(), 1);
  StoreU16(table.data() + 2, short_rows ? 1 : 2);
  StoreU16(table.data() + 4, static_cast<std::uint16_t>(epc_type));
  StoreU16(table.data() + 6, static_cast<std::uint16_t>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::uint8_t* row = table.data() + 8 + i * row_bytes;
    StoreU16(row, static_cast<std::uint16_t>(fields[i].first));
    StoreU16(row + 2, static_cast<std::uint16_t>(fields[i].second.size()));
    StoreU16(row + 4, static_cast<std::uint16_t>(table.size()));
    table.insert(table.end(), fields[i].second.begin(), fields[i].second.end());
  }
  StoreU16(table.data() + end_at, static_cast<std::uint16_t>(table.size()));
  return table;
}

// A definition with two RFID field types: id 1 of 6 blocks of 2 bytes, id 4 of 32 blocks.
const pella::test::TextDefinitionFile& RfidDefinition() {
  static const pella::test::TextDefinitionFile file(pella::test::TextDefinition({
      {"RFIDFIELDTYPE1", "FieldTypeID", "1"},
      {"RFIDFIELDTYPE1", "BlocksCount", "6"},
      {"RFIDFIELDTYPE1", "BlockSize", "2"},
      {"RFIDFIELDTYPE2", "FieldTypeID", "4"},
      {"RFIDFIELDTYPE2", "BlocksCount", "32"},
      {"RFIDFIELDTYPE2", "BlockSize", "2"},
  }));
  return file;
}

class RfidFunctionsTest : public TemplateTest {
 protected:
  void SetUp() override {
    state_.reset(pella::test::MakeTestDeviceState(RfidDefinition().Load()));
    ASSERT_NE(state_, nullptr);
  }
  PrinterDefinition* definition() { return state()->definition; }
  // The single slot of a kind bit 1 ... 128.
  RfidDataSlot* Single(int kind) {
    int i = 0;
    while ((1 << i) != kind) ++i;
    return &definition()->rfid_single[i];
  }
  void SetTable(const std::vector<std::uint8_t>& table) {
    FillSlot(&definition()->epc_field_table, table);
  }
  void SetReadBlock(std::uint16_t fields, const std::vector<std::int16_t>& formats) {
    StoreU16(state()->rfid_read + 10, fields);
    for (std::size_t k = 0; k < formats.size(); ++k)
      StoreU16(state()->rfid_read + 12 + 2 * k, static_cast<std::uint16_t>(formats[k]));
  }
};

TEST_F(RfidFunctionsTest, DataSlotsByFieldBit) {
  FillSlot(Single(1), DataBlock("EPC1", 1));
  FillSlot(Single(2), DataBlock(""));
  FillSlot(Single(8), DataBlock("USER", 3));
  FillSlot(&definition()->rfid_data[1], DataBlock("IX", 1));
  ExpectCases({
      {"{RfField(1)}|{RfFldLen(1)}|{RfFldLock(1)}", "EPC1|4|1", kTemplateOk},
      {"{RfField(2)}|{RfFldLen(2)}|{RfFldLock(2)}", "|0|0", kTemplateOk, "present but empty"},
      {"{RfField(4)}|{RfFldLen(4)}|{RfFldLock(4)}", "|-1|0", kTemplateOk, "empty slot"},
      {"{RfField(3)}|{RfFldLen(3)}|{RfFldLen(256)}", "|-1|-1", kTemplateOk, "no such bit"},
      // Slots 1 and 8 locked, and the indexed slot 1.
      {"{SatoRfidLockMask()}", "10101", kTemplateOk},
      // Written in the order 1, 4, 16, 8, 2: a comma after a present field with one behind it.
      {"{SatoRfidComma(1)}{SatoRfidComma(8)}{SatoRfidComma(2)}{SatoRfidComma(4)}", ",,",
       kTemplateOk},
      // Field types of the definition: 6 x 2, 32 x 2; none with id 9.
      {"{RfFldSize(1)} {RfFldSize(4)} {RfFldSize(9)}", "12 64 0", kTemplateOk},
  });
}

TEST_F(RfidFunctionsTest, SatoCommaAndLockMaskOfSingleFields) {
  FillSlot(Single(1), DataBlock("A", 1));
  ExpectExpansion("[{SatoRfidComma(1)}]", "[]", kTemplateOk);
  FillSlot(Single(2), DataBlock("B"));
  ExpectExpansion("[{SatoRfidComma(1)}]", "[,]", kTemplateOk);
  FillSlot(Single(8), DataBlock("C", 1));
  ExpectExpansion("{SatoRfidLockMask()}", "10100", kTemplateOk);
}

TEST_F(RfidFunctionsTest, EpcFieldTable) {
  // Without a table: the argument comes back, the data is empty, the digits stay.
  ExpectCases({
      {"{GetEpcFieldType(3)} {GetEpcFieldLen(4)} [{GEFD(0)}] {FindEpcField(2, 1)} {FFEF(5)}",
       "3 4 [] 2 5", kTemplateOk, "no table"},
      {"{CalcEpcLen(7, 5, 11)} {CalcEpcLenPrt(7, 12)}", "11 12", kTemplateOk, "no table"},
  });
  SetTable(EpcTable(14, {{1, "48"}, {2, "5"}, {3, "0614141"}, {2, "3"}}));
  ExpectCases({
      {"{GetEpcFieldType(0)} {GetEpcFieldType(3)} {GetEpcFieldType(4)} {GetEpcFieldType(-1)}",
       "1 2 0 0", kTemplateOk},
      {"{GetEpcFieldLen(2)} {GetEpcFieldLen(7)}", "7 0", kTemplateOk},
      {"[{GetEpcFieldData(0)}][{GEFD(2)}][{GEFD(3)}][{GEFD(4)}][{GEFD(-1)}]",
       "[48][0614141][3][][]", kTemplateOk},
      // Numbered from 1, 0 for none.
      {"{FindEpcField(2, 1)} {FindEpcField(2, 2)} {FindEpcField(2, 3)} {FindEpcField(2, 0)}",
       "2 4 0 0", kTemplateOk},
      {"{FindFirstEpcField(3)} {FFEF(9)}", "3 0", kTemplateOk},
      {"{FindEpcField(2, \"1\")}", "", kTemplateErrorType, "the count must be a number"},
  });
  // Rows of three words read the same.
  SetTable(EpcTable(15, {{2, "6"}, {5, "xyz"}}, true));
  ExpectExpansion("{GetEpcFieldType(1)} {GetEpcFieldLen(1)} [{GEFD(1)}] {FindEpcField(5, 1)}",
                  "5 3 [xyz] 2", kTemplateOk);
}

TEST_F(RfidFunctionsTest, EpcPartLengthsByPartition) {
  SetTable(EpcTable(14, {}));  // SGTIN-96
  ExpectCases({
      {"{CalcEpcLen(7, 5, 0)} {CalcEpcLen(8, 5, 0)} {CalcEpcLen(9, 5, 0)}", "24 20 0", kTemplateOk},
      {"{CalcEpcLen(7, 5, 1)} {CalcEpcLen(8, 0, 1)}", "7 1", kTemplateOk, "decimal digits"},
      {"{CalcEpcLen(7, 0, 0)} {CalcEpcLen(7, 6, 0)} {CalcEpcLen(7, 9, 0)} {CalcEpcLen(7, -1, 0)}",
       "40 20 0 0", kTemplateOk, "partitions 0-6 only"},
      {"{CalcEpcLen(7, \"3\", 0)} {CalcEpcLen(8, \" 3\", 0)}", "30 14", kTemplateOk,
       "partition as text"},
      {"{CalcEpcLen(\"7\", 3, 0)}", "", kTemplateErrorType},
      {"{CalcEpcLen(7, 3, \"0\")}", "", kTemplateErrorType},
  });
  SetTable(EpcTable(15, {}));  // SSCC-96
  ExpectExpansion("{CalcEpcLen(9, 5, 0)} {CalcEpcLen(8, 5, 0)} {CalcEpcLen(7, 0, 0)}", "34 0 40",
                  kTemplateOk);
  SetTable(EpcTable(9, {}));  // another EPC type
  ExpectExpansion("{CalcEpcLen(7, 5, 0)}", "0", kTemplateOk);
}

TEST_F(RfidFunctionsTest, PrintedPartitionIsTheFirstPartitionFieldsData) {
  // The partition field is the second row (found as field 2); the row behind it holds another
  // number, which a field number taken as a row would read.
  SetTable(EpcTable(14, {{1, "48"}, {2, "5"}, {3, "3"}}));
  ExpectExpansion("{CalcEpcLenPrt(7, 0)} {CalcEpcLenPrt(8, 0)} {CalcEpcLenPrt(7, 1)}", "24 20 7",
                  kTemplateOk);
  SetTable(EpcTable(14, {{2, "1"}, {3, "6"}}));
  ExpectExpansion("{CalcEpcLenPrt(7, 0)}", "37", kTemplateOk);
  SetTable(EpcTable(14, {{1, "48"}}));
  ExpectExpansion("{CalcEpcLenPrt(7, 0)}", "0", kTemplateOk);
}

TEST_F(RfidFunctionsTest, EpcTypeOfTheData) {
  SetData(std::string("\x30\x74", 2));
  ExpectExpansion("{RfidEPCType(Data)}", "48", kTemplateOk);
  SetData("\xE2\x80");
  ExpectExpansion("{RfidEPCType(Data)} {RfidEPCType(\"\")} {RfidEPCType(\"\x05\")}", "192 0 5",
                  kTemplateOk);
  Set(kParamPrinterType, 5);
  SetData("\x30");
  ExpectExpansion("{RfidEPCType(Data)}", "2", kTemplateOk);
  SetData("\xE2");
  ExpectExpansion("{RfidEPCType(Data)}", "0", kTemplateOk);
}

TEST_F(RfidFunctionsTest, ReadStoreFormatOfAFieldAmongTheStoredOnes) {
  ExpectExpansion("{RfidReadStoreFieldFormat(4)}", "128", kTemplateOk);  // nothing stored
  SetReadBlock(0b0110, {11, 22, 33});
  // Bit 4 is the second stored field; bit 2 the first; 1 is below every stored field.
  ExpectExpansion("{RfidReadStoreFieldFormat(4)} {RfidReadStoreFieldFormat(2)}", "22 11",
                  kTemplateOk);
  ExpectExpansion("{RfidReadStoreFieldFormat(1)}", "6", kTemplateOk);
  // Every one of sixteen stored fields has its format word, the ninth and the last too.
  std::vector<std::int16_t> formats;
  for (std::int16_t k = 1; k <= 16; ++k) formats.push_back(static_cast<std::int16_t>(k * 10));
  SetReadBlock(0xFFFF, formats);
  ExpectExpansion("{RfidReadStoreFieldFormat(128)} {RfidReadStoreFieldFormat(256)} "
                  "{RfidReadStoreFieldFormat(32768)}",
                  "80 90 160", kTemplateOk);
  // -1 taken unsigned counts every stored field: the sixteenth.
  ExpectExpansion("{RfidReadStoreFieldFormat(-1)}", "160", kTemplateOk);
}

TEST_F(RfidFunctionsTest, BrokenRecordsReadAsMissing) {
  // A data length past the block, a negative one, and one longer than a value holds.
  std::vector<std::uint8_t> past = DataBlock("AB");
  StoreU16(past.data() + 8, 40);
  FillSlot(Single(1), past);
  std::vector<std::uint8_t> negative = DataBlock("AB", 1);
  StoreU16(negative.data() + 8, 0xFFFF);
  FillSlot(Single(4), negative);
  FillSlot(Single(2), std::vector<std::uint8_t>(100, 0));  // shorter than a header
  ExpectExpansion("{RfFldLen(1)} {RfFldLen(4)} {RfFldLock(4)} {RfFldLen(2)} [{RfField(1)}]",
                  "-1 -1 0 -1 []", kTemplateOk);
  std::vector<std::uint8_t> huge = DataBlock(std::string(5400, 'x'));
  FillSlot(Single(1), huge);
  ExpectExpansion("{RfFldLen(1)}", "-1", kTemplateOk);

  // A field count past 7 reads 7 rows (an eighth row would be the end offset); a row whose
  // data would end before it starts is empty.
  std::vector<std::uint8_t> table = EpcTable(14, {{1, "a"}, {2, "b"}, {3, "c"}});
  StoreU16(table.data() + 6, 300);
  SetTable(table);
  ExpectExpansion("{GetEpcFieldType(6)} {GetEpcFieldType(7)} [{GEFD(2)}] {FindEpcField(0, 4)}",
                  "0 0 [] 7", kTemplateOk);
  table = EpcTable(14, {{1, "a"}, {2, "b"}});
  StoreU16(table.data() + 8 + 8 + 4, 60000);  // row 1 starts far past the table
  StoreU16(table.data() + 64, 70);            // and the end is past it too
  SetTable(table);
  ExpectExpansion("[{GEFD(0)}][{GEFD(1)}]", "[][]", kTemplateOk);
  // The last field's data ends a few bytes past the table; the first field is whole.
  table = EpcTable(14, {{1, "a"}, {2, "b"}});
  StoreU16(table.data() + 64, static_cast<std::uint16_t>(table.size() + 4));
  SetTable(table);
  ExpectExpansion("[{GEFD(0)}][{GEFD(1)}]", "[a][]", kTemplateOk);
  // A field inside a large table that is longer than a value holds.
  SetTable(EpcTable(14, {{1, std::string(5400, 'x')}, {2, "b"}}));
  ExpectExpansion("[{GEFD(0)}][{GEFD(1)}]", "[][b]", kTemplateOk);
  // A table too short to hold its own header.
  SetTable({1, 0, 2, 0, 14});
  ExpectExpansion("{GetEpcFieldType(0)} [{GEFD(0)}] {FindEpcField(1, 1)}", "0 [] 0", kTemplateOk);
  ExpectExpansion("{CalcEpcLen(7, 5, 0)}", "0", kTemplateOk);  // its EPC type is cut off
}

// ---- Bit readers ----

struct BitCase {
  std::vector<std::uint8_t> source;
  std::int32_t offset, count;
  std::vector<std::uint8_t> left, right;  // CopyBits without and with right alignment
  std::int32_t read;                      // ReadBits of the same bits (count up to 8)
};

TEST(RfidBits, CopyAndReadBits) {
  const BitCase cases[] = {
      {{0xAB, 0xCD}, 0, 8, {0xAB}, {0xAB}, 0xAB},
      {{0xAB, 0xCD}, 4, 8, {0xBC}, {0xBC}, 0xBC},
      {{0xAB, 0xCD}, 4, 4, {0xB0}, {0x0B}, 0x0B},
      {{0xAB, 0xCD}, 3, 10, {0x5E, 0x40}, {0x01, 0x79}, 0x5E},
      {{0xFF}, 6, 4, {0xC0}, {0x0C}, 0x0C},  // bits past the source read as 0
      {{0xFF}, 0, 0, {0x00}, {0x00}, 0},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.count);
    for (bool right : {false, true}) {
      std::vector<std::uint8_t> out(c.left.size() + 1, 0);
      driver::CopyBits(c.source.data(), static_cast<std::int32_t>(c.source.size()), c.offset,
                       c.count, out.data(), right);
      const std::vector<std::uint8_t>& want = right ? c.right : c.left;
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), want);
      EXPECT_EQ(out.back(), 0) << "written past the bits";
    }
    EXPECT_EQ(driver::ReadBits(c.source.data(), static_cast<std::int32_t>(c.source.size()),
                               c.offset, c.count),
              c.read);
  }
}

TEST(RfidBits, EpcHeaderFilterAndPartition) {
  EXPECT_EQ(driver::ReadPrefixCode("\x30\x74"), 0x30);
  EXPECT_EQ(driver::ReadPrefixCode("\x7F"), 0x40);
  EXPECT_EQ(driver::ReadPrefixCode("\xE2"), 0xC0);
  EXPECT_EQ(driver::ReadPrefixCode(""), 0);
  std::int32_t partition = -9, filter = -9;
  // 0x74 = 011 101 00: filter 3, partition 5.
  EXPECT_TRUE(driver::ReadEpcFilterPartition(std::string_view("\x30\x74", 2), &partition, &filter));
  EXPECT_EQ(filter, 3);
  EXPECT_EQ(partition, 5);
  EXPECT_TRUE(driver::ReadEpcFilterPartition(std::string_view("\x3F\xFC", 2), &partition, &filter));
  EXPECT_EQ(filter, 7);
  EXPECT_EQ(partition, 7);
  partition = filter = -9;
  for (std::string_view other : {std::string_view("\x20\x74", 2), std::string_view("\x70\x74", 2),
                                 std::string_view("\x30", 1), std::string_view()})
    EXPECT_FALSE(driver::ReadEpcFilterPartition(other, &partition, &filter));
  EXPECT_EQ(partition, -9);
  EXPECT_EQ(filter, -9);
}

TEST(RfidBits, IntPower) {
  EXPECT_EQ(driver::IntPower(10, 0), 1);
  EXPECT_EQ(driver::IntPower(10, 3), 1000);
  EXPECT_EQ(driver::IntPower(-2, 3), -8);
  EXPECT_EQ(driver::IntPower(7, -1), 1);
  EXPECT_EQ(driver::IntPower(2, 32), 0);  // wraps at 32 bits
}

}  // namespace
}  // namespace pella::tmpl::test
