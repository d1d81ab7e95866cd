// The display page's rules without widgets: bus keys, the layout of each bus,
// the MIPI-DSI presets, the SPI host list and the tft reader's two forms.
#include <gtest/gtest.h>

#include <set>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/bus_layout.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "board_support.h"
#include "ide/support/qt_text.h"

namespace {

// Collects the DSI fields in DsiMembers order through pointers to members. The twelve-number lists
// below follow that order, and the edit that sets dsiEdits[1] shows element 1 is dsi_freq_mhz.
std::vector<int32_t> Values(const DsiValues& dsi) {
  std::vector<int32_t> values;
  for (const DsiMember& member : DsiMembers()) values.push_back(dsi.*member.value);
  return values;
}

TEST(Esp32DisplayBus, KeysBothWays) {
  const std::pair<const char*, const char*> toKey[] = {
      {"MIPI-DSI", "mipi_dsi"}, {" mipi-dsi ", "mipi_dsi"}, {"i80", "i80"}, {"I80", "i80"},
      {"QSPI", "qspi"},         {"qspi", "qspi"},           {"SPI", "spi"}, {"", "spi"}, {"parallel", "spi"}};
  // Bus text is trimmed and read ignoring case. Empty or unknown text gives "spi".
  for (const auto& [text, key] : toKey) EXPECT_EQ(Text(DisplayBusKeyFromText(text)), key) << text;
  const std::pair<const char*, const char*> toText[] = {{"mipi_dsi", "MIPI-DSI"}, {"MIPI-DSI", "MIPI-DSI"},
                                                        {"MIPI_DSI", "MIPI-DSI"}, {"i80", "i80"},
                                                        {"QSPI", "QSPI"},         {"spi", "SPI"},
                                                        {"rgb", "SPI"},           {"", "SPI"}};
  // Both "mipi_dsi" and "MIPI_DSI" give "MIPI-DSI"; an unknown key such as "rgb" gives "SPI".
  for (const auto& [key, text] : toText) EXPECT_EQ(Text(DisplayBusTextFromKey(key)), text) << key;
}

TEST(Esp32DisplayBus, LayoutPerBus) {
  using C = DisplayControl;
  struct Case {
    const char* key;
    const char* title;
    const char* writeCaption;
    const char* dmaCaption;
    const char* blockingCaption;
    std::set<C> shown;
    std::vector<std::pair<const char*, std::vector<std::vector<C>>>> groups;
  };
  const Case cases[] = {
      {"spi",
       "SPI Configuration",
       "Frequency Write:",
       "DMA Channel:",
       "Enable SPI blocking:",
       {C::SpiHost, C::SpiMode, C::FrequencyWrite, C::FrequencyRead, C::DmaChannel, C::SpiBlocking, C::PinGroupLabels,
        C::Miso, C::Mosi, C::Sclk, C::Cs, C::Dc, C::Rst, C::Bl},
       {{"Data bus", {{C::Mosi, C::Miso, C::Sclk}}}, {"Control", {{C::Cs, C::Dc}}},
        {"Reset & Backlight", {{C::Rst, C::Bl}}}}},
      {"qspi",
       "QSPI Configuration",
       "Frequency Write:",
       "DMA:",
       "Lock:",
       {C::SpiHost, C::SpiMode, C::FrequencyWrite, C::FrequencyRead, C::DmaChannel, C::SpiBlocking, C::MemorySize,
        C::PinGroupLabels, C::Sclk, C::Cs, C::Dc, C::Rst, C::Bl, C::Io0, C::Io1, C::Io2, C::Io3},
       {{"Data bus", {{C::Sclk, C::Io0, C::Io1, C::Io2, C::Io3}}}, {"Control", {{C::Cs, C::Dc}}},
        {"Reset & Backlight", {{C::Rst, C::Bl}}}}},
      {"i80",
       "Bus Configuration (i80)",
       "Write Frequency:",
       "",
       "",
       {C::FrequencyWrite, C::BusHint, C::PinGroupLabels, C::Cs, C::Dc, C::Rst, C::Bl, C::Wr, C::Rd, C::D0, C::D1,
        C::D2, C::D3, C::D4, C::D5, C::D6, C::D7},
       {{"Data bus", {{C::D0, C::D1, C::D2, C::D3}, {C::D4, C::D5, C::D6, C::D7}}},
        {"Control", {{C::Wr, C::Rd, C::Cs, C::Dc}}},
        {"Reset & Backlight", {{C::Rst, C::Bl}}}}},
      {"mipi_dsi", "MIPI-DSI Configuration", "", "", "", {C::DsiFields, C::Rst, C::Bl}, {{"", {{C::Rst, C::Bl}}}}},
  };
  for (const Case& c : cases) {
    const BusLayout layout = BusLayoutFor(c.key);
    EXPECT_EQ(Text(layout.groupTitle), c.title) << c.key;
    EXPECT_EQ(Text(layout.frequencyWriteCaption), c.writeCaption) << c.key;
    EXPECT_EQ(Text(layout.dmaCaption), c.dmaCaption) << c.key;
    EXPECT_EQ(Text(layout.spiBlockingCaption), c.blockingCaption) << c.key;
    // Every control up to Count is checked, so a control shown in error fails as well as one left
    // hidden.
    for (int i = 0; i < static_cast<int>(C::Count); ++i) {
      EXPECT_EQ(layout.shows(static_cast<C>(i)), c.shown.count(static_cast<C>(i)) == 1) << c.key << " control " << i;
    }
    ASSERT_EQ(layout.pinGroups.size(), c.groups.size()) << c.key;
    for (size_t g = 0; g < c.groups.size(); ++g) {
      EXPECT_EQ(Text(layout.pinGroups[g].label), c.groups[g].first) << c.key;
      EXPECT_EQ(layout.pinGroups[g].rows, c.groups[g].second) << c.key << " group " << g;
    }
  }
  // An unknown key gets the SPI layout; the default settings use the SPI bus.
  EXPECT_EQ(BusLayoutFor("something").groupTitle, BusLayoutFor("spi").groupTitle);
  Esp32Settings settings = DefaultSettings();
  EXPECT_EQ(Text(UpdateBusLayout(settings).groupTitle), "SPI Configuration");
}

TEST(Esp32DsiPresets, SwitchingToMipiDsiOnTheP4) {
  Esp32Settings settings = DefaultSettings();
  ASSERT_TRUE(settings.mcu.setText("ESP32-P4"));
  ASSERT_TRUE(settings.controller.setText("ST7703"));
  settings.dsi = DsiValues{};
  // Zeroing every value and edit text makes sure each one shown below was set by the switch.
  settings.dsiEdits.fill("0");
  ASSERT_TRUE(settings.displayBus.setText("MIPI-DSI"));
  // On the P4, the bus switch with ST7703 fills every DSI value and edit text, the 720x720 size,
  // reset pin 27 and backlight pin 26.
  DisplayBusChanged(settings);
  EXPECT_EQ(Text(settings.width), "720");
  EXPECT_EQ(Text(settings.height), "720");
  EXPECT_EQ(Values(settings.dsi), (std::vector<int32_t>{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, 4, 3300}));
  EXPECT_EQ(Text(settings.dsiEdits[10]), "4");
  EXPECT_EQ(Text(settings.dsiEdits[11]), "3300");
  EXPECT_EQ(Text(settings.pinRst), "27");
  EXPECT_EQ(Text(settings.pinBl), "26");
  const BusLayout layout = UpdateBusLayout(settings);
  EXPECT_TRUE(layout.shows(DisplayControl::DsiFields));
  EXPECT_FALSE(layout.shows(DisplayControl::Cs));

  // The same switch on the ESP32 changes no value.
  Esp32Settings plain = DefaultSettings();
  ASSERT_TRUE(plain.controller.setText("ST7703"));
  const Esp32Settings before = plain;
  ASSERT_TRUE(plain.displayBus.setText("MIPI-DSI"));
  DisplayBusChanged(plain);
  Esp32Settings expected = before;
  expected.displayBus = plain.displayBus;
  // Only the bus differs from the copy taken before the switch.
  EXPECT_EQ(plain, expected);
}

TEST(Esp32DsiPresets, NotForcedKeepsWhatIsSet) {
  struct Case {
    const char* controller;
    DsiValues before;
    std::vector<int32_t> after;
    const char* width;
    const char* height;
    const char* widthAfter;
    const char* heightAfter;
    const char* rst;
    const char* rstAfter;
  };
  const Case cases[] = {
      // ST7703 replaces the old values it names, and fills zeros.
      {"ST7703", {2, 1500, 0, 80, 20, 20, 40, 4, 12, 24, 7, 100},
       {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, 7, 100}, "240", "320", "720", "720", "-1", "27"},
      // Other values stay; the size stays when set.
      {"st7703", {3, 1000, 1800, 40, 10, 30, 30, 5, 10, 10, -1, 0},
       {3, 1000, 1800, 40, 10, 30, 30, 5, 10, 10, -1, 0}, "800", "480", "800", "480", "5", "5"},
      // ST7701 fills only zeros; a size below 1 is set alone.
      {" ST7701 ", {0, 480, 0, 38, 0, 50, 0, 4, 0, 20, -1, 0},
       {2, 480, 2500, 38, 12, 50, 42, 4, 2, 20, -1, 0}, "0", "600", "480", "600", "abc", "27"},
      // JD9365 never touches the size or the pins.
      {"JD9365", {}, {2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, 0, 0}, "240", "320", "240", "320", "-1", "-1"},
      // No preset for other controllers.
      {"ILI9341", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "240", "320", "240", "320", "-1", "-1"},
  };
  for (const Case& c : cases) {
    Esp32Settings settings = DefaultSettings();
    ASSERT_TRUE(settings.mcu.setText("ESP32-P4"));
    ASSERT_TRUE(settings.displayBus.setText("MIPI-DSI"));
    // The case's spelling, such as " ST7701 ", is added to the list so setText accepts it.
    settings.controller.items << QString::fromUtf8(c.controller);
    ASSERT_TRUE(settings.controller.setText(QString::fromUtf8(c.controller)));
    settings.dsi = c.before;
    settings.width = c.width;
    settings.height = c.height;
    settings.pinRst = c.rst;
    // The unforced preset. In the first case 1500 becomes 480 and the 0 becomes 2500, while the
    // trailing 7 and 100 stay.
    ApplyDsiPreset(settings, false);
    EXPECT_EQ(Values(settings.dsi), c.after) << c.controller;
    EXPECT_EQ(Text(settings.width), c.widthAfter) << c.controller;
    EXPECT_EQ(Text(settings.height), c.heightAfter) << c.controller;
    EXPECT_EQ(Text(settings.pinRst), c.rstAfter) << c.controller;
  }
}

TEST(Esp32DsiPresets, EditsCommittedAndControllerChange) {
  Esp32Settings settings = DefaultSettings();
  settings.dsiEdits[1] = " 600 ";
  settings.dsiEdits[2] = "x";
  settings.dsiEdits[10] = "-1";
  DsiValueEdited(settings);  // not on the DSI bus: nothing
  EXPECT_EQ(settings.dsi.dsi_freq_mhz, 480);
  // Committing trims " 600 " to 600. The unreadable "x" leaves its field at the old 2500.
  CommitDsiEdits(settings);
  EXPECT_EQ(settings.dsi.dsi_freq_mhz, 600);
  EXPECT_EQ(settings.dsi.dsi_ldo_mv, 2500);

  ASSERT_TRUE(settings.mcu.setText("ESP32-P4"));
  ASSERT_TRUE(settings.displayBus.setText("MIPI-DSI"));
  ASSERT_TRUE(settings.controller.setText("ST7701"));
  settings.dsiEdits[0] = "4";
  // A controller change applies the ST7701 preset forced, unlike ApplyDsiPreset with false. The
  // set 480 becomes 500, the typed "4" becomes 2, the edit texts follow, and the size becomes
  // 480x800.
  ControllerModelChanged(settings);
  EXPECT_EQ(Values(settings.dsi), (std::vector<int32_t>{2, 500, 2500, 30, 12, 42, 42, 8, 2, 60, -1, 0}));
  EXPECT_EQ(Text(settings.dsiEdits[1]), "500");
  EXPECT_EQ(Text(settings.width), "480");
  EXPECT_EQ(Text(settings.height), "800");
}

TEST(Esp32DisplayReader, St7701HardwareProfileAgainstStoredConfiguration) {
  const OrderedJson tft = ParseJsonText(R"({"type":"ST7701","bus":"mipi_dsi","width":480,"height":800})");
  for (const char* mcu : {"ESP32", "ESP32-P4"}) {
    Esp32Settings profile = DefaultSettings();
    ASSERT_TRUE(profile.mcu.setText(mcu));
    // The hardware-profile form gives the ST7701 values with no warning on either MCU. The stored
    // form gives a different set, starting 2, 480.
    EXPECT_TRUE(ReadTftMembers(profile, tft, TftReadForm::HardwareProfile).isEmpty());
    EXPECT_EQ(Values(profile.dsi), (std::vector<int32_t>{2, 500, 2500, 30, 12, 42, 42, 8, 2, 60, -1, 0})) << mcu;
    EXPECT_EQ(Text(profile.dsiEdits[1]), "500");

    Esp32Settings stored = DefaultSettings();
    ASSERT_TRUE(stored.mcu.setText(mcu));
    ReadTftMembers(stored, tft, TftReadForm::StoredConfiguration);
    EXPECT_EQ(Values(stored.dsi), (std::vector<int32_t>{2, 480, 2500, 38, 20, 50, 50, 4, 20, 20, -1, 0})) << mcu;
  }
  // Members the profile has win over the ST7701 values.
  Esp32Settings profile = DefaultSettings();
  // The type matches ignoring case, and a member the profile names wins over the preset: 450,
  // while the unnamed dpi value stays 30.
  ReadTftMembers(profile, ParseJsonText(R"({"type":"st7701","dsi_freq_mhz":450})"), TftReadForm::HardwareProfile);
  EXPECT_EQ(profile.dsi.dsi_freq_mhz, 450);
  EXPECT_EQ(profile.dsi.dsi_dpi_freq_mhz, 30);
}

TEST(Esp32DisplayReader, AuxiliaryLdoOfTheSt7703OnDsi) {
  struct Case {
    const char* tft;
    int32_t channel;
    int32_t millivolts;
  };
  // The stored ST7703 on DSI defaults to channel 4 and 3300 mV, and a given member replaces its
  // default. A non-number mV reads as 0. Another bus or controller leaves -1 and 0.
  const Case cases[] = {
      {R"({"type":"ST7703","bus":"mipi_dsi"})", 4, 3300},
      {R"({"type":"ST7703","bus":"mipi_dsi","aux_ldo_chan":2})", 2, 3300},
      {R"({"type":"ST7703","bus":"mipi_dsi","aux_ldo_mv":"x"})", 4, 0},
      {R"({"type":"ST7703","bus":"spi"})", -1, 0},
      {R"({"type":"ST7701","bus":"mipi_dsi"})", -1, 0},
  };
  for (const Case& c : cases) {
    Esp32Settings settings = DefaultSettings();
    ReadTftMembers(settings, ParseJsonText(c.tft), TftReadForm::StoredConfiguration);
    EXPECT_EQ(settings.dsi.aux_ldo_chan, c.channel) << c.tft;
    EXPECT_EQ(settings.dsi.aux_ldo_mv, c.millivolts) << c.tft;
  }
}

TEST(Esp32DisplayReader, ListTextsInTheTwoForms) {
  struct Case {
    const char* tft;
    TftReadForm form;
    const char* mode;
    const char* write;
    const char* read;
    const char* dma;
    const char* host;
  };
  const auto stored = TftReadForm::StoredConfiguration;
  const auto profile = TftReadForm::HardwareProfile;
  // In the stored form, numbers map to texts (80000000 gives "80 Mhz", dma_channel 0 gives
  // "Disable"), and absent members take defaults. spi_mode_text wins over spi_mode, but spi_host 0
  // wins over spi_host_text "SPI3", giving "SPI1".
  const Case cases[] = {
      {R"({"freq_write":80000000})", stored, "Mode 0", "80 Mhz", "16 Mhz", "Automatic", "SPI3"},
      {R"({"spi_mode":2,"freq_read":10000000,"dma_channel":0,"spi_host":1})", stored, "Mode 2", "40 Mhz", "10 Mhz",
       "Disable", "SPI2"},
      {R"({"spi_mode":2,"spi_mode_text":"Mode 1","spi_host":0,"spi_host_text":"SPI3"})", stored, "Mode 1", "40 Mhz",
       "16 Mhz", "Automatic", "SPI1"},
      {R"({"spi_host_text":"SPI2","freq_write_text":"27 Mhz","dma_channel_text":"Channel 2"})", stored, "Mode 0",
       "27 Mhz", "16 Mhz", "Channel 2", "SPI2"},
      // A hardware profile leaves a list without its text member as it was.
      {R"({"spi_mode":2,"freq_write":80000000})", profile, "Mode 3", "20 Mhz", "10 Mhz", "Channel 1", "SPI3"},
      {R"({"spi_mode_text":7,"freq_write_text":"99 Mhz"})", profile, "Mode 0", "20 Mhz", "10 Mhz", "Channel 1", "SPI3"},
  };
  for (const Case& c : cases) {
    Esp32Settings settings = DefaultSettings();
    ASSERT_TRUE(settings.spiMode.setText("Mode 3"));
    ASSERT_TRUE(settings.frequencyWrite.setText("20 Mhz"));
    ASSERT_TRUE(settings.frequencyRead.setText("10 Mhz"));
    ASSERT_TRUE(settings.dmaChannel.setText("Channel 1"));
    ReadTftMembers(settings, ParseJsonText(c.tft), c.form);
    EXPECT_EQ(Text(settings.spiMode.text()), c.mode) << c.tft;
    EXPECT_EQ(Text(settings.frequencyWrite.text()), c.write) << c.tft;
    EXPECT_EQ(Text(settings.frequencyRead.text()), c.read) << c.tft;
    EXPECT_EQ(Text(settings.dmaChannel.text()), c.dma) << c.tft;
    EXPECT_EQ(Text(settings.spiHost.text()), c.host) << c.tft;
  }
}

TEST(Esp32DisplayReader, UnknownControllerWarnsAndTakesTheFirst) {
  Esp32Settings settings = DefaultSettings();
  ASSERT_TRUE(settings.controller.setText("ST7789"));
  // An unknown type gives exactly one warning and selects the first listed controller, ILI9341.
  const QStringList warnings =
      ReadTftMembers(settings, ParseJsonText(R"({"type":"GC9A01"})"), TftReadForm::StoredConfiguration);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_EQ(Text(warnings[0]), "Aviso: el controlador \"GC9A01\" no está catalogado en el IDE; revisa el perfil.");
  EXPECT_EQ(Text(settings.controller.text()), "ILI9341");
  // Case is ignored for a listed controller.
  EXPECT_TRUE(SelectControllerModel(settings, "sh8601z").isEmpty());
  EXPECT_EQ(Text(settings.controller.text()), "SH8601Z");
}

TEST(Esp32DisplayReader, MissingMembersTakeTheirDefaults) {
  Esp32Settings settings = DefaultSettings();
  settings.width = "100";
  settings.pinData[3] = "7";
  settings.pinQspi[0] = "9";
  settings.spi3Wire = false;
  settings.useLock = false;
  // In the stored form, absent or unusable members take defaults. The set width 100 becomes 240,
  // "tall" becomes 320, offset_rotation 9 gives rotation "0", invert 1 reads as false, the pins
  // become -1, both flags become true and the bus becomes SPI.
  ReadTftMembers(settings, ParseJsonText(R"({"offset_rotation":9,"height":"tall","invert":1})"),
                 TftReadForm::StoredConfiguration);
  EXPECT_EQ(Text(settings.width), "240");
  EXPECT_EQ(Text(settings.height), "320");
  EXPECT_EQ(Text(settings.rotation.text()), "0");
  EXPECT_FALSE(settings.invert);
  EXPECT_EQ(Text(settings.pinData[3]), "-1");
  EXPECT_EQ(Text(settings.pinQspi[0]), "-1");
  EXPECT_TRUE(settings.spi3Wire);
  EXPECT_TRUE(settings.useLock);
  EXPECT_EQ(Text(settings.displayBus.text()), "SPI");
}

TEST(Esp32SpiHost, RefreshAndSelect) {
  Esp32Settings settings;
  settings.spiHost.items = {"SPI2"};
  settings.spiHost.index = 0;
  // Rebuilds the full SPI1 to SPI3 list and keeps the selected host.
  RefreshSpiHostList(settings);
  EXPECT_EQ(settings.spiHost.items, QStringList({"SPI1", "SPI2", "SPI3"}));
  EXPECT_EQ(Text(settings.spiHost.text()), "SPI2");
  settings.spiHost.items = {"SPI1"};
  SelectSpiHost(settings, 7);
  EXPECT_EQ(settings.spiHost.items, QStringList({"SPI1", "SPI3"}));
  EXPECT_EQ(Text(settings.spiHost.text()), "SPI3");

  // A numeric spi_host is read first, and 0 wins over "SPI3". Otherwise spi_host_text is read
  // ignoring case, so "hspi" gives 1. A string spi_host, or no member at all, gives 2.
  EXPECT_EQ(ReadSpiHost(ParseJsonText(R"({"spi_host":0,"spi_host_text":"SPI3"})")), 0);
  EXPECT_EQ(ReadSpiHost(ParseJsonText(R"({"spi_host_text":"hspi"})")), 1);
  EXPECT_EQ(ReadSpiHost(ParseJsonText(R"({"spi_host":"SPI1"})")), 2);
  EXPECT_EQ(ReadSpiHost(ParseJsonText(R"({})")), 2);
}

}  // namespace
