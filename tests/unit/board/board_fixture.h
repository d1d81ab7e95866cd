// A fresh VM per test, with collection on, and a shared block of this test
// process's own (tests of several processes may run side by side).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/shared_memory.h"
#include "support/wait_until.h"
#include "vm/error_codes.h"
#include "vm/events.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/modules/sim_bridge.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

// Sets the block name before anything reads it.
inline const char* UseOwnBlockName() {
  static std::string name = [] {
    if (const char* given = std::getenv("ZORV_SIM_MEM_NAME")) return std::string(given);
    std::string own = "/zorv-board-test-" + std::to_string(getpid());
    setenv("ZORV_SIM_MEM_NAME", own.c_str(), 1);
    return own;
  }();
  return name.c_str();
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOwnBlockName();
    InitVM();
    vm.gcEnabled = 1;
  }
  void TearDown() override {
    SimBridgeClose();
    vm.gcEnabled = 0;
    FreeVM();
  }

  static ObjModule* Register(int index) { return kModuleOpeners[index](); }

  static Value Member(ObjModule* module, const char* name) {
    Value value = NIL_VAL;
    Value key = ObjValue(CopyCString(name));
    EXPECT_TRUE(TableGet(&module->members, key, &value)) << name;
    return value;
  }

  // Calls a native with the module (or strip) as receiver in args[0].
  static Value CallNative(Value native, Value receiver, std::initializer_list<Value> args) {
    std::vector<Value> all{receiver};
    all.insert(all.end(), args);
    return AsNative(native)->function((int)args.size(), all.data());
  }
  static Value Call(ObjModule* module, const char* name, std::initializer_list<Value> args) {
    return CallNative(Member(module, name), ObjValue(module), args);
  }

  // A string kept on the value stack so that collections keep it.
  static Value PinnedString(const char* text) {
    Push(ObjValue(CopyCString(text)));
    return Peek(0);
  }

  static std::string ExceptionMessage(Value value) {
    if (!IsObjKind(OBJ_EXCEPTION, value)) return "<not an exception>";
    ObjException* exception = AsException(value);
    return exception->message ? exception->message->chars : "";
  }

  // A second mapping of the block, as the simulator panel would open it.
  static SharedMemory OpenPanelView() {
    SharedMemory panel;
    EXPECT_TRUE(SharedMemoryOpenExisting(SimBridgeName(), kSimBridgeSize, &panel));
    return panel;
  }

  // Waits (bounded, not timed) for the oldest event of the type to arrive.
  static bool WaitForEvent(uint32_t type, PendingEvent* out) {
    return WaitUntil([&] { return TakePendingEvent(type, out); });
  }
};
