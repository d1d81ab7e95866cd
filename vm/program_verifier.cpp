#include "vm/program_verifier.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "vm/native_modules.h"
#include "vm/opcodes.h"
#include "vm/program_format.h"
#include "vm/vm.h"

namespace {

bool Fail(VerifyFailure* failure, int offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Fail(VerifyFailure* failure, int offset, const char* format, ...) {
  failure->offset = offset;
  va_list args;
  va_start(args, format);
  std::vsnprintf(failure->reason, sizeof failure->reason, format, args);
  va_end(args);
  return false;
}

// Instructions after which execution never falls through to the next byte.
bool EndsFlow(int op) {
  return op == OP_RETURN || op == OP_HALT || op == OP_EXIT || op == OP_JUMP || op == OP_LOOP || op == OP_THROW;
}

// Every instruction with a constant operand except CONSTANT and CONSTANT8 names
// something (global, property, method, class, module member...) by a string.
bool NeedsStringConstant(int op) { return op != OP_CONSTANT && op != OP_CONSTANT8 && op != OP_CLOSURE; }

}  // namespace

bool VerifyFunction(const ObjFunction* function, VerifyFailure* failure) {
  const Chunk& chunk = function->chunk;
  const int count = chunk.count;
  if (count <= 0 || !chunk.code) return Fail(failure, -1, "the function has no code");
  if (function->arity < 0 || function->arity > kProgramMaxArity) {
    return Fail(failure, -1, "arity %d out of range", function->arity);
  }
  if (function->upvalueCount < 0 || function->upvalueCount > kProgramMaxUpvalues) {
    return Fail(failure, -1, "upvalue count %d out of range", function->upvalueCount);
  }

  const uint8_t* code = chunk.code;
  std::vector<bool> starts(count, false);
  struct Jump {
    int at;
    long target;
  };
  std::vector<Jump> jumps;
  int last = 0;

  for (int pc = 0; pc < count;) {
    const int op = code[pc];
    last = pc;
    if (!IsAssignedOpCode(op)) return Fail(failure, pc, "unknown opcode %d", op);
    starts[pc] = true;
    const OperandLayout layout = kOpCodeInfo[op].operands;
    int length = 1 + OperandBytes(layout);
    if (pc + length > count) return Fail(failure, pc, "%s operands run past the end of the code", kOpCodeInfo[op].name);
    const uint8_t* operands = code + pc + 1;

    switch (layout) {
      case OPERANDS_K:
      case OPERANDS_K8:
      case OPERANDS_K_U8:
      case OPERANDS_CLOSURE: {
        const int index = layout == OPERANDS_K8 ? operands[0] : OperandU16(operands);
        if (index >= chunk.constantCount) {
          return Fail(failure, pc, "%s constant %d out of range (%d constants)", kOpCodeInfo[op].name, index,
                      chunk.constantCount);
        }
        const Value constant = chunk.constants[index];
        if (layout == OPERANDS_CLOSURE) {
          if (!IsObjKind(OBJ_FUNCTION, constant)) return Fail(failure, pc, "CLOSURE constant %d is not a function", index);
          const ObjFunction* target = AsFunction(constant);
          if (target->upvalueCount < 0 || target->upvalueCount > kProgramMaxUpvalues) {
            return Fail(failure, pc, "CLOSURE function has %d upvalues", target->upvalueCount);
          }
          length += 2 * target->upvalueCount;
          if (pc + length > count) return Fail(failure, pc, "CLOSURE upvalue pairs run past the end of the code");
          for (int i = 0; i < target->upvalueCount; i++) {
            const int isLocal = operands[2 + 2 * i];
            const int slot = operands[3 + 2 * i];
            if (isLocal > 1) return Fail(failure, pc, "CLOSURE upvalue %d has is-local byte %d", i, isLocal);
            if (!isLocal && slot >= function->upvalueCount) {
              return Fail(failure, pc, "CLOSURE upvalue %d captures upvalue %d of %d", i, slot, function->upvalueCount);
            }
          }
        } else if (NeedsStringConstant(op) && !IsString(constant)) {
          return Fail(failure, pc, "%s constant %d is not a string", kOpCodeInfo[op].name, index);
        }
        break;
      }
      case OPERANDS_JUMP:
        jumps.push_back({pc, (long)pc + length + OperandU16(operands)});
        break;
      case OPERANDS_LOOP:
        jumps.push_back({pc, (long)pc + length - OperandU16(operands)});
        break;
      case OPERANDS_U8:
        if ((op == OP_USEMODULE || op == OP_GETMODULE || op == OP_SETMODULE) && operands[0] >= kNativeModuleCount) {
          return Fail(failure, pc, "module index %d out of range", operands[0]);
        }
        if ((op == OP_GET_UPVALUE || op == OP_SET_UPVALUE) && operands[0] >= function->upvalueCount) {
          return Fail(failure, pc, "upvalue %d out of range (%d upvalues)", operands[0], function->upvalueCount);
        }
        break;
      case OPERANDS_NONE:
      case OPERANDS_U16:
      case OPERANDS_SLOT:  // a u8 slot: always inside the fixed stack's 256 slots
        break;
    }
    pc += length;
  }

  for (const Jump& jump : jumps) {
    if (jump.target < 0 || jump.target >= count || !starts[jump.target]) {
      return Fail(failure, jump.at, "%s target %ld is not an instruction of the function", kOpCodeInfo[code[jump.at]].name,
                  jump.target);
    }
  }
  if (!EndsFlow(code[last])) return Fail(failure, last, "the code can run past its end");
  return true;
}

namespace {

// Stack effect of the instructions whose effect the operands fix. False for
// those that leave a varying number of values (indexing that may stop at an
// array, building a list from a count...): functions using them keep the checks.
bool FixedEffect(const uint8_t* code, int pc, int* pops, int* pushes) {
  const int op = code[pc];
  *pushes = 1;
  switch (op) {
    case OP_CALL: *pops = code[pc + 1] + 1; return true;
    case OP_INVOKE:
    case OP_INVOKE_INSIDE: *pops = code[pc + 3] + 1; return true;
    case OP_SUPER_INVOKE: *pops = code[pc + 3] + 2; return true;
    case OP_BUILD_LIST: *pops = OperandU16(code + pc + 1); return true;
    case OP_BUILD_MAP: *pops = 2 * OperandU16(code + pc + 1); return true;
    case OP_BUILD_ARRAY: *pops = code[pc + 1]; return true;
    case OP_STORE_INDEX:  // in a proven frame no array waits for indices there (interpreter)
      *pops = 3;
      return true;
    case OP_SET_IN_ARRAY:
      return false;
    default:
      *pops = kOpCodeInfo[op].pops;
      *pushes = kOpCodeInfo[op].pushes;
      return *pops != kVariable && *pushes != kVariable;
  }
}

// An instruction that only pushes one value, as a name or a constant used as
// an index does.
bool PushesOneValue(int op) {
  switch (op) {
    case OP_GETLOCAL8: case OP_GETLOCAL: case OP_GET_UPVALUE: case OP_GETGLOBAL:
    case OP_CONSTANT8: case OP_CONSTANT: case OP_NIL: case OP_TRUE: case OP_FALSE:
      return true;
    default:
      return false;
  }
}

// An element access as the compiler writes a[i], a[i][j]...: from the first
// LOAD_INDEX on (the container and its first index pushed), each further index
// pushed by one instruction and taken by a LOAD_INDEX, then LOAD_INDEX_END
// naming as many indices. Each LOAD_INDEX either takes an element (two values
// become one) or keeps the index below an array, for LOAD_INDEX_END to take the
// array's element by the indices kept; either way the access ends with the
// element where the container was (indexing.cpp keeps it so whatever a program
// left behind: an element taken the first way never finds indices recorded
// for it, and LOAD_INDEX_END takes no more indices than it names). Between
// the instructions the stack is lowest when every LOAD_INDEX took an element,
// highest when all kept their index.
struct IndexAccess {
  int indices = 0;
  std::vector<int> inside;  // offsets of the instructions after the first LOAD_INDEX
  int end = 0;              // offset after the LOAD_INDEX_END
};

bool FindIndexAccess(const uint8_t* code, int count, int pc, IndexAccess* access) {
  access->indices = 1;
  access->inside.clear();
  int at = pc + 1;
  while (at < count && PushesOneValue(code[at])) {
    const int next = at + 1 + OperandBytes(kOpCodeInfo[code[at]].operands);
    if (next >= count || code[next] != OP_LOAD_INDEX) return false;
    access->inside.push_back(at);
    access->inside.push_back(next);
    access->indices++;
    at = next + 1;
  }
  if (at + 1 >= count || code[at] != OP_LOAD_INDEX_END || code[at + 1] != access->indices) return false;
  access->inside.push_back(at);
  access->end = at + 2;
  return true;
}

}  // namespace

int ProvenStackDepth(const ObjFunction* function) {
  std::vector<int> heights;
  return ProvenStackHeights(function, &heights);
}

int ProvenStackHeights(const ObjFunction* function, std::vector<int>* proven) {
  const Chunk& chunk = function->chunk;
  const int count = chunk.count;
  const uint8_t* code = chunk.code;
  std::vector<int>& heights = *proven;
  heights.assign(count, -1);
  std::vector<int> pending;
  std::vector<bool> inAccess(count, false);  // reached only through the access's first LOAD_INDEX
  IndexAccess access;
  int most = function->arity + 1;  // the callee and its arguments
  // False when a second path reaches `to` with another height.
  auto reach = [&](long to, int height) {
    if (to < 0 || to >= count || height > kStackSlots || inAccess[to]) return false;
    if (heights[to] < 0) {
      heights[to] = height;
      pending.push_back((int)to);
      return true;
    }
    return heights[to] == height;
  };
  if (!reach(0, most)) return 0;
  while (!pending.empty()) {
    const int pc = pending.back();
    pending.pop_back();
    const int op = code[pc];
    if (!IsAssignedOpCode(op)) return 0;  // quickened code: prove before quickening
    const int height = heights[pc];
    const OperandLayout layout = kOpCodeInfo[op].operands;
    int length = 1 + OperandBytes(layout);
    if (layout == OPERANDS_CLOSURE) length += 2 * AsFunction(chunk.constants[OperandU16(code + pc + 1)])->upvalueCount;
    const long next = pc + length;
    long target = -1;
    if (layout == OPERANDS_JUMP) target = next + OperandU16(code + pc + 1);
    if (layout == OPERANDS_LOOP) target = next - OperandU16(code + pc + 1);

    int pops, pushes;
    switch (op) {
      case OP_GETLOCAL8:
      case OP_SETLOCAL8:
      case OP_GETLOCAL:  // the slot is the low byte
      case OP_SETLOCAL:
        if (code[pc + length - 1] >= height) return 0;
        break;
      case OP_JUMP_CMP:  // equal: both go and execution falls through; else only the case value
        if (height < 2 || !reach(next, height - 2) || !reach(target, height - 1)) return 0;
        continue;
      case OP_SETUP_CATCH:  // the handler starts with the exception pushed at this height
        most = std::max(most, height + 1);
        if (!reach(target, height + 1) || !reach(next, height)) return 0;
        continue;
      case OP_RETURN:
        if (height < 1) return 0;
        continue;
      case OP_LOAD_INDEX: {
        if (height < 2 || !FindIndexAccess(code, count, pc, &access)) return 0;
        // Heights inside are the lowest, where every LOAD_INDEX took an element.
        int low = height - 1;
        for (int at : access.inside) {
          if (heights[at] >= 0) return 0;
          const bool local = code[at] == OP_GETLOCAL8 || code[at] == OP_GETLOCAL;
          if (local && code[at + OperandBytes(kOpCodeInfo[code[at]].operands)] >= low) return 0;
          heights[at] = low;
          inAccess[at] = true;
          low += PushesOneValue(code[at]) ? 1 : -1;
        }
        most = std::max(most, height + access.indices - 1);
        if (most > kStackSlots || !reach(access.end, height - 1)) return 0;
        continue;
      }
      default:
        break;
    }
    if (!FixedEffect(code, pc, &pops, &pushes) || height < pops) return 0;
    const int after = height - pops + pushes;
    // A list, map or array is pushed above its items or sizes while it is built.
    most = std::max(most, op == OP_BUILD_LIST || op == OP_BUILD_MAP || op == OP_BUILD_ARRAY ? height + 1 : after);
    if (target >= 0 && !reach(target, after)) return 0;
    if (!EndsFlow(op) && !reach(next, after)) return 0;
  }
  return most;
}
