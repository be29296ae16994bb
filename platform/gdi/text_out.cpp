// Fonts of the stand-in engine and EngTextOut. Engine (TrueType) fonts are the machine's font
// files, found by face name through fontconfig and rendered by FreeType with its monochrome
// hinting, which suits a 1-bpp page. A font file is opened once and its face kept for every
// engine font made from it (each with a FreeType size of its own) until ReleaseTrueTypeFaces.
// Device fonts belong to the driver: the engine has no glyphs for them, so EngTextOut draws only
// their opaque box and extra rectangles.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "engine_objects.h"
#include "win/standin.h"

namespace pella::platform::gdi {

namespace {

// A font file's face, open for every engine font made from it.
// A glyph as FreeType hints and renders it in one bit per pixel at one size.
struct CachedGlyph {
  bool loaded = false;      // FreeType could load it; otherwise it draws and advances nothing
  FT_Pos advance = 0;       // 26.6 pixels
  FT_Int left = 0, top = 0;  // the bitmap's corner from the origin, y up
  unsigned width = 0, rows = 0;
  unsigned pitch = 0;              // bytes a row
  std::vector<std::uint8_t> bits;  // rows of MSB-first bits, pitch bytes each
};

// Glyphs of one size: every text at that size loads each of its glyphs once.
struct GlyphCache {
  static constexpr std::size_t kMostGlyphs = 4096;  // per size; then the size starts afresh
  static constexpr std::size_t kMostSizes = 64;     // per face; then the face starts afresh
  std::map<FT_F26Dot6, std::unordered_map<FT_UInt, CachedGlyph>> sizes;
};

struct OpenFace {
  FT_Face face = nullptr;
  std::string path;   // the file
  FT_Long index = 0;  // face within the file
  int users = 0;      // engine fonts that use the face
  GlyphCache glyphs;  // by size, for the fonts of this face
  ~OpenFace() {
    if (face) FT_Done_Face(face);
  }
};

}  // namespace

struct TrueTypeFace {
  FT_Face face = nullptr;    // the shared face of the file
  FT_Size size = nullptr;    // this font's size of it, activated before each use
  OpenFace* file = nullptr;  // the cache entry the face belongs to
  std::string family;        // the face's family name
  std::string style;         // the face's style name
  LONG ascent = 0;           // pixels above the baseline
  LONG descent = 0;          // pixels below it
  FT_F26Dot6 em = 0;         // the size set, 26.6 pixels: this font's glyphs in the face's cache
};

namespace {

std::mutex g_font_lock;  // FreeType, fontconfig and the caches below
FT_Library g_library = nullptr;
std::atomic<ULONG> g_next_font_uniq{1};  // iUniq of the next realized font

struct FontFile {
  std::string path;   // the file
  FT_Long index = 0;  // face within the file
};

// The caches: the file each face name was found in (an empty path when none was), and the open
// faces. Both live until the process ends or ReleaseTrueTypeFaces; the faces in use stay open.
struct FontCache {
  std::map<std::string, FontFile> files_by_name;  // by lower-case face name
  std::map<std::pair<std::string, FT_Long>, std::unique_ptr<OpenFace>> faces;
  FcFontSet* scalable = nullptr;    // the machine's scalable faces, listed once
  FcConfig* list_config = nullptr;  // an empty configuration to list them with
  bool fontconfig_started = false;  // FcInit ran (the faces were not read from the record)
  void ForgetFaceList() {
    files_by_name.clear();
    if (scalable) FcFontSetDestroy(scalable);
    if (list_config) FcConfigDestroy(list_config);
    if (fontconfig_started) FcFini();
    scalable = nullptr;
    list_config = nullptr;
    fontconfig_started = false;
  }
  ~FontCache() {
    faces.clear();
    if (g_library) FT_Done_FreeType(g_library);
    g_library = nullptr;
    ForgetFaceList();
  }
};
FontCache g_cache;

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// ---- The machine's scalable faces, kept from one run to the next ----
//
// Starting fontconfig (reading its XML configuration, some sixty files) costs more instructions
// than the rest of a one-page print. The scalable faces it lists are therefore kept in the file
// `fontconfig-faces` of the root folder, with what they were found from: the environment that
// chooses the configuration, every configuration file and its folder, the places a user's
// configuration goes, and every font folder, each with its times, size and inode. A start whose
// record still matches all of them reads the faces from it; any change (a font added to or
// removed from a folder changes the folder's times, as does a configuration file added; an
// edited file changes its own) and fontconfig starts and lists them again, and the record is
// written anew. fontconfig keeps its own caches right by the same folder times.

constexpr char kFaceRecordName[] = "fontconfig-faces";
constexpr char kFaceRecordMagic[] = "pella fontconfig faces 2";
constexpr char kFaceRecordEnd[] = "end";  // the last line: a record without it was cut short
// A record larger than this is not read (and not written): the faces are listed again.
constexpr std::uintmax_t kFaceRecordLimit = 8u << 20;
constexpr const char* kFaceRecordVariables[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "PELLA_FONT_DIRS",
};

std::string FaceRecordPath() {
  const char* root = ::PlatformRoot();
  return root && root[0] ? std::string(root) + "/" + kFaceRecordName : std::string();
}

// The folders of $PELLA_FONT_DIRS (separated by ':').
std::vector<std::string> ExtraFontFolders() {
  std::vector<std::string> folders;
  const char* extra = std::getenv("PELLA_FONT_DIRS");
  if (!extra) return folders;
  std::string list = extra;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

// One line of the record for a path: its modification and change times, size and inode (or
// that it is missing), a tab, and the path.
std::string PathStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "missing\t" + path;
  std::ostringstream line;
  line << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec << ' ' << info.st_ctim.tv_sec << '.'
       << info.st_ctim.tv_nsec << ' ' << info.st_size << ' ' << info.st_ino << '\t' << path;
  return line.str();
}

std::vector<std::string> VariableLines() {
  std::vector<std::string> lines;
  for (const char* name : kFaceRecordVariables) {
    const char* value = std::getenv(name);
    lines.push_back(value ? std::string("env ") + name + "=" + value
                          : std::string("unset ") + name);
  }
  return lines;
}

// Every path whose change may change the faces fontconfig lists (after FcInit).
std::set<std::string> WatchedPaths() {
  std::set<std::string> paths;
  auto add = [&](FcStrList* list, bool with_folder) {
    if (!list) return;
    while (FcChar8* entry = FcStrListNext(list)) {
      std::string path = reinterpret_cast<const char*>(entry);
      paths.insert(path);
      if (with_folder) paths.insert(std::filesystem::path(path).parent_path().string());
    }
    FcStrListDone(list);
  };
  add(FcConfigGetConfigFiles(nullptr), true);
  add(FcConfigGetConfigDirs(nullptr), false);
  add(FcConfigGetFontDirs(nullptr), false);
  const char* home = std::getenv("HOME");
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  std::string user = config_home && config_home[0] ? config_home
                     : home                        ? std::string(home) + "/.config"
                                                   : std::string();
  if (!user.empty())
    for (const char* place : {"", "/fonts.conf", "/conf.d"})
      paths.insert(user + "/fontconfig" + place);
  if (home)
    for (const char* place : {"/.fonts.conf", "/.fonts.conf.d"})
      paths.insert(home + std::string(place));
  for (const std::string& folder : ExtraFontFolders()) {
    paths.insert(folder);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      if (it->is_directory(error)) paths.insert(it->path().string());
  }
  return paths;
}

// The faces of a record whose every line still holds, up to its end line; null otherwise.
FcFontSet* ReadFaceRecord(const std::string& record_path) {
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(record_path, size_error);
  if (size_error || size > kFaceRecordLimit) return nullptr;
  // Read no more than the size seen (and one byte to tell that the file grew since).
  std::ifstream file(record_path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(file.gcount()) != size) return nullptr;
  bytes.resize(static_cast<std::size_t>(size));
  std::istringstream record(std::move(bytes));
  std::string line;
  if (!std::getline(record, line) || line != kFaceRecordMagic) return nullptr;
  std::vector<std::string> variables = VariableLines();
  for (const std::string& expected : variables)
    if (!std::getline(record, line) || line != expected) return nullptr;
  while (std::getline(record, line) && line != "faces") {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || PathStamp(line.substr(tab + 1)) != line) return nullptr;
  }
  if (line != "faces") return nullptr;
  FcFontSet* set = FcFontSetCreate();
  while (set && std::getline(record, line)) {
    if (line == kFaceRecordEnd) {
      if (record.peek() == std::char_traits<char>::eof()) return set;  // nothing may follow it
      break;
    }
    FcPattern* face =
        line.empty() ? nullptr : FcNameParse(reinterpret_cast<const FcChar8*>(line.c_str()));
    if (!face || !FcFontSetAdd(set, face)) {
      if (face) FcPatternDestroy(face);
      break;
    }
  }
  if (set) FcFontSetDestroy(set);
  return nullptr;
}

// Whether the path changed at or after `since` (ns), with a margin for the file system's coarse
// clock: such a change may have come after fontconfig looked, so the record is not trusted to
// it.
bool ChangedSince(const std::string& path, std::int64_t since) {
  constexpr std::int64_t kMargin = 50'000'000;  // ns
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return ns(info.st_mtim) >= since - kMargin || ns(info.st_ctim) >= since - kMargin;
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Writes the record of the faces fontconfig listed from what it read at `listed_at` (ns); a
// record that cannot be written, or that something changed since, is left out.
void WriteFaceRecord(const std::string& record_path, const FcFontSet* set, std::int64_t listed_at) {
  std::string text = std::string(kFaceRecordMagic) + "\n";
  for (const std::string& line : VariableLines()) {
    if (line.find('\n') != std::string::npos) return;
    text += line + "\n";
  }
  for (const std::string& path : WatchedPaths()) {
    if (path.find_first_of("\t\n") != std::string::npos || ChangedSince(path, listed_at)) return;
    text += PathStamp(path) + "\n";
  }
  text += "faces\n";
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* name = FcNameUnparse(set->fonts[i]);
    if (!name) return;
    std::string line = reinterpret_cast<const char*>(name);
    FcStrFree(name);
    if (line.find('\n') != std::string::npos) return;
    text += line + "\n";
  }
  text += std::string(kFaceRecordEnd) + "\n";
  if (text.size() > kFaceRecordLimit) return;
  const std::string partial = record_path + ".new." + std::to_string(::getpid());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) {
      out.close();
      std::remove(partial.c_str());
      return;
    }
  }
  if (std::rename(partial.c_str(), record_path.c_str()) != 0) std::remove(partial.c_str());
}

// Lists the machine's scalable faces once: from the record when it still holds, else through
// fontconfig (with the folders of $PELLA_FONT_DIRS added to the machine's configuration), which
// then writes the record. Called with g_font_lock held.
bool StartFontconfig() {
  if (g_cache.scalable) return true;
  if (!g_cache.list_config) g_cache.list_config = FcConfigCreate();
  if (!g_cache.list_config) return false;
  const std::string record_path = FaceRecordPath();
  if (!record_path.empty()) g_cache.scalable = ReadFaceRecord(record_path);
  if (g_cache.scalable) return true;
  const std::int64_t listed_at = NowNs();
  if (!FcInit()) return false;
  g_cache.fontconfig_started = true;
  for (const std::string& folder : ExtraFontFolders())
    FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder.c_str()));
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_SCALABLE, nullptr);
  if (pattern && objects && FcPatternAddBool(pattern, FC_SCALABLE, FcTrue))
    g_cache.scalable = FcFontList(nullptr, pattern, objects);
  if (pattern) FcPatternDestroy(pattern);
  if (objects) FcObjectSetDestroy(objects);
  if (!g_cache.scalable) return false;
  if (!record_path.empty()) WriteFaceRecord(record_path, g_cache.scalable, listed_at);
  return true;
}

// A scalable TrueType or OpenType face that fontconfig lists: its family and style as the font
// file names them first (what FreeType reports), and where it is.
struct ListedFace {
  std::string family;
  std::string style;
  FontFile file;
};

// The faces fontconfig lists for a family (and a style, when one is given), in file order.
std::vector<ListedFace> ListFaces(const std::string& family, const std::string* style) {
  std::vector<ListedFace> faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return faces;
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (style)
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style->c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (FcFontSet* set = FcFontSetList(g_cache.list_config, &g_cache.scalable, 1, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8 *name = nullptr, *face_style = nullptr, *file = nullptr, *format = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      FcPatternGetString(set->fonts[i], FC_STYLE, 0, &face_style);
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      std::string kind =
          FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch
              ? reinterpret_cast<const char*>(format)
              : "";
      if (kind != "TrueType" && kind != "CFF") continue;
      faces.push_back({reinterpret_cast<const char*>(name),
                       face_style ? reinterpret_cast<const char*>(face_style) : "",
                       {reinterpret_cast<const char*>(file), static_cast<FT_Long>(index)}});
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(faces.begin(), faces.end(), [](const ListedFace& a, const ListedFace& b) {
    return std::tie(a.file.path, a.file.index) < std::tie(b.file.path, b.file.index);
  });
  return faces;
}

// Finds the font file of a face name: a family's regular style, or "family style", or any
// style of the family. Called with g_font_lock held; false when none is installed.
bool FindFontFile(std::string_view name, FontFile* found) {
  static const char* const kRegular[] = {"Regular", "Book", "Normal", "Roman", "Medium"};
  const std::string key = LowerCase(name);
  if (auto known = g_cache.files_by_name.find(key); known != g_cache.files_by_name.end()) {
    *found = known->second;
    return !found->path.empty();
  }
  FontFile& file = g_cache.files_by_name[key];
  if (!StartFontconfig()) return false;
  const std::string whole(name);
  std::vector<ListedFace> family;
  for (ListedFace& face : ListFaces(whole, nullptr))
    if (EqualNoCase(face.family, name)) family.push_back(std::move(face));
  auto pick = [&](const ListedFace& face) {
    file = face.file;
    *found = file;
    return true;
  };
  for (const char* style : kRegular)
    for (const ListedFace& face : family)
      if (EqualNoCase(face.style, style)) return pick(face);
  // "Family Style": the name split after each of its spaces.
  for (std::size_t space = whole.find(' '); space != std::string::npos;
       space = whole.find(' ', space + 1)) {
    const std::string style = whole.substr(space + 1);
    for (const ListedFace& face : ListFaces(whole.substr(0, space), &style))
      if (EqualNoCase(face.family + " " + face.style, name)) return pick(face);
  }
  if (!family.empty()) return pick(family.front());
  return false;
}

// The open face of a font file, opened on first use; null when FreeType cannot read it. Called
// with g_font_lock held.
OpenFace* OpenFontFile(const FontFile& file) {
  auto& slot = g_cache.faces[{file.path, file.index}];
  if (slot) return slot.get();
  FT_Face face = nullptr;
  if (FT_New_Face(g_library, file.path.c_str(), file.index, &face) != 0) {
    g_cache.faces.erase({file.path, file.index});
    return nullptr;
  }
  slot = std::make_unique<OpenFace>();
  slot->face = face;
  slot->path = file.path;
  slot->index = file.index;
  return slot.get();
}

std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());  // face names are ASCII
}

// Metrics of an engine font, the family and face names behind them in one global block.
IFIMETRICS* BuildMetrics(const TrueTypeFace& face) {
  std::u16string family = Widen(face.family), full = Widen(face.family + " " + face.style),
                 style = Widen(face.style);
  std::size_t names = (family.size() + full.size() + style.size() + 3) * sizeof(WCHAR);
  std::size_t size = sizeof(IFIMETRICS) + names;
  auto* ifi = static_cast<IFIMETRICS*>(GlobalAlloc(GPTR, size));
  if (!ifi) return nullptr;
  auto* text = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + sizeof(IFIMETRICS));
  auto put = [&](const std::u16string& s) {
    PTRDIFF offset =
        static_cast<PTRDIFF>(reinterpret_cast<BYTE*>(text) - reinterpret_cast<BYTE*>(ifi));
    std::copy(s.begin(), s.end(), text);
    text += s.size() + 1;
    return offset;
  };
  FT_Face f = face.face;
  ifi->cjThis = static_cast<ULONG>(size);
  ifi->dpwszFamilyName = put(family);
  ifi->dpwszFaceName = put(full);
  ifi->dpwszStyleName = put(style);
  ifi->dpwszUniqueName = ifi->dpwszFaceName;
  ifi->jWinCharSet = ANSI_CHARSET;
  ifi->jWinPitchAndFamily = FT_IS_FIXED_WIDTH(f) ? FIXED_PITCH : VARIABLE_PITCH;
  bool bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  bool italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  ifi->usWinWeight = bold ? 700 : 400;
  ifi->fsSelection =
      static_cast<USHORT>((bold ? FM_SEL_BOLD : FM_SEL_REGULAR) | (italic ? FM_SEL_ITALIC : 0));
  ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RIGHT_HANDED;
  auto fw = [](long v) { return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767)); };
  ifi->fwdUnitsPerEm = fw(f->units_per_EM);
  ifi->fwdLowestPPEm = 5;
  ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = fw(f->ascender);
  ifi->fwdWinDescender = fw(-f->descender);
  ifi->fwdMacDescender = ifi->fwdTypoDescender = fw(f->descender);
  ifi->fwdMacLineGap = ifi->fwdTypoLineGap =
      fw(std::max<long>(0, f->height - f->ascender + f->descender));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  ifi->fwdAveCharWidth = fw(os2 ? os2->xAvgCharWidth : f->max_advance_width / 2);
  ifi->fwdMaxCharInc = fw(f->max_advance_width);
  ifi->fwdUnderscoreSize = fw(f->underline_thickness);
  ifi->fwdUnderscorePosition = fw(f->underline_position);
  ifi->fwdStrikeoutSize = fw(f->underline_thickness);
  ifi->fwdStrikeoutPosition = fw(f->ascender / 3);
  ifi->chFirstChar = 32;
  ifi->chLastChar = 255;
  ifi->chDefaultChar = ifi->chBreakChar = 32;
  ifi->wcFirstChar = 32;
  ifi->wcLastChar = 0xFFFF;
  ifi->wcDefaultChar = ifi->wcBreakChar = 32;
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {1, 1};
  ifi->ptlCaret = {0, 1};
  ifi->rclFontBox = {static_cast<LONG>(f->bbox.xMin), static_cast<LONG>(f->bbox.yMax),
                     static_cast<LONG>(f->bbox.xMax), static_cast<LONG>(f->bbox.yMin)};
  return ifi;
}

// The glyph set of an engine font: every character of its Unicode map up to U+FFFF.
FD_GLYPHSET* BuildFaceGlyphSet(FT_Face face) {
  std::vector<std::pair<WCHAR, HGLYPH>> pairs;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0 && code <= 0xFFFF;
       code = FT_Get_Next_Char(face, code, &glyph))
    pairs.push_back({static_cast<WCHAR>(code), glyph});
  return BuildGlyphSet(pairs, false);
}

// Code points of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::vector<char32_t> CodePoints(std::u16string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

// The glyph of an engine font at its size, loaded, hinted and rendered once. The font's size
// must be the face's active one.
const CachedGlyph& LoadGlyph(TrueTypeFace* font, FT_UInt index) {
  GlyphCache& cache = font->file->glyphs;
  if (cache.sizes.size() >= GlyphCache::kMostSizes && !cache.sizes.count(font->em))
    cache.sizes.clear();
  auto& glyphs = cache.sizes[font->em];
  auto found = glyphs.find(index);
  if (found != glyphs.end()) return found->second;
  if (glyphs.size() >= GlyphCache::kMostGlyphs) glyphs.clear();
  CachedGlyph& glyph = glyphs[index];
  FT_Face face = font->face;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return glyph;
  glyph.loaded = true;
  glyph.advance = face->glyph->advance.x;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
    return glyph;
  glyph.left = face->glyph->bitmap_left;
  glyph.top = face->glyph->bitmap_top;
  glyph.width = bitmap.width;
  glyph.rows = bitmap.rows;
  glyph.pitch = (bitmap.width + 7) / 8;
  glyph.bits.resize(static_cast<std::size_t>(glyph.pitch) * glyph.rows);
  for (unsigned y = 0; y < glyph.rows; ++y) {
    const unsigned char* row = bitmap.pitch >= 0
                                   ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
                                   : bitmap.buffer - static_cast<std::ptrdiff_t>(glyph.rows - 1 - y) *
                                                         bitmap.pitch;
    std::copy(row, row + glyph.pitch, glyph.bits.begin() + static_cast<std::ptrdiff_t>(y) * glyph.pitch);
  }
  return glyph;
}

// Draws one glyph of an engine font with its origin at a device point: its one-bit rows are the
// coverage of the brush.
void DrawGlyph(SURFOBJ* surface, CLIPOBJ* clip, TrueTypeFace* font, HGLYPH index, POINTL origin,
               const BrushSource& brush, BYTE rop3) {
  const CachedGlyph& glyph = LoadGlyph(font, static_cast<FT_UInt>(index));
  if (glyph.bits.empty()) return;
  RECTL box{origin.x + glyph.left, origin.y - glyph.top, 0, 0};
  box.right = box.left + static_cast<LONG>(glyph.width);
  box.bottom = box.top + static_cast<LONG>(glyph.rows);
  ApplyBitMask(surface, clip, box, glyph.bits.data(), glyph.pitch, brush, rop3);
}

}  // namespace

Font* FontFromObject(FONTOBJ* font) {
  return IsObject(font, kFontTag) ? reinterpret_cast<Font*>(font) : nullptr;
}

}  // namespace pella::platform::gdi

using namespace pella::platform::gdi;

extern "C" {

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* object) {
  Font* font = FontFromObject(object);
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &font->transform.obj;
}

FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* object) {
  Font* font = FontFromObject(object);
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!font->glyphs && font->face) {
    std::lock_guard<std::mutex> guard(g_font_lock);
    font->glyphs = BuildFaceGlyphSet(font->face->face);
  }
  return font->glyphs;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* object) {
  Font* font = FontFromObject(object);
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!font->metrics && font->face) {
    std::lock_guard<std::mutex> guard(g_font_lock);
    font->metrics = BuildMetrics(*font->face);
  }
  return font->metrics;
}

BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* object, CLIPOBJ* clip,
                RECTL* extra_rects, RECTL* opaque_rect, BRUSHOBJ* foreground, BRUSHOBJ* opaque,
                POINTL* brush_origin, MIX mix) {
  if (!surface || surface->iBitmapFormat != BMF_1BPP || !surface->pvScan0 || !string || !object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (opaque_rect && !Blit(surface, nullptr, nullptr, clip, nullptr, opaque_rect, nullptr, nullptr,
                           opaque, brush_origin, 0xF0F0))
    return FALSE;
  BrushSource brush;
  if (!MakeBrushSource(foreground, brush_origin, &brush)) return FALSE;
  BYTE rop3 = Rop3FromMix(mix);
  Font* font = FontFromObject(object);
  if (font && font->face) {
    // The face is shared with the other fonts of its file: drawn at this font's size.
    std::lock_guard<std::mutex> guard(g_font_lock);
    FT_Activate_Size(font->face->size);
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    BOOL more = TRUE;
    STROBJ_vEnumStart(string);
    while (more) {
      more = STROBJ_bEnum(string, &count, &glyphs);
      for (ULONG i = 0; glyphs && i < count; ++i)
        DrawGlyph(surface, clip, font->face, glyphs[i].hg, glyphs[i].ptl, brush, rop3);
      if (count == 0) break;
    }
  }
  // Underlines and strike-outs: rectangles up to one whose edges are all 0.
  for (int i = 0; extra_rects && i < 64; ++i) {
    const RECTL& r = extra_rects[i];
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
    if (!Blit(surface, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, foreground,
              brush_origin, static_cast<ROP4>(rop3 << 8 | rop3)))
      return FALSE;
  }
  Touch(surface);
  return TRUE;
}

}  // extern "C"

namespace pella::platform {

FONTOBJ* CreateDeviceFont(ULONG face, const XFORML& transform, IFIMETRICS* metrics,
                          FD_GLYPHSET* glyphs, SIZEL resolution) {
  auto* font = new gdi::Font{};
  font->obj.iUniq = gdi::g_next_font_uniq++;
  font->obj.iFace = face;
  font->obj.flFontType = FO_TYPE_DEVICE;
  font->obj.sizLogResPpi = resolution;
  font->transform.matrix = transform;
  font->metrics = metrics;
  font->glyphs = glyphs;
  gdi::RegisterObject(&font->transform, gdi::kTransformTag);
  gdi::RegisterObject(font, gdi::kFontTag);
  return &font->obj;
}

FONTOBJ* CreateTrueTypeFont(std::string_view face_name, double em_pixels, SIZEL resolution,
                            std::string* error) {
  if (!(em_pixels > 0 && em_pixels <= 20000)) {
    if (error) *error = "the font size is out of range";
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(gdi::g_font_lock);
  if (!gdi::g_library && FT_Init_FreeType(&gdi::g_library) != 0) {
    if (error) *error = "FreeType cannot be started";
    return nullptr;
  }
  gdi::FontFile file;
  if (!gdi::FindFontFile(face_name, &file)) {
    if (error) *error = "no font named '" + std::string(face_name) + "' is installed";
    return nullptr;
  }
  gdi::OpenFace* open = gdi::OpenFontFile(file);
  FT_Face face = open ? open->face : nullptr;
  FT_Size size = nullptr;
  const auto em = static_cast<FT_F26Dot6>(std::lround(em_pixels * 64));
  if (!face || FT_New_Size(face, &size) != 0 || FT_Activate_Size(size) != 0 ||
      FT_Set_Char_Size(face, 0, em, 72, 72) != 0) {
    if (size) FT_Done_Size(size);
    if (error) *error = "the font file " + file.path + " cannot be read";
    return nullptr;
  }
  ++open->users;
  const FT_Size_Metrics& metrics = size->metrics;
  auto* font = new gdi::Font{};
  font->face = new gdi::TrueTypeFace{face,
                                     size,
                                     open,
                                     face->family_name ? face->family_name : "",
                                     face->style_name ? face->style_name : "",
                                     static_cast<LONG>((metrics.ascender + 32) >> 6),
                                     static_cast<LONG>((-metrics.descender + 32) >> 6),
                                     em};
  font->obj.iUniq = gdi::g_next_font_uniq++;
  font->obj.iFace = static_cast<ULONG>(file.index + 1);
  font->obj.cxMax = static_cast<ULONG>((metrics.max_advance + 63) >> 6);
  font->obj.flFontType = FO_TYPE_TRUETYPE;
  font->obj.iTTUniq = font->obj.iFile = reinterpret_cast<ULONG_PTR>(open);
  font->obj.sizLogResPpi = resolution;
  font->obj.ulStyleSize =
      resolution.cy > 0 ? static_cast<ULONG>(std::lround(em_pixels * 72 / resolution.cy)) : 0;
  font->obj.pvProducer = font->face;
  // Notional (font units, y up) to device (pixels, y down).
  double scale = em_pixels / std::max<FT_UShort>(face->units_per_EM, 1);
  font->transform.matrix = {static_cast<FLOATL>(scale), 0, 0, static_cast<FLOATL>(-scale), 0, 0};
  gdi::RegisterObject(&font->transform, gdi::kTransformTag);
  gdi::RegisterObject(font, gdi::kFontTag);
  return &font->obj;
}

void DeleteFont(FONTOBJ* object) {
  gdi::Font* font = gdi::FontFromObject(object);
  if (!font) return;
  gdi::UnregisterObject(font);
  gdi::UnregisterObject(&font->transform);
  if (font->face) {
    // Engine fonts own their metrics and glyph set; device fonts borrow the driver's. The face
    // stays open for the next font of its file.
    GlobalFree(font->metrics);
    GlobalFree(font->glyphs);
    std::lock_guard<std::mutex> guard(gdi::g_font_lock);
    FT_Done_Size(font->face->size);
    --font->face->file->users;
    delete font->face;
  }
  delete font;
}

void ReleaseTrueTypeFaces() {
  std::lock_guard<std::mutex> guard(gdi::g_font_lock);
  for (auto it = gdi::g_cache.faces.begin(); it != gdi::g_cache.faces.end();)
    it = it->second->users == 0 ? gdi::g_cache.faces.erase(it) : std::next(it);
}

void ForgetTrueTypeFaceList() {
  std::lock_guard<std::mutex> guard(gdi::g_font_lock);
  gdi::g_cache.ForgetFaceList();
}

bool LayoutTrueTypeText(FONTOBJ* object, std::u16string_view text, POINTL top_left,
                        std::vector<GLYPHPOS>* glyphs, RECTL* box) {
  gdi::Font* font = gdi::FontFromObject(object);
  if (!font || !font->face || !glyphs) return false;
  std::lock_guard<std::mutex> guard(gdi::g_font_lock);
  FT_Activate_Size(font->face->size);
  FT_Face face = font->face->face;
  glyphs->clear();
  LONG baseline = top_left.y + font->face->ascent;
  long pen = 0;  // 26.6 pixels from the left edge
  for (char32_t c : gdi::CodePoints(text)) {
    FT_UInt index = FT_Get_Char_Index(face, c);
    glyphs->push_back(
        {index, nullptr, {top_left.x + static_cast<LONG>((pen + 32) >> 6), baseline}});
    pen += gdi::LoadGlyph(font->face, index).advance;
  }
  if (box)
    *box = {top_left.x, top_left.y, top_left.x + static_cast<LONG>((pen + 32) >> 6),
            baseline + font->face->descent};
  return true;
}

}  // namespace pella::platform
