// Critical sections (recursive mutexes, as Windows' are), the per-thread last error, the tick
// counter with its test clock, and Sleep.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "win/base.h"
#include "win/standin.h"

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;

std::atomic<bool> g_test_clock{false};
std::atomic<DWORD> g_test_ticks{0};

DWORD RealTicks() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

extern "C" {

DWORD GetLastError() {
  return t_last_error;
}
void SetLastError(DWORD error) {
  t_last_error = error;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->impl = new std::recursive_mutex;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  static_cast<std::recursive_mutex*>(section->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
}

DWORD GetTickCount() {
  return g_test_clock ? g_test_ticks.load() : RealTicks();
}

void Sleep(DWORD milliseconds) {
  if (g_test_clock) {
    g_test_ticks += milliseconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void PlatformUseTestClock(BOOL on) {
  if (on && !g_test_clock) g_test_ticks = RealTicks();
  g_test_clock = on != FALSE;
}

}  // extern "C"
