// A project on a file system with neither hard links nor no-replace renames
// (VirtualBox shared folders, many FUSE mounts): every compile replaces the
// previous program and debug files and leaves nothing else behind, and a
// rename that must not replace still never does. Once with the platform's
// stand-in for such a file system, once on a real FUSE mount where this
// machine allows one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/without_hard_links.h"
#include "folder_contents.h"
#include "test_support.h"

// Named: in a batched build this file shares its unit with others.
namespace without_hard_links_test {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Compiles the project three times, each time a program with its own text
// on its own line: each run must replace both files of the run before.
void ExpectThreeCompiles(const std::string& project) {
  fs::create_directories(project + "/Build/Flash");
  const std::string program = project + "/Build/Flash/main.zxr";
  const std::string debug = project + "/Build/Flash/main.zxd";
  for (int run = 1; run <= 3; run++) {
    SCOPED_TRACE("compile " + std::to_string(run));
    const std::string text = "run number " + std::to_string(run);
    WriteText(project + "/main.zrv", std::string(run - 1, '\n') + "println(\"" + text + "\")\n");
    const ProcessResult result =
        RunProgram({CompilerPath(), "-i", project + "/main.zrv", "-o", program, "-r", project});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(">> Compilation finished"), std::string::npos) << result.out;
    const std::string written = ReadFile(program);
    EXPECT_EQ(written.substr(0, 4), "XRZV");
    EXPECT_NE(written.find(text), std::string::npos) << "the previous program file stayed";
    const std::string mapping = "\"line\": " + std::to_string(run) + ",";
    EXPECT_NE(ReadFile(debug).find(mapping), std::string::npos) << "the previous debug file stayed";
    EXPECT_EQ(EntriesOf(project + "/Build/Flash"), (std::set<std::string>{"main.zxd", "main.zxr"}));
  }
}

TEST(CompilerWithoutHardLinks, EveryCompileReplacesThePair) {
  WithoutHardLinks limits;
  TempFolder project;
  ExpectThreeCompiles(project.path());
}

// --- a real FUSE mount ---------------------------------------------------------------------

// tests/tools/no_links_fs.py mounted over a private folder: a loopback onto
// a real folder whose link() fails with EPERM and which has no rename2, as
// VirtualBox shared folders and many FUSE file systems. Unmounted and its
// daemon stopped when the object goes, after a failure too. When nothing can
// be mounted here, skipReason() says why.
class NoLinksMount {
 public:
  NoLinksMount() {
    backing_ = folder_.file("backing");
    point_ = folder_.file("mount");
    fs::create_directories(backing_);
    fs::create_directories(point_);
    // As the mount table lists it.
    point_ = fs::canonical(point_).string();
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

  ~NoLinksMount() { stop(); }
  NoLinksMount(const NoLinksMount&) = delete;
  NoLinksMount& operator=(const NoLinksMount&) = delete;

  const std::string& skipReason() const { return skipReason_; }
  // A failure of the mount itself (not a reason to skip), or "".
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return point_; }

 private:
  static constexpr int kNoFusepy = 77;
  static constexpr int kCannotMount = 76;

  void start() {
    const std::string script = std::string(std::getenv("ZORV_SOURCE_DIR")) + "/tests/tools/no_links_fs.py";
    const std::string log = log_.file("daemon.log");
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const char* argv[] = {"/usr/bin/python3", script.c_str(), backing_.c_str(), point_.c_str(), nullptr};
    const pid_t parent = ::getpid();
    daemon_ = ::fork();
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
    if (daemon_ < 0) {
      failure_ = std::string("cannot start the FUSE daemon: ") + std::strerror(errno);
      return;
    }
    // The mount appearing is the event; the bound only keeps a broken daemon
    // from hanging the test.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!mounted()) {
      int status = 0;
      if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
        daemon_ = -1;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::string said = ReadFile(log);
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

  // The mount point is listed in this process's mount table.
  bool mounted() const {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point;
      fields >> id >> parent >> device >> root >> point;
      if (point == point_) return true;
    }
    return false;
  }

  void stop() {
    if (daemon_ < 0 && !mounted()) return;
    // Unmounting ends the daemon; a daemon that is gone leaves the mount
    // behind, which goes all the same.
    if (::umount2(point_.c_str(), MNT_DETACH) != 0 && mounted()) {
      ProcessResult ignored = RunProgram({"/usr/bin/fusermount", "-u", "-z", point_});
      (void)ignored;
    }
    if (daemon_ < 0) return;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(daemon_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > guard) {
        ADD_FAILURE() << "the FUSE daemon did not end after the unmount";
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    daemon_ = -1;
  }

  TempFolder folder_;
  TempFolder log_;
  std::string backing_;
  std::string point_;
  std::string skipReason_;
  std::string failure_;
  pid_t daemon_ = -1;
};

TEST(CompilerOnAFuseMountWithoutHardLinks, CompilesThreeTimesAndRenamesWithoutReplacing) {
  NoLinksMount mount;
  if (!mount.skipReason().empty()) GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount.skipReason();
  ASSERT_EQ(mount.failure(), "");
  const std::string root = mount.path();

  // The mount answers as such file systems do.
  WriteText(root + "/a", "A");
  errno = 0;
  EXPECT_NE(::linkat(AT_FDCWD, (root + "/a").c_str(), AT_FDCWD, (root + "/hard").c_str(), 0), 0);
  EXPECT_EQ(errno, EPERM) << std::strerror(errno);
  errno = 0;
  EXPECT_NE(::syscall(SYS_renameat2, AT_FDCWD, (root + "/a").c_str(), AT_FDCWD, (root + "/b").c_str(),
                      RENAME_NOREPLACE),
            0);
  EXPECT_EQ(errno, EINVAL) << std::strerror(errno);

  ExpectThreeCompiles(root + "/project");

  // Never over a file, a link or an empty folder; a file and a folder to free names.
  WriteText(root + "/b", "B");
  fs::create_symlink("missing", root + "/dangling");
  fs::create_directories(root + "/folder/inside");
  fs::create_directories(root + "/empty");
  errno = 0;
  EXPECT_FALSE(RenameNoReplace((root + "/a").c_str(), (root + "/b").c_str()));
  EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
  EXPECT_FALSE(RenameNoReplace((root + "/a").c_str(), (root + "/dangling").c_str()));
  EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
  EXPECT_FALSE(RenameNoReplace((root + "/folder").c_str(), (root + "/empty").c_str()));
  EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
  EXPECT_EQ(ReadFile(root + "/a"), "A");
  EXPECT_EQ(ReadFile(root + "/b"), "B");
  EXPECT_EQ(fs::read_symlink(root + "/dangling"), "missing");
  EXPECT_TRUE(RenameNoReplace((root + "/a").c_str(), (root + "/c").c_str())) << std::strerror(errno);
  EXPECT_TRUE(RenameNoReplace((root + "/folder").c_str(), (root + "/moved").c_str())) << std::strerror(errno);
  EXPECT_EQ(ReadFile(root + "/c"), "A");
  EXPECT_TRUE(fs::is_directory(root + "/moved/inside"));
  EXPECT_EQ(EntriesOf(root), (std::set<std::string>{"b", "c", "dangling", "empty", "moved", "project"}));
}

}  // namespace without_hard_links_test
