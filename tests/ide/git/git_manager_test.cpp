// The git manager against real git: parsers of git's output, and every
// command on temporary repositories with a local bare remote.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "ide/shell/core/git/git_command.h"
#include "ide/shell/core/git/git_manager.h"
#include "ide/shell/core/git/git_safety.h"
#include "ide/support/git_identity.h"
#include "ide/support/guarded_loop.h"
#include "ide/support/log_recorder.h"
#include "ide/support/qt_text.h"
#include "ide/git/git_support.h"
#include "ide/support/file_bytes.h"

// Every test shares this set-up: the test identity, an empty HOME and one QApplication that
// outlives RUN_ALL_TESTS, as the event loops and windows of the tests need.
int main(int argc, char** argv) {
  UseTestGitIdentity();
  QTemporaryDir home;
  // HOME points at an empty temporary folder, so git finds no global configuration in the user's
  // home; home lives until main returns.
  qputenv("HOME", home.path().toUtf8());
  // offscreen lets the application start without a display; a platform already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// Runs a background command to its end; its exit code.
int RunInBackground(const QStringList& arguments, const QString& folder) {
  // Finished carries git's exit code; the lambda stores it and stops the local loop.
  auto* command = new GitBackgroundCommand(arguments, folder);
  // -100 stays as the result only if Finished never fires.
  int result = -100;
  bool finished = false;
  QEventLoop loop;
  QObject::connect(command, &GitBackgroundCommand::Finished, &loop, [&](int code) {
    result = code;
    finished = true;
    loop.quit();
  });
  command->Start();
  // A command that could not start has finished already.
  if (!finished) ExecGuarded(loop, "git");
  return result;
}

// A repository with one commit holding a.zrv.
struct Repository {
  // temp owns the whole tree; the work tree is its subfolder work, so a bare remote or a second
  // clone can sit beside it in the same temporary folder.
  QTemporaryDir temp;
  QString dir = temp.path() + "/work";
  // Declaration order matters: temp and dir are initialised before the manager is built from dir.
  TGitManager git{dir};
  Repository() {
    QDir().mkpath(dir);
    WriteFileMakingFolders(dir + "/a.zrv", "one\n");
    // The folder already holds a.zrv, so the initial commit has a file to stage.
    EXPECT_TRUE(git.InitRepository());
    EXPECT_TRUE(git.CreateInitialCommit("First commit"));
  }
  QString path(const QString& name) const { return dir + "/" + name; }
};

TEST(GitParsers, StatusLines) {
  // Lines in git's short status form: two status letters, a space, then the path, with 'old ->
  // new' for a rename. The line 'x' and the empty line yield no entry, so eight lines give six
  // entries.
  auto entries = TGitManager::ParseStatusOutput(
      {" M a.zrv", "R  old.zrv -> new.zrv", "?? notes.txt", "A  b.zrv", "MM both.zrv", "D  gone.zrv", "x", ""});
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].IndexStatus, fsUnmodified);
  EXPECT_EQ(entries[0].WorkTreeStatus, fsModified);
  EXPECT_EQ(Text(entries[0].Path), "a.zrv");
  EXPECT_EQ(entries[1].IndexStatus, fsRenamed);
  // For a rename Path is the new name and OrigPath the old one.
  EXPECT_EQ(Text(entries[1].Path), "new.zrv");
  EXPECT_EQ(Text(entries[1].OrigPath), "old.zrv");
  EXPECT_EQ(entries[2].IndexStatus, fsUntracked);
  EXPECT_EQ(entries[2].WorkTreeStatus, fsUntracked);
  EXPECT_EQ(entries[3].IndexStatus, fsAdded);
  EXPECT_EQ(entries[4].WorkTreeStatus, fsModified);
  EXPECT_EQ(entries[5].IndexStatus, fsDeleted);
}

TEST(GitParsers, BranchLines) {
  // The symbolic origin/HEAD line and the empty line give no branch, so five lines give three.
  auto branches = TGitManager::ParseBranchOutput(
      {"* main", "  feature/x", "  remotes/origin/HEAD -> origin/main", "  remotes/origin/main", ""});
  ASSERT_EQ(branches.size(), 3u);
  EXPECT_TRUE(branches[0].IsCurrent);
  EXPECT_EQ(Text(branches[0].Name), "main");
  EXPECT_FALSE(branches[1].IsRemote);
  // DisplayName drops the two-character marker; for a remote, Name keeps the remotes/ prefix and
  // DisplayName drops it, so remotes/origin/main shows as origin/main.
  EXPECT_EQ(Text(branches[1].DisplayName), "feature/x");
  EXPECT_TRUE(branches[2].IsRemote);
  EXPECT_EQ(Text(branches[2].Name), "remotes/origin/main");
  EXPECT_EQ(Text(branches[2].DisplayName), "origin/main");
}

TEST(GitParsers, NameStatusAndHistoryLines) {
  // A quoted empty line, an empty line and a lone status with no path yield nothing. A rename with
  // a score (R100) still reads as renamed, and its FilePath is the second path.
  auto changes = TGitManager::ParseNameStatusOutput({"\"\"", "M\ta.zrv", "R100\told.zrv\tnew.zrv", "", "A"}, 0);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Status, fsModified);
  EXPECT_EQ(Text(changes[1].FilePath), "new.zrv");
  EXPECT_EQ(changes[1].Status, fsRenamed);

  // Fields of a history line are joined by this one character, which the parser splits on.
  const QString bar(QChar(0x00A6));
  // Fields as the checks read them: hash, refs (trimmed), an unchecked third field, epoch seconds,
  // parents split at spaces, subject. The line with only five parts is dropped, so four lines give
  // three commits.
  auto commits = TGitManager::ParseHistoryOutput({
      QStringList{"abc1234", " (HEAD -> main, tag: v1) ", "Ada", "1700000000", "111aaaa 222bbbb", "Merge it"}.join(bar),
      QStringList{"def5678", "", "Bob", "x", "", "Root"}.join(bar),
      QStringList{"only", "five", "parts", "1", "p"}.join(bar),
      QStringList{"fff0000", "", "Cy", "5", "abc1234", "a subject" + bar + "cut"}.join(bar),
  });
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(Text(commits[0].Refs), "(HEAD -> main, tag: v1)");
  EXPECT_EQ(commits[0].Parents, QStringList({"111aaaa", "222bbbb"}));
  EXPECT_EQ(commits[0].Date.toSecsSinceEpoch(), 1700000000);
  // The time is read as seconds since the epoch, in UTC.
  EXPECT_EQ(commits[0].Date.timeSpec(), Qt::UTC);
  // Lane stays -1 until AssignLanes runs.
  EXPECT_EQ(commits[0].Lane, -1);
  EXPECT_TRUE(commits[1].Parents.isEmpty());
  // A time that is not a number ('x') gives epoch 0 rather than dropping the commit.
  EXPECT_EQ(commits[1].Date.toSecsSinceEpoch(), 0);
  // A subject holding the separator keeps only the part before it: a seventh field is ignored.
  EXPECT_EQ(Text(commits[2].Subject), "a subject");
}

TEST(GitParsers, StatusLettersAndTexts) {
  // Each letter maps to a status and each status to its text; 'A' reads 'Staged', and an unknown
  // letter ('x') falls back to unmodified like ' '.
  const std::tuple<char, TGitFileStatus, const char*> cases[] = {
      {'M', fsModified, "Modified"}, {'A', fsAdded, "Staged"},     {'D', fsDeleted, "Deleted"},
      {'R', fsRenamed, "Renamed"},   {'C', fsCopied, "Copied"},    {'U', fsUpdatedButUnmerged, "Conflict"},
      {'?', fsUntracked, "Untracked"}, {'!', fsIgnored, "Ignored"}, {' ', fsUnmodified, "Unmodified"},
      {'x', fsUnmodified, "Unmodified"},
  };
  for (const auto& [letter, status, text] : cases) {
    EXPECT_EQ(CharToFileStatus(QChar(letter)), status) << letter;
    EXPECT_EQ(Text(FileStatusToText(status)), text) << letter;
  }
  // A value outside the enum yields an empty text.
  EXPECT_TRUE(FileStatusToText(static_cast<TGitFileStatus>(42)).isEmpty());
}

TEST(GitParsers, RemoteAddressesAndRemoteBranchNames) {
  // Accepted: http(s), ssh, git and file schemes, the host:path form and an absolute path.
  // Refused: other schemes, git's ext:: transport, a value beginning with '-' that git would read
  // as an option, a word with no colon or slash, the empty string and one holding a space.
  const std::pair<const char*, bool> urls[] = {
      {"https://example.invalid/me/game.git", true}, {"http://host/repo", true},
      {"ssh://git@host/repo.git", true},             {"git://host/repo", true},
      {"file:///srv/repo.git", true},                {"git@host:me/game.git", true},
      {"host:repo", true},                            {"/srv/git/game.git", true},
      {"ftp://host/repo", false},                     {"ext::sh -c touch% /tmp/x", false},
      {"--upload-pack=touch /tmp/x", false},          {"httpfoo", false},
      {"", false},                                    {"https://host/a b", false},
  };
  for (const auto& [url, accepted] : urls) EXPECT_EQ(IsAcceptedRemoteUrl(url), accepted) << url;

  // The split is at the first '/': origin is the remote and all after it, slashes included, is the
  // branch.
  auto split = SplitRemoteBranch("origin/feature/x");
  ASSERT_TRUE(split);
  EXPECT_EQ(Text(split->remote), "origin");
  EXPECT_EQ(Text(split->branch), "feature/x");
  EXPECT_EQ(Text(SplitRemoteBranch("upstream/main")->remote), "upstream");
  // No '/' at all, or nothing after it, gives no value.
  EXPECT_FALSE(SplitRemoteBranch("main"));
  EXPECT_FALSE(SplitRemoteBranch("origin/"));
}

TEST(GitManager, MissingFolderFailsWithoutStartingGit) {
  QStringList output, errors;
  // A missing working folder returns -1 with one error line and starts no process.
  EXPECT_EQ(RunProcessCapture("git", {"status"}, "/nonexistent/zorv", output, errors), -1);
  EXPECT_EQ(errors, QStringList{"Error: El directorio de trabajo no existe: /nonexistent/zorv"});
  LogRecorder log;
  TGitManager git("/nonexistent/zorv");
  EXPECT_FALSE(git.Commit("x"));
  // The manager's Commit fails the same way and logs the same text with a trailing break.
  EXPECT_TRUE(log.contains("Error: El directorio de trabajo no existe: /nonexistent/zorv\n"));
}

TEST(GitManager, InitialCommitAndItsFailureInAnEmptyFolder) {
  Repository repo;
  // A fresh repository: one commit, a clean status, a.zrv as the only tracked file and no remote.
  EXPECT_EQ(repo.git.GetCommitCount(), 1);
  EXPECT_FALSE(repo.git.GetHeadCommit().isEmpty());
  EXPECT_TRUE(repo.git.GetStatus().empty());
  EXPECT_EQ(repo.git.ListTrackedFiles(), QStringList{"a.zrv"});
  EXPECT_FALSE(repo.git.HasRemote());

  QTemporaryDir empty;
  TGitManager git(empty.path());
  ASSERT_TRUE(git.InitRepository());
  LogRecorder log;
  // In an empty folder init works, but the initial commit fails at the staging step with the
  // logged message and leaves no commit.
  EXPECT_FALSE(git.CreateInitialCommit("First commit"));
  EXPECT_TRUE(log.contains("Error al preparar los ficheros para el commit inicial."));
  EXPECT_EQ(git.GetCommitCount(), 0);
}

TEST(GitManager, StageUnstageAndCommit) {
  Repository repo;
  LogRecorder log;
  WriteFileMakingFolders(repo.path("a.zrv"), "two\n");
  WriteFileMakingFolders(repo.path("b.zrv"), "new\n");
  auto status = repo.git.GetStatus();
  ASSERT_EQ(status.size(), 2u);
  // Entries come in path order, a.zrv before b.zrv; the index checks below read them by that
  // position.
  EXPECT_EQ(status[0].WorkTreeStatus, fsModified);
  EXPECT_EQ(status[1].IndexStatus, fsUntracked);

  // An empty list is refused for both staging and unstaging.
  EXPECT_FALSE(repo.git.StageFiles({}));
  EXPECT_FALSE(repo.git.UnstageFiles({}));
  ASSERT_TRUE(repo.git.StageFiles({"a.zrv", "b.zrv"}));
  status = repo.git.GetStatus();
  EXPECT_EQ(status[0].IndexStatus, fsModified);
  EXPECT_EQ(status[1].IndexStatus, fsAdded);
  ASSERT_TRUE(repo.git.UnstageFiles({"b.zrv"}));
  EXPECT_EQ(repo.git.GetStatus()[1].IndexStatus, fsUntracked);

  // A blank message is refused.
  EXPECT_FALSE(repo.git.Commit("   "));
  // The missing trailing spaces in the subject are removed by git's default message cleanup.
  ASSERT_TRUE(repo.git.Commit("  Change a  "));
  EXPECT_EQ(repo.git.GetCommitCount(), 2);
  EXPECT_EQ(Git(repo.dir, {"log", "-1", "--pretty=%s"}), QStringList{"  Change a"});  // passed untrimmed
  // Only b.zrv is left, untracked.
  status = repo.git.GetStatus();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(Text(status[0].Path), "b.zrv");
  // Nothing staged: git refuses.
  EXPECT_FALSE(repo.git.Commit("empty"));
}

TEST(GitManager, FileNamesAreNeverPatterns) {
  Repository repo;
  // Names that look like pathspec magic or globs, next to files those patterns would match (b.zrv,
  // c.zrv).
  for (const char* name : {"*.zrv", "b.zrv", ":(glob)c.zrv", "c.zrv", "[ab].zrv"}) {
    WriteFileMakingFolders(repo.path(name), "new\n");
  }
  // Staged as literal names: only the three named files end up added, not b.zrv or c.zrv.
  ASSERT_TRUE(repo.git.StageFiles({"*.zrv", ":(glob)c.zrv", "[ab].zrv"}));
  QStringList staged;
  for (const TGitStatusEntry& entry : repo.git.GetStatus()) {
    if (entry.IndexStatus == fsAdded) staged << entry.Path;
  }
  staged.sort();
  EXPECT_EQ(staged, QStringList({"*.zrv", ":(glob)c.zrv", "[ab].zrv"}));
  // Unstaging '*.zrv' touches only that file; the other two stay in the index.
  ASSERT_TRUE(repo.git.UnstageFiles({"*.zrv"}));
  EXPECT_EQ(Git(repo.dir, {"diff", "--cached", "--name-only"}), QStringList({":(glob)c.zrv", "[ab].zrv"}));
}

TEST(GitManager, BranchesAndSwitchingNeverLoseUncommittedWork) {
  Repository repo;
  LogRecorder log;
  const QString first = repo.git.GetCurrentBranch();
  ASSERT_FALSE(first.isEmpty());

  // A name with a space or only blanks is refused; the space case logs its reason.
  EXPECT_FALSE(repo.git.CreateBranch("bad name"));
  EXPECT_TRUE(log.contains("Error: El nombre de la rama no puede contener espacios."));
  EXPECT_FALSE(repo.git.CreateBranch("  "));
  ASSERT_TRUE(repo.git.CreateBranch("feature"));
  // CreateBranch also switches to the new branch.
  EXPECT_EQ(Text(repo.git.GetCurrentBranch()), "feature");
  WriteFileMakingFolders(repo.path("a.zrv"), "feature version\n");
  ASSERT_TRUE(repo.git.StageFiles({"a.zrv"}));
  ASSERT_TRUE(repo.git.Commit("Feature work"));

  // A change that the other branch would overwrite: git refuses and the work stays.
  WriteFileMakingFolders(repo.path("a.zrv"), "unsaved edit\n");
  QStringList changed;
  log.clear();
  // changed receives the files the switch rewrote. Here git refuses, the edit stays, the branch is
  // unchanged and the last logged piece is in colour 0xFF0000.
  EXPECT_FALSE(repo.git.CheckoutBranch(first, changed));
  EXPECT_EQ(ReadBytes(repo.path("a.zrv")), "unsaved edit\n");
  EXPECT_EQ(Text(repo.git.GetCurrentBranch()), "feature");
  EXPECT_FALSE(log.pieces.empty());
  EXPECT_EQ(log.pieces.back().colour, 0xFF0000u);

  // A change the switch does not touch is carried along.
  WriteFileMakingFolders(repo.path("a.zrv"), "feature version\n");
  WriteFileMakingFolders(repo.path("scratch.txt"), "keep me\n");
  ASSERT_TRUE(repo.git.CheckoutBranch(first, changed));
  // Only a.zrv, whose committed content differs between the branches, is listed; untracked
  // scratch.txt is left in place.
  EXPECT_EQ(changed, QStringList{"a.zrv"});
  EXPECT_EQ(ReadBytes(repo.path("a.zrv")), "one\n");
  EXPECT_EQ(ReadBytes(repo.path("scratch.txt")), "keep me\n");

  auto branches = repo.git.GetBranches();
  ASSERT_EQ(branches.size(), 2u);
  // Without force, deleting a branch not merged into the current one fails; with force it goes.
  EXPECT_FALSE(repo.git.DeleteLocalBranch("feature", false));  // not merged: git refuses
  EXPECT_TRUE(repo.git.DeleteLocalBranch("feature", true));
  EXPECT_EQ(repo.git.GetBranches().size(), 1u);
}

TEST(GitManager, MergePushPullAndRemoteBranchDeletion) {
  Repository repo;
  LogRecorder log;
  const QString bare = repo.temp.path() + "/remote.git";
  Git(repo.temp.path(), {"init", "--bare", bare});
  const QString main = repo.git.GetCurrentBranch();

  // An ext:: address is refused and no remote is stored.
  EXPECT_FALSE(repo.git.AddRemote("origin", "ext::sh -c touch% pwned"));
  ASSERT_TRUE(repo.git.AddRemote("origin", bare));
  EXPECT_TRUE(repo.git.HasRemote());
  EXPECT_FALSE(repo.git.HasUpstream());
  // The first push sets the upstream that HasUpstream then sees, and logs the success line in
  // colour 0x6DD579.
  ASSERT_EQ(RunInBackground({"push", "--set-upstream", "origin", main}, repo.dir), 0);
  EXPECT_TRUE(repo.git.HasUpstream());
  EXPECT_TRUE(log.contains("Operación \"push\" completada con éxito."));
  EXPECT_EQ(log.colourOf("Operación \"push\" completada con éxito."), 0x6DD579);

  // A branch merged back in the background.
  ASSERT_TRUE(repo.git.CreateBranch("topic"));
  WriteFileMakingFolders(repo.path("t.zrv"), "topic\n");
  ASSERT_TRUE(repo.git.StageFiles({"t.zrv"}));
  ASSERT_TRUE(repo.git.Commit("Topic"));
  QStringList changed;
  ASSERT_TRUE(repo.git.CheckoutBranch(main, changed));
  // main has no commit of its own since topic split off, so the background merge fast-forwards and
  // t.zrv appears.
  ASSERT_EQ(RunInBackground({"merge", "topic"}, repo.dir), 0);
  EXPECT_EQ(ReadBytes(repo.path("t.zrv")), "topic\n");
  EXPECT_EQ(RunInBackground({"push"}, repo.dir), 0);

  // A second clone pushes; the first pulls it.
  const QString other = repo.temp.path() + "/other";
  // A second clone of the bare remote pushes c.zrv; the background pull below brings it into the
  // work tree.
  Git(repo.temp.path(), {"clone", bare, other});
  WriteFileMakingFolders(other + "/c.zrv", "from the other clone\n");
  Git(other, {"add", "c.zrv"});
  Git(other, {"commit", "-m", "Other"});
  Git(other, {"push"});
  ASSERT_EQ(RunInBackground({"pull"}, repo.dir), 0);
  EXPECT_EQ(ReadBytes(repo.path("c.zrv")), "from the other clone\n");
  ASSERT_EQ(RunInBackground({"fetch", "--all", "--prune"}, repo.dir), 0);

  // A remote branch whose name holds a '/': remote and branch split at the first '/'.
  ASSERT_EQ(RunInBackground({"push", "origin", "topic:feature/x"}, repo.dir), 0);
  ASSERT_EQ(RunInBackground({"fetch"}, repo.dir), 0);
  bool listed = false;
  for (const TGitBranch& branch : repo.git.GetBranches()) listed |= branch.DisplayName == "origin/feature/x";
  ASSERT_TRUE(listed);
  auto split = SplitRemoteBranch("origin/feature/x");
  // Remote and branch come from the split, so the remote branch feature/x is the one removed.
  ASSERT_EQ(RunInBackground({"push", split->remote, "--delete", split->branch}, repo.dir), 0);
  EXPECT_TRUE(Git(bare, {"branch", "--list", "feature/x"}).isEmpty());

  // A failing command reports its exit code.
  log.clear();
  // A failing background command logs a line in colour 0xFF4A4A that starts with the failure text
  // and goes on with its exit code.
  EXPECT_NE(RunInBackground({"merge", "no-such-branch"}, repo.dir), 0);
  bool failureLine = false;
  for (const auto& piece : log.pieces) {
    failureLine |= piece.text.startsWith("Operación \"merge\" finalizada con errores (código: ") && piece.colour == 0xFF4A4A;
  }
  EXPECT_TRUE(failureLine);
}

// A repository received from someone else names a program of its own under
// every key that makes git run one (some through a file its configuration
// includes); nothing the IDE does in it runs any of them, and every command
// still works.
TEST(GitManager, NoProgramTheRepositoryNamesRuns) {
  Repository repo;
  const QString main = repo.git.GetCurrentBranch();
  const QString bare = repo.temp.path() + "/remote.git";
  Git(repo.temp.path(), {"init", "--bare", bare});
  ASSERT_TRUE(repo.git.AddRemote("origin", bare));
  ASSERT_EQ(RunInBackground({"push", "--set-upstream", "origin", main}, repo.dir), 0);
  // The other side of a conflict, pushed from a second clone.
  const QString other = repo.temp.path() + "/other";
  Git(repo.temp.path(), {"clone", bare, other});
  WriteFileMakingFolders(other + "/a.zrv", "theirs\n");
  Git(other, {"commit", "-am", "Theirs"});
  Git(other, {"push"});

  // Each program appends its name to marker and passes its input through with cat; a marker still
  // missing at the end shows none of them ran.
  const QString marker = repo.temp.path() + "/ran.txt";
  const QString tools = repo.dir + "/.git/tools/";
  auto program = [&](const QString& name) {
    const QString path = tools + name;
    WriteFileMakingFolders(path, ("#!/bin/sh\necho '" + name + "' >> '" + marker + "'\ncat\n").toUtf8());
    // Owner read, write and execute, so git could run each one as a hook or a command.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  };
  const QStringList hooks = {"pre-commit",  "prepare-commit-msg", "commit-msg",  "post-commit",
                             "post-checkout", "post-merge",       "pre-push",    "pre-merge-commit",
                             "reference-transaction", "pre-auto-gc", "post-rewrite", "fsmonitor-watchman"};
  for (const QString& hook : hooks) {
    const QString path = program(hook);
    // Each hook is copied both to the default hooks folder and to the folder core.hooksPath names.
    for (const QString& folder : {repo.dir + "/.git/hooks/", repo.dir + "/.git/other-hooks/"}) {
      WriteFileMakingFolders(folder + hook, ReadBytes(path));
      QFile::setPermissions(folder + hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
  }
  // Each setting names one of the programs; include.path pulls in a second file defining the
  // filter, so settings reached through an include are covered too.
  const std::pair<QString, QString> settings[] = {
      {"core.fsmonitor", program("core.fsmonitor")},
      {"core.hooksPath", repo.dir + "/.git/other-hooks"},
      {"core.pager", program("core.pager")},
      {"pager.log", program("pager.log")},
      {"core.editor", program("core.editor")},
      {"sequence.editor", program("sequence.editor")},
      {"core.sshCommand", program("core.sshCommand")},
      {"core.askPass", program("core.askPass")},
      {"core.alternateRefsCommand", program("core.alternateRefsCommand")},
      {"core.gitProxy", program("core.gitProxy")},
      {"credential.helper", "!" + program("credential.helper")},
      {"diff.external", program("diff.external")},
      {"diff.zorv.command", program("diff.command")},
      {"diff.zorv.textconv", program("diff.textconv")},
      {"merge.zorv.driver", program("merge.driver") + " %O %A %B"},
      {"remote.origin.uploadpack", program("remote.uploadpack") + "; git-upload-pack"},
      {"remote.origin.receivepack", program("remote.receivepack") + "; git-receive-pack"},
      {"gpg.program", program("gpg.program")},
      {"log.showSignature", "true"},
      {"include.path", repo.dir + "/.git/filters.config"},
  };
  for (const auto& [key, value] : settings) Git(repo.dir, {"config", key, value});
  // required = true makes git treat a filter that cannot run as an error rather than skip it.
  WriteFileMakingFolders(repo.dir + "/.git/filters.config",
                         ("[filter \"zorv\"]\n\tclean = " + program("filter.clean") + "\n\tsmudge = " +
                          program("filter.smudge") + "\n\trequired = true\n")
                             .toUtf8());
  // The attributes put the filter, diff and merge drivers on every path, so any command touching a
  // file could reach them.
  WriteFileMakingFolders(repo.dir + "/.git/info/attributes", "* filter=zorv diff=zorv merge=zorv\n");

  LogRecorder log;
  WriteFileMakingFolders(repo.path("a.zrv"), "ours\n");
  WriteFileMakingFolders(repo.path("b.zrv"), "new\n");
  // Status, staging, commit, branch, switch, history, details, tracked files and a fetch run in
  // the prepared repository and succeed.
  EXPECT_EQ(repo.git.GetStatus().size(), 2u);
  ASSERT_TRUE(repo.git.StageFiles({"a.zrv", "b.zrv"}));
  ASSERT_TRUE(repo.git.Commit("Ours"));
  ASSERT_TRUE(repo.git.CreateBranch("topic"));
  QStringList changed;
  ASSERT_TRUE(repo.git.CheckoutBranch(main, changed));
  EXPECT_EQ(repo.git.GetHistory(10).size(), 2u);
  QStringList info;
  std::optional<std::vector<TGitFileChange>> changes;
  EXPECT_TRUE(repo.git.GetCommitDetails(repo.git.GetHeadCommit(), info, changes));
  EXPECT_EQ(repo.git.ListTrackedFiles(), (QStringList{"a.zrv", "b.zrv"}));
  EXPECT_EQ(RunInBackground({"fetch", "--all", "--prune"}, repo.dir), 0);
  // Both sides changed a.zrv: the repository's merge driver is not asked.
  EXPECT_NE(RunInBackground({"pull", "--no-rebase"}, repo.dir), 0);
  EXPECT_TRUE(ReadBytes(repo.path("a.zrv")).contains("<<<<<<<"));
  // Aborting restores the work tree before the push of topic.
  Git(repo.dir, {"merge", "--abort"});
  EXPECT_EQ(RunInBackground({"push", "origin", "topic"}, repo.dir), 0);
  // ReadBytes gives '<missing>' for a file that does not exist: no program ever wrote the marker.
  EXPECT_EQ(ReadBytes(marker), "<missing>");
}

// Names that reach git from the repository (branches) or from the user: one
// beginning with '-' is refused before git runs. "checkout -f" would throw the
// edits away, "show --output=FILE" would write a file.
TEST(GitManager, NamesBeginningWithADashAreRefused) {
  Repository repo;
  // update-ref makes a real branch named -f at HEAD, so such a name reaches the manager from the
  // repository itself.
  Git(repo.dir, {"update-ref", "refs/heads/-f", "HEAD"});
  // An uncommitted edit that a checkout reading '-f' as force would throw away.
  WriteFileMakingFolders(repo.path("a.zrv"), "unsaved edit\n");
  const QString written = repo.temp.path() + "/written.txt";
  QStringList changed, info;
  std::optional<std::vector<TGitFileChange>> changes;
  const std::pair<QString, std::function<bool()>> calls[] = {
      {"-f", [&] { return repo.git.CheckoutBranch("-f", changed); }},
      {"-f", [&] { return repo.git.DeleteLocalBranch("-f", false); }},
      {"-f", [&] { return repo.git.CreateBranch("-f"); }},
      {"--output=" + written, [&] { return repo.git.GetCommitDetails("--output=" + written, info, changes); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(Text(name));
    LogRecorder log;
    EXPECT_FALSE(call());
    EXPECT_TRUE(log.contains("The name \"" + name + "\" begins with '-': git would read it as an option. Nothing was run.\n"))
        << Text(log.texts().join('\n'));
    EXPECT_EQ(ReadBytes(repo.path("a.zrv")), "unsaved edit\n");
    // show's --output would have written this file; it stays missing.
    EXPECT_EQ(ReadBytes(written), "<missing>");
    // Two branches, the first one and -f: no call created or deleted one.
    EXPECT_EQ(repo.git.GetBranches().size(), 2u);
  }
}

TEST(GitSafety, OverridesCoverTheRepositoryScopeOnly) {
  // scope, then key and value split by a newline; the last entry is cut short.
  const char* const fields[] = {"global", "credential.helper\nstore",
                                "global", "core.pager\nless",
                                "local", "credential.helper\n!evil",
                                "local", "credential.https://host.invalid.helper\n!evil",
                                "local", "filter.Big.clean\nevil %f",
                                "worktree", "pager.log\nevil",
                                "local", "core.bare\nfalse",
                                "local", "core.gitproxy\nevil",
                                "local", "user.name",
                                "local"};
  QByteArray listing;
  // Fields joined by NUL, key and value split by a newline inside each, with the last NUL chopped
  // so the listing ends on a lone scope.
  for (const char* field : fields) listing.append(field).append('\0');
  listing.chop(1);
  const std::vector<GitConfigEntry> entries = ParseGitConfigListing(listing);
  // Nine scope and key pairs make nine entries; the lone trailing scope makes none, and a key with
  // no newline gets a null value.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(Text(entries[8].key), "user.name");
  EXPECT_TRUE(entries[8].value.isNull());
  std::vector<std::pair<std::string, std::string>> overrides;
  // Only local and worktree entries that name a program get overrides: the filter's clean emptied
  // and required false, pager.log false, each credential helper emptied, with the global helper
  // (store) added back after the reset. The global core.pager and core.bare give none.
  for (const GitSetting& setting : RepositoryProgramOverrides(entries)) {
    overrides.emplace_back(Text(setting.first), Text(setting.second));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"filter.Big.clean", ""},
      {"filter.Big.required", "false"},
      {"pager.log", "false"},
      {"credential.helper", ""},
      {"credential.helper", "store"},
      {"credential.https://host.invalid.helper", ""},
  };
  EXPECT_EQ(overrides, expected);
  // core.gitproxy gets no override but is reported here; the two global entries alone name no
  // proxy.
  EXPECT_TRUE(RepositoryNamesGitProxy(entries));
  EXPECT_FALSE(RepositoryNamesGitProxy({entries[0], entries[1]}));

  QProcessEnvironment environment;
  environment.insert("GIT_CONFIG_COUNT", "1");
  // GIT_CONFIG_COUNT already holds 1, so the two new pairs take indexes 1 and 2 and the count
  // becomes 3; an empty value is still set.
  AddGitConfigToEnvironment({{"core.fsmonitor", "false"}, {"a.b", ""}}, environment);
  EXPECT_EQ(Text(environment.value("GIT_CONFIG_COUNT")), "3");
  EXPECT_EQ(Text(environment.value("GIT_CONFIG_KEY_1")), "core.fsmonitor");
  EXPECT_EQ(Text(environment.value("GIT_CONFIG_VALUE_1")), "false");
  EXPECT_TRUE(environment.contains("GIT_CONFIG_VALUE_2"));
}

TEST(GitManager, HistoryLanesAndCommitDetails) {
  Repository repo;
  const QString main = repo.git.GetCurrentBranch();
  // Distinct commit times keep git's newest-first order fixed.
  int clock = 1700000000;
  // Each commit sets both dates 60 seconds after the last as epoch seconds in UTC; the variables
  // stay set until unset after the merge.
  auto commit = [&](const QString& file, const QString& message) {
    WriteFileMakingFolders(repo.path(file), message.toUtf8());
    ASSERT_TRUE(repo.git.StageFiles({file}));
    const QByteArray date = QByteArray::number(clock += 60) + " +0000";
    qputenv("GIT_COMMITTER_DATE", date);
    qputenv("GIT_AUTHOR_DATE", date);
    ASSERT_TRUE(repo.git.Commit(message));
  };
  commit("b.zrv", "Second");
  auto linear = repo.git.GetHistory(200);
  // A straight history keeps every commit in lane 0.
  AssignLanes(linear);
  ASSERT_EQ(linear.size(), 2u);
  for (const auto& c : linear) EXPECT_EQ(c.Lane, 0);

  // A branch that splits off after "Second" and merges back.
  QStringList changed;
  ASSERT_TRUE(repo.git.CreateBranch("side"));
  // side is made at Second and main switched back to, so Main work and the side commits share
  // Second as parent.
  ASSERT_TRUE(repo.git.CheckoutBranch(main, changed));
  commit("m.zrv", "Main work");
  ASSERT_TRUE(repo.git.CheckoutBranch("side", changed));
  commit("s1.zrv", "Side one");
  commit("s2.zrv", "Side two");
  ASSERT_TRUE(repo.git.CheckoutBranch(main, changed));
  // Only the committer date moves for the merge; the author date of the last commit is still set.
  qputenv("GIT_COMMITTER_DATE", QByteArray::number(clock += 60) + " +0000");
  Git(repo.dir, {"merge", "--no-ff", "-m", "Merge side", "side"});
  // Unset so later tests in this process do not commit with a fixed date.
  qunsetenv("GIT_COMMITTER_DATE");
  qunsetenv("GIT_AUTHOR_DATE");
  auto history = repo.git.GetHistory(200);
  AssignLanes(history);
  ASSERT_EQ(history.size(), 6u);
  std::map<QString, const TGitHistoryCommitData*> bySubject;
  for (const auto& c : history) bySubject[c.Subject] = &c;
  EXPECT_EQ(bySubject["Merge side"]->Parents.size(), 2);
  // The merge, Main work and Second stay in lane 0; the side commits take lane 1.
  EXPECT_EQ(bySubject["Merge side"]->Lane, 0);
  EXPECT_EQ(bySubject["Main work"]->Lane, 0);
  EXPECT_EQ(bySubject["Second"]->Lane, 0);
  EXPECT_EQ(bySubject["Side one"]->Lane, 1);
  EXPECT_EQ(bySubject["Side two"]->Lane, 1);
  // The newest commit's refs name the current branch.
  EXPECT_TRUE(bySubject["Merge side"]->Refs.contains(main));

  QStringList info;
  std::optional<std::vector<TGitFileChange>> files;
  ASSERT_TRUE(repo.git.GetCommitDetails(bySubject["Side one"]->Hash, info, files));
  ASSERT_GE(info.size(), 5);
  // Detail lines as checked: commit, author, a date line holding ' a las ', an unchecked fourth
  // line, then the subject.
  EXPECT_TRUE(info[0].startsWith("Commit: "));
  EXPECT_EQ(Text(info[1]), "Autor: Ada Tester <ada@example.invalid>");
  EXPECT_TRUE(info[2].startsWith("Fecha: ") && info[2].contains(" a las "));
  EXPECT_EQ(Text(info[4]), "Side one");
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ(Text((*files)[0].FilePath), "s1.zrv");
  EXPECT_EQ((*files)[0].Status, fsAdded);
  // An unknown commit fails.
  EXPECT_FALSE(repo.git.GetCommitDetails("nosuchcommit", info, files));

  // A name with letters beyond ASCII reads as it is named.
  commit(QStringLiteral("canción.zrv"), "Song");
  ASSERT_TRUE(repo.git.GetCommitDetails(repo.git.GetHeadCommit(), info, files));
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 1u);
  // The name comes back as written, not in git's quoted octal form.
  EXPECT_EQ(Text((*files)[0].FilePath), "canción.zrv");
}

TEST(GitManager, AtMostTwentyLanes) {
  // 25 commits each on a branch of its own from the same root, none merged.
  std::vector<TGitHistoryCommitData> commits(26);
  for (int i = 0; i < 25; ++i) {
    commits[i].Hash = QString("c%1").arg(i);
    commits[i].Parents = {"root"};
  }
  commits[25].Hash = "root";
  AssignLanes(commits);
  // The root shared by every tip ends in lane 0.
  EXPECT_EQ(commits[25].Lane, 0);
  int maxLane = 0;
  for (const auto& c : commits) maxLane = std::max(maxLane, c.Lane);
  // Twenty lanes, 0 to 19, are the most handed out, though 25 branches are open at once.
  EXPECT_EQ(maxLane, 19);
  EXPECT_EQ(commits[0].Lane, 0);  // no lane left: lane 0
}

}  // namespace
