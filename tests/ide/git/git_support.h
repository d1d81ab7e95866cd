// git run directly, for setting up scenes the IDE has no command for, waiting
// for the git commands the source-control window runs, its lists' rows and
// the questions it asked.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/support/guarded_loop.h"
#include "ide/support/qt_text.h"

// git's standard output lines; a failing command fails the test.
inline QStringList Git(const QString& folder, const QStringList& arguments) {
  QStringList output, errors;
  const int code = RunProcessCapture("git", arguments, folder, output, errors);
  EXPECT_EQ(code, 0) << Text(arguments.join(' ')) << ": " << Text(errors.join('\n'));
  return output;
}

// A list's rows as "first column" + " " + "second column".
inline QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    rows << list->topLevelItem(i)->text(0) + " " + list->topLevelItem(i)->text(1);
  }
  return rows;
}

// The questions (Yes or No) the prompter was asked, in order: a merge's own,
// and the reload questions after a command changed files on disk.
inline QStringList Questions(const ScriptedPrompter& prompter) {
  QStringList asked;
  for (const ScriptedPrompter::Prompt& prompt : prompter.prompts()) {
    if (prompt.kind == ScriptedPrompter::Kind::Confirm) asked << prompt.text;
  }
  return asked;
}

// A repository in folder with every file in its first commit, through the
// IDE's own commands; the branch it is on.
inline QString InitWithFirstCommit(const QString& folder) {
  TGitManager git(folder);
  EXPECT_TRUE(git.InitRepository());
  EXPECT_TRUE(git.CreateInitialCommit("First commit"));
  return git.GetCurrentBranch();
}

// A bare repository root/remote.git that the repository in folder tracks as
// origin, its branch pushed there; the remote's path.
inline QString TrackBareRemote(const QString& root, const QString& folder, const QString& branch) {
  const QString remote = root + QStringLiteral("/remote.git");
  Git(root, {"init", "-q", "--bare", remote});
  Git(folder, {"remote", "add", "origin", remote});
  Git(folder, {"push", "-q", "-u", "origin", branch});
  return remote;
}

// Waits until the window's background commands have ended (what the window
// does when one ends, the reload pass included, runs before the end is
// reported).
inline void WaitForBackground(TSourceControlForm& form) {
  if (form.runningCommands() == 0) return;
  QEventLoop loop;
  QObject::connect(&form, &TSourceControlForm::CommandFinished, &loop, [&] {
    if (form.runningCommands() == 0) loop.quit();
  });
  ExecGuarded(loop, "git");
}
