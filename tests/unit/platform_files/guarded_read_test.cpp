// A held folder that is only read from: nothing on the way is created, no
// mode is changed, no link among the guarded folders or as the file is
// followed, and what is read is what the held folder holds, whatever has
// taken its path since.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Fixture with its own temporary folder and helpers to write files and read permission bits.
class GuardedRead : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  static void Write(const std::string& path, const std::string& text) {
    // Creates the missing parent folders so tests can write nested paths in one call.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    // lstat reports on a link itself rather than its target. Only the permission bits 07777 are
    // kept, and 07777 is returned when lstat fails.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777u : 07777u;
  }
  TestTempFolder folder_{"guarded-read"};
};

TEST_F(GuardedRead, AMissingFolderIsMissingAndStaysMissing) {
  fs::create_directories(Path("project"));
  GuardedFolder folder;
  // The project exists but Config does not, so the result is missing() rather than a refusal.
  EXPECT_FALSE(folder.openExisting(Path("project/Config/ESP32"), 2));
  EXPECT_TRUE(folder.missing()) << folder.error();
  EXPECT_FALSE(folder.openExisting(Path("absent/Config/ESP32"), 2));
  EXPECT_TRUE(folder.missing()) << folder.error();
  // Opening a missing path creates none of its folders.
  EXPECT_FALSE(fs::exists(Path("absent")));

  GuardedFolder project;
  ASSERT_TRUE(project.openExisting(Path("project"), 0)) << project.error();
  // Resolved from the held project folder instead of by path, with the same missing result and
  // again nothing created.
  EXPECT_FALSE(folder.openExistingBelow(project, "Config/ESP32"));
  EXPECT_TRUE(folder.missing()) << folder.error();
  EXPECT_FALSE(fs::exists(Path("project/Config")));
}

TEST_F(GuardedRead, AGuardedLinkIsRefusedAndALinkAboveThemTaken) {
  Write(Path("outside/ESP32/device_profiles.json"), "another project's");
  Write(Path("real/Demo/Config/ESP32/device_profiles.json"), "this project's");
  fs::create_directories(Path("project"));
  fs::create_directory_symlink(Path("outside"), Path("project/Config"));
  fs::create_directory_symlink(Path("real/Demo"), Path("chosen"));
  // Recorded so the test can show that the refusal leaves the mode of the link's target unchanged.
  const unsigned outsideMode = ModeOf(Path("outside/ESP32"));

  GuardedFolder folder;
  // With 2, the last two components, Config and ESP32, are guarded: the link at Config is refused.
  EXPECT_FALSE(folder.openExisting(Path("project/Config/ESP32"), 2));
  EXPECT_FALSE(folder.missing());
  // The error names the first linked component, and a refusal is not reported as missing.
  EXPECT_EQ(folder.error(), Path("project/Config") + " is a symbolic link (refused)");
  GuardedFolder project;
  ASSERT_TRUE(project.openExisting(Path("project"), 0)) << project.error();
  EXPECT_FALSE(folder.openExistingBelow(project, "Config/ESP32"));
  EXPECT_EQ(folder.error(), Path("project/Config") + " is a symbolic link (refused)");
  EXPECT_EQ(ModeOf(Path("outside/ESP32")), outsideMode);

  // chosen is a link above the two guarded components, so it is followed.
  ASSERT_TRUE(folder.openExisting(Path("chosen/Config/ESP32"), 2)) << folder.error();
  std::string bytes;
  ASSERT_TRUE(folder.readEntry("device_profiles.json", 100, bytes)) << folder.error();
  EXPECT_EQ(bytes, "this project's");
}

TEST_F(GuardedRead, AnEntryIsReadWhenItIsARegularFileWithinTheBound) {
  Write(Path("project/data.json"), "content");
  Write(Path("outside.json"), "another project's");
  fs::create_symlink(Path("outside.json"), Path("project/link.json"));
  MakeFifo(Path("project/fifo.json"));
  fs::create_directories(Path("project/folder.json"));
  GuardedFolder folder;
  ASSERT_TRUE(folder.openExisting(Path("project"), 1)) << folder.error();

  std::string bytes;
  // The limit is inclusive: a limit of 7 reads the 7-byte file.
  ASSERT_TRUE(folder.readEntry("data.json", 7, bytes)) << folder.error();
  EXPECT_EQ(bytes, "content");

  struct Case {
    const char* name;
    uint64_t limit;
    std::string error;
    bool missing;
  };
  // Each refusal gives its own message with the label passed to readEntry. Only the absent entry
  // counts as missing.
  const Case cases[] = {
      {"data.json", 6, "JSON file is too large: " + Path("project/data.json") + " (7 bytes; at most 6)", false},
      {"link.json", 100, Path("project/link.json") + " is a symbolic link (refused)", false},
      {"fifo.json", 100, "JSON file is not a regular file: " + Path("project/fifo.json"), false},
      {"folder.json", 100, "JSON file is not a regular file: " + Path("project/folder.json"), false},
      {"absent.json", 100, "JSON file not found: " + Path("project/absent.json"), true},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that every refusal empties the output.
    bytes = "left over";
    EXPECT_FALSE(folder.readEntry(c.name, c.limit, bytes, "JSON file")) << c.name;
    EXPECT_EQ(folder.error(), c.error);
    EXPECT_EQ(folder.missing(), c.missing) << c.name;
    EXPECT_EQ(bytes, "") << c.name;
  }
  // A successful read clears the missing state left by absent.json.
  EXPECT_TRUE(folder.readEntry("data.json", 7, bytes));
  EXPECT_FALSE(folder.missing());
}

// What is read comes from the folder that was opened, not from what took
// its path.
TEST_F(GuardedRead, AFolderSwappedForALinkAfterItWasOpenedIsNotFollowed) {
  Write(Path("project/Config/ESP32/device_profiles.json"), "this project's");
  Write(Path("another/Config/ESP32/device_profiles.json"), "another project's");
  GuardedFolder project;
  ASSERT_TRUE(project.openExisting(Path("project"), 0)) << project.error();
  // The held folder is renamed and a link to another project takes its path.
  fs::rename(Path("project"), Path("project.old"));
  fs::create_directory_symlink(Path("another"), Path("project"));
  GuardedFolder folder;
  // Opening below the held folder reaches project.old's Config, not the folder the new link points
  // to.
  ASSERT_TRUE(folder.openExistingBelow(project, "Config/ESP32")) << folder.error();
  std::string bytes;
  ASSERT_TRUE(folder.readEntry("device_profiles.json", 100, bytes)) << folder.error();
  EXPECT_EQ(bytes, "this project's");
}

}  // namespace
