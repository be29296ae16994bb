// Export mode: instead of printing a label, the label application can have the driver export it
// as a form kept in the printer (kinds 1 and 4), as a template for a host system (kind 2) or as
// a general export (kind 0). While export mode is on, the template engine marks pages and
// elements with the application's tags, wraps element data between its Data prefix and suffix,
// turns counts into length attributes and escapes control bytes for the host system.
//
// A tag is a record: ESC ESC '#', three zero-padded decimal digits giving the number of bytes
// that follow, the application's reference text, then attributes (a name of capitals and digits
// and zero to two three-digit numbers) that raise the length digits.
#pragma once

#include <cstdint>

namespace pella::driver {
struct DeviceState;
}

namespace pella::tmpl {

using driver::DeviceState;

// Export kinds of the export job record.
enum ExportKind : std::int32_t {
  kExportGeneral = 0,
  kExportToForm = 1,
  kExportSap = 2,  // a template for a host system
  kExportFormVariant = 4,
};

// The names of the export job record, by their number.
enum ExportName : int {
  kExportPageStartTag = 1,  // for kind 1 also the form name
  kExportPageEndTag = 2,
  kExportElementStartTag = 3,
  kExportQuantityTag = 4,
  kExportElementEndTag = 5,
  kExportDataPrefix = 6,
  kExportDataSuffix = 7,
  kExportCopyCountTag = 8,
  kExportCutterTag = 9,
  kExportFormName = 10,  // the form name of kind 4
};

// Each name takes 16 bytes of the record, NUL-terminated unless it fills them.
constexpr int kExportNameBytes = 16;
// Room for any tag FormatExportTag or FormatLengthTag writes: a name and one attribute.
constexpr int kExportTagCapacity = 32;

bool IsExportMode(const DeviceState* state);
// The export kind of the kept export job record (whether or not export mode is on).
std::int32_t ExportKindOf(const DeviceState* state);
// Export mode is on and the kind is the one given.
bool IsExportKind(const DeviceState* state, std::int32_t kind);
// Export mode is on and the kind is 1 or 4.
bool IsExportingToForm(const DeviceState* state);

// Copies name 1-10 of the export job record into the buffer (kExportNameBytes) and returns its
// length; 0 for another number.
int CopyExportName(const DeviceState* state, int number, char* buffer);

// The tag written before (before true) or after the expansion of a command template into the
// output (kExportTagCapacity bytes); its length, 0 when none applies.
int FormatExportTag(DeviceState* state, std::int32_t command_id, unsigned char* output,
                    bool before);
// The Data prefix, the data and the Data suffix into the output, which holds
// 2 * kExportNameBytes + length bytes; returns the length written.
int WrapExportData(const DeviceState* state, const char* data, int length, unsigned char* output);
// Writes control bytes (below 32, or 128 and above) as two hex digits, each run of them between
// "~HEXON" and "~HEXOFF"; the tag marker ESC ESC '#' passes unchanged. Returns the output length,
// 0 when the result does not fit output_size.
int HexEscapeControlBytes(const unsigned char* source, int length, unsigned char* output,
                          int output_size);
// Name `number` of the export job record with the attribute "LEN" and the width into the
// output (kExportTagCapacity bytes); 0 when the name is empty.
int FormatLengthTag(const DeviceState* state, int number, std::int32_t width,
                    unsigned char* output);

}  // namespace pella::tmpl
