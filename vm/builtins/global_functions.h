// The built-in functions every script can call without `use`, in one table:
// the compiler's scanner marks their names, its call check reads the argument
// counts, and InitVM registers the natives in this order.
#pragma once

#include <cstdint>

// The argument counts the compiler accepts: bit n for n arguments.
constexpr uint32_t ArgCount(int n) { return 1u << n; }
constexpr uint32_t kAnyArgCount = 0xFFFFFFFFu;
// A native whose name the compiler treats as an ordinary identifier: no
// compile-time check, the native checks its own count.
constexpr uint32_t kNotCheckedByCompiler = 0;

// print and println compile to instructions; they have no native.
//   X(name, counts)
#define ZORV_PRINT_FUNCTIONS(X) \
  X(print, kAnyArgCount)        \
  X(println, kAnyArgCount)

// The natives of the VM's globals (builtins/globals.cpp), in registration order.
//   X(name, native, counts)
#define ZORV_GLOBAL_NATIVES(X)                                    \
  X(readLine, ReadLineNative, ArgCount(0))                        \
  X(clock, ClockNative, ArgCount(0))                              \
  X(pause, PauseNative, ArgCount(1))                              \
  X(chr, ChrNative, ArgCount(1))                                  \
  X(randomize, RandomizeNative, ArgCount(1))                      \
  X(random, RandomNative, ArgCount(0) | ArgCount(1) | ArgCount(2)) \
  X(abs, AbsNative, ArgCount(1))                                  \
  X(round, RoundNative, ArgCount(1))                              \
  X(sqrt, SqrtNative, ArgCount(1))                                \
  X(len, LenNative, ArgCount(1))                                  \
  X(memUse, MemUseNative, ArgCount(0))                            \
  X(memFree, MemFreeNative, ArgCount(0))                          \
  X(ink, InkNative, kNotCheckedByCompiler)                        \
  X(paper, PaperNative, kNotCheckedByCompiler)                    \
  X(cls, ClsNative, kNotCheckedByCompiler)                        \
  X(int, IntNative, ArgCount(1))                                  \
  X(float, FloatNative, ArgCount(1))                              \
  X(vmerror, VmErrorNative, ArgCount(0))                          \
  X(platform, PlatformNative, ArgCount(0))                        \
  X(vlenght, VlenghtNative, ArgCount(2))                          \
  X(encode64, Encode64Native, ArgCount(1))                        \
  X(decode64, Decode64Native, ArgCount(1))                        \
  X(rgb, RgbNative, ArgCount(3))                                  \
  X(time, TimeNative, ArgCount(0) | ArgCount(1))

struct BuiltinFunction {
  const char* name;
  uint32_t counts;
};

// Every name above with its counts; the compiler's built-ins are those whose
// counts are not kNotCheckedByCompiler.
inline constexpr BuiltinFunction kBuiltinFunctions[] = {
#define ZORV_PRINT_BUILTIN(name, counts) {#name, counts},
    ZORV_PRINT_FUNCTIONS(ZORV_PRINT_BUILTIN)
#undef ZORV_PRINT_BUILTIN
#define ZORV_NATIVE_BUILTIN(name, native, counts) {#name, counts},
    ZORV_GLOBAL_NATIVES(ZORV_NATIVE_BUILTIN)
#undef ZORV_NATIVE_BUILTIN
};
