// A staged write replaces only a regular file: a folder, a FIFO or a socket
// named by the path stays what it was, and a link keeps pointing at a file
// that gets the new content.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/staged_file.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class StagedFileTarget : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Write(const std::string& path, const std::string& text, std::string* error = nullptr) {
    StagedFile file(path);
    const bool written = file.open() && file.write(text.data(), text.size()) && file.commit();
    if (!written && error != nullptr) *error = file.errorText();
    return written;
  }
  // Nothing but the named entries is left in the folder (no temporary file).
  void ExpectOnly(std::initializer_list<std::string> names) const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      count++;
      EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()), names.end())
          << entry.path();
    }
    EXPECT_EQ(count, names.size());
  }
  TestTempFolder folder_{"staged-file"};
};

TEST_F(StagedFileTarget, RefusesWhatIsNotARegularFile) {
  fs::create_directory(Path("folder"));
  MakeFifo(Path("fifo"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  Path("socket").copy(address.sun_path, Path("socket").size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
  struct Case {
    const char* name;
    fs::file_type type;
    const char* error;
  };
  const Case cases[] = {
      {"folder", fs::file_type::directory, "Is a directory"},
      {"fifo", fs::file_type::fifo, "not a regular file"},
      {"socket", fs::file_type::socket, "not a regular file"},
      {"link-to-fifo", fs::file_type::fifo, "not a regular file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Write(Path(c.name), "new", &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(fs::status(Path(c.name)).type(), c.type) << c.name;
    EXPECT_FALSE(WriteFileAtomically(Path(c.name).c_str(), "new", 3)) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(Path("link-to-fifo")));
  ExpectOnly({"folder", "fifo", "socket", "link-to-fifo"});
  ::close(fd);
}

TEST_F(StagedFileTarget, WritesThroughALinkToARegularFile) {
  std::ofstream(Path("real.txt")) << "old";
  fs::create_symlink("real.txt", Path("link.txt"));
  ASSERT_TRUE(Write(Path("link.txt"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read(Path("real.txt")), "new");
  ExpectOnly({"real.txt", "link.txt"});
}

TEST_F(StagedFileTarget, ReplacesARegularFileAndWritesANewOne) {
  std::ofstream(Path("old.txt")) << "old";
  ASSERT_TRUE(Write(Path("old.txt"), "new"));
  ASSERT_TRUE(Write(Path("fresh.txt"), "fresh"));
  EXPECT_EQ(Read(Path("old.txt")), "new");
  EXPECT_EQ(Read(Path("fresh.txt")), "fresh");
  ExpectOnly({"old.txt", "fresh.txt"});
}

TEST_F(StagedFileTarget, ALongNameStillFitsWithItsTemporaryName) {
  for (size_t length : {200u, 244u, 255u}) {
    const std::string name(length, 'n');
    ASSERT_TRUE(Write(Path(name), "text")) << length;
    EXPECT_EQ(Read(Path(name)), "text");
    fs::remove(Path(name));
  }
  ExpectOnly({});
}

TEST_F(StagedFileTarget, ATargetThatBecomesAFolderBeforeCommitIsLeftAlone) {
  StagedFile file(Path("late"));
  ASSERT_TRUE(file.open());
  ASSERT_TRUE(file.write("x", 1));
  fs::create_directory(Path("late"));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.errorText(), "Is a directory");
  EXPECT_TRUE(fs::is_directory(Path("late")));
  ExpectOnly({"late"});
}

}  // namespace
