// The layout file and the enabling table of the four command states.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ide/shell/core/command_states.h"
#include "ide/shell/core/settings/layout_file.h"
#include "ide/shell/core/project/shipped_files.h"

namespace {

// The state bytes are built with an explicit size of 9: the eight characters written plus the
// literal's terminating zero, so the state starts and ends with a zero byte and holds 0xFF. The
// round trip must keep such binary bytes exactly. The dock name "NoSuchForm" must also come back
// unchanged, so reading does not drop names it does not recognise.
TEST(LayoutFile, RoundTripsDocksStateAndGeometry) {
  QTemporaryDir folder;
  QString path = folder.filePath(QStringLiteral("layout.xml"));
  LayoutFile written{{QStringLiteral("OutputWin"), QStringLiteral("FormExplorer"), QStringLiteral("NoSuchForm")},
                     QByteArray("\x00\x01state\xff", 9), QByteArray("geometry")};
  QString error;
  ASSERT_TRUE(WriteLayoutFile(path, written, &error)) << error.toStdString();
  LayoutFile read;
  ASSERT_TRUE(ReadLayoutFile(path, &read, &error)) << error.toStdString();
  EXPECT_EQ(read.docks, written.docks);
  EXPECT_EQ(read.state, written.state);
  EXPECT_EQ(read.geometry, written.geometry);
}

// A read that fails must leave the output untouched: the "kept" dock placed here is checked again
// after every failed read.
TEST(LayoutFile, RefusesMissingAndMalformedFiles) {
  QTemporaryDir folder;
  LayoutFile layout;
  layout.docks << QStringLiteral("kept");
  QString error;
  EXPECT_FALSE(ReadLayoutFile(folder.filePath(QStringLiteral("none.xml")), &layout, &error));
  // The texts are an empty file, a different root element, an unclosed Dock element and text that
  // is not XML at all. Each must make the read fail with a non-empty error message.
  for (const char* text : {"", "<other/>", "<ZorvLayout><Docks><Dock name=\"a\"></Docks>", "not xml at all"}) {
    QString path = folder.filePath(QStringLiteral("bad.xml"));
    QFile file(path);
    // Truncate makes each pass replace the previous bad text completely, so every case is read on
    // its own.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_FALSE(ReadLayoutFile(path, &layout, &error)) << text;
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(layout.docks, QStringList{QStringLiteral("kept")});
}

// Each state gives six looks, and each look pairs an enabled flag with a pressed look. Every state
// is checked both with and without a project.
TEST(CommandStates, EnablingTableForEveryStateWithAndWithoutProject) {
  using P = PressedLook;
  struct Row {
    CommandState state;
    bool project;
    CommandStateLooks looks;
  };
  // These two shorthands leave the pressed look Unchanged and only set the enabled flag.
  const CommandLook off{false, P::Unchanged};
  const CommandLook on{true, P::Unchanged};
  // In each pair of rows only Idle depends on the project: without one, its first, second and
  // fourth looks become disabled. The last look stays enabled in every state except Compiling.
  const Row table[] = {
      {CommandState::Idle, true, {{true, P::Off}, {true, P::Off}, off, {true, P::Off}, off, on}},
      {CommandState::Idle, false, {{false, P::Off}, {false, P::Off}, off, {false, P::Off}, off, on}},
      {CommandState::Running, true, {{false, P::Unchanged}, {false, P::On}, on, {false, P::Off}, off, on}},
      {CommandState::Running, false, {{false, P::Unchanged}, {false, P::On}, on, {false, P::Off}, off, on}},
      {CommandState::Compiling, true, {{false, P::On}, {false, P::Off}, off, {false, P::Off}, off, off}},
      {CommandState::Compiling, false, {{false, P::On}, {false, P::Off}, off, {false, P::Off}, off, off}},
      {CommandState::Debugging, true, {{false, P::Off}, {false, P::Off}, on, {false, P::On}, on, on}},
      {CommandState::Debugging, false, {{false, P::Off}, {false, P::Off}, on, {false, P::On}, on, on}},
  };
  for (const Row& row : table) {
    // The state is printed as its integer, so a failing row can be identified.
    EXPECT_EQ(CommandStateLooksFor(row.state, row.project), row.looks)
        << "state " << static_cast<int>(row.state) << " project " << row.project;
  }
}

TEST(ShippedFiles, CopiesWithoutReplacingUserChanges) {
  QTemporaryDir folder;
  QString exe = folder.filePath(QStringLiteral("bin"));
  // The config path already ends in a slash, so later paths are joined to it directly, while the
  // exe paths add "/" themselves.
  QString config = folder.filePath(QStringLiteral("config/"));
  auto write = [](const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
  };
  write(exe + "/DriversI2C/bme280/driver.zrv", "shipped");
  // A file under Resources/HWProfiles is expected at config/HWProfiles, so the Resources level is
  // not copied.
  write(exe + "/Resources/HWProfiles/board.zhp", "shipped profile");
  CopyShippedLibraries(exe, config);
  // The user's edit made between the two copies must survive the second copy. The second copy must
  // still add the driver that was newly shipped.
  write(config + "DriversI2C/bme280/driver.zrv", "user change");
  write(exe + "/DriversI2C/new/driver.zrv", "newly shipped");
  CopyShippedLibraries(exe, config);

  auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  };
  EXPECT_EQ(read(config + "DriversI2C/bme280/driver.zrv"), QByteArray("user change"));
  EXPECT_EQ(read(config + "DriversI2C/new/driver.zrv"), QByteArray("newly shipped"));
  EXPECT_EQ(read(config + "HWProfiles/board.zhp"), QByteArray("shipped profile"));
  // Nothing shipped: nothing happens.
  CopyShippedLibraries(folder.filePath(QStringLiteral("nowhere")), config);
}

}  // namespace
