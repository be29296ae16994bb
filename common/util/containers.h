// The two containers both libraries use: PtrArray, a growable array of pointers whose block and
// elements live on a private heap the owner supplies, and StringPool, a growable buffer of
// NUL-terminated strings addressed by byte offset.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace pella {

struct PtrArray {
  HANDLE heap;          // heap of the item block and of every element
  void** items;         // the item block; null until created
  std::int32_t capacity;   // slots in the item block
  std::int32_t grow_step;  // slots added when a push finds the block full
  std::int32_t count;      // slots in use
};

// Results are 1 for success and 0 for failure unless stated.
int PtrArrayCreate(HANDLE heap, PtrArray* array, int initial_capacity, int grow_step);
int PtrArrayPush(PtrArray* array, void* item);
int PtrArrayResize(PtrArray* array, int new_capacity);  // new slots are cleared
void* PtrArrayGet(const PtrArray* array, int index, int* found = nullptr);
int PtrArrayCount(const PtrArray* array);
int PtrArrayFreeItem(PtrArray* array, int index);  // checks the index
void* PtrArrayRemoveAt(PtrArray* array, int index);
int PtrArrayDelete(PtrArray* array, int index);
int PtrArrayFreeAll(PtrArray* array);
int PtrArrayDestroy(PtrArray* array);
// length + 16 bytes on the heap the pointer names (element-queue records).
void* HeapAllocPadded(HANDLE* heap, std::size_t length);

struct StringPool {
  std::int32_t used;      // bytes in use, also the offset the next string gets
  std::int32_t capacity;  // bytes allocated
  void* allocation;       // block from the global allocator
  char* base;             // start of the strings (the same block)
};

int StringPoolInit(StringPool* pool);
int StringPoolFree(StringPool* pool);
int StringPoolReserve(StringPool* pool, int capacity);
int StringPoolAppend(StringPool* pool, const char* text);
const char* StringPoolAt(const StringPool* pool, int offset);  // never null
int StringPoolLength(const StringPool* pool);

}  // namespace pella
