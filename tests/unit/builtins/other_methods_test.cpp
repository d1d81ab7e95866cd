/*
 * Tests the methods on integers, floats, nil, arrays, instances and bitmaps by calling them from
 * the VM's method tables and comparing shown results. Each case passes the receiver as its first
 * argument, so the argument counts in error messages leave it out. Two helpers build a class whose
 * methods are only names, and an array of given dimensions, each held through the fixture. Some
 * results are also checked on the objects themselves, such as the filled array and the bitmap's
 * field.
 */
#include "tests/unit/builtins/builtins_fixture.h"
#include "vm/builtins/copies.h"

namespace {

class OtherMethodsTest : public BuiltinsTest {
 protected:
  // A class named `name` with the given public methods (bodies do not matter here).
  static ObjClass* MakeClass(const char* name, std::initializer_list<const char*> methods) {
    ObjClass* klass = NewClass(AsString(Str(name)));
    Hold(ObjValue(klass));
    // Methods are stored with nil values, so only their names matter to the lookups tested.
    for (const char* method : methods) TableSet(&klass->methods, Str(method), NIL_VAL);
    return klass;
  }
  static ObjArray* MakeArray(std::initializer_list<int32_t> dims) {
    std::vector<Value> sizes;
    for (int32_t size : dims) sizes.push_back(IntValue(size));
    // The number of dimensions is passed as a byte, together with the sizes as integer Values.
    ObjArray* array = NewArrayWithDims((uint8_t)sizes.size(), sizes.data());
    Hold(ObjValue(array));
    return array;
  }
};

TEST_F(OtherMethodsTest, IntegerMethods) {
  // toByte keeps the low 8 bits (300 - 256 = 44, and -1 gives 255), while toUnsigned shows -1
  // unchanged. Digit and bit counts pad with zeros but never cut digits, so toHex(4096, 2) is
  // "1000". Counts of zero or below mean no padding, and widths cap at 8 hex digits and 32 bits,
  // so toHex(255, 20) gives eight digits.
  const CallCase cases[] = {
      {"toString", {42}, "\"42\""},
      {"toString", {-7}, "\"-7\""},
      {"toString", {1, 2}, "ERR_INVALID_ARG_NUMBER: Method 'toString' expects 0 arguments, but got 1."},
      {"toByte", {300}, "44"},
      {"toByte", {-1}, "255"},
      {"toBool", {0}, "false"},
      {"toBool", {-3}, "true"},
      {"toUnsigned", {-1}, "-1"},
      {"toHex", {255}, "\"FF\""},
      {"toHex", {255, 4}, "\"00FF\""},
      {"toHex", {255, 0}, "\"FF\""},
      {"toHex", {255, 20}, "\"000000FF\""},
      {"toHex", {255, 260}, "\"00FF\""},  // low 8 bits of the count: 4
      {"toHex", {-1}, "\"FFFFFFFF\""},
      {"toHex", {0}, "\"0\""},
      {"toHex", {4096, 2}, "\"1000\""},
      {"toHex", {1, 2.0}, "ERR_TYPE_MISMATCH: Argument for 'toHex' (numDigits) must be an integer."},
      {"toHex", {1, 2, 3}, "ERR_INVALID_ARG_NUMBER: Method 'toHex' expects 0 or 1 arguments, but got 2."},
      {"toBinary", {5}, "\"101\""},
      {"toBinary", {5, 8}, "\"00000101\""},
      {"toBinary", {5, 2}, "\"101\""},
      {"toBinary", {0}, "\"0\""},
      {"toBinary", {0, 4}, "\"0000\""},
      {"toBinary", {0, -3}, "\"0\""},
      {"toBinary", {-1}, "\"11111111111111111111111111111111\""},
      {"toBinary", {5, 40}, "\"00000000000000000000000000000101\""},
      {"toBinary", {5, "8"}, "ERR_TYPE_MISMATCH: Argument for 'toBinary' (numBits) must be an integer."},
      {"isEven", {-2}, "true"},
      {"isEven", {3}, "false"},
      {"isOdd", {-3}, "true"},
      {"isOdd", {4}, "false"},
      {"toFloat", {3}, "3.0"},
      {"toInt", {3}, "3"},
  };
  ExpectMethods(vm.IntegerMethods, cases);
}

TEST_F(OtherMethodsTest, FloatAndNilMethods) {
  // toInt on NaN gives 0; toBool is false only for zero, so -0.0 is false and NaN is true.
  const CallCase floats[] = {
      {"toInt", {3.7}, "3"},
      {"toInt", {-3.7}, "-3"},
      {"toInt", {std::nan("")}, "0"},
      {"toString", {2.5}, "\"2.5\""},
      {"toString", {0.1}, "\"0.1\""},
      {"toBool", {0.0}, "false"},
      {"toBool", {-0.0}, "false"},
      {"toBool", {std::nan("")}, "true"},
      {"toBool", {0.5}, "true"},
      {"toFloat", {1.25}, "1.25"},
      {"toFloat", {1.25, 1}, "ERR_INVALID_ARG_NUMBER: Method 'toFloat' expects 0 arguments, but got 1."},
  };
  ExpectMethods(vm.FloatMethods, floats);
  const CallCase nils[] = {
      {"toString", {Arg::Nil()}, "\"nil\""},
      {"toString", {Arg::Nil(), 1}, "ERR_INVALID_ARG_NUMBER: Method 'toString' expects 0 arguments, but got 1."},
  };
  ExpectMethods(vm.NilMethods, nils);
}

TEST_F(OtherMethodsTest, ArrayMethods) {
  // A 2 by 3 array: numdim gives 2, dim gives the sizes, and size gives 2 × 3 = 6.
  ObjArray* array = MakeArray({2, 3});
  Arg receiver = Arg::Of(ObjValue(array));
  const CallCase cases[] = {
      {"numdim", {receiver}, "2"},
      {"dim", {receiver}, "[2, 3]"},
      {"size", {receiver}, "6"},
      {"array", {receiver, "anything"}, "<object>"},
      {"array", {receiver}, "ERR_INVALID_ARG_NUMBER: Method 'array' expects 1 argument, but got 0."},
      {"fill", {receiver, 7}, "nil"},
      {"fill", {receiver}, "ERR_INVALID_ARG_NUMBER: Method 'fill' expects 1 argument, but got 0."},
      {"copy", {receiver, 1}, "ERR_INVALID_ARG_NUMBER: Method 'copy()' expects 0 arguments, but got 1."},
      {"clone", {receiver, 1}, "ERR_INVALID_ARG_NUMBER: Method 'clone()' expects 0 arguments, but got 1."},
  };
  ExpectMethods(vm.ArrayMethods, cases);
  // array returns the receiver itself, whatever its argument.
  EXPECT_EQ(Method(vm.ArrayMethods, "array", {receiver, 1}), ObjValue(array));
  // The fill(7) row in the table must have set every element.
  for (int32_t i = 0; i < array->count; i++) EXPECT_EQ(array->items[i], IntValue(7));
}

TEST_F(OtherMethodsTest, InstanceMethods) {
  // The class defines move and copy, so hasAttribute finds "move" through the class rather than
  // the fields.
  ObjClass* klass = MakeClass("Point", {"move", "copy"});
  ObjInstance* point = NewInstance(klass);
  Hold(ObjValue(point));
  TableSet(&point->fields, Str("x"), IntValue(1));
  // A private field, which neither properties nor hasAttribute reports.
  TableSet(&point->privateFields, Str("secret"), IntValue(2));
  Arg receiver = Arg::Of(ObjValue(point));
  // Rows run in order on one instance: setProperty adds y, removing a missing name returns nil,
  // and after removing x properties shows only y.
  const CallCase cases[] = {
      {"properties", {receiver}, "[\"x\"]"},
      {"hasAttribute", {receiver, "x"}, "true"},
      {"hasAttribute", {receiver, "move"}, "true"},
      {"hasAttribute", {receiver, "secret"}, "false"},
      {"hasAttribute", {receiver, 1}, "ERR_TYPE_MISMATCH: Argument passed to 'hasAttribute' must be a string."},
      {"setProperty", {receiver, "y", 5}, "nil"},
      {"setProperty", {receiver, 5, 5}, "ERR_TYPE_MISMATCH: Argument passed to 'setProperty' must be a string."},
      {"setProperty", {receiver, "y"}, "ERR_INVALID_ARG_NUMBER: Method 'setProperty' takes 2 arguments, but got 1."},
      {"remove", {receiver, "nothing"}, "nil"},
      {"remove", {receiver, "x"}, "nil"},
      {"properties", {receiver}, "[\"y\"]"},
      {"methods", {receiver, 1}, "ERR_INVALID_ARG_NUMBER: Method 'methods' takes no arguments, but got 1."},
      {"copy", {receiver, 1}, "ERR_INVALID_ARG_NUMBER: Method 'copy' takes no arguments, but got 1."},
  };
  ExpectMethods(vm.InstanceMethods, cases);
  Value methods = Method(vm.InstanceMethods, "methods", {receiver});
  ASSERT_TRUE(IsList(methods));
  EXPECT_EQ(AsList(methods)->count, 2);
  // The method names come from the class table, and the test accepts them in either order.
  EXPECT_TRUE(Show(methods) == "[\"move\", \"copy\"]" || Show(methods) == "[\"copy\", \"move\"]") << Show(methods);
}

TEST_F(OtherMethodsTest, BitmapMethodsReadTheFields) {
  ObjBitmap* bitmap = NewBitmap();
  Hold(ObjValue(bitmap));
  // The fields are set directly, so the methods are checked as readers of these values.
  bitmap->width = 320;
  bitmap->height = 200;
  bitmap->bitsPerPixel = 32;
  bitmap->pixelBytes = 256000;
  bitmap->transparentColour = 0x123456;
  Arg receiver = Arg::Of(ObjValue(bitmap));
  const CallCase cases[] = {
      {"width", {receiver}, "320"},
      {"height", {receiver}, "200"},
      {"bpp", {receiver}, "32"},
      {"size", {receiver}, "256000"},
      {"size", {receiver, 1}, "ERR_INVALID_ARG_NUMBER: Method 'size()' expects 0 arguments, but got 1."},
      {"tcolor", {receiver, 0xFF00FF}, "nil"},
      {"tcolor", {receiver, "red"}, "ERR_TYPE_MISMATCH: Argument for 'tcolor()' must be an integer."},
      {"tcolor", {receiver}, "ERR_INVALID_ARG_NUMBER: Method 'tcolor()' expects 1 argument, but got 0."},
  };
  ExpectMethods(vm.BitmapMethods, cases);
  // After the successful tcolor call, the field is expected to still hold the value set above.
  EXPECT_EQ(bitmap->transparentColour, 0x123456u);
}

}  // namespace
