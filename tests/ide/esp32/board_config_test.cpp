// The board configuration object: the defaults' stored form, what the
// writer makes of odd edit texts, the stored configuration read back into the
// settings, and the device record the settings make.
#include <gtest/gtest.h>

#include "board_support.h"
#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/flash_options.h"
#include "ide/support/qt_text.h"

namespace {

// Settings in which every configuration value differs from the defaults.
Esp32Settings Customised() {
  // Starts from DefaultSettings, so any member not set below keeps its default while the
  // comparisons still cover it.
  Esp32Settings settings = DefaultSettings();
  settings.mcu.setText("ESP32-S3");
  // Reloads the flash modes for the ESP32-S3 before a mode is selected from that chip's list.
  LoadFlashModes(settings);
  settings.flashMode.setText("80MHz-QIO");
  settings.flashSize.setText("16 MB");
  settings.comPort = "/dev/ttyUSB1";
  settings.baudRate.setText("921600");
  settings.devId = "ESP32BENCH00001";
  settings.zorvApp = "game";
  settings.sdEnable = true;
  settings.sdDriveMaster.setText("Yes");
  settings.sdMiso = "37";
  settings.sdMosi = "35";
  settings.sdSclk = "36";
  settings.sdCs = "34";
  settings.controller.setText("ST7796");
  settings.displayBus.setText("QSPI");
  settings.width = "480";
  settings.height = "272";
  settings.offsetX = "2";
  settings.offsetY = "-3";
  settings.rotation.setText("5");
  settings.invert = true;
  settings.spiHost.setText("SPI2");
  settings.spiMode.setText("Mode 3");
  settings.frequencyWrite.setText("80 Mhz");
  settings.frequencyRead.setText("10 Mhz");
  settings.dmaChannel.setText("Channel 2");
  settings.useLock = false;
  settings.memoryWidth = "480";
  settings.memoryHeight = "480";
  settings.dummyReadPixel = "16";
  settings.dummyReadBits = "0";
  settings.spi3Wire = false;
  settings.rgbOrder = true;
  settings.readable = false;
  settings.busShared = false;
  settings.dlen16Bit = true;
  settings.pinMiso = "1";
  settings.pinMosi = "2";
  settings.pinSclk = "3";
  settings.pinCs = "4";
  settings.pinDc = "5";
  settings.pinRst = "6";
  settings.pinBl = "7";
  settings.pinWr = "8";
  settings.pinRd = "9";
  for (int i = 0; i < 8; ++i) settings.pinData[i] = QString::number(10 + i);
  for (int i = 0; i < 4; ++i) settings.pinQspi[i] = QString::number(20 + i);
  settings.pinTe = "24";
  settings.pinPen = "25";
  // Every DSI field is set to a non-default number, so the round trip and the member checks cover
  // the whole DsiValues.
  settings.dsi = DsiValues{1, 700, 1800, 50, 10, 11, 12, 13, 14, 15, 3, 2800};
  // ShowDsiValues runs after the assignment, so the settings hold the new values in every form
  // they are compared in.
  ShowDsiValues(settings);
  settings.audioEnable = true;
  settings.audioBackend.setText("i2s");
  settings.audioStereo = false;
  settings.audioSampleRate.setText("44100");
  settings.audioBlockFrames = "1024";
  settings.audioBuzzerPin = "40";
  settings.audioI2sPort = "1";
  settings.audioMclk = "41";
  settings.audioBclk = "42";
  settings.audioWs = "43";
  settings.audioDout = "44";
  settings.audioDin = "45";
  settings.audioMclkMultiple = "384";
  settings.audioTaskCore.setText("1");
  settings.audioTaskPriority = "7";
  settings.audioTaskStack = "8192";
  settings.wifiEnable = true;
  // A non-ASCII SSID checks that UTF-8 text survives being written to JSON and read back.
  settings.wifiSsid = "Wörkshop";
  settings.wifiPassword = "secret-1";
  settings.ipStatic = true;
  settings.ipv4 = "127.0.0.7";
  settings.subnet = "255.0.0.0";
  settings.gateway = "127.0.0.1";
  settings.dnsPrimary = "127.0.0.53";
  settings.dnsSecondary = "127.0.0.54";
  settings.ntpEnable = true;
  settings.ntpServer = "localhost";
  settings.mqttEnable = true;
  settings.mqttServer = "127.0.0.1";
  settings.mqttPort = "1884";
  settings.mqttRetain = true;
  settings.mqttQos.setText("2");
  settings.mqttId = "bench";
  settings.mqttUser = "user";
  settings.mqttPassword = "secret-2";
  settings.mqttWillTopic = "bench/status";
  settings.mqttWillMessage = "gone";
  settings.mqttWillQos.setText("1");
  settings.mqttWillRetain = true;
  settings.mqttCleanSessions = false;
  settings.mqttTimeSend = false;
  // mqttInterval is a plain integer, unlike the text and list members around it.
  settings.mqttInterval = 1500;
  settings.mqttStatusSend = false;
  return settings;
}

TEST(Esp32BoardConfig, DefaultsStoredForm) {
  const Esp32Settings settings = DefaultSettings();
  // The defaults' flash size is the "Auto detect" item, not a size in megabytes.
  EXPECT_EQ(Text(settings.flashSize.text()), "Auto detect");
  EXPECT_EQ(Text(settings.spiHost.text()), "SPI3");
  EXPECT_EQ(Text(settings.dnsPrimary), "8.8.8.8");
  EXPECT_EQ(Text(settings.dnsSecondary), "8.8.4.4");
  EXPECT_EQ(Text(settings.mqttServer), "test.mosquitto.org");
  EXPECT_EQ(Text(settings.ntpServer), "pool.ntp.org");
  EXPECT_FALSE(settings.wifiEnable || settings.mqttEnable || settings.ntpEnable);
  // The default will topic embeds the sample device id between "boards/" and "/status".
  EXPECT_EQ(Text(settings.mqttWillTopic), std::string("boards/") + kSampleDeviceId + "/status");
  // The whole default configuration, written as one line, must match the stored fixture byte for
  // byte.
  ExpectBoardFixture("defaults.stored.json", QByteArray::fromStdString(JsonLine(BuildBootConfigJSON(settings))));

  Esp32Settings p4;
  p4.mcu.setText("ESP32-P4");
  // The chip is chosen before ApplyDefaults, and ApplyDefaults then keeps it and picks that chip's
  // default flash size of "32 MB".
  ApplyDefaults(p4);
  EXPECT_EQ(Text(p4.flashSize.text()), "32 MB");
  EXPECT_EQ(Text(p4.mcu.text()), "ESP32-P4");
}

TEST(Esp32BoardConfig, EditTextsAndListTextsWritten) {
  Esp32Settings settings = DefaultSettings();
  struct Case {
    const char* text;
    int width;
  };
  // Width edit texts: an integer with an optional sign and surrounding spaces is written as it
  // reads ("+7" gives 7). Empty, non-numeric or fractional text, or text beyond int range
  // ("99999999999"), writes the fallback 240.
  const Case cases[] = {{"abc", 240}, {"-5", -5}, {" 12 ", 12}, {"+7", 7}, {"", 240}, {"1.5", 240}, {"99999999999", 240}};
  for (const Case& c : cases) {
    settings.width = c.text;
    EXPECT_EQ(BuildBootConfigJSON(settings)["tft"]["width"], c.width) << c.text;
  }
  settings.spiHost.setText("SPI2");
  settings.frequencyWrite.setText("80 Mhz");
  // List selections are written twice, as a number and as the shown text: "SPI2" becomes host 1
  // and "80 Mhz" becomes 80000000 Hz.
  const OrderedJson tft = BuildBootConfigJSON(settings)["tft"];
  EXPECT_EQ(tft["spi_host"], 1);
  EXPECT_EQ(tft["spi_host_text"], "SPI2");
  EXPECT_EQ(tft["freq_write"], 80000000);
  EXPECT_EQ(tft["freq_write_text"], "80 Mhz");
  // The DMA selection left at its default writes 3.
  EXPECT_EQ(tft["dma_channel"], 3);
  // Even after the last fallback case, width is still stored as a JSON integer.
  EXPECT_TRUE(tft["width"].is_number_integer());
}

TEST(Esp32BoardConfig, StoredConfigurationReadsBackIntoTheSame) {
  const Esp32Settings original = Customised();
  const OrderedJson config = BuildBootConfigJSON(original);
  Esp32Settings settings = DefaultSettings();
  // Passing the config through JsonLine and ParseJsonText makes the reader see exactly what a
  // stored line yields.
  const Esp32ApplyResult result = ApplyBoardConfigJSON(settings, ParseJsonText(JsonLine(config)));
  EXPECT_TRUE(result.ok()) << Text(result.error);
  EXPECT_TRUE(result.warnings.isEmpty());
  EXPECT_TRUE(result.chipChanged);
  // Writing the read-back settings again must give the same line, and the settings must compare
  // equal to the customised ones; chipChanged holds because ESP32-S3 differs from the default
  // chip.
  EXPECT_EQ(JsonLine(BuildBootConfigJSON(settings)), JsonLine(config));
  EXPECT_TRUE(settings == original);
}

TEST(Esp32BoardConfig, AbsentMembersKeepTheSettingsButAudio) {
  const Esp32Settings customised = Customised();
  Esp32Settings settings = customised;
  // An empty object applies without error. Every section is absent, so every member keeps its
  // value except audio, which goes back to ApplyAudioDefaults' values, and the chip counts as
  // unchanged.
  const Esp32ApplyResult result = ApplyBoardConfigJSON(settings, OrderedJson::object());
  EXPECT_TRUE(result.ok());
  EXPECT_FALSE(result.chipChanged);
  Esp32Settings expected = customised;
  ApplyAudioDefaults(expected);
  EXPECT_TRUE(settings == expected);

  // Not an object: nothing at all.
  settings = customised;
  // A JSON value that is not an object changes nothing, not even audio.
  ApplyBoardConfigJSON(settings, ParseJsonText("[1]"));
  EXPECT_TRUE(settings == customised);
}

TEST(Esp32BoardConfig, ChipBaudAndFlashModeRows) {
  struct Case {
    const char* config;
    const char* mcu;
    const char* flashMode;
    const char* baud;
    bool chipChanged;
  };
  // The settings start on the ESP32 with "40MHz-QIO" and "230400".
  const Case cases[] = {
      {R"({"target_chip":"ESP32-S3"})", "ESP32-S3", "80MHz-DIO", "230400", true},
      {R"({"chip_type":"ESP32-P4","target_chip":"ESP32-S3"})", "ESP32-P4", "40MHz-DIO", "230400", true},
      {R"({"chip_type":"ESP32","bootloader":" 80MHz-QOUT "})", "ESP32", "80MHz-QOUT", "230400", false},
      {R"({"chip_type":"esp32s3"})", "ESP32", "40MHz-QIO", "230400", false},
      {R"({"baud_rate":"460800","boot_config":{"baud_rate_index":0}})", "ESP32", "40MHz-DIO", "460800", false},
      {R"({"boot_config":{"baud_rate_index":0}})", "ESP32", "40MHz-DIO", "9600", false},
      {R"({"boot_config":{"bootloader_name":"80MHz-DIO"}})", "ESP32", "80MHz-DIO", "230400", false},
      {R"({"boot_config":{"bootloader_index":6}})", "ESP32", "80MHz-QIO", "230400", false},
      {R"({"boot_config":{"bootloader_index":60}})", "ESP32", "40MHz-DIO", "230400", false},
      {R"({"bootloader":"unknown"})", "ESP32", "40MHz-QIO", "230400", false},
      {R"({"boot_config":"not an object","bootloader":""})", "ESP32", "40MHz-QIO", "230400", false},
  };
  // Chip rows: target_chip is used only when chip_type is absent, chip_type wins over it, and an
  // unlisted name such as "esp32s3" keeps the ESP32. A chip change reloads the modes, giving
  // ESP32-S3 "80MHz-DIO" and ESP32-P4 "40MHz-DIO". A top-level bootloader text is trimmed and
  // selects that mode. An unknown or empty name keeps the mode.
  for (const Case& c : cases) {
    Esp32Settings settings = DefaultSettings();
    // Mode rows: a boot_config object sets the mode to "40MHz-DIO" unless its bootloader name or
    // in-range index selects another mode, so index 6 gives "80MHz-QIO" and index 60 the fallback.
    // Baud rows: baud_rate_index 0 gives "9600", but a top-level baud_rate wins. A boot_config
    // that is not an object is ignored without an error.
    ASSERT_TRUE(settings.flashMode.setText("40MHz-QIO"));
    ASSERT_TRUE(settings.baudRate.setText("230400"));
    const Esp32ApplyResult result = ApplyBoardConfigJSON(settings, ParseJsonText(c.config));
    EXPECT_TRUE(result.ok()) << c.config;
    EXPECT_EQ(Text(settings.mcu.text()), c.mcu) << c.config;
    EXPECT_EQ(Text(settings.flashMode.text()), c.flashMode) << c.config;
    EXPECT_EQ(Text(settings.baudRate.text()), c.baud) << c.config;
    EXPECT_EQ(result.chipChanged, c.chipChanged) << c.config;
  }
}

TEST(Esp32BoardConfig, MembersReadWithTheirDefaults) {
  Esp32Settings settings = Customised();
  // Each present section sets every member it covers, so an absent member takes its default
  // instead of the customised value. zorv {} empties the app. miso "x" and port "1885", being
  // strings, are replaced by the defaults "2" and "1883". qos 1 and time_interval 2000 are taken,
  // and the absent flags and addresses reset.
  const Esp32ApplyResult result = ApplyBoardConfigJSON(
      settings, ParseJsonText(R"({"dev_id":"ESP32X","zorv":{},"sdcard":{"miso":"x"},"wifi":{"ssid":"net"},)"
                              R"("mqtt":{"port":"1885","qos":1,"time_interval":2000},"ntp":{"server":"localhost"}})"));
  EXPECT_TRUE(result.ok()) << Text(result.error);
  EXPECT_EQ(Text(settings.devId), "ESP32X");
  EXPECT_EQ(Text(settings.zorvApp), "");
  EXPECT_FALSE(settings.sdEnable);
  EXPECT_EQ(Text(settings.sdDriveMaster.text()), "No");
  EXPECT_EQ(Text(settings.sdMiso), "2");
  EXPECT_EQ(Text(settings.sdCs), "13");
  EXPECT_FALSE(settings.wifiEnable);
  EXPECT_EQ(Text(settings.wifiSsid), "net");
  EXPECT_EQ(Text(settings.wifiPassword), "");
  EXPECT_FALSE(settings.ipStatic);
  EXPECT_EQ(Text(settings.mqttPort), "1883");
  EXPECT_EQ(Text(settings.mqttQos.text()), "1");
  EXPECT_EQ(settings.mqttInterval, 2000);
  EXPECT_TRUE(settings.mqttCleanSessions);
  EXPECT_TRUE(settings.mqttTimeSend);
  EXPECT_TRUE(settings.mqttStatusSend);
  EXPECT_FALSE(settings.ntpEnable);
  EXPECT_EQ(Text(settings.ntpServer), "localhost");
  // Without tft the display, DSI values included, stays.
  EXPECT_EQ(Text(settings.controller.text()), "ST7796");
  EXPECT_EQ(settings.dsi, Customised().dsi);
}

TEST(Esp32BoardConfig, AMemberThatIsNoObjectStopsTheReading) {
  Esp32Settings settings = DefaultSettings();
  const Esp32ApplyResult result = ApplyBoardConfigJSON(
      settings, ParseJsonText(R"({"dev_id":"ESP32Y","sdcard":{"enable":true},"tft":"ILI9341","wifi":{"ssid":"x"}})"));
  // The reading stops at "tft": dev_id and sdcard before it are applied, wifi after it is never
  // read, and the error names the member.
  EXPECT_EQ(Text(result.error), "Board configuration member \"tft\" is not a JSON object.");
  EXPECT_EQ(Text(settings.devId), "ESP32Y");
  EXPECT_TRUE(settings.sdEnable);
  EXPECT_EQ(Text(settings.wifiSsid), "");
}

TEST(Esp32BoardConfig, DeviceRecordFromTheSettings) {
  Esp32Settings settings = DefaultSettings();
  settings.mcu.setText("ESP32-P4");
  settings.deviceName = "  ";
  settings.comPort = " /dev/ttyACM0 ";
  // Without a selected device, a blank name becomes "<chip> profile", the port is trimmed, the
  // profile id stays empty and the source comes from the fourth argument. The config is the
  // one-line boot configuration.
  TESP32Device record = BuildDeviceRecord(settings, nullptr, "", "Listed");
  EXPECT_EQ(Text(record.name), "ESP32-P4 profile");
  EXPECT_EQ(Text(record.profile_id), "");
  EXPECT_EQ(Text(record.last_com_port), "/dev/ttyACM0");
  EXPECT_EQ(Text(record.chip), "ESP32-P4");
  EXPECT_EQ(Text(record.flash_size), "Auto detect");
  EXPECT_EQ(Text(record.source_hw_profile), "Listed");
  EXPECT_EQ(Text(record.config), JsonLine(BuildBootConfigJSON(settings)));

  TESP32Device selected;
  selected.profile_id = "board-1";
  selected.source_hw_profile = "Remembered";
  settings.deviceName = " Bench ";
  // With a selected device, its profile id and source are carried over and the name is trimmed.
  record = BuildDeviceRecord(settings, &selected, "", "Listed");
  EXPECT_EQ(Text(record.name), "Bench");
  EXPECT_EQ(Text(record.profile_id), "board-1");
  EXPECT_EQ(Text(record.source_hw_profile), "Remembered");
  // A non-empty third argument replaces the selected device's source.
  EXPECT_EQ(Text(BuildDeviceRecord(settings, &selected, "Applied", "Listed").source_hw_profile), "Applied");
}

TEST(Esp32BoardConfig, DeviceProfileIntoTheSettings) {
  const Esp32Settings customised = Customised();
  TESP32Device device;
  device.name = "Bench";
  device.chip = "ESP32-S3";
  device.last_com_port = "/dev/ttyUSB9";
  device.flash_size = "8 MB";
  device.config = QString::fromStdString(JsonLine(BuildBootConfigJSON(customised)));
  Esp32Settings settings = DefaultSettings();
  // Name, port and flash size come from the device record, and the record's "8 MB" wins over the
  // config's "16 MB". Mode, Wi-Fi and chip come from the config, whose ESP32-S3 sets chipChanged.
  Esp32ApplyResult result = ApplyDeviceToSettings(settings, device);
  EXPECT_TRUE(result.warnings.isEmpty()) << Text(result.warnings.join("\n"));
  EXPECT_TRUE(result.chipChanged);
  EXPECT_EQ(Text(settings.deviceName), "Bench");
  EXPECT_EQ(Text(settings.comPort), "/dev/ttyUSB9");
  EXPECT_EQ(Text(settings.flashSize.text()), "8 MB");
  EXPECT_EQ(Text(settings.flashMode.text()), "80MHz-QIO");
  EXPECT_EQ(Text(settings.wifiSsid), "Wörkshop");

  device.config = "{\"sdcard\":{\"enable\":true},\"mqtt\":5,\"ntp\":{\"enable\":true}}";
  settings = DefaultSettings();
  // A config that stops at "mqtt" gives one prefixed warning instead of an error: sdcard before it
  // is applied, and ntp after it keeps its default off.
  result = ApplyDeviceToSettings(settings, device);
  EXPECT_EQ(result.warnings,
            QStringList{"Warning: could not apply device profile config: Board configuration member \"mqtt\" is not a "
                        "JSON object."});
  EXPECT_TRUE(settings.sdEnable);
  EXPECT_FALSE(settings.ntpEnable);

  // Unparseable text also gives a single warning, and the test checks only its fixed prefix, since
  // the rest comes from the parser.
  device.config = "{broken";
  result = ApplyDeviceToSettings(settings, device);
  ASSERT_EQ(result.warnings.size(), 1);
  EXPECT_TRUE(result.warnings[0].startsWith("Warning: could not apply device profile config: "));
}

}  // namespace
