// The bounded reader refuses what is not a regular file without blocking and
// never keeps more than its limit.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/bounded_file.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

namespace {

// Gives each test its own temporary folder, and Path builds file names inside it.
class BoundedFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    // Binary mode writes the text byte for byte, so the file sizes in the limit test are exact.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  TestTempFolder folder_{"bounded-file"};
};

TEST_F(BoundedFile, ReadsRegularFilesAndRefusesEverythingElse) {
  Write("small.txt", "hello");
  std::filesystem::create_directory(Path("folder"));
  // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it would
  // hang.
  MakeFifo(Path("fifo"));
  // A link to an endless device must be refused, not read up to the limit.
  MakeLinkToDevZero(Path("zero"));
  // A link to a regular file is followed and read like the file itself.
  std::filesystem::create_symlink(Path("small.txt"), Path("link.txt"));
  struct Case {
    const char* name;
    FileReadStatus::Kind kind;
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"small.txt", FileReadStatus::Ok, "hello", ""},
      {"link.txt", FileReadStatus::Ok, "hello", ""},
      {"missing", FileReadStatus::NotFound, "", "data file not found: " + Path("missing")},
      {"folder", FileReadStatus::NotRegular, "", "data file is not a regular file: " + Path("folder")},
      {"fifo", FileReadStatus::NotRegular, "", "data file is not a regular file: " + Path("fifo")},
      {"zero", FileReadStatus::NotRegular, "", "data file is not a regular file: " + Path("zero")},
  };
  for (const Case& c : cases) {
    // Filled beforehand so the test shows that a refused read empties the output.
    std::string bytes = "left over";
    FileReadStatus status;
    // A hang fails this assertion instead of stalling the test run.
    ASSERT_TRUE(FinishesWithin(kHangSeconds, [&] { status = ReadRegularFile(Path(c.name), 100, bytes); })) << c.name;
    EXPECT_EQ(status.kind, c.kind) << c.name;
    EXPECT_EQ(bytes, c.text) << c.name;
    // DescribeFileRead puts the label and path into the message, and gives an empty string for Ok.
    EXPECT_EQ(DescribeFileRead(status, "data file", Path(c.name), 100), c.message) << c.name;
  }
}

// The limit is inclusive: 100 bytes are read, while 101 are refused with the size reported and
// bytes emptied, even though it held the previous 100.
TEST_F(BoundedFile, RefusesAFileOverItsLimit) {
  Write("exact", std::string(100, 'x'));
  Write("over", std::string(101, 'x'));
  std::string bytes;
  EXPECT_EQ(ReadRegularFile(Path("exact"), 100, bytes).kind, FileReadStatus::Ok);
  EXPECT_EQ(bytes.size(), 100u);
  const FileReadStatus over = ReadRegularFile(Path("over"), 100, bytes);
  EXPECT_EQ(over.kind, FileReadStatus::TooLarge);
  EXPECT_EQ(over.size, 101u);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(DescribeFileRead(over, "data file", Path("over"), 100),
            "data file is too large: " + Path("over") + " (101 bytes; at most 100)");
}

TEST_F(BoundedFile, OpensOnlyARegularFileAsAStream) {
  Write("small.txt", "hello");
  std::filesystem::create_directory(Path("folder"));
  MakeFifo(Path("fifo"));
  MakeLinkToDevZero(Path("zero"));
  // The errno expected for each refusal: EISDIR for a folder, EINVAL for a FIFO or device, ENOENT
  // for a missing path.
  const std::pair<const char*, int> refused[] = {{"folder", EISDIR}, {"fifo", EINVAL}, {"zero", EINVAL}, {"missing", ENOENT}};
  for (const auto& [name, error] : refused) {
    // A non-null value set beforehand, so the test can see that nullptr was really returned.
    FILE* stream = reinterpret_cast<FILE*>(1);
    int seen = 0;
    // name is copied into the capture because C++17 lambdas cannot capture structured bindings.
    ASSERT_TRUE(FinishesWithin(kHangSeconds, [&, name = name] {
      stream = OpenRegularFile(Path(name).c_str());
      // errno is read straight after the call, before anything else can change it.
      seen = errno;
    })) << name;
    EXPECT_EQ(stream, nullptr) << name;
    EXPECT_EQ(seen, error) << name;
  }
  FILE* stream = OpenRegularFile(Path("small.txt").c_str());
  ASSERT_NE(stream, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 5u);  // blocking reads, to the end
  EXPECT_STREQ(text, "hello");
  std::fclose(stream);
}

TEST_F(BoundedFile, RefusesASocket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Path("socket");
  // sun_path has a fixed size, and a long temporary path may not fit in it.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  // copy writes no terminator; the zero-initialised address already ends the path.
  path.copy(address.sun_path, path.size());
  // Binding creates a socket file at the path, which the reader must classify as not regular.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string bytes;
  EXPECT_EQ(ReadRegularFile(path, 100, bytes).kind, FileReadStatus::NotRegular);
  ::close(fd);
}

}  // namespace
