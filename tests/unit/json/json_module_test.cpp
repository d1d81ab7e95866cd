/*
 * Tests the interpreter's JSON module by calling its parse and stringify natives directly, laid
 * out on the value stack the way the interpreter calls them. Each test starts a fresh VM in SetUp
 * and frees it in TearDown. Objects a test makes are pushed onto the VM stack so that collections,
 * switched on only inside Call, keep them alive. A result becomes text before it is compared: a
 * string is its own text, and an exception becomes "error NAME: message". RoundTrip parses and
 * then stringifies, which shows what parse built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

// Passes an explicit length, so zero bytes inside the text are kept in the VM string.
Value StringValue(const std::string& text) { return ObjValue(CopyString(text.data(), (int32_t)text.size())); }

class JsonModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    module_ = OpenJsonModule();
    ASSERT_NE(module_, nullptr);
    parse_ = Member("parse");
    stringify_ = Member("stringify");
  }
  void TearDown() override { FreeVM(); }

  // Looks the name up in the module's member table and returns the native's function pointer.
  NativeFn Member(const char* name) {
    Value native;
    EXPECT_TRUE(TableGet(&module_->members, ObjValue(CopyCString(name)), &native)) << name;
    return AsNative(native)->function;
  }

  // Calls a native the way the interpreter does: the module, then the arguments,
  // on the value stack, with collection on (every allocation collects in the
  // stress build). Collection is off again when it returns.
  Value Call(NativeFn function, std::initializer_list<Value> args) {
    // The native receives the argument count and a pointer to the module's slot, with the
    // arguments right above it.
    Value* base = vm.stackTop;
    Push(ObjValue(module_));
    for (Value arg : args) Push(arg);
    vm.gcEnabled = 1;
    Value result = function((int)args.size(), base);
    vm.gcEnabled = 0;
    // The native must leave the stack as it found it, with the module and arguments still in
    // place. The test then pops them by resetting the top.
    EXPECT_EQ(vm.stackTop, base + 1 + args.size());
    vm.stackTop = base;
    return result;
  }

  // Text of stringify, or "error <name>: <message>".
  std::string Stringify(std::initializer_list<Value> args) { return Text(Call(stringify_, args)); }
  std::string Parse(const std::string& text) { return Text(Call(parse_, {StringValue(text)})); }
  // parse, then stringify: shows what parse made.
  std::string RoundTrip(const std::string& text) {
    Value parsed = Call(parse_, {StringValue(text)});
    if (IsObjKind(OBJ_EXCEPTION, parsed)) return Text(parsed);
    Push(parsed);
    std::string result = Text(Call(stringify_, {parsed}));
    Pop();
    return result;
  }

  // A string result is copied by its length, so zero bytes survive; a result that is neither a
  // string nor an exception reads "not a string".
  static std::string Text(Value value) {
    if (IsObjKind(OBJ_EXCEPTION, value)) {
      ObjException* exception = AsException(value);
      return std::string("error ") + exception->name->chars + ": " + exception->message->chars;
    }
    if (!IsString(value)) return "not a string";
    return std::string(AsCString(value), (size_t)AsString(value)->length);
  }

  ObjModule* module_ = nullptr;
  NativeFn parse_ = nullptr;
  NativeFn stringify_ = nullptr;
};

TEST_F(JsonModuleTest, StringifyValues) {
  ObjList* list = NewList();
  Push(ObjValue(list));
  ListAppend(list, IntValue(1));
  ListAppend(list, StringValue("x"));
  ListAppend(list, TRUE_VAL);
  ObjMap* map = NewMap();
  Push(ObjValue(map));
  TableSet(&map->entries, StringValue("a"), IntValue(1));
  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {NIL_VAL, "null"},
      {DoubleValue(3.0), "3"},
      {DoubleValue(-0.0), "0"},
      {DoubleValue(2.5), "2.5"},
      {DoubleValue(3.14159265), "3.14159"},
      {DoubleValue(1e10), "1e+10"},
      {DoubleValue(4294967296.0), "4.29497e+09"},
      {DoubleValue(NAN), "null"},
      {DoubleValue(INFINITY), "null"},
      {IntValue(-7), "-7"},
      {FALSE_VAL, "false"},
      {ObjValue(list), R"([1, "x", true])"},
      {ObjValue(NewList()), "[]"},
      {ObjValue(map), R"({"a": 1})"},
      {StringValue("q\"\n\x01"), R"("q\"\n\u0001")"},
      {StringValue(std::string("ab\0cd", 5)), R"("ab")"},
  };
  for (const Case& c : cases) Push(c.value);  // reachable across the calls' collections
  for (const Case& c : cases) EXPECT_EQ(Stringify({c.value}), c.text);
  // A positive indent puts two spaces per level on new lines. A negative indent such as -3 still
  // breaks lines but adds no spaces.
  EXPECT_EQ(Stringify({ObjValue(map), IntValue(2)}), "{\n  \"a\": 1\n}");
  EXPECT_EQ(Stringify({ObjValue(list), IntValue(-3)}), "[\n1,\n\"x\",\ntrue\n]");
  // Nil and integer keys become names.
  TableSet(&map->entries, NIL_VAL, IntValue(2));
  TableSet(&map->entries, IntValue(5), ObjValue(list));
  std::string text = Stringify({ObjValue(map)});
  for (const char* member : {R"("a": 1)", R"("null": 2)", R"("5": [1, "x", true])"}) {
    EXPECT_NE(text.find(member), std::string::npos) << text;
  }
  EXPECT_EQ(text.size(), std::string(R"({"a": 1, "null": 2, "5": [1, "x", true]})").size());
}

TEST_F(JsonModuleTest, StringifyErrors) {
  ObjList* list = NewList();
  Push(ObjValue(list));
  ObjMap* map = NewMap();
  Push(ObjValue(map));
  ListAppend(list, ObjValue(map));
  // The list holds the map and the map holds the list, so stringifying either one meets itself.
  TableSet(&map->entries, StringValue("self"), ObjValue(list));
  ObjMap* floatKey = NewMap();
  Push(ObjValue(floatKey));
  // A map with a double key cannot be written, since only string, nil and integer keys become
  // names.
  TableSet(&floatKey->entries, DoubleValue(1.5), IntValue(1));
  ObjList* holder = NewList();
  Push(ObjValue(holder));
  ListAppend(holder, ObjValue(module_));
  struct Case {
    std::initializer_list<Value> args;
    const char* text;
  };
  // Argument-count errors come first, then the indent type, where 2.0 is rejected because it is a
  // double. A module, even when nested inside a list, or an error value gives the plain
  // not-serializable message.
  const Case cases[] = {
      {{}, "error ERR_INVALID_ARG_NUMBER: stringify() expects 1 or 2 arguments, got 0."},
      {{NIL_VAL, IntValue(1), IntValue(1)}, "error ERR_INVALID_ARG_NUMBER: stringify() expects 1 or 2 arguments, got 3."},
      {{NIL_VAL, DoubleValue(2.0)}, "error ERR_TYPE_MISMATCH: Argument 2 of stringify() (indent) must be an integer."},
      {{ObjValue(module_)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON."},
      {{ObjValue(holder)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON."},
      {{ObjValue(floatKey)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON."},
      {{ErrorValue(3)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON."},
      {{ObjValue(list)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON: it contains itself."},
      {{ObjValue(map), IntValue(2)}, "error ERR_INVALID_VALUE: Object is not serializable to JSON: it contains itself."},
  };
  for (const Case& c : cases) EXPECT_EQ(Stringify(c.args), c.text);
  // The same list twice side by side is no cycle.
  ObjList* twice = NewList();
  Push(ObjValue(twice));
  ObjList* inner = NewList();
  ListAppend(twice, ObjValue(inner));
  ListAppend(twice, ObjValue(inner));
  // Only containers on the current path count as a cycle, so the same inner list can appear twice
  // in a row.
  EXPECT_EQ(Stringify({ObjValue(twice)}), "[[], []]");
}

// A JSON text longer than a string may be is refused before its buffer is made.
TEST_F(JsonModuleTest, StringifyStopsAtTheStringLimit) {
  ScopedStringLengthLimit limit(8);
  ObjList* list = NewList();
  Push(ObjValue(list));
  for (int i = 0; i < 3; i++) ListAppend(list, IntValue(10));
  // "[10, 10, 10]" is 12 bytes, above the limit of 8.
  EXPECT_EQ(Stringify({ObjValue(list)}), "error ERR_OUT_OF_MEMORY: String too long: the limit is 8 bytes.");
  list->count = 2;
  // "[10, 10]" is exactly 8 bytes and is accepted, so a text as long as the limit passes.
  EXPECT_EQ(Stringify({ObjValue(list)}), "[10, 10]");
}

TEST_F(JsonModuleTest, ParseConversions) {
  // The duplicate "k" key keeps the later value, 0, leaving two entries: k and z.
  Value parsed = Call(parse_, {StringValue(R"({"k": [1, 2.5, "s\u00e9", true, null], "k": 0, "z": {}})")});
  ASSERT_TRUE(IsMap(parsed));
  Value value;
  ASSERT_TRUE(TableGet(&AsMap(parsed)->entries, StringValue("k"), &value));
  EXPECT_EQ(value, IntValue(0));  // the later member wins
  EXPECT_EQ(TableLiveCount(&AsMap(parsed)->entries), 2);

  const std::pair<const char*, const char*> cases[] = {
      {R"([1, 2.5, "s", true, null])", R"([1, 2.5, "s", true, null])"},
      {"[4294967297, 2147483648, -2147483649, 2147483647, -2147483648]",
       "[4.29497e+09, 2.14748e+09, -2.14748e+09, 2147483647, -2147483648]"},
      {R"("a\u0000b\t")", R"("a")"},
      {"[1e400]", "[null]"},
      {"3", "3"},
      {"  {\"a\" : {\"b\": []}}  ", R"({"a": {"b": []}})"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RoundTrip(text), expected) << text;

  // Integers beyond 32 bits keep their value as floats.
  Value big = Call(parse_, {StringValue("[4294967297]")});
  ASSERT_TRUE(IsList(big));
  EXPECT_TRUE(IsDouble(AsList(big)->items[0]));
  EXPECT_EQ(AsDouble(AsList(big)->items[0]), 4294967297.0);
  // Zero bytes inside a string are kept.
  Value zero = Call(parse_, {StringValue(R"("a\u0000b")")});
  ASSERT_TRUE(IsString(zero));
  EXPECT_EQ(AsString(zero)->length, 3);
}

TEST_F(JsonModuleTest, ParseErrors) {
  // The 100000 unclosed brackets are reported as invalid JSON, while 300 balanced brackets hit the
  // depth limit. The message for "null" differs from the grammar errors.
  const std::pair<std::string, const char*> cases[] = {
      {"", "error ERR_INVALID_VALUE: El string para parse() está vacío."},
      {"null", "error ERR_INVALID_VALUE: JSON object could not be processed."},
      {"[1, 2", "error ERR_INVALID_VALUE: String is not valid JSON."},
      {"// c\n[1]", "error ERR_INVALID_VALUE: String is not valid JSON."},
      {"{\"a\": 1} x", "error ERR_INVALID_VALUE: String is not valid JSON."},
      {std::string(100000, '['), "error ERR_INVALID_VALUE: String is not valid JSON."},
      {std::string(300, '[') + std::string(300, ']'), "error ERR_INVALID_VALUE: JSON text is nested too deeply."},
      {std::string(200000, '[') + std::string(200000, ']'), "error ERR_INVALID_VALUE: JSON text is nested too deeply."},
  };
  Value* stackTop = vm.stackTop;
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Parse(text), expected) << text.substr(0, 20);
    // A failed parse must leave the value stack where it was.
    EXPECT_EQ(vm.stackTop, stackTop);
  }
  EXPECT_EQ(Text(Call(parse_, {})), "error ERR_INVALID_ARG_NUMBER: parse() expects 1 argument, got 0.");
  EXPECT_EQ(Text(Call(parse_, {IntValue(1)})), "error ERR_TYPE_MISMATCH: Argument of parse() must be a string.");
  // A moderately deep text still parses.
  EXPECT_EQ(RoundTrip(std::string(60, '[') + std::string(60, ']')), std::string(59, '[') + "[]" + std::string(59, ']'));
}

TEST_F(JsonModuleTest, RoundTripsKeepStructure) {
  const char* texts[] = {
      R"({"name": "zorv", "list": [1, -2, 3.5, {"deep": [true, false, null]}], "empty": {}})",
      R"([[], {}, "", "tab\there", "\\\"", 0, -0.5, 1e-07])",
  };
  for (const char* text : texts) {
    std::string once = RoundTrip(text);
    EXPECT_EQ(RoundTrip(once), once);
    EXPECT_EQ(once.find("error"), std::string::npos) << once;
  }
  // This text already prints in the module's own form, so a single round trip returns it
  // unchanged, -0.5 and 1e-07 included.
  EXPECT_EQ(RoundTrip(R"([[], {}, "", "tab\there", "\\\"", 0, -0.5, 1e-07])"),
            R"([[], {}, "", "tab\there", "\\\"", 0, -0.5, 1e-07])");
}

}  // namespace

// Invalid texts of the public JSON test suite that the parser alone took, and
// valid texts next to them that must stay accepted.
TEST_F(JsonModuleTest, ParseIsStrictAboutTheGrammar) {
  // The cases include trailing or doubled commas, leading zeros, bare dots and signs, and raw
  // control characters inside strings. They also include bad escapes, missing colons, non-string
  // keys and two top-level values. Each must give the generic grammar message.
  const char* invalid[] = {
      "[1,]", "{\"a\":1,}", "[1,,2]", "[,1]", "[-]", "[-01]", "[01]", "[1.]", "[.5]", "[1e]", "[+1]", "[-foo]",
      "[0x1]", "[\"\t\"]", "[\"a\nb\"]", "[\"\x01\"]", "[\"\\x41\"]", "[\"\\a\"]",
      "[\"\\u12\"]", "[\"\\\xE5\"]", "[\"\\\"]", "{\"a\" 1}", "{1:2}", "[1] [2]", "[nul]", "[True]", "[1 2]",
      "{\"a\":1 \"b\":2}", "\"abc", "[\"\\uqqqq\"]",
  };
  for (const char* text : invalid) {
    EXPECT_EQ(Parse(text), "error ERR_INVALID_VALUE: String is not valid JSON.") << text;
  }
  // The valid texts include every simple escape, a surrogate pair, raw multibyte UTF-8, DEL
  // (0x7F), which needs no escape, unusual number forms and bare top-level scalars.
  const char* valid[] = {
      "[]",
      " [ 1 , -0 , 0.5 , -1.25e+2 , 1E-2 , 10, 0e0, -0.0E-0 ] ",
      "{\"a\":{\"b\":[{}]},\"\":\"\"}",
      "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"]",
      "[\"\xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"]",
      "[true,false,null]",
      "\r\n\t{\"k\" :\n1}\n",
      "0",
      "\"top\"",
  };
  // rfind("error", 0) only matches at position 0, so any result that does not start with "error"
  // counts as accepted.
  for (const char* text : valid) EXPECT_EQ(Parse(text).rfind("error", 0), std::string::npos) << text;
}

// Texts beyond the documented limit are refused before any tree is built.
TEST_F(JsonModuleTest, ParseRefusesTextsAboveTheLimit) {
  // The limit is 4 MiB, 4194304 bytes. "[" plus 4194302 spaces plus "]" is exactly that long and
  // parses to [].
  const int32_t limit = 4 * 1024 * 1024;
  std::string big = "[" + std::string(limit - 2, ' ') + "]";
  EXPECT_EQ(RoundTrip(big), "[]");
  // One more space makes 4194305 bytes, and the message reports both the size and the limit.
  big.insert(1, " ");
  EXPECT_EQ(Parse(big), "error ERR_INVALID_VALUE: JSON text is too large: 4194305 bytes (limit 4194304 bytes).");
}
