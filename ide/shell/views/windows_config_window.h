// The "Windows Tools" window: edits the open project's VM configuration
// (device name and MQTT settings). The password is always masked.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TWindowsVMConfigManager;

class TFormWindowsCfg : public QWidget {
  Q_OBJECT

 public:
  // projectFolder gives the open project's folder (empty without one).
  TFormWindowsCfg(TWindowsVMConfigManager& manager, std::function<QString()> projectFolder, QWidget* parent = nullptr);

  // Reloads the configuration from the project's file and fills the controls.
  void FormCreate();
  void btGenerateDevIDClick();
  void btSaveConfigClick();

  QLineEdit* EditDevID = nullptr;
  QPushButton* btGenerateDevID = nullptr;
  QCheckBox* CheckBoxMQTTEnable = nullptr;
  QLineEdit* EditMQTTServer = nullptr;
  QLineEdit* EditMQTTPort = nullptr;
  QCheckBox* CheckBoxRetain = nullptr;
  QComboBox* ComboBoxQoS = nullptr;
  QLineEdit* EditMQTTID = nullptr;
  QLineEdit* EditMQTTUser = nullptr;
  QLineEdit* EditMQTTPassword = nullptr;
  QLineEdit* EditMQTTWillTopic = nullptr;
  QLineEdit* EditMQTTWillMessage = nullptr;
  QComboBox* ComboBoxWillQoS = nullptr;
  QCheckBox* CheckBoxWillRetain = nullptr;
  QCheckBox* CheckBoxMQTTCleanSessions = nullptr;
  QCheckBox* CheckBoxMQTTTimeSend = nullptr;
  QSpinBox* SpinEditMQTTInterval = nullptr;
  QCheckBox* CheckBoxMQTTStatusSend = nullptr;
  QPushButton* btSaveConfig = nullptr;

 private:
  void fillControls();
  void applyEnabling();
  void connectControls();

  TWindowsVMConfigManager& manager_;
  std::function<QString()> projectFolder_;
  bool filling_ = false;
};
