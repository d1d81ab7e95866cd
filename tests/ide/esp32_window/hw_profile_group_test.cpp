// The hardware-profile group over real controls: the list of the folder, the
// detail label, Apply, Import and Export with their dialogs and failures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "ide/esp32/core/audio_settings.h"
#include "ide/esp32/core/display_settings.h"
#include "ide/esp32/core/dsi_presets.h"
#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/core/hw_profile.h"
#include "ide/esp32/views/hw_profile_group.h"
#include "ide/shell/core/prompter.h"
#include "ide/support/file_size_limit.h"
#include "ide/support/qt_text.h"
#include "ide/support/file_bytes.h"

namespace {

// This makes the parent folder and writes the bytes, truncating any existing file. The ASSERT
// returns from this helper when opening fails. The file is closed when it goes out of scope.
void WriteFileMakingFolder(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class HWProfileGroupTest : public ::testing::Test {
 protected:
  // scoped_ gets &prompter_ in the initializer list. That is valid because prompter_ is declared
  // before scoped_, and members are built in declaration order.
  HWProfileGroupTest() : scoped_(&prompter_) {
    ApplyDefaults(settings_);
    // The five controls are real widgets owned by box_ and laid out in one column. Only their
    // pointers go into controls_, which the group works on.
    auto* column = new QVBoxLayout(&box_);
    controls_.CbHWProfiles = new QComboBox(&box_);
    controls_.btApplyHWProfile = new QPushButton(QStringLiteral("Apply"), &box_);
    controls_.lblHWProfileDetails = new QLabel(QStringLiteral("No hardware profiles loaded."), &box_);
    controls_.btImportProfile = new QPushButton(QStringLiteral("Import"), &box_);
    controls_.btExportProfile = new QPushButton(QStringLiteral("Export"), &box_);
    for (QWidget* widget : {static_cast<QWidget*>(controls_.CbHWProfiles), static_cast<QWidget*>(controls_.btApplyHWProfile),
                            static_cast<QWidget*>(controls_.lblHWProfileDetails),
                            static_cast<QWidget*>(controls_.btImportProfile),
                            static_cast<QWidget*>(controls_.btExportProfile)}) {
      column->addWidget(widget);
    }
    HWProfileGroupHooks hooks;
    // A successful apply records its reason, and a failure records "error: " followed by the error
    // text, so tests compare a single list of outcomes.
    hooks.profileApplied = [this](const Esp32ApplyResult& result, const QString& reason) {
      applied_.push_back(result.ok() ? reason : QStringLiteral("error: ") + result.error);
    };
    // Each commit of the settings bumps commits_, and each chosen profile name is stored in
    // chosenName_, so tests can tell which hooks an action called.
    hooks.settingsCommitted = [this] { ++commits_; };
    hooks.nameChosen = [this](const QString& name) { chosenName_ = name; };
    group_ = std::make_unique<Esp32HWProfileGroup>(
        controls_, settings_, folder(), hooks,
        [this](const QString& text, LogColor colour, bool) {
          // The colour is written as six uppercase hex digits in angle brackets before the text.
          // For example, a colour of 0x00D200 gives "<00D200>Hardware profile...". The third
          // argument is ignored.
          log_ << QStringLiteral("<%1>").arg(colour, 6, 16, QLatin1Char('0')).toUpper() + text;
        });
  }

  // The folder lies inside the temporary directory and does not exist until ReloadHWProfileList
  // creates it.
  QString folder() const { return temp_.path() + "/HWProfiles"; }
  QString profile(const QString& name) const { return folder() + "/" + name; }
  QString listText() const { return controls_.CbHWProfiles->currentText(); }
  QString details() const { return controls_.lblHWProfileDetails->text(); }

  QTemporaryDir temp_;
  ScriptedPrompter prompter_;
  ScopedPrompter scoped_;
  Esp32Settings settings_;
  QGroupBox box_;
  HWProfileGroupControls controls_;
  // The group is built in the constructor body, after the controls exist. It is destroyed before
  // controls_, box_ and settings_, which are declared earlier and destroyed later.
  std::unique_ptr<Esp32HWProfileGroup> group_;
  QStringList applied_;
  int commits_ = 0;
  QString chosenName_;
  QStringList log_;
};

TEST_F(HWProfileGroupTest, AnEmptyFolderDisablesTheListAndApply) {
  group_->ReloadHWProfileList();
  EXPECT_TRUE(QFileInfo(folder()).isDir());  // made when missing
  EXPECT_EQ(controls_.CbHWProfiles->count(), 0);
  EXPECT_FALSE(controls_.CbHWProfiles->isEnabled());
  EXPECT_FALSE(controls_.btApplyHWProfile->isEnabled());
  EXPECT_EQ(Text(details()), "No hardware profiles found in HWProfiles.");

  // With nothing listed, Apply only prompts and never calls the applied hook.
  group_->ApplySelectedHWProfileClick();
  EXPECT_EQ(prompter_.texts(), QStringList{"Select a hardware profile first."});
  EXPECT_TRUE(applied_.isEmpty());
}

TEST_F(HWProfileGroupTest, TheListKeepsItsSelectionByNameAndSummarisesIt) {
  WriteFileMakingFolder(profile("beta.zhp"), R"({"target_chip":"ESP32-S3","sdcard":{"enable":true}})");
  WriteFileMakingFolder(profile("Alpha.zhp"), "{}");
  WriteFileMakingFolder(profile("broken.zhp"), "{not json");
  WriteFileMakingFolder(profile("notes.txt"), "{}");
  group_->ReloadHWProfileList();
  // Only the three .zhp files are listed, by name without the extension, in the order Alpha, beta,
  // broken. notes.txt is left out, and broken.zhp is listed even though its summary cannot be
  // read.
  ASSERT_EQ(controls_.CbHWProfiles->count(), 3);
  EXPECT_TRUE(controls_.CbHWProfiles->isEnabled());
  EXPECT_TRUE(controls_.btApplyHWProfile->isEnabled());
  EXPECT_EQ(Text(listText()), "Alpha");
  // An empty object summarises as unknown chip, no display, SD off and audio off.
  EXPECT_EQ(Text(details()), "Unknown chip | Display: not configured | SD: off | Audio: off");

  controls_.CbHWProfiles->setCurrentIndex(2);  // the user's choice
  EXPECT_EQ(Text(listText()), "broken");
  EXPECT_EQ(Text(details()), "Unable to read profile summary.");
  controls_.CbHWProfiles->setCurrentIndex(1);
  EXPECT_EQ(Text(listText()), "beta");
  EXPECT_EQ(Text(details()), "ESP32-S3 | Display: not configured | SD: on | Audio: off");

  // Aardvark sorts first, so beta moves from index 1 to 2. The selection stays on beta because it
  // is kept by name.
  WriteFileMakingFolder(profile("Aardvark.zhp"), "{}");
  group_->ReloadHWProfileList();
  EXPECT_EQ(Text(listText()), "beta");
  EXPECT_EQ(group_->HWProfileFiles().size(), 4);
  EXPECT_EQ(Text(group_->SelectedHWProfilePath()), Text(profile("beta.zhp")));
}

TEST_F(HWProfileGroupTest, ExportWritesTheProfileReloadsAndSelectsIt) {
  WriteFileMakingFolder(profile("Zeta.zhp"), "{}");
  group_->ReloadHWProfileList();
  settings_.mcu.setText("ESP32-S3");
  LoadFlashModes(settings_);
  settings_.sdEnable = true;
  // The answer has no extension. The written file is MyBoard.zhp, so the group adds ".zhp".
  prompter_.answerText(profile("MyBoard"));
  controls_.btExportProfile->click();

  // For the save dialog, the recorded text is the folder it opened in.
  EXPECT_EQ(prompter_.texts(), QStringList{folder()});  // the save dialog opened in the folder
  EXPECT_EQ(prompter_.prompts()[0].caption, "Save HW Profile");
  const QByteArray file = ReadBytes(profile("MyBoard.zhp"));
  // The file is indented JSON starting with profile_version and then target_chip.
  EXPECT_TRUE(file.startsWith("{\n  \"profile_version\": \"1.0\",\n  \"target_chip\": \"ESP32-S3\",")) << file.left(80).data();
  EXPECT_EQ(Text(listText()), "MyBoard");
  EXPECT_EQ(Text(details()), "ESP32-S3 | Display: ILI9341 240x320 SPI | SD: on | Audio: off");
  // Export commits the settings once, reloads the list, selects the new file and logs in the
  // <00D200> tag, but leaves the settings' profile name unchanged.
  EXPECT_EQ(commits_, 1);
  EXPECT_EQ(log_, QStringList{"<00D200>Hardware profile exported to: MyBoard.zhp"});
  EXPECT_TRUE(chosenName_.isEmpty());  // exporting does not name the settings' profile
}

TEST_F(HWProfileGroupTest, AFailedExportLeavesTheOldFileAndSaysWhy) {
  WriteFileMakingFolder(profile("Old.zhp"), R"({"target_chip":"ESP32"})");
  group_->ReloadHWProfileList();
  prompter_.answerText(profile("Old.zhp"));
  {
    // The 64-byte limit lasts only for this block, so this one export fails. The old file keeps
    // its bytes, the error comes as a second prompt after the save dialog, and no temporary file
    // stays in the folder.
    FileSizeLimit limit(64);
    controls_.btExportProfile->click();
  }
  EXPECT_EQ(ReadBytes(profile("Old.zhp")), R"({"target_chip":"ESP32"})");
  ASSERT_EQ(prompter_.prompts().size(), 2u);
  EXPECT_EQ(prompter_.prompts()[1].messageKind, MessageKind::Error);
  EXPECT_TRUE(prompter_.prompts()[1].text.startsWith("Error writing the profile: ")) << Text(prompter_.prompts()[1].text);
  EXPECT_TRUE(log_.isEmpty());
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"Old.zhp"});  // no temporary left

  // An empty answer acts as a cancel: only the dialog prompt is added, and the folder is
  // unchanged.
  prompter_.answerText(QString());  // cancelled: nothing happens
  controls_.btExportProfile->click();
  EXPECT_EQ(prompter_.prompts().size(), 3u);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"Old.zhp"});
}

TEST_F(HWProfileGroupTest, ApplyTheSelectedProfile) {
  WriteFileMakingFolder(profile("Bench.zhp"), R"({"target_chip":"ESP32","tft":{"type":"ST7789","width":135,"bus":"spi"}})");
  group_->ReloadHWProfileList();
  // The flash mode is moved to index 2 before Apply. Since the profile keeps the chip, the modes
  // are not refilled and this choice survives.
  settings_.flashMode.setIndex(2);
  const QString flashMode = settings_.flashMode.text();
  controls_.btApplyHWProfile->click();

  EXPECT_TRUE(prompter_.prompts().empty());
  EXPECT_EQ(applied_, QStringList{"Hardware profile applied."});
  EXPECT_EQ(Text(chosenName_), "Bench");
  EXPECT_EQ(Text(settings_.controller.text()), "ST7789");
  EXPECT_EQ(Text(settings_.width), "135");
  // The chip did not change: the flash modes were not refilled.
  EXPECT_EQ(settings_.flashMode.text(), flashMode);
  // The two log lines come in this order: first the general applied note, then the name of the
  // applied file.
  EXPECT_EQ(log_, (QStringList{"<00D200>Hardware profile applied. Use Save Profile to persist it.",
                               "<00D200>Selected hardware profile applied: Bench.zhp"}));
}

TEST_F(HWProfileGroupTest, ApplyFailuresAreShownInABox) {
  WriteFileMakingFolder(profile("Half.zhp"), R"({"target_chip":"ESP32-P4","sdcard":{"enable":true},"tft":[1]})");
  WriteFileMakingFolder(profile("Gone.zhp"), "{}");
  group_->ReloadHWProfileList();
  // Gone.zhp is deleted after listing, so it stays in the list and is selected first, because it
  // sorts before Half.
  QFile::remove(profile("Gone.zhp"));

  controls_.btApplyHWProfile->click();  // Gone, selected first
  controls_.CbHWProfiles->setCurrentIndex(1);
  // For Half, target_chip and sdcard are applied before the array under "tft" stops the read. Only
  // this failure reaches the applied hook. The missing file is reported in a box before any hook
  // is called.
  controls_.btApplyHWProfile->click();  // Half
  EXPECT_EQ(prompter_.texts(), (QStringList{"Hardware profile file not found: " + profile("Gone.zhp"),
                                            "Error reading the profile: Hardware profile member \"tft\" is not a JSON object."}));
  // What was read before the error stays read, and the window is told.
  EXPECT_TRUE(settings_.sdEnable);
  EXPECT_EQ(Text(settings_.mcu.text()), "ESP32-P4");
  ASSERT_EQ(applied_.size(), 1);
  EXPECT_TRUE(applied_[0].startsWith("error: "));
  EXPECT_TRUE(chosenName_.isEmpty());
  EXPECT_TRUE(log_.isEmpty());
}

TEST_F(HWProfileGroupTest, ImportAppliesAFileWhereItLies) {
  WriteFileMakingFolder(profile("Listed.zhp"), "{}");
  group_->ReloadHWProfileList();
  // The imported file lies outside the profile folder. It is applied where it lies: not copied,
  // the list not changed, and the name taken from the file name.
  const QString outside = temp_.path() + "/elsewhere/Borrowed.zhp";
  WriteFileMakingFolder(outside, R"({"target_chip":"ESP32","audio":{"enable":true,"backend":"buzzer","buzzer_pin":25}})");
  prompter_.answerText(outside);
  controls_.btImportProfile->click();

  ASSERT_EQ(prompter_.prompts().size(), 1u);
  EXPECT_EQ(prompter_.prompts()[0].caption, "Import HW profile");
  EXPECT_EQ(prompter_.prompts()[0].text, folder());
  EXPECT_EQ(Text(chosenName_), "Borrowed");
  EXPECT_TRUE(settings_.audioEnable);
  EXPECT_EQ(Text(settings_.audioBuzzerPin), "25");
  EXPECT_EQ(Text(listText()), "Listed");  // not copied, not selected
  EXPECT_EQ(controls_.CbHWProfiles->count(), 1);
  EXPECT_FALSE(QFile::exists(profile("Borrowed.zhp")));

  // A root that is an array fails with an error box, and chosenName_ keeps "Borrowed" from the
  // earlier import.
  WriteFileMakingFolder(temp_.path() + "/elsewhere/Bad.zhp", "[1, 2]");
  prompter_.answerText(temp_.path() + "/elsewhere/Bad.zhp");
  controls_.btImportProfile->click();
  EXPECT_EQ(Text(prompter_.prompts().back().text), "Error reading the profile: Hardware profile root is not a JSON object.");
  EXPECT_EQ(Text(chosenName_), "Borrowed");
}

TEST_F(HWProfileGroupTest, ImportOfAListedFileSelectsIt) {
  WriteFileMakingFolder(profile("A.zhp"), "{}");
  WriteFileMakingFolder(profile("B.zhp"), R"({"target_chip":"ESP32"})");
  group_->ReloadHWProfileList();
  // The path with "/../" and "/./" resolves to the listed B.zhp, so importing it selects that
  // entry and shows its summary.
  prompter_.answerText(folder() + "/../HWProfiles/./B.zhp");
  controls_.btImportProfile->click();
  EXPECT_EQ(Text(listText()), "B");
  EXPECT_EQ(Text(details()), "ESP32 | Display: not configured | SD: off | Audio: off");

  // A link to a listed file is that file.
  ASSERT_TRUE(QFile::link(profile("A.zhp"), temp_.path() + "/link.zhp"));
  group_->SelectHWProfileByPath(temp_.path() + "/link.zhp");
  EXPECT_EQ(Text(listText()), "A");
  // A path matching no listed file leaves the selection where it was.
  group_->SelectHWProfileByPath(temp_.path() + "/none.zhp");
  EXPECT_EQ(Text(listText()), "A");
}

TEST_F(HWProfileGroupTest, ExportThenApplyReproducesDisplayAndAudio) {
  settings_.mcu.setText("ESP32-P4");
  LoadFlashModes(settings_);
  settings_.controller.setText("ST7703");
  settings_.displayBus.setText("MIPI-DSI");
  // The bus handler is called directly, as the page would call it after the bus changes.
  DisplayBusChanged(settings_);
  settings_.dsiEdits[3] = "41";  // pending: the export commits it
  settings_.audioEnable = true;
  settings_.audioBackend.setText("i2s");
  settings_.audioBclk = "12";
  settings_.audioSampleRate.setText("44100");
  prompter_.answerText(profile("P4.zhp"));
  controls_.btExportProfile->click();
  // The copy is taken after the export, so it holds the committed values the file was written
  // from.
  const Esp32Settings exported = settings_;
  EXPECT_EQ(exported.dsi.dsi_dpi_freq_mhz, 41);

  Esp32Settings fresh;
  ApplyDefaults(fresh);
  // The settings are reset to defaults. Apply then uses P4, which the export left selected, and
  // must bring back the same display, DSI and audio values.
  settings_ = fresh;
  controls_.btApplyHWProfile->click();
  EXPECT_EQ(Text(listText()), "P4");
  EXPECT_EQ(Text(settings_.displayBus.text()), "MIPI-DSI");
  EXPECT_EQ(settings_.dsi, exported.dsi);
  EXPECT_EQ(settings_.dsiEdits, exported.dsiEdits);
  EXPECT_EQ(JsonLine(BuildAudioJSON(settings_)), JsonLine(BuildAudioJSON(exported)));
  // The const_cast is needed because BuildHWProfileJSON takes a non-const reference.
  EXPECT_EQ(JsonLine(BuildHWProfileJSON(settings_)), JsonLine(BuildHWProfileJSON(const_cast<Esp32Settings&>(exported))));
}

}  // namespace
