// "Use driver" copies a library file into the project's Code/Drivers folder:
// only under a plain file name, so that a driver record whose name is a path
// writes nothing anywhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "ide/esp32/drivers/driver_usage.h"

namespace {

// Walks root and every subfolder, listing files (hidden ones too) relative to root. The list is
// sorted so that two snapshots of the same tree compare equal whatever order the walk visits them
// in.
QStringList FilesBelow(const QString& root) {
  QStringList files;
  QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) files << QDir(root).relativeFilePath(walk.next());
  files.sort();
  return files;
}

class DriverCopyTest : public ::testing::Test {
 protected:
  // Every step is asserted, so a test never runs against a half-built library or project.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(library()));
    ASSERT_TRUE(QDir().mkpath(project()));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("class Bmp280 {}\n");
  }
  QString library() const { return temp.path() + QStringLiteral("/library/sensor"); }
  // The project sits one level down in "outer", so a name that climbs a few folders up from
  // Code/Drivers still lands inside temp, where FilesBelow would see the file it wrote.
  QString project() const { return temp.path() + QStringLiteral("/outer/Demo"); }
  // A valid record for the one source file. Only FileName changes between cases, so any refusal
  // comes from the name alone.
  TDriverMetadata Driver(const QString& fileName) const {
    TDriverMetadata driver;
    driver.FileName = fileName;
    driver.FilePath = source;
    driver.IsValid = true;
    return driver;
  }

  QTemporaryDir temp;
  // Members initialise in declaration order: temp is declared above source, so temp is set up
  // before library() reads temp.path(). Swapping the two members would read an unconstructed
  // QTemporaryDir.
  QString source = library() + QStringLiteral("/bmp280.zrv");
};

TEST_F(DriverCopyTest, APlainNameIsCopiedIntoCodeDrivers) {
  EXPECT_EQ(DriverProjectPath(Driver(QStringLiteral("bmp280.zrv")), project()),
            project() + QStringLiteral("/Code/Drivers/bmp280.zrv"));
  EXPECT_EQ(CopyDriverIntoProject(Driver(QStringLiteral("bmp280.zrv")), QString(), project()),
            TDriverCopyResult::Copied);
  // Reading the copy back shows the bytes came from FilePath, not just that some file was created.
  QFile copied(project() + QStringLiteral("/Code/Drivers/bmp280.zrv"));
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), QByteArray("class Bmp280 {}\n"));
}

TEST_F(DriverCopyTest, PathLikeNamesAreRefusedAndNothingIsWritten) {
  // The snapshot is taken once and compared after every refused name, so a file written anywhere
  // under temp by any case fails that case.
  const QStringList before = FilesBelow(temp.path());
  // The cases cover a parent step, deep escapes, a subfolder, a backslash separator, an absolute
  // path inside temp, a bare "..", and an empty name.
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

// A received project whose Code, Code/Drivers or driver file is a link to
// another folder: the copy never lands there. A link as a folder is refused,
// naming it; a link as the file gives way to the copy.
TEST_F(DriverCopyTest, ALinkInTheProjectIsNeverFollowed) {
  // For the two folder cases the link points at the outside folder. For the file case it points at
  // the planted file, whose content must survive.
  const struct {
    const char* link;
    bool copied;
  } cases[] = {
      {"Code", false},
      {"Code/Drivers", false},
      {"Code/Drivers/bmp280.zrv", true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.link);
    // Each case gets its own temporary folder, so a link planted by one case cannot affect the
    // next.
    QTemporaryDir folder;
    const QString projectDir = folder.path() + QStringLiteral("/Demo");
    const QString outside = folder.path() + QStringLiteral("/outside");
    const QString link = projectDir + QLatin1Char('/') + QLatin1String(item.link);
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile planted(outside + QStringLiteral("/bmp280.zrv"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("another user's file\n");
    planted.close();
    // This creates the link's parent: projectDir for "Code", projectDir/Code for "Code/Drivers",
    // and Code/Drivers for the file link.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    const QString target = item.copied ? planted.fileName() : outside;
    ASSERT_TRUE(QFile::link(target, link));

    QString error;
    const TDriverCopyResult result = CopyDriverIntoProject(Driver(QStringLiteral("bmp280.zrv")), QString(), projectDir, &error);
    // Whatever the result, the outside folder still holds only the planted file, unchanged.
    EXPECT_EQ(FilesBelow(outside), QStringList{QStringLiteral("bmp280.zrv")});
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("another user's file\n"));
    planted.close();
    if (item.copied) {
      EXPECT_EQ(result, TDriverCopyResult::Copied) << error.toStdString();
      // The link itself is replaced by a regular file holding the library text. The planted file
      // it pointed to stays as it was.
      EXPECT_FALSE(QFileInfo(link).isSymLink());
      QFile copy(link);
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), QByteArray("class Bmp280 {}\n"));
    } else {
      EXPECT_EQ(result, TDriverCopyResult::Failed);
      // The refusal names the link path exactly, not the folder it points to.
      EXPECT_EQ(error, link + QStringLiteral(" is a symbolic link (refused)"));
    }
  }
}

TEST_F(DriverCopyTest, AMissingLibraryFileWritesNothing) {
  // With the source gone, the copy reports SourceMissing. The last two checks show it stops before
  // creating Code or any file: the removed source was the only file under temp.
  ASSERT_TRUE(QFile::remove(source));
  EXPECT_EQ(CopyDriverIntoProject(Driver(QStringLiteral("bmp280.zrv")), library(), project()),
            TDriverCopyResult::SourceMissing);
  EXPECT_TRUE(FilesBelow(temp.path()).isEmpty());
  EXPECT_FALSE(QDir(project() + QStringLiteral("/Code")).exists());
}

}  // namespace
