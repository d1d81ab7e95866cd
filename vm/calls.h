// Calls, closures, classes, properties, structures, enumerations and the entry
// through which events call script callbacks.
//
// Every operation that fails pushes the exception value returned by
// ThrowRuntimeError and returns false; the current frame then continues at the
// THROW code, so the interpreter just reloads its registers.
#pragma once

#include <cstddef>

#include "vm/vm.h"

// Slots at the top of the value stack that the interpreter never fills itself:
// room for raising an error and for a native's temporaries.
constexpr int kStackReserve = 16;
// Frames in use at most; deeper calls raise ERR_RECURSION_DEPTH_EXCEEDED.
constexpr int kMaxFrames = 256;

// Raises ERR_RECURSION_DEPTH_EXCEEDED for a push that does not fit.
bool StackOverflowError();

bool CallClosure(ObjClosure* closure, int argCount);
// CALL on any value; the callee is stack[top - argCount - 1].
bool CallValue(int argCount, Value callee);

// The method table of a receiver of a built-in kind whose methods INVOKE
// takes from one table (integer, float, nil, string, list, map, array, file,
// bitmap); null for any other receiver.
inline Table* BuiltinMethodTable(Value receiver) {
  if (IsObj(receiver)) {
    switch (ObjKindOf(receiver)) {
      case OBJ_STRING: return &vm.StringMethods;
      case OBJ_LIST: return &vm.ListMethods;
      case OBJ_MAP: return &vm.MapMethods;
      case OBJ_ARRAY: return &vm.ArrayMethods;
      case OBJ_FILE: return &vm.FileMethods;
      case OBJ_BITMAP: return &vm.BitmapMethods;
      default: return nullptr;
    }
  }
  if (IsInt(receiver)) return &vm.IntegerMethods;
  if (IsDouble(receiver)) return &vm.FloatMethods;
  if (IsNil(receiver)) return &vm.NilMethods;
  return nullptr;
}

// A native called as a method: the receiver and argCount arguments are on top
// of the stack; the result replaces them.
bool CallNative(ObjNative* native, int argCount);

// The closure INVOKE calls for method `name` of an instance of `klass` that
// has no field of that name: a class method no built-in instance method
// hides; null when there is none (Invoke decides).
ObjClosure* FindAndRememberInvokedMethod(ObjClass* klass, ObjString* name);
inline ObjClosure* FindInvokedMethod(ObjClass* klass, ObjString* name) {
  const InvokedMethod& entry = klass->invokedMethods[name->hash & (kInvokedMethodCount - 1)];
  if (entry.name == name) return entry.method;
  return FindAndRememberInvokedMethod(klass, name);
}

bool Invoke(ObjString* name, int argCount);
bool InvokeFromClass(ObjClass* klass, ObjString* name, int argCount);
bool InvokeInside(ObjString* name, int argCount);
// Replaces the receiver on top by a bound method; false (nothing raised) when absent.
bool BindMethod(ObjClass* klass, ObjString* name);

ObjUpvalue* CaptureUpvalue(Value* slot);
void CloseUpvalues(Value* lowest);

// METHOD: [class, closure] -> [class].
bool DefineMethod(ObjString* name);
// INHERIT: [superclass, class] -> [superclass].
bool InheritClass();

// Property instructions; the object (and value) are on top of the stack.
bool GetProperty(ObjString* name);
bool SetProperty(ObjString* name);
bool GetPrivateProperty(ObjString* name);
bool SetPrivateProperty(ObjString* name);

int StructFieldIndex(ObjStructDef* definition, ObjString* name);
// Field names joined by ", ", at most 127 characters (cut ones end in "...").
void StructFieldList(ObjStructDef* definition, char* buffer, size_t size);

// Calls a script callback (global function name, closure or bound method) with
// argCount arguments. True when a call frame was pushed; a callback of another
// arity is skipped.
bool CallScriptCallback(Value* args, int argCount, Value callback);
