// The project file changed outside the IDE, in the IDE as ZorvIDE wires it,
// over real repositories: a pull in a terminal beside the IDE is never
// written over by the next save of the project without the user's word, a
// No keeps the pulled file and leaves the IDE's change unsaved (and closing
// the project asks about it), and the IDE's own Pull offers to reload the
// project file by the path it was opened from, whatever its name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <functional>
#include <string>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/views/explorer_form.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/file_bytes.h"
#include "ide/support/git_identity.h"
#include "ide/support/ide_main_window.h"
#include "ide/git/git_support.h"

namespace project_file_outside_test {

std::string Lines(const QStringList& list) { return Text(list.join(QLatin1Char('\n'))); }

const QString kOverwriteQuestion =
    QStringLiteral("Project file \"Game.zpr\" has changed on disk. Do you want to overwrite it?");
const QString kUnsavedQuestion =
    QStringLiteral("The project \"Game\" has changes that are not saved in its file. Do you want to save them?");
const QString kReloadQuestion =
    QStringLiteral("The project structure is different in this branch. Do you want to reload the entire project?");

// The IDE with the project `fileName` (whose "projectname" is `name`) in
// root()/Game under git, tracking a remote; another clone ("theirs") makes
// the commits that come in.
class ProjectIde : public IdeMainWindow {
 public:
  explicit ProjectIde(const QString& name = QStringLiteral("Game"), const QString& fileName = QStringLiteral("Game.zpr")) {
    UseTestGitIdentity();
    QDir().mkpath(folder());
    TProjectManager& project = context().projectManager();
    project.ClearProject();
    project.ProjectDir = folder();
    project.ProjectName = name;
    project.EnsureBaseFolders();
    project.SaveToFile(fileName);
    projectFile_ = project.ProjectFilePath();
    const QString remote = TrackBareRemote(root(), folder(), InitWithFirstCommit(folder()));
    Git(root(), {"clone", "-q", remote, theirs()});
  }

  QString folder() const { return root() + QStringLiteral("/Game"); }
  QString path(const QString& relative) const { return folder() + QLatin1Char('/') + relative; }
  QString theirs() const { return root() + QStringLiteral("/theirs"); }

  // In their clone: the project file `fileName` gets a description and a
  // code file of theirs, committed and pushed.
  void theyChangeTheProject(const QString& fileName) const {
    const std::unique_ptr<TProjectManager> their = TProjectManager::Unconfigured();
    their->OpenProject(theirs() + QLatin1Char('/') + fileName);
    their->Description = QStringLiteral("Their description");
    WriteFileMakingFolders(theirs() + QStringLiteral("/Code/theirs.zrv"), "var theirs = 1\n");
    their->AddCodeNode(theirs() + QStringLiteral("/Code/theirs.zrv"), their->FindFolderByName("Code")->Id);
    Git(theirs(), {"add", "-A"});
    Git(theirs(), {"commit", "-q", "-m", "Their change to the project"});
    Git(theirs(), {"push", "-q"});
  }

  void open() {
    ASSERT_TRUE(window->OpenProject(projectFile_));
    settle();
    prompter.clear();
  }

  TProjectManager& project() { return context().projectManager(); }
  TFormExplorer* explorer() const { return form<TFormExplorer>(FormNames::FormExplorer); }
  // The Yes/No and Yes/No/Cancel questions since the last clear, one a line.
  std::string questions() const {
    QStringList asked;
    for (const ScriptedPrompter::Prompt& prompt : prompter.prompts()) {
      if (prompt.kind == ScriptedPrompter::Kind::Confirm || prompt.kind == ScriptedPrompter::Kind::YesNoCancel) {
        asked << prompt.text;
      }
    }
    return Lines(asked);
  }
  // The texts of the message boxes since the last clear.
  std::string messages() const {
    QStringList shown;
    for (const ScriptedPrompter::Prompt& prompt : prompter.prompts()) {
      if (prompt.kind == ScriptedPrompter::Kind::Message) shown << prompt.text;
    }
    return Lines(shown);
  }
  QString console() const { return window->outputWindow()->console()->toPlainText(); }

 private:
  QString projectFile_;
};

void Answer(ScriptedPrompter& prompter, bool yes) { yes ? prompter.answerYes() : prompter.answerNo(); }

// What the user does in the IDE that saves the project file, answering the
// overwrite question with `overwrite` when it comes.
struct SavingAction {
  const char* what;
  std::function<void(ProjectIde&, bool overwrite)> act;
  const char* addedFile;  // the file the action adds to the project, or null
};

const SavingAction kSavingActions[] = {
    {"a new code file through the explorer",
     [](ProjectIde& ide, bool overwrite) {
       ASSERT_NE(ide.explorer(), nullptr);
       ide.prompter.answerText(QStringLiteral("level"));
       Answer(ide.prompter, overwrite);
       ide.explorer()->commands().NewFile(ExplorerCommands::NewFileKind::Code);
     },
     "level.zrv"},
    {"Save",
     [](ProjectIde& ide, bool overwrite) {
       Answer(ide.prompter, overwrite);
       ide.window->runCommand(QStringLiteral("Save"));
     },
     nullptr},
};

// The project file pulled in a terminal after the IDE opened it: the next
// save asks before it writes over the pull. Yes writes the IDE's project;
// No keeps the pulled file, says so, and leaves the IDE's change unsaved:
// the next Save asks again, and closing the project asks to save it.
TEST(ProjectFileOutside, APullInATerminalIsNeverWrittenOverWithoutTheUsersWord) {
  for (const SavingAction& action : kSavingActions) {
    for (const bool overwrite : {true, false}) {
      SCOPED_TRACE(std::string(action.what) + (overwrite ? ", Yes" : ", No"));
      ProjectIde ide;
      ide.theyChangeTheProject(QStringLiteral("Game.zpr"));
      ide.open();
      Git(ide.folder(), {"pull", "-q"});
      const QByteArray pulled = ReadBytes(ide.path("Game.zpr"));
      ASSERT_TRUE(pulled.contains("Their description"));

      action.act(ide, overwrite);
      EXPECT_EQ(ide.questions(), Text(kOverwriteQuestion));
      if (action.addedFile != nullptr) {
        EXPECT_NE(ide.project().FindNodeByFileName(QLatin1String(action.addedFile)), nullptr);
      }
      if (overwrite) {
        EXPECT_EQ(Text(QString::fromUtf8(ReadBytes(ide.path("Game.zpr")))), ide.project().ProjectJsonText());
        EXPECT_FALSE(ide.project().HasUnsavedChanges());
        continue;
      }
      EXPECT_EQ(ReadBytes(ide.path("Game.zpr")), pulled);
      EXPECT_TRUE(ide.project().HasUnsavedChanges());
      EXPECT_TRUE(ide.console().contains(KeptChangedFileLine(ide.path("Game.zpr"), QString()))) << Text(ide.console());

      // Still unsaved: Save asks again, closing the project asks to save it.
      ide.prompter.clear();
      ide.prompter.answerNo();
      ide.window->runCommand(QStringLiteral("Save"));
      EXPECT_EQ(ide.questions(), Text(kOverwriteQuestion));
      EXPECT_EQ(ReadBytes(ide.path("Game.zpr")), pulled);
      ide.prompter.clear();
      ide.prompter.answerYes();  // save them
      ide.prompter.answerYes();  // over the pulled file
      ASSERT_TRUE(ide.window->QueryCloseEditors());
      EXPECT_EQ(ide.questions(), Lines({kUnsavedQuestion, kOverwriteQuestion}));
      EXPECT_EQ(Text(QString::fromUtf8(ReadBytes(ide.path("Game.zpr")))), ide.project().ProjectJsonText());
    }
  }
}

// A Cancel, or a No to writing over the pulled file, keeps the project open
// with its changes; a Discard closes it and leaves the file as pulled.
TEST(ProjectFileOutside, ClosingAProjectWithUnsavedChangesAsks) {
  struct Case {
    const char* what;
    std::function<void(ScriptedPrompter&)> answers;
    bool closes;
  };
  const Case cases[] = {
      {"Cancel", [](ScriptedPrompter& p) { p.answerCancel(); }, false},
      {"Save, then No to writing over the file",
       [](ScriptedPrompter& p) {
         p.answerYes();
         p.answerNo();
       },
       false},
      {"Discard", [](ScriptedPrompter& p) { p.answerNo(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectIde ide;
    ide.theyChangeTheProject(QStringLiteral("Game.zpr"));
    ide.open();
    Git(ide.folder(), {"pull", "-q"});
    const QByteArray pulled = ReadBytes(ide.path("Game.zpr"));
    ide.prompter.answerNo();
    ide.window->runCommand(QStringLiteral("Save"));
    ASSERT_TRUE(ide.project().HasUnsavedChanges());
    ide.prompter.clear();
    c.answers(ide.prompter);
    EXPECT_EQ(ide.window->QueryCloseEditors(), c.closes);
    EXPECT_EQ(ide.questions().substr(0, Text(kUnsavedQuestion).size()), Text(kUnsavedQuestion));
    EXPECT_EQ(ReadBytes(ide.path("Game.zpr")), pulled);
  }
}

// The file changed on disk and changed back, or removed: nothing to lose,
// nothing asked.
TEST(ProjectFileOutside, AFileAsTheIdeLeftItOrGoneIsSavedWithoutAQuestion) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "changed and changed back");
    ProjectIde ide;
    ide.open();
    const QByteArray saved = ReadBytes(ide.path("Game.zpr"));
    if (removed) {
      ASSERT_TRUE(QFile::remove(ide.path("Game.zpr")));
    } else {
      WriteFileMakingFolders(ide.path("Game.zpr"), "{}");
      WriteFileMakingFolders(ide.path("Game.zpr"), saved);
    }
    ide.window->runCommand(QStringLiteral("Save"));
    EXPECT_EQ(ide.questions(), "");
    EXPECT_EQ(ReadBytes(ide.path("Game.zpr")), saved);
  }
}

// The IDE's own Pull of a change to the project file: the reload is offered
// for the file the project was opened from, whatever the project's name and
// with letter case counting, and Yes reads that file. A file whose name
// differs from it in letter case only is another file.
TEST(ProjectFileOutside, ThePullOffersTheProjectFileByThePathItWasOpenedFrom) {
  struct Case {
    const char* what;
    const char* name;       // "projectname"
    const char* file;       // the project file
    const char* theirFile;  // the file their commit changes
    bool offered;
  };
  const Case cases[] = {
      {"named otherwise than its project", "My Game", "Game.zpr", "Game.zpr", true},
      {"named in other letter case than its project", "Game", "game.zpr", "game.zpr", true},
      {"another file of the project's name in other letter case", "game", "game.zpr", "Game.zpr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectIde ide(QLatin1String(c.name), QLatin1String(c.file));
    if (QLatin1String(c.theirFile) != QLatin1String(c.file)) {
      // Their project of the other name, in a folder of its own.
      const QString other = ide.theirs() + QLatin1Char('/') + QLatin1String(c.theirFile);
      WriteFileMakingFolders(other, "{ \"projectname\" : \"Other\" }");
      Git(ide.theirs(), {"add", "-A"});
      Git(ide.theirs(), {"commit", "-q", "-m", "Another project file"});
      Git(ide.theirs(), {"push", "-q"});
    }
    ide.theyChangeTheProject(QLatin1String(c.theirFile));
    ide.open();
    auto* git = dynamic_cast<TSourceControlForm*>(ide.window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    ASSERT_NE(git, nullptr);
    ide.prompter.clear();
    ide.prompter.answerYes();
    git->Pull();
    WaitForBackground(*git);
    EXPECT_EQ(ide.questions(), c.offered ? Text(kReloadQuestion) : "");
    EXPECT_EQ(Text(ide.project().ProjectFilePath()), Text(ide.path(QLatin1String(c.file))));
    EXPECT_EQ(Text(ide.project().Description), c.offered ? "Their description" : "");
    EXPECT_EQ(ide.project().FindNodeByFileName(QStringLiteral("theirs.zrv")) != nullptr, c.offered);
    EXPECT_EQ(ide.messages(), "");
  }
}

}  // namespace project_file_outside_test
