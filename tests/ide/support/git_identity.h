// Commits in tests need an identity, and the machine's git configuration
// must not change what git does: both set through the environment.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

inline void UseTestGitIdentity() {
  qputenv("GIT_AUTHOR_NAME", "Ada Tester");
  qputenv("GIT_AUTHOR_EMAIL", "ada@example.invalid");
  qputenv("GIT_COMMITTER_NAME", "Ada Tester");
  qputenv("GIT_COMMITTER_EMAIL", "ada@example.invalid");
  qputenv("GIT_CONFIG_NOSYSTEM", "1");
  qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
}

// The user's own git configuration while it lives: HOME and XDG_CONFIG_HOME
// point at a new temporary folder whose .gitconfig holds text (nothing:
// git's stock settings), and git reads it as it reads the user's. The
// environment is restored at the end.
class UserGitConfiguration {
 public:
  explicit UserGitConfiguration(const QByteArray& text = QByteArray()) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL"}) {
      saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
    qunsetenv("GIT_CONFIG_GLOBAL");
    if (!text.isEmpty()) {
      QFile file(QDir(home_.path()).filePath(".gitconfig"));
      if (file.open(QIODevice::WriteOnly)) file.write(text);
    }
  }
  ~UserGitConfiguration() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }
  UserGitConfiguration(const UserGitConfiguration&) = delete;
  UserGitConfiguration& operator=(const UserGitConfiguration&) = delete;

 private:
  QTemporaryDir home_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};
