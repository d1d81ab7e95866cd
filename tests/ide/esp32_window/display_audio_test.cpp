// The Display and Audio pages: the controls shown per bus, the ST7703
// preset on the ESP32-P4, the numeric key filter, the audio enabling, and
// what a stored configuration does to the audio and Wi-Fi controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <set>
#include <string>

#include "ide/esp32/views/audio_page.h"
#include "ide/esp32/views/display_page.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/network_page.h"
#include "window_support.h"

namespace {

// setCurrentIndex emits currentIndexChanged but not activated, which Qt emits only for user
// interaction. Emitting activated by hand runs the handlers that a user's choice would run. The
// ASSERT returns from this helper when the text is not in the list.
void Pick(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->setCurrentIndex(index);
  emit list->activated(index);
}

// Every field that a bus may show or hide, by object name.
const char* const kBusFields[] = {
    "CbSPIHost", "CbSPIMode", "CbFrequencyWrite", "CbFrequencyRead", "CbDMAChannel", "CheckBox1", "lblBusHint",
    "EdTFTMemWidth", "EdTFTMemHeight", "EdDsidsi_lane_num", "EdDsiaux_ldo_mv", "EdTFTMISO", "EdTFTMOSI",
    "edTFTSCLK", "EdTFTCS", "EdTFTDC", "edTFTRst", "edTFTBl", "EdTFTWR", "EdTFTRD", "EdTFTD0", "EdTFTD7",
    "EdTFTIO0", "EdTFTIO3", "EdTFTDummyReadPixel", "EdTFTDummyReadBits", "EdTFTTE", "EdTFTPEN", "cbTFT3Wire",
    "cbTFT16Bit"};

// One bus case: the text picked in the bus list, the page title expected for it, and the names
// from kBusFields that must be visible. Every other name in kBusFields must be hidden.
struct BusCase {
  const char* bus;
  const char* title;
  std::set<std::string> shown;
};

}  // namespace

TEST_F(Esp32WindowTest, EachBusShowsTheFieldsOfItsColumn) {
  TFormESP32& form = Open();
  // These are the bus options that SPI and QSPI both show. The i80 and MIPI-DSI cases list their
  // fields without them.
  const std::set<std::string> spiOptions = {"CbSPIHost", "CbSPIMode", "CbFrequencyWrite", "CbFrequencyRead",
                                            "CbDMAChannel", "CheckBox1"};
  // The base set is taken by value, so each case extends its own copy and spiOptions stays
  // unchanged.
  auto with = [](std::set<std::string> base, std::initializer_list<const char*> more) {
    for (const char* name : more) base.insert(name);
    return base;
  };
  const BusCase cases[] = {
      {"SPI", "SPI Configuration",
       with(spiOptions, {"EdTFTMISO", "EdTFTMOSI", "edTFTSCLK", "EdTFTCS", "EdTFTDC", "edTFTRst", "edTFTBl"})},
      {"QSPI", "QSPI Configuration",
       with(spiOptions, {"EdTFTMemWidth", "EdTFTMemHeight", "edTFTSCLK", "EdTFTIO0", "EdTFTIO3", "EdTFTCS", "EdTFTDC",
                         "edTFTRst", "edTFTBl"})},
      {"i80", "Bus Configuration (i80)",
       {"CbFrequencyWrite", "lblBusHint", "EdTFTWR", "EdTFTRD", "EdTFTD0", "EdTFTD7", "EdTFTCS", "EdTFTDC", "edTFTRst",
        "edTFTBl"}},
      {"MIPI-DSI", "MIPI-DSI Configuration", {"EdDsidsi_lane_num", "EdDsiaux_ldo_mv", "edTFTRst", "edTFTBl"}},
  };
  // All cases run in one window, one after another, so each also checks that the fields shown for
  // the previous bus get hidden again.
  for (const BusCase& busCase : cases) {
    Pick(form.display->CbDisplayBus, busCase.bus);
    EXPECT_EQ(form.display->busTitle->text(), busCase.title);
    for (const char* name : kBusFields) {
      // Fields are found by object name. A renamed control fails the ASSERT instead of silently
      // passing.
      QWidget* field = form.display->findChild<QWidget*>(name);
      ASSERT_NE(field, nullptr) << name;
      // isVisibleTo(form.display) judges visibility within the page, so the result does not depend
      // on whether the window itself is on screen.
      EXPECT_EQ(field->isVisibleTo(form.display), busCase.shown.count(name) == 1) << busCase.bus << " " << name;
    }
  }
  // QSPI and i80 relabel the shared controls, so the labels are checked after picking each bus.
  Pick(form.display->CbDisplayBus, "QSPI");
  EXPECT_EQ(form.display->field(DisplayControl::DmaChannel).label->text(), "DMA:");
  EXPECT_EQ(form.display->field(DisplayControl::SpiBlocking).label->text(), "Lock:");
  Pick(form.display->CbDisplayBus, "i80");
  EXPECT_EQ(form.display->field(DisplayControl::FrequencyWrite).label->text(), "Write Frequency:");
}

TEST_F(Esp32WindowTest, MipiDsiWithTheSt7703OnTheP4FillsThePreset) {
  TFormESP32& form = Open();
  // The chip, the controller and the bus are picked in that order. The preset is checked once the
  // last choice lands.
  Pick(form.hardware->ComboBox1, "ESP32-P4");
  Pick(form.display->CbControllerModel, "ST7703");
  Pick(form.display->CbDisplayBus, "MIPI-DSI");
  EXPECT_EQ(form.display->EdTFTWidth->text(), "720");
  EXPECT_EQ(form.display->EdTFTHeight->text(), "720");
  const char* const expected[12] = {"2", "480", "2500", "38", "20", "50", "50", "4", "20", "20", "4", "3300"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(static_cast<QLineEdit*>(form.display->dsiFields[i].control)->text(), expected[i]) << i;
  }
  EXPECT_EQ(Child<QLineEdit>(form, "edTFTRst")->text(), "27");
  EXPECT_EQ(Child<QLineEdit>(form, "edTFTBl")->text(), "26");
  // The preset also reaches Settings(), not only the edits on screen.
  EXPECT_EQ(form.Settings().dsi.aux_ldo_chan, 4);

  // A DSI edit typed by the user goes into the values.
  auto* lanes = static_cast<QLineEdit*>(form.display->dsiFields[0].control);
  // Selecting all first makes the typed "4" replace the preset "2" instead of producing "24".
  lanes->selectAll();
  QTest::keyClicks(lanes, "4");
  EXPECT_EQ(form.Settings().dsi.dsi_lane_num, 4);
}

TEST_F(Esp32WindowTest, TheNumericKeyFilterTakesDigitsBackspaceAndALeadingMinus) {
  TFormESP32& form = Open();
  auto* edit = Child<QLineEdit>(form, "EdTFTMISO");
  struct KeyCase {
    const char* before;
    int caret;
    Qt::Key key;
    const char* after;
  };
  // For example, "5" with the caret at 0 and a minus key gives "-5", but a second minus at 0 on
  // "-5" is refused. A minus at caret 1 of "12" is refused because it would not lead the number.
  // Letters and the period are dropped.
  const KeyCase cases[] = {
      {"", 0, Qt::Key_1, "1"},          {"1", 1, Qt::Key_2, "12"},      {"5", 0, Qt::Key_Minus, "-5"},
      {"12", 2, Qt::Key_Backspace, "1"}, {"", 0, Qt::Key_A, ""},         {"-5", 0, Qt::Key_Minus, "-5"},
      {"12", 1, Qt::Key_Minus, "12"},   {"7", 1, Qt::Key_Period, "7"},
  };
  for (const KeyCase& keyCase : cases) {
    edit->setText(keyCase.before);
    edit->setCursorPosition(keyCase.caret);
    QTest::keyClick(edit, keyCase.key);
    EXPECT_EQ(edit->text(), keyCase.after) << keyCase.before << " key " << keyCase.key;
  }
  // Typing "-3x" keeps "-3", and that filtered text is what reaches pinMiso.
  edit->clear();
  QTest::keyClicks(edit, "-3x");
  EXPECT_EQ(form.Settings().pinMiso, "-3");
}

TEST_F(Esp32WindowTest, AudioControlsAreEnabledByTheBackend) {
  TFormESP32& form = Open();
  Esp32AudioPage& page = *form.audio;
  // The backend list stays disabled until audio is enabled, so the box is checked before picking
  // "i2s".
  EXPECT_FALSE(page.CbAudioBackend->isEnabled());
  page.CheckBoxAudioEnable->click();
  Pick(page.CbAudioBackend, "i2s");
  EXPECT_TRUE(form.Settings().audioEnable);
  for (QWidget* on : std::initializer_list<QWidget*>{page.CbAudioBackend, page.CbAudioSampleRate, page.EdAudioBlockFrames,
                                                     page.CheckBoxAudioStereo, page.EdAudioBCLK, page.EdAudioMCLKMultiple,
                                                     page.CbAudioTaskCore, page.EdAudioTaskStack}) {
    EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
  }
  EXPECT_FALSE(page.EdAudioBuzzerPin->isEnabled());
  // With the buzzer backend, only the buzzer pin is enabled among the controls checked here: BCLK
  // and the task core turn off.
  Pick(page.CbAudioBackend, "buzzer");
  EXPECT_TRUE(page.EdAudioBuzzerPin->isEnabled());
  EXPECT_FALSE(page.EdAudioBCLK->isEnabled());
  EXPECT_FALSE(page.CbAudioTaskCore->isEnabled());
  // Controls that do not apply are disabled but stay visible on the page.
  EXPECT_TRUE(page.EdAudioBCLK->isVisibleTo(&page));
}

TEST_F(Esp32WindowTest, AStoredConfigurationResetsAudioKeepsWifiAndYieldsItsPortToTheProfiles) {
  WriteProfiles(R"([
    {"profile_id":"a-1","name":"A","last_com_port":"/dev/ttyB","chip":"ESP32","flash_size":"","source_hw_profile":"",
     "config":{"com_port":"/dev/ttyA","audio":{"enable":true,"backend":"i2s","block_frames":1024},
               "wifi":{"enable":true,"ssid":"home"}}},
    {"profile_id":"b-2","name":"B","last_com_port":"","chip":"ESP32","flash_size":"","source_hw_profile":"","config":{}}
  ])");
  project_.model->ActiveEsp32ProfileId = "a-1";
  project_.model->SaveProject();
  TFormESP32& form = Open();
  EXPECT_EQ(form.cmbSelectComPort->currentText(), "/dev/ttyB");
  EXPECT_TRUE(form.audio->CheckBoxAudioEnable->isChecked());
  EXPECT_EQ(form.audio->EdAudioBlockFrames->text(), "1024");
  EXPECT_EQ(form.network->EditWiFiSSID->text(), "home");

  // B has an empty config. Audio returns to its defaults (unchecked, 512 block frames), while the
  // Wi-Fi SSID and enable box keep A's values and the password edit stays masked.
  Pick(form.CbDevices, "B");
  EXPECT_FALSE(form.audio->CheckBoxAudioEnable->isChecked());
  EXPECT_EQ(form.audio->EdAudioBlockFrames->text(), "512");
  EXPECT_EQ(form.network->EditWiFiSSID->text(), "home");
  EXPECT_TRUE(form.network->CheckBoxWiFiEnable->isChecked());
  EXPECT_EQ(form.network->EditWiFiPassword->echoMode(), QLineEdit::Password);
}

TEST_F(Esp32WindowTest, LoadingAProfileRunsNoHandlerOfTheWindow) {
  // Were the bus or controller handlers to run while the profile loads, the
  // forced ST7703 preset would replace the stored size and lane rate.
  WriteProfiles(R"([{"profile_id":"p4-1","name":"P4","last_com_port":"","chip":"ESP32-P4","flash_size":"",
    "source_hw_profile":"","config":{"tft":{"type":"ST7703","bus":"mipi_dsi","width":800,"height":1280,
    "dsi_freq_mhz":600}}}])");
  project_.model->ActiveEsp32ProfileId = "p4-1";
  project_.model->SaveProject();
  // The stored 800x1280 size and the value 600 in dsiFields[1] must survive loading. The DSI field
  // is still visible because the stored bus was applied to the page, the form is not marked
  // modified, and the profile's chip becomes the project's active chip.
  TFormESP32& form = Open();
  EXPECT_EQ(form.display->CbDisplayBus->currentText(), "MIPI-DSI");
  EXPECT_EQ(form.display->EdTFTWidth->text(), "800");
  EXPECT_EQ(form.display->EdTFTHeight->text(), "1280");
  EXPECT_EQ(static_cast<QLineEdit*>(form.display->dsiFields[1].control)->text(), "600");
  EXPECT_TRUE(form.display->dsiFields[1].control->isVisibleTo(form.display));
  EXPECT_FALSE(form.IsModified());
  EXPECT_FALSE(form.HasUnsavedChanges());
  EXPECT_EQ(project_.model->ActiveEsp32Chip, "ESP32-P4");
}
