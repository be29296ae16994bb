// Fuzzes the settings-override file: the strict line parser over arbitrary bytes, then the items
// applied onto a small definition with fonts and a barcode list. Every item must carry a type
// and texts inside the list's pool, applying must leave the tables as they were sized, and
// freeing the list must leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/definitions/override_file.h"
#include "common/definitions/printer_definition.h"
#include "win/standin.h"

namespace {

constexpr int kFonts = 3;
constexpr int kBarcodes = 4;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool TextInPool(const pella::OverrideItemList& list, std::int32_t offset) {
  if (offset == 0) return true;
  return offset > 0 && offset < list.pool_used &&
         std::memchr(list.pool + offset, '\0', static_cast<std::size_t>(list.pool_used - offset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella;
  long globals = PlatformLiveGlobalBlocks();
  OverrideItemList list;
  OverrideListInit(&list);
  ParseOverrideText(&list, reinterpret_cast<const char*>(data), size);
  Check(list.count >= 0 && list.count <= list.capacity);
  Check(list.name[kOverrideNameSize - 1] == '\0' && list.base[kOverrideBaseSize - 1] == '\0');
  for (int i = 0; i < list.count; ++i) {
    const OverrideItem& item = list.items[i];
    bool texts = item.type == kOverrideStringConstant || item.type == kOverrideSlotText ||
                 item.type == kOverrideTemplate || item.type == kOverrideFontName ||
                 item.type == kOverrideAbout;
    Check(!texts || (TextInPool(list, item.value) && TextInPool(list, item.second)));
  }

  // A definition with a few fonts and barcodes to apply the items to.
  auto* d = new (GlobalAlloc(GPTR, sizeof(PrinterDefinition))) PrinterDefinition{};
  FontRecord fonts[kFonts] = {};
  const char* names[kFonts] = {"Sans", "Serif", "Mono"};
  for (int i = 0; i < kFonts; ++i) std::strcpy(fonts[i].family, names[i]);
  BarcodeEntry barcodes[kBarcodes] = {};
  for (int i = 0; i < kBarcodes; ++i) barcodes[i].barcode_id = static_cast<std::int16_t>(i + 1);
  d->resolution.fonts = fonts;
  d->resolution.font_capacity = kFonts;
  d->resolution.printer_constants[kParamNumFonts - kPrinterConstantFirst] = kFonts;
  d->resolution.barcodes = barcodes;
  d->resolution.barcode_count = kBarcodes;
  ApplyOverrideItems(&list, d);
  Check(d->model_name[kModelNameSize - 1] == '\0');
  for (const FontRecord& font : fonts) Check(std::memchr(font.family, '\0', sizeof font.family));
  for (const MemoryCardSlot& slot : d->memory_card_slots)
    Check(slot.name[31] == '\0' && slot.first_font_kind[31] == '\0' &&
          slot.second_font_kind[31] == '\0' && slot.size >= 0);
  for (const auto& text : d->resolution.string_constants)
    Check(std::memchr(text, '\0', sizeof text));
  if (d->about) {
    Check(d->about->logo[255] == '\0' && d->about->url[255] == '\0');
    for (const AboutLine& line : d->about->lines) Check(line.text[255] == '\0');
    GlobalFree(d->about);
  }
  d->~PrinterDefinition();
  GlobalFree(d);
  OverrideListFree(&list);
  Check(PlatformLiveGlobalBlocks() == globals);
  return 0;
}
