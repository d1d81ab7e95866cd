// Superinstructions: runs of instructions that often go together, taken by
// the interpreter as one.
//
// Quickening replaces only the opcode byte of a run's first instruction. Its
// operands and the instructions after it stay as they were, so a jump into the
// middle of a run, and a superinstruction that cannot take its fast path and
// executes just the first instruction, both run the original code. Offsets,
// and with them line numbers and traces, do not change.
#pragma once

#include <cstdint>

#include "vm/object.h"
#include "vm/opcodes.h"

// X(name, first instruction, length of the run in bytes); the numbers follow
// from the order, from kFirstQuickOpCode on. They exist only in loaded code
// (program files never hold them), so the order is free to change.
// LL_: GETLOCAL8 a, GETLOCAL8 b, op     LK_: GETLOCAL8 a, CONSTANT8 k, op
// _JUMP: the comparison is followed by JUMP_IF_FALSE_POP.
// _STORE: the result goes to a local (SETLOCAL8, POP).
// _LOOP: `x++` or `x--` followed by LOOP (the end of a for loop's step).
// _INDEX: LOAD_INDEX of a local index; L_INDEX: on a container already pushed.
// _END: followed by LOAD_INDEX_END.
// LP_: GETLOCAL8 a, GET_PROPERTY k, op (the left operand is on the stack).
// L_LOCAL_PROPERTY: GETLOCAL8 a, then LOCAL_PROPERTY's run; LL_PUSH: two GETLOCAL8.
// POP_RUN: two POPs or more (the run is as long as the POPs that follow).
// RETURN_NIL: NIL, RETURN; RETURN_LOCAL: GETLOCAL8 a, RETURN. K_: CONSTANT8 k, op (the left operand is on the stack).
// STACK_ADD_LL_op, STACK_SUB_LK_op...: an LL_op or LK_op run (op MULT or
// MOD), then ADD or SUB with the value under it: top + a op b.
// L_ITER_GET: GETLOCAL8 iterator, ITER_GET (a foreach variable); L_ITER_PROPERTY:
// then GET_PROPERTY k.
// LOOP_STEP: a LOOP back to an INC_LOCAL_LOOP or DEC_LOCAL_LOOP run.
// LOOP_LL_LES: a LOOP_STEP of `for (...; i < n; i++)`: INC_LOCAL_LOOP of i
// between its condition (LL_LES_JUMP on i, then a JUMP) and the loop's body.
// LOOP_LG_LES: the same with the bound a global (LG_LES_JUMP on i).
// G_PUSH: GETGLOBAL k alone. SETGLOBAL_POP: SETGLOBAL k, POP. LG_: GETLOCAL8 a, GETGLOBAL k, a comparison
// and JUMP_IF_FALSE_POP (`i < n` with n a global). GLOBAL_STEP: `g++` or
// `g--` as a statement (GETGLOBAL, DUPTOP, INC or DEC, SETGLOBAL, POP, POP;
// the GETGLOBAL and the SETGLOBAL name the same global).
// GL_INDEX, GL_INDEX_END: GETGLOBAL k, GETLOCAL8 a, LOAD_INDEX (LOAD_INDEX_END).
// GLL_INDEX_END: GETGLOBAL k, GETLOCAL8 i, LOAD_INDEX, GETLOCAL8 j, LOAD_INDEX,
// LOAD_INDEX_END (b[i][j] with b a global).
// L_CALL: GETLOCAL8 a, CALL n; LK_ADD_CALL, LK_SUB_CALL: an LK_ADD or LK_SUB
// run, then CALL n (`f(a)`, `f(n - 1)` as the last argument). L_INVOKE:
// GETLOCAL8 a, INVOKE k n (`a.m()`, or `o.m(a)` with a as the last argument).
// LLL_INDEX_END: GETLOCAL8 c, GETLOCAL8 i, LOAD_INDEX, GETLOCAL8 j, LOAD_INDEX,
// LOAD_INDEX_END (c[i][j]).
// MULT_ADD: MULT, ADD (s + a * b on the stack); MULT_ADD_STORE: then stored to
// a local (SETLOCAL8 x, POP).
// L_LL_INDEX_END: GETLOCAL8 x, then LL_INDEX_END's run (x, then a[i]).
// STORE_INDEX_LOCAL: STORE_INDEX, SETLOCAL8 c, POP (c[i] = v as a statement,
// c a local). STORE_INDEX_GLOBAL: STORE_INDEX, SETGLOBAL k, POP (c a global).
// L_: GETLOCAL8 a, op (the left operand is on the stack: `expression op a`).
#define ZORV_QUICK_OPCODES(X)                   \
  X(SETLOCAL8_POP, OP_SETLOCAL8, 3)       \
  X(SET_PROPERTY_POP, OP_SET_PROPERTY, 4) \
  X(INC_LOCAL, OP_GETLOCAL8, 8)           \
  X(DEC_LOCAL, OP_GETLOCAL8, 8)           \
  X(LOCAL_PROPERTY, OP_GETLOCAL8, 5)      \
  X(LL_INDEX, OP_GETLOCAL8, 5)            \
  X(EQU_JUMP, OP_EQU, 4)                  \
  X(NEQ_JUMP, OP_NEQ, 4)                  \
  X(GRT_JUMP, OP_GRT, 4)                  \
  X(GEQ_JUMP, OP_GEQ, 4)                  \
  X(LES_JUMP, OP_LES, 4)                  \
  X(LEQ_JUMP, OP_LEQ, 4)                  \
  X(LL_ADD, OP_GETLOCAL8, 5)              \
  X(LL_SUB, OP_GETLOCAL8, 5)              \
  X(LL_MULT, OP_GETLOCAL8, 5)             \
  X(LL_DIV, OP_GETLOCAL8, 5)              \
  X(LL_MOD, OP_GETLOCAL8, 5)              \
  X(LK_ADD, OP_GETLOCAL8, 5)              \
  X(LK_SUB, OP_GETLOCAL8, 5)              \
  X(LK_MULT, OP_GETLOCAL8, 5)             \
  X(LK_DIV, OP_GETLOCAL8, 5)              \
  X(LK_MOD, OP_GETLOCAL8, 5)              \
  X(LL_EQU_JUMP, OP_GETLOCAL8, 8)         \
  X(LL_NEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(LL_GRT_JUMP, OP_GETLOCAL8, 8)         \
  X(LL_GEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(LL_LES_JUMP, OP_GETLOCAL8, 8)         \
  X(LL_LEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_EQU_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_NEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_GRT_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_GEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_LES_JUMP, OP_GETLOCAL8, 8)         \
  X(LK_LEQ_JUMP, OP_GETLOCAL8, 8)         \
  X(ADD_STORE, OP_ADD, 4)                 \
  X(SUB_STORE, OP_SUB, 4)                 \
  X(INC_LOCAL_LOOP, OP_GETLOCAL8, 11)     \
  X(DEC_LOCAL_LOOP, OP_GETLOCAL8, 11)     \
  X(LL_INDEX_END, OP_GETLOCAL8, 7)        \
  X(L_INDEX, OP_GETLOCAL8, 3)             \
  X(L_INDEX_END, OP_GETLOCAL8, 5)         \
  X(LOOP_STEP, OP_LOOP, 3)                \
  X(LOOP_LL_LES, OP_LOOP, 3)              \
  X(LP_ADD, OP_GETLOCAL8, 6)              \
  X(LP_SUB, OP_GETLOCAL8, 6)              \
  X(LP_MULT, OP_GETLOCAL8, 6)             \
  X(LP_DIV, OP_GETLOCAL8, 6)              \
  X(L_LOCAL_PROPERTY, OP_GETLOCAL8, 7)    \
  X(LL_PUSH, OP_GETLOCAL8, 4)             \
  X(LK_INDEX, OP_GETLOCAL8, 5)            \
  X(LK_INDEX_END, OP_GETLOCAL8, 7)        \
  X(POP_RUN, OP_POP, 2)                   \
  X(RETURN_NIL, OP_NIL, 2)                \
  X(K_ADD, OP_CONSTANT8, 3)               \
  X(K_SUB, OP_CONSTANT8, 3)               \
  X(K_MULT, OP_CONSTANT8, 3)              \
  X(K_DIV, OP_CONSTANT8, 3)               \
  X(K_MOD, OP_CONSTANT8, 3)               \
  X(RETURN_LOCAL, OP_GETLOCAL8, 3)        \
  X(STACK_ADD_LL_MULT, OP_GETLOCAL8, 6)   \
  X(STACK_ADD_LL_MOD, OP_GETLOCAL8, 6)    \
  X(STACK_ADD_LK_MULT, OP_GETLOCAL8, 6)   \
  X(STACK_ADD_LK_MOD, OP_GETLOCAL8, 6)    \
  X(STACK_SUB_LL_MULT, OP_GETLOCAL8, 6)   \
  X(STACK_SUB_LL_MOD, OP_GETLOCAL8, 6)    \
  X(STACK_SUB_LK_MULT, OP_GETLOCAL8, 6)   \
  X(STACK_SUB_LK_MOD, OP_GETLOCAL8, 6)    \
  X(L_ITER_GET, OP_GETLOCAL8, 3)          \
  X(L_ITER_PROPERTY, OP_GETLOCAL8, 6)     \
  X(SETGLOBAL_POP, OP_SETGLOBAL, 4)       \
  X(LG_EQU_JUMP, OP_GETLOCAL8, 9)         \
  X(LG_NEQ_JUMP, OP_GETLOCAL8, 9)         \
  X(LG_GRT_JUMP, OP_GETLOCAL8, 9)         \
  X(LG_GEQ_JUMP, OP_GETLOCAL8, 9)         \
  X(LG_LES_JUMP, OP_GETLOCAL8, 9)         \
  X(LG_LEQ_JUMP, OP_GETLOCAL8, 9)         \
  X(L_CALL, OP_GETLOCAL8, 4)              \
  X(LK_ADD_CALL, OP_GETLOCAL8, 7)         \
  X(LK_SUB_CALL, OP_GETLOCAL8, 7)         \
  X(L_INVOKE, OP_GETLOCAL8, 6)            \
  X(GLOBAL_STEP, OP_GETGLOBAL, 10)        \
  X(GL_INDEX, OP_GETGLOBAL, 6)            \
  X(GL_INDEX_END, OP_GETGLOBAL, 8)         \
  X(MULT_ADD, OP_MULT, 2)                 \
  X(MULT_ADD_STORE, OP_MULT, 5)           \
  X(LLL_INDEX_END, OP_GETLOCAL8, 10)     \
  X(GLL_INDEX_END, OP_GETGLOBAL, 11)     \
  X(LOOP_LG_LES, OP_LOOP, 3)              \
  X(L_LL_INDEX_END, OP_GETLOCAL8, 9)       \
  X(STORE_INDEX_LOCAL, OP_STORE_INDEX, 4) \
  X(STORE_INDEX_GLOBAL, OP_STORE_INDEX, 5) \
  X(L_ADD, OP_GETLOCAL8, 3)               \
  X(L_SUB, OP_GETLOCAL8, 3)               \
  X(L_MULT, OP_GETLOCAL8, 3)              \
  X(L_DIV, OP_GETLOCAL8, 3)               \
  X(L_MOD, OP_GETLOCAL8, 3)               \
  X(G_PUSH, OP_GETGLOBAL, 3)

constexpr int kFirstQuickOpCode = 96;
static_assert(kFirstQuickOpCode >= kOpCodeLimit, "superinstructions take numbers no instruction has");

enum QuickOpCode : uint8_t {
  OP_QUICK_BEFORE_FIRST = kFirstQuickOpCode - 1,
#define ZORV_QUICK_ENUM(name, first, length) OP_##name,
  ZORV_QUICK_OPCODES(ZORV_QUICK_ENUM)
#undef ZORV_QUICK_ENUM
  OP_QUICK_LIMIT  // one past the last
};
static_assert(OP_QUICK_LIMIT <= 256, "superinstructions fit in an opcode byte");

struct QuickOpInfo {
  OpCode first;  // the instruction the run starts with
  int length;    // bytes the run takes
};

// For a superinstruction its run; for any other opcode, {op, 0}.
constexpr QuickOpInfo QuickInfo(uint8_t op) {
  switch (op) {
#define ZORV_QUICK_INFO(name, first, length) \
  case OP_##name:                             \
    return {first, length};
    ZORV_QUICK_OPCODES(ZORV_QUICK_INFO)
#undef ZORV_QUICK_INFO
    default:
      return {(OpCode)op, 0};
  }
}
constexpr OpCode OriginalOpCode(uint8_t op) { return QuickInfo(op).first; }
constexpr int QuickRunLength(uint8_t op) { return QuickInfo(op).length; }
// A LOOP_LL_LES's condition and the JUMP after it, right before the step.
constexpr int kCountingConditionLength = QuickRunLength(OP_LL_LES_JUMP) + 3;
// A LOOP_LG_LES's.
constexpr int kGlobalCountingConditionLength = QuickRunLength(OP_LG_LES_JUMP) + 3;

// Rewrites the function's code with superinstructions. The code must have
// passed the verifier. A debugger that stops at each instruction needs the
// code as it was: do not quicken then.
void QuickenFunction(ObjFunction* function);
