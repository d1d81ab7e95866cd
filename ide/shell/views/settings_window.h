// The settings window: the tool paths and the update switch (kept by the
// project model in ide_config.xml), the dock layout, and the AI agent
// settings. API keys are shown masked.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

#include <array>

#include "ide/shell/core/settings/agents_settings.h"
#include "ide/shell/core/tool_ports.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TProjectManager;

class TFormSettings : public QWidget, public SettingsWindowPort {
  Q_OBJECT

 public:
  // configFolder: where zorv-agents.json lives (the IDE's configuration folder when empty).
  TFormSettings(TProjectManager& project, const QString& configFolder = QString(), QWidget* parent = nullptr);

  // Fills the IDE part from the project model.
  void RefreshView() override;

  // What the layout buttons do (restore or save the main window's dock layout).
  std::function<void()> LoadLayout;
  std::function<void()> SaveLayout;

  void btSaveConfigClick();
  void btLoadLayoutClick();
  void btSaveLayoutClick();
  void btZORVCompilerClick();
  void btZORVVMClick();
  void btESP32Click();
  void btPythonClick();
  void btI2CAgentClick();
  void cbAIProviderSelectChange();

  const TZorvAgentsSettings& agents() const { return agents_; }

  QLineEdit* edProjectDirectory = nullptr;
  QLineEdit* edCompilerPath = nullptr;
  QLineEdit* edZorvVMPath = nullptr;
  QLineEdit* edESP32Directory = nullptr;
  QLineEdit* edPythonPath = nullptr;
  QLineEdit* edI2CAgentPath = nullptr;
  QCheckBox* cbCheckForUpdates = nullptr;
  QLineEdit* edUpdateServer = nullptr;
  QComboBox* cbAIDefaultProvider = nullptr;
  QComboBox* cbAIProviderSelect = nullptr;
  QLineEdit* edAIProviderModel = nullptr;
  QLineEdit* edAIProviderKey = nullptr;
  QLineEdit* edAIMaxOutputTokens = nullptr;
  QComboBox* cbAII2CProvider = nullptr;
  QLineEdit* edAII2CModel = nullptr;
  QLineEdit* edAIAgentsConfigPath = nullptr;

 private:
  void showProvider(int index);
  void storeShownProvider();
  void loadAgents();
  // The agent settings into their boxes (the configured provider's too).
  void showAgents();
  // The project model's settings this window shows.
  QStringList shownSettings() const;
  QString startFolder(const QString& path) const;

  TProjectManager& project_;
  TZorvAgentsSettings agents_;
  int shownProvider_ = 0;
};
