// A rename that must not replace answers alike on a file system with
// renameat2's flags and on one with neither those nor hard links: whatever
// stands at the target, a link or an empty folder included, stays, and
// errno tells why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "support/without_hard_links.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

// Named: in a batched build this file shares its unit with others.
namespace rename_no_replace_test {

// Makes the parent folders first, so a case can set up "d/x" in one call; the unnamed ofstream
// writes the text and closes at the end of the statement.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every entry below folder (links not followed): "->" and the target for a
// link, "/" for a folder, else the content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // A std::map keyed by relative path, so comparing with Case::after ignores listing order; for
  // example, "a folder to a free name" gives {"e","/"} and {"e/x","X"}.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // Checked before is_directory, which follows links, so a link to a folder is recorded as a
    // link and not as "/".
    if (entry.is_symlink()) {
      entries[name] = "->" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "/";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      entries[name] = text.str();
    }
  }
  return entries;
}

// One scenario: make fills a fresh empty folder, from and to are relative to it, error is the
// errno expected on refusal, and after is the exact Snapshot expected afterwards.
struct Case {
  const char* what;
  void (*make)(const fs::path& folder);
  const char* from;
  const char* to;
  int error;  // 0: renamed
  std::map<std::string, std::string> after;
};

// In every refused case, after matches what make built, so nothing moves or is removed; a dangling
// link ("->missing") still counts as taken.
const Case kCases[] = {
    {"a file to a free name", [](const fs::path& f) { WriteText(f / "a", "A"); }, "a", "b", 0, {{"b", "A"}}},
    {"a file onto a file",
     [](const fs::path& f) {
       WriteText(f / "a", "A");
       WriteText(f / "b", "B");
     },
     "a", "b", EEXIST, {{"a", "A"}, {"b", "B"}}},
    {"a file onto a link that names nothing",
     [](const fs::path& f) {
       WriteText(f / "a", "A");
       fs::create_symlink("missing", f / "b");
     },
     "a", "b", EEXIST, {{"a", "A"}, {"b", "->missing"}}},
    {"a file onto a link to a file",
     [](const fs::path& f) {
       WriteText(f / "a", "A");
       WriteText(f / "c", "C");
       fs::create_symlink("c", f / "b");
     },
     "a", "b", EEXIST, {{"a", "A"}, {"b", "->c"}, {"c", "C"}}},
    {"a link to a free name (the link moves, not what it names)",
     [](const fs::path& f) {
       WriteText(f / "c", "C");
       fs::create_symlink("c", f / "a");
     },
     "a", "b", 0, {{"b", "->c"}, {"c", "C"}}},
    {"a folder to a free name", [](const fs::path& f) { WriteText(f / "d/x", "X"); }, "d", "e", 0,
     {{"e", "/"}, {"e/x", "X"}}},
    {"a folder onto an empty folder",
     [](const fs::path& f) {
       WriteText(f / "d/x", "X");
       fs::create_directory(f / "e");
     },
     "d", "e", EEXIST, {{"d", "/"}, {"d/x", "X"}, {"e", "/"}}},
    {"a folder into itself", [](const fs::path& f) { WriteText(f / "d/x", "X"); }, "d", "d/y", EINVAL,
     {{"d", "/"}, {"d/x", "X"}}},
    {"a missing entry", [](const fs::path&) {}, "a", "b", ENOENT, {}},
    {"into a missing folder", [](const fs::path& f) { WriteText(f / "a", "A"); }, "a", "m/b", ENOENT, {{"a", "A"}}},
};

void RunCases() {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TestTempFolder folder("rename-no-replace");
    c.make(folder.path());
    // Cleared so a value left over from setup is not read as the call's answer; it is copied at
    // once, before gtest macros or Snapshot can change it.
    errno = 0;
    const bool renamed = RenameNoReplace((folder.path() / c.from).c_str(), (folder.path() / c.to).c_str());
    const int error = errno;
    // errno is compared only when a refusal is expected; after a successful rename its value is
    // not checked.
    EXPECT_EQ(renamed, c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    // Also catches a partial move, such as a source gone with no target, or a leftover extra
    // entry.
    EXPECT_EQ(Snapshot(folder.path()), c.after);
  }
}

TEST(RenameNoReplace, OnThisFileSystem) { RunCases(); }

// WithoutHardLinks stays in scope for the whole of RunCases, so the same table must give the same
// answers without hard links or no-replace renames.
TEST(RenameNoReplace, WithoutHardLinksOrNoReplaceRenames) {
  WithoutHardLinks limits;
  RunCases();
}

// The same answers relative to folder descriptors, across two folders.
TEST(RenameNoReplace, BetweenFolderDescriptorsWithoutHardLinks) {
  WithoutHardLinks limits;
  TestTempFolder folder("rename-no-replace-at");
  WriteText(folder.path() / "from/a", "A");
  WriteText(folder.path() / "to/taken", "T");
  const int from = ::open((folder.path() / "from").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int to = ::open((folder.path() / "to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  // "taken" exists in the target folder, so this is refused with EEXIST before the rename to the
  // free name "b" is tried.
  EXPECT_FALSE(RenameNoReplaceAt(from, "a", to, "taken"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(RenameNoReplaceAt(from, "a", to, "b")) << std::strerror(errno);
  ::close(from);
  ::close(to);
  // "from" is left as an empty folder and "to/taken" keeps "T", so only "a" moved.
  EXPECT_EQ(Snapshot(folder.path()), (std::map<std::string, std::string>{
                                         {"from", "/"}, {"to", "/"}, {"to/b", "A"}, {"to/taken", "T"}}));
}

// The stand-in answers as such mounts do.
TEST(RenameNoReplace, TheStandInRefusesHardLinksLikeSuchMounts) {
  TestTempFolder folder("hard-link");
  WriteText(folder.path() / "a", "A");
  // Made before WithoutHardLinks exists, so this link must succeed and proves the folder allows
  // hard links.
  EXPECT_TRUE(HardLinkAt(AT_FDCWD, (folder.path() / "a").c_str(), AT_FDCWD, (folder.path() / "b").c_str()));
  WithoutHardLinks limits;
  errno = 0;
  // The same call with WithoutHardLinks in scope must fail with EPERM and create no entry.
  EXPECT_FALSE(HardLinkAt(AT_FDCWD, (folder.path() / "a").c_str(), AT_FDCWD, (folder.path() / "c").c_str()));
  EXPECT_EQ(errno, EPERM);
  EXPECT_FALSE(fs::exists(folder.path() / "c"));
}

}  // namespace rename_no_replace_test
