// Whether a definition's graphic settings give its graphics any data. The direct and stored
// graphic commands send a graphic's rows through an encoder chosen by NativeGrSupport, some of
// which work only with the job setting NativeGr on; without an encoder the rows go one line
// template each (GrLine in place, DlGrLine stored). A definition that leaves a graphic neither
// would send its command empty and lose the ink: defcompile and the loader refuse it, naming the
// key. (A definition with no graphic command at all, GrStart or DlGrStart, is not judged here.)
// Header-only: the build-time compiler shares it without the platform.
#pragma once

#include <string>

namespace pella {

struct GraphicDataSettings {
  long download = 0;                       // [ConstParams] Download
  long native_gr_support = 0;              // [ConstParams] NativeGrSupport
  long native_gr = 0;                      // [Defaults] NativeGr (a job setting)
  long immediate_print = 0;                // [Defaults] ImmediatePrint
  bool has_gr_start = false;               // [Escapes] GrStart has text
  bool has_gr_line = false;                // [Escapes] GrLine has text
  bool has_dl_gr_start = false;            // [Escapes] DlGrStart has text
  bool has_dl_gr_line = false;             // [Escapes] DlGrLine has text
  bool native_gr_in_const_params = false;  // NativeGr given in [ConstParams], where it is not read
};

namespace graphic_data_detail {

inline bool DirectEncoder(const GraphicDataSettings& s) {
  switch (s.native_gr_support) {
    case 2: case 4: case 5: case 9: case 12: case 13: case 18: case 20:
      return true;
    case 6:
      return s.immediate_print == 2;
    case 16:
      return s.native_gr == 1;
    default:
      return false;
  }
}

inline bool StoredEncoder(const GraphicDataSettings& s) {
  switch (s.native_gr_support) {
    case 11: case 15: case 19:
      return true;
    case 1: case 10:
      return s.native_gr == 1;
    case 7:
      return s.native_gr != 0;
    default:
      return false;
  }
}

}  // namespace graphic_data_detail

// Empty when the graphics get data; else a sentence naming the key to mend.
inline std::string GraphicDataProblem(const GraphicDataSettings& s) {
  using namespace graphic_data_detail;
  const std::string encoding = "NativeGrSupport " + std::to_string(s.native_gr_support);
  std::string line_key;
  switch (s.download) {
    case 0: case 1: case 5:
      if (!s.has_gr_start || DirectEncoder(s) || s.has_gr_line) return {};
      line_key = "GrLine";
      break;
    case 3:
      if (!s.has_dl_gr_start || StoredEncoder(s) || s.has_dl_gr_line) return {};
      line_key = "DlGrLine";
      break;
    case 4:
      // Only the encodings stored as rows with NativeGr on; every other one goes as PCX.
      if (!s.has_dl_gr_start ||
          !((s.native_gr_support == 1 || s.native_gr_support == 7) && s.native_gr != 0) ||
          StoredEncoder(s) || s.has_dl_gr_line)
        return {};
      line_key = "DlGrLine";
      break;
    default:
      return {};
  }
  const std::string lost = encoding + " with Download " + std::to_string(s.download) +
                           " gives graphics no data without [Escapes] " + line_key;
  if (s.native_gr_in_const_params)
    return "[ConstParams] NativeGr is not read there (a job setting belongs in [Defaults]): " +
           lost + " or [Defaults] NativeGr 1";
  return lost + " or an encoding that sends the rows (see [Defaults] NativeGr)";
}

}  // namespace pella
