// Private heaps and global memory. Every heap keeps the set of its blocks so that HeapDestroy
// frees what its owner left behind, and so that tests can see what is still alive. Any
// allocation can be made to fail on purpose (PlatformFailAllocation).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "win/base.h"
#include "win/standin.h"

namespace {

struct Heap {
  std::mutex lock;                                 // a heap may be shared by threads
  std::unordered_map<void*, std::size_t> blocks;  // block -> size
};

std::mutex g_registry_lock;
std::unordered_set<Heap*> g_heaps;                      // live private heaps
std::unordered_map<void*, std::size_t> g_global_blocks;  // live global blocks -> size
Heap* g_process_heap = nullptr;

std::atomic<long> g_allocations{0};
std::atomic<long> g_fail_at{0};

// Counts one allocation and tells whether the injected failure is due now.
bool AllocationFails() {
  long n = ++g_allocations;
  long fail_at = g_fail_at.load();
  return fail_at > 0 && n == fail_at;
}

Heap* ToHeap(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  auto* heap = static_cast<Heap*>(handle);
  if (heap == g_process_heap && heap != nullptr) return heap;
  return g_heaps.count(heap) ? heap : nullptr;
}

void* AllocateBlock(std::size_t bytes, bool zero) {
  // Never a zero-size malloc: Windows hands out a valid block for 0 bytes.
  void* block = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  return block;
}

}  // namespace

extern "C" {

void PlatformFailAllocation(long nth) {
  g_allocations = 0;
  g_fail_at = nth;
}

long PlatformAllocationCount() { return g_allocations.load(); }

long PlatformLiveHeaps() {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  return static_cast<long>(g_heaps.size());
}

long PlatformLiveGlobalBlocks() {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  return static_cast<long>(g_global_blocks.size());
}

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) {
  if (AllocationFails()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* heap = new Heap;
  std::lock_guard<std::mutex> guard(g_registry_lock);
  g_heaps.insert(heap);
  return heap;
}

BOOL HeapDestroy(HANDLE handle) {
  Heap* heap = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    auto* candidate = static_cast<Heap*>(handle);
    if (candidate == g_process_heap || !g_heaps.erase(candidate)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    heap = candidate;
  }
  for (auto& entry : heap->blocks) std::free(entry.first);
  delete heap;
  return TRUE;
}

HANDLE GetProcessHeap() {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  if (!g_process_heap) g_process_heap = new Heap;  // lives as long as the process
  return g_process_heap;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
  Heap* heap = ToHeap(handle);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (AllocationFails()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = AllocateBlock(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(heap->lock);
  heap->blocks[block] = bytes;
  return block;
}

LPVOID HeapReAlloc(HANDLE handle, DWORD flags, LPVOID block, SIZE_T bytes) {
  Heap* heap = ToHeap(handle);
  if (!heap || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t old_size = 0;
  {
    std::lock_guard<std::mutex> guard(heap->lock);
    auto it = heap->blocks.find(block);
    if (it == heap->blocks.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old_size = it->second;
  }
  void* fresh = HeapAlloc(handle, flags, bytes);
  if (!fresh) return nullptr;  // the old block stays as it was
  std::memcpy(fresh, block, old_size < bytes ? old_size : bytes);
  HeapFree(handle, 0, block);
  return fresh;
}

BOOL HeapFree(HANDLE handle, DWORD, LPVOID block) {
  if (!block) return TRUE;
  Heap* heap = ToHeap(handle);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(heap->lock);
  if (!heap->blocks.erase(block)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE handle, DWORD, LPCVOID block) {
  Heap* heap = ToHeap(handle);
  if (!heap) return static_cast<SIZE_T>(-1);
  std::lock_guard<std::mutex> guard(heap->lock);
  auto it = heap->blocks.find(const_cast<void*>(block));
  return it == heap->blocks.end() ? static_cast<SIZE_T>(-1) : it->second;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (AllocationFails()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = AllocateBlock(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_registry_lock);
  g_global_blocks[block] = bytes;
  return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
  std::size_t old_size = 0;
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    auto it = g_global_blocks.find(block);
    if (it == g_global_blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    old_size = it->second;
  }
  void* fresh = GlobalAlloc(flags & GMEM_ZEROINIT, bytes);
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, old_size < bytes ? old_size : bytes);
  GlobalFree(block);
  return fresh;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  std::lock_guard<std::mutex> guard(g_registry_lock);
  if (!g_global_blocks.erase(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;  // failure: the handle comes back
  }
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  auto it = g_global_blocks.find(block);
  return it == g_global_blocks.end() ? 0 : it->second;
}

// Global blocks never move here, so a moveable handle is its own pointer.
LPVOID GlobalLock(HGLOBAL block) { return block; }
BOOL GlobalUnlock(HGLOBAL) { return TRUE; }

}  // extern "C"
