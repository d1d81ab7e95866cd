// I2C (a stub: no bus exists on the desktop) and Power (wake timer, sleep).
// A wrong argument count returns the error value without raising or printing.
#include <chrono>
#include <cstdio>
#include <thread>

#include "vm/error_codes.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/vm.h"

namespace {

// Each native in this file returns this same value for a wrong argument count, as an ordinary
// result rather than a raised error.
constexpr Value kWrongCount = ErrorValue(ERR_INVALID_ARG_NUMBER);

// A number argument wrapped to 32 bits; the stubs print it and never check it.
int32_t IntArg(Value v) { return IsDouble(v) ? WrapToInt32(AsDouble(v)) : AsInt(v); }

// Builds a list of `length` zeros; a length of 0 or below gives an empty list. The list stays
// pushed on the VM stack while appending, because growing it goes through the counting allocator,
// which may collect; Pop then hands it back.
Value ZeroList(int32_t length) {
  ObjList* list = NewList();
  Push(ObjValue(list));
  for (int32_t i = 0; i < length; i++) ListAppend(list, IntValue(0));
  return Pop();
}

// Script arguments start at args[1]. Four are required here, but only the first, the port, is
// read.
Value I2cInit(int argCount, Value* args) {
  if (argCount != 4) return kWrongCount;
  std::printf("[I2C STUB] Init Port: %d, Args valid. Returning true.\n", IntArg(args[1]));
  return TRUE_VAL;
}

Value I2cWrite(int argCount, Value* args) {
  if (argCount != 3) return kWrongCount;
  // A data argument that is not a list is reported as size 0.
  int32_t size = IsList(args[3]) ? AsList(args[3])->count : 0;
  std::printf("[I2C STUB] Write to Port %d, Addr 0x%X. Data List size: %d\n", IntArg(args[1]), (unsigned)IntArg(args[2]), size);
  return IntValue(0);
}

Value I2cRead(int argCount, Value* args) {
  if (argCount != 3) return kWrongCount;
  // For example, a length of 3 returns [0, 0, 0].
  int32_t length = IntArg(args[3]);
  std::printf("[I2C STUB] Read from Port %d, Addr 0x%X, Len %d. Returning dummy 0x00s.\n", IntArg(args[1]),
              (unsigned)IntArg(args[2]), length);
  return ZeroList(length);
}

Value I2cTransfer(int argCount, Value* args) {
  if (argCount != 4) return kWrongCount;
  std::printf("[I2C STUB] Transfer (Write+Read). Returning dummy list.\n");
  // The fourth argument sets the list length only when it is an int; any other value gives a list
  // with a single zero.
  return ZeroList(IsInt(args[4]) ? AsInt(args[4]) : 1);
}

Value I2cScan(int argCount, Value* args) {
  if (argCount != 1) return kWrongCount;
  std::printf("[I2C STUB] Scanning port %d... Found dummy 0x50.\n", IntArg(args[1]));
  // The same push-before-append pattern as ZeroList keeps the list reachable during the append.
  ObjList* list = NewList();
  Push(ObjValue(list));
  ListAppend(list, IntValue(0x50));
  return Pop();
}

Value I2cWriteReg(int argCount, Value*) {
  if (argCount != 4) return kWrongCount;
  std::printf("[I2C STUB] WriteReg: Success.\n");
  return IntValue(0);
}

Value I2cReadReg(int argCount, Value*) {
  if (argCount != 3) return kWrongCount;
  std::printf("[I2C STUB] ReadReg: Returning 0.\n");
  return IntValue(0);
}

// This and the next two natives accept any argument count.
Value I2cReadReg16(int, Value*) {
  std::printf("[I2C STUB] ReadReg16: Returning 0.\n");
  return IntValue(0);
}

Value I2cWriteReg16(int, Value*) {
  std::printf("[I2C STUB] WriteReg16: Success.\n");
  return IntValue(0);
}

Value I2cClose(int, Value*) {
  std::printf("[I2C STUB] Close.\n");
  return TRUE_VAL;
}

Value I2cSetTimeOut(int argCount, Value*) {
  if (argCount != 2) return kWrongCount;
  std::printf("[I2C STUB] SetTimeOut OK.\n");
  return TRUE_VAL;
}

const NativeEntry kI2cFunctions[] = {
    {"init", I2cInit},           {"write", I2cWrite},           {"read", I2cRead},       {"transfer", I2cTransfer},
    {"scan", I2cScan},           {"writeReg", I2cWriteReg},     {"readReg", I2cReadReg}, {"readReg16", I2cReadReg16},
    {"writeReg16", I2cWriteReg16}, {"close", I2cClose},         {"setTimeOut", I2cSetTimeOut},
};

// Per-module state the VM keeps under the Power module's index, so a wake time set by one call is
// still there for a later sleep().
struct PowerState : ModuleState {
  uint64_t wakeTimeMicros = 0;  // 0 = none
};

// Returns a reference, so callers both read and overwrite the stored time through it.
uint64_t& WakeTimeMicros() { return ModuleStateOf<PowerState>(NativeModuleIndexOf_Power).wakeTimeMicros; }

Value PowerWakeOnTimer(int argCount, Value* args) {
  if (argCount != 1) return kWrongCount;
  if (IsInt(args[1])) {
    WakeTimeMicros() = (uint64_t)(int64_t)AsInt(args[1]);
  } else if (IsDouble(args[1])) {
    double d = AsDouble(args[1]);
    // Only doubles strictly between 0 and 2^64 are kept. Anything else, including NaN (both
    // comparisons fail), stores 0, meaning no timer.
    WakeTimeMicros() = (d > 0 && d < 18446744073709551616.0) ? (uint64_t)d : 0;
  } else {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  return TRUE_VAL;
}

Value PowerWakeOnPin(int argCount, Value* args) {
  if (argCount != 2) return kWrongCount;
  // Only the argument types are checked; nothing is configured.
  return IsNumber(args[1]) && IsNumber(args[2]) ? TRUE_VAL : ErrorValue(ERR_TYPE_MISMATCH);
}

Value PowerWakeOnGpio(int argCount, Value*) { return argCount != 0 ? kWrongCount : TRUE_VAL; }

// Without a timer this sleeps 100 ms. With one, it sleeps the stored microseconds in whole
// milliseconds, at least 1: 2500000 gives 2500 ms and 500 gives 1 ms. The timer is then reset, so
// the next sleep falls back to 100 ms.
Value PowerSleep(int argCount, Value*) {
  if (argCount != 0) return kWrongCount;
  uint32_t millis = 100;
  uint64_t& wakeTime = WakeTimeMicros();
  if (wakeTime != 0) {
    millis = (uint32_t)(wakeTime / 1000);
    if (millis < 1) millis = 1;
    wakeTime = 0;
  }
  // Flushing first makes text printed before the pause appear before it.
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(millis));
  return TRUE_VAL;
}

// Always reports 2, the value defined as WAKE_TIMER below.
Value PowerWakeReason(int, Value*) { return IntValue(2); }

const NativeEntry kPowerFunctions[] = {
    {"wakeOnTimer", PowerWakeOnTimer}, {"wakeOnPin", PowerWakeOnPin}, {"wakeOnGPIO", PowerWakeOnGpio},
    {"sleep", PowerSleep},             {"wakeReason", PowerWakeReason},
};

const struct {
  const char* name;
  int32_t value;
} kPowerConstants[] = {
    {"WAKE_UNDEFINED", 0}, {"WAKE_TIMER", 2}, {"WAKE_EXT0", 3}, {"WAKE_EXT1", 4}, {"WAKE_GPIO", 6}, {"WAKE_UART", 7},
};

}  // namespace

// Members are defined between BeginModule and EndModule: the natives first, then the two port
// numbers.
ObjModule* OpenI2cModule() {
  ObjModule* module = BeginModule("I2C");
  DefineNatives(&module->members, kI2cFunctions);
  DefineConstant(&module->members, "PORT0", IntValue(0));
  DefineConstant(&module->members, "PORT1", IntValue(1));
  EndModule();
  return module;
}

ObjModule* OpenPowerModule() {
  ObjModule* module = BeginModule("Power");
  DefineNatives(&module->members, kPowerFunctions);
  // Each table entry becomes an int constant of the module.
  for (const auto& constant : kPowerConstants) DefineConstant(&module->members, constant.name, IntValue(constant.value));
  EndModule();
  return module;
}
