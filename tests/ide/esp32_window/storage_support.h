// The ESP32 window over a project whose ESP32 VM folder holds the partition
// template, with a saved 4 MB profile: "Check Storage" runs without a board.
#pragma once

#include <QFile>

#include "ide/esp32/core/esp32_paths.h"
#include "window_support.h"

class StorageCheckTest : public Esp32WindowTest {
 protected:
  void SetUp() override {
    project_.model->PathESP32VM = project_.root() + "/vm";
    const QString templatePath = GetPartitionTemplatePath(project_.model->PathESP32VM, "ESP32");
    QDir().mkpath(QFileInfo(templatePath).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/esp32/fixtures/deploy/partitions_template.csv"),
                            templatePath));
    project_.write("Build/Flash/game.zxr", QByteArray(5000, 'x'));
    Esp32WindowTest::SetUp();
    Open();
    window().Settings().flashSize.setText("4 MB");
    ASSERT_TRUE(window().SaveDevice());
  }
};
