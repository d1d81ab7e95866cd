// The IDE's settings files changed on disk after this IDE read them (a
// second IDE's settings window, an editor), then saved by this IDE's
// "Apply config": ide_config.xml and zorv-agents.json keep every setting the
// other writer changed that was not changed here; a settings file that no
// longer reads is written over only on the user's Yes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/settings/agents_settings.h"
#include "ide/shell/views/settings_window.h"
#include "ide/support/file_bytes.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_text.h"

namespace {

// Members are built in declaration order: ideFolder needs config, ide needs ideFolder and window
// needs ide, so each must stay below what it uses; ide and window read the settings before any
// test's second writer changes them.
class SettingsChangedOnDisk : public ::testing::Test {
 protected:
  // This IDE, started before the other writer.
  QTemporaryDir config;
  QString ideFolder = config.filePath(QStringLiteral("ide"));
  TProjectManager ide{config.path(), ideFolder};
  TFormSettings window{ide, config.path()};
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
  // LogRecorder collects the log lines that the kept-file message is checked against.
  LogRecorder console;
};

TEST_F(SettingsChangedOnDisk, IdeConfigKeepsWhatASecondIdeChanged) {
  {
    // A second TProjectManager on the same folders saves its changes and is gone at the end of the
    // block, acting as the other IDE.
    TProjectManager second(config.path(), ideFolder);
    second.PathPython = QStringLiteral("/opt/second/python3");
    second.EditorFontSize = 14;
    second.UpdateServer = QStringLiteral("https://second.example.org");
    second.SaveConfig();
  }
  // This IDE changes only the update check and the update server; Apply merges with the file on
  // disk, keeping the other writer's Python path and font size.
  window.cbCheckForUpdates->setChecked(false);
  window.edUpdateServer->setText(QStringLiteral("https://first.example.org"));
  window.btSaveConfigClick();
  // The file still reads, so saving asks nothing.
  EXPECT_TRUE(prompter.prompts().empty());

  TProjectManager reread(config.path(), ideFolder);
  EXPECT_FALSE(reread.CheckForUpdates);
  EXPECT_EQ(reread.UpdateServer, QStringLiteral("https://first.example.org"));  // changed here too: this one's
  EXPECT_EQ(reread.PathPython, QStringLiteral("/opt/second/python3"));
  EXPECT_EQ(reread.EditorFontSize, 14);
  // This IDE holds and shows them now.
  EXPECT_EQ(ide.PathPython, QStringLiteral("/opt/second/python3"));
  EXPECT_EQ(ide.EditorFontSize, 14);
  EXPECT_EQ(window.edPythonPath->text(), QStringLiteral("/opt/second/python3"));
}

TEST_F(SettingsChangedOnDisk, AnIdeConfigThatNoLongerReadsIsWrittenOverOnYesOnly) {
  const QString path = ide.ConfigFilePath();
  // Truncated XML that can no longer be read.
  const QByteArray broken = "<CONFIG><Settings><Paths>";
  // Each round writes the broken file again and flips the update check so there is a change to
  // save, with a distinct model name per round.
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "answered Yes" : "answered No");
    prompter.clear();
    console.clear();
    ASSERT_TRUE(WriteBytes(path, broken));
    window.cbCheckForUpdates->setChecked(!window.cbCheckForUpdates->isChecked());
    window.edAII2CModel->setText(yes ? QStringLiteral("model-yes") : QStringLiteral("model-no"));
    yes ? prompter.answerYes() : prompter.answerNo();
    window.btSaveConfigClick();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Confirm);
    EXPECT_EQ(Text(prompter.prompts()[0].caption), "Settings");
    EXPECT_EQ(Text(prompter.prompts()[0].text),
              "Settings file \"ide_config.xml\" has changed on disk. Do you want to overwrite it?");
    // KeptChangedFileLine builds the log line expected when the changed file is kept.
    const QString kept = KeptChangedFileLine(path, QStringLiteral("the IDE settings changed here are not saved; Apply "
                                                                  "config in the Settings window writes them over it"));
    if (yes) {
      TProjectManager reread(config.path(), ideFolder);
      // On Yes the file is written over, reads without error and holds this IDE's update setting;
      // on No its bytes are left as they were and the log line appears.
      EXPECT_TRUE(reread.ConfigError().isEmpty()) << Text(reread.ConfigError());
      EXPECT_EQ(reread.CheckForUpdates, ide.CheckForUpdates);
      EXPECT_FALSE(console.contains(kept));
    } else {
      EXPECT_EQ(ReadBytes(path), broken);
      EXPECT_TRUE(console.contains(kept)) << Text(console.texts().join('\n'));
    }
    // The agent settings are saved either way.
    TZorvAgentsSettings agents(config.path());
    ASSERT_TRUE(agents.LoadAgentsSettings());
    EXPECT_EQ(agents.I2CModel, yes ? QStringLiteral("model-yes") : QStringLiteral("model-no"));
  }
}

TEST_F(SettingsChangedOnDisk, AgentSettingsKeepWhatASecondIdeChanged) {
  {
    TZorvAgentsSettings second(config.path());
    ASSERT_TRUE(second.LoadAgentsSettings());
    // The other writer changes the second provider's key, the I2C model and the default provider;
    // this IDE then changes the first provider's key and the default provider too.
    second.Providers[1].ApiKey = QStringLiteral("key-second");
    second.I2CModel = QStringLiteral("second-model");
    second.DefaultProvider = QStringLiteral("gemini");
    ASSERT_TRUE(second.SaveAgentsSettings());
  }
  window.edAIProviderKey->setText(QStringLiteral("key-first"));  // openai's
  window.cbAIDefaultProvider->setCurrentText(QStringLiteral("openai"));
  window.btSaveConfigClick();
  EXPECT_TRUE(prompter.prompts().empty());

  TZorvAgentsSettings saved(config.path());
  ASSERT_TRUE(saved.LoadAgentsSettings());
  // Each key keeps its own writer's value; the default provider, changed by both, takes this
  // IDE's.
  EXPECT_EQ(saved.Providers[0].ApiKey, QStringLiteral("key-first"));
  EXPECT_EQ(saved.Providers[1].ApiKey, QStringLiteral("key-second"));
  EXPECT_EQ(saved.I2CModel, QStringLiteral("second-model"));
  EXPECT_EQ(saved.DefaultProvider, QStringLiteral("openai"));  // changed here too: this one's
  // The saved agents file has no read or write bits for group or others.
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  EXPECT_EQ(QFileInfo(saved.ConfigPath).permissions() & others, 0);
  // The window shows them.
  EXPECT_EQ(window.edAII2CModel->text(), QStringLiteral("second-model"));
  // Selecting the second provider shows the key the other writer saved.
  window.cbAIProviderSelect->setCurrentIndex(1);
  EXPECT_EQ(window.edAIProviderKey->text(), QStringLiteral("key-second"));
}

}  // namespace
