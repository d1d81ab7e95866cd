// Pull on a branch that has diverged from its upstream, in the IDE as ZorvIDE
// wires it, over real repositories (a bare remote and a second clone that
// pushed first), with the user's git configuration set by each test. Where it
// chooses nothing the pull merges; its choice (pull.rebase, pull.ff,
// branch.<name>.rebase; the user's or the repository's own) is followed; a
// pull that stops on a conflict lists it and offers the file it wrote, as
// Merge does. The code file is open in its editor throughout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <string>

#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/file_bytes.h"
#include "ide/support/git_identity.h"
#include "ide/support/ide_main_window.h"
#include "ide/support/log_recorder.h"
#include "ide/git/git_support.h"

namespace pull_diverged_test {

const QByteArray kCodeBefore = "var score = 0\n";
const QByteArray kTheirCode = "var score = 10\n";
const QString kCodeQuestion = QStringLiteral("File \"Main.zrv\" has changed on disk. Do you want to reload it?");

// The IDE with a project under git that tracks a bare remote. Someone else's
// clone has pushed a commit that changes Code/Main.zrv; the project has a
// commit of its own on top of the same start.
class DivergedIde : public IdeMainWindow {
 public:
  // ourCode: the project's own commit writes it into Code/Main.zrv (both
  // sides change its line); without it, that commit adds Code/notes.txt.
  // The test program's identity stays (UseTestGitIdentity in its main); the
  // user's configuration is the test's (UserGitConfiguration).
  explicit DivergedIde(const QByteArray& ourCode = QByteArray()) {
    TProjectManager& project = newProject(QStringLiteral("Game"));
    WriteFileMakingFolders(path("Code/Main.zrv"), kCodeBefore);
    codeId_ = project.AddCodeNode(path("Code/Main.zrv"), project.FindFolderByName(QStringLiteral("Code"))->Id)->Id;
    project.SaveProject();
    projectFile_ = project.ProjectFilePath();
    branch = InitWithFirstCommit(folder());
    const QString remote = TrackBareRemote(root(), folder(), branch);
    const QString theirs = root() + QStringLiteral("/theirs");
    Git(root(), {"clone", "-q", remote, theirs});
    WriteFileMakingFolders(theirs + QStringLiteral("/Code/Main.zrv"), kTheirCode);
    Git(theirs, {"commit", "-q", "-a", "-m", "Theirs"});
    Git(theirs, {"push", "-q"});
    theirCommit = Git(theirs, {"rev-parse", "HEAD"}).value(0);
    if (ourCode.isEmpty()) {
      WriteFileMakingFolders(path("Code/notes.txt"), "a note\n");
      Git(folder(), {"add", "Code/notes.txt"});
    } else {
      WriteFileMakingFolders(path("Code/Main.zrv"), ourCode);
    }
    Git(folder(), {"commit", "-q", "-a", "-m", "Ours"});
    ourCommit = head();
  }

  QString folder() const { return root() + QStringLiteral("/Game"); }
  QString path(const QString& relative) const { return folder() + QLatin1Char('/') + relative; }
  QString head() const { return Git(folder(), {"rev-parse", "HEAD"}).value(0); }
  QStringList parentsOfHead() const { return Git(folder(), {"rev-list", "--parents", "-n", "1", "HEAD"}).value(0).split(' ').mid(1); }

  // Opens the project, the code file in its editor and the source-control
  // window as the ribbon's Git command does.
  void open() {
    ASSERT_TRUE(window->OpenProject(projectFile_));
    context().show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode))->OpenDocument(codeId_);
    git = dynamic_cast<TSourceControlForm*>(window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    ASSERT_NE(git, nullptr);
    ASSERT_NE(codeTab(), nullptr);
    prompter.clear();
  }

  TCodeEditorTabData* codeTab() const {
    auto* code = form<TFormSourceCode>(FormNames::FormSourceCode);
    return code != nullptr ? code->TabOfNode(codeId_) : nullptr;
  }
  std::string codeText() const { return codeTab() != nullptr ? codeTab()->Editor->Utf8Text() : "<closed>"; }

  // The questions asked since open(), the reload questions among them.
  QStringList questions() const { return Questions(prompter); }

  TSourceControlForm* git = nullptr;
  QString branch;
  QString ourCommit;
  QString theirCommit;

 private:
  QString projectFile_;
  int32_t codeId_ = -1;
};

enum class Outcome { Merged, Rebased, Refused };

TEST(PullDiverged, FollowsTheUsersChoiceAndMergesWithoutOne) {
  struct Case {
    const char* what;
    QByteArray userConfiguration;  // ~/.gitconfig
    QString repositoryKey;         // set in the project's .git/config; <branch>: the branch it is on
    QString repositoryValue;
    Outcome outcome;
    QByteArray includedFile = {};  // .git/pull.config, for an include.path
  };
  const Case cases[] = {
      {"git's stock settings", "", "", "", Outcome::Merged},
      {"the user's pull.rebase=true", "[pull]\n\trebase = true\n", "", "", Outcome::Rebased},
      {"the user's pull.ff=only", "[pull]\n\tff = only\n", "", "", Outcome::Refused},
      {"the repository's pull.ff=only", "", "pull.ff", "only", Outcome::Refused},
      {"the repository's branch.<branch>.rebase=true", "", "branch.<branch>.rebase", "true", Outcome::Rebased},
      {"the repository's pull.rebase=false over the user's true", "[pull]\n\trebase = true\n", "pull.rebase", "false",
       Outcome::Merged},
      {"another branch's rebase setting", "", "branch.other.rebase", "true", Outcome::Merged},
      {"pull.ff=only in a file the repository's configuration includes", "", "include.path", "pull.config",
       Outcome::Refused, "[pull]\n\tff = only\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserGitConfiguration user(c.userConfiguration);
    DivergedIde ide;
    if (!c.includedFile.isEmpty()) WriteFileMakingFolders(ide.path(".git/pull.config"), c.includedFile);
    if (!c.repositoryKey.isEmpty()) {
      Git(ide.folder(), {"config", QString(c.repositoryKey).replace("<branch>", ide.branch), c.repositoryValue});
    }
    ide.open();
    LogRecorder log;
    ide.prompter.answerYes();  // reload Main.zrv
    ide.git->Pull();
    WaitForBackground(*ide.git);
    const QString console = log.texts().join(QString());
    EXPECT_TRUE(console.startsWith("Running \"git pull\" ...")) << Text(console);
    if (c.outcome == Outcome::Refused) {
      EXPECT_TRUE(console.contains("fatal: Not possible to fast-forward, aborting.")) << Text(console);
      EXPECT_TRUE(console.endsWith("Operación \"pull\" finalizada con errores (código: 128).")) << Text(console);
      EXPECT_EQ(Text(ide.head()), Text(ide.ourCommit));
      EXPECT_TRUE(ide.questions().isEmpty()) << Text(ide.questions().join('\n'));
      EXPECT_EQ(ide.codeText(), kCodeBefore.toStdString());
      continue;
    }
    EXPECT_TRUE(console.endsWith("Operación \"pull\" completada con éxito.")) << Text(console);
    if (c.outcome == Outcome::Merged) {
      EXPECT_EQ(ide.parentsOfHead(), QStringList({ide.ourCommit, ide.theirCommit}));
    } else {
      // Our commit again, on top of theirs.
      EXPECT_EQ(ide.parentsOfHead(), QStringList{ide.theirCommit});
      EXPECT_EQ(Git(ide.folder(), {"log", "-1", "--pretty=%s"}), QStringList{"Ours"});
    }
    EXPECT_EQ(ReadBytes(ide.path("Code/Main.zrv")), kTheirCode);
    EXPECT_EQ(ReadBytes(ide.path("Code/notes.txt")), QByteArray("a note\n"));
    EXPECT_EQ(ide.questions(), QStringList{kCodeQuestion});
    EXPECT_EQ(ide.codeText(), kTheirCode.toStdString());
  }
}

// Both sides changed the code file's line: the command stops with git's
// conflict in the file. The file is listed once, as a conflict, and offered.
TEST(PullDiverged, AConflictIsListedAndItsFileOfferedAsMergeDoes) {
  const char* const commands[] = {"Pull with git's stock settings", "Pull with the user's pull.rebase=true",
                                  "Merge of their branch"};
  for (const std::string command : commands) {
    SCOPED_TRACE(command);
    UserGitConfiguration user(command.find("rebase") != std::string::npos ? "[pull]\n\trebase = true\n" : "");
    DivergedIde ide("var score = 5\n");
    const bool merge = command.starts_with("Merge");
    if (merge) {
      Git(ide.folder(), {"fetch", "-q"});
      Git(ide.folder(), {"branch", "theirs", "origin/" + ide.branch});
    }
    ide.open();
    LogRecorder log;
    if (merge) {
      ide.prompter.answerYes();  // "Merge Branch"
      ide.prompter.answerYes();  // reload Main.zrv
      for (int i = 0; i < ide.git->branchList()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ide.git->branchList()->topLevelItem(i);
        if (item->text(0).trimmed() == "theirs") ide.git->branchList()->setCurrentItem(item);
      }
      ide.git->MergeBranch();
    } else {
      ide.prompter.answerYes();  // reload Main.zrv
      ide.git->Pull();
    }
    WaitForBackground(*ide.git);
    const QString console = log.texts().join(QString());
    EXPECT_TRUE(console.contains("CONFLICT (content): Merge conflict in Code/Main.zrv")) << Text(console);
    EXPECT_TRUE(console.contains(" finalizada con errores (código: 1).")) << Text(console);

    QStringList asked = ide.questions();
    if (merge && !asked.isEmpty()) asked.removeFirst();  // "Are you sure you want to merge ..."
    EXPECT_EQ(asked, QStringList{kCodeQuestion});
    const QString code = QString::fromStdString(ide.codeText());
    EXPECT_TRUE(code.contains("<<<<<<<") && code.contains("var score = 5") && code.contains("var score = 10")) << Text(code);

    EXPECT_EQ(Rows(ide.git->unstagedList()).filter("Code/Main.zrv"), QStringList{"Code/Main.zrv Conflict"});
    EXPECT_TRUE(Rows(ide.git->stagedList()).filter("Code/Main.zrv").isEmpty());
  }
}

}  // namespace pull_diverged_test
