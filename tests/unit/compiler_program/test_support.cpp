#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& content) const {
  std::filesystem::path target = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
}

std::vector<std::string> ReadFrames(zorv::LocalSocket& socket, int timeoutMs) {
  std::vector<std::string> bodies;
  for (;;) {
    unsigned char count[8];
    bool truncated = false;
    long received = socket.receive(count, sizeof count, timeoutMs, &truncated);
    if (received <= 0) break;
    EXPECT_EQ(received, 4) << "the length travels as its own 4-byte message";
    if (received != 4) break;
    uint32_t size = count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24;
    std::string body(size + 16, '\0');
    received = socket.receive(body.data(), body.size(), timeoutMs, &truncated);
    EXPECT_EQ(received, static_cast<long>(size)) << "the body travels as one message";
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
                           const std::string& workingDir) {
  files_.write("stdin", stdinText);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, files_.file("stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, files_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, files_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

ProcessResult ChildProcess::wait() {
  ProcessResult result;
  if (pid_ <= 0) return result;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readAll(files_.file("stdout"));
  result.err = readAll(files_.file("stderr"));
  return result;
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& stdinText,
                         const std::string& workingDir) {
  return ChildProcess(argv, stdinText, workingDir).wait();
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
