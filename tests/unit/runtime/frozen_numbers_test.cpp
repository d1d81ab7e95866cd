// The numbers shared with program files and the compiler must never drift.
#include <gtest/gtest.h>

#include "vm/error_codes.h"
#include "vm/native_modules.h"
#include "vm/object.h"
#include "vm/opcodes.h"

// Each case pins an opcode to its number and to the name kOpCodeInfo holds at that index, so
// reordering the enum or the table fails here.
TEST(FrozenNumbers, OpCodes) {
  struct Case {
    OpCode op;
    int number;
    const char* name;
  };
  const Case cases[] = {
      {OP_HALT, 0, "HALT"},           {OP_JUMP_CMP, 4, "JUMP_CMP"},         {OP_RETURN, 6, "RETURN"},
      {OP_STRUCT, 24, "STRUCT"},      {OP_POP, 28, "POP"},                  {OP_SET_IN_ARRAY, 31, "SET_IN_ARRAY"},
      {OP_CLOSURE, 40, "CLOSURE"},    {OP_INVOKE_INSIDE, 44, "INVOKE_INSIDE"}, {OP_EQU, 46, "EQU"},
      {OP_IDIV, 56, "IDIV"},          {OP_CALL, 67, "CALL"},                {OP_GETMODULPROP, 78, "GETMODULPROP"},
      {OP_EXIT, 80, "EXIT"},          {OP_THROW, 83, "THROW"},              {OP_ITER_GET, 88, "ITER_GET"},
      {OP_CONSTANT8, 93, "CONSTANT8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((int)c.op, c.number) << c.name;
    EXPECT_STREQ(kOpCodeInfo[c.number].name, c.name);
  }
  // Exactly 90 numbers below kOpCodeLimit are in use; the listed gaps, 255 included, must stay
  // free.
  int assigned = 0;
  for (int op = 0; op < kOpCodeLimit; op++) assigned += IsAssignedOpCode(op);
  EXPECT_EQ(assigned, 90);
  for (int op : {25, 26, 27, 79, 94, 255}) EXPECT_FALSE(IsAssignedOpCode(op)) << op;
  // OperandBytes reads the operand description kept in kOpCodeInfo: INVOKE takes 3 bytes and
  // GETLOCAL 2.
  EXPECT_EQ(OperandBytes(kOpCodeInfo[OP_INVOKE].operands), 3);
  EXPECT_EQ(OperandBytes(kOpCodeInfo[OP_GETLOCAL].operands), 2);
}

TEST(FrozenNumbers, ErrorCodes) {
  // Codes 0 to 29 have names; anything outside that range, 30 or negative, maps to the same
  // placeholder name.
  EXPECT_STREQ(ErrorCodeName(0), "ERR_NO_ERROR");
  EXPECT_STREQ(ErrorCodeName(ERR_DIVISION_BY_ZERO), "ERR_DIVISION_BY_ZERO");
  EXPECT_EQ((int)ERR_DIVISION_BY_ZERO, 14);
  EXPECT_EQ((int)ERR_INVALID_FORMAT, 25);
  EXPECT_STREQ(ErrorCodeName(29), "ERR_TIME_OUT");
  EXPECT_STREQ(ErrorCodeName(30), "InvalidErrorCode");
  EXPECT_STREQ(ErrorCodeName(-1), "InvalidErrorCode");
}

TEST(FrozenNumbers, NativeModuleOrder) {
  const char* expected[] = {"Math", "Display", "File",    "JSON",  "Draw",  "Bytes", "Bitmap",
                            "Sprite", "Scene", "GPIO",    "GC",    "Http",  "MQTT",  "GridMap",
                            "Input",  "Timer", "I2C",     "Power", "LED",   "Sound"};
  // The order fixes each module's index; NativeModuleIndex is its inverse and matches names
  // case-sensitively, so "math" is not found.
  for (int i = 0; i < kNativeModuleCount; i++) {
    EXPECT_STREQ(kNativeModuleNames[i], expected[i]);
    EXPECT_EQ(NativeModuleIndex(expected[i]), i);
  }
  EXPECT_EQ(NativeModuleIndex("math"), -1);
}

TEST(FrozenNumbers, ObjectKinds) {
  // Spot checks of object kind numbers; inserting a kind ahead of any of them shifts its number
  // and fails here.
  EXPECT_EQ((int)OBJ_BOUND_METHOD, 0);
  EXPECT_EQ((int)OBJ_STRING, 6);
  EXPECT_EQ((int)OBJ_ABSTRACT, 14);
  EXPECT_EQ((int)OBJ_EXCEPTION, 19);
  EXPECT_EQ((int)OBJ_VECTOR3D, 20);
}
