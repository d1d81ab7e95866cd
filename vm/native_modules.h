// Names and order of the native modules. The order is part of the program file
// contract: USEMODULE, GETMODULE and SETMODULE carry the index. Opening a module
// lives in the VM (vm/modules/module_openers.h); the compiler only needs the names.
#pragma once

#include <span>

#include "object.h"

#define ZORV_NATIVE_MODULES(X) \
  X(Math, 0)                   \
  X(Display, 1)                \
  X(File, 2)                   \
  X(JSON, 3)                   \
  X(Draw, 4)                   \
  X(Bytes, 5)                  \
  X(Bitmap, 6)                 \
  X(Sprite, 7)                 \
  X(Scene, 8)                  \
  X(GPIO, 9)                   \
  X(GC, 10)                    \
  X(Http, 11)                  \
  X(MQTT, 12)                  \
  X(GridMap, 13)               \
  X(Input, 14)                 \
  X(Timer, 15)                 \
  X(I2C, 16)                   \
  X(Power, 17)                 \
  X(LED, 18)                   \
  X(Sound, 19)

enum NativeModuleIndexes {
#define ZORV_MODULE_INDEX(name, index) NativeModuleIndexOf_##name = index,
  ZORV_NATIVE_MODULES(ZORV_MODULE_INDEX)
#undef ZORV_MODULE_INDEX
};

constexpr int kNativeModuleCount = 0
#define ZORV_MODULE_COUNT(name, index) +1
    ZORV_NATIVE_MODULES(ZORV_MODULE_COUNT)
#undef ZORV_MODULE_COUNT
    ;
// The numbers are the positions: no gaps, no repeats.
#define ZORV_MODULE_AT_ITS_POSITION(name, index) \
  static_assert(NativeModuleIndexOf_##name == index && index < kNativeModuleCount, #name " is out of place");
ZORV_NATIVE_MODULES(ZORV_MODULE_AT_ITS_POSITION)
#undef ZORV_MODULE_AT_ITS_POSITION
static_assert(kNativeModuleCount == 20, "program files number twenty modules");

extern const char* const kNativeModuleNames[kNativeModuleCount];

// Creates a module's object with its members, or returns null when the module
// cannot be opened in this process (USEMODULE then raises ERR_MODULE_NOT_FOUND).
typedef ObjModule* (*ModuleOpenFn)();

// Index of a module name (exact, case-sensitive), or -1.
int NativeModuleIndex(const char* name);

// Registration helpers (the module table of VMState).
ObjModule* NewModule(ObjString* name);
bool DefineNative(Table* table, const char* name, NativeFn function);
bool DefineNativeProperty(Table* table, const char* name, NativeFn function);
bool DefineConstant(Table* table, const char* name, Value value);

struct NativeEntry {
  const char* name;
  NativeFn function;
  NativeShortcut shortcut = NATIVE_CALL;
};
// Defines every entry of a static table, in order.
void DefineNatives(Table* table, std::span<const NativeEntry> entries);

// Module registration: interns the name, creates (or finds) the module and holds
// both on the value stack until EndModule.
ObjModule* BeginModule(const char* name);
void EndModule();
