// The graphics of a label collected in the DeviceState (Optimize modes 5 and 6) and sent
// together: at page end as one graphic drawn row by row, at label end as one PCX image stored
// in printer memory, or as stored graphics in slices 1024 dots wide. The table's entries lie
// either side by side (sharing their rows, next to each other along x) or stacked.
#pragma once

#include <cstdint>

#include "driver/graphics/encode_raster.h"

namespace pella::driver {
struct DeviceState;
}

namespace pella::graphics {

// Page-end output of the collection: the entries' rows through the graphic line command, merged
// into one graphic on the dialog-228 printers, stacked under one GrStart otherwise. Moves the
// entries' x to the printer's 832-dot head unless Download is 2; the entries stay in the table.
void FlushCollectedGraphics(driver::DeviceState* state);

// Stores the collection as one PCX image under `number` when it fits FreeMem (else FreeMem
// becomes -1 and nothing is written); an image the PCX header cannot describe is not written.
// Returns 1.
int DownloadCollectionAsPcx(driver::DeviceState* state, std::int32_t number);

// Stores the collection in slices 1024 dots wide and queues their recalls, then empties the
// table. A slice without data bytes is skipped. 0 when the collection is blank (it is dropped),
// gets no number (dropped, nothing stored or recalled) or a buffer fails, else 1.
int DownloadCollectionSlices(driver::DeviceState* state);

// False (and the table emptied) when every byte of every entry is 0; true otherwise.
bool DropBlankCollection(driver::DeviceState* state);

// The collection read as one bitmap: entries side by side (at least two, the first left of the
// second) give the sum of widths and row bytes and the first entry's height; stacked entries the
// sum of heights and the first entry's width and row bytes. Position is the first entry's.
void GetCollectionExtent(driver::DeviceState* state, std::int32_t* x, std::int32_t* y,
                         std::int32_t* width, std::int32_t* height, std::int32_t* row_bytes);
// Copies row `row` of that bitmap (its row bytes) into `buffer`, which holds the extent's row
// bytes. Bytes and rows an entry does not have, and every row outside the bitmap, are paper: the
// blank byte of InvertGr (0x00 when it is set, else 0xFF).
void GetCollectionRow(driver::DeviceState* state, std::int32_t row, unsigned char* buffer);

// The collection as the reader of the raster family's format 8.
CollectionReader ReadCollectedGraphics(driver::DeviceState* state);

}  // namespace pella::graphics
