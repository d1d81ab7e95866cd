/*
 * Runs the git command-line program for the IDE's source control and turns its output into status,
 * branch, change and history records. Every command goes through RunProcessCaptureBytes, which
 * refuses a missing or refused folder, gives git an environment from GitEnvironment and waits for
 * it to end in its own process group. TGitManager's methods build the arguments, with literal
 * pathspecs, --end-of-options and no diff programs where they apply, run git in folder_, log what
 * it wrote to standard error and pass its output to the static parsers. MarkWorkTree and
 * ChangedSince bracket an operation to learn which files it rewrote, and AssignLanes places
 * history rows in graph lanes.
 */
#include "ide/shell/core/git/git_manager.h"

#include <algorithm>
#include <array>
#include <map>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "ide/shell/core/git/git_safety.h"
#include "ide/shell/core/git/owner_only_files.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/process_group.h"

namespace {

// Separates the fields of GetHistory's log format; ParseHistoryOutput splits on the same
// character.
const QChar kBrokenBar(0x00A6);

// Decodes UTF-8 and splits at line feeds, dropping the empty piece after a final line break and
// each line's closing carriage return: "a\r\nb\n" gives "a" and "b"; no bytes give no lines.
QStringList SplitLines(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  if (lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return lines;
}

// A command that can show differences, told to run no diff or text
// conversion program that the repository's attributes and configuration name.
QStringList WithoutDiffPrograms(const QString& command, const QStringList& arguments) {
  // The options follow the command they belong to: ("log", {"--all"}) becomes log --no-ext-diff
  // --no-textconv --all.
  return QStringList{command, QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv")} + arguments;
}

// Git's text as it printed it, its closing line break included.
void LogText(const QStringList& lines, LogColor colour) {
  // An empty list logs nothing, not a blank line.
  if (!lines.isEmpty()) LogOutput(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), colour, false);
}

// A full commit hash as `git rev-parse` prints it (SHA-1 or SHA-256).
bool IsFullHash(const QString& text) {
  // Lowercase hex of exactly 40 or 64 characters; an abbreviated hash, a branch name or anything
  // starting with '-' is rejected.
  if (text.size() != 40 && text.size() != 64) return false;
  for (QChar c : text) {
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
      return false;
    }
  }
  return true;
}

QStringList SplitNulTerminated(const QByteArray& bytes) {
  // Empty fields are dropped, so the NUL that closes the last name adds no empty path: "a\0b\0"
  // gives "a" and "b".
  QStringList paths;
  for (const QByteArray& path : bytes.split('\0')) {
    if (!path.isEmpty()) paths << QString::fromUtf8(path);
  }
  return paths;
}

}  // namespace

// A porcelain status letter; the blank of an unchanged side and any unlisted letter read as
// unmodified.
TGitFileStatus CharToFileStatus(QChar letter) {
  switch (letter.unicode()) {
    case 'M': return fsModified;
    case 'A': return fsAdded;
    case 'D': return fsDeleted;
    case 'R': return fsRenamed;
    case 'C': return fsCopied;
    case 'U': return fsUpdatedButUnmerged;
    case '?': return fsUntracked;
    case '!': return fsIgnored;
    default: return fsUnmodified;
  }
}

bool IsUnmerged(const TGitStatusEntry& entry) {
  // Conflicts show as U on either side, or as both sides added (AA) or both deleted (DD).
  return entry.IndexStatus == fsUpdatedButUnmerged || entry.WorkTreeStatus == fsUpdatedButUnmerged ||
         (entry.IndexStatus == fsAdded && entry.WorkTreeStatus == fsAdded) ||
         (entry.IndexStatus == fsDeleted && entry.WorkTreeStatus == fsDeleted);
}

QString FileStatusToText(TGitFileStatus status) {
  // Indexed by the status's value, so the nine texts must stay in TGitFileStatus's order from 0 to
  // fsIgnored; a value outside that range gives an empty string.
  static const char* const texts[] = {"Unmodified", "Modified", "Staged",    "Deleted", "Renamed",
                                      "Copied",     "Conflict", "Untracked", "Ignored"};
  if (status < 0 || status > fsIgnored) return QString();
  return QLatin1String(texts[status]);
}

namespace {

// Every scope's entries, includes followed, as ParseGitConfigListing reads them.
QStringList ConfigListingArguments() {
  // --show-scope and -z give the scoped, NUL-separated form ParseGitConfigListing reads;
  // ReadGitConfig and PullArguments both use it.
  return {QStringLiteral("config"), QStringLiteral("--list"), QStringLiteral("--show-scope"), QStringLiteral("--includes"),
          QStringLiteral("-z")};
}

// The configuration git sees in folder, every scope, includes followed.
std::vector<GitConfigEntry> ReadGitConfig(const QString& folder, const QProcessEnvironment& environment) {
  // Run with the environment GitEnvironment has built so far, pinned repository and fixed
  // overrides included, so the listing is what the later git will see. A git that cannot start, or
  // runs past 30 seconds and has its group killed, gives an empty configuration.
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  StartInOwnProcessGroup(process, QStringLiteral("git"), ConfigListingArguments());
  if (!process.waitForStarted(-1)) return {};
  if (!process.waitForFinished(30000)) {
    KillProcessGroup(process.processId());
    process.waitForFinished(1000);
    return {};
  }
  return ParseGitConfigListing(process.readAllStandardOutput());
}

// git works on <folder>/.git and <folder> alone: the two variables win over
// core.worktree (and core.bare). Without a .git yet, git looks for no
// repository above the folder. Nothing the IDE was started with says
// otherwise.
void PinRepository(const QString& folder, QProcessEnvironment& environment) {
  // Inherited variables that could point git at another repository, index, object store or
  // discovery rule are removed first, even for an empty folder.
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                           "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE",
                           "GIT_CEILING_DIRECTORIES", "GIT_DISCOVERY_ACROSS_FILESYSTEM", "GIT_PREFIX"}) {
    environment.remove(QLatin1String(name));
  }
  if (folder.isEmpty()) return;
  const QString root = QDir(folder).absolutePath();
  const QFileInfo dotGit(root + QStringLiteral("/.git"));
  // Only a real .git directory pins git; a .git file or symbolic link falls to the ceiling
  // instead.
  if (dotGit.isDir() && !dotGit.isSymLink()) {
    environment.insert(QStringLiteral("GIT_DIR"), dotGit.filePath());
    environment.insert(QStringLiteral("GIT_WORK_TREE"), root);
  } else {
    // The ceiling is the folder's parent, so discovery stops at the folder: for /work/proj, git
    // never uses /work/.git.
    environment.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QFileInfo(root).absolutePath());
  }
}

}  // namespace

QStringList GitEnvironment(const QString& folder) {
  // The steps run in order: the repository is pinned and the fixed overrides added before the
  // configuration is read, so the read sees the same repository and overrides; the protocol list
  // and the program overrides then depend on that configuration.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  PinRepository(folder, environment);
  // No credential prompt, no system-wide configuration, no pager, and an editor that exits at
  // once, so a command that would open one keeps the text git prepared.
  environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
  environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
  environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("true"));
  environment.insert(QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("true"));
  // ssh may not ask for passwords or host keys either: nobody could answer.
  if (!environment.contains(QStringLiteral("GIT_SSH_COMMAND"))) {
    environment.insert(QStringLiteral("GIT_SSH_COMMAND"), QStringLiteral("ssh -o BatchMode=yes"));
  }
  AddGitConfigToEnvironment(FixedGitOverrides(), environment);
  std::vector<GitConfigEntry> config;
  // The configuration is read only for an existing folder; otherwise both steps below see an empty
  // list.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) config = ReadGitConfig(folder, environment);
  // When RepositoryNamesGitProxy returns true for that configuration, git: is left out of the
  // allowed protocols.
  environment.insert(QStringLiteral("GIT_ALLOW_PROTOCOL"), RepositoryNamesGitProxy(config)
                                                               ? QStringLiteral("file:http:https:ssh")
                                                               : QStringLiteral("file:git:http:https:ssh"));
  AddGitConfigToEnvironment(RepositoryProgramOverrides(config), environment);
  // NAME=value strings, the form QProcess::setEnvironment takes.
  return environment.toStringList();
}

// The line form of RunProcessCaptureBytes: the same exit code, with standard output split by
// SplitLines.
int RunProcessCapture(const QString& program, const QStringList& arguments, const QString& folder,
                      QStringList& output, QStringList& errors) {
  QByteArray bytes;
  const int code = RunProcessCaptureBytes(program, arguments, folder, bytes, errors);
  output = SplitLines(bytes);
  return code;
}

int RunProcessCaptureBytes(const QString& program, const QStringList& arguments, const QString& folder,
                           QByteArray& output, QStringList& errors) {
  // Both outputs are cleared first, so no earlier call's text survives a refusal.
  output.clear();
  errors.clear();
  // A missing folder or a refusal gives -1 with one error line and git never starts; callers
  // comparing with 0 see a failure.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    errors << QStringLiteral("Error: El directorio de trabajo no existe: ") + folder;
    return -1;
  }
  const QString refusal = RepositoryRefusal(folder);
  if (!refusal.isEmpty()) {
    errors << refusal;
    return -1;
  }
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setEnvironment(GitEnvironment(folder));
  process.setStandardInputFile(QProcess::nullDevice());
  StartInOwnProcessGroup(process, program, arguments);
  // No time limit on starting; a start failure gives -1 with Qt's error text.
  if (!process.waitForStarted(-1)) {
    errors << process.errorString();
    return -1;
  }
  // Waiting reads both pipes as data comes, so a full pipe never blocks git.
  process.waitForFinished(-1);
  output = process.readAllStandardOutput();
  errors = SplitLines(process.readAllStandardError());
  // A crash or kill gives -1 whatever the exit code reads.
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

bool IsAcceptedRemoteUrl(const QString& url) {
  // Refused outright: empty, a leading '-' that git would read as an option, the
  // "transport::address" form, and any control character or blank.
  if (url.isEmpty() || url.startsWith(QLatin1Char('-')) || url.contains(QLatin1String("::"))) return false;
  for (QChar c : url) {
    if (c.unicode() < 0x20 || c.isSpace()) return false;
  }
  static const QRegularExpression scheme(QStringLiteral("^(https|http|ssh|git|file)://\\S+$"));
  // user@host:path, the host without '/', the path not starting "//".
  static const QRegularExpression scpLike(QStringLiteral("^([A-Za-z0-9._-]+@)?[A-Za-z0-9.-]+:(?!//)\\S+$"));
  return url.startsWith(QLatin1Char('/')) || scheme.match(url).hasMatch() || scpLike.match(url).hasMatch();
}

std::optional<RemoteBranchName> SplitRemoteBranch(const QString& displayName) {
  // Split at the first slash: "origin/feature/x" gives remote "origin" and branch "feature/x"; no
  // slash, a leading slash or a trailing slash gives nothing.
  qsizetype slash = displayName.indexOf(QLatin1Char('/'));
  if (slash <= 0 || slash == displayName.size() - 1) return std::nullopt;
  return RemoteBranchName{displayName.left(slash), displayName.mid(slash + 1)};
}

// --- parsers ---------------------------------------------------------------------

namespace {

// "XY path": the two status letters, a blank, the path (at least 4 characters).
TGitStatusEntry ReadStatusLetters(const QString& text) {
  // Callers pass at least four characters, so both letters exist and the path starts at index 3.
  TGitStatusEntry entry;
  entry.IndexStatus = CharToFileStatus(text[0]);
  entry.WorkTreeStatus = CharToFileStatus(text[1]);
  entry.Path = text.mid(3);
  return entry;
}

bool IsMoveOrCopy(TGitFileStatus status) { return status == fsRenamed || status == fsCopied; }

}  // namespace

// For the line form of porcelain v1: the path is trimmed and, for a rename or copy in the index,
// "old -> new" is split, so "R  a.txt -> b.txt" gives OrigPath a.txt and Path b.txt.
std::vector<TGitStatusEntry> TGitManager::ParseStatusOutput(const QStringList& lines) {
  std::vector<TGitStatusEntry> entries;
  for (const QString& line : lines) {
    // Shorter than "XY p": not an entry.
    if (line.size() < 4) continue;
    TGitStatusEntry entry = ReadStatusLetters(line);
    entry.Path = entry.Path.trimmed();
    if (IsMoveOrCopy(entry.IndexStatus)) {
      qsizetype arrow = entry.Path.indexOf(QLatin1String(" -> "));
      if (arrow >= 0) {
        entry.OrigPath = entry.Path.left(arrow).trimmed();
        entry.Path = entry.Path.mid(arrow + 4).trimmed();
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

// For the -z form: entries are NUL-separated and a move or copy entry is followed by a field with
// its former path, so "R  new\0old\0" gives Path new and OrigPath old; the empty field after the
// last NUL is skipped by the length check.
std::vector<TGitStatusEntry> TGitManager::ParseStatusListing(const QByteArray& listing) {
  std::vector<TGitStatusEntry> entries;
  const QList<QByteArray> fields = listing.split('\0');
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString field = QString::fromUtf8(fields[i]);
    if (field.size() < 4) continue;
    // The path as it is: a name may begin or end with a blank.
    TGitStatusEntry entry = ReadStatusLetters(field);
    // git writes the former path of a move or copy (on either side) next.
    if ((IsMoveOrCopy(entry.IndexStatus) || IsMoveOrCopy(entry.WorkTreeStatus)) && i + 1 < fields.size()) {
      // ++i consumes that field so it is not read as an entry of its own.
      entry.OrigPath = QString::fromUtf8(fields[++i]);
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<TGitBranch> TGitManager::ParseBranchOutput(const QStringList& lines) {
  std::vector<TGitBranch> branches;
  for (const QString& line : lines) {
    // The symbolic "remotes/origin/HEAD -> origin/main" line is no branch. A detached HEAD line
    // such as "* (HEAD detached at 1a2b3c4)" has no "HEAD ->" and is kept as the current entry
    // with that text as its name.
    if (line.contains(QLatin1String("HEAD ->")) || line.isEmpty()) continue;
    TGitBranch branch;
    if (line.startsWith(QLatin1String("* "))) {
      branch.IsCurrent = true;
      branch.Name = line.mid(2).trimmed();
    } else {
      branch.Name = line.trimmed();
    }
    if (branch.Name.isEmpty()) continue;
    // Remote entries are those under remotes/, shown without that prefix: "remotes/origin/main"
    // displays as "origin/main".
    branch.IsRemote = branch.Name.startsWith(QLatin1String("remotes/"));
    branch.DisplayName = branch.IsRemote ? QString(branch.Name).remove(QLatin1String("remotes/")) : branch.Name;
    branches.push_back(branch);
  }
  return branches;
}

std::vector<TGitFileChange> TGitManager::ParseNameStatusOutput(const QStringList& lines, int firstLine) {
  std::vector<TGitFileChange> changes;
  // A negative firstLine counts as 0.
  for (qsizetype i = std::max(firstLine, 0); i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const QStringList parts = line.split(QLatin1Char('\t'));
    // Lines without a tab, such as the quoted empty header GetCommitDetails asks for, are skipped.
    if (parts.size() < 2 || parts[0].isEmpty()) continue;
    TGitFileChange change;
    change.Status = CharToFileStatus(parts[0][0]);
    // A rename line "R100\told\tnew" takes the new path; the status comes from the first letter
    // alone, so R100 reads as renamed.
    change.FilePath = parts.size() > 2 && parts[0].startsWith(QLatin1Char('R')) ? parts[2] : parts[1];
    changes.push_back(change);
  }
  return changes;
}

std::vector<TGitHistoryCommitData> TGitManager::ParseHistoryOutput(const QStringList& lines) {
  std::vector<TGitHistoryCommitData> commits;
  for (const QString& line : lines) {
    // Fields in GetHistory's format order: abbreviated hash, decorations, author, author time in
    // seconds, parents, subject; lines with fewer than six are skipped.
    const QStringList parts = line.split(kBrokenBar);
    if (parts.size() < 6) continue;
    TGitHistoryCommitData commit;
    commit.Hash = parts[0];
    commit.Refs = parts[1].trimmed();
    commit.Author = parts[2];
    bool ok = false;
    qint64 seconds = parts[3].toLongLong(&ok);
    // An unreadable time becomes the epoch, in UTC.
    commit.Date = QDateTime::fromSecsSinceEpoch(ok ? seconds : 0, Qt::UTC);
    commit.Subject = parts[5];
    // A root commit has no parents and gets an empty list; a merge's parents are split at the
    // blank.
    if (!parts[4].isEmpty()) commit.Parents = parts[4].split(QLatin1Char(' '));
    commits.push_back(commit);
  }
  return commits;
}

// --- commands --------------------------------------------------------------------

bool TGitManager::RunGit(const QStringList& arguments, QStringList& output, QStringList& errors) {
  // True only when git exits with 0; a refusal, a start failure or a crash all give -1.
  return RunProcessCapture(QStringLiteral("git"), WithOwnTransportPrograms(arguments), folder_, output, errors) == 0;
}

bool TGitManager::RunGitBytes(const QStringList& arguments, QByteArray& output, QStringList& errors) {
  return RunProcessCaptureBytes(QStringLiteral("git"), WithOwnTransportPrograms(arguments), folder_, output, errors) == 0;
}

void TGitManager::LogErrors(const QStringList& errors) { LogText(errors, LogColors::Red); }

std::vector<TGitStatusEntry> TGitManager::GetStatus() {
  QByteArray output;
  QStringList errors;
  // -u lists every untracked file rather than its folder; a failed status gives an empty list, the
  // same as a clean tree.
  if (!RunGitBytes({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"), QStringLiteral("-u")},
                   output, errors)) {
    return {};
  }
  return ParseStatusListing(output);
}

namespace {

// git's arguments for a command on the files named: file names, never
// patterns (a file named "*.zrv" is that file alone).
QStringList OnFilesNamed(const QStringList& command, const QStringList& files) {
  // --literal-pathspecs is a global option and goes before the command; "--" ends the options, so
  // a file named "-f" is a path. ({"add", "--all"}, {"*.zrv"}) gives --literal-pathspecs add --all
  // -- *.zrv.
  return QStringList{QStringLiteral("--literal-pathspecs")} + command + QStringList{QStringLiteral("--")} + files;
}

}  // namespace

bool TGitManager::StageFiles(const QStringList& files) {
  // An empty list is refused without running git, so CreateInitialCommit fails when nothing is
  // left to stage.
  if (files.isEmpty()) return false;
  QStringList output, errors;
  // --all stages deletions of the named files as well.
  bool ok = RunGit(OnFilesNamed({QStringLiteral("add"), QStringLiteral("--all")}, files), output, errors);
  if (!ok) LogErrors(errors);
  return ok;
}

bool TGitManager::UnstageFiles(const QStringList& files) {
  if (files.isEmpty()) return false;
  QStringList output, errors;
  bool ok = RunGit(OnFilesNamed({QStringLiteral("reset"), QStringLiteral("HEAD")}, files), output, errors);
  if (!ok) LogErrors(errors);
  return ok;
}

bool TGitManager::Commit(const QString& message) {
  // A blank or whitespace-only message is refused before git runs.
  if (message.trimmed().isEmpty()) return false;
  QStringList output, errors;
  bool ok = RunGit({QStringLiteral("commit"), QStringLiteral("-m"), message}, output, errors);
  if (!ok) LogErrors(errors);
  return ok;
}

bool TGitManager::InitRepository() {
  QStringList output, errors;
  // Errors are not logged here; only the result is returned.
  return RunGit({QStringLiteral("init")}, output, errors);
}

// Each entry goes to paths, to leftOut or to neither: an owner-only project file, as
// IsOwnerOnlyProjectFile judges, is never staged and is listed when its working copy differs;
// ignored entries and staged deletions are dropped. For " M a.zrv", "D  old.txt" and "!! build/x",
// none owner-only, paths is just a.zrv.
QStringList TGitManager::PathsToStageAll(const std::vector<TGitStatusEntry>& status, QStringList& leftOut) {
  QStringList paths;
  leftOut.clear();
  for (const TGitStatusEntry& entry : status) {
    // A deletion staged already leaves nothing to stage, and git, finding
    // its path neither on disk nor in the index, would refuse the whole list.
    const bool deletionStaged = entry.IndexStatus == fsDeleted && entry.WorkTreeStatus == fsUnmodified;
    if (IsOwnerOnlyProjectFile(entry.Path)) {
      // One already staged in full has nothing left to stage.
      if (entry.WorkTreeStatus != fsUnmodified) leftOut << entry.Path;
    } else if (!deletionStaged && entry.IndexStatus != fsIgnored && entry.WorkTreeStatus != fsIgnored) {
      paths << entry.Path;
    }
  }
  // Only the logged list is sorted; paths keep git's order.
  leftOut.sort();
  return paths;
}

bool TGitManager::CreateInitialCommit(const QString& message) {
  // Ignored files too, so that the line names every owner-only file the
  // repository does not get, whether .gitignore or this rule keeps it out.
  QByteArray output;
  QStringList errors;
  // The status result is not checked: after a refusal or start failure output stays empty, nothing
  // is staged and StageFiles reports the failure.
  RunGitBytes({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"), QStringLiteral("-u"),
               QStringLiteral("--ignored")},
              output, errors);
  QStringList leftOut;
  const QStringList paths = PathsToStageAll(ParseStatusListing(output), leftOut);
  if (!leftOut.isEmpty()) {
    LogLine(QStringLiteral("Left out of the commit (they hold passwords): ") + leftOut.join(QStringLiteral(", ")),
            LogColors::Yellow);
  }
  if (!StageFiles(paths)) {
    LogOutput(QStringLiteral("Error al preparar los ficheros para el commit inicial."), LogColors::Red, false);
    return false;
  }
  if (!Commit(message)) {
    LogOutput(QStringLiteral("Error al realizar el commit inicial."), LogColors::Red, false);
    return false;
  }
  return true;
}

bool TGitManager::HasRemote() {
  QStringList output, errors;
  // Any output line means a remote; a failed run gives no output and so false.
  RunGit({QStringLiteral("remote")}, output, errors);
  return !output.isEmpty();
}

std::optional<QStringList> TGitManager::GetRemotes() {
  QStringList output, errors;
  // std::nullopt tells a failure from a repository without remotes, which gives an empty list.
  if (!RunGit({QStringLiteral("remote")}, output, errors)) {
    LogErrors(errors);
    return std::nullopt;
  }
  return output;
}

bool TGitManager::RefuseOptionLike(const QString& name) {
  // Callers return false when this is true; the refusal is already logged.
  if (!IsOptionLike(name)) return false;
  LogLine(OptionLikeRefusal(name), LogColors::Red);
  return true;
}

bool TGitManager::AddRemote(const QString& name, const QString& url) {
  // The URL is checked before git runs; the name goes to git as given.
  if (!IsAcceptedRemoteUrl(url)) {
    LogLine(QStringLiteral("Not a repository address git accepts: ") + url, LogColors::Red);
    return false;
  }
  QStringList output, errors;
  bool ok = RunGit({QStringLiteral("remote"), QStringLiteral("add"), name, url}, output, errors);
  if (!ok) LogErrors(errors);
  return ok;
}

std::vector<TGitBranch> TGitManager::GetBranches() {
  QStringList output, errors;
  // A failure is logged and gives no branches.
  if (!RunGit({QStringLiteral("branch"), QStringLiteral("-a")}, output, errors)) {
    LogErrors(errors);
    return {};
  }
  return ParseBranchOutput(output);
}

QString TGitManager::GetCurrentBranch() {
  for (const TGitBranch& branch : GetBranches()) {
    // Empty when no entry is marked current.
    if (branch.IsCurrent) return branch.Name;
  }
  return QString();
}

bool TGitManager::CreateBranch(const QString& name) {
  if (name.trimmed().isEmpty()) return false;
  // A name with a blank is refused with a message, a blank name silently.
  if (name.contains(QLatin1Char(' '))) {
    LogOutput(QStringLiteral("Error: El nombre de la rama no puede contener espacios."), LogColors::Red, false);
    return false;
  }
  if (RefuseOptionLike(name)) return false;
  QStringList output, errors;
  bool ok = RunGit({QStringLiteral("checkout"), QStringLiteral("-b"), name}, output, errors);
  // Git's output and errors are both logged whatever the result.
  LogText(output, LogColors::White);
  LogText(errors, LogColors::Red);
  return ok;
}

bool TGitManager::CheckoutBranch(const QString& branch, QStringList& changedFiles) {
  changedFiles.clear();
  if (branch.trimmed().isEmpty() || RefuseOptionLike(branch)) return false;
  const QString oldHead = GetHeadCommit();
  // Without a current commit there is nothing to compare with, so checkout is not attempted.
  if (oldHead.isEmpty()) {
    LogOutput(QStringLiteral("Error: No se pudo determinar el commit actual antes del checkout."), LogColors::Red, false);
    return false;
  }
  QStringList output, errors;
  bool ok = RunGit({QStringLiteral("checkout"), branch}, output, errors);
  LogText(output, LogColors::White);
  LogText(errors, LogColors::Red);
  if (!ok) return false;
  // An empty hash would name the working tree: no new HEAD is a failed listing.
  const QString newHead = GetHeadCommit();
  const std::optional<QStringList> changes = newHead.isEmpty() ? std::nullopt : ChangedPaths(oldHead, newHead);
  if (changes) {
    changedFiles = *changes;
  } else {
    LogOutput(QStringLiteral("Advertencia: No se pudo obtener la lista de ficheros modificados tras el checkout."),
              LogColors::Yellow, false);
  }
  // True once checkout succeeded, even when the list of changed files could not be read.
  return true;
}

// One hash compares that commit with the working tree; two compare the commits. Invalid hashes
// give std::nullopt without running git.
std::optional<QStringList> TGitManager::ChangedPaths(const QString& from, const QString& to) {
  // Full hashes only: never a name git could read otherwise. Both sides of a
  // rename are listed, so that an editor of the old path hears of it too.
  if (!IsFullHash(from) || !(to.isEmpty() || IsFullHash(to))) return std::nullopt;
  // --no-renames lists a rename as its old and new paths; --end-of-options keeps the hashes from
  // being read as options.
  QStringList arguments = {QStringLiteral("--name-only"), QStringLiteral("-z"), QStringLiteral("--no-renames"),
                           QStringLiteral("--end-of-options"), from};
  if (!to.isEmpty()) arguments << to;
  QByteArray output;
  QStringList errors;
  if (!RunGitBytes(WithoutDiffPrograms(QStringLiteral("diff"), arguments), output, errors)) return std::nullopt;
  return SplitNulTerminated(output);
}

// Call before an operation and pass the mark to ChangedSince after it: it records HEAD and the
// paths that already differ from it. Without a commit both stay empty and ChangedSince reports
// nothing.
TGitManager::WorkTreeMark TGitManager::MarkWorkTree() {
  WorkTreeMark mark;
  mark.head = GetHeadCommit();
  if (!mark.head.isEmpty()) mark.changed = ChangedPaths(mark.head).value_or(QStringList());
  return mark;
}

QStringList TGitManager::ChangedSince(const WorkTreeMark& mark, bool succeeded) {
  if (mark.head.isEmpty()) return {};
  if (succeeded) {
    const QString head = GetHeadCommit();
    // The same HEAD, as after a pull with nothing new: nothing changed.
    if (head.isEmpty() || head == mark.head) return {};
    return ChangedPaths(mark.head, head).value_or(QStringList());
  }
  // Stopped part-way (a merge with conflicts): what git wrote differs from
  // the old commit now and did not before.
  QStringList written;
  // With mark.changed = {a} and both a and b differing now, only b is reported; a path that
  // already differed is not reported again even if git wrote it.
  for (const QString& path : ChangedPaths(mark.head).value_or(QStringList())) {
    if (!mark.changed.contains(path)) written << path;
  }
  return written;
}

bool TGitManager::DeleteLocalBranch(const QString& name, bool force) {
  if (name.trimmed().isEmpty() || RefuseOptionLike(name)) return false;
  QStringList output, errors;
  // -D deletes even an unmerged branch; --end-of-options keeps the name from being read as an
  // option.
  bool ok = RunGit({QStringLiteral("branch"), force ? QStringLiteral("-D") : QStringLiteral("-d"),
                    QStringLiteral("--end-of-options"), name},
                   output, errors);
  LogText(output, LogColors::White);
  LogText(errors, LogColors::Red);
  return ok;
}

// Adds --no-rebase only when no scope sets pull.rebase, pull.ff or the current branch's rebase
// key: on refs/heads/main with none of them set it returns pull --no-rebase; with pull.ff set it
// returns pull alone.
QStringList TGitManager::PullArguments() {
  QStringList pull = {QStringLiteral("pull")};
  // Read in the environment the pull gets, so that both see the same scopes
  // and includes. Unreadable: git's own pull says what is wrong.
  QByteArray listing;
  QStringList errors;
  if (!RunGitBytes(ConfigListingArguments(), listing, errors)) return pull;
  QStringList choices = {QStringLiteral("pull.rebase"), QStringLiteral("pull.ff")};
  // The branch's name is only compared with the keys, never handed to git.
  QStringList head;
  const QString heads = QStringLiteral("refs/heads/");
  // A detached HEAD fails symbolic-ref, and only the two pull keys are checked.
  if (RunGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")}, head, errors) &&
      !head.isEmpty() && head.first().startsWith(heads)) {
    choices << QStringLiteral("branch.") + head.first().mid(heads.size()) + QStringLiteral(".rebase");
  }
  for (const GitConfigEntry& entry : ParseGitConfigListing(listing)) {
    if (choices.contains(entry.key)) return pull;
  }
  pull << QStringLiteral("--no-rebase");
  return pull;
}

bool TGitManager::HasUpstream() {
  QStringList output, errors;
  // Whether @{u} resolves is the answer; the printed name is unused.
  return RunGit({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("--symbolic-full-name"),
                 QStringLiteral("@{u}")},
                output, errors);
}

QString TGitManager::GetHeadCommit() {
  QStringList output, errors;
  // The full hash; empty when there is no commit yet or git fails, which callers treat as no HEAD.
  if (!RunGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, output, errors) || output.isEmpty()) return QString();
  return output.first().trimmed();
}

QStringList TGitManager::ListTrackedFiles() {
  QByteArray output;
  QStringList errors;
  // A failure is logged and gives an empty list.
  if (!RunGitBytes({QStringLiteral("ls-files"), QStringLiteral("-z")}, output, errors)) LogErrors(errors);
  QStringList paths = SplitNulTerminated(output);
  paths.removeDuplicates();  // the first keeps its place
  return paths;
}

int TGitManager::GetCommitCount() {
  QStringList output, errors;
  // Commits reachable from every ref; a failure or unreadable output gives 0.
  if (RunGit({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--all")}, output, errors) &&
      !output.isEmpty()) {
    return output.first().trimmed().toInt();
  }
  if (!errors.isEmpty()) {
    LogOutput(QStringLiteral("Error al contar los commits: ") + errors.join(QLatin1Char('\n')), LogColors::Red, false);
  }
  return 0;
}

std::vector<TGitHistoryCommitData> TGitManager::GetHistory(int count) {
  // %h and %p both print abbreviated hashes, so AssignLanes can match parents to rows by text.
  QStringList arguments = {QStringLiteral("--all"), QStringLiteral("--full-history"),
                           QStringLiteral("--pretty=format:%h") + kBrokenBar + QStringLiteral("%d") + kBrokenBar +
                               QStringLiteral("%an") + kBrokenBar + QStringLiteral("%at") + kBrokenBar +
                               QStringLiteral("%p") + kBrokenBar + QStringLiteral("%s"),
                           QStringLiteral("--date=iso"), QStringLiteral("--abbrev-commit")};
  // A count of 0 or less lists the whole history.
  if (count > 0) arguments << QStringLiteral("--max-count=%1").arg(count);
  QStringList output, errors;
  if (!RunGit(WithoutDiffPrograms(QStringLiteral("log"), arguments), output, errors)) {
    LogErrors(errors);
    return {};
  }
  return ParseHistoryOutput(output);
}

// Two git runs: the header (hash, author, date) with the full message, then the name-status list
// of changed files. changes stays unset when that list is empty; an option-like hash is refused
// before either run.
bool TGitManager::GetCommitDetails(const QString& hash, QStringList& infoLines,
                                   std::optional<std::vector<TGitFileChange>>& changes) {
  infoLines.clear();
  changes.reset();
  if (RefuseOptionLike(hash)) return false;
  QStringList errors;
  if (!RunGit(WithoutDiffPrograms(QStringLiteral("show"),
                                 {QStringLiteral("-s"), QStringLiteral("--date=format:%d/%m/%Y a las %H:%M"),
                                  QStringLiteral("--pretty=format:Commit: %H%nAutor: %an <%ae>%nFecha: %ad%n%n%B"),
                                  QStringLiteral("--end-of-options"), hash}),
              infoLines, errors)) {
    LogErrors(errors);
    return false;
  }
  QStringList output;
  // Names as they are ("canción.zrv"), not as escaped octal bytes.
  if (!RunGit(QStringList{QStringLiteral("-c"), QStringLiteral("core.quotePath=false")} +
                  WithoutDiffPrograms(QStringLiteral("show"),
                                      {QStringLiteral("--name-status"), QStringLiteral("--pretty=format:\"\""),
                                       QStringLiteral("--end-of-options"), hash}),
              output, errors)) {
    LogErrors(errors);
    return false;
  }
  // ParseNameStatusOutput skips the quoted empty header line, which has no tab.
  if (!output.isEmpty()) changes = ParseNameStatusOutput(output, 0);
  return true;
}

void AssignLanes(std::vector<TGitHistoryCommitData>& commits) {
  // Walks from the last row, the oldest, up. lanes[k] holds the row whose line currently ends in
  // lane k, or -1 when free. A commit continues its first parent's lane while that lane still ends
  // at the parent; otherwise it takes the lowest free lane, or lane 0 when all 20 are taken.
  constexpr int kLanes = 20;
  std::map<QString, int> rowOfHash;
  // emplace keeps the first row of a hash listed twice.
  for (size_t row = 0; row < commits.size(); ++row) rowOfHash.emplace(commits[row].Hash, static_cast<int>(row));
  std::array<int, kLanes> lanes;
  lanes.fill(-1);
  for (int row = static_cast<int>(commits.size()) - 1; row >= 0; --row) {
    TGitHistoryCommitData& commit = commits[static_cast<size_t>(row)];
    int lane = -1;
    if (!commit.Parents.isEmpty()) {
      auto parent = rowOfHash.find(commit.Parents.first());
      if (parent != rowOfHash.end()) {
        int candidate = commits[static_cast<size_t>(parent->second)].Lane;
        if (candidate >= 0 && lanes[static_cast<size_t>(candidate)] == parent->second) lane = candidate;
      }
    }
    if (lane < 0) {
      auto free = std::find(lanes.begin(), lanes.end(), -1);
      lane = free == lanes.end() ? 0 : static_cast<int>(free - lanes.begin());
    }
    // Parents' lanes are freed once a child reaches them, so a later sibling needs a new lane.
    // With rows D and C, both children of B, then B: B takes lane 0, C continues it, and D,
    // finding lane 0 held by C, takes lane 1.
    for (const QString& hash : commit.Parents) {
      auto parent = rowOfHash.find(hash);
      // Parents outside the listed rows, as beyond GetHistory's count, are skipped.
      if (parent == rowOfHash.end()) continue;
      int parentLane = commits[static_cast<size_t>(parent->second)].Lane;
      if (parentLane >= 0 && lanes[static_cast<size_t>(parentLane)] == parent->second) lanes[static_cast<size_t>(parentLane)] = -1;
    }
    lanes[static_cast<size_t>(lane)] = row;
    commit.Lane = lane;
  }
}
