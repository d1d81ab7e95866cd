// The configuration check inside the window: the Deploy page's rows after a
// profile is saved, loaded and changed, and the hardware-profile group over
// the IDE's HWProfiles folder; pictures of both.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTest>

#include "ide/esp32/core/config_check.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/views/audio_page.h"
#include "ide/esp32/views/deploy_page.h"
#include "ide/esp32/views/display_page.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/hw_profile_group.h"
#include "ide/shell/views/widget_utils.h"
#include "window_support.h"
#include "ide/support/file_bytes.h"

namespace {

// The HWProfiles folder is removed before the window opens and after each test, so every test
// starts with no hardware profiles and none it exports reaches another.
class DeployCheckTest : public Esp32WindowTest {
 protected:
  void SetUp() override {
    QDir(GetHWProfilesFolder()).removeRecursively();
    Esp32WindowTest::SetUp();
    Open();
  }
  void TearDown() override { QDir(GetHWProfilesFolder()).removeRecursively(); }

  // The Deploy page is shown again after each change before its rows are read.
  void ShowDeploy() { window().pageButtons[TFormESP32::DeployPage]->click(); }
  std::string Value(SummaryRow row) { return Text(window().deploy->valueLabels[static_cast<int>(row)]->text()); }
  // The alpha byte is masked off, leaving 0xRRGGBB to compare with the literals.
  QRgb Colour(SummaryRow row) {
    return Esp32DeployPage::TextColour(window().deploy->valueLabels[static_cast<int>(row)]).rgb() & 0xFFFFFF;
  }
  std::string Warnings() { return Text(window().deploy->lblWarnings->text()); }
  QRgb WarningsColour() { return Esp32DeployPage::TextColour(window().deploy->lblWarnings).rgb() & 0xFFFFFF; }

  // Saves the device "Bench board" with a port, a flash size and a program,
  // and an image beside it: nothing left to warn about.
  void SaveReadyDevice() {
    // The image is written after the save, so the LittleFS row reads "Image built" and no warning
    // remains.
    Esp32Settings& settings = window().Settings();
    settings.deviceName = "Bench board";
    settings.comPort = "/dev/ttyUSB0";
    settings.flashSize.setText("4 MB");
    settings.zorvApp = "game";
    window().ShowSettings();
    ASSERT_TRUE(window().SaveDevice()) << Text(project_.prompter.texts().join('|'));
    project_.write("Build/Deploy/littlefs.bin", "image");
  }

  HWProfileControls& Group() { return window().hardware->hwProfiles; }
  QString Profile(const QString& name) const { return GetHWProfilesFolder() + name; }
};

// Rows share colours: a ready row's value, 0x80D860, differs from the unselected port's 0xFF4E4E
// and from the modified rows' 0xFFB000.
TEST_F(DeployCheckTest, RowsAfterAProfileIsSavedLoadedAndChanged) {
  ShowDeploy();  // the default profile made at opening
  EXPECT_EQ(Value(SummaryRow::Device), "Default ESP32");
  EXPECT_EQ(Colour(SummaryRow::Device), 0x80D860u);
  EXPECT_EQ(Value(SummaryRow::ComPort), "(not selected)");  // "None"
  EXPECT_EQ(Colour(SummaryRow::ComPort), 0xFF4E4Eu);

  SaveReadyDevice();
  ShowDeploy();
  EXPECT_EQ(Value(SummaryRow::Device), "Bench board");
  EXPECT_EQ(Colour(SummaryRow::Device), 0x80D860u);
  EXPECT_EQ(Value(SummaryRow::Config), "Saved");
  EXPECT_EQ(Value(SummaryRow::LittleFS), "Image built");
  EXPECT_EQ(Warnings(), "Configuration looks ready for deployment.");
  EXPECT_EQ(WarningsColour(), 0x80D860u);

  // A new window loads the saved devices; zorvApp is set again because the project names no main
  // file.
  Open();  // the project's devices loaded into a new window
  window().Settings().zorvApp = "game";  // the project names no main file
  window().ShowSettings();
  ShowDeploy();
  EXPECT_EQ(Value(SummaryRow::Chip), "ESP32");
  EXPECT_EQ(Colour(SummaryRow::Chip), 0xFFFFFFu);
  EXPECT_EQ(Value(SummaryRow::ComPort), "/dev/ttyUSB0");
  EXPECT_EQ(Value(SummaryRow::Device), "Bench board");
  EXPECT_EQ(Colour(SummaryRow::Device), 0x80D860u);
  EXPECT_EQ(Value(SummaryRow::Display), "ILI9341  240x320  \u00B7  SPI");

  // Typing "0" after 240 makes the width 2400: the Display row follows the controls at once, and
  // the Device and Config rows and the warnings turn to the modified colour.
  QTest::keyClicks(window().display->EdTFTWidth, "0");
  ShowDeploy();
  EXPECT_EQ(Value(SummaryRow::Display), "ILI9341  2400x320  \u00B7  SPI");
  EXPECT_EQ(Value(SummaryRow::Device), "Bench board (modified)");
  EXPECT_EQ(Colour(SummaryRow::Device), 0xFFB000u);
  EXPECT_EQ(Value(SummaryRow::Config), "Modified");
  EXPECT_EQ(Colour(SummaryRow::Config), 0xFFB000u);
  EXPECT_EQ(Warnings(), "Warnings: Current device settings have changes not saved to the device list.\n"
                        "ESP32 config has unsaved changes.\n");
  EXPECT_EQ(WarningsColour(), 0xFFB000u);
}

// With no profile files, the list and Apply are disabled and the details label says so.
TEST_F(DeployCheckTest, AnEmptyFolderDisablesTheProfileList) {
  EXPECT_TRUE(QFileInfo(GetHWProfilesFolder()).isDir());
  EXPECT_FALSE(Group().CbHWProfiles->isEnabled());
  EXPECT_FALSE(Group().btApplyHWProfile->isEnabled());
  EXPECT_EQ(Text(Group().lblHWProfileDetails->text()), "No hardware profiles found in HWProfiles.");
}

// The export prompt is answered without an extension and the file is written as MyBoard.zhp, which
// then becomes the list's current entry.
TEST_F(DeployCheckTest, ExportImportAndApplyThroughTheWindow) {
  window().Settings().sdEnable = true;
  window().ShowSettings();
  project_.prompter.answerText(Profile("MyBoard"));
  Group().btExportProfile->click();
  const QByteArray file = ReadBytes(Profile("MyBoard.zhp"));
  EXPECT_TRUE(file.startsWith("{\n  \"profile_version\": \"1.0\",\n  \"target_chip\": \"ESP32\",")) << file.left(80).data();
  EXPECT_EQ(Text(Group().CbHWProfiles->currentText()), "MyBoard");
  EXPECT_TRUE(Group().btApplyHWProfile->isEnabled());
  EXPECT_EQ(Text(Group().lblHWProfileDetails->text()), "ESP32 | Display: ILI9341 240x320 SPI | SD: on | Audio: off");

  // Imported from elsewhere: applied and named, the list as it was.
  project_.write("Boards/Borrowed.zhp", R"({"target_chip":"ESP32","tft":{"type":"ST7789","width":135}})");
  // An import from outside the folder applies the file and records its base name, "Borrowed", as
  // the source, but leaves the list's selection on MyBoard.
  project_.prompter.answerText(project_.dir() + "/Boards/Borrowed.zhp");
  Group().btImportProfile->click();
  EXPECT_EQ(Text(window().display->CbControllerModel->currentText()), "ST7789");
  EXPECT_EQ(Text(window().display->EdTFTWidth->text()), "135");
  EXPECT_EQ(Text(window().BuildDeviceFromControls().source_hw_profile), "Borrowed");
  EXPECT_EQ(Text(Group().CbHWProfiles->currentText()), "MyBoard");
  EXPECT_EQ(Text(window().ChangeReason()), "Hardware profile applied.");
  EXPECT_TRUE(LogText().contains("<00D200>Hardware profile applied. Use Save Profile to persist it."))
      << Text(LogText());

  // The same chip: the flash modes are not refilled.
  window().hardware->cbBootloaders->setCurrentIndex(2);
  const QString flashMode = window().hardware->cbBootloaders->currentText();
  emit window().hardware->cbBootloaders->activated(2);
  project_.write("Boards/SameChip.zhp", R"({"target_chip":"ESP32"})");
  project_.prompter.answerText(project_.dir() + "/Boards/SameChip.zhp");
  Group().btImportProfile->click();
  EXPECT_EQ(window().hardware->cbBootloaders->currentText(), flashMode);

  // Applying the listed MyBoard puts its ILI9341 back and records it as the source; every prompt
  // answer must have been used.
  Group().btApplyHWProfile->click();
  EXPECT_EQ(Text(window().BuildDeviceFromControls().source_hw_profile), "MyBoard");
  EXPECT_EQ(Text(window().display->CbControllerModel->currentText()), "ILI9341");
  EXPECT_EQ(project_.prompter.unansweredCount(), 0);
}

// Every control of a page as text, in order.
QStringList PageState(QWidget* page) {
  // Line edits owned by a combo box are skipped, so an editable combo appears once, by
  // currentText; check boxes add " disabled" when disabled, and entries follow findChildren's
  // order.
  QStringList state;
  for (const QWidget* child : page->findChildren<QWidget*>()) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(child); edit != nullptr && edit->parent() != nullptr &&
                                                                   qobject_cast<const QComboBox*>(edit->parent()) == nullptr) {
      state << edit->objectName() + "=" + edit->text();
    } else if (const auto* list = qobject_cast<const QComboBox*>(child)) {
      state << list->objectName() + "=" + list->currentText();
    } else if (const auto* box = qobject_cast<const QCheckBox*>(child)) {
      state << box->objectName() + "=" + (box->isChecked() ? "on" : "off") + (box->isEnabled() ? "" : " disabled");
    }
  }
  return state;
}

// A P4 board with a MIPI-DSI display, a changed DSI frequency and i2s audio is exported, then a
// new window, whose display page differs, is made to match both pages and the chip by applying it.
TEST_F(DeployCheckTest, ExportThenApplyReproducesTheDisplayAndAudioPages) {
  Esp32Settings& settings = window().Settings();
  settings.mcu.setText("ESP32-P4");
  LoadFlashModes(settings);
  settings.controller.setText("ST7703");
  settings.displayBus.setText("MIPI-DSI");
  DisplayBusChanged(settings);
  settings.dsi.dsi_dpi_freq_mhz = 41;
  ShowDsiValues(settings);
  settings.audioEnable = true;
  settings.audioBackend.setText("i2s");
  settings.audioBclk = "12";
  window().ShowSettings();
  const QStringList display = PageState(window().display);
  const QStringList audio = PageState(window().audio);
  project_.prompter.answerText(Profile("P4 board.zhp"));
  Group().btExportProfile->click();

  Open();
  EXPECT_NE(PageState(window().display), display);
  EXPECT_EQ(Text(Group().CbHWProfiles->currentText()), "P4 board");
  Group().btApplyHWProfile->click();
  EXPECT_EQ(PageState(window().display), display);
  EXPECT_EQ(PageState(window().audio), audio);
  EXPECT_EQ(Text(window().hardware->ComboBox1->currentText()), "ESP32-P4");
  EXPECT_EQ(Text(project_.model->ActiveEsp32Chip), "ESP32-P4");
}

// Pictures are taken only when ZORV_SCREENSHOT_DIR names a folder; events are processed before
// each capture so the page is laid out and painted.
TEST_F(DeployCheckTest, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  TFormESP32& form = window();
  form.resize(1240, 760);
  form.show();
  auto save = [&form, &folder](const char* file) {
    QApplication::processEvents();
    EXPECT_TRUE(SaveWidgetPicture(&form, QDir(folder).filePath(QLatin1String(file)))) << file;
  };
  // Wi-Fi and MQTT are enabled for the warnings picture and disabled again before the ready one.
  form.Settings().wifiEnable = true;
  form.Settings().mqttEnable = true;
  form.ShowSettings();
  ShowDeploy();
  save("esp32_deploy_warnings.png");

  form.Settings().wifiEnable = false;
  form.Settings().mqttEnable = false;
  SaveReadyDevice();
  ShowDeploy();
  EXPECT_EQ(Warnings(), "Configuration looks ready for deployment.");
  save("esp32_deploy_ready.png");

  project_.prompter.answerText(Profile("Bench ESP32.zhp"));
  Group().btExportProfile->click();
  form.pageButtons[TFormESP32::HardwarePage]->click();
  save("esp32_hw_profiles.png");
}

}  // namespace
