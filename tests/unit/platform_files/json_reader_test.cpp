// ReadJson: the one reader of JSON from files and peers. Limits on size,
// nesting and time, member order and repeated names as nlohmann's parser
// keeps them, linear time in the number of members, errors as text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/json_reader.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace {

using nlohmann::ordered_json;

std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST(JsonReader, KeepsOrderNumbersAndRepeatedMembersAsTheLibraryDoes) {
  const std::string texts[] = {
      R"({"z":1,"a":2.0,"m":[true,null,"s",-3,18446744073709551615],"o":{"y":{},"x":[]}})",
      R"({"k":1,"j":2,"k":3})",
      R"([1,{"a":{"b":{"c":[[[]]]}}}," \u00e9 "])",
      "\"plain\"",
      "  7  ",
  };
  for (const std::string& text : texts) {
    ordered_json value;
    std::string error;
    ASSERT_TRUE(ReadJson(text, value, error)) << text << ": " << error;
    EXPECT_EQ(value, ordered_json::parse(text)) << text;
    EXPECT_EQ(value.dump(), ordered_json::parse(text).dump()) << text;  // order, 2.0 vs 2
    nlohmann::json plain;
    ASSERT_TRUE(ReadJson(text, plain, error)) << text;
    EXPECT_EQ(plain, nlohmann::json::parse(text)) << text;
  }
}

TEST(JsonReader, RepeatedNamesInALargeObjectKeepTheirFirstPlace) {
  std::string text = "{";
  for (int i = 0; i < 100; i++) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"m3\":\"again\",\"m70\":\"again\",\"last\":0}";
  ordered_json value;
  std::string error;
  ASSERT_TRUE(ReadJson(text, value, error)) << error;
  EXPECT_EQ(value.dump(), ordered_json::parse(text).dump());
  EXPECT_EQ(value.size(), 101u);
  EXPECT_EQ(value["m70"], "again");
}

TEST(JsonReader, RefusesWhatGoesPastItsLimits) {
  struct Case {
    std::string text;
    JsonLimits limits;
    std::string error;  // empty: accepted
  };
  JsonLimits small;
  small.maxBytes = 10;
  JsonLimits shallow;
  shallow.maxDepth = 3;
  JsonLimits noTime;
  noTime.maxTime = std::chrono::milliseconds(0);
  const Case cases[] = {
      {Nested(256), {}, ""},
      {Nested(257), {}, "JSON nested deeper than 256 levels"},
      {"{\"a\":" + Nested(200000) + ",\"b\":1}", {}, "JSON nested deeper than 256 levels"},
      {R"({"a":{"b":[]}})", shallow, ""},
      {R"({"a":{"b":[[]]}})", shallow, "JSON nested deeper than 3 levels"},
      {"[1,2,3,4,5]", small, "JSON text larger than 10 bytes"},
      {"[1,2,3,4]", small, ""},
      {"[1,2,3]", noTime, ""},  // the clock is read every few thousand events
      {"[" + [] { std::string s; for (int i = 0; i < 10000; i++) s += "0,"; return s + "0"; }() + "]", noTime,
       "JSON took longer than 0 ms to read"},
  };
  for (const Case& c : cases) {
    ordered_json value = "before";
    std::string error;
    const bool read = ReadJson(c.text, value, error, c.limits);
    EXPECT_EQ(read, c.error.empty()) << c.text.substr(0, 40);
    EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
    if (!read) {
      EXPECT_TRUE(value.is_null());
    }
  }
}

TEST(JsonReader, SyntaxErrorsComeBackAsTheParsersText) {
  for (const char* text : {"", "{", "{\"a\":1,}", "[1] 2", "{\"a\" 1}", "1e999", "nul"}) {
    ordered_json value;
    std::string error;
    EXPECT_FALSE(ReadJson(text, value, error)) << text;
    EXPECT_NE(error.find("[json.exception."), std::string::npos) << text << ": " << error;
    EXPECT_TRUE(value.is_null());
  }
}

// 100,000 members took nlohmann's ordered parse tens of seconds: the bound
// only catches that blow-up (the read takes a fraction of a second).
TEST(JsonReader, ManyMembersReadInLinearTime) {
  TestTempFolder folder("json-reader");
  const std::string path = (folder.path() / "many.json").string();
  WriteManyMembersJson(path, 100000);
  ordered_json value;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ReadJsonFile(path, value, error)) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(value.size(), 100000u);
  EXPECT_EQ(value.begin().key(), "m0");
  EXPECT_EQ(value["m99999"], 99999);
}

TEST(JsonReader, ReadJsonFileNamesTheFile) {
  TestTempFolder folder("json-reader");
  const std::string fifo = (folder.path() / "fifo").string();
  const std::string broken = (folder.path() / "broken.json").string();
  const std::string deep = (folder.path() / "deep.json").string();
  MakeFifo(fifo);
  std::ofstream(broken) << "{\"a\":";
  WriteDeeplyNestedJson(deep);
  ordered_json value;
  std::string error;
  ASSERT_TRUE(FinishesWithin(10, [&] { EXPECT_FALSE(ReadJsonFile(fifo, value, error)); }));
  EXPECT_EQ(error, "JSON file is not a regular file: " + fifo);
  EXPECT_FALSE(ReadJsonFile(broken, value, error));
  EXPECT_EQ(error.rfind(broken + ": [json.exception.parse_error", 0), 0u) << error;
  EXPECT_FALSE(ReadJsonFile(deep, value, error));
  EXPECT_EQ(error, deep + ": JSON nested deeper than 256 levels");
}

}  // namespace
