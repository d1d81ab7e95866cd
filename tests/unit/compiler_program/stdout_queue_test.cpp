// Standard output written through the writer thread: the same bytes, in the
// same order against stderr, as when written directly; write failures on
// stdout end the compiler as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "compiler/codegen/console_text.h"
#include "compiler/driver/stdout_queue.h"
#include "test_support.h"

extern char** environ;

namespace {

enum class StepKind { kPrintf, kJob, kStderr, kFlush };

struct Step {
  StepKind kind;
  std::string text;
  int repeat = 1;
  size_t bytes = 0;  // a job's size as announced to the queue (0: its text's)
};

class TextJob : public StdoutJob {
 public:
  explicit TextJob(std::string text) : text_(std::move(text)) {}
  void write(ConsoleText& out) override { out.put(text_); }

 private:
  std::string text_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) text.append(buffer, (size_t)got);
    else if (got < 0 && errno == EINTR) continue;
    else break;  // the end, or EIO once a terminal's other side has closed
  }
  return text;
}

// Runs the steps in a child whose stdout (a 4 KB buffer, as a pipe gets) and
// stderr share one pipe, through the queue or directly; returns what the pipe read.
std::string RunSteps(const std::vector<Step>& steps, bool queued) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    stdout = fdopen(STDOUT_FILENO, "w");
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    stderr = fdopen(STDERR_FILENO, "w");
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (queued && !stdout_queue::Start()) _exit(3);
    for (const Step& step : steps) {
      for (int i = 0; i < step.repeat; i++) {
        switch (step.kind) {
          case StepKind::kPrintf: std::printf("%s", step.text.c_str()); break;
          case StepKind::kJob:
            stdout_queue::Push(std::make_unique<TextJob>(step.text), step.bytes ? step.bytes : step.text.size());
            break;
          case StepKind::kStderr: std::fprintf(stderr, "%s", step.text.c_str()); break;
          case StepKind::kFlush: stdout_queue::Flush(); break;
        }
      }
    }
    stdout_queue::Stop();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  std::string text = ReadAll(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return text;
}

// Where the stderr lines fall in the output, to show a difference briefly.
std::string ErrorPlaces(const std::string& text) {
  std::string places = std::to_string(text.size()) + " bytes; errors at";
  for (size_t at = text.find("error"); at != std::string::npos; at = text.find("error", at + 1))
    places += " " + std::to_string(at);
  return places;
}

TEST(StdoutQueue, BytesAndTheirOrderAgainstStderrAreThoseOfDirectWrites) {
  const std::string longText(10000, 'x');
  const std::string line(100, 'y');
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"an error after buffered text",
       {{StepKind::kPrintf, "header\n"}, {StepKind::kJob, "listing of f\n"}, {StepKind::kStderr, "error\n"},
        {StepKind::kPrintf, "after\n"}}},
      {"an error after a flush",
       {{StepKind::kJob, "listing of f\n"}, {StepKind::kPrintf, "report\n"}, {StepKind::kFlush, ""},
        {StepKind::kStderr, "error\n"}, {StepKind::kPrintf, "after\n"}}},
      {"errors after listings longer than the buffer",
       {{StepKind::kJob, longText + "\n"}, {StepKind::kStderr, "error 1\n"}, {StepKind::kPrintf, line + "\n", 50},
        {StepKind::kStderr, "error 2\n"}, {StepKind::kJob, longText + "\n", 3}, {StepKind::kStderr, "error 3\n"}}},
      {"jobs beyond the queue's bound",  // each announced as 1 MB: the writer blocks for room
       {{StepKind::kJob, line + "\n", 40, size_t(1) << 20}, {StepKind::kStderr, "error\n"},
        {StepKind::kJob, longText, 1, size_t(64) << 20}, {StepKind::kPrintf, "end\n"}}},
  };
  for (const Case& c : cases) {
    const std::string direct = RunSteps(c.steps, false);
    const std::string queued = RunSteps(c.steps, true);
    EXPECT_EQ(ErrorPlaces(queued), ErrorPlaces(direct)) << c.name;
    EXPECT_TRUE(queued == direct) << c.name;
    EXPECT_NE(direct.find("error"), std::string::npos) << c.name;
  }
}

// Spawns argv with stdout and stderr on `fd` and SIGPIPE at its default; returns the pid.
pid_t Spawn(const std::vector<std::string>& argv, int fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The error in the third function is reported after the listing of every function.
const char* const kErrorInThirdFunction =
    "func a()\n  return 1\nend\nfunc b()\n  return 2\nend\n"
    "func c()\n  var x = 1\n  var x = 2\n  return x\nend\nprint(a() + b() + c())\n";

std::string WithoutGlobalValues(const std::string& text) {
  static const std::regex value("(\n  [0-9]+  [^ ]+  =  )-?[0-9]+");
  return std::regex_replace(text, value, "$1X");
}

TEST(StdoutQueue, CompilerOutputOnAPipeIsWhatATerminalShows) {
  TempFolder project;
  project.write("main.zrv", kErrorInThirdFunction);
  const std::vector<std::string> argv = {CompilerPath(), "-i", project.file("main.zrv"), "-o",
                                         project.file("main.zxr")};

  // A terminal: written directly, as it comes.
  int terminal = -1;
  int side = -1;
  termios raw{};
  cfmakeraw(&raw);  // the bytes as written, without a carriage return added
  ASSERT_EQ(openpty(&terminal, &side, nullptr, &raw, nullptr), 0);
  pid_t pid = Spawn(argv, side);
  close(side);
  const std::string shown = ReadAll(terminal);
  close(terminal);
  int status = WaitFor(pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  // One pipe for both streams: the writer thread formats the listing.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid = Spawn(argv, fds[1]);
  close(fds[1]);
  const std::string piped = ReadAll(fds[0]);
  close(fds[0]);
  status = WaitFor(pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  EXPECT_EQ(WithoutGlobalValues(piped), WithoutGlobalValues(shown));
  const size_t lastListing = piped.find("Disassemble : <main>");
  const size_t report = piped.find("Total errors found : 2");
  ASSERT_NE(lastListing, std::string::npos);
  ASSERT_NE(report, std::string::npos);
  EXPECT_LT(piped.find("Disassemble : a"), piped.find("Disassemble : b"));
  EXPECT_LT(piped.find("Disassemble : b"), piped.find("Disassemble : c"));
  EXPECT_LT(piped.find("Disassemble : c"), lastListing);
  EXPECT_LT(lastListing, report);
}

TEST(StdoutQueue, WriteFailuresOnStdoutEndTheCompilerAsBefore) {
  TempFolder project;
  project.write("main.zrv", "func a()\n  return 1\nend\nprint(a())\n");
  const std::vector<std::string> argv = {CompilerPath(), "-i", project.file("main.zrv"), "-o",
                                         project.file("main.zxr")};
  // A full disk: the text is lost, the compile succeeds and writes its program.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  int status = WaitFor(Spawn(argv, full));
  close(full);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(access(project.file("main.zxr").c_str(), F_OK), 0);

  // A pipe nobody reads: SIGPIPE ends the compiler at its first write.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  status = WaitFor(Spawn(argv, fds[1]));
  close(fds[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

}  // namespace
