// The ESP32 window for a person to look at: the Hardware page, the Display
// page with SPI and with MIPI-DSI on the ESP32-P4, the Audio page with I2S,
// the Storage page after a check and the Network page.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>

#include "ide/esp32/views/audio_page.h"
#include "ide/esp32/views/display_page.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/network_page.h"
#include "ide/esp32/views/storage_page.h"
#include "ide/shell/views/widget_utils.h"
#include "storage_support.h"

namespace {

void Pick(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  list->setCurrentIndex(index);
  emit list->activated(index);
}

TEST_F(StorageCheckTest, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  TFormESP32& form = window();
  form.resize(1000, 860);
  form.show();
  auto save = [&form, &folder](const char* file) {
    QApplication::processEvents();
    EXPECT_TRUE(SaveWidgetPicture(&form, QDir(folder).filePath(QLatin1String(file)))) << file;
  };
  save("esp32_hardware.png");

  form.pageButtons[TFormESP32::DisplayPage]->click();
  save("esp32_display_spi.png");
  Pick(form.hardware->ComboBox1, "ESP32-P4");
  Pick(form.display->CbControllerModel, "ST7703");
  Pick(form.display->CbDisplayBus, "MIPI-DSI");
  save("esp32_display_mipi_dsi.png");

  form.pageButtons[TFormESP32::AudioPage]->click();
  form.audio->CheckBoxAudioEnable->click();
  Pick(form.audio->CbAudioBackend, "i2s");
  save("esp32_audio_i2s.png");

  Pick(form.hardware->ComboBox1, "ESP32");
  project_.prompter.answerYes();
  form.pageButtons[TFormESP32::StoragePage]->click();
  form.storage->btBuildLittleFS->click();
  EXPECT_TRUE(form.storage->lblDiskInfo->text().startsWith("OK. Used Space: ")) << form.storage->lblDiskInfo->text().toStdString();
  save("esp32_storage.png");

  form.pageButtons[TFormESP32::NetworkPage]->click();
  form.network->CheckBoxWiFiEnable->click();
  save("esp32_network.png");
}

}  // namespace
