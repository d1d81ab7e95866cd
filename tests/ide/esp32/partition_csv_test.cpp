// Numbers read from partition tables: the number rules and the row lookups,
// over a table with comments, short rows, CRLF line ends and a size still
// holding its placeholder.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ide/esp32/core/partition_csv.h"

namespace {

TEST(Esp32PartitionNumber, HexadecimalDecimalOrZero) {
  struct Case {
    const char* text;
    int64_t value;
  };
  const Case cases[] = {
      {" 0X10000 ", 65536},
      {"0x9000", 0x9000},
      {"0x1e0000", 0x1E0000},
      {"4096", 4096},
      {"-12", -12},
      {"1M", 0},
      {"64K", 0},
      {"0x", 0},
      {"0xG1", 0},
      {"0x-5", 0},
      {"12 34", 0},
      {"", 0},
      {"{LITTLEFS_SIZE}", 0},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
      {"0x8000000000000000", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePartitionNumber(c.text), c.value) << c.text;
}

class Esp32PartitionTable : public ::testing::Test {
 protected:
  QString write(const QByteArray& content) {
    const QString path = temp_.path() + "/partitions.csv";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
  }

  QTemporaryDir temp_;
};

const QByteArray kTemplate =
    "# Name,   Type, SubType, Offset,   Size,     Flags\r\n"
    "nvs,      data, nvs,     0x9000,   0x5000,\r\n"
    "\r\n"
    "app0,     app,  ota_0,   0x10000,  0x1E0000,\r\n"
    "short,    data\r\n"
    "storage,  data, littlefs, 0x1F0000, {LITTLEFS_SIZE},\r\n"
    "spare,    data, SPIFFS,  0x300000, 65536,\r\n";

TEST_F(Esp32PartitionTable, RowsByNameIgnoringCase) {
  const QString path = write(kTemplate);
  EXPECT_EQ(GetPartitionOffsetFromCSV(path, "STORAGE"), 0x1F0000);
  EXPECT_EQ(GetPartitionOffsetFromCSV(path, "nvs"), 0x9000);
  EXPECT_EQ(GetPartitionFieldFromCSV(path, "App0", 4), 0x1E0000);
  EXPECT_EQ(GetPartitionFieldFromCSV(path, "storage", 4), 0);  // the placeholder
  EXPECT_EQ(GetPartitionFieldFromCSV(path, "short", 3), 0);    // too few fields
  EXPECT_EQ(GetPartitionFieldFromCSV(path, "short", 1), 0);    // "data" is no number
  EXPECT_EQ(GetPartitionOffsetFromCSV(path, "# Name"), 0);     // comments are skipped
  EXPECT_EQ(GetPartitionOffsetFromCSV(path, "missing"), 0);
  EXPECT_EQ(GetPartitionOffsetFromCSV(temp_.path() + "/none.csv", "storage"), 0);
}

TEST_F(Esp32PartitionTable, SizeOfTheFirstFileSystemPartition) {
  // The storage row comes first: its placeholder reads as 0 until replaced.
  EXPECT_EQ(GetPartitionSizeFromCSV(write(kTemplate)), 0);
  QByteArray filled = kTemplate;
  filled.replace("{LITTLEFS_SIZE}", "0xE0000");
  EXPECT_EQ(GetPartitionSizeFromCSV(write(filled)), 0xE0000);
  EXPECT_EQ(GetPartitionSizeFromCSV(write("spare, data, spiffs, 0x1000, 8192\n")), 8192);
  EXPECT_EQ(GetPartitionSizeFromCSV(write("spare, data, spiffs, 0x1000\n")), 0);
  EXPECT_EQ(GetPartitionSizeFromCSV(temp_.path() + "/none.csv"), 0);
}

}  // namespace
