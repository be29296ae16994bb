// Calls the page machine makes into parts of the driver that are not built yet: barcode-font
// text, RFID output, text elements, EPC reading and font download. Each keeps the name and
// arguments its part gives it and does nothing here; when the part lands, it takes its function out
// of deferred_parts.cpp and declares it in its own header in place of this one.
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// Barcode-font and command-font text: emits every pending fragment of phase 0, 1 or 2; phase 2
// then frees the queue.
void FlushFontTextQueue(DeviceState* state, int phase);

// RFID: the whole encoding of a page pass, the read-back commands, and RFIDInfo from the tag
// type of an id (false when the definition has no such type).
void EmitRfidEncoding(DeviceState* state);
void EmitRfidReadBack(DeviceState* state);
bool SetRfidInfoParam(DeviceState* state, std::int32_t tag_id);
// Filter and partition of an EPC whose header is 0x30-0x3F; false for any other EPC.
bool ReadEpcFilterPartition(const unsigned char* epc, std::int32_t* partition,
                            std::int32_t* filter);

// A text element in a device font.
void AddTextElement(DeviceState* state, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t font_index, std::int32_t x_exp,
                    std::int32_t y_exp, std::int32_t pitch, std::int32_t rotation, const char* text,
                    std::int32_t length, std::int32_t page_coordinates, std::int32_t attributes,
                    std::int32_t scale, std::int32_t line_count);

// A font download is running (its phase is not idle).
bool IsFontDownloadInProgress(const DeviceState* state);

}  // namespace pella::driver
