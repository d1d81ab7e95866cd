/*
 * These tests run File methods on real files in a private folder made with mkdtemp. Open builds
 * the ObjFile by hand, with a duplicated path and mode and a handle from fopen, and every path is
 * recorded so TearDown can delete it. Table rows compare the fixture's Show text of each result,
 * error messages included. The tests cover writing and reading back, seeking in text and binary
 * modes, line endings, and the string length limit on huge files.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/unit/builtins/builtins_fixture.h"

namespace {

// Files in a private temporary folder; each test opens them as File.open would.
class FileMethodsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    char pattern[] = "/tmp/zorv-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    BuiltinsTest::TearDown();  // frees (and closes) the file objects
    // Files are unlinked only after the VM has been freed, and rmdir then removes the folder once
    // it is empty.
    for (const std::string& path : made_) unlink(path.c_str());
    rmdir(folder_.c_str());
  }

  // Each path is recorded on every call; opening the same name twice only makes TearDown try one
  // unlink that finds nothing.
  std::string PathOf(const char* name) {
    std::string path = folder_ + "/" + name;
    made_.push_back(path);
    return path;
  }
  void WriteBytes(const char* name, const std::string& bytes) {
    std::ofstream out(PathOf(name), std::ios::binary);
    out << bytes;
  }
  std::string ReadBytes(const char* name) {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A file that fails to open is reported, but the test carries on with a null handle.
  Arg Open(const char* name, const char* mode) {
    std::string path = PathOf(name);
    ObjFile* file = NewFile();
    Hold(ObjValue(file));
    file->path = strdup(path.c_str());
    file->mode = strdup(mode);
    file->handle = std::fopen(path.c_str(), mode);
    EXPECT_NE(file->handle, nullptr) << path;
    return Arg::Of(ObjValue(file));
  }

  std::string folder_;
  std::vector<std::string> made_;
};

TEST_F(FileMethodsTest, WriteThenReadBack) {
  Arg out = Open("a.txt", "w");
  // Write returns the byte count, and writeLine adds one for the newline: 3 + 2 + 5 + 5 gives 15
  // for both position and size. In text mode only seek(0) is allowed. A second close returns nil,
  // and each other method on a closed file returns its own error.
  const CallCase writes[] = {
      {"write", {out, "one"}, "3"},
      {"writeLine", {out, "!"}, "2"},
      {"writeLine", {out, "two\r"}, "5"},
      {"write", {out, "three"}, "5"},
      {"write", {out, 3}, "ERR_TYPE_MISMATCH: Argument for 'write()' must be a string."},
      {"write", {out}, "ERR_INVALID_ARG_NUMBER: Method 'write()' expects 1 argument, but got 0."},
      {"writeLine", {out, Arg::Nil()}, "ERR_TYPE_MISMATCH: Argument for 'writeLine()' must be a string."},
      {"position", {out}, "15"},
      {"size", {out}, "15"},
      {"seek", {out, 0}, "0"},
      {"seek", {out, 5}, "ERR_INVALID_OPERATION: seek() may not have a non-zero offset if the file is opened in text mode."},
      {"isOpen", {out}, "true"},
      {"close", {out}, "nil"},
      {"isOpen", {out}, "false"},
      {"close", {out}, "nil"},
      {"isEOF", {out}, "ERR_INVALID_OPERATION: Cannot check EOF on a closed file."},
      {"write", {out, "x"}, "ERR_FILE_WRITE_FAIL: File is not open."},
      {"read", {out}, "ERR_FILE_READ_FAIL: File is not open."},
      {"readLine", {out}, "ERR_FILE_READ_FAIL: File is not open."},
      {"seek", {out, 0}, "ERR_INVALID_OPERATION: File is not open."},
      {"position", {out}, "ERR_INVALID_OPERATION: File is not open."},
      {"size", {out}, "ERR_INVALID_OPERATION: File is not open."},
  };
  ExpectMethods(vm.FileMethods, writes);
  // The "\r" the test wrote before writeLine's newline appears in the file as "\r\n".
  EXPECT_EQ(ReadBytes("a.txt"), "one!\ntwo\r\nthree");

  Arg in = Open("a.txt", "r");
  // readLine drops a trailing "\r\n" as well as "\n", so "two\r\n" reads as "two". After the last
  // line it returns nil and isEOF turns true. The argument-count rows pin each method's exact
  // message, and the wording differs between methods.
  const CallCase reads[] = {
      {"write", {in, "x"}, "ERR_FILE_WRITE_FAIL: File was opened in read-only mode ('r')."},
      {"readLine", {in}, "\"one!\""},
      {"readLine", {in}, "\"two\""},
      {"isEOF", {in}, "false"},
      {"readLine", {in}, "\"three\""},  // a last line without a line end
      {"readLine", {in}, "nil"},
      {"isEOF", {in}, "true"},
      {"seek", {in, 0}, "0"},
      {"read", {in}, "\"one!\ntwo\r\nthree\""},
      {"read", {in}, "\"\""},
      {"read", {in, 1}, "ERR_INVALID_ARG_NUMBER: Method 'read()' expects 0 arguments, but got 1."},
      {"position", {in, 1}, "ERR_INVALID_ARG_NUMBER: Method 'position()' expects 0 arguments."},
      {"size", {in, 1}, "ERR_INVALID_ARG_NUMBER: Method 'size()' expects 0 arguments."},
      {"isOpen", {in, 1}, "ERR_INVALID_ARG_NUMBER: Method 'isOpen()' expects 0 arguments."},
      {"close", {in, 1}, "ERR_INVALID_ARG_NUMBER: Method 'close()' expects 0 arguments but got 1."},
  };
  ExpectMethods(vm.FileMethods, reads);
}

// For seek(offset, origin), origin 0 counts from the start, 1 from the current position and 2 from
// the end. In the ten-byte file, -3 from the end lands on 7 and reads "789", and 2 then 2 more
// leaves the position at 4.
TEST_F(FileMethodsTest, BinaryModesSeekAnywhere) {
  WriteBytes("b.bin", std::string("0123456789", 10));
  Arg file = Open("b.bin", "rb");
  const CallCase cases[] = {
      {"seek", {file, 5}, "0"},
      {"position", {file}, "5"},
      {"read", {file}, "\"56789\""},
      {"seek", {file, -3, 2}, "0"},
      {"read", {file}, "\"789\""},
      {"seek", {file, 2, 0}, "0"},
      {"seek", {file, 2, 1}, "0"},
      {"position", {file}, "4"},
      {"seek", {file, 1, 7}, "0"},  // an unknown origin counts from the start
      {"position", {file}, "1"},
      {"size", {file}, "10"},
      {"position", {file}, "1"},  // size leaves the position
      {"seek", {file, 1.0}, "ERR_TYPE_MISMATCH: First argument for 'seek()' must be an integer."},
      {"seek", {file, 1, "2"}, "ERR_TYPE_MISMATCH: Arguments for 'seek()' must be integers."},
      {"seek", {file}, "ERR_INVALID_ARG_NUMBER: Method 'seek()' expects 1 or 2 arguments, but got 0."},
  };
  ExpectMethods(vm.FileMethods, cases);
  // A read-only binary stream refuses the write itself: the library's negative count.
  Value written = Method(vm.FileMethods, "write", {file, "x"});
  ASSERT_TRUE(IsInt(written));
  EXPECT_LT(AsInt(written), 0);
  // A refused write does not make the next read fail.
  EXPECT_EQ(Show(Method(vm.FileMethods, "read", {file})), "\"123456789\"");
}

TEST_F(FileMethodsTest, ReadLineEndings) {
  // The rows cover "crlf\r\n", an empty line, a lone "\r" that is not a line end and stays inside
  // a 308-byte line, and a final "a\0b" with no line end, whose embedded NUL is kept.
  WriteBytes("c.txt", std::string("crlf\r\n\nlone cr\r") + std::string(300, 'x') + "\n" + std::string("a\0b", 3));
  Arg file = Open("c.txt", "r");
  EXPECT_EQ(Show(Method(vm.FileMethods, "readLine", {file})), "\"crlf\"");
  EXPECT_EQ(Show(Method(vm.FileMethods, "readLine", {file})), "\"\"");
  Value long_line = Method(vm.FileMethods, "readLine", {file});
  ASSERT_TRUE(IsString(long_line));
  EXPECT_EQ(std::string(AsCString(long_line)), "lone cr\r" + std::string(300, 'x'));
  EXPECT_EQ(Show(Method(vm.FileMethods, "readLine", {file})), "\"a\\0b\"");
  EXPECT_EQ(Show(Method(vm.FileMethods, "readLine", {file})), "nil");
}

// A 2.3 GB file with one line (sparse: it takes no disk). read() refuses it
// from the size before it allocates; readLine() stops at the string limit
// (lowered here so the test reads 64 KiB, not 256 MiB).
TEST_F(FileMethodsTest, HugeFileOrLineIsACatchableError) {
  WriteBytes("huge.bin", "start");
  // truncate extends the file to 2,300,000,000 bytes, more than the 268435456-byte string limit
  // that read checks against the size.
  ASSERT_EQ(truncate((folder_ + "/huge.bin").c_str(), 2300000000LL), 0);
  Arg file = Open("huge.bin", "rb");
  EXPECT_EQ(Show(Method(vm.FileMethods, "read", {file})),
            "ERR_OUT_OF_MEMORY: String too long: the limit is 268435456 bytes.");
  ScopedStringLengthLimit limit(64 * 1024);
  EXPECT_EQ(Show(Method(vm.FileMethods, "readLine", {file})),
            "ERR_OUT_OF_MEMORY: String too long: the limit is 65536 bytes.");
  // After the errors the handle still works: 3 bytes from the end, read returns three zero bytes
  // from the extended region.
  EXPECT_EQ(Show(Method(vm.FileMethods, "seek", {file, -3, 2})), "0");
  EXPECT_EQ(Show(Method(vm.FileMethods, "read", {file})), "\"\\0\\0\\0\"");
}

}  // namespace
