/*
 * Fills kOpCodeInfo at compile time from ZORV_OPCODES, one row per listed number; unlisted rows
 * stay zeroed with null names.
 */
#include "opcodes.h"

static constexpr std::array<OpCodeInfo, kOpCodeLimit> BuildOpCodeInfo() {
  std::array<OpCodeInfo, kOpCodeLimit> table{};
#define ZORV_OPCODE_INFO(name, number, operands, pops, pushes) table[number] = {#name, operands, pops, pushes};
  ZORV_OPCODES(ZORV_OPCODE_INFO)
#undef ZORV_OPCODE_INFO
  return table;
}

constexpr std::array<OpCodeInfo, kOpCodeLimit> kOpCodeInfo = BuildOpCodeInfo();
