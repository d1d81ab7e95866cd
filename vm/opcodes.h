// The instruction set, as data. Interpreter, verifier, disassembler and code
// generator all read this one list.
//
// Operand layouts: u16 operands are big-endian. A slot is a u16 whose high byte
// is ignored. Jump distances count from the first byte after the operand.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Tells a decoder how many bytes follow the opcode and how to read them; OperandBytes maps each
// layout to its fixed size, and only CLOSURE has a tail whose length depends on the function's
// upvalue count.
enum OperandLayout : uint8_t {
  OPERANDS_NONE,     // -
  OPERANDS_U8,       // u8
  OPERANDS_U16,      // u16 count
  OPERANDS_K,        // u16 constant index
  OPERANDS_K8,       // u8 constant index
  OPERANDS_SLOT,     // u16, low byte is the slot
  OPERANDS_JUMP,     // u16 forward distance
  OPERANDS_LOOP,     // u16 backward distance
  OPERANDS_K_U8,     // u16 constant index, u8 count
  // Example: a closure over two upvalues takes 2 + 2 x 2 = 6 operand bytes after the opcode.
  OPERANDS_CLOSURE,  // u16 function constant, then (is-local u8, index u8) per upvalue
};

// Stack effect: values popped and pushed; kVariable where an operand decides.
constexpr int8_t kVariable = -1;

// X(name, number, operands, pops, pushes)
#define ZORV_OPCODES(X)                                  \
  X(HALT, 0, OPERANDS_NONE, 0, 0)                        \
  X(JUMP, 1, OPERANDS_JUMP, 0, 0)                        \
  X(JUMP_IF_FALSE, 2, OPERANDS_JUMP, 1, 1)               \
  X(JUMP_IF_TRUE, 3, OPERANDS_JUMP, 1, 1)                \
  X(JUMP_CMP, 4, OPERANDS_JUMP, kVariable, kVariable)    \
  X(LOOP, 5, OPERANDS_LOOP, 0, 0)                        \
  X(RETURN, 6, OPERANDS_NONE, kVariable, 1)              \
  X(CONSTANT, 7, OPERANDS_K, 0, 1)                       \
  X(NIL, 8, OPERANDS_NONE, 0, 1)                         \
  X(TRUE, 9, OPERANDS_NONE, 0, 1)                        \
  X(FALSE, 10, OPERANDS_NONE, 0, 1)                      \
  X(DEFGLOBAL, 11, OPERANDS_K, 1, 0)                     \
  X(SETGLOBAL, 12, OPERANDS_K, 1, 1)                     \
  X(GETGLOBAL, 13, OPERANDS_K, 0, 1)                     \
  X(GETLOCAL, 14, OPERANDS_SLOT, 0, 1)                   \
  X(SETLOCAL, 15, OPERANDS_SLOT, 1, 1)                   \
  X(GET_UPVALUE, 16, OPERANDS_U8, 0, 1)                  \
  X(SET_UPVALUE, 17, OPERANDS_U8, 1, 1)                  \
  X(BUILD_LIST, 18, OPERANDS_U16, kVariable, 1)          \
  X(BUILD_MAP, 19, OPERANDS_U16, kVariable, 1)           \
  X(BUILD_ARRAY, 20, OPERANDS_U8, kVariable, 1)          \
  X(STORE_INDEX, 21, OPERANDS_NONE, 3, 1)                \
  X(LOAD_INDEX, 22, OPERANDS_NONE, 2, kVariable)         \
  X(LOAD_INDEX_END, 23, OPERANDS_U8, kVariable, 1)       \
  X(STRUCT, 24, OPERANDS_K_U8, kVariable, 1)             \
  X(POP, 28, OPERANDS_NONE, 1, 0)                        \
  X(SWAP, 29, OPERANDS_NONE, 2, 2)                       \
  X(DUPTOP, 30, OPERANDS_NONE, 1, 2)                     \
  X(SET_IN_ARRAY, 31, OPERANDS_NONE, 3, 1)               \
  X(SET_PROPERTY, 32, OPERANDS_K, 2, 1)                  \
  X(GET_PROPERTY, 33, OPERANDS_K, 1, 1)                  \
  X(SET_PROPERTY_PRIVATE, 34, OPERANDS_K, 2, 1)          \
  X(GET_PROPERTY_PRIVATE, 35, OPERANDS_K, 1, 1)          \
  X(GET_SUPER, 36, OPERANDS_K, 2, 1)                     \
  X(CLASS, 37, OPERANDS_K, 0, 1)                         \
  X(INHERIT, 38, OPERANDS_NONE, 2, 1)                    \
  X(METHOD, 39, OPERANDS_K, 2, 1)                        \
  X(CLOSURE, 40, OPERANDS_CLOSURE, 0, 1)                 \
  X(SUPER_INVOKE, 41, OPERANDS_K_U8, kVariable, 1)       \
  X(INVOKE, 42, OPERANDS_K_U8, kVariable, 1)             \
  X(DELOBJ, 43, OPERANDS_NONE, 1, 1)                     \
  X(INVOKE_INSIDE, 44, OPERANDS_K_U8, kVariable, 1)      \
  X(CLOSE_UPVALUE, 45, OPERANDS_NONE, 1, 0)              \
  X(EQU, 46, OPERANDS_NONE, 2, 1)                        \
  X(GRT, 47, OPERANDS_NONE, 2, 1)                        \
  X(GEQ, 48, OPERANDS_NONE, 2, 1)                        \
  X(LES, 49, OPERANDS_NONE, 2, 1)                        \
  X(LEQ, 50, OPERANDS_NONE, 2, 1)                        \
  X(NEQ, 51, OPERANDS_NONE, 2, 1)                        \
  X(ADD, 52, OPERANDS_NONE, 2, 1)                        \
  X(SUB, 53, OPERANDS_NONE, 2, 1)                        \
  X(MULT, 54, OPERANDS_NONE, 2, 1)                       \
  X(DIV, 55, OPERANDS_NONE, 2, 1)                        \
  X(IDIV, 56, OPERANDS_NONE, 2, 1)                       \
  X(INC, 57, OPERANDS_NONE, 1, 1)                        \
  X(DEC, 58, OPERANDS_NONE, 1, 1)                        \
  X(MOD, 59, OPERANDS_NONE, 2, 1)                        \
  X(NOT, 60, OPERANDS_NONE, 1, 1)                        \
  X(ANDB, 61, OPERANDS_NONE, 2, 1)                       \
  X(ORB, 62, OPERANDS_NONE, 2, 1)                        \
  X(XOR, 63, OPERANDS_NONE, 2, 1)                        \
  X(NOTB, 64, OPERANDS_NONE, 1, 1)                       \
  X(SHL, 65, OPERANDS_NONE, 2, 1)                        \
  X(SHR, 66, OPERANDS_NONE, 2, 1)                        \
  X(CALL, 67, OPERANDS_U8, kVariable, 1)                 \
  X(VAL_ITEM_COUNT, 68, OPERANDS_NONE, 1, 1)             \
  X(SWCASE, 69, OPERANDS_U8, kVariable, 2)               \
  X(PRINT, 70, OPERANDS_NONE, 1, 0)                      \
  X(PRINTLN, 71, OPERANDS_NONE, 0, 0)                    \
  X(TYPE, 72, OPERANDS_NONE, 1, 1)                       \
  X(ENUM, 73, OPERANDS_K, 0, 1)                          \
  X(ENUMSETVALUE, 74, OPERANDS_K, 2, 1)                  \
  X(USEMODULE, 75, OPERANDS_U8, 0, 0)                    \
  X(GETMODULE, 76, OPERANDS_U8, 0, 1)                    \
  X(SETMODULE, 77, OPERANDS_U8, 0, 1)                    \
  X(GETMODULPROP, 78, OPERANDS_K, 1, 1)                  \
  X(EXIT, 80, OPERANDS_NONE, 0, 0)                       \
  X(SETUP_CATCH, 81, OPERANDS_JUMP, 0, 0)                \
  X(POP_CATCH, 82, OPERANDS_NONE, 0, 0)                  \
  X(THROW, 83, OPERANDS_NONE, 1, 0)                      \
  X(NEGATE, 84, OPERANDS_NONE, 1, 1)                     \
  X(BUILD_ITER, 85, OPERANDS_NONE, 1, 1)                 \
  X(ITER_CHECK, 86, OPERANDS_NONE, 1, 2)                 \
  X(ITER_INC, 87, OPERANDS_NONE, 1, 2)                   \
  X(ITER_GET, 88, OPERANDS_NONE, 1, 1)                   \
  X(GETLOCAL8, 89, OPERANDS_U8, 0, 1)                    \
  X(SETLOCAL8, 90, OPERANDS_U8, 1, 1)                    \
  X(JUMP_IF_FALSE_POP, 91, OPERANDS_JUMP, 1, 0)          \
  X(JUMP_IF_TRUE_POP, 92, OPERANDS_JUMP, 1, 0)           \
  X(CONSTANT8, 93, OPERANDS_K8, 0, 1)

// Each enumerator takes its number from the same list as kOpCodeInfo, so OP_x always indexes the
// row describing x; numbers left out of the list have no enumerator.
enum OpCode : uint8_t {
#define ZORV_OPCODE_ENUM(name, number, operands, pops, pushes) OP_##name = number,
  ZORV_OPCODES(ZORV_OPCODE_ENUM)
#undef ZORV_OPCODE_ENUM
};

// One past the highest number; 25, 26, 27 and 79 are unassigned.
constexpr int kOpCodeLimit = [] {
  // Starts at 0 and grows to one past each listed number, so the list need not be in numeric
  // order.
  int limit = 0;
// Example: after CONSTANT8, number 93, limit becomes 94; a later entry with a smaller number
// leaves it unchanged.
#define ZORV_OPCODE_LIMIT(name, number, operands, pops, pushes) limit = number >= limit ? number + 1 : limit;
  ZORV_OPCODES(ZORV_OPCODE_LIMIT)
#undef ZORV_OPCODE_LIMIT
  return limit;
}();
// Ties the list to the stored program format: adding an instruction above 93, or removing the one
// at 93, changes the limit and stops the build here.
static_assert(kOpCodeLimit == 94, "program files number the instructions 0 to 93");

// One row of kOpCodeInfo; rows for unassigned numbers are value-initialized, so they read as a
// null name, OPERANDS_NONE, and zero pops and pushes.
struct OpCodeInfo {
  const char* name;  // null for an unassigned number
  OperandLayout operands;
  // Stack values consumed, or kVariable when an operand such as a count or arity fixes it.
  int8_t pops;
  // Values left on the stack, or kVariable when the listed layout alone does not fix it.
  int8_t pushes;
};

// Indexed by opcode number.
extern const std::array<OpCodeInfo, kOpCodeLimit> kOpCodeInfo;

// Tests the range before indexing, so any byte taken from code, including the gaps 25 to 27 and 79
// and anything from 94 up, can be checked without reading past the table.
inline bool IsAssignedOpCode(int op) { return op >= 0 && op < kOpCodeLimit && kOpCodeInfo[op].name != nullptr; }

// A u16 operand (big-endian in the code) in one load.
inline uint16_t OperandU16(const uint8_t* at) {
  uint16_t value;
  // Copied through memcpy because an operand may start at any byte offset, where a direct uint16_t
  // read could be misaligned.
  std::memcpy(&value, at, sizeof value);
  // The code stores the high byte first, so little-endian hosts swap the loaded bytes. Example:
  // bytes 0x01 0x02 give 0x0102 = 258.
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap16(value);
  return value;
}

// Bytes taken by the operands of a layout; CLOSURE adds 2 per upvalue to this.
inline int OperandBytes(OperandLayout layout) {
  // Example: INVOKE, layout K_U8, takes 3 operand bytes, so the next instruction starts 4 bytes
  // after its opcode.
  switch (layout) {
    case OPERANDS_NONE: return 0;
    // Both one-byte layouts; a K8 index reaches only constants 0 to 255.
    case OPERANDS_U8: case OPERANDS_K8: return 1;
    case OPERANDS_U16: case OPERANDS_K: case OPERANDS_SLOT: case OPERANDS_JUMP: case OPERANDS_LOOP:
    case OPERANDS_CLOSURE: return 2;
    case OPERANDS_K_U8: return 3;
  }
  // Reached only when layout holds a value naming no enumerator; such a layout is then taken as
  // having no operands.
  return 0;
}
