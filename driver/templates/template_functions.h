// The template functions: the table of every function a template can call, the one routine
// that reads and checks a call's arguments from its row before the function runs, and the
// functions themselves, grouped by the file that holds them.
//
// A function receives its arguments as values already checked against its row; the first one is
// also the result value, which the function rewrites in place. After the function the result
// takes the row's result type whatever happened, so a function that gives up early still yields
// a number or a (possibly empty) string; the parser's error code tells failure.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/templates/template_lexer.h"

namespace pella::tmpl {

// What a function yields.
enum TemplateResultType : std::int32_t {
  kResultNumber = 1,
  kResultString = 2,
};

// The kind of a function's first argument, as the lexer's function token reports it.
enum TemplateArgumentKind : std::int32_t {
  kFirstArgumentNumber = 1,
  kFirstArgumentString = 2,
  kNoArguments = 3,
};

// The longest argument list of any function.
constexpr int kMaxTemplateArguments = 8;
constexpr int kTemplateFunctionRows = 119;

// One call of a template function.
struct TemplateCall {
  DeviceState* state;
  TemplateParser* parser;
  TemplateValue* result;  // the first argument on entry (reset when there is none)
  TemplateValue* arguments[kMaxTemplateArguments];  // arguments[0] is result
  int argument_count;
  // The number or the bytes of argument i (checked by the row before the call).
  std::int32_t Number(int i) const { return arguments[i]->number; }
  std::string_view Text(int i) const { return ValueText(arguments[i]); }
};

using TemplateFunctionHandler = void (*)(TemplateCall* call);

struct TemplateFunctionRow {
  std::int32_t id;           // function id 0-116; two names share 95 and two share 97
  std::int32_t result_type;  // TemplateResultType
  const char* name;          // matched exactly, case-sensitively
  // One letter per argument: 'N' a number, 'S' a string, 'A' either; empty for none.
  const char* arguments;
  // Null while the function is not provided: a call is error kTemplateErrorUnavailable.
  TemplateFunctionHandler handler;
};

// Every template function, in the order the lexer's row numbers refer to.
extern const TemplateFunctionRow TemplateFunctionTable[kTemplateFunctionRows];

// The kind of the row's first argument (kNoArguments for a function without arguments).
std::int32_t ArgumentKindOf(const TemplateFunctionRow& row);
// The row of the function with exactly this name, -1 when there is none.
int FindTemplateFunction(std::string_view name);
// Evaluates a call; the current token is the function name. Reads `(`, the arguments checked
// against the row (error 3 for a missing `(` `,` or `)`, error 7 for an argument of the wrong
// type), runs the function, and gives the result the row's type.
void CallTemplateFunction(DeviceState* state, TemplateParser* parser, TemplateValue* result);

// ---- Shared by the encoding functions ----

// The first n bytes of the value rewritten in place as 2n upper-case hex digits (last byte
// first, so the buffer can be shared); error 2 when 2n bytes do not fit.
bool HexEncodeInPlace(TemplateParser* parser, TemplateValue* value);
// Each byte of the value rewritten in place as a tilde and three decimal digits; error 2 when
// the result does not fit.
bool EncodeMonarchHex(TemplateParser* parser, TemplateValue* value);
// INTELHEX: a record of count bytes of the data; data shorter than the count is error 1,
// never padded.
// The number as decimal text zero-padded to the width (capped at 30) into the result string.
void SetPaddedNumber(TemplateCall* call, std::int32_t number, std::int32_t width);

// ---- Variables ----

// No label variable is bound to the command.
constexpr std::int32_t kNoTemplateVariable = -1;
// The variable number of the command being expanded: for the RFID block commands the element
// data read as a decimal number, for RecallVariable the element parameter ID, for any other
// command the id of the element being emitted (kNoTemplateVariable before one is described).
std::int32_t GetTemplateVariableId(DeviceState* state, const TemplateParser* parser);

// ---- Label variables (template_variable_functions.cpp) ----
// The length of row `index` as VarLenSato gives it.
std::int32_t EvalVarLenSato(DeviceState* state, std::int32_t index);
void EvalVarId(TemplateCall* call);
void EvalVarIdParam(TemplateCall* call);
void EvalVarCount(TemplateCall* call);
void EvalVarLen(TemplateCall* call);
void EvalVarLenSatoCall(TemplateCall* call);
void EvalVarData(TemplateCall* call);
void EvalVarPrompt(TemplateCall* call);
void EvalVarDefault(TemplateCall* call);
void EvalVarPrefix(TemplateCall* call);
void EvalVarSuffix(TemplateCall* call);
void EvalVarConcat(TemplateCall* call);
void EvalVarType(TemplateCall* call);
void EvalVarFlags(TemplateCall* call);
void EvalVarFormat(TemplateCall* call);
void EvalVarMin(TemplateCall* call);
void EvalVarMax(TemplateCall* call);
void EvalVarEplNdx(TemplateCall* call);
void EvalVarEplJust(TemplateCall* call);

// ---- Numbers and hexadecimal (template_number_functions.cpp) ----
void EvalHex(TemplateCall* call);
void EvalHex2(TemplateCall* call);
void EvalHex3(TemplateCall* call);
void EvalHex4(TemplateCall* call);
void EvalChr(TemplateCall* call);
void EvalAsc(TemplateCall* call);
void EvalLen(TemplateCall* call);
void EvalAbs(TemplateCall* call);
void EvalSign(TemplateCall* call);
void EvalMin(TemplateCall* call);
void EvalMax(TemplateCall* call);
void EvalVal(TemplateCall* call);
void EvalLog(TemplateCall* call);
void EvalNumSign(TemplateCall* call);
void EvalMm10(TemplateCall* call);
void EvalOffsetX(TemplateCall* call);
void EvalOffsetY(TemplateCall* call);
void EvalMonarchHexString(TemplateCall* call);

// ---- Text (template_text_functions.cpp) ----
void EvalMid(TemplateCall* call);
void EvalReplace(TemplateCall* call);
void EvalStripZero(TemplateCall* call);
void EvalTrim(TemplateCall* call);
void EvalToUpper(TemplateCall* call);
void EvalToLower(TemplateCall* call);
void EvalSupress(TemplateCall* call);
void EvalDateTimeCab(TemplateCall* call);
void EvalEscStr(TemplateCall* call);
void EvalCustomEsc(TemplateCall* call);

// ---- Job, printer and port facts; copies and cuts (template_job_functions.cpp) ----
void EvalOnCom(TemplateCall* call);
void EvalJobName(TemplateCall* call);
void EvalJobNameOnly(TemplateCall* call);
void EvalIsTavo(TemplateCall* call);
void EvalRtl(TemplateCall* call);
void EvalCutUsed(TemplateCall* call);
void EvalBiDirEsc(TemplateCall* call);
void EvalDateTime(TemplateCall* call);
void EvalRealDataLen(TemplateCall* call);
void EvalBinLen(TemplateCall* call);
void EvalQuant(TemplateCall* call);
void EvalCutterHook(TemplateCall* call);
void EvalCopyCountHook(TemplateCall* call);
void EvalCutNow(TemplateCall* call);

// ---- Units, barcode points and size codes (template_unit_functions.cpp) ----

// One barcode size code: the code of a barcode's ratio kind and narrow width.
struct BarcodeSizeCodeRow {
  std::int32_t barcode_id;
  std::int32_t ratio_kind;
  std::int32_t narrow_width;
  std::int32_t size_code;
};
// The size codes used at the horizontal resolution (one table at 203 dpi, one for the others).
std::span<const BarcodeSizeCodeRow> BarcodeSizeCodeTable(std::int32_t hdpi);
// The code of the row with the barcode, kind and narrow width; else the barcode's first row's
// code; 0 for a barcode without rows; 7 for MaxiCode.
std::int32_t LookupBarcodeSizeCode(std::int32_t barcode_id, std::int32_t narrow_width,
                                   std::int32_t ratio_kind, std::int32_t hdpi);
// PrinterType families.
bool IsPrinterType1To12(DeviceState* state);
bool IsPrinterType450(DeviceState* state);
bool IsPrinterType100To109(DeviceState* state);
// Dots (argument 0) in the printer's units padded to the width (argument 1) into the result;
// error 1 when the conversion would divide by a resolution or box size of 0.
void ConvertUnits(TemplateCall* call, bool horizontal, bool rounded);
// The x or y of a barcode's reference point from the eight arguments of PTXX and PTXY.
void BarcodeOrigin(TemplateCall* call, bool x_wanted);
void EvalUx(TemplateCall* call);
void EvalUy(TemplateCall* call);
void EvalUround(TemplateCall* call);
void EvalPtxx(TemplateCall* call);
void EvalPtxy(TemplateCall* call);
void EvalBarHeight(TemplateCall* call);
void EvalMonarchRatio(TemplateCall* call);
void EvalMonarchRatio2D(TemplateCall* call);

// ---- Fonts, escapes and character translation (template_character_functions.cpp) ----
void EvalBarEsc(TemplateCall* call);
void EvalFontEsc(TemplateCall* call);
void EvalFontName(TemplateCall* call);
void EvalFontId(TemplateCall* call);
void EvalCodepageEsc(TemplateCall* call);
void EvalTwoColorEsc(TemplateCall* call);
void EvalMcDisabled(TemplateCall* call);
void EvalGetDateTimeMask(TemplateCall* call);
void EvalFncEncode(TemplateCall* call);
void EvalTr(TemplateCall* call);
// Whether TR writes the printer's control bytes as printable characters in this job (alternate
// codes or mnemonics), which the printer then reads as those control bytes.
bool TrWritesControlNames(DeviceState* state);
void EvalCc(TemplateCall* call);
void EvalDovozFn(TemplateCall* call);
void EvalUnicode(TemplateCall* call);

// ---- Export tests and names (template_export.cpp) ----
void EvalExporting(TemplateCall* call);
void EvalExportingToForm(TemplateCall* call);
void EvalExportingToSap(TemplateCall* call);
void EvalExportingGeneral(TemplateCall* call);
void EvalFormName(TemplateCall* call);
void EvalExportVariant(TemplateCall* call);
void EvalVariantName(TemplateCall* call);
void EvalHexEsc(TemplateCall* call);

// ---- RFID data slots and the EPC field table (template_rfid_functions.cpp) ----
void EvalRfField(TemplateCall* call);
void EvalRfFldLen(TemplateCall* call);
void EvalRfFldLock(TemplateCall* call);
void EvalRfFldSize(TemplateCall* call);
void EvalSatoRfidLockMask(TemplateCall* call);
void EvalSatoRfidComma(TemplateCall* call);
void EvalRfidReadStoreFieldFormat(TemplateCall* call);
void EvalRfidEpcType(TemplateCall* call);
void EvalGetEpcFieldType(TemplateCall* call);
void EvalGetEpcFieldLen(TemplateCall* call);
void EvalGetEpcFieldData(TemplateCall* call);
void EvalFindEpcField(TemplateCall* call);
void EvalFindFirstEpcField(TemplateCall* call);
void EvalCalcEpcLen(TemplateCall* call);
void EvalCalcEpcLenPrt(TemplateCall* call);

// ---- Domino coder messages (template_domino_functions.cpp) ----

// The area the field text of an element bound to a variable is built in.
constexpr int kDominoElementTextSize = 1024;
// The field text of the current element when it is bound to a variable (found by the element
// id): a counter variable's counter field `{I:start,size,nines,step,count}` for a plain text
// element (the variable's size as the width, as many nines as that, at most 14, then the
// descriptor's counter step and count), or the clock code of the variable's date or time
// picture in a text field (`{T:"..."}`) or, for a date moved by the descriptor's day or month
// offset, in the first barcode field (`{SB1:"...",D,days}` or `,M,months`), each between the
// variable's prefix and suffix. 0 when there is no such variable, for other elements, or when
// the text would not stay below `size` bytes.
int BuildDominoElementText(DeviceState* state, char* output, int size);
// The message text and the header of the current element (its built field text, else its
// element data); error 2 when the message would pass the value's area or a field could not be
// placed by the header.
void EvalDominoData(TemplateCall* call);
void EvalDominoMsg(TemplateCall* call);

}  // namespace pella::tmpl
