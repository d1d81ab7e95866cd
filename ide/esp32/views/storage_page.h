// The ESP32 window's Storage page: the application file, the SD card and
// the storage check with its usage bar.
#pragma once

#include <QWidget>

#include <optional>

#include "ide/esp32/core/storage_check.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsBinder;

// The bar of the storage check: the background, and the used part painted
// from the check's result.
class StorageUsageBar : public QWidget {
 public:
  explicit StorageUsageBar(QWidget* parent = nullptr);
  void ShowUsage(const StorageUsage& usage);
  const std::optional<StorageUsage>& Usage() const { return usage_; }
  QSize sizeHint() const override { return QSize(320, 18); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<StorageUsage> usage_;
};

class Esp32StoragePage : public QWidget {
 public:
  Esp32StoragePage(SettingsBinder& binder, QWidget* parent = nullptr);

  // The check's result on the bar and the label.
  void ShowUsage(const StorageUsage& usage);

  QLineEdit* EditZorvApp = nullptr;
  QPushButton* BCButtonOpenFile = nullptr;
  QCheckBox* CheckBoxSDCard = nullptr;
  QComboBox* ComboBoxDriveMaster = nullptr;
  QLineEdit* EditSDCardMISO = nullptr;
  QLineEdit* EditSDCardMOSI = nullptr;
  QLineEdit* EditSDCardSCLK = nullptr;
  QLineEdit* EditSDCardCS = nullptr;
  QPushButton* btBuildLittleFS = nullptr;
  StorageUsageBar* pnDiskStatus = nullptr;
  QLabel* lblDiskInfo = nullptr;
};
