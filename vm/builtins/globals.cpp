// The global built-in functions.
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "vm/builtins/builtins.h"
#include "vm/builtins/global_functions.h"
#include "vm/builtins/native_support.h"
#include "vm/builtins/random.h"

namespace {

// Taken when the runtime is loaded: `clock` counts from here.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

Value ReadLineNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'readLine' expects no arguments, but got %d.", argCount);
  ScratchText line;
  for (;;) {
    int byte = std::getchar();
    // At end of input the line read so far is returned, which is "" if nothing came. Unlike a
    // file's readLine, this never gives nil.
    if (byte == EOF) {
      // Without clearing, the end-of-file flag would stay set and every later call would return at
      // once.
      std::clearerr(stdin);  // a later call reads again
      break;
    }
    if (byte == '\n') break;
    // Append fails once the line would pass the string size limit. The byte is pushed back rather
    // than lost.
    if (!line.Append((char)byte)) {
      std::ungetc(byte, stdin);  // the next call reads on from here
      line.Release();
      return StringTooLongError();
    }
  }
  // Text-mode input: a carriage return before the line feed is not part of the line.
  if (line.length > 0 && line.bytes[line.length - 1] == '\r') line.length--;
  return line.TakeAsString();
}

Value ClockNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'clock' expects 0 arguments, but got %d.", argCount);
  // The steady clock is not moved by changes to the wall clock, so the differences never go
  // backwards.
  auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
  int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // The count keeps only its low 32 bits, read as signed: after 2^31 ms, about 24.8 days, it turns
  // negative and keeps counting.
  return IntValue((int32_t)(uint32_t)milliseconds);
}

Value PauseNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'pause' expects 1 argument, but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'pause' must be an integer.");
  if (AsInt(args[1]) < 0) return ArgValueError("Argument for 'pause' must not be negative.");
  // Flushing first makes text printed before the pause appear before the wait.
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(AsInt(args[1])));
  return NIL_VAL;
}

Value ChrNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'chr' expects 1 argument, but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'chr' must be an integer.");
  // Only the low 8 bits are used, so chr(321) is the same as chr(65).
  char byte = (char)(uint8_t)AsInt(args[1]);
  // A zero byte gives the empty string, so chr(0) and chr(256) both return "".
  return StringValue(&byte, byte == 0 ? 0 : 1);
}

Value RandomizeNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'randomize' expects 1 argument, but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'randomize' must be an integer.");
  RandomSeed(AsInt(args[1]));
  return NIL_VAL;
}

// random(max): 0 .. max inclusive; the bound max + 1 must be a non-zero 32-bit number.
Value RandomUpTo(Value max) {
  if (IsInt(max)) {
    if (AsInt(max) < 0) return ArgValueError("Argument for 'random(max)' must not be negative.");
    // max + 1 is computed as unsigned, so even max = 2147483647 gives the valid bound 2147483648.
    return IntValue((int32_t)RandomBelow((uint32_t)AsInt(max) + 1));
  }
  double limit = AsDouble(max);
  // The negated test also rejects NaN, which is not greater than or equal to anything.
  if (!(limit >= 0.0)) return ArgValueError("Argument for 'random(max)' must not be negative.");
  // The bound must fit the uint32 cast. A fraction is truncated after adding 1: max 2.5 gives
  // bound 3, so 0.0, 1.0 or 2.0.
  if (limit + 1.0 >= 4294967296.0) {
    return ArgValueError("Argument for 'random(max)' must be below 4294967295.");
  }
  return DoubleValue((double)RandomBelow((uint32_t)(limit + 1.0)));
}

Value RandomNative(int argCount, Value* args) {
  if (argCount > 2) return ArgCountError("Function 'random' expects 0, 1, or 2 arguments, but got %d.", argCount);
  // The raw 32-bit output read as signed, which can be any int32.
  if (argCount == 0) return IntValue((int32_t)RandomNext());
  if (argCount == 1) {
    if (!IsNumber(args[1])) return ArgTypeError("Argument for 'random(max)' must be a number.");
    return RandomUpTo(args[1]);
  }
  Value a = args[1], b = args[2];
  if (IsInt(a) && IsInt(b)) {
    int32_t lo = AsInt(a) < AsInt(b) ? AsInt(a) : AsInt(b);
    int32_t hi = AsInt(a) < AsInt(b) ? AsInt(b) : AsInt(a);
    // Unsigned arithmetic keeps the width exact: lo -5 and hi 5 give 11. The full range
    // INT32_MIN..INT32_MAX wraps to 0.
    uint32_t bound = (uint32_t)hi - (uint32_t)lo + 1;
    // A range of all 2^32 integers: every step output is already uniform in it.
    uint32_t offset = bound == 0 ? RandomNext() : RandomBelow(bound);
    // Adding as unsigned and casting back avoids signed overflow. lo -5 with offset 3 gives -2.
    return IntValue((int32_t)((uint32_t)lo + offset));
  }
  // Mixing an integer with a float is rejected here, as is any non-number.
  if (!(IsDouble(a) && IsDouble(b))) {
    return ArgTypeError("All arguments for 'random(min, max)' must be numbers of the same type.");
  }
  double lo = std::fmin(AsDouble(a), AsDouble(b));
  double hi = std::fmax(AsDouble(a), AsDouble(b));
  // The fraction runs from 0 to 1 inclusive, so both lo and hi can be returned.
  return DoubleValue(lo + (RandomNext() / 4294967295.0) * (hi - lo));
}

Value AbsNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'abs' expects 1 argument, but got %d.", argCount);
  if (!IsNumber(args[1])) return ArgTypeError("Argument for 'abs' must be a number.");
  if (IsInt(args[1])) {
    int32_t value = AsInt(args[1]);
    return IntValue(value < 0 ? WrapNegate(value) : value);  // the 32-bit minimum stays itself
  }
  // For a float, clearing bit 63 of the Value clears the IEEE sign bit, so -0.0 becomes 0.0 and
  // NaN keeps its payload.
  return args[1] & ~(1ULL << 63);
}

Value RoundNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'round' expects 1 argument, but got %d.", argCount);
  if (!IsNumber(args[1])) return ArgTypeError("Argument for 'round' must be a number.");
  // An integer is already whole and is returned unchanged, still as an integer.
  if (IsInt(args[1])) return args[1];
  // Halves round away from zero: 2.5 gives 3.0 and -2.5 gives -3.0. The result stays a float.
  return DoubleValue(std::round(AsDouble(args[1])));
}

Value SqrtNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'sqrt' expects 1 argument, but got %d.", argCount);
  if (!IsNumber(args[1])) return ArgTypeError("Argument for 'sqrt' must be a number.");
  // Integers are widened to double first. A negative argument gives NaN rather than an error.
  return DoubleValue(std::sqrt(AsNumber(args[1])));
}

Value LenNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'len' expects 1 argument, but got %d.", argCount);
  Value value = args[1];
  if (IsString(value)) return IntValue(AsString(value)->length);
  if (IsList(value)) return IntValue(AsList(value)->count);
  // A map's length is its count of live entries as given by TableLiveCount.
  if (IsMap(value)) return IntValue(TableLiveCount(&AsMap(value)->entries));
  return ArgTypeError("Argument for 'len' must be a string, list, or map.");
}

Value MemUseNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'memUse' expects no arguments, but got %d.", argCount);
  // Past 2 GB the count is a float, never a negative integer.
  const uint64_t bytes = (uint64_t)vm.bytesAllocated + vm.nativeBytes;
  // The sum is taken in 64 bits, so it cannot wrap before the comparison with INT32_MAX.
  return bytes > INT32_MAX ? DoubleValue((double)bytes) : IntValue((int32_t)bytes);
}

Value MemFreeNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'memFree' expects no arguments, but got %d.", argCount);
  // Always 0.
  return IntValue(0);
}

// The desktop console has no palette: `ink` and `paper` only check their argument.
Value InkNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'ink' expects 1 argument, but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'ink' must be an integer.");
  return NIL_VAL;
}

Value PaperNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'paper' expects 1 argument, but got %d.", argCount);
  if (!IsInt(args[1])) return ArgTypeError("Argument for 'paper' must be an integer.");
  return NIL_VAL;
}

Value ClsNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'cls' expects no arguments, but got %d.", argCount);
  // Only a terminal is cleared; redirected output gets no escape codes.
  if (isatty(STDOUT_FILENO)) {
    // Only written when stdout is a terminal; the flush shows it at once.
    std::fputs("\x1b[H\x1b[2J\x1b[3J", stdout);
    std::fflush(stdout);
  }
  return NIL_VAL;
}

Value IntNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'int' expects 1 argument, but got %d.", argCount);
  Value value = args[1];
  if (IsInt(value)) return value;
  if (IsBool(value)) return IntValue(AsBool(value) ? 1 : 0);
  if (IsDouble(value)) return IntValue(WrapToInt32(AsDouble(value)));
  return ArgTypeError("Cannot convert the given type to an integer.");
}

Value FloatNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'float' expects 1 argument, but got %d.", argCount);
  Value value = args[1];
  if (IsDouble(value)) return value;
  if (IsInt(value)) return DoubleValue((double)AsInt(value));
  if (IsBool(value)) return DoubleValue(AsBool(value) ? 1.0 : 0.0);
  return ArgTypeError("Cannot convert the given type to a Float.");
}

// Any argument count: vmerror never fails.
Value VmErrorNative(int, Value*) {
  int32_t code = vm.vmErrorCode;
  // Reading the code resets it, so a second call returns 0 until another error sets it again.
  vm.vmErrorCode = 0;
  return IntValue(code);
}

Value PlatformNative(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Function 'platform' expects 0 arguments, but got %d.", argCount);
  return IntValue(4);
}

// Lets vlenght accept true and false as 1 and 0; any other non-number fails.
bool AsPlainNumber(Value value, double* number) {
  if (IsNumber(value)) {
    *number = AsNumber(value);
    return true;
  }
  if (IsBool(value)) {
    *number = AsBool(value) ? 1.0 : 0.0;
    return true;
  }
  return false;
}

Value VlenghtNative(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Function 'vlenght' expects 2 arguments, but got %d.", argCount);
  double x, y;
  if (!(AsPlainNumber(args[1], &x) && AsPlainNumber(args[2], &y))) {
    return ArgTypeError("Arguments for 'vlenght' must be numbers.");
  }
  // For example vlenght(3, 4) is 5.0.
  return DoubleValue(std::sqrt(x * x + y * y));
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Value Encode64Native(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'encode' expects 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'encode' must be a string.");
  ObjString* input = AsString(args[1]);
  // Four characters per started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8.
  int64_t outputLength = ((int64_t)input->length + 2) / 3 * 4;
  if (!FitsInString(outputLength)) return StringTooLongError();
  // The extra byte holds the terminating zero written after the loop.
  char* output = AllocateArray<char>((size_t)outputLength + 1);
  const uint8_t* bytes = (const uint8_t*)input->chars;
  char* out = output;
  for (int32_t i = 0; i < input->length; i += 3) {
    int32_t left = input->length - i;
    uint32_t group = (uint32_t)bytes[i] << 16;
    // Missing bytes of a final short group count as zero, and their output characters become '='
    // below.
    if (left > 1) group |= (uint32_t)bytes[i + 1] << 8;
    if (left > 2) group |= bytes[i + 2];
    *out++ = kBase64Alphabet[(group >> 18) & 63];
    *out++ = kBase64Alphabet[(group >> 12) & 63];
    *out++ = left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    *out++ = left > 2 ? kBase64Alphabet[group & 63] : '=';
  }
  *out = '\0';
  // output is handed to TakeString and is not freed here, unlike Decode64Native's buffer.
  return ObjValue(TakeString(output, (int32_t)outputLength));
}

// Outside the alphabet every byte counts as 0; "=" is the padding mark 64.
uint8_t Base64DigitOf(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return byte - 'A';
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 26;
  if (byte >= '0' && byte <= '9') return byte - '0' + 52;
  if (byte == '+') return 62;
  if (byte == '/') return 63;
  if (byte == '=') return 64;
  return 0;
}

Value Decode64Native(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'decode' expects 1 argument, but got %d.", argCount);
  if (!IsString(args[1])) return ArgTypeError("Argument for 'decode' must be a string.");
  ObjString* input = AsString(args[1]);
  // Only whole groups of four are decoded: 6 characters give 1 group, and the last 2 are ignored.
  int32_t groups = input->length / 4;
  // Three bytes at most per group, plus one spare.
  size_t capacity = (size_t)groups * 3 + 1;
  char* output = AllocateArray<char>(capacity);
  int32_t length = 0;
  const uint8_t* bytes = (const uint8_t*)input->chars;
  for (int32_t g = 0; g < groups; g++) {
    uint32_t w = Base64DigitOf(bytes[4 * g]), x = Base64DigitOf(bytes[4 * g + 1]);
    uint32_t y = Base64DigitOf(bytes[4 * g + 2]), z = Base64DigitOf(bytes[4 * g + 3]);
    // The & 0xFF keeps each byte to 8 bits when a digit is 64, the padding mark, or when the bits
    // shifted up pass a byte.
    output[length++] = (char)((w * 4 + x / 16) & 0xFF);
    // Padding in the third place ends the group after one byte, and in the fourth after two. Later
    // groups are still decoded.
    if (y != 64) output[length++] = (char)((x * 16 + y / 4) & 0xFF);
    if (y != 64 && z != 64) output[length++] = (char)((y * 64 + z) & 0xFF);
  }
  Value result = StringValue(output, length);
  FreeArray<char>(output, capacity);
  return result;
}

// Truncated toward zero and clamped to 0..255 in the double range, so a huge
// component saturates instead of wrapping around.
int32_t ColourComponent(Value value) {
  // Integers are clamped directly: -7 gives 0 and 300 gives 255.
  if (IsInt(value)) return AsInt(value) < 0 ? 0 : (AsInt(value) > 255 ? 255 : AsInt(value));
  double component = std::trunc(AsDouble(value));
  // The negated test sends NaN, as well as zero and negatives, to 0.
  if (!(component > 0.0)) return 0;
  return component > 255.0 ? 255 : (int32_t)component;
}

Value RgbNative(int argCount, Value* args) {
  if (argCount != 3) return ArgCountError("Function 'rgb' expects 3 arguments, but got %d.", argCount);
  if (!(IsNumber(args[1]) && IsNumber(args[2]) && IsNumber(args[3]))) {
    return ArgTypeError("All arguments for 'rgb' must be numbers.");
  }
  // Packs the components as 0xRRGGBB: rgb(1, 2, 3) is 65536 + 512 + 3 = 66051.
  return IntValue(ColourComponent(args[1]) * 65536 + ColourComponent(args[2]) * 256 + ColourComponent(args[3]));
}

// Room for 79 characters of text and the terminating zero.
constexpr size_t kTimeBufferSize = 80;

Value TimeNative(int argCount, Value* args) {
  if (argCount > 1) return ArgCountError("Function 'time' expects 0 or 1 arguments, but got %d.", argCount);
  if (argCount == 1 && !IsString(args[1])) return ArgTypeError("Argument for 'time' must be a string.");
  std::time_t now = std::time(nullptr);
  std::tm local;
  // localtime_r writes into the local struct instead of a shared static one.
  localtime_r(&now, &local);
  char buffer[kTimeBufferSize];
  if (argCount == 0) {
    // This fixed format always fits in the buffer.
    std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    return CStringValue(buffer);
  }
  const char* format = AsCString(args[1]);
  size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  // An empty format gives 0 legitimately and skips the retry.
  if (length == 0 && format[0] != '\0') {
    // strftime gives 0 both for an empty result and for one that does not fit:
    // a retry with room for any expansion tells them apart.
    size_t roomy = std::strlen(format) * 64 + 256;
    char* wide = (char*)std::malloc(roomy);
    // Failing to allocate ends the process rather than returning an error.
    if (wide == nullptr) std::exit(1);
    size_t wideLength = std::strftime(wide, roomy, format, &local);
    std::free(wide);
    // Only output that is too long for the buffer is an error. A retry that also gives 0 means the
    // result really is empty.
    if (wideLength > 0) {
      return ArgValueError("The text of 'time' must fit in %d bytes.", (int)kTimeBufferSize - 1);
    }
  }
  // When the retry showed an empty result, length is 0 and "" is returned.
  return StringValue(buffer, (int32_t)length);
}

// constexpr: const alone leaves the address comparison to run-time initialisation.
constexpr NativeEntry kGlobals[] = {
#define ZORV_GLOBAL_ENTRY(name, native, counts) {#name, native, native == LenNative ? NATIVE_LEN : NATIVE_CALL},
    ZORV_GLOBAL_NATIVES(ZORV_GLOBAL_ENTRY)
#undef ZORV_GLOBAL_ENTRY
};

}  // namespace

// Rounds to float precision. Converting a finite double outside float's range to float is
// undefined in C++, so those values are handled first.
double RoundToSingle(double value) {
  static const double kFloatMax = FLT_MAX;
  // This is (2^25 - 1) * 2^103. A value exactly here rounds to infinity, since FLT_MAX's odd last
  // mantissa bit loses the tie to even.
  static const double kHalfwayToOverflow = std::ldexp(33554431.0, 103);  // FLT_MAX + half an ulp
  if (std::fabs(value) > kFloatMax && std::isfinite(value)) {
    return std::fabs(value) >= kHalfwayToOverflow ? std::copysign(INFINITY, value) : std::copysign(kFloatMax, value);
  }
  // NaN and the infinities go through the conversion unchanged.
  return (double)(float)value;
}

// Adds every global native to vm.globals, in the order of ZORV_GLOBAL_NATIVES.
void RegisterGlobals() { DefineNatives(&vm.globals, kGlobals); }
