// The source-control window's two status lists over real repositories: each
// path is listed once, in one of the two lists, whatever state it is in: a
// conflict of any kind, names git quotes (blanks, letters beyond ASCII), a
// rename, and through Stage, Unstage, Stage All, Commit and a refresh; and on
// screen right after Stage, Unstage and Stage All, with no refresh.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "ide/shell/views/source_control_form.h"
#include "ide/support/temp_project.h"
#include "ide/git/git_support.h"
#include "ide/git/painted_rows.h"

namespace status_lists_test {

// The paths listed more than once, in either list or across both.
QStringList ListedTwice(const TSourceControlForm& form) {
  std::map<QString, int> count;
  for (const QTreeWidget* list : {form.stagedList(), form.unstagedList()}) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) ++count[list->topLevelItem(i)->text(0)];
  }
  QStringList twice;
  for (const auto& [path, times] : count) {
    if (times > 1) twice << path;
  }
  return twice;
}

void Select(QTreeWidget* list, const QStringList& paths) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    if (paths.contains(list->topLevelItem(i)->text(0))) list->topLevelItem(i)->setSelected(true);
  }
}

// Every row of the list but the files nobody touched.
QStringList ChangedRows(const QTreeWidget* list) {
  QStringList rows = Rows(list);
  rows.removeIf([](const QString& row) { return row.endsWith(" Unmodified"); });
  return rows;
}

// git's -z listing: no quoting, and the former path of a move (in the index
// or, for a file added with intent, in the working tree) in a field of its own.
TEST(StatusLists, TheListingNamesEachPathAsItIsOnDisk) {
  const char listing[] = "R  Code/new name.zrv\0Code/old.zrv\0 R b.zrv\0a.zrv\0?? M\xC3\xBAsica/ \"x\".zrv\0UU c.zrv\0";
  const std::vector<TGitStatusEntry> entries =
      TGitManager::ParseStatusListing(QByteArray(listing, static_cast<qsizetype>(sizeof listing) - 1));
  ASSERT_EQ(entries.size(), 4u);
  const std::tuple<TGitFileStatus, TGitFileStatus, const char*, const char*> expected[] = {
      {fsRenamed, fsUnmodified, "Code/new name.zrv", "Code/old.zrv"},
      {fsUnmodified, fsRenamed, "b.zrv", "a.zrv"},
      {fsUntracked, fsUntracked, "Música/ \"x\".zrv", ""},
      {fsUpdatedButUnmerged, fsUpdatedButUnmerged, "c.zrv", ""},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& [index, workTree, path, origPath] = expected[i];
    EXPECT_EQ(entries[i].IndexStatus, index) << i;
    EXPECT_EQ(entries[i].WorkTreeStatus, workTree) << i;
    EXPECT_EQ(Text(entries[i].Path), path) << i;
    EXPECT_EQ(Text(entries[i].OrigPath), origPath) << i;
  }
}

// The branch "topic" changed the file one way, the current branch the other;
// the merge of topic stopped on it.
TEST(StatusLists, AConflictIsListedOnceWhateverItsKind) {
  struct Case {
    const char* what;
    bool inFirstCommit;
    std::function<void(const TempProject&)> ours;
    std::function<void(const TempProject&)> theirs;
  };
  const auto change = [](const char* text) { return [text](const TempProject& p) { p.write("Code/level.zrv", text); }; };
  const auto remove = [](const TempProject& p) { QFile::remove(p.path("Code/level.zrv")); };
  const Case cases[] = {
      {"changed on both sides", true, change("ours\n"), change("theirs\n")},
      {"added on both sides", false, change("ours\n"), change("theirs\n")},
      {"deleted here, changed there", true, remove, change("theirs\n")},
      {"changed here, deleted there", true, change("ours\n"), remove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempProject project;
    const QString dir = project.dir();
    if (c.inFirstCommit) project.write("Code/level.zrv", "base\n");
    project.write("Code/main.zrv", "one\n");
    const QString main = InitWithFirstCommit(dir);
    Git(dir, {"checkout", "-q", "-b", "topic"});
    c.theirs(project);
    Git(dir, {"add", "-A"});
    Git(dir, {"commit", "-q", "-m", "Theirs"});
    Git(dir, {"checkout", "-q", main});
    c.ours(project);
    Git(dir, {"add", "-A"});
    Git(dir, {"commit", "-q", "-m", "Ours"});
    QStringList output, errors;
    ASSERT_NE(RunProcessCapture("git", {"merge", "topic"}, dir, output, errors), 0);

    TSourceControlForm form(*project.model);
    EXPECT_TRUE(ListedTwice(form).isEmpty()) << Text(ListedTwice(form).join('|'));
    EXPECT_EQ(Text(ChangedRows(form.unstagedList()).join('|')), "Code/level.zrv Conflict");
    EXPECT_TRUE(Rows(form.stagedList()).isEmpty()) << Text(Rows(form.stagedList()).join('|'));

    // Resolved with the file's new text and staged: once, among the staged.
    project.write("Code/level.zrv", "resolved\n");
    Select(form.unstagedList(), {"Code/level.zrv"});
    form.StageSelected();
    EXPECT_TRUE(ListedTwice(form).isEmpty()) << Text(ListedTwice(form).join('|'));
    EXPECT_EQ(Rows(form.stagedList()).size(), 1) << Text(Rows(form.stagedList()).join('|'));
    EXPECT_TRUE(Rows(form.stagedList()).value(0).startsWith("Code/level.zrv ")) << Text(Rows(form.stagedList()).join('|'));
  }
}

// Names with a blank and with letters beyond ASCII (git quotes both where it
// prints one path per line), a rename into such a name, a deletion, a change.
TEST(StatusLists, EachFileOnceThroughStagingAndCommitting) {
  TempProject project;
  const QString dir = project.dir();
  project.write("Code/main.zrv", "one\n");
  project.write("Code/two words.zrv", "two\n");
  project.write("Code/old.zrv", "a file long enough to be found again under its new name\n");
  project.write("Code/gone.zrv", "gone\n");
  TSourceControlForm form(*project.model);
  form.InitializeRepository();  // its first commit takes every file
  ASSERT_EQ(form.currentView(), TSourceControlForm::View::Main);
  EXPECT_TRUE(ChangedRows(form.unstagedList()).isEmpty()) << Text(Rows(form.unstagedList()).join('|'));
  EXPECT_EQ(Git(dir, {"ls-files", "Code/two words.zrv"}), QStringList{"Code/two words.zrv"});

  project.write("Code/main.zrv", "changed\n");
  project.write("Code/two words.zrv", "changed\n");
  ASSERT_TRUE(QFile::rename(project.path("Code/old.zrv"), project.path("Code/new name.zrv")));
  ASSERT_TRUE(QFile::remove(project.path("Code/gone.zrv")));
  project.write("Música/canción.zrv", "new\n");

  const auto check = [&](const char* step, const QStringList& staged, const QStringList& unstaged) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(ListedTwice(form).isEmpty()) << Text(ListedTwice(form).join('|'));
    EXPECT_EQ(Text(Rows(form.stagedList()).join('|')), Text(staged.join('|')));
    EXPECT_EQ(Text(ChangedRows(form.unstagedList()).join('|')), Text(unstaged.join('|')));
  };
  form.Refresh();
  check("refreshed", {},
        {"Code/gone.zrv Deleted", "Code/main.zrv Modified", "Code/old.zrv Deleted", "Code/two words.zrv Modified",
         "Code/new name.zrv Untracked", "Música/canción.zrv Untracked"});

  Select(form.unstagedList(), {"Code/gone.zrv", "Code/main.zrv", "Code/old.zrv", "Code/two words.zrv",
                               "Code/new name.zrv", "Música/canción.zrv"});
  form.StageSelected();
  const QStringList allStaged = {"Code/main.zrv Modified", "Code/new name.zrv Renamed", "Code/two words.zrv Modified",
                                 "Música/canción.zrv Staged", "Code/gone.zrv Deleted"};
  check("staged", allStaged, {});

  Select(form.stagedList(), {"Code/two words.zrv", "Música/canción.zrv"});
  form.UnstageSelected();
  check("unstaged", {"Code/main.zrv Modified", "Code/new name.zrv Renamed", "Code/gone.zrv Deleted"},
        {"Code/two words.zrv Modified", "Música/canción.zrv Untracked"});

  form.StageAll();
  check("all staged", allStaged, {});

  form.commitMessage()->setPlainText("Second");
  form.CommitChanges();
  check("committed", {}, {});
  EXPECT_EQ(TGitManager(dir).GetCommitCount(), 2);
  EXPECT_EQ(Git(dir, {"-c", "core.quotePath=false", "ls-files", "Música"}), QStringList{"Música/canción.zrv"});

  form.Refresh();
  check("refreshed again", {}, {});
}

// A code file changed, the project file not: after each command (and the
// commit at the end), with no refresh, each path is listed once and the two
// lists on screen show just their rows (a row the command took away does not
// stay painted).
TEST(StatusLists, EachPathOnceOnScreenRightAfterEachCommand) {
  TempProject project;
  const QString dir = project.dir();
  project.write("Code/main.zrv", "one\n");
  project.model->AddCodeNode(project.path("Code/main.zrv"), project.folder("Code")->Id);
  project.model->SaveProject();
  InitWithFirstCommit(dir);
  project.write("Code/main.zrv", "changed\n");
  TSourceControlForm form(*project.model);
  form.resize(360, 700);
  form.show();
  SettlePainting();
  ASSERT_EQ(Text(Rows(form.unstagedList()).join('|')), "Code/main.zrv Modified|Demo.zpr Unmodified");

  const auto press = [&](const char* name, QTreeWidget* list, const QStringList& selected) {
    return [&form, name, list, selected] {
      Select(list, selected);
      SettlePainting();  // the selection painted, as a click shows it
      form.button(QLatin1String(name))->click();
    };
  };
  struct Step {
    const char* what;
    std::function<void()> command;
    const char* staged;
    const char* unstaged;
  };
  const Step steps[] = {
      {"Stage", press("Stage", form.unstagedList(), {"Code/main.zrv"}), "Code/main.zrv Modified", "Demo.zpr Unmodified"},
      {"Unstage", press("Unstage", form.stagedList(), {"Code/main.zrv"}), "",
       "Code/main.zrv Modified|Demo.zpr Unmodified"},
      {"Stage again", press("Stage", form.unstagedList(), {"Code/main.zrv"}), "Code/main.zrv Modified",
       "Demo.zpr Unmodified"},
      {"Unstage again", press("Unstage", form.stagedList(), {"Code/main.zrv"}), "",
       "Code/main.zrv Modified|Demo.zpr Unmodified"},
      {"Stage All, the file selected", press("Stage All", form.unstagedList(), {"Code/main.zrv"}),
       "Code/main.zrv Modified", "Demo.zpr Unmodified"},
      {"Unstage a third time", press("Unstage", form.stagedList(), {"Code/main.zrv"}), "",
       "Code/main.zrv Modified|Demo.zpr Unmodified"},
      {"Stage All", press("Stage All", form.unstagedList(), {}), "Code/main.zrv Modified", "Demo.zpr Unmodified"},
      {"Commit", [&form] {
         form.commitMessage()->setPlainText("Second");
         form.button("Commit")->click();
       },
       "", "Code/main.zrv Unmodified|Demo.zpr Unmodified"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.command();
    SettlePainting();
    EXPECT_TRUE(ListedTwice(form).isEmpty()) << Text(ListedTwice(form).join('|'));
    EXPECT_EQ(Text(Rows(form.stagedList()).join('|')), step.staged);
    EXPECT_EQ(Text(Rows(form.unstagedList()).join('|')), step.unstaged);
    EXPECT_TRUE(StaleOnScreen(form.stagedList()).isEmpty()) << "Staged: " << Text(StaleOnScreen(form.stagedList()).join(", "));
    EXPECT_TRUE(StaleOnScreen(form.unstagedList()).isEmpty())
        << "Unstaged: " << Text(StaleOnScreen(form.unstagedList()).join(", "));
  }
}

}  // namespace status_lists_test
