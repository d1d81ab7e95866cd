// A user's project "Demo" whose device profiles hold its Wi-Fi password, and
// another user's project "Another" of the same shape (the same file names,
// other profiles and passwords, folders open to the group as a shared one's
// are), for the tests of what zorv-esp32 reads and writes when the project,
// or a folder in it, is a link to the other one.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/support/file_bytes.h"
#include "ide/support/qt_text.h"
#include "link_support.h"
#include "stopped_run.h"
#include "tool_run.h"

namespace two_projects {

inline constexpr char kDemoPassword[] = "demo-wifi-secret";
inline constexpr char kAnotherPassword[] = "another-wifi-secret";

// A profile of the window's default settings with the Wi-Fi password and
// sample rate given.
inline TESP32Device Profile(const char* id, const char* name, const char* chip, const char* password,
                            const char* sampleRate) {
  Esp32Settings settings;
  ApplyDefaults(settings);
  settings.wifiPassword = QString::fromLatin1(password);
  settings.audioSampleRate.setText(QString::fromLatin1(sampleRate));
  TESP32Device device = BuildDeviceRecord(settings, nullptr, QString(), QString());
  device.profile_id = QString::fromLatin1(id);
  device.name = QString::fromLatin1(name);
  device.chip = QString::fromLatin1(chip);
  return device;
}

// A folder's Snapshot (link_support.h) as text, an entry a line: what a
// failed comparison shows.
inline std::string SnapshotText(const QString& folder) {
  std::string text;
  for (const auto& [entry, value] : Snapshot(folder)) text += Text(entry) + " " + value.toStdString() + "\n";
  return text;
}

class TwoProjects {
 public:
  TwoProjects() {
    // Demo: two profiles, board-1 the active one.
    WriteProject(project(), R"({"projectname":"Demo","active_esp32_chip":"ESP32","active_esp32_profile_id":"board-1"})",
                 {Profile("board-1", "Board One", "ESP32", kDemoPassword, "22050"),
                  Profile("board-2", "Board Two", "ESP32-S3", kDemoPassword, "22050")});
    // Another: its files under the same names, board-1 among its profiles.
    WriteProject(another(),
                 R"({"projectname":"Demo","active_esp32_chip":"ESP32","active_esp32_profile_id":"board-1"})",
                 {Profile("board-1", "Their Board", "ESP32", kAnotherPassword, "44100")});
    WriteFileMakingFolders(another() + "/Build/Flash/boot.cfg", "another project's boot.cfg");
    for (const char* folder : {"", "/Config", "/Config/ESP32", "/Build", "/Build/Flash"}) {
      SetMode(another() + folder, 0750);
    }
    SetMode(GetDeviceProfilesPath(another()), 0640);
  }

  QString project() const { return temp_.path() + "/Demo"; }
  QString another() const { return temp_.path() + "/Another"; }
  // Where the project went when it was swapped for a link.
  QString moved() const { return project() + ".old"; }
  QString configHome() const { return temp_.path() + "/config"; }

  // Someone who may write the project's parent puts a link to the other
  // project in its place.
  void SwapProject() const {
    ASSERT_TRUE(QDir().rename(project(), moved()));
    ASSERT_TRUE(QFile::link(another(), project()));
  }
  // The project's folder (its content gone) becomes a link to the other
  // project's folder of that name.
  void LinkFolderToAnother(const QString& folder) const {
    ASSERT_TRUE(QDir(project() + "/" + folder).removeRecursively());
    ASSERT_TRUE(QFile::link(another() + "/" + folder, project() + "/" + folder)) << Text(folder);
  }

  std::vector<std::pair<QString, QString>> Variables() const {
    return {{"XDG_CONFIG_HOME", configHome()}, {"XDG_DATA_HOME", temp_.path() + "/data"}};
  }
  ToolRun Run(const QStringList& arguments) const { return RunEsp32Tool(arguments, Variables()); }

  // The project file of a folder, as written.
  static QJsonObject ProjectFile(const QString& folder) {
    return QJsonDocument::fromJson(ReadBytes(folder + "/Demo.zpr")).object();
  }
  // The device profiles of a folder, as written (read by path, for the test).
  static std::unique_ptr<TESP32DeviceStore> Store(const QString& folder) {
    auto store = std::make_unique<TESP32DeviceStore>(GetDeviceProfilesPath(folder));
    store->Load();
    EXPECT_EQ(Text(store->LastError()), "");
    return store;
  }

 private:
  static void WriteProject(const QString& folder, const QByteArray& projectFile,
                           const std::vector<TESP32Device>& devices) {
    WriteFileMakingFolders(folder + "/Demo.zpr", projectFile);
    TESP32DeviceStore store(GetDeviceProfilesPath(folder));
    for (TESP32Device device : devices) store.AddOrUpdate(device);
    QString error;
    EXPECT_TRUE(store.Save(&error)) << Text(error);
  }

  QTemporaryDir temp_;
};

}  // namespace two_projects
