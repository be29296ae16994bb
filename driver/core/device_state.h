// DeviceState: the per-printer state of a print job (the driver's PDEV). It lives in its own
// private heap, which is destroyed with it; every other piece of the graphics driver works on
// one. The blocks that belong to other concerns of the driver keep here the sizes their records
// have as the label application sends them; their owners read and write them at explicit offsets.
#pragma once

#include <cstdint>

#include "common/util/containers.h"
#include "win/base.h"
#include "win/gdi.h"

namespace pella {
struct PrinterDefinition;
}

namespace pella::driver {

// "KDVS" in memory order: the first word of every live DeviceState.
constexpr std::uint32_t kDeviceStateTag =
    'K' | ('D' << 8) | ('V' << 16) | (static_cast<std::uint32_t>('S') << 24);
constexpr int kElementParamCount = 67;  // element parameters 100-166
constexpr std::int32_t kUnset = 0x7FFF;
constexpr int kDriverDevmodeBytes = 1709;  // public DEVMODEW (220) + private part (1489)
constexpr int kCollectedGraphicsRows = 50;

// jobFlags bits.
constexpr std::uint32_t kJobInDocument = 0x1;
constexpr std::uint32_t kJobAfterReset = 0x2;
constexpr std::uint32_t kJobOutputFailed = 0x4;
constexpr std::uint32_t kJobRawDataWritten = 0x8;

// Fields of the form-mode block (form_job), laid out as the label application's driver command
// hands it over; every reader takes them from here.
constexpr int kFormJobBytes = 520;
constexpr int kFormJobFlagsOffset = 2;            // i16: bits 0-1 set: printing into a stored form
constexpr int kFormJobVariantOffset = 4;          // i16: the export variant
constexpr int kFormJobNameOffset = 6;             // the form name, zero-terminated
constexpr int kFormJobMonitorSwitchOffset = 266;  // i16: bit 0 turns the monitor records off

struct Rect {
  std::int32_t left, top, right, bottom;
};

// The element the label application draws next: its rectangle and the words its descriptor
// command sets. The element id, variable id and sequence are the key of the object numbers.
struct ElementDescriptor {
  Rect rect;                   // element rectangle in dots
  std::int32_t element_id;     // -1 until an element is described
  std::int32_t variable_id;    // -1 when no variable is bound
  std::int32_t text_kind;      // text sub-kind
  std::int32_t download_flag;  // 1: a graphic's data goes (again) to printer memory
  std::int32_t counter_step;
  std::int32_t counter_count;
  std::int32_t previous_element_id;  // -2 before the first element
  std::int32_t previous_variable_id;
  std::int32_t sequence;  // running number of repeated draws of one element
  std::int32_t date_offsets[3];
  std::int16_t color;
  std::int16_t side;
  std::int16_t rfid_format;
  std::int16_t rfid_start;
  std::int16_t rfid_length;
  std::int32_t rfid_field_type;
};

// One printer-side object: its key, its number and what was last sent under it.
struct ObjectRow {
  std::int32_t element_id;
  std::int32_t variable_id;
  std::int32_t sequence;
  std::int32_t number;
  Rect rect;                    // printer rectangle last sent
  unsigned char content[40];    // element data last sent, not terminated
  std::uint8_t content_length;  // 0..40, or 255 when the data was longer and was not kept
};

// Printer-side object numbers of the job.
struct ObjectNumberTable {
  ObjectRow* rows;           // global block, or null
  std::int32_t capacity;     // rows allocated
  std::int32_t count;        // rows in use
  std::int32_t next_number;  // the object counter; also numbers stored graphics
};

// The text slots of one variable row: 0 free, 1 default value, 2 prefix, 3 suffix, 4 the
// concatenation text. A slot shows the block the application gave it (heap, terminated, owned
// by the table), or without one the row's own field (slots 1-3) or nothing (slots 0 and 4).
constexpr int kVariableSlotCount = 5;
struct VariableSlots {
  char* text[kVariableSlotCount];
};

// The label application's VariableRecord table.
struct VariableTable {
  unsigned char* block;        // heap block of 408-byte rows
  unsigned char* current_row;  // the row being filled
  std::int32_t announced;      // rows the application announced
  std::int32_t capacity;       // rows the table was made for (announcements may follow)
  std::int32_t rows;           // rows stored
  VariableSlots* slots;        // heap block, one entry per row of the table; null without one
};

// The previous text element, with which a repeated text is recognised.
struct LastTextRecord {
  std::int32_t font_index;  // -1 when empty
  std::int32_t x_exp, y_exp, rotation, class_flags, color, side;
};

// The job capture: output held back until its length placeholder can be filled in
// (job_output.h). While active, every write goes into the block instead of to the spooler.
struct CaptureBuffer {
  std::int32_t active;    // a capture is running
  unsigned char* data;    // global block holding the captured bytes; null until the first
  std::int32_t length;    // bytes captured
  std::int32_t capacity;  // bytes allocated
};

// One collected graphic of the label: where it goes and a copy of its prepared rows.
struct CollectedGraphic {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  std::int32_t row_bytes;
  unsigned char* rows;  // global block of row_bytes x height bytes, owned by the table
};

struct CollectedGraphics {
  std::int32_t count;
  CollectedGraphic rows[kCollectedGraphicsRows];
};

struct FontTextPiece;
// Barcode-font and command-font text waiting for its point of the page (the font-text queue of
// the element code owns the rows and their layout).
struct FontTextQueue {
  FontTextPiece* rows;    // global block of `capacity` rows, or null
  std::int32_t capacity;  // rows allocated
  std::int32_t count;     // rows queued
};

// A soft-font download of the label application: a header pass, then a data pass, per
// orientation the font is sent in.
constexpr int kFontHeaderBytes = 53;
struct FontDownloadState {
  std::int32_t phase;        // 0 idle, 1 header pass, 2 data pass
  std::int32_t font_number;  // the font number of the header
  std::int32_t offset;       // running data offset of the characters sent
  std::uint8_t last_code;    // the last character code sent
  std::int32_t rotated;      // the characters are sent turned by a quarter
  unsigned char header[kFontHeaderBytes];  // the font header as the application sent it
};

// The line, box and text elements of the page: an inverse area drawn into the page bitmap later
// reverses the page's ink under it, which the printer's own elements (printed over the bitmap)
// would escape. Lines and boxes are taken back into the bitmap; a text cannot be.
constexpr int kTrackedShapes = 128;
constexpr int kTrackedShapeRecords = 4;  // one record per pass
constexpr std::int32_t kTrackedText = -1;  // a text the printer draws: it cannot be taken back
struct TrackedShape {
  Rect rect;               // in page dots, right and bottom exclusive
  std::int32_t type;       // kShapeLine, kShapeBox or kTrackedText; 0 once in the bitmap instead
  std::int32_t thickness;  // a box's frame
  std::int32_t record_count;
  void* records[kTrackedShapeRecords];  // its queued records (QueuedCommand)
};
struct TrackedShapes {
  std::int32_t count;
  std::int32_t lost_text;  // a text of the page found no room in the table
  TrackedShape shapes[kTrackedShapes];
};

struct DeviceState {
  std::uint32_t tag;         // kDeviceStateTag while alive
  HANDLE heap;               // private heap holding this block and its owned data
  HANDLE printer;            // the spooler's printer handle; all job output goes here
  WCHAR* document_name;      // from DrvStartDoc, on the heap (null until then)
  HMODULE module;            // the driver library's module handle
  WCHAR* data_file_path;     // the printer's data file, on the heap
  HPALETTE palette;          // the two-entry default palette of DEVINFO
  HDEV engine_device;        // the engine's device handle from DrvCompletePDEV
  HSURF page_surface;        // the page bitmap made by DrvEnableSurface
  PtrArray element_queue;    // queued element commands of the page
  SURFOBJ* current_surface;  // surface last passed to DrvStartDoc or DrvSendPage
  Rect band_rect;            // current band of the page bitmap, in dots
  Rect ink_box;              // bounding box of ink found on the page bitmap
  std::int32_t page_state;   // state of the page machines; 1 after DrvEnablePDEV
  std::int32_t port_is_lpt;  // port kind flags: at most one is 1
  std::int32_t port_is_com;
  std::int32_t port_is_usb;
  std::int32_t port_is_lan;
  std::int32_t single_band_sent;          // one-band page: the ink box's band was sent
  std::int32_t overlay_stored;            // the job's overlay is stored in the printer
  std::int32_t document_started;          // the document-start commands were sent
  std::int32_t memory_cleared_this_page;  // ClearPrinter went out for this page
  ElementDescriptor element_descriptor;
  ObjectNumberTable object_numbers;
  FontTextQueue font_text_queue;  // queued barcode-font and command-font text
  VariableTable variables;
  LastTextRecord last_text;
  char document_name_ansi[32];                 // first 31 characters of the document name, ANSI
  std::int32_t stored_element_count;           // elements queued with class flag 0x100
  std::int32_t element_count;                  // other queued elements
  std::int32_t text_element_count;             // text elements of the page
  std::int32_t barcode_element_count;          // barcode elements of the page
  std::int32_t last_barcode_id;                // the last linear barcode's id (BarcodeID, 163)
  std::int32_t num_elements;                   // NumElements (457)
  unsigned char devmode[kDriverDevmodeBytes];  // the job's merged device mode
  std::int32_t* element_params;                // the 67 element parameters 100-166, on the heap
  PrinterDefinition* definition;               // the printer's loaded definition
  std::int32_t free_mem;                       // FreeMem (451): printer memory left
  std::int32_t page_num;                       // PageNum (450)
  std::int32_t page_num_in_batch;              // PageNumInBatch (459)
  std::int32_t batch_num;                      // BatchNum (458)
  std::uint32_t job_flags;                     // kJob* bits
  const char* element_data;                    // element data (Data, 670); not owned
  std::int32_t element_data_length;            // its length in bytes
  std::int32_t export_mode;                    // export mode is on
  unsigned char export_job[168];               // the label application's export description
  std::int16_t export_job_extra;               // the 16-bit word behind it
  unsigned char form_job[kFormJobBytes];       // the label application's form description
  std::uint16_t form_job_extra;                // the 16-bit word behind it
  std::int32_t recall_counter;                 // form recall pass counter
  std::int32_t last_field_offset;              // LastFieldOffset of the page
  FontDownloadState font_download;             // font download in progress
  CollectedGraphics collected_graphics;
  CaptureBuffer capture;
  std::int32_t pass_index;              // PassCount (456): the pass being emitted
  unsigned char rfid_job[144];          // the job's RFID settings
  unsigned char monitor_job[716];       // job description for the language monitor
  std::uint16_t monitor_job_extra;      // the 16-bit word behind it
  unsigned char rfid_read[140];         // RFID read-back settings
  std::uint16_t monitor_filter_state;   // 0 not asked, 1 bidirectional filter active, 2 inactive
  std::uint16_t rfid_read_pending;      // RFID read flag
  char* marker_text;                    // pass-through-marker text being assembled (2000 bytes)
  unsigned char* pending_fragments;     // five 52-byte fragments waiting for their start marker
  std::int32_t assembling_marker_text;  // a start marker was seen, the end is awaited
  std::int32_t paper_length;            // dmPaperLength of the merged device mode, 0.1 mm
  std::int32_t paper_width;             // dmPaperWidth of the merged device mode, 0.1 mm
  std::int32_t max_label_height;        // longest label the printer takes, in dots along the feed
                                        // (VDPI); set by ConvertPageToDots, read by BuildGdiInfo
  std::int32_t form_job_header_sent;    // form mode: the job's header records went out
  std::int32_t after_memory_reset;      // application pages: printer memory was just cleared
  TrackedShapes tracked_shapes;         // the page's line and box elements
  std::uint32_t ink_lost;               // why ink of the page was not sent (ink_loss.h), 0 none
};

// Offsets in the device-mode copy that the driver core reads directly.
constexpr int kDevmodeRotationFlag = 230;  // i16: the page is turned by 180 degrees
constexpr int kDevmodeTrailerMode = 1694;  // i16: the trailer's mode (label-application marks)
// Offset of the export kind (the second 16-bit word) in the ExportJobRecord block.
constexpr int kExportKindOffset = 2;

inline bool IsValidDeviceState(const DeviceState* state) {
  return state != nullptr && state->tag == kDeviceStateTag;
}
// The same test under the name the element code uses.
inline bool CheckDeviceState(const DeviceState* state) {
  return IsValidDeviceState(state);
}
// Whether the pointer is set at all; nothing acts on the answer.
inline bool DebugCheckDeviceState(const DeviceState* state) {
  return state != nullptr;
}
inline bool IsOutputWriteOk(const DeviceState* state) {
  return state != nullptr && (state->job_flags & kJobOutputFailed) == 0;
}

// The DeviceState behind a PDEV handle, or null with ERROR_INVALID_PARAMETER set.
DeviceState* DeviceStateFromPdev(DHPDEV pdev);
// The DeviceState of the device a surface belongs to, or null with ERROR_INVALID_PARAMETER set.
DeviceState* DeviceStateFromSurface(const SURFOBJ* surface);

// The job is driven by the label application: the trailer mode of the device-mode copy is
// above 2.
bool IsTavoJob(const DeviceState* state);

// The port kind: the first three characters of the port name against "LPT", "COM", "USB" and
// "LAN" (ignoring case), in that order; the first match sets its flag, none leaves all four 0.
void SetPortKind(DeviceState* state, const WCHAR* port_name);
inline bool IsPortLpt(const DeviceState* state) {
  return state->port_is_lpt != 0;
}
inline bool IsPortCom(const DeviceState* state) {
  return state->port_is_com != 0;
}
inline bool IsPortUsb(const DeviceState* state) {
  return state->port_is_usb != 0;
}
inline bool IsPortLan(const DeviceState* state) {
  return state->port_is_lan != 0;
}

// The spooler's driver information (level 2, a DRIVER_INFO_2W) of the printer, read into a
// block of the global allocator that the caller frees; null when it cannot be read.
BYTE* ReadPrinterDriverInfo(HANDLE printer);
// The printer's information (level 2, a PRINTER_INFO_2W), the same way.
BYTE* ReadPrinterInfo(HANDLE printer);
// The spooler's ports (level 2, *count PORT_INFO_2W records), the same way.
BYTE* ReadPortList(DWORD* count);

// Frees every collected graphic's copy of its rows and empties the table; the entries' position
// and size fields stay readable.
void FreeCollectedGraphics(DeviceState* state);

// The element descriptor as a new device has it: no element, no variable, download flag set.
void InitElementDescriptor(DeviceState* state);

// Releases a DeviceState and everything it owns: the pass-through-marker blocks, the font-text
// queue, the capture, the object numbers, the collected graphics, the palette, a page surface
// still there, the element queue, the PrinterDefinition, and last the private heap with the block
// itself. Null does nothing.
void FreeDeviceState(DeviceState* state);

}  // namespace pella::driver
