// Hardware profiles: export and apply, the summary line, the folder scan, and
// what a profile with missing or malformed members does to the settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "board_support.h"
#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/hw_profile.h"
#include "ide/support/qt_text.h"

namespace {

// Checks the ESP32 hardware-profile functions by what they return: each test builds settings or
// writes a profile file, runs export, apply, summary or folder scan, and compares settings, file
// text or error strings. The fixture owns a fresh temporary folder per test, and its path, write
// and read helpers keep every file inside it, so no test sees another's files. P4Board supplies
// one well-filled settings set that the export and apply tests use as the expected hardware. The
// apply tests also pin down what a profile leaves as it was, and how far applying gets when a
// member is malformed.
class Esp32HWProfile : public ::testing::Test {
 protected:
  // Names may hold subfolders, as "HWProfiles/b.zhp" does.
  QString path(const QString& name) const { return temp_.path() + "/" + name; }
  // Creates missing parent folders first and returns the full path, so a call can be passed
  // straight to the function under test; a failed open is only recorded with EXPECT, so the test
  // carries on.
  QString write(const QString& name, const QByteArray& content) const {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path(name);
  }
  // A file that cannot be opened reads as "<missing>", so a failed comparison shows that word
  // rather than empty content.
  QByteArray read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

 private:
  // Removed with its contents when the fixture is destroyed after each test.
  QTemporaryDir temp_;
};

// A P4 board with a MIPI-DSI panel whose timing was edited, an SD card and
// I2S audio.
Esp32Settings P4Board() {
  // Starting from the defaults keeps members the board never sets, such as devId, which
  // ExportThenApplyReproducesTheHardware checks survives an apply.
  Esp32Settings settings = DefaultSettings();
  settings.mcu.setText("ESP32-P4");
  // Called once the chip is set; MissingMembersAndDefaults relies on the list it fills holding
  // "40MHz-DIO".
  LoadFlashModes(settings);
  settings.baudRate.setText("460800");
  settings.controller.setText("ST7701");
  settings.displayBus.setText("MIPI-DSI");
  DisplayBusChanged(settings);
  // These are text edits not yet committed; the export commits them, so "520" at index 1 becomes
  // dsi.dsi_freq_mhz 520.
  settings.dsiEdits[1] = "520";
  settings.dsiEdits[9] = "58";
  settings.offsetX = "4";
  settings.rotation.setText("2");
  settings.sdEnable = true;
  settings.sdCs = "42";
  settings.audioEnable = true;
  settings.audioBackend.setText("i2s");
  settings.audioSampleRate.setText("44100");
  settings.audioBclk = "12";
  // Hex text: 0x180 is 384, which the profile stores as the number 384 and an apply reads back as
  // "384".
  settings.audioMclkMultiple = "0x180";
  return settings;
}

TEST_F(Esp32HWProfile, ExportThenApplyReproducesTheHardware) {
  Esp32Settings exported = P4Board();
  // An empty error text means the write succeeded.
  ASSERT_EQ(Text(WriteHWProfileFile(exported, path("Bench.zhp"))), "");
  EXPECT_EQ(exported.dsi.dsi_freq_mhz, 520);  // the edits were committed

  const QByteArray file = read("Bench.zhp");
  // Compared as raw text, so the member order and the two-space indentation of the written file
  // are part of what is tested.
  EXPECT_TRUE(file.startsWith("{\n  \"profile_version\": \"1.0\",\n  \"target_chip\": \"ESP32-P4\",\n  \"boot_config\": {\n"
                              "    \"bootloader_index\": 0,\n"))
      << file.left(200).toStdString();
  const OrderedJson root = ParseJsonText(file.toStdString());
  EXPECT_FALSE(root["tft"].contains("spi_mode"));
  // The SPI mode is written only as its text, with no numeric spi_mode member.
  EXPECT_EQ(root["tft"]["spi_mode_text"], "Mode 0");
  EXPECT_EQ(root["audio"]["mclk_multiple"], 384);
  EXPECT_FALSE(root.contains("wifi"));

  Esp32Settings applied = DefaultSettings();
  // Applied onto the defaults, whose chip is not the P4, so chipChanged must be set.
  const Esp32ApplyResult result = ApplyHWProfileFile(applied, path("Bench.zhp"));
  ASSERT_TRUE(result.ok()) << Text(result.error);
  EXPECT_TRUE(result.chipChanged);
  EXPECT_EQ(Text(applied.mcu.text()), "ESP32-P4");
  EXPECT_EQ(Text(applied.baudRate.text()), "460800");
  EXPECT_EQ(Text(applied.displayBus.text()), "MIPI-DSI");
  EXPECT_EQ(Text(applied.controller.text()), "ST7701");
  EXPECT_EQ(applied.dsi, exported.dsi);
  EXPECT_EQ(applied.dsiEdits, exported.dsiEdits);
  EXPECT_EQ(Text(applied.width), "480");
  EXPECT_EQ(Text(applied.sdCs), "42");
  EXPECT_EQ(Text(applied.audioMclkMultiple), "384");
  EXPECT_EQ(UpdateAudioControls(applied), UpdateAudioControls(exported));
  // Everything a profile carries reads back as it was written.
  EXPECT_EQ(JsonLine(BuildHWProfileJSON(applied)), JsonLine(BuildHWProfileJSON(exported)));
  // What a profile does not carry stays.
  EXPECT_EQ(Text(applied.devId), kSampleDeviceId);
}

TEST_F(Esp32HWProfile, SummaryLines) {
  struct Case {
    const char* content;  // nullptr: no file
    const char* summary;
  };
  // Members of the wrong type count as absent: a numeric target_chip gives "Unknown chip", a text
  // width gives 0, and a non-object sdcard gives "off". A non-object root, truncated JSON, an
  // empty file or no file give an empty summary.
  const Case cases[] = {
      {R"({"target_chip":"ESP32-P4","sdcard":{"enable":false},)"
       R"("tft":{"type":"ST7701","width":480,"height":800,"bus":"mipi_dsi"},"audio":{"enable":true,"backend":"i2s"}})",
       "ESP32-P4 | Display: ST7701 480x800 MIPI_DSI | SD: off | Audio: i2s"},
      {"{}", "Unknown chip | Display: not configured | SD: off | Audio: off"},
      {R"({"tft":{},"sdcard":{"enable":true},"audio":{"enable":true}})",
       "Unknown chip | Display: Unknown 0x0 SPI | SD: on | Audio: on"},
      {R"({"target_chip":5,"tft":{"type":1,"width":"240"},"sdcard":true,"audio":{"enable":"yes"}})",
       "Unknown chip | Display: Unknown 0x0 SPI | SD: off | Audio: off"},
      {R"({"tft":"ILI9341","audio":{"enable":false,"backend":"buzzer"}})",
       "Unknown chip | Display: not configured | SD: off | Audio: off"},
      {"[1,2]", ""},
      {"{\"target_chip\":", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    const QString file = c.content == nullptr ? path("missing.zhp") : write("case.zhp", c.content);
    EXPECT_EQ(Text(HWProfileSummary(file)), c.summary) << (c.content ? c.content : "(none)");
  }
  // A folder named like a profile is not read and also gives an empty summary.
  QDir().mkpath(path("folder.zhp"));
  EXPECT_EQ(Text(HWProfileSummary(path("folder.zhp"))), "");
}

TEST_F(Esp32HWProfile, ScanOfTheFolder) {
  // A missing folder and an empty one both give an empty list.
  EXPECT_TRUE(ScanHWProfiles(path("HWProfiles")).empty());
  QDir().mkpath(path("HWProfiles"));
  EXPECT_TRUE(ScanHWProfiles(path("HWProfiles")).empty());
  // Only files ending in ".zhp", matched without regard to case, are listed; the entry name drops
  // just that last extension, so "My Board.v2.zhp" lists as "My Board.v2".
  for (const char* name : {"b.zhp", "A.ZHP", "a.zhp", "notes.txt", "c.zhp.bak", "My Board.v2.zhp"}) {
    write(QStringLiteral("HWProfiles/") + name, "{}");
  }
  QDir().mkpath(path("HWProfiles/folder.zhp"));
  const QString folder = path("HWProfiles");
  const std::vector<HWProfileEntry> expected{{"A", folder + "/A.ZHP"},
                                             {"a", folder + "/a.zhp"},
                                             {"b", folder + "/b.zhp"},
                                             {"My Board.v2", folder + "/My Board.v2.zhp"}};
  EXPECT_EQ(ScanHWProfiles(folder), expected);
  // A trailing slash yields the same paths, with no doubled separator.
  EXPECT_EQ(ScanHWProfiles(folder + "/"), expected);
}

TEST_F(Esp32HWProfile, MissingMembersAndDefaults) {
  Esp32Settings settings = P4Board();
  // Same chip, no boot_config: the flash mode and baud rate stay.
  ASSERT_TRUE(settings.flashMode.items.contains("40MHz-DIO"));
  // "custom" is appended to the list so the chosen mode is one of its items.
  settings.flashMode.items << "custom";
  settings.flashMode.setText("custom");
  // Only target_chip, equal to the current chip: no chip change, and boot settings are not reset.
  Esp32ApplyResult result = ApplyHWProfileJSON(settings, ParseJsonText(R"({"target_chip":"ESP32-P4"})"));
  EXPECT_TRUE(result.ok());
  EXPECT_FALSE(result.chipChanged);
  EXPECT_EQ(Text(settings.flashMode.text()), "custom");
  EXPECT_EQ(Text(settings.baudRate.text()), "460800");
  // No audio: the audio page takes its defaults.
  Esp32Settings audioDefaults = P4Board();
  ApplyAudioDefaults(audioDefaults);
  // The audio JSON must match P4Board after ApplyAudioDefaults, so a profile without audio resets
  // the audio page.
  EXPECT_EQ(JsonLine(BuildAudioJSON(settings)), JsonLine(BuildAudioJSON(audioDefaults)));
  // No tft: the display stays.
  EXPECT_EQ(Text(settings.controller.text()), "ST7701");

  // boot_config without baud_rate_index: "115200"; without a name, the index.
  result = ApplyHWProfileJSON(settings, ParseJsonText(R"({"boot_config":{"bootloader_index":0}})"));
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(Text(settings.baudRate.text()), "115200");
  EXPECT_EQ(Text(settings.flashMode.text()), "40MHz-DIO");
  // The bootloader name wins over any index, and a baud_rate_index given as the text "7" is not
  // taken, so the rate falls back to "115200".
  result = ApplyHWProfileJSON(settings, ParseJsonText(R"({"boot_config":{"bootloader_name":"custom","baud_rate_index":"7"}})"));
  EXPECT_EQ(Text(settings.flashMode.text()), "custom");
  EXPECT_EQ(Text(settings.baudRate.text()), "115200");
}

TEST_F(Esp32HWProfile, AMemberThatIsNoObjectStopsWithTheEarlierOnesApplied) {
  struct Case {
    const char* profile;
    const char* error;
    bool sdApplied;
    bool tftApplied;
  };
  // Members are applied in the order boot_config, sdcard, tft, audio, and the first that is not an
  // object stops the apply with an error naming it; target_chip is applied first in every case.
  const Case cases[] = {
      {R"({"target_chip":"ESP32-S3","boot_config":[],"sdcard":{"enable":true}})",
       "Hardware profile member \"boot_config\" is not a JSON object.", false, false},
      {R"({"target_chip":"ESP32-S3","sdcard":"on","tft":{"type":"ST7789"}})",
       "Hardware profile member \"sdcard\" is not a JSON object.", false, false},
      {R"({"target_chip":"ESP32-S3","sdcard":{"enable":true},"tft":1,"audio":{}})",
       "Hardware profile member \"tft\" is not a JSON object.", true, false},
      {R"({"target_chip":"ESP32-S3","sdcard":{"enable":true},"tft":{"type":"ST7789"},"audio":null})",
       "Hardware profile member \"audio\" is not a JSON object.", true, true},
  };
  for (const Case& c : cases) {
    Esp32Settings settings = DefaultSettings();
    // Set beforehand so that any audio apply would be visible: no case gets as far as applying a
    // valid audio member.
    settings.audioEnable = true;
    const Esp32ApplyResult result = ApplyHWProfileJSON(settings, ParseJsonText(c.profile));
    EXPECT_EQ(Text(result.error), c.error);
    EXPECT_EQ(Text(settings.mcu.text()), "ESP32-S3") << c.profile;
    EXPECT_EQ(settings.sdEnable, c.sdApplied) << c.profile;
    EXPECT_EQ(settings.controller.text() == "ST7789", c.tftApplied) << c.profile;
    EXPECT_TRUE(settings.audioEnable) << c.profile;
  }
}

TEST_F(Esp32HWProfile, FilesThatCannotBeApplied) {
  Esp32Settings settings = DefaultSettings();
  const Esp32Settings before = settings;
  // A missing file sets fileMissing and names the path in the error.
  Esp32ApplyResult result = ApplyHWProfileFile(settings, path("none.zhp"));
  EXPECT_TRUE(result.fileMissing);
  EXPECT_EQ(Text(result.error), Text("Hardware profile file not found: " + path("none.zhp")));

  // Truncated JSON fails without being reported as a missing file.
  result = ApplyHWProfileFile(settings, write("broken.zhp", "{\"tft\": {"));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.fileMissing);

  result = ApplyHWProfileFile(settings, write("list.zhp", "[]"));
  EXPECT_EQ(Text(result.error), "Hardware profile root is not a JSON object.");
  // Checked after all three failed applies on the same settings, so it shows that none of them
  // changed anything.
  EXPECT_TRUE(settings == before);

  // A file that cannot be written is reported, not thrown.
  write("plain", "x");
  // "plain" is a regular file, so nothing can be created beneath it, and the failure comes back as
  // an error text.
  EXPECT_TRUE(WriteHWProfileFile(settings, path("plain/Bench.zhp")).startsWith("Could not write "));
}

}  // namespace
