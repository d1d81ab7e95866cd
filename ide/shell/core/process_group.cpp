/*
 * Starts children as process-group leaders and stops whole groups. Membership is counted from
 * /proc. KillProcessGroup escalates from SIGTERM to SIGKILL and polls that count between steps,
 * blocking the calling thread for up to graceMs plus one second.
 */
#include "ide/shell/core/process_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

void StartInOwnProcessGroup(QProcess& process, const QString& program, const QStringList& arguments,
                            bool ownerOnlyFiles) {
  process.setProgram(program);
  process.setArguments(arguments);
  // Runs in the child between fork and exec: async-signal-safe calls only.
  process.setChildProcessModifier([ownerOnlyFiles] {
    // setpgid(0, 0) makes the child lead a group whose id is its own pid, which is the id the
    // other routines take.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (ownerOnlyFiles) umask(077);
  });
  process.start();
}

int LiveProcessGroupMembers(qint64 groupId) {
  if (groupId <= 0) return 0;
  DIR* proc = opendir("/proc");
  // Without /proc the answer only says whether some member can be signalled: 1 or 0, not a count.
  if (proc == nullptr) return kill(static_cast<pid_t>(-groupId), 0) == 0 ? 1 : 0;
  int count = 0;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) continue;
    char line[1024];
    size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
    const char* close = std::strrchr(line, ')');
    if (close == nullptr) continue;
    char state = 0;
    long parent = 0;
    long group = 0;
    // The fields after the last ')' are state, parent pid and group id. Zombies ('Z') and dead
    // entries ('X') are not counted.
    if (std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &group) != 3) continue;
    if (group == groupId && state != 'Z' && state != 'X') ++count;
  }
  closedir(proc);
  return count;
}

namespace {

bool waitForEmptyGroup(qint64 groupId, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A timeout of 0 still checks once before giving up; checks are 10 ms apart.
    if (LiveProcessGroupMembers(groupId) == 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool KillProcessGroup(qint64 groupId, int graceMs) {
  if (groupId <= 0) return true;
  pid_t group = static_cast<pid_t>(groupId);
  // If the group cannot be signalled, for instance because it is already gone, the result rests on
  // a fresh count.
  if (kill(-group, SIGTERM) != 0) return LiveProcessGroupMembers(groupId) == 0;
  if (waitForEmptyGroup(groupId, graceMs)) return true;
  kill(-group, SIGKILL);
  return waitForEmptyGroup(groupId, 1000);
}
