// The music editor window's tabs and song files: opening, editing across
// selected rows, saving (the song text, the node's size, the project file),
// closing with each answer, the project close stopped by Cancel, a file that
// failed to load, and Validate without any file written.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QSpinBox>

#include "ide/music/core/song_mapping.h"
#include "ide/music/core/tracker/tab_files.h"
#include "music_window.h"

namespace {

// The window's status-bar text as a std::string, for comparing and searching.
std::string Status(MusicWindow& window) { return window.form->StatusText().toStdString(); }

TEST(MusicEditorWindow, OpensATemplateUnmodifiedAndAMissingFileAsTheDefaultSong) {
  MusicWindow window;
  // A template opens unmodified, with more than 4 rows, the tempo box matching the song and Save
  // disabled.
  TMusicEditorTabData& tab = window.open(window.addTemplate("lead.zms", 1));
  EXPECT_FALSE(tab.Tab.Modified);
  EXPECT_EQ(window.form->Pages()->tabText(0), "lead.zms");
  EXPECT_GT(tab.Tab.SongRowCount(), 4);
  EXPECT_EQ(tab.TempoEdit->value(), tab.Tab.Model.TempoMs());
  EXPECT_EQ(tab.Tab.UndoStack.size(), 1u);
  EXPECT_FALSE(window.form->Button("btnSave")->isEnabled());

  // A node whose file is missing opens without any prompt as the default song of 4 rows and 4
  // instruments.
  TMusicEditorTabData& fresh = window.open(window.addSong("new.zms", nullptr));
  EXPECT_FALSE(fresh.Tab.Modified);
  EXPECT_EQ(fresh.Tab.SongRowCount(), 4);
  EXPECT_EQ(fresh.Tab.Model.Instruments.size(), 4u);
  EXPECT_TRUE(window.project.prompter.prompts().empty());
  EXPECT_EQ(window.form->TabCount(), 2);
  // Opening it again only activates its tab.
  window.form->OpenMusicNode(window.form->TabAt(0)->NodeId);
  EXPECT_EQ(window.form->TabCount(), 2);
  EXPECT_EQ(window.form->ActiveTabData(), window.form->TabAt(0));
}

TEST(MusicEditorWindow, AnEditOverFiveSelectedRowsIsOneUndoStep) {
  MusicWindow window;
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  // The default song has 4 rows; each duplication adds rows, and the second copies grid rows 2..5,
  // so at least 8 rows exist to select.
  window.form->btnDuplicateRowClick();  // more rows to select
  window.select(1, 2, 21, 5);
  window.form->btnDuplicateRowClick();
  ASSERT_GE(tab.Tab.SongRowCount(), 8);
  const size_t undo = tab.Tab.UndoStack.size();
  window.select(3, 5, 3, 9);
  // Typing at grid row 9 with grid rows 5..9 selected fills all five, as one undo entry.
  window.type(3, 9, "80");
  for (int row = 5; row <= 9; row++) EXPECT_EQ(tab.Tab.Model.TrackerCell(3, row), "80") << row;
  EXPECT_EQ(Status(window), "Set Tone 0 Vol on 5 row(s)");
  EXPECT_EQ(tab.Tab.UndoStack.size(), undo + 1);
  EXPECT_TRUE(tab.Tab.Modified);
  // A modified song shows "*" after its tab name and a dot on the Save button.
  EXPECT_EQ(window.form->Pages()->tabText(0), "song.zms*");
  EXPECT_EQ(window.form->Button("btnSave")->text(), "Save ●");
  // Undo restores the cells and its status begins with "Undo (".
  window.form->Undo();
  EXPECT_NE(tab.Tab.Model.TrackerCell(3, 5), "80");
  EXPECT_EQ(Status(window).rfind("Undo (", 0), 0u);
}

TEST(MusicEditorWindow, SaveWritesTheSongTextTheNodeSizeAndTheProjectFile) {
  MusicWindow window;
  TProjectNode* node = window.addSong("song.zms", nullptr);
  TMusicEditorTabData& tab = window.open(node);
  window.type(1, 4, "G-4");
  const QString projectFile = window.project.path(window.project.model->ProjectName + ".zpr");
  // The project file is removed first, so its reappearance shows that Save writes it too.
  QFile::remove(projectFile);
  window.form->btnSaveClick();
  const QByteArray written = window.project.read("Music/song.zms");
  // The file holds the song's JSON followed by CRLF, and the node's size is set to the byte count
  // written.
  EXPECT_EQ(written.toStdString(), BuildSongJson(tab.Tab.Model) + "\r\n");
  EXPECT_EQ(node->FileSize, written.size());
  EXPECT_TRUE(QFile::exists(projectFile));
  EXPECT_FALSE(tab.Tab.Modified);
  EXPECT_EQ(Validation(window), "● saved");
  EXPECT_EQ(window.form->Pages()->tabText(0), "song.zms");
}

// The state at the right of the status bar is the song in front's: an edit of
// any kind makes it modified, a save saved, and a switch of tabs shows the
// other song's own state at once.
TEST(MusicEditorWindow, TheSongStateFollowsEditsSavesAndTheSongInFront) {
  struct Edit {
    const char* kind;
    // A plain function pointer, which the captureless lambdas below convert to.
    void (*apply)(MusicWindow& window);
  };
  const Edit edits[] = {
      {"a cell", [](MusicWindow& window) { window.type(1, 4, "G-4"); }},
      {"a song setting", [](MusicWindow& window) { window.tab().TempoEdit->stepUp(); }},
      {"an instrument cell",
       [](MusicWindow& window) {
         TInstrumentGridModel& instruments = *window.tab().InstrumentModel;
         instruments.setData(instruments.index(0, icVolume), QStringLiteral("90"));
       }},
      {"a row command", [](MusicWindow& window) { window.form->btnInsertRowClick(); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.kind);
    // A fresh window for each kind, so no saved or modified state carries over between kinds.
    MusicWindow window;
    QTabWidget& pages = *window.form->Pages();
    window.open(window.addSong("first.zms", nullptr));
    edit.apply(window);
    EXPECT_EQ(Validation(window), "● modified");
    window.form->btnSaveClick();
    EXPECT_EQ(Validation(window), "● saved");
    EXPECT_EQ(window.form->ValidationColor(), 0x8AD66Bu);

    window.open(window.addSong("second.zms", nullptr));
    edit.apply(window);
    ASSERT_EQ(pages.tabText(1), "second.zms*");
    EXPECT_EQ(Validation(window), "● modified");
    // Switching tabs shows the song in front's own state at once, with no edit needed.
    pages.setCurrentIndex(0);
    EXPECT_EQ(Validation(window), "● saved");
    pages.setCurrentIndex(1);
    EXPECT_EQ(Validation(window), "● modified");

    // Saved, then edited again: no longer saved.
    window.form->btnSaveClick();
    EXPECT_EQ(Validation(window), "● saved");
    // Any edit after a save marks the song modified again.
    edit.apply(window);
    EXPECT_EQ(pages.tabText(1), "second.zms*");
    EXPECT_EQ(Validation(window), "● modified");
    pages.setCurrentIndex(0);
    EXPECT_EQ(Validation(window), "● saved");
  }
}

TEST(MusicEditorWindow, ASaveThatFailsIsShownAndKeepsTheTabModified) {
  MusicWindow window;
  TProjectNode* node = window.addSong("song.zms", nullptr);
  TMusicEditorTabData& tab = window.open(node);
  window.type(1, 4, "G-4");
  // The file's folder is a file: nothing can be written there.
  window.project.write("Blocked", "x");
  window.form->Documents().Rename(tab.Document, window.project.path("Blocked/song.zms"));
  // Yes to "Save before closing?" runs a save that fails; the close then returns false and the tab
  // stays open and modified.
  window.project.prompter.answerYes();
  EXPECT_FALSE(window.form->CloseMusicNode(node->Id));
  EXPECT_EQ(window.form->TabCount(), 1);
  EXPECT_TRUE(tab.Tab.Modified);
  ASSERT_EQ(window.project.prompter.prompts().size(), 2u);
  // The second prompt is the error about the failed save.
  EXPECT_EQ(window.project.prompter.prompts()[1].messageKind, MessageKind::Error);
}

TEST(MusicEditorWindow, CloseAsksAndFollowsYesNoAndCancel) {
  MusicWindow window;
  TProjectNode* node = window.addSong("song.zms", nullptr);
  window.open(node);
  window.type(1, 4, "G-4");
  // Cancel keeps the tab open and writes nothing; the file was never created, since addSong
  // removed it.
  window.project.prompter.answerCancel();
  EXPECT_FALSE(window.form->CloseMusicNode(node->Id));
  EXPECT_EQ(window.form->TabCount(), 1);
  EXPECT_EQ(window.project.prompter.prompts().back().text.toStdString(),
            "There are unsaved changes in \"song.zms\". Save before closing?");
  EXPECT_FALSE(window.project.exists("Music/song.zms"));

  // No closes the tab and still writes nothing.
  window.project.prompter.answerNo();
  EXPECT_TRUE(window.form->CloseMusicNode(node->Id));
  EXPECT_EQ(window.form->TabCount(), 0);
  EXPECT_FALSE(window.project.exists("Music/song.zms"));

  window.open(node);
  window.type(1, 4, "G-4");
  // Yes saves before closing, so reopening the node reads "G-4" back from the file.
  window.project.prompter.answerYes();
  window.form->btnCloseMusicTabClick();
  EXPECT_EQ(window.form->TabCount(), 0);
  EXPECT_EQ(Status(window), "Ready");
  EXPECT_EQ(window.open(node).Tab.Model.TrackerCell(1, 4), "G-4");
}

TEST(MusicEditorWindow, TheProjectCloseAsksForEachAndStopsAtCancel) {
  MusicWindow window;
  window.open(window.addSong("a.zms", nullptr));
  window.type(1, 4, "G-4");
  window.open(window.addSong("b.zms", nullptr));
  window.type(1, 4, "A-4");
  EXPECT_TRUE(window.form->HasUnsavedChanges());

  // The shell asks first: Cancel stops the close, nothing after it is asked
  // and nothing is lost.
  window.project.prompter.answerCancel();
  // Cancel on the first unsaved song stops the whole close, so the second song is never asked
  // about and both tabs remain.
  EXPECT_FALSE(window.form->QueryCloseAll());
  EXPECT_EQ(window.form->TabCount(), 2);
  EXPECT_EQ(window.project.prompter.prompts().size(), 1u);

  window.project.prompter.clear();
  window.project.prompter.answerNo();
  window.project.prompter.answerNo();
  // With No for each, both songs are asked about and the close may go ahead; CloseAllDocuments
  // then removes the tabs.
  EXPECT_TRUE(window.form->QueryCloseAll());
  EXPECT_EQ(window.project.prompter.prompts().size(), 2u);
  window.form->CloseAllDocuments();
  EXPECT_EQ(window.form->TabCount(), 0);
}

TEST(MusicEditorWindow, AFileThatFailedToLoadIsNeverWrittenUnasked) {
  MusicWindow window;
  // "[1, 2, 3]" is JSON but not an object, so loading fails with one prompt and the tab holds the
  // default 4-row song.
  TProjectNode* node = window.addSong("list.zms", "[1, 2, 3]");
  TMusicEditorTabData& tab = window.open(node);
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(window.project.prompter.prompts()[0].caption, "Music file could not be opened as tracker data");
  EXPECT_TRUE(window.project.prompter.prompts()[0].text.startsWith("music file root must be a JSON object\r\n"));
  EXPECT_EQ(tab.Tab.SongRowCount(), 4);
  window.type(1, 4, "G-4");

  // SaveAllModified returns true yet leaves the failed file untouched and the tab modified,
  // reporting "Not saved" in the status.
  EXPECT_TRUE(window.form->SaveAllModified());
  EXPECT_EQ(window.project.read("Music/list.zms"), "[1, 2, 3]");
  EXPECT_TRUE(tab.Tab.Modified);
  EXPECT_NE(Status(window).find("Not saved"), std::string::npos);

  // An explicit Save asks first; No keeps the file.
  window.project.prompter.answerNo();
  // An explicit Save asks first; No keeps the file, and Yes overwrites it with a JSON object and
  // clears LoadFailed.
  window.form->btnSaveClick();
  EXPECT_EQ(window.project.read("Music/list.zms"), "[1, 2, 3]");
  window.project.prompter.answerYes();
  window.form->btnSaveClick();
  EXPECT_TRUE(window.project.read("Music/list.zms").startsWith("{"));
  EXPECT_FALSE(tab.Tab.LoadFailed);
}

TEST(MusicEditorWindow, ValidateReportsCellErrorsCompilerErrorsAndTheSizeWithoutWritingFiles) {
  // A temporary folder of the test's own: other tests running meanwhile
  // write into the system's.
  QTemporaryDir own;
  // TMPDIR is set before the window is made, so QDir::tempPath points at this folder; the ASSERT
  // checks that it does.
  const QByteArray savedTemporary = qgetenv("TMPDIR");
  qputenv("TMPDIR", own.path().toUtf8());
  MusicWindow window;
  const QString temporary = QDir::tempPath();
  ASSERT_EQ(temporary, own.path());
  // Hidden files are listed too, so any file Validate left behind would show when the lists are
  // compared at the end.
  const QStringList before = QDir(temporary).entryList(QDir::Files | QDir::Hidden);
  TMusicEditorTabData& tab = window.open(window.addSong("song.zms", nullptr));
  // 999 is a cell error: Validate shows one prompt and "● 1 error" without compiling.
  window.type(2, 3, "999");
  window.form->btnValidateClick();
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(window.project.prompter.prompts()[0].caption, "Music validation failed");
  EXPECT_EQ(window.project.prompter.prompts()[0].text, "1 cell error(s). See red underlined cells.");
  EXPECT_EQ(Validation(window), "● 1 error");

  // 7 passes the cell checks but the compile fails, reported in a prompt with text.
  window.type(2, 3, "7");  // an instrument no row carries: the compiler refuses it
  window.project.prompter.clear();
  window.form->btnValidateClick();
  EXPECT_EQ(Validation(window), "● compile failed");
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_FALSE(window.project.prompter.prompts()[0].text.isEmpty());

  // With instrument 1 the song is valid: no prompt, and the status reports the compiled preview.
  window.type(2, 3, "1");
  window.project.prompter.clear();
  window.form->btnValidateClick();
  EXPECT_TRUE(window.project.prompter.prompts().empty());
  EXPECT_EQ(Validation(window).rfind("valid - ", 0), 0u);
  EXPECT_EQ(Status(window).rfind("Music is valid. Preview compiled: ", 0), 0u);
  // Validate saves nothing: the tab stays modified and the temporary folder lists the same files
  // as before.
  EXPECT_TRUE(tab.Tab.Modified);
  EXPECT_EQ(QDir(temporary).entryList(QDir::Files | QDir::Hidden), before);
  // A null saved value means TMPDIR was unset, so it is removed again rather than set to an empty
  // value.
  if (savedTemporary.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", savedTemporary);
  }
}

TEST(MusicEditorWindow, NewRunsTheExplorersCommandOrSaysItIsMissing) {
  MusicWindow window;
  window.form->btnNewMusicClick();
  EXPECT_EQ(window.explorer.newMusicCalls, 1);
  // With the flag off the form's explorer callback returns nullptr, and New shows a prompt instead
  // of calling NewMusicFile.
  window.withExplorer = false;
  window.form->btnNewMusicClick();
  ASSERT_EQ(window.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(window.project.prompter.prompts()[0].caption, "New music");
  EXPECT_EQ(window.project.prompter.prompts()[0].text, "The project explorer is not available.");
}

TEST(MusicEditorWindow, RenameFollowsTheNodeAndKeepsTheChanges) {
  MusicWindow window;
  TProjectNode* node = window.addSong("song.zms", nullptr);
  TMusicEditorTabData& tab = window.open(node);
  window.type(1, 4, "G-4");
  node->Name = "tune.zms";
  node->FullPath = window.project.path("Music/tune.zms");
  // The node is renamed by hand, then RenameDocument moves the tab to the new name, keeping the
  // edit and the "*".
  window.form->RenameDocument(node->Id);
  EXPECT_EQ(window.form->Pages()->tabText(0), "tune.zms*");
  EXPECT_TRUE(tab.Tab.Modified);
  // The save writes under the node's new path.
  window.form->btnSaveClick();
  EXPECT_TRUE(window.project.exists("Music/tune.zms"));
}

TEST(MusicEditorWindow, TheSeamsForTheDialogsStartDisabled) {
  MusicWindow window;
  window.open(window.addSong("song.zms", nullptr));
  QToolButton* midi = window.form->Button("FBtnImportMidi");
  // The MIDI button stays disabled, with its tooltip, until an import command is set.
  EXPECT_FALSE(midi->isEnabled());
  EXPECT_EQ(midi->toolTip(), "The MIDI import is not in this build");
  auto* edit = window.form->findChild<QPushButton*>("btnEditInstrument");
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isEnabled());
  int imports = 0;
  // Setting the command enables the button, and a click runs the command once.
  window.form->SetMidiImportCommand([&imports] { imports++; });
  EXPECT_TRUE(midi->isEnabled());
  window.form->btnImportMidiClick();
  EXPECT_EQ(imports, 1);
  // The dialog writes volume 99 and a new name into the record and returns true, accepting the
  // edit.
  window.form->SetInstrumentDialog([](QWidget*, TSongInstrumentSpec& record, QString& name,
                                      TFormMusicEditor::NoteStartCallback, TFormMusicEditor::NoteStopCallback) {
    record.Volume = 99;
    name = "Edited";
    return true;
  });
  EXPECT_TRUE(edit->isEnabled());
  // With no instrument row current, editing only reports in the status line.
  window.form->EditInstrument();
  EXPECT_EQ(window.form->StatusText(), "Select an instrument to edit");
  // Grid row 2 selects instrument 1, whose record takes the dialog's volume and name and leaves
  // the tab modified.
  window.tab().InstrumentGrid->SetCurrentGridRow(2, 0);
  window.form->EditInstrument();
  EXPECT_EQ(window.tab().Tab.Model.Instruments[1][icVolume], "99");
  EXPECT_EQ(window.tab().Tab.Model.Instruments[1][icName], "Edited");
  EXPECT_EQ(window.form->StatusText(), "Edited instrument 1");
  EXPECT_TRUE(window.tab().Tab.Modified);
}

}  // namespace
