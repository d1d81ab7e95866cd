// zorv-tool-reaper PROGRAM [ARGUMENT...]: runs PROGRAM (a path; no search)
// as its child and, when it ends, ends everything it started.
//
// The ESP32 tools start their external programs (esptool, the partition
// generator, the image builder, the I2C agent) through it. The reaper is a
// child subreaper (prctl PR_SET_CHILD_SUBREAPER): a process of the program's
// tree whose parent ends is handed to the reaper instead of init, also after
// setsid() or a double fork, so the whole tree stays below it. When the
// program has ended, everything left below the reaper gets SIGTERM, then
// SIGKILL after kGraceMs, and is reaped; then the reaper ends as the program
// did (its exit code, or its signal).
//
// SIGTERM, SIGINT or SIGHUP to the reaper (the runner ending the run's process
// group, or the IDE ending: the runner sets the reaper's parent-death signal)
// end the tree the same way, program included, within kGraceMs.
//
// The program keeps the reaper's process group, working folder, environment,
// standard streams, signal dispositions and whatever descriptor the reaper
// was given open (the reaper opens nothing of its own that the program
// inherits, and closes none); it gets SIGKILL if the reaper itself is
// killed. What the reaper cannot end: a process started outside the tree at
// the program's request (by a service, say), a process that leaves its user
// (a set-user-ID program), and, if the reaper itself is killed with SIGKILL
// before it has ended them, the processes below it.
//
// Plain POSIX, no Qt: it starts before every tool run and must be quick.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Between SIGTERM and SIGKILL to what is left: short, because the runner
// itself kills the run's group after 500 ms.
constexpr long kGraceMs = 200;
// A process that SIGKILL cannot end (in uninterruptible sleep) is left to
// init after this long.
constexpr long kGiveUpMs = 10000;
constexpr long kPollMs = 20;

long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Every live process below this one: the processes whose parent chain leads
// here, read from /proc.
std::vector<pid_t> descendants() {
  std::multimap<pid_t, pid_t> children;  // parent -> child
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      char path[64];
      std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char line[512];
      const ssize_t length = read(fd, line, sizeof line - 1);
      close(fd);
      if (length <= 0) continue;
      line[length] = '\0';
      // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
      const char* close = std::strrchr(line, ')');
      char state = 0;
      long parent = 0;
      if (close == nullptr || std::sscanf(close + 1, " %c %ld", &state, &parent) != 2) continue;
      if (state != 'Z' && state != 'X') children.emplace(static_cast<pid_t>(parent), static_cast<pid_t>(pid));
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> parents{getpid()};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      found.push_back(child->second);
      parents.push_back(child->second);
    }
  }
  return found;
}

void signalDescendants(int signal) {
  for (pid_t pid : descendants()) kill(pid, signal);
}

// Ends as the program ended.
[[noreturn]] void endAs(int status, const sigset_t& startMask) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    ::signal(signal, SIG_DFL);
    sigprocmask(SIG_SETMASK, &startMask, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: zorv-tool-reaper PROGRAM [ARGUMENT...]\n", stderr);
    return 127;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The ending signals and SIGCHLD are taken in the loop below, never by a handler.
  sigset_t taken;
  sigset_t startMask;
  sigemptyset(&taken);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&taken, signal);
  sigprocmask(SIG_BLOCK, &taken, &startMask);

  const pid_t reaper = getpid();
  const pid_t program = fork();
  if (program < 0) {
    std::fprintf(stderr, "zorv-tool-reaper: cannot start %s: %s\n", argv[1], std::strerror(errno));
    return 127;
  }
  if (program == 0) {
    sigprocmask(SIG_SETMASK, &startMask, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != reaper) _exit(127);  // the reaper went before the line above
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "zorv-tool-reaper: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }

  // The program's output ends when the program and what it started close it,
  // not when the reaper does.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int stream = 0; stream <= 2; ++stream) dup2(null, stream);
    close(null);
  }

  int programStatus = 0;
  bool programEnded = false;
  long termAt = -1;  // when the tree was sent SIGTERM; -1: not yet
  for (;;) {
    pid_t pid;
    int status = 0;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      if (pid == program) {
        programStatus = status;
        programEnded = true;
      }
    }
    if (pid < 0 && errno == ECHILD) break;  // nothing is left below
    const long now = nowMs();
    if (programEnded && termAt < 0) {
      signalDescendants(SIGTERM);
      termAt = now;
    } else if (termAt >= 0 && now - termAt >= kGraceMs) {
      signalDescendants(SIGKILL);
      if (now - termAt >= kGiveUpMs) break;
    }
    timespec wait{0, kPollMs * 1000000};
    const int signal = sigtimedwait(&taken, nullptr, &wait);
    if ((signal == SIGTERM || signal == SIGINT || signal == SIGHUP) && termAt < 0) {
      signalDescendants(SIGTERM);
      termAt = nowMs();
    }
  }
  if (!programEnded) {
    // Given up on a process that would not end, or ended by a signal before
    // the program was reaped.
    programStatus = W_EXITCODE(0, SIGKILL);
  }
  endAs(programStatus, startMask);
}
