// Device text output: DrvTextOut turns text in the driver's device fonts into printer text
// elements, as one string when the engine placed the glyphs by their advances (or the printer
// is told to optimise text), glyph by glyph when the application placed each glyph. Text in any
// other font is drawn by the engine into the page bitmap.
//
// In the pass-through-marker text mode, text between a start and an end marker is a raw printer
// command: it is collected, possibly over several calls (a text that may be the beginning of a
// start marker waits in a pending fragment), and sent whole once its end marker arrived; text
// around the markers still prints.
#include "driver/ddi/text_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/device_fonts.h"
#include "driver/ddi/page_sequencing.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/text_elements.h"

namespace pella::driver {
namespace {

// The page state while device text is being output.
constexpr std::int32_t kPageStateText = 8;

std::int32_t FontDivisor(DeviceState* state) {
  return std::max<std::int32_t>(1, GetJobValue(state, kParamFontDivisor));
}

// The glyphs of a string: its positioned glyphs, or every batch the engine enumerates.
std::vector<GLYPHPOS> StringGlyphs(STROBJ* string) {
  std::vector<GLYPHPOS> glyphs;
  if (string->pgp) {
    glyphs.assign(string->pgp, string->pgp + string->cGlyphs);
    return glyphs;
  }
  STROBJ_vEnumStart(string);
  ULONG count = 0;
  GLYPHPOS* batch = nullptr;
  BOOL more = TRUE;
  while (more) {
    more = STROBJ_bEnum(string, &count, &batch);
    if (batch && count > 0) glyphs.insert(glyphs.end(), batch, batch + count);
    if (!batch || count == 0) break;
  }
  return glyphs;
}

// DrvTextOut's answer: a text the printer cannot be sent whole fails the call, so that the
// application learns that it was not printed.
// The reason is ERROR_INSUFFICIENT_BUFFER unless the element code gave its own.
BOOL Finish(int output) {
  if (output >= 0) return TRUE;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

// The arguments of one text element that vary with the text: its box and size in the font.
struct ElementPlace {
  std::int32_t x, y, width, height, font_index, x_exp, y_exp, rotation;
};

std::int32_t AddElement(DeviceState* state, const ElementPlace& place, const char* text,
                        std::int32_t length) {
  const std::int32_t added =
      AddTextElement(state, place.x, place.y, place.width, place.height, place.font_index,
                     place.x_exp, place.y_exp, 0, place.rotation, text, length, 1, 0, 100, 1);
  if (added == kTextQueued)
    TrackTextElement(state, Rect{place.x, place.y, place.x + place.width, place.y + place.height});
  return added;
}

// ---- Pass-through-marker collection ----

// A call kept while its text may be the beginning of a start marker.
struct PendingFragment {
  char text[12];        // the element's text (two bytes a character for Unicode fonts)
  ElementPlace place;   // where and in which font
  std::int32_t length;  // bytes of text
  std::int32_t in_use;  // 0: the row is free
};
static_assert(sizeof(PendingFragment) == kPendingFragmentSize, "a fragment row is 52 bytes");
// Fragments use the first four rows; the fifth holds the reset mark. A start marker has at most
// four bytes and empty texts are not kept, so at most three fragments ever wait.
constexpr int kFragmentRows = kPendingFragmentCount - 1;

// The marker collection of one DeviceState: the text collected so far, the pending fragments
// and the reset mark (set once the collection was reset while the page's queue was empty;
// cleared by an emission).
class MarkerCollection {
 public:
  explicit MarkerCollection(DeviceState* state)
      : state_(state),
        rows_(reinterpret_cast<PendingFragment*>(state->pending_fragments)),
        markers_(GetPassThroughMarkers(state)) {}

  const PassThroughMarkers& markers() const { return markers_; }
  // The mark holds the page it was set on: a collection left unfinished on one page never runs
  // on into the next.
  bool reset_marked() const {
    return rows_[kFragmentRows].place.rotation == -1 && rows_[kFragmentRows].length == -1 &&
           rows_[kFragmentRows].place.x == state_->page_num;
  }
  void SetResetMark(bool set) {
    rows_[kFragmentRows].place.rotation = set ? -1 : 0;
    rows_[kFragmentRows].length = set ? -1 : 0;
    rows_[kFragmentRows].place.x = set ? state_->page_num : 0;
  }
  // At the page's start (its queue empty) the collection starts afresh, once.
  void ResetAtPageStart() {
    if (state_->element_queue.count != 0 || reset_marked()) return;
    state_->marker_text[0] = '\0';
    state_->assembling_marker_text = 0;
    FreeFragments();
    SetResetMark(true);
  }
  std::string_view text() const { return state_->marker_text; }
  // Appends to the collected text, growing its block to the larger of twice its size and the
  // size needed; false without memory (the text is left as it was).
  bool Append(std::string_view more) {
    const std::size_t used = std::strlen(state_->marker_text);
    const std::size_t needed = used + more.size() + 1;
    const std::size_t size = GlobalSize(state_->marker_text);
    if (needed > size) {
      auto* bigger = static_cast<char*>(GlobalAlloc(GPTR, std::max(2 * size, needed)));
      if (!bigger) return false;
      std::memcpy(bigger, state_->marker_text, used + 1);
      GlobalFree(state_->marker_text);
      state_->marker_text = bigger;
    }
    std::memcpy(state_->marker_text + used, more.data(), more.size());
    state_->marker_text[used + more.size()] = '\0';
    return true;
  }
  void SetText(std::string_view text) {
    std::memmove(state_->marker_text, text.data(), text.size());
    state_->marker_text[text.size()] = '\0';
  }
  // Empties the collection after an emission.
  void Clear() {
    state_->marker_text[0] = '\0';
    state_->assembling_marker_text = 0;
    FreeFragments();
    SetResetMark(false);
  }
  void FreeFragments() {
    for (int i = 0; i < kFragmentRows; ++i) rows_[i].in_use = 0;
  }
  // Keeps a call; false when no row is free or its text does not fit one.
  bool Keep(const ElementPlace& place, const char* text, std::int32_t length) {
    if (length < 0 || length > static_cast<std::int32_t>(sizeof rows_[0].text)) return false;
    for (int i = 0; i < kFragmentRows; ++i) {
      if (rows_[i].in_use) continue;
      std::memcpy(rows_[i].text, text, static_cast<std::size_t>(length));
      rows_[i].place = place;
      rows_[i].length = length;
      rows_[i].in_use = 1;
      return true;
    }
    return false;
  }
  // The kept calls in order, up to the first free row.
  std::vector<const PendingFragment*> Fragments() const {
    std::vector<const PendingFragment*> kept;
    for (int i = 0; i < kFragmentRows && rows_[i].in_use; ++i) kept.push_back(&rows_[i]);
    return kept;
  }

 private:
  DeviceState* state_;
  PendingFragment* rows_;
  PassThroughMarkers markers_;
};

// Bytes a character takes in the element text of a font.
std::int32_t CharacterBytes(DeviceState* state, std::int32_t font_index) {
  const FontRecord* font = GetFontRecordAt(state->definition, font_index - 1);
  return font && font->unicode ? 2 : 1;
}

// Wide text narrowed to the ANSI code page, a character a byte ('?' where it has none).
std::string Narrow(std::u16string_view wide) {
  std::string ansi(wide.size(), '\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char byte = '?';
    const WCHAR c = static_cast<WCHAR>(wide[i]);
    if (WideCharToMultiByte(CP_ACP, 0, &c, 1, &byte, 1, nullptr, nullptr) != 1) byte = '?';
    ansi[i] = byte;
  }
  return ansi;
}

// One text call in the marker collection: text before a start marker and after an end marker is
// printed (device fonts only), a marked command is sent whole once its end marker arrived, and a
// text that may be the beginning of a start marker waits for the next call.
class MarkerTextCall {
 public:
  MarkerTextCall(DeviceState* state, const ElementPlace& place, const char* text,
                 std::int32_t length, const PassThroughCall* call, bool device)
      : state_(state),
        collection_(state),
        place_(place),
        text_(text),
        length_(std::max(length, 0)),
        device_(device),
        unit_(CharacterBytes(state, place.font_index)) {
    if (device) {
      std::u16string wide;
      if (unit_ == 2) {
        for (std::int32_t i = 0; i + 1 < length_; i += 2)
          wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                               static_cast<unsigned char>(text[i + 1]) << 8));
        ansi_ = Narrow(wide);
      } else {
        ansi_.assign(text, static_cast<std::size_t>(length_));
      }
    } else if (call) {
      ansi_ = Narrow(call->text);
    }
  }

  std::int32_t Run() {
    const PassThroughMarkers& markers = collection_.markers();
    const std::string_view start(markers.start), end(markers.end);
    collection_.ResetAtPageStart();
    const std::size_t before = collection_.text().size();
    if (!collection_.Append(ansi_)) return kTextRefused;
    const std::string combined(collection_.text());
    if (state_->assembling_marker_text) {
      const std::size_t e = combined.find(end, start.size());
      if (end.empty() || e == std::string::npos) return kTextQueued;
      SendCommand(combined.substr(0, e + end.size()));
      if (e + end.size() > before) SendRest(e + end.size() - before);
      collection_.Clear();
      return result_;
    }
    if (combined.size() < start.size() && start.substr(0, combined.size()) == combined) {
      if (length_ == 0) return kTextQueued;
      if (collection_.Keep(place_, text_, length_)) return kTextQueued;
    }
    const std::size_t s = start.empty() ? std::string::npos : combined.find(start);
    if (s == std::string::npos) {
      // Not a command: whatever waited and this call's text print as they are.
      SendLeading(combined.size());
      collection_.Clear();
      return result_;
    }
    if (s > 0) SendLeading(s);
    const std::string command = combined.substr(s);
    const std::size_t e = command.find(end, start.size());
    if (end.empty() || e == std::string::npos) {
      collection_.SetText(command);
      state_->assembling_marker_text = 1;
      collection_.FreeFragments();
      return result_;
    }
    SendCommand(command.substr(0, e + end.size()));
    SendRest(std::max(s + e + end.size(), before) - before);
    collection_.Clear();
    return result_;
  }

 private:
  void Note(std::int32_t added) {
    if (added == kTextRefused) result_ = kTextRefused;
  }
  void SendCommand(const std::string& command) {
    Note(AddElement(state_, place_, command.data(), static_cast<std::int32_t>(command.size())));
  }
  // Prints the first n characters of the kept fragments and then of this call's text, each
  // piece at its own place.
  void SendLeading(std::size_t n) {
    for (const PendingFragment* fragment : collection_.Fragments()) {
      const std::int32_t unit = CharacterBytes(state_, fragment->place.font_index);
      const auto chars = static_cast<std::size_t>(fragment->length / unit);
      const std::size_t take = std::min(n, chars);
      if (take > 0)
        Note(AddElement(state_, fragment->place, fragment->text,
                        static_cast<std::int32_t>(take) * unit));
      n -= take;
    }
    const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(length_ / unit_));
    if (device_ && take > 0)
      Note(AddElement(state_, place_, text_, static_cast<std::int32_t>(take) * unit_));
  }
  // Prints this call's text after its first `consumed` characters, behind one blank for each of
  // them so that it keeps its place.
  void SendRest(std::size_t consumed) {
    const auto chars = static_cast<std::size_t>(length_ / unit_);
    if (!device_ || consumed >= chars) return;
    std::vector<char> rest(consumed * static_cast<std::size_t>(unit_), '\0');
    for (std::size_t i = 0; i < consumed; ++i) rest[i * static_cast<std::size_t>(unit_)] = ' ';
    rest.insert(rest.end(), text_ + consumed * static_cast<std::size_t>(unit_), text_ + length_);
    Note(AddElement(state_, place_, rest.data(), static_cast<std::int32_t>(rest.size())));
  }

  DeviceState* state_;
  MarkerCollection collection_;
  ElementPlace place_;
  const char* text_;
  std::int32_t length_;
  bool device_;
  std::int32_t unit_;
  std::string ansi_;
  std::int32_t result_ = kTextQueued;
};

}  // namespace

bool IsDeviceFontObject(FONTOBJ* font, DeviceState* state) {
  return font && (font->flFontType & FO_TYPE_DEVICE) &&
         GetDeviceFontFace(state->definition, font->iFace) != nullptr;
}

int ComputeTextBox(Rect* box, DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t h,
                   std::int32_t d, std::int32_t quadrant) {
  const std::int32_t page_width = GetJobValue(state, kParamPageWidth);
  const std::int32_t page_height = GetJobValue(state, kParamPageHeight);
  switch (quadrant) {
    case 0:
      *box = {x, y + d - h, page_width, y + d};
      return 1;
    case 1:
      *box = {x + d - h, 0, x + d, y};
      return 1;
    case 2:
      *box = {0, y - d, x, y + h - d};
      return 1;
    case 3:
      *box = {x - d, y, x + h - d, page_height};
      return 1;
    default:
      return 0;
  }
}

std::int32_t EmitTextElement(DeviceState* state, const FontScale& scale, float x_size, float y_size,
                             Rect box, const char* text, std::int32_t length,
                             const PassThroughCall* call, bool device) {
  const FontRecord& font = *scale.record;
  const std::int32_t d = FontDivisor(state);
  const auto big_h = static_cast<std::int32_t>(font.height * scale.y_scale / d);
  std::int32_t x_exp, y_exp;
  if (font.vector_font) {
    x_exp = static_cast<std::int32_t>(font.width * x_size / d);
    y_exp = static_cast<std::int32_t>(
        (font.height - font.internal_leading - font.external_leading) * y_size / d);
  } else {
    x_exp = static_cast<std::int32_t>(x_size);
    y_exp = static_cast<std::int32_t>(y_size);
  }
  // An edge just off the page (up to four dots) moves onto it, the far edge staying.
  if (box.left >= -4 && box.left < 0) box.left = 0;
  if (box.top >= -4 && box.top < 0) box.top = 0;
  // The box's top is that of the letters (the face's em lies below the leading), but the
  // printer draws the whole cell, leading included, from the field's top: the box moves back up
  // by the leading, so that the letters print where the engine put them.
  if (font.external_leading > 0 || font.internal_leading > 0) {
    const std::int32_t shift = (font.external_leading + font.internal_leading) * big_h /
                               std::max<std::int32_t>(1, font.height);
    switch (scale.quadrant) {
      case 0:
        box.top -= shift;
        break;
      case 1:
        box.left -= shift;
        break;
      case 2:
        box.bottom += shift;
        break;
      default:
        box.right += shift;
        break;
    }
  }
  const ElementPlace place{
      box.left, box.top, box.right - box.left, box.bottom - box.top, scale.font_index + 1,
      x_exp,    y_exp,   scale.quadrant};
  if (!call || !state->marker_text || !state->pending_fragments)
    return AddElement(state, place, text, length);
  return MarkerTextCall(state, place, text, length, call, device).Run();
}

int OutputDeviceText(DeviceState* state, const FontScale& scale,
                     const std::vector<GLYPHPOS>& glyphs, STROBJ* string, const char* collected,
                     std::int32_t collected_length, const PassThroughCall* call) {
  if (!scale.face || !scale.record) return 0;
  const FontRecord& font = *scale.record;
  const bool per_glyph = !(string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) &&
                         GetJobValue(state, kParamOptimizeTextOutput) == 0 && !collected &&
                         !(call && call->marked);
  // Glyph by glyph every glyph is an element of its own; as one string the text must fit one
  // element whole: a longer one is refused rather than cut.
  if (!per_glyph && glyphs.size() > kMaxTextGlyphs) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  const auto count = static_cast<std::int32_t>(glyphs.size());
  if (count == 0) return 1;
  const float x_size = scale.x_scale * scale.face->x_expansion;
  const float y_size = scale.y_scale * scale.face->y_expansion;
  const auto h = static_cast<std::int32_t>(scale.y_scale * scale.face->metrics.fwdUnitsPerEm);
  // The descent at the face's magnification, as the height is: the baseline stays where the
  // application put it at every size.
  const auto descent = static_cast<std::int32_t>(y_size * font.descent / FontDivisor(state));
  // The engine's page machine goes on with the elements; the label application walks its
  // pages itself, and a text it draws into a stored page must not end that page's state.
  if (!IsTavoJob(state)) state->page_state = kPageStateText;
  const std::int32_t unit = font.unicode ? 2 : 1;
  auto code = [&](HGLYPH glyph, char* out) {
    out[0] = static_cast<char>(glyph & 0xFF);
    if (unit == 2) out[1] = static_cast<char>((glyph >> 8) & 0xFF);
  };
  Rect box{};
  bool refused = false;
  if (per_glyph) {
    for (std::int32_t i = 0; i < count; ++i) {
      char one[2];
      code(glyphs[i].hg, one);
      if (!ComputeTextBox(&box, state, glyphs[i].ptl.x, glyphs[i].ptl.y, h, descent,
                          scale.quadrant))
        return 0;
      if (EmitTextElement(state, scale, x_size, y_size, box, one, unit, call, true) == kTextRefused)
        refused = true;
    }
    return refused ? -1 : 1;
  }
  std::vector<char> text;
  if (collected) {
    text.assign(collected, collected + collected_length);
  } else {
    text.resize(static_cast<std::size_t>(count * unit));
    for (std::int32_t i = 0; i < count; ++i)
      code(glyphs[i].hg, &text[static_cast<std::size_t>(i * unit)]);
  }
  if (!ComputeTextBox(&box, state, glyphs[0].ptl.x, glyphs[0].ptl.y, h, descent, scale.quadrant))
    return 0;
  return EmitTextElement(state, scale, x_size, y_size, box, text.data(),
                         static_cast<std::int32_t>(text.size()), call, true) == kTextRefused
             ? -1
             : 1;
}

bool GlyphToUnicode(FONTOBJ* font, HGLYPH glyph, WCHAR* out) {
  const FD_GLYPHSET* set = font ? FONTOBJ_pfdg(font) : nullptr;
  if (!set || glyph == 96) return false;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    for (USHORT i = 0; i < run.cGlyphs; ++i) {
      const HGLYPH handle = run.phg ? run.phg[i] : static_cast<HGLYPH>(run.wcLow + i);
      if (handle == glyph) {
        *out = static_cast<WCHAR>(run.wcLow + i);
        return true;
      }
    }
  }
  return false;
}

bool HasPassThroughMarkers(DeviceState* state, const WCHAR* text, std::int32_t length) {
  if (!text || length <= 0) return false;
  const PassThroughMarkers markers = GetPassThroughMarkers(state);
  const std::string_view start(markers.start), end(markers.end);
  const auto n = static_cast<std::size_t>(length);
  if (start.empty() || end.empty() || start.size() >= n || end.size() >= n) return false;
  const std::string ansi = Narrow(std::u16string_view(reinterpret_cast<const char16_t*>(text), n));
  return ansi.compare(0, start.size(), start) == 0 &&
         ansi.compare(n - end.size(), end.size(), end) == 0;
}

int HandlePassThroughText(DeviceState* state, STROBJ* string, FONTOBJ* font,
                          PassThroughCall* call) {
  *call = PassThroughCall{};
  if (!string || !IsPassThroughEnabled(state) || !state->marker_text || !state->pending_fragments)
    return 0;
  // The application's characters; a string without them counts as empty. They are copied into
  // the call's own buffer and never written.
  std::u16string original;
  if (string->pwszOrg)
    for (ULONG i = 0; i < string->cGlyphs && string->pwszOrg[i]; ++i)
      original.push_back(static_cast<char16_t>(string->pwszOrg[i]));
  const std::int32_t family = GetJobValue(state, kParamAdvancedDlg);
  if ((string->flAccel & SO_GLYPHINDEX_TEXTOUT) && (family == 201 || family == 508) &&
      !HasPassThroughMarkers(state, reinterpret_cast<const WCHAR*>(original.data()),
                             static_cast<std::int32_t>(original.size()))) {
    // Glyph indices: each handle back to its character through the font's glyph set.
    const std::vector<GLYPHPOS> glyphs = StringGlyphs(string);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      WCHAR c = 0;
      if (GlyphToUnicode(font, glyphs[i].hg, &c))
        call->text.push_back(static_cast<char16_t>(c));
      else if (i < original.size() && string->pgp && original[i] > 0xFFE0)
        call->text.push_back(static_cast<char16_t>(original[i] + 32));
      else if (i < original.size())
        call->text.push_back(original[i]);
    }
  } else {
    call->text = original;
  }
  std::string ansi = Narrow(call->text);
  ansi.erase(std::remove(ansi.begin(), ansi.end(), ' '), ansi.end());
  MarkerCollection collection(state);
  collection.ResetAtPageStart();
  const std::string_view start(collection.markers().start), end(collection.markers().end);
  auto follows_end = [&](std::size_t from) {
    const std::size_t e = end.empty() ? std::string::npos : ansi.find(end, from);
    return e != std::string::npos && e + end.size() < ansi.size();
  };
  if (state->assembling_marker_text) {
    call->marked = 1;
    call->draw_too = follows_end(0);
  } else if (const std::size_t s = start.empty() ? std::string::npos : ansi.find(start);
             s != std::string::npos) {
    call->marked = 1;
    call->draw_too = s > 0 || follows_end(s + start.size());
  }
  return call->marked;
}

namespace {

// Text in a font that is not the driver's but carries a marked command: only the command is
// sent (the engine draws the text around it), in the first device face at its own size.
int OutputMarkedText(DeviceState* state, const std::vector<GLYPHPOS>& glyphs,
                     const PassThroughCall& call) {
  FontScale scale{};
  scale.face = GetDeviceFontFace(state->definition, 1);
  if (!scale.face || glyphs.empty()) return 0;
  scale.font_index = scale.face->font_index - 1;
  scale.record = const_cast<FontRecord*>(GetFontRecordAt(state->definition, scale.font_index));
  if (!scale.record) return 0;
  scale.x_scale = scale.y_scale = 1;
  Rect box{};
  ComputeTextBox(&box, state, glyphs[0].ptl.x, glyphs[0].ptl.y, scale.face->metrics.fwdUnitsPerEm,
                 scale.record->descent / FontDivisor(state), 0);
  return EmitTextElement(state, scale, scale.face->x_expansion, scale.face->y_expansion, box,
                         nullptr, 0, &call, false) == kTextRefused
             ? -1
             : 1;
}

constexpr std::size_t kAllShown = static_cast<std::size_t>(-1);

// The first of the application's characters whose glyph is not the font's glyph of that
// character (the engine put the font's default glyph in for a character the font lacks), or
// that is a C1 control, which no printer font shows (a code page that leaves a byte undefined
// may still list it); kAllShown when every glyph is its character's. Glyph-index text carries
// no characters to compare.
std::size_t UnshownCharacter(FONTOBJ* font, STROBJ* string, const std::vector<GLYPHPOS>& glyphs) {
  const FD_GLYPHSET* set = FONTOBJ_pfdg(font);
  if (!set || !string->pwszOrg || (string->flAccel & SO_GLYPHINDEX_TEXTOUT)) return kAllShown;
  const std::size_t n = std::min<std::size_t>(string->cGlyphs, glyphs.size());
  for (std::size_t i = 0; i < n; ++i) {
    const WCHAR c = string->pwszOrg[i];
    if (c >= 0x80 && c <= 0x9F) return i;
    bool shown = false;
    for (ULONG r = 0; r < set->cRuns && !shown; ++r) {
      const WCRUN& run = set->awcrun[r];
      if (c < run.wcLow || c - run.wcLow >= run.cGlyphs) continue;
      const HGLYPH handle = run.phg ? run.phg[c - run.wcLow] : static_cast<HGLYPH>(c);
      shown = handle == glyphs[i].hg;
    }
    if (!shown) return i;
  }
  return kAllShown;
}

// Barcode and command fonts (and font 0 of family 208) take their text as bytes.
bool TakesTextAsBytes(DeviceState* state, const FontRecord& record) {
  return record.barcode_font_number >= 0 || record.command_font_number >= 0 ||
         (GetJobValue(state, kParamAdvancedDlg) == 208 && record.font_number == 0);
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra_rects,
                RECTL* opaque_rect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* brush_origin,
                MIX mix) {
  DeviceState* state = DeviceStateFromSurface(surface);
  if (!state) return FALSE;
  auto draw = [&] {
    return EngTextOut(surface, string, font, clip, extra_rects, opaque_rect, foreground, opaque,
                      brush_origin, mix);
  };
  PassThroughCall call;
  const int marked = HandlePassThroughText(state, string, font, &call);
  const PassThroughCall* marker_call = IsPassThroughEnabled(state) ? &call : nullptr;
  const bool device = string && IsDeviceFontObject(font, state);
  if (!string || (!device && !marked)) return draw();
  FontScale scale{};
  if (device && !ComputeFontScale(font, state, false, &scale)) return FALSE;
  EnsureDocumentStarted(state);
  const std::vector<GLYPHPOS> glyphs = StringGlyphs(string);
  SetLastError(ERROR_SUCCESS);
  int output;
  if (!device) {
    output = OutputMarkedText(state, glyphs, call);
  } else if (TakesTextAsBytes(state, *scale.record)) {
    // The low byte of each glyph (a text longer than one element is refused whole there).
    std::vector<char> text;
    for (std::size_t i = 0; i < glyphs.size() && i < kMaxTextGlyphs; ++i)
      text.push_back(static_cast<char>(glyphs[i].hg & 0xFF));
    output = OutputDeviceText(state, scale, glyphs, string, text.data(),
                              static_cast<std::int32_t>(text.size()), marker_call);
  } else if (const std::size_t at = marked ? kAllShown : UnshownCharacter(font, string, glyphs);
             at != kAllShown) {
    // The engine gave the glyph of another character (the font's default) for one the font's
    // code page lacks: sent, the label would print a blank where the application drew it.
    ReportDriverProblem(
        "the text holds U+%04X (character %u), which the device font's code page cannot show; "
        "the text is refused",
        static_cast<unsigned>(string->pwszOrg[at]), static_cast<unsigned>(at + 1));
    SetLastError(ERROR_INVALID_DATA);
    output = kTextRefused;
  } else {
    output = OutputDeviceText(state, scale, glyphs, string, nullptr, 0, marker_call);
  }
  if (marked && call.draw_too && !draw()) return FALSE;
  return Finish(output);
}

}  // namespace pella::driver
