// Which open files a Pull offers to reload, in the IDE as ZorvIDE wires it,
// over real repositories: the file at each path git changed, never one of
// the same name elsewhere; and never a file whose path the pull turned into
// a symbolic link, which is then not saved through that link either (the
// console and the save's message name it). A file that was a link when the
// user opened it keeps saving through it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/file_bytes.h"
#include "ide/support/git_identity.h"
#include "ide/support/ide_main_window.h"
#include "ide/git/git_support.h"

namespace reload_by_path_test {

const QByteArray kCodeBefore = "var score = 0\n";
const QByteArray kCodeAfter = "var score = 10\n";
const QByteArray kCodeEdited = "var score = 99\n";
const QByteArray kSharedBefore = "var shared = 0\n";
const QString kCodeQuestion = QStringLiteral("File \"Main.zrv\" has changed on disk. Do you want to reload it?");
const QString kSongQuestion = QStringLiteral("Music \"theme.zms\" has changed on disk. Do you want to reload it?");

// A list as lines, so that a failed comparison prints it.
std::string Lines(const QStringList& list) { return Text(list.join(QLatin1Char('\n'))); }

// Why the IDE does not follow a link at `link` that appeared since it read
// the file: the console's line and the save's message say it.
QString Refusal(const QString& link, const QString& target) {
  return QStringLiteral("%1 has become a symbolic link to %2 since the IDE last read or saved it; the IDE does not "
                        "follow such a link")
      .arg(link, target);
}

// The empty template has one row, the beat several.
QByteArray SongBefore() { return QByteArray::fromStdString(MusicTemplateJson(0)); }
QByteArray SongAfter() { return QByteArray::fromStdString(MusicTemplateJson(1)); }

// The IDE with a project under git that tracks a remote: Code/Main.zrv,
// Music/theme.zms and Code/Shared.zrv, a symbolic link to a file outside the
// project (outside/shared.zrv), all three in the first commit. Another clone
// of the remote ("theirs") makes the commits the Pull brings.
class PullIde : public IdeMainWindow {
 public:
  PullIde() {
    UseTestGitIdentity();
    TProjectManager& project = newProject(QStringLiteral("Game"));
    WriteFileMakingFolders(path("Code/Main.zrv"), kCodeBefore);
    WriteFileMakingFolders(path("Music/theme.zms"), SongBefore());
    WriteFileMakingFolders(outside("shared.zrv"), kSharedBefore);
    EXPECT_TRUE(QFile::link(outside("shared.zrv"), path("Code/Shared.zrv")));
    const int32_t code = project.FindFolderByName(QStringLiteral("Code"))->Id;
    codeId = project.AddCodeNode(path("Code/Main.zrv"), code)->Id;
    sharedId = project.AddCodeNode(path("Code/Shared.zrv"), code)->Id;
    songId = project.AddMusicNode(path("Music/theme.zms"), project.FindFolderByName(QStringLiteral("Music"))->Id)->Id;
    project.SaveProject();
    projectFile_ = project.ProjectFilePath();
    const QString remote = TrackBareRemote(root(), folder(), InitWithFirstCommit(folder()));
    Git(root(), {"clone", "-q", remote, theirs()});
  }

  QString folder() const { return root() + QStringLiteral("/Game"); }
  QString path(const QString& relative) const { return folder() + QLatin1Char('/') + relative; }
  QString outside(const QString& name) const { return root() + QStringLiteral("/outside/") + name; }
  QString theirs() const { return root() + QStringLiteral("/theirs"); }
  QString theirPath(const QString& relative) const { return theirs() + QLatin1Char('/') + relative; }

  // In their clone: the file at `relative` becomes a symbolic link to target.
  void theirLink(const QString& relative, const QString& target) const {
    QFile::remove(theirPath(relative));
    EXPECT_TRUE(QFile::link(target, theirPath(relative))) << Text(relative);
  }
  // Commits everything in their clone and pushes it.
  void theyPush() const {
    Git(theirs(), {"add", "-A"});
    Git(theirs(), {"commit", "-q", "-m", "Their change"});
    Git(theirs(), {"push", "-q"});
  }

  // Opens the project, Main.zrv, Shared.zrv and the song in their editors,
  // and the source-control window as the ribbon's Git command does.
  void open() {
    ASSERT_TRUE(window->OpenProject(projectFile_));
    auto* code = context().show<DocumentEditorPort>(QLatin1String(FormNames::FormSourceCode));
    code->OpenDocument(codeId);
    code->OpenDocument(sharedId);
    context().show<DocumentEditorPort>(QLatin1String(FormNames::FormMusicEditor))->OpenDocument(songId);
    git = dynamic_cast<TSourceControlForm*>(window->ShowToolWindow(QLatin1String(FormNames::SourceControlForm)));
    ASSERT_NE(git, nullptr);
    ASSERT_NE(codeTab(codeId), nullptr);
    ASSERT_NE(codeTab(sharedId), nullptr);
    ASSERT_NE(songTab(), nullptr);
    ASSERT_EQ(songRows(), 1);
    prompter.clear();
  }

  void pull() {
    git->Pull();
    WaitForBackground(*git);
  }

  TFormSourceCode* code() const { return form<TFormSourceCode>(FormNames::FormSourceCode); }
  TFormMusicEditor* music() const { return form<TFormMusicEditor>(FormNames::FormMusicEditor); }
  TCodeEditorTabData* codeTab(int32_t nodeId) const { return code() != nullptr ? code()->TabOfNode(nodeId) : nullptr; }
  TMusicEditorTabData* songTab() const { return music() != nullptr ? music()->TabOfNode(songId) : nullptr; }
  std::string codeText(int32_t nodeId) const {
    return codeTab(nodeId) != nullptr ? codeTab(nodeId)->Editor->Utf8Text() : "<closed>";
  }
  // An edit of the user's in the editor, not saved.
  void editCode(int32_t nodeId, const QByteArray& text) {
    ASSERT_NE(codeTab(nodeId), nullptr);
    codeTab(nodeId)->Editor->setText(QString::fromUtf8(text));
    ASSERT_TRUE(codeTab(nodeId)->Document->Modified());
  }
  int songRows() const { return songTab() != nullptr ? songTab()->Tab.SongRowCount() : -1; }

  // The texts of the prompts of that kind (questions, message boxes) since
  // the last clear.
  QStringList prompts(ScriptedPrompter::Kind kind) const {
    QStringList shown;
    for (const ScriptedPrompter::Prompt& prompt : prompter.prompts()) {
      if (prompt.kind == kind) shown << prompt.text;
    }
    return shown;
  }
  // The Yes/No questions since the last clear, one a line.
  std::string asked() const { return Lines(prompts(ScriptedPrompter::Kind::Confirm)); }
  QString console() const { return window->outputWindow()->console()->toPlainText(); }

  TSourceControlForm* git = nullptr;
  int32_t codeId = -1;
  int32_t sharedId = -1;
  int32_t songId = -1;

 private:
  QString projectFile_;
};

// With Main.zrv edited and not saved, a Pull is offered only the files at
// the paths it changed: a Main.zrv or theme.zms elsewhere, or one whose name
// differs in letter case (another file here), is left alone, so no Yes can
// drop the editor's text.
TEST(ReloadByPath, APullOffersOnlyTheFilesAtThePathsItChanged) {
  struct Case {
    const char* what;
    std::function<void(const PullIde&)> theirCommit;
    QStringList asked;
  };
  const Case cases[] = {
      {"adds Docs/Main.zrv and Docs/theme.zms",
       [](const PullIde& ide) {
         WriteFileMakingFolders(ide.theirPath("Docs/Main.zrv"), kCodeAfter);
         WriteFileMakingFolders(ide.theirPath("Docs/theme.zms"), SongAfter());
       },
       {}},
      {"adds Code/main.zrv",
       [](const PullIde& ide) { WriteFileMakingFolders(ide.theirPath("Code/main.zrv"), kCodeAfter); }, {}},
      {"changes Code/Main.zrv and Music/theme.zms",
       [](const PullIde& ide) {
         WriteFileMakingFolders(ide.theirPath("Code/Main.zrv"), kCodeAfter);
         WriteFileMakingFolders(ide.theirPath("Music/theme.zms"), SongAfter());
       },
       {kCodeQuestion, kSongQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PullIde ide;
    c.theirCommit(ide);
    ide.theyPush();
    ide.open();
    ide.editCode(ide.codeId, kCodeEdited);
    for (int i = 0; i < 2; ++i) ide.prompter.answerYes();
    ide.pull();
    EXPECT_EQ(ide.asked(), Lines(c.asked));
    if (c.asked.isEmpty()) {
      EXPECT_EQ(ide.codeText(ide.codeId), kCodeEdited.toStdString());
      EXPECT_TRUE(ide.codeTab(ide.codeId)->Document->Modified());
      EXPECT_EQ(ide.songRows(), 1);
    } else {
      EXPECT_EQ(ide.codeText(ide.codeId), kCodeAfter.toStdString());
      EXPECT_EQ(ide.songRows(), 9);
    }
  }
}

// The paths the window is handed may use backslashes; the file at that path
// is asked about, the one of the same name elsewhere is not.
TEST(ReloadByPath, BackslashedEntriesNameTheFileAtThatPath) {
  PullIde ide;
  ide.open();
  ide.window->ReloadChangedFiles({QStringLiteral("Docs\\Main.zrv"), QStringLiteral("Code\\Main.zrv"),
                                  QStringLiteral("Sounds\\theme.zms")});
  EXPECT_EQ(ide.asked(), Text(kCodeQuestion));
}

// Their commit turns Main.zrv (edited, not saved) and the song (no edit)
// into symbolic links to files outside the project. Neither is read through
// its link nor asked about: the console names each link, and the editors
// keep what they showed. A later save of either is refused with a message
// that names the link, and the files outside stay as they were. Shared.zrv,
// a link since before the project was opened, still saves through its link.
TEST(ReloadByPath, AFileAPullTurnedIntoALinkIsNeitherReloadedNorSavedThroughIt) {
  PullIde ide;
  const QByteArray outsideCode = "the user's own notes\n";
  WriteFileMakingFolders(ide.outside("notes.txt"), outsideCode);
  WriteFileMakingFolders(ide.outside("song.zms"), SongAfter());
  ide.theirLink("Code/Main.zrv", ide.outside("notes.txt"));
  ide.theirLink("Music/theme.zms", ide.outside("song.zms"));
  ide.theyPush();
  ide.open();
  ide.editCode(ide.codeId, kCodeEdited);
  ide.prompter.answerYes();
  ide.prompter.answerYes();
  ide.pull();
  ASSERT_TRUE(QFileInfo(ide.path("Code/Main.zrv")).isSymLink());
  ASSERT_TRUE(QFileInfo(ide.path("Music/theme.zms")).isSymLink());

  EXPECT_EQ(ide.asked(), "");
  const QString console = ide.console();
  const std::pair<const char*, const char*> links[] = {{"Code/Main.zrv", "notes.txt"}, {"Music/theme.zms", "song.zms"}};
  for (const auto& [link, target] : links) {
    const QString line = QStringLiteral("Not reloaded: ") +
                         Refusal(ide.path(QLatin1String(link)), ide.outside(QLatin1String(target))) +
                         QStringLiteral(". The editor keeps its text.");
    EXPECT_TRUE(console.contains(line)) << Text(line) << "\n" << Text(console);
  }
  EXPECT_EQ(ide.codeText(ide.codeId), kCodeEdited.toStdString());
  EXPECT_TRUE(ide.codeTab(ide.codeId)->Document->Modified());
  EXPECT_EQ(ide.songRows(), 1);

  // Saving: refused before any question, naming the link; nothing outside
  // is written, and the links stay.
  ide.prompter.clear();
  ide.prompter.answerYes();  // an overwrite question, were one asked
  EXPECT_FALSE(ide.code()->SaveDocument(ide.codeId));
  ide.songTab()->Document.NoteEdited();
  EXPECT_FALSE(ide.music()->SaveDocument(ide.songId));
  EXPECT_EQ(ide.asked(), "");
  const QStringList messages = ide.prompts(ScriptedPrompter::Kind::Message);
  ASSERT_EQ(messages.size(), 2) << Text(messages.join('\n'));
  EXPECT_EQ(Text(messages[0]), Text(QStringLiteral("Error saving %1: %2")
                                        .arg(ide.path("Code/Main.zrv"),
                                             Refusal(ide.path("Code/Main.zrv"), ide.outside("notes.txt")))));
  EXPECT_EQ(Text(messages[1]), Text(QStringLiteral("cannot write %1: %2")
                                        .arg(ide.path("Music/theme.zms"),
                                             Refusal(ide.path("Music/theme.zms"), ide.outside("song.zms")))));
  EXPECT_EQ(ReadBytes(ide.outside("notes.txt")), outsideCode);
  EXPECT_EQ(ReadBytes(ide.outside("song.zms")), SongAfter());
  EXPECT_TRUE(QFileInfo(ide.path("Code/Main.zrv")).isSymLink());
  EXPECT_TRUE(ide.codeTab(ide.codeId)->Document->Modified());

  // A link the user opened the file through is written through, and stays.
  const QByteArray sharedEdited = "var shared = 1\n";
  ide.editCode(ide.sharedId, sharedEdited);
  EXPECT_TRUE(ide.code()->SaveDocument(ide.sharedId));
  EXPECT_EQ(ReadBytes(ide.outside("shared.zrv")), sharedEdited);
  EXPECT_TRUE(QFileInfo(ide.path("Code/Shared.zrv")).isSymLink());
}

// A link the file was opened through that a Pull points elsewhere counts as
// a new link: not reloaded through, not saved through. Neither file outside
// changes.
TEST(ReloadByPath, ALinkAPullPointsElsewhereIsNeitherReloadedNorSavedThroughIt) {
  PullIde ide;
  const QByteArray other = "var other = 1\n";
  WriteFileMakingFolders(ide.outside("other.zrv"), other);
  ide.theirLink("Code/Shared.zrv", ide.outside("other.zrv"));
  ide.theyPush();
  ide.open();
  ide.editCode(ide.sharedId, "var shared = 2\n");
  ide.prompter.answerYes();
  ide.pull();
  EXPECT_EQ(ide.asked(), "");
  EXPECT_TRUE(ide.console().contains(QStringLiteral("Not reloaded: ") +
                                     Refusal(ide.path("Code/Shared.zrv"), ide.outside("other.zrv"))))
      << Text(ide.console());
  EXPECT_EQ(ide.codeText(ide.sharedId), "var shared = 2\n");

  ide.prompter.clear();
  ide.prompter.answerYes();  // an overwrite question, were one asked
  EXPECT_FALSE(ide.code()->SaveDocument(ide.sharedId));
  const QStringList messages = ide.prompts(ScriptedPrompter::Kind::Message);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(Refusal(ide.path("Code/Shared.zrv"), ide.outside("other.zrv"))))
      << Text(messages[0]);
  EXPECT_EQ(ReadBytes(ide.outside("other.zrv")), other);
  EXPECT_EQ(ReadBytes(ide.outside("shared.zrv")), kSharedBefore);
}

// Their commit turns the folder Music into a symbolic link to a folder
// outside the project that holds a theme.zms of its own. The open song's
// path now leads there through the folder: it is neither reloaded nor saved
// through it, and the console and the save's message name the folder.
TEST(ReloadByPath, AFolderAPullTurnedIntoALinkIsNeitherReloadedNorSavedThrough) {
  PullIde ide;
  WriteFileMakingFolders(ide.outside("music/theme.zms"), SongAfter());
  QDir(ide.theirPath("Music")).removeRecursively();
  ASSERT_TRUE(QFile::link(ide.outside("music"), ide.theirPath("Music")));
  ide.theyPush();
  ide.open();
  ide.songTab()->Document.NoteEdited();
  ide.prompter.answerYes();
  ide.pull();
  ASSERT_TRUE(QFileInfo(ide.path("Music")).isSymLink());
  EXPECT_EQ(ide.asked(), "");
  const QString refusal = QStringLiteral("%1 now leads to %2 through the symbolic link %3, which it did not when the "
                                         "IDE last read or saved it; the IDE does not follow such a link")
                              .arg(ide.path("Music/theme.zms"), ide.outside("music/theme.zms"), ide.path("Music"));
  EXPECT_TRUE(ide.console().contains(QStringLiteral("Not reloaded: ") + refusal)) << Text(ide.console());
  EXPECT_EQ(ide.songRows(), 1);

  ide.prompter.clear();
  ide.prompter.answerYes();  // an overwrite question, were one asked
  EXPECT_FALSE(ide.music()->SaveDocument(ide.songId));
  EXPECT_EQ(ide.asked(), "");
  const QStringList messages = ide.prompts(ScriptedPrompter::Kind::Message);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(refusal)) << Text(messages[0]);
  EXPECT_EQ(ReadBytes(ide.outside("music/theme.zms")), SongAfter());
}

// Code/Shared.zrv, opened through its link, leads to a file inside the
// project that is no node of its own: a Pull that changes that file offers
// Shared.zrv (git names the file, not the link), and Yes shows the new text.
TEST(ReloadByPath, AFileOpenedThroughALinkIsOfferedWhenTheFileItLeadsToChanged) {
  PullIde ide;
  WriteFileMakingFolders(ide.path("Lib/shared.zrv"), kSharedBefore);
  QFile::remove(ide.path("Code/Shared.zrv"));
  ASSERT_TRUE(QFile::link(QStringLiteral("../Lib/shared.zrv"), ide.path("Code/Shared.zrv")));
  Git(ide.folder(), {"add", "-A"});
  Git(ide.folder(), {"commit", "-q", "-m", "Shared inside"});
  Git(ide.folder(), {"push", "-q"});
  Git(ide.theirs(), {"pull", "-q", "--no-rebase"});
  const QByteArray sharedAfter = "var shared = 5\n";
  WriteFileMakingFolders(ide.theirPath("Lib/shared.zrv"), sharedAfter);
  ide.theyPush();
  ide.open();
  ide.prompter.answerYes();
  ide.pull();
  EXPECT_EQ(ide.asked(), "File \"Shared.zrv\" has changed on disk. Do you want to reload it?");
  EXPECT_EQ(ide.codeText(ide.sharedId), sharedAfter.toStdString());
  EXPECT_TRUE(QFileInfo(ide.path("Code/Shared.zrv")).isSymLink());
}

// The project file turned into a link by a Pull: the project is not
// reloaded from what the link names, and the next save of the project
// refuses to write through it, naming it.
TEST(ReloadByPath, AProjectFileAPullTurnedIntoALinkIsNeitherReloadedNorSavedThroughIt) {
  PullIde ide;
  const QByteArray outsideBytes = ReadBytes(ide.path("Game.zpr"));
  WriteFileMakingFolders(ide.outside("Game.zpr"), outsideBytes);
  ide.theirLink("Game.zpr", ide.outside("Game.zpr"));
  ide.theyPush();
  ide.open();
  ide.prompter.answerYes();
  ide.pull();
  ASSERT_TRUE(QFileInfo(ide.path("Game.zpr")).isSymLink());
  EXPECT_EQ(ide.asked(), "");
  EXPECT_TRUE(ide.console().contains(QStringLiteral("Not reloaded: ") +
                                     Refusal(ide.path("Game.zpr"), ide.outside("Game.zpr")) +
                                     QStringLiteral(". The project stays as it is.")))
      << Text(ide.console());
  EXPECT_NE(ide.codeTab(ide.codeId), nullptr);  // the project was not reopened

  ide.prompter.clear();
  ide.window->runCommand(QStringLiteral("Save"));
  const QStringList messages = ide.prompts(ScriptedPrompter::Kind::Message);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(Refusal(ide.path("Game.zpr"), ide.outside("Game.zpr")))) << Text(messages[0]);
  EXPECT_EQ(ReadBytes(ide.outside("Game.zpr")), outsideBytes);
}

}  // namespace reload_by_path_test
