// Text elements in resident and memory-card printer fonts: placement, code-page mapping or
// date/time picture, escaping and the element parameters, then the text templates.
#include "driver/elements/text_elements.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/core/variable_table.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/date_time_fields.h"
#include "driver/elements/font_text_queue.h"
#include "driver/elements/rfid_output.h"
#include "driver/templates/template_export.h"

namespace pella::driver {
namespace {

// Element kinds of the element descriptor's text kind.
enum TextKind : std::int32_t {
  kKindText = 0,
  kKindTime = 1,
  kKindDate = 2,
  kKindRfidRead = 3,
  kKindRfidData = 4,
  kKindRfidField = 5,
};
// Flag bits of a text element.
constexpr std::int32_t kFlagTime = 0x01;
constexpr std::int32_t kFlagDate = 0x02;
constexpr std::int32_t kFlagVector = 0x04;
constexpr std::int32_t kFlagItalic = 0x08;
constexpr std::int32_t kFlagBold = 0x10;
constexpr std::int32_t kFlagRfidRead = 0x40;
constexpr std::int32_t kFlagRfidData = 0x80;
constexpr std::int32_t kFlagUnicodeCard = 0x200000;
constexpr std::int32_t kFlagPrinterExpression = 0x1000000;
constexpr std::uint32_t kAttributeRight = 0x8000;
constexpr std::uint32_t kAttributeCentre = 0x4000;
constexpr std::uint32_t kAttributeKeepCodePage = 0x400;
constexpr std::int32_t kCodePageFlag = 0x800;
constexpr std::int32_t kUnicodeFlag = 0x1000;
constexpr std::int32_t kBytesPerCharacter = 9;
constexpr std::int32_t kStoredFormFlag = 301;
constexpr std::int32_t kDownloadStoreAndUpdate = 5;

bool IsScalable(const FontRecord& font) {
  return font.vector_font == 1 || font.vector_font == 2;
}

// The Flag bits of the font and the attribute word: the word (sign-extended) moves up by eight
// bits after the code-page and Unicode marks are put into it.
std::int32_t FontFlags(const FontRecord& font, std::int32_t attributes) {
  std::int32_t flags = 0;
  if (font.vector_font) flags |= kFlagVector;
  if (font.italic) flags |= kFlagItalic;
  if (font.bold) flags |= kFlagBold;
  std::int32_t word = static_cast<std::int16_t>(attributes);
  if (font.code_page == 4 || font.code_page == 6) word |= kCodePageFlag;
  if (word & kAttributeKeepCodePage) word &= ~kCodePageFlag;
  if (font.unicode) word |= kUnicodeFlag;
  return flags | static_cast<std::int32_t>(static_cast<std::uint32_t>(word) << 8);
}

// The value of a hex digit of a command escape (0-9, A-F), -1 for any other byte.
int CommandHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Extends the export tag at the start of the work buffer with the escaping the printer applies
// to the field: "UT8" for EscapingType 4, else "ESC" and the type; for a Unicode font then the
// name of its encoding. False when the tag cannot be extended.
bool ExtendExportTag(DeviceState* state, const FontRecord& font, std::vector<unsigned char>* work,
                     std::int32_t size, std::int32_t* length) {
  const std::int32_t escaping = GetJobValue(state, kParamEscapingType);
  if (escaping == 0 && !font.unicode) return true;
  auto* buffer = reinterpret_cast<char*>(work->data());
  auto append = [&](const char* name, int number) {
    const int n = AppendLengthField(buffer, size, buffer, *length, name, number, -1);
    if (n <= 0) return false;
    *length = n;
    return true;
  };
  if (escaping == 4) {
    if (!append("UT8", -1)) return false;
  } else if (escaping != 0 && !append("ESC", escaping)) {
    return false;
  }
  if (font.unicode && escaping != 4) {
    static constexpr const char* kEncodings[] = {nullptr, "UNI1", "UT8", "UNI2", "UNIS1"};
    const std::int32_t encoding = font.unicode_encoding;
    if (encoding >= 1 && encoding <= 4 && !append(kEncodings[encoding], -1)) return false;
  }
  return true;
}

}  // namespace

bool IsPassThroughEnabled(DeviceState* state) {
  switch (GetJobValue(state, kParamAdvancedDlg)) {
    case 201:
    case 203:
    case 231:
    case 508:
      return GetJobValue(state, kParamSwitch7) != 0;
    default:
      return false;
  }
}

PassThroughMarkers GetPassThroughMarkers(DeviceState* state) {
  PassThroughMarkers markers{};
  WriteBigEndian(static_cast<std::uint32_t>(GetJobValue(state, kParamSwitch8)),
                 reinterpret_cast<unsigned char*>(markers.start), 4);
  WriteBigEndian(static_cast<std::uint32_t>(GetJobValue(state, kParamSwitch9)),
                 reinterpret_cast<unsigned char*>(markers.end), 4);
  return markers;
}

bool DecodePassThroughCommand(const PassThroughMarkers& markers, const char* text,
                              std::int32_t length, std::vector<char>* out) {
  const std::string_view start(markers.start), end(markers.end);
  if (!text || length <= 0 || start.empty() || end.empty()) return false;
  const std::string_view whole(text, static_cast<std::size_t>(length));
  if (whole.size() < start.size() + end.size() || whole.substr(0, start.size()) != start)
    return false;
  const std::size_t end_at = whole.find(end, start.size());
  if (end_at == std::string_view::npos || end_at + end.size() != whole.size()) return false;
  const std::string_view content = whole.substr(start.size(), end_at - start.size());
  out->clear();
  bool escaped = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '_' && i + 2 < content.size()) {
      const int high = CommandHexDigit(content[i + 1]);
      const int low = CommandHexDigit(content[i + 2]);
      if (high >= 0 && low >= 0) {
        out->push_back(static_cast<char>(high * 16 + low));
        escaped = true;
        i += 2;
        continue;
      }
    }
    out->push_back(content[i]);
  }
  if (!escaped && (out->empty() || out->back() != '\n')) out->push_back('\n');
  return true;
}

std::int32_t FindVariableRecord(const DeviceState* state, std::int32_t id) {
  return id < 0 ? -1 : FindFirstVariableRow(state, id);
}

bool VariableHasValue(const DeviceState* state, std::int32_t index) {
  const unsigned char* row = VariableRow(state, index);
  if (!row) return false;
  // The declared prefix or suffix, or the value the application gave the variable for this
  // label: without it the value would never reach a label whose page the printer does not keep.
  return !VariableRowText(row, kVariableRowPrefix, 32).empty() ||
         !VariableRowText(row, kVariableRowSuffix, 34).empty() ||
         !VariableSlotTextAt(state, index, 1).empty();
}

bool StartsWithExportTag(const char* text, std::int32_t length) {
  if (!text) return false;
  const std::string_view t(text, static_cast<std::size_t>(std::max(length, 0)));
  return t.substr(0, 3) == "\x1B\x1B#" || t.substr(0, 4) == "*\x1B\x1B#";
}

int QueueRecallElement(DeviceState* state, std::int32_t flag) {
  SetJobValue(state, kParamFlag, flag);
  SetJobValue(state, kParamCharNum, state->recall_counter);
  const int written = EmitCommand(state, kTemplateRecallElement);
  ++state->recall_counter;
  return written;
}

void NumberDateTimeOffsets(DeviceState* state) {
  const ElementDescriptor& element = state->element_descriptor;
  if (element.variable_id < 0 || (element.date_offsets[0] == 0 && element.date_offsets[1] == 0 &&
                                  element.date_offsets[2] == 0)) {
    SetJobValue(state, kParamDateTimeOffsetNum, -1);
    return;
  }
  std::int32_t highest = -1;
  unsigned char* own = nullptr;
  for (std::int32_t i = 0; i < VariableRowCount(state); ++i) {
    auto* row = const_cast<unsigned char*>(VariableRow(state, i));
    highest = std::max(highest, LoadI32(row + kVariableOffsetNumber));
    if (VariableRowIdOf(row) == element.variable_id) own = row;
  }
  if (!own) return;
  if (LoadI32(own + kVariableOffsetNumber) < 0)
    StoreU32(own + kVariableOffsetNumber, static_cast<std::uint32_t>(highest + 1));
  SetJobValue(state, kParamDateTimeOffsetNum, LoadI32(own + kVariableOffsetNumber));
}

bool RecallsIntoForm(DeviceState* state) {
  const char* recall = GetTemplateText(state->definition, kTemplateRecallElement);
  return IsFormMode(state) && recall && *recall;
}

bool BoundVariableText(DeviceState* state, const char* text, std::int32_t length, int first_slot,
                       std::string* value, bool* expression, std::int32_t* flag, bool* refused) {
  *expression = false;
  *refused = false;
  const std::int32_t id = state->element_descriptor.variable_id;
  if (id == 0) return false;
  const std::int32_t index = FindVariableRecord(state, id);
  const unsigned char* row = VariableRow(state, index);
  if (!row) return false;
  const bool is_expression = GetVariableType(state, id) == kVariableExpression;
  if (!is_expression && (StartsWithExportTag(text, length) || !VariableHasValue(state, index)))
    return false;
  value->assign(VariableSlotTextAt(state, index, 1));
  if (!is_expression) return true;
  *expression = true;
  const std::int32_t family = GetJobValue(state, kParamAdvancedDlg);
  if (family == 203) {
    // The prefix, the concatenation and the suffix make the printer's field expression, which
    // becomes the variable's current value.
    std::string joined(VariableSlotTextAt(state, index, first_slot));
    joined += VariableSlotTextAt(state, index, 4);
    joined += VariableSlotTextAt(state, index, 3);
    if (joined.empty()) {
      // An expression of no parts would print nothing: the value the application gave is data,
      // as any variable's (or, without one, the element's own text).
      *expression = false;
      return !value->empty();
    }
    std::string built;
    if (!BuildVariableFieldText(state, joined, &built)) {
      *refused = true;
      return false;
    }
    SetVariableSlotText(state, id, 1, built.data(), static_cast<std::int32_t>(built.size()));
    value->assign(VariableSlotTextAt(state, index, 1));
  } else if (family == 209) {
    const std::string_view data = VariableRowText(row, kVariableRowData, 128);
    value->assign(data.empty() ? VariableRowText(row, kVariableRowName, 32) : data);
  }
  if (family == 203 || family == 209 || family == 502) *flag |= kFlagPrinterExpression;
  return true;
}

Point ComputeTextAnchor(DeviceState* state, const Rect& page_rect,
                        [[maybe_unused]] std::int32_t x_exp, std::int32_t y_exp,
                        std::int32_t* rotation, std::int32_t page_coordinates,
                        std::int32_t attributes, const FontRecord& font, const Rect& printer_rect,
                        std::int32_t line_count) {
  if (!page_coordinates) return Point{page_rect.left, page_rect.top};
  std::int32_t align = 0;
  if (GetJobValue(state, kParamAdvancedDlg) != 201) {
    const std::int32_t enabled = GetJobValue(state, kParamFntEnabled);
    if ((attributes & kAttributeRight) && (enabled & 0x8000)) align = 2;
    if ((attributes & kAttributeCentre) && (enabled & 0x4000)) align = 1;
  }
  const std::int32_t width = page_rect.right - page_rect.left;
  const std::int32_t height = page_rect.bottom - page_rect.top;
  const bool odd = (*rotation % 2) != 0;
  const std::int32_t e = odd ? width : height;
  const std::int32_t f = odd ? height : width;
  *rotation = ((EffectiveOrientation(state) + *rotation) % 4 + 4) % 4;
  const std::int32_t dx = align * f / 2;
  const bool scalable = IsScalable(font);
  const std::int32_t font_height = std::max<std::int32_t>(1, font.height);
  std::int32_t dy = 0;
  switch (GetJobValue(state, kParamFontTopPos)) {
    case 1:
      break;
    case 2:
      dy = scalable ? e : font.height * y_exp;
      break;
    case 3:
      dy = scalable ? e - e * font.descent / font_height : (font.height - font.descent) * y_exp;
      if (line_count >= 2) {
        const bool condensed =
            font.memory_card_slot < 0 && (font.font_number == 8 || font.font_number == 9);
        dy += condensed ? (line_count - 1) * e * 100 / 127 : (line_count - 1) * e;
      }
      break;
    case 5:
      dy = scalable ? e * font.descent / font_height : font.descent * y_exp;
      break;
    default:
      if (*rotation % 2 == 0) {
        const std::int32_t d = EffectiveOrientation(state) % 2 ? width : height;
        dy = font.vector_font == 1   ? d - y_exp
             : font.vector_font == 2 ? 0
                                     : d - font.height * y_exp;
      }
      break;
  }
  Point anchor = AnchorToPrinter(printer_rect, Point{dx, dy}, *rotation,
                                 GetJobValue(state, kParamTopDown) != 0);
  if (GetJobValue(state, kParamFontTopPos) == 4)
    anchor = Point{printer_rect.left + align * (printer_rect.right - printer_rect.left) / 2,
                   printer_rect.top};
  return anchor;
}

std::int32_t AddTextElement(DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t font_index, std::int32_t x_exp,
                            std::int32_t y_exp, std::int32_t pitch, std::int32_t rotation,
                            const char* text, std::int32_t length, std::int32_t page_coordinates,
                            std::int32_t attributes, std::int32_t scale, std::int32_t line_count) {
  if (!CheckDeviceState(state) || !state->definition) return kTextDropped;
  const FontRecord* record = GetFontRecordAt(state->definition, font_index - 1);
  if (!record) return kTextDropped;
  const FontRecord& font = *record;
  // Barcode-font and command-font text waits in the font-text queue for its point of the page.
  if (font.barcode_font_number >= 0 || font.command_font_number >= 0)
    return QueuePseudoFontText(state, font_index, x, y, x_exp, y_exp, rotation, page_coordinates,
                               text, length);
  if (!text || length < 0) length = 0;
  // A magnification left unset is 1.
  if (x_exp <= 0) x_exp = 1;
  if (y_exp <= 0) y_exp = 1;

  const Rect page_rect{x, y, x + width, y + height};
  Rect printer_rect = page_rect;
  if (page_coordinates) PageRectToPrinter(state, &printer_rect);
  const Point anchor =
      ComputeTextAnchor(state, page_rect, x_exp, y_exp, &rotation, page_coordinates, attributes,
                        font, printer_rect, line_count);
  if (anchor.x < 0 || anchor.y < 0) return kTextDropped;

  // A text bound to a label variable prints the variable's value.
  std::int32_t flag = 0;
  std::string variable_text;
  bool expression = false;
  bool refused = false;
  const bool from_variable =
      BoundVariableText(state, text, length, 2, &variable_text, &expression, &flag, &refused);
  if (refused) return kTextRefused;
  // The printer's own field expression is written in its escape already; any other variable's
  // text is data like the element's own.
  const bool printer_expression = expression && (flag & kFlagPrinterExpression) != 0;
  if (from_variable) {
    text = variable_text.data();
    length = static_cast<std::int32_t>(variable_text.size());
  }

  // A marked command goes to the printer as it is, in a record of its own without a template.
  const bool pass_through = IsPassThroughEnabled(state);
  PassThroughMarkers markers{};
  if (pass_through) {
    markers = GetPassThroughMarkers(state);
    std::vector<char> command;
    if (DecodePassThroughCommand(markers, text, length, &command)) {
      if (!QueueCommandBytes(state, kClassText, 0, command.data(),
                             static_cast<std::uint32_t>(command.size())))
        return kTextRefused;
      return kTextQueued;
    }
  }
  // Text holding a start marker is not escaped: the marked part is the printer's own.
  const bool keep_unescaped =
      pass_through && markers.start[0] &&
      std::string_view(text ? text : "", static_cast<std::size_t>(length)).find(markers.start) !=
          std::string_view::npos;

  // The work buffer: the text is copied into it and rewritten there, never in the caller's
  // block. A text longer than the buffer is cut at a character boundary (two bytes for Unicode
  // fonts); escaping that would not fit refuses the element.
  const std::int32_t unit = font.unicode ? 2 : 1;
  const std::int64_t wanted = (static_cast<std::int64_t>(length) + 1) * kBytesPerCharacter;
  const auto size = static_cast<std::int32_t>(std::min<std::int64_t>(wanted, kTextWorkBufferLimit));
  if (length > size - 1) length = (size - 1) / unit * unit;
  std::vector<unsigned char> work(static_cast<std::size_t>(size), 0);
  if (length > 0) std::memcpy(work.data(), text, static_cast<std::size_t>(length));

  if (pitch < font.min_pitch)
    pitch = font.min_pitch;
  else if (pitch > font.max_pitch)
    pitch = font.max_pitch;
  const std::int32_t kind = state->element_descriptor.text_kind;
  const bool exporting = tmpl::IsExportMode(state);
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  switch (kind) {
    case kKindTime:
    case kKindDate: {
      const PictureList& pictures =
          kind == kKindTime ? state->definition->time_pictures : state->definition->date_pictures;
      const std::string_view picture(reinterpret_cast<const char*>(work.data()),
                                     static_cast<std::size_t>(length));
      std::string_view code =
          MapDateTimePicture(pictures, picture, font.unicode != 0 && !from_variable);
      // A picture the printer does not know would print its name as the date: refused.
      if (code.data() == picture.data()) {
        ReportDriverProblem("the %s picture \"%.*s\" is none of the printer's pictures",
                       kind == kKindTime ? "time" : "date", static_cast<int>(picture.size()),
                       picture.data());
        return kTextRefused;
      }
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(code.size(), size - 1));
      std::memmove(work.data(), code.data(), static_cast<std::size_t>(n));
      length = n;
      flag |= kind == kKindTime ? kFlagTime : kFlagDate;
      break;
    }
    case kKindRfidRead:
      flag |= kFlagRfidRead;
      state->rfid_read_pending |= 4;
      break;
    case kKindRfidData:
      flag |= kFlagRfidData;
      state->rfid_read_pending |= 2;
      break;
    case kKindRfidField:
      flag |= kFlagRfidData;
      state->rfid_read_pending = static_cast<std::uint16_t>(
          state->rfid_read_pending | state->element_descriptor.rfid_field_type);
      break;
    default: {
      // Printer characters through the font's code-page table, unless the text is Unicode, an
      // export tag, or export data the SATO families of export kind 2 map themselves.
      const bool keep = font.unicode != 0 ||
                        (exporting && printer_type >= 1 && printer_type <= 12 &&
                         tmpl::IsExportKind(state, 2)) ||
                        (exporting && StartsWithExportTag(reinterpret_cast<const char*>(work.data()),
                                                          length));
      const AnsiToOemMap* map =
          keep ? nullptr : GetAnsiToOemTable(state->definition, font.ansi_to_oem);
      if (map) {
        for (std::int32_t i = 0; i < length; ++i) {
          work[static_cast<std::size_t>(i)] = map->map[work[static_cast<std::size_t>(i)]];
          if (work[static_cast<std::size_t>(i)] == 27 && !page_coordinates)
            work[static_cast<std::size_t>(i)] = ' ';
        }
      }
      break;
    }
  }
  const bool export_tag =
      exporting && StartsWithExportTag(reinterpret_cast<const char*>(work.data()), length);
  if (kind == kKindText && export_tag) {
    // The export tag names the escaping the printer's side applies to the field.
    if (!ExtendExportTag(state, font, &work, size, &length)) return kTextRefused;
  } else if (kind == kKindText && !printer_expression && !keep_unescaped) {
    // Escaping may make the text longer: the buffer's size bounds it, and data that would not
    // fit is refused rather than cut in the middle of an escape.
    std::int32_t escaped = EscapeElementData(
        state, work.data(), length,
        static_cast<std::int32_t>(std::min<std::int64_t>(EscapeCapacityFor(length), size - 1)),
        &font, 0);
    if (escaped < 0) return kTextRefused;  // too long, or a byte the language cannot carry
    length = escaped;
    if (!IsTavoJob(state))
      while (length > 0 && work[static_cast<std::size_t>(length - 1)] == ' ') --length;
  }
  flag |= FontFlags(font, attributes);

  const bool application = IsTavoJob(state);
  const bool form = tmpl::IsExportingToForm(state);
  if (!((GetJobValue(state, kParamSendEmptyElements) != 0 && application) ||
        EffectiveDownloadMode(state) == kDownloadStoreAndUpdate || length > 0 || form))
    return kTextDropped;
  ResetElementParameters(state);
  if (!ElementNeedsResend(state, printer_rect, work.data(), length, state->text_element_count))
    return kTextDropped;

  ++state->text_element_count;
  const std::uint32_t class_flags = state->page_state == 7 ? 0x102u : kClassText;
  SetJobValue(state, kParamx, anchor.x);
  SetJobValue(state, kParamy, anchor.y);
  SetJobValue(state, kParamRot, rotation);
  SetJobValue(state, kParamMCID, font.memory_card_slot);
  SetJobValue(state, kParamID, font_index);
  SetElementColorAndSide(state);
  SetElementRfidWords(state);
  LastTextRecord current{font_index,
                         x_exp,
                         y_exp,
                         rotation,
                         static_cast<std::int32_t>(class_flags),
                         state->element_descriptor.color,
                         state->element_descriptor.side};
  SetJobValue(state, kParamRepeated,
              std::memcmp(&current, &state->last_text, sizeof current) == 0 ? 1 : 0);
  state->last_text = current;
  SetJobValue(state, kParamxExp, x_exp);
  SetJobValue(state, kParamyExp, y_exp);
  SetJobValue(state, kParampitch, pitch);
  SetJobValue(state, kParamwidth, font.width - pitch);
  SetJobValue(state, kParamheight, font.height);
  SetJobValue(state, kParamCodepage, GetJobValue(state, kParamCPSupport) ? font.code_page : -1);
  if (application) {
    const std::int32_t w = printer_rect.right - printer_rect.left;
    const std::int32_t h = printer_rect.bottom - printer_rect.top;
    SetJobValue(state, kParamxThick, rotation % 2 ? h : w);
    SetJobValue(state, kParamyThick, rotation % 2 ? w : h);
  } else {
    SetJobValue(state, kParamxThick, font.width * x_exp * length);
    SetJobValue(state, kParamyThick, font.height * y_exp);
  }
  if (font.memory_card_slot >= 0 && std::strncmp(font.family, "Unicode(", 8) == 0)
    flag |= kFlagUnicodeCard;
  SetJobValue(state, kParamFlag, flag);
  SetJobValue(state, kParamCountStart, 0);
  SetJobValue(state, kParamCountStep, state->element_descriptor.counter_step);
  SetJobValue(state, kParamCountNum, state->element_descriptor.counter_count);
  SetElementRfidWords(state);
  SetJobValue(state, kParamDateTimeOffset1, state->element_descriptor.date_offsets[0]);
  SetJobValue(state, kParamDateTimeOffset2, state->element_descriptor.date_offsets[1]);
  SetJobValue(state, kParamDateTimeOffset3, state->element_descriptor.date_offsets[2]);
  NumberDateTimeOffsets(state);
  SetJobValue(state, kParamScale, scale);
  SetJobValue(state, kParamLineCount, line_count);
  SetJobValue(state, kParamBarcodeID, state->last_barcode_id);
  SetElementRfidJobParams(state);

  // Families 202 and 213 fill the date of an (8008) application identifier on the printer.
  const std::int32_t family = GetJobValue(state, kParamAdvancedDlg);
  if (family == 202 || family == 213)
    length = ReplaceInBuffer(
        reinterpret_cast<char*>(work.data()), length, size - 1, "(8008)000000000000",
        family == 202 ? "(8008)\x02TTUEFPQVWZagh" : "(8008)[YY][MONTH02][DAY02][H024][MIN][SEC]");

  // Clock references of the label's variables become the printer's clock codes.
  if ((GetJobValue(state, kParamClkEnabled) & 0x100) &&
      ReplaceClockReferences(state, reinterpret_cast<char*>(work.data()), &length, size,
                             font.unicode != 0)) {
    flag |= kFlagDate;
    SetJobValue(state, kParamFlag, flag);
  }

  state->element_data = reinterpret_cast<const char*>(work.data());
  state->element_data_length = length;
  int queued;
  // Into a form being exported the text goes as the printer's form element, or, where the
  // printer has no such command, as its text command: never into an empty template.
  const char* recall = GetTemplateText(state->definition, kTemplateRecallElement);
  if (form && recall && *recall) {
    queued = QueueRecallElement(state, kStoredFormFlag);
  } else if (font.memory_card_slot < 0) {
    const char* rfid = GetTemplateText(state->definition, kTemplateTextRFID);
    if ((flag & (kFlagRfidData | kFlagRfidRead)) && rfid && *rfid) {
      queued = QueueCommand(state, kTemplateTextRFID, class_flags, nullptr);
    } else {
      queued = QueueCommand(state, kTemplateText, class_flags, nullptr);
      QueueCommand(state, kTemplateText2, class_flags, nullptr);
    }
  } else {
    queued = QueueCommand(state, kTemplateMCText, class_flags, nullptr);
  }
  // The element data pointed into the work buffer, which ends here.
  state->element_data = nullptr;
  state->element_data_length = 0;
  // A command that could not be made (the text too long for it, or no memory) is refused.
  return queued ? kTextQueued : kTextRefused;
}

}  // namespace pella::driver
