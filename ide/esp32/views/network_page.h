// The ESP32 window's Network page: Wi-Fi, NTP and MQTT.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class SettingsBinder;

class Esp32NetworkPage : public QWidget {
 public:
  Esp32NetworkPage(SettingsBinder& binder, QWidget* parent = nullptr);

  QCheckBox* CheckBoxWiFiEnable = nullptr;
  QLineEdit* EditWiFiSSID = nullptr;
  QLineEdit* EditWiFiPassword = nullptr;
  QCheckBox* CheckBoxIPStatic = nullptr;
  QLineEdit* EditIPv4 = nullptr;
  QLineEdit* EditSubnet = nullptr;
  QLineEdit* EditGateway = nullptr;
  QLineEdit* EditDNSPrimary = nullptr;
  QLineEdit* EditDNSSecondary = nullptr;
  QCheckBox* CheckBoxNTPEnable = nullptr;
  QLineEdit* EditNTPServer = nullptr;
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
};
