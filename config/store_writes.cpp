#include "config/store_writes.h"

#include "win/spooler_standin.h"

namespace pella::config {
namespace {

// A write that failed inside WriteAllOrNothing.
struct WriteFailed {};

}  // namespace

void MustSucceed(DWORD status) {
  if (status != ERROR_SUCCESS) throw WriteFailed{};
}

void MustDelete(DWORD status) {
  if (status != ERROR_FILE_NOT_FOUND) MustSucceed(status);
}

bool WriteAllOrNothing(const std::function<void()>& writes) {
  try {
    DWORD status = platform::RunInOneStoreTransaction(writes, true);
    // Already inside a transaction of the caller's: the writes join it.
    if (status == ERROR_BUSY) {
      writes();
      status = ERROR_SUCCESS;
    }
    return status == ERROR_SUCCESS;
  } catch (const WriteFailed&) {
    return false;
  }
}

}  // namespace pella::config
