// The ESP32 window's Hardware page: MCU and flash, the device identity and
// the hardware-profile group.
#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsBinder;

// The hardware-profile group's controls (their handlers are the hardware
// profiles' own).
struct HWProfileControls {
  QGroupBox* group = nullptr;
  QComboBox* CbHWProfiles = nullptr;
  QPushButton* btApplyHWProfile = nullptr;
  QLabel* lblHWProfileDetails = nullptr;
  QPushButton* btImportProfile = nullptr;
  QPushButton* btExportProfile = nullptr;
};

// The "Hardware Profiles" group, its controls unconnected.
HWProfileControls BuildHWProfileGroup(QWidget* parent);

class Esp32HardwarePage : public QWidget {
 public:
  // mcuChanged runs after the user picked another MCU.
  Esp32HardwarePage(SettingsBinder& binder, const std::function<void()>& mcuChanged, QWidget* parent = nullptr);

  QComboBox* ComboBox1 = nullptr;
  QComboBox* cbBootloaders = nullptr;
  QComboBox* cmbFlashSize = nullptr;
  QPushButton* btGetChipInfo = nullptr;
  QLineEdit* EditDevID = nullptr;
  QPushButton* btGenerateDevID = nullptr;
  QLineEdit* EditViewMAC = nullptr;
  QPushButton* btGetMacAddress = nullptr;
  HWProfileControls hwProfiles;
};
