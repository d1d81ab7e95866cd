// Pull and Merge through the source-control window, in the IDE as ZorvIDE
// wires it, over real repositories: a code file and a song open in their
// editors, each asked about when the command changed it on disk. Yes shows
// the new text, No keeps the editor's; a command that changed nothing (or
// failed before writing anything) asks nothing; a merge that stopped on a
// conflict offers the file git wrote its conflict into.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/file_bytes.h"
#include "ide/support/git_identity.h"
#include "ide/support/ide_main_window.h"
#include "ide/git/git_support.h"

namespace pull_merge_reload_test {

const QByteArray kCodeBefore = "var score = 0\n";
const QByteArray kCodeAfter = "var score = 10\n";
const QString kCodeQuestion = QStringLiteral("File \"Main.zrv\" has changed on disk. Do you want to reload it?");
const QString kSongQuestion = QStringLiteral("Music \"theme.zms\" has changed on disk. Do you want to reload it?");

// The two songs differ in their rows: the empty template has one, the beat
// several.
QByteArray SongBefore() { return QByteArray::fromStdString(MusicTemplateJson(0)); }
QByteArray SongAfter() { return QByteArray::fromStdString(MusicTemplateJson(1)); }

// The IDE with a project under git: Code/Main.zrv and Music/theme.zms, both
// in the first commit.
class ReloadIde : public IdeMainWindow {
 public:
  ReloadIde() {
    UseTestGitIdentity();
    TProjectManager& project = newProject(QStringLiteral("Game"));
    WriteFileMakingFolders(path("Code/Main.zrv"), kCodeBefore);
    WriteFileMakingFolders(path("Music/theme.zms"), SongBefore());
    codeId_ = project.AddCodeNode(path("Code/Main.zrv"), project.FindFolderByName(QStringLiteral("Code"))->Id)->Id;
    songId_ = project.AddMusicNode(path("Music/theme.zms"), project.FindFolderByName(QStringLiteral("Music"))->Id)->Id;
    project.SaveProject();
    projectFile_ = project.ProjectFilePath();
    branch = InitWithFirstCommit(folder());
  }

  QString folder() const { return root() + QStringLiteral("/Game"); }
  QString path(const QString& relative) const { return folder() + QLatin1Char('/') + relative; }

  // Opens the project, the code file and the song in their editors, and the
  // source-control window as the ribbon's Git command does.
  void open() {
    ASSERT_TRUE(window->OpenProject(projectFile_));
    context().show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode))->OpenDocument(codeId_);
    context().show<DocumentEditorPort>(QLatin1String(FormNames::FormMusicEditor))->OpenDocument(songId_);
    git = dynamic_cast<TSourceControlForm*>(window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    ASSERT_NE(git, nullptr);
    ASSERT_NE(codeTab(), nullptr);
    ASSERT_NE(songTab(), nullptr);
    ASSERT_EQ(songRows(), 1);
    prompter.clear();
  }

  TCodeEditorTabData* codeTab() const {
    auto* code = form<TFormSourceCode>(FormNames::FormSourceCode);
    return code != nullptr ? code->TabOfNode(codeId_) : nullptr;
  }
  TMusicEditorTabData* songTab() const {
    auto* music = form<TFormMusicEditor>(FormNames::FormMusicEditor);
    return music != nullptr ? music->TabOfNode(songId_) : nullptr;
  }
  std::string codeText() const { return codeTab() != nullptr ? codeTab()->Editor->Utf8Text() : "<closed>"; }
  int songRows() const { return songTab() != nullptr ? songTab()->Tab.SongRowCount() : -1; }

  void waitForGit() { WaitForBackground(*git); }

  // The reload questions asked since the last clear.
  QStringList questions() const { return Questions(prompter); }

  TSourceControlForm* git = nullptr;
  QString branch;

 private:
  QString projectFile_;
  int32_t codeId_ = -1;
  int32_t songId_ = -1;
};

void SelectBranch(QTreeWidget* list, const QString& name) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    if (list->topLevelItem(i)->text(0).trimmed() == name) list->setCurrentItem(list->topLevelItem(i));
  }
}

// Someone else's clone of the project's remote, where the new code and song
// are committed and pushed.
void PushChangesFromAnotherClone(const ReloadIde& ide, const QString& remote) {
  const QString theirs = ide.root() + QStringLiteral("/theirs");
  Git(ide.root(), {"clone", "-q", remote, theirs});
  WriteFileMakingFolders(theirs + QStringLiteral("/Code/Main.zrv"), kCodeAfter);
  WriteFileMakingFolders(theirs + QStringLiteral("/Music/theme.zms"), SongAfter());
  Git(theirs, {"commit", "-q", "-a", "-m", "Score and beat"});
  Git(theirs, {"push", "-q"});
}

// A remote the project tracks, holding a commit the project does not have yet.
QString RemoteWithNewCommit(const ReloadIde& ide) {
  const QString remote = TrackBareRemote(ide.root(), ide.folder(), ide.branch);
  PushChangesFromAnotherClone(ide, remote);
  return remote;
}

// A branch "topic" of the project with the new code and song.
void TopicBranch(const ReloadIde& ide) {
  Git(ide.folder(), {"checkout", "-q", "-b", "topic"});
  WriteFileMakingFolders(ide.path("Code/Main.zrv"), kCodeAfter);
  WriteFileMakingFolders(ide.path("Music/theme.zms"), SongAfter());
  Git(ide.folder(), {"commit", "-q", "-a", "-m", "Score and beat"});
  Git(ide.folder(), {"checkout", "-q", ide.branch});
}

void MergeTopic(ReloadIde& ide) {
  SelectBranch(ide.git->branchList(), QStringLiteral("topic"));
  ide.prompter.answerYes();  // "Merge Branch"
  ide.git->MergeBranch();
  ide.waitForGit();
}

TEST(PullMergeReload, YesShowsTheNewTextNoKeepsTheEditors) {
  for (const char* command : {"Pull", "Merge"}) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(command) + (yes ? ", answered Yes" : ", answered No"));
      ReloadIde ide;
      const bool pull = std::string(command) == "Pull";
      if (pull) {
        RemoteWithNewCommit(ide);
      } else {
        TopicBranch(ide);
      }
      ide.open();
      ASSERT_EQ(ide.codeText(), kCodeBefore.toStdString());
      if (!pull) ide.prompter.answerYes();  // the merge's own question comes first
      for (int file = 0; file < 2; ++file) {
        if (yes) {
          ide.prompter.answerYes();
        } else {
          ide.prompter.answerNo();
        }
      }
      if (pull) {
        ide.git->Pull();
      } else {
        SelectBranch(ide.git->branchList(), QStringLiteral("topic"));
        ide.git->MergeBranch();
      }
      ide.waitForGit();
      // Git changed both files on disk.
      ASSERT_EQ(ReadBytes(ide.path("Code/Main.zrv")), kCodeAfter);
      QStringList asked = ide.questions();
      if (!pull && !asked.isEmpty()) asked.removeFirst();  // "Are you sure you want to merge ..."
      EXPECT_EQ(asked, QStringList({kCodeQuestion, kSongQuestion}));
      EXPECT_EQ(ide.prompter.pendingAnswers(), 0u);
      EXPECT_EQ(ide.codeText(), (yes ? kCodeAfter : kCodeBefore).toStdString());
      EXPECT_EQ(ide.songRows(), yes ? 9 : 1);
    }
  }
}

// Nothing new to pull, a pull that fails, a merge that has nothing to merge:
// git changed no file, so nothing is asked, not even about the code file the
// user changed on disk before, and the editors keep their text.
TEST(PullMergeReload, NothingChangedNothingAsked) {
  const QByteArray edited = "var score = 1\n";
  const char* const cases[] = {"pull with nothing new", "pull from a remote that is gone", "merge of a merged branch"};
  for (const char* what : cases) {
    SCOPED_TRACE(what);
    ReloadIde ide;
    const std::string scene = what;
    QString remote;
    if (scene == "merge of a merged branch") {
      Git(ide.folder(), {"branch", "topic"});
    } else {
      remote = TrackBareRemote(ide.root(), ide.folder(), ide.branch);
    }
    WriteFileMakingFolders(ide.path("Code/Main.zrv"), edited);
    ide.open();
    if (scene == "merge of a merged branch") {
      MergeTopic(ide);
      EXPECT_EQ(ide.questions().size(), 1);  // the merge's own
    } else {
      if (scene == "pull from a remote that is gone") {
        ASSERT_TRUE(QDir(remote).removeRecursively());
      }
      ide.git->Pull();
      ide.waitForGit();
      EXPECT_TRUE(ide.questions().isEmpty()) << Text(ide.questions().join('\n'));
    }
    EXPECT_EQ(ide.codeText(), edited.toStdString());
    EXPECT_EQ(ReadBytes(ide.path("Code/Main.zrv")), edited);
    EXPECT_EQ(ide.songRows(), 1);
  }
}

// Both branches changed the code file's line: git writes the conflict into
// the file and stops without a commit. The song, changed on one side only,
// is merged and written too. Both are offered.
TEST(PullMergeReload, AMergeThatStopsOnAConflictOffersWhatItWrote) {
  ReloadIde ide;
  TopicBranch(ide);
  WriteFileMakingFolders(ide.path("Code/Main.zrv"), "var score = 5\n");
  Git(ide.folder(), {"commit", "-q", "-a", "-m", "Ours"});
  // An edit of the user's own elsewhere stays theirs: not asked about.
  WriteFileMakingFolders(ide.path("Code/notes.txt"), "a note\n");
  Git(ide.folder(), {"add", "Code/notes.txt"});
  Git(ide.folder(), {"commit", "-q", "-m", "Notes"});
  WriteFileMakingFolders(ide.path("Code/notes.txt"), "a note, edited\n");
  ide.open();
  ide.prompter.answerYes();  // the merge
  ide.prompter.answerYes();  // Main.zrv
  ide.prompter.answerNo();   // theme.zms
  SelectBranch(ide.git->branchList(), QStringLiteral("topic"));
  ide.git->MergeBranch();
  ide.waitForGit();
  QStringList asked = ide.questions();
  ASSERT_FALSE(asked.isEmpty());
  asked.removeFirst();
  EXPECT_EQ(asked, QStringList({kCodeQuestion, kSongQuestion}));
  const QString code = QString::fromStdString(ide.codeText());
  EXPECT_TRUE(code.contains("<<<<<<<") && code.contains("var score = 5") && code.contains("var score = 10"))
      << Text(code);
  EXPECT_EQ(ide.songRows(), 1);
  EXPECT_EQ(ReadBytes(ide.path("Code/notes.txt")), QByteArray("a note, edited\n"));
}

}  // namespace pull_merge_reload_test
