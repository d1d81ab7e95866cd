/*
 * Runs a Python FUSE daemon over a private backing folder and follows its mount through this
 * process's mount table. The constructor makes the backing and mount folders and checks what a
 * mount needs; when something is missing it records a skip reason and starts nothing. start()
 * forks the daemon, then polls mounted() until the mount point shows up, the daemon ends or time
 * runs out. stop(), called by the destructor, unmounts and then waits for the daemon to end.
 */
#include "no_links_mount.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "folder_contents.h"

namespace fs = std::filesystem;

NoLinksMount::NoLinksMount() {
  backing_ = folder_.file("backing");
  point_ = folder_.file("mount");
  fs::create_directories(backing_);
  fs::create_directories(point_);
  // As the mount table lists it.
  point_ = fs::canonical(point_).string();
  // Without read-write access to /dev/fuse, or with no python3 to run, nothing can be mounted, so
  // the reason with errno's text becomes skipReason() and start() never runs.
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    skipReason_ = std::string("/dev/fuse: ") + std::strerror(errno);
    return;
  }
  if (::access("/usr/bin/python3", X_OK) != 0) {
    skipReason_ = std::string("/usr/bin/python3: ") + std::strerror(errno);
    return;
  }
  start();
}

void NoLinksMount::start() {
  const std::string script = std::string(std::getenv("ZORV_SOURCE_DIR")) + "/tests/tools/no_links_fs.py";
  const std::string log = log_.file("daemon.log");
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const char* argv[] = {"/usr/bin/python3", script.c_str(), backing_.c_str(), point_.c_str(), nullptr};
  const pid_t parent = ::getpid();
  daemon_ = ::fork();
  // The parent's pid is taken before fork; if the parent died before prctl took effect, getppid no
  // longer matches and the child exits with 126 rather than outlive the test. Exit 127 means execv
  // failed.
  if (daemon_ == 0) {
    // Only async-signal-safe calls before exec. The daemon ends with the test.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent || ::dup2(out, 1) < 0 ||
        ::dup2(out, 2) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(out);
  // A failed fork is a failure, not a reason to skip.
  if (daemon_ < 0) {
    failure_ = std::string("cannot start the FUSE daemon: ") + std::strerror(errno);
    return;
  }
  // The mount appearing is the event; the bound only keeps a broken daemon
  // from hanging the test.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!mounted()) {
    int status = 0;
    // With WNOHANG, waitpid returns the pid only once the daemon has ended; daemon_ becomes -1 so
    // stop() never waits on a reaped child.
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      const std::string said = ReadFile(log);
      // Only the daemon's own exit codes 77 and 76 turn into a skip, with its log as the reason;
      // any other end, 126 from the child's setup included, is a failure.
      if (code == kNoFusepy || code == kCannotMount) {
        skipReason_ = said;
      } else {
        failure_ = "the FUSE daemon ended before mounting (status " + std::to_string(status) + "): " + said;
      }
      return;
    }
    if (std::chrono::steady_clock::now() > guard) {
      failure_ = "the FUSE mount did not appear: " + ReadFile(log);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool NoLinksMount::mounted() const {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    // The fifth field of a mountinfo line is the mount point; the first four are read only to
    // reach it.
    fields >> id >> parent >> device >> root >> point;
    if (point == point_) return true;
  }
  return false;
}

void NoLinksMount::stop() {
  // Nothing runs and nothing is mounted, for example after a skip, so there is nothing to undo.
  if (daemon_ < 0 && !mounted()) return;
  // Unmounting ends the daemon; a daemon that is gone leaves the mount
  // behind, which goes all the same.
  if (::umount2(point_.c_str(), MNT_DETACH) != 0 && mounted()) {
    // When the unmount fails and the mount is still listed, fusermount makes a second lazy
    // attempt; its result is not checked.
    ProcessResult ignored = RunProgram({"/usr/bin/fusermount", "-u", "-z", point_});
    (void)ignored;
  }
  if (daemon_ < 0) return;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // waitpid returns 0 while the daemon still runs; an ended or unknown child stops the loop.
  while (::waitpid(daemon_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > guard) {
      // After 60 seconds this counts as a non-fatal test failure; the daemon is killed, then
      // reaped with a blocking wait.
      ADD_FAILURE() << "the FUSE daemon did not end after the unmount";
      ::kill(daemon_, SIGKILL);
      ::waitpid(daemon_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  daemon_ = -1;
}
