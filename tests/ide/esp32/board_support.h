// Fixtures of the board configuration tests: expected files under
// fixtures/boot_config/, compared byte for byte. With ZORV_UPDATE_GOLDEN=1
// the test writes what the code produces instead (review before committing).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

#include "ide/esp32/core/board_config.h"

inline QString BoardFixturePath(const QString& name) {
  return QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/esp32/fixtures/boot_config/") + name;
}

inline QByteArray ReadBoardFixture(const QString& name) {
  QFile file(BoardFixturePath(name));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing fixture ") + name.toUtf8() + ">";
  return file.readAll();
}

inline void ExpectBoardFixture(const QString& name, const QByteArray& actual) {
  const char* update = std::getenv("ZORV_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    QFile file(BoardFixturePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(actual);
    return;
  }
  EXPECT_EQ(actual.toStdString(), ReadBoardFixture(name).toStdString()) << name.toStdString();
}

// The settings after window creation and the defaults.
inline Esp32Settings DefaultSettings() {
  Esp32Settings settings;
  ApplyDefaults(settings);
  return settings;
}
