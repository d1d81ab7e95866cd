// A child process started with an argv vector (no shell), its standard output
// and error read through a pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool Start(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
             const std::string& folder = "") {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(pipeEnds[1], STDOUT_FILENO);
      dup2(pipeEnds[1], STDERR_FILENO);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back((char*)arg.c_str());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    return true;
  }

  // Collects output until a line that starts with `prefix` (false at the end
  // of the output or after 30 s without any); the line is LastLine().
  bool ReadUntil(const std::string& prefix) {
    for (;;) {
      size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        lastLine_ = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (lastLine_.compare(0, prefix.size(), prefix) == 0) return true;
      }
      if (!ReadSome()) return false;
    }
  }
  const std::string& LastLine() const { return lastLine_; }

  // Waits for the end (killing it after 60 s) and returns the wait status;
  // AllOutput() then holds everything it wrote.
  int Wait() {
    while (ReadSome()) {
    }
    int status = -1;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }
  const std::string& AllOutput() const { return all_; }
  bool Signal(int signal) { return pid_ > 0 && kill(pid_, signal) == 0; }

 private:
  bool ReadSome() {
    if (output_ < 0) return false;
    pollfd wait{output_, POLLIN, 0};
    if (poll(&wait, 1, 60000) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending_.append(buffer, (size_t)got);
    all_.append(buffer, (size_t)got);
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  std::string all_;
  std::string lastLine_;
};
