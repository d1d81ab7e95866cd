/*
 * Builds the ESP32 window's Network page: a WiFi group holding the enable flag, credentials,
 * static IP fields and NTP, followed by the shared MQTT settings group. It then binds every field
 * to Esp32Settings through the SettingsBinder. The page is itself an MqttControls: after the MQTT
 * group is built, its control pointers are copied into the page, so the MQTT fields are bound by
 * the same member names as the WiFi ones. That copy must come before the bindings. The local text
 * and flag helpers turn a pointer to a member of Esp32Settings into the accessor the binder takes.
 */
#include "ide/esp32/views/network_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/settings_binding.h"

namespace {

// page_layout has no check-box builder, so this gives check boxes an object name the same way
// NewEdit does for edits.
QCheckBox* newCheck(const QString& name, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

Esp32NetworkPage::Esp32NetworkPage(SettingsBinder& binder, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = NewPageColumn(this, QStringLiteral("network"), QStringLiteral("Network Configuration"));

  QGroupBox* wifi = NewGroup(QStringLiteral("WiFi"), this);
  auto* wifiGrid = new QGridLayout(wifi);
  CheckBoxWiFiEnable = newCheck(QStringLiteral("CheckBoxWiFiEnable"), QStringLiteral("Enable  WiFi"), wifi);
  // The check box spans columns 0 and 1, above the caption and edit rows that AddRow makes.
  wifiGrid->addWidget(CheckBoxWiFiEnable, 0, 0, 1, 2);
  EditWiFiSSID = NewEdit(QStringLiteral("EditWiFiSSID"), wifi);
  EditWiFiPassword = NewEdit(QStringLiteral("EditWiFiPassword"), wifi);
  // The password is hidden on screen; the binder still stores the plain text in the settings.
  EditWiFiPassword->setEchoMode(QLineEdit::Password);
  AddRow(wifiGrid, 1, QStringLiteral("SSID:  "), EditWiFiSSID);
  AddRow(wifiGrid, 2, QStringLiteral("Password:  "), EditWiFiPassword);
  CheckBoxIPStatic = newCheck(QStringLiteral("CheckBoxIPStatic"), QStringLiteral("IP Static"), wifi);
  wifiGrid->addWidget(CheckBoxIPStatic, 3, 0, 1, 2);
  EditIPv4 = NewEdit(QStringLiteral("EditIPv4"), wifi);
  EditSubnet = NewEdit(QStringLiteral("EditSubnet"), wifi);
  EditGateway = NewEdit(QStringLiteral("EditGateway"), wifi);
  EditDNSPrimary = NewEdit(QStringLiteral("EditDNSPrimary"), wifi);
  EditDNSSecondary = NewEdit(QStringLiteral("EditDNSSecondary"), wifi);
  AddRow(wifiGrid, 4, QStringLiteral("IPv4:"), EditIPv4);
  AddRow(wifiGrid, 5, QStringLiteral("Subnet:"), EditSubnet);
  AddRow(wifiGrid, 6, QStringLiteral("Gateway:"), EditGateway);
  AddRow(wifiGrid, 7, QStringLiteral("DNS 1:"), EditDNSPrimary);
  AddRow(wifiGrid, 8, QStringLiteral(" DNS 2:"), EditDNSSecondary);
  CheckBoxNTPEnable = newCheck(QStringLiteral("CheckBoxNTPEnable"), QStringLiteral("Enable NTP"), wifi);
  wifiGrid->addWidget(CheckBoxNTPEnable, 9, 0, 1, 2);
  EditNTPServer = NewEdit(QStringLiteral("EditNTPServer"), wifi);
  AddRow(wifiGrid, 10, QStringLiteral("Server:  "), EditNTPServer);
  column->addWidget(wifi);

  // The group gets its captions and a label maker. NewLabel gives its captions the page's accent
  // style, and the page, as parent, owns the group.
  auto* mqtt = new MqttSettingsGroup(
      {QStringLiteral("Enable   "), QStringLiteral("Broker : "), QStringLiteral("Port :")}, this,
      [](const QString& caption, QWidget* parent) { return NewLabel(caption, parent); });
  MqttControls::operator=(*mqtt);  // the group's controls are the page's members
  // Wide enough for any interval, not for the whole range's "-2147483648":
  // the page keeps to the width where the IDE docks the window.
  const int digits = SpinEditMQTTInterval->fontMetrics().horizontalAdvance(QStringLiteral("2147483647"));
  // Ten digits' width plus 30 pixels of extra room.
  SpinEditMQTTInterval->setMinimumWidth(digits + 30);
  column->addWidget(mqtt);
  column->addStretch(1);

  // The field pointer is captured by value into the stored accessor, so the accessor stays valid
  // after the constructor returns. The reference to binder is used only while these calls run.
  auto text = [&binder](QLineEdit* edit, QString Esp32Settings::*field) {
    binder.edit(edit, [field](Esp32Settings& s) -> QString& { return s.*field; });
  };
  // Same as text, for bool fields bound to check boxes.
  auto flag = [&binder](QCheckBox* box, bool Esp32Settings::*field) {
    binder.check(box, [field](Esp32Settings& s) -> bool& { return s.*field; });
  };
  flag(CheckBoxWiFiEnable, &Esp32Settings::wifiEnable);
  text(EditWiFiSSID, &Esp32Settings::wifiSsid);
  text(EditWiFiPassword, &Esp32Settings::wifiPassword);
  flag(CheckBoxIPStatic, &Esp32Settings::ipStatic);
  text(EditIPv4, &Esp32Settings::ipv4);
  text(EditSubnet, &Esp32Settings::subnet);
  text(EditGateway, &Esp32Settings::gateway);
  text(EditDNSPrimary, &Esp32Settings::dnsPrimary);
  text(EditDNSSecondary, &Esp32Settings::dnsSecondary);
  flag(CheckBoxNTPEnable, &Esp32Settings::ntpEnable);
  text(EditNTPServer, &Esp32Settings::ntpServer);
  flag(CheckBoxMQTTEnable, &Esp32Settings::mqttEnable);
  text(EditMQTTServer, &Esp32Settings::mqttServer);
  // The port is bound as text, like the other edits, not as a number.
  text(EditMQTTPort, &Esp32Settings::mqttPort);
  flag(CheckBoxRetain, &Esp32Settings::mqttRetain);
  // Choice lists and the spin box have no helper and call the binder directly.
  binder.choice(ComboBoxQoS, [](Esp32Settings& s) -> ChoiceList& { return s.mqttQos; });
  text(EditMQTTID, &Esp32Settings::mqttId);
  text(EditMQTTUser, &Esp32Settings::mqttUser);
  text(EditMQTTPassword, &Esp32Settings::mqttPassword);
  text(EditMQTTWillTopic, &Esp32Settings::mqttWillTopic);
  text(EditMQTTWillMessage, &Esp32Settings::mqttWillMessage);
  binder.choice(ComboBoxWillQoS, [](Esp32Settings& s) -> ChoiceList& { return s.mqttWillQos; });
  flag(CheckBoxWillRetain, &Esp32Settings::mqttWillRetain);
  flag(CheckBoxMQTTCleanSessions, &Esp32Settings::mqttCleanSessions);
  flag(CheckBoxMQTTTimeSend, &Esp32Settings::mqttTimeSend);
  // This binds the spin box's value to the settings field on every change, not just on user edits.
  binder.spin(SpinEditMQTTInterval, [](Esp32Settings& s) -> int32_t& { return s.mqttInterval; });
  flag(CheckBoxMQTTStatusSend, &Esp32Settings::mqttStatusSend);
}
