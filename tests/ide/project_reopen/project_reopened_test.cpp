// A project opened again, the same one included, in the IDE as ZorvIDE wires
// it: the windows that read its files earlier read them again, so that what a
// terminal beside the IDE changed meanwhile is what they show, and what they
// decide (a missing profile, a default) is decided on the files as they are.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextEdit>

#include <string>

#include "ide/esp32/core/esp32_paths.h"
#include "ide/esp32/tool_run.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/windows_config_window.h"
#include "ide/support/file_bytes.h"
#include "ide/support/ide_main_window.h"

namespace project_reopened_test {

const QString kNotFound = QStringLiteral("Warning: active ESP32 device profile not found in this project: ");

// The IDE with the project "Game" open and the ESP32 tools opened from the
// ribbon, which made the project's default device profile.
class ReopenIde : public IdeMainWindow {
 public:
  ReopenIde() {
    showWindow();
    TProjectManager& project = newProject(QStringLiteral("Game"));
    project.SaveProject();
    projectFile_ = project.ProjectFilePath();
    folder_ = project.ProjectDir;
    openProject();
    window->runCommand(QStringLiteral("ESP32Cfg"));
    settle();
    esp32 = form<TFormESP32>(FormNames::FormESP32);
  }

  QString folder() const { return folder_; }
  QString profilesPath() const { return GetDeviceProfilesPath(folder_); }

  // zorv-esp32 on the project, as a user runs it in a terminal: the first
  // line it prints.
  QString terminal(QStringList arguments) const {
    arguments << QStringLiteral("--project") << folder_;
    const ToolRun run = RunEsp32Tool(arguments, {});
    EXPECT_EQ(run.exitCode, 0) << Text(run.out) << Text(run.err);
    return run.out.section(QLatin1Char('\n'), 0, 0).trimmed();
  }

  // Home -> Close (the wizard it shows then left aside), then Open.
  void closeThenOpen() {
    ASSERT_TRUE(window->QueryCloseEditors());
    window->CloseProject();
    settle();
    openCommand();
  }
  // Open while the project is open: the same project chosen again.
  void openCommand() {
    prompter.answerText(projectFile_);
    window->runCommand(QStringLiteral("Open"));
    settle();
  }

  std::string listedDevices() const {
    QStringList names;
    for (int i = 0; i < esp32->CbDevices->count(); ++i) names << esp32->CbDevices->itemText(i);
    return Text(names.join(QStringLiteral(", ")));
  }
  QJsonObject projectFile() const { return QJsonDocument::fromJson(ReadBytes(projectFile_)).object(); }
  std::string activeIdInFile() const {
    return Text(projectFile().value(QStringLiteral("active_esp32_profile_id")).toString());
  }
  QJsonArray storedProfiles() const {
    return QJsonDocument::fromJson(ReadBytes(profilesPath())).object().value(QStringLiteral("profiles")).toArray();
  }
  QString console() const { return window->outputWindow()->console()->toPlainText(); }

  TFormESP32* esp32 = nullptr;

 private:
  QString projectFile_;
  QString folder_;
};

struct Reopening {
  const char* name;
  void (ReopenIde::*reopen)();
};

const Reopening kReopenings[] = {
    {"closed, then opened", &ReopenIde::closeThenOpen},
    {"opened while open", &ReopenIde::openCommand},
};

TEST(ProjectReopened, TheEsp32WindowListsTheProfilesAddedInATerminalAndKeepsTheActiveOne) {
  for (const Reopening& reopening : kReopenings) {
    SCOPED_TRACE(reopening.name);
    ReopenIde ide;
    ASSERT_NE(ide.esp32, nullptr);
    ASSERT_EQ(ide.listedDevices(), "Default ESP32");

    const QString lab = ide.terminal({"profiles", "add", "Lab", "--chip", "ESP32-S3", "--activate"});
    ASSERT_FALSE(lab.isEmpty());
    ASSERT_EQ(ide.activeIdInFile(), Text(lab));
    (ide.*reopening.reopen)();

    ASSERT_EQ(ide.esp32, ide.form<TFormESP32>(FormNames::FormESP32));
    EXPECT_EQ(ide.listedDevices(), "Default ESP32, Lab");
    EXPECT_EQ(Text(ide.esp32->CbDevices->currentText()), "Lab");
    EXPECT_EQ(Text(ide.esp32->Settings().mcu.text()), "ESP32-S3");
    EXPECT_EQ(Text(ide.context().projectManager().ActiveEsp32ProfileId), Text(lab));
    EXPECT_EQ(ide.activeIdInFile(), Text(lab));
    EXPECT_EQ(Text(ide.projectFile().value(QStringLiteral("active_esp32_chip")).toString()), "ESP32-S3");
    EXPECT_FALSE(ide.console().contains(kNotFound)) << Text(ide.console());
    EXPECT_FALSE(ide.esp32->HasUnsavedChanges());

    // The window's next write goes on from what it read now.
    ide.prompter.answerYes();
    ide.esp32->Settings().wifiSsid = QStringLiteral("lab-net");
    ide.esp32->ShowSettings();
    ASSERT_TRUE(ide.esp32->SaveDevice());
    EXPECT_EQ(ide.storedProfiles().size(), 2);
    EXPECT_EQ(ide.prompter.pendingAnswers(), 1U);  // nothing asked
  }
}

TEST(ProjectReopened, AProfileReallyGoneIsDecidedOnTheStoreOnDisk) {
  for (const Reopening& reopening : kReopenings) {
    SCOPED_TRACE(reopening.name);
    ReopenIde ide;
    ASSERT_NE(ide.esp32, nullptr);
    const QString before = QString::fromStdString(ide.activeIdInFile());
    ASSERT_FALSE(before.isEmpty());

    // A terminal removes the store: the active profile is gone on disk.
    ASSERT_TRUE(QFile::remove(ide.profilesPath()));
    (ide.*reopening.reopen)();

    EXPECT_TRUE(ide.console().contains(kNotFound + before)) << Text(ide.console());
    const QJsonArray stored = ide.storedProfiles();
    ASSERT_EQ(stored.size(), 1);
    const std::string made = Text(stored.at(0).toObject().value(QStringLiteral("profile_id")).toString());
    EXPECT_NE(made, Text(before));
    EXPECT_EQ(ide.activeIdInFile(), made);
    EXPECT_EQ(ide.listedDevices(), "Default ESP32");
  }
}

TEST(ProjectReopened, TheWindowsToolsShowWindowsCfgAsItIsOnDisk) {
  for (const Reopening& reopening : kReopenings) {
    SCOPED_TRACE(reopening.name);
    ReopenIde ide;
    ide.window->runCommand(QStringLiteral("WindowsCfg"));
    ide.settle();
    auto* windows = ide.form<TFormWindowsCfg>(FormNames::FormWindowsCfg);
    ASSERT_NE(windows, nullptr);
    windows->EditDevID->setText(QStringLiteral("desk-ide"));
    windows->btSaveConfigClick();

    ASSERT_TRUE(WriteBytes(ide.folder() + QStringLiteral("/Config/windows.cfg"),
                           R"({"dev_id": "desk-terminal", "mqtt": {"server": "127.0.0.1"}})"));
    (ide.*reopening.reopen)();

    EXPECT_EQ(Text(windows->EditDevID->text()), "desk-terminal");
    EXPECT_EQ(Text(windows->EditMQTTServer->text()), "127.0.0.1");
  }
}

}  // namespace project_reopened_test
