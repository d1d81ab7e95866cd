// The listing format of every instruction family, on hand-built chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codegen/disassembler.h"
#include "vm/opcodes.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

class DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    function_ = NewFunction();
  }
  void TearDown() override { FreeVM(); }

  void emit(std::vector<uint8_t> bytes, int line = 1) {
    for (uint8_t b : bytes) WriteChunk(&function_->chunk, b, line);
  }
  int constant(Value v) { return AddConstant(&function_->chunk, v); }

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
  emit({OP_BUILD_LIST, 0x01, 0x02});                    // 3
  emit({OP_JUMP_IF_FALSE_POP, 0x00, 0x05}, 2);          // 6
  emit({OP_GETGLOBAL, 0x00, (uint8_t)text}, 2);         // 9
  emit({OP_CONSTANT8, (uint8_t)number}, 3);             // 12
  emit({OP_INVOKE, 0x00, (uint8_t)text, 2}, 3);         // 14
  emit({OP_STRUCT, 0x00, (uint8_t)text, 4}, 3);         // 18
  emit({OP_CLOSURE, 0x00, (uint8_t)closure, 1, 4, 0, 7}, 4);  // 22
  emit({OP_IDIV}, 4);                                   // 29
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

TEST_F(DisassemblerTest, EmptyPoolAndUntypedConstants) {
  emit({OP_RETURN});
  std::string out = listing();
  EXPECT_NE(out.find("|   Constantes del Chunk 0  |\n+--------------------------+\n"), std::string::npos);

  constant(NIL_VAL);
  out = listing();
  EXPECT_NE(out.find("000000 Error : Encontrada global sin tipo definido\n'\n"), std::string::npos);
}
