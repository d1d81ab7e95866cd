/*
 * Registers native modules and their members in the VM's module table. BeginModule interns the
 * name and finds or creates the module, holding both on the value stack until EndModule drops
 * them. Each helper pushes what it has just allocated before the next allocation or table insert,
 * so nothing new is left unreachable while those run.
 */
#include "native_modules.h"

#include <cstring>

#include "vm/memory.h"
#include "vm/string.h"
#include "vm/vm.h"

// Built from the same X-macro list as the indexes, so position i holds the name of module index i.
const char* const kNativeModuleNames[kNativeModuleCount] = {
#define ZORV_MODULE_NAME(name, index) #name,
    ZORV_NATIVE_MODULES(ZORV_MODULE_NAME)
#undef ZORV_MODULE_NAME
};

int NativeModuleIndex(const char* name) {
  for (int i = 0; i < kNativeModuleCount; i++) {
    if (std::strcmp(kNativeModuleNames[i], name) == 0) return i;
  }
  return -1;
}

ObjModule* NewModule(ObjString* name) {
  Value existing;
  // A name already registered returns its existing module, so opening a module twice reuses one
  // object; the count check skips the lookup on an empty table.
  if (vm.modules.count > 0 && TableGet(&vm.modules, ObjValue(name), &existing)) return AsModule(existing);
  ObjModule* module = NewModuleObject(name);
  Push(ObjValue(module));
  ObjString* fileKey = CopyString("__file__", 8);
  Push(ObjValue(fileKey));
  TableSet(&module->members, ObjValue(fileKey), ObjValue(name));
  TableSet(&vm.modules, ObjValue(name), ObjValue(module));
  vm.stackTop -= 2;
  return module;
}

static bool DefineNativeFunction(Table* table, const char* name, NativeFn function, bool isProperty,
                                 NativeShortcut shortcut = NATIVE_CALL) {
  ObjNative* native = NewNative(function, isProperty);
  native->shortcut = shortcut;
  Push(ObjValue(native));
  Push(ObjValue(CopyCString(name)));
  // Peek(0) is the name, pushed last, and Peek(1) the native, so the name is the key; a repeated
  // name replaces the earlier member.
  bool isNew = TableSet(table, Peek(0), Peek(1));
  vm.stackTop -= 2;
  return isNew;
}

bool DefineNative(Table* table, const char* name, NativeFn function) {
  return DefineNativeFunction(table, name, function, false);
}

bool DefineNativeProperty(Table* table, const char* name, NativeFn function) {
  return DefineNativeFunction(table, name, function, true);
}

bool DefineConstant(Table* table, const char* name, Value value) {
  Push(value);
  Push(ObjValue(CopyCString(name)));
  bool isNew = TableSet(table, Peek(0), Peek(1));
  vm.stackTop -= 2;
  return isNew;
}

void DefineNatives(Table* table, std::span<const NativeEntry> entries) {
  for (const NativeEntry& entry : entries) DefineNativeFunction(table, entry.name, entry.function, false, entry.shortcut);
}

ObjModule* BeginModule(const char* name) {
  Push(ObjValue(CopyCString(name)));
  ObjModule* module = NewModule(AsString(Peek(0)));
  Push(ObjValue(module));
  return module;
}

void EndModule() { vm.stackTop -= 2; }
