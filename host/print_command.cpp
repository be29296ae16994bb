// pellahost print: the drawing front end. It reads a job file and turns each page's drawings
// into the DDI calls an application's GDI drawing becomes, through the engine host: text in a
// device face through DrvTextOut with a device font, other text with an engine (TrueType) font,
// lines, rectangles and ellipses as paths, inverted areas as blits that invert the target, images
// as blits with a colour translation, and pass-through data and driver commands as escapes.
// --page-png PREFIX saves page n's bitmap as the engine hands it to DrvSendPage, as PREFIX-n.png.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/ink_loss.h"
#include "host/application_pages.h"
#include "host/engine_host.h"
#include "host/host_commands.h"
#include "host/host_support.h"
#include "host/job_barcode.h"
#include "host/job_barcode_fonts.h"
#include "host/job_file.h"
#include "host/job_rfid.h"
#include "host/job_settings.h"
#include "host/temporary_printer.h"
#include "win/gdi_standin.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

constexpr const char* kUsage =
    "usage: pellahost print JOB.json (--model NAME | --printer NAME) --out FILE "
    "[--devmode FILE] [--page-png PREFIX] [--spool FILE] [--driver PATH]";
constexpr MIX kCopyPen = R2_COPYPEN << 8 | R2_COPYPEN;
constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ROP4 kInvertTarget = 0x5555;  // DSTINVERT
constexpr double kMillimetresPerInch = 25.4;
// Bezier handle length of a quarter ellipse, as a fraction of its radius.
constexpr double kQuarterArc = 0.5522847498;

struct Options {
  std::string job_path;
  std::string model;
  std::string out;
  std::string printer;
  std::string page_png;
  std::string devmode;  // a device mode the job starts from, as a property sheet wrote it
  std::string spool;    // where the job goes as the spooler took it, before the port's monitor
  std::string driver = PELLA_DRIVER_PATH;
};

// False for arguments that do not make a print command; *problem then says what is wrong when
// one argument is at fault.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* problem) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string* value = arg == "--model"      ? &options->model
                         : arg == "--out"      ? &options->out
                         : arg == "--printer"  ? &options->printer
                         : arg == "--page-png" ? &options->page_png
                         : arg == "--devmode"  ? &options->devmode
                         : arg == "--spool"    ? &options->spool
                         : arg == "--driver"   ? &options->driver
                                               : nullptr;
    if (value) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *problem = arg + " needs a value";
        return false;
      }
      *value = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *problem = "unknown option " + arg;
      return false;
    } else if (!options->job_path.empty()) {
      *problem = "one job file only: '" + arg + "' is a second";
      return false;
    } else {
      options->job_path = arg;
    }
  }
  // The model comes from the printer when one is named.
  return !options->job_path.empty() && !options->out.empty() &&
         (!options->model.empty() || !options->printer.empty());
}

// Engine objects of one drawing call, deleted when it ends.
struct BrushHolder {
  explicit BrushHolder(ULONG color) : brush(platform::CreateSolidBrush(color)) {}
  ~BrushHolder() { platform::DeleteBrush(brush); }
  BRUSHOBJ* brush;
};
struct PathHolder {
  PathHolder() : path(EngCreatePath()) {}
  ~PathHolder() { EngDeletePath(path); }
  PATHOBJ* path;
};
struct ClipHolder {
  ClipHolder() : clip(EngCreateClip()) {}
  ~ClipHolder() { EngDeleteClip(clip); }
  CLIPOBJ* clip;
};
struct TransformHolder {
  TransformHolder() : transform(platform::CreateTransform({1, 0, 0, 1, 0, 0})) {}
  ~TransformHolder() { platform::DeleteTransform(transform); }
  XFORMOBJ* transform;
};
struct FontDeleter {
  void operator()(FONTOBJ* font) const { platform::DeleteFont(font); }
};
struct StringDeleter {
  void operator()(STROBJ* string) const { platform::DeleteStringObject(string); }
};
struct SurfaceDeleter {
  void operator()(void* surface) const { EngDeleteSurface(surface); }
};
struct XlateDeleter {
  void operator()(XLATEOBJ* xlate) const { platform::DeleteXlate(xlate); }
};

// What the driver said on the engine's diagnostic output since it was last read, as a tail for
// a message ("" for nothing).
std::string DriverSaid() {
  std::string said;
  for (const std::string& line : platform::TakeDiagnostics()) said += ": " + line;
  return said;
}

// Draws one job's pages on an enabled engine host.
struct PageDrawer {
  EngineHost* host;
  std::filesystem::path job_folder;  // images are found relative to the job file
  double dpi_x, dpi_y;               // device resolution
  RECTL page;                        // the device's page in dots

  LONG DotsX(double mm) const {
    return static_cast<LONG>(std::lround(mm * dpi_x / kMillimetresPerInch));
  }
  LONG DotsY(double mm) const {
    return static_cast<LONG>(std::lround(mm * dpi_y / kMillimetresPerInch));
  }
  FIX FixX(double mm) const {
    return static_cast<FIX>(std::lround(mm * dpi_x / kMillimetresPerInch * 16));
  }
  FIX FixY(double mm) const {
    return static_cast<FIX>(std::lround(mm * dpi_y / kMillimetresPerInch * 16));
  }
  double PenDots(double mm) const { return mm * (dpi_x + dpi_y) / 2 / kMillimetresPerInch; }

  // The clip of a drawing within bounds: none when it lies on the page, else the page.
  void ClipTo(const RECTL& bounds, CLIPOBJ* clip) const {
    bool inside = bounds.left >= page.left && bounds.top >= page.top &&
                  bounds.right <= page.right && bounds.bottom <= page.bottom;
    if (inside) {
      clip->iDComplexity = DC_TRIVIAL;
      clip->rclBounds = page;
    } else {
      platform::SetClipRects(clip, &page, 1);
    }
  }

  bool Draw(const DrawItem& item, std::string* error) {
    switch (item.kind) {
      case DrawKind::kText:
        return DrawText(item, error);
      case DrawKind::kLine:
      case DrawKind::kRect:
      case DrawKind::kEllipse:
        return DrawShape(item, error);
      case DrawKind::kInvert:
        return DrawInvert(item, error);
      case DrawKind::kImage:
        return DrawImage(item, error);
      case DrawKind::kPassthrough:
        return SendPassthrough(item, error);
      case DrawKind::kCommand:
        return SendCommand(item, error);
      case DrawKind::kBarcode:  // sent by the page player, which places it first
        return Fail(item, "a barcode is drawn only on a label-application page", error);
    }
    return false;
  }

  bool DrawShape(const DrawItem& item, std::string* error) {
    const double* s = item.shape;
    BrushHolder black(0);
    ClipHolder clip;
    double pen = PenDots(item.width);
    LONG grow = static_cast<LONG>(std::ceil(pen)) + 1;
    if (item.kind == DrawKind::kLine) {
      RECTL bounds{
          std::min(DotsX(s[0]), DotsX(s[2])) - grow, std::min(DotsY(s[1]), DotsY(s[3])) - grow,
          std::max(DotsX(s[0]), DotsX(s[2])) + grow, std::max(DotsY(s[1]), DotsY(s[3])) + grow};
      ClipTo(bounds, clip.clip);
      if (item.width == 0) {
        if (RouteLineTo(host, clip.clip, black.brush, DotsX(s[0]), DotsY(s[1]), DotsX(s[2]),
                        DotsY(s[3]), kCopyPen))
          return true;
        return Fail(item, "the line was not drawn", error);
      }
    }
    PathHolder path;
    if (item.kind == DrawKind::kLine) {
      POINTFIX end{FixX(s[2]), FixY(s[3])};
      PATHOBJ_bMoveTo(path.path, {FixX(s[0]), FixY(s[1])});
      PATHOBJ_bPolyLineTo(path.path, &end, 1);
    } else {
      RECTL bounds{DotsX(s[0]) - grow, DotsY(s[1]) - grow, DotsX(s[0] + s[2]) + grow,
                   DotsY(s[1] + s[3]) + grow};
      ClipTo(bounds, clip.clip);
      if (item.kind == DrawKind::kRect)
        AddRectangle(s, path.path);
      else
        AddEllipse(s, path.path);
    }
    TransformHolder identity;
    LINEATTRS line{};
    if (item.width > 0) {
      line.fl = LA_GEOMETRIC;
      line.iJoin = JOIN_MITER;
      line.iEndCap = ENDCAP_BUTT;
      line.elWidth.e = static_cast<FLOATL>(pen);
      line.eMiterLimit = 10;
    } else {
      line.elWidth.l = 1;
    }
    BOOL done;
    if (!item.fill)
      done = RouteStrokePath(host, path.path, clip.clip, identity.transform, black.brush, nullptr,
                             &line, kCopyPen);
    else if (item.width == 0)
      done = RouteFillPath(host, path.path, clip.clip, black.brush, nullptr, kCopyPen,
                           FP_ALTERNATEMODE);
    else
      done = RouteStrokeAndFillPath(host, path.path, clip.clip, identity.transform, black.brush,
                                    &line, black.brush, nullptr, kCopyPen, FP_ALTERNATEMODE);
    return done ? true : Fail(item, "the shape was not drawn", error);
  }

  // An inverted rectangle (InvertRect): a blit that inverts the target, with no source or brush.
  bool DrawInvert(const DrawItem& item, std::string* error) {
    const double* s = item.shape;
    RECTL target{DotsX(s[0]), DotsY(s[1]), DotsX(s[0] + s[2]), DotsY(s[1] + s[3])};
    ClipHolder clip;
    ClipTo(target, clip.clip);
    if (RouteBitBlt(host, nullptr, nullptr, clip.clip, nullptr, &target, nullptr, nullptr, nullptr,
                    nullptr, kInvertTarget))
      return true;
    return Fail(item, "the area was not inverted" + Refusal(GetLastError()), error);
  }

  void AddRectangle(const double* s, PATHOBJ* path) const {
    POINTFIX corners[] = {{FixX(s[0] + s[2]), FixY(s[1])},
                          {FixX(s[0] + s[2]), FixY(s[1] + s[3])},
                          {FixX(s[0]), FixY(s[1] + s[3])}};
    PATHOBJ_bMoveTo(path, {FixX(s[0]), FixY(s[1])});
    PATHOBJ_bPolyLineTo(path, corners, 3);
    PATHOBJ_bCloseFigure(path);
  }

  // An ellipse inside its box as four Bezier quarters, clockwise from its right end.
  void AddEllipse(const double* s, PATHOBJ* path) const {
    double cx = s[0] + s[2] / 2, cy = s[1] + s[3] / 2, rx = s[2] / 2, ry = s[3] / 2;
    double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    POINTFIX curves[] = {
        {FixX(cx + rx), FixY(cy + ky)}, {FixX(cx + kx), FixY(cy + ry)}, {FixX(cx), FixY(cy + ry)},
        {FixX(cx - kx), FixY(cy + ry)}, {FixX(cx - rx), FixY(cy + ky)}, {FixX(cx - rx), FixY(cy)},
        {FixX(cx - rx), FixY(cy - ky)}, {FixX(cx - kx), FixY(cy - ry)}, {FixX(cx), FixY(cy - ry)},
        {FixX(cx + kx), FixY(cy - ry)}, {FixX(cx + rx), FixY(cy - ky)}, {FixX(cx + rx), FixY(cy)},
    };
    PATHOBJ_bMoveTo(path, {FixX(cx + rx), FixY(cy)});
    PATHOBJ_bPolyBezierTo(path, curves, 12);
    PATHOBJ_bCloseFigure(path);
  }

  // The names of the driver's device faces (UTF-8; face n at n - 1, empty for a face without a
  // usable name), read once: every text item looks its face up by name.
  struct FaceNames {
    std::vector<std::string> names;
    bool read = false;
  } faces;

  const std::vector<std::string>& DeviceFaceNames() {
    std::vector<std::string>& face_names = faces.names;
    if (faces.read) return face_names;
    faces.read = true;
    ULONG count = DeviceFaceCount(host);
    if (count >= 100000) return face_names;
    face_names.resize(count);
    for (ULONG face = 1; face <= count; ++face) {
      IFIMETRICS* ifi = DeviceFace(host, face);
      // The face name lies within the face's block and ends there.
      if (!ifi || ifi->dpwszFaceName <= 0 || static_cast<ULONG>(ifi->dpwszFaceName) >= ifi->cjThis)
        continue;
      const auto* text =
          reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
      std::size_t room = (ifi->cjThis - static_cast<ULONG>(ifi->dpwszFaceName)) / sizeof(WCHAR);
      std::size_t length = 0;
      while (length < room && text[length]) ++length;
      if (length < room)
        face_names[face - 1] = platform::WideToUtf8(std::u16string(text, length).c_str());
    }
    return face_names;
  }

  // The device faces' names, each once, for a message.
  std::string DeviceFaceList() {
    std::vector<std::string> names;
    for (const std::string& name : DeviceFaceNames())
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    if (names.empty()) return "the printer has no faces of its own";
    std::string list = "the printer's own faces are";
    for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", '" : " '") + names[i] + "'";
    return list;
  }

  // The device face of a name nearest the wanted em height (and average character width, when
  // one is asked for: faces of one font come in several magnifications), 0 when the driver has
  // none.
  ULONG FindDeviceFace(const std::string& name, double em_dots, double width_dots) {
    ULONG best = 0;
    double best_distance = 0;
    const std::vector<std::string>& names = DeviceFaceNames();
    for (ULONG face = 1; face <= names.size(); ++face) {
      if (names[face - 1].empty() || !EqualsNoCase(names[face - 1].c_str(), name.c_str())) continue;
      IFIMETRICS* ifi = DeviceFace(host, face);
      if (!ifi || ifi->fwdUnitsPerEm <= 0) continue;
      double distance = std::fabs(ifi->fwdUnitsPerEm - em_dots);
      if (width_dots > 0) {
        // A face printed in whole magnifications reaches a size as a whole multiple of its
        // own: the face whose multiples come nearest the height and width asked for.
        auto off = [](double wanted, double own) {
          return std::fabs(std::max(1.0, std::round(wanted / own)) * own - wanted);
        };
        if (ifi->fwdAveCharWidth > 0)
          distance = off(em_dots, ifi->fwdUnitsPerEm) + off(width_dots, ifi->fwdAveCharWidth);
      }
      if (!best || distance < best_distance) {
        best = face;
        best_distance = distance;
      }
    }
    return best;
  }

  bool DrawText(const DrawItem& item, std::string* error) {
    std::u16string text = platform::Utf8ToWide(item.text);
    if (text.empty()) return true;
    double em_dots = item.height * dpi_y / kMillimetresPerInch;
    POINTL top_left{DotsX(item.x), DotsY(item.y)};
    BrushHolder black(0);
    ClipHolder clip;
    std::vector<GLYPHPOS> glyphs;
    RECTL box{};
    std::unique_ptr<FONTOBJ, FontDeleter> font;
    const double width_dots = item.width * dpi_x / kMillimetresPerInch;
    if (ULONG face = FindDeviceFace(item.font, em_dots, width_dots)) {
      IFIMETRICS* ifi = DeviceFace(host, face);
      FD_GLYPHSET* set = DeviceGlyphSet(host, face);
      float scale = static_cast<float>(em_dots / ifi->fwdUnitsPerEm);
      // A width given scales along the baseline apart from the height, as a font asked for by
      // its average character width: that width over the face's own average.
      float along = scale;
      if (width_dots > 0 && ifi->fwdAveCharWidth > 0)
        along = static_cast<float>(width_dots / ifi->fwdAveCharWidth);
      // Along the baseline (cos, -sin) and down the glyphs (sin, cos) on the page, whose y
      // grows downwards; notional y grows up the glyphs.
      const int turns = static_cast<int>(item.rotation) / 90 % 4;
      const int cosine[] = {1, 0, -1, 0}, sine[] = {0, 1, 0, -1};
      const auto c = static_cast<float>(cosine[turns]), n = static_cast<float>(sine[turns]);
      font.reset(platform::CreateDeviceFont(
          face, {c * along, -n * along, -n * scale, -c * scale, 0, 0}, ifi, set,
          {static_cast<LONG>(dpi_x), static_cast<LONG>(dpi_y)}));
      LayoutDeviceText(text, *ifi, set, scale, along, turns, font.get(), top_left, &glyphs, &box);
    } else if (item.width > 0) {
      return Fail(item, "a width needs a device face", error);
    } else if (item.rotation != 0) {
      return Fail(item, "a rotation needs a device face", error);
    } else {
      std::string message;
      font.reset(platform::CreateTrueTypeFont(
          item.font, em_dots, {static_cast<LONG>(dpi_x), static_cast<LONG>(dpi_y)}, &message));
      if (!font) {
        // A face the machine lacks may be one of the printer's own, misspelt.
        if (message.rfind("no font named", 0) == 0) message += "; " + DeviceFaceList();
        return Fail(item, "font: " + message, error);
      }
      platform::LayoutTrueTypeText(font.get(), text, top_left, &glyphs, &box);
    }
    ClipTo(box, clip.clip);
    std::unique_ptr<STROBJ, StringDeleter> string(
        platform::CreateStringObject(glyphs.data(), static_cast<ULONG>(glyphs.size()), text,
                                     SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL, box));
    if (RouteTextOut(host, string.get(), font.get(), clip.clip, nullptr, nullptr, black.brush,
                     nullptr, nullptr, kCopyPen))
      return true;
    // The driver's own reason, when it gave one, says more than the error it left.
    const DWORD code = GetLastError();
    const std::string said = DriverSaid();
    return Fail(item, "the text was not drawn" + (said.empty() ? Refusal(code) : said), error);
  }

  // Glyph handles from the face's glyph set and positions from the driver's advance widths.
  void LayoutDeviceText(const std::u16string& text, const IFIMETRICS& ifi, const FD_GLYPHSET* set,
                        float scale, float along, int turns, FONTOBJ* font, POINTL top_left,
                        std::vector<GLYPHPOS>* glyphs, RECTL* box) {
    auto handle_of = [&](char16_t c, HGLYPH* out) {
      for (ULONG r = 0; set && r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (c >= run.wcLow && c - run.wcLow < run.cGlyphs) {
          *out = run.phg ? run.phg[c - run.wcLow] : c;
          return true;
        }
      }
      return false;
    };
    std::vector<HGLYPH> handles;
    for (char16_t c : text) {
      HGLYPH h = 0;
      if (handle_of(c, &h) || handle_of(ifi.wcDefaultChar, &h)) handles.push_back(h);
    }
    std::vector<USHORT> widths;
    if (!DeviceAdvanceWidths(host, font, handles, &widths)) {
      // Without the driver's widths every glyph advances by the face's average width.
      widths.assign(handles.size(),
                    static_cast<USHORT>(std::lround(ifi.fwdAveCharWidth * along * 16)));
    }
    // The text's frame turned about its top-left corner: x along the baseline, y down the glyphs.
    const int cosine[] = {1, 0, -1, 0}, sine[] = {0, 1, 0, -1};
    const LONG c = cosine[turns], n = sine[turns];
    auto place = [&](long along, long down) {
      return POINTL{top_left.x + static_cast<LONG>(along * c + down * n),
                    top_left.y + static_cast<LONG>(-along * n + down * c)};
    };
    const long ascent = std::lround(ifi.fwdWinAscender * scale);
    const long descent = std::lround(ifi.fwdWinDescender * scale);
    long pen = 0;  // 28.4
    for (std::size_t i = 0; i < handles.size(); ++i) {
      glyphs->push_back({handles[i], nullptr, place((pen + 8) >> 4, ascent)});
      pen += widths[i];
    }
    const POINTL a = top_left, b = place((pen + 8) >> 4, ascent + descent);
    *box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  bool DrawImage(const DrawItem& item, std::string* error) {
    std::filesystem::path path(item.image);
    if (path.is_relative()) path = job_folder / path;
    std::string message;
    std::unique_ptr<void, SurfaceDeleter> image(
        platform::LoadPngBitmap(path.string().c_str(), &message));
    if (!image) return Fail(item, "image: " + message, error);
    SURFOBJ* source = EngLockSurface(image.get());
    LONG iw = source->sizlBitmap.cx, ih = source->sizlBitmap.cy;
    // A missing side keeps the image's proportions; both missing keep its pixels as dots.
    double w = item.w > 0   ? item.w * dpi_x / kMillimetresPerInch
               : item.h > 0 ? item.h * dpi_y / kMillimetresPerInch * iw / ih
                            : iw;
    double h = item.h > 0   ? item.h * dpi_y / kMillimetresPerInch
               : item.w > 0 ? item.w * dpi_x / kMillimetresPerInch * ih / iw
                            : ih;
    RECTL target{DotsX(item.x), DotsY(item.y), 0, 0};
    target.right = target.left + std::max<LONG>(1, static_cast<LONG>(std::lround(w)));
    target.bottom = target.top + std::max<LONG>(1, static_cast<LONG>(std::lround(h)));
    ClipHolder clip;
    ClipTo(target, clip.clip);
    std::unique_ptr<XLATEOBJ, XlateDeleter> xlate(
        platform::CreateXlateToMono(BMF_32BPP, nullptr, 0));
    BOOL done;
    if (target.right - target.left == iw && target.bottom - target.top == ih) {
      POINTL origin{0, 0};
      done = RouteBitBlt(host, source, nullptr, clip.clip, xlate.get(), &target, &origin, nullptr,
                         nullptr, nullptr, kSourceCopy);
    } else {
      RECTL from{0, 0, iw, ih};
      done = RouteStretchBlt(host, source, nullptr, clip.clip, xlate.get(), &target, &from, nullptr,
                             HALFTONE);
    }
    return done ? true : Fail(item, "the image was not drawn", error);
  }

  // Raw printer bytes: a 16-bit count and the bytes.
  bool SendPassthrough(const DrawItem& item, std::string* error) {
    std::vector<BYTE> input(2 + item.text.size());
    input[0] = static_cast<BYTE>(item.text.size() & 0xFF);
    input[1] = static_cast<BYTE>(item.text.size() >> 8);
    std::copy(item.text.begin(), item.text.end(), input.begin() + 2);
    bool offered = false;
    ULONG result = Escape(host, PASSTHROUGH, static_cast<ULONG>(input.size()), input.data(), 0,
                          nullptr, &offered);
    if (!offered) return Fail(item, "the driver takes no escapes", error);
    if (result == static_cast<ULONG>(-1) || (result == 0 && !item.text.empty()))
      return Fail(item, "the driver refused the pass-through data", error);
    return true;
  }

  // Whether the printer's definition offers RFID (RFIDSupport), asked once as the label
  // application asks it before it sends a tag's records.
  bool OffersRfid() {
    if (rfid_support < 0) {
      std::vector<std::uint8_t> payload(40, 0);
      StoreU16(payload.data(), 40);
      StoreU16(payload.data() + 2, static_cast<std::uint32_t>(kParamRFIDSupport));
      std::vector<std::uint8_t> answer;
      std::int32_t result = 0;
      rfid_support = SendRecord(6118, payload, &result, &answer) && result == 1 &&
                             answer.size() >= 40 &&
                             (answer[36] | answer[37] | answer[38] | answer[39]) != 0
                         ? 1
                         : 0;
    }
    return rfid_support == 1;
  }
  int rfid_support = -1;  // -1 not asked yet

  bool SendCommand(const DrawItem& item, std::string* error) {
    if (IsRfidRecord(item.code) && !OffersRfid())
      return Fail(item, "the printer has no RFID encoder (its definition offers no RFID)", error);
    std::int32_t result = 0;
    std::string problem;
    if (!SendRecord(item.code, item.payload, &result, nullptr, &problem))
      return Fail(item, problem, error);
    std::printf("%s: command %d result %d\n", item.where.c_str(), item.code, result);
    // -1 is the driver's answer to a record it did not carry out.
    if (result == -1)
      return Fail(item, "the driver refused command " + std::to_string(item.code) + " (result -1)",
                  error);
    return true;
  }

  // Why the driver refused a drawing, from the error it left.
  static std::string Refusal(DWORD code) {
    switch (code) {
      case ERROR_INVALID_DATA:
        return ": the printer cannot encode it (error " + std::to_string(code) + ")";
      case ERROR_INSUFFICIENT_BUFFER:
        return ": it is longer than the printer takes (error " + std::to_string(code) + ")";
      case ERROR_NOT_SUPPORTED:
        return ": the printer cannot reverse what it draws under it (error " +
               std::to_string(code) + ")";
      default:
        return code ? " (error " + std::to_string(code) + ")" : "";
    }
  }

  static bool Fail(const DrawItem& item, const std::string& message, std::string* error) {
    *error = item.where + ": " + message;
    return false;
  }

  // One driver-command record through PASSTHROUGH: the result word and the payload as the
  // driver left it.
  bool SendRecord(std::int32_t code, const std::vector<std::uint8_t>& payload, std::int32_t* result,
                  std::vector<std::uint8_t>* answer, std::string* problem = nullptr) {
    std::vector<std::uint8_t> reply;
    const RecordSend sent = SendCommandRecord(host, code, payload, &reply);
    if (sent != RecordSend::kAnswered) {
      if (problem)
        *problem = sent == RecordSend::kRefused ? "the driver refused the command"
                                                : "the driver takes no escapes";
      return false;
    }
    *result = static_cast<std::int16_t>(reply[4] | reply[5] << 8);
    if (answer) answer->assign(reply.begin() + 6, reply.end());
    return true;
  }

  // A text's rectangle in dots for the label application's element descriptor: its cell
  // height, and a width guessed from its length.
  void TextBounds(const DrawItem& item, std::int32_t rect[4]) const {
    const double length = static_cast<double>(item.text.size()) * item.height * 0.6;
    rect[0] = DotsX(item.x);
    rect[1] = DotsY(item.y);
    rect[2] = DotsX(item.x + length);
    rect[3] = DotsY(item.y + item.height);
  }

  // The pen of a line or frame in whole dots, as the driver reads it from the engine's line
  // attributes: one dot for a cosmetic pen.
  std::int32_t PenWidth(double mm) const {
    return mm > 0 ? std::max<std::int32_t>(1, static_cast<std::int32_t>(PenDots(mm))) : 1;
  }

  // What the printer takes of shapes, asked once as the label application asks it: whether it
  // draws lines (and filled areas), boxes and inverse areas, and their thickest sides in dots.
  struct ShapeCaps {
    bool asked = false;
    bool lines = false, boxes = false, inverse = false;
    std::int32_t line_thick = 0, box_thick_x = 0, box_thick_y = 0;
  } caps;

  void AskShapeCaps() {
    if (caps.asked) return;
    caps.asked = true;
    auto ask = [this](std::int32_t code, std::size_t length, std::vector<std::uint8_t>* answer) {
      std::vector<std::uint8_t> payload(length, 0);
      StoreU16(payload.data(), static_cast<std::uint32_t>(length));
      std::int32_t result = 0;
      return SendRecord(code, payload, &result, answer) && result == 1 &&
             answer->size() >= length;
    };
    auto word = [](const std::vector<std::uint8_t>& answer, std::size_t at) {
      return static_cast<std::int32_t>(static_cast<std::int16_t>(answer[at] | answer[at + 1] << 8));
    };
    std::vector<std::uint8_t> answer;
    if (ask(11, 14, &answer)) {
      caps.lines = word(answer, 2) != 0;
      caps.line_thick = word(answer, 12);
    }
    if (ask(10, 16, &answer)) {
      caps.boxes = word(answer, 2) != 0;
      caps.box_thick_x = word(answer, 12);
      caps.box_thick_y = word(answer, 14);
    }
    if (ask(12, 12, &answer)) caps.inverse = word(answer, 2) != 0;
  }

  bool OnPage(const std::int32_t rect[4]) const {
    return rect[0] >= page.left && rect[1] >= page.top && rect[2] <= page.right &&
           rect[3] <= page.bottom && rect[0] < rect[2] && rect[1] < rect[3];
  }

  // A filled area the printer draws as a line element over it, when it takes one that thick.
  bool PlanFilledArea(ItemPlan* plan, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) const {
    *plan = ItemPlan{ItemPlan::kObject, 305, {left, top, right, bottom}, 0, ""};
    const std::int32_t thickness = std::min(right - left, bottom - top);
    return caps.lines && OnPage(plan->rect) &&
           (caps.line_thick <= 0 || thickness <= caps.line_thick);
  }

  // How an item of a label-application page goes to the printer, placed as a plain job's
  // drawing of it would be: a text in a face of the printer, straight lines, boxes, filled
  // areas and inverse areas as the printer's elements where it has them (within its limits and
  // the page); everything else as graphics the engine draws.
  ItemPlan Plan(const DrawItem& item) {
    ItemPlan plan;
    plan.how = ItemPlan::kGraphics;
    const double* s = item.shape;
    switch (item.kind) {
      case DrawKind::kText: {
        const double em = item.height * dpi_y / kMillimetresPerInch;
        if (FindDeviceFace(item.font, em, item.width * dpi_x / kMillimetresPerInch) == 0)
          return plan;
        plan.how = ItemPlan::kObject;
        plan.kind = 302;
        TextBounds(item, plan.rect);
        return plan;
      }
      case DrawKind::kBarcode:
        plan.how = ItemPlan::kObject;
        plan.kind = kBarcodeElementKind;
        plan.rect[0] = DotsX(s[0]);
        plan.rect[1] = DotsY(s[1]);
        plan.rect[2] = DotsX(s[0] + s[2]);
        plan.rect[3] = DotsY(s[1] + s[3]);
        return plan;
      case DrawKind::kLine: {
        AskShapeCaps();
        const std::int32_t x1 = DotsX(s[0]), y1 = DotsY(s[1]), x2 = DotsX(s[2]),
                           y2 = DotsY(s[3]);
        if ((x1 == x2) == (y1 == y2)) return plan;  // slanted, or a single dot
        // Centred across its axis, its ends where they are.
        const std::int32_t w = PenWidth(item.width), g = w / 2;
        ItemPlan line;
        const bool fits =
            x1 == x2 ? PlanFilledArea(&line, x1 - g, std::min(y1, y2), x1 - g + w, std::max(y1, y2))
                     : PlanFilledArea(&line, std::min(x1, x2), y1 - g, std::max(x1, x2), y1 - g + w);
        return fits ? line : plan;
      }
      case DrawKind::kRect: {
        AskShapeCaps();
        const std::int32_t x0 = DotsX(s[0]), y0 = DotsY(s[1]), x2 = DotsX(s[0] + s[2]),
                           y2 = DotsY(s[1] + s[3]);
        const std::int32_t w = PenWidth(item.width), g = w / 2;
        const std::int32_t left = std::min(x0, x2), right = std::max(x0, x2);
        const std::int32_t top = std::min(y0, y2), bottom = std::max(y0, y2);
        ItemPlan area;
        if (item.fill) {
          // A fill alone covers the rectangle as the engine fills it; with a frame, the frame's
          // outer edge.
          const bool fits = item.width > 0 ? PlanFilledArea(&area, left - g, top - g,
                                                            right + g + 1, bottom + g + 1)
                                           : PlanFilledArea(&area, left, top, right, bottom);
          return fits ? area : plan;
        }
        ItemPlan box{ItemPlan::kObject, 301,
                     {left - g, top - g, right + g + 1, bottom + g + 1}, w, ""};
        if (caps.boxes && OnPage(box.rect) && (caps.box_thick_x <= 0 || w <= caps.box_thick_x) &&
            (caps.box_thick_y <= 0 || w <= caps.box_thick_y))
          return box;
        return plan;
      }
      case DrawKind::kInvert: {
        AskShapeCaps();
        ItemPlan area{ItemPlan::kObject, 306,
                      {DotsX(s[0]), DotsY(s[1]), DotsX(s[0] + s[2]), DotsY(s[1] + s[3])}, 0, ""};
        if (caps.inverse && OnPage(area.rect)) return area;
        area.how = ItemPlan::kGraphics;  // its place stays, for what lies under it
        return area;
      }
      default:
        return plan;  // ellipses and images
    }
  }

  // Draws an item by the engine alone: the driver's drawing hooks are left out, so nothing of it
  // becomes a printer element.
  bool Render(const DrawItem& item, std::string* error) {
    const FLONG hooks = host->surface_hooks;
    host->surface_hooks = 0;
    const bool drawn = Draw(item, error);
    host->surface_hooks = hooks;
    return drawn;
  }

  // The ink of the page bitmap (set bits are white) as bitmap records of whole bytes, each
  // within the 16-bit length of a record, blank bands left out; the bitmap is whitened there.
  std::vector<GraphicBand> TakeGraphics() {
    std::vector<GraphicBand> bands;
    SURFOBJ* surface = host->surface;
    if (!surface || !surface->pvScan0) return bands;
    const LONG width = surface->sizlBitmap.cx, height = surface->sizlBitmap.cy;
    const LONG row_bytes = (width + 7) / 8;
    auto row = [surface](LONG y) {
      return static_cast<BYTE*>(surface->pvScan0) + static_cast<std::int64_t>(y) * surface->lDelta;
    };
    // The ink's box in whole bytes.
    LONG first = row_bytes, last = -1, top = height, bottom = -1;
    for (LONG y = 0; y < height; ++y) {
      const BYTE* bits = row(y);
      for (LONG b = 0; b < row_bytes; ++b) {
        // Bits past the page's width in its last byte are not ink.
        const int used = b == row_bytes - 1 && width % 8 ? width % 8 : 8;
        const BYTE mask = static_cast<BYTE>(0xFF << (8 - used));
        if ((bits[b] & mask) == mask) continue;
        first = std::min(first, b);
        last = std::max(last, b);
        top = std::min(top, y);
        bottom = y;
      }
    }
    if (last < 0) return bands;
    constexpr LONG kHeaderBytes = 14;
    constexpr LONG kMostPayload = 65000;
    const LONG band_bytes = last - first + 1;
    const LONG band_width = std::min(band_bytes * 8, width - first * 8);
    const LONG rows = std::max<LONG>(1, std::min<LONG>((kMostPayload - kHeaderBytes) / band_bytes,
                                                       32767));
    for (LONG y = top; y <= bottom; y += rows) {
      const LONG count = std::min(rows, bottom + 1 - y);
      GraphicBand band;
      band.rect[0] = first * 8;
      band.rect[1] = y;
      band.rect[2] = first * 8 + band_width;
      band.rect[3] = y + count;
      band.payload.assign(kHeaderBytes + band_bytes * count, 0);
      StoreU16(band.payload.data(), static_cast<std::uint32_t>(band.payload.size()));
      StoreU16(band.payload.data() + 2, static_cast<std::uint32_t>(band_width));
      StoreU16(band.payload.data() + 4, static_cast<std::uint32_t>(count));
      StoreU16(band.payload.data() + 6, static_cast<std::uint32_t>(band_bytes));
      bool inked = false;
      for (LONG r = 0; r < count; ++r) {
        BYTE* bits = row(y + r) + first;
        std::memcpy(band.payload.data() + kHeaderBytes + r * band_bytes, bits,
                    static_cast<std::size_t>(band_bytes));
        for (LONG b = 0; b < band_bytes && !inked; ++b) inked = bits[b] != 0xFF;
        std::memset(bits, 0xFF, static_cast<std::size_t>(band_bytes));
      }
      if (inked) bands.push_back(std::move(band));
    }
    return bands;
  }

  ApplicationHost Application() {
    ApplicationHost application;
    application.send = [this](std::int32_t code, const std::vector<std::uint8_t>& payload,
                              std::int32_t* result, std::vector<std::uint8_t>* answer) {
      return SendRecord(code, payload, result, answer);
    };
    application.draw = [this](const DrawItem& item, std::string* error) {
      return Draw(item, error);
    };
    application.plan = [this](const DrawItem& item) { return Plan(item); };
    application.render = [this](const DrawItem& item, std::string* error) {
      return Render(item, error);
    };
    application.take_graphics = [this] { return TakeGraphics(); };
    application.driver_reason = [] {
      const std::string said = DriverSaid();
      return said.empty() ? said : said.substr(2);
    };
    application.code_page = ToLabelCodePage;
    return application;
  }
};

// Job settings are numbered parameters 300-406 named as the vocabulary names them.
bool CheckSettingNames(const JobFile& job, std::string* error) {
  for (const auto& [name, value] : job.settings) {
    std::int32_t id = ParameterIdByName(name.c_str());
    if (id < kJobSettingFirst || id > kJobSettingLast) {
      *error = "settings." + name + ": not a job setting";
      return false;
    }
  }
  return true;
}

std::string PagePngPath(const std::string& prefix, std::size_t page) {
  return prefix + "-" + std::to_string(page + 1) + ".png";
}

// The output file: the job writes into a new file beside it, which replaces the old one only
// when the job succeeded, so that a failed job leaves the old file as it was. A device or pipe
// (anything but a regular file) is written directly.
class OutputFile {
 public:
  ~OutputFile() { Discard(); }

  bool Open(const std::string& path, std::string* error) {
    path_ = path;
    std::error_code code;
    std::filesystem::path target(path);
    auto status = std::filesystem::status(target, code);
    if (std::filesystem::is_directory(status)) return Fail(EISDIR, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      write_path_ = path;
      return true;
    }
    // A link is followed: the file it names is replaced, and the link stays.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, code))) {
      std::filesystem::path linked = std::filesystem::canonical(target, code);
      if (!code) target = linked;
    }
    final_path_ = target.string();
    std::filesystem::path folder = target.parent_path();
    std::string name =
        "." + target.filename().string() + ".pellahost-" + std::to_string(getpid()) + ".tmp";
    write_path_ = (folder.empty() ? std::filesystem::path(name) : folder / name).string();
    int fd = ::open(write_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(errno, error);
    // The new file keeps the old one's permissions.
    struct stat old {};
    if (::stat(final_path_.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    ::close(fd);
    return true;
  }
  // Where the job's bytes go.
  const std::string& write_path() const { return write_path_; }

  // The finished file takes the old one's place.
  bool Commit(std::string* error) {
    if (final_path_.empty()) return true;
    if (std::rename(write_path_.c_str(), final_path_.c_str()) != 0) return Fail(errno, error);
    final_path_.clear();
    return true;
  }
  void Discard() {
    if (!final_path_.empty()) std::remove(write_path_.c_str());
    final_path_.clear();
  }
  bool Fail(int code, std::string* error) const {
    *error = "cannot write " + path_ + ": " + std::strerror(code);
    return false;
  }

 private:
  std::string path_;        // as the user named it
  std::string final_path_;  // the file replaced on success; empty when written directly
  std::string write_path_;  // the file the job writes
};

// Whether the printer's port has two-way support (its PRINTER_INFO_2 attributes).
bool PortHasTwoWaySupport(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return false;
  PRINTER_INFO_2W printer_info;
  std::memcpy(&printer_info, info.data(), sizeof printer_info);
  return (printer_info.Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
}

// The job on its way from the spooler to the printer: kept as the spooler took it when a spool
// file is asked for and, on a port with two-way support, read by the port's language monitor,
// which takes its in-band records out; the output file then holds what the printer gets.
bool PassPortMonitor(HANDLE printer, const std::string& output, const std::string& spool,
                     std::string* error) {
  const bool two_way = PortHasTwoWaySupport(printer);
  if (!two_way && spool.empty()) return true;
  std::ifstream in(output, std::ios::binary);
  std::vector<std::uint8_t> job((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    *error = "cannot read the job back from " + output;
    return false;
  }
  auto write = [error](const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (file.flush()) return true;
    *error = "cannot write " + path;
    return false;
  };
  if (!spool.empty() && !write(spool, job)) return false;
  if (!two_way) return true;
  std::vector<std::uint8_t> printer_bytes;
  std::vector<platform::MonitorRecordRead> records;
  std::string reason;
  if (!platform::ReadMonitorRecords(job, GetInstallDefine111() != 0, &printer_bytes, &records,
                                    &reason)) {
    *error = "the port's language monitor cannot read the job: " + reason;
    return false;
  }
  std::string codes;
  for (const auto& record : records) {
    char code[8];
    std::snprintf(code, sizeof code, record.code >= 0x30 ? " '%c'" : " %d", record.code);
    codes += code;
  }
  std::printf("port monitor: %zu in-band records taken out%s%s\n", records.size(),
              records.empty() ? "" : ", codes", codes.c_str());
  return write(output, printer_bytes);
}

// The printer of the job: an installed one, or one made for the job whose data file names the
// model. Says which model the driver will use for it.
struct JobPrinter {
  TemporaryPrinter temporary;
  std::string name;
  std::string data_file;  // Windows path
  HANDLE handle = nullptr;
  ~JobPrinter() {
    if (handle) ClosePrinter(handle);
  }
};

// Opens the printer; with --printer, the model the driver uses for it must be the --model given.
// Returns 0, or the exit status with the message written.
int OpenJobPrinter(Options* options, JobPrinter* printer) {
  std::string error;
  if (options->printer.empty()) {
    if (!printer->temporary.Install(options->model, "", &error)) {
      std::fprintf(stderr, "pellahost: %s\n", error.c_str());
      return 1;
    }
    printer->name = printer->temporary.name();
  } else {
    RemoveStaleTemporaryPrinters();
    printer->name = options->printer;
  }
  std::u16string wide_name = platform::Utf8ToWide(printer->name);
  if (!OpenPrinterW(wide_name.c_str(), &printer->handle, nullptr)) {
    printer->handle = nullptr;
    const bool missing = GetLastError() == ERROR_INVALID_PRINTER_NAME;
    std::fprintf(stderr, "pellahost: %s%s\n", PrinterOpenFailure(printer->name).c_str(),
                 missing ? " (see pellahost printer list)" : "");
    return 1;
  }
  std::string model;
  if (!PrinterModel(printer->handle, &printer->data_file, &model, &error)) {
    std::fprintf(stderr, "pellahost: %s: %s\n", printer->name.c_str(), error.c_str());
    return 1;
  }
  if (!CheckModelAgrees(options->model, printer->name, model, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 2;
  }
  options->model = model;
  return 0;
}

// A whole driver device mode from a file; false with the reason.
bool ReadDevModeFile(const std::string& path, std::string* bytes, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!IsJobDevMode(bytes->data(), bytes->size())) {
    *error = path + " is not a device mode of this driver";
    return false;
  }
  return true;
}

// The printer's global default device mode when it is a whole device mode of this driver, else
// empty.
std::string PrinterDefaultDevMode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  if (needed == 0) return std::string();
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 8, info.data(), needed, &needed)) return std::string();
  const auto* devmode = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  if (!devmode || static_cast<std::size_t>(bytes - info.data()) + kDriverDevModeSize > needed ||
      !DevModeFitsBuffer(devmode, kDriverDevModeSize) || !IsDriverDevMode(devmode))
    return std::string();
  return std::string(reinterpret_cast<const char*>(bytes), kDriverDevModeSize);
}

// Loads the printer's definition as the driver will, checks the job's settings against it and
// builds the job's device mode. Returns 0, or the exit status with the message written.
int PrepareJobDevMode(const JobPrinter& printer, const JobFile& job, const std::string& given,
                      DriverDevmode* devmode, bool* has_devmode) {
  DefinitionLoadError load_error{};
  std::u16string data_file = platform::Utf8ToWide(printer.data_file);
  PrinterDefinition* definition =
      LoadPrinterDefinition(printer.handle, data_file.c_str(), nullptr, 0, &load_error);
  if (!definition) {
    std::fprintf(stderr,
                 "pellahost: the definition of printer '%s' (data file %s) does not load: %s\n",
                 printer.name.c_str(), printer.data_file.c_str(), load_error.reason);
    return 1;
  }
  std::string error;
  bool ok = CheckJobSettings(definition, job, &error);
  // Without a device mode of its own a job on an installed printer starts, as an application's
  // does, from the printer's default device mode when it has one of this driver (a printer made
  // for the job has none).
  std::string printer_default;
  if (ok && given.empty() && !job.application && printer.temporary.name().empty())
    printer_default = PrinterDefaultDevMode(printer.handle);
  // Job settings travel in the job's device mode, as an application's would.
  if (ok && !printer_default.empty()) {
    std::memcpy(devmode->bytes, printer_default.data(), printer_default.size());
    ApplyJobSettings(job, devmode);
    *has_devmode = true;
  } else if (ok && !given.empty()) {
    // The given device mode, with the job's settings over it.
    std::string bytes;
    ok = ReadDevModeFile(given, &bytes, &error);
    if (ok) {
      std::memcpy(devmode->bytes, bytes.data(), bytes.size());
      ApplyJobSettings(job, devmode);
      *has_devmode = true;
    }
  } else {
    *has_devmode = ok && (!job.settings.empty() || job.paper > 0 || job.application);
    if (*has_devmode) BuildJobDevMode(definition, platform::Utf8ToWide(printer.name), job, devmode);
  }
  if (ok && job.application) MarkLabelApplicationJob(devmode);
  FreePrinterDefinition(definition);
  if (ok) return 0;
  std::fprintf(stderr, "pellahost: %s\n", error.c_str());
  return 1;
}

// The page's text items in one of the job's barcode fonts, as "pages[0].draw[1]" joined by
// ", "; empty when it has none.
std::string BarcodeFontItems(const JobFile& job, const JobPage& page) {
  std::string items;
  for (const DrawItem& item : page.items) {
    if (item.kind != DrawKind::kText) continue;
    const bool barcode_font =
        std::any_of(job.barcode_fonts.begin(), job.barcode_fonts.end(),
                    [&](const JobBarcodeFont& font) { return font.name == item.font; });
    if (barcode_font) items += (items.empty() ? "" : ", ") + item.where;
  }
  return items;
}

}  // namespace

// How long a job waits for other jobs on its printer that store barcode fonts of their own.
constexpr int kFontsLockSeconds = 120;

int RunPrint(const std::vector<std::string>& args) {
  Options options;
  std::string bad_option;
  if (!ParseOptions(args, &options, &bad_option)) return ReportUsage(bad_option, kUsage);
  if (!CheckModelKnown(options.model)) return 1;
  JobFile job;
  std::string error;
  if (!ReadJobFile(options.job_path, &job, &error) || !CheckSettingNames(job, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  JobPrinter printer;
  if (int status = OpenJobPrinter(&options, &printer)) return status;
  // The driver reads the printer's barcode fonts while the job runs: a job of another process
  // on the printer must not store its own meanwhile.
  JobFontsLock fonts_lock;
  if (!fonts_lock.Take(printer.name, !job.barcode_fonts.empty(), kFontsLockSeconds, &error) ||
      !StoreJobBarcodeFonts(printer.handle, job.barcode_fonts, &error)) {
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  alignas(std::max_align_t) DriverDevmode devmode{};
  bool has_devmode = false;
  if (int status = PrepareJobDevMode(printer, job, options.devmode, &devmode, &has_devmode))
    return status;
  OutputFile output;
  if (!output.Open(options.out, &error) ||
      !platform::SetJobOutputFile(printer.handle, output.write_path())) {
    if (error.empty()) error = "cannot write " + options.out;
    std::fprintf(stderr, "pellahost: %s\n", error.c_str());
    return 1;
  }
  EngineHost host;
  bool ok = LoadDriver(&host, options.driver, &error);
  std::u16string wide_name = platform::Utf8ToWide(printer.name);
  DeviceOptions device;
  device.device_name = wide_name;
  device.printer = printer.handle;
  if (has_devmode) device.devmode = reinterpret_cast<DEVMODEW*>(devmode.bytes);
  ok = ok && EnableDevice(&host, device, &error);
  std::u16string document = platform::Utf8ToWide(
      job.document.empty() ? std::filesystem::path(options.job_path).filename().string()
                           : job.document);
  DWORD job_id = 1;
  if (ok) {
    DOC_INFO_1W info{document.data(), nullptr, nullptr};
    job_id = StartDocPrinterW(printer.handle, 1, reinterpret_cast<const BYTE*>(&info));
    if (!job_id) {
      error = "the printer refused the job";
      ok = false;
    }
  }
  if (ok && !StartDocument(&host, document, job_id)) {
    error = "DrvStartDoc failed";
    ok = false;
  }
  bool all_drawn = true;
  std::vector<std::unique_ptr<OutputFile>> pictures;
  if (ok) {
    PageDrawer drawer{};
    drawer.host = &host;
    drawer.job_folder = std::filesystem::path(options.job_path).parent_path();
    drawer.dpi_x = host.gdi_info.ulLogPixelsX ? double(host.gdi_info.ulLogPixelsX) : 203.0;
    drawer.dpi_y = host.gdi_info.ulLogPixelsY ? double(host.gdi_info.ulLogPixelsY) : 203.0;
    drawer.page = {0, 0, static_cast<LONG>(host.gdi_info.ulHorzRes),
                   static_cast<LONG>(host.gdi_info.ulVertRes)};
    if (drawer.page.right <= 0 || drawer.page.bottom <= 0)
      drawer.page = {0, 0, host.surface->sizlBitmap.cx, host.surface->sizlBitmap.cy};
    for (std::size_t p = 0; ok && p < job.pages.size(); ++p) {
      if (!StartPage(&host)) {
        error = "DrvStartPage failed on page " + std::to_string(p + 1);
        ok = false;
        break;
      }
      if (job.application) {
        std::string page_error;
        if (!PlayApplicationPage(drawer.Application(), job, p, &page_error)) {
          // One line for each item refused.
          std::size_t from = 0;
          for (std::size_t end = 0; end != std::string::npos; from = end + 1) {
            end = page_error.find('\n', from);
            std::fprintf(stderr, "pellahost: %s\n", page_error.substr(from, end - from).c_str());
          }
          all_drawn = false;
        }
      }
      // The records of one job item (a font download is hundreds) are refused once, as one.
      const std::string* refused_item = nullptr;
      // What the driver said while drawing items it took: text in a barcode font is refused
      // only when the page ends, for a reason it gave as the text was drawn.
      std::string page_said;
      for (const DrawItem& item : job.pages[p].items) {
        if (job.application) break;
        if (refused_item && item.kind == DrawKind::kCommand && item.where == *refused_item)
          continue;
        std::string item_error;
        page_said += DriverSaid();
        if (!drawer.Draw(item, &item_error)) {
          std::fprintf(stderr, "pellahost: %s%s\n", item_error.c_str(), DriverSaid().c_str());
          all_drawn = false;
          if (item.kind == DrawKind::kCommand) refused_item = &item.where;
        }
      }
      if (!options.page_png.empty()) {
        // Each picture replaces the old one only when the whole job succeeds, as the output.
        std::string png_error;
        auto& picture = pictures.emplace_back(std::make_unique<OutputFile>());
        if (!picture->Open(PagePngPath(options.page_png, p), &png_error) ||
            !platform::SaveSurfacePng(host.surface, picture->write_path().c_str(), &png_error)) {
          std::fprintf(stderr, "pellahost: %s\n", png_error.c_str());
          all_drawn = false;
        }
      }
      page_said += DriverSaid();
      if (!SendPage(&host)) {
        const DWORD why = GetLastError();
        error = "DrvSendPage failed on page " + std::to_string(p + 1) + " (error " +
                std::to_string(why) + ")";
        // A page whose ink the printer's commands could not carry says so and why.
        if (const char* lost = driver::InkLossText(why))
          error = "page " + std::to_string(p + 1) + " lost ink: " + lost;
        const std::string said = page_said + DriverSaid();
        // Text in a barcode font goes out when the page ends: the message begins with the items
        // it can be, then the driver's reason.
        const std::string items =
            why == ERROR_INVALID_DATA ? BarcodeFontItems(job, job.pages[p]) : std::string();
        if (items.empty())
          error += said;
        else
          error = items + ": the driver refused the data of its text in a barcode font" + said +
                  "; " + error;
        ok = false;
      }
    }
    if (!EndDocument(&host) && ok) {
      error = "DrvEndDoc failed";
      ok = false;
    }
  }
  ShutDown(&host);
  // The spooler writes the job's last bytes now: a file that does not take them fails the job.
  const bool ended = EndDocPrinter(printer.handle);
  // A write the file refused is the reason the driver failed: say which file and why.
  platform::JobOutputLog log;
  if (platform::GetJobOutput(printer.handle, &log) && log.file_error) {
    output.Fail(log.file_error, &error);
    ok = false;
  } else if (!ended && ok) {
    error = "the job's output could not be written (error " + std::to_string(GetLastError()) + ")";
    ok = false;
  }
  ok = ok && all_drawn &&
       PassPortMonitor(printer.handle, output.write_path(), options.spool, &error) &&
       output.Commit(&error);
  for (auto& picture : pictures) ok = ok && picture->Commit(&error);
  if (!ok && !error.empty()) std::fprintf(stderr, "pellahost: %s\n", error.c_str());
  return ok ? 0 : 1;
}

}  // namespace pella::host
