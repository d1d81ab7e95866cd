// What keeps a repository from running programs through the IDE's git. A
// project may come from anyone, and its .git/config (or a file it includes)
// can name a program under many keys: the file-system monitor, hooks, pager,
// editor, diff, merge and filter drivers, credential helpers, the upload and
// receive programs of a local remote, gpg, the ssh command. Every git the IDE
// runs gets settings that win over the repository's own for each such key.
// Nor may the repository lead git to files outside the project, or hand it a
// name that git would read as an option.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

using GitSetting = std::pair<QString, QString>;  // key, value

// One configuration entry as `git config --list --show-scope -z` prints it.
struct GitConfigEntry {
  QString scope;  // system, global, local, worktree, command
  QString key;    // section and name in lower case, subsection as written
  QString value;
};

// Parses the -z listing; entries cut short are skipped.
std::vector<GitConfigEntry> ParseGitConfigListing(const QByteArray& listing);

// The settings that override what the repository's own configuration (local
// and worktree scopes) says under a key that names a program. Credential
// helpers of the user's own configuration stay in use after the reset.
std::vector<GitSetting> RepositoryProgramOverrides(const std::vector<GitConfigEntry>& entries);

// Settings every git of the IDE runs with, whatever the repository says:
// no file-system monitor, no hooks, no askpass program from a config file,
// no recursion into submodules (whose configuration nobody checked).
std::vector<GitSetting> FixedGitOverrides();

// True when the repository names a proxy program for git:// addresses, which
// no later setting can undo: that transport is then not offered.
bool RepositoryNamesGitProxy(const std::vector<GitConfigEntry>& entries);

// The settings as GIT_CONFIG_KEY_n / GIT_CONFIG_VALUE_n entries numbered after
// those already in `environment` (GIT_CONFIG_COUNT), so that they win.
void AddGitConfigToEnvironment(const std::vector<GitSetting>& settings, QProcessEnvironment& environment);

// The arguments of a git command with the programs run at the other end of a
// local or ssh remote named on the command line: git keeps the first
// remote.<name>.uploadpack (or receivepack) it reads, the repository's own,
// whatever a later setting says, but an option wins over it. "fetch --all"
// is not covered: the fetch it starts for each remote is not given the
// option, so each remote is fetched on its own.
QStringList WithOwnTransportPrograms(const QStringList& arguments);

// Why git may not work on the repository of the project in folder; empty when
// it may (a .git folder of its own, or none yet). Git is told to work on
// <folder>/.git and <folder> alone (GitEnvironment), which wins over the
// repository's core.worktree; a .git that is a symbolic link or a file
// ("gitdir: ..."), or a .git/commondir, would lead it to another folder.
QString RepositoryRefusal(const QString& folder);

// A name read from the repository (a branch, a remote) or typed by the user
// that git would take for an option: one that begins with '-'.
bool IsOptionLike(const QString& name);
// What the IDE says when it refuses such a name.
QString OptionLikeRefusal(const QString& name);
