// Names and order of the native modules. The order is part of the program file
// contract: USEMODULE, GETMODULE and SETMODULE carry the index. Registration
// lives in the VM; the compiler only needs the names.
#pragma once

#include <span>

#include "object.h"

constexpr int kNativeModuleCount = 20;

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

extern const char* const kNativeModuleNames[kNativeModuleCount];

typedef ObjModule* (*ModuleRegisterFn)();

struct NativeModuleEntry {
  const char* name;
  ModuleRegisterFn registerFn;  // null while the module is not linked in (the compiler links none)
};

// kNativeModuleCount entries in the fixed order, then one whose name is null.
extern NativeModuleEntry NativeModuleTable[kNativeModuleCount + 1];

// A module file installs its register function with a static installer:
//   ZORV_INSTALL_MODULE(Math, RegisterMathModule);
struct NativeModuleInstaller {
  NativeModuleInstaller(int index, ModuleRegisterFn registerFn) { NativeModuleTable[index].registerFn = registerFn; }
};
#define ZORV_INSTALL_MODULE(name, fn) \
  static NativeModuleInstaller zorv_install_##name(NativeModuleIndexOf_##name, fn)

enum NativeModuleIndexes {
#define ZORV_MODULE_INDEX(name, index) NativeModuleIndexOf_##name = index,
  ZORV_NATIVE_MODULES(ZORV_MODULE_INDEX)
#undef ZORV_MODULE_INDEX
};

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
};
// Defines every entry of a static table, in order.
void DefineNatives(Table* table, std::span<const NativeEntry> entries);

// Module registration: interns the name, creates (or finds) the module and holds
// both on the value stack until EndModule.
ObjModule* BeginModule(const char* name);
void EndModule();
