// JSON.parse on arbitrary text: a value or a catchable error, never a fault.
// What parses is also handed to JSON.stringify.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "vm/modules/module_openers.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

ObjModule* g_module = nullptr;

NativeFn Member(const char* name) {
  Value native;
  if (!TableGet(&g_module->members, ObjValue(CopyCString(name)), &native)) std::abort();
  return AsNative(native)->function;
}

// As the interpreter calls a module function: the module, then the arguments.
Value Call(NativeFn function, Value argument) {
  Value* base = vm.stackTop;
  Push(ObjValue(g_module));
  Push(argument);
  vm.gcEnabled = 1;
  const Value result = function(1, base);
  vm.gcEnabled = 0;
  if (vm.stackTop != base + 2) std::abort();
  vm.stackTop = base;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t)INT32_MAX) return 0;
  InitVM();
  g_module = OpenJsonModule();
  const NativeFn parse = Member("parse");
  const NativeFn stringify = Member("stringify");
  const Value text = ObjValue(CopyString(reinterpret_cast<const char*>(data), (int32_t)size));
  Push(text);
  const Value parsed = Call(parse, text);
  if (!IsObjKind(OBJ_EXCEPTION, parsed)) {
    Push(parsed);
    const Value written = Call(stringify, parsed);
    if (!IsString(written) && !IsObjKind(OBJ_EXCEPTION, written)) std::abort();
    Pop();
  }
  Pop();
  FreeVM();
  return 0;
}
