// A small assembler for tests: writes opcodes and operands into an ObjFunction
// and runs a top-level function the way the VM entry does.
//
//   Assembler main("<main>");
//   main.Int(1).Int(2).Op(OP_ADD).Global(OP_DEFGLOBAL, "r").Op(OP_NIL).Op(OP_RETURN);
//   RunMain(main.function());
//
// Build functions while collection is off (InitVM leaves it off); the first run
// makes everything built so far permanent.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "vm/calls.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/object.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/vm.h"

class Assembler {
 public:
  explicit Assembler(const char* name, int arity = 0, int kind = 0) {
    function_ = NewFunction();
    function_->name = name != nullptr ? CopyCString(name) : nullptr;
    function_->arity = arity;
    function_->kind = kind;
  }

  ObjFunction* function() const { return function_; }
  Value value() const { return ObjValue(function_); }
  int Here() const { return function_->chunk.count; }

  // Source line of the bytes written from now on.
  Assembler& Line(int line) {
    line_ = line;
    return *this;
  }
  Assembler& Byte(uint8_t byte) {
    WriteChunk(&function_->chunk, byte, line_);
    return *this;
  }
  Assembler& Short(uint16_t value) { return Byte((uint8_t)(value >> 8)).Byte((uint8_t)(value & 0xFF)); }
  Assembler& Op(OpCode op) { return Byte((uint8_t)op); }
  Assembler& Op(OpCode op, uint8_t operand) { return Op(op).Byte(operand); }

  uint16_t Constant(Value value) { return (uint16_t)AddConstant(&function_->chunk, value); }
  uint16_t Name(const char* text) { return Constant(ObjValue(CopyCString(text))); }

  Assembler& Push(Value value) { return Op(OP_CONSTANT).Short(Constant(value)); }
  Assembler& Int(int32_t i) { return Push(IntValue(i)); }
  Assembler& Num(double d) { return Push(DoubleValue(d)); }
  Assembler& Str(const char* text) { return Push(ObjValue(CopyCString(text))); }

  // An instruction whose operand is a name constant (globals, properties, classes...).
  Assembler& Named(OpCode op, const char* name) { return Op(op).Short(Name(name)); }
  Assembler& Global(OpCode op, const char* name) { return Named(op, name); }
  // INVOKE, SUPER_INVOKE, INVOKE_INSIDE, STRUCT: name constant, then a count.
  Assembler& Named(OpCode op, const char* name, uint8_t count) { return Named(op, name).Byte(count); }
  Assembler& GetLocal(uint8_t slot) { return Op(OP_GETLOCAL8, slot); }
  Assembler& SetLocal(uint8_t slot) { return Op(OP_SETLOCAL8, slot); }
  // `x++` as a statement, as the compiler writes it (a for loop's step).
  Assembler& IncrementLocal(uint8_t slot) {
    return GetLocal(slot).Op(OP_DUPTOP).Op(OP_INC).SetLocal(slot).Op(OP_POP).Op(OP_POP);
  }
  Assembler& Call(uint8_t argCount) { return Op(OP_CALL, argCount); }

  // CLOSURE of `function` with (is-local, index) per upvalue.
  Assembler& Closure(ObjFunction* function, std::initializer_list<std::pair<bool, uint8_t>> upvalues = {}) {
    function->upvalueCount = (int32_t)upvalues.size();
    function->enclosing = function_;
    Op(OP_CLOSURE).Short(Constant(ObjValue(function)));
    for (const auto& [isLocal, index] : upvalues) Byte(isLocal ? 1 : 0).Byte(index);
    return *this;
  }

  // Forward jumps: emit with a placeholder, then patch to the current position.
  int Jump(OpCode op) {
    Op(op).Short(0xFFFF);
    return Here() - 2;
  }
  void Patch(int operand) {
    int distance = Here() - (operand + 2);
    function_->chunk.code[operand] = (uint8_t)(distance >> 8);
    function_->chunk.code[operand + 1] = (uint8_t)(distance & 0xFF);
  }
  // Backward jump to `target` (a Here() taken earlier).
  Assembler& Loop(int target) {
    Op(OP_LOOP);
    int distance = Here() + 2 - target;
    return Short((uint16_t)distance);
  }
  Assembler& Return() { return Op(OP_RETURN); }
  Assembler& ReturnNil() { return Op(OP_NIL).Op(OP_RETURN); }

 private:
  ObjFunction* function_;
  int line_ = 1;
};

// Starts `main` as the VM entry does (closure in slot 0 of the first frame) and
// runs it. Collection is off again afterwards, so results can be inspected.
inline int32_t RunMain(ObjFunction* main) {
  Push(ObjValue(main));
  ObjClosure* closure = NewClosure(main);
  vm.stackTop[-1] = ObjValue(closure);
  if (!CallClosure(closure, 0)) return 2;
  int32_t result = RunInterpreter();
  vm.gcEnabled = 0;
  return result;
}

// A global's value, or the empty-slot marker when it is not defined.
inline Value GlobalValue(const char* name) {
  ObjString* key = CopyCString(name);
  Value value;
  return TableGet(&vm.globals, ObjValue(key), &value) ? value : EMPTY_VAL;
}
