// Containers in the interpreter.
#include "vm/indexing.h"

#include <algorithm>
#include <cstdlib>

#include "vm/calls.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/string.h"
#include "vm/type_codes.h"

static bool Fail(Value exception) {
  Push(exception);
  return false;
}
#define RAISE(code, ...) Fail(ThrowRuntimeError(code, __VA_ARGS__))

// Drops `count` values and raises (operands are not left under the exception).
#define DROP_AND_RAISE(count, code, ...) (vm.stackTop -= (count), RAISE(code, __VA_ARGS__))

// Enough stack below the top for a variable-count operand (corrupt programs).
static bool HasValues(int count) { return vm.stackTop - vm.stack >= count; }

bool BuildList(int count) {
  if (!HasValues(count)) return RAISE(ERR_INVALID_VALUE, "Stack underflow.");
  ObjList* list = NewList();
  Push(ObjValue(list));  // the elements and the list stay reachable while its items are allocated
  if (count > 0) {  // exactly as many items as the literal has; an append grows the list as usual
    list->items = AllocateArray<Value>((size_t)count);
    list->capacity = count;
    std::copy_n(vm.stackTop - 1 - count, count, list->items);
    list->count = count;
  }
  vm.stackTop -= count + 1;
  Push(ObjValue(list));
  return true;
}

bool BuildMap(int count) {
  if (count > kStackSlots || !HasValues(2 * count)) return RAISE(ERR_INVALID_VALUE, "Stack underflow.");
  ObjMap* map = NewMap();
  Push(ObjValue(map));
  Value* pairs = vm.stackTop - 1 - 2 * count;
  for (int i = 0; i < count; i++) {
    Value key = pairs[2 * i];
    if (!IsHashableKey(key)) {
      return DROP_AND_RAISE(2 * count + 1, ERR_TYPE_MISMATCH,
                            "A map key must be a hashable type (string, integer, bool, or nil).");
    }
    TableSet(&map->entries, key, pairs[2 * i + 1]);
  }
  vm.stackTop -= 2 * count + 1;
  Push(ObjValue(map));
  return true;
}

// Elements in all at most: the item array's size must fit the 32-bit byte count.
constexpr int64_t kMaxArrayElements = INT32_MAX / (int64_t)sizeof(Value);

bool BuildArray(int dimensions) {
  if (!HasValues(dimensions)) return RAISE(ERR_INVALID_VALUE, "Stack underflow.");
  Value* sizes = vm.stackTop - dimensions;
  int64_t total = 1;
  for (int i = 0; i < dimensions; i++) {
    if (!IsInt(sizes[i]) || AsInt(sizes[i]) < 0) {
      return DROP_AND_RAISE(dimensions, ERR_INVALID_VALUE, "Array dimension must be a non-negative integer.");
    }
    total *= AsInt(sizes[i]);
    if (total > kMaxArrayElements) return DROP_AND_RAISE(dimensions, ERR_INVALID_VALUE, "Array is too large.");
  }
  ObjArray* array = NewArray();
  Push(ObjValue(array));
  if (dimensions > 0) {
    array->dims = (Value*)malloc(sizeof(Value) * dimensions);
    if (array->dims == nullptr) return DROP_AND_RAISE(dimensions + 1, ERR_OUT_OF_MEMORY, "Cannot allocate array.");
    for (int i = 0; i < dimensions; i++) array->dims[i] = sizes[i];
    array->dimCount = (uint8_t)dimensions;
    array->strides = ComputeStrides(array->dims, array->dimCount);
    if (array->strides == nullptr) return DROP_AND_RAISE(dimensions + 1, ERR_OUT_OF_MEMORY, "Cannot allocate array.");
  }
  if (total > 0) {
    Value* items = AllocateArray<Value>((size_t)total);
    for (int64_t i = 0; i < total; i++) items[i] = IntValue(0);
    array->items = items;
    array->count = (int32_t)total;
  }
  vm.stackTop -= dimensions + 1;
  Push(ObjValue(array));
  return true;
}

bool BuildStructDefinition(ObjString* name, int fieldCount) {
  if (!HasValues(2 * fieldCount)) return RAISE(ERR_INVALID_VALUE, "Stack underflow.");
  ObjStructDef* definition = NewStructDef(name, (uint16_t)fieldCount);
  Push(ObjValue(definition));
  Value* pairs = vm.stackTop - 1 - 2 * fieldCount;
  for (int i = 0; i < fieldCount; i++) {
    if (!IsString(pairs[2 * i])) {
      return DROP_AND_RAISE(2 * fieldCount + 1, ERR_TYPE_MISMATCH, "Struct field names must be strings.");
    }
    definition->fieldNames[i] = AsString(pairs[2 * i]);
    definition->defaults[i] = pairs[2 * i + 1];
  }
  vm.stackTop -= 2 * fieldCount + 1;
  Push(ObjValue(definition));
  return true;
}

// Arrays waiting for further indices. LOAD_INDEX on an array moves it above its
// index ([i, array]); LOAD_INDEX_END and STORE_INDEX must then know how many
// indices lie below it, and whether an array on top is waiting at all (it may
// be the element of a list). Records are ordered by stack slot; a record at or
// above a slot that is being reused is stale. The verifier counts on two
// things whatever records a program left behind: an array taken as an element
// finds no record, and LOAD_INDEX on an array always records its index.
// The records are vm.pendingArrays.

void ResetPendingArrayIndices() { vm.pendingArrayCount = 0; }

void DropPendingArrayIndices(Value* from) {
  while (vm.pendingArrayCount > 0 && vm.pendingArrays[vm.pendingArrayCount - 1].arraySlot >= from) vm.pendingArrayCount--;
}

// Indices recorded below the array at `slot`, forgetting the record; -1 when
// the array is not waiting for indices.
static int TakePendingIndices(Value* slot, Obj* array) {
  DropPendingArrayIndices(slot + 1);
  int count = -1;
  if (vm.pendingArrayCount > 0 && vm.pendingArrays[vm.pendingArrayCount - 1].arraySlot == slot &&
      vm.pendingArrays[vm.pendingArrayCount - 1].array == array) {
    count = vm.pendingArrays[vm.pendingArrayCount - 1].count;
  }
  DropPendingArrayIndices(slot);
  return count;
}

enum IndexResult { INDEX_OK, INDEX_NOT_INTEGER, INDEX_OUT_OF_RANGE };

// Flat position from n indices, deepest first (the last belongs to the last
// dimension). Fewer indices than dimensions: exactly one addresses the
// element storage directly.
static IndexResult ArrayPosition(const ObjArray* array, const Value* indices, int n, int32_t* position) {
  if (array->dimCount == 0) {
    *position = 0;
    return array->count > 0 ? INDEX_OK : INDEX_OUT_OF_RANGE;
  }
  if (n < array->dimCount) {
    if (n != 1) return INDEX_OUT_OF_RANGE;
    if (!IsInt(indices[0])) return INDEX_NOT_INTEGER;
    int32_t index = AsInt(indices[0]);
    if (index < 0 || index >= array->count) return INDEX_OUT_OF_RANGE;
    *position = index;
    return INDEX_OK;
  }
  int64_t flat = 0;
  for (int d = array->dimCount - 1, k = n - 1; d >= 0; d--, k--) {
    if (!IsInt(indices[k])) return INDEX_NOT_INTEGER;
    int32_t index = AsInt(indices[k]);
    if (index < 0 || index >= AsInt(array->dims[d])) return INDEX_OUT_OF_RANGE;
    flat += (int64_t)index * array->strides[d];
  }
  if (flat >= array->count) return INDEX_OUT_OF_RANGE;
  *position = (int32_t)flat;
  return INDEX_OK;
}

static bool ArrayIndexError(int drop, IndexResult result) {
  if (result == INDEX_NOT_INTEGER) return DROP_AND_RAISE(drop, ERR_TYPE_MISMATCH, "Array index must be an integer.");
  return DROP_AND_RAISE(drop, ERR_INDEX_OUT_OF_RANGE, "Array index out of range.");
}

// An element replacing its container and index: an array among them was
// read as an element, not left waiting for indices.
static void PushElement(Value element) {
  if (vm.pendingArrayCount > 0 && IsObjKind(OBJ_ARRAY, element)) DropPendingArrayIndices(vm.stackTop);
  Push(element);
}

bool LoadIndex() {
  Value index = Peek(0);
  Value container = Peek(1);
  if (IsObj(container)) {
    switch (ObjKindOf(container)) {
      case OBJ_ARRAY: {
        Value* slot = vm.stackTop - 2;
        vm.stackTop[-2] = index;
        vm.stackTop[-1] = container;
        int count = std::max(TakePendingIndices(slot, AsObj(container)), 0) + 1;
        if (vm.pendingArrayCount == kMaxPendingArrays) {  // the oldest gives way
          std::copy(vm.pendingArrays + 1, vm.pendingArrays + kMaxPendingArrays, vm.pendingArrays);
          vm.pendingArrayCount--;
        }
        vm.pendingArrays[vm.pendingArrayCount++] = {slot + 1, AsObj(container), count};
        return true;
      }
      case OBJ_LIST: {
        if (!IsInt(index)) return DROP_AND_RAISE(2, ERR_TYPE_MISMATCH, "List index must be an integer.");
        if (!IsValidIndex(container, AsInt(index))) {
          return DROP_AND_RAISE(2, ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
        }
        Value element = ListGetAt(AsList(container), AsInt(index));
        vm.stackTop -= 2;
        PushElement(element);
        return true;
      }
      case OBJ_STRING: {
        if (!IsInt(index)) return DROP_AND_RAISE(2, ERR_TYPE_MISMATCH, "String index must be an integer.");
        if (!IsValidIndex(container, AsInt(index))) {
          return DROP_AND_RAISE(2, ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
        }
        Value character = StringCharAt(AsString(container), AsInt(index));
        vm.stackTop -= 2;
        Push(character);
        return true;
      }
      case OBJ_MAP: {
        if (!IsHashableKey(index)) return DROP_AND_RAISE(2, ERR_TYPE_MISMATCH, "Map key is not hashable.");
        Value value;
        if (!TableGet(&AsMap(container)->entries, index, &value)) {
          return DROP_AND_RAISE(2, ERR_KEY_NOT_FOUND, "The given key was not present in the map.");
        }
        vm.stackTop -= 2;
        PushElement(value);
        return true;
      }
      default:
        break;
    }
  }
  return DROP_AND_RAISE(2, ERR_TYPE_MISMATCH, "This object type is not indexable.");
}

// The compiler's count is that of the whole access (a list element may be the
// array); the indices that belong to the array are those recorded below it,
// never more than the access has.
bool LoadIndexEnd(int accessCount) {
  Value top = Peek(0);
  if (!IsObjKind(OBJ_ARRAY, top)) return true;
  Value* arraySlot = vm.stackTop - 1;
  int indexCount = TakePendingIndices(arraySlot, AsObj(top));
  if (indexCount < 0) return true;  // an array read as an element: nothing to index
  if (accessCount > 0) indexCount = std::min(indexCount, accessCount);
  ObjArray* array = AsArray(top);
  int32_t position;
  IndexResult result = ArrayPosition(array, arraySlot - indexCount, indexCount, &position);
  if (result != INDEX_OK) return ArrayIndexError(indexCount + 1, result);
  vm.stackTop -= indexCount + 1;
  Push(array->items[position]);
  return true;
}

static bool StoreIntoArray(ObjArray* array) {
  Value* containerSlot = vm.stackTop - 3;
  int earlier = std::max(TakePendingIndices(containerSlot, (Obj*)array), 0);
  Value indices[kStackSlots + 1];
  for (int i = 0; i < earlier; i++) indices[i] = containerSlot[-earlier + i];
  indices[earlier] = Peek(1);
  const int drop = earlier + 3;
  int32_t position;
  IndexResult result = ArrayPosition(array, indices, earlier + 1, &position);
  if (result != INDEX_OK) return ArrayIndexError(drop, result);
  array->items[position] = Peek(0);
  vm.stackTop -= drop;
  Push(ObjValue(array));
  return true;
}

bool StoreIndex() {
  Value value = Peek(0);
  Value index = Peek(1);
  Value container = Peek(2);
  if (IsObj(container)) {
    switch (ObjKindOf(container)) {
      case OBJ_ARRAY:
        return StoreIntoArray(AsArray(container));
      case OBJ_LIST:
        if (!IsInt(index)) return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "List index must be an integer.");
        if (!IsValidIndex(container, AsInt(index))) {
          return DROP_AND_RAISE(3, ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
        }
        ListSetAt(AsList(container), AsInt(index), value);
        vm.stackTop -= 2;
        return true;
      case OBJ_STRING: {
        if (!IsInt(index)) return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "String index must be an integer.");
        if (!IsValidIndex(container, AsInt(index))) {
          return DROP_AND_RAISE(3, ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
        }
        // Strings are immutable: the result is a new string.
        if (!IsString(value)) {
          return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "String item assignment requires a string value.");
        }
        if (AsString(value)->length == 0) {
          return DROP_AND_RAISE(3, ERR_INVALID_VALUE, "String item assignment requires a non-empty string value.");
        }
        ObjString* result = StringWithCharAt(AsString(container), AsInt(index), AsString(value));
        vm.stackTop -= 3;
        Push(ObjValue(result));
        return true;
      }
      case OBJ_MAP:
        if (!IsHashableKey(index)) return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "Map key is not hashable.");
        TableSet(&AsMap(container)->entries, index, value);
        vm.stackTop -= 2;
        return true;
      default:
        break;
    }
  }
  return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "This object type does not support item assignment.");
}

bool SetInArray() {
  Value container = Peek(2);
  Value index = Peek(1);
  if (!IsObjKind(OBJ_ARRAY, container)) {
    return DROP_AND_RAISE(3, ERR_TYPE_MISMATCH, "This object type does not support item assignment.");
  }
  ObjArray* array = AsArray(container);
  if (!IsInt(index)) return ArrayIndexError(3, INDEX_NOT_INTEGER);
  if (AsInt(index) < 0 || AsInt(index) >= array->count) return ArrayIndexError(3, INDEX_OUT_OF_RANGE);
  array->items[AsInt(index)] = Peek(0);
  vm.stackTop -= 2;
  return true;
}

static bool IsIterable(Value value) {
  return IsString(value) || IsList(value) || IsMap(value) || IsObjKind(OBJ_ARRAY, value);
}

bool BuildIterator() {
  Value target = Peek(0);
  if (!IsIterable(target)) return DROP_AND_RAISE(1, ERR_TYPE_MISMATCH, "Object is not iterable.");
  ObjIterator* iterator = NewIterator(AsObj(target));  // the target stays on the stack meanwhile
  vm.stackTop[-1] = ObjValue(iterator);
  return true;
}

bool IteratorGet() {
  Value top = Peek(0);
  if (!IsObjKind(OBJ_ITERATOR, top)) return DROP_AND_RAISE(1, ERR_TYPE_MISMATCH, "Object is not iterable.");
  ObjIterator* iterator = AsIterator(top);
  int32_t position = iterator->position;
  Value target = ObjValue(iterator->target);
  Value item;
  switch (iterator->target->kind) {
    case OBJ_STRING:
      if (position < 0 || position >= AsString(target)->length) {
        return DROP_AND_RAISE(1, ERR_INDEX_OUT_OF_RANGE, "String index out of range.");
      }
      item = StringCharAt(AsString(target), position);  // the iterator holds the string meanwhile
      break;
    case OBJ_LIST:
      if (position < 0 || position >= AsList(target)->count) {
        return DROP_AND_RAISE(1, ERR_INDEX_OUT_OF_RANGE, "List index out of range.");
      }
      item = ListGetAt(AsList(target), position);
      break;
    case OBJ_MAP: {
      Value key;
      if (position < 0 || !TableGetEntryAt(&AsMap(target)->entries, position, &key, &item)) {
        return DROP_AND_RAISE(1, ERR_INDEX_OUT_OF_RANGE, "Map iteration index out of range.");
      }
      break;
    }
    case OBJ_ARRAY:
      if (position < 0 || position >= AsArray(target)->count) {
        return DROP_AND_RAISE(1, ERR_INDEX_OUT_OF_RANGE, "Array index out of range.");
      }
      item = AsArray(target)->items[position];
      break;
    default:
      return DROP_AND_RAISE(1, ERR_TYPE_MISMATCH, "Object is not iterable.");
  }
  vm.stackTop[-1] = item;
  return true;
}

int32_t ItemCount(Value value) {
  if (!IsObj(value)) return 1;
  switch (ObjKindOf(value)) {
    case OBJ_ITERATOR: {
      Obj* target = AsIterator(value)->target;
      return target != nullptr && target->kind != OBJ_ITERATOR ? ItemCount(ObjValue(target)) : 1;
    }
    case OBJ_STRING: return AsString(value)->length;
    case OBJ_LIST: return AsList(value)->count;
    case OBJ_MAP: return TableLiveCount(&AsMap(value)->entries);
    case OBJ_ARRAY: return AsArray(value)->count;
    default: return 1;
  }
}

int32_t TypeCode(Value value) {
  if (IsBool(value)) return kTypeCodeBool;
  if (IsNil(value)) return kTypeCodeNil;
  if (IsInt(value)) return kTypeCodeInteger;
  if (IsDouble(value)) return kTypeCodeFloat;
  if (!IsObj(value)) return kTypeCodeOtherValue;
  switch (ObjKindOf(value)) {
    case OBJ_EXCEPTION: return kTypeCodeException;
    case OBJ_CLOSURE: return ObjectTypeCode(OBJ_FUNCTION);
    default: return ObjectTypeCode(ObjKindOf(value));
  }
}
