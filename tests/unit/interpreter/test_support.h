// Shared fixture and helpers of the interpreter tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/unit/interpreter/assembler.h"
#include "vm/native_modules.h"
#include "vm/operators.h"

// depth(): stack depth below the call, so a program can check its own balance.
inline Value DepthNative(int, Value* args) { return IntValue((int32_t)(args - vm.stack)); }

class VMTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { FreeVM(); }
  void Start() {
    InitVM();
    DefineNative(&vm.globals, "depth", DepthNative);
  }
  void Restart() {
    FreeVM();
    Start();
  }
};

// Runs `body` inside a try block; the handler stores the exception's name and
// message in the globals errName and errMessage.
template <typename Body>
void Guarded(Assembler& a, Body body) {
  int handler = a.Jump(OP_SETUP_CATCH);
  body(a);
  a.Op(OP_POP_CATCH);
  int end = a.Jump(OP_JUMP);
  a.Patch(handler);
  a.Op(OP_DUPTOP).Named(OP_GET_PROPERTY, "name").Global(OP_DEFGLOBAL, "errName");
  a.Named(OP_GET_PROPERTY, "message").Global(OP_DEFGLOBAL, "errMessage");
  a.Patch(end);
}

// Stores depth() in the global `name`.
inline void RecordDepth(Assembler& a, const char* name) {
  a.Global(OP_GETGLOBAL, "depth").Call(0).Global(OP_DEFGLOBAL, name);
}

inline std::string GlobalText(const char* name) {
  Value value = GlobalValue(name);
  return IsString(value) ? AsCString(value) : std::string("<not a string>");
}

inline int32_t GlobalInt(const char* name) {
  Value value = GlobalValue(name);
  return IsInt(value) ? AsInt(value) : -999999;
}
