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
    // Inside a transaction of the caller's the writes join it: it keeps or undoes them all.
    if (platform::InOneStoreTransaction()) {
      writes();
      return true;
    }
    // Anything else that is not success, a store another process keeps busy past the wait
    // included, is a failure: the writes never run one by one outside a transaction.
    return platform::RunInOneStoreTransaction(writes, true) == ERROR_SUCCESS;
  } catch (const WriteFailed&) {
    return false;
  }
}

}  // namespace pella::config
