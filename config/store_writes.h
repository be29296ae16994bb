// Changes of the printer's data that are made whole or not at all: the writes run in one
// transaction of the spooler's store, and a write that fails undoes every one before it, so that
// a list and its count are never seen half replaced, even by a process that dies meanwhile.
#pragma once

#include <functional>

#include "win/base.h"

namespace pella::config {

// Runs `writes` in one transaction of the store (joining the caller's when it runs in one);
// true when all were kept. Inside, each write's status goes through MustSucceed.
bool WriteAllOrNothing(const std::function<void()>& writes);
// Ends the writes of WriteAllOrNothing, undoing them, unless the status is ERROR_SUCCESS.
void MustSucceed(DWORD status);
// The same for a deletion, which may find nothing to delete.
void MustDelete(DWORD status);

}  // namespace pella::config
