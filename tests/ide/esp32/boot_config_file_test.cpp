// boot.cfg from the active device profile: fixture profiles against expected
// files byte for byte, the four refusals, the file's mode, and the desktop VM
// reading what the writer wrote.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "board_support.h"
#include "ide/esp32/core/boot_config_file.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/support/log_recorder.h"
#include "ide/support/run_tool.h"
#include "ide/support/qt_text.h"

namespace {

// Each test works in project Board under a fresh temporary folder; log records every message the
// writer logs together with its colour.
class Esp32BootConfigFile : public ::testing::Test {
 protected:
  QString project() const { return temp_.path() + "/Board"; }
  QString bootConfig() const { return GetBootConfigPath(project()); }

  // Stores one profile "board-1" with that configuration text and loads the
  // store again from the file, as the window reloads it.
  std::unique_ptr<TESP32DeviceStore> storeWith(const QString& config) {
    TESP32DeviceStore writer(GetDeviceProfilesPath(project()));
    TESP32Device device;
    device.profile_id = "board-1";
    device.name = "Bench board";
    device.chip = "ESP32";
    device.config = config;
    // Saving through this store and reading back through a second one checks what reached the
    // file, not what stayed in memory.
    writer.AddOrUpdate(device);
    EXPECT_TRUE(writer.Save());
    return reloaded();
  }
  std::unique_ptr<TESP32DeviceStore> storeFromFile(const QByteArray& content) {
    // The config folder may not exist yet in a fresh project. Writing raw text here lets a test
    // store profiles that AddOrUpdate would not produce.
    QDir().mkpath(GetESP32ConfigFolder(project()));
    QFile file(GetDeviceProfilesPath(project()));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    return reloaded();
  }
  std::unique_ptr<TESP32DeviceStore> reloaded() const {
    auto store = std::make_unique<TESP32DeviceStore>(GetDeviceProfilesPath(project()));
    store->Load();
    // Every store these tests load must parse without error, so any refusal comes from the writer.
    EXPECT_TRUE(store->LastError().isEmpty()) << Text(store->LastError());
    return store;
  }
  QByteArray written() const {
    QFile file(bootConfig());
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
  }

  // Cleared before the calls whose messages a test checks, so texts() holds only their lines.
  LogRecorder log;

 private:
  QTemporaryDir temp_;
};

// The configurations the window stores for three boards.
QString StoredConfig(const char* board) {
  // Settings start as the window creates them; "defaults" adds nothing further.
  Esp32Settings settings = DefaultSettings();
  const std::string name = board;
  if (name == "p4_dsi") {
    // The chip is set first, then its flash modes and defaults are applied again, so
    // chip-dependent defaults follow the P4 before controller and bus are chosen.
    settings.mcu.setText("ESP32-P4");
    LoadFlashModes(settings);
    ApplyDefaults(settings);
    settings.devId = "ESP32P4BENCH";
    settings.controller.setText("ST7703");
    // Each change goes through its handler, so the settings that depend on it are updated in turn.
    ControllerModelChanged(settings);
    settings.displayBus.setText("MIPI-DSI");
    DisplayBusChanged(settings);
  } else if (name == "i80") {
    settings.displayBus.setText("i80");
    DisplayBusChanged(settings);
    settings.controller.setText("ST7789");
    settings.spiHost.setText("SPI2");
    // Width "abc" and height "-5" are invalid text; the stored-profile test expects width 240 and
    // height -5 from them.
    settings.width = "abc";
    settings.height = "-5";
    settings.pinWr = "47";
    settings.pinRd = "48";
    for (int i = 0; i < 8; ++i) settings.pinData[i] = QString::number(8 + i);
    settings.wifiEnable = true;
    // A non-ASCII SSID and a password with a quote and a backslash check that UTF-8 and JSON
    // escaping survive into boot.cfg.
    settings.wifiSsid = "Werkstätte";
    settings.wifiPassword = "p\"w\\d";
  }
  // The configuration as one JSON line, the form stored in a profile.
  return QString::fromStdString(JsonLine(BuildBootConfigJSON(settings)));
}

TEST_F(Esp32BootConfigFile, FixtureProfilesGiveTheExpectedFiles) {
  struct Case {
    const char* name;
    QString config;
  };
  const Case cases[] = {
      {"defaults", StoredConfig("defaults")},
      {"p4_dsi", StoredConfig("p4_dsi")},
      {"i80", StoredConfig("i80")},
      {"empty", "{}"},
      {"tft_string", QString::fromUtf8(ReadBoardFixture("tft_string.stored.json"))},
      {"unknown_members", QString::fromUtf8(ReadBoardFixture("unknown_members.stored.json"))},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    // Each case checks two fixtures: the stored configuration here and the boot.cfg made from it
    // below.
    ExpectBoardFixture(name + ".stored.json", c.config.toUtf8());
    log.clear();
    // The id is passed with spaces around it and still selects board-1; the store is rebuilt per
    // case so each run sees only its own config.
    ASSERT_TRUE(WriteBootConfigFromActiveProfile(project(), " board-1 ", *storeWith(c.config))) << c.name;
    ExpectBoardFixture(name + ".boot.cfg", written());
    EXPECT_EQ(log.colourOf("Deployment configuration generated from active device profile: " + bootConfig()),
              LogColors::BrightGreen)
        << Text(log.texts().join('\n'));
    // boot.cfg can hold Wi-Fi and MQTT passwords, so it must be readable and writable by its owner
    // only.
    const QFileDevice::Permissions mode = QFileInfo(bootConfig()).permissions();
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) << c.name;
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << c.name;
    // Nor can anyone else look into the folder it is written in.
    const QFileDevice::Permissions folder = QFileInfo(QFileInfo(bootConfig()).absolutePath()).permissions();
    EXPECT_FALSE(folder & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << c.name;
  }
}

TEST_F(Esp32BootConfigFile, StoredProfileKeepsWhatBootCfgLeavesOut) {
  const QString config = StoredConfig("i80");
  const OrderedJson stored = ParseJsonText(config.toStdString());
  // SPI2 is stored as spi_host 1, and the invalid width became 240.
  EXPECT_EQ(stored["tft"]["spi_host"], 1);
  EXPECT_EQ(stored["tft"]["spi_host_text"], "SPI2");
  EXPECT_EQ(stored["tft"]["width"], 240);
  EXPECT_EQ(stored["tft"]["height"], -5);
  EXPECT_EQ(stored["chip_type"], "ESP32");

  ASSERT_TRUE(WriteBootConfigFromActiveProfile(project(), "board-1", *storeWith(config)));
  const OrderedJson file = ParseJsonText(written().toStdString());
  EXPECT_EQ(file["tft"]["spi_host"], 1);
  // boot.cfg keeps spi_host as a number but drops the text members and the flashing members the
  // IDE keeps.
  for (const char* key : {"spi_host_text", "spi_mode_text", "freq_write_text", "freq_read_text", "dma_channel_text"}) {
    EXPECT_FALSE(file["tft"].contains(key)) << key;
  }
  for (const char* key : {"flash_size", "chip_type", "com_port", "baud_rate", "bootloader"}) {
    EXPECT_FALSE(file.contains(key)) << key;
  }
  // The password with a quote and a backslash reads back unchanged, so it was escaped when
  // written.
  EXPECT_EQ(file["wifi"]["password"], "p\"w\\d");
  // The store itself still holds the IDE-only keys.
  TESP32Device device;
  ASSERT_TRUE(reloaded()->FindById("board-1", device));
  EXPECT_EQ(ParseJsonText(device.config.toStdString())["tft"]["spi_host_text"], "SPI2");
}

TEST_F(Esp32BootConfigFile, RefusalsWriteNothing) {
  struct Case {
    const char* activeId;
    QByteArray profiles;
    const char* line;
  };
  // One well-formed profile with an empty config object; the first two cases use it with a blank
  // id and with an id that names no profile.
  const QByteArray one = R"({"schema_version":1,"profiles":[{"profile_id":"board-1","name":"Bench","config":{}}]})";
  // The third profile has no config and no schema_version. "BOARD-1" still reaches the config
  // check, so ids match regardless of case. A config stored as a JSON string is refused even
  // though its text is an object.
  const Case cases[] = {
      {"  ", one, "Error: no active ESP32 device profile selected."},
      {"board-2", one, "Error: active ESP32 device profile not found: board-2"},
      {"board-1", R"({"profiles":[{"profile_id":"board-1","name":"Bench"}]})",
       "Error: active ESP32 device profile has no stored config: Bench"},
      {"BOARD-1", R"({"profiles":[{"profile_id":"board-1","name":"Bench","config":[1,2]}]})",
       "Error: active ESP32 device profile config is not a JSON object: Bench"},
      {"board-1", R"({"profiles":[{"profile_id":"board-1","name":"Bench","config":"{}"}]})",
       "Error: active ESP32 device profile config is not a JSON object: Bench"},
  };
  for (const Case& c : cases) {
    log.clear();
    // Each refusal returns false, logs exactly one red line, and leaves no boot.cfg behind.
    EXPECT_FALSE(WriteBootConfigFromActiveProfile(project(), c.activeId, *storeFromFile(c.profiles))) << c.line;
    EXPECT_EQ(log.texts(), QStringList{c.line});
    EXPECT_EQ(log.colourOf(c.line), LogColors::Red);
    EXPECT_FALSE(QFileInfo::exists(bootConfig())) << c.line;
  }
}

TEST_F(Esp32BootConfigFile, ReplacesAnOldFileAndReportsAFailedWrite) {
  QDir().mkpath(GetBuildFlashFolder(project()));
  QFile old(bootConfig());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old file is longer than the new content; the exact comparison shows it is replaced whole,
  // with no tail of the old text left.
  old.write("{\"old\":true, \"much\":\"longer than the new file\"}");
  old.close();
  ASSERT_TRUE(WriteBootConfigFromActiveProfile(project(), "board-1", *storeWith("{\"dev_id\":\"X\"}")));
  EXPECT_EQ(written().toStdString(), "{\"dev_id\":\"X\"}");

  // Build/Flash is a file: nothing can be written; the error is logged.
  QTemporaryDir other;
  const QString blocked = other.path() + "/Blocked";
  // Build/Flash exists as a plain file, so the folder for boot.cfg cannot be made. The store from
  // the first project still supplies board-1, so only the write can fail.
  QDir().mkpath(blocked + "/Build");
  QFile file(blocked + "/Build/Flash");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  log.clear();
  EXPECT_FALSE(WriteBootConfigFromActiveProfile(blocked, "board-1", *reloaded()));
  // Exactly one red piece; its wording after "Error: could not " depends on which step failed.
  ASSERT_EQ(log.pieces.size(), 1u);
  EXPECT_EQ(log.pieces[0].colour, LogColors::Red);
  EXPECT_TRUE(log.pieces[0].text.startsWith("Error: could not ")) << Text(log.pieces[0].text);
}

// The desktop VM reads dev_id, the mqtt members and window.scale from the
// boot.cfg beside the program: a file this writer made loads as it is.
TEST_F(Esp32BootConfigFile, DesktopVmAcceptsTheFile) {
  Esp32Settings settings = DefaultSettings();
  // The file gets a device id and the MQTT members the VM reads, with MQTT off.
  settings.devId = "ESP32BENCH";
  settings.mqttEnable = false;
  settings.mqttServer = "127.0.0.1";
  ASSERT_TRUE(WriteBootConfigFromActiveProfile(
      project(), "board-1", *storeWith(QString::fromStdString(JsonLine(BuildBootConfigJSON(settings))))));
  const QByteArray before = written();

  const QString flash = GetBuildFlashFolder(project());
  QFile source(project() + "/main.zrv");
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("println(\"ran\")\n");
  source.close();
  const QString bin = QStringLiteral(ZORV_TEST_BIN_DIR);
  // The program is compiled into Build/Flash, next to the boot.cfg just written.
  const QString compiled = RunTool(bin + "/ZorvCompiler", {"-i", project() + "/main.zrv", "-o", flash + "/main.zxr"},
                                   project());
  ASSERT_TRUE(QFileInfo::exists(flash + "/main.zxr")) << Text(compiled);
  // The VM runs with Build/Flash as working directory so it finds boot.cfg there; "Config Ok"
  // shows the file was accepted.
  const QString output = RunTool(bin + "/ZorvVM", {flash + "/main.zxr"}, flash);
  QStringList lines;
  // Lines are trimmed so carriage returns or padding in the VM's output do not break matching.
  for (const QString& line : output.split('\n')) lines << line.trimmed();
  EXPECT_TRUE(lines.contains("Config Ok")) << Text(output);
  EXPECT_TRUE(lines.contains("ran")) << Text(output);
  // Running the VM leaves boot.cfg exactly as the writer made it.
  EXPECT_EQ(written(), before);
}

}  // namespace
