// Helpers shared by the compiler program tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/local_socket.h"

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Reads frames as the IDE does: a 4-byte message with the length, then the body.
// Returns the bodies until the peer closes or timeoutMs passes without a message.
std::vector<std::string> ReadFrames(zorv::LocalSocket& socket, int timeoutMs = 20000);

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A program started with an argv vector (never through a shell), its standard
// input read from stdinText and its outputs caught in files of the folder.
// With fileSizeLimit >= 0 it runs under that RLIMIT_FSIZE (its outputs
// included) with SIGXFSZ ignored: a write beyond the limit fails with EFBIG,
// as on a full disk.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& stdinText,
               const std::string& workingDir, long long fileSizeLimit = -1);
  ~ChildProcess();
  ProcessResult wait();

  int pid() const { return pid_; }
  // Waits until the program stops itself (SIGSTOP) or ends; true when it
  // stopped. wait() then tells how one that ended did.
  bool waitUntilStopped();
  // Lets a stopped program go on.
  void resume();
  // Ends the program with SIGKILL, wherever it is, and waits for it.
  ProcessResult kill();

 private:
  TempFolder files_;
  int pid_ = -1;
  int endedStatus_ = -1;  // the wait status of a program that ended in waitUntilStopped()
};

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& stdinText = "",
                         const std::string& workingDir = "");

// Points XDG_RUNTIME_DIR (inherited by the compiler) at a private folder.
class SocketFolder {
 public:
  SocketFolder();
  ~SocketFolder();

 private:
  TempFolder folder_;
};

// Runs the compiler with -s as the IDE does and returns the frames it sent
// (fileSizeLimit: see ChildProcess).
std::vector<std::string> compileWithIde(const std::vector<std::string>& arguments, ProcessResult* result,
                                        long long fileSizeLimit = -1);

// The duration varies from run to run: checks it is a number and blanks it out.
std::string withoutDuration(const std::string& body);

// $ZORV_BIN_DIR/ZorvCompiler, and the fixture folder of these tests.
std::string CompilerPath();
std::string FixturePath(const std::string& name);

// The lines of a text ended by line feeds.
std::vector<std::string> Lines(const std::string& text);
