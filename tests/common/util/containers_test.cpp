// PtrArray on a private heap and StringPool on global memory: growth keeps every element, the
// index checks hold, allocation failures leave the container as it was, and nothing survives
// the owner.
#include "common/util/containers.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella {
namespace {

constexpr SIZE_T kFreedBlock = static_cast<SIZE_T>(-1);  // HeapSize of a block not on the heap

class PtrArrayTest : public testing::Test {
 protected:
  void SetUp() override {
    heap_ = HeapCreate(0, 4096, 0);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override {
    PlatformFailAllocation(0);
    PtrArrayDestroy(&array_);
    HeapDestroy(heap_);
    guard_.Check();
  }
  // An element on the array's heap holding its number.
  int* Element(int number) {
    auto* element = static_cast<int*>(HeapAlloc(heap_, 0, sizeof(int)));
    *element = number;
    return element;
  }
  int At(int index) { return *static_cast<int*>(PtrArrayGet(&array_, index)); }

  test::LeakGuard guard_;  // made first, checked after the heap is gone
  HANDLE heap_ = nullptr;
  PtrArray array_{};
};

TEST_F(PtrArrayTest, PushGrowsByTheStepAndKeepsEveryElement) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 2, 3), 1);
  const int kExpectedCapacity[] = {2, 2, 5, 5, 5, 8, 8};
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(PtrArrayPush(&array_, Element(i)), 1);
    EXPECT_EQ(array_.capacity, kExpectedCapacity[i]) << "after push " << i;
  }
  EXPECT_EQ(PtrArrayCount(&array_), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(At(i), i);
}

TEST_F(PtrArrayTest, GetOutsideTheCountIsNotFound) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 4, 4), 1);
  PtrArrayPush(&array_, Element(1));
  for (int index : {-1, 1, 3, 4, 1000}) {
    int found = 1;
    EXPECT_EQ(PtrArrayGet(&array_, index, &found), nullptr) << index;
    EXPECT_EQ(found, 0) << index;
  }
  int found = 0;
  EXPECT_NE(PtrArrayGet(&array_, 0, &found), nullptr);
  EXPECT_EQ(found, 1);
}

TEST_F(PtrArrayTest, ResizeClearsTheNewSlots) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 2, 2), 1);
  PtrArrayPush(&array_, Element(1));
  PtrArrayPush(&array_, Element(2));
  ASSERT_EQ(PtrArrayResize(&array_, 6), 1);
  EXPECT_EQ(array_.capacity, 6);
  EXPECT_EQ(At(0), 1);
  EXPECT_EQ(At(1), 2);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(array_.items[i], nullptr) << "slot " << i;
}

TEST_F(PtrArrayTest, FreeItemChecksItsIndex) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 4, 4), 1);
  int* element = Element(7);
  PtrArrayPush(&array_, element);
  // Indexes outside the count, within the block or beyond it, free nothing.
  for (int index : {-1, 1, 3, 4, 100000}) EXPECT_EQ(PtrArrayFreeItem(&array_, index), 0) << index;
  EXPECT_EQ(HeapSize(heap_, 0, element), sizeof(int));
  EXPECT_EQ(PtrArrayFreeItem(&array_, 0), 1);
  EXPECT_EQ(HeapSize(heap_, 0, element), kFreedBlock);
  EXPECT_EQ(array_.items[0], nullptr);
  EXPECT_EQ(PtrArrayFreeItem(&array_, 0), 0);  // already free
  EXPECT_EQ(PtrArrayCount(&array_), 1);        // the slot stays
}

TEST_F(PtrArrayTest, RemoveAtShiftsAndDeleteFrees) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 4, 4), 1);
  for (int i = 0; i < 4; ++i) PtrArrayPush(&array_, Element(i));

  auto* removed = static_cast<int*>(PtrArrayRemoveAt(&array_, 1));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(*removed, 1);
  EXPECT_EQ(HeapSize(heap_, 0, removed), sizeof(int));  // taken out, not freed
  HeapFree(heap_, 0, removed);
  EXPECT_EQ(PtrArrayCount(&array_), 3);
  EXPECT_EQ(At(0), 0);
  EXPECT_EQ(At(1), 2);
  EXPECT_EQ(At(2), 3);

  EXPECT_EQ(PtrArrayRemoveAt(&array_, 3), nullptr);  // out of range: nothing changes
  EXPECT_EQ(PtrArrayRemoveAt(&array_, -1), nullptr);
  EXPECT_EQ(PtrArrayCount(&array_), 3);

  auto* doomed = static_cast<int*>(PtrArrayGet(&array_, 0));
  EXPECT_EQ(PtrArrayDelete(&array_, 0), 1);
  EXPECT_EQ(HeapSize(heap_, 0, doomed), kFreedBlock);
  EXPECT_EQ(PtrArrayCount(&array_), 2);
  EXPECT_EQ(At(0), 2);
  EXPECT_EQ(PtrArrayDelete(&array_, 5), 0);
}

TEST_F(PtrArrayTest, FreeAllAndDestroy) {
  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 1, 1), 1);
  int* elements[3];
  for (int i = 0; i < 3; ++i) PtrArrayPush(&array_, elements[i] = Element(i));
  EXPECT_EQ(PtrArrayFreeAll(&array_), 1);
  EXPECT_EQ(PtrArrayCount(&array_), 0);
  for (int* element : elements) EXPECT_EQ(HeapSize(heap_, 0, element), kFreedBlock);

  PtrArrayPush(&array_, Element(9));
  EXPECT_EQ(PtrArrayDestroy(&array_), 1);
  EXPECT_EQ(array_.heap, nullptr);
  EXPECT_EQ(array_.items, nullptr);
  EXPECT_EQ(array_.capacity, 0);
  EXPECT_EQ(array_.grow_step, 0);
  EXPECT_EQ(array_.count, 0);
}

TEST_F(PtrArrayTest, NeverCreatedArray) {
  EXPECT_EQ(PtrArrayPush(&array_, nullptr), 0);
  EXPECT_EQ(PtrArrayFreeItem(&array_, 0), 0);
  EXPECT_EQ(PtrArrayRemoveAt(&array_, 0), nullptr);
  EXPECT_EQ(PtrArrayFreeAll(&array_), 1);  // succeeds for an array never created
}

TEST_F(PtrArrayTest, AllocationFailuresLeaveTheArrayAsItWas) {
  PlatformFailAllocation(1);
  EXPECT_EQ(PtrArrayCreate(heap_, &array_, 4, 4), 0);
  EXPECT_EQ(array_.capacity, 0);
  PlatformFailAllocation(0);

  ASSERT_EQ(PtrArrayCreate(heap_, &array_, 1, 1), 1);
  PtrArrayPush(&array_, Element(1));
  int* extra = Element(2);
  PlatformFailAllocation(1);
  EXPECT_EQ(PtrArrayPush(&array_, extra), 0);  // the resize fails, so does the push
  PlatformFailAllocation(0);
  EXPECT_EQ(PtrArrayCount(&array_), 1);
  EXPECT_EQ(array_.capacity, 1);
  EXPECT_EQ(At(0), 1);
  HeapFree(heap_, 0, extra);
}

TEST_F(PtrArrayTest, HeapAllocPaddedAddsSixteenBytes) {
  void* block = HeapAllocPadded(&heap_, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, block), 26u);
  HeapFree(heap_, 0, block);
}

class StringPoolTest : public testing::Test {
 protected:
  void TearDown() override {
    PlatformFailAllocation(0);
    StringPoolFree(&pool_);
    guard_.Check();
  }
  test::LeakGuard guard_;
  StringPool pool_{};
};

TEST_F(StringPoolTest, StringsAreAddressedByTheirOffsets) {
  ASSERT_EQ(StringPoolInit(&pool_), 1);
  const char* const kTexts[] = {"alpha", "", "a much longer text that makes the pool grow", "z"};
  int offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = StringPoolLength(&pool_);
    ASSERT_EQ(StringPoolAppend(&pool_, kTexts[i]), 1);
  }
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(StringPoolAt(&pool_, offsets[i]), kTexts[i]);
  // Each string follows the previous one's NUL.
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(offsets[i], offsets[i - 1] + static_cast<int>(std::strlen(kTexts[i - 1])) + 1);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_GE(pool_.capacity, pool_.used);
}

TEST_F(StringPoolTest, AtNeverReturnsNull) {
  struct Case {
    const StringPool* pool;
    int offset;
  };
  StringPoolInit(&pool_);
  EXPECT_STREQ(StringPoolAt(&pool_, 0), "");  // empty pool
  StringPoolAppend(&pool_, "abc");
  const Case kCases[] = {{nullptr, 0}, {&pool_, -1}, {&pool_, 4}, {&pool_, 1000}};
  for (const Case& c : kCases) {
    const char* text = StringPoolAt(c.pool, c.offset);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "") << c.offset;
  }
  EXPECT_STREQ(StringPoolAt(&pool_, 1), "bc");  // any offset inside the used bytes
  EXPECT_EQ(StringPoolLength(nullptr), 0);
  EXPECT_EQ(StringPoolInit(nullptr), 0);
  EXPECT_EQ(StringPoolFree(nullptr), 0);
}

TEST_F(StringPoolTest, FailedGrowthKeepsThePool) {
  StringPoolInit(&pool_);
  ASSERT_EQ(StringPoolAppend(&pool_, "kept"), 1);
  const int capacity = pool_.capacity;
  std::string large(static_cast<std::size_t>(capacity) + 10, 'x');
  PlatformFailAllocation(1);
  EXPECT_EQ(StringPoolAppend(&pool_, large.c_str()), 0);
  PlatformFailAllocation(0);
  EXPECT_EQ(pool_.capacity, capacity);
  EXPECT_EQ(StringPoolLength(&pool_), 5);
  EXPECT_STREQ(StringPoolAt(&pool_, 0), "kept");
  EXPECT_EQ(StringPoolReserve(&pool_, 2), 1);  // smaller: nothing to do
  EXPECT_EQ(pool_.capacity, capacity);
}

}  // namespace
}  // namespace pella
