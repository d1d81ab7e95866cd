// The listing format of every instruction family, on hand-built chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codegen/disassembler.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// Each test gets a fresh VM from InitVM and one function created after it, whose chunk the helpers
// fill; FreeVM runs after every test, so nothing a test allocates carries over to the next.
class DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    function_ = NewFunction();
  }
  void TearDown() override { FreeVM(); }

  // Every byte of one call gets the same source line. The listing prints a line number only on the
  // first instruction of a new line and a bar for the rest, so tests pass the line per call.
  void emit(std::vector<uint8_t> bytes, int line = 1) {
    for (uint8_t b : bytes) WriteChunk(&function_->chunk, b, line);
  }
  // Returns the pool index. Tests cast it to a single operand byte, so a test's pool must stay
  // under 256 entries.
  int constant(Value v) { return AddConstant(&function_->chunk, v); }

  // The disassembler prints instead of returning text, so its stdout is captured around the call.
  std::string listing() {
    testing::internal::CaptureStdout();
    disassembleChunk(function_);
    return testing::internal::GetCapturedStdout();
  }

  ObjFunction* function_ = nullptr;
};

}  // namespace

TEST_F(DisassemblerTest, Families) {
  int text = constant(ObjValue(CopyCString("name")));
  int number = constant(DoubleValue(2.5));
  ObjFunction* inner = NewFunction();
  inner->name = CopyCString("inner");
  inner->upvalueCount = 2;
  int closure = constant(ObjValue(inner));

  emit({OP_NIL});                                       // 0
  emit({OP_GETLOCAL8, 3});                              // 1
  // Two-byte operands are high byte first: 0x01, 0x02 lists as 1 * 256 + 2 = 258.
  emit({OP_BUILD_LIST, 0x01, 0x02});                    // 3
  // A forward jump counts from the end of its three bytes: 6 + 3 + 5 = 14.
  emit({OP_JUMP_IF_FALSE_POP, 0x00, 0x05}, 2);          // 6
  emit({OP_GETGLOBAL, 0x00, (uint8_t)text}, 2);         // 9
  emit({OP_CONSTANT8, (uint8_t)number}, 3);             // 12
  emit({OP_INVOKE, 0x00, (uint8_t)text, 2}, 3);         // 14
  emit({OP_STRUCT, 0x00, (uint8_t)text, 4}, 3);         // 18
  // After the two-byte constant index comes one pair per upvalue of the inner function, whose
  // count is 2. The pair 1, 4 lists as local 4 at offset 25 and 0, 7 as upvalue 7 at 27, so the
  // instruction spans seven bytes.
  emit({OP_CLOSURE, 0x00, (uint8_t)closure, 1, 4, 0, 7}, 4);  // 22
  emit({OP_IDIV}, 4);                                   // 29
  // A backward jump subtracts from the end of the instruction: 30 + 3 - 32 = 1.
  emit({OP_LOOP, 0x00, 0x20}, 4);                       // 30

  std::string expected =
      "\n\n=======================================================\n"
      "|          Disassemble : <main>\n"
      "=======================================================\n"
      "<main>:\n"
      "000001   000000 |  NIL\n"
      "     |   000001 |  GETLOCAL8            3\n"
      "     |   000003 |  BUILD_LIST         258\n"
      "000002   000006 |  JUMP_IF_FALSE_POP      6 -> 14\n"
      "     |   000009 |  GETGLOBAL            0 'name\tObj '\n"
      "000003   000012 |  CONSTANT8            1 '2.5\tF '\n"
      "     |   000014 |  INVOKE          (2 args)    0 'name'\n"
      "     |   000018 |  STRUCT               0 'name' fields: 4\n"
      "000004   000022 |  CLOSURE              2 <fn inner>\n"
      "000025  | local 4\n"
      "000027  | upvalue 7\n"
      "     |   000029 | Unknown opcode 56\n"
      "     |   000030 |  LOOP                30 -> 1\n"
      "\n+--------------------------+\n"
      "|   Constantes del Chunk 3  |\n"
      "+--------------------------+\n"
      "000000  Obj S name'\n"
      "000001  F   2.5'\n"
      "000002  Obj <fn inner>'\n";
  EXPECT_EQ(listing(), expected);
}

// With no constants the pool header still prints, with a count of 0. A nil constant has no type
// tag to print and is listed as an error line instead.
TEST_F(DisassemblerTest, EmptyPoolAndUntypedConstants) {
  emit({OP_RETURN});
  std::string out = listing();
  EXPECT_NE(out.find("|   Constantes del Chunk 0  |\n+--------------------------+\n"), std::string::npos);

  constant(NIL_VAL);
  out = listing();
  EXPECT_NE(out.find("000000 Error : Encontrada global sin tipo definido\n'\n"), std::string::npos);
}

// Lines written in place (integer and short string constants, long names) read exactly as those
// of the general path (long texts, a text cut at its zero byte, operands cut off).
TEST_F(DisassemblerTest, ConstantsAndLongNames) {
  const std::string longText(300, 'x');
  int negative = constant(IntValue(-42));
  int big = constant(IntValue(1234567));
  int shortText = constant(ObjValue(CopyCString("total")));
  int longConstant = constant(ObjValue(CopyCString(longText.c_str())));
  // The length 5 keeps the zero byte inside the string; the listing stops at it, so only 'ab'
  // shows.
  int cut = constant(ObjValue(CopyString("ab\0cd", 5)));

  emit({OP_CONSTANT8, (uint8_t)negative}, 65535);                    // 0
  emit({OP_CONSTANT, 0x00, (uint8_t)big}, 65535);                    // 2
  emit({OP_GET_PROPERTY_PRIVATE, 0x00, (uint8_t)shortText}, 2);      // 5
  emit({OP_CONSTANT, 0x00, (uint8_t)longConstant}, 2);               // 8
  emit({OP_CONSTANT8, (uint8_t)cut}, 3);                             // 11
  emit({OP_GETLOCAL8, 200}, 3);                                      // 13
  // 0x01, 0x00 is 256 forward from the end at 18, giving 274.
  emit({OP_JUMP_IF_TRUE_POP, 0x01, 0x00}, 7);                          // 15
  // Only one of the two index bytes is present, so the listing reports the cut instead of reading
  // past the code.
  emit({OP_CONSTANT, 0x00}, 7);                                        // 18: cut off

  const std::string listed = listing();
  const std::string expected =
      "065535   000000 |  CONSTANT8            0 '-42\tI '\n"
      "     |   000002 |  CONSTANT             1 '1234567\tI '\n"
      "000002   000005 |  GET_PROPERTY_PRIVATE      2 'total\tObj '\n"
      "     |   000008 |  CONSTANT             3 '" + longText + "\tObj '\n"
      "000003   000011 |  CONSTANT8            4 'ab\tObj '\n"
      "     |   000013 |  GETLOCAL8          200\n"
      "000007   000015 |  JUMP_IF_TRUE_POP     15 -> 274\n"
      "     |   000018 | (instruction cut off by the end of the code)\n";
  // find is used rather than equality because the header and the constant pool surround these
  // lines.
  EXPECT_NE(listed.find(expected), std::string::npos) << listed;
}
