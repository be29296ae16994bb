// pellahost info: enables the graphics driver for a model (or an installed printer) as the engine
// does and prints what it reports, so that a person can check the page geometry and device
// description by hand: the port kind the driver chose, the DDI hooks it offers and those the
// page surface hooks, its version, GDIINFO and DEVINFO.
//
//   info (--model MODEL [--port PORT] | --printer NAME) [--driver PATH]
#include <cstdio>
#include <string>
#include <vector>

#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_values.h"
#include "host/enabled_device.h"
#include "host/engine_host.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "win/spooler.h"
#include "win/standin.h"

namespace pella::host {
namespace {

constexpr const char* kUsage =
    "usage: pellahost info (--model MODEL [--port PORT] | --printer NAME) [--driver PATH]";

struct Options {
  std::string model;
  std::string port;
  std::string printer;
  std::string driver = PELLA_DRIVER_PATH;
};

bool ParseOptions(const std::vector<std::string>& args, Options* options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string* value = args[i] == "--model"     ? &options->model
                         : args[i] == "--port"    ? &options->port
                         : args[i] == "--printer" ? &options->printer
                         : args[i] == "--driver"  ? &options->driver
                                                  : nullptr;
    if (!value || i + 1 >= args.size()) return false;
    *value = args[++i];
  }
  return !options->model.empty() || !options->printer.empty();
}

// The DDI hooks by index, as the engine names them.
struct HookName {
  ULONG index;
  const char* name;
};
constexpr HookName kHookNames[] = {
    {INDEX_DrvEnablePDEV, "DrvEnablePDEV"},
    {INDEX_DrvCompletePDEV, "DrvCompletePDEV"},
    {INDEX_DrvDisablePDEV, "DrvDisablePDEV"},
    {INDEX_DrvEnableSurface, "DrvEnableSurface"},
    {INDEX_DrvDisableSurface, "DrvDisableSurface"},
    {INDEX_DrvResetPDEV, "DrvResetPDEV"},
    {INDEX_DrvDisableDriver, "DrvDisableDriver"},
    {INDEX_DrvRealizeBrush, "DrvRealizeBrush"},
    {INDEX_DrvDitherColor, "DrvDitherColor"},
    {INDEX_DrvStrokePath, "DrvStrokePath"},
    {INDEX_DrvFillPath, "DrvFillPath"},
    {INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"},
    {INDEX_DrvPaint, "DrvPaint"},
    {INDEX_DrvBitBlt, "DrvBitBlt"},
    {INDEX_DrvCopyBits, "DrvCopyBits"},
    {INDEX_DrvStretchBlt, "DrvStretchBlt"},
    {INDEX_DrvTextOut, "DrvTextOut"},
    {INDEX_DrvEscape, "DrvEscape"},
    {INDEX_DrvDrawEscape, "DrvDrawEscape"},
    {INDEX_DrvQueryFont, "DrvQueryFont"},
    {INDEX_DrvQueryFontTree, "DrvQueryFontTree"},
    {INDEX_DrvQueryFontData, "DrvQueryFontData"},
    {INDEX_DrvLineTo, "DrvLineTo"},
    {INDEX_DrvSendPage, "DrvSendPage"},
    {INDEX_DrvStartPage, "DrvStartPage"},
    {INDEX_DrvEndDoc, "DrvEndDoc"},
    {INDEX_DrvStartDoc, "DrvStartDoc"},
    {INDEX_DrvGetGlyphMode, "DrvGetGlyphMode"},
    {INDEX_DrvFontManagement, "DrvFontManagement"},
    {INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths"},
};

struct FlagName {
  FLONG flag;
  const char* name;
};
constexpr FlagName kSurfaceHookNames[] = {
    {HOOK_BITBLT, "BITBLT"},     {HOOK_STRETCHBLT, "STRETCHBLT"},
    {HOOK_PLGBLT, "PLGBLT"},     {HOOK_TEXTOUT, "TEXTOUT"},
    {HOOK_PAINT, "PAINT"},       {HOOK_STROKEPATH, "STROKEPATH"},
    {HOOK_FILLPATH, "FILLPATH"}, {HOOK_STROKEANDFILLPATH, "STROKEANDFILLPATH"},
    {HOOK_LINETO, "LINETO"},     {HOOK_COPYBITS, "COPYBITS"},
};

std::string PortKind(const driver::DeviceState* state) {
  if (!driver::IsValidDeviceState(state)) return "unknown";
  if (driver::IsPortLpt(state)) return "LPT";
  if (driver::IsPortCom(state)) return "COM";
  if (driver::IsPortUsb(state)) return "USB";
  if (driver::IsPortLan(state)) return "LAN";
  return "other";
}

std::string FaceName(const LOGFONTW& font) {
  WCHAR name[33] = {};
  for (int i = 0; i < 32 && font.lfFaceName[i]; ++i) name[i] = font.lfFaceName[i];
  return platform::WideToUtf8(name);
}

void PrintFont(const char* label, const LOGFONTW& font) {
  std::printf("  %s \"%s\" height %d weight %d pitch-and-family 0x%02X\n", label,
              FaceName(font).c_str(), font.lfHeight, font.lfWeight, font.lfPitchAndFamily);
}

void PrintGdiInfo(const GDIINFO& g) {
  std::printf("GDIINFO\n");
  std::printf("  ulVersion 0x%X\n  ulTechnology %u\n", g.ulVersion, g.ulTechnology);
  std::printf("  ulHorzSize %d\n  ulVertSize %d\n", static_cast<LONG>(g.ulHorzSize),
              static_cast<LONG>(g.ulVertSize));
  std::printf("  ulHorzRes %u\n  ulVertRes %u\n", g.ulHorzRes, g.ulVertRes);
  std::printf("  cBitsPixel %u\n  cPlanes %u\n  ulNumColors %u\n  flRaster 0x%X\n", g.cBitsPixel,
              g.cPlanes, g.ulNumColors, g.flRaster);
  std::printf("  ulLogPixelsX %u\n  ulLogPixelsY %u\n", g.ulLogPixelsX, g.ulLogPixelsY);
  std::printf("  flTextCaps 0x%X\n", g.flTextCaps);
  std::printf("  ulDACRed %u\n  ulDACGreen %u\n  ulDACBlue %u\n", g.ulDACRed, g.ulDACGreen,
              g.ulDACBlue);
  std::printf("  ulAspectX %u\n  ulAspectY %u\n  ulAspectXY %u\n", g.ulAspectX, g.ulAspectY,
              g.ulAspectXY);
  std::printf("  xStyleStep %d\n  yStyleStep %d\n  denStyleStep %d\n", g.xStyleStep, g.yStyleStep,
              g.denStyleStep);
  std::printf("  ptlPhysOffset %d,%d\n  szlPhysSize %d,%d\n", g.ptlPhysOffset.x, g.ptlPhysOffset.y,
              g.szlPhysSize.cx, g.szlPhysSize.cy);
  std::printf("  ulNumPalReg %u\n  ulDevicePelsDPI %u\n  ulPrimaryOrder %u\n", g.ulNumPalReg,
              g.ulDevicePelsDPI, g.ulPrimaryOrder);
  std::printf("  ulHTPatternSize %u\n  ulHTOutputFormat %u\n  flHTFlags 0x%X\n", g.ulHTPatternSize,
              g.ulHTOutputFormat, g.flHTFlags);
  const COLORINFO& c = g.ciDevice;
  std::printf("  ciDevice red %d,%d,%d green %d,%d,%d blue %d,%d,%d white %d,%d,%d\n", c.Red.x,
              c.Red.y, c.Red.Y, c.Green.x, c.Green.y, c.Green.Y, c.Blue.x, c.Blue.y, c.Blue.Y,
              c.AlignmentWhite.x, c.AlignmentWhite.y, c.AlignmentWhite.Y);
}

void PrintDevInfo(const DEVINFO& d) {
  std::printf("DEVINFO\n");
  std::printf("  flGraphicsCaps 0x%X\n", d.flGraphicsCaps);
  PrintFont("lfDefaultFont", d.lfDefaultFont);
  PrintFont("lfAnsiVarFont", d.lfAnsiVarFont);
  PrintFont("lfAnsiFixFont", d.lfAnsiFixFont);
  std::printf("  cFonts %u\n  iDitherFormat %u\n  cxDither %u\n  cyDither %u\n", d.cFonts,
              d.iDitherFormat, d.cxDither, d.cyDither);
  std::printf("  hpalDefault %s\n  flGraphicsCaps2 0x%X\n", d.hpalDefault ? "set" : "none",
              d.flGraphicsCaps2);
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  Options options;
  if (!ParseOptions(args, &options)) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  std::string error;
  // With a printer, the model is the one the printer's data file names.
  if (!options.printer.empty() && !options.model.empty()) {
    HANDLE printer = nullptr;
    std::string data_file, model;
    bool agrees = true;
    if (OpenPrinterW(platform::Utf8ToWide(options.printer).c_str(), &printer, nullptr)) {
      agrees = !PrinterModel(printer, &data_file, &model, &error) ||
               CheckModelAgrees(options.model, options.printer, model, &error);
      ClosePrinter(printer);
    }
    if (!agrees) {
      std::fprintf(stderr, "pellahost: %s\n", error.c_str());
      return 2;
    }
  }
  EnabledDevice device;
  if (!device.Enable(options.model, options.port, options.printer, options.driver, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  const EngineHost& host = device.host();
  const std::string& printer_name = device.printer_name();
  driver::DeviceState* state = device.state();
  std::printf("driver %s\nprinter %s\n", options.driver.c_str(), printer_name.c_str());
  std::printf("port kind %s\n", PortKind(state).c_str());
  std::printf("version %d\n",
              driver::IsValidDeviceState(state) ? driver::GetJobValue(state, kParamVersion) : 0);
  std::printf("hooks");
  int offered = 0;
  for (const HookName& hook : kHookNames) {
    if (!host.hooks[hook.index]) continue;
    std::printf(" %s", hook.name);
    ++offered;
  }
  std::printf("\nhook count %d\n", offered);
  std::printf("surface hooks 0x%X", host.surface_hooks);
  for (const FlagName& flag : kSurfaceHookNames)
    if (host.surface_hooks & flag.flag) std::printf(" %s", flag.name);
  std::printf("\nsurface %dx%d\n", host.surface->sizlBitmap.cx, host.surface->sizlBitmap.cy);
  PrintGdiInfo(host.gdi_info);
  PrintDevInfo(host.dev_info);
  return 0;
}

}  // namespace pella::host
