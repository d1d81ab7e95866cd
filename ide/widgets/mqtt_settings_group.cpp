/*
 * Builds an MQTT group box as a two-column grid of captions and controls, and fills the
 * MqttControls pointers it inherits. MqttFields returns all of them except the enable box. Each
 * control gets its member's name as its object name through named. Captions come from the caller's
 * LabelMaker when one is given, otherwise from a plain QLabel. Rows 0 to 13 are filled in a fixed
 * order, and a check box with no short control spans both columns.
 */
#include "ide/widgets/mqtt_settings_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdint>
#include <limits>

// An MqttControls that no group has filled returns fifteen null pointers, since every member
// starts as nullptr.
QList<QWidget*> MqttControls::MqttFields() const {
  return {EditMQTTServer,      EditMQTTPort,    CheckBoxRetain,     ComboBoxQoS,
          EditMQTTID,          EditMQTTUser,    EditMQTTPassword,   EditMQTTWillTopic,
          EditMQTTWillMessage, ComboBoxWillQoS, CheckBoxWillRetain, CheckBoxMQTTCleanSessions,
          CheckBoxMQTTTimeSend, SpinEditMQTTInterval, CheckBoxMQTTStatusSend};
}

namespace {

// It returns the same pointer it was given, so a control can be created and named in one
// expression.
template <typename Control>
Control* named(Control* control, const char* name) {
  control->setObjectName(QLatin1String(name));
  return control;
}

// The item at index n reads "n", so a list's index and its text always agree.
QComboBox* qosList(const char* name, QWidget* parent) {
  auto* list = named(new QComboBox(parent), name);
  list->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  return list;
}

}  // namespace

MqttSettingsGroup::MqttSettingsGroup(const MqttGroupCaptions& captions, QWidget* parent, const LabelMaker& newLabel)
    : QGroupBox(QStringLiteral("MQTT"), parent) {
  // Two columns, the captions and the controls, so that a text field takes
  // the row's whole width; a check box stands beside the short control it
  // belongs with.
  auto* grid = new QGridLayout(this);
  // An empty std::function tests false, so the default {} falls back to QLabel. Either way the
  // label's parent is this group.
  auto label = [&](const QString& caption) { return newLabel ? newLabel(caption, this) : new QLabel(caption, this); };
  auto row = [&](int at, const QString& caption, QWidget* control) {
    grid->addWidget(label(caption), at, 0);
    grid->addWidget(control, at, 1);
  };
  // The stretch keeps the control and its companion at the left instead of spreading them over the
  // column. The grid owns the cell layout once addLayout has run.
  auto shortRow = [&](int at, const QString& caption, QWidget* control, QWidget* beside) {
    grid->addWidget(label(caption), at, 0);
    auto* cell = new QHBoxLayout;
    cell->addWidget(control);
    if (beside != nullptr) cell->addWidget(beside);
    cell->addStretch(1);
    grid->addLayout(cell, at, 1);
  };
  auto check = [this](const char* name, const QString& caption) {
    return named(new QCheckBox(caption, this), name);
  };
  auto edit = [this](const char* name) { return named(new QLineEdit(this), name); };

  CheckBoxMQTTEnable = check("CheckBoxMQTTEnable", captions.enable);
  // Row 0, spanning both columns, so the enable box has no separate caption.
  grid->addWidget(CheckBoxMQTTEnable, 0, 0, 1, 2);
  EditMQTTServer = edit("EditMQTTServer");
  row(1, captions.broker, EditMQTTServer);
  // A port is short: a small centred edit.
  EditMQTTPort = edit("EditMQTTPort");
  EditMQTTPort->setAlignment(Qt::AlignCenter);
  // At most 64 pixels wide, as in the short row below.
  EditMQTTPort->setMaximumWidth(64);
  CheckBoxRetain = check("CheckBoxRetain", QStringLiteral("Retain"));
  shortRow(2, captions.port, EditMQTTPort, CheckBoxRetain);
  ComboBoxQoS = qosList("ComboBoxQoS", this);
  // Passing nullptr leaves the QoS list alone in its cell.
  shortRow(3, QStringLiteral("QoS: "), ComboBoxQoS, nullptr);
  EditMQTTID = edit("EditMQTTID");
  row(4, QStringLiteral("Client ID: "), EditMQTTID);
  EditMQTTUser = edit("EditMQTTUser");
  row(5, QStringLiteral("User: "), EditMQTTUser);
  EditMQTTPassword = edit("EditMQTTPassword");
  EditMQTTPassword->setEchoMode(QLineEdit::Password);
  row(6, QStringLiteral("Password: "), EditMQTTPassword);
  EditMQTTWillTopic = edit("EditMQTTWillTopic");
  row(7, QStringLiteral("Will Topic: "), EditMQTTWillTopic);
  EditMQTTWillMessage = edit("EditMQTTWillMessage");
  row(8, QStringLiteral("Will Message: "), EditMQTTWillMessage);
  ComboBoxWillQoS = qosList("ComboBoxWillQoS", this);
  CheckBoxWillRetain = check("CheckBoxWillRetain", QStringLiteral("Will Retain"));
  shortRow(9, QStringLiteral("Will QoS: "), ComboBoxWillQoS, CheckBoxWillRetain);
  CheckBoxMQTTCleanSessions = check("CheckBoxMQTTCleanSessions", QStringLiteral("Clean Sessions"));
  grid->addWidget(CheckBoxMQTTCleanSessions, 10, 0, 1, 2);
  CheckBoxMQTTTimeSend = check("CheckBoxMQTTTimeSend", QStringLiteral("Time Send"));
  grid->addWidget(CheckBoxMQTTTimeSend, 11, 0, 1, 2);
  SpinEditMQTTInterval = named(new QSpinBox(this), "SpinEditMQTTInterval");
  // The full int32 range lets any stored interval, negative ones included, show as it is instead
  // of being held to QSpinBox's default range of 0 to 99.
  SpinEditMQTTInterval->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  row(12, QStringLiteral("Interval ms: "), SpinEditMQTTInterval);
  CheckBoxMQTTStatusSend = check("CheckBoxMQTTStatusSend", QStringLiteral("Send Status"));
  grid->addWidget(CheckBoxMQTTStatusSend, 13, 0, 1, 2);
}
