#include <cstring>

#include <gtest/gtest.h>

#include "win/base.h"
#include "win/standin.h"

namespace {

TEST(Heap, DestroyFreesEveryBlockAndTheHeap) {
  long heaps = PlatformLiveHeaps();
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(PlatformLiveHeaps(), heaps + 1);
  for (int i = 0; i < 100; ++i) ASSERT_NE(HeapAlloc(heap, 0, 64 + i), nullptr);
  EXPECT_TRUE(HeapDestroy(heap));  // ASan reports the blocks if they leak
  EXPECT_EQ(PlatformLiveHeaps(), heaps);
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Heap, ZeroFlagClearsAndReAllocKeepsContents) {
  HANDLE heap = HeapCreate(0, 0, 0);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
  std::memcpy(block, "label", 6);
  auto* bigger = static_cast<char*>(HeapReAlloc(heap, 0, block, 4096));
  ASSERT_NE(bigger, nullptr);
  EXPECT_STREQ(bigger, "label");
  EXPECT_EQ(HeapSize(heap, 0, bigger), 4096u);
  EXPECT_TRUE(HeapFree(heap, 0, bigger));
  EXPECT_FALSE(HeapFree(heap, 0, bigger));  // a second free is refused, not a crash
  HeapDestroy(heap);
}

TEST(Heap, FreeOnTheWrongHeapIsRefused) {
  HANDLE a = HeapCreate(0, 0, 0);
  HANDLE b = HeapCreate(0, 0, 0);
  void* block = HeapAlloc(a, 0, 8);
  EXPECT_FALSE(HeapFree(b, 0, block));
  EXPECT_TRUE(HeapFree(a, 0, block));
  HeapDestroy(a);
  HeapDestroy(b);
}

TEST(FailureInjection, TheNthAllocationFailsAndOnlyThatOne) {
  HANDLE heap = HeapCreate(0, 0, 0);
  PlatformFailAllocation(3);
  EXPECT_NE(HeapAlloc(heap, 0, 8), nullptr);
  void* global = GlobalAlloc(GPTR, 8);
  EXPECT_NE(global, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(PlatformAllocationCount(), 4);
  PlatformFailAllocation(0);
  GlobalFree(global);
  HeapDestroy(heap);
}

TEST(GlobalMemory, BlocksAreCountedUntilFreed) {
  long live = PlatformLiveGlobalBlocks();
  HGLOBAL block = GlobalAlloc(GPTR, 100);
  EXPECT_EQ(GlobalSize(block), 100u);
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(block))[99], 0);
  EXPECT_EQ(PlatformLiveGlobalBlocks(), live + 1);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(PlatformLiveGlobalBlocks(), live);
  EXPECT_EQ(GlobalFree(block), block);  // unknown block: the handle comes back
}

TEST(CriticalSection, IsRecursive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

}  // namespace
