// The settings window and the Windows configuration window offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "ide/shell/core/settings/agents_settings.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/views/settings_window.h"
#include "ide/shell/views/windows_config_window.h"
#include "ide/support/grid_captions.h"

namespace {

TEST(SettingsWindow, ProviderEditsSurviveSwitchingAndApplySavesBoth) {
  QTemporaryDir config;
  TProjectManager project(config.path(), config.filePath(QStringLiteral("ide")));
  TFormSettings window(project, config.path());
  // With no project loaded the project folder field shows a placeholder.
  EXPECT_EQ(window.edProjectDirectory->text(), QStringLiteral("(No project loaded)"));
  EXPECT_EQ(window.edAIProviderKey->echoMode(), QLineEdit::Password);
  EXPECT_EQ(window.edAIAgentsConfigPath->text(), config.filePath(QStringLiteral("Agents/zorv-agents.json")));

  // Edits belong to the selected provider: switching away stores them and switching back shows
  // them again, the model trimmed of spaces.
  window.edAIProviderModel->setText(QStringLiteral(" gpt-x "));
  window.edAIProviderKey->setText(QStringLiteral("key-one"));
  window.edAIMaxOutputTokens->setText(QStringLiteral("not a number"));
  window.cbAIProviderSelect->setCurrentIndex(1);
  // The second provider shows its own model, not the first one's.
  EXPECT_EQ(window.edAIProviderModel->text(), QStringLiteral("gemini-2.5-flash"));
  window.edAIProviderKey->setText(QStringLiteral("key-two"));
  window.edAIMaxOutputTokens->setText(QStringLiteral("2048"));
  window.cbAIProviderSelect->setCurrentIndex(0);
  EXPECT_EQ(window.edAIProviderModel->text(), QStringLiteral("gpt-x"));
  EXPECT_EQ(window.edAIProviderKey->text(), QStringLiteral("key-one"));
  // "not a number" was rejected, so the first provider keeps 4096 while the second stores 2048.
  EXPECT_EQ(window.edAIMaxOutputTokens->text(), QStringLiteral("4096"));  // the bad count was not stored

  // Values with spaces or capitals are saved trimmed, and the default provider in lower case.
  window.cbAIDefaultProvider->setCurrentText(QStringLiteral(" OpenAI "));
  window.cbCheckForUpdates->setChecked(false);
  window.edUpdateServer->setText(QStringLiteral(" https://updates.example.org "));
  window.edI2CAgentPath->setText(QStringLiteral(" /opt/agents/i2c_agent.py "));
  window.btSaveConfigClick();
  TZorvAgentsSettings saved(config.path());
  ASSERT_TRUE(saved.LoadAgentsSettings());
  EXPECT_EQ(saved.DefaultProvider, QStringLiteral("openai"));
  EXPECT_EQ(saved.Providers[0].ApiKey, QStringLiteral("key-one"));
  EXPECT_EQ(saved.Providers[1].ApiKey, QStringLiteral("key-two"));
  EXPECT_EQ(saved.Providers[1].MaxOutputTokens, 2048);
  TProjectManager reread(config.path(), config.filePath(QStringLiteral("ide")));
  EXPECT_FALSE(reread.CheckForUpdates);
  EXPECT_EQ(reread.UpdateServer, QStringLiteral("https://updates.example.org"));
  EXPECT_EQ(reread.PathI2CAgent, QStringLiteral("/opt/agents/i2c_agent.py"));
}

TEST(SettingsWindow, ApplyReportsPathsThatCannotBeSavedAndStillSavesTheAgents) {
  QTemporaryDir config;
  TProjectManager project(config.path(), config.filePath(QStringLiteral("ide")));
  TFormSettings window(project, config.path());
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  // ide_config.xml is a folder now: asked whether to write over what is
  // there (Yes), the paths cannot be written.
  ASSERT_TRUE(QFile::remove(project.ConfigFilePath()));
  ASSERT_TRUE(QDir().mkpath(project.ConfigFilePath()));
  window.cbAIDefaultProvider->setCurrentText(QStringLiteral("OpenAI"));
  prompter.answerYes();
  window.btSaveConfigClick();
  // Two prompts: the overwrite question answered Yes, then an error box naming the path that could
  // not be written.
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Confirm);
  EXPECT_EQ(prompter.prompts()[1].messageKind, MessageKind::Error);
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("Settings"));
  EXPECT_TRUE(prompter.prompts()[1].text.startsWith(QStringLiteral("Could not write ") + project.ConfigFilePath()))
      << prompter.prompts()[1].text.toStdString();
  TZorvAgentsSettings saved(config.path());
  ASSERT_TRUE(saved.LoadAgentsSettings());
  EXPECT_EQ(saved.DefaultProvider, QStringLiteral("openai"));
}

TEST(SettingsWindow, BrowseStoresTheChosenPathAtOnce) {
  QTemporaryDir config;
  TProjectManager project(config.path(), config.filePath(QStringLiteral("ide")));
  TFormSettings window(project, config.path());
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  // The chosen compiler path is stored in the project at once, with no Apply needed.
  prompter.answerText(QStringLiteral("/opt/zorv/ZorvCompiler"));
  window.btZORVCompilerClick();
  EXPECT_EQ(project.PathCompiler, QStringLiteral("/opt/zorv/ZorvCompiler"));
  EXPECT_EQ(window.edCompilerPath->text(), QStringLiteral("/opt/zorv/ZorvCompiler"));
  // No answer is queued, so this browse is cancelled; it still counts as a second prompt.
  window.btZORVVMClick();  // cancelled: nothing changes
  EXPECT_EQ(prompter.prompts().size(), 2u);
  prompter.answerText(QStringLiteral("/opt/agents/i2c_agent.py"));
  window.btI2CAgentClick();
  EXPECT_EQ(project.PathI2CAgent, QStringLiteral("/opt/agents/i2c_agent.py"));
  EXPECT_EQ(window.edI2CAgentPath->text(), QStringLiteral("/opt/agents/i2c_agent.py"));
  // The cancelled browse left PathVM with the value it had, which is not empty.
  EXPECT_NE(project.PathVM, QString());
}

TEST(WindowsConfigWindow, MqttGroupHasTheWindowsCaptions) {
  QTemporaryDir folder;
  TWindowsVMConfigManager manager(folder.filePath(QStringLiteral("ide")));
  // The project folder callback returns an empty string here.
  TFormWindowsCfg window(manager, [] { return QString(); });
  EXPECT_EQ(window.CheckBoxMQTTEnable->text(), QStringLiteral("Enable MQTT"));
  // GridCaptions reads, in order, the captions of the grid that holds the MQTT server field.
  EXPECT_EQ(GridCaptions(*window.EditMQTTServer->parentWidget()),
            QStringList({QStringLiteral("Broker: "), QStringLiteral("Port: "), QStringLiteral("QoS: "),
                         QStringLiteral("Client ID: "), QStringLiteral("User: "), QStringLiteral("Password: "),
                         QStringLiteral("Will Topic: "), QStringLiteral("Will Message: "), QStringLiteral("Will QoS: "),
                         QStringLiteral("Interval ms: ")}));
  EXPECT_EQ(window.ComboBoxWillQoS->count(), 3);
  EXPECT_EQ(window.SpinEditMQTTInterval->maximum(), 86400000);
}

TEST(WindowsConfigWindow, EditsGoStraightIntoTheConfiguration) {
  QTemporaryDir folder;
  TWindowsVMConfigManager manager(folder.filePath(QStringLiteral("ide")));
  QString project = folder.filePath(QStringLiteral("project"));
  // The callback returns the project folder, under which saving writes Config/windows.cfg.
  TFormWindowsCfg window(manager, [&project] { return project; });
  EXPECT_EQ(window.EditMQTTPassword->echoMode(), QLineEdit::Password);
  // The password field is masked and starts with the manager's password.
  EXPECT_EQ(window.EditMQTTPassword->text(), manager.MQTTPassword);

  // MQTT off: every MQTT field greyed, values kept.
  EXPECT_FALSE(window.CheckBoxMQTTEnable->isChecked());
  EXPECT_FALSE(window.EditMQTTServer->isEnabled());
  EXPECT_FALSE(window.SpinEditMQTTInterval->isEnabled());
  // Each edit writes into the manager at once; turning MQTT off greys the fields but keeps their
  // values.
  window.CheckBoxMQTTEnable->setChecked(true);
  EXPECT_TRUE(manager.MQTTEnable);
  EXPECT_TRUE(window.EditMQTTServer->isEnabled());
  window.CheckBoxMQTTEnable->setChecked(false);
  EXPECT_EQ(window.EditMQTTServer->text(), QStringLiteral("localhost"));

  window.EditMQTTPort->setText(QStringLiteral("8883"));
  EXPECT_EQ(manager.MQTTPort, 8883);
  // A non-numeric port makes the manager fall back to 1883 rather than keep 8883.
  window.EditMQTTPort->setText(QStringLiteral("port"));
  EXPECT_EQ(manager.MQTTPort, 1883);
  window.ComboBoxQoS->setCurrentIndex(2);
  EXPECT_EQ(manager.MQTTQoS, 2);
  window.SpinEditMQTTInterval->setValue(1500);
  EXPECT_EQ(manager.MQTTTimeInterval, 1500);
  window.EditDevID->setText(QStringLiteral("bench-2"));
  EXPECT_EQ(manager.DevID, QStringLiteral("bench-2"));
  // Generating the device id sets it to the computer name.
  window.btGenerateDevIDClick();
  EXPECT_EQ(manager.DevID, GetComputerNameText());

  // The prompter is installed only here, so only the save message is counted.
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  window.btSaveConfigClick();
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Windows VM configuration saved."));
  EXPECT_TRUE(QFile::exists(project + QStringLiteral("/Config/windows.cfg")));
}

}  // namespace
