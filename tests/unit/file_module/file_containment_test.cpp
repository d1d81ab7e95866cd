// The File module against a hostile storage unit: links leading out of it,
// FIFOs, folders where files are expected, a copy onto the source itself and
// file names with terminal control bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vm/error_codes.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/native_modules.h"
#include "vm/storage_paths.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so the bytes come back unchanged.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FileContainmentTest : public ::testing::Test {
 protected:
  // Under a fresh mkdtemp folder, flash becomes the program folder, and outside holds the file and
  // folder that links will point to. g_programFolder is set before InitVM. The module is pushed on
  // the VM stack so it stays reachable while tests run.
  void SetUp() override {
    char pattern[] = "/tmp/zorv-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    flash_ = root_ / "flash";
    outside_ = root_ / "outside";
    fs::create_directories(flash_);
    fs::create_directories(outside_ / "sub");
    fs::create_directories(root_ / "sd");
    WriteAll(outside_ / "secret.txt", "secret");
    WriteAll(flash_ / "inside.txt", "inside");
    std::strcpy(g_programFolder, flash_.c_str());
    InitVM(kModuleOpeners.data());
    file_ = kModuleOpeners[NativeModuleIndexOf_File]();
    Push(ObjValue(file_));
  }
  void TearDown() override {
    // Frees the VM before clearing the program folder and storage unit it used, then removes the
    // whole tree; remove_all deletes links without following them.
    FreeVM();
    g_programFolder[0] = 0;
    vm.storageUnit = 0;
    fs::remove_all(root_);
  }

  // Calls File.<name> with string arguments; the exception (or result) it gives.
  Value Call(const char* name, const std::vector<const char*>& texts) {
    Value native = NIL_VAL;
    // The native is looked up by name among the module's members.
    EXPECT_TRUE(TableGet(&file_->members, ObjValue(CopyCString(name)), &native)) << name;
    // args[0] is the module, and the count passed leaves it out, so the texts are the native's
    // arguments from args[1] on.
    std::vector<Value> args{ObjValue(file_)};
    for (const char* text : texts) {
      args.push_back(ObjValue(CopyCString(text)));
      Push(args.back());  // kept while the next argument is made
    }
    Value result = AsNative(native)->function((int)texts.size(), args.data());
    // Pops only the strings pushed here; the module pushed in SetUp stays.
    for (size_t i = 0; i < texts.size(); i++) Pop();
    return result;
  }

  static bool IsException(Value value) { return IsObjKind(OBJ_EXCEPTION, value); }
  static std::string Message(Value value) {
    return IsException(value) && AsException(value)->message ? AsException(value)->message->chars : "<none>";
  }
  static std::string Name(Value value) {
    return IsException(value) && AsException(value)->name ? AsException(value)->name->chars : "<none>";
  }

  fs::path root_, flash_, outside_;
  ObjModule* file_ = nullptr;
};

// Every File native refuses to read, write, create or remove anything outside
// the unit through a link, whether the link names a file or a folder.
TEST_F(FileContainmentTest, LinksOutOfTheUnitLeadNowhere) {
  // Three links lead out of flash: an absolute one to a file, one to the outside folder, and a
  // relative one that climbs out through "..".
  fs::create_symlink(outside_ / "secret.txt", flash_ / "leak.txt");
  fs::create_symlink(outside_, flash_ / "out");
  fs::create_symlink("../outside/secret.txt", flash_ / "relative_leak.txt");

  // Each entry reaches outside through a link. Together they cover reading, writing, appending,
  // read-write, size, copying from and to, renaming from and to, and making and removing folders,
  // plus the flash: unit spelling. Every call must return an exception.
  const struct {
    const char* native;
    std::vector<const char*> args;
  } attacks[] = {
      {"open", {"leak.txt", "r"}},          {"open", {"flash:/relative_leak.txt", "r"}},
      {"open", {"leak.txt", "w"}},          {"open", {"leak.txt", "a"}},
      {"open", {"out/secret.txt", "r+"}},   {"open", {"out/new.txt", "w"}},
      {"size", {"leak.txt"}},               {"size", {"out/secret.txt"}},
      {"copy", {"leak.txt", "stolen.txt"}}, {"copy", {"inside.txt", "out/copied.txt"}},
      {"copy", {"inside.txt", "leak.txt"}}, {"rename", {"inside.txt", "out/moved.txt"}},
      {"rename", {"out/secret.txt", "taken.txt"}}, {"mkDir", {"out/made"}},
      {"rmDir", {"out/sub"}},               {"delete", {"out/secret.txt"}},
  };
  for (const auto& attack : attacks) {
    EXPECT_TRUE(IsException(Call(attack.native, attack.args))) << attack.native << " " << attack.args[0];
  }
  // exists and isDir answer false for paths through these links rather than throwing.
  EXPECT_EQ(Call("exists", {"leak.txt"}), FALSE_VAL);
  EXPECT_EQ(Call("exists", {"out/secret.txt"}), FALSE_VAL);
  EXPECT_EQ(Call("isDir", {"out"}), FALSE_VAL);

  // Nothing outside changed, nothing of it came in.
  EXPECT_EQ(ReadAll(outside_ / "secret.txt"), "secret");
  EXPECT_TRUE(fs::is_directory(outside_ / "sub"));
  // None of the names the calls tried to create appeared outside, and nothing was copied or
  // renamed into flash.
  for (const char* made : {"new.txt", "copied.txt", "moved.txt", "made"}) EXPECT_FALSE(fs::exists(outside_ / made)) << made;
  EXPECT_FALSE(fs::exists(flash_ / "stolen.txt"));
  EXPECT_FALSE(fs::exists(flash_ / "taken.txt"));
  EXPECT_EQ(ReadAll(flash_ / "inside.txt"), "inside");
  // The link itself lives in the unit: deleting it removes the link only.
  EXPECT_EQ(Call("delete", {"leak.txt"}), TRUE_VAL);
  EXPECT_EQ(ReadAll(outside_ / "secret.txt"), "secret");
}

TEST_F(FileContainmentTest, LinksInsideTheUnitStillWork) {
  // Links that stay inside flash, one to a folder and one to a file, are followed as usual. The
  // sizes 6 and 5 are the lengths of "inside" and "level", and writes through current land in
  // assets.
  fs::create_directories(flash_ / "assets");
  WriteAll(flash_ / "assets" / "level.txt", "level");
  fs::create_symlink("assets", flash_ / "current");
  fs::create_symlink("inside.txt", flash_ / "alias.txt");
  EXPECT_EQ(Call("size", {"alias.txt"}), IntValue(6));
  EXPECT_EQ(Call("size", {"current/level.txt"}), IntValue(5));
  EXPECT_EQ(Call("isDir", {"current"}), TRUE_VAL);
  EXPECT_EQ(Call("copy", {"current/level.txt", "current/copy.txt"}), TRUE_VAL);
  EXPECT_EQ(ReadAll(flash_ / "assets" / "copy.txt"), "level");
  EXPECT_EQ(Call("mkDir", {"current/made"}), TRUE_VAL);
  EXPECT_TRUE(fs::is_directory(flash_ / "assets" / "made"));
  EXPECT_EQ(Call("rename", {"current/made", "current/renamed"}), TRUE_VAL);
  EXPECT_EQ(Call("rmDir", {"current/renamed"}), TRUE_VAL);
  EXPECT_FALSE(IsException(Call("open", {"alias.txt", "r"})));
}

// A FIFO (or a device) never blocks the interpreter: only regular files are
// opened for data. The test would hang here if any call blocked.
TEST_F(FileContainmentTest, FifosAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((flash_ / "pipe").c_str(), 0600), 0);
  // Read-only, write-only, append and read-write modes all get the same error name and the same
  // message, which names the full host path.
  for (const char* mode : {"r", "w", "a", "r+"}) {
    Value result = Call("open", {"pipe", mode});
    EXPECT_EQ(Name(result), "ERR_INVALID_OPERATION") << mode;
    EXPECT_EQ(Message(result), "Could not open '" + flash_.string() + "/pipe': it is not a regular file.");
  }
  EXPECT_EQ(Message(Call("size", {"pipe"})), "Could not get the size of '" + flash_.string() + "/pipe': it is not a regular file.");
  EXPECT_EQ(Name(Call("copy", {"pipe", "copy.txt"})), "ERR_INVALID_OPERATION");
  // A FIFO as the destination of a copy is refused too, yet exists still reports it.
  EXPECT_EQ(Name(Call("copy", {"inside.txt", "pipe"})), "ERR_INVALID_OPERATION");
  EXPECT_EQ(Call("exists", {"pipe"}), TRUE_VAL);
}

TEST_F(FileContainmentTest, FoldersGetClearErrors) {
  fs::create_directories(flash_ / "folder");
  // Messages show the resolved host path, not the name the program gave.
  const std::string shown = flash_.string() + "/folder";
  EXPECT_EQ(Message(Call("size", {"folder"})), "Could not get the size of '" + shown + "': it is a directory.");
  EXPECT_EQ(Name(Call("size", {"folder"})), "ERR_IS_A_DIRECTORY");
  EXPECT_EQ(Message(Call("open", {"folder", "r"})), "Could not open '" + shown + "': it is a directory.");
  EXPECT_EQ(Message(Call("open", {"folder", "w"})), "Could not open '" + shown + "': it is a directory.");
  // Copying from a folder gives ERR_IS_A_DIRECTORY, not an invalid operation.
  EXPECT_EQ(Name(Call("copy", {"folder", "x.txt"})), "ERR_IS_A_DIRECTORY");
}

// Copying a file onto itself, by the same path, another unit spelling or a
// hard link, is refused and the content stays.
TEST_F(FileContainmentTest, CopyOntoItselfKeepsTheFile) {
  // hard.txt is a second name for the same file and soft.txt a link to it. The four pairs reach
  // inside.txt by the same path, with a unit prefix, through the hard link and through the soft
  // link.
  ASSERT_EQ(link((flash_ / "inside.txt").c_str(), (flash_ / "hard.txt").c_str()), 0);
  fs::create_symlink("inside.txt", flash_ / "soft.txt");
  for (auto pair : {std::pair{"inside.txt", "inside.txt"}, std::pair{"inside.txt", "flash:/inside.txt"},
                    std::pair{"flash/inside.txt", "hard.txt"}, std::pair{"soft.txt", "inside.txt"}}) {
    Value result = Call("copy", {pair.first, pair.second});
    EXPECT_EQ(Name(result), "ERR_INVALID_OPERATION") << pair.first << " " << pair.second;
    EXPECT_NE(Message(result).find("onto itself"), std::string::npos) << Message(result);
    // The content is checked after each refused pair, so a copy that emptied the destination
    // before failing would be caught.
    EXPECT_EQ(ReadAll(flash_ / "inside.txt"), "inside");
  }
  EXPECT_EQ(Call("copy", {"inside.txt", "other.txt"}), TRUE_VAL);
  EXPECT_EQ(ReadAll(flash_ / "other.txt"), "inside");
  WriteAll(flash_ / "longer.txt", "a longer content");
  // A longer destination must end up with exactly the shorter source, with no leftover tail.
  EXPECT_EQ(Call("copy", {"inside.txt", "longer.txt"}), TRUE_VAL);  // an existing destination is replaced whole
  EXPECT_EQ(ReadAll(flash_ / "longer.txt"), "inside");
}

TEST_F(FileContainmentTest, ControlBytesInNamesAreEscapedInMessages) {
  // The name holds an escape sequence and a bell. The message must carry neither raw byte, only
  // their \x1B-style escapes.
  std::string message = Message(Call("open", {"\x1b[2J\a.txt", "r"}));
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_EQ(message.find('\a'), std::string::npos) << message;
  EXPECT_NE(message.find("\\x1B[2J\\x07.txt"), std::string::npos) << message;
  // A name with ".." is refused as an invalid path, and its control byte is escaped in that
  // message too.
  message = Message(Call("open", {"../\x1b.txt", "r"}));
  EXPECT_NE(message.find("Invalid path '../\\x1B.txt'"), std::string::npos) << message;
}

}  // namespace
