#include "compiler/codegen/disassembler.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen/console_text.h"
#include "vm/opcodes.h"
#include "vm/print.h"

namespace {

// The listing names carry one leading blank, part of the %-16s field.
struct ListingName {
  const char* text;
  size_t length;
};
constexpr std::array<ListingName, kOpCodeLimit> kListingNames = [] {
  std::array<ListingName, kOpCodeLimit> names{};
#define ZORV_LISTING_NAME(name, number, operands, pops, pushes) names[number] = {" " #name, sizeof(" " #name) - 1};
  ZORV_OPCODES(ZORV_LISTING_NAME)
#undef ZORV_LISTING_NAME
  return names;
}();

// IDIV and THROW have no text in the listing: the compiler never writes them
// (THROW is placed by the VM; integer division compiles to DIV or MOD).
bool hasListingRule(int op) { return IsAssignedOpCode(op) && op != OP_IDIV && op != OP_THROW; }

// Operands beyond the end of the code: print what is known and stop the listing there.
bool truncated(ConsoleText& out, Chunk* chunk, int offset, int operandBytes) {
  if (offset + 1 + operandBytes <= chunk->count) return false;
  out.put("(instruction cut off by the end of the code)\n");
  return true;
}

uint16_t readU16(Chunk* chunk, int at) { return (uint16_t)((chunk->code[at] << 8) | chunk->code[at + 1]); }

void putFunctionName(ConsoleText& out, ObjFunction* function) {
  if (function->name) out.put("<fn ").str(function->name->chars).put('>');
  else out.put("<main>");
}

// What PrintValue prints: the kinds a constant pool holds directly, any other through it.
void putValue(ConsoleText& out, Value value) {
  if (IsInt(value)) {
    out.num(AsInt(value));
  } else if (IsDouble(value)) {
    out.real(AsDouble(value));
  } else if (IsObjKind(OBJ_STRING, value)) {
    out.str(AsCString(value));
  } else if (IsObjKind(OBJ_FUNCTION, value)) {
    putFunctionName(out, AsFunction(value));
  } else {
    out.flush();
    PrintValue(value);
  }
}

void printConstantValue(ConsoleText& out, Chunk* chunk, int index) {
  if (index < 0 || index >= chunk->constantCount) {
    out.put("<constant out of range>");
    return;
  }
  putValue(out, chunk->constants[index]);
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

// The line of every code byte of a chunk, so that listing a long function
// does not walk the run table once per instruction.
std::vector<int> lineOfEachByte(const Chunk* chunk) {
  std::vector<int> lines(chunk->count, -1);
  int offset = 0;
  for (int run = 0; run < chunk->lineCount; run++) {
    for (int i = 0; i < chunk->lines[run].count && offset < chunk->count; i++) lines[offset++] = chunk->lines[run].line;
  }
  return lines;
}

int lineAt(Chunk* chunk, int offset, const std::vector<int>* lines) {
  if (lines != nullptr && offset >= 0 && offset < (int)lines->size()) return (*lines)[offset];
  return ChunkLineAt(chunk, offset);
}

int simpleInstruction(ConsoleText& out, ListingName name, int offset) {
  out.put(name.text, name.length).put('\n');
  return offset + 1;
}

int byteInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 1)) return chunk->count;
  out.left(name.text, name.length, 16).put(' ').right(chunk->code[offset + 1], 6).put('\n');
  return offset + 2;
}

int shortInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 2)) return chunk->count;
  out.left(name.text, name.length, 16).put(' ').right(readU16(chunk, offset + 1), 6).put('\n');
  return offset + 3;
}

int jumpInstruction(ConsoleText& out, ListingName name, int sign, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 2)) return chunk->count;
  int jump = readU16(chunk, offset + 1);
  out.left(name.text, name.length, 16).put(' ').right(offset, 6).put(" -> ").num(offset + 3 + sign * jump).put('\n');
  return offset + 3;
}

int constantOperand(ConsoleText& out, ListingName name, Chunk* chunk, int offset, int index, int length) {
  out.left(name.text, name.length, 16).put(' ').right(index, 6).put(" '");
  printConstantValue(out, chunk, index);
  out.str(kindTag(chunk, index)).put("'\n");
  return offset + length;
}

int constant8Instruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 1)) return chunk->count;
  return constantOperand(out, name, chunk, offset, chunk->code[offset + 1], 2);
}

int constantInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 2)) return chunk->count;
  return constantOperand(out, name, chunk, offset, readU16(chunk, offset + 1), 3);
}

int structInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 3)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  out.left(name.text, name.length, 16).put(' ').right(index, 6).put(" '");
  printConstantValue(out, chunk, index);
  out.put("' fields: ").num(chunk->code[offset + 3]).put('\n');
  return offset + 4;
}

int invokeInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 3)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  out.left(name.text, name.length, 16).put(" (").num(chunk->code[offset + 3]).put(" args) ").right(index, 4).put(" '");
  printConstantValue(out, chunk, index);
  out.put("'\n");
  return offset + 4;
}

int closureInstruction(ConsoleText& out, ListingName name, Chunk* chunk, int offset) {
  if (truncated(out, chunk, offset, 2)) return chunk->count;
  int index = readU16(chunk, offset + 1);
  out.left(name.text, name.length, 16).put(' ').right(index, 6).put(' ');
  printConstantValue(out, chunk, index);
  out.put('\n');
  offset += 3;
  if (index >= chunk->constantCount || !IsObjKind(OBJ_FUNCTION, chunk->constants[index])) return offset;
  ObjFunction* function = AsFunction(chunk->constants[index]);
  for (int j = 0; j < function->upvalueCount && offset + 1 < chunk->count; j++) {
    int isLocal = chunk->code[offset];
    int slot = chunk->code[offset + 1];
    out.zeros(offset, 6).put("  | ").str(isLocal ? "local" : "upvalue").put(' ').num(slot).put('\n');
    offset += 2;
  }
  return offset;
}

const char* functionName(ObjFunction* function) { return function->name ? function->name->chars : nullptr; }

int disassembleInstruction(ConsoleText& out, Chunk* chunk, int offset, const std::vector<int>* lines = nullptr) {
  int line = lineAt(chunk, offset, lines);
  if (offset > 0 && line == lineAt(chunk, offset - 1, lines)) out.put("     |   ");
  else out.zeros(line, 6).put("   ");
  out.zeros(offset, 6).put(" | ");

  int op = chunk->code[offset];
  if (!hasListingRule(op)) {
    out.put("Unknown opcode ").num(op).put('\n');
    return offset + 1;
  }
  const ListingName text = kListingNames[op];
  switch (op) {
    case OP_STRUCT: return structInstruction(out, text, chunk, offset);
    case OP_SUPER_INVOKE:
    case OP_INVOKE:
    case OP_INVOKE_INSIDE: return invokeInstruction(out, text, chunk, offset);
    default: break;
  }
  switch (kOpCodeInfo[op].operands) {
    case OPERANDS_NONE: return simpleInstruction(out, text, offset);
    case OPERANDS_U8: return byteInstruction(out, text, chunk, offset);
    case OPERANDS_U16:
    case OPERANDS_SLOT: return shortInstruction(out, text, chunk, offset);
    case OPERANDS_JUMP: return jumpInstruction(out, text, 1, chunk, offset);
    case OPERANDS_LOOP: return jumpInstruction(out, text, -1, chunk, offset);
    case OPERANDS_K: return constantInstruction(out, text, chunk, offset);
    case OPERANDS_K8: return constant8Instruction(out, text, chunk, offset);
    case OPERANDS_CLOSURE: return closureInstruction(out, text, chunk, offset);
    case OPERANDS_K_U8: return invokeInstruction(out, text, chunk, offset);
  }
  return offset + 1;
}

void printChunkConstants(ConsoleText& out, Chunk* chunk) {
  out.put("\n+--------------------------+\n");
  out.put("|   Constantes del Chunk ").num((unsigned)chunk->constantCount).put("  |\n");
  out.put("+--------------------------+\n");
  for (int i = 0; i < chunk->constantCount; i++) {
    out.zeros((unsigned)i, 6).put(' ');
    Value v = chunk->constants[i];
    if (IsInt(v)) {
      out.put(" I   ");
      putValue(out, v);
    } else if (IsDouble(v)) {
      out.put(" F   ");
      putValue(out, v);
    } else if (IsObj(v)) {
      out.put(" Obj ");
      Obj* object = AsObj(v);
      switch (object->kind) {
        case OBJ_CLASS: out.str(AsClass(v)->name->chars); break;
        case OBJ_CLOSURE: putFunctionName(out, AsClosure(v)->function); break;
        case OBJ_FUNCTION: putFunctionName(out, AsFunction(v)); break;
        case OBJ_NATIVE: out.put("<native fn>"); break;
        case OBJ_STRING: out.put("S ").str(AsCString(v)); break;
        case OBJ_UPVALUE: out.put("upvalue"); break;
        case OBJ_ITERATOR: out.put("iterator"); break;
        default: out.put("*Unhandled object in debug unroll\n"); break;
      }
    } else {
      out.put("Error : Encontrada global sin tipo definido\n");
    }
    out.put("'\n");
    out.flushIfLarge();
  }
}

}  // namespace

int constantInstruction(const char* name, Chunk* chunk, int offset) {
  ConsoleText out;
  return constantInstruction(out, ListingName{name, std::strlen(name)}, chunk, offset);
}

int disassembleInstruction(Chunk* chunk, int offset) {
  ConsoleText out;
  return disassembleInstruction(out, chunk, offset);
}

int printChunkConstants(Chunk* chunk) {
  ConsoleText out;
  printChunkConstants(out, chunk);
  return 0;
}

void disassembleChunk(ObjFunction* function) {
  ConsoleText out;
  const char* name = functionName(function) ? functionName(function) : "<main>";
  out.put("\n\n=======================================================\n");
  out.put("|          Disassemble : ").str(name).put('\n');
  out.put("=======================================================\n");
  out.str(name).put(":\n");
  Chunk* chunk = &function->chunk;
  const std::vector<int> lines = lineOfEachByte(chunk);
  for (int offset = 0; (unsigned)offset < (unsigned)chunk->count;) {
    offset = disassembleInstruction(out, chunk, offset, &lines);
    out.flushIfLarge();
  }
  printChunkConstants(out, chunk);
}
