// The two dialogs inside the music editor window: the MIDI button imports into
// the active tab (one undo step, "MIDI imported", the report), a preview
// cancelled leaves the tab as it was, a Debian MIDI file is imported, saved
// and compiled; the Edit button opens the instrument dialog, whose Test
// button sounds the edited record through the window's preview slot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/views/instrument_dialog.h"
#include "ide/music/views/midi_import_dialog.h"
#include "ide/music_editor/music_window.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "music/midi/midi_fixtures.h"

namespace {

// Same zero-delay timer answer as for a single dialog, but templated on the dialog type. The same
// helper then answers both the MIDI import dialog and the instrument editor, as long as
// qobject_cast can find the type.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// Installs the window's dialogs when it is built. song() serialises the active tab's model, so
// tests compare whole songs as strings.
struct DialogWindow : MusicWindow {
  DialogWindow() { form->InstallDialogs(); }
  std::string song() { return BuildSongJson(tab().Tab.Model); }
};

TEST(MusicEditorDialogs, ImportReplacesTheSongAsOneUndoStep) {
  DialogWindow window;
  window.open(window.addTemplate("battle.zms", 1));
  const std::string before = window.song();
  QToolButton* midi = window.form->Button(QStringLiteral("FBtnImportMidi"));
  ASSERT_TRUE(midi->isEnabled());
  // The file prompt's answer and the dialog's Import click are queued first, because clicking the
  // MIDI button runs the modal dialog before click() returns.
  window.project.prompter.answerText(QString::fromStdString(MidiFixture("all_messages.mid")));
  WhenShown<TMidiImportDialog>([](TMidiImportDialog& dialog) { dialog.ImportButton()->click(); });
  midi->click();

  const std::string imported = window.song();
  EXPECT_NE(imported, before);
  EXPECT_TRUE(window.tab().Tab.Modified);
  EXPECT_EQ(window.form->ValidationText(), QStringLiteral("MIDI imported"));
  // The same green as qRgb(0x8A, 0xD6, 0x6B), written as a packed value.
  EXPECT_EQ(window.form->ValidationColor(), 0x8AD66Bu);
  const auto& prompts = window.project.prompter.prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].caption, QStringLiteral("Import MIDI into battle.zms"));
  EXPECT_EQ(prompts[1].caption, QStringLiteral("MIDI import complete"));
  EXPECT_TRUE(prompts[1].text.contains(QStringLiteral("battle")));
  // After the import no preview player is left in the window's slot.
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());

  // One Undo restores the song from before the import, and one Redo brings the import back, so the
  // whole replacement is a single undo step.
  window.form->Undo();
  EXPECT_EQ(window.song(), before);
  window.form->Redo();
  EXPECT_EQ(window.song(), imported);
}

TEST(MusicEditorDialogs, PreviewThenCancelLeavesTheTab) {
  DialogWindow window;
  window.open(window.addTemplate("song.zms", 2));
  const std::string before = window.song();
  window.project.prompter.answerText(QString::fromStdString(MidiFixture("all_messages.mid")));
  bool previewed = false;
  WhenShown<TMidiImportDialog>([&window, &previewed](TMidiImportDialog& dialog) {
    dialog.PreviewButton()->click();
    const TPreviewSlot& slot = window.form->PreviewSlot();
    // While the dialog is open, its preview holds the window's preview slot as a song preview tied
    // to no tab.
    previewed = slot.HasPlayer() && !slot.InstrumentPreviewMode() && slot.PlayingTab() == nullptr;
    dialog.CancelButton()->click();
  });
  window.form->btnImportMidiClick();
  EXPECT_TRUE(previewed);
  EXPECT_FALSE(window.form->PreviewSlot().HasPlayer());
  EXPECT_EQ(window.song(), before);
  EXPECT_FALSE(window.tab().Tab.Modified);
  // Cancelling after a preview raises no box and leaves the song and the modified flag as they
  // were.
  EXPECT_EQ(window.project.prompter.prompts().size(), 1u);  // the file dialog only
}

TEST(MusicEditorDialogs, ABadFileIsReported) {
  DialogWindow window;
  window.open(window.addTemplate("song.zms", 0));
  const std::string before = window.song();
  window.project.prompter.answerText(QString::fromStdString(MidiFixture("missing_header.mid")));
  window.form->btnImportMidiClick();
  const auto& prompts = window.project.prompter.prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].caption, QStringLiteral("MIDI analysis failed"));
  EXPECT_EQ(window.song(), before);
  EXPECT_FALSE(window.tab().Tab.Modified);
}

// With no tab open, the run asks for no file and shows only the box telling the user to open one.
TEST(MusicEditorDialogs, NoTabAsksForOne) {
  DialogWindow window;
  window.form->btnImportMidiClick();
  const auto& prompts = window.project.prompter.prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].caption, QStringLiteral("Import MIDI"));
  EXPECT_EQ(prompts[0].text, QStringLiteral("Open or create a music file before importing MIDI."));
}

// A file of openttd-openmsx whose conversion the compiler takes.
std::string CompilableDebianMidi() {
  const std::filesystem::path folder = "/usr/share/games/openttd/baseset/openmsx";
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".mid") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    TMidiImportOptions options;
    std::string json, report, error;
    if (ImportMidiFile(file.string(), "song", options, json, report, error) && CompileMusicJson(json).ok) {
      return file.string();
    }
  }
  return {};
}

TEST(MusicEditorDialogs, DebianFileImportedSavedAndCompiled) {
  const std::string file = CompilableDebianMidi();
  if (file.empty()) GTEST_SKIP() << "openttd-openmsx is missing (scripts/setup.sh test installs it)";
  DialogWindow window;
  TMusicEditorTabData& tab = window.open(window.addTemplate("debian.zms", 0));
  window.project.prompter.answerText(QString::fromStdString(file));
  WhenShown<TMidiImportDialog>([](TMidiImportDialog& dialog) { dialog.ImportButton()->click(); });
  window.form->btnImportMidiClick();
  // The file name is streamed into the failure, so a file that imports badly can be identified.
  ASSERT_EQ(window.form->ValidationText(), QStringLiteral("MIDI imported")) << file;
  // The compile check reads the saved file from disk, not the tab's model, so it covers what
  // saving wrote.
  ASSERT_TRUE(window.form->SaveMusicTab(tab));
  EXPECT_FALSE(tab.Tab.Modified);
  QFile saved(tab.Document.FilePath());
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const MusicCompileResult compiled = CompileMusicJson(saved.readAll().toStdString());
  EXPECT_TRUE(compiled.ok) << compiled.error;
  EXPECT_FALSE(compiled.bytes.empty());
}

TEST(MusicEditorDialogs, EditButtonOpensTheInstrumentDialog) {
  DialogWindow window;
  window.open(window.addTemplate("song.zms", 0));
  auto* edit = window.form->findChild<QPushButton*>(QStringLiteral("btnEditInstrument"));
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isEnabled());
  // Grid row 2 is selected, and the test expects the edit to land in Instruments[1].
  window.tab().InstrumentGrid->SetCurrentGridRow(2, 0);
  bool sounded = false;
  WhenShown<TInstrumentEditorForm>([&window, &sounded](TInstrumentEditorForm& form) {
    form.VolumeKnob()->SetPosition(99);
    form.NameBox()->setText(QStringLiteral("Soft"));
    form.TestButton()->click();
    // The Test button must sound through the window's preview slot in instrument mode. Stop is
    // clicked before OK, and OK writes volume 99 and the name "Soft" into the model.
    sounded = window.form->PreviewSlot().HasPlayer() && window.form->PreviewSlot().InstrumentPreviewMode();
    form.StopButton()->click();
    form.OkButton()->click();
  });
  window.form->EditInstrument();
  EXPECT_TRUE(sounded);
  EXPECT_EQ(window.tab().Tab.Model.Instruments[1][icVolume], "99");
  EXPECT_EQ(window.tab().Tab.Model.Instruments[1][icName], "Soft");
}

}  // namespace
