// The deploy summary and its warnings: settings and context in, the sixteen
// rows and the ordered warnings out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "board_support.h"
#include "ide/esp32/core/config_check.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_paths.h"
#include "ide/support/qt_text.h"

namespace {

// The parent folders are created first, so a path deep under the project can be written in one
// call. A failed ASSERT here returns only from this helper, but it still records a fatal failure
// for the test.
void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Text(path);
  file.write(content);
}

// A project whose active profile is the one the settings make, with a built
// image: the summary without a warning.
class ConfigCheck : public ::testing::Test {
 protected:
  // Baseline: the app name carries spaces that the summary trims ("game.zxr"), and the image file
  // makes the LittleFS row "Image built". projectFolder is set before saveActiveProfile, which
  // reads the context.
  void SetUp() override {
    settings_ = DefaultSettings();
    settings_.comPort = "/dev/ttyUSB0";
    settings_.flashSize.setText("4 MB");
    settings_.zorvApp = " game ";
    settings_.deviceName = "Bench board";
    WriteFile(GetLittleFSImagePath(project()), "image");
    context_.projectFolder = project();
    saveActiveProfile();
    context_.deviceStore = &store_;
  }

  QString project() const { return temp_.path() + "/Project"; }

  // Stores the record the settings make now as the selected, active profile.
  void saveActiveProfile() {
    // On the first call selectedDevice is still empty, so nullptr is passed. Later calls hand the
    // previously stored record to BuildDeviceRecord.
    const TESP32Device* selected = context_.selectedDevice ? &*context_.selectedDevice : nullptr;
    TESP32Device device = BuildDeviceRecord(settings_, selected, QString(), QString());
    store_.AddOrUpdate(device);
    // The active id and the selected record come from the same record just stored, which is why
    // the baseline reports no difference between the controls and the profile.
    context_.activeProfileId = device.profile_id;
    context_.selectedDevice = device;
  }

  ConfigCheckResult check() { return ValidateConfiguration(settings_, context_); }

  QTemporaryDir temp_;
  Esp32Settings settings_;
  // The store is built with an empty path and this file never saves it, so it lives only in
  // memory.
  TESP32DeviceStore store_{QString()};
  ConfigCheckContext context_;
};

// The baseline shows all sixteen rows and no warnings; the last five rows are Disabled because
// those features start off.
TEST_F(ConfigCheck, AReadyConfigurationHasNoWarnings) {
  const ConfigCheckResult result = check();
  EXPECT_EQ(result.warnings, QStringList());
  EXPECT_EQ(Text(result.warningsText()), "Configuration looks ready for deployment.");
  EXPECT_EQ(result.warningsColour(), SummaryColour::Good);

  const std::vector<std::pair<std::string, SummaryColour>> expected{
      {"ESP32", SummaryColour::Neutral},
      {"/dev/ttyUSB0", SummaryColour::Good},
      {"115200", SummaryColour::Neutral},
      {settings_.flashMode.text().toStdString(), SummaryColour::Neutral},
      {"4 MB", SummaryColour::Neutral},
      {"game.zxr", SummaryColour::Good},
      {"Image built", SummaryColour::Good},
      {"Bench board", SummaryColour::Good},
      {"ESP32A4CF12B3C4D5", SummaryColour::Neutral},
      {"Saved", SummaryColour::Good},
      {"ILI9341  240x320  \u00B7  SPI", SummaryColour::Neutral},
      {"Disabled", SummaryColour::Disabled},
      {"Disabled", SummaryColour::Disabled},
      {"Disabled", SummaryColour::Disabled},
      {"Disabled", SummaryColour::Disabled},
      {"Disabled", SummaryColour::Disabled},
  };
  // The caption is streamed with each check, so a failure names the row instead of only its index.
  for (int i = 0; i < kSummaryRowCount; ++i) {
    EXPECT_EQ(Text(result.rows[i].text), expected[i].first) << Text(SummaryCaptions()[i]);
    EXPECT_EQ(result.rows[i].colour, expected[i].second) << Text(SummaryCaptions()[i]);
  }
}

// A Case is one variation from the baseline. Only the rows in its map are checked, while warnings
// are compared in full and in order.
struct Case {
  const char* name;
  // The project path is passed in so a case can add or delete files such as the image or the
  // partition CSV.
  std::function<void(Esp32Settings&, ConfigCheckContext&, const QString& project)> change;
  std::map<SummaryRow, std::pair<std::string, SummaryColour>> rows;
  QStringList warnings;
  // The stored profile saved after the change (not after pending DSI edits,
  // which only the check commits).
  bool profileFollows = true;
};

// The lists are compared as std::string vectors so a mismatch is printed as plain strings.
std::vector<std::string> Texts(const QStringList& texts) {
  std::vector<std::string> result;
  for (const QString& text : texts) result.push_back(text.toStdString());
  return result;
}

// LoadFlashModes runs after the MCU becomes ESP32-P4 and before the flash size is set.
// DisplayBusChanged runs after both the controller and the bus are set.
void ToMipiDsi(Esp32Settings& settings, const char* controller) {
  settings.mcu.setText("ESP32-P4");
  LoadFlashModes(settings);
  settings.flashSize.setText("4 MB");
  settings.controller.setText(controller);
  settings.displayBus.setText("MIPI-DSI");
  DisplayBusChanged(settings);
}

TEST_F(ConfigCheck, Cases) {
  using C = SummaryColour;
  using R = SummaryRow;
  const std::vector<Case> cases{
      {"port None is not selected",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.comPort = " None "; },
       {{R::ComPort, {"(not selected)", C::Error}}},
       {"No COM port selected - cannot flash."}},
      {"flash size auto",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.flashSize.setText("Auto detect"); },
       {{R::FlashSize, {"Auto detect", C::Attention}}},
       {"Flash size set to Auto - requires connected device."}},
      {"no application: no image state either",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.zorvApp = "  "; },
       {{R::ZorvApp, {"(none)", C::Error}}, {R::LittleFS, {"No app selected", C::Attention}}},
       {"No ZORV application specified."}},
      {"image not built",
       [](Esp32Settings&, ConfigCheckContext&, const QString& project) { QFile::remove(GetLittleFSImagePath(project)); },
       {{R::LittleFS, {"Not built", C::Attention}}},
       {"LittleFS image has not been built yet."}},
      {"image with partition size",
       [](Esp32Settings&, ConfigCheckContext&, const QString& project) {
         // Only the storage row's size feeds the LittleFS row: 0x160000 = 1441792 bytes, and
         // 1441792 / 1024 = 1408 KB.
         WriteFile(GetPartitionsCsvPath(project), "# Name, Type, SubType, Offset, Size\n"
                                                  "nvs, data, nvs, 0x9000, 0x6000\n"
                                                  "storage, data, littlefs, 0x290000, 0x160000\n");
       },
       {{R::LittleFS, {"Image built / 1408 KB", C::Good}}},
       {}},
      {"partition size unreadable: no size",
       [](Esp32Settings&, ConfigCheckContext&, const QString& project) {
         // A CSV without a storage line adds no size, and the row stays plain "Image built" in
         // Good.
         WriteFile(GetPartitionsCsvPath(project), "nvs, data, nvs, 0x9000, 0x6000\n");
       },
       {{R::LittleFS, {"Image built", C::Good}}},
       {}},
      {"profile differs from the controls",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.width = "320"; },
       {{R::Device, {"Bench board (modified)", C::Attention}}, {R::Display, {"ILI9341  320x320  \u00B7  SPI", C::Neutral}}},
       {"Current device settings have changes not saved to the device list."},
       false},
      {"active profile missing from the store",
       [](Esp32Settings&, ConfigCheckContext& c, const QString&) { c.activeProfileId = "gone-1"; },
       {{R::Device, {"Missing profile", C::Attention}}},
       {"Active ESP32 project profile was not found in device_profiles.json."},
       false},
      {"no active profile",
       [](Esp32Settings&, ConfigCheckContext& c, const QString&) { c.activeProfileId = " "; },
       {{R::Device, {"No profile selected", C::Attention}}},
       {"Save the current settings as an ESP32 project device profile."},
       false},
      {"no device id",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.devId = " "; },
       {{R::DeviceId, {"(not generated)", C::Attention}}, {R::Device, {"Bench board", C::Good}}},
       {"Device ID not generated."}},
      {"unsaved with a reason",
       [](Esp32Settings&, ConfigCheckContext& c, const QString&) {
         // A reason is appended after a colon; without one, the warning ends at "changes." as in
         // the next case.
         c.hasUnsavedChanges = true;
         c.changeReason = "Device profile MCU changed.";
       },
       {{R::Config, {"Modified", C::Attention}}},
       {"ESP32 config has unsaved changes: Device profile MCU changed."}},
      {"unsaved without a reason",
       [](Esp32Settings&, ConfigCheckContext& c, const QString&) { c.hasUnsavedChanges = true; },
       {{R::Config, {"Modified", C::Attention}}},
       {"ESP32 config has unsaved changes."}},
      {"SPI: MISO -1 is fine, SCLK -1 and CS empty are not",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         // MISO at -1 draws no warning, but SCLK at -1 and an empty CS both count as unset. The
         // SCLK warning comes before the CS warning.
         s.pinMiso = "-1";
         s.pinSclk = "-1";
         s.pinCs = "";
       },
       {},
       {"Display bus is SPI but SCLK is not configured.", "Display bus is SPI but CS is not configured."}},
      {"i80: every pin in order, RD not required",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         // D0 is set, and D5 = "x" is warned like the empty pins, so a non-number counts as unset.
         // The order is WR, D1 to D7, then CS, with no RD warning.
         s.displayBus.setText("i80");
         s.pinData[0] = "10";
         s.pinData[5] = "x";
         s.pinCs = "-1";
       },
       {{R::Display, {"ILI9341  240x320  \u00B7  I80", C::Neutral}}},
       {"Display bus is i80 but WR is not configured.", "Display bus is i80 but D1 is not configured.",
        "Display bus is i80 but D2 is not configured.", "Display bus is i80 but D3 is not configured.",
        "Display bus is i80 but D4 is not configured.", "Display bus is i80 but D5 is not configured.",
        "Display bus is i80 but D6 is not configured.", "Display bus is i80 but D7 is not configured.",
        "Display bus is i80 but CS is not configured."}},
      {"QSPI with SH8601: the IO pins, no controller warning",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.displayBus.setText("QSPI");
         s.controller.setText("SH8601");
         // Of the four IO pins only the one at -1 (IO2) is warned; with SH8601 on QSPI there is no
         // controller warning.
         s.pinQspi = {"1", "2", "-1", "4"};
       },
       {},
       {"Display bus is QSPI but IO2 is not configured."}},
      {"SH8601Z off QSPI",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { s.controller.setText("SH8601Z"); },
       {},
       {"SH8601/SH8601Z support expects the QSPI display bus."}},
      {"MIPI-DSI ili9341 with the DSI defaults: one display warning",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         ToMipiDsi(s, "ILI9341");
         // Index 10 is -1, and the row lists no AUX part. Compare the ST7703 case, whose preset
         // adds "AUX VO4 3300 mV".
         s.dsi = DsiValues{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0};
         ShowDsiValues(s);
       },
       {{R::Display, {"ILI9341  240x320  -  MIPI_DSI  -  2 lanes  -  480 Mbps  -  DPI 38 MHz", C::Neutral}}},
       {"Display bus is MIPI-DSI but the selected controller is not a DSI panel."}},
      {"MIPI-DSI ST7703 with the auxiliary LDO",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) { ToMipiDsi(s, "ST7703"); },
       {{R::Display, {"ST7703  720x720  -  MIPI_DSI  -  2 lanes  -  480 Mbps  -  DPI 38 MHz  -  AUX VO4 3300 mV",
                      C::Neutral}}},
       {}},
      {"MIPI-DSI: pending edits committed, every value missing",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         ToMipiDsi(s, "ST7701");
         // The check commits these pending edits, and the profile was not re-saved, so the
         // settings no longer match it and the unsaved-changes warning comes first. Channel "2"
         // with voltage "0" shows as "AUX VO2 0 mV" and draws the LDO warning.
         s.dsiEdits = {"0", "0", "2500", "0", "0", "50", "50", "0", "20", "20", "2", "0"};
       },
       {{R::Display, {"ST7701  480x800  -  MIPI_DSI  -  0 lanes  -  0 Mbps  -  DPI 0 MHz  -  AUX VO2 0 mV", C::Neutral}}},
       {"Current device settings have changes not saved to the device list.",
        "Display bus is MIPI-DSI but lane count is not configured.",
        "Display bus is MIPI-DSI but lane bitrate is not configured.",
        "Display bus is MIPI-DSI but DPI frequency is not configured.",
        "Display bus is MIPI-DSI but HSync pulse is not configured.",
        "Display bus is MIPI-DSI but VSync pulse is not configured.",
        "Auxiliary panel LDO channel is configured but voltage is not configured."},
       false},
      {"MIPI-DSI: voltage without a channel",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         ToMipiDsi(s, "JD9365");
         // Only the voltage is edited; the channel keeps the JD9365 preset's value, which the
         // check reports as disabled.
         s.dsiEdits[11] = "1800";
       },
       {},
       {"Current device settings have changes not saved to the device list.",
        "Auxiliary panel LDO voltage is configured but channel is disabled."},
       false},
      {"I2S without pins",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.audioEnable = true;
         s.audioBackend.setText("i2s");
         s.audioSampleRate.setText("44100");
         // WS given as "0x10" draws no warning, so hex pin numbers are accepted. The row stays
         // Good even though BCLK and DOUT are missing.
         s.audioWs = "0x10";
       },
       {{R::Audio, {"i2s / 44100 Hz", C::Good}}},
       {"Audio I2S is enabled but BCLK is not configured.", "Audio I2S is enabled but DOUT is not configured."}},
      {"buzzer on the DOUT pin",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.audioEnable = true;
         s.audioBackend.setText("buzzer");
         // The buzzer takes its pin from the DOUT field. The rate was not set here, and the row
         // shows 22050 Hz.
         s.audioDout = "25";
       },
       {{R::Audio, {"buzzer / 22050 Hz", C::Good}}},
       {}},
      {"buzzer without a pin",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.audioEnable = true;
         s.audioBackend.setText("buzzer");
       },
       {},
       {"Audio buzzer is enabled but buzzer pin is not configured."}},
      {"MQTT and NTP without Wi-Fi",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.mqttEnable = true;
         s.mqttServer = " 127.0.0.1 ";
         s.mqttPort = "1883";
         s.ntpEnable = true;
         s.ntpServer = "";
       },
       {{R::WiFi, {"Disabled", C::Disabled}},
        {R::Mqtt, {"Enabled - 127.0.0.1:1883", C::Good}},
        {R::Ntp, {"Enabled - ", C::Good}}},
       {"MQTT is enabled but WiFi is disabled - MQTT requires network.",
        "NTP is enabled but WiFi is disabled - NTP requires network."}},
      {"Wi-Fi and MQTT without names",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         // With Wi-Fi on, the network warnings go away; the blank SSID and the blank server turn
         // their rows to Attention and each give their own warning.
         s.wifiEnable = true;
         s.wifiSsid = "  ";
         s.mqttEnable = true;
         s.mqttServer = " ";
       },
       {{R::WiFi, {"Enabled (no SSID!)", C::Attention}}, {R::Mqtt, {"Enabled (no server!)", C::Attention}}},
       {"WiFi enabled but SSID is empty.",
        "MQTT enabled but server is empty."}},
      {"Wi-Fi with a name, SD card on",
       [](Esp32Settings& s, ConfigCheckContext&, const QString&) {
         s.wifiEnable = true;
         // The SSID is trimmed for the row ("Enabled - lab"), and the SD card row needs no other
         // setting to read Enabled in Good.
         s.wifiSsid = " lab ";
         s.sdEnable = true;
       },
       {{R::WiFi, {"Enabled - lab", C::Good}}, {R::SdCard, {"Enabled", C::Good}}},
       {}},
  };

  // Each case starts from the baseline: the settings and context are copied, changed, checked and
  // then put back.
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    Esp32Settings saved = settings_;
    ConfigCheckContext savedContext = context_;
    item.change(settings_, context_, project());
    // Cases with profileFollows false skip the re-save, so the stored profile keeps its old values
    // and the mismatch can be seen.
    if (item.profileFollows) saveActiveProfile();
    const ConfigCheckResult result = check();
    for (const auto& [row, value] : item.rows) {
      EXPECT_EQ(Text(result.row(row).text), value.first) << Text(SummaryCaptions()[static_cast<int>(row)]);
      EXPECT_EQ(result.row(row).colour, value.second) << Text(SummaryCaptions()[static_cast<int>(row)]);
    }
    EXPECT_EQ(Texts(result.warnings), Texts(item.warnings));
    settings_ = saved;
    context_ = savedContext;
    // Restoring the copies does not undo what a case saved into the store, so the baseline record
    // is saved again. The CSV is removed and the image rewritten, because earlier cases may have
    // added or deleted them.
    saveActiveProfile();
    QFile::remove(GetPartitionsCsvPath(project()));
    WriteFile(GetLittleFSImagePath(project()), "image");
  }
}

// Three warnings follow "Warnings: ", each ending in a newline. The third appears because the port
// and app changed after SetUp saved the profile. The label colour is Attention even though the
// port row is Error.
TEST_F(ConfigCheck, WarningsLabelText) {
  settings_.comPort = "";
  settings_.zorvApp = "";
  const ConfigCheckResult result = check();
  EXPECT_EQ(Text(result.warningsText()),
            "Warnings: No COM port selected - cannot flash.\nNo ZORV application specified.\n"
            "Current device settings have changes not saved to the device list.\n");
  EXPECT_EQ(result.warningsColour(), SummaryColour::Attention);
}

// The colours are 24-bit RGB values with no alpha byte.
TEST_F(ConfigCheck, ColoursAndCaptions) {
  EXPECT_EQ(SummaryColourRgb(SummaryColour::Neutral), 0xFFFFFFu);
  EXPECT_EQ(SummaryColourRgb(SummaryColour::Good), 0x80D860u);
  EXPECT_EQ(SummaryColourRgb(SummaryColour::Attention), 0xFFB000u);
  EXPECT_EQ(SummaryColourRgb(SummaryColour::Error), 0xFF4E4Eu);
  EXPECT_EQ(SummaryColourRgb(SummaryColour::Disabled), 0x808080u);
  EXPECT_EQ(Text(SummaryCaptions()[static_cast<int>(SummaryRow::LittleFS)]), "LittleFS:");
  EXPECT_EQ(Text(SummaryCaptions()[static_cast<int>(SummaryRow::DeviceId)]), "Device ID:");
}

TEST_F(ConfigCheck, WithoutAProjectNothingIsFound) {
  // A default context replaces the project folder and the active profile, so the image cannot be
  // found and no profile is selected.
  context_ = ConfigCheckContext();
  const ConfigCheckResult result = check();
  EXPECT_EQ(Text(result.row(SummaryRow::LittleFS).text), "Not built");
  EXPECT_EQ(Text(result.row(SummaryRow::Device).text), "No profile selected");
}

}  // namespace
