// Fields of the option lists String1..String20 that a printer definition carries as command
// templates: '|'-separated texts that pages and templates pick single options from.
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"

namespace pella {

namespace {

constexpr int kFirstStringList = 1;
constexpr int kLastStringList = 20;

}  // namespace

const char* GetStringListField(const PrinterDefinition* definition, int list, int field,
                               char* buffer, std::size_t buffer_size) {
  if (!buffer || buffer_size == 0) return buffer;
  if (list < kFirstStringList || list > kLastStringList) {
    buffer[0] = '\0';
    return buffer;
  }
  const char* text = GetTemplateText(definition, kTemplateString1 + list - kFirstStringList);
  GetListField(text, buffer, field, buffer_size);
  return buffer;
}

}  // namespace pella
