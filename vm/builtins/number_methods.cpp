// The methods of integers, floats and nil.
#include <cstdio>

#include "vm/builtins/builtins.h"
#include "vm/builtins/native_support.h"
#include "vm/print.h"

namespace {

// Shared by integers and floats: the "%.15g" text of the number.
Value ToString(int argCount, Value* args) {
  // NumberToText fills the fixed local buffer and returns the byte count, which sets the new
  // string's length.
  if (argCount != 0) return ArgCountError("Method 'toString' expects 0 arguments, but got %d.", argCount);
  char text[kNumberTextSize];
  int length = NumberToText(args[0], text);
  return StringValue(text, length);
}

Value ToByte(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toByte' expects 0 arguments, but got %d.", argCount);
  // Keeps the low eight bits, so -1 gives 255 and 300 gives 44.
  return IntValue(AsInt(args[0]) & 0xFF);
}

Value IntegerToBool(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toBool' expects 0 arguments, but got %d.", argCount);
  return BoolValue(AsInt(args[0]) != 0);
}

Value ToUnsigned(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toUnsigned' expects 0 arguments, but got %d.", argCount);
  return args[0];
}

// Upper-case hexadecimal of the 32-bit pattern, with at least the requested number
// of digits (1 to 8); never cut.
Value ToHex(int argCount, Value* args) {
  if (argCount > 1) return ArgCountError("Method 'toHex' expects 0 or 1 arguments, but got %d.", argCount);
  int digits = 1;
  if (argCount == 1) {
    if (!IsInt(args[1])) return ArgTypeError("Argument for 'toHex' (numDigits) must be an integer.");
    // Only the low byte of the argument counts before clamping: 256 becomes 0 and then 1, and -1
    // becomes 255 and then 8.
    digits = AsInt(args[1]) & 0xFF;
    digits = digits == 0 ? 1 : (digits > 8 ? 8 : digits);
  }
  char text[16];
  // %.*X pads with zeros up to the digit count and prints more digits when the value needs them;
  // e.g. 255 with 1 digit gives "FF", and negatives print their 32-bit pattern, such as FFFFFFFF
  // for -1.
  std::snprintf(text, sizeof text, "%.*X", digits, (unsigned)AsInt(args[0]));
  return CStringValue(text);
}

// Binary digits of the 32-bit pattern from its highest set bit, padded on the
// left with zeros to the requested width (1 to 32).
Value ToBinary(int argCount, Value* args) {
  if (argCount > 1) return ArgCountError("Method 'toBinary' expects 0 or 1 arguments, but got %d.", argCount);
  int width = 1;
  if (argCount == 1) {
    if (!IsInt(args[1])) return ArgTypeError("Argument for 'toBinary' (numBits) must be an integer.");
    int32_t bits = AsInt(args[1]);
    // Unlike toHex, the whole argument is clamped: 0 or a negative gives 1, and anything above 32
    // gives 32.
    width = bits > 32 ? 32 : (bits <= 0 ? 1 : bits);
  }
  uint32_t value = (uint32_t)AsInt(args[0]);
  int significant = 0;
  // Counts the bits up to the highest set one; 0 has none, so for 0 the width alone decides the
  // length.
  for (uint32_t rest = value; rest != 0; rest >>= 1) significant++;
  // The output is never shorter than the value needs; e.g. 5 with width 8 gives 00000101, and 5
  // with width 2 still gives 101.
  int length = significant > width ? significant : width;
  char text[33];
  for (int i = 0; i < length; i++) {
    int bit = length - 1 - i;
    // Fills from the most significant position down, so text[0] holds bit length - 1.
    text[i] = (bit < 32 && ((value >> bit) & 1)) ? '1' : '0';
  }
  return StringValue(text, length);
}

Value IsEven(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isEven' expects 0 arguments, but got %d.", argCount);
  // Testing the low bit also holds for negatives: -3 & 1 is 1, so -3 is odd.
  return BoolValue((AsInt(args[0]) & 1) == 0);
}

Value IsOdd(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'isOdd' expects 0 arguments, but got %d.", argCount);
  return BoolValue((AsInt(args[0]) & 1) == 1);
}

Value IntegerToFloat(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toFloat' expects 0 arguments, but got %d.", argCount);
  // Every 32-bit integer is exactly representable as a double, so this conversion loses nothing.
  return DoubleValue((double)AsInt(args[0]));
}

Value IntegerToInt(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toInt' expects 0 arguments, but got %d.", argCount);
  return args[0];
}

Value FloatToInt(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toInt' expects 0 arguments, but got %d.", argCount);
  return IntValue(WrapToInt32(AsDouble(args[0])));
}

// NaN is true: only the two zeros are false.
Value FloatToBool(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toBool' expects 0 arguments, but got %d.", argCount);
  return BoolValue(!(AsDouble(args[0]) == 0.0));
}

Value FloatToFloat(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'toFloat' expects 0 arguments, but got %d.", argCount);
  return args[0];
}

Value NilToString(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Method 'toString' expects 0 arguments, but got %d.", argCount);
  return CStringValue("nil");
}

// Name and native pairs that the Register functions at the end install into the per-type method
// tables; toString is shared with floats.
const NativeEntry kIntegerMethods[] = {
    {"toString", ToString}, {"toByte", ToByte},     {"toBool", IntegerToBool}, {"toUnsigned", ToUnsigned},
    {"toHex", ToHex},       {"toBinary", ToBinary}, {"isEven", IsEven},        {"isOdd", IsOdd},
    {"toFloat", IntegerToFloat}, {"toInt", IntegerToInt},
};

const NativeEntry kFloatMethods[] = {
    {"toInt", FloatToInt}, {"toString", ToString}, {"toBool", FloatToBool}, {"toFloat", FloatToFloat},
};

const NativeEntry kNilMethods[] = {
    {"toString", NilToString},
};

}  // namespace

void RegisterIntegerMethods() { DefineNatives(&vm.IntegerMethods, kIntegerMethods); }
void RegisterFloatMethods() { DefineNatives(&vm.FloatMethods, kFloatMethods); }
void RegisterNilMethods() { DefineNatives(&vm.NilMethods, kNilMethods); }
