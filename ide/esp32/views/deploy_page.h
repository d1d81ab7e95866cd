// The ESP32 window's Deploy page: the "Deploy Summary" panel (sixteen caption
// and value rows in two columns at fixed positions, the warnings under them)
// and the two board actions, "Flash ZORV VM Firmware" and "Upload Program
// (LittleFS)", whose buttons the window connects. The page computes nothing:
// it shows what ValidateConfiguration returned.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>

#include "ide/esp32/core/config_check.h"

class QLabel;
class QPushButton;

class Esp32DeployPage : public QWidget {
 public:
  explicit Esp32DeployPage(QWidget* parent = nullptr);

  // Every value label and the warnings label from a check.
  void ShowCheck(const ConfigCheckResult& check);

  // The colour a label is drawn in.
  static QColor TextColour(const QLabel* label);

  QWidget* summaryPanel = nullptr;
  std::array<QLabel*, kSummaryRowCount> captionLabels{};
  std::array<QLabel*, kSummaryRowCount> valueLabels{};
  QLabel* lblWarnings = nullptr;
  QPushButton* btSaveVMFirmware1 = nullptr;
  QPushButton* btSaveLittleFS = nullptr;
};
