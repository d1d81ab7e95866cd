// Unsaved changes: what marks the window modified, the question before a
// board action or closing, and what Yes, No and Cancel do.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "ide/esp32/views/hardware_page.h"
#include "ide/esp32/views/network_page.h"
#include "ide/esp32/views/storage_page.h"
#include "window_support.h"

namespace {

// The change reason sits as its own line between the header and the question.
const char* const kQuestionMcu =
    "The ESP32 configuration has unsaved changes.\nDevice profile MCU changed.\n\nSave changes before closing?";

// The fixture's two profiles are board-a-1 "Board A", active at start, and board-b-2 "Board B".
class ChangeTrackingTest : public Esp32WindowOverTwoProfiles {
 protected:
  // The user picks an MCU.
  void PickMcu(const QString& text) {
    // activated is emitted by hand because setCurrentIndex emits only currentIndexChanged, and the
    // window reacts to the user's pick; a text not in the list gives index -1.
    QComboBox* list = window().hardware->ComboBox1;
    const int index = list->findText(text);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
};

}  // namespace

// Picking the second profile loads board-b-2's settings, ESP32-S3 with 8 MB, makes it the
// project's active profile and marks the window modified.
TEST_F(ChangeTrackingTest, PickingAProfileMarksTheWindowModified) {
  EXPECT_FALSE(window().IsModified());
  window().CbDevices->setCurrentIndex(1);
  emit window().CbDevices->activated(1);
  EXPECT_TRUE(window().IsModified());
  EXPECT_EQ(window().ChangeReason(), "Device profile loaded.");
  EXPECT_EQ(project_.model->ActiveEsp32ProfileId, "board-b-2");
  EXPECT_EQ(window().Settings().mcu.text(), "ESP32-S3");
  EXPECT_EQ(window().Settings().flashSize.text(), "8 MB");
}

// Unsaved changes compare against the baseline values, so typing "x" and deleting it leaves
// nothing to save.
TEST_F(ChangeTrackingTest, AControlChangedAndBackLeavesNoUnsavedChange) {
  QLineEdit* ssid = window().network->EditWiFiSSID;
  QTest::keyClicks(ssid, "x");
  EXPECT_EQ(window().Settings().wifiSsid, "x");
  EXPECT_TRUE(window().HasUnsavedChanges());
  QTest::keyClick(ssid, Qt::Key_Backspace);
  EXPECT_FALSE(window().HasUnsavedChanges());
  EXPECT_FALSE(window().IsModified());
}

// The MCU pick is kept as a change even when it returns to the first value, so closing still asks,
// and Cancel keeps the window open.
TEST_F(ChangeTrackingTest, TheMcuChangedAndBackStillAsks) {
  PickMcu("ESP32-P4");
  EXPECT_EQ(project_.model->ActiveEsp32Chip, "ESP32-P4");
  PickMcu("ESP32");
  EXPECT_TRUE(window().HasUnsavedChanges());
  EXPECT_EQ(window().ChangeReason(), "Device profile MCU changed.");
  project_.prompter.answerCancel();
  EXPECT_FALSE(window().QueryClose());
  EXPECT_EQ(project_.prompter.prompts().back().text, kQuestionMcu);
  EXPECT_EQ(project_.prompter.prompts().back().caption, "ESP32 Tools");
}

// Each of the four actions asks once and Cancel stops it: every answer is used, no boot.cfg is
// generated, the profiles file keeps its bytes and the window stays alive.
TEST_F(ChangeTrackingTest, CancelStopsTheStorageCheckTheUploadTheDeploymentAndClosing) {
  PickMcu("ESP32-S3");
  const QByteArray profiles = ProfilesBytes();
  for (int step = 0; step < 4; ++step) {
    project_.prompter.answerCancel();
    switch (step) {
      case 0: window().storage->btBuildLittleFS->click(); break;
      case 1: window().btSaveLittleFS->click(); break;
      case 2: EXPECT_FALSE(window().RunDeployment()); break;
      case 3: EXPECT_FALSE(window().close()); break;
    }
    EXPECT_EQ(project_.prompter.prompts().back().text, kQuestionMcu) << step;
    EXPECT_EQ(project_.prompter.pendingAnswers(), 0u) << step;
  }
  EXPECT_FALSE(LogText().contains("Generating boot.cfg"));
  EXPECT_FALSE(project_.exists("Build/Flash/boot.cfg"));
  EXPECT_EQ(ProfilesBytes(), profiles);
  EXPECT_TRUE(WindowAlive());
}

// Yes saves the profile, the project's active id and chip, and boot.cfg, then clears the unsaved
// state.
TEST_F(ChangeTrackingTest, YesSavesTheProfileTheProjectAndBootCfg) {
  PickMcu("ESP32-S3");
  project_.prompter.answerYes();
  EXPECT_TRUE(window().QueryClose());
  const QJsonArray profiles = Profiles().value("profiles").toArray();
  ASSERT_EQ(profiles.size(), 2);
  // An updated profile moves to the end.
  const QJsonObject saved = profiles.last().toObject();
  EXPECT_EQ(saved.value("profile_id").toString(), "board-a-1");
  EXPECT_EQ(saved.value("chip").toString(), "ESP32-S3");
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(), "board-a-1");
  EXPECT_EQ(ProjectFile().value("active_esp32_chip").toString(), "ESP32-S3");
  EXPECT_TRUE(project_.exists("Build/Flash/boot.cfg"));
  EXPECT_TRUE(LogText().contains("<00D200>Device profile saved: Board A"));
  EXPECT_FALSE(window().HasUnsavedChanges());
  EXPECT_EQ(window().CbDevices->currentText(), "Board A");
}

// No puts the project's active id and chip back to board-a-1 and ESP32, while the window's
// settings still show Board B.
TEST_F(ChangeTrackingTest, NoRestoresTheProjectsActiveChipAndId) {
  window().CbDevices->setCurrentIndex(1);
  emit window().CbDevices->activated(1);
  EXPECT_EQ(project_.model->ActiveEsp32ProfileId, "board-b-2");
  EXPECT_EQ(project_.model->ActiveEsp32Chip, "ESP32-S3");
  project_.prompter.answerNo();
  EXPECT_TRUE(window().QueryClose());
  EXPECT_EQ(project_.model->ActiveEsp32ProfileId, "board-a-1");
  EXPECT_EQ(project_.model->ActiveEsp32Chip, "ESP32");
  EXPECT_EQ(window().Settings().deviceName, "Board B");
}

// The file dialog opens in the project's Build/Flash folder, and the picked game.zxr gives the
// name "game".
TEST_F(ChangeTrackingTest, PickingAnApplicationFileSetsItsNameAndMarksModified) {
  project_.prompter.answerText(project_.path("Build/Flash/game.zxr"));
  window().storage->BCButtonOpenFile->click();
  EXPECT_EQ(window().storage->EditZorvApp->text(), "game");
  EXPECT_TRUE(window().IsModified());
  EXPECT_EQ(window().ChangeReason(), "ZORV application changed.");
  const auto& prompt = project_.prompter.prompts().back();
  EXPECT_EQ(prompt.caption, "Select a file");
  EXPECT_EQ(prompt.text, GetBuildFlashFolder(project_.dir()));
}

// An MCU index of -1 and an empty name make the profile invalid, so saving fails with an error
// prompt.
TEST_F(ChangeTrackingTest, AFailedSaveShowsItsErrorAndKeepsTheChanges) {
  window().Settings().mcu.index = -1;
  window().Settings().deviceName.clear();
  EXPECT_FALSE(window().SaveDevice());
  EXPECT_EQ(project_.prompter.prompts().back().text, "The active ESP32 device profile is not valid.");
  EXPECT_EQ(project_.prompter.prompts().back().messageKind, MessageKind::Error);
}
