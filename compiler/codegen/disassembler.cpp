/*
 * Prints the instruction-by-instruction listing of a compiled function, followed by its constant
 * table, through a `ConsoleText`. Opcode names are laid out once, at compile time, from the opcode
 * list. `quickInstruction` writes the most common line shapes straight into reserved buffer room.
 * Anything it declines goes to `disassembleInstruction`, which picks a formatter by opcode and
 * then by operand layout; each formatter returns the offset of the next instruction.
 * `disassembleChunk` queues the listing for the stdout writer thread when the queue runs and every
 * constant can be written as plain text; otherwise it prints on the calling thread.
 */
#include "compiler/codegen/disassembler.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/codegen/console_text.h"
#include "compiler/driver/stdout_queue.h"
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
// Each opcode number gets its name with one leading blank; the length drops the terminating NUL
// counted by `sizeof`. Numbers the opcode list does not name stay empty.
#define ZORV_LISTING_NAME(name, number, operands, pops, pushes) names[number] = {" " #name, sizeof(" " #name) - 1};
  ZORV_OPCODES(ZORV_LISTING_NAME)
#undef ZORV_LISTING_NAME
  return names;
}();

// The name as the operand formats start it: left-aligned in 16 columns, then a blank.
struct ListingField {
  char text[32];
  uint8_t length;
};
constexpr std::array<ListingField, kOpCodeLimit> kListingFields = [] {
  std::array<ListingField, kOpCodeLimit> fields{};
  for (size_t op = 0; op < fields.size(); op++) {
    ListingField& field = fields[op];
    for (char& c : field.text) c = ' ';
    const ListingName name = kListingNames[op];
    for (size_t i = 0; i < name.length; i++) field.text[i] = name.text[i];
    // The length covers the 16-column field and the blank after it; a longer name pushes the
    // operand right, as printf would. " ADD" gives 17.
    field.length = (uint8_t)((name.length > 16 ? name.length : 16) + 1);
  }
  return fields;
}();
// Guarantees that each name plus one blank fits in the 32-byte field, which `quickInstruction`
// copies whole.
static_assert([] {
  for (const ListingName& name : kListingNames)
    if (name.length + 1 > sizeof(ListingField::text)) return false;
  return true;
}());

// IDIV and THROW have no text in the listing: the compiler never writes them
// (THROW is placed by the VM; integer division compiles to DIV or MOD).
bool hasListingRule(int op) { return IsAssignedOpCode(op) && op != OP_IDIV && op != OP_THROW; }

// Operands beyond the end of the code: print what is known and stop the listing there.
bool truncated(ConsoleText& out, Chunk* chunk, int offset, int operandBytes) {
  // For count 10 at offset 8 with two operand bytes, 8 + 1 + 2 = 11 exceeds 10, so the instruction
  // is cut off. Callers then return the chunk's count, which ends the listing loop.
  if (offset + 1 + operandBytes <= chunk->count) return false;
  out.put("(instruction cut off by the end of the code)\n");
  return true;
}

uint16_t readU16(Chunk* chunk, int at) { return OperandU16(chunk->code + at); }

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
    // The general printer writes to stdout itself, so the held text is flushed first to keep the
    // order.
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
void lineOfEachByte(const Chunk* chunk, std::vector<int>& lines) {
  lines.assign((size_t)chunk->count, -1);
  int offset = 0;
  for (int run = 0; run < chunk->lineCount; run++) {
    for (int i = 0; i < chunk->lines[run].count && offset < chunk->count; i++) lines[offset++] = chunk->lines[run].line;
  }
}

int lineAt(Chunk* chunk, int offset, const std::vector<int>* lines) {
  // Without the table, or for an offset outside it, the chunk's own run lookup answers.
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
  // The target is the offset after the three-byte instruction plus or minus the operand. At offset
  // 10 with operand 5: 18 forward, 8 for a loop.
  out.left(name.text, name.length, 16).put(' ').right(offset, 6).put(" -> ").num(offset + 3 + sign * jump).put('\n');
  return offset + 3;
}

int constantOperand(ConsoleText& out, ListingName name, Chunk* chunk, int offset, int index, int length) {
  // The index is right-aligned in six columns, followed by the value in quotes and its kind tag.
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
  // One 16-bit constant index and one byte of field count: four bytes in all.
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
  // The same four-byte shape: a 16-bit name constant and a byte of argument count, which is
  // printed before the index.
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
  // Upvalue pairs are read only when the constant really is a function, because their count comes
  // from it.
  if (index >= chunk->constantCount || !IsObjKind(OBJ_FUNCTION, chunk->constants[index])) return offset;
  ObjFunction* function = AsFunction(chunk->constants[index]);
  // Each upvalue takes two bytes, a local flag and a slot, listed under its own offset; the loop
  // stops early at the code's end.
  for (int j = 0; j < function->upvalueCount && offset + 1 < chunk->count; j++) {
    int isLocal = chunk->code[offset];
    int slot = chunk->code[offset + 1];
    out.zeros(offset, 6).put("  | ").str(isLocal ? "local" : "upvalue").put(' ').num(slot).put('\n');
    offset += 2;
  }
  return offset;
}

const char* functionName(ObjFunction* function) { return function->name ? function->name->chars : nullptr; }

// Room for a listing line written in place, beyond its constant's text.
constexpr size_t kLineRoom = 160;
// Constants' texts longer than this take the general path.
constexpr size_t kLongestQuickText = 256;

// A value below a million right-aligned in six columns ("%6d").
char* PutSixRight(char* out, uint32_t value) {
  ConsoleText::sixDigits(out, value);
  // At most five leading zeros become blanks, so 0 prints as "     0" and 42 as "    42".
  for (int i = 0; i < 5 && out[i] == '0'; i++) out[i] = ' ';
  return out + 6;
}

template <size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// The instructions of most listing lines, written straight into the buffer: operands in range,
// line and offset below a million, constants that are integers or short strings. False (nothing
// written) for any other; the general path writes those.
bool quickInstruction(ConsoleText& out, Chunk* chunk, int offset, int line, bool sameLine, int* next) {
  // Line and offset must fit the six-digit fields written below.
  if ((unsigned)line >= 1000000u || (unsigned)offset >= 1000000u) return false;
  const int op = chunk->code[offset];
  // The four-byte struct and invoke shapes always take the general path.
  if (!hasListingRule(op) || op == OP_STRUCT || op == OP_INVOKE || op == OP_INVOKE_INSIDE || op == OP_SUPER_INVOKE)
    return false;
  const OperandLayout layout = kOpCodeInfo[op].operands;
  if (offset + 1 + OperandBytes(layout) > chunk->count) return false;
  int index = 0;
  const char* text = nullptr;
  size_t textLength = 0;
  switch (layout) {
    case OPERANDS_NONE:
    case OPERANDS_U8:
    case OPERANDS_U16:
    case OPERANDS_SLOT:
    case OPERANDS_JUMP:
    case OPERANDS_LOOP: break;
    case OPERANDS_K:
    case OPERANDS_K8: {
      index = layout == OPERANDS_K ? readU16(chunk, offset + 1) : chunk->code[offset + 1];
      // An out-of-range index, a string longer than 256 bytes, or a constant that is neither
      // integer nor string is declined here, before anything is written.
      if (index >= chunk->constantCount) return false;
      const Value value = chunk->constants[index];
      if (IsObjKind(OBJ_STRING, value)) {
        text = AsCString(value);
        textLength = std::strlen(text);
        if (textLength > kLongestQuickText) return false;
      } else if (!IsInt(value)) {
        return false;
      }
      break;
    }
    default: return false;
  }
  // Reserves room for the prefix, the copied 32-byte name field, the operands and the longest
  // accepted string, flushing first if needed.
  char* p = out.room(kLineRoom + kLongestQuickText);
  if (sameLine) {
    p = Put(p, "     |   ");
  } else {
    p = Put(ConsoleText::sixDigits(p, (uint32_t)line), "   ");
  }
  p = Put(ConsoleText::sixDigits(p, (uint32_t)offset), " | ");
  const ListingField& field = kListingFields[op];
  switch (layout) {
    case OPERANDS_NONE:
      // The whole 32-byte field is copied, but only the name's own length is kept, so a line with
      // no operands has no trailing blanks.
      std::memcpy(p, field.text, sizeof field.text);
      p += kListingNames[op].length;
      *p++ = '\n';
      *next = offset + 1;
      break;
    case OPERANDS_U8:
      std::memcpy(p, field.text, sizeof field.text);
      p = PutSixRight(p + field.length, chunk->code[offset + 1]);
      *p++ = '\n';
      *next = offset + 2;
      break;
    case OPERANDS_U16:
    case OPERANDS_SLOT:
      std::memcpy(p, field.text, sizeof field.text);
      p = PutSixRight(p + field.length, readU16(chunk, offset + 1));
      *p++ = '\n';
      *next = offset + 3;
      break;
    case OPERANDS_JUMP:
    case OPERANDS_LOOP: {
      const int jump = readU16(chunk, offset + 1);
      // The target may be negative or longer than six digits, so it is written through `num` after
      // `written` closes the in-place part.
      const int target = offset + 3 + (layout == OPERANDS_JUMP ? jump : -jump);
      std::memcpy(p, field.text, sizeof field.text);
      p = Put(PutSixRight(p + field.length, (uint32_t)offset), " -> ");
      out.written(p);
      out.num(target).put('\n');
      *next = offset + 3;
      return true;
    }
    default: {  // a constant
      std::memcpy(p, field.text, sizeof field.text);
      p = Put(PutSixRight(p + field.length, (uint32_t)index), " '");
      if (text != nullptr) {
        std::memcpy(p, text, textLength);
        p = Put(p + textLength, "\tObj '\n");
      } else {
        // An integer constant has no fixed width either, so it too goes through `num`.
        out.written(p);
        out.num(AsInt(chunk->constants[index])).put("\tI '\n");
        *next = offset + 1 + OperandBytes(layout);
        return true;
      }
      *next = offset + 1 + OperandBytes(layout);
      break;
    }
  }
  out.written(p);
  return true;
}

int disassembleInstruction(ConsoleText& out, Chunk* chunk, int offset, const std::vector<int>* lines = nullptr) {
  int line = lineAt(chunk, offset, lines);
  // A byte on the same source line as the one before shows a bar instead of the line number.
  const bool sameLine = offset > 0 && line == lineAt(chunk, offset - 1, lines);
  int next = 0;
  if (quickInstruction(out, chunk, offset, line, sameLine, &next)) return next;
  if (sameLine) out.put("     |   ");
  else out.zeros(line, 6).put("   ");
  out.zeros(offset, 6).put(" | ");

  int op = chunk->code[offset];
  // An unknown byte is reported and the listing moves on by a single byte.
  if (!hasListingRule(op)) {
    out.put("Unknown opcode ").num(op).put('\n');
    return offset + 1;
  }
  const ListingName text = kListingNames[op];
  // Struct and invoke are matched by opcode before the layout, since their operands print
  // differently from their layout's usual format.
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
  // A layout none of the cases name advances one byte.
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
      // Any value that is not an integer, a double or an object gets this line in place of a
      // value.
      out.put("Error : Encontrada global sin tipo definido\n");
    }
    out.put("'\n");
    // Flushes per constant, so a large pool does not fill the buffer.
    out.flushIfLarge();
  }
}

}  // namespace

int constantInstruction(const char* name, Chunk* chunk, int offset) {
  // Each public wrapper makes its own `ConsoleText`, whose destructor flushes, so the text is out
  // by the time the wrapper returns.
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
  // The result is 0 in every case.
  return 0;
}

namespace {

void writeFunctionListing(ConsoleText& out, ObjFunction* function) {
  const char* name = functionName(function) ? functionName(function) : "<main>";
  out.put("\n\n=======================================================\n");
  out.put("|          Disassemble : ").str(name).put('\n');
  out.put("=======================================================\n");
  out.str(name).put(":\n");
  Chunk* chunk = &function->chunk;
  // Reused by later listings on the same thread, and `thread_local` because listings run on both
  // the writer thread and the calling thread.
  thread_local std::vector<int> lines;  // kept from function to function
  lineOfEachByte(chunk, lines);
  for (int offset = 0; (unsigned)offset < (unsigned)chunk->count;) {
    offset = disassembleInstruction(out, chunk, offset, &lines);
    out.flushIfLarge();
  }
  printChunkConstants(out, chunk);
}

// A finished function's listing, formatted on the writer thread: nothing
// changes the function, its constants or their texts once it is finished, and
// the collector does not run during a compile.
class FunctionListing : public StdoutJob {
 public:
  explicit FunctionListing(ObjFunction* function) : function_(function) {}
  void write(ConsoleText& out) override { writeFunctionListing(out, function_); }

 private:
  ObjFunction* function_;
};

// Constants the listing writes without the runtime's printer (which writes to
// stdout itself, so only the main thread may use it).
bool listedAsText(const Chunk* chunk) {
  // Only integers, doubles, strings and functions qualify: the kinds `putValue` writes without the
  // runtime's printer.
  for (int i = 0; i < chunk->constantCount; i++) {
    const Value value = chunk->constants[i];
    if (!IsInt(value) && !IsDouble(value) && !IsObjKind(OBJ_STRING, value) && !IsObjKind(OBJ_FUNCTION, value))
      return false;
  }
  return true;
}

// About the size of a listing, for the queue's bound.
size_t listingBytes(const Chunk* chunk) { return 24 * (size_t)chunk->count + 32 * (size_t)chunk->constantCount + 256; }

}  // namespace

void disassembleChunk(ObjFunction* function) {
  // Queued listings leave the calling thread at once. The function must outlive the job, which
  // holds only its pointer.
  if (stdout_queue::Running() && listedAsText(&function->chunk)) {
    stdout_queue::Push(std::make_unique<FunctionListing>(function), listingBytes(&function->chunk));
    return;
  }
  ConsoleText out;
  writeFunctionListing(out, function);
}
