// The capability answers of the configuration library.
#include "config/capabilities.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "config/device_mode_checks.h"

namespace pella::config {

namespace {

constexpr DWORD kFixedBinCount = 1;
constexpr char16_t kManualFeedName[] = u"Manual feed";
constexpr int kMostExtent = 32767;
constexpr int kResolutionCount = 1;
constexpr DWORD kOrientationRotated = 270;
constexpr DWORD kOrientationTurned = 90;
constexpr DWORD kBinAdjustOffset = 3;
constexpr DWORD kBinAdjustNone = 2;
constexpr DWORD kEmfCompliant = 1;

// The answers that need nothing loaded; false for the other indexes.
bool FixedAnswer(WORD index, void* output, DWORD* answer) {
  switch (index) {
    case DC_BINS:
      if (output) StoreU16(static_cast<std::uint8_t*>(output), DMBIN_MANUAL);
      *answer = kFixedBinCount;
      return true;
    case DC_DUPLEX:
    case DC_TRUETYPE:
      *answer = 0;
      return true;
    case DC_SIZE:
      *answer = kPublicDevModeSize;
      return true;
    case DC_EXTRA:
      *answer = kPrivateDevModeSize;
      return true;
    case DC_VERSION:
      *answer = kDevModeSpecVersion;
      return true;
    case DC_DRIVER:
      *answer = kDevModeDriverVersion;
      return true;
    case DC_BINNAMES:
      if (output) {
        auto* name = static_cast<WCHAR*>(output);
        std::fill_n(name, kBinNameChars, u'\0');
        std::copy(std::begin(kManualFeedName), std::end(kManualFeedName) - 1, name);
      }
      *answer = kFixedBinCount;
      return true;
    case DC_FILEDEPENDENCIES:
      if (output) StoreU16(static_cast<std::uint8_t*>(output), 0);
      *answer = 0;
      return true;
    case DC_EMF_COMPLIANT:
      *answer = kEmfCompliant;
      return true;
    default:
      return false;
  }
}

std::int32_t WidthLimit(const PrinterDefinition* definition) {
  std::int32_t media = GetPrinterConstant(definition, kParamMaxMediaWidth);
  return media ? media
               : GetPrinterConstant(definition, kParamMaxWidth) + ExtraLabelHeight(definition);
}

std::int32_t LengthLimit(const PrinterDefinition* definition, const void* devmode) {
  std::int32_t media = GetPrinterConstant(definition, kParamMaxMediaLength);
  return media ? media : MaxLabelHeight(definition, devmode) + ExtraLabelHeight(definition);
}

// x in the low and y in the high 16 bits, each limited to 32767; the POINT to the output.
DWORD ExtentAnswer(std::int32_t x, std::int32_t y, void* output) {
  if (output) {
    auto* point = static_cast<std::uint8_t*>(output);
    StoreU32(point, static_cast<std::uint32_t>(x));
    StoreU32(point + 4, static_cast<std::uint32_t>(y));
  }
  auto limited = [](std::int32_t v) {
    return static_cast<DWORD>(std::min(v, kMostExtent)) & 0xFFFF;
  };
  return limited(x) | (limited(y) << 16);
}

void CopyPaperName(WCHAR* field, const char* name) {
  std::fill_n(field, kPaperNameChars, u'\0');
  MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(strnlen(name, kStockPaperNameSize)), field,
                      kPaperNameChars - 1);
}

// The answers built from the definition and the merged device mode.
DWORD MergedAnswer(WORD index, const PrinterDefinition* definition, const StockPaperList* stocks,
                   const std::uint8_t* merged, void* output) {
  auto* bytes = static_cast<std::uint8_t*>(output);
  switch (index) {
    case DC_FIELDS:
      return LoadU32(merged + kDmFields);
    case DC_PAPERS:
      return static_cast<DWORD>(EnumerateStocks(definition, stocks, merged, nullptr,
                                                static_cast<WORD*>(output), nullptr));
    case DC_PAPERSIZE:
      return static_cast<DWORD>(EnumerateStocks(definition, stocks, merged, nullptr, nullptr,
                                                static_cast<LONG*>(output)));
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
      return static_cast<DWORD>(EnumerateStocks(definition, stocks, merged,
                                                static_cast<WCHAR*>(output), nullptr, nullptr));
    case DC_MINEXTENT:
      return ExtentAnswer(GetPrinterConstant(definition, kParamMinWidth),
                          GetPrinterConstant(definition, kParamMinHeight), output);
    case DC_MAXEXTENT:
      return ExtentAnswer(WidthLimit(definition), LengthLimit(definition, merged), output);
    case DC_ENUMRESOLUTIONS:
      if (bytes) {
        StoreU32(bytes, static_cast<std::uint32_t>(GetDevModeSetting(merged, kParamHDPI)));
        StoreU32(bytes + 4, static_cast<std::uint32_t>(GetDevModeSetting(merged, kParamVDPI)));
      }
      return kResolutionCount;
    case DC_ORIENTATION:
      return LoadI16(merged + kPdmRotationFlag) ? kOrientationRotated : kOrientationTurned;
    case DC_COPIES:
      return static_cast<DWORD>(GetPrinterConstant(definition, kParamMaxCopies));
    case DC_BINADJUST:
      return GetPrinterConstant(definition, kParamPageOffset) ? kBinAdjustOffset : kBinAdjustNone;
    default:
      return GDI_ERROR;
  }
}

}  // namespace

bool StockFitsPrinter(const PrinterDefinition* definition, const StockPaper& paper,
                      const void* devmode) {
  if (paper.width > WidthLimit(definition)) return false;
  if (HasLabelAppSignature(devmode)) return paper.height <= LengthLimit(definition, devmode);
  return paper.height <= GetPrinterConstant(definition, kParamMaxHeight);
}

int EnumerateStocks(const PrinterDefinition* definition, const StockPaperList* list,
                    const void* devmode, WCHAR* names, WORD* ids, LONG* sizes) {
  int count = 0;
  auto put = [&](const StockPaper& paper, std::int16_t id) {
    if (names)
      CopyPaperName(names + static_cast<std::ptrdiff_t>(count) * kPaperNameChars, paper.name);
    if (ids) ids[count] = static_cast<WORD>(id);
    if (sizes) {
      sizes[2 * count] = paper.width;
      sizes[2 * count + 1] = paper.height;
    }
    ++count;
  };
  if (devmode) {
    StockPaper user{};
    UserDefinedPaper(devmode, &user);
    put(user, kUserDefinedPaperCode);
  }
  int papers = list && list->papers ? list->paper_count : 0;
  for (int i = 0; i < papers; ++i)
    if (StockFitsPrinter(definition, list->papers[i], devmode))
      put(list->papers[i], static_cast<std::int16_t>(kFirstStockPaperId + i));
  return count;
}

}  // namespace pella::config

using namespace pella;
using namespace pella::config;

DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device_name, WORD index, void* output,
                            const DEVMODEW* devmode) {
  if (!SignedDevModeIsValid(devmode)) return GDI_ERROR;
  DWORD answer = 0;
  if (FixedAnswer(index, output, &answer)) return answer;

  PrinterDefinition* definition = LoadPrinterDefinitionForPrinter(printer);
  if (!definition) return GDI_ERROR;
  DriverDevmode merged{};
  if (!BuildDefaultDevMode(merged.bytes, device_name, definition)) {
    FreePrinterDefinition(definition);
    return GDI_ERROR;
  }
  if (auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2))) {
    MergeDevMode(merged.bytes, info->pDevMode, printer, definition);
    GlobalFree(info);
  }
  if (devmode) {
    if (!MergeDevMode(merged.bytes, devmode, printer, definition)) {
      FreePrinterDefinition(definition);
      return GDI_ERROR;
    }
    ApplyDevModeLanguage(merged.bytes);
  }
  StockPaperList stocks;
  StockPaperListInit(&stocks);
  std::string data_file = GetDriverDataFile(printer);
  LoadStockPapers(definition, &stocks, data_file.empty() ? nullptr : data_file.c_str());
  answer = MergedAnswer(index, definition, &stocks, merged.bytes, output);
  StockPaperListFree(&stocks);
  FreePrinterDefinition(definition);
  return answer;
}
