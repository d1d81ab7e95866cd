// The ESP32 window's Network page: Wi-Fi, NTP and MQTT (the MQTT group that
// the Windows VM configuration shows too).
#pragma once

#include <QWidget>

#include "ide/widgets/mqtt_settings_group.h"

class QCheckBox;
class QLineEdit;
class SettingsBinder;

class Esp32NetworkPage : public QWidget, public MqttControls {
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
};
