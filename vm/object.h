// Heap objects: one header (Obj) and 21 kinds.
#pragma once

#include <cstdio>

#include "table.h"
#include "value.h"

enum ObjKind : uint8_t {
  OBJ_BOUND_METHOD = 0,
  OBJ_CLASS = 1,
  OBJ_CLOSURE = 2,
  OBJ_FUNCTION = 3,
  OBJ_INSTANCE = 4,
  OBJ_NATIVE = 5,
  OBJ_STRING = 6,
  OBJ_LIST = 7,
  OBJ_MAP = 8,
  OBJ_ARRAY = 9,
  OBJ_FILE = 10,
  OBJ_BITMAP = 11,
  OBJ_MODULE = 12,
  OBJ_UPVALUE = 13,
  OBJ_ABSTRACT = 14,
  OBJ_ITERATOR = 15,
  OBJ_ENUM = 16,
  OBJ_STRUCT = 17,
  OBJ_STRUCT_DEF = 18,
  OBJ_EXCEPTION = 19,
  OBJ_VECTOR3D = 20,  // nothing makes one: it keeps its number and its type name
};
constexpr int kObjKindCount = 21;

struct Obj {
  ObjKind kind;
  uint8_t mark;
  Obj* next;
};

// A native takes the argument count and the first argument (for methods and
// module members: the receiver, followed by the arguments; argCount excludes it).
typedef Value (*NativeFn)(int argCount, Value* args);

struct LineRun {
  uint16_t line;
  uint16_t count;  // consecutive code bytes of this line
};

struct Chunk {
  int32_t count;
  int32_t capacity;
  uint8_t* code;
  uint16_t lineCount;
  uint16_t lineCapacity;
  LineRun* lines;
  int32_t constantCapacity;
  int32_t constantCount;
  Value* constants;  // integers, doubles, strings and functions only
};

struct ObjString {
  Obj obj;
  int32_t length;  // bytes, without the terminator
  uint32_t hash;
  char* chars;     // length + 1 bytes, the last one 0
  // The entry of vm.globals keyed by this name, kNotAGlobal when it keys none.
  // Exact, not a hint: the table updates it whenever the entry moves (table.cpp).
  uint32_t globalSlot;
  // Where an instance's fields, and a method table, last held this name:
  // hints, checked on use, so that objects built alike find a field or method at once.
  // fieldSlot is kNeverAFieldName until the name first keys an instance's field
  // (SetInstanceField), so a method call need not search the fields for it.
  uint16_t fieldSlot;
  uint16_t methodSlot;
};
constexpr uint16_t kNeverAFieldName = 0xFFFF;
constexpr uint32_t kNotAGlobal = 0xFFFFFFFF;

struct ObjFunction {
  Obj obj;
  int32_t arity;
  int32_t upvalueCount;
  Chunk chunk;
  ObjFunction* enclosing;  // function this one was written in; none for the top level
  ObjString* name;
  int32_t kind;  // 0 ordinary, 1 private method (the loader accepts 0 to 2)
  int32_t recordId;  // id of its record in the program file; -1 when not loaded from one
  int32_t stackDepth;  // most values its frame holds, proven at load; 0 when not proven
};

struct ObjUpvalue {
  Obj obj;
  Value* location;
  Value closed;
  ObjUpvalue* next;  // next open upvalue
};

struct ObjClosure {
  Obj obj;
  ObjFunction* function;
  ObjUpvalue** upvalues;
  int32_t upvalueCount;
};

// A method that INVOKE found on an instance of the class: a closure in the
// class's methods that no built-in instance method hides.
struct InvokedMethod {
  ObjString* name;  // null: empty
  ObjClosure* method;
};
constexpr int kInvokedMethodCount = 4;  // a power of two

struct ObjClass {
  Obj obj;
  ObjString* name;
  Table methods;
  Table privateMethods;
  uint32_t operatorMask;  // bit i: the class defines operator method i
  Value initCache[8];     // constructor per arity 0..7; 0 = not looked up yet
  // By the name's hash; emptied whenever the methods change, so an entry always
  // repeats what the methods table holds (and the class keeps it reachable).
  InvokedMethod invokedMethods[kInvokedMethodCount];
};

constexpr int kInstanceInlineEntries = 8;

struct ObjInstance {
  Obj obj;
  ObjClass* klass;
  Table fields;  // starts on inlineEntries
  Table privateFields;
  Entry inlineEntries[kInstanceInlineEntries];
};

struct ObjBoundMethod {
  Obj obj;
  Value receiver;
  ObjClosure* method;
};

// Natives whose common case the interpreter does itself (native_shortcuts.h);
// anything else about the call goes to the function.
enum NativeShortcut : uint8_t {
  NATIVE_CALL,          // always the function
  NATIVE_LEN,           // len(string, list or map)
  NATIVE_SIZE,          // size() of a string or list
  NATIVE_MAP_SIZE,      // size() of a map
  NATIVE_MAP_CONTAINS,  // map.contains(string)
  NATIVE_MAP_GET,       // map.get(string[, default])
  NATIVE_LIST_APPEND,   // list.append(value) while the list has room
};

struct ObjNative {
  Obj obj;
  NativeFn function;
  uint8_t isProperty;  // read as a property: the getter is called instead of returned
  NativeShortcut shortcut;
};

struct ObjList {
  Obj obj;
  int32_t count;
  int32_t capacity;
  Value* items;
};

struct ObjMap {
  Obj obj;
  Table entries;
};

struct ObjArray {
  Obj obj;
  Value* dims;       // integer size of each dimension, outermost first (process allocator)
  int32_t* strides;  // process allocator
  uint8_t dimCount;
  int32_t count;  // elements in all
  Value* items;
};

struct ObjFile {
  Obj obj;
  char* path;  // host path copy (process allocator)
  char* mode;  // open mode copy (process allocator)
  FILE* handle;
};

struct ObjBitmap {
  Obj obj;
  uint16_t width;
  uint16_t height;
  uint8_t bitsPerPixel;
  uint32_t pixelBytes;  // height x row pitch
  uint32_t transparentColour;
  uint64_t image;  // the media engine's image handle (vm/media/engine/images.h); 0 = none
};

struct ObjModule {
  Obj obj;
  ObjString* name;
  Table members;
};

enum AbstractSubtype : int32_t {
  ABSTRACT_BYTES = 1,
  ABSTRACT_SPRITE = 2,
  ABSTRACT_GRIDMAP = 6,
  ABSTRACT_SCENE = 7,
  ABSTRACT_LEDSTRIP = 8,
};

struct ObjAbstract;
typedef void (*AbstractFreeFn)(ObjAbstract* object);
typedef char* (*AbstractDescribeFn)(ObjAbstract* object);  // malloc'd text, caller frees

struct ObjAbstract {
  Obj obj;
  int32_t subtype;
  Table properties;  // shares the entries of the subtype's method table
  void* payload;
  AbstractFreeFn free;
  AbstractDescribeFn describe;
};

struct ObjIterator {
  Obj obj;
  Obj* target;
  int32_t position;
  int32_t count;  // fixed at creation
};

struct ObjEnum {
  Obj obj;
  ObjString* name;
  Table members;
};

struct ObjStructDef {
  Obj obj;
  ObjString* name;
  uint16_t fieldCount;
  ObjString** fieldNames;
  Value* defaults;
};

struct ObjStruct {
  Obj obj;
  ObjStructDef* definition;
  int32_t count;
  Value* values;  // points at the inline values that follow the object
};

struct ObjException {
  Obj obj;
  ObjString* name;
  ObjString* message;
  struct ObjList* trace;
};


inline ObjKind ObjKindOf(Value v) { return AsObj(v)->kind; }
inline bool IsObjKind(ObjKind kind, Value v) { return IsObj(v) && AsObj(v)->kind == kind; }
inline bool IsString(Value v) { return IsObjKind(OBJ_STRING, v); }
inline bool IsList(Value v) { return IsObjKind(OBJ_LIST, v); }
inline bool IsMap(Value v) { return IsObjKind(OBJ_MAP, v); }

inline ObjString* AsString(Value v) { return (ObjString*)AsObj(v); }
inline const char* AsCString(Value v) { return ((ObjString*)AsObj(v))->chars; }
inline ObjFunction* AsFunction(Value v) { return (ObjFunction*)AsObj(v); }
inline ObjClosure* AsClosure(Value v) { return (ObjClosure*)AsObj(v); }
inline ObjClass* AsClass(Value v) { return (ObjClass*)AsObj(v); }
inline ObjInstance* AsInstance(Value v) { return (ObjInstance*)AsObj(v); }
inline ObjBoundMethod* AsBoundMethod(Value v) { return (ObjBoundMethod*)AsObj(v); }
inline ObjNative* AsNative(Value v) { return (ObjNative*)AsObj(v); }
inline ObjList* AsList(Value v) { return (ObjList*)AsObj(v); }
inline ObjMap* AsMap(Value v) { return (ObjMap*)AsObj(v); }
inline ObjArray* AsArray(Value v) { return (ObjArray*)AsObj(v); }
inline ObjFile* AsFile(Value v) { return (ObjFile*)AsObj(v); }
inline ObjBitmap* AsBitmap(Value v) { return (ObjBitmap*)AsObj(v); }
inline ObjModule* AsModule(Value v) { return (ObjModule*)AsObj(v); }
inline ObjAbstract* AsAbstract(Value v) { return (ObjAbstract*)AsObj(v); }
inline ObjIterator* AsIterator(Value v) { return (ObjIterator*)AsObj(v); }
inline ObjEnum* AsEnum(Value v) { return (ObjEnum*)AsObj(v); }
inline ObjStruct* AsStruct(Value v) { return (ObjStruct*)AsObj(v); }
inline ObjStructDef* AsStructDef(Value v) { return (ObjStructDef*)AsObj(v); }
inline ObjException* AsException(Value v) { return (ObjException*)AsObj(v); }

// Allocates an object of the given size and kind through ReallocAlloc and links it
// at the head of the objects list (mark 0; natives get mark 1).
Obj* AllocateObject(size_t size, ObjKind kind);

ObjBoundMethod* NewBoundMethod(Value receiver, ObjClosure* method);
ObjClass* NewClass(ObjString* name);
ObjClosure* NewClosure(ObjFunction* function);
ObjFunction* NewFunction();
ObjInstance* NewInstance(ObjClass* klass);
ObjNative* NewNative(NativeFn function, bool isProperty);
ObjList* NewList();
ObjMap* NewMap();
ObjArray* NewArray();
ObjFile* NewFile();
ObjBitmap* NewBitmap();
ObjModule* NewModuleObject(ObjString* name);  // plain constructor; NewModule registers
ObjUpvalue* NewUpvalue(Value* slot);
ObjAbstract* NewAbstract(int32_t subtype, void* payload, AbstractFreeFn free, AbstractDescribeFn describe);
ObjIterator* NewIterator(Obj* target);
ObjEnum* NewEnum(ObjString* name);
ObjStruct* NewStruct(ObjStructDef* definition);  // values copied from the defaults
ObjStructDef* NewStructDef(ObjString* name, uint16_t fieldCount);
ObjException* NewException(ObjString* name, ObjString* message, ObjList* trace);

// Stores an instance's field: every new field key goes through here.
void SetInstanceField(ObjInstance* instance, Value key, Value value);

void ListAppend(ObjList* list, Value value);
inline Value ListGetAt(ObjList* list, int32_t index) { return list->items[index]; }
inline void ListSetAt(ObjList* list, int32_t index, Value value) { list->items[index] = value; }
// 0 <= index <= length - 1 for a string or a list.
bool IsValidIndex(Value container, int32_t index);

// "init@" followed by the arity; buffer of at least kConstructorNameSize bytes.
constexpr int kConstructorNameSize = 9;
void ConstructorName(char* buffer, uint8_t arity);
// strides[last] = 1, strides[i] = strides[i+1] * dims[i+1]; process allocator; none for 0 dims.
int32_t* ComputeStrides(const Value* dims, uint8_t dimCount);

// Chunk building (compiler and loader).
void InitChunk(Chunk* chunk);
void WriteChunk(Chunk* chunk, uint8_t byte, int line);
// Appends a constant and returns its index (no deduplication).
int AddConstant(Chunk* chunk, Value value);
// Line of code offset o: the line of the first run whose cumulative count exceeds o, else -1.
int ChunkLineAt(const Chunk* chunk, int offset);
