// Calls, closures, classes and method invocation.
#include "vm/calls.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "vm/errors.h"
#include "vm/fast_lookup.h"
#include "vm/memory.h"
#include "vm/operators.h"
#include "vm/print.h"
#include "vm/string.h"

// Pushes the exception of a failed operation; the frame now continues at THROW.
static bool Fail(Value exception) {
  // If the stack cannot take one more value, the top is pulled back to the last slot so the
  // exception overwrites it instead of being written past the end. The result is always false, so
  // callers can return a RAISE directly.
  if (!StackHasRoom(1)) vm.stackTop = vm.stack + kStackSlots - 1;
  Push(exception);
  return false;
}
// Builds a runtime error from a code and a printf-style message and hands it to Fail, so every
// RAISE evaluates to false with the exception on the stack.
#define RAISE(code, ...) Fail(ThrowRuntimeError(code, __VA_ARGS__))

// Reports under the recursion-depth code. Callers use it when the value stack has too little room,
// which is distinct from the frame limit checked in CallClosure.
bool StackOverflowError() { return RAISE(ERR_RECURSION_DEPTH_EXCEEDED, "Stack overflow."); }

// True unless the operation just run made the current frame continue at THROW.
static bool NotRaised() { return vm.frameCount == 0 || vm.frames[vm.frameCount - 1].ip != ThrowCodeAddress(); }

// A missing name falls back to the given text; for example, an unnamed function is reported as
// "<script>" in the arity error.
static const char* NameOf(ObjString* name, const char* unnamed) { return name != nullptr ? name->chars : unnamed; }

// Expects the callee and its argCount arguments on top of the stack and pushes a frame over them.
// On an arity mismatch, the depth limit or an allocation failure, the exception is pushed and
// frameCount is left unchanged.
bool CallClosure(ObjClosure* closure, int argCount) {
  ObjFunction* function = closure->function;
  // Arity must match exactly; there are no default or variadic parameters at this level.
  if (argCount != function->arity) {
    return RAISE(ERR_INVALID_ARG_NUMBER, "Function '%s' expects %d arguments, but got %d.",
                 NameOf(function->name, "<script>"), function->arity, argCount);
  }
  // The hard limit is checked before any growth, so the frame array never needs more than
  // kMaxFrames entries.
  if (vm.frameCount >= kMaxFrames) return RAISE(ERR_RECURSION_DEPTH_EXCEEDED, "Maximum call depth exceeded.");
  if (vm.frameCount >= vm.frameCapacity) {
    // Starts at 16 when nothing is allocated, then doubles until it exceeds frameCount; for
    // example, capacity 16 with frameCount 16 becomes 32. Since frameCount is below kMaxFrames
    // here, the clamp still leaves room for one more frame.
    int capacity = vm.frameCapacity < 1 ? 16 : vm.frameCapacity;
    while (capacity <= vm.frameCount) capacity *= 2;
    if (capacity > kMaxFrames) capacity = kMaxFrames;  // the interpreter's push checks the capacity alone
    // realloc leaves the old block untouched when it fails, so vm.frames stays valid while the
    // error is raised.
    CallFrame* frames = (CallFrame*)realloc(vm.frames, sizeof(CallFrame) * capacity);
    if (frames == nullptr) return RAISE(ERR_OUT_OF_MEMORY, "Cannot grow call frame stack.");
    vm.frames = frames;
    vm.frameCapacity = capacity;
  }
  // The frame pointer is taken after any reallocation, so it addresses the current array.
  CallFrame* frame = &vm.frames[vm.frameCount++];
  frame->closure = closure;
  frame->constants = function->chunk.constants;
  frame->ip = function->chunk.code;
  // slots points at the callee slot. For example, with argCount 2 and stackTop at index 10, slots
  // is index 7 (the callee) and the arguments sit at 8 and 9.
  frame->slots = vm.stackTop - argCount - 1;
  // A depth of 0 (not proven) wraps to the largest unsigned number: never fits.
  const Value* limit = vm.stack + kStackSlots - kStackReserve;
  // Subtracting 1 turns the test into depth <= room. For example, a depth of 5 with 100 slots left
  // gives 4 < 100, so the frame is proven.
  frame->proven = (uint32_t)function->stackDepth - 1 < (uint32_t)(limit - frame->slots);
  frame->plainReturn = false;
  return true;
}

// Constructor for an argument count: cached per arity 0..7, looked up every
// time above. Nil when the class has none.
static Value FindConstructor(ObjClass* klass, int argCount) {
  // A nonzero slot holds the result of an earlier lookup for this arity, which is either a closure
  // or the nil recorded when none was found. ClearInitCache resets the slots to 0.
  if (argCount < 8 && klass->initCache[argCount] != 0) return klass->initCache[argCount];
  char text[kConstructorNameSize];
  // Constructors are ordinary methods stored under a name that depends on the arity, so each arity
  // is a separate table entry.
  ConstructorName(text, (uint8_t)argCount);
  int32_t length = (int32_t)strlen(text);
  // A name that was never interned names no method: no allocation needed.
  ObjString* name = TableFindString(&vm.strings, text, length, HashString(text, length));
  Value constructor = NIL_VAL;
  // An entry under that name that is not a closure counts as no constructor.
  if (name == nullptr || !TableGet(&klass->methods, ObjValue(name), &constructor) ||
      !IsObjKind(OBJ_CLOSURE, constructor)) {
    constructor = NIL_VAL;
  }
  // Arities of 8 and above are never cached and repeat the full lookup on every construction.
  if (argCount < 8) klass->initCache[argCount] = constructor;
  return constructor;
}

// The class in the callee slot is overwritten by the new instance. A constructor then runs with
// the instance as slot 0; without one, the instance is already the result.
static bool CallClass(ObjClass* klass, int argCount) {
  // The instance refers to its class, so the class stays reachable once replaced.
  ObjInstance* instance = NewInstance(klass);
  vm.stackTop[-argCount - 1] = ObjValue(instance);
  Value constructor = FindConstructor(klass, argCount);
  if (!IsNil(constructor)) return CallClosure(AsClosure(constructor), argCount);
  // With no constructor, only a zero-argument call succeeds, and the bare instance is the value.
  // Any arguments without a matching constructor are an error.
  if (argCount == 0) return true;
  return RAISE(ERR_INVALID_ARG_NUMBER, "No constructor found for class '%s' that takes %d arguments.",
               NameOf(klass->name, ""), argCount);
}

// Arguments fill the fields in declaration order. Fewer arguments than fields is allowed, and the
// remaining fields keep whatever NewStruct gave them.
static bool CallStructDefinition(ObjStructDef* definition, int argCount) {
  if (argCount > definition->fieldCount) {
    return RAISE(ERR_INVALID_ARG_NUMBER, "Struct '%s' has %d fields but got %d arguments.",
                 NameOf(definition->name, ""), (int)definition->fieldCount, argCount);
  }
  ObjStruct* instance = NewStruct(definition);
  Value* args = vm.stackTop - argCount;
  for (int i = 0; i < argCount; i++) instance->values[i] = args[i];
  // The callee and its arguments are dropped and the struct takes the callee's place; for example,
  // [Point, 1, 2] becomes [struct].
  vm.stackTop = args - 1;
  Push(ObjValue(instance));
  return true;
}

// Every native: element 0 is the receiver (for a global function, the native itself).
bool CallNative(ObjNative* native, int argCount) {
  // The native receives the callee slot as element 0, with its arguments at elements 1..argCount.
  Value* receiver = vm.stackTop - argCount - 1;
  Value result = native->function(argCount, receiver);
  // The stack is cut back to the callee slot and the result replaces it, so the whole call
  // collapses to one value.
  vm.stackTop = receiver;
  Push(result);
  // A native signals failure by raising, which moves the frame to THROW. The returned value alone
  // cannot show that, so the frame's ip is checked instead.
  return NotRaised();
}

// Expects [callee, arg1..argN] on top of the stack and dispatches on the callee's object kind.
bool CallValue(int argCount, Value callee) {
  if (IsObj(callee)) {
    switch (ObjKindOf(callee)) {
      case OBJ_BOUND_METHOD: {
        ObjBoundMethod* bound = AsBoundMethod(callee);
        // A bound method whose method is missing or is not a closure falls through to the type
        // error below.
        if (bound->method == nullptr || bound->method->obj.kind != OBJ_CLOSURE) break;
        // The receiver replaces the bound method in the callee slot, so the method sees it as slot
        // 0.
        vm.stackTop[-argCount - 1] = bound->receiver;
        return CallClosure(bound->method, argCount);
      }
      case OBJ_CLOSURE:
        return CallClosure(AsClosure(callee), argCount);
      case OBJ_CLASS:
        return CallClass(AsClass(callee), argCount);
      case OBJ_NATIVE:  // args[0] is the native itself, as a method's receiver
        return CallNative(AsNative(callee), argCount);
      case OBJ_STRUCT_DEF:
        return CallStructDefinition(AsStructDef(callee), argCount);
      default:
        break;
    }
  }
  // Reached by non-object callees such as numbers or nil, and by every object kind not handled
  // above.
  return RAISE(ERR_TYPE_MISMATCH, "Can only call functions and classes.");
}

// The value replaces the receiver and is called as a plain callee.
static bool CallInReceiverSlot(Value callee, int argCount) {
  // Used when a field or member holds the callable. The receiver is discarded, so a closure stored
  // in a field does not see the object it came from.
  vm.stackTop[-argCount - 1] = callee;
  return CallValue(argCount, callee);
}

// A method-table or module entry: a native gets the method convention; a
// closure gets the receiver twice (as callee and as its first parameter).
static bool CallTableEntry(Value entry, int argCount, bool closuresAllowed) {
  // For a native, the receiver stays in element 0, exactly as in any method call.
  if (IsObjKind(OBJ_NATIVE, entry)) return CallNative(AsNative(entry), argCount);
  if (closuresAllowed && IsObjKind(OBJ_CLOSURE, entry)) {
    // One extra slot is needed because the receiver gets duplicated.
    if (!StackHasRoom(1)) return StackOverflowError();
    Value* receiver = vm.stackTop - argCount - 1;
    // Shifts the receiver and arguments up one slot, so [r, a, b] becomes [r, r, a, b]. The first
    // r is the callee slot and the second is the closure's first parameter, which means the
    // closure's arity must count the receiver.
    memmove(receiver + 1, receiver, sizeof(Value) * (argCount + 1));
    vm.stackTop++;
    return CallClosure(AsClosure(entry), argCount + 1);
  }
  return RAISE(ERR_TYPE_MISMATCH, "Can only call functions and classes.");
}

// Natives flagged isProperty act as getters or setters, not as callable methods.
static bool IsPropertyNative(Value entry) { return IsObjKind(OBJ_NATIVE, entry) && AsNative(entry)->isProperty; }

// missing is a format string with exactly one %s, which receives the method name.
static bool InvokeFromTable(Table* table, ObjString* name, int argCount, const char* missing) {
  Value entry;
  if (!TableGet(table, ObjValue(name), &entry)) return RAISE(ERR_ATTRIBUTE_NOT_FOUND, missing, name->chars);
  return CallTableEntry(entry, argCount, true);
}

// Module members and abstract-object properties: property natives are not callable.
static bool InvokeMember(Table* table, ObjString* name, int argCount, bool closuresAllowed, const char* missing) {
  Value entry;
  if (!TableGet(table, ObjValue(name), &entry)) return RAISE(ERR_ATTRIBUTE_NOT_FOUND, missing, name->chars);
  // A property native is refused here because calling it would hand it the method-call layout
  // instead of the getter layout.
  if (IsPropertyNative(entry)) {
    return RAISE(ERR_INVALID_OPERATION, "'%s' is a property, use assignment syntax: obj.%s = value", name->chars,
                 name->chars);
  }
  // Abstract objects pass closuresAllowed as false, so a closure stored in their properties ends
  // in the type error.
  return CallTableEntry(entry, argCount, closuresAllowed);
}

// A public method is called through CallValue with the receiver left in slot 0. The private table
// is consulted only to give a more precise error.
bool InvokeFromClass(ObjClass* klass, ObjString* name, int argCount) {
  Value method;
  if (TableGet(&klass->methods, ObjValue(name), &method)) return CallValue(argCount, method);
  // A private method cannot be reached from outside the class; InvokeInside is the path that finds
  // it.
  if (TableGet(&klass->privateMethods, ObjValue(name), &method)) {
    return RAISE(ERR_PERMISSION_DENIED, "Cannot access private method '%s' from class '%s'.", name->chars,
                 NameOf(klass->name, ""));
  }
  return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Undefined method '%s' for class '%s'.", name->chars, NameOf(klass->name, ""));
}

// The error text for a method missing from BuiltinMethodTable(receiver).
static const char* MissingMethodText(Value receiver) {
  // Integers, floats and nil are checked first because they are not objects. Any object kind not
  // listed below gets the Bitmap text.
  if (IsInt(receiver)) return "Integer has no method '%s'.";
  if (IsDouble(receiver)) return "Float has no method '%s'.";
  if (IsNil(receiver)) return "Nil has no method '%s'.";
  switch (ObjKindOf(receiver)) {
    case OBJ_STRING: return "String has no method '%s'.";
    case OBJ_LIST: return "List has no method '%s'.";
    case OBJ_MAP: return "Map has no method '%s'.";
    case OBJ_ARRAY: return "Array has no method '%s'.";
    case OBJ_FILE: return "File has no method '%s'.";
    default: return "Bitmap has no method '%s'.";
  }
}

// The receiver sits below the arguments at Peek(argCount). A builtin method table, when the
// receiver's type has one, is consulted before any per-kind lookup.
bool Invoke(ObjString* name, int argCount) {
  Value receiver = Peek(argCount);
  Value key = ObjValue(name);
  Value entry;
  if (Table* methods = BuiltinMethodTable(receiver)) {
    return InvokeFromTable(methods, name, argCount, MissingMethodText(receiver));
  }
  // This is a non-object receiver whose type has no builtin method table.
  if (!IsObj(receiver)) return RAISE(ERR_UNKNOWN, "An unknown error occurred during method invocation.");

  switch (ObjKindOf(receiver)) {
    case OBJ_INSTANCE: {
      ObjInstance* instance = AsInstance(receiver);
      // A field takes precedence over shared and class methods; a callable stored in a field is
      // called without the receiver.
      if (TableGet(&instance->fields, key, &entry)) return CallInReceiverSlot(entry, argCount);
      // Entries in vm.InstanceMethods apply to every instance and shadow class methods of the same
      // name.
      if (TableGet(&vm.InstanceMethods, key, &entry)) return CallTableEntry(entry, argCount, true);
      return InvokeFromClass(instance->klass, name, argCount);
    }
    case OBJ_MODULE:
      return InvokeMember(&AsModule(receiver)->members, name, argCount, true, "Module has no function '%s'.");
    case OBJ_ABSTRACT:
      return InvokeMember(&AsAbstract(receiver)->properties, name, argCount, false,
                          "Abstract object has no method '%s'.");
    case OBJ_ENUM:
      // Enum members are called like plain callees, with the enum replaced in the callee slot.
      if (TableGet(&AsEnum(receiver)->members, key, &entry)) return CallInReceiverSlot(entry, argCount);
      return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Enumerator has no member '%s'.", name->chars);
    case OBJ_STRUCT: {
      ObjStruct* instance = AsStruct(receiver);
      int field = StructFieldIndex(instance->definition, name);
      // Declared fields come first, then the methods shared by all structs in vm.StructMethods.
      if (field >= 0) return CallInReceiverSlot(instance->values[field], argCount);
      if (TableGet(&vm.StructMethods, key, &entry)) return CallTableEntry(entry, argCount, true);
      return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Struct '%s' has no field or method '%s'.",
                   NameOf(instance->definition->name, ""), name->chars);
    }
    default:
      return RAISE(ERR_TYPE_MISMATCH, "This object type does not support method calls.");
  }
}

// This is the lookup used for calls made inside a class. Private entries are searched before
// public ones, and class methods come before fields, which is the reverse of the order Invoke
// uses.
bool InvokeInside(ObjString* name, int argCount) {
  Value receiver = Peek(argCount);
  Value key = ObjValue(name);
  Value entry;
  if (IsObjKind(OBJ_INSTANCE, receiver)) {
    ObjInstance* instance = AsInstance(receiver);
    // Private methods shadow public methods of the same name in this path.
    if (TableGet(&instance->klass->privateMethods, key, &entry) || TableGet(&instance->klass->methods, key, &entry)) {
      return CallValue(argCount, entry);
    }
    // Shared instance methods are reached only after both of the class's tables have missed.
    if (TableGet(&vm.InstanceMethods, key, &entry)) return CallTableEntry(entry, argCount, true);
    // Fields are searched last, public before private, and their value replaces the receiver.
    if (TableGet(&instance->fields, key, &entry) || TableGet(&instance->privateFields, key, &entry)) {
      return CallInReceiverSlot(entry, argCount);
    }
  } else if (IsObjKind(OBJ_CLASS, receiver)) {
    // With a class as the receiver, the class's own methods are called with the class itself in
    // slot 0.
    ObjClass* klass = AsClass(receiver);
    if (TableGet(&klass->privateMethods, key, &entry) || TableGet(&klass->methods, key, &entry)) {
      return CallValue(argCount, entry);
    }
  }
  return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Undefined property '%s'.", name->chars);
}

// When no closure method exists, this returns false without raising, so the caller can report its
// own error.
bool BindMethod(ObjClass* klass, ObjString* name) {
  Value method;
  if (!TableGet(&klass->methods, ObjValue(name), &method) || !IsObjKind(OBJ_CLOSURE, method)) return false;
  // The receiver stays on the stack while the bound method is allocated.
  ObjBoundMethod* bound = NewBoundMethod(Peek(0), AsClosure(method));
  // The bound method replaces the receiver on top of the stack.
  vm.stackTop[-1] = ObjValue(bound);
  return true;
}

// vm.openUpvalues is kept sorted by slot address from highest to lowest. The walk stops at the
// first entry not above slot, and an existing upvalue for the same slot is reused, so closures
// that capture one variable share it.
ObjUpvalue* CaptureUpvalue(Value* slot) {
  ObjUpvalue* previous = nullptr;
  ObjUpvalue* upvalue = vm.openUpvalues;
  // Stops at the first upvalue at or below slot; previous is then the last one above it.
  while (upvalue != nullptr && upvalue->location > slot) {
    previous = upvalue;
    upvalue = upvalue->next;
  }
  if (upvalue != nullptr && upvalue->location == slot) return upvalue;
  // Inserting between previous and upvalue keeps the order; for example, a list for slots 9 and 5
  // becomes 9, 7, 5 when slot 7 is captured.
  ObjUpvalue* created = NewUpvalue(slot);
  created->next = upvalue;
  if (previous == nullptr) {
    vm.openUpvalues = created;
  } else {
    previous->next = created;
  }
  return created;
}

// Because the list is sorted from highest to lowest, the open upvalues at or above lowest are all
// at its head, and the loop stops at the first one below.
void CloseUpvalues(Value* lowest) {
  while (vm.openUpvalues != nullptr && vm.openUpvalues->location >= lowest) {
    ObjUpvalue* upvalue = vm.openUpvalues;
    // The value is copied into the upvalue and location repointed to that copy, so closures keep
    // their variable after the stack slot is reused.
    upvalue->closed = *upvalue->location;
    upvalue->location = &upvalue->closed;
    vm.openUpvalues = upvalue->next;
  }
}

// Zero marks a slot as not yet looked up, as FindConstructor expects.
static void ClearInitCache(ObjClass* klass) {
  for (Value& entry : klass->initCache) entry = 0;
}

// Empties the per-class cache that FindAndRememberInvokedMethod fills.
static void ForgetInvokedMethods(ObjClass* klass) {
  for (InvokedMethod& entry : klass->invokedMethods) entry = InvokedMethod{nullptr, nullptr};
}

// Returns null when the name is in vm.InstanceMethods, because those shadow class methods in
// Invoke and a cached class method would bypass them. It also returns null when the class method
// is not a closure.
ObjClosure* FindAndRememberInvokedMethod(ObjClass* klass, ObjString* name) {
  // The shadowing check runs first, so a shadowed name is never written into the cache.
  if (FindStringEntry(&vm.InstanceMethods, name) != nullptr) return nullptr;
  Entry* method = FindMethodEntry(&klass->methods, name);
  if (method == nullptr || !IsObjKind(OBJ_CLOSURE, method->value)) return nullptr;
  // The hash is masked into the cache; for example, with a count of 8, hash 13 & 7 gives slot 5. A
  // later name that maps to the same slot overwrites the earlier one.
  klass->invokedMethods[name->hash & (kInvokedMethodCount - 1)] = InvokedMethod{name, AsClosure(method->value)};
  return AsClosure(method->value);
}

// Expects [class, closure] on the stack. It pops the closure and leaves the class for the next
// definition.
bool DefineMethod(ObjString* name) {
  Value method = Peek(0);
  if (!IsObjKind(OBJ_CLASS, Peek(1)) || !IsObjKind(OBJ_CLOSURE, method)) {
    return RAISE(ERR_TYPE_MISMATCH, "A method must be a function defined on a class.");
  }
  ObjClass* klass = AsClass(Peek(1));
  // These functions go only into privateMethods, which Invoke uses just for its error and
  // InvokeInside calls. The caches and the operator mask are left untouched.
  if (AsClosure(method)->function->kind == 1) {
    TableSet(&klass->privateMethods, ObjValue(name), method);
  } else {
    TableSet(&klass->methods, ObjValue(name), method);
    ForgetInvokedMethods(klass);
    // Operator methods start with '@' and set the bit at their operator index in operatorMask. A
    // name OperatorIndexOf does not know returns a negative index and sets nothing.
    if (name->length > 3 && name->chars[0] == '@') {
      int index = OperatorIndexOf(name->chars);
      if (index >= 0) klass->operatorMask |= 1u << index;
    }
    // Redefining a method whose name starts with "init@" empties the per-arity constructor cache,
    // so FindConstructor looks it up again.
    if (name->length > 4 && strncmp(name->chars, "init@", 5) == 0) ClearInitCache(klass);
  }
  Pop();
  return true;
}

// Expects [superclass, subclass]. It pops the subclass and leaves the superclass on the stack.
bool InheritClass() {
  Value superclass = Peek(1);
  if (!IsObjKind(OBJ_CLASS, superclass) || !IsObjKind(OBJ_CLASS, Peek(0))) {
    return RAISE(ERR_TYPE_MISMATCH, "Superclass must be a class.");
  }
  ObjClass* klass = AsClass(Peek(0));
  // Methods are copied at this moment, so methods added to the superclass later are not seen by
  // the subclass; private methods are not copied at all.
  TableAddAll(&AsClass(superclass)->methods, &klass->methods);
  klass->operatorMask |= AsClass(superclass)->operatorMask;
  ClearInitCache(klass);
  ForgetInvokedMethods(klass);
  // Only the subclass is popped here; the superclass stays on the stack.
  Pop();
  return true;
}

// Compares string pointers, so it relies on field names and looked-up names being the same
// interned objects. The scan is linear in fieldCount.
int StructFieldIndex(ObjStructDef* definition, ObjString* name) {
  for (int i = 0; i < definition->fieldCount; i++) {
    if (definition->fieldNames[i] == name) return i;
  }
  return -1;
}

// Joins field names with ", ", and a missing name contributes empty text. The length is capped at
// min(size-1, 127); for example, a 200-character list in a 128-byte buffer becomes its first 124
// characters plus "...".
void StructFieldList(ObjStructDef* definition, char* buffer, size_t size) {
  std::string text;
  for (int i = 0; i < definition->fieldCount; i++) {
    if (i > 0) text += ", ";
    if (definition->fieldNames[i] != nullptr) text += definition->fieldNames[i]->chars;
  }
  const size_t limit = size < 128 ? size - 1 : 127;
  if (text.size() > limit) text = text.substr(0, limit - 3) + "...";
  snprintf(buffer, size, "%s", text.c_str());
}

static bool StructFieldError(ObjStruct* instance, ObjString* name) {
  // 128 bytes matches StructFieldList's cap of 127 characters plus the terminator.
  char fields[128];
  StructFieldList(instance->definition, fields, sizeof fields);
  return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Struct '%s' has no field '%s' (fields: %s).",
               NameOf(instance->definition->name, ""), name->chars, fields);
}

// Overwrites the object on top with the looked-up value and always returns true.
static bool ReplaceTop(Value value) {
  vm.stackTop[-1] = value;
  return true;
}

// Getter natives: (0, the object's slot); the result replaces the object.
static bool CallGetter(Value getter) {
  // The getter receives zero arguments and a pointer to the object's slot, and its result takes
  // that slot.
  Value result = AsNative(getter)->function(0, vm.stackTop - 1);
  vm.stackTop[-1] = result;
  return NotRaised();
}

// Setter natives: (1, [object, value]); [object, value] -> [value], or the
// exception the setter raised.
static bool CallSetter(Value setter) {
  Value result = AsNative(setter)->function(1, vm.stackTop - 2);
  // An exception object returned by the setter is kept as the result; otherwise the assigned value
  // is the result of the assignment.
  Value value = IsObjKind(OBJ_EXCEPTION, result) ? result : Peek(0);
  vm.stackTop -= 2;
  Push(value);
  return NotRaised();
}

// Only three names are readable, and a field that is absent reads as nil.
static bool ExceptionProperty(ObjException* exception, ObjString* name) {
  if (strcmp(name->chars, "name") == 0) {
    return ReplaceTop(exception->name != nullptr ? ObjValue(exception->name) : NIL_VAL);
  }
  if (strcmp(name->chars, "message") == 0) {
    return ReplaceTop(exception->message != nullptr ? ObjValue(exception->message) : NIL_VAL);
  }
  if (strcmp(name->chars, "traceback") == 0) {
    return ReplaceTop(exception->trace != nullptr ? ObjValue(exception->trace) : NIL_VAL);
  }
  return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "The Exception object does not have the property '%s'.", name->chars);
}

// Expects the object on top of the stack and replaces it with the property's value.
bool GetProperty(ObjString* name) {
  Value object = Peek(0);
  Value key = ObjValue(name);
  Value entry;
  if (IsObj(object)) {
    switch (ObjKindOf(object)) {
      case OBJ_INSTANCE: {
        ObjInstance* instance = AsInstance(object);
        if (TableGet(&instance->fields, key, &entry)) return ReplaceTop(entry);
        // Fields shadow methods here. On success, BindMethod has already replaced the top with the
        // bound method.
        if (BindMethod(instance->klass, name)) return true;
        return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Undefined property or method '%s'.", name->chars);
      }
      case OBJ_STRUCT: {
        ObjStruct* instance = AsStruct(object);
        int field = StructFieldIndex(instance->definition, name);
        if (field >= 0) return ReplaceTop(instance->values[field]);
        return StructFieldError(instance, name);
      }
      case OBJ_ABSTRACT:
        if (!TableGet(&AsAbstract(object)->properties, key, &entry)) {
          return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "The property or method '%s' does not exist on the object.",
                       name->chars);
        }
        // Property natives are run as getters, while any other native is a method and must be
        // called.
        if (IsPropertyNative(entry)) return CallGetter(entry);
        if (IsObjKind(OBJ_NATIVE, entry)) {
          return RAISE(ERR_INVALID_OPERATION, "'%s' is a method, use call syntax: obj.%s()", name->chars, name->chars);
        }
        // Plain non-object values are returned as they are; object entries are wrapped as bound
        // methods with the abstract object as receiver.
        if (!IsObj(entry)) return ReplaceTop(entry);
        // Calling a bound non-closure raises "Can only call functions and classes.".
        return ReplaceTop(ObjValue(NewBoundMethod(object, (ObjClosure*)AsObj(entry))));
      case OBJ_MODULE: {
        ObjModule* module = AsModule(object);
        if (!TableGet(&module->members, key, &entry)) {
          return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Module '%s' has no property or method '%s'.",
                       NameOf(module->name, ""), name->chars);
        }
        if (IsPropertyNative(entry)) return CallGetter(entry);
        if (IsObjKind(OBJ_NATIVE, entry)) {
          return RAISE(ERR_INVALID_OPERATION, "'%s' is a method, use call syntax: Module.%s()", name->chars,
                       name->chars);
        }
        // Closures and other non-native members are returned unbound.
        return ReplaceTop(entry);
      }
      case OBJ_ENUM:
        if (TableGet(&AsEnum(object)->members, key, &entry)) return ReplaceTop(entry);
        return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "'%s' enum has no property: '%s'.", NameOf(AsEnum(object)->name, ""),
                     name->chars);
      case OBJ_EXCEPTION:
        return ExceptionProperty(AsException(object), name);
      default:
        break;
    }
  }
  return RAISE(ERR_TYPE_MISMATCH, "Properties can only be assigned to instances, modules, and abstract objects.");
}

// [object, value] -> [value].
static bool KeepValue() {
  Value value = Pop();
  vm.stackTop[-1] = value;
  return true;
}

// Turns the stack [object, value] into [value].
bool SetProperty(ObjString* name) {
  Value object = Peek(1);
  Value key = ObjValue(name);
  Value entry = NIL_VAL;
  if (IsObj(object)) {
    switch (ObjKindOf(object)) {
      case OBJ_INSTANCE:
        // Instances accept any field name and create the field if it is new, whereas structs
        // accept only their declared fields.
        SetInstanceField(AsInstance(object), key, Peek(0));
        return KeepValue();
      case OBJ_STRUCT: {
        ObjStruct* instance = AsStruct(object);
        int field = StructFieldIndex(instance->definition, name);
        if (field < 0) return StructFieldError(instance, name);
        instance->values[field] = Peek(0);
        return KeepValue();
      }
      case OBJ_ABSTRACT:
        // Only property natives can be assigned through. entry stays nil when the name is missing,
        // which falls through to the not-found error.
        if (TableGet(&AsAbstract(object)->properties, key, &entry) && IsPropertyNative(entry)) return CallSetter(entry);
        if (IsObjKind(OBJ_NATIVE, entry)) {
          return RAISE(ERR_INVALID_OPERATION, "'%s' is a method, not a property. Use call syntax: obj.%s()",
                       name->chars, name->chars);
        }
        return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Property '%s' cannot be assigned or does not exist.", name->chars);
      case OBJ_MODULE:
        if (TableGet(&AsModule(object)->members, key, &entry) && IsPropertyNative(entry)) return CallSetter(entry);
        if (IsObjKind(OBJ_NATIVE, entry)) {
          return RAISE(ERR_INVALID_OPERATION, "'%s' is a method, not a property. Use call syntax: Module.%s()",
                       name->chars, name->chars);
        }
        return RAISE(ERR_ATTRIBUTE_NOT_FOUND, "Module property '%s' is not an assignable function.", name->chars);
      default:
        break;
    }
  }
  return RAISE(ERR_TYPE_MISMATCH, "Properties can only be assigned to instances, modules, and abstract objects");
}

// Private fields exist only on instances; structs, modules and enums use their normal property
// lookup.
bool GetPrivateProperty(ObjString* name) {
  Value object = Peek(0);
  if (IsObjKind(OBJ_INSTANCE, object)) {
    Value entry;
    if (TableGet(&AsInstance(object)->privateFields, ObjValue(name), &entry)) return ReplaceTop(entry);
    return RAISE(ERR_PERMISSION_DENIED, "Cannot access private property '%s'.", name->chars);
  }
  // These kinds have no separate private storage, so the ordinary lookup applies to them.
  if (IsObjKind(OBJ_STRUCT, object) || IsObjKind(OBJ_MODULE, object) || IsObjKind(OBJ_ENUM, object)) {
    return GetProperty(name);
  }
  return RAISE(ERR_TYPE_MISMATCH, "Only instances and modules have properties");
}

bool SetPrivateProperty(ObjString* name) {
  Value object = Peek(1);
  if (IsObjKind(OBJ_INSTANCE, object)) {
    // The private field is written directly, and it is created if it is absent.
    TableSet(&AsInstance(object)->privateFields, ObjValue(name), Peek(0));
    return KeepValue();
  }
  if (IsObjKind(OBJ_STRUCT, object)) return SetProperty(name);
  return RAISE(ERR_TYPE_MISMATCH, "Cannot set private property on a non-instance type ('%s').", TypeName(object));
}

// Pushes the callee and copies of args, then starts the call. True means the callee is started,
// and a closure's frame is left to run when the interpreter continues. False means nothing was
// started and the stack is as it was.
bool CallScriptCallback(Value* args, int argCount, Value callback) {
  // A string names a global, which must hold a closure; an empty globals table skips the lookup.
  if (IsString(callback)) {
    Value global;
    if (vm.globals.count == 0 || !TableGet(&vm.globals, callback, &global) || !IsObjKind(OBJ_CLOSURE, global)) {
      return false;
    }
    callback = global;
  }
  ObjFunction* function;
  if (IsObjKind(OBJ_CLOSURE, callback)) {
    function = AsClosure(callback)->function;
  } else if (IsObjKind(OBJ_BOUND_METHOD, callback) && AsBoundMethod(callback)->method != nullptr &&
             AsBoundMethod(callback)->method->obj.kind == OBJ_CLOSURE) {  // abstract-object entries may be other kinds
    function = AsBoundMethod(callback)->method->function;
  } else {
    return false;
  }
  // A wrong argument count returns false before anything is pushed, so no exception reaches the
  // script.
  if (argCount != function->arity) return false;
  // Space is needed for the callee, the arguments and the reserve.
  if (!StackHasRoom(argCount + 1 + kStackReserve)) return false;

  bool marked = false;
  // Records the callback's frame index only while dispatching and when none is recorded yet.
  // marked makes sure only this call undoes it.
  if (vm.dispatchState == DISPATCH_DISPATCHING && vm.callbackFrame < 0) {
    vm.callbackFrame = vm.frameCount;  // the index the callback's frame gets
    marked = true;
  }
  Value* savedTop = vm.stackTop;
  const int callerIndex = vm.frameCount - 1;
  // Saved because a failing CallValue raises, which redirects the caller's ip to THROW; restoring
  // it cancels that.
  uint8_t* savedIp = callerIndex >= 0 ? vm.frames[callerIndex].ip : nullptr;
  Push(callback);
  for (int i = 0; i < argCount; i++) Push(args[i]);
  // On success the callee occupies the slots starting at savedTop.
  if (CallValue(argCount, callback)) return true;
  // Nothing was started: the interrupted code goes on where it was.
  vm.stackTop = savedTop;
  if (callerIndex >= 0) vm.frames[callerIndex].ip = savedIp;
  if (marked) vm.callbackFrame = -1;
  return false;
}
