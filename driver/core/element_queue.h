// The element queue: label elements are expanded when they are drawn but wait in the
// DeviceState's ElementQueue until the page end, where the page machine sends them class by
// class and pass by pass. In line-text mode (Download 7) the flush instead sorts the text
// records by position and prints them as lines of text, for printers that take only text.
#pragma once

#include <cstdint>

namespace pella::driver {

struct DeviceState;

// Element class bits of a queued record; a flush mask selects records by these bits.
enum ElementClass : std::uint32_t {
  kClassBarcode = 0x1,
  kClassText = 0x2,  // also RFID data records
  kClassBox = 0x3,   // barcode and text bits together
  kClassLine = 0x8,
  kClassInverse = 0x10,
  kClassGraphic = 0x20,
  kClassGraphicRecall = 0x40,
  kClassEllipse = 0x80,
  kClassStoredForm = 0x100,  // drawn into a stored form; kept apart from the other records
};
// The low eight bits: the classes a mask selects from.
constexpr std::uint32_t kClassMask = 0xFF;
// Download mode in which the flush prints text lines.
constexpr std::int32_t kDownloadLineText = 7;

// One queued record, its command bytes right behind it (QueuedCommandBytes).
struct QueuedCommand {
  std::uint32_t class_flags;  // ElementClass bits
  std::uint32_t length;       // number of command bytes
  std::uint32_t pass;         // pass index the bytes were expanded for
};
inline unsigned char* QueuedCommandBytes(QueuedCommand* record) {
  return reinterpret_cast<unsigned char*>(record + 1);
}
inline const unsigned char* QueuedCommandBytes(const QueuedCommand* record) {
  return reinterpret_cast<const unsigned char*>(record + 1);
}

// Expands command template `id` (or `text` when it is given and not empty) once for each pass
// of the job and queues the results with the class flags. Nonzero when the last record was
// queued; 0 without a definition, without memory, or when nothing was queued. A queued element
// is counted (stored or not) unless it is Text or Barcode.
int QueueCommand(DeviceState* state, int id, std::uint32_t class_flags, const char* text);
// Queues bytes as they are in one record of the given pass (a graphic captured whole).
int QueueCommandBytes(DeviceState* state, std::uint32_t class_flags, std::uint32_t pass,
                      const void* bytes, std::uint32_t length);
// Sends the records of the current pass whose class shares a bit with the mask's low byte and
// whose stored-form bit equals the mask's, and removes those it may (see element_queue.cpp). In
// line-text mode only a mask with the stored-form bit prints, and then the whole queue.
void FlushCommandQueue(DeviceState* state, std::uint32_t mask, bool include_stored);
// Removes every record (all) or every record without the stored-form bit; 0 when a removal
// failed.
int DropQueuedCommands(DeviceState* state, bool all);
// The value 0..64 of a line marker ("#!#" and three digits) at the start of the bytes; 0 when
// there is none or its value is larger.
int ParseLineMarker(const unsigned char* bytes, std::int64_t length);
bool IsPrinterType410(DeviceState* state);

}  // namespace pella::driver
