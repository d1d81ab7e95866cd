// The wiring file: what is read of it, its written form, and that a failed
// write keeps the old one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ide/simulator/core/wiring_file.h"
#include "ide/support/qt_text.h"

namespace {

TEST(SimWiringFile, ReadsEntriesSkippingWhatIsNotAPin) {
  // Four entries survive. {2, Red LED} is kept. {4} becomes free. {48, connectedTo 3} becomes free
  // because the name is not a string, so 48 is accepted. The second 2 is kept. The others are
  // dropped: 60 and -1 are out of range, one entry has no gpio, four items are not objects, "5" is
  // a string and 2.5 is not a whole number.
  const WiringRead read = ParseWiring(R"({"pins": [
      {"gpio": 2, "connectedTo": "Red LED"},
      {"gpio": 60, "connectedTo": "Switch"},
      {"connectedTo": "Switch"},
      {"gpio": 4},
      7, "x", null, [1],
      {"gpio": "5", "connectedTo": "Switch"},
      {"gpio": 2.5, "connectedTo": "Switch"},
      {"gpio": -1, "connectedTo": "Switch"},
      {"gpio": 48, "connectedTo": 3},
      {"gpio": 2, "connectedTo": "Pushbutton"}]})");
  ASSERT_EQ(read.outcome, WiringRead::Outcome::Read);
  ASSERT_EQ(read.entries.size(), 4u);
  EXPECT_EQ(read.entries[0].gpio, 2);
  EXPECT_EQ(Text(read.entries[0].connectedTo), "Red LED");
  EXPECT_EQ(read.entries[1].gpio, 4);
  EXPECT_EQ(Text(read.entries[1].connectedTo), "-- Free --");
  EXPECT_EQ(read.entries[2].gpio, 48);
  EXPECT_EQ(Text(read.entries[2].connectedTo), "-- Free --");
  EXPECT_EQ(read.entries[3].gpio, 2);  // a repeat is kept
  EXPECT_EQ(Text(read.entries[3].connectedTo), "Pushbutton");
}

TEST(SimWiringFile, OutcomesOfOtherDocuments) {
  struct Case {
    const char* text;
    WiringRead::Outcome outcome;
  };
  // Valid JSON without a "pins" key, whether it is an object, an array or a number, gives NoPins.
  // A "pins" value that is not an array still counts as Read with no entries. Truncated text,
  // non-JSON, empty text and a byte that is not valid UTF-8 are all Unreadable and carry an error
  // text. No case yields any entries.
  const Case cases[] = {
      {R"({"other": 1})", WiringRead::Outcome::NoPins}, {"[1, 2]", WiringRead::Outcome::NoPins},
      {"42", WiringRead::Outcome::NoPins},              {R"({"pins": 3})", WiringRead::Outcome::Read},
      {"{\"pins\": [", WiringRead::Outcome::Unreadable}, {"not json", WiringRead::Outcome::Unreadable},
      {"", WiringRead::Outcome::Unreadable},            {"{\"pins\": [\"\xff\"]}", WiringRead::Outcome::Unreadable},
  };
  for (const Case& c : cases) {
    const WiringRead read = ParseWiring(QByteArray(c.text));
    EXPECT_EQ(read.outcome, c.outcome) << c.text;
    EXPECT_TRUE(read.entries.empty()) << c.text;
    if (c.outcome == WiringRead::Outcome::Unreadable) {
      EXPECT_FALSE(read.error.isEmpty()) << c.text;
    }
  }
}

// The write uses two-space indentation. Reading the file and serialising the entries again gives
// the same bytes, and an empty list still writes the "pins" key.
TEST(SimWiringFile, WrittenWithTwoSpaceIndentsAndReadBackByteForByte) {
  QTemporaryDir project;
  const std::vector<WiringEntry> entries = {{2, "Red LED"}, {5, "-- Free --"}, {33, "WS2812 Strip"}};
  QString error;
  ASSERT_TRUE(WriteWiringFile(project.path(), entries, &error)) << Text(error);
  QFile file(project.path() + "/Config/zorv_sim.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  EXPECT_EQ(written.toStdString(),
            "{\n  \"pins\": [\n    {\n      \"gpio\": 2,\n      \"connectedTo\": \"Red LED\"\n    },\n"
            "    {\n      \"gpio\": 5,\n      \"connectedTo\": \"-- Free --\"\n    },\n"
            "    {\n      \"gpio\": 33,\n      \"connectedTo\": \"WS2812 Strip\"\n    }\n  ]\n}");
  const WiringRead read = ReadWiringFile(project.path());
  ASSERT_EQ(read.outcome, WiringRead::Outcome::Read);
  EXPECT_EQ(WiringJson(read.entries), written);
  EXPECT_EQ(WiringJson({}).toStdString(), "{\n  \"pins\": []\n}");
}

// A folder without the file and an empty project path both report Missing rather than an error.
TEST(SimWiringFile, MissingFileAndEmptyProject) {
  QTemporaryDir project;
  EXPECT_EQ(ReadWiringFile(project.path()).outcome, WiringRead::Outcome::Missing);
  EXPECT_EQ(ReadWiringFile(QString()).outcome, WiringRead::Outcome::Missing);
}

TEST(SimWiringFile, FailedWriteIsReportedAndReplacesNothing) {
  // A folder in the file's place: the rename fails, even for root.
  QTemporaryDir project;
  ASSERT_TRUE(QDir().mkpath(project.path() + "/Config/zorv_sim.json"));
  QFile keep(project.path() + "/Config/zorv_sim.json/keep");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  QString error;
  EXPECT_FALSE(WriteWiringFile(project.path(), {{2, "Red LED"}}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(keep.exists());
  // Config still holds only the folder, and its own file is intact, so the failed write left
  // nothing behind.
  EXPECT_EQ(QDir(project.path() + "/Config").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
}

}  // namespace
