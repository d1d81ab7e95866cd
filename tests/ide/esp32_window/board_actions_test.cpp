// The board buttons with the fake esptool, partition generator and
// mklittlefs and a pseudo-terminal as the port: the storage check, the Run
// command's deployment (from the window and from the shell), one action at a
// time with "Cancel", and the explorer's main-file change.
#include <QDockWidget>
#include <QPushButton>
#include <QTimer>

#include "ide/esp32/core/tool_runner.h"
#include "ide/esp32/core/config_check.h"
#include "ide/esp32/deploy_support.h"
#include "ide/esp32/link_support.h"
#include "ide/esp32/views/deploy_page.h"
#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/storage_page.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/sample_project.h"
#include "storage_support.h"

namespace {

// A board on a pseudo-terminal and the ESP32 VM's tools as fakes.
struct FakeBoard {
  // The fakes are laid out where the window looks for them: esptool as "python3" under
  // root/python/bin, the partition generator and mklittlefs in the ESP32 chip tools folder of
  // root/vm, and the pseudo-terminal at root/ttyESP.
  explicit FakeBoard(const QString& root)
      : esptool(root + "/python/bin", "python3"),
        generator(GetChipToolsFolder(root + "/vm", "ESP32"), "gen_esp32part"),
        mklittlefs(GetChipToolsFolder(root + "/vm", "ESP32"), "mklittlefs"),
        port(root + "/ttyESP") {
    // Each fake follows a named scenario; esptool's is composed by BoardScenario from the
    // "chip_4mb" and "write_done" parts, and HangOnWrite rewrites that same text.
    generator.UseScenario("gen_esp32part");
    mklittlefs.UseScenario("mklittlefs");
    esptool.SetScenario(BoardScenario("chip_4mb", "write_done"));
  }
  // The write hangs until cancelled.
  void HangOnWrite() const {
    // Puts a {"hang": true} step first in the scenario's write-flash list, so the write stays
    // running until cancelled; if the text held no `"write-flash": [`, replace would change
    // nothing and the write would not hang.
    QByteArray scenario = BoardScenario("chip_4mb", "write_done");
    scenario.replace(R"("write-flash": [)", R"("write-flash": [{"hang": true},)");
    esptool.SetScenario(scenario);
  }
  FakeTool esptool;
  FakeTool generator;
  FakeTool mklittlefs;
  PseudoTerminal port;
};

class BoardActionTest : public StorageCheckTest {
 protected:
  // board_ is built from project_.root(), so the fakes and the port live beside the project and go
  // with it when the test ends.
  BoardActionTest() : board_(project_.root()) {}
  void SetUp() override {
    // The order matters: the model's PathPython and MainFileName are set before the base SetUp
    // runs, and the port is written into the settings, shown in the controls and saved as the
    // device afterwards, so every board action uses the pseudo-terminal.
    ASSERT_TRUE(board_.port.Ready()) << "socat made no pseudo-terminal";
    project_.model->PathPython = board_.esptool.path();
    project_.model->MainFileName = "game.zrv";
    StorageCheckTest::SetUp();
    window().Settings().comPort = board_.port.path();
    window().ShowSettings();
    ASSERT_TRUE(window().SaveDevice());
  }
  FakeBoard board_;
};

}  // namespace

// The used space is 3 blocks of 4096 bytes, 12288 bytes, which the label shows as "12 KB"; the
// label and the usage carry the same text.
TEST_F(StorageCheckTest, CheckStoragePaintsTheUsage) {
  window().storage->btBuildLittleFS->click();
  EXPECT_TRUE(project_.exists("Build/Deploy/partitions.csv"));
  const auto& usage = window().storage->pnDiskStatus->Usage();
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->used, 3 * 4096);  // game.zxr in two blocks, boot.cfg in one
  EXPECT_EQ(window().storage->lblDiskInfo->text(), usage->text);
  EXPECT_TRUE(usage->text.startsWith("OK. Used Space: 12 KB / Total: ")) << usage->text.toStdString();
  EXPECT_TRUE(LogText().contains("Generating boot.cfg from active device profile..."));
}

// The application field comes from MainFileName with its extension dropped, game.zrv giving
// "game"; both the image builder and esptool must have run, and no operation may be left running.
TEST_F(BoardActionTest, RunDeploymentBuildsAndFlashesTheImage) {
  EXPECT_TRUE(window().RunDeployment());
  EXPECT_EQ(window().storage->EditZorvApp->text(), "game");
  EXPECT_FALSE(board_.esptool.Calls().empty());
  EXPECT_FALSE(board_.mklittlefs.Calls().empty());
  EXPECT_TRUE(LogText().contains("DEPLOYMENT COMPLETED: LittleFS successfully built and flashed.")) << LogText().toStdString();
  EXPECT_FALSE(window().OperationRunning());
}

// "Upload Program" while someone who may write the project's parent swaps
// the project folder for a link to another project, as the partition
// generator runs (between the partition step and the image step): the image
// packs the project's own Build/Flash into its own Build/Deploy, esptool
// sends those files, the deploy summary reads them, and the other project
// keeps its files.
TEST_F(BoardActionTest, UploadStaysInTheProjectItStartedInWhenTheProjectIsSwappedForALink) {
  // The other project gets its own flash files and a full Build/Deploy, so any read or write
  // through the link would show in the image, in the sent files or in the Snapshot compared
  // afterwards.
  const QString another = project_.root() + "/another";
  WriteFileBytes(another + "/Build/Flash/other.zxr", QByteArray(100000, 'o'));
  WriteFileBytes(another + "/Build/Flash/other.zxd", "another project's debug file");
  WriteFileBytes(another + "/Build/Deploy/partitions.csv", "storage, data, littlefs, 0x10000, 0x10000,\n");
  WriteFileBytes(another + "/Build/Deploy/partitions.bin", "another user's table");
  WriteFileBytes(another + "/Build/Deploy/littlefs.bin", "another user's image");
  const auto before = Snapshot(another);
  // The generator's default run first swaps the project folder for a link to the other project,
  // then writes the partition table, so the swap lands between the partition step and the image
  // step.
  const QJsonArray steps{QJsonObject{{"swap", project_.dir()}, {"to", another}},
                         QJsonObject{{"write_last", "binary partition table\n"}}};
  board_.generator.SetScenario(QJsonDocument(QJsonObject{{"default", steps}}).toJson());

  // The save button runs the whole upload: table, image and esptool's write.
  window().btSaveLittleFS->click();
  EXPECT_TRUE(LogText().contains("PROCESS COMPLETED: LittleFS successfully built and saved.")) << LogText().toStdString();
  // Without the swap the later checks would pass trivially, so the test stops here.
  ASSERT_TRUE(QFileInfo(project_.dir()).isSymLink()) << "the generator swapped nothing";
  EXPECT_EQ(Snapshot(another), before);
  // The project was moved to ".old"; its path is resolved canonically because the fakes report
  // canonical paths behind "fd:".
  const QString deploy = QFileInfo(project_.dir() + ".old").canonicalFilePath() + "/Build/Deploy";
  const QByteArray image = ReadBytes(deploy + "/littlefs.bin");
  // The fake image is a listing of "name size" lines, so it must name the project's game.zxr with
  // 5000 bytes and boot.cfg, and nothing of the other project's files.
  EXPECT_TRUE(image.contains("game.zxr 5000\n") && image.contains("boot.cfg ")) << image.toStdString();
  EXPECT_FALSE(image.contains("other")) << image.toStdString();
  ASSERT_FALSE(board_.esptool.Calls().empty());
  // The last esptool call is the write, and both files it was given must be the moved project's
  // own.
  const QStringList sent = board_.esptool.Calls().back().Seen();
  EXPECT_TRUE(sent.contains("fd:" + deploy + "/partitions.bin")) << sent.join(' ').toStdString();
  EXPECT_TRUE(sent.contains("fd:" + deploy + "/littlefs.bin")) << sent.join(' ').toStdString();
  // The deploy summary's LittleFS row is read from the moved project's own image.
  EXPECT_EQ(window().deploy->valueLabels[static_cast<int>(SummaryRow::LittleFS)]->text(), "Image built / 1472 KB");
}

// The write hangs, so the run stays open while a second action and closing are tried, and only
// Cancel ends it.
TEST_F(BoardActionTest, ASecondActionDuringARunIsRefusedAndCancelEndsTheRun) {
  board_.HangOnWrite();
  bool checked = false;
  int starts = 0;
  // Counts the runner's starts; the third is esptool's write, the one that hangs.
  QObject::connect(&window().Runner(), &ToolRunner::RunningChanged, &window(), [&](bool running) {
    if (!running || ++starts != 3) return;  // the generator, mklittlefs, then esptool's write
    // The write hangs until cancelled: the check runs at the first turn of
    // the run's event loop, whenever that comes.
    QTimer::singleShot(0, &window(), [&] {
      EXPECT_TRUE(window().OperationRunning());
      EXPECT_TRUE(window().btCancel->isVisibleTo(&window()));
      EXPECT_FALSE(window().btSaveLittleFS->isEnabled());
      // A second deployment is refused and returns false; closing is refused with a prompt
      // instead.
      EXPECT_FALSE(window().RunDeployment());
      EXPECT_FALSE(window().close());
      EXPECT_EQ(project_.prompter.prompts().back().text, "An ESP32 operation is running. Cancel it first.");
      checked = true;
      window().btCancel->click();
    });
  });
  // The outer deployment returns false because it was cancelled; checked proves the lambda ran
  // before it returned.
  EXPECT_FALSE(window().RunDeployment());
  EXPECT_TRUE(checked);
  // Only the refused deployment logs the "Another" line, once; the refused close used the prompt.
  EXPECT_EQ(LogText().count("Another ESP32 operation is running."), 1);
  EXPECT_TRUE(LogText().contains("Operation cancelled."));
  EXPECT_FALSE(window().OperationRunning());
  // After Cancel the button hides again, the save button is enabled again, and the refused close
  // left the window alive.
  EXPECT_FALSE(window().btCancel->isVisibleTo(&window()));
  EXPECT_TRUE(window().btSaveLittleFS->isEnabled());
  EXPECT_TRUE(WindowAlive());
}

TEST_F(StorageCheckTest, TheExplorersMainFileChangeRefreshesTheApplicationField) {
  // The lookup hands the window only for the ESP32 form name, nullptr for any other, so
  // MainFileChanged reaches just this window; snake.zrv gives "snake".
  PortEditorAccess editors(nullptr, [this](const QString& name) -> QWidget* {
    return name == QLatin1String(FormNames::FormESP32) ? &window() : nullptr;
  });
  project_.model->MainFileName = "snake.zrv";
  editors.MainFileChanged();
  EXPECT_EQ(window().storage->EditZorvApp->text(), "snake");
}

// The window does not exist before Run; the shell creates it through the registered factory and
// deploys with the fakes.
TEST(Esp32WindowInShell, RunOnAnEsp32TargetCreatesTheWindowAndDeploys) {
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  QTemporaryDir folder;
  FakeBoard board(folder.path());
  ASSERT_TRUE(board.port.Ready());
  // The partition step needs the VM's template, so the fixture's template is copied to the ESP32
  // template path first.
  const QString templatePath = GetPartitionTemplatePath(folder.path() + "/vm", "ESP32");
  ASSERT_TRUE(QFile::copy(DeployFixturePath("partitions_template.csv"), templatePath));
  FormRegistry forms;
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormESP32), [](IdeContext& context, QWidget* parent) {
    return new TFormESP32(context.projectManager(), parent);
  });
  MainWindowOptions options;
  options.configFolder = folder.filePath(QStringLiteral("config"));
  TMainIDEForm shell(forms, options);
  ASSERT_TRUE(shell.OpenProject(CopySampleProject(folder.path())));
  TProjectManager& project = shell.projectManager();
  project.PathESP32VM = folder.path() + "/vm";
  project.PathPython = board.esptool.path();
  // The project's saved profile names the board's port and a 4 MB flash.
  const QString profiles = GetDeviceProfilesPath(project.ProjectDir);
  QDir().mkpath(QFileInfo(profiles).path());
  QFile file(profiles);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"schema_version":1,"profiles":[{"profile_id":"board-1","name":"Board","last_com_port":")" +
             board.port.path().toUtf8() + R"(","chip":"ESP32","flash_size":"4 MB","source_hw_profile":"","config":{}}]})");
  file.close();
  project.ActiveEsp32ProfileId = "board-1";
  EXPECT_EQ(forms.find(QLatin1String(FormNames::FormESP32)), nullptr);

  // With the target platform set, the "Run" command goes through the ESP32 window.
  shell.setTargetPlatform(1);
  shell.runCommand(QStringLiteral("Run"));
  auto* tools = forms.findAs<TFormESP32>(QLatin1String(FormNames::FormESP32));
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(board.esptool.Calls().empty());
  EXPECT_FALSE(board.mklittlefs.Calls().empty());
  EXPECT_TRUE(QFileInfo::exists(project.ProjectDir + "/Build/Deploy/partitions.csv"));
}

// Each button, from the same reset fields, must give the fake board's MAC and the same ID, the ID
// taking the MAC's bytes ab, 28, 6f, 24 and then ef, cd after "ESP32".
TEST_F(BoardActionTest, GetMacAndGetInfoSetTheIdentityAndMarkTheWindowModified) {
  const std::pair<const char*, QPushButton*> buttons[] = {{"Get MAC", window().hardware->btGetMacAddress},
                                                          {"Generate", window().hardware->btGenerateDevID},
                                                          {"Get Info", window().hardware->btGetChipInfo}};
  for (const auto& [caption, button] : buttons) {
    window().Settings().devId = "old";
    window().Settings().macAddress.clear();
    // A new baseline makes the identity read the only change, so ChangeReason names it.
    window().TakeBaseline();
    button->click();
    EXPECT_EQ(window().hardware->EditViewMAC->text(), "24:6f:28:ab:cd:ef") << caption;
    EXPECT_EQ(window().hardware->EditDevID->text(), "ESP32AB286F24EFCD") << caption;
    EXPECT_EQ(window().ChangeReason(), "Device identity read.") << caption;
    EXPECT_TRUE(window().hardware->btGetMacAddress->isEnabled()) << caption;
  }
}

// With the port "None" the button only logs; the MAC stays empty and the window unmodified.
TEST_F(StorageCheckTest, GetMacWithoutAPortLogsAndKeepsTheFields) {
  window().Settings().comPort = "None";
  window().ShowSettings();
  window().hardware->btGetMacAddress->click();
  EXPECT_TRUE(LogText().contains("No COM port has been selected. Please select a valid COM port to proceed."));
  EXPECT_EQ(window().hardware->EditViewMAC->text(), "");
  EXPECT_FALSE(window().IsModified());
}

TEST_F(StorageCheckTest, ScanPortsFillsThePortListAndKeepsTheShownPort) {
  // The lister's entries are "path = description": the list and the setting keep the path part,
  // and the log shows "path - description".
  window().SetPortLister([] { return QStringList{"/dev/ttyUSB0 = CP2102", "/dev/ttyACM1"}; });
  window().btComScan->click();
  EXPECT_EQ(window().cmbSelectComPort->count(), 2);
  EXPECT_EQ(window().cmbSelectComPort->currentText(), "/dev/ttyUSB0");
  EXPECT_EQ(window().Settings().comPort, "/dev/ttyUSB0");
  EXPECT_TRUE(LogText().contains("  Found: /dev/ttyUSB0 - CP2102"));

  // After choosing the second port, a rescan keeps it shown rather than going back to the first
  // entry.
  window().cmbSelectComPort->setCurrentIndex(1);
  EXPECT_EQ(window().Settings().comPort, "/dev/ttyACM1");
  window().btComScan->click();
  EXPECT_EQ(window().cmbSelectComPort->currentText(), "/dev/ttyACM1");
}
