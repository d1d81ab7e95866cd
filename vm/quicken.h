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

// X(name, number, first instruction, length of the run in bytes)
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
// ADD_LL_op, SUB_LK_op...: GETLOCAL8 y, an LL_op or LK_op run, then ADD or SUB
// stored to a local (SETLOCAL8 x, POP): x = y + a op b.
// STACK_ADD_LL_op...: an LL_op or LK_op run, then ADD or SUB with the value
// under it: top + a op b.
// L_ITER_GET: GETLOCAL8 iterator, ITER_GET (a foreach variable); L_ITER_PROPERTY:
// then GET_PROPERTY k.
// LOOP_STEP: a LOOP back to an INC_LOCAL_LOOP or DEC_LOCAL_LOOP run.
#define ZORV_QUICK_OPCODES(X)                       \
  X(SETLOCAL8_POP, 128, OP_SETLOCAL8, 3)            \
  X(SET_PROPERTY_POP, 129, OP_SET_PROPERTY, 4)      \
  X(INC_LOCAL, 130, OP_GETLOCAL8, 8)                \
  X(DEC_LOCAL, 131, OP_GETLOCAL8, 8)                \
  X(LOCAL_PROPERTY, 132, OP_GETLOCAL8, 5)           \
  X(LL_INDEX, 133, OP_GETLOCAL8, 5)                 \
  X(EQU_JUMP, 134, OP_EQU, 4)                       \
  X(NEQ_JUMP, 135, OP_NEQ, 4)                       \
  X(GRT_JUMP, 136, OP_GRT, 4)                       \
  X(GEQ_JUMP, 137, OP_GEQ, 4)                       \
  X(LES_JUMP, 138, OP_LES, 4)                       \
  X(LEQ_JUMP, 139, OP_LEQ, 4)                       \
  X(LL_ADD, 140, OP_GETLOCAL8, 5)                   \
  X(LL_SUB, 141, OP_GETLOCAL8, 5)                   \
  X(LL_MULT, 142, OP_GETLOCAL8, 5)                  \
  X(LL_DIV, 143, OP_GETLOCAL8, 5)                   \
  X(LL_MOD, 144, OP_GETLOCAL8, 5)                   \
  X(LK_ADD, 145, OP_GETLOCAL8, 5)                   \
  X(LK_SUB, 146, OP_GETLOCAL8, 5)                   \
  X(LK_MULT, 147, OP_GETLOCAL8, 5)                  \
  X(LK_DIV, 148, OP_GETLOCAL8, 5)                   \
  X(LK_MOD, 149, OP_GETLOCAL8, 5)                   \
  X(LL_EQU_JUMP, 150, OP_GETLOCAL8, 8)              \
  X(LL_NEQ_JUMP, 151, OP_GETLOCAL8, 8)              \
  X(LL_GRT_JUMP, 152, OP_GETLOCAL8, 8)              \
  X(LL_GEQ_JUMP, 153, OP_GETLOCAL8, 8)              \
  X(LL_LES_JUMP, 154, OP_GETLOCAL8, 8)              \
  X(LL_LEQ_JUMP, 155, OP_GETLOCAL8, 8)              \
  X(LK_EQU_JUMP, 156, OP_GETLOCAL8, 8)              \
  X(LK_NEQ_JUMP, 157, OP_GETLOCAL8, 8)              \
  X(LK_GRT_JUMP, 158, OP_GETLOCAL8, 8)              \
  X(LK_GEQ_JUMP, 159, OP_GETLOCAL8, 8)              \
  X(LK_LES_JUMP, 160, OP_GETLOCAL8, 8)              \
  X(LK_LEQ_JUMP, 161, OP_GETLOCAL8, 8)              \
  X(ADD_STORE, 162, OP_ADD, 4)                      \
  X(SUB_STORE, 163, OP_SUB, 4)                      \
  X(MULT_STORE, 164, OP_MULT, 4)                    \
  X(DIV_STORE, 165, OP_DIV, 4)                      \
  X(INC_LOCAL_LOOP, 166, OP_GETLOCAL8, 11)          \
  X(DEC_LOCAL_LOOP, 167, OP_GETLOCAL8, 11)          \
  X(LL_INDEX_END, 168, OP_GETLOCAL8, 7)             \
  X(L_INDEX, 169, OP_GETLOCAL8, 3)                  \
  X(L_INDEX_END, 170, OP_GETLOCAL8, 5)           \
  X(LOOP_STEP, 171, OP_LOOP, 3)                     \
  X(LP_ADD, 172, OP_GETLOCAL8, 6)                   \
  X(LP_SUB, 173, OP_GETLOCAL8, 6)                   \
  X(LP_MULT, 174, OP_GETLOCAL8, 6)                  \
  X(LP_DIV, 175, OP_GETLOCAL8, 6)                   \
  X(L_LOCAL_PROPERTY, 176, OP_GETLOCAL8, 7)         \
  X(LL_PUSH, 177, OP_GETLOCAL8, 4)                     \
  X(LK_INDEX, 178, OP_GETLOCAL8, 5)                 \
  X(LK_INDEX_END, 179, OP_GETLOCAL8, 7)             \
  X(POP_RUN, 180, OP_POP, 2)                        \
  X(RETURN_NIL, 181, OP_NIL, 2)                     \
  X(K_ADD, 182, OP_CONSTANT8, 3)                    \
  X(K_SUB, 183, OP_CONSTANT8, 3)                    \
  X(K_MULT, 184, OP_CONSTANT8, 3)                   \
  X(K_DIV, 185, OP_CONSTANT8, 3)                    \
  X(K_MOD, 186, OP_CONSTANT8, 3)                    \
  X(RETURN_LOCAL, 187, OP_GETLOCAL8, 3) \
  X(ADD_LL_ADD, 188, OP_GETLOCAL8, 11) \
  X(ADD_LL_SUB, 189, OP_GETLOCAL8, 11) \
  X(ADD_LL_MULT, 190, OP_GETLOCAL8, 11) \
  X(ADD_LL_DIV, 191, OP_GETLOCAL8, 11) \
  X(ADD_LL_MOD, 192, OP_GETLOCAL8, 11) \
  X(ADD_LK_ADD, 193, OP_GETLOCAL8, 11) \
  X(ADD_LK_SUB, 194, OP_GETLOCAL8, 11) \
  X(ADD_LK_MULT, 195, OP_GETLOCAL8, 11) \
  X(ADD_LK_DIV, 196, OP_GETLOCAL8, 11) \
  X(ADD_LK_MOD, 197, OP_GETLOCAL8, 11) \
  X(SUB_LL_ADD, 198, OP_GETLOCAL8, 11) \
  X(SUB_LL_SUB, 199, OP_GETLOCAL8, 11) \
  X(SUB_LL_MULT, 200, OP_GETLOCAL8, 11) \
  X(SUB_LL_DIV, 201, OP_GETLOCAL8, 11) \
  X(SUB_LL_MOD, 202, OP_GETLOCAL8, 11) \
  X(SUB_LK_ADD, 203, OP_GETLOCAL8, 11) \
  X(SUB_LK_SUB, 204, OP_GETLOCAL8, 11) \
  X(SUB_LK_MULT, 205, OP_GETLOCAL8, 11) \
  X(SUB_LK_DIV, 206, OP_GETLOCAL8, 11) \
  X(SUB_LK_MOD, 207, OP_GETLOCAL8, 11) \
  X(STACK_ADD_LL_ADD, 208, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LL_SUB, 209, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LL_MULT, 210, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LL_DIV, 211, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LL_MOD, 212, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LK_ADD, 213, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LK_SUB, 214, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LK_MULT, 215, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LK_DIV, 216, OP_GETLOCAL8, 6) \
  X(STACK_ADD_LK_MOD, 217, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LL_ADD, 218, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LL_SUB, 219, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LL_MULT, 220, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LL_DIV, 221, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LL_MOD, 222, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LK_ADD, 223, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LK_SUB, 224, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LK_MULT, 225, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LK_DIV, 226, OP_GETLOCAL8, 6) \
  X(STACK_SUB_LK_MOD, 227, OP_GETLOCAL8, 6) \
  X(L_ITER_GET, 228, OP_GETLOCAL8, 3) \
  X(L_ITER_PROPERTY, 229, OP_GETLOCAL8, 6)

enum QuickOpCode : uint8_t {
#define ZORV_QUICK_ENUM(name, number, first, length) OP_##name = number,
  ZORV_QUICK_OPCODES(ZORV_QUICK_ENUM)
#undef ZORV_QUICK_ENUM
};

struct QuickOpInfo {
  OpCode first;  // the instruction the run starts with
  int length;    // bytes the run takes
};

// For a superinstruction its run; for any other opcode, {op, 0}.
constexpr QuickOpInfo QuickInfo(uint8_t op) {
  switch (op) {
#define ZORV_QUICK_INFO(name, number, first, length) \
  case number:                                       \
    return {first, length};
    ZORV_QUICK_OPCODES(ZORV_QUICK_INFO)
#undef ZORV_QUICK_INFO
    default:
      return {(OpCode)op, 0};
  }
}
constexpr OpCode OriginalOpCode(uint8_t op) { return QuickInfo(op).first; }
constexpr int QuickRunLength(uint8_t op) { return QuickInfo(op).length; }

// Rewrites the function's code with superinstructions. The code must have
// passed the verifier. A debugger that stops at each instruction needs the
// code as it was: do not quicken then.
void QuickenFunction(ObjFunction* function);
