// Job output of printer handles: StartDocPrinter, WritePrinter and EndDocPrinter, the file or
// memory the bytes go to, the log of every call, and the injected failures tests use to see what
// a driver does when the spooler cannot take its output.
//
// A driver writes a document in many small calls (a command, a graphic row), so a document's
// file output is gathered and written in pieces of kOutputPiece bytes, and the rest at
// EndDocPrinter. Every call is still judged on its own: an injected failure or short write
// applies to the call it was set for, before its bytes are gathered, so the file holds exactly
// what it would hold unbuffered. A file write that fails is reported by the call that makes it
// (the WritePrinter that fills a piece, or EndDocPrinter), and every later call of the document
// fails the same way, since the bytes before it are lost. Writes outside a document go to the
// file at once.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "ansi_text.h"
#include "spooler_internal.h"
#include "win/standin.h"

using namespace pella::platform;
using namespace pella::platform::spooler;

namespace {

std::atomic<DWORD> g_next_job_id{1};

constexpr std::size_t kOutputPiece = 64 * 1024;  // bytes of a document written at a time

// Writes all bytes to the file; false with errno set on failure.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

DWORD WriteError(int error) {
  return error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

DWORD StartDocument(HANDLE printer, DWORD level, std::string document, std::string datatype) {
  if (level != 1) return FailWith(ERROR_INVALID_LEVEL);
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return FailWith(ERROR_INVALID_HANDLE);
  if (handle->document_open) return FailWith(ERROR_INVALID_PARAMETER);
  handle->document_open = true;
  JobRecord job;
  job.document = std::move(document);
  job.datatype = std::move(datatype);
  job.first_byte = job.end_byte = handle->log.total_bytes;
  handle->log.jobs.push_back(std::move(job));
  return g_next_job_id++;
}

}  // namespace

namespace pella::platform::spooler {

bool FlushJobOutput(PrinterHandle* handle) {
  if (handle->pending.empty()) return handle->output_error == 0;
  bool written = handle->output_fd >= 0 &&
                 WriteAll(handle->output_fd, handle->pending.data(), handle->pending.size());
  if (!written) {
    const int error = errno;
    if (handle->output_error == 0) handle->output_error = WriteError(error);
    if (!handle->log.file_error) handle->log.file_error = error;
  }
  handle->pending.clear();
  return written;
}

}  // namespace pella::platform::spooler

namespace pella::platform {

bool SetJobOutputFile(HANDLE printer, const std::string& native_path) {
  int fd = ::open(native_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) {
    ::close(fd);
    return false;
  }
  FlushJobOutput(handle);
  if (handle->output_fd >= 0) ::close(handle->output_fd);
  handle->output_fd = fd;
  handle->log.bytes.clear();
  return true;
}

bool SetJobOutputMemory(HANDLE printer) {
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return false;
  FlushJobOutput(handle);
  if (handle->output_fd >= 0) ::close(handle->output_fd);
  handle->output_fd = -1;
  handle->log.bytes.clear();
  return true;
}

bool GetJobOutput(HANDLE printer, JobOutputLog* log) {
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return false;
  *log = handle->log;
  return true;
}

bool FailWritePrinter(HANDLE printer, long nth, long written) {
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return false;
  handle->fail_countdown = nth > 0 ? nth : 0;
  handle->short_written = written;
  return true;
}

}  // namespace pella::platform

extern "C" {

DWORD StartDocPrinterA(HANDLE printer, DWORD level, const BYTE* doc_info) {
  if (!doc_info) return FailWith(ERROR_INVALID_PARAMETER);
  const auto& info = *reinterpret_cast<const DOC_INFO_1A*>(doc_info);
  return StartDocument(printer, level, AnsiToUtf8(info.pDocName), AnsiToUtf8(info.pDatatype));
}

DWORD StartDocPrinterW(HANDLE printer, DWORD level, const BYTE* doc_info) {
  if (!doc_info) return FailWith(ERROR_INVALID_PARAMETER);
  const auto& info = *reinterpret_cast<const DOC_INFO_1W*>(doc_info);
  return StartDocument(printer, level, WideToUtf8(info.pDocName), WideToUtf8(info.pDatatype));
}

BOOL WritePrinter(HANDLE printer, LPCVOID bytes, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (!bytes && count > 0) return FailWith(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return FailWith(ERROR_INVALID_HANDLE);
  JobOutputLog& log = handle->log;
  log.call_lengths.push_back(count);
  DWORD take = count;
  if (handle->fail_countdown > 0 && --handle->fail_countdown == 0) {
    if (handle->short_written < 0) return FailWith(ERROR_WRITE_FAULT);
    take = std::min<DWORD>(count, static_cast<DWORD>(handle->short_written));
  }
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  if (handle->output_fd >= 0 && handle->document_open) {
    if (handle->output_error != 0) return FailWith(handle->output_error);
    handle->pending.insert(handle->pending.end(), data, data + take);
    if (handle->pending.size() >= kOutputPiece && !FlushJobOutput(handle))
      return FailWith(handle->output_error);
  } else if (handle->output_fd >= 0) {
    if (take > 0 && !WriteAll(handle->output_fd, data, take)) {
      int error = errno;
      if (!log.file_error) log.file_error = error;
      return FailWith(WriteError(error));
    }
  } else if (take > 0) {
    log.bytes.insert(log.bytes.end(), data, data + take);
  }
  log.total_bytes += take;
  if (handle->document_open) log.jobs.back().end_byte = log.total_bytes;
  if (written) *written = take;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  std::lock_guard<std::mutex> guard(HandleLock());
  PrinterHandle* handle = FindHandle(printer);
  if (!handle) return FailWith(ERROR_INVALID_HANDLE);
  if (!handle->document_open) return FailWith(ERROR_SPL_NO_STARTDOC);
  handle->document_open = false;
  handle->log.jobs.back().ended = true;
  bool written = FlushJobOutput(handle);
  DWORD error = handle->output_error;
  handle->output_error = 0;  // the next document starts afresh
  return written ? TRUE : FailWith(error);
}

}  // extern "C"
