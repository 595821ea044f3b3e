// A growable array of plain records with a signed 32-bit count, as the run's tables are.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/memory.h"

template <class T>
struct Table {
  static_assert(std::is_trivially_copyable_v<T>, "tables hold plain records");
  T* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

/// Appends one zero-filled record and returns it; returns null when memory runs out or the
/// count would leave the signed 32-bit range (the table is then unchanged).
template <class T>
T* table_append(Table<T>& table) {
  if (table.count == INT32_MAX) return nullptr;
  if (table.count == table.capacity) {
    int32_t grown = INT32_MAX;
    if (table.capacity < 16) {
      grown = 16;
    } else if (table.capacity <= INT32_MAX / 2) {
      grown = table.capacity * 2;
    }
    void* items = mem_realloc(table.items, sizeof(T) * static_cast<size_t>(grown));
    if (!items) return nullptr;
    table.items = static_cast<T*>(items);
    table.capacity = grown;
  }
  T* item = &table.items[table.count++];
  std::memset(static_cast<void*>(item), 0, sizeof(T));
  return item;
}

/// Releases the table's storage and leaves it empty.
template <class T>
void table_free(Table<T>& table) {
  std::free(table.items);
  table = Table<T>{};
}
