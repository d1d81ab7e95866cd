// Operators: per type pair rules, value equality, truthiness, concatenation and
// operator methods of classes.
#pragma once

#include <cstdint>

#include "vm/numbers.h"
#include "vm/opcodes.h"
#include "vm/vm.h"

enum OperatorIndex : int {
  OPERATOR_EQU = 0,
  OPERATOR_GRT = 1,
  OPERATOR_LES = 2,
  OPERATOR_LEQ = 3,
  OPERATOR_NEQ = 4,
  OPERATOR_GEQ = 5,
  OPERATOR_ADD = 6,
  OPERATOR_SUB = 7,
  OPERATOR_MUL = 8,
  OPERATOR_DIV = 9,
  OPERATOR_NOT = 10,
  OPERATOR_ORB = 11,
  OPERATOR_ANDB = 12,
  OPERATOR_NEGATION = 13,
  OPERATOR_MOD = 14,
};

// "@opEQU" ... "@opMOD", interned on first use.
ObjString* OperatorName(int index);
// Index of an operator method name, or -1.
int OperatorIndexOf(const char* name);

bool ValuesEqual(Value a, Value b);
bool IsFalsey(Value value);
// Replaces the two strings on top of the stack by their concatenation.
void ConcatenateStrings();

// Pushes receiver, left and right and calls the receiver's operator method i
// when its class defines one; false (nothing pushed) otherwise.
bool CallBinaryOperator(int index, Value receiver, Value left, Value right);
bool CallNotOperator(Value value);
bool CallNegationOperator(Value value);

// The general paths of the operator instructions, for the operands on top of
// the stack (the interpreter handles two integers itself). False when an error
// was raised.
bool BinaryOperation(OpCode op);
bool UnaryOperation(OpCode op);

// 32-bit wrapping integer helpers, shared with the built-ins; inline for the
// interpreter's fast paths.
inline int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t WrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t WrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t WrapNegate(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
// Remainder of truncating division; the sign follows a. b != 0; INT_MIN % -1
// (a hardware trap) is 0.
inline int32_t IntRemainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
