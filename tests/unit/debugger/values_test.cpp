// Values as the debugger shows them: texts, types, item counts and summaries.
#include <gtest/gtest.h>

#include <string>

#include "vm/debugger/values.h"
#include "vm/string.h"
#include "vm/table.h"
#include "vm/vm.h"

namespace {

// Each test gets a fresh VM from InitVM and frees it in TearDown. The helpers build lists, strings
// and instances of a newly named class inside that VM.
class DebuggerValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitVM(); }
  void TearDown() override { FreeVM(); }

  static Value List(std::initializer_list<Value> items) {
    ObjList* list = NewList();
    for (Value item : items) ListAppend(list, item);
    return ObjValue(list);
  }
  static Value Text(const char* text) { return ObjValue(CopyCString(text)); }
  static Value Instance(const char* className) { return ObjValue(NewInstance(NewClass(CopyCString(className)))); }
};

}  // namespace

TEST_F(DebuggerValuesTest, DescribesEachKindOfValue) {
  ObjMap* oneEntry = NewMap();
  // A map with an integer key, which appears as the quoted text "3" in the JSON.
  TableSet(&oneEntry->entries, IntValue(3), Text("x"));
  ObjMap* realValue = NewMap();
  TableSet(&realValue->entries, Text("k"), DoubleValue(2.0));
  // A definition with six fields named a to f and defaults 0 to 5, enough to go past the five
  // fields a summary shows.
  ObjStructDef* definition = NewStructDef(CopyCString("Six"), 6);
  for (int i = 0; i < 6; i++) definition->fieldNames[i] = CopyCString(std::string(1, (char)('a' + i)).c_str());
  for (int i = 0; i < 6; i++) definition->defaults[i] = IntValue(i);
  struct Case {
    const char* what;
    Value value;
    ValueDescription expected;
  };
  // Text, type and item count at depth kValueDepth. Lists show five items and then "...", while
  // totalItems keeps the full count of 7. Nesting is cut to "<truncated>" at the fourth level. A
  // float keeps enough digits to round-trip and drops ".0" when whole, but a whole double inside a
  // map keeps 2.0.
  const Case cases[] = {
      {"nil", NIL_VAL, {"nil", "nil", 0}},
      {"true", TRUE_VAL, {"true", "boolean", 0}},
      {"integer", IntValue(-42), {"-42", "integer", 0}},
      {"0.1", DoubleValue(0.1), {"0.10000000000000001", "float", 0}},
      {"100.0", DoubleValue(100.0), {"100", "float", 0}},
      {"string", Text("hello"), {"hello", "string", 0}},
      {"seven integers",
       List({IntValue(1), IntValue(2), IntValue(3), IntValue(4), IntValue(5), IntValue(6), IntValue(7)}),
       {"[1,2,3,4,5,\"...\"]", "list", 7}},
      {"nested lists", List({IntValue(1), List({IntValue(2), List({IntValue(3), List({IntValue(4)})})})}),
       {"[1,[2,[3,\"<truncated>\"]]]", "list", 2}},
      {"instance at the deepest level", List({List({List({Instance("Foo")})})}), {"[[[\"<Foo>\"]]]", "list", 1}},
      {"map with an integer key", ObjValue(oneEntry), {"{\"3\":\"x\"}", "map", 1}},
      {"map with a whole double", ObjValue(realValue), {"{\"k\":2.0}", "map", 1}},
      {"instance", Instance("Point"), {"<Point>", "instance", 0}},
      {"struct", ObjValue(NewStruct(definition)), {"<Six>", "struct", 6}},
  };
  for (const Case& c : cases) {
    const ValueDescription shown = DebuggerValueText(c.value, kValueDepth);
    EXPECT_EQ(shown.text, c.expected.text) << c.what;
    EXPECT_EQ(shown.type, c.expected.type) << c.what;
    EXPECT_EQ(shown.totalItems, c.expected.totalItems) << c.what;
  }
  JsonNode* summary = DebuggerValueJson(ObjValue(NewStruct(definition)), kValueDepth);
  // The struct summary names its first five fields with their defaults and marks the rest with a
  // "..." entry.
  EXPECT_EQ(PackedJson(summary), "{\"a\":0,\"b\":1,\"c\":2,\"d\":3,\"e\":4,\"...\":\"...\"}");
  JsonValueFree(summary);
}

TEST_F(DebuggerValuesTest, TextsAreValidUtf8AndCutAtACharacter) {
  // Valid UTF-8 passes unchanged; a stray byte and a sequence cut short at the end are each
  // replaced by the same three-byte sequence.
  EXPECT_EQ(SafeText(std::string("ok\xC3\xA9")), "ok\xC3\xA9");
  EXPECT_EQ(SafeText(std::string("a\xFF" "b\xC3")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // An encoded surrogate is refused byte by byte: each of its three bytes gets its own
  // replacement.
  EXPECT_EQ(SafeText(std::string("\xED\xA0\x80")), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  const std::string accents = std::string(1022, 'x') + "\xC3\xA9";
  EXPECT_EQ(SafeText(accents), std::string(1022, 'x'));  // 1024 bytes: the accent would be split
  const ValueDescription shown = DebuggerValueText(ObjValue(CopyString(std::string(5000, 'y').c_str(), 5000)), 3);
  // A 5000-byte string is cut to exactly kMaxValueText bytes, even at depth 3.
  EXPECT_EQ(shown.text.size(), kMaxValueText);
}

TEST_F(DebuggerValuesTest, ObjectsCarryAReferenceAndMapKeysTheirText) {
  JsonNode* description = JsonObjectNew(2);
  // An integer is not an object, so no reference fields are added; a list adds ref_id as
  // hexadecimal text and ref_type.
  DebuggerAddRefInfo(description, IntValue(1));
  EXPECT_EQ(PackedJson(description), "{}");
  DebuggerAddRefInfo(description, List({}));
  const std::string text = PackedJson(description);
  EXPECT_NE(text.find("\"ref_id\":\"0x"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ref_type\":\"list\""), std::string::npos) << text;
  JsonValueFree(description);
  EXPECT_EQ(DebuggerMapKeyText(DoubleValue(2.5)), "2.5");
  // A whole double keeps no decimals it does not need; 1/3 is cut to 0.333333.
  EXPECT_EQ(DebuggerMapKeyText(DoubleValue(1.0 / 3)), "0.333333");
  EXPECT_EQ(DebuggerMapKeyText(TRUE_VAL), "true");
  // A list cannot serve as a key and gets a fixed marker text instead.
  EXPECT_EQ(DebuggerMapKeyText(List({})), "unsupported_key_type");
  EXPECT_EQ(DebuggerTypeName(Instance("Foo")), "Foo");
  // An instance reports its class name; an error value has no type name and shows as "unknown".
  EXPECT_EQ(DebuggerTypeName(ErrorValue(3)), "unknown");
}
