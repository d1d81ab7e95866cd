// A user's project on a board, run as a user runs it (zorv-esp32): the
// project's active profile names a pseudo-terminal, the IDE's settings name a
// VM tree whose partition generator and image builder are the fake tool and
// the fake esptool as the Python interpreter, and another user's folder
// ("outside") holds files named as the project's. Each program may also be a
// wrapper that starts the fake as its child, as a program installed under
// another name often is.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <utility>

#include "deploy_support.h"
#include "fakes/tool_wrapper.h"
#include "ide/support/qt_text.h"
#include "link_support.h"
#include "tool_run.h"

namespace board_project {

enum class Command { Partitions, Image, Upload, Storage, Firmware };

// What another user's folder holds: files named as the project's, and more.
inline const std::map<QString, QByteArray> kOutsideFiles{
    {"partitions.csv", "storage, data, littlefs, 0x10000, 0x10000,\n"},
    {"partitions.bin", "another user's table"},
    {"littlefs.bin", "another user's image"},
    {"main.zxd", "another project's debug file"},
    {"outside.zxr", "another project's program"},
};

// What another user's project folder holds: the same folders as the
// project, with other files.
inline const std::map<QString, QByteArray> kAnotherProjectFiles{
    {"Build/Flash/other.zxr", QByteArray(100000, 'o')},
    {"Build/Flash/other.zxd", "another project's debug file"},
    {"Build/Deploy/partitions.csv", "storage, data, littlefs, 0x10000, 0x10000,\n"},
    {"Build/Deploy/partitions.bin", "another user's table"},
    {"Build/Deploy/littlefs.bin", "another user's image"},
};

// The regular files below the folder, "relative/path size" a line, sorted:
// what the image of the folder holds.
inline QByteArray Listing(const QString& folder) {
  QStringList lines;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    lines << QDir(folder).relativeFilePath(path) + " " + QString::number(QFileInfo(path).size()) + "\n";
  }
  lines.sort();
  return lines.join(QString()).toUtf8();
}

class BoardProject {
 public:
  explicit BoardProject(Wrapper wrapper = Wrapper::None)
      : esptool_(wrapper, temp_.path() + "/python/bin", "python3", real()),
        generator_(wrapper, GetChipToolsFolder(vm(), "esp32"), "gen_esp32part", real()),
        mklittlefs_(wrapper, GetChipToolsFolder(vm(), "esp32"), "mklittlefs", real()),
        port_(temp_.path() + "/ttyESP") {
    UseScenarios(nullptr);
    WriteVmTreeAndSettings(vm(), temp_.path() + "/config/ZorvIDE", temp_.path() + "/ide", esptool_.path());
    Esp32Settings settings;
    ApplyDefaults(settings);
    settings.comPort = port_.path();
    settings.flashSize.setText("4 MB");
    WriteProjectWithActiveProfile(project(), settings);
    WriteFileBytes(flash() + "/main.zxr", "the program");
    WriteFileBytes(flash() + "/main.zxd", "its debug file");
    for (const auto& [name, bytes] : kOutsideFiles) WriteFileBytes(outside() + "/" + name, bytes);
    for (const auto& [name, bytes] : kAnotherProjectFiles) WriteFileBytes(anotherProject() + "/" + name, bytes);
  }

  bool Ready() const { return port_.Ready(); }
  QString project() const { return temp_.path() + "/Demo"; }
  QString vm() const { return temp_.path() + "/vm"; }
  QString outside() const { return temp_.path() + "/outside"; }
  QString anotherProject() const { return temp_.path() + "/Another"; }
  QString flash() const { return GetBuildFlashFolder(project()); }
  QString port() const { return port_.path(); }

  // Every fake reads the files its arguments name; the swapper first swaps
  // folder for a link to the outside folder.
  void UseScenarios(const char* swapper, const QString& folder = QString()) {
    const QString scenarios = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/esp32/fakes/scenarios/");
    const auto scenario = [&](const QString& name) {
      return QJsonDocument::fromJson(ReadBytes(scenarios + name + ".json")).object();
    };
    QJsonObject board = scenario("chip_4mb");
    board.insert("write-flash", scenario("write_done").value("default"));
    const std::pair<const FakeTool*, QJsonObject> fakes[] = {{&generator(), scenario("gen_esp32part")},
                                                             {&mklittlefs(), scenario("mklittlefs")},
                                                             {&esptool(), board}};
    for (auto [fake, steps] : fakes) {
      const QString key = fake == &esptool() ? "write-flash" : "default";
      QJsonArray list{QJsonObject{{"read_files", true}}};
      if (swapper != nullptr && QFileInfo(fake->path()).fileName() == swapper) {
        list.prepend(QJsonObject{{"swap", project() + "/" + folder}, {"to", outside()}});
      }
      for (const QJsonValue& step : steps.value(key).toArray()) list.append(step);
      steps.insert(key, list);
      fake->SetScenario(QJsonDocument(steps).toJson());
    }
  }

  ToolRun Run(Command command) const {
    QStringList arguments;
    switch (command) {
      case Command::Partitions:
        arguments = {"partitions", "--project", project(), "--port", "None"};
        break;
      case Command::Image:
        arguments = {"image", "--project", project(), "--port", "None"};
        break;
      case Command::Upload:
        arguments = {"upload", "--project", project()};
        break;
      case Command::Storage:
        arguments = {"storage", "--project", project()};
        break;
      case Command::Firmware:
        arguments = {"firmware", "--project", project()};
        break;
    }
    return RunEsp32Tool(arguments,
                        {{"XDG_CONFIG_HOME", temp_.path() + "/config"}, {"XDG_DATA_HOME", temp_.path() + "/data"}});
  }

  // The folder of the project, made when missing, becomes a link to the
  // outside folder.
  void LinkFolderOutside(const QString& folder) const {
    const QString path = project() + "/" + folder;
    QDir(path).removeRecursively();
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::link(outside(), path)) << Text(path);
  }
  // The file becomes a link to the outside folder's file of that name.
  void LinkFileOutside(const QString& file) const {
    const QString path = project() + "/" + file;
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(outside() + "/" + QFileInfo(path).fileName(), path)) << Text(path);
  }

  // The fake, in its run for `key` (the scenario's "default", esptool's
  // "flash_id" or "write-flash"), first swaps the project folder itself for
  // a link to another user's project folder.
  void SwapProjectIn(const FakeTool& fake, const QString& key) const {
    const QString path = fake.path() + ".scenario.json";
    QJsonObject scenario = QJsonDocument::fromJson(ReadBytes(path)).object();
    QJsonArray steps = scenario.value(key).toArray();
    steps.prepend(QJsonObject{{"swap", project()}, {"to", anotherProject()}});
    scenario.insert(key, steps);
    fake.SetScenario(QJsonDocument(scenario).toJson());
  }

  // Nothing appeared, went or changed outside, and no fake read a file or
  // created one there.
  void ExpectOutsideUntouched(const std::map<QString, QByteArray>& before, const std::string& row) const {
    ExpectUntouched(outside(), before, row);
  }
  // The same for any folder of someone else's.
  void ExpectUntouched(const QString& folder, const std::map<QString, QByteArray>& before,
                       const std::string& row) const {
    EXPECT_EQ(Snapshot(folder), before) << row;
    const QString canonicalOutside = QFileInfo(folder).canonicalFilePath() + "/";
    for (const FakeTool* fake : {&generator(), &mklittlefs(), &esptool()}) {
      for (const FakeToolRead& read : fake->FilesRead()) {
        EXPECT_FALSE(read.path.startsWith(canonicalOutside)) << row << ": " << Text(read.argument);
      }
      for (const auto& [path, mode] : fake->CreatedFiles()) {
        EXPECT_FALSE(path.startsWith(canonicalOutside)) << row << ": " << Text(path);
      }
    }
  }

  // The runs of the fake that works in the folder (esptool's writes, not its
  // chip reads).
  size_t WorkCalls(const char* fake) const {
    const QString name = QString::fromLatin1(fake);
    const FakeTool& tool = name == "python3" ? esptool() : name == "mklittlefs" ? mklittlefs() : generator();
    size_t count = 0;
    for (const FakeToolCall& call : tool.Calls()) {
      if (&tool != &esptool() || call.arguments.contains("write-flash")) ++count;
    }
    return count;
  }

  const FakeTool& generator() const { return generator_.fake(); }
  const FakeTool& mklittlefs() const { return mklittlefs_.fake(); }
  const FakeTool& esptool() const { return esptool_.fake(); }

 private:
  QString real() const { return temp_.path() + "/real"; }

  QTemporaryDir temp_;
  ToolAt esptool_;
  ToolAt generator_;
  ToolAt mklittlefs_;
  PseudoTerminal port_;
};

}  // namespace board_project
