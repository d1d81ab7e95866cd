#include "vm/program_verifier.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "vm/native_modules.h"
#include "vm/opcodes.h"
#include "vm/program_format.h"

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

int ReadU16(const uint8_t* at) { return (at[0] << 8) | at[1]; }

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
  if (function->arity < 0 || function->arity > kProgramMaxArity) return Fail(failure, -1, "arity %d out of range", function->arity);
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
        const int index = layout == OPERANDS_K8 ? operands[0] : ReadU16(operands);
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
        jumps.push_back({pc, (long)pc + length + ReadU16(operands)});
        break;
      case OPERANDS_LOOP:
        jumps.push_back({pc, (long)pc + length - ReadU16(operands)});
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
