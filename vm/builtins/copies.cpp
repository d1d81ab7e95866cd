#include "vm/builtins/copies.h"

#include <cstdlib>

#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/vm.h"

// Every new container is pushed on the value stack before anything else is
// allocated for it, so the collection that an allocation may run keeps it. A deep
// copy keeps one container per nesting level there, which is why the depth is
// bounded by the free stack as well as by kMaxCopyDepth.

namespace {

// The source containers on the path from the copied value down to the one being
// copied now: meeting one of them again means the value contains itself.
struct CopyRun {
  bool deep;
  int depth;
  Obj* path[kMaxCopyDepth];
  Value failure;
};

bool CopyObject(CopyRun* run, Obj* object, Value* copy);

// A deep copy replaces lists, maps, instances and structs by copies, arrays only
// inside arrays; every other Value is shared.
bool CopyElement(CopyRun* run, Value value, bool copyArrays, Value* copy) {
  *copy = value;
  if (!run->deep || !IsObj(value)) return true;
  switch (AsObj(value)->kind) {
    case OBJ_LIST:
    case OBJ_MAP:
    case OBJ_INSTANCE:
    case OBJ_STRUCT:
      return CopyObject(run, AsObj(value), copy);
    case OBJ_ARRAY:
      return copyArrays ? CopyObject(run, AsObj(value), copy) : true;
    default:
      return true;
  }
}

bool Fail(CopyRun* run, Value exception) {
  run->failure = exception;
  return false;
}

bool CopyListContents(CopyRun* run, ObjList* source, Value* copy) {
  ObjList* list = NewList();
  Push(ObjValue(list));
  for (int32_t i = 0; i < source->count; i++) {
    Value element;
    if (!CopyElement(run, source->items[i], false, &element)) return false;
    Push(element);
    ListAppend(list, element);
    Pop();
  }
  *copy = Pop();
  return true;
}

// Stores every live entry of `from` into `to`; `holder` (on the stack) owns `to`.
bool CopyTableEntries(CopyRun* run, const Table* from, Table* to) {
  for (int32_t i = 0; i < from->capacity; i++) {
    Entry* entry = &from->entries[i];
    if (entry->key == EMPTY_VAL) continue;
    Value value;
    if (!CopyElement(run, entry->value, false, &value)) return false;
    Push(value);
    TableSet(to, entry->key, value);
    Pop();
  }
  return true;
}

bool CopyMapContents(CopyRun* run, ObjMap* source, Value* copy) {
  ObjMap* map = NewMap();
  Push(ObjValue(map));
  if (!CopyTableEntries(run, &source->entries, &map->entries)) return false;
  *copy = Pop();
  return true;
}

bool CopyInstanceContents(CopyRun* run, ObjInstance* source, Value* copy) {
  ObjInstance* instance = NewInstance(source->klass);
  Push(ObjValue(instance));
  if (!CopyTableEntries(run, &source->fields, &instance->fields)) return false;
  if (!CopyTableEntries(run, &source->privateFields, &instance->privateFields)) return false;
  *copy = Pop();
  return true;
}

bool CopyArrayContents(CopyRun* run, ObjArray* source, Value* copy) {
  ObjArray* array = NewArrayWithDims(source->dimCount, source->dims);
  Push(ObjValue(array));
  for (int32_t i = 0; i < source->count && i < array->count; i++) {
    Value element;
    if (!CopyElement(run, source->items[i], true, &element)) return false;
    array->items[i] = element;
  }
  *copy = Pop();
  return true;
}

bool CopyStructContents(CopyRun* run, ObjStruct* source, Value* copy) {
  ObjStruct* structure = NewStruct(source->definition);
  Push(ObjValue(structure));
  int32_t count = source->count < structure->count ? source->count : structure->count;
  for (int32_t i = 0; i < count; i++) {
    Value value;
    if (!CopyElement(run, source->values[i], false, &value)) return false;
    structure->values[i] = value;
  }
  *copy = Pop();
  return true;
}

bool CopyObject(CopyRun* run, Obj* object, Value* copy) {
  for (int i = 0; i < run->depth; i++) {
    if (run->path[i] == object) {
      return Fail(run, ThrowRuntimeError(ERR_INVALID_VALUE, "Cannot clone a value that contains itself."));
    }
  }
  // A level holds its new container; the deepest one also an element, and
  // growing a list holds two more.
  if (run->depth == kMaxCopyDepth || !StackHasRoom(4)) {
    return Fail(run, ThrowRuntimeError(ERR_RECURSION_DEPTH_EXCEEDED, "Value is nested too deeply to clone."));
  }
  run->path[run->depth++] = object;
  bool ok = false;
  switch (object->kind) {
    case OBJ_LIST: ok = CopyListContents(run, (ObjList*)object, copy); break;
    case OBJ_MAP: ok = CopyMapContents(run, (ObjMap*)object, copy); break;
    case OBJ_INSTANCE: ok = CopyInstanceContents(run, (ObjInstance*)object, copy); break;
    case OBJ_STRUCT: ok = CopyStructContents(run, (ObjStruct*)object, copy); break;
    case OBJ_ARRAY: ok = CopyArrayContents(run, (ObjArray*)object, copy); break;
    default: *copy = ObjValue(object); ok = true; break;
  }
  run->depth--;
  return ok;
}

CopyResult Copy(Obj* object, bool deep) {
  CopyRun run;
  run.deep = deep;
  run.depth = 0;
  run.failure = NIL_VAL;
  Value* stackTop = vm.stackTop;
  Value copy;
  if (!CopyObject(&run, object, &copy)) {
    vm.stackTop = stackTop;  // drop the partial copies
    return {false, run.failure};
  }
  return {true, copy};
}

}  // namespace

CopyResult CopyList(ObjList* list, bool deep) { return Copy(&list->obj, deep); }
CopyResult CopyMap(ObjMap* map, bool deep) { return Copy(&map->obj, deep); }
CopyResult CopyArray(ObjArray* array, bool deep) { return Copy(&array->obj, deep); }
CopyResult CopyInstance(ObjInstance* instance, bool deep) { return Copy(&instance->obj, deep); }
CopyResult CopyStruct(ObjStruct* structure, bool deep) { return Copy(&structure->obj, deep); }

ObjArray* NewArrayWithDims(uint8_t dimCount, const Value* dims) {
  ObjArray* array = NewArray();
  int64_t count = dimCount == 0 ? 0 : 1;
  if (dimCount > 0) {
    array->dims = (Value*)std::malloc(sizeof(Value) * dimCount);
    if (array->dims == nullptr) std::exit(1);
    for (int i = 0; i < dimCount; i++) {
      array->dims[i] = dims[i];
      count *= AsInt(dims[i]);
    }
  }
  array->dimCount = dimCount;
  Push(ObjValue(array));
  array->items = AllocateArray<Value>((size_t)count);
  array->count = (int32_t)count;
  for (int32_t i = 0; i < array->count; i++) array->items[i] = IntValue(0);
  if (dimCount > 0) {
    array->strides = ComputeStrides(array->dims, dimCount);
    if (array->strides == nullptr) std::exit(1);
  }
  Pop();
  return array;
}
