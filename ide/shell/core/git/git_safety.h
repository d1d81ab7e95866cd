// What keeps a repository from running programs through the IDE's git. A
// project may come from anyone, and its .git/config (or a file it includes)
// can name a program under many keys: the file-system monitor, hooks, pager,
// editor, diff, merge and filter drivers, credential helpers, the upload and
// receive programs of a local remote, gpg, the ssh command. Every git the IDE
// runs gets settings that win over the repository's own for each such key.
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
// whatever a later setting says, but an option wins over it.
QStringList WithOwnTransportPrograms(const QStringList& arguments);
