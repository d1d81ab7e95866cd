// Runs the build's zorv-esp32 as a user does, stopped by its own test seam
// (kStopAfterStoreReadVariable) right after it read the device profiles:
// the test changes the project meanwhile (swaps it for a link, say), then
// the run goes on to its end. Waits for the stop and the end as the kernel
// reports them (waitpid), never for a time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ide/esp32/core/device_profile_store.h"
#include "tool_run.h"

extern char** environ;

// The words as C strings, ended by a null pointer (argv, envp).
inline std::vector<char*> CStrings(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct StoppedRun : ToolRun {
  int stops = 0;  // how often the run stopped after a read of the profiles
};

// Runs zorv-esp32 with the arguments and variables; whileStopped runs at its
// first stop (later stops, if any, just go on).
inline StoppedRun RunEsp32ToolStoppedAfterStoreRead(const QStringList& arguments,
                                                    const std::vector<std::pair<QString, QString>>& variables,
                                                    const std::function<void()>& whileStopped) {
  StoppedRun result;
  QTemporaryDir outputs;
  const QByteArray out = QFile::encodeName(outputs.filePath("out"));
  const QByteArray err = QFile::encodeName(outputs.filePath("err"));

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<std::pair<QString, QString>> all = variables;
  all.emplace_back(QString::fromLatin1(kStopAfterStoreReadVariable), QStringLiteral("1"));
  for (const auto& [name, value] : all) {
    const std::string prefix = name.toStdString() + "=";
    std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    environment.push_back(prefix + QFile::encodeName(value).toStdString());
  }
  const std::string program = std::string(ZORV_TEST_BIN_DIR) + "/zorv-esp32";
  std::vector<std::string> words{program};
  for (const QString& argument : arguments) words.push_back(QFile::encodeName(argument).toStdString());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, CStrings(words).data(), CStrings(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;

  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return result;
    }
    if (WIFSTOPPED(status)) {
      if (result.stops++ == 0) whileStopped();
      ::kill(pid, SIGCONT);
      continue;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    break;
  }
  QFile outFile(outputs.filePath("out"));
  QFile errFile(outputs.filePath("err"));
  if (outFile.open(QIODevice::ReadOnly)) result.out = QString::fromUtf8(outFile.readAll());
  if (errFile.open(QIODevice::ReadOnly)) result.err = QString::fromUtf8(errFile.readAll());
  return result;
}
