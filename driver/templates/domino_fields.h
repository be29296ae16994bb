// Domino coder messages: the printer takes a message as plain text together with a binary
// header that says where in the text the printer itself fills in a counter, a barcode, a date
// or time, or a fill area. Element text for these printers names such places with field
// specifications in braces, for example `Batch {I:1,4,1,0,0}` or `{T:"DD.OO.YY"}`; this file
// turns such text into the message and the header.
//
// Field specification: `{` opens a field (`{{` is one literal brace), `}` closes it. Inside,
// sub-fields are separated by `,` or `:`; double quotes toggle a quoted part in which commas,
// colons, spaces and braces are ordinary characters; outside quotes spaces and `{` are dropped.
// A field has at most kDominoMaxSubFields sub-fields of at most kDominoMaxSubFieldLength
// characters; a longer one, an unknown kind, a wrong sub-field count or a field left open at
// the end of the text is dropped whole.
//
// The header addresses the message with single bytes, so a field that would start beyond
// position 255 or be longer than 255 characters cannot be described; the message never grows
// past its area either. Both make the whole encoding fail (kDominoTooLong) rather than send a
// header that points at the wrong characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace pella::tmpl {

// The header without a fill name; a fill name of at most kDominoFillNameMax characters
// lengthens it by its own length and, past kDominoFillNameLine characters, one LF more.
constexpr int kDominoHeaderSize = 31;
constexpr int kDominoFillNameMax = 40;
constexpr int kDominoFillNameLine = 20;
constexpr int kDominoHeaderCapacity = kDominoHeaderSize + 1 + kDominoFillNameMax;

// Byte offsets of the header.
enum DominoHeaderOffset : int {
  kDominoCounterStart = 0,    // 1-based start position of the counter in the message
  kDominoCounterWidth = 1,    // its width
  kDominoCounterStep = 2,     // nine decimal digits
  kDominoCounterValueA = 11,  // signed, -1..127
  kDominoCounterValueB = 12,  // 0..255
  kDominoBarcode1 = 13,       // start, length, type letter, three-digit number
  kDominoBarcode2 = 19,       // the same for the second barcode
  kDominoTextStart = 25,      // text or fill field: start position
  kDominoTextLength = 26,     // and length
  kDominoFillName = 29,       // where a fill name goes; LF CR here without one
};
constexpr int kDominoStepDigits = 9;
constexpr int kDominoNumberDigits = 3;
constexpr std::int64_t kDominoMaxCounterValue = 999999999;
// The largest start position or length one header byte holds.
constexpr int kDominoMaxPosition = 255;

constexpr int kDominoMaxSubFields = 6;
constexpr int kDominoMaxSubFieldLength = 99;

// What a field's first sub-field makes it.
enum DominoFieldKind : int {
  kDominoFieldInvalid = -1,
  kDominoFieldCounter = 0,        // I, start value, width, step, value A, value B
  kDominoFieldFirstBarcode = 1,   // S?1, data, type letter, number
  kDominoFieldSecondBarcode = 2,  // S?2, data, type letter, number
  kDominoFieldText = 3,           // T, text (date and time codes translated)
  kDominoFieldFill = 4,           // F?, name, width
};

// The header being built.
struct DominoHeader {
  unsigned char bytes[kDominoHeaderCapacity];
  int length;  // kDominoHeaderSize, or longer with a fill name
};

// The message being built: text may be null to only measure it. Nothing is ever written at or
// beyond capacity.
struct DominoMessage {
  unsigned char* text;
  int capacity;
  int length;
};

// The sub-fields of one field.
struct DominoSubFields {
  char text[kDominoMaxSubFields][kDominoMaxSubFieldLength];
  int length[kDominoMaxSubFields];
  int count;
  std::string_view At(int i) const {
    return {text[i], static_cast<std::size_t>(i < count ? length[i] : 0)};
  }
};

enum DominoResult : int {
  kDominoOk = 0,
  kDominoTooLong = 1,  // the message would pass its area, or a field one header byte's reach
};

// The 31-byte header with nothing set: zero positions, step "000000000", type letters 'D',
// numbers "000", LF CR at the end.
void InitDominoHeader(DominoHeader* header);
// The kind of a field by its first sub-field and its sub-field count.
int ClassifyDominoField(const DominoSubFields& fields);
// Replaces the date and time codes of the text in place (each code keeps its length): DD EF,
// OO GH, YY IJ, RRR RST, HH AB, MM CD, SS de, I Y, NN NO, P P, X X, C Q, KKK KLM, JJJ UVW,
// LLL abc; a letter that begins a code without the rest of it becomes a space.
void TranslateDominoDateCodes(char* text, int length);
// Adds a valid field that begins at the message's current length: its text to the message and
// its place to the header.
DominoResult AddDominoField(DominoHeader* header, DominoMessage* message,
                            const DominoSubFields& fields);
// The message and the header of an element text. The header (null: not wanted) is reset first,
// the message's length set to 0 (its text may be null to only measure). On kDominoTooLong both
// are incomplete and must not be sent.
DominoResult ParseDominoFields(DominoHeader* header, DominoMessage* message, std::string_view text);

// A number sub-field: an optional sign and the digits that follow, saturating far beyond any
// bound the fields use (so a run of nines stays a run of nines); 0 without digits.
std::int64_t ParseDominoNumber(std::string_view text);

}  // namespace pella::tmpl
