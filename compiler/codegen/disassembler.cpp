#include "compiler/codegen/disassembler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "vm/opcodes.h"
#include "vm/print.h"

namespace {

// The listing names carry one leading blank, part of the %-16s field.
std::string listingName(int op) { return std::string(" ") + kOpCodeInfo[op].name; }

// IDIV and THROW have no text in the listing: the compiler never writes them
// (THROW is placed by the VM; integer division compiles to DIV or MOD).
bool hasListingRule(int op) { return IsAssignedOpCode(op) && op != OP_IDIV && op != OP_THROW; }

// Operands beyond the end of the code: print what is known and stop the listing there.
bool truncated(Chunk* chunk, int offset, int operandBytes) {
  if (offset + 1 + operandBytes <= chunk->count) return false;
  printf("(instruction cut off by the end of the code)\n");
  return true;
}

uint16_t readU16(Chunk* chunk, int at) { return (uint16_t)((chunk->code[at] << 8) | chunk->code[at + 1]); }

void printConstantValue(Chunk* chunk, int index) {
  if (index < 0 || index >= chunk->constantCount) {
    printf("<constant out of range>");
    return;
  }
  PrintValue(chunk->constants[index]);
}

const char* kindTag(Chunk* chunk, int index) {
  if (index < 0 || index >= chunk->constantCount) return "";
  Value v = chunk->constants[index];
  if (IsInt(v)) return "\tI ";
  if (IsDouble(v)) return "\tF ";
  if (IsObj(v)) return "\tObj ";
  if (IsBool(v)) return "\tB ";
  return "";
}

// The line of every code byte of the chunk being listed, so a long listing
// does not walk the run table once per instruction.
const Chunk* g_linesChunk = nullptr;
std::vector<int> g_lines;

void cacheLines(const Chunk* chunk) {
  g_linesChunk = chunk;
  g_lines.assign(chunk->count, -1);
  int offset = 0;
  for (int run = 0; run < chunk->lineCount; run++) {
    for (int i = 0; i < chunk->lines[run].count && offset < chunk->count; i++) g_lines[offset++] = chunk->lines[run].line;
  }
}

int lineAt(Chunk* chunk, int offset) {
  if (chunk == g_linesChunk && offset >= 0 && offset < (int)g_lines.size()) return g_lines[offset];
  return ChunkLineAt(chunk, offset);
}

int simpleInstruction(const char* name, int offset) {
  printf("%s\n", name);
  return offset + 1;
}

int byteInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 1)) return chunk->count;
  printf("%-16s %6d\n", name, chunk->code[offset + 1]);
  return offset + 2;
}

int shortInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 2)) return chunk->count;
  printf("%-16s %6d\n", name, readU16(chunk, offset + 1));
  return offset + 3;
}

int jumpInstruction(const char* name, int sign, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 2)) return chunk->count;
  int jump = readU16(chunk, offset + 1);
  printf("%-16s %6d -> %d\n", name, offset, offset + 3 + sign * jump);
  return offset + 3;
}

int constant8Instruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 1)) return chunk->count;
  int index = chunk->code[offset + 1];
  printf("%-16s %6d '", name, index);
  printConstantValue(chunk, index);
  printf("%s'\n", kindTag(chunk, index));
  return offset + 2;
}

int structInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 3)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  printf("%-16s %6d '", name, index);
  printConstantValue(chunk, index);
  printf("' fields: %d\n", chunk->code[offset + 3]);
  return offset + 4;
}

int invokeInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 3)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  printf("%-16s (%d args) %4d '", name, chunk->code[offset + 3], index);
  printConstantValue(chunk, index);
  printf("'\n");
  return offset + 4;
}

int closureInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 2)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  printf("%-16s %6d ", name, index);
  printConstantValue(chunk, index);
  printf("\n");
  offset += 3;
  if (index >= chunk->constantCount || !IsObjKind(OBJ_FUNCTION, chunk->constants[index])) return offset;
  ObjFunction* function = AsFunction(chunk->constants[index]);
  for (int j = 0; j < function->upvalueCount && offset + 1 < chunk->count; j++) {
    int isLocal = chunk->code[offset];
    int slot = chunk->code[offset + 1];
    printf("%06d  | %s %d\n", offset, isLocal ? "local" : "upvalue", slot);
    offset += 2;
  }
  return offset;
}

const char* functionName(ObjFunction* function) { return function->name ? function->name->chars : nullptr; }

void printFunctionEntry(ObjFunction* function) {
  const char* name = functionName(function);
  if (name) printf("<fn %s>", name);
  else printf("<main>");
}

}  // namespace

int constantInstruction(const char* name, Chunk* chunk, int offset) {
  if (truncated(chunk, offset, 2)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  printf("%-16s %6d '", name, index);
  printConstantValue(chunk, index);
  printf("%s'\n", kindTag(chunk, index));
  return offset + 3;
}

int disassembleInstruction(Chunk* chunk, int offset) {
  int line = lineAt(chunk, offset);
  if (offset > 0 && line == lineAt(chunk, offset - 1)) printf("     |   ");
  else printf("%06d   ", line);
  printf("%06d | ", offset);

  int op = chunk->code[offset];
  if (!hasListingRule(op)) {
    printf("Unknown opcode %d\n", op);
    return offset + 1;
  }
  std::string name = listingName(op);
  const char* text = name.c_str();
  switch (op) {
    case OP_STRUCT: return structInstruction(text, chunk, offset);
    case OP_SUPER_INVOKE:
    case OP_INVOKE:
    case OP_INVOKE_INSIDE: return invokeInstruction(text, chunk, offset);
    default: break;
  }
  switch (kOpCodeInfo[op].operands) {
    case OPERANDS_NONE: return simpleInstruction(text, offset);
    case OPERANDS_U8: return byteInstruction(text, chunk, offset);
    case OPERANDS_U16:
    case OPERANDS_SLOT: return shortInstruction(text, chunk, offset);
    case OPERANDS_JUMP: return jumpInstruction(text, 1, chunk, offset);
    case OPERANDS_LOOP: return jumpInstruction(text, -1, chunk, offset);
    case OPERANDS_K: return constantInstruction(text, chunk, offset);
    case OPERANDS_K8: return constant8Instruction(text, chunk, offset);
    case OPERANDS_CLOSURE: return closureInstruction(text, chunk, offset);
    case OPERANDS_K_U8: return invokeInstruction(text, chunk, offset);
  }
  return offset + 1;
}

int printChunkConstants(Chunk* chunk) {
  printf("\n+--------------------------+\n");
  printf("|   Constantes del Chunk %u  |\n", (unsigned)chunk->constantCount);
  printf("+--------------------------+\n");
  for (int i = 0; i < chunk->constantCount; i++) {
    printf("%06u ", (unsigned)i);
    Value v = chunk->constants[i];
    if (IsInt(v)) {
      printf(" I   ");
      PrintValue(v);
    } else if (IsDouble(v)) {
      printf(" F   ");
      PrintValue(v);
    } else if (IsObj(v)) {
      printf(" Obj ");
      Obj* object = AsObj(v);
      switch (object->kind) {
        case OBJ_CLASS: printf("%s", AsClass(v)->name->chars); break;
        case OBJ_CLOSURE: printFunctionEntry(AsClosure(v)->function); break;
        case OBJ_FUNCTION: printFunctionEntry(AsFunction(v)); break;
        case OBJ_NATIVE: printf("<native fn>"); break;
        case OBJ_STRING: printf("S %s", AsCString(v)); break;
        case OBJ_UPVALUE: printf("upvalue"); break;
        case OBJ_ITERATOR: printf("iterator"); break;
        default: printf("*Unhandled object in debug unroll\n"); break;
      }
    } else {
      printf("Error : Encontrada global sin tipo definido\n");
    }
    printf("'\n");
  }
  return 0;
}

void disassembleChunk(ObjFunction* function) {
  const char* name = functionName(function) ? functionName(function) : "<main>";
  printf("\n\n=======================================================\n");
  printf("|          Disassemble : %s\n", name);
  printf("=======================================================\n");
  printf("%s:\n", name);
  Chunk* chunk = &function->chunk;
  cacheLines(chunk);
  for (int offset = 0; (unsigned)offset < (unsigned)chunk->count;) offset = disassembleInstruction(chunk, offset);
  g_linesChunk = nullptr;
  g_lines.clear();
  printChunkConstants(chunk);
}
