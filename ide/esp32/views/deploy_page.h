// The ESP32 window's Deploy page: the "Deploy Summary" panel (sixteen caption
// and value rows, the warnings under them) and the two board actions, "Flash
// ZORV VM Firmware" and "Upload Program (LittleFS)", whose buttons the window
// connects. The summary scrolls up and down within the page; the actions stay
// below it in view. The page computes nothing: it shows what
// ValidateConfiguration returned.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>

#include "ide/esp32/core/config_check.h"

class QLabel;
class QPushButton;
class QScrollArea;

class Esp32DeployPage : public QWidget {
 public:
  explicit Esp32DeployPage(QWidget* parent = nullptr);

  // Every value label and the warnings label from a check.
  void ShowCheck(const ConfigCheckResult& check);

  // The colour a label is drawn in.
  static QColor TextColour(const QLabel* label);

  // No more than the page's least height at that width: the summary takes
  // the height there is and scrolls within it, so that a scroll area around
  // the page never moves the actions out of view.
  int heightForWidth(int width) const override;

  // Whether the summary stands in two columns (its panel is wide enough for
  // every value on one line) or in one, its values wrapping.
  bool TwoColumns() const;

  QScrollArea* summaryArea = nullptr;
  QWidget* summaryPanel = nullptr;
  std::array<QLabel*, kSummaryRowCount> captionLabels{};
  std::array<QLabel*, kSummaryRowCount> valueLabels{};
  QLabel* lblWarnings = nullptr;
  QPushButton* btSaveVMFirmware1 = nullptr;
  QPushButton* btSaveLittleFS = nullptr;
};
