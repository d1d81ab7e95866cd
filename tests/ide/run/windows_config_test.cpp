// The per-project VM configuration: windows.cfg, its copy to boot.cfg, the
// demonstration credentials as a setting, and a damaged file kept.
#include <gtest/gtest.h>

#include "ide/shell/core/build/windows_vm_config.h"
#include "run_support.h"

namespace {

// Each test gets a fresh project folder and a separate IDE configuration folder; the recorder
// installs itself as the log sink while the fixture lives, so the manager's messages land in it.
class WindowsConfigTest : public ::testing::Test {
 protected:
  // The per-project file that LoadConfig, SaveConfig and DeployBootConfig read or write, under the
  // folder given to them.
  QString configFile() const { return project.filePath(QStringLiteral("Config/windows.cfg")); }
  QTemporaryDir project;
  QTemporaryDir ideConfig;
  ConsoleRecorder console;
};

// Constructing a manager creates mqtt_defaults.json in the IDE configuration folder, readable by
// no group or other user, and takes its defaults from it.
TEST_F(WindowsConfigTest, DefaultsComeFromTheSettingAndAreWrittenInOrder) {
  TWindowsVMConfigManager manager(ideConfig.path());
  QString settings = ideConfig.filePath(QStringLiteral("mqtt_defaults.json"));
  ASSERT_TRUE(QFileInfo::exists(settings));
  EXPECT_EQ(QFileInfo(settings).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(manager.MQTTServer, QStringLiteral("localhost"));
  EXPECT_EQ(manager.MQTTPassword, QStringLiteral("pqxw8067"));
  EXPECT_EQ(manager.MQTTPort, 1883);
  EXPECT_EQ(manager.DevID, GetComputerNameText());
  EXPECT_LE(manager.DevID.size(), 15);

  manager.DevID = QStringLiteral("bench");
  // Compared byte for byte, so this pins the key order and compact spacing of ToJson as well as
  // the values.
  EXPECT_EQ(manager.ToJson(),
            QByteArray(R"({"dev_id":"bench","file_version":"0.8.6","mqtt":{"enable":false,"server":"localhost","port":1883,)"
                       R"("retain":false,"qos":0,"id":"ZORVWin11_01","user":"zorvio","password":"pqxw8067","clean_sessions":true,)"
                       R"("willTopic":"zorvio/ZORVWin11_01/status","willMessage":"{\"connected\": false}","willQoS":0,)"
                       R"("willRetain":false,"time_send":true,"time_interval":60000,"status_send":true}})"));

  // A changed setting changes the defaults of every new configuration.
  WriteTextFile(settings, R"({"server": "127.0.0.1", "user": "lab", "password": "abcd1234", "device_name": "Bench"})");
  // A new manager rereads the rewritten setting: the will topic is built from user and
  // device_name, so "lab" and "Bench" give "lab/Bench/status".
  TWindowsVMConfigManager changed(ideConfig.path());
  EXPECT_EQ(changed.MQTTServer, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(changed.MQTTUser, QStringLiteral("lab"));
  EXPECT_EQ(changed.MQTTPassword, QStringLiteral("abcd1234"));
  EXPECT_EQ(changed.MQTTWillTopic, QStringLiteral("lab/Bench/status"));
}

// A project without the file still loads (true), logging that defaults are used.
TEST_F(WindowsConfigTest, LoadReadsWhatIsThereAndDefaultsTheRest) {
  TWindowsVMConfigManager manager(ideConfig.path());
  EXPECT_TRUE(manager.LoadConfig(project.path()));
  EXPECT_TRUE(console.contains(QStringLiteral("Info: \"Config/windows.cfg\" file not found. Using default values.")));

  // A file with only dev_id keeps every other field at its default, such as the client id.
  WriteTextFile(configFile(), R"({"dev_id": "desk-7"})");
  ASSERT_TRUE(manager.LoadConfig(project.path()));
  EXPECT_EQ(manager.DevID, QStringLiteral("desk-7"));
  EXPECT_EQ(manager.MQTTClientID, QStringLiteral("ZORVWin11_01"));
  // The load message is logged in grey (0xC0C0C0), which colourOf reports for its first matching
  // line.
  EXPECT_EQ(console.colourOf(QStringLiteral("Load config from: ") + configFile()), 0xC0C0C0u);

  // This file has no dev_id, yet the earlier "desk-7" is gone: each load starts again from the
  // defaults rather than from the previous load.
  WriteTextFile(configFile(), R"({"mqtt": {"enable": true, "port": 8883, "qos": 2, "password": "s3cret!!", "time_interval": 5}})");
  ASSERT_TRUE(manager.LoadConfig(project.path()));
  EXPECT_EQ(manager.DevID, GetComputerNameText());
  EXPECT_TRUE(manager.MQTTEnable);
  EXPECT_EQ(manager.MQTTPort, 8883);
  EXPECT_EQ(manager.MQTTQoS, 2);
  EXPECT_EQ(manager.MQTTTimeInterval, 5);
  EXPECT_EQ(manager.MQTTServer, QStringLiteral("localhost"));

  // Round trip through the file.
  manager.MQTTWillMessage = QStringLiteral("bye \"now\"");
  // The will message holds quotes, so the round trip also checks their escaping in the JSON.
  ASSERT_TRUE(manager.SaveConfig(project.path()));
  TWindowsVMConfigManager reread(ideConfig.path());
  ASSERT_TRUE(reread.LoadConfig(project.path()));
  EXPECT_EQ(reread.ToJson(), manager.ToJson());
  // The password is never in the console.
  EXPECT_FALSE(console.all().contains(QStringLiteral("s3cret!!")));
  EXPECT_FALSE(console.all().contains(QStringLiteral("pqxw8067")));
}

// A file that fails to parse makes LoadConfig return false with an error and sets loadFailed; a
// plain save then refuses and leaves the bytes as they were, while deploy still copies them.
TEST_F(WindowsConfigTest, ADamagedFileIsKeptUntilTheUserSavesOverIt) {
  const QByteArray damaged = "{\"dev_id\": \"half";
  WriteTextFile(configFile(), damaged);
  TWindowsVMConfigManager manager(ideConfig.path());
  QString error;
  EXPECT_FALSE(manager.LoadConfig(project.path(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(manager.loadFailed());
  EXPECT_FALSE(manager.SaveConfig(project.path()));
  EXPECT_EQ(ReadTextFile(configFile()), damaged);
  // A run copies what is there; the VM reports the file itself.
  EXPECT_TRUE(manager.DeployBootConfig(project.path()));
  EXPECT_EQ(ReadTextFile(project.filePath(QStringLiteral("Build/Flash/boot.cfg"))), damaged);
  // The user's explicit save replaces it.
  EXPECT_TRUE(manager.SaveConfig(project.path(), true));
  EXPECT_NE(ReadTextFile(configFile()), damaged);
}

// With no windows.cfg, deploy writes it from the defaults (owner-readable only) and copies the
// same bytes to Build/Flash/boot.cfg.
TEST_F(WindowsConfigTest, DeployOnAFreshProjectCreatesBothFiles) {
  TWindowsVMConfigManager manager(ideConfig.path());
  EXPECT_TRUE(manager.DeployBootConfig(project.path()));
  EXPECT_TRUE(console.contains(QStringLiteral("Info: \"windows.cfg\" not found. Creating with default values...")));
  QByteArray config = ReadTextFile(configFile());
  EXPECT_TRUE(config.startsWith("{\"dev_id\":"));
  EXPECT_EQ(ReadTextFile(project.filePath(QStringLiteral("Build/Flash/boot.cfg"))), config);
  EXPECT_EQ(QFileInfo(configFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_TRUE(console.contains(QStringLiteral("Deployment configuration generated at: ") +
                               project.filePath(QStringLiteral("Build/Flash/boot.cfg"))));
}

}  // namespace
