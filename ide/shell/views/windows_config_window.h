// The "Windows Tools" window: edits the open project's VM configuration
// (device name and MQTT settings, in the MQTT group the ESP32 tools show
// too). The password is always masked.
#pragma once

#include <QWidget>

#include <functional>

#include "ide/shell/core/tool_ports.h"
#include "ide/widgets/mqtt_settings_group.h"

class QLineEdit;
class QPushButton;
class TWindowsVMConfigManager;

class TFormWindowsCfg : public QWidget, public MqttControls, public WindowsConfigPort {
  Q_OBJECT

 public:
  // projectFolder gives the open project's folder (empty without one).
  TFormWindowsCfg(TWindowsVMConfigManager& manager, std::function<QString()> projectFolder, QWidget* parent = nullptr);

  // Reloads the configuration from the project's file and fills the controls.
  void FormCreate();
  // Fills the controls from the configuration as it is now.
  void ShowLoadedConfig() override { fillControls(); }
  void btGenerateDevIDClick();
  void btSaveConfigClick();

  QLineEdit* EditDevID = nullptr;
  QPushButton* btGenerateDevID = nullptr;
  QPushButton* btSaveConfig = nullptr;

 private:
  void fillControls();
  void applyEnabling();
  void connectControls();

  TWindowsVMConfigManager& manager_;
  std::function<QString()> projectFolder_;
  bool filling_ = false;
};
