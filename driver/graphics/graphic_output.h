// Graphic blocks to the printer: the choice of command family by the job's Download mode, the
// direct graphic (GrStart, the data in the printer's encoding or line by line, GrEnd) and the
// direct PCX graphic. The families that store graphics in printer memory need the printer-side
// object numbers and are not sent from here yet.
#pragma once

#include <cstdint>

#include "driver/graphics/graphic_blocks.h"

namespace pella::driver {
struct DeviceState;
}

namespace pella::graphics {

// Sends one block in the job's Download mode: blank blocks only with SendEmptyElements, turned
// first for printers that take graphics turned. Returns what the sender returned, 0 when nothing
// was sent.
int OutputGraphicBlock(driver::DeviceState* state, const GraphicBlock& block);
// GrStart, the block's data, GrEnd. Returns 1 when sent, 0 when not.
int EmitDirectGraphic(driver::DeviceState* state, const GraphicBlock& block);
// GrStart, the block as a PCX image, GrEnd. Returns 1 when sent, 0 when not.
int EmitPcxGraphic(driver::DeviceState* state, const GraphicBlock& block);
// Before a PCX graphic exported into a printer-resident form: its size as eight hex digits and
// the two's complement of its byte sum as four, each line ended by CR LF.
void WritePcxChecksumLines(driver::DeviceState* state, const GraphicBlock& block);
// Queues the recall of stored graphic `number` at (x, y) for the page end (with the stored
// elements while a form is being stored). Nothing for a negative position. Returns the queue's
// result, or the state check's when nothing was queued.
int QueueGraphicRecall(driver::DeviceState* state, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t number);
// The line command: GrLineExport when the export form is wanted and defined, else GrLine.
int SelectGraphicLineCommand(driver::DeviceState* state);
// Graphic data to the job: unchanged, or as hex digits in a SAP export.
void WriteGraphicBytes(driver::DeviceState* state, const unsigned char* bytes, std::uint16_t count);
// `count` copies of one byte in one write.
void WriteFillBytes(unsigned char byte, std::int32_t count, driver::DeviceState* state);

}  // namespace pella::graphics
