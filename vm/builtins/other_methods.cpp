// The methods of arrays, instances, structs and bitmaps.
#include "vm/builtins/copies.h"
#include "vm/builtins/native_support.h"

namespace {

// Each helper assumes args[0] is a receiver of its type; script arguments start at args[1].
ObjArray* ArrayOf(Value* args) { return AsArray(args[0]); }
ObjInstance* InstanceOf(Value* args) { return AsInstance(args[0]); }
ObjBitmap* BitmapOf(Value* args) { return AsBitmap(args[0]); }

// The argument is not examined: the array itself is the result.
Value ArrayArray(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'array' expects 1 argument, but got %d.", argCount);
  return args[0];
}

Value ArrayNumDim(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'numdim' expects 0 arguments, but got %d.", argCount);
  // dimCount is the number of dimensions; dim() below lists the size of each one.
  return IntValue(ArrayOf(args)->dimCount);
}

Value ArrayDim(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'dim' expects 0 arguments, but got %d.", argCount);
  // Checked before the list is created, since the list is pushed to stay reachable while appends
  // grow it.
  if (!StackHasRoom(3)) return NativeStackOverflow();
  ObjList* sizes = NewList();
  Push(ObjValue(sizes));
  ObjArray* array = ArrayOf(args);
  // Sizes come out in dims order, one list element per dimension.
  for (int i = 0; i < array->dimCount; i++) ListAppend(sizes, array->dims[i]);
  // Pops the list pushed above, restoring the stack height.
  return Pop();
}

Value ArrayFill(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'fill' expects 1 argument, but got %d.", argCount);
  ObjArray* array = ArrayOf(args);
  // Writes the same value into each of the count items, overwriting all of them.
  for (int32_t i = 0; i < array->count; i++) array->items[i] = args[1];
  return NIL_VAL;
}

Value ArraySize(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'size' expects 0 arguments, but got %d.", argCount);
  // count is the number of items, the same bound that fill() uses.
  return IntValue(ArrayOf(args)->count);
}

Value ArrayCopy(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'copy()' expects 0 arguments, but got %d.", argCount);
  // CopyArray's flag is the only difference between copy() and clone(); the value field of its
  // result is returned.
  return CopyArray(ArrayOf(args), false).value;
}

Value ArrayClone(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clone()' expects 0 arguments, but got %d.", argCount);
  return CopyArray(ArrayOf(args), true).value;
}

// Names of the class's public methods, in slot order.
Value InstanceMethods(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'methods' takes no arguments, but got %d.", argCount);
  // Lists the keys of the class's methods table, not the instance's, so every instance of one
  // class gives the same names.
  return TableKeyList(&InstanceOf(args)->klass->methods);
}

// Names of the public fields, in slot order.
Value InstanceProperties(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'properties' takes no arguments, but got %d.", argCount);
  // Only the instance's own fields table is listed.
  return TableKeyList(&InstanceOf(args)->fields);
}

Value InstanceHasAttribute(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'hasAttribute' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument passed to 'hasAttribute' must be a string.");
  ObjInstance* instance = InstanceOf(args);
  Value value;
  // Fields are searched first, then the class's methods; value only receives TableGet's output,
  // and a hit in either table gives true.
  return BoolValue(TableGet(&instance->fields, args[1], &value) || TableGet(&instance->klass->methods, args[1], &value));
}

Value InstanceRemove(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'remove' takes 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument passed to 'remove' must be a string.");
  // Only fields can be removed; a method name or a missing field still reaches TableDelete, and
  // the call returns nil either way.
  TableDelete(&InstanceOf(args)->fields, args[1]);
  return NIL_VAL;
}

Value InstanceCopy(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'copy' takes no arguments, but got %d.", argCount);
  return CopyInstance(InstanceOf(args), false).value;
}

Value InstanceClone(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clone' takes no arguments, but got %d.", argCount);
  // As with arrays, the CopyInstance flag alone separates clone() from copy().
  return CopyInstance(InstanceOf(args), true).value;
}

Value InstanceSetProperty(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Method 'setProperty' takes 2 arguments, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument passed to 'setProperty' must be a string.");
  // Unlike remove(), this goes through SetInstanceField rather than working on the fields table
  // directly.
  SetInstanceField(InstanceOf(args), args[1], args[2]);
  return NIL_VAL;
}

Value StructCopy(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'copy()' takes no arguments, but got %d.", argCount);
  // CopyStruct is given false here and true in clone().
  return CopyStruct(AsStruct(args[0]), false).value;
}

Value StructClone(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'clone()' takes no arguments, but got %d.", argCount);
  return CopyStruct(AsStruct(args[0]), true).value;
}

Value BitmapWidth(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'width()' expects 0 arguments, but got %d.", argCount);
  return IntValue(BitmapOf(args)->width);
}

Value BitmapHeight(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'height()' expects 0 arguments, but got %d.", argCount);
  return IntValue(BitmapOf(args)->height);
}

Value BitmapBpp(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'bpp()' expects 0 arguments, but got %d.", argCount);
  return IntValue(BitmapOf(args)->bitsPerPixel);
}

Value BitmapSize(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'size()' expects 0 arguments, but got %d.", argCount);
  // pixelBytes is narrowed to int32_t for the integer value.
  return IntValue((int32_t)BitmapOf(args)->pixelBytes);
}

// Checks its argument and changes nothing, the transparent colour included.
Value BitmapTColor(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Method 'tcolor()' expects 1 argument, but got %d.", argCount);
  // Only the argument's type is checked; any integer succeeds and gives nil.
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'tcolor()' must be an integer.");
  return NIL_VAL;
}

// Each of these tables is installed by its Register function below into the matching per-type
// method table in vm.
const NativeEntry kArrayMethods[] = {
    {"array", ArrayArray}, {"numdim", ArrayNumDim}, {"dim", ArrayDim},       {"fill", ArrayFill},
    {"size", ArraySize},   {"copy", ArrayCopy},     {"clone", ArrayClone},
};

const NativeEntry kInstanceMethods[] = {
    {"methods", InstanceMethods}, {"properties", InstanceProperties}, {"hasAttribute", InstanceHasAttribute},
    {"remove", InstanceRemove},   {"copy", InstanceCopy},             {"clone", InstanceClone},
    {"setProperty", InstanceSetProperty},
};

const NativeEntry kStructMethods[] = {
    {"copy", StructCopy},
    {"clone", StructClone},
};

const NativeEntry kBitmapMethods[] = {
    {"width", BitmapWidth}, {"height", BitmapHeight}, {"bpp", BitmapBpp}, {"size", BitmapSize}, {"tcolor", BitmapTColor},
};

}  // namespace

void RegisterInstanceMethods() { DefineNatives(&vm.InstanceMethods, kInstanceMethods); }
void RegisterStructMethods() { DefineNatives(&vm.StructMethods, kStructMethods); }
void RegisterBitmapMethods() { DefineNatives(&vm.BitmapMethods, kBitmapMethods); }
void RegisterArrayMethods() { DefineNatives(&vm.ArrayMethods, kArrayMethods); }
