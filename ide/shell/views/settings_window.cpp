/*
 * Builds a settings panel with two groups: tool paths and update options kept on the shared
 * TProjectManager, and AI provider settings held in agents_, read from and written to their own
 * file. RefreshView copies the project fields into the edits and loadAgents reads the agent file;
 * the provider combo decides which provider's model, key and token limit the three edits show,
 * with shownProvider_ remembering whose values are on screen. Apply copies everything back, saves
 * the project configuration and then the agent file, each reporting its own failure. The browse
 * buttons write a chosen path into the project manager at once, before Apply.
 */
#include "ide/shell/views/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/icons/icons.h"

namespace {

QLineEdit* readOnlyEdit() {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  return edit;
}

// The browse button is handed back through button so the constructor can connect it; the edit
// takes all spare width.
QWidget* withBrowseButton(QLineEdit* edit, QPushButton** button) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  *button = new QPushButton(QStringLiteral("..."));
  (*button)->setFixedWidth(32);
  layout->addWidget(edit, 1);
  layout->addWidget(*button);
  return row;
}

// Editable combos accept names not in the list, and setCurrentText on them puts any stored name
// into the edit text.
QComboBox* providerCombo(const QStringList& items, bool editable) {
  auto* combo = new QComboBox;
  combo->addItems(items);
  combo->setEditable(editable);
  return combo;
}

}  // namespace

TFormSettings::TFormSettings(TProjectManager& project, const QString& configFolder, QWidget* parent)
    : QWidget(parent), project_(project), agents_(configFolder) {
  setWindowTitle(QStringLiteral("Settings"));
  setMinimumWidth(620);

  auto* ide = new QGroupBox(QStringLiteral(" IDE Settings"));
  auto* ideForm = new QFormLayout(ide);
  edProjectDirectory = readOnlyEdit();
  edCompilerPath = new QLineEdit;
  edZorvVMPath = new QLineEdit;
  edESP32Directory = new QLineEdit;
  edPythonPath = new QLineEdit;
  edPythonPath->setPlaceholderText(QStringLiteral("(bundled, else python3)"));
  edI2CAgentPath = new QLineEdit;
  edI2CAgentPath->setPlaceholderText(QStringLiteral("(installed with the IDE)"));
  QPushButton* compilerButton = nullptr;
  QPushButton* vmButton = nullptr;
  QPushButton* espButton = nullptr;
  QPushButton* pythonButton = nullptr;
  QPushButton* i2cAgentButton = nullptr;
  ideForm->addRow(QStringLiteral("Project Path :"), edProjectDirectory);
  ideForm->addRow(QStringLiteral("ZORV Compiler :"), withBrowseButton(edCompilerPath, &compilerButton));
  ideForm->addRow(QStringLiteral("Windows VM :"), withBrowseButton(edZorvVMPath, &vmButton));
  ideForm->addRow(QStringLiteral("ESP32 VM :"), withBrowseButton(edESP32Directory, &espButton));
  ideForm->addRow(QStringLiteral("Python :"), withBrowseButton(edPythonPath, &pythonButton));
  ideForm->addRow(QStringLiteral("I2C agent :"), withBrowseButton(edI2CAgentPath, &i2cAgentButton));
  cbCheckForUpdates = new QCheckBox(QStringLiteral("Check for updates on startup"));
  ideForm->addRow(cbCheckForUpdates);
  // Empty: no update check leaves the machine.
  edUpdateServer = new QLineEdit;
  edUpdateServer->setPlaceholderText(QStringLiteral("(none: updates are not checked)"));
  ideForm->addRow(QStringLiteral("Update server :"), edUpdateServer);
  auto* layoutButtons = new QHBoxLayout;
  auto* loadLayout = new QPushButton(QStringLiteral("Load Layout"));
  auto* saveLayout = new QPushButton(QStringLiteral("Save Layout"));
  layoutButtons->addWidget(loadLayout);
  layoutButtons->addWidget(saveLayout);
  layoutButtons->addStretch();
  ideForm->addRow(layoutButtons);

  auto* ai = new QGroupBox(QStringLiteral("AI Agents"));
  auto* aiForm = new QFormLayout(ai);
  // The configured-provider combo is fixed and not editable because its row is used directly as
  // the index into agents_.Providers.
  cbAIDefaultProvider = providerCombo({QStringLiteral("fake"), QStringLiteral("openai"), QStringLiteral("gemini")}, true);
  cbAIProviderSelect = providerCombo({QStringLiteral("openai"), QStringLiteral("gemini")}, false);
  edAIProviderModel = new QLineEdit;
  edAIProviderKey = new QLineEdit;
  edAIProviderKey->setEchoMode(QLineEdit::Password);
  edAIMaxOutputTokens = new QLineEdit;
  cbAII2CProvider = providerCombo(
      {QStringLiteral("inherit"), QStringLiteral("fake"), QStringLiteral("openai"), QStringLiteral("gemini")}, true);
  edAII2CModel = new QLineEdit;
  edAIAgentsConfigPath = readOnlyEdit();
  aiForm->addRow(QStringLiteral("Default provider :"), cbAIDefaultProvider);
  aiForm->addRow(QStringLiteral("Configure provider :"), cbAIProviderSelect);
  aiForm->addRow(QStringLiteral("Model :"), edAIProviderModel);
  aiForm->addRow(QStringLiteral("API key :"), edAIProviderKey);
  aiForm->addRow(QStringLiteral("Max output tokens :"), edAIMaxOutputTokens);
  aiForm->addRow(QStringLiteral("I2C agent provider :"), cbAII2CProvider);
  aiForm->addRow(QStringLiteral("I2C model override :"), edAII2CModel);
  aiForm->addRow(QStringLiteral("Config file :"), edAIAgentsConfigPath);

  auto* apply = new QPushButton(ZorvIcon(QStringLiteral("save")), QStringLiteral("Apply config"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ide);
  layout->addWidget(ai);
  layout->addLayout(buttons);

  connect(apply, &QPushButton::clicked, this, &TFormSettings::btSaveConfigClick);
  connect(loadLayout, &QPushButton::clicked, this, &TFormSettings::btLoadLayoutClick);
  connect(saveLayout, &QPushButton::clicked, this, &TFormSettings::btSaveLayoutClick);
  connect(compilerButton, &QPushButton::clicked, this, &TFormSettings::btZORVCompilerClick);
  connect(vmButton, &QPushButton::clicked, this, &TFormSettings::btZORVVMClick);
  connect(espButton, &QPushButton::clicked, this, &TFormSettings::btESP32Click);
  connect(pythonButton, &QPushButton::clicked, this, &TFormSettings::btPythonClick);
  connect(i2cAgentButton, &QPushButton::clicked, this, &TFormSettings::btI2CAgentClick);
  connect(cbAIProviderSelect, &QComboBox::currentIndexChanged, this, &TFormSettings::cbAIProviderSelectChange);

  // The view is filled from the project manager first, then the agent file is read.
  RefreshView();
  loadAgents();
}

void TFormSettings::RefreshView() {
  // Compiler, VM and ESP32 paths are shown only while they name an existing file or directory;
  // otherwise the edit is empty, and Apply then stores that empty text in place of the vanished
  // path. Python and I2C agent paths are shown as stored, unchecked.
  edProjectDirectory->setText(!project_.ProjectDir.isEmpty() && QFileInfo(project_.ProjectDir).isDir()
                                  ? project_.ProjectDir
                                  : QStringLiteral("(No project loaded)"));
  edCompilerPath->setText(QFileInfo(project_.PathCompiler).isFile() ? project_.PathCompiler : QString());
  edZorvVMPath->setText(QFileInfo(project_.PathVM).isFile() ? project_.PathVM : QString());
  edESP32Directory->setText(QFileInfo(project_.PathESP32VM).isDir() ? project_.PathESP32VM : QString());
  edPythonPath->setText(project_.PathPython);
  edI2CAgentPath->setText(project_.PathI2CAgent);
  cbCheckForUpdates->setChecked(project_.CheckForUpdates);
  edUpdateServer->setText(project_.UpdateServer);
}

void TFormSettings::loadAgents() {
  QString error;
  // A failed read is logged in red and the panel goes on with whatever agents_ holds.
  if (!agents_.LoadAgentsSettings(&error)) LogOutput(QStringLiteral("AI agent settings not read: ") + error, LogColors::Red, true);
  // Resetting to the first provider with signals blocked keeps cbAIProviderSelectChange from
  // storing the stale edit contents into the freshly loaded provider.
  cbAIProviderSelect->blockSignals(true);
  cbAIProviderSelect->setCurrentIndex(0);
  cbAIProviderSelect->blockSignals(false);
  showAgents();
}

void TFormSettings::showAgents() {
  cbAIDefaultProvider->setCurrentText(agents_.DefaultProvider);
  cbAII2CProvider->setCurrentText(agents_.I2CProvider);
  edAII2CModel->setText(agents_.I2CModel);
  edAIAgentsConfigPath->setText(agents_.ConfigPath);
  // A combo with no current row (-1) is treated as row 0.
  showProvider(std::max(0, cbAIProviderSelect->currentIndex()));
}

void TFormSettings::showProvider(int index) {
  // Remembers whose values are on screen, because when the combo's change signal fires its current
  // index already names the new provider.
  shownProvider_ = index;
  const TZorvProviderSettings& provider = agents_.Providers[static_cast<size_t>(index)];
  edAIProviderModel->setText(provider.Model);
  edAIProviderKey->setText(provider.ApiKey);
  edAIMaxOutputTokens->setText(QString::number(provider.MaxOutputTokens));
}

void TFormSettings::storeShownProvider() {
  TZorvProviderSettings& provider = agents_.Providers[static_cast<size_t>(shownProvider_)];
  provider.Model = edAIProviderModel->text().trimmed();
  provider.ApiKey = edAIProviderKey->text().trimmed();
  bool number = false;
  // The limit changes only for a whole number of at least 1: "0", "-5" or "abc" keep the previous
  // value, and the showAgents at the end of Apply puts that value back into the edit.
  int tokens = edAIMaxOutputTokens->text().trimmed().toInt(&number);
  if (number && tokens >= 1) provider.MaxOutputTokens = tokens;
}

void TFormSettings::cbAIProviderSelectChange() {
  // Order matters: the edits still hold the previous provider's values, which are stored under
  // shownProvider_ before the new provider is shown.
  storeShownProvider();
  showProvider(std::max(0, cbAIProviderSelect->currentIndex()));
}

void TFormSettings::btSaveConfigClick() {
  project_.PathCompiler = edCompilerPath->text().trimmed();
  project_.PathVM = edZorvVMPath->text().trimmed();
  project_.PathESP32VM = edESP32Directory->text().trimmed();
  project_.PathPython = edPythonPath->text().trimmed();
  project_.PathI2CAgent = edI2CAgentPath->text().trimmed();
  project_.CheckForUpdates = cbCheckForUpdates->isChecked();
  project_.UpdateServer = edUpdateServer->text().trimmed();
  // Snapshot of the values just applied, compared after the save to decide whether the edits need
  // refreshing.
  const QStringList applied = shownSettings();
  RunGuarded([this] { project_.SaveConfig(); }, ErrorBoxReport(QStringLiteral("Settings")));
  // The save took what another IDE changed in the file meanwhile.
  if (shownSettings() != applied) RefreshView();
  // The agent settings are a file of their own: saved also when the paths could not be.
  storeShownProvider();
  // The two provider names and the I2C model are stored as typed, without the trimming applied to
  // the per-provider fields.
  agents_.DefaultProvider = cbAIDefaultProvider->currentText();
  agents_.I2CProvider = cbAII2CProvider->currentText();
  agents_.I2CModel = edAII2CModel->text();
  QString error;
  if (!agents_.SaveAgentsSettings(&error)) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Settings"),
                          QStringLiteral("The AI agent settings could not be saved: ") + error);
  }
  // Redisplays what agents_ now holds, whether or not the file was written.
  showAgents();
}

// The same field order on every call lets two snapshots compare element by element; the checkbox
// becomes "True" or "False" to fit in the list.
QStringList TFormSettings::shownSettings() const {
  return {project_.PathCompiler, project_.PathVM,         project_.PathESP32VM,
          project_.PathPython,   project_.PathI2CAgent,   project_.UpdateServer,
          project_.CheckForUpdates ? QStringLiteral("True") : QStringLiteral("False")};
}

void TFormSettings::btLoadLayoutClick() {
  // Both layout buttons do nothing until the owner sets the matching callback.
  if (LoadLayout) LoadLayout();
}

void TFormSettings::btSaveLayoutClick() {
  if (SaveLayout) SaveLayout();
}

// Start folder for a chooser: an existing directory is used as is, an existing file gives its
// folder, and an empty or missing path falls back to the process's current directory; e.g. an
// existing file "/opt/zorv/zc" gives "/opt/zorv".
QString TFormSettings::startFolder(const QString& path) const {
  QFileInfo info(path);
  if (!path.isEmpty() && info.exists()) return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  return QDir::currentPath();
}

// A chosen file goes into the project manager and the edit at once but reaches the configuration
// file only through Apply; cancelling leaves both unchanged.
void TFormSettings::btZORVCompilerClick() {
  QString chosen = GetPrompter().openFile(QStringLiteral("ZORV Compiler"), startFolder(edCompilerPath->text()),
                                          QStringLiteral("Executable Files (*)"));
  if (chosen.isEmpty()) return;
  project_.PathCompiler = chosen;
  edCompilerPath->setText(chosen);
}

void TFormSettings::btZORVVMClick() {
  QString chosen = GetPrompter().openFile(QStringLiteral("Windows VM"), startFolder(edZorvVMPath->text()),
                                          QStringLiteral("Executable Files (*)"));
  if (chosen.isEmpty()) return;
  project_.PathVM = chosen;
  edZorvVMPath->setText(chosen);
}

// The ESP32 VM is chosen as a folder, not a file, matching the isDir check in RefreshView.
void TFormSettings::btESP32Click() {
  QString chosen = GetPrompter().chooseFolder(QStringLiteral("ESP32 VM"), startFolder(edESP32Directory->text()));
  if (chosen.isEmpty()) return;
  project_.PathESP32VM = chosen;
  edESP32Directory->setText(chosen);
}

void TFormSettings::btPythonClick() {
  QString chosen = GetPrompter().openFile(QStringLiteral("Python"), startFolder(edPythonPath->text()),
                                          QStringLiteral("Executable Files (*)"));
  if (chosen.isEmpty()) return;
  project_.PathPython = chosen;
  edPythonPath->setText(chosen);
}

// Only Python scripts are offered for the I2C agent; the chosen path is stored like the others.
void TFormSettings::btI2CAgentClick() {
  QString chosen = GetPrompter().openFile(QStringLiteral("I2C agent"), startFolder(edI2CAgentPath->text()),
                                          QStringLiteral("Python scripts (*.py)"));
  if (chosen.isEmpty()) return;
  project_.PathI2CAgent = chosen;
  edI2CAgentPath->setText(chosen);
}
