// A project on a file system with neither hard links nor no-replace renames
// (VirtualBox shared folders, many FUSE mounts): every compile replaces the
// previous program and debug files and leaves nothing else behind, and a
// rename that must not replace still never does. Once with the platform's
// stand-in for such a file system, once on a real FUSE mount where this
// machine allows one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/contained_path.h"
#include "platform/files.h"
#include "support/without_hard_links.h"
#include "folder_contents.h"
#include "no_links_mount.h"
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
  // Its folders lock as compiles into one folder need (the kernel's own
  // locks: the daemon has none): one held by a descriptor is refused to another.
  FdCloser holder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  FdCloser other(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  errno = 0;
  EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK) << std::strerror(errno);
  EXPECT_EQ(::flock(holder.get(), LOCK_UN), 0) << std::strerror(errno);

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
