#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vm/error_codes.h"
#include "vm/memory.h"
#include "vm/native_modules.h"
#include "vm/object.h"
#include "vm/string.h"
#include "vm/table.h"
#include "vm/vm.h"

// A test argument: integer, double, string, boolean or nil (Arg::Nil()).
struct Arg {
  enum Kind { INTEGER, DOUBLE, STRING, BOOLEAN, NIL, VALUE } kind;
  int32_t integer = 0;
  double number = 0;
  const char* text = nullptr;
  Value value = NIL_VAL;

  Arg(int i) : kind(INTEGER), integer(i) {}
  Arg(double d) : kind(DOUBLE), number(d) {}
  Arg(const char* s) : kind(STRING), text(s) {}
  Arg(bool b) : kind(BOOLEAN), integer(b) {}
  static Arg Nil() { return Arg(NIL); }
  static Arg Of(Value v) {
    Arg arg(VALUE);
    arg.value = v;
    return arg;
  }

 private:
  explicit Arg(Kind k) : kind(k) {}
};

// A fresh VM per test with collections on, so every object a test makes is held
// on the value stack (Hold) for the rest of the test. In the stress build each
// growing allocation then collects, which shows any value a native forgot to hold.
// One row of a table of calls: native name, arguments (receiver first for
// methods) and the expected Show text of the result.
struct CallCase {
  const char* name;
  std::vector<Arg> args;
  const char* expected;
};

class BuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    vm.gcEnabled = 1;
  }
  void TearDown() override {
    vm.gcEnabled = 0;
    FreeVM();
  }

  static Value Hold(Value value) {
    if (!StackHasRoom(8)) {
      ADD_FAILURE() << "test holds too many values";
      std::abort();
    }
    Push(value);
    return value;
  }
  // Loops give back what an iteration held: restores the stack top at scope end.
  struct Scope {
    Value* top = vm.stackTop;
    ~Scope() { vm.stackTop = top; }
  };
  static Value Str(const char* text) { return Hold(ObjValue(CopyCString(text))); }
  static Value Bytes(const char* bytes, int32_t length) { return Hold(ObjValue(CopyString(bytes, length))); }

  static Value ToValue(const Arg& arg) {
    switch (arg.kind) {
      case Arg::INTEGER: return IntValue(arg.integer);
      case Arg::DOUBLE: return DoubleValue(arg.number);
      case Arg::STRING: return Str(arg.text);
      case Arg::BOOLEAN: return BoolValue(arg.integer != 0);
      case Arg::NIL: return NIL_VAL;
      case Arg::VALUE: return arg.value;
    }
    return NIL_VAL;
  }

  static Value List(const std::vector<Arg>& items) {
    ObjList* list = NewList();
    Hold(ObjValue(list));
    for (const Arg& item : items) ListAppend(list, ToValue(item));
    return ObjValue(list);
  }

  // Calls the native stored under `name` with the values placed on the stack as
  // the interpreter places them: the receiver first (for a global function, the
  // native itself), the count without it.
  static Value CallNative(Table* table, const char* name, const std::vector<Arg>& args, bool method) {
    Value function;
    bool found = TableGet(table, ObjValue(CopyCString(name)), &function);
    EXPECT_TRUE(found) << "no native " << name;
    if (!found) return NIL_VAL;
    std::vector<Value> values;
    if (!method) values.push_back(function);
    for (const Arg& arg : args) values.push_back(ToValue(arg));
    Value* base = vm.stackTop;
    for (Value value : values) Push(value);
    int argCount = (int)values.size() - 1;
    Value result = AsNative(function)->function(argCount, base);
    vm.stackTop = base;
    return Hold(result);
  }
  static Value Global(const char* name, const std::vector<Arg>& args) { return CallNative(&vm.globals, name, args, false); }
  // args[0] is the receiver.
  static Value Method(Table& table, const char* name, const std::vector<Arg>& args) {
    return CallNative(&table, name, args, true);
  }

  // Each row runs on its own stretch of the stack, given back afterwards.
  template <size_t N>
  static void ExpectCalls(Table* table, bool method, const CallCase (&cases)[N]) {
    for (const CallCase& c : cases) {
      Scope scope;
      EXPECT_EQ(Show(CallNative(table, c.name, c.args, method)), c.expected) << c.name << "/" << c.args.size();
    }
  }
  template <size_t N>
  static void ExpectGlobals(const CallCase (&cases)[N]) { ExpectCalls(&vm.globals, false, cases); }
  template <size_t N>
  static void ExpectMethods(Table& table, const CallCase (&cases)[N]) { ExpectCalls(&table, true, cases); }

  static std::string ShowNumber(double d) {
    if (std::isnan(d)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    std::string shown = text;
    if (shown.find_first_of(".ein") == std::string::npos) shown += ".0";
    return shown;
  }

  // A compact text of a value: doubles always with a point or exponent, strings
  // quoted, exceptions as "ERR_NAME: message".
  static std::string Show(Value value) {
    if (IsNil(value)) return "nil";
    if (IsBool(value)) return AsBool(value) ? "true" : "false";
    if (IsInt(value)) return std::to_string(AsInt(value));
    if (IsErrorCode(value)) return "Error(" + std::to_string(AsErrorCode(value)) + ")";
    if (IsDouble(value)) return ShowNumber(AsDouble(value));
    if (!IsObj(value)) return "?";
    switch (ObjKindOf(value)) {
      case OBJ_STRING: {
        std::string shown = "\"";
        for (int32_t i = 0; i < AsString(value)->length; i++) {
          char c = AsString(value)->chars[i];
          shown += c == 0 ? std::string("\\0") : std::string(1, c);
        }
        return shown + "\"";
      }
      case OBJ_LIST: {
        std::string shown = "[";
        ObjList* list = AsList(value);
        for (int32_t i = 0; i < list->count; i++) shown += (i ? ", " : "") + Show(list->items[i]);
        return shown + "]";
      }
      case OBJ_EXCEPTION: {
        ObjException* exception = AsException(value);
        return std::string(exception->name->chars) + ": " + exception->message->chars;
      }
      default: return "<object>";
    }
  }
};

