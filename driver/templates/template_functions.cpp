// The template-function table, its lookup by name, and the call protocol: arguments read and
// checked against the row, then the function, then the row's result type imposed.
#include "driver/templates/template_functions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/util/text.h"
#include "driver/graphics/graphic_line_templates.h"
#include "driver/templates/template_interpreter.h"

namespace pella::tmpl {

namespace {
constexpr std::int32_t N = kResultNumber;
constexpr std::int32_t S = kResultString;
}  // namespace

// Rows are in id order except where a later name joined an existing id (`GEFD`, `FFEF`) or
// rows were placed out of order; the lexer's row numbers refer to this order, so it never
// changes. A null handler marks a function this build does not provide yet.
// clang-format off
constexpr TemplateFunctionRow TemplateFunctionTable[kTemplateFunctionRows] = {
    // id  result  name                        arguments    handler
    {0,    S,      "HEX",                      "N",         EvalHex},
    {1,    S,      "HEX2",                     "N",         EvalHex2},
    {2,    S,      "HEX3",                     "N",         EvalHex3},
    {3,    S,      "HEX4",                     "N",         EvalHex4},
    {4,    S,      "HEXSTR",                   "S",         EvalHexStr},
    {5,    S,      "HEXSTR2",                  "S",         EvalHexStr2},
    {6,    S,      "BIT6",                     "S",         EvalBit6},
    {7,    S,      "BIN",                      "NN",        EvalBin},
    {8,    S,      "BINMSB",                   "NN",        EvalBinMsb},
    {9,    S,      "CHR",                      "N",         EvalChr},
    {10,   N,      "ASC",                      "S",         EvalAsc},
    {11,   N,      "LEN",                      "S",         EvalLen},
    {12,   N,      "ABS",                      "N",         EvalAbs},
    {13,   S,      "SIGN",                     "N",         EvalSign},
    {14,   N,      "MIN",                      "NN",        EvalMin},
    {15,   N,      "MAX",                      "NN",        EvalMax},
    {16,   S,      "UX",                       "NN",        EvalUx},
    {17,   S,      "UY",                       "NN",        EvalUy},
    {18,   N,      "PTXX",                     "NNNNNNNN",  EvalPtxx},
    {19,   N,      "PTXY",                     "NNNNNNNN",  EvalPtxy},
    {20,   S,      "UROUND",                   "NN",        EvalUround},
    {21,   N,      "VAL",                      "S",         EvalVal},
    {22,   S,      "MID",                      "SNN",       EvalMid},
    {23,   N,      "ONCOM",                    "",          EvalOnCom},
    {24,   S,      "BarEsc",                   "N",         EvalBarEsc},
    {25,   S,      "FontEsc",                  "N",         EvalFontEsc},
    {26,   S,      "FontName",                 "N",         EvalFontName},
    {27,   N,      "FontID",                   "N",         EvalFontId},
    {28,   S,      "Quant",                    "N",         EvalQuant},
    {29,   S,      "EscStr",                   "NN",        EvalEscStr},
    {30,   N,      "Exporting",                "",          EvalExporting},
    {31,   N,      "ExportingToForm",          "",          EvalExportingToForm},
    {32,   N,      "ExportingToSAP",           "",          EvalExportingToSap},
    {33,   N,      "ExportingGeneral",         "",          EvalExportingGeneral},
    {34,   N,      "VarID",                    "",          EvalVarId},
    {35,   N,      "VarIdParam",               "N",         EvalVarIdParam},
    {36,   N,      "VarCount",                 "",          EvalVarCount},
    {37,   N,      "VarLen",                   "N",         EvalVarLen},
    {38,   N,      "VarLenSato",               "N",         EvalVarLenSatoCall},
    {39,   S,      "VarData",                  "N",         EvalVarData},
    {40,   S,      "VarPrompt",                "N",         EvalVarPrompt},
    {41,   S,      "VarDefault",               "N",         EvalVarDefault},
    {42,   S,      "VarPrefix",                "N",         EvalVarPrefix},
    {43,   S,      "VarSuffix",                "N",         EvalVarSuffix},
    {44,   S,      "VarConcat",                "N",         EvalVarConcat},
    {45,   N,      "VarType",                  "N",         EvalVarType},
    {46,   N,      "VarFlags",                 "N",         EvalVarFlags},
    {47,   N,      "VarFormat",                "N",         EvalVarFormat},
    {48,   N,      "VarMin",                   "N",         EvalVarMin},
    {49,   N,      "VarMax",                   "N",         EvalVarMax},
    {50,   N,      "VarEPLNdx",                "N",         EvalVarEplNdx},
    {51,   N,      "VarEPLJust",               "N",         EvalVarEplJust},
    {52,   S,      "FormName",                 "",          EvalFormName},
    {53,   S,      "StripZero",                "S",         EvalStripZero},
    {54,   S,      "INTELHEX",                 "SNNN",      EvalIntelHex},
    {55,   S,      "Replace",                  "SSS",       EvalReplace},
    {56,   S,      "TR",                       "S",         EvalTr},
    {57,   S,      "DovozLine",                "S",         EvalDovozLine},
    {58,   S,      "BlazeLine",                "S",         EvalBlazeLine},
    {59,   S,      "NumSign",                  "NN",        EvalNumSign},
    {60,   S,      "ITLLine",                  "S",         EvalItlLine},
    {61,   S,      "JobName",                  "",          EvalJobName},
    {62,   S,      "JobNameOnly",              "",          EvalJobNameOnly},
    {63,   S,      "INTELHEADER",              "SNN",       EvalIntelHeader},
    {64,   S,      "CodepageEsc",              "N",         EvalCodepageEsc},
    {65,   S,      "TwoColorEsc",              "",          EvalTwoColorEsc},
    {66,   N,      "MCDisabled",               "",          EvalMcDisabled},
    {67,   S,      "Unicode",                  "S",         EvalUnicode},
    {68,   S,      "ToUpper",                  "S",         EvalToUpper},
    {69,   S,      "ToLower",                  "S",         EvalToLower},
    {70,   S,      "HexEsc",                   "S",         EvalHexEsc},
    {71,   S,      "CustomEsc",                "N",         EvalCustomEsc},
    {72,   N,      "Log",                      "N",         EvalLog},
    {73,   S,      "BiDirEsc",                 "N",         EvalBiDirEsc},
    {74,   N,      "RTL",                      "",          EvalRtl},
    {75,   N,      "OFFSETX",                  "NNN",       EvalOffsetX},
    {76,   N,      "OFFSETY",                  "NNN",       EvalOffsetY},
    {77,   S,      "SUPRESS",                  "S",         EvalSupress},
    {78,   S,      "RealDataLen",              "N",         EvalRealDataLen},
    {79,   N,      "CutUsed",                  "",          EvalCutUsed},
    {80,   S,      "CutNow",                   "SNSS",      EvalCutNow},
    {81,   N,      "IsTavo",                   "",          EvalIsTavo},
    {82,   S,      "DateTime",                 "",          EvalDateTime},
    {83,   N,      "ExportVariant",            "",          EvalExportVariant},
    {84,   S,      "BinLen",                   "N",         EvalBinLen},
    {86,   N,      "BarHeight",                "",          EvalBarHeight},
    {85,   S,      "Trim",                     "S",         EvalTrim},
    {87,   S,      "BMPHeader",                "NNN",       EvalBmpHeader},
    {88,   N,      "RfidEPCType",              "S",         EvalRfidEpcType},
    {89,   S,      "CutterHook",               "NN",        EvalCutterHook},
    {90,   S,      "CopyCountHook",            "NN",        EvalCopyCountHook},
    {91,   S,      "DovozFN",                  "S",         EvalDovozFn},
    {92,   S,      "CC",                       "S",         EvalCc},
    {93,   N,      "GetEpcFieldType",          "N",         EvalGetEpcFieldType},
    {94,   N,      "GetEpcFieldLen",           "N",         EvalGetEpcFieldLen},
    {95,   S,      "GetEpcFieldData",          "N",         EvalGetEpcFieldData},
    {96,   N,      "FindEpcField",             "NN",        EvalFindEpcField},
    {97,   N,      "FindFirstEpcField",        "N",         EvalFindFirstEpcField},
    {98,   N,      "CalcEpcLen",               "NAN",       EvalCalcEpcLen},
    {99,   N,      "CalcEpcLenPrt",            "NN",        EvalCalcEpcLenPrt},
    {95,   S,      "GEFD",                     "N",         EvalGetEpcFieldData},
    {97,   N,      "FFEF",                     "N",         EvalFindFirstEpcField},
    {100,  N,      "MonarchRatio",             "",          EvalMonarchRatio},
    {101,  N,      "MonarchRatio2D",           "",          EvalMonarchRatio2D},
    {102,  S,      "GetDateTimeMask",          "S",         EvalGetDateTimeMask},
    {103,  S,      "RfField",                  "N",         EvalRfField},
    {104,  N,      "RfFldLen",                 "N",         EvalRfFldLen},
    {106,  N,      "RfFldLock",                "N",         EvalRfFldLock},
    {105,  N,      "RfFldSize",                "N",         EvalRfFldSize},
    {107,  N,      "SatoRfidLockMask",         "",          EvalSatoRfidLockMask},
    {108,  S,      "SatoRfidComma",            "N",         EvalSatoRfidComma},
    {109,  S,      "DominoData",               "",          EvalDominoData},
    {110,  S,      "DominoMsg",                "",          EvalDominoMsg},
    {111,  S,      "MONARCH_HEXSTR",           "S",         EvalMonarchHexString},
    {112,  N,      "RfidReadStoreFieldFormat", "N",         EvalRfidReadStoreFieldFormat},
    {113,  S,      "DateTimeCab",              "S",         EvalDateTimeCab},
    {114,  S,      "VariantName",              "N",         EvalVariantName},
    {115,  S,      "FNCEncode",                "S",         EvalFncEncode},
    {116,  S,      "MM10",                     "N",         EvalMm10},
};
// clang-format on

namespace {

constexpr std::size_t ArgumentCount(const TemplateFunctionRow& row) {
  return std::char_traits<char>::length(row.arguments);
}

// Row numbers sorted by name, for the lexer's binary search.
constexpr auto kRowsByName = [] {
  std::array<std::int16_t, kTemplateFunctionRows> rows{};
  for (int i = 0; i < kTemplateFunctionRows; ++i) rows[i] = static_cast<std::int16_t>(i);
  std::sort(rows.begin(), rows.end(), [](std::int16_t a, std::int16_t b) {
    return std::string_view(TemplateFunctionTable[a].name) <
           std::string_view(TemplateFunctionTable[b].name);
  });
  return rows;
}();

constexpr bool TableIsWellFormed() {
  for (int i = 0; i < kTemplateFunctionRows; ++i) {
    const TemplateFunctionRow& row = TemplateFunctionTable[i];
    if (row.id < 0 || row.id > 116) return false;
    if (row.result_type != kResultNumber && row.result_type != kResultString) return false;
    if (ArgumentCount(row) > static_cast<std::size_t>(kMaxTemplateArguments)) return false;
    for (std::size_t a = 0; a < ArgumentCount(row); ++a) {
      char type = row.arguments[a];
      if (type != 'N' && type != 'S' && type != 'A') return false;
    }
    // Names are unique and no longer than a name token.
    if (std::string_view(row.name).size() > static_cast<std::size_t>(kMaxNameLength)) return false;
    if (i > 0 && std::string_view(TemplateFunctionTable[kRowsByName[i - 1]].name) ==
                     std::string_view(TemplateFunctionTable[kRowsByName[i]].name))
      return false;
  }
  return true;
}
static_assert(TableIsWellFormed(), "every template function row must be well formed");

// Whether an argument value has the type its row asks for.
bool ArgumentFits(char type, const TemplateValue* value) {
  switch (type) {
    case 'N':
      return value->state == kValueNumber;
    case 'S':
      return value->state == kValueString;
    default:
      return value->state == kValueNumber || value->state == kValueString;
  }
}

}  // namespace

std::int32_t ArgumentKindOf(const TemplateFunctionRow& row) {
  switch (row.arguments[0]) {
    case '\0':
      return kNoArguments;
    case 'S':
      return kFirstArgumentString;
    default:
      return kFirstArgumentNumber;
  }
}

int FindTemplateFunction(std::string_view name) {
  auto at = std::lower_bound(kRowsByName.begin(), kRowsByName.end(), name,
                             [](std::int16_t row, std::string_view wanted) {
                               return std::string_view(TemplateFunctionTable[row].name) < wanted;
                             });
  if (at == kRowsByName.end() || std::string_view(TemplateFunctionTable[*at].name) != name)
    return -1;
  return *at;
}

void CallTemplateFunction(DeviceState* state, TemplateParser* parser, TemplateValue* result) {
  std::int32_t row_number = parser->token_value.number;
  ResetTemplateValue(result);
  if (row_number < 0 || row_number >= kTemplateFunctionRows) {
    SetTemplateError(parser, kTemplateErrorSyntax);
    return;
  }
  const TemplateFunctionRow& row = TemplateFunctionTable[row_number];
  ExpectToken(state, parser, kTokenFunction);
  ExpectToken(state, parser, kTokenOpenParen);

  // In an inactive branch the call is only parsed: its arguments are not checked and the
  // function does not run.
  bool active = IsBranchActive(parser);
  TemplateCall call{state, parser, result, {}, 0};
  int count = static_cast<int>(ArgumentCount(row));
  int held = 0;  // scratch values taken for arguments after the first
  for (int i = 0; i < count && parser->error == kTemplateOk; ++i) {
    TemplateValue* argument = result;
    if (i > 0) {
      ExpectToken(state, parser, kTokenComma);
      argument = AcquireScratchValue(parser);
      ++held;
    }
    ParseBinaryLevel(state, parser, argument, 0);
    if (active && parser->error == kTemplateOk && !ArgumentFits(row.arguments[i], argument))
      SetTemplateError(parser, kTemplateErrorType);
    call.arguments[i] = argument;
    call.argument_count = i + 1;
  }
  if (parser->error == kTemplateOk && active) {
    if (row.handler)
      row.handler(&call);
    else
      SetTemplateError(parser, kTemplateErrorUnavailable);
  }
  for (; held > 0; --held) ReleaseScratchValue(parser);

  // The row's type, whatever happened.
  if (row.result_type == kResultString && result->state != kValueString) result->length = 0;
  result->state = row.result_type;
  ExpectToken(state, parser, kTokenCloseParen);
}

// ---- Shared by the encoding functions ----

bool HexEncodeInPlace(TemplateParser* parser, TemplateValue* value) {
  int n = value->length;
  if (n > kMaxValueBytes / 2) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return false;
  }
  for (int i = n - 1; i >= 0; --i) {
    char digits[2];
    FormatHexDigits(digits, value->bytes[i], 2);
    value->bytes[2 * i] = static_cast<unsigned char>(digits[0]);
    value->bytes[2 * i + 1] = static_cast<unsigned char>(digits[1]);
  }
  value->length = 2 * n;
  return true;
}

bool EncodeMonarchHex(TemplateParser* parser, TemplateValue* value) {
  constexpr int kWidth = 4;  // a tilde and three digits per byte
  int n = value->length;
  if (n > kMaxValueBytes / kWidth) {
    SetTemplateError(parser, kTemplateErrorOverflow);
    return false;
  }
  for (int i = n - 1; i >= 0; --i) {
    int byte = value->bytes[i];
    unsigned char* out = value->bytes + kWidth * i;
    out[0] = '~';
    out[1] = static_cast<unsigned char>('0' + byte / 100);
    out[2] = static_cast<unsigned char>('0' + byte / 10 % 10);
    out[3] = static_cast<unsigned char>('0' + byte % 10);
  }
  value->length = kWidth * n;
  return true;
}

void SetPaddedNumber(TemplateCall* call, std::int32_t number, std::int32_t width) {
  char digits[32];
  int length = FormatDecimalPadded(number, digits, width);
  SetStringValue(call->parser, call->result, digits, length);
}

}  // namespace pella::tmpl
