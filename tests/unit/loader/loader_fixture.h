// Shared helpers of the program file tests: a fresh VM per test, a scratch
// folder, files built byte by byte, captured loader output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "vm/loader.h"
#include "vm/memory.h"
#include "vm/program_format.h"
#include "vm/string.h"
#include "vm/vm.h"

// The process environment, passed to posix_spawnp so the child inherits the test's variables.
extern char** environ;

struct ProcessResult {
  // Stays -1 when the pipes or the spawn fail. A child killed by a signal reports 128 plus the
  // signal number.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with its arguments (argv[0] is the program; no shell), in the
// given working folder, standard input empty; collects both outputs.
inline ProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& workingFolder = "") {
  int outPipe[2], errPipe[2];
  ProcessResult result;
  // If a pipe cannot be made, the result is returned with exitCode -1 and no output.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout and stderr go to the pipes' write ends. The read ends are closed there so
  // that only the parent reads, and stdin comes from /dev/null so the child never waits for input.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A non-portable extension; it changes the folder for the child only.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::vector<char*> argv;
  // argv points into the caller's strings. These must outlive posix_spawnp, which takes non-const
  // char pointers.
  for (const std::string& argument : arguments) argv.push_back((char*)argument.c_str());
  argv.push_back(nullptr);
  pid_t child;
  // posix_spawnp searches PATH when argv[0] has no slash.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so that each read returns 0 once the child's copies close. If
  // the spawn failed, this gives end-of-file at once and the loop ends.
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // Both pipes are drained together. Reading only one could let the child block on a full second
  // pipe while the parent waits.
  for (int remaining = 2; remaining > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; i++) {
      // A descriptor set to -1 is skipped here and ignored by poll.
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, n);
      } else {
        // A read of 0 (end of file) or an error retires that pipe; the loop ends when both are
        // retired.
        close(fds[i].fd);
        fds[i].fd = -1;
        remaining--;
      }
    }
  }
  // Without a spawned child there is nothing to wait for, so exitCode stays -1.
  if (spawned != 0) return result;
  int status = 0;
  waitpid(child, &status, 0);
  // Example: a child killed by signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Every test gets a fresh VM from InitVM and a scratch folder; TearDown frees the VM and removes
// the folder.
class ProgramFileTest : public testing::Test {
 protected:
  void SetUp() override {
    InitVM();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The folder name joins the process id, suite name and test name, so concurrent runs and
    // different tests do not share a folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("zorv-loader-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    // Clears anything left under the same name before the folder is made again.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    FreeVM();
    std::filesystem::remove_all(folder_);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // Binary mode keeps NULs and raw bytes. Truncation replaces the old contents of a path reused
  // across cases, such as broken.zxr.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
  }

  // A complete file: header (digest of the body unless given), marker, body.
  static std::string MakeProgram(const std::string& body, uint32_t functionCount, ZxrHeader header = DefaultHeader(),
                                 bool computeDigest = true, const std::string& gap = "") {
    // A bodySize of 0 means the body's real length. A nonzero value set by the caller is kept, so
    // a header can claim more body than the file holds.
    header.bodySize = header.bodySize ? header.bodySize : (uint32_t)body.size();
    header.functionCount = functionCount;
    // With computeDigest false, the header's digest field is encoded as given.
    if (computeDigest) Sha256Digest(body.data(), body.size(), header.digest);
    uint8_t bytes[kProgramHeaderSize];
    EncodeZxrHeader(header, bytes);
    std::string file((const char*)bytes, sizeof bytes);
    // A declared headerSize larger than the encoded header is padded with NULs up to that size;
    // for example, 100 adds 100 minus kProgramHeaderSize zero bytes.
    if (header.headerSize > kProgramHeaderSize) file.append(header.headerSize - kProgramHeaderSize, '\0');
    // File layout: header, optional gap, code marker, body.
    return file + gap + kProgramCodeMarker + body;
  }
  static ZxrHeader DefaultHeader() {
    // Zero-initialized, so majorVersion, flags, digest and bodySize start at zero and bodySize is
    // filled by MakeProgram.
    ZxrHeader header{};
    header.magic = kProgramMagic;
    header.minorVersion = kProgramMinorVersion;
    header.patchVersion = kProgramPatchVersion;
    header.headerSize = kProgramHeaderSize;
    return header;
  }

  // The record of a function: tag line, code, constants, lines.
  static std::string Record(const std::string& tagAndName, const std::string& rest, const std::string& code,
                            const std::string& constants = "CN 0\n", const std::string& lines = "LN 0\n\n") {
    // Gives the tag line ending in the code size, then the code and a newline, then the CN and LN
    // sections. Example: Record("FN inner", "1 1 <main> 2 0", three bytes) starts with "FN inner 1
    // 1 <main> 2 0 3\n".
    return tagAndName + " " + rest + " " + std::to_string(code.size()) + "\n" + code + "\n" + constants + lines;
  }
  // NIL RETURN HALT: the smallest sound body.
  static std::string ReturnNil() { return std::string("\x08\x06\x00", 3); }

  // Loads with the standard output captured.
  Value Load(const std::string& path, std::string* output) {
    testing::internal::CaptureStdout();
    Value result = LoadProgram(path.c_str());
    // Flushes so that anything LoadProgram left in stdout's buffer lands in the capture before it
    // ends.
    std::fflush(stdout);
    *output = testing::internal::GetCapturedStdout();
    return result;
  }

  std::filesystem::path folder_;
};
