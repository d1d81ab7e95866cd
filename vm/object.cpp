/*
 * Creates and initialises the VM's heap objects and builds bytecode chunks. Every constructor goes
 * through AllocateObject, which takes memory from ReallocAlloc and links the new object at the
 * head of vm.objects. A constructor that allocates a second time first pushes what it already
 * holds on the value stack, or allocates before the object exists, so a collection during that
 * allocation neither frees nor misreads it. Chunks keep code bytes, run-length line numbers and a
 * constant pool, each grown through GrowArray.
 */
#include "vm/object.h"

#include <cstdio>
#include <cstdlib>

#include "vm/memory.h"
#include "vm/vm.h"

Obj* AllocateObject(size_t size, ObjKind kind) {
  Obj* object = (Obj*)ReallocAlloc(nullptr, 0, size);
  object->kind = kind;
  object->mark = kind == OBJ_NATIVE ? 1 : 0;
  // Linked at the front, so vm.objects lists the newest object first and linking costs the same
  // whatever the heap size.
  object->next = vm.objects;
  vm.objects = object;
#ifdef ZORV_LOG_GC
  std::printf("%p allocate %zu for %d\n", (void*)object, size, (int)kind);
#endif
  return object;
}

template <typename T>
static T* Allocate(ObjKind kind) {
  return (T*)AllocateObject(sizeof(T), kind);
}

ObjBoundMethod* NewBoundMethod(Value receiver, ObjClosure* method) {
  ObjBoundMethod* bound = Allocate<ObjBoundMethod>(OBJ_BOUND_METHOD);
  bound->receiver = receiver;
  bound->method = method;
  return bound;
}

ObjClass* NewClass(ObjString* name) {
  ObjClass* klass = Allocate<ObjClass>(OBJ_CLASS);
  klass->name = name;
  InitTable(&klass->methods);
  InitTable(&klass->privateMethods);
  klass->operatorMask = 0;
  for (Value& entry : klass->initCache) entry = 0;
  for (InvokedMethod& entry : klass->invokedMethods) entry = InvokedMethod{nullptr, nullptr};
  return klass;
}

ObjClosure* NewClosure(ObjFunction* function) {
  // The upvalue array first: the closure does not exist yet, so a collection
  // here cannot see a half-built closure.
  ObjUpvalue** upvalues = nullptr;
  if (function->upvalueCount > 0) {
    upvalues = AllocateArray<ObjUpvalue*>(function->upvalueCount);
    for (int i = 0; i < function->upvalueCount; i++) upvalues[i] = nullptr;
  }
  ObjClosure* closure = Allocate<ObjClosure>(OBJ_CLOSURE);
  closure->function = function;
  closure->upvalues = upvalues;
  closure->upvalueCount = function->upvalueCount;
  return closure;
}

ObjFunction* NewFunction() {
  ObjFunction* function = Allocate<ObjFunction>(OBJ_FUNCTION);
  function->arity = 0;
  function->upvalueCount = 0;
  InitChunk(&function->chunk);
  function->enclosing = nullptr;
  function->name = nullptr;
  function->kind = 0;
  function->recordId = -1;
  function->stackDepth = 0;
  return function;
}

ObjInstance* NewInstance(ObjClass* klass) {
  ObjInstance* instance = Allocate<ObjInstance>(OBJ_INSTANCE);
  instance->klass = klass;
  // No separate allocation: the fields table uses the instance's own inlineEntries array, with
  // capacity kInstanceInlineEntries, every key EMPTY_VAL and no tombstones.
  for (Entry& entry : instance->inlineEntries) entry = {EMPTY_VAL, NIL_VAL};
  instance->fields.count = 0;
  instance->fields.capacity = kInstanceInlineEntries;
  instance->fields.tombstones = 0;
  instance->fields.entries = instance->inlineEntries;
  instance->fields.inlineEntries = 1;
  InitTable(&instance->privateFields);
  return instance;
}

ObjNative* NewNative(NativeFn function, bool isProperty) {
  ObjNative* native = Allocate<ObjNative>(OBJ_NATIVE);
  native->function = function;
  native->isProperty = isProperty ? 1 : 0;
  native->shortcut = NATIVE_CALL;
  return native;
}

ObjList* NewList() {
  ObjList* list = Allocate<ObjList>(OBJ_LIST);
  list->count = 0;
  // No storage until the first ListAppend: count 0 plus 1 exceeds capacity 0, so that call grows
  // the array.
  list->capacity = 0;
  list->items = nullptr;
  return list;
}

ObjMap* NewMap() {
  ObjMap* map = Allocate<ObjMap>(OBJ_MAP);
  InitTable(&map->entries);
  return map;
}

ObjArray* NewArray() {
  ObjArray* array = Allocate<ObjArray>(OBJ_ARRAY);
  array->dims = nullptr;
  array->strides = nullptr;
  array->dimCount = 0;
  array->count = 0;
  array->items = nullptr;
  return array;
}

ObjFile* NewFile() {
  ObjFile* file = Allocate<ObjFile>(OBJ_FILE);
  file->path = nullptr;
  file->mode = nullptr;
  file->handle = nullptr;
  return file;
}

ObjBitmap* NewBitmap() {
  ObjBitmap* bitmap = Allocate<ObjBitmap>(OBJ_BITMAP);
  bitmap->width = 0;
  bitmap->height = 0;
  bitmap->bitsPerPixel = 0;
  bitmap->pixelBytes = 0;
  bitmap->transparentColour = 0;
  bitmap->image = 0;
  return bitmap;
}

ObjModule* NewModuleObject(ObjString* name) {
  ObjModule* module = Allocate<ObjModule>(OBJ_MODULE);
  module->name = name;
  InitTable(&module->members);
  return module;
}

ObjUpvalue* NewUpvalue(Value* slot) {
  ObjUpvalue* upvalue = Allocate<ObjUpvalue>(OBJ_UPVALUE);
  upvalue->location = slot;
  upvalue->closed = NIL_VAL;
  upvalue->next = nullptr;
  return upvalue;
}

ObjAbstract* NewAbstract(int32_t subtype, void* payload, AbstractFreeFn free, AbstractDescribeFn describe) {
  ObjAbstract* abstract = Allocate<ObjAbstract>(OBJ_ABSTRACT);
  abstract->subtype = subtype;
  InitTable(&abstract->properties);
  abstract->payload = payload;
  abstract->free = free;
  abstract->describe = describe;
  return abstract;
}

ObjIterator* NewIterator(Obj* target) {
  // count is read from the target when the iterator is made: a string's length, a list's or
  // array's count, a map's live entries, and 1 for any other kind.
  int32_t count = 1;
  switch (target->kind) {
    case OBJ_STRING: count = ((ObjString*)target)->length; break;
    case OBJ_LIST: count = ((ObjList*)target)->count; break;
    case OBJ_MAP: count = TableLiveCount(&((ObjMap*)target)->entries); break;
    case OBJ_ARRAY: count = ((ObjArray*)target)->count; break;
    default: break;
  }
  ObjIterator* iterator = Allocate<ObjIterator>(OBJ_ITERATOR);
  iterator->target = target;
  iterator->position = 0;
  iterator->count = count;
  return iterator;
}

ObjEnum* NewEnum(ObjString* name) {
  ObjEnum* enumeration = Allocate<ObjEnum>(OBJ_ENUM);
  enumeration->name = name;
  InitTable(&enumeration->members);
  return enumeration;
}

ObjStruct* NewStruct(ObjStructDef* definition) {
  int32_t count = definition->fieldCount;
  // Header and values share one allocation, the values right after the struct: with 3 fields that
  // is sizeof(ObjStruct) + 3 * sizeof(Value) bytes, and values points at instance + 1.
  ObjStruct* instance = (ObjStruct*)AllocateObject(sizeof(ObjStruct) + sizeof(Value) * count, OBJ_STRUCT);
  instance->definition = definition;
  instance->count = count;
  instance->values = (Value*)(instance + 1);
  // Each field starts as a copy of the definition's default Value.
  for (int32_t i = 0; i < count; i++) instance->values[i] = definition->defaults[i];
  return instance;
}

ObjStructDef* NewStructDef(ObjString* name, uint16_t fieldCount) {
  ObjStructDef* definition = Allocate<ObjStructDef>(OBJ_STRUCT_DEF);
  definition->name = name;
  // fieldCount stays 0 and both arrays null until the end, so a collection during the two
  // allocations below finds a held definition with no fields to read.
  definition->fieldCount = 0;
  definition->fieldNames = nullptr;
  definition->defaults = nullptr;
  // Held: the two arrays below may collect.
  Push(ObjValue(definition));
  ObjString** names = AllocateArray<ObjString*>(fieldCount);
  for (int i = 0; i < fieldCount; i++) names[i] = nullptr;
  definition->fieldNames = names;
  Value* defaults = AllocateArray<Value>(fieldCount);
  for (int i = 0; i < fieldCount; i++) defaults[i] = NIL_VAL;
  definition->defaults = defaults;
  definition->fieldCount = fieldCount;
  Pop();
  return definition;
}

ObjException* NewException(ObjString* name, ObjString* message, ObjList* trace) {
  ObjException* exception = Allocate<ObjException>(OBJ_EXCEPTION);
  exception->name = name;
  exception->message = message;
  exception->trace = trace;
  return exception;
}

void SetInstanceField(ObjInstance* instance, Value key, Value value) {
  // A string key whose fieldSlot holds kNeverAFieldName has it reset to 0 before the insert; any
  // other fieldSlot value is left as it is.
  if (IsString(key) && AsString(key)->fieldSlot == kNeverAFieldName) AsString(key)->fieldSlot = 0;
  TableSet(&instance->fields, key, value);
}

void ListAppend(ObjList* list, Value value) {
  // Grows only when full: with capacity 8 and count 8, the ninth append grows the array to
  // GrowCapacity(8) before storing the value.
  if (list->count + 1 > list->capacity) {
    // Held across the growth, which may collect.
    Push(ObjValue(list));
    Push(value);
    int oldCapacity = list->capacity;
    int newCapacity = GrowCapacity(oldCapacity);
    list->items = GrowArray(list->items, oldCapacity, newCapacity);
    list->capacity = newCapacity;
    vm.stackTop -= 2;
  }
  list->items[list->count++] = value;
}

bool IsValidIndex(Value container, int32_t index) {
  int32_t length = 0;
  if (IsString(container)) {
    length = AsString(container)->length;
  } else if (IsList(container)) {
    length = AsList(container)->count;
  } else {
    return false;
  }
  // Valid indexes run from 0 to length - 1: for a 3-character string 0, 1 and 2 pass while -1 and
  // 3 fail; an empty string or list and every other kind accept none.
  return index >= 0 && index <= length - 1;
}

// Arity 2 gives "init@2"; snprintf writes at most kConstructorNameSize bytes, so buffer must hold
// that many.
void ConstructorName(char* buffer, uint8_t arity) { std::snprintf(buffer, kConstructorNameSize, "init@%u", (unsigned)arity); }

// Row-major strides: the last dimension steps by 1 and each earlier one by the next stride times
// the next dimension, so dims 3, 4, 5 give strides 20, 5, 1 and dims[0] is never read. The
// products are taken in uint32_t, so an oversized total wraps. Returns null for zero dimensions or
// when malloc fails; otherwise the array comes from malloc.
int32_t* ComputeStrides(const Value* dims, uint8_t dimCount) {
  if (dimCount == 0) return nullptr;
  int32_t* strides = (int32_t*)std::malloc(sizeof(int32_t) * dimCount);
  if (!strides) return nullptr;
  strides[dimCount - 1] = 1;
  for (int i = dimCount - 2; i >= 0; i--) {
    strides[i] = (int32_t)((uint32_t)strides[i + 1] * (uint32_t)AsInt(dims[i + 1]));
  }
  return strides;
}

void InitChunk(Chunk* chunk) {
  chunk->count = 0;
  chunk->capacity = 0;
  chunk->code = nullptr;
  chunk->lineCount = 0;
  chunk->lineCapacity = 0;
  chunk->lines = nullptr;
  chunk->constantCapacity = 0;
  chunk->constantCount = 0;
  chunk->constants = nullptr;
}

void WriteChunk(Chunk* chunk, uint8_t byte, int line) {
  if (chunk->count + 1 > chunk->capacity) {
    int oldCapacity = chunk->capacity;
    chunk->capacity = GrowCapacity(oldCapacity);
    chunk->code = GrowArray(chunk->code, oldCapacity, chunk->capacity);
  }
  chunk->code[chunk->count++] = byte;

  uint16_t line16 = (uint16_t)line;
  if (chunk->lineCount > 0) {
    LineRun* last = &chunk->lines[chunk->lineCount - 1];
    // A run holds at most UINT16_MAX bytes; the next byte on the same line opens a new run.
    if (last->line == line16 && last->count < UINT16_MAX) {
      last->count++;
      return;
    }
  }
  if (chunk->lineCount + 1 > chunk->lineCapacity) {
    int oldCapacity = chunk->lineCapacity;
    int newCapacity = GrowCapacity(oldCapacity);
    // lineCapacity is 16 bits, so the capacity stops at UINT16_MAX.
    if (newCapacity > UINT16_MAX) newCapacity = UINT16_MAX;
    if (newCapacity <= oldCapacity) return;  // line table full: later bytes keep the last line
    chunk->lines = GrowArray(chunk->lines, oldCapacity, newCapacity);
    chunk->lineCapacity = (uint16_t)newCapacity;
  }
  chunk->lines[chunk->lineCount++] = {line16, 1};
}

int AddConstant(Chunk* chunk, Value value) {
  if (chunk->constantCount + 1 > chunk->constantCapacity) {
    Push(value);  // a string or function constant stays reachable across the growth
    int oldCapacity = chunk->constantCapacity;
    chunk->constantCapacity = GrowCapacity(oldCapacity);
    chunk->constants = GrowArray(chunk->constants, oldCapacity, chunk->constantCapacity);
    Pop();
  }
  chunk->constants[chunk->constantCount] = value;
  // Returns the index the value was stored at; adding the same value twice gives two entries.
  return chunk->constantCount++;
}

int ChunkLineAt(const Chunk* chunk, int offset) {
  int covered = 0;
  for (int i = 0; i < chunk->lineCount; i++) {
    covered += chunk->lines[i].count;
    if (covered > offset) return chunk->lines[i].line;
  }
  return -1;
}
