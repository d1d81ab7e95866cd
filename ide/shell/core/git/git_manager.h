// Version control through the git program on the search path: one process
// per command, in the repository folder, its arguments passed as a vector
// (never through a shell), both pipes drained, no terminal prompts. The
// output of the commands it knows is turned into records. Failures write
// git's own error text to the output console; the callers show their boxes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

enum TGitFileStatus : int32_t {
  fsUnmodified = 0,
  fsModified,
  fsAdded,
  fsDeleted,
  fsRenamed,
  fsCopied,
  fsUpdatedButUnmerged,
  fsUntracked,
  fsIgnored,
};

struct TGitStatusEntry {
  TGitFileStatus IndexStatus = fsUnmodified;
  TGitFileStatus WorkTreeStatus = fsUnmodified;
  QString Path;
  QString OrigPath;  // the former path of a file git reports as moved or copied
};

struct TGitFileChange {
  TGitFileStatus Status = fsUnmodified;
  QString FilePath;
};

struct TGitBranch {
  QString Name;         // as git prints it: remotes/origin/main for a remote branch
  QString DisplayName;  // without "remotes/"
  bool IsCurrent = false;
  bool IsRemote = false;
};

struct TGitHistoryCommitData {
  QString Hash;  // abbreviated
  QString Refs;  // git's decoration: the branch and tag names in parentheses
  QString Author;
  QDateTime Date;  // UTC
  QString Subject;
  QStringList Parents;  // abbreviated
  int32_t Lane = -1;
};

TGitFileStatus CharToFileStatus(QChar letter);
QString FileStatusToText(TGitFileStatus status);
// A path a merge, rebase or cherry-pick stopped on: git marks it U on either
// side, or A on both (added on both sides) or D on both (deleted on both).
bool IsUnmerged(const TGitStatusEntry& entry);

// The environment every git process in folder gets: no terminal or password
// prompts, only the transports the IDE offers (see IsAcceptedRemoteUrl), no
// system configuration, no program that the repository names (git_safety.h),
// and folder/.git with folder as the repository and its working tree (with
// no .git yet, no repository above folder).
QStringList GitEnvironment(const QString& folder);

// Runs program with arguments in folder and waits for it; returns its exit
// code (-1 with a message in errors when the folder is missing, its
// repository is refused (RepositoryRefusal) or the program cannot be
// started). Output and errors are read as UTF-8 lines.
int RunProcessCapture(const QString& program, const QStringList& arguments, const QString& folder,
                      QStringList& output, QStringList& errors);
// The same with the output as git wrote it (for -z listings).
int RunProcessCaptureBytes(const QString& program, const QStringList& arguments, const QString& folder,
                           QByteArray& output, QStringList& errors);

// A remote address git accepts over a transport the IDE offers: https, http,
// ssh, git and file URLs, scp-like user@host:path, or an absolute local path.
// Never an option ("-...") or a transport that runs commands ("ext::...").
bool IsAcceptedRemoteUrl(const QString& url);

// "origin/feature/x" -> remote "origin", branch "feature/x" (split at the
// first '/'); nothing without a '/'.
struct RemoteBranchName {
  QString remote;
  QString branch;
};
std::optional<RemoteBranchName> SplitRemoteBranch(const QString& displayName);

class TGitManager {
 public:
  explicit TGitManager(QString repositoryFolder) : folder_(std::move(repositoryFolder)) {}

  const QString& folder() const { return folder_; }

  // The paths as they are named on disk (git's -z listing, never quoted), so
  // that they match ListTrackedFiles and can be handed back to git.
  std::vector<TGitStatusEntry> GetStatus();
  bool StageFiles(const QStringList& files);
  bool UnstageFiles(const QStringList& files);
  bool Commit(const QString& message);
  bool InitRepository();
  // Stages and commits every file but the ignored and the owner-only ones
  // (IsOwnerOnlyProjectFile); the console names the owner-only files left out.
  bool CreateInitialCommit(const QString& message);
  bool HasRemote();
  // The remotes' names, as `git remote` lists them; none when git failed
  // (the error logged).
  std::optional<QStringList> GetRemotes();
  bool AddRemote(const QString& name, const QString& url);
  std::vector<TGitBranch> GetBranches();
  QString GetCurrentBranch();
  bool CreateBranch(const QString& name);
  // A plain checkout: git refuses (and says why) when local changes would be
  // overwritten, and carries along those that do not clash. changedFiles gets
  // the paths that differ between the old and the new head. A name beginning
  // with '-' is refused (IsOptionLike), here as in every command that takes a
  // name or a commit.
  bool CheckoutBranch(const QString& branch, QStringList& changedFiles);
  bool DeleteLocalBranch(const QString& name, bool force);
  // The paths (relative to the folder) that differ between two commits given
  // by their full hashes, or between the commit and the working tree when to
  // is empty; both paths of a rename. None when git failed or a hash is not
  // a full one.
  std::optional<QStringList> ChangedPaths(const QString& from, const QString& to = QString());

  // Where a pull or merge starts from: the commit HEAD is on (its full hash,
  // empty without one) and the paths where the working tree already differs
  // from it.
  struct WorkTreeMark {
    QString head;
    QStringList changed;
  };
  WorkTreeMark MarkWorkTree();
  // The paths a pull or merge that started at mark changed, for the editors
  // to read again. After one that succeeded: those that differ between the
  // commit HEAD was on and the one it is on now (none when HEAD did not move).
  // After one that failed: those it wrote before it stopped (a merge with
  // conflicts), that is the paths that differ from the old commit now and
  // did not before; none when it wrote nothing.
  QStringList ChangedSince(const WorkTreeMark& mark, bool succeeded);
  // The arguments of Pull. Where the configuration git reads here (the
  // user's, or the repository's own) says how a branch that has diverged
  // from its upstream is reconciled (pull.rebase, pull.ff, or the current
  // branch's branch.<name>.rebase), git follows it; where it says nothing, the
  // pull merges (--no-rebase), as git did before it began to ask.
  QStringList PullArguments();
  bool HasUpstream();
  QString GetHeadCommit();
  // The tracked paths, each once (git lists an unmerged path once per stage
  // of the merge), as named on disk.
  QStringList ListTrackedFiles();
  int GetCommitCount();
  // At most count commits of all branches, newest first.
  std::vector<TGitHistoryCommitData> GetHistory(int count);
  // The commit's information lines and changed files (none when git listed
  // no file).
  bool GetCommitDetails(const QString& hash, QStringList& infoLines,
                        std::optional<std::vector<TGitFileChange>>& changes);

  bool RunGit(const QStringList& arguments, QStringList& output, QStringList& errors);
  bool RunGitBytes(const QStringList& arguments, QByteArray& output, QStringList& errors);

  // The paths Stage All and the first commit stage: every entry but the
  // ignored ones, the deletions staged already and the owner-only files,
  // which go (sorted) to leftOut.
  static QStringList PathsToStageAll(const std::vector<TGitStatusEntry>& status, QStringList& leftOut);

  static std::vector<TGitStatusEntry> ParseStatusOutput(const QStringList& lines);
  // `git status --porcelain=v1 -z`: "XY path" fields, a moved or copied path
  // followed by a field holding its former path.
  static std::vector<TGitStatusEntry> ParseStatusListing(const QByteArray& listing);
  static std::vector<TGitBranch> ParseBranchOutput(const QStringList& lines);
  static std::vector<TGitFileChange> ParseNameStatusOutput(const QStringList& lines, int firstLine);
  static std::vector<TGitHistoryCommitData> ParseHistoryOutput(const QStringList& lines);

 private:
  void LogErrors(const QStringList& errors);
  // True, with the refusal in the console, for a name git would read as an
  // option.
  bool RefuseOptionLike(const QString& name);
  QString folder_;
};

// The graph column of each commit of a history (newest first), as the history
// view draws it: a commit takes its first parent's lane while the parent still
// holds it, else the lowest free of 20 lanes (lane 0 when none is free).
void AssignLanes(std::vector<TGitHistoryCommitData>& commits);
