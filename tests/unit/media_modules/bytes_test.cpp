// Byte buffers: the module's functions and the buffer methods, as a table.
#include "media_modules_fixture.h"

namespace {

// Buffer makes a zeroed buffer of the given size through Bytes.new and holds it for the test.
class BytesTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    bytes = Open(NativeModuleIndexOf_Bytes);
  }
  Value Buffer(int size) { return Hold(Call(bytes, "new", {size})); }
  ObjModule* bytes = nullptr;
};

TEST_F(BytesTest, ModuleFunctions) {
  Value six = Buffer(6);
  EXPECT_EQ(InvokeShown(six, "size", {}), "6");
  EXPECT_EQ(InvokeShown(six, "read", {5}), "0");  // new buffers start zeroed
  // Sizes must lie in 0..268435456, and 2147483647 is above that.
  const CallCase cases[] = {
      {"new", {Arg::Of(ObjValue(bytes))}, "ERR_INVALID_ARG_NUMBER: Function 'Bytes.new()' expects 1 argument, but got 0."},
      {"new", {Arg::Of(ObjValue(bytes)), 1.5}, "ERR_TYPE_MISMATCH: Size argument for 'Bytes.new()' must be an integer."},
      {"new", {Arg::Of(ObjValue(bytes)), -1},
       "ERR_INVALID_VALUE: Size argument for 'Bytes.new()' must be between 0 and 268435456, got -1."},
      {"new", {Arg::Of(ObjValue(bytes)), 2147483647},
       "ERR_INVALID_VALUE: Size argument for 'Bytes.new()' must be between 0 and 268435456, got 2147483647."},
      {"clone", {Arg::Of(ObjValue(bytes)), 1, 2},
       "ERR_INVALID_ARG_NUMBER: Function 'Bytes.clone()' expects 1 argument, but got 2."},
      {"clone", {Arg::Of(ObjValue(bytes)), "abc"}, "ERR_TYPE_MISMATCH: Argument for 'Bytes.clone()' must be a Bytes object."},
  };
  ExpectMethods(bytes->members, cases);
}

// Indexes count whole elements: read16 at 1 covers bytes 2 and 3, and read32 at 1 would need bytes
// 4 to 7 of a six-byte buffer. Writing -2 as 32 bits stores FE FF FF FF, low byte first. So byte 0
// reads 254, bytes 2 and 3 read as 16 bits give an unsigned 65535, and read32 gives back -2.
TEST_F(BytesTest, MethodsReadAndWriteLittleEndian) {
  Value six = Buffer(6);
  Value empty = Buffer(0);
  struct Row {
    Value receiver;
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  };
  // Writes keep only the low bits: 300 stores 44, and 0x12345 written as 16 bits at index 2 puts
  // 0x2345 in bytes 4 and 5, low byte 69 first. A negative index is shown as its unsigned 32-bit
  // value. 0x1FF fills every byte with 0xFF. An empty buffer fills without error but has nothing
  // to read.
  const Row rows[] = {
      {six, "write32", {0, -2}, "nil"},
      {six, "read", {0}, "254"},
      {six, "read", {3}, "255"},
      {six, "read32", {0}, "-2"},
      {six, "read16", {1}, "65535"},
      {six, "read16", {2}, "0"},  // bytes 4 and 5
      {six, "read16", {3}, "ERR_INDEX_OUT_OF_RANGE: Index 3 is out of range in 'read16()'."},
      {six, "read32", {1}, "ERR_INDEX_OUT_OF_RANGE: Index 1 is out of range in 'read32()'."},
      {six, "write", {5, 300}, "nil"},
      {six, "read", {5}, "44"},
      {six, "write16", {2, 0x12345}, "nil"},
      {six, "read", {4}, "69"},
      {six, "read", {5}, "35"},
      {six, "write", {1, 7.9}, "nil"},  // a number: truncated
      {six, "read", {1}, "7"},
      {six, "read", {-1}, "ERR_INDEX_OUT_OF_RANGE: Index 4294967295 is out of range in 'read()'."},
      {six, "write", {6, 1}, "ERR_INDEX_OUT_OF_RANGE: Index 6 is out of range in 'write()'."},
      {six, "write32", {2, 1}, "ERR_INDEX_OUT_OF_RANGE: Index 2 is out of range in 'write32()'."},
      {six, "write", {0, "x"}, "ERR_TYPE_MISMATCH: Value argument for 'write()' must be a number."},
      {six, "read", {0.5}, "ERR_TYPE_MISMATCH: Index argument for 'read()' must be an integer."},
      {six, "write16", {"0", 1}, "ERR_TYPE_MISMATCH: Index argument for 'write16()' must be an integer."},
      {six, "read", {}, "ERR_INVALID_ARG_NUMBER: Method 'read()' expects 1 argument, but got 0."},
      {six, "write", {1}, "ERR_INVALID_ARG_NUMBER: Method 'write()' expects 2 arguments, but got 1."},
      {six, "read32", {1, 2}, "ERR_INVALID_ARG_NUMBER: Method 'read32()' expects 1 argument, but got 2."},
      {six, "fill", {0x1FF}, "nil"},
      {six, "read32", {0}, "-1"},
      {six, "fill", {}, "ERR_INVALID_ARG_NUMBER: Method 'fill()' expects 1 argument, but got 0."},
      {six, "fill", {true}, "ERR_TYPE_MISMATCH: Argument for 'fill()' must be an integer."},
      {six, "size", {1}, "ERR_INVALID_ARG_NUMBER: Method 'size()' expects 0 arguments, but got 1."},
      {empty, "size", {}, "0"},
      {empty, "fill", {9}, "nil"},
      {empty, "read", {0}, "ERR_INDEX_OUT_OF_RANGE: Index 0 is out of range in 'read()'."},
      {empty, "read16", {0}, "ERR_INDEX_OUT_OF_RANGE: Index 0 is out of range in 'read16()'."},
  };
  // Each row calls the method on its receiver and compares the shown result.
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(InvokeShown(row.receiver, row.name, row.args), row.expected) << row.name;
  }
  // fill and size check their receiver before their arguments.
  Value notBuffer = Str("text");
  // The method table is called directly with a string receiver. The second call also passes an
  // extra argument, and the receiver error still comes first.
  EXPECT_EQ(Show(Method(vm.BytesMethods, "fill", {Arg::Of(notBuffer)})),
            "ERR_TYPE_MISMATCH: Method 'fill()' must be called on a Bytes object.");
  EXPECT_EQ(Show(Method(vm.BytesMethods, "size", {Arg::Of(notBuffer), 1})),
            "ERR_TYPE_MISMATCH: Method 'size()' must be called on a Bytes object.");
}

// Creating a 1000-byte buffer raises bytesAllocated by at least 1000. The clone copies the filled
// bytes and after that changes on its own.
TEST_F(BytesTest, CloneIsIndependentAndCounted) {
  uint32_t before = vm.bytesAllocated;
  Value source = Buffer(1000);
  EXPECT_GE(vm.bytesAllocated - before, 1000u);
  Invoke(source, "fill", {5});
  Value copy = Hold(Call(bytes, "clone", {Arg::Of(source)}));
  Invoke(copy, "write", {0, 9});
  EXPECT_EQ(InvokeShown(source, "read", {0}), "5");
  EXPECT_EQ(InvokeShown(copy, "read", {0}), "9");
  EXPECT_EQ(InvokeShown(copy, "read", {999}), "5");
  // describe returns a heap string, which the caller frees.
  char* name = AsAbstract(copy)->describe(AsAbstract(copy));
  EXPECT_STREQ(name, "<bytes>");
  std::free(name);

  // Dropped buffers give their bytes back to the count.
  vm.stackTop = vm.stack;
  uint32_t held = vm.bytesAllocated;
  CollectGarbage();
  // Both 1000-byte buffers are gone after the collection, so the count falls by at least 2000.
  EXPECT_LE(vm.bytesAllocated + 2000, held);
}

}  // namespace
