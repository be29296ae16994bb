// Memory cards, font downloads and direct drawing for the label application: the commands that
// list and select the printer's memory cards, download soft fonts character by character and
// graphics as PCX into a card, print test labels of what a card holds, recall stored graphics
// on the label, and draw text in a device font and bitmaps at the element descriptor's place.
//
// Card slots in the records are relative: FirstMemoryCardSlot is added (and for a graphics
// download on family 223 also CardSlotOffset) to reach one of the definition's four slots; a
// slot that ends outside 0..3 is refused. Printer commands come from the definition's
// templates, each written after the element parameters are reset.
//
// A font download:  BeginFontDownload ─> StepFontDownload (header pass) ─> characters ─>
//   StepFontDownload (data pass) ─> characters ─> StepFontDownload (end). MCFontEnabled 2 sends
//   the font turned from the start; above 2 it goes first upright, then the end of that data
//   pass turns it and answers 1, and both passes are repeated turned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/commands/command_payload.h"
#include "driver/core/device_state.h"

namespace pella {
struct MemoryCardGraphic;
}

namespace pella::driver {

// A character record of a font download: its header, then the bitmap of `byte count` bytes in
// rows of `bytes per row`, most significant bit first.
enum GlyphRecordOffset : int {
  kGlyphSlot = 2,
  kGlyphCode = 6,  // u8
  kGlyphX = 7,
  kGlyphY = 9,
  kGlyphPitch = 11,
  kGlyphWidth = 13,   // dots
  kGlyphHeight = 15,  // rows
  kGlyphRowBytes = 17,
  kGlyphReply = 19,
  kGlyphByteCount = 29,
  kGlyphBitmap = 31,
};

// The first slot whose flags mark a usable card (bit 2) or are 0; 0 when none.
std::int32_t FirstMemoryCardSlot(const DeviceState* state);
// Family 223 only: the slots flagged 0 before the first usable one; else 0.
std::int32_t CardSlotOffset(DeviceState* state);
// The 1-based device-font index of the downloaded font (slot 0-3, font number); 0 when none.
std::int32_t FindDownloadedFont(DeviceState* state, std::int32_t slot, std::int32_t font_number);
// The stored graphic of the slot with that download id, or null.
const MemoryCardGraphic* FindStoredGraphic(const DeviceState* state, std::int32_t slot,
                                           std::int32_t id);
// The card file name a path names: after its last ':' or '\', before its last '.' (when one
// follows), at most 79 characters.
std::string CardFileNameFromPath(std::string_view path);
// The character record turned by a quarter: width and height exchanged, rows of
// (old height + 7) / 8 bytes, new pixel (row i, column c) = old pixel (row c, column
// old width - 1 - i). False for a record whose bitmap does not hold its rows.
bool RotateGlyph90(const std::uint8_t* record, std::int32_t size, std::vector<std::uint8_t>* out);

// The commands, each (state, payload) -> the command's result.
std::int32_t ListMemoryCards(DeviceState* state, CommandPayload& payload);
std::int32_t SetMemoryCardFile(DeviceState* state, CommandPayload& payload);
std::int32_t FormatMemoryCard(DeviceState* state, CommandPayload& payload);
std::int32_t QueryMemoryCardStatus(DeviceState* state, CommandPayload& payload);
std::int32_t BeginFontDownload(DeviceState* state, CommandPayload& payload);
std::int32_t StepFontDownload(DeviceState* state, CommandPayload& payload);
std::int32_t DownloadFontChar(DeviceState* state, CommandPayload& payload);
std::int32_t DeleteDownloadedFont(DeviceState* state, CommandPayload& payload);
std::int32_t PrintFontSample(DeviceState* state, CommandPayload& payload);
std::int32_t DownloadGraphicToCard(DeviceState* state, CommandPayload& payload);
std::int32_t DeleteStoredGraphic(DeviceState* state, CommandPayload& payload);
std::int32_t PrintStoredGraphicSample(DeviceState* state, CommandPayload& payload);
std::int32_t ListStoredGraphics(DeviceState* state, CommandPayload& payload);
std::int32_t RecallStoredGraphic(DeviceState* state, CommandPayload& payload);
std::int32_t DrawDeviceFontText(DeviceState* state, CommandPayload& payload);
std::int32_t DrawBitmapElement(DeviceState* state, CommandPayload& payload);
std::int32_t ListMemoryCardDetails(DeviceState* state, CommandPayload& payload);

}  // namespace pella::driver
