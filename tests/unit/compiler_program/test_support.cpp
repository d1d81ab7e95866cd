/*
 * Implements the helpers shared by the compiler program tests. They are a self-deleting temporary
 * folder, a reader for length-prefixed socket frames, a child-process runner whose standard
 * streams go through files in its own TempFolder, and a wrapper that runs the compiler against a
 * listening IDE socket. ChildProcess keeps a pid_ and an endedStatus_. wait() reaps the child once
 * and sets pid_ to -1, so a later call returns an empty result. The destructor kills and reaps a
 * child that was never waited for. The compiler and fixture paths come from ZORV_BIN_DIR and
 * ZORV_SOURCE_DIR, or from the current folder when those are unset.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

extern char** environ;

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the created folder's path.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& content) const {
  std::filesystem::path target = std::filesystem::path(path_) / name;
  // Parent folders are created so names with subfolders can be written directly.
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
}

std::vector<std::string> ReadFrames(zorv::LocalSocket& socket, int timeoutMs) {
  std::vector<std::string> bodies;
  for (;;) {
    unsigned char count[8];
    bool truncated = false;
    // The 8-byte buffer holds more than a length, so an oversize first message shows up as a count
    // other than 4.
    long received = socket.receive(count, sizeof count, timeoutMs, &truncated);
    if (received <= 0) break;
    EXPECT_EQ(received, 4) << "the length travels as its own 4-byte message";
    if (received != 4) break;
    // The length is little-endian: bytes 10 00 00 00 give 16. count[3] is widened before its
    // 24-bit shift so it cannot reach the sign bit of an int.
    uint32_t size = count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24;
    // The 16 spare bytes let a body longer than announced show as a larger count instead of
    // fitting silently.
    std::string body(size + 16, '\0');
    received = socket.receive(body.data(), body.size(), timeoutMs, &truncated);
    EXPECT_EQ(received, static_cast<long>(size)) << "the body travels as one message";
    // A zero-length receive is still kept, as an empty body.
    if (received < 0) break;
    body.resize(static_cast<size_t>(received));
    bodies.push_back(body);
  }
  return bodies;
}

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stdinText,
                           const std::string& workingDir, long long fileSizeLimit) {
  files_.write("stdin", stdinText);
  // A limit of 0 or more takes the fork path. A negative limit uses posix_spawn.
  if (fileSizeLimit >= 0) {
    // posix_spawn cannot set a limit: fork, and only async-signal-safe calls before exec.
    const int in = open(files_.file("stdin").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(files_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(files_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The argument vector is built before fork, because allocating in the child is not
    // async-signal-safe.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const rlimit limit{(rlim_t)fileSizeLimit, (rlim_t)fileSizeLimit};
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
      // child.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          (!workingDir.empty() && chdir(workingDir.c_str()) != 0) || setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
          sigaction(SIGXFSZ, &ignore, nullptr) != 0) {
        // 126 marks a failed setup and 127 a failed exec, so wait() can tell them from the
        // program's own exit codes.
        _exit(126);
      }
      execve(args[0], args.data(), environ);
      _exit(127);
    }
    // The parent closes its copies whether or not fork succeeded.
    for (int fd : {in, out, err}) close(fd);
    if (pid_ < 0) ADD_FAILURE() << "cannot start " << argv[0];
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, files_.file("stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, files_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, files_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn_file_actions_addchdir_np is a glibc extension and applies the folder change before
  // exec.
  if (!workingDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && endedStatus_ < 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::waitUntilStopped() {
  int status = 0;
  // WUNTRACED makes waitpid also return when the child stops, not only when it ends.
  if (pid_ <= 0 || endedStatus_ >= 0 || waitpid(pid_, &status, WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(status)) return true;
  // An ended child's status is stored, so wait() does not call waitpid a second time.
  endedStatus_ = status;
  return false;
}

void ChildProcess::resume() {
  if (pid_ > 0 && endedStatus_ < 0) ::kill(pid_, SIGCONT);
}

ProcessResult ChildProcess::kill() {
  if (pid_ > 0 && endedStatus_ < 0) ::kill(pid_, SIGKILL);
  return wait();
}

ProcessResult ChildProcess::wait() {
  ProcessResult result;
  if (pid_ <= 0) return result;
  int status = endedStatus_;
  if (endedStatus_ < 0) waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child killed by a signal reports 128 plus the signal number, so SIGKILL gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The output files are read only after the child has ended, so they are complete.
  result.out = readAll(files_.file("stdout"));
  result.err = readAll(files_.file("stderr"));
  return result;
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& stdinText,
                         const std::string& workingDir) {
  return ChildProcess(argv, stdinText, workingDir).wait();
}

// Points XDG_RUNTIME_DIR at a private folder so socket names used by the test stay within it. The
// destructor unsets the variable rather than restoring an earlier value.
SocketFolder::SocketFolder() { setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }

SocketFolder::~SocketFolder() { unsetenv("XDG_RUNTIME_DIR"); }

std::vector<std::string> compileWithIde(const std::vector<std::string>& arguments, ProcessResult* result,
                                        long long fileSizeLimit) {
  SocketFolder sockets;
  zorv::LocalSocketServer server;
  int error = 0;
  // The server listens before the compiler starts, so the compiler's connection can succeed.
  EXPECT_TRUE(server.listen("ZORVCompiler31337", &error)) << error;
  std::vector<std::string> argv = {CompilerPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.insert(argv.end(), {"-s", "ZORVCompiler31337"});
  ChildProcess compiler(argv, "", "", fileSizeLimit);
  // Each step waits up to 30 s, first for the compiler to connect and then for each frame. Reading
  // ends when the compiler closes the socket or stays silent.
  zorv::LocalSocket peer = server.accept(30000, &error);
  EXPECT_TRUE(peer.isOpen()) << error;
  std::vector<std::string> frames = ReadFrames(peer, 30000);
  *result = compiler.wait();
  return frames;
}

std::string withoutDuration(const std::string& body) {
  // Every durationMs value is replaced with D, and the body is expected to contain at least one.
  static const std::regex duration("\"durationMs\":[0-9]+,");
  EXPECT_TRUE(std::regex_search(body, duration)) << body;
  return std::regex_replace(body, duration, "\"durationMs\":D,");
}

std::string CompilerPath() {
  const char* dir = std::getenv("ZORV_BIN_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/ZorvCompiler";
}

std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("ZORV_SOURCE_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/tests/unit/compiler_program/fixtures/" + name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}
