// What the spooler's sources share: printer handles with their job output, the printer row of
// the store, and the layout of variable-size answers in the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "store.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"

namespace pella::platform::spooler {

// ---- Printer handles ----

// What OpenPrinter hands out. The job output fields are used under HandleLock().
struct PrinterHandle {
  std::int64_t printer_id = 0;  // the printer's row in the store
  std::string root;             // root folder of the store it belongs to
  DWORD access = 0;             // access asked for at OpenPrinter
  int output_fd = -1;           // file the job output goes to, or -1 for memory
  JobOutputLog log;             // what WritePrinter wrote, and the jobs
  bool document_open = false;   // between StartDocPrinter and EndDocPrinter
  long fail_countdown = 0;      // WritePrinter calls left before the injected failure
  long short_written = -1;      // bytes the failing call writes; < 0: it fails outright
  Bytes pending;                // a document's file output not yet written (job_output.cpp)
  DWORD output_error = 0;       // the file write that failed in this document, else 0

  ~PrinterHandle();
};

// Writes the handle's pending file output; false, with the error kept in output_error, when
// the file does not take it. Call holding HandleLock() while the handle is registered.
bool FlushJobOutput(PrinterHandle* handle);

// The lock over every handle's fields, and the live handle behind a HANDLE (null when it is
// not an open printer handle of the current root). Call FindHandle holding the lock.
std::mutex& HandleLock();
PrinterHandle* FindHandle(HANDLE handle);

// The printer id of an open handle; false, with the last error ERROR_INVALID_HANDLE, otherwise.
bool HandlePrinterId(HANDLE handle, std::int64_t* printer_id);

// ---- Printers in the store ----

struct PrinterRow {
  std::int64_t id = 0;
  PrinterSetup setup;        // name, port, driver and files, attributes
  bool has_devmode = false;  // a global default device mode is stored
  Bytes devmode;             // its bytes
  bool write_denied = false;
};

// ERROR_INVALID_PRINTER_NAME when the printer was removed.
DWORD ReadPrinter(Store& store, std::int64_t printer_id, PrinterRow* row);
// The printer's port; ERROR_INVALID_PRINTER_NAME when the printer was removed.
DWORD ReadPrinterPort(Store& store, std::int64_t printer_id, std::string* port);
// ERROR_ACCESS_DENIED when the printer's data may not be written, ERROR_INVALID_PRINTER_NAME when
// the printer was removed; else ERROR_SUCCESS.
DWORD CheckWritable(Store& store, std::int64_t printer_id);

// ---- Answers in the caller's buffer ----

// Lays out an answer: records first, then the strings and device modes they point to. Without a
// buffer it only measures; the same calls then fill a buffer of the measured size.
class BufferPacker {
 public:
  explicit BufferPacker(BYTE* buffer) : buffer_(buffer) {}
  // Room for `count` records; null while measuring.
  template <typename T>
  T* Records(std::size_t count) {
    return static_cast<T*>(Reserve(sizeof(T) * count, alignof(T)));
  }
  LPWSTR String(const std::string& utf8);          // a UTF-16 copy with its NUL
  LPWSTR OptionalString(const std::string& utf8);  // null for an empty text
  void* Block(const Bytes& bytes);                 // 8-byte aligned copy
  std::size_t size() const { return used_; }

 private:
  void* Reserve(std::size_t bytes, std::size_t alignment);
  BYTE* buffer_;
  std::size_t used_ = 0;
};

// Measures the answer, reports its size in *needed, and fills the buffer when it holds it.
// FALSE with ERROR_INSUFFICIENT_BUFFER when the buffer is missing or too small.
BOOL PackAnswer(BYTE* buffer, DWORD buffer_size, DWORD* needed,
                const std::function<void(BufferPacker&)>& layout);

// Sets the last error and returns FALSE, for the BOOL calls.
BOOL FailWith(DWORD status);

}  // namespace pella::platform::spooler
