// The template functions that write graphic lines and binary records: each reads its checked
// arguments, runs the encoder and stores the result; a result that would not fit is error 2.
#pragma once

#include "driver/templates/template_functions.h"

namespace pella::tmpl {

void EvalHexStr(TemplateCall* call);
void EvalHexStr2(TemplateCall* call);
void EvalBit6(TemplateCall* call);
void EvalBin(TemplateCall* call);
void EvalBinMsb(TemplateCall* call);
void EvalDovozLine(TemplateCall* call);
void EvalBlazeLine(TemplateCall* call);
void EvalItlLine(TemplateCall* call);
void EvalIntelHex(TemplateCall* call);
void EvalIntelHeader(TemplateCall* call);
void EvalBmpHeader(TemplateCall* call);

}  // namespace pella::tmpl
