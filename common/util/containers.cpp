// PtrArray and StringPool.
#include "common/util/containers.h"

#include <cstring>

namespace pella {

int PtrArrayCreate(HANDLE heap, PtrArray* array, int initial_capacity, int grow_step) {
  array->heap = heap;
  array->grow_step = grow_step;
  array->count = 0;
  array->capacity = 0;
  array->items = nullptr;
  if (initial_capacity < 0) return 0;
  array->items = static_cast<void**>(
      HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(void*) * static_cast<std::size_t>(initial_capacity)));
  if (!array->items) return 0;
  array->capacity = initial_capacity;
  return 1;
}

int PtrArrayResize(PtrArray* array, int new_capacity) {
  if (new_capacity < 0) return 0;
  auto** fresh = static_cast<void**>(HeapAlloc(
      array->heap, HEAP_ZERO_MEMORY, sizeof(void*) * static_cast<std::size_t>(new_capacity)));
  if (!fresh) return 0;
  int keep = array->capacity < new_capacity ? array->capacity : new_capacity;
  if (array->items && keep > 0)
    std::memcpy(fresh, array->items, sizeof(void*) * static_cast<std::size_t>(keep));
  if (array->items) HeapFree(array->heap, 0, array->items);
  array->items = fresh;
  array->capacity = new_capacity;
  if (array->count > new_capacity) array->count = new_capacity;
  return 1;
}

int PtrArrayPush(PtrArray* array, void* item) {
  if (!array->items) return 0;
  if (array->count >= array->capacity) {
    int step = array->grow_step > 0 ? array->grow_step : 1;
    if (!PtrArrayResize(array, array->count + step)) return 0;
  }
  array->items[array->count++] = item;
  return 1;
}

void* PtrArrayGet(const PtrArray* array, int index, int* found) {
  if (!array->items || index < 0 || index >= array->count) {
    if (found) *found = 0;
    return nullptr;
  }
  if (found) *found = 1;
  return array->items[index];
}

int PtrArrayCount(const PtrArray* array) { return array->count; }

int PtrArrayFreeItem(PtrArray* array, int index) {
  if (!array->items || index < 0 || index >= array->count || !array->items[index]) return 0;
  HeapFree(array->heap, 0, array->items[index]);
  array->items[index] = nullptr;
  return 1;
}

void* PtrArrayRemoveAt(PtrArray* array, int index) {
  int found = 0;
  void* item = PtrArrayGet(array, index, &found);
  if (!found) return nullptr;
  for (int i = index; i + 1 < array->count; ++i) array->items[i] = array->items[i + 1];
  array->items[--array->count] = nullptr;
  return item;
}

int PtrArrayDelete(PtrArray* array, int index) {
  if (!PtrArrayFreeItem(array, index)) return 0;
  PtrArrayRemoveAt(array, index);
  return 1;
}

int PtrArrayFreeAll(PtrArray* array) {
  if (array->items) {
    for (int i = 0; i < array->count; ++i) {
      if (array->items[i]) HeapFree(array->heap, 0, array->items[i]);
      array->items[i] = nullptr;
    }
  }
  array->count = 0;
  return 1;
}

int PtrArrayDestroy(PtrArray* array) {
  PtrArrayFreeAll(array);
  if (array->items) HeapFree(array->heap, 0, array->items);
  array->heap = nullptr;
  array->items = nullptr;
  array->capacity = 0;
  array->grow_step = 0;
  array->count = 0;
  return 1;
}

void* HeapAllocPadded(HANDLE* heap, std::size_t length) {
  return HeapAlloc(*heap, HEAP_ZERO_MEMORY, length + 16);
}

int StringPoolInit(StringPool* pool) {
  if (!pool) return 0;
  *pool = StringPool{};
  return 1;
}

int StringPoolFree(StringPool* pool) {
  if (!pool) return 0;
  if (pool->allocation) GlobalFree(pool->allocation);
  *pool = StringPool{};
  return 1;
}

int StringPoolReserve(StringPool* pool, int capacity) {
  if (!pool || capacity < 0) return 0;
  if (capacity <= pool->capacity) return 1;
  void* fresh = GlobalAlloc(GMEM_FIXED, static_cast<std::size_t>(capacity));
  if (!fresh) return 0;
  if (pool->base && pool->used > 0)
    std::memcpy(fresh, pool->base, static_cast<std::size_t>(pool->used));
  if (pool->allocation) GlobalFree(pool->allocation);
  pool->allocation = fresh;
  pool->base = static_cast<char*>(fresh);
  pool->capacity = capacity;
  return 1;
}

int StringPoolAppend(StringPool* pool, const char* text) {
  if (!pool || !text) return 0;
  auto length = static_cast<int>(std::strlen(text));
  if (pool->used + length + 1 > pool->capacity &&
      !StringPoolReserve(pool, pool->capacity + length + 101))
    return 0;
  std::memcpy(pool->base + pool->used, text, static_cast<std::size_t>(length) + 1);
  pool->used += length + 1;
  return 1;
}

const char* StringPoolAt(const StringPool* pool, int offset) {
  if (!pool || !pool->base || pool->used <= 0 || offset < 0 || offset >= pool->used) return "";
  return pool->base + offset;
}

int StringPoolLength(const StringPool* pool) { return pool && pool->base ? pool->used : 0; }

}  // namespace pella
