// Starts a peer program (broker, server) for a test and stops it afterwards.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class PeerProcess {
 public:
  // Starts argv; when readFirstLine is set, the child's first output line is kept.
  bool Start(const std::vector<std::string>& argv, bool readFirstLine = false) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (readFirstLine) {
      char c;
      while (read(output_, &c, 1) == 1 && c != '\n') firstLine_ += c;
    }
    return true;
  }
  const std::string& firstLine() const { return firstLine_; }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    input_ = output_ = -1;
  }
  ~PeerProcess() { Stop(); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string firstLine_;
};

// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();
