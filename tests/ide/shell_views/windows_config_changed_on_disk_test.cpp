// windows.cfg changed on disk after the IDE read it (a pull, an editor in a
// terminal), then saved by a Windows run (SaveConfig, then DeployBootConfig,
// as the Run command does) or by the Windows Tools window's Save Config: the
// change is kept, or the user is asked before it is written over. A project
// folder swapped for a link to another project after the read gets nothing
// written into the other one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/file_version.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/windows_config_window.h"
#include "ide/support/file_bytes.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_text.h"

namespace {

using Kind = ScriptedPrompter::Kind;

const QByteArray kFromTerminal = R"({"dev_id": "desk-terminal", "mqtt": {"password": "terminal-pw"}})";

class WindowsConfigChangedOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(project + "/Config"));
    manager.DevID = QStringLiteral("desk-ide");
    ASSERT_TRUE(manager.SaveConfig(project));  // the file as the IDE wrote it
    ASSERT_TRUE(manager.LoadConfig(project));  // the project opened
    saved = ReadBytes(configFile());
    console.clear();
  }

  QString configFile() const { return project + "/Config/windows.cfg"; }
  QString bootFile() const { return project + "/Build/Flash/boot.cfg"; }
  // What the Run command does for a Windows run.
  void Run() {
    manager.SaveConfig(project);
    manager.DeployBootConfig(project);
  }
  void ChangeOutside() { ASSERT_TRUE(WriteBytes(configFile(), kFromTerminal)); }
  QString Question() const {
    return QStringLiteral("Windows VM configuration \"windows.cfg\" has changed on disk. Do you want to overwrite it?");
  }
  QString KeptLine() const {
    return KeptChangedFileLine(configFile(), QStringLiteral("the Windows VM configuration in the IDE is not saved; "
                                                            "Save Config in the Windows Tools window writes it over it"));
  }

  QTemporaryDir root;
  QString project = root.filePath(QStringLiteral("project"));
  TWindowsVMConfigManager manager{root.filePath(QStringLiteral("ide"))};
  QByteArray saved;
  LogRecorder console;
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
};

// Nothing changed in the IDE: the run takes the file as it is now and
// deploys it.
TEST_F(WindowsConfigChangedOnDisk, ARunTakesAChangeMadeOnDiskAlone) {
  ChangeOutside();
  Run();
  EXPECT_TRUE(prompter.prompts().empty());
  EXPECT_EQ(ReadBytes(configFile()), kFromTerminal);
  EXPECT_EQ(ReadBytes(bootFile()), kFromTerminal);
  EXPECT_EQ(manager.DevID, QStringLiteral("desk-terminal"));
  EXPECT_EQ(manager.MQTTPassword, QStringLiteral("terminal-pw"));
  // The next run writes the file again as it now stands, without asking.
  manager.DevID = QStringLiteral("desk-next");
  Run();
  EXPECT_TRUE(prompter.prompts().empty());
  EXPECT_TRUE(ReadBytes(bootFile()).contains("\"desk-next\""));
  EXPECT_TRUE(ReadBytes(bootFile()).contains("\"terminal-pw\""));
}

// A change in the IDE too: the run asks before it writes over the file.
TEST_F(WindowsConfigChangedOnDisk, ARunWithAChangeInTheIdeTooAsks) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "answered Yes" : "answered No");
    prompter.clear();
    console.clear();
    ASSERT_TRUE(manager.LoadConfig(project));
    const QString server = yes ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3");
    manager.MQTTServer = server;  // as the window's edit
    ChangeOutside();
    yes ? prompter.answerYes() : prompter.answerNo();
    Run();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, Kind::Confirm);
    EXPECT_EQ(Text(prompter.prompts()[0].caption), "Windows Tools");
    EXPECT_EQ(Text(prompter.prompts()[0].text), Text(Question()));
    if (yes) {
      EXPECT_EQ(ReadBytes(configFile()), manager.ToJson());
      EXPECT_EQ(QFileInfo(configFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
      EXPECT_FALSE(console.contains(KeptLine()));
    } else {
      EXPECT_EQ(ReadBytes(configFile()), kFromTerminal);
      EXPECT_TRUE(console.contains(KeptLine())) << Text(console.texts().join('\n'));
      EXPECT_EQ(console.colourOf(KeptLine()), LogColors::Yellow);
      EXPECT_EQ(manager.MQTTServer, server);  // still there to save
      // The next run asks again.
      prompter.answerNo();
      Run();
      EXPECT_EQ(prompter.prompts().size(), 2u);
    }
    EXPECT_EQ(ReadBytes(bootFile()), ReadBytes(configFile()));
  }
}

// The window's Save Config asks whenever the file changed on disk, and says
// "saved" only when it wrote.
TEST_F(WindowsConfigChangedOnDisk, SaveConfigInTheWindowAsks) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "answered Yes" : "answered No");
    prompter.clear();
    TFormWindowsCfg window(manager, [this] { return project; });  // reads the file
    window.EditDevID->setText(QStringLiteral("desk-window"));
    ChangeOutside();
    yes ? prompter.answerYes() : prompter.answerNo();
    window.btSaveConfigClick();
    QStringList texts = prompter.texts();
    if (yes) {
      EXPECT_EQ(texts, QStringList({Question(), QStringLiteral("Windows VM configuration saved.")}));
      EXPECT_TRUE(ReadBytes(configFile()).contains("\"desk-window\""));
    } else {
      EXPECT_EQ(texts, QStringList({Question()}));
      EXPECT_EQ(ReadBytes(configFile()), kFromTerminal);
      EXPECT_EQ(window.EditDevID->text(), QStringLiteral("desk-window"));
    }
  }
}

// A pull may put a link where the project folder was: neither windows.cfg
// nor boot.cfg is written into the project it leads to now, whether that
// one has a Config folder or not.
TEST_F(WindowsConfigChangedOnDisk, AProjectFolderSwappedForALinkGetsNothingWritten) {
  for (bool otherHasConfig : {true, false}) {
    SCOPED_TRACE(otherHasConfig ? "the other project has a windows.cfg" : "the other folder has no Config");
    ASSERT_TRUE(manager.LoadConfig(project));
    manager.DevID = QStringLiteral("desk-swapped");
    const QString other = root.filePath(otherHasConfig ? "other" : "empty");
    const QByteArray otherConfig = R"({"dev_id": "other"})";
    if (otherHasConfig) {
      WriteFileMakingFolders(other + "/Config/windows.cfg", otherConfig);
    } else {
      ASSERT_TRUE(QDir().mkpath(other));
    }
    const QString moved = root.filePath(otherHasConfig ? "moved" : "moved-again");
    ASSERT_TRUE(QDir().rename(project, moved));
    ASSERT_TRUE(QFile::link(other, project));
    prompter.clear();
    console.clear();
    Run();
    EXPECT_TRUE(prompter.prompts().empty());
    const QString refusal = configFile() + " now leads to " + other + "/Config/windows.cfg through the symbolic link " +
                            project + ", which it did not when the IDE last read or saved it; the IDE does not "
                            "follow such a link";
    EXPECT_TRUE(console.contains("Error: Failed to save " + configFile() + ": " + refusal))
        << Text(console.texts().join('\n'));
    EXPECT_TRUE(console.contains("Error: Failed to copy configuration to " + bootFile() + ": " + refusal));
    if (otherHasConfig) {
      EXPECT_EQ(ReadBytes(other + "/Config/windows.cfg"), otherConfig);
    } else {
      EXPECT_FALSE(QFileInfo::exists(other + "/Config"));
    }
    EXPECT_FALSE(QFileInfo::exists(other + "/Build"));
    EXPECT_EQ(ReadBytes(moved + "/Config/windows.cfg"), saved);
    // The project back in its place for the next round.
    ASSERT_TRUE(QFile::remove(project));
    ASSERT_TRUE(QDir().rename(moved, project));
  }
}

}  // namespace
