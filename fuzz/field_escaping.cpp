// Fuzzes the languages' field tables: random data escaped for a family (its EscapingType), a
// kind of field and the printer's control-code mode, then read the way the family's printer
// reads field data, by rules written here from the public manuals and apart from the tables.
// The escaped bytes must hold no framing byte or command character of the language unescaped,
// or the data must have been refused and left as it was. A family whose table is not in the
// driver yet is skipped.
//
// Input: byte 0 the family, byte 1 the kind of field, byte 2 the control-code mode (bit 0) and
// the AdvancedDlg of the backslash-digit exception (bit 1); the rest is the element data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/field_tables.h"
#include "fuzz/fuzz_device_state.h"

namespace {

using pella::driver::FieldKind;

constexpr std::size_t kHeaderBytes = 3;

// A family: the EscapingType that selects its table, a PrinterType and the switch that makes it
// write its control codes as printable characters, and the check of what it is sent.
struct Family {
  std::int32_t escaping_type;
  std::int32_t printer_type;
  int names_switch;  // 0: the family has no such mode
  bool (*sends_only_data)(std::string_view sent, FieldKind kind, bool names);
};

bool HasAny(std::string_view sent, std::string_view bytes) {
  return sent.find_first_of(bytes) != std::string_view::npos;
}

// ZPL: ^ and ~ start commands anywhere; every one in the data goes as \hh under ^FH\.
bool ZplSendsOnlyData(std::string_view sent, FieldKind, bool) { return !HasAny(sent, "^~"); }

// EPL: the data sits in quotes; inside them a backslash takes the next byte as data and a bare
// quote closes them, which only EPL's function groups of Code 128 may do ("F1": the quotes close,
// F and a byte name the function, a quote opens them again). CR and LF end the command line.
bool EplSendsOnlyData(std::string_view sent, FieldKind kind, bool) {
  const bool code128 = kind == pella::driver::kFieldCode128 || kind == pella::driver::kFieldNotation;
  bool quoted = true;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const char c = sent[i];
    if (c == '\r' || c == '\n') return false;
    if (!quoted) {
      if (c != 'F' || i + 2 >= sent.size() || sent[i + 2] != '"') return false;
      i += 2;
      quoted = true;
    } else if (c == '\\') {
      if (++i >= sent.size()) return false;  // it would take the closing quote
      if (sent[i] == '\r' || sent[i] == '\n') return false;
    } else if (c == '"') {
      if (!code128) return false;
      quoted = false;
    }
  }
  return quoted;
}

// DPL: SOH and STX start commands, CR and LF end the record; with the alternate codes ^ and ~
// stand for SOH and STX.
bool DplSendsOnlyData(std::string_view sent, FieldKind, bool names) {
  return !HasAny(sent, std::string_view("\x01\x02\r\n", 4)) && !(names && HasAny(sent, "^~"));
}

// SBPL: ESC starts a command, STX and ETX frame a job; with the alternate codes ^ { } stand
// for them.
bool SbplSendsOnlyData(std::string_view sent, FieldKind, bool names) {
  return !HasAny(sent, "\x1B\x02\x03") && !(names && HasAny(sent, "^{}"));
}

// IPL: STX and ETX frame a message, ESC starts a mode command; <ETX> and the like (the ASCII
// name of a control byte in angle brackets) are read as the bytes they name.
bool IplSendsOnlyData(std::string_view sent, FieldKind, bool) {
  static constexpr std::string_view kNames =
      "<NUL><SOH><STX><ETX><EOT><ENQ><ACK><BEL><BS><HT><LF><VT><FF><CR><SO><SI><DLE><DC1><DC2>"
      "<DC3><DC4><NAK><SYN><ETB><CAN><EM><SUB><ESC><FS><GS><RS><US>";
  if (HasAny(sent, "\x02\x03\x1B")) return false;
  for (std::size_t at = sent.find('<'); at != std::string_view::npos; at = sent.find('<', at + 1)) {
    const std::size_t end = sent.find('>', at);
    if (end != std::string_view::npos && end - at <= 4 &&
        kNames.find(sent.substr(at, end - at + 1)) != std::string_view::npos)
      return false;
  }
  return true;
}

// cab: CR and LF end a command line, ESC starts a command, [ starts a bracket notation: the data
// holds each as the character by its number, [U:$hhhh]. Code 128 in the notation keeps its own
// tokens.
bool CabSendsOnlyData(std::string_view sent, FieldKind kind, bool) {
  if (HasAny(sent, "\r\n\x1B")) return false;
  if (kind == pella::driver::kFieldNotation) return true;
  for (std::size_t i = sent.find('['); i != std::string_view::npos; i = sent.find('[', i + 1)) {
    if (sent.substr(i, 4) != "[U:$" || i + 8 >= sent.size() || sent[i + 8] != ']') return false;
  }
  return true;
}

// Direct Protocol: a quote ends the string, CR and LF end the line; the data leaves the string
// for a character it cannot hold and joins it again: "+CHR$(n)+".
bool DirectProtocolSendsOnlyData(std::string_view sent, FieldKind, bool) {
  constexpr std::string_view kLeave = "\"+CHR$(";
  constexpr std::string_view kJoin = ")+\"";
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\r' || sent[i] == '\n') return false;
    if (sent[i] != '"') continue;
    if (sent.substr(i, kLeave.size()) != kLeave) return false;
    std::size_t k = i + kLeave.size();
    const std::size_t digits = k;
    while (k < sent.size() && sent[k] >= '0' && sent[k] <= '9') ++k;
    if (k == digits || k - digits > 3 || sent.substr(k, kJoin.size()) != kJoin) return false;
    i = k + kJoin.size() - 1;
  }
  return true;
}

// Monarch: { | } frame a packet and its fields, ^ starts an immediate command, a quote ends the
// string and a line end the line; ~ takes three decimal digits.
bool MonarchSendsOnlyData(std::string_view sent, FieldKind, bool) {
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto c = static_cast<unsigned char>(sent[i]);
    if (c < 0x20 || c == 0x7F || HasAny(sent.substr(i, 1), "{|}^\"")) return false;
    if (sent[i] != '~') continue;
    for (std::size_t k = 1; k <= 3; ++k)
      if (i + k >= sent.size() || sent[i + k] < '0' || sent[i + k] > '9') return false;
    i += 3;
  }
  return true;
}

// Domino: { opens a field code ({{ is the brace itself); control bytes frame the records.
bool DominoSendsOnlyData(std::string_view sent, FieldKind, bool) {
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto c = static_cast<unsigned char>(sent[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '{' && (i + 1 >= sent.size() || sent[++i] != '{')) return false;
  }
  return true;
}

// clang-format off
constexpr Family kFamilies[] = {
//  EscapingType  PrinterType  names switch                check
  {1,             200,         0,                          ZplSendsOnlyData},
  {7,             200,         0,                          EplSendsOnlyData},
  {14,            100,         pella::kParamSwitch2,       DplSendsOnlyData},
  {15,            1,           pella::kParamSwitch5,       SbplSendsOnlyData},
  {16,            450,         0,                          IplSendsOnlyData},
  {4,             700,         0,                          CabSendsOnlyData},
  {17,            200,         0,                          DirectProtocolSendsOnlyData},
  {8,             1110,        0,                          MonarchSendsOnlyData},
  {18,            200,         0,                          DominoSendsOnlyData},
};
// clang-format on

// The kinds of field and a barcode id of each.
struct Field {
  FieldKind kind;
  std::int32_t barcode_id;
};
constexpr Field kFields[] = {
    {pella::driver::kFieldText, pella::kBarcodeText},
    {pella::driver::kFieldLinear, pella::kBarcodeCode39},
    {pella::driver::kFieldCode128, pella::kBarcodeCode128},
    {pella::driver::kFieldNotation, pella::kBarcodeCode128},
    {pella::driver::kFieldDataMatrix, pella::kBarcodeDataMatrix},
    {pella::driver::kField2D, pella::kBarcodeQr},
};

pella::driver::DeviceState* FixtureState() {
  static pella::driver::DeviceState* state = pella::fuzz::MakeFuzzDeviceState({});
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pella::driver::DeviceState* state = FixtureState();
  if (!state) __builtin_trap();
  if (size < kHeaderBytes) return 0;
  const Family& family = kFamilies[data[0] % std::size(kFamilies)];
  if (!pella::driver::FindFieldTable(family.escaping_type)) return 0;  // no table yet
  const Field& field = kFields[data[1] % std::size(kFields)];
  const bool names = family.names_switch != 0 && (data[2] & 1) != 0;
  pella::fuzz::Constant(state, pella::kParamEscapingType, family.escaping_type);
  pella::fuzz::Constant(state, pella::kParamPrinterType, family.printer_type);
  pella::fuzz::Constant(state, pella::kParamAdvancedDlg, (data[2] & 2) ? 235 : 0);
  for (int id : {pella::kParamSwitch2, pella::kParamSwitch5, pella::kParamConstPar1}) {
    pella::fuzz::Constant(state, id, 0);
    pella::fuzz::Setting(state, id, 0);
  }
  if (names) {
    pella::fuzz::Constant(state, family.names_switch, 1);
    pella::fuzz::Setting(state, family.names_switch, 1);
  }

  const std::uint8_t* payload = data + kHeaderBytes;
  const auto length = static_cast<std::int32_t>(size - kHeaderBytes);
  const auto capacity = static_cast<std::int32_t>(pella::driver::EscapeCapacityFor(length));
  std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
  std::memcpy(buffer.data(), payload, static_cast<std::size_t>(length));
  const std::int32_t result =
      pella::driver::EscapeFieldData(state, buffer.data(), length, capacity, nullptr,
                                     field.barcode_id, field.kind);
  if (result == pella::driver::kEscapeCannotCarry) {
    if (length > 0 && std::memcmp(buffer.data(), payload, static_cast<std::size_t>(length)) != 0)
      __builtin_trap();  // refused data is left as it was
    return 0;
  }
  if (result < 0 || result > capacity) __builtin_trap();  // the capacity always holds it
  const std::string_view sent(reinterpret_cast<const char*>(buffer.data()),
                              static_cast<std::size_t>(result));
  if (!family.sends_only_data(sent, field.kind, names)) __builtin_trap();
  return 0;
}
