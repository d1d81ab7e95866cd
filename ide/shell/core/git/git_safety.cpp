/*
 * Builds the configuration overrides and checks that keep a repository's own settings from running
 * programs through git. ParseGitConfigListing turns a scoped -z listing into entries.
 * RepositoryProgramOverrides takes those entries and pairs each local or worktree key that names a
 * program with a harmless value. AddGitConfigToEnvironment appends such settings, like those of
 * FixedGitOverrides, as numbered GIT_CONFIG entries after any already present.
 * WithOwnTransportPrograms and RepositoryRefusal act on the arguments and the .git entry instead,
 * and none of these functions runs git itself.
 */
#include "ide/shell/core/git/git_safety.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>

namespace {

// Only these two scopes count as the repository's; system, global and command entries never get an
// override here.
bool FromRepository(const GitConfigEntry& entry) {
  return entry.scope == QLatin1String("local") || entry.scope == QLatin1String("worktree");
}

// The value that stands in for a program the repository names, or a null
// string when the key names none. Empty values mean "none" to git.
QString HarmlessValue(const QString& key) {
  static const QRegularExpression filter(QStringLiteral("^filter\\..+\\.(clean|smudge|process)$"));
  static const QRegularExpression diffDriver(QStringLiteral("^diff\\..+\\.(command|textconv)$"));
  static const QRegularExpression mergeDriver(QStringLiteral("^merge\\..+\\.driver$"));
  static const QRegularExpression gpgProgram(QStringLiteral("^gpg\\.(openpgp\\.|x509\\.|ssh\\.)?program$"));
  static const QRegularExpression pager(QStringLiteral("^pager\\..+$"));
  const QString lower = key.toLower();
  if (lower == QLatin1String("core.pager")) return QStringLiteral("cat");
  if (lower == QLatin1String("core.editor") || lower == QLatin1String("sequence.editor")) return QStringLiteral("true");
  if (lower == QLatin1String("core.sshcommand")) return QStringLiteral("ssh -o BatchMode=yes");
  if (lower == QLatin1String("core.alternaterefscommand") || lower == QLatin1String("diff.external") ||
      lower == QLatin1String("gpg.ssh.defaultkeycommand") || filter.match(key).hasMatch() ||
      diffDriver.match(key).hasMatch()) {
    // Empty but not null: the caller skips null results, while git reads an empty value as no
    // program.
    return QString(QLatin1String(""));
  }
  // git's own text merge in place of the driver: conflicts are marked as usual.
  if (mergeDriver.match(key).hasMatch()) return QStringLiteral("git merge-file -L ours -L base -L theirs %A %O %B");
  // A pager.<command> key holds "false" in place of whatever program the repository gives.
  if (pager.match(key).hasMatch()) return QStringLiteral("false");
  // Each signing format keeps its usual program name, so a repository can't point signing at
  // another one: gpg.x509.program gets gpgsm, gpg.ssh.program ssh-keygen, the others gpg.
  if (gpgProgram.match(key).hasMatch()) {
    if (lower == QLatin1String("gpg.x509.program")) return QStringLiteral("gpgsm");
    if (lower == QLatin1String("gpg.ssh.program")) return QStringLiteral("ssh-keygen");
    return QStringLiteral("gpg");
  }
  // Null, not empty: the key names no program and is left alone.
  return QString();
}

// Matches both credential.helper and credential.<url>.helper.
bool IsCredentialHelper(const QString& key) {
  const QString lower = key.toLower();
  return lower.startsWith(QLatin1String("credential.")) && lower.endsWith(QLatin1String(".helper"));
}

}  // namespace

std::vector<GitConfigEntry> ParseGitConfigListing(const QByteArray& listing) {
  std::vector<GitConfigEntry> entries;
  const QList<QByteArray> fields = listing.split('\0');
  // Fields alternate scope and entry; the listing ends in '\0', so its split leaves one empty
  // field, which the i + 1 bound skips. Example: "local\0core.pager\ncat\0" splits into three
  // fields and yields one entry.
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    const QByteArray& entry = fields[i + 1];
    // Key and value are split at the first newline; an entry with none is a key with a null value.
    const qsizetype newline = entry.indexOf('\n');
    GitConfigEntry parsed;
    parsed.scope = QString::fromUtf8(fields[i]);
    parsed.key = QString::fromUtf8(newline < 0 ? entry : entry.left(newline));
    parsed.value = newline < 0 ? QString() : QString::fromUtf8(entry.mid(newline + 1));
    if (!parsed.key.isEmpty()) entries.push_back(std::move(parsed));
  }
  return entries;
}

std::vector<GitSetting> RepositoryProgramOverrides(const std::vector<GitConfigEntry>& entries) {
  std::vector<GitSetting> settings;
  // Skips an exact duplicate pair, so a key set in both local and worktree scope yields one
  // override.
  auto add = [&settings](const QString& key, const QString& value) {
    for (const GitSetting& setting : settings) {
      if (setting.first == key && setting.second == value) return;
    }
    settings.emplace_back(key, value);
  };
  // Helpers are gathered by key, each once, and reset only after every other key has been handled.
  QStringList resetHelpers;
  for (const GitConfigEntry& entry : entries) {
    if (!FromRepository(entry)) continue;
    if (IsCredentialHelper(entry.key)) {
      if (!resetHelpers.contains(entry.key)) resetHelpers << entry.key;
      continue;
    }
    const QString value = HarmlessValue(entry.key);
    if (value.isNull()) continue;
    add(entry.key, value);
    // Case-insensitive, and group 1 keeps "filter.<name>" so the matching required key can be
    // built.
    static const QRegularExpression filter(QStringLiteral("^(filter\\..+)\\.(clean|smudge|process)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = filter.match(entry.key);
    // A required filter that does not run would stop every command.
    if (match.hasMatch()) add(match.captured(1) + QStringLiteral(".required"), QStringLiteral("false"));
  }
  // An empty helper empties the list; the user's own helpers come back after it.
  for (const QString& key : resetHelpers) {
    // The empty value comes first, then each global or system helper under the same key, in
    // listing order, so the user's helpers follow the reset.
    add(key, QString(QLatin1String("")));
    for (const GitConfigEntry& entry : entries) {
      if (entry.key == key && !FromRepository(entry) && entry.scope != QLatin1String("command")) {
        settings.emplace_back(key, entry.value);
      }
    }
  }
  return settings;
}

std::vector<GitSetting> FixedGitOverrides() {
  return {
      {QStringLiteral("core.fsmonitor"), QStringLiteral("false")},
      {QStringLiteral("core.hooksPath"), QStringLiteral("/dev/null")},
      {QStringLiteral("core.askPass"), QString(QLatin1String(""))},
      {QStringLiteral("submodule.recurse"), QStringLiteral("false")},
      {QStringLiteral("fetch.recurseSubmodules"), QStringLiteral("false")},
  };
}

bool RepositoryNamesGitProxy(const std::vector<GitConfigEntry>& entries) {
  for (const GitConfigEntry& entry : entries) {
    if (FromRepository(entry) && entry.key.compare(QLatin1String("core.gitproxy"), Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

void AddGitConfigToEnvironment(const std::vector<GitSetting>& settings, QProcessEnvironment& environment) {
  bool counted = false;
  // A missing, non-numeric or negative count starts at zero. Example: a count of 2 and three
  // settings fill numbers 2, 3 and 4 and leave the count at 5.
  int count = environment.value(QStringLiteral("GIT_CONFIG_COUNT")).toInt(&counted);
  if (!counted || count < 0) count = 0;
  for (const GitSetting& setting : settings) {
    const QString number = QString::number(count++);
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_") + number, setting.first);
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_") + number, setting.second);
  }
  environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(count));
}

QStringList WithOwnTransportPrograms(const QStringList& arguments) {
  if (arguments.isEmpty()) return arguments;
  QStringList result = arguments;
  const QString& command = arguments.first();
  if (command == QLatin1String("fetch") || command == QLatin1String("pull") || command == QLatin1String("ls-remote")) {
    // Inserted right after the subcommand, before any remote or refspec, so git reads it as an
    // option; other commands pass unchanged.
    result.insert(1, QStringLiteral("--upload-pack=git-upload-pack"));
  } else if (command == QLatin1String("push")) {
    result.insert(1, QStringLiteral("--receive-pack=git-receive-pack"));
  }
  return result;
}

namespace {

// symlink_status does not follow a link, so a .git link reports symlink; on an error the type is
// none.
std::filesystem::file_type EntryType(const QString& path) {
  std::error_code error;
  return std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error).type();
}

}  // namespace

QString RepositoryRefusal(const QString& folder) {
  const QString only = QStringLiteral(" Git works on the project's own .git folder only.");
  const QString dotGit = QDir(folder).absoluteFilePath(QStringLiteral(".git"));
  switch (EntryType(dotGit)) {
    case std::filesystem::file_type::not_found:
    // An empty result lets git run; an entry that can't be read counts as no .git.
    case std::filesystem::file_type::none: return QString();
    case std::filesystem::file_type::directory: break;
    case std::filesystem::file_type::symlink:
      return QStringLiteral("Refused: \"%1\" is a symbolic link.").arg(dotGit) + only;
    // A regular file or any other kind of entry.
    default:
      return QStringLiteral("Refused: \"%1\" is not a folder (it sends git to another folder).").arg(dotGit) + only;
  }
  const QString commonDir = dotGit + QStringLiteral("/commondir");
  // Any kind of commondir entry refuses, a folder or link as well as a file; only not_found
  // passes.
  if (EntryType(commonDir) != std::filesystem::file_type::not_found) {
    return QStringLiteral("Refused: \"%1\" makes git use another repository's files.").arg(commonDir) + only;
  }
  return QString();
}

// An empty name is not option-like.
bool IsOptionLike(const QString& name) { return name.startsWith(QLatin1Char('-')); }

QString OptionLikeRefusal(const QString& name) {
  return QStringLiteral("The name \"%1\" begins with '-': git would read it as an option. Nothing was run.").arg(name);
}
