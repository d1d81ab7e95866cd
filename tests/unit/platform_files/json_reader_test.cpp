// ReadJson: the one reader of JSON from files and peers. Limits on size,
// nesting, memory and time, member order and repeated names as nlohmann's
// parser keeps them, linear time in the number of members, errors as text
// that quote at most a short piece of the input.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/json_reader.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace {

using nlohmann::ordered_json;

std::string Nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

// `open`, `count` copies of `element` separated by commas, `close`.
std::string JsonRepeated(const std::string& open, const std::string& element, int count, const std::string& close) {
  std::string text = open;
  text.reserve(open.size() + static_cast<size_t>(count) * (element.size() + 1) + close.size());
  for (int i = 0; i < count; i++) {
    if (i > 0) text += ',';
    text += element;
  }
  return text + close;
}

std::string JsonManyMembers(int count) {
  std::string text = "{";
  for (int i = 0; i < count; i++) text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
  return text + "}";
}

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
  JsonLimits oneMiB;
  oneMiB.maxMemory = 1 << 20;
  const std::string overOneMiB = "JSON would take more than 1 MiB of memory";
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
       "JSON could not be read within 0 ms"},
      // Texts of a few hundred kilobytes whose values would take megabytes.
      {JsonRepeated("{\"a\":[", "{}", 10000, "]}"), oneMiB, ""},
      {JsonRepeated("{\"a\":[", "{}", 100000, "]}"), oneMiB, overOneMiB},
      {JsonRepeated("[", "[]", 100000, "]"), oneMiB, overOneMiB},
      {JsonRepeated("[", "\"\"", 100000, "]"), oneMiB, overOneMiB},
      {JsonRepeated("[", "0", 100000, "]"), oneMiB, overOneMiB},
      {JsonRepeated("[", "0", 30000, "]"), oneMiB, ""},
      {JsonRepeated("[", Nested(255), 2000, "]"), oneMiB, overOneMiB},
      {JsonManyMembers(30000), oneMiB, overOneMiB},
      {"[\"" + std::string(2 << 20, 'a') + "\"]", oneMiB, overOneMiB},
      {"{\"" + std::string(2 << 20, 'a') + "\":1}", oneMiB, overOneMiB},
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

// A token the parser quotes is cut to its first 40 bytes (never inside a
// UTF-8 sequence) and "…": a song with a 30 MiB number gave a 30 MiB message.
TEST(JsonReader, ErrorsQuoteAShortPieceOfAHugeToken) {
  const std::string megabyte(1 << 20, '1');
  std::string accents;
  for (int i = 0; i < 100000; i++) accents += "\u00e9";
  const struct {
    std::string text;
    std::string ending;  // of the message
  } cases[] = {
      {"[" + megabyte + "]", "number overflow parsing '" + megabyte.substr(0, 40) + "…'"},
      {"[" + megabyte + "e]", "last read: '" + megabyte.substr(0, 40) + "…'"},
      {"[\"" + std::string(1 << 20, 'a'), "missing closing quote; last read: '\"" + std::string(39, 'a') + "…'"},
      {"[\"" + std::string(1 << 20, 'a') + "\x01\"]", "last read: '\"" + std::string(39, 'a') + "…'"},
      {"[\"" + accents, "last read: '\"" + accents.substr(0, 38) + "…'"},
      {"[trux]", "invalid literal; last read: '[trux'"},
      {"[\"" + std::string(30, 'a') + "\x01\"]", "last read: '\"" + std::string(30, 'a') + "<U+0001>'"},
  };
  for (const auto& c : cases) {
    ordered_json value;
    std::string error;
    EXPECT_FALSE(ReadJson(c.text, value, error)) << c.text.substr(0, 40);
    EXPECT_EQ(error.rfind("[json.exception.", 0), 0u) << error.substr(0, 300);
    EXPECT_LT(error.size(), 250u) << error.substr(0, 300);
    ASSERT_GE(error.size(), c.ending.size()) << error;
    EXPECT_EQ(error.substr(error.size() - c.ending.size()), c.ending) << error.substr(0, 300);
  }
}

// What the value would take is counted as it is built, and the count is
// what the reader really takes: 8 MiB of empty objects (2.8 million of them,
// hundreds of megabytes built) is refused at a 16 MiB limit, and the reader
// takes little more than the limit and the text.
TEST(JsonReader, TheMemoryLimitHoldsWhatTheReaderTakes) {
  const std::string text = JsonRepeated("{\"a\":[", "{}", 2800000, "]}");
  JsonLimits limits;
  limits.maxMemory = 16 << 20;
  limits.maxTime = std::chrono::minutes(10);
  std::string error;
  ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] {
    ordered_json value;
    EXPECT_FALSE(ReadJson(text, value, error, limits));
  }));
  EXPECT_EQ(error, "JSON would take more than 16 MiB of memory");
  const long peakKiB = PeakGrowthInChild([&] {
    ordered_json value;
    std::string childError;
    ReadJson(text, value, childError, limits);
  });
  EXPECT_LT(peakKiB, 96 * 1024);
}

// The largest files of the project's formats, scaled down with their
// limits: a song of 65,536 rows with every cell and commands, at its 32 MiB
// size limit, and a project file of 470,000 code files at 64 MiB, read within
// the memory limit. Here at a sixteenth of each (2 MiB and 4 MiB of text).
TEST(JsonReader, TheDensestFilesOfTheProjectsFormatsReadAtTheirSizeLimit) {
  const std::string cell = R"({"note":60,"inst":12,"vol":200,"dur":16})";
  const std::string command = R"({"tick":0,"type":"volume","value":100})";
  const std::string row = "{\"ch0\":" + cell + ",\"ch1\":" + cell + ",\"ch2\":" + cell + ",\"ch3\":" + cell +
                          R"(,"noise":{"period":12,"inst":3,"vol":200,"dur":16},"cmds":)" +
                          JsonRepeated("[", command, 6, "]") + "}";
  const std::string node =
      R"({"id":10,"name":"f0.zrv","filename":"f0.zrv","filepathrelative":"Code\\Gone\\f0.zrv","filesize":10,)"
      R"("nodetype":1,"metadata":{"IsASTDirty":true}})";
  const struct {
    const char* name;
    std::string text;
    uint64_t sizeLimit;
  } cases[] = {
      {"song", JsonRepeated(R"({"version":1,"format":"tracker","rows":[)", row, 65536 / 16, "]}"), uint64_t(32) << 20},
      {"commands", JsonRepeated(R"({"version":1,"rows":[)", JsonRepeated(R"({"cmds":[)", command, 12, "]}"),
                                65536 / 16, "]}"),
       uint64_t(32) << 20},
      {"project",
       JsonRepeated(R"({"projectname":"P","nodes":[{"id":0,"children":[)", node,
                    static_cast<int>((uint64_t(4) << 20) / (node.size() + 1)) - 1, "]}]}"),
       uint64_t(64) << 20},
  };
  for (const auto& c : cases) {
    JsonLimits limits;
    limits.maxBytes = c.sizeLimit / 16;
    limits.maxMemory /= 16;
    limits.maxTime = std::chrono::minutes(10);
    ASSERT_GT(c.text.size(), limits.maxBytes * 9 / 10) << c.name;
    ordered_json value;
    std::string error;
    EXPECT_TRUE(ReadJson(c.text, value, error, limits)) << c.name << ": " << error;
  }
}

// 100,000 members took nlohmann's ordered parse tens of seconds in a release
// build, far longer under the sanitizers: the bound only catches that blow-up.
// The read's own time limit is lifted: the sanitizer build needs seconds of
// processor time for it.
TEST(JsonReader, ManyMembersReadInLinearTime) {
  TestTempFolder folder("json-reader");
  const std::string path = (folder.path() / "many.json").string();
  WriteManyMembersJson(path, 100000);
  ordered_json value;
  std::string error;
  JsonLimits limits;
  limits.maxTime = std::chrono::minutes(10);
  bool read = false;
  ASSERT_TRUE(FinishesWithin(240, [&] { read = ReadJsonFile(path, value, error, limits); }));
  ASSERT_TRUE(read) << error;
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
  ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { EXPECT_FALSE(ReadJsonFile(fifo, value, error)); }));
  EXPECT_EQ(error, "JSON file is not a regular file: " + fifo);
  EXPECT_FALSE(ReadJsonFile(broken, value, error));
  EXPECT_EQ(error.rfind(broken + ": [json.exception.parse_error", 0), 0u) << error;
  EXPECT_FALSE(ReadJsonFile(deep, value, error));
  EXPECT_EQ(error, deep + ": JSON nested deeper than 256 levels");
}

}  // namespace
