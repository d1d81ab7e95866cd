// The IDE's own entry points over the bounded readers: ReadRegularFile and
// ReadWholeFile (Qt), ReadJsonBytes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <fstream>

#include "ide/shell/core/json_text.h"
#include "ide/shell/core/staged_write.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace {

TEST(IdeReaders, RefuseWhatIsNotARegularFileWithoutWaiting) {
  TestTempFolder folder("ide-readers");
  const std::string fifo = (folder.path() / "fifo").string();
  const std::string zero = (folder.path() / "zero").string();
  MakeFifo(fifo);
  MakeLinkToDevZero(zero);
  for (const std::string& path : {fifo, zero}) {
    QByteArray data;
    QString error;
    // Starting at Ok, not NotRegular, shows that the call set the status itself.
    ReadStatus status = ReadStatus::Ok;
    // FinishesWithin bounds the call, so a read that blocks (opening a FIFO with no writer) or
    // never ends (/dev/zero) fails as a hang instead of stalling the run.
    ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { status = ReadRegularFile(QString::fromStdString(path), 1000, &data, &error); }));
    EXPECT_EQ(status, ReadStatus::NotRegular) << path;
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
    EXPECT_TRUE(data.isEmpty());
  }
}

TEST(IdeReaders, ReadJsonBytesGivesTheLimitAsText) {
  TestTempFolder folder("ide-readers");
  const std::string deep = (folder.path() / "deep.json").string();
  WriteDeeplyNestedJson(deep);
  QByteArray bytes;
  ASSERT_TRUE(ReadWholeFile(QString::fromStdString(deep), &bytes));
  // The non-null start shows that a refused read leaves the value null.
  OrderedJson value = "before";
  QString error;
  EXPECT_FALSE(ReadJsonBytes(bytes, value, &error));
  EXPECT_EQ(error, QStringLiteral("JSON nested deeper than 256 levels"));
  EXPECT_TRUE(value.is_null());
  // The keys stay in their written order ("b" before "a"), and the double 2.0 is printed in the
  // fixed exponent form.
  ASSERT_TRUE(ReadJsonBytes(QByteArray(R"({"b":1,"a":[2.0]})"), value, &error));
  EXPECT_EQ(JsonToText(value), R"({ "b" : 1, "a" : [2.0000000000000000E+000] })");
}

}  // namespace
