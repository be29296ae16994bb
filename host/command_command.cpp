// pellahost command: sends one driver-command record to the graphics driver as the label
// application does (PASSTHROUGH of a job whose device mode the application prepared) and prints
// the answer record, as hex and, for the records it knows, field by field.
//
//   command CODE [--payload HEX] [--length N] (--model MODEL [--port PORT] | --printer NAME)
//           [--driver PATH]
//
// Without --length the payload is the HEX bytes as given, its own length word included. With
// --length N it is N bytes whose first word is N, the HEX bytes (if any) following that word.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/definitions/record_fields.h"
#include "driver/commands/driver_commands.h"
#include "host/enabled_device.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "host/job_file.h"

namespace pella::host {
namespace {

constexpr const char* kUsage =
    "usage: pellahost command CODE [--payload HEX] [--length N] (--model MODEL [--port PORT] |\n"
    "                          --printer NAME) [--driver PATH]";
constexpr std::size_t kRecordHeader = 6;
constexpr std::size_t kMaxRecord = 0xFFFF;  // the record's 16-bit size word

struct Options {
  std::int32_t code = 0;
  bool has_code = false;
  std::string payload_hex;
  std::int64_t length = -1;  // -1: the payload is the hex bytes as given
  std::string model;
  std::string port;
  std::string printer;
  std::string driver = PELLA_DRIVER_PATH;
};

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* problem) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string length_text;
    std::string* value = arg == "--payload"   ? &options->payload_hex
                         : arg == "--length"  ? &length_text
                         : arg == "--model"   ? &options->model
                         : arg == "--port"    ? &options->port
                         : arg == "--printer" ? &options->printer
                         : arg == "--driver"  ? &options->driver
                                              : nullptr;
    if (value) {
      if (i + 1 >= args.size()) {
        *problem = arg + " needs a value";
        return false;
      }
      *value = args[++i];
      if (value == &length_text &&
          !ParseWholeNumber(length_text, 2, kMaxRecord - kRecordHeader, &options->length)) {
        *problem =
            "--length must be a number from 2 to " + std::to_string(kMaxRecord - kRecordHeader);
        return false;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
      *problem = "unknown option " + arg;
      return false;
    } else if (options->has_code) {
      *problem = "one command code only: '" + arg + "' is a second";
      return false;
    } else {
      std::int64_t code = 0;
      if (!ParseWholeNumber(arg, -32768, 32767, &code)) {
        *problem = "the command code must be a number from -32768 to 32767: '" + arg + "'";
        return false;
      }
      options->code = static_cast<std::int32_t>(code);
      options->has_code = true;
    }
  }
  if (!options->model.empty() && !options->printer.empty()) {
    *problem = "--model and --printer name the printer twice: give one";
    return false;
  }
  return options->has_code && (!options->model.empty() || !options->printer.empty());
}

// The record's payload from the options; false with the reason.
bool BuildPayload(const Options& options, std::vector<std::uint8_t>* payload,
                  std::string* problem) {
  std::vector<std::uint8_t> bytes;
  if (!ParseHex(options.payload_hex, &bytes)) {
    *problem = "--payload must be pairs of hexadecimal digits";
    return false;
  }
  if (options.length < 0) {
    *payload = std::move(bytes);
  } else {
    if (bytes.size() + 2 > static_cast<std::size_t>(options.length)) {
      *problem = "--payload does not fit in --length " + std::to_string(options.length);
      return false;
    }
    payload->assign(static_cast<std::size_t>(options.length), 0);
    StoreU16(payload->data(), static_cast<std::uint32_t>(options.length));
    std::copy(bytes.begin(), bytes.end(), payload->begin() + 2);
  }
  if (payload->size() > kMaxRecord - kRecordHeader) {
    *problem = "the payload is longer than a record holds";
    return false;
  }
  return true;
}

// ---- Fields of the answer records the host knows ----

enum class FieldType { kI16, kI32, kText };
struct AnswerField {
  std::int16_t offset;  // in the payload
  FieldType type;
  std::int16_t size;  // text: bytes of the field
  const char* name;
};
constexpr FieldType kI16 = FieldType::kI16;
constexpr FieldType kI32 = FieldType::kI32;
constexpr FieldType kText = FieldType::kText;

constexpr AnswerField kIncrementCaps[] = {{2, kI16, 0, "IncEnabled"},
                                          {4, kI16, 0, "IncMaxStep"},
                                          {6, kI16, 0, "IncMaxCount"},
                                          {8, kI16, 0, "IncMaxElements"},
                                          {10, kI16, 0, "IncMaxLength"}};
constexpr AnswerField kCutterCaps[] = {
    {2, kI16, 0, "CutEnabled"}, {4, kI16, 0, "Cutter"}, {6, kI16, 0, "CutMultiply"}};
constexpr AnswerField kDrawMode[] = {{2, kI16, 0, "DrawMode"}, {4, kI16, 0, "SendEmptyElements"}};
constexpr AnswerField kFontCaps[] = {{2, kI16, 0, "FntEnabled"}, {4, kI16, 0, "FntHWInc"}};
constexpr AnswerField kFontByName[] = {
    {2, kI16, 0, "FontIndex"}, {20, kI16, 0, "Format"},      {22, kI16, 0, "XYIndependent"},
    {24, kI16, 0, "HWInc"},    {26, kI16, 0, "VectorFont"},  {62, kI16, 0, "MinPitch"},
    {64, kI16, 0, "MaxPitch"}, {66, kI16, 0, "PitchExpands"}};
constexpr AnswerField kBarcodeCaps[] = {
    {2, kI16, 0, "BarEnabled"}, {4, kI16, 0, "BarHWInc"}, {6, kI16, 0, "BarMaxCount"}};
constexpr AnswerField kBarcodeCapabilities[] = {
    {2, kI16, 0, "BarcodeId"}, {4, kI16, 0, "Field5"}, {6, kI16, 0, "Field6"}};
constexpr AnswerField kBoxCaps[] = {
    {2, kI16, 0, "BoxEnabled"},       {4, kI16, 0, "BoxMinWidth"},
    {6, kI16, 0, "BoxMaxWidth"},      {8, kI16, 0, "BoxMinHeight"},
    {10, kI16, 0, "BoxMaxHeight"},    {12, kI16, 0, "BoxMaxThickX"},
    {14, kI16, 0, "BoxMaxThickY"},    {16, kI32, 0, "LineStyleFlags"},
    {20, kI16, 0, "TransparentFill"}, {22, kI16, 0, "BoxSameThickness"},
    {24, kI16, 0, "BoxMinRounded"},   {26, kI16, 0, "BoxMaxRounded"},
    {28, kI32, 0, "FillStyleFlags"}};
constexpr AnswerField kLineCaps[] = {
    {2, kI16, 0, "LnEnabled"},       {4, kI16, 0, "LnMinWidth"},      {6, kI16, 0, "LnMaxWidth"},
    {8, kI16, 0, "LnMinHeight"},     {10, kI16, 0, "LnMaxHeight"},    {12, kI16, 0, "LnMaxThick"},
    {14, kI32, 0, "LineStyleFlags"}, {18, kI16, 0, "TransparentFill"}};
constexpr AnswerField kInverseCaps[] = {{2, kI16, 0, "InvEnabled"},
                                        {4, kI16, 0, "InvMinWidth"},
                                        {6, kI16, 0, "InvMaxWidth"},
                                        {8, kI16, 0, "InvMinHeight"},
                                        {10, kI16, 0, "InvMaxHeight"}};
constexpr AnswerField kGraphicCaps[] = {{2, kI16, 0, "GrEnabled"}, {4, kI16, 0, "GrMaxCount"}};
constexpr AnswerField kClockCaps[] = {
    {2, kI16, 0, "ClkEnabled"}, {4, kI16, 0, "TimePictures"}, {6, kI16, 0, "DatePictures"}};
constexpr AnswerField kEllipseCaps[] = {
    {2, kI16, 0, "EllEnabled"},      {4, kI16, 0, "EllMinWidth"},
    {6, kI16, 0, "EllMaxWidth"},     {8, kI16, 0, "EllMinHeight"},
    {10, kI16, 0, "EllMaxHeight"},   {12, kI16, 0, "EllMaxThick"},
    {14, kI32, 0, "LineStyleFlags"}, {18, kI16, 0, "TransparentFill"},
    {20, kI32, 0, "FillStyleFlags"}};
constexpr AnswerField kMemoryCardCaps[] = {
    {2, kI16, 0, "MCFontEnabled"}, {4, kI16, 0, "MCGraphEnabled"}, {6, kI16, 0, "MCFontDel"},
    {8, kI16, 0, "MCGraphDel"},    {10, kI16, 0, "MCCharLower"},   {12, kI16, 0, "MCCharUpper"},
    {14, kI16, 0, "MCMaxFonts"},   {16, kI16, 0, "MCMaxGraphs"},   {18, kI16, 0, "MCHasStatus"},
    {20, kI16, 0, "UsableCards"},  {24, kI16, 0, "FirstCardSlot"}};
constexpr AnswerField kMemoryCardExpansions[] = {{2, kI16, 0, "MCGraphEnabled"},
                                                 {4, kI16, 0, "MCMaxExpansions"},
                                                 {56, kI16, 0, "Rotations"},
                                                 {58, kI16, 0, "MCHMirror"},
                                                 {60, kI16, 0, "MCVMirror"}};
constexpr AnswerField kCopyCaps[] = {{2, kI32, 0, "MaxCopies"},
                                     {8, kI16, 0, "ExpEnabled"},
                                     {10, kI16, 0, "ColorsSide1"},
                                     {12, kI16, 0, "ColorsSide2"},
                                     {14, kI16, 0, "RecallModes"}};
constexpr AnswerField kSetting[] = {{2, kI16, 0, "Setting"},     {4, kI16, 0, "Kind"},
                                    {10, kI16, 0, "TextLength"}, {12, kI32, 0, "Value"},
                                    {16, kI16, 0, "Distance"},   {18, kText, 16, "Unit"},
                                    {42, kText, 0, "Text"}};
constexpr AnswerField kPrinterLanguage[] = {{2, kI16, 0, "BiDir"},
                                            {4, kText, 8, "Language"},
                                            {12, kText, 8, "Family"},
                                            {20, kI16, 0, "Generation"},
                                            {24, kI16, 0, "SupportSynchPrint"}};

// Rows of a list answer: `count` rows (the command's result) of `size` bytes from offset 0.
struct ListRows {
  std::int16_t size;  // 0: not a list
  std::span<const AnswerField> fields;
};
constexpr AnswerField kFormatRow[] = {{2, kText, 16, "format"}, {18, kI16, 0, "id"}};
constexpr AnswerField kPictureRow[] = {{0, kText, 16, "picture"}};
constexpr AnswerField kCutterRow[] = {
    {2, kText, 16, "option"}, {20, kI16, 0, "id"}, {22, kI16, 0, "value"}};

struct KnownRecord {
  std::int16_t code;
  const char* name;
  std::span<const AnswerField> fields;
  ListRows rows;
};
const KnownRecord kKnownRecords[] = {
    {2, "QueryIncrementCaps", kIncrementCaps, {}},
    {3, "QueryCutterCaps", kCutterCaps, {}},
    {4, "QueryDrawMode", kDrawMode, {}},
    {5, "ListDefinitionRecords", {}, {52, kFormatRow}},
    {6, "QueryFontCaps", kFontCaps, {}},
    {7, "QueryFontByName", kFontByName, {}},
    {8, "QueryBarcodeCaps", kBarcodeCaps, {}},
    {9, "QueryBarcodeCapabilities", kBarcodeCapabilities, {}},
    {10, "QueryBoxCaps", kBoxCaps, {}},
    {11, "QueryLineCaps", kLineCaps, {}},
    {12, "QueryInverseCaps", kInverseCaps, {}},
    {13, "QueryGraphicCaps", kGraphicCaps, {}},
    {14, "QueryClockCaps", kClockCaps, {}},
    {15, "ListTimePictures", {}, {16, kPictureRow}},
    {16, "ListDatePictures", {}, {16, kPictureRow}},
    {17, "QueryEllipseCaps", kEllipseCaps, {}},
    {6099, "QueryMemoryCardCaps", kMemoryCardCaps, {}},
    {6112, "QueryMemoryCardExpansions", kMemoryCardExpansions, {}},
    {6117, "QueryCopyCaps", kCopyCaps, {}},
    {6127, "DescribeSetting", kSetting, {}},
    {6132, "ListCutterOptions", {}, {26, kCutterRow}},
    {6133, "QueryPrinterLanguage", kPrinterLanguage, {}},
};

// One field, when the payload holds it: "NAME VALUE" (a text up to its terminator, quoted).
void PrintField(const std::vector<std::uint8_t>& payload, std::size_t base,
                const AnswerField& field) {
  const std::size_t at = base + static_cast<std::size_t>(field.offset);
  const std::size_t width = field.type == kI16   ? 2
                            : field.type == kI32 ? 4
                            : field.size         ? field.size
                                                 : payload.size() - std::min(at, payload.size());
  if (at > payload.size() || width > payload.size() - at || width == 0) return;
  if (field.type == kI16) {
    std::printf("%s %d\n", field.name, LoadI16(payload.data() + at));
  } else if (field.type == kI32) {
    std::printf("%s %d\n", field.name, LoadI32(payload.data() + at));
  } else {
    std::string text;
    for (std::size_t i = 0; i < width && payload[at + i]; ++i)
      text += static_cast<char>(payload[at + i]);
    std::printf("%s \"%s\"\n", field.name, text.c_str());
  }
}

// The ratio rows of a barcode-capabilities answer: "ratio NARROW:WIDE WIDTH ...".
void PrintRatioRows(const std::vector<std::uint8_t>& payload) {
  constexpr std::size_t kRowsAt = 12, kRowBytes = 14, kWidths = 12;
  if (payload.size() < kRowsAt) return;
  const std::int32_t count = LoadI16(payload.data() + 10);
  std::printf("RatioRows %d\n", count);
  for (std::int32_t r = 0; r < count && r < 10; ++r) {
    const std::size_t at = kRowsAt + kRowBytes * static_cast<std::size_t>(r);
    if (at + kRowBytes > payload.size()) break;
    std::printf("ratio %u:%u", payload[at], payload[at + 1]);
    for (std::size_t k = 0; k < kWidths && payload[at + 2 + k]; ++k)
      std::printf(" %u", payload[at + 2 + k]);
    std::printf("\n");
  }
}

void PrintAnswer(std::int32_t code, std::int32_t result, const std::vector<std::uint8_t>& payload) {
  if (result < 0) return;  // refused, or nothing found: the payload holds no answer
  for (const KnownRecord& known : kKnownRecords) {
    if (known.code != code) continue;
    for (const AnswerField& field : known.fields) PrintField(payload, 0, field);
    if (code == 9 && result == 1) PrintRatioRows(payload);
    if (known.rows.size > 0)
      for (std::int32_t i = 0; i < result; ++i) {
        const std::size_t base = static_cast<std::size_t>(i) * known.rows.size;
        if (base >= payload.size()) break;
        for (const AnswerField& field : known.rows.fields) PrintField(payload, base, field);
      }
    return;
  }
}

const char* RecordName(std::int32_t code) {
  for (const KnownRecord& known : kKnownRecords)
    if (known.code == code) return known.name;
  return nullptr;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args) {
  Options options;
  std::string problem;
  std::vector<std::uint8_t> payload;
  if (!ParseOptions(args, &options, &problem) ||
      (problem.empty() && !BuildPayload(options, &payload, &problem)))
    return ReportUsage(problem, kUsage);
  if (!CheckModelKnown(options.model)) return 1;
  const driver::CommandEntry* entry = driver::FindCommand(options.code);
  if (!entry) {
    std::fprintf(stderr, "pellahost: the driver has no command %d\n", options.code);
    return 1;
  }

  EnabledDevice device;
  std::string error;
  if (!device.Enable(options.model, options.port, options.printer, options.driver, &error, true)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::uint8_t> answer;
  const RecordSend sent = SendCommandRecord(&device.host(), options.code, payload, &answer);
  if (sent == RecordSend::kNoEscapes) {
    std::fprintf(stderr, "pellahost: the driver takes no escapes\n");
    return 1;
  }
  if (sent == RecordSend::kRefused) {
    std::fprintf(stderr, "pellahost: the driver refused the record\n");
    return 1;
  }
  const std::int32_t result = LoadI16(answer.data() + 4);
  const char* name = RecordName(options.code);
  std::printf("command %d%s%s result %d\n", options.code, name ? " " : "", name ? name : "",
              result);
  std::printf("record ");
  for (std::uint8_t byte : answer) std::printf("%02x", byte);
  std::printf("\n");
  PrintAnswer(options.code, result,
              std::vector<std::uint8_t>(answer.begin() + kRecordHeader, answer.end()));
  // A payload below the command's minimum is refused without effect, whatever its result word
  // says; a result of -1 is the driver's refusal.
  std::vector<std::uint8_t> record(kRecordHeader + payload.size(), 0);
  StoreU16(record.data(), static_cast<std::uint32_t>(record.size()));
  std::copy(payload.begin(), payload.end(), record.begin() + kRecordHeader);
  if (entry->min_length > 0 &&
      !driver::PayloadOfRecord(record.data(), static_cast<std::int32_t>(record.size()))
           .Has(entry->min_length)) {
    std::fprintf(stderr,
                 "pellahost: the driver refused the record: command %d needs a payload of %d "
                 "bytes or more, its length word included\n",
                 options.code, entry->min_length);
    return 1;
  }
  if (result == -1) {
    std::fprintf(stderr, "pellahost: the driver refused the record (result -1)\n");
    return 1;
  }
  return 0;
}

}  // namespace pella::host
