/*
 * Tests for the JSON writer. Each test builds a tree with the builder calls or takes one from the
 * parser, then passes it through Write, which measures it with JsonMeasure, serializes it into a
 * buffer of exactly that size and compares the result with exact text. Write also checks that the
 * measure has room for the text and its terminating NUL. Tree hands a root to JsonValueFree, so
 * each test frees its tree through its root, including a tree that mixes parser and builder nodes.
 */
#include "vm/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Lets unique_ptr release a whole tree through JsonValueFree, starting from its root.
struct TreeDeleter {
  void operator()(JsonNode* node) const { JsonValueFree(node); }
};
using Tree = std::unique_ptr<JsonNode, TreeDeleter>;

// {"a": 1, "b": [1, 2], "c": {}}
Tree SampleTree() {
  JsonNode* root = JsonObjectNew(2);  // one member beyond the capacity grows the entries
  JsonObjectPush(root, "a", JsonIntegerNew(1));
  // A capacity of zero still accepts pushes, as the two items pushed next show.
  JsonNode* list = JsonArrayNew(0);
  JsonArrayPush(list, JsonIntegerNew(1));
  JsonArrayPush(list, JsonIntegerNew(2));
  JsonObjectPush(root, "b", list);
  JsonObjectPush(root, "c", JsonObjectNew(0));
  return Tree(root);
}

// The buffer is prefilled with a non-NUL byte, so find('\0') succeeds only if the serializer wrote
// its own terminator inside the measured size. The text is everything before that first NUL.
// Example: the packed sample text is 24 characters, so the measure must be at least 25.
std::string Write(JsonNode* root, int mode, int options, int indent) {
  JsonSerializeOptions settings{mode, options, indent};
  size_t measured = JsonMeasure(root, settings);
  std::string buffer(measured, '\x7f');
  JsonSerialize(buffer.data(), root, settings);
  size_t length = buffer.find('\0');
  EXPECT_NE(length, std::string::npos);
  EXPECT_LE(length + 1, measured);
  return buffer.substr(0, length);
}

// One row of the mode table: serializer mode, option bits and indent, with the exact text expected
// for the sample tree.
struct ModeCase {
  int mode, options, indent;
  const char* text;
};

// The same tree is written with every row, so differences in the text come only from the settings.
TEST(JsonWriter, ModesGiveExactText) {
  const ModeCase cases[] = {
      {JSON_MODE_SINGLELINE, 4, 4, R"({"a": 1, "b": [1, 2], "c": {}})"},
      {JSON_MODE_SINGLELINE, 0, 3, R"({ "a": 1, "b": [ 1, 2 ], "c": {} })"},
      {JSON_MODE_SINGLELINE, 4 | 8 | 16, 0, R"({"a":1,"b":[1,2],"c":{}})"},
      {JSON_MODE_PACKED, 0, 0, R"({"a":1,"b":[1,2],"c":{}})"},
      {JSON_MODE_MULTILINE, 0, 2, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {}\n}"},
      {JSON_MODE_MULTILINE, 2 | 16, 1, "{\r\n \"a\":1,\r\n \"b\":[\r\n  1,\r\n  2\r\n ],\r\n \"c\":{}\r\n}"},
      {JSON_MODE_MULTILINE, 32, 1, "{\n\t\"a\": 1,\n\t\"b\": [\n\t\t1,\n\t\t2\n\t],\n\t\"c\": {}\n}"},
      // A negative indent counts as none: the measure still covers the text.
      {JSON_MODE_MULTILINE, 0, -5, "{\n\"a\": 1,\n\"b\": [\n1,\n2\n],\n\"c\": {}\n}"},
  };
  Tree tree = SampleTree();
  for (const ModeCase& c : cases) {
    // Mode and options are streamed on failure so that the failing row can be identified.
    EXPECT_EQ(Write(tree.get(), c.mode, c.options, c.indent), c.text) << c.mode << " " << c.options;
    // Positions are reset: writing again gives the same text.
    EXPECT_EQ(Write(tree.get(), c.mode, c.options, c.indent), c.text);
  }
}

TEST(JsonWriter, ScalarsAndEscapes) {
  struct ScalarCase {
    JsonNode* node;
    const char* text;
  };
  const ScalarCase cases[] = {
      {JsonDoubleNew(2.5), "2.5"},
      {JsonDoubleNew(100000.0), "100000.0"},
      {JsonDoubleNew(1e20), "1e+20"},
      {JsonDoubleNew(3.14159265), "3.14159"},
      {JsonDoubleNew(INFINITY), "null"},
      {JsonDoubleNew(-INFINITY), "null"},
      {JsonDoubleNew(NAN), "null"},
      {JsonIntegerNew(-42), "-42"},
      {JsonIntegerNew(INT64_MIN), "-9223372036854775808"},
      {JsonBooleanNew(true), "true"},
      {JsonBooleanNew(false), "false"},
      {JsonNullNew(), "null"},
      {JsonArrayNew(4), "[]"},
      {JsonStringNew("\t\"\x01\\/\b\f\n\r\x1f\x7f\xc3\xa9"), R"("\t\"\u0001\\/\b\f\n\r\u001f)" "\x7f\xc3\xa9\""},
  };
  for (const ScalarCase& c : cases) {
    // Wrapping the node here frees it once its three writes are done.
    Tree tree(c.node);
    for (int mode : {0, 1, 2}) EXPECT_EQ(Write(tree.get(), mode, 0, 4), c.text);
  }
}

TEST(JsonWriter, NamesAreEscapedAndCopied) {
  Tree root(JsonObjectNew(0));
  // The name holds an embedded NUL and a byte after it, and the length-taking push uses all five
  // bytes.
  char name[] = {'k', '\n', '"', '\0', 'x'};
  JsonObjectPush(root.get(), sizeof name, name, JsonNullNew());
  // The caller's array is changed after the push, yet the written name still starts with 'k', so
  // the tree holds its own copy.
  name[0] = 'z';
  EXPECT_EQ(Write(root.get(), JSON_MODE_PACKED, 0, 0), R"({"k\n\"\u0000x":null})");
}

// A push onto the wrong kind of node returns nullptr. The list stays empty, and each Tree frees
// its own node.
TEST(JsonWriter, PushRejectsWrongContainers) {
  Tree list(JsonArrayNew(1));
  Tree value(JsonNullNew());
  EXPECT_EQ(JsonObjectPush(list.get(), "a", value.get()), nullptr);
  EXPECT_EQ(JsonArrayPush(value.get(), list.get()), nullptr);
  EXPECT_EQ(Write(list.get(), JSON_MODE_PACKED, 0, 0), "[]");
}

TEST(JsonWriter, DeepTreesNeedNoRecursion) {
  constexpr int kDepth = 200000;
  JsonNode* root = JsonArrayNew(1);
  JsonNode* inner = root;
  // JsonArrayPush returns the child it pushed, which the loop uses to go one level deeper. The
  // result is 200,000 nested arrays below the root.
  for (int i = 0; i < kDepth; i++) inner = JsonArrayPush(inner, JsonArrayNew(1));
  JsonArrayPush(inner, JsonIntegerNew(7));
  Tree tree(root);
  std::string text = Write(tree.get(), JSON_MODE_PACKED, 0, 0);
  // The root plus kDepth nested arrays gives 200,001 brackets on each side of the 7.
  EXPECT_EQ(text, std::string(kDepth + 1, '[') + "7" + std::string(kDepth + 1, ']'));
}

TEST(JsonWriter, AdoptsParsedObjectsAndFreesMixedTrees) {
  // A parsed node with room for the writer's fields can join a writer tree.
  json_settings settings = {};
  // Asks the parser to give each value this many extra bytes, so its nodes can be read as
  // JsonNode.
  settings.value_extra = sizeof(JsonNode) - sizeof(json_value);
  const char text[] = R"({"x": 1, "yy": "s"})";
  JsonNode* parsed = (JsonNode*)json_parse_ex(&settings, text, sizeof text - 1, nullptr);
  ASSERT_NE(parsed, nullptr);
  // Before JsonMakeBuilder, the parsed tree has ownsNames 0 and is still written as is. Afterwards
  // the call returns 1, sets ownsNames, and the text is unchanged.
  EXPECT_EQ(parsed->ownsNames, 0u);
  EXPECT_EQ(Write(parsed, JSON_MODE_PACKED, 0, 0), R"({"x":1,"yy":"s"})");
  ASSERT_EQ(JsonMakeBuilder(parsed), 1);
  EXPECT_EQ(parsed->ownsNames, 1u);
  EXPECT_EQ(Write(parsed, JSON_MODE_PACKED, 0, 0), R"({"x":1,"yy":"s"})");
  // Mixed trees are written by the writer; the parser's blocks go back to it.
  Tree root(JsonObjectNew(1));
  // Once pushed, the parsed object is a member of root, and it is freed only through root's Tree.
  ASSERT_NE(JsonObjectPush(root.get(), "p", parsed), nullptr);
  EXPECT_EQ(Write(root.get(), JSON_MODE_SINGLELINE, 4, 0), R"({"p": {"x": 1, "yy": "s"}})");
}

}  // namespace
