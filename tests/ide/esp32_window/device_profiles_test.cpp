// The project's device profiles: the default profile, a missing active
// profile, Forget, an unreadable store, a store behind a link, and what each
// leaves in device_profiles.json, boot.cfg and the project file.
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>

#include "ide/esp32/link_support.h"
#include "window_support.h"

// Opening a project with no profile store creates exactly one profile, "Default ESP32". It takes
// its chip from the project's saved ActiveEsp32Chip, and its generated profile_id becomes the
// project's active id. The test cannot know that id in advance, so it reads it back from the store
// and compares it with the project file.
TEST_F(Esp32WindowTest, OpeningAProjectWithoutProfilesCreatesTheDefaultProfile) {
  project_.model->ActiveEsp32Chip = "ESP32-S3";
  project_.model->SaveProject();
  TFormESP32& form = Open();

  const QJsonArray profiles = Profiles().value("profiles").toArray();
  ASSERT_EQ(profiles.size(), 1);
  const QJsonObject profile = profiles.first().toObject();
  EXPECT_EQ(profile.value("name").toString(), "Default ESP32");
  EXPECT_EQ(profile.value("chip").toString(), "ESP32-S3");
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(), profile.value("profile_id").toString());
  EXPECT_EQ(ProjectFile().value("active_esp32_chip").toString(), "ESP32-S3");
  // The creation message is logged with the <C0C0C0> colour tag, which LogText keeps in front of
  // the text.
  EXPECT_TRUE(LogText().contains("<C0C0C0>Default ESP32 device profile created for this project."));
  EXPECT_EQ(form.CbDevices->currentText(), "Default ESP32");
  // Making the default profile does not count as an edit: both flags stay false, and opening alone
  // writes no boot.cfg. In the unreadable-store test, boot.cfg appears only after a successful
  // SaveDevice.
  EXPECT_FALSE(form.IsModified());
  EXPECT_FALSE(form.HasUnsavedChanges());
  EXPECT_FALSE(project_.exists("Build/Flash/boot.cfg"));
}

// The active id "deleted-9" names no profile in kTwoProfiles. Opening must warn about it once and
// fall back to the first profile, board-a-1, writing that id and that profile's chip into both the
// model and the project file.
TEST_F(Esp32WindowTest, AnActiveIdOfADeletedProfileWarnsOnceAndTakesTheFirst) {
  WriteProfiles(kTwoProfiles);
  project_.model->ActiveEsp32ProfileId = "deleted-9";
  project_.model->SaveProject();
  TFormESP32& form = Open();

  // Counting the occurrences, rather than using contains, catches the warning being logged more
  // than once while the window opens.
  EXPECT_EQ(LogText().count("Warning: active ESP32 device profile not found in this project: deleted-9"), 1);
  EXPECT_TRUE(LogText().contains("<FFFF00>Warning: active ESP32 device profile not found"));
  EXPECT_EQ(project_.model->ActiveEsp32ProfileId, "board-a-1");
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(), "board-a-1");
  EXPECT_EQ(ProjectFile().value("active_esp32_chip").toString(), "ESP32");
  EXPECT_EQ(form.CbDevices->currentIndex(), 0);
  EXPECT_EQ(form.Settings().deviceName, "Board A");
  // The fallback to the first profile is stored at once, so it leaves nothing unsaved.
  EXPECT_FALSE(form.HasUnsavedChanges());
}

TEST_F(Esp32WindowTest, ForgetTheActiveProfileClearsTheActiveId) {
  WriteProfiles(kTwoProfiles);
  project_.model->ActiveEsp32ProfileId = "board-a-1";
  project_.model->SaveProject();
  TFormESP32& form = Open();

  // The Yes answer is queued before the click, so the confirmation asked inside the click handler
  // receives it.
  project_.prompter.answerYes();
  // This test goes through the button's click, while the next two tests call ForgetDeviceClick
  // directly, so both routes are exercised.
  form.btForgetDevice->click();
  EXPECT_EQ(project_.prompter.prompts().back().text, "Forget device \"Board A\"?");
  const QJsonArray profiles = Profiles().value("profiles").toArray();
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles.first().toObject().value("profile_id").toString(), "board-b-2");
  // Forgetting the active profile empties the active id instead of promoting the remaining
  // board-b-2, so no profile is current afterwards (index -1) and Forget is disabled.
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(), "");
  EXPECT_TRUE(LogText().contains("<C0C0C0>Device profile forgotten: Board A"));
  EXPECT_EQ(form.CbDevices->currentIndex(), -1);
  EXPECT_FALSE(form.btForgetDevice->isEnabled());
  EXPECT_EQ(form.lblDeviceDetails->text(), "No device selected.");
}

TEST_F(Esp32WindowTest, ForgetAnotherProfileKeepsTheActiveId) {
  WriteProfiles(kTwoProfiles);
  project_.model->ActiveEsp32ProfileId = "board-a-1";
  project_.model->SaveProject();
  TFormESP32& form = Open();

  form.CbDevices->setCurrentIndex(1);
  project_.prompter.answerYes();
  form.ForgetDeviceClick();
  const QJsonArray profiles = Profiles().value("profiles").toArray();
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles.first().toObject().value("profile_id").toString(), "board-a-1");
  EXPECT_EQ(project_.model->ActiveEsp32ProfileId, "board-a-1");
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(), "board-a-1");
}

TEST_F(Esp32WindowTest, AnsweringNoToForgetChangesNothing) {
  WriteProfiles(kTwoProfiles);
  project_.model->ActiveEsp32ProfileId = "board-a-1";
  project_.model->SaveProject();
  TFormESP32& form = Open();
  // Both byte snapshots are taken after Open, so anything written while opening is excluded and
  // only effects of the No answer would show.
  const QByteArray before = ProfilesBytes();
  const QByteArray projectBefore = project_.read("Demo.zpr");

  project_.prompter.answerNo();
  form.ForgetDeviceClick();
  EXPECT_EQ(ProfilesBytes(), before);
  EXPECT_EQ(project_.read("Demo.zpr"), projectBefore);
  EXPECT_EQ(form.CbDevices->count(), 2);
  EXPECT_FALSE(LogText().contains("forgotten"));
}

TEST_F(Esp32WindowTest, AnUnreadableStoreIsKeptUntilTheUserAgreesToReplaceIt) {
  // The profile store is written in a form that cannot be parsed as JSON.
  const QByteArray broken = "{\"profiles\": [ not json";
  project_.write("Config/ESP32/device_profiles.json", broken);
  TFormESP32& form = Open();

  // Opening leaves the unreadable file byte for byte, creates no default profile over it and loads
  // no device. The settings then show the port "None".
  EXPECT_EQ(ProfilesBytes(), broken);
  EXPECT_EQ(form.CbDevices->count(), 0);
  EXPECT_TRUE(LogText().contains("<FFFF00>Warning: could not load project device profiles: "));
  EXPECT_FALSE(LogText().contains("Default ESP32 device profile created"));
  EXPECT_EQ(form.Settings().comPort, "None");

  project_.prompter.answerNo();
  // With No, SaveDevice reports failure and the broken file is untouched. The question carries the
  // read error in parentheses and the name the file would be moved aside to.
  EXPECT_FALSE(form.SaveDevice());
  EXPECT_EQ(ProfilesBytes(), broken);
  const QString question = project_.prompter.prompts().back().text;
  EXPECT_TRUE(question.startsWith("device_profiles.json could not be read (")) << question.toStdString();
  EXPECT_TRUE(question.contains("). Replace it? The unreadable file is kept as device_profiles.json.broken-"));

  project_.prompter.answerYes();
  EXPECT_TRUE(form.SaveDevice());
  // This takes the text after "kept as " and drops its final character. For example, "...kept as
  // device_profiles.json.broken-X." gives "device_profiles.json.broken-X", which is then read to
  // confirm it holds the original broken bytes.
  const QString aside = project_.prompter.prompts().back().text.section("kept as ", 1).chopped(1);
  EXPECT_EQ(project_.read("Config/ESP32/" + aside), broken);
  const QJsonArray profiles = Profiles().value("profiles").toArray();
  ASSERT_EQ(profiles.size(), 1);
  // After replacement the store holds one new profile, whose id becomes active, and the save
  // writes boot.cfg and clears the unsaved state.
  EXPECT_EQ(ProjectFile().value("active_esp32_profile_id").toString(),
            profiles.first().toObject().value("profile_id").toString());
  EXPECT_TRUE(project_.exists("Build/Flash/boot.cfg"));
  EXPECT_FALSE(form.HasUnsavedChanges());
}

// A project received with Config (or Config/ESP32) as a link to another
// project's: the window does not read the other project's profiles through
// it, says why naming the link, and makes no default profile there.
TEST_F(Esp32WindowTest, AStoreBehindALinkLeadingOutIsNotRead) {
  // Two passes: first the whole Config folder is a link, then only Config/ESP32 is.
  for (const QString& link : {QStringLiteral("Config"), QStringLiteral("Config/ESP32")}) {
    SCOPED_TRACE(Text(link));
    const QString another = project_.root() + "/another";
    QDir(another).removeRecursively();
    // Each pass rebuilds the other project with a profile holding a password, so any read through
    // the link would surface "their-secret" in the settings.
    WriteFileMakingFolders(GetDeviceProfilesPath(another),
                           R"({"schema_version":1,"profiles":[{"profile_id":"theirs","name":"Their Board",)"
                           R"("chip":"ESP32","config":{"wifi":{"password":"their-secret"}}}]})");
    // The link of the row before goes itself, never what it leads to.
    if (QFileInfo(project_.path("Config")).isSymLink()) {
      QFile::remove(project_.path("Config"));
    } else {
      // A real Config folder, left by the previous pass or the fixture, is deleted with its
      // contents before the new link is made.
      QDir(project_.path("Config")).removeRecursively();
    }
    // The parent folder must exist so that a link named Config/ESP32 can be created inside a real
    // Config.
    QDir().mkpath(QFileInfo(project_.path(link)).path());
    ASSERT_TRUE(QFile::link(another + "/" + link, project_.path(link)));
    // The active id names the other project's profile, so a read through the link would select it.
    project_.model->ActiveEsp32ProfileId = "theirs";
    project_.model->SaveProject();
    // The other project is snapshotted before Open and compared afterwards, proving the window
    // wrote nothing there, not even a default profile.
    const auto before = Snapshot(another);
    // The log is cleared so a message from the first pass cannot satisfy the second.
    log_.pieces.clear();

    TFormESP32& form = Open();
    // The refusal names the linked path itself, which is Config on one pass and Config/ESP32 on
    // the other.
    EXPECT_TRUE(LogText().contains("<FFFF00>Warning: could not load project device profiles: " + project_.path(link) +
                                   " is a symbolic link (refused)"))
        << LogText().toStdString();
    EXPECT_EQ(form.CbDevices->count(), 0);
    EXPECT_NE(form.Settings().wifiPassword, "their-secret");
    EXPECT_EQ(Snapshot(another), before);
  }
}
