// The GC module: switch the collector off and on, run it, change its growth factor.
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"

namespace {

// Both bounds are inclusive: Factor accepts exactly 1.0 and exactly 100.0.
constexpr double kMinGrowthFactor = 1.0;
constexpr double kMaxGrowthFactor = 100.0;

// This is shared by the four natives that take no arguments. The name goes into the message, so
// "collect" with 2 arguments reports 'GC.collect()' and 2.
Value ExpectNoArguments(const char* name, int argCount) {
  return ArgCountError("Function 'GC.%s()' expects 0 arguments, but got %d.", name, argCount);
}

Value Collect(int argCount, Value*) {
  if (argCount != 0) return ExpectNoArguments("collect", argCount);
  // The collector runs even while scripts have disabled it. The flag is saved, forced on for the
  // one collection, then restored, so a disabled collector stays disabled afterwards.
  uint8_t wasEnabled = vm.gcEnabled;
  uint32_t before = vm.bytesAllocated;
  vm.gcEnabled = 1;
  CollectGarbage();
  vm.gcEnabled = wasEnabled;
  // The result is the number of bytes freed. For example, 5000 bytes before and 3200 after returns
  // 1800.
  return IntValue((int32_t)(before - vm.bytesAllocated));
}

Value IsEnable(int argCount, Value*) {
  if (argCount != 0) return ExpectNoArguments("isEnable", argCount);
  return BoolValue(vm.gcEnabled != 0);
}

Value Disable(int argCount, Value*) {
  if (argCount != 0) return ExpectNoArguments("disable", argCount);
  vm.gcEnabled = 0;
  return NIL_VAL;
}

Value Enable(int argCount, Value*) {
  if (argCount != 0) return ExpectNoArguments("enable", argCount);
  vm.gcEnabled = 1;
  return NIL_VAL;
}

Value Factor(int argCount, Value* args) {
  if (argCount > 1) {
    return ArgCountError("Function 'GC.factor()' expects 0 or 1 argument, but got %d.", argCount);
  }
  // With no argument, the current factor is returned. With one, it is stored and true is returned.
  if (argCount == 0) return DoubleValue(vm.growthFactor);
  if (!IsNumber(args[1])) return ArgTypeError("Argument for 'GC.factor()' must be a number.");
  // Below 1 the next collection would come before the heap grows; far above,
  // the threshold leaves the 32-bit byte count.
  const double factor = AsNumber(args[1]);
  // The test is negated so that NaN, which fails both comparisons, is rejected too.
  if (!(factor >= kMinGrowthFactor && factor <= kMaxGrowthFactor)) {
    return ArgValueError("Argument for 'GC.factor()' must be between %g and %g.", kMinGrowthFactor, kMaxGrowthFactor);
  }
  vm.growthFactor = (float)factor;
  return TRUE_VAL;
}

const NativeEntry kGcFunctions[] = {
    {"collect", Collect}, {"isEnable", IsEnable}, {"disable", Disable}, {"enable", Enable}, {"factor", Factor},
};

}  // namespace

ObjModule* OpenGcModule() {
  ObjModule* module = BeginModule("GC");
  DefineNatives(&module->members, kGcFunctions);
  EndModule();
  return module;
}
