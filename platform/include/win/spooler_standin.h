// Controls of the stand-in spooler that Windows does not offer a driver: installing and removing
// printers and ports, where a printer handle's job output goes, refusing a printer's data to
// writers, and the hooks tests use to make writes fail. The host and the tests call these;
// the driver and the configuration library never do.
//
// The store is the SQLite database spooler.db in the stand-in's root folder (PlatformRoot()).
// Every write is one transaction, so another process sees a change whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/base.h"
#include "win/spooler.h"

namespace pella::platform {

// ---- Printers ----

// A printer as it is installed. Paths are in Windows form ("C:\...", "Z:\home\...").
struct PrinterSetup {
  std::string name;         // printer name, unique ignoring ASCII case
  std::string port;         // port name; a missing port is added as a local port
  std::string driver_name;  // DRIVER_INFO pName and PRINTER_INFO_2 pDriverName
  std::string driver_path;  // the graphics driver library
  std::string data_file;    // the printer's data file
  std::string config_file;  // the configuration library
  std::string help_file;    // empty: the driver has no help file
  DWORD attributes = 0;     // PRINTER_ATTRIBUTE_* bits
};

// Installs a printer with an empty "PrinterDriverData" key; ERROR_PRINTER_ALREADY_EXISTS when
// one of that name exists, ERROR_INVALID_PRINTER_NAME for an empty name or one holding '\' or
// ',', ERROR_INVALID_PARAMETER for an empty port or driver name.
PELLA_PLATFORM_API DWORD InstallPrinter(const PrinterSetup& setup);
// Removes a printer with all its data; ERROR_INVALID_PRINTER_NAME when there is none. Handles
// still open on it fail from then on.
PELLA_PLATFORM_API DWORD RemovePrinter(const std::string& name);
// Every installed printer, in name order.
PELLA_PLATFORM_API DWORD ListPrinters(std::vector<PrinterSetup>* printers);

// One per-printer data value as stored (strings as UTF-16 bytes).
struct PrinterDataValue {
  std::string key;                 // key path, as written
  std::string name;                // value name
  DWORD type = REG_NONE;           // REG_SZ, REG_DWORD, REG_BINARY, ...
  std::vector<std::uint8_t> data;  // the value's bytes
};

// Every data value of a printer, ordered by key path and name.
PELLA_PLATFORM_API DWORD ListPrinterData(const std::string& printer_name,
                                         std::vector<PrinterDataValue>* values);

// Refuses (allowed = false) or allows writes to the printer's data, device mode and forms through
// its handles: they then fail with ERROR_ACCESS_DENIED, as for a user without the right to
// administer the printer. Kept in the store, so it holds for every process.
PELLA_PLATFORM_API DWORD SetPrinterWriteAccess(const std::string& printer_name, bool allowed);

// ---- Ports ----

// Adds a port (or updates the description and monitor of an existing one).
PELLA_PLATFORM_API DWORD AddPort(const std::string& name, const std::string& description,
                                 const std::string& monitor);

// ---- Job output ----
// What WritePrinter writes on a handle goes to the handle's job output: from OpenPrinter on, an
// in-memory byte vector; or a file chosen with SetJobOutputFile. Either way every call is logged.

struct JobRecord {
  std::string document;          // document name given to StartDocPrinter
  std::string datatype;          // data type given to StartDocPrinter
  std::uint64_t first_byte = 0;  // offset of the job's first byte in the handle's output
  std::uint64_t end_byte = 0;    // offset one past its last byte (so far, while open)
  bool ended = false;            // EndDocPrinter was called
};

struct JobOutputLog {
  std::vector<std::uint8_t> bytes;  // the bytes written (memory output only)
  std::uint64_t total_bytes = 0;    // every byte written, whatever the output
  std::vector<DWORD> call_lengths;  // the length asked for by each WritePrinter call, in order
  std::vector<JobRecord> jobs;      // the jobs started on the handle, in order
  int file_error = 0;               // errno of the first failed write to the file, 0 when none
};

// Appends the handle's job output to a file of this machine (created when missing) from now on.
PELLA_PLATFORM_API bool SetJobOutputFile(HANDLE printer, const std::string& native_path);
// Collects the handle's job output in memory from now on (the default), starting empty.
PELLA_PLATFORM_API bool SetJobOutputMemory(HANDLE printer);
// A copy of the handle's log; false for a handle that is not open.
PELLA_PLATFORM_API bool GetJobOutput(HANDLE printer, JobOutputLog* log);
// The n-th WritePrinter call on the handle from now (1 = the next) fails with ERROR_WRITE_FAULT
// and writes nothing; with written >= 0 it instead succeeds having written only that many bytes
// (at most the count asked for). 0 turns it off.
PELLA_PLATFORM_API bool FailWritePrinter(HANDLE printer, long nth, long written = -1);

// ---- The port's language monitor ----
// A stand-in language monitor answers printer-data reads that the store has no value for, as a
// port's monitor answers the value names it understands. It gets the printer's port and the
// value name in ANSI, fills at most `size` bytes, sets *needed, and returns a status code
// (ERROR_FILE_NOT_FOUND for a name it does not know, ERROR_MORE_DATA when `size` is too small).
using PortMonitorRead = DWORD (*)(void* context, const char* port_name, const char* value_name,
                                  DWORD* type, BYTE* data, DWORD size, DWORD* needed);
// Installs the monitor for every printer of this process; null removes it.
PELLA_PLATFORM_API void SetPortMonitor(PortMonitorRead read, void* context);

// ---- The fake printer behind the language monitor ----
// A stand-in language monitor that answers the messages of the two-way exchange (the value names
// KPWOpenDoc, KPWPassThrough followed by the command bytes, KPWReadData, KPWCloseDoc and KPWMG)
// from a fake printer, scripted in a text format of our own, one entry a line ('#' starts a
// comment line):
//   PELLA-FAKE-PRINTER 1          first line
//   on BYTES                      a command the printer knows (the bytes after KPWPassThrough)
//   reply MS BYTES                MS milliseconds after that command arrives, the printer sends
//                                 BYTES (several replies of one command arrive in time order)
//   media FLAG INDEX              the KPWMG answer: 33 bytes, byte 1 FLAG, byte 4 INDEX (signed)
// BYTES is the rest of the line, with the escapes \\, \n, \r, \t, \e (ESC) and \xHH (any byte,
// \x20 for a space at either end). A command the script has no entry for, or whose entry has no
// reply, is taken and never answered; a reply may be any bytes at all (a printer answering
// garbage). What the printer sent since the last KPWReadData is that read's answer, or the nine
// bytes "KPWFailed" when nothing arrived; an answer larger than the reader's buffer is refused
// with ERROR_MORE_DATA (the size needed in *needed) and kept for the next read. KPWCloseDoc
// drops what was not read. Without a media entry KPWMG fails with ERROR_NOT_SUPPORTED. Times
// are those of GetTickCount, so the test clock (win/standin.h) applies.
inline constexpr char kFakePrinterMagic[] = "PELLA-FAKE-PRINTER 1";

// Installs the scripted printer as the language monitor of every printer of this process
// (replacing any monitor); false, with the line and the reason, for a script that is not valid.
PELLA_PLATFORM_API bool InstallFakePrinter(const std::string& script_text, std::string* error);
// Removes the fake printer (and any monitor).
PELLA_PLATFORM_API void RemoveFakePrinter();
// The commands the fake printer received since it was installed, in order.
PELLA_PLATFORM_API std::vector<std::string> FakePrinterCommands();
// The script's byte text: decodes its escapes (false for a bad one), and writes bytes back as
// such text (printable ASCII as it is, a backslash doubled, any other byte as \xHH).
PELLA_PLATFORM_API bool DecodeEscapedBytes(const std::string& text, std::string* bytes);
PELLA_PLATFORM_API std::string EscapeBytes(const std::string& bytes);

// ---- The in-band records of a job ----
// On a port with two-way support the graphics driver puts records for the language monitor into
// the job stream, each opened by ESC "##", and writes a '0' after every ESC "##" of its own data.
// The port's monitor takes the records out and undoes the '0's, so that the printer gets the
// job as the driver meant it. A record is the marker, a code and, by its code: first generation
// (build value 111 is 0): codes 1, 3 and 4 a u16 little-endian length and that many bytes, code 5
// and the text codes '1', '5', '6' and '7' nothing more; second generation: every code a length
// and its bytes.
struct MonitorRecordRead {
  std::uint8_t code = 0;              // the record's code
  std::vector<std::uint8_t> payload;  // its bytes after the length
  std::uint64_t offset = 0;           // where its marker stands in the job stream
};
// Reads a job stream as the port's monitor does: what the printer gets, and the records; false,
// with the offset and the reason, for a stream whose marker opens no record the monitor knows
// or whose record runs past the end.
PELLA_PLATFORM_API bool ReadMonitorRecords(const std::vector<std::uint8_t>& job,
                                           bool second_generation,
                                           std::vector<std::uint8_t>* printer_bytes,
                                           std::vector<MonitorRecordRead>* records,
                                           std::string* error);

// ---- The store ----

// Text of the last failure of the store in this process (empty when none): a database that
// cannot be opened, or one written by a newer version of the system.
PELLA_PLATFORM_API std::string StoreErrorMessage();

enum class StoreFault {
  kFail,   // the statement fails as a disk error would; the write is rolled back
  kCrash,  // the process ends there at once, as if the machine stopped in the middle of the write
};
// The n-th statement of a write to the store from now (1 = the next) meets the fault; 0 turns it
// off. A write is several statements (one per key, value or row it touches).
PELLA_PLATFORM_API void FailStoreWrite(long nth, StoreFault fault = StoreFault::kFail);

// Runs `calls` with every call of the store it makes on this thread inside one transaction,
// committed at the end when `keep`, else rolled back so that the store is as it was. Each call
// still succeeds or fails whole within it. For callers that make many calls (tests, fuzzing,
// clean-ups): a call's own transaction costs it a commit and the locking of the database file,
// this costs one for all. Other threads and processes wait for the store's writer meanwhile;
// `calls` must not close the store. Returns the status of beginning and ending the transaction
// (ERROR_BUSY when the thread is already in one).
PELLA_PLATFORM_API DWORD RunInOneStoreTransaction(const std::function<void()>& calls, bool keep);
// Whether this thread runs inside RunInOneStoreTransaction now: its calls join that transaction.
// Tells a caller's transaction from a store that another process keeps busy (both give
// ERROR_BUSY from RunInOneStoreTransaction).
PELLA_PLATFORM_API bool InOneStoreTransaction();

// Whether this process's writes to the store reach the disk before they count (the default) or
// are left to the system to write out: for a process whose writes need not outlive it on disk,
// such as one that installs a printer for a single command and removes it again. Either way a
// process that ends in the middle of a write loses nothing it had written; only a stop of the
// whole machine may lose the last writes.
PELLA_PLATFORM_API void SetStoreWritesDurable(bool durable);

// Closes this process's connection to the store; the next call opens it again. A test calls it
// before fork() so that no process goes on with a connection it did not open.
PELLA_PLATFORM_API void CloseStore();

// The schema version this build writes; a store of a newer version is refused with
// ERROR_REVISION_MISMATCH.
constexpr int kSpoolerSchemaVersion = 1;

}  // namespace pella::platform
