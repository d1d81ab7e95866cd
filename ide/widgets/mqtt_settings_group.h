// The "MQTT" group that every window editing a board's MQTT connection shows
// (the ESP32 tools' Network page, the Windows VM configuration): the controls
// under their form names, their order and layout. Each window binds them to
// its own settings and keeps them as members through MqttControls.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

struct MqttControls {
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

  // Every control but CheckBoxMQTTEnable, in the group's order: what is
  // greyed while MQTT is off.
  QList<QWidget*> MqttFields() const;
};

// The captions that differ between the windows.
struct MqttGroupCaptions {
  QString enable;
  QString broker;
  QString port;
};

class MqttSettingsGroup : public QGroupBox, public MqttControls {
 public:
  // Makes a row's caption label; a plain QLabel when empty.
  using LabelMaker = std::function<QLabel*(const QString& caption, QWidget* parent)>;

  explicit MqttSettingsGroup(const MqttGroupCaptions& captions, QWidget* parent = nullptr,
                             const LabelMaker& newLabel = {});
};
