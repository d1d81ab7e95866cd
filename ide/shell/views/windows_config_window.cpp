/*
 * Builds a scrolling form for the Windows VM settings kept in a TWindowsVMConfigManager, taking
 * the MQTT controls from a shared settings group. Each control writes its value into the manager
 * as soon as it changes. A filling flag guards these writes, so loading values into the controls
 * never writes them back. FormCreate loads the project's configuration file when there is a
 * project folder and then fills the controls, and Save writes the manager's current values to that
 * folder. The MQTT fields are enabled only while the MQTT checkbox is checked.
 */
#include "ide/shell/views/windows_config_window.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/icons/icons.h"
#include "ide/widgets/scrolling_area.h"

TFormWindowsCfg::TFormWindowsCfg(TWindowsVMConfigManager& manager, std::function<QString()> projectFolder, QWidget* parent)
    : QWidget(parent), manager_(manager), projectFolder_(std::move(projectFolder)) {
  setWindowTitle(QStringLiteral("Windows Tools"));
  auto* title = new QLabel(QStringLiteral("Windows Configuration"));
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));

  auto* identity = new QGroupBox(QStringLiteral("Device Identity"));
  auto* identityRow = new QHBoxLayout(identity);
  EditDevID = new QLineEdit;
  EditDevID->setToolTip(QStringLiteral("Name generated from the mac address"));
  btGenerateDevID = new QPushButton(ZorvIcon(QStringLiteral("refresh")), QString());
  btGenerateDevID->setToolTip(QStringLiteral("Get Computer Name"));
  identityRow->addWidget(new QLabel(QStringLiteral("Device Name :")));
  identityRow->addWidget(EditDevID, 1);
  identityRow->addWidget(btGenerateDevID);

  auto* mqtt = new MqttSettingsGroup({QStringLiteral("Enable MQTT"), QStringLiteral("Broker: "), QStringLiteral("Port: ")});
  MqttControls::operator=(*mqtt);  // the group's controls are the window's members
  SpinEditMQTTInterval->setRange(0, 86400000);
  SpinEditMQTTInterval->setSingleStep(1000);

  btSaveConfig = new QPushButton(ZorvIcon(QStringLiteral("save")), QStringLiteral(" Save Config"));
  // The settings scroll when the column is low rather than make it taller.
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(NewScrollingArea(content, this));
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(title);
  layout->addWidget(identity);
  layout->addWidget(mqtt);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btSaveConfig);
  layout->addLayout(buttons);
  layout->addStretch();

  connect(btGenerateDevID, &QPushButton::clicked, this, &TFormWindowsCfg::btGenerateDevIDClick);
  connect(btSaveConfig, &QPushButton::clicked, this, &TFormWindowsCfg::btSaveConfigClick);
  // The controls are connected before FormCreate fills them; the filling flag stops that fill from
  // writing back, while the enabling handler still runs.
  connectControls();
  FormCreate();
}

void TFormWindowsCfg::FormCreate() {
  // Without a project folder nothing is loaded, and the controls show the manager's values as they
  // are.
  QString folder = projectFolder_ ? projectFolder_() : QString();
  if (!folder.isEmpty()) {
    QString error;
    // A failed load is logged in red, but the controls are still filled from whatever the manager
    // holds.
    if (!manager_.LoadConfig(folder, &error)) LogOutput(QStringLiteral("Error reading ") + error, LogColors::Red, true);
  }
  fillControls();
}

void TFormWindowsCfg::fillControls() {
  // While filling_ is set, the change handlers ignore the signals the setters raise; e.g. a stored
  // QoS of 5 shows as index 2 but stays 5 in the manager until the user picks another.
  filling_ = true;
  EditDevID->setText(manager_.DevID);
  CheckBoxMQTTEnable->setChecked(manager_.MQTTEnable);
  EditMQTTServer->setText(manager_.MQTTServer);
  EditMQTTPort->setText(QString::number(manager_.MQTTPort));
  CheckBoxRetain->setChecked(manager_.MQTTRetain);
  ComboBoxQoS->setCurrentIndex(std::clamp(manager_.MQTTQoS, 0, 2));
  EditMQTTID->setText(manager_.MQTTClientID);
  EditMQTTUser->setText(manager_.MQTTUser);
  EditMQTTPassword->setText(manager_.MQTTPassword);
  EditMQTTWillTopic->setText(manager_.MQTTWillTopic);
  EditMQTTWillMessage->setText(manager_.MQTTWillMessage);
  ComboBoxWillQoS->setCurrentIndex(std::clamp(manager_.MQTTWillQoS, 0, 2));
  CheckBoxWillRetain->setChecked(manager_.MQTTWillRetain);
  CheckBoxMQTTCleanSessions->setChecked(manager_.MQTTCleanSessions);
  CheckBoxMQTTTimeSend->setChecked(manager_.MQTTTimeSend);
  SpinEditMQTTInterval->setValue(manager_.MQTTTimeInterval);
  CheckBoxMQTTStatusSend->setChecked(manager_.MQTTStatusSend);
  filling_ = false;
  applyEnabling();
}

void TFormWindowsCfg::applyEnabling() {
  bool enabled = CheckBoxMQTTEnable->isChecked();
  for (QWidget* control : MqttFields()) control->setEnabled(enabled);
}

void TFormWindowsCfg::connectControls() {
  // Every change goes into the manager at once.
  auto text = [this](QLineEdit* edit, QString TWindowsVMConfigManager::*field) {
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& value) {
      if (!filling_) manager_.*field = value;
    });
  };
  auto check = [this](QCheckBox* box, bool TWindowsVMConfigManager::*field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool value) {
      if (!filling_) manager_.*field = value;
    });
  };
  auto combo = [this](QComboBox* box, int32_t TWindowsVMConfigManager::*field) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, field](int index) {
      // Index -1, sent when the combo box has no current item, is not stored.
      if (!filling_ && index >= 0) manager_.*field = index;
    });
  };
  text(EditDevID, &TWindowsVMConfigManager::DevID);
  text(EditMQTTServer, &TWindowsVMConfigManager::MQTTServer);
  text(EditMQTTID, &TWindowsVMConfigManager::MQTTClientID);
  text(EditMQTTUser, &TWindowsVMConfigManager::MQTTUser);
  text(EditMQTTPassword, &TWindowsVMConfigManager::MQTTPassword);
  text(EditMQTTWillTopic, &TWindowsVMConfigManager::MQTTWillTopic);
  text(EditMQTTWillMessage, &TWindowsVMConfigManager::MQTTWillMessage);
  check(CheckBoxMQTTEnable, &TWindowsVMConfigManager::MQTTEnable);
  check(CheckBoxRetain, &TWindowsVMConfigManager::MQTTRetain);
  check(CheckBoxWillRetain, &TWindowsVMConfigManager::MQTTWillRetain);
  check(CheckBoxMQTTCleanSessions, &TWindowsVMConfigManager::MQTTCleanSessions);
  check(CheckBoxMQTTTimeSend, &TWindowsVMConfigManager::MQTTTimeSend);
  check(CheckBoxMQTTStatusSend, &TWindowsVMConfigManager::MQTTStatusSend);
  combo(ComboBoxQoS, &TWindowsVMConfigManager::MQTTQoS);
  combo(ComboBoxWillQoS, &TWindowsVMConfigManager::MQTTWillQoS);
  // The port is parsed from trimmed text, and empty or non-numeric text stores 1883; e.g. " 8883 "
  // stores 8883 and "abc" stores 1883.
  connect(EditMQTTPort, &QLineEdit::textChanged, this, [this](const QString& value) {
    if (filling_) return;
    bool number = false;
    int port = value.trimmed().toInt(&number);
    manager_.MQTTPort = number ? port : 1883;
  });
  connect(SpinEditMQTTInterval, &QSpinBox::valueChanged, this, [this](int value) {
    if (!filling_) manager_.MQTTTimeInterval = value;
  });
  // This handler does not check filling_, so filling the checkbox also updates which fields are
  // enabled.
  connect(CheckBoxMQTTEnable, &QCheckBox::toggled, this, &TFormWindowsCfg::applyEnabling);
}

// Setting the text raises textChanged, which stores the name in the manager's DevID.
void TFormWindowsCfg::btGenerateDevIDClick() { EditDevID->setText(GetComputerNameText()); }

void TFormWindowsCfg::btSaveConfigClick() {
  QString folder = projectFolder_ ? projectFolder_() : QString();
  // Saving needs an open project; without one a warning is shown and nothing is written.
  if (folder.isEmpty()) {
    GetPrompter().message(MessageKind::Warning, QStringLiteral("Windows Tools"),
                          QStringLiteral("There is no project loaded. Open or create a project before saving."));
    return;
  }
  // The user asked for it: this also replaces a file that could not be read.
  if (manager_.SaveConfig(folder, true)) {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Windows Tools"),
                          QStringLiteral("Windows VM configuration saved."));
  }
}
