// The music editor's open songs without a window: opening (the starter song
// for a missing file, a warning and a marked tab for one that does not load),
// edits made by the tracker rules reaching the document, the Save / Discard /
// Cancel round with the music editor's texts, saving (the node's size and the
// project file follow), a failed save, renaming and closing.
#include "ide/music/editor_core/song_documents.h"

#include <gtest/gtest.h>

#include <QFile>

#include "ide/music/core/music_templates.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/support/changed_on_disk_table.h"
#include "ide/support/new_link_table.h"
#include "ide/support/temp_project.h"

namespace {

using Kind = ScriptedPrompter::Kind;

// Each test gets a fresh temporary project and a music document set bound to its model, with the
// project file already saved, so a test can delete that file and check that a song save writes it
// again.
class SongDocumentsTest : public ::testing::Test {
 protected:
  // documents is built from project.model, which works only because project is declared before
  // documents; swapping the two fields would bind the set to a model that does not exist yet.
  SongDocumentsTest() : documents(*project.model) {
    project.model->SaveToFile(project.model->ProjectName + QStringLiteral(".zpr"));
  }

  // A music node under Music/ holding `content` (no file when null).
  TProjectNode* AddSong(const QString& name, const char* content) {
    // A null content still writes an empty file so that AddMusicNode is given a path that exists;
    // removing it afterwards leaves a node whose file is missing, the case that opens as the
    // starter song.
    const QString relative = QStringLiteral("Music/") + name;
    project.write(relative, content != nullptr ? QByteArray(content) : QByteArray());
    TProjectNode* node = project.model->AddMusicNode(project.path(relative), project.folder("Music")->Id);
    if (content == nullptr) QFile::remove(project.path(relative));
    return node;
  }
  // An edit as the grid makes it: through the tracker rules, which mark the tab.
  static void Edit(TSongDocument& song) { WriteCellEdit(song.Tab, 1, 2, "G-4"); }
  // Callers use this only after at least one prompt was recorded, since back() needs a non-empty
  // list.
  const ScriptedPrompter::Prompt& LastPrompt() const { return project.prompter.prompts().back(); }

  TempProject project;
  TMusicDocuments documents;
};

// The template with argument 2 loads with 6 ticks a row and 10 song rows, clean and without a
// prompt; a node whose file is missing gives the starter song of 4 rows and 4 instruments, also
// silently.
TEST_F(SongDocumentsTest, OpensTheFileOnceAndAMissingFileAsTheStarterSong) {
  TProjectNode* lead = AddSong("lead.zms", MusicTemplateJson(2).c_str());
  TSongDocument* song = documents.OpenMusicNode(lead->Id);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->Name(), "lead.zms");
  EXPECT_EQ(song->RelativePath(), lead->RelativePath);
  EXPECT_EQ(song->Tab.Model.RowTicks(), 6);
  EXPECT_EQ(song->Tab.SongRowCount(), 10);
  EXPECT_FALSE(song->Modified() || song->Tab.Modified || song->LoadFailed());
  // Right after loading, the undo stack holds exactly one entry, the loaded state.
  EXPECT_EQ(song->Tab.UndoStack.size(), 1u);
  // A second open of the same node returns the document already open, not a new one.
  EXPECT_EQ(documents.OpenMusicNode(lead->Id), song);

  TSongDocument* fresh = documents.OpenMusicNode(AddSong("new.zms", nullptr)->Id);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Tab.SongRowCount(), 4);
  EXPECT_EQ(fresh->Tab.Model.Instruments.size(), 4u);
  EXPECT_FALSE(fresh->Tab.Updating);
  EXPECT_TRUE(project.prompter.prompts().empty());
  // A folder node and an id that no node has both give null instead of a document.
  EXPECT_EQ(documents.OpenMusicNode(project.folder("Music")->Id), nullptr);
  EXPECT_EQ(documents.OpenMusicNode(9999), nullptr);
}

// A root that is a JSON array fails to load; the tab still opens as the starter song and is
// flagged, and nothing overwrites the file until the Save music question is answered Yes.
TEST_F(SongDocumentsTest, AFileThatDoesNotLoadWarnsAndIsReplacedOnlyWhenAsked) {
  TSongDocument* song = documents.OpenMusicNode(AddSong("list.zms", "[1, 2, 3]")->Id);
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(project.prompter.prompts().size(), 1u);
  EXPECT_EQ(LastPrompt().caption, "Music file could not be opened as tracker data");
  EXPECT_EQ(LastPrompt().text, "music file root must be a JSON object\r\n"
                               "A new tracker view was created; save only if you want to replace the file.");
  EXPECT_TRUE(song->LoadFailed() && song->Tab.LoadFailed);
  EXPECT_EQ(song->Tab.SongRowCount(), 4);
  Edit(*song);

  QStringList notSaved;
  // SaveAll skips the unreadable song, reports its name through notSaved and still returns true,
  // leaving the file's bytes as they were.
  EXPECT_TRUE(documents.SaveAll(&notSaved));
  EXPECT_EQ(notSaved, QStringList{"list.zms"});
  EXPECT_EQ(project.read("Music/list.zms"), "[1, 2, 3]");
  // Answers are queued before the call that asks; this No makes SaveMusicTab return false without
  // writing.
  project.prompter.answerNo();
  EXPECT_FALSE(documents.SaveMusicTab(*song));
  EXPECT_EQ(LastPrompt().kind, Kind::Confirm);
  EXPECT_EQ(LastPrompt().caption, "Save music");
  EXPECT_EQ(LastPrompt().text, QString::fromStdString(ReplaceUnreadableQuestionText("list.zms")));
  EXPECT_EQ(project.read("Music/list.zms"), "[1, 2, 3]");
  project.prompter.answerYes();
  EXPECT_TRUE(documents.SaveMusicTab(*song));
  // After Yes the file holds the serialised model and the load-failed and modified flags are all
  // cleared.
  EXPECT_EQ(project.read("Music/list.zms").toStdString(), SongFileText(song->Tab.Model));
  EXPECT_FALSE(song->LoadFailed() || song->Tab.LoadFailed || song->Tab.Modified);
}

TEST_F(SongDocumentsTest, TheRoundAsksWithTheMusicTextsAndASaveUpdatesTheNodeAndTheProject) {
  TProjectNode* first = AddSong("a.zms", MusicTemplateJson(1).c_str());
  TProjectNode* second = AddSong("b.zms", MusicTemplateJson(3).c_str());
  TSongDocument& a = *documents.OpenMusicNode(first->Id);
  TSongDocument& b = *documents.OpenMusicNode(second->Id);
  EXPECT_FALSE(documents.HasUnsavedChanges());
  Edit(a);
  Edit(b);
  // The tracker rules marked the tabs; the set takes the marks over.
  EXPECT_TRUE(documents.HasUnsavedChanges());
  const QString projectFile = project.path(project.model->ProjectName + QStringLiteral(".zpr"));
  // Deleting the project file means its reappearance can only come from the save made during the
  // round.
  QFile::remove(projectFile);

  // Answers are consumed in prompt order: Yes saves a.zms, then Cancel on b.zms stops the round,
  // so QueryCloseAll returns false after exactly two questions.
  project.prompter.answerYes();
  project.prompter.answerCancel();
  EXPECT_FALSE(documents.QueryCloseAll());
  ASSERT_EQ(project.prompter.prompts().size(), 2u);
  for (const auto& prompt : project.prompter.prompts()) {
    EXPECT_EQ(prompt.kind, Kind::YesNoCancel);
    EXPECT_EQ(prompt.caption, "Save music");
  }
  EXPECT_EQ(project.prompter.prompts()[0].text, "There are unsaved changes in \"a.zms\". Save before closing?");
  EXPECT_EQ(project.prompter.prompts()[1].text, "There are unsaved changes in \"b.zms\". Save before closing?");
  // The first was saved by the round: flags cleared, the node's size and the project file follow.
  EXPECT_EQ(project.read("Music/a.zms").toStdString(), SongFileText(a.Tab.Model));
  EXPECT_FALSE(a.Modified() || a.Tab.Modified);
  // The node's FileSize is set to the byte count just written.
  EXPECT_EQ(first->FileSize, project.read("Music/a.zms").size());
  EXPECT_TRUE(QFile::exists(projectFile));
  EXPECT_TRUE(b.Tab.Modified);
  EXPECT_EQ(project.read("Music/b.zms").toStdString(), MusicTemplateJson(3));

  // No discards: the song stays modified until it is closed.
  project.prompter.answerNo();
  // No lets the close go ahead without saving and without clearing the tab's modified flag.
  EXPECT_TRUE(documents.QueryClose(b));
  EXPECT_TRUE(b.Tab.Modified);
  // Once the only modified song is closed, the set reports no unsaved changes, since a.zms was
  // already saved.
  documents.Close(second->Id);
  EXPECT_EQ(documents.Find(second->Id), nullptr);
  EXPECT_FALSE(documents.HasUnsavedChanges());
}

TEST_F(SongDocumentsTest, AFailedSaveIsShownAndTheSongStaysModified) {
  TProjectNode* node = AddSong("song.zms", MusicTemplateJson(0).c_str());
  TSongDocument& song = *documents.OpenMusicNode(node->Id);
  Edit(song);
  // The file's folder is a file: nothing can be written there.
  project.write("Blocked", "x");
  const QString blocked = project.path("Blocked/song.zms");
  // Rename only points the document at the new path; the failure comes at the save that follows.
  documents.Rename(song, blocked);
  EXPECT_FALSE(documents.SaveMusicTab(song));
  EXPECT_EQ(LastPrompt().messageKind, MessageKind::Error);
  EXPECT_EQ(LastPrompt().caption, "Save music");
  // The message starts with the failing path and a colon; the reason after it comes from the
  // system, so only the prefix is checked, and the full text is printed if the check fails.
  EXPECT_TRUE(LastPrompt().text.startsWith("cannot write " + blocked + ": ")) << LastPrompt().text.toStdString();
  EXPECT_TRUE(song.Tab.Modified);
  EXPECT_TRUE(documents.HasUnsavedChanges());
}

// The node's name and paths are changed by hand, so RenameMusicNode has to copy them into the open
// document; the unsaved edit survives, the save goes to the new path, and old.zms keeps its
// template text.
TEST_F(SongDocumentsTest, RenameFollowsTheNodeAndKeepsTheChanges) {
  TProjectNode* node = AddSong("old.zms", MusicTemplateJson(1).c_str());
  TSongDocument& song = *documents.OpenMusicNode(node->Id);
  Edit(song);
  node->Name = QStringLiteral("new.zms");
  node->RelativePath = QStringLiteral("Music/new.zms");
  node->FullPath = project.path("Music/new.zms");
  documents.RenameMusicNode(node->Id);
  EXPECT_EQ(song.Name(), "new.zms");
  EXPECT_EQ(song.RelativePath(), node->RelativePath);
  EXPECT_EQ(song.FilePath(), project.path("Music/new.zms"));
  EXPECT_TRUE(song.Tab.Modified);
  EXPECT_TRUE(documents.SaveMusicTab(song));
  EXPECT_EQ(project.read("Music/new.zms").toStdString(), SongFileText(song.Tab.Model));
  EXPECT_EQ(project.read("Music/old.zms").toStdString(), MusicTemplateJson(1));
}

TEST_F(SongDocumentsTest, SavingANodeWritesOnlyAnEditedSong) {
  // Spaced out, so that any write would change the bytes.
  const QByteArray original = QByteArray::fromStdString(MusicTemplateJson(0)).replace(",", ", ");
  TProjectNode* node = AddSong("song.zms", original.constData());
  // A node with no open document counts as saved and nothing is written.
  EXPECT_TRUE(documents.SaveNode(node->Id));  // not open
  TSongDocument& song = *documents.OpenMusicNode(node->Id);
  // Open but unedited: SaveNode returns true and the spaced-out bytes stay as they were, so no
  // write happened.
  EXPECT_TRUE(documents.SaveNode(node->Id));
  EXPECT_EQ(project.read("Music/song.zms"), original);
  Edit(song);
  EXPECT_TRUE(documents.SaveNode(node->Id));
  EXPECT_EQ(project.read("Music/song.zms").toStdString(), SongFileText(song.Tab.Model));
  EXPECT_FALSE(song.Tab.Modified);
  EXPECT_FALSE(documents.HasUnsavedChanges());
  // No step of this test asked the user anything.
  EXPECT_TRUE(project.prompter.prompts().empty());
}

// A song edited through the tracker rules, in the table every document set meets.
class SongChangedOnDiskRow : public ChangedOnDiskRow {
 public:
  // kindWord and caption are the texts the shared table checks expect for music; the project file
  // is saved so that saves in the table start from an existing one.
  SongChangedOnDiskRow() {
    kindWord = QStringLiteral("Music");
    caption = QStringLiteral("Save music");
    project_.model->SaveToFile(project_.model->ProjectName + QStringLiteral(".zpr"));
  }
  void OpenAndEdit() override {
    // Same setup as the fixture tests: a template file, a node for it under Music, and one cell
    // edit made through the tracker rules so the tab is marked modified.
    project_.write(QStringLiteral("Music/theme.zms"), QByteArray::fromStdString(MusicTemplateJson(1)));
    node_ = project_.model->AddMusicNode(project_.path(QStringLiteral("Music/theme.zms")), project_.folder("Music")->Id);
    song_ = documents_.OpenMusicNode(node_->Id);
    // A failed ASSERT here returns only from OpenAndEdit, leaving song_ null.
    ASSERT_NE(song_, nullptr);
    WriteCellEdit(song_->Tab, 1, 2, "G-4");
  }
  bool Save() override { return documents_.SaveMusicTab(*song_); }
  bool SaveAll() override { return documents_.SaveAll(); }
  bool CloseRound() override { return documents_.QueryCloseAll(); }
  void Rename() override {
    // Unlike the fixture test, the rename goes through the model, which returns null when it
    // fails.
    ASSERT_NE(project_.model->RenameNode(node_->Id, QStringLiteral("intro.zms")), nullptr);
    documents_.RenameMusicNode(node_->Id);
  }
  QString Path() const override { return song_->FilePath(); }
  QString Name() const override { return song_->Name(); }
  // Still unsaved only when both the tab's flag and the set's report agree.
  bool StillUnsaved() const override { return song_->Tab.Modified && documents_.HasUnsavedChanges(); }
  // The file holds the edits when its bytes equal the serialisation of the current model.
  bool FileHoldsEdits() const override { return ReadBytes(Path()).toStdString() == SongFileText(song_->Tab.Model); }
  ScriptedPrompter& Prompter() override { return project_.prompter; }

 private:
  TempProject project_;
  // The in-class initialiser reads project_.model, so project_ must stay declared before
  // documents_.
  TMusicDocuments documents_{*project_.model};
  TProjectNode* node_ = nullptr;
  TSongDocument* song_ = nullptr;
};

TEST(SongDocumentsTable, AFileChangedOnDiskIsWrittenOverOnlyOnYes) {
  // The factory gives each case of the table its own row, and with it its own temporary project.
  CheckChangedOnDiskTable([] { return std::make_unique<SongChangedOnDiskRow>(); });
}

TEST(SongDocumentsTable, AFileTurnedIntoALinkSinceItWasReadIsNeverWrittenThroughIt) {
  CheckNewLinkTable([] { return std::make_unique<SongChangedOnDiskRow>(); });
}

// A caller that holds the set as the shared set gets the music editor's own
// round and save-all: an edit the tracker rules marked on the tab counts.
TEST_F(SongDocumentsTest, TheSharedSetsRoundAndSaveAllAreTheEditors) {
  TSongDocument& song = *documents.OpenMusicNode(AddSong("song.zms", MusicTemplateJson(1).c_str())->Id);
  TDocumentSet<TSongDocument>& shared = documents;
  Edit(song);
  EXPECT_TRUE(shared.HasUnsavedChanges());
  project.prompter.answerCancel();
  EXPECT_FALSE(shared.QueryCloseAll());
  // The Cancel ends the round after a single question, the music close question for song.zms.
  EXPECT_EQ(project.prompter.texts(), QStringList{QString::fromStdString(CloseQuestionText("song.zms"))});
  // Even after the cancelled round, SaveAll through the base reference writes the song and clears
  // its unsaved state.
  EXPECT_TRUE(shared.SaveAll());
  EXPECT_EQ(project.read("Music/song.zms").toStdString(), SongFileText(song.Tab.Model));
  EXPECT_FALSE(shared.HasUnsavedChanges());
}

}  // namespace
