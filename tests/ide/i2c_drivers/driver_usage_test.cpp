// "Use driver" copies a library file into the project's Code/Drivers folder:
// only under a plain file name, so that a driver record whose name is a path
// writes nothing anywhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "ide/esp32/drivers/driver_usage.h"

namespace {

QStringList FilesBelow(const QString& root) {
  QStringList files;
  QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) files << QDir(root).relativeFilePath(walk.next());
  files.sort();
  return files;
}

class DriverCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(library()));
    ASSERT_TRUE(QDir().mkpath(project()));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("class Bmp280 {}\n");
  }
  QString library() const { return temp.path() + QStringLiteral("/library/sensor"); }
  QString project() const { return temp.path() + QStringLiteral("/outer/Demo"); }
  TDriverMetadata Driver(const QString& fileName) const {
    TDriverMetadata driver;
    driver.FileName = fileName;
    driver.FilePath = source;
    driver.IsValid = true;
    return driver;
  }

  QTemporaryDir temp;
  QString source = library() + QStringLiteral("/bmp280.zrv");
};

TEST_F(DriverCopyTest, APlainNameIsCopiedIntoCodeDrivers) {
  EXPECT_EQ(DriverProjectPath(Driver(QStringLiteral("bmp280.zrv")), project()),
            project() + QStringLiteral("/Code/Drivers/bmp280.zrv"));
  EXPECT_EQ(CopyDriverIntoProject(Driver(QStringLiteral("bmp280.zrv")), QString(), project()),
            TDriverCopyResult::Copied);
  QFile copied(project() + QStringLiteral("/Code/Drivers/bmp280.zrv"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("class Bmp280 {}\n"));
}

TEST_F(DriverCopyTest, PathLikeNamesAreRefusedAndNothingIsWritten) {
  const QStringList before = FilesBelow(temp.path());
  const QString names[] = {
      QStringLiteral("../x.zrv"),
      QStringLiteral("../../../escape.zrv"),
      QStringLiteral("a/b.zrv"),
      QStringLiteral("..\\x.zrv"),
      temp.path() + QStringLiteral("/outer/absolute.zrv"),
      QStringLiteral(".."),
      QString(),
  };
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(DriverProjectPath(Driver(name), project()).isEmpty());
    EXPECT_EQ(CopyDriverIntoProject(Driver(name), QString(), project()), TDriverCopyResult::NotAPlainName);
    EXPECT_EQ(FilesBelow(temp.path()), before);
  }
}

TEST_F(DriverCopyTest, AMissingLibraryFileWritesNothing) {
  ASSERT_TRUE(QFile::remove(source));
  EXPECT_EQ(CopyDriverIntoProject(Driver(QStringLiteral("bmp280.zrv")), library(), project()),
            TDriverCopyResult::SourceMissing);
  EXPECT_TRUE(FilesBelow(temp.path()).isEmpty());
  EXPECT_FALSE(QDir(project() + QStringLiteral("/Code")).exists());
}

}  // namespace
