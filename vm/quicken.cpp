#include "vm/quicken.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "vm/program_verifier.h"

namespace {

// Match computes superinstructions as a group's first plus an index: each
// group must stay in the order of its index.
constexpr bool InOrder(std::initializer_list<int> group) {
  int expected = *group.begin();
  for (int op : group) {
    if (op != expected++) return false;
  }
  return true;
}
// ArithmeticIndex: ADD, SUB, MULT, DIV, MOD; ComparisonIndex: EQU, NEQ, GRT, GEQ, LES, LEQ.
static_assert(InOrder({OP_ADD_STORE, OP_SUB_STORE}));
static_assert(InOrder({OP_EQU_JUMP, OP_NEQ_JUMP, OP_GRT_JUMP, OP_GEQ_JUMP, OP_LES_JUMP, OP_LEQ_JUMP}));
static_assert(InOrder({OP_LL_EQU_JUMP, OP_LL_NEQ_JUMP, OP_LL_GRT_JUMP, OP_LL_GEQ_JUMP, OP_LL_LES_JUMP, OP_LL_LEQ_JUMP}));
static_assert(InOrder({OP_LK_EQU_JUMP, OP_LK_NEQ_JUMP, OP_LK_GRT_JUMP, OP_LK_GEQ_JUMP, OP_LK_LES_JUMP, OP_LK_LEQ_JUMP}));
static_assert(InOrder({OP_LG_EQU_JUMP, OP_LG_NEQ_JUMP, OP_LG_GRT_JUMP, OP_LG_GEQ_JUMP, OP_LG_LES_JUMP, OP_LG_LEQ_JUMP}));
static_assert(InOrder({OP_K_ADD, OP_K_SUB, OP_K_MULT, OP_K_DIV, OP_K_MOD}));
static_assert(InOrder({OP_L_ADD, OP_L_SUB, OP_L_MULT, OP_L_DIV, OP_L_MOD}));
static_assert(InOrder({OP_LL_ADD, OP_LL_SUB, OP_LL_MULT, OP_LL_DIV, OP_LL_MOD}));
static_assert(InOrder({OP_LK_ADD, OP_LK_SUB, OP_LK_MULT, OP_LK_DIV, OP_LK_MOD}));
static_assert(InOrder({OP_LP_ADD, OP_LP_SUB, OP_LP_MULT, OP_LP_DIV}));
// ADD_ and SUB_ (+4), each with LL_ then LK_ (+2), each with MULT then MOD (+1).
static_assert(InOrder({OP_STACK_ADD_LL_MULT, OP_STACK_ADD_LL_MOD, OP_STACK_ADD_LK_MULT, OP_STACK_ADD_LK_MOD,
                       OP_STACK_SUB_LL_MULT, OP_STACK_SUB_LL_MOD, OP_STACK_SUB_LK_MULT, OP_STACK_SUB_LK_MOD}));

int InstructionLength(const ObjFunction* function, const uint8_t* code, int pc) {
  const OperandLayout layout = kOpCodeInfo[code[pc]].operands;
  int length = 1 + OperandBytes(layout);
  if (layout == OPERANDS_CLOSURE) {
    const int index = OperandU16(code + pc + 1);
    length += 2 * AsFunction(function->chunk.constants[index])->upvalueCount;
  }
  return length;
}

// The superinstruction for the comparison `op` and its _JUMP form (base: EQU_JUMP, LL_EQU_JUMP...).
int ComparisonIndex(uint8_t op) {
  switch (op) {
    case OP_EQU: return 0;
    case OP_NEQ: return 1;
    case OP_GRT: return 2;
    case OP_GEQ: return 3;
    case OP_LES: return 4;
    case OP_LEQ: return 5;
    default: return -1;
  }
}

int ArithmeticIndex(uint8_t op) {
  switch (op) {
    case OP_ADD: return 0;
    case OP_SUB: return 1;
    case OP_MULT: return 2;
    case OP_DIV: return 3;
    case OP_MOD: return 4;
    default: return -1;
  }
}

// A combined run STACK_ADD_LL_MULT...: the outer ADD or SUB, a second local
// or a constant, the inner MULT or MOD.
int CombinedRun(int outer, bool local, int inner) {
  return OP_STACK_ADD_LL_MULT + (outer == OP_SUB ? 4 : 0) + (local ? 0 : 2) + (inner == OP_MOD ? 1 : 0);
}

// The superinstruction starting at instruction `at` of `starts` (the
// original instructions from there on), or -1.
int Match(const std::vector<int>& starts, size_t at, const uint8_t* code) {
  auto op = [&](size_t k) { return at + k < starts.size() ? code[starts[at + k]] : -1; };
  auto operand = [&](size_t k) { return code[starts[at + k] + 1]; };
  switch (op(0)) {
    case OP_SETLOCAL8:
      return op(1) == OP_POP ? OP_SETLOCAL8_POP : -1;
    case OP_SET_PROPERTY:
      return op(1) == OP_POP ? OP_SET_PROPERTY_POP : -1;
    case OP_SETGLOBAL:
      return op(1) == OP_POP ? OP_SETGLOBAL_POP : -1;
    case OP_STORE_INDEX:
      if (op(2) != OP_POP) return -1;
      if (op(1) == OP_SETLOCAL8) return OP_STORE_INDEX_LOCAL;
      return op(1) == OP_SETGLOBAL ? OP_STORE_INDEX_GLOBAL : -1;
    case OP_ADD: case OP_SUB:
      return op(1) == OP_SETLOCAL8 && op(2) == OP_POP ? OP_ADD_STORE + ArithmeticIndex(code[starts[at]]) : -1;
    case OP_EQU: case OP_NEQ: case OP_GRT: case OP_GEQ: case OP_LES: case OP_LEQ:
      return op(1) == OP_JUMP_IF_FALSE_POP ? OP_EQU_JUMP + ComparisonIndex(code[starts[at]]) : -1;
    case OP_MULT:
      if (op(1) != OP_ADD) return -1;
      return op(2) == OP_SETLOCAL8 && op(3) == OP_POP ? OP_MULT_ADD_STORE : OP_MULT_ADD;
    case OP_POP:
      return op(1) == OP_POP ? OP_POP_RUN : -1;
    case OP_NIL:
      return op(1) == OP_RETURN ? OP_RETURN_NIL : -1;
    case OP_CONSTANT8: {
      const int arithmetic = op(1) >= 0 ? ArithmeticIndex((uint8_t)op(1)) : -1;
      return arithmetic >= 0 ? OP_K_ADD + arithmetic : -1;
    }
    case OP_GETLOCAL8:
      break;
    default:
      return -1;
  }
  // `x++` and `x--` as statements.
  if (op(1) == OP_DUPTOP && (op(2) == OP_INC || op(2) == OP_DEC) && op(3) == OP_SETLOCAL8 &&
      operand(3) == operand(0) && op(4) == OP_POP && op(5) == OP_POP) {
    if (op(6) == OP_LOOP) return op(2) == OP_INC ? OP_INC_LOCAL_LOOP : OP_DEC_LOCAL_LOOP;
    return op(2) == OP_INC ? OP_INC_LOCAL : OP_DEC_LOCAL;
  }
  if (op(1) == OP_GETGLOBAL && op(2) >= 0 && ComparisonIndex((uint8_t)op(2)) >= 0 && op(3) == OP_JUMP_IF_FALSE_POP) {
    return OP_LG_EQU_JUMP + ComparisonIndex((uint8_t)op(2));
  }
  if (op(1) >= 0 && ArithmeticIndex((uint8_t)op(1)) >= 0) return OP_L_ADD + ArithmeticIndex((uint8_t)op(1));
  if (op(1) == OP_CALL) return OP_L_CALL;
  if (op(1) == OP_INVOKE) return OP_L_INVOKE;
  if (op(1) == OP_CONSTANT8 && (op(2) == OP_ADD || op(2) == OP_SUB) && op(3) == OP_CALL) {
    return op(2) == OP_ADD ? OP_LK_ADD_CALL : OP_LK_SUB_CALL;
  }
  if (op(1) == OP_ITER_GET) return op(2) == OP_GET_PROPERTY ? OP_L_ITER_PROPERTY : OP_L_ITER_GET;
  if (op(1) == OP_RETURN) return OP_RETURN_LOCAL;
  if (op(1) == OP_GET_PROPERTY) {
    const int arithmetic = op(2) >= 0 ? ArithmeticIndex((uint8_t)op(2)) : -1;
    return arithmetic >= 0 && arithmetic < 4 ? OP_LP_ADD + arithmetic : OP_LOCAL_PROPERTY;
  }
  if (op(1) == OP_LOAD_INDEX) return op(2) == OP_LOAD_INDEX_END ? OP_L_INDEX_END : OP_L_INDEX;
  if (op(1) == OP_GETLOCAL8 || op(1) == OP_CONSTANT8) {
    const bool local = op(1) == OP_GETLOCAL8;
    if (local && op(2) == OP_LOAD_INDEX && op(3) == OP_GETLOCAL8 && op(4) == OP_LOAD_INDEX &&
        op(5) == OP_LOAD_INDEX_END) {
      return OP_LLL_INDEX_END;
    }
    if (op(2) == OP_LOAD_INDEX) {
      const bool end = op(3) == OP_LOAD_INDEX_END;
      return local ? (end ? OP_LL_INDEX_END : OP_LL_INDEX) : (end ? OP_LK_INDEX_END : OP_LK_INDEX);
    }
    if (op(2) >= 0 && ArithmeticIndex((uint8_t)op(2)) >= 0) {
      if ((op(2) == OP_MULT || op(2) == OP_MOD) && (op(3) == OP_ADD || op(3) == OP_SUB)) {
        return CombinedRun(op(3), local, op(2));
      }
      return (local ? OP_LL_ADD : OP_LK_ADD) + ArithmeticIndex((uint8_t)op(2));
    }
    if (op(2) >= 0 && ComparisonIndex((uint8_t)op(2)) >= 0 && op(3) == OP_JUMP_IF_FALSE_POP) {
      return (local ? OP_LL_EQU_JUMP : OP_LK_EQU_JUMP) + ComparisonIndex((uint8_t)op(2));
    }
    if (local && op(2) == OP_GETLOCAL8 && op(3) == OP_LOAD_INDEX && op(4) == OP_LOAD_INDEX_END) {
      return OP_L_LL_INDEX_END;
    }
    if (local) return op(2) == OP_GET_PROPERTY ? OP_L_LOCAL_PROPERTY : OP_LL_PUSH;
  }
  return -1;
}

// The superinstruction starting at the GETGLOBAL `at`. A statement on
// one global names it twice, as equal constants (the same interned string).
int MatchGlobal(const ObjFunction* function, const std::vector<int>& starts, size_t at) {
  const uint8_t* code = function->chunk.code;
  auto op = [&](size_t k) { return at + k < starts.size() ? code[starts[at + k]] : -1; };
  auto name = [&](size_t k) {
    const int pc = starts[at + k];
    return function->chunk.constants[OperandU16(code + pc + 1)];
  };
  auto storedBack = [&](size_t k) { return op(k) == OP_SETGLOBAL && name(k) == name(0) && op(k + 1) == OP_POP; };
  const bool local = op(1) == OP_GETLOCAL8;
  if (op(1) == OP_DUPTOP && (op(2) == OP_INC || op(2) == OP_DEC) && storedBack(3) && op(5) == OP_POP) {
    return OP_GLOBAL_STEP;
  }
  if (local && op(2) == OP_LOAD_INDEX && op(3) == OP_GETLOCAL8 && op(4) == OP_LOAD_INDEX &&
      op(5) == OP_LOAD_INDEX_END) {
    return OP_GLL_INDEX_END;
  }
  if (local && op(2) == OP_LOAD_INDEX) return op(3) == OP_LOAD_INDEX_END ? OP_GL_INDEX_END : OP_GL_INDEX;
  return OP_G_PUSH;
}

// True when every local the run at `pc` names after its first instruction
// lies below the height at which the run starts.
bool LocalsBelowStart(const ObjFunction* function, const uint8_t* code, int pc, int length,
                      const std::vector<int>& heights) {
  const int start = heights[pc];
  if (start < 0) return false;
  const int end = pc + length;
  for (int at = pc + InstructionLength(function, code, pc); at < end; at += InstructionLength(function, code, at)) {
    if ((code[at] == OP_GETLOCAL8 || code[at] == OP_SETLOCAL8) && code[at + 1] >= start) return false;
  }
  return true;
}

// The step `i++` and the condition `i < n` a LOOP_STEP at `at` runs, laid
// out as a for loop lays them out: condition, JUMP over the step into the
// body, step, body. Where heights are proven, the three start at one height.
// LOOP_LL_LES or LOOP_LG_LES as n is a local or a global, else -1.
int CountingLoop(const std::vector<int>& starts, const std::vector<int>& chosen, size_t at, const uint8_t* code,
                 const std::vector<int>& heights) {
  auto chosenAt = [&](int pc) {
    const auto found = std::lower_bound(starts.begin(), starts.end(), pc);
    return found != starts.end() && *found == pc ? chosen[found - starts.begin()] : -1;
  };
  const int loop = starts[at];
  const int step = loop + 3 - OperandU16(code + loop + 1);
  if (chosenAt(step) != OP_INC_LOCAL_LOOP) return -1;
  const int stepEnd = step + QuickRunLength(OP_INC_LOCAL_LOOP);
  const int condition = stepEnd - OperandU16(code + stepEnd - 2);
  const int test = chosenAt(condition);
  int fused;
  if (test == OP_LL_LES_JUMP && condition + kCountingConditionLength == step) {
    fused = OP_LOOP_LL_LES;
  } else if (test == OP_LG_LES_JUMP && condition + kGlobalCountingConditionLength == step) {
    fused = OP_LOOP_LG_LES;
  } else {
    return -1;
  }
  const int jump = step - 3;
  if (code[jump] != OP_JUMP || jump + 3 + OperandU16(code + jump + 1) != stepEnd) return -1;
  if (code[condition + 1] != code[step + 1]) return -1;
  if (heights.empty()) return fused;
  return heights[loop] >= 0 && heights[loop] == heights[step] && heights[loop] == heights[condition] ? fused : -1;
}

}  // namespace

void QuickenFunction(ObjFunction* function) {
  Chunk& chunk = function->chunk;
  uint8_t* code = chunk.code;
  std::vector<int> starts;
  for (int pc = 0; pc < chunk.count; pc += InstructionLength(function, code, pc)) {
    if (OriginalOpCode(code[pc]) != code[pc]) return;  // quickened already
    starts.push_back(pc);
  }
  // Decide on the original code first: a run reads the opcodes after its first.
  std::vector<int> chosen(starts.size(), -1);
  for (size_t at = 0; at < starts.size(); at++) {
    chosen[at] = code[starts[at]] == OP_GETGLOBAL ? MatchGlobal(function, starts, at) : Match(starts, at, code);
  }
  // A loop body's LOOP back to the step of a for loop.
  for (size_t at = 0; at < starts.size(); at++) {
    const int pc = starts[at];
    if (code[pc] != OP_LOOP) continue;
    const int target = pc + 3 - OperandU16(code + pc + 1);
    const auto step = std::lower_bound(starts.begin(), starts.end(), target);
    if (step == starts.end() || *step != target) continue;
    const int run = chosen[step - starts.begin()];
    if (run == OP_INC_LOCAL_LOOP || run == OP_DEC_LOCAL_LOOP) chosen[at] = OP_LOOP_STEP;
  }
  // A frame that runs without checks must not meet a run whose later local
  // is a value the run itself pushes: such runs stay as written there.
  std::vector<int> heights;
  if (function->stackDepth > 0 && ProvenStackHeights(function, &heights) > 0) {
    for (size_t at = 0; at < starts.size(); at++) {
      if (chosen[at] < 0) continue;
      if (!LocalsBelowStart(function, code, starts[at], QuickRunLength((uint8_t)chosen[at]), heights)) chosen[at] = -1;
    }
  }
  for (size_t at = 0; at < starts.size(); at++) {
    if (chosen[at] != OP_LOOP_STEP) continue;
    const int fused = CountingLoop(starts, chosen, at, code, heights);
    if (fused >= 0) chosen[at] = fused;
  }
  for (size_t at = 0; at < starts.size(); at++) {
    if (chosen[at] >= 0) code[starts[at]] = (uint8_t)chosen[at];
  }
}
