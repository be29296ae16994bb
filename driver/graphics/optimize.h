// The cutting of a prepared bitmap into the graphic blocks that are sent, by the printer's
// Optimize mode: 1 grid blocks, 2 one trimmed block, 3 horizontal strips, 4 conditional trim.
// (Modes 5 and 6 collect the graphics of a label and belong to the collection.) The functions
// are pure: each block found goes to a caller's callback, which sends it; the blocks point into
// the prepared bitmap and own no buffer.
#pragma once

#include <cstdint>

#include "driver/graphics/graphic_blocks.h"

namespace pella::graphics {

// The job and definition values the modes read.
struct OptimizeSettings {
  std::int32_t printer_type;       // PrinterType
  std::int32_t native_gr_support;  // NativeGrSupport
  std::int32_t top_down;           // TopDown
  std::int32_t invert_gr;          // InvertGr: decides the blank byte
  std::int32_t advanced_dlg;       // AdvancedDlg
  std::int32_t min_buffer;         // MinBuffer: bytes a strip may hold
  std::int32_t download;           // the effective Download
  std::int32_t immediate_print;    // ImmediatePrint
  std::int32_t draw_mode;          // DrawMode
  std::int32_t block_width;        // grid block width in dots
  std::int32_t block_height;       // grid block height in rows
  std::int32_t max_h_blocks;       // MaxHBlockNum: cells a grid block may span across, 0 any
  std::int32_t max_v_blocks;       // MaxVBlockNum: cell rows a grid block may span, 0 any
};

// Receives each block to send, with its number within the graphic (0, 1, ...).
struct BlockCallback {
  void* context;
  void (*send)(void* context, GraphicBlock* block, int index);
};

// The mode that applies: Optimize, overridden by immediate printing on NativeGrSupport 6 (4), by
// DrawMode 0 on NativeGrSupport 12 (2) and by a form export on the dialog-223 printers (4).
std::int32_t EffectiveOptimizeMode(std::int32_t optimize, std::int32_t native_gr_support,
                                   std::int32_t immediate_print, std::int32_t draw_mode,
                                   bool form_export_on_dialog_223);

// Drops the leading blank rows (rounded down to `multiple` when not 0); y follows when move_y.
void TrimTop(GraphicBlock* block, std::int32_t invert_gr, int multiple, bool move_y);
// Keeps the rows up to the last ink row (rounded up to `multiple` when not 0, never past the
// block); returns the rows dropped.
int TrimBottom(GraphicBlock* block, std::int32_t invert_gr, int multiple);

// Mode 1: the rectangles of non-blank grid cells, trimmed as the printer type wants. Cells are
// the block width rounded up to whole bytes, so that a block's data and its x name the same
// dot. False when the block list or its grid cannot be allocated (nothing is sent).
bool SendGridBlocks(const GraphicBlock& prepared, const OptimizeSettings& settings,
                    BlockCallback callback);
// Mode 2: the whole block trimmed of blank rows at both ends (and cut to 400 rows on the
// dialog-208 printers). False when that cut left ink out.
bool SendTrimmedBlock(const GraphicBlock& prepared, const OptimizeSettings& settings,
                      BlockCallback callback);
// Mode 3: strips of as many rows as MinBuffer holds, blank strips skipped, each trimmed at the
// top and placed at its first ink row. False when the bitmap has ink but MinBuffer holds less
// than one row of 8 (nothing is sent).
bool SendStrips(const GraphicBlock& prepared, const OptimizeSettings& settings,
                BlockCallback callback);
// Mode 4: the whole block, trimmed only for immediate downloads (and on the dialog-508 printers).
void SendConditionallyTrimmed(const GraphicBlock& prepared, const OptimizeSettings& settings,
                              BlockCallback callback);

}  // namespace pella::graphics
