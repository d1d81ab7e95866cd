// Element reads and writes that the interpreter does in place. Each finds
// exactly what LoadIndex, LoadIndexEnd and StoreIndex (indexing.cpp) would,
// or declines: every error, and every case that touches the records of arrays
// waiting for indices, goes the written way, so error texts and the records
// stay as they were.
#pragma once

#include <cstdint>

#include "vm/fast_lookup.h"
#include "vm/object.h"
#include "vm/vm.h"

// container[index] read by LOAD_INDEX; `complete` when LOAD_INDEX_END follows
// (the whole access has this one index). A list by an integer in range; a
// map by a string key it holds; for a complete access, an array by one
// integer in range while no array waits for indices. An element that is an
// array is left to LOAD_INDEX (LOAD_INDEX_END must find no indices for it).
inline bool FastElement(Value container, Value index, Value* element, bool complete) {
  if (!IsObj(container)) return false;
  Obj* object = AsObj(container);
  switch (object->kind) {
    case OBJ_LIST: {
      const ObjList* list = (const ObjList*)object;
      if (!IsInt(index) || (uint32_t)AsInt(index) >= (uint32_t)list->count) return false;
      *element = list->items[AsInt(index)];
      break;
    }
    case OBJ_MAP: {
      if (!IsString(index)) return false;
      const Entry* entry = FindStringEntry(&((const ObjMap*)object)->entries, AsString(index));
      if (entry == nullptr) return false;
      *element = entry->value;
      break;
    }
    case OBJ_ARRAY: {
      // One index addresses the element storage whatever the dimensions.
      const ObjArray* array = (const ObjArray*)object;
      if (!complete || vm.pendingArrayCount != 0 || array->dimCount == 0 || !IsInt(index) ||
          (uint32_t)AsInt(index) >= (uint32_t)array->count) {
        return false;
      }
      *element = array->items[AsInt(index)];
      return true;
    }
    default:
      return false;
  }
  return !IsObjKind(OBJ_ARRAY, *element);
}

// The element of a two-dimensional array at [row][column], both integers in
// their dimension's range, else null. The second dimension is the first
// stride and the element count bounds the row (a negative one too, as a
// large unsigned number).
inline Value* ArrayElement2(ObjArray* array, Value row, Value column) {
  if (array->dimCount != 2 || !AllInts(row, column)) return nullptr;
  const uint32_t columns = (uint32_t)array->strides[0];
  const uint32_t j = (uint32_t)AsInt(column);
  const uint64_t at = (uint64_t)(uint32_t)AsInt(row) * columns + j;
  if (j >= columns || at >= (uint64_t)(uint32_t)array->count) return nullptr;
  return &array->items[at];
}

// ArrayElement2 of a container that may be anything. The caller knows which
// records of waiting arrays the access would take.
inline bool FastArrayElement2(Value container, Value row, Value column, Value** element) {
  if (!IsObjKind(OBJ_ARRAY, container)) return false;
  *element = ArrayElement2(AsArray(container), row, column);
  return *element != nullptr;
}

// container[row][column] as a whole access: a two-dimensional array while no
// array waits for indices, or FastElement twice (a list or map of lists or
// maps).
inline bool FastElement2(Value container, Value row, Value column, Value* element) {
  if (IsObjKind(OBJ_ARRAY, container)) {
    if (vm.pendingArrayCount != 0) return false;
    const Value* at = ArrayElement2(AsArray(container), row, column);
    if (at == nullptr) return false;
    *element = *at;
    return true;
  }
  Value inner;
  return FastElement(container, row, &inner, false) && FastElement(inner, column, element, true);
}

// The slot STORE_INDEX would write for container[index] = value with no
// earlier index: a list element, an array element (no array waiting for
// indices) or the value of a string key the map holds already (while the map
// has room for one more key).
inline Value* FastStoreSlot(Value container, Value index) {
  if (!IsObj(container)) return nullptr;
  Obj* object = AsObj(container);
  switch (object->kind) {
    case OBJ_LIST: {
      ObjList* list = (ObjList*)object;
      if (!IsInt(index) || (uint32_t)AsInt(index) >= (uint32_t)list->count) return nullptr;
      return &list->items[AsInt(index)];
    }
    case OBJ_MAP: {
      // TableSet grows or rebuilds a full table even for a key it holds.
      const Table* entries = &((ObjMap*)object)->entries;
      if (!IsString(index) || !TableHasRoomForOneMore(entries)) return nullptr;
      Entry* entry = FindStringEntry(entries, AsString(index));
      return entry != nullptr ? &entry->value : nullptr;
    }
    case OBJ_ARRAY: {
      ObjArray* array = (ObjArray*)object;
      if (vm.pendingArrayCount != 0 || array->dimCount == 0 || !IsInt(index) ||
          (uint32_t)AsInt(index) >= (uint32_t)array->count) {
        return nullptr;
      }
      return &array->items[AsInt(index)];
    }
    default:
      return nullptr;
  }
}

// LOAD_INDEX of an array that takes more indices, while no other array
// waits: [index, array] written at `at` and its record.
inline bool StartArrayIndices(Value container, Value index, Value* at) {
  if (!IsObjKind(OBJ_ARRAY, container) || vm.pendingArrayCount != 0) return false;
  at[0] = index;
  at[1] = container;
  vm.pendingArrays[0] = {at + 1, AsObj(container), 1};
  vm.pendingArrayCount = 1;
  return true;
}

// The array at `slot` waits for exactly one earlier index (the record
// LOAD_INDEX left for a[i] before a[i][j] = v), and nothing above it does.
inline bool WaitsForOneIndex(const Value* slot) {
  if (vm.pendingArrayCount == 0) return false;
  const PendingIndices& last = vm.pendingArrays[vm.pendingArrayCount - 1];
  return last.arraySlot == slot && last.count == 1 && IsObjKind(OBJ_ARRAY, *slot) && last.array == AsObj(*slot);
}
