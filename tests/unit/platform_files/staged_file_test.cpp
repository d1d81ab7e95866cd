// A staged write replaces only a regular file: a folder, a FIFO or a socket
// named by the path stays what it was, and a link keeps pointing at a file
// that gets the new content. An owner-only file (a secret) is never wider
// than 0600, lives in a folder closed to others, and is never written
// through a link.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// The permission bits of a path itself (a link is not followed).
unsigned StagedModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777u : 07777u;
}

// Every entry below a folder with its mode and, for a file, its content.
std::map<std::string, std::string> StagedSnapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries{{".", std::to_string(StagedModeOf(folder))}};
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string value = std::to_string(StagedModeOf(entry.path()));
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      value += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries[fs::relative(entry.path(), folder).string()] = value;
  }
  return entries;
}

TEST_F(StagedFileTarget, AnOwnerOnlyFileIsOwnerOnlyFromItsCreationInAClosedFolder) {
  // No umask takes bits off: the temporary file is as its creation made it.
  const mode_t savedMask = ::umask(0);
  fs::create_directories(Path("project/Build/Flash"));
  fs::permissions(Path("project/Build/Flash"), fs::perms(01777));
  StagedFile file(Path("project/Build/Flash/boot.cfg"));
  ASSERT_TRUE(file.openOwnerOnly(2)) << file.errorText();
  EXPECT_EQ(StagedModeOf(file.temporaryPath()), 0600u);
  EXPECT_EQ(StagedModeOf(Path("project/Build/Flash")), 01700u);
  ASSERT_TRUE(file.write("secret", 6) && file.commit());
  EXPECT_EQ(Read(Path("project/Build/Flash/boot.cfg")), "secret");
  EXPECT_EQ(StagedModeOf(Path("project/Build/Flash/boot.cfg")), 0600u);

  // Missing folders are made; the file's own is closed from the start.
  std::string error;
  ASSERT_TRUE(WriteOwnerOnlyFile(Path("fresh/Config/ESP32/profiles.json"), "{}", 2, 2, &error)) << error;
  EXPECT_EQ(StagedModeOf(Path("fresh/Config/ESP32")), 0700u);
  EXPECT_EQ(StagedModeOf(Path("fresh/Config/ESP32/profiles.json")), 0600u);
  ::umask(savedMask);

  // A folder of another user may be opened to others again by that user.
  fs::create_directories(Path("shared/Flash"));
  ASSERT_EQ(::chown(Path("shared/Flash").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(WriteOwnerOnlyFile(Path("shared/Flash/boot.cfg"), "secret", 6, 1, &error));
  EXPECT_EQ(error, "the folder " + Path("shared/Flash") + " belongs to another user");
  EXPECT_FALSE(fs::exists(Path("shared/Flash/boot.cfg")));
}

TEST_F(StagedFileTarget, AnOwnerOnlyFileIsNeverWrittenThroughALink) {
  const std::string outside = Path("outside");
  struct Case {
    const char* name;
    std::function<void(const std::string& project)> makeLink;
    const char* link;  // below the project
  };
  const Case cases[] = {
      {"the file", [&](const std::string& project) {
         fs::create_directories(project + "/Build/Flash");
         fs::create_symlink(outside + "/boot.cfg", project + "/Build/Flash/boot.cfg");
       }, "Build/Flash/boot.cfg"},
      {"a link to no file", [&](const std::string& project) {
         fs::create_directories(project + "/Build/Flash");
         fs::create_symlink(outside + "/missing.cfg", project + "/Build/Flash/boot.cfg");
       }, "Build/Flash/boot.cfg"},
      {"its folder", [&](const std::string& project) {
         fs::create_directories(project + "/Build");
         fs::create_directory_symlink(outside, project + "/Build/Flash");
       }, "Build/Flash"},
      {"a folder above it", [&](const std::string& project) {
         fs::create_directories(project);
         fs::create_directory_symlink(outside, project + "/Build");
       }, "Build"},
  };
  for (const Case& c : cases) {
    fs::remove_all(outside);
    fs::create_directories(outside + "/Flash");
    std::ofstream(outside + "/boot.cfg") << "untouched";
    fs::permissions(outside + "/boot.cfg", fs::perms(0644));
    fs::permissions(outside + "/Flash", fs::perms(0755));
    fs::permissions(outside, fs::perms(01777));
    const std::string project = Path(std::string("project-") + c.name);
    c.makeLink(project);
    const auto before = StagedSnapshot(outside);
    std::string error;
    EXPECT_FALSE(WriteOwnerOnlyFile(project + "/Build/Flash/boot.cfg", "secret", 6, 2, &error)) << c.name;
    EXPECT_EQ(error, project + "/" + c.link + " is a symbolic link (refused for secrets)") << c.name;
    EXPECT_EQ(StagedSnapshot(outside), before) << c.name;
  }
}

TEST_F(StagedFileTarget, AnOwnerOnlyTargetThatBecomesALinkBeforeCommitIsRefused) {
  fs::create_directories(Path("project/Flash"));
  std::ofstream(Path("outside.txt")) << "untouched";
  StagedFile file(Path("project/Flash/boot.cfg"));
  ASSERT_TRUE(file.openOwnerOnly(1)) << file.errorText();
  ASSERT_TRUE(file.write("secret", 6));
  fs::create_symlink(Path("outside.txt"), Path("project/Flash/boot.cfg"));
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.error(), StagedFile::kRefused);
  EXPECT_EQ(file.errorText(), Path("project/Flash/boot.cfg") + " is a symbolic link (refused for secrets)");
  EXPECT_EQ(Read(Path("outside.txt")), "untouched");
  EXPECT_EQ(fs::directory_iterator(Path("project/Flash"))->path().filename(), "boot.cfg");  // no temporary file
}

// Above the guarded folders the path is the user's choice: a link there is
// followed.
TEST_F(StagedFileTarget, ALinkAboveTheGuardedFoldersIsFollowed) {
  fs::create_directories(Path("real/Build/Flash"));
  fs::create_directory_symlink(Path("real"), Path("project"));
  std::string error;
  ASSERT_TRUE(WriteOwnerOnlyFile(Path("project/Build/Flash/boot.cfg"), "secret", 6, 2, &error)) << error;
  EXPECT_EQ(Read(Path("real/Build/Flash/boot.cfg")), "secret");
  EXPECT_EQ(StagedModeOf(Path("real/Build/Flash")), 0700u);
}

}  // namespace

namespace {

// What a tool writes on its own never goes through a link: a link as the
// file is replaced (what it names stays untouched), a link as a guarded
// folder is refused, naming it, and nothing is written anywhere.
TEST_F(StagedFileTarget, AFileWrittenOnItsOwnNeverGoesThroughALink) {
  const std::string outside = Path("outside");
  struct Case {
    const char* name;
    std::function<void(const std::string& project)> makeLink;
    const char* refused;  // the link named by the refusal, or nullptr: written in the project
  };
  const Case cases[] = {
      {"the file", [&](const std::string& project) {
         fs::create_directories(project + "/Build/Flash");
         fs::create_symlink(outside + "/main.zxr", project + "/Build/Flash/main.zxr");
       }, nullptr},
      {"a link to no file", [&](const std::string& project) {
         fs::create_directories(project + "/Build/Flash");
         fs::create_symlink(outside + "/missing.zxr", project + "/Build/Flash/main.zxr");
       }, nullptr},
      {"its folder", [&](const std::string& project) {
         fs::create_directories(project + "/Build");
         fs::create_directory_symlink(outside, project + "/Build/Flash");
       }, "Build/Flash"},
      {"a folder above it", [&](const std::string& project) {
         fs::create_directories(project);
         fs::create_directory_symlink(outside, project + "/Build");
       }, "Build"},
  };
  for (const Case& c : cases) {
    fs::remove_all(outside);
    fs::create_directories(outside + "/Flash");
    std::ofstream(outside + "/main.zxr") << "untouched";
    const std::string project = Path(std::string("project-") + c.name);
    c.makeLink(project);
    const auto before = StagedSnapshot(outside);
    std::string error;
    const bool written = WriteFileNoLinks(project + "/Build/Flash/main.zxr", "program", 7, 2, &error);
    EXPECT_EQ(StagedSnapshot(outside), before) << c.name;
    if (c.refused == nullptr) {
      EXPECT_TRUE(written) << c.name << ": " << error;
      EXPECT_FALSE(fs::is_symlink(project + "/Build/Flash/main.zxr")) << c.name;
      EXPECT_EQ(Read(project + "/Build/Flash/main.zxr"), "program") << c.name;
    } else {
      EXPECT_FALSE(written) << c.name;
      EXPECT_EQ(error, project + "/" + c.refused + " is a symbolic link (refused)") << c.name;
    }
  }

  // Missing folders are made with the usual permissions; a folder as the
  // file stays.
  std::string error;
  ASSERT_TRUE(WriteFileNoLinks(Path("fresh/Build/Deploy/partitions.csv"), "csv", 3, 2, &error)) << error;
  EXPECT_EQ(Read(Path("fresh/Build/Deploy/partitions.csv")), "csv");
  fs::create_directories(Path("fresh/Build/Deploy/folder.csv"));
  EXPECT_FALSE(WriteFileNoLinks(Path("fresh/Build/Deploy/folder.csv"), "csv", 3, 2, &error));
  EXPECT_EQ(error, Path("fresh/Build/Deploy/folder.csv") + " is a folder");
}

// A file written below a held folder lands in the folder that was opened,
// whatever has taken its path since; below it a link is refused as it is
// for a path, and so is a path that climbs out of it.
TEST_F(StagedFileTarget, AFileWrittenBelowAHeldFolderStaysInIt) {
  fs::create_directories(Path("project/Build/Flash"));
  fs::create_directories(Path("another/Build/Flash"));
  GuardedFolder project;
  ASSERT_TRUE(project.open(Path("project"), 0, FolderGuard::NoLinks)) << project.error();
  fs::rename(Path("project"), Path("project.old"));
  fs::create_directory_symlink(Path("another"), Path("project"));
  const auto before = StagedSnapshot(Path("another"));
  std::string error;
  ASSERT_TRUE(WriteFileBelow(project, "Build/Flash/boot.cfg", "secret", 6, FolderGuard::OwnerOnly, &error)) << error;
  ASSERT_TRUE(WriteFileBelow(project, "Build/Deploy/partitions.csv", "csv", 3, FolderGuard::NoLinks, &error)) << error;
  EXPECT_EQ(Read(Path("project.old/Build/Flash/boot.cfg")), "secret");
  EXPECT_EQ(StagedModeOf(Path("project.old/Build/Flash/boot.cfg")), 0600u);
  EXPECT_EQ(StagedModeOf(Path("project.old/Build/Flash")), 0700u);
  EXPECT_EQ(Read(Path("project.old/Build/Deploy/partitions.csv")), "csv");

  fs::create_directory_symlink(Path("another/Build"), Path("project.old/Config"));
  EXPECT_FALSE(WriteFileBelow(project, "Config/Flash/boot.cfg", "secret", 6, FolderGuard::OwnerOnly, &error));
  EXPECT_EQ(error, Path("project") + "/Config is a symbolic link (refused for secrets)");
  EXPECT_FALSE(WriteFileBelow(project, "../another/Build/x.csv", "csv", 3, FolderGuard::NoLinks, &error));
  EXPECT_EQ(error, Path("project") + "/../another/Build is not below " + Path("project"));
  EXPECT_EQ(StagedSnapshot(Path("another")), before);
}

// A link that takes the file's name after the temporary file was made is
// replaced at the rename, never written through.
TEST_F(StagedFileTarget, ALinkPutInPlaceBeforeCommitIsReplaced) {
  fs::create_directories(Path("project/Config"));
  std::ofstream(Path("outside.json")) << "untouched";
  StagedFile file(Path("project/Config/zorv_sim.json"));
  ASSERT_TRUE(file.openNoLinks(1)) << file.errorText();
  ASSERT_TRUE(file.write("{}", 2));
  fs::create_symlink(Path("outside.json"), Path("project/Config/zorv_sim.json"));
  ASSERT_TRUE(file.commit()) << file.errorText();
  EXPECT_EQ(Read(Path("outside.json")), "untouched");
  EXPECT_FALSE(fs::is_symlink(Path("project/Config/zorv_sim.json")));
  EXPECT_EQ(Read(Path("project/Config/zorv_sim.json")), "{}");
}

}  // namespace
