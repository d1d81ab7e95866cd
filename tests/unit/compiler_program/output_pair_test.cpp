// The program file and the debug file under compiles into one folder at
// once and under compiles killed while they put their files in place: every
// compile that succeeds leaves its own pair, never half of another's; a
// previous file another compile took away is nothing to keep, a put-back
// never replaces what another writer put in place, and what a killed
// compile left is removed by the next one, while a compile that still runs
// keeps its files. With hard links, with the platform's stand-in for a file
// system without them, and on a real FUSE mount without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "compiler/output_files.h"
#include "support/without_hard_links.h"
#include "folder_contents.h"
#include "no_links_mount.h"
#include "test_support.h"

// Named: in a batched build this file shares its unit with others.
namespace output_pair_test {

namespace fs = std::filesystem;

const std::set<std::string> kPair = {"main.zxd", "main.zxr"};

// Rounds of two real compiles at once. While compiles did not take turns,
// every run seen failed within its first 120 rounds, with hard links or
// without: a compile failed or the pair came out mixed.
constexpr int kRounds = 200;

// Set in the environment of the programs started while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedVariable() { ::unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// The end of a long output, enough to show why a compile failed.
std::string Tail(const ProcessResult& result) {
  const std::string both = result.out + result.err;
  return both.size() <= 800 ? both : "..." + both.substr(both.size() - 800);
}

// A project whose compiles each write a program of their own into
// Build/Flash/main.zxr: compile `who` of round r compiles "<who>-<r>.zrv",
// which prints "from <who>, round <r>." The program file holds that text as
// a constant and the debug file names that source, so both files tell which
// compile wrote them.
class Project {
 public:
  explicit Project(std::string root) : root_(std::move(root)) { fs::create_directories(flash()); }

  std::string flash() const { return root_ + "/Build/Flash"; }

  std::vector<std::string> compile(const std::string& who, int round) const {
    const std::string source = root_ + "/" + who + "-" + std::to_string(round) + ".zrv";
    std::ofstream(source, std::ios::binary) << "println(\"from " << who << ", round " << round << ".\")\n";
    return {CompilerPath(), "-i", source, "-o", flash() + "/main.zxr", "-r", root_};
  }

  // Removes the source of compile `who` of the round.
  void forget(const std::string& who, int round) const {
    fs::remove(root_ + "/" + who + "-" + std::to_string(round) + ".zrv");
  }

  // "<who> <round>" when the program file and the debug file come from one
  // compile, else what each of them comes from.
  std::string pair() const {
    static const std::regex programMark("from ([a-z]+), round ([0-9]+)\\.");
    static const std::regex debugMark("\"sources\": \\[ \"([a-z]+)-([0-9]+)\\.zrv\" \\]");
    const std::string program = ReadFile(flash() + "/main.zxr");
    const std::string debug = ReadFile(flash() + "/main.zxd");
    std::smatch found;
    const std::string programOf =
        std::regex_search(program, found, programMark) ? found[1].str() + " " + found[2].str() : "nothing known";
    const std::string debugOf =
        std::regex_search(debug, found, debugMark) ? found[1].str() + " " + found[2].str() : "nothing known";
    if (programOf == debugOf) return programOf;
    return "the program of " + programOf + ", the debug file of " + debugOf;
  }

 private:
  std::string root_;
};

// The name of a temporary or kept file of one of the pair, made by `pid`.
bool IsFileOf(const std::string& name, int pid) {
  const std::regex made("\\.main\\.zx[rd]\\.(tmp|old)-" + std::to_string(pid) + "-[0-9]+");
  return std::regex_match(name, made);
}

// Where the folder's files go: a folder with hard links, the same with the
// platform's stand-in for a file system without them, and a real FUSE mount
// without them (skipped, with the reason, where nothing can be mounted).
enum class Arrangement { WithHardLinks, WithoutHardLinks, OnAFuseMountWithoutHardLinks };

const char* NameOf(Arrangement arrangement) {
  switch (arrangement) {
    case Arrangement::WithHardLinks: return "WithHardLinks";
    case Arrangement::WithoutHardLinks: return "WithoutHardLinks";
    case Arrangement::OnAFuseMountWithoutHardLinks: return "OnAFuseMountWithoutHardLinks";
  }
  return "";
}

void PrintTo(Arrangement arrangement, std::ostream* out) { *out << NameOf(arrangement); }

class OutputPair : public ::testing::TestWithParam<Arrangement> {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    if (GetParam() == Arrangement::WithoutHardLinks) limits_.emplace();
    if (GetParam() != Arrangement::OnAFuseMountWithoutHardLinks) return;
    mount_.emplace();
    if (!mount_->skipReason().empty()) GTEST_SKIP() << "cannot mount a FUSE file system here: " << mount_->skipReason();
    ASSERT_EQ(mount_->failure(), "");
    root_ = mount_->path() + "/project";
  }

  const std::string& root() const { return root_; }

 private:
  TempFolder folder_;
  std::optional<WithoutHardLinks> limits_;
  std::optional<NoLinksMount> mount_;
  std::string root_;
};

// A compile started with the test seam that stops it before `step`.
ChildProcess StoppedBefore(int step, const std::vector<std::string>& argv) {
  const ScopedVariable stop(kStopBeforeOutputStepVariable, std::to_string(step));
  return ChildProcess(argv, "", "");
}

// What the folder holds besides the pair.
std::set<std::string> BesidesThePair(const Project& project) {
  std::set<std::string> names = EntriesOf(project.flash());
  for (const std::string& name : kPair) names.erase(name);
  return names;
}

// Two compiles of different programs into one Build/Flash at once, round
// after round: both succeed, and each round ends with the program file and
// the debug file of one of them, and nothing else in the folder.
TEST_P(OutputPair, TwoCompilesAtOnceEndWithOnePair) {
  const Project project(root());
  for (int round = 1; round <= kRounds; round++) {
    const std::string now = std::to_string(round);
    ChildProcess a(project.compile("a", round), "", "");
    ChildProcess b(project.compile("b", round), "", "");
    const ProcessResult aDone = a.wait();
    const ProcessResult bDone = b.wait();
    ASSERT_EQ(aDone.exitCode, 0) << "round " << round << ": " << Tail(aDone);
    ASSERT_EQ(bDone.exitCode, 0) << "round " << round << ": " << Tail(bDone);
    const std::string pair = project.pair();
    ASSERT_TRUE(pair == "a " + now || pair == "b " + now) << "round " << round << " ends with " << pair;
    ASSERT_EQ(EntriesOf(project.flash()), kPair) << "round " << round;
    project.forget("a", round);
    project.forget("b", round);
  }
}

// A compile killed right before each change it makes to the folder while it
// puts its files in place leaves files of its own only, the next compile
// removes them, and the next compile's pair alone is left.
TEST_P(OutputPair, WhatAKilledCompileLeftTheNextOneRemoves) {
  for (int step = 1; step <= 6; step++) {
    SCOPED_TRACE("killed before step " + std::to_string(step));
    const Project project(root() + "/killed-before-" + std::to_string(step));
    const ProcessResult previous = RunProgram(project.compile("c", 1));
    ASSERT_EQ(previous.exitCode, 0) << Tail(previous);

    ChildProcess killed(StoppedBefore(step, project.compile("a", 2)));
    ASSERT_TRUE(killed.waitUntilStopped()) << "the compile did not stop: " << Tail(killed.wait());
    const int killedPid = killed.pid();
    killed.kill();
    const std::set<std::string> left = BesidesThePair(project);
    EXPECT_FALSE(left.empty());
    for (const std::string& name : left) EXPECT_TRUE(IsFileOf(name, killedPid)) << name;

    const ProcessResult next = RunProgram(project.compile("b", 3));
    ASSERT_EQ(next.exitCode, 0) << Tail(next);
    EXPECT_EQ(EntriesOf(project.flash()), kPair);
    EXPECT_EQ(project.pair(), "b 3");
  }
}

// A compile that still runs (stopped before it puts its files in place)
// keeps its temporary files while another compile puts its pair in place,
// and then puts its own pair in place.
TEST_P(OutputPair, ACompileThatStillRunsKeepsItsFiles) {
  const Project project(root());
  ChildProcess waiting(StoppedBefore(1, project.compile("a", 1)));
  ASSERT_TRUE(waiting.waitUntilStopped()) << "the compile did not stop: " << Tail(waiting.wait());
  const std::set<std::string> itsFiles = BesidesThePair(project);
  ASSERT_EQ(itsFiles.size(), 2u);
  for (const std::string& name : itsFiles) EXPECT_TRUE(IsFileOf(name, waiting.pid())) << name;

  const ProcessResult other = RunProgram(project.compile("b", 2));
  ASSERT_EQ(other.exitCode, 0) << Tail(other);
  EXPECT_EQ(project.pair(), "b 2");
  EXPECT_EQ(BesidesThePair(project), itsFiles);

  waiting.resume();
  const ProcessResult done = waiting.wait();
  ASSERT_EQ(done.exitCode, 0) << Tail(done);
  EXPECT_EQ(project.pair(), "a 1");
  EXPECT_EQ(EntriesOf(project.flash()), kPair);
}

// A compile whose program file cannot be put in place after its debug file
// was: the debug file another writer put in place meanwhile stays; the
// previous one, which cannot come back, is named, and the next compile
// removes it.
TEST_P(OutputPair, APutBackNeverReplacesAFileAnotherWriterPutInPlace) {
  const Project project(root());
  const ProcessResult previous = RunProgram(project.compile("c", 1));
  ASSERT_EQ(previous.exitCode, 0) << Tail(previous);
  ChildProcess failing(StoppedBefore(4, project.compile("a", 2)));
  ASSERT_TRUE(failing.waitUntilStopped()) << "the compile did not stop: " << Tail(failing.wait());

  // Its debug file is in place; another writer replaces it, and the program
  // file's name becomes a folder.
  const std::string debug = project.flash() + "/main.zxd";
  std::ofstream(root() + "/another") << "another writer's debug file";
  fs::rename(root() + "/another", debug);
  fs::remove(project.flash() + "/main.zxr");
  fs::create_directory(project.flash() + "/main.zxr");
  failing.resume();
  const ProcessResult failed = failing.wait();
  EXPECT_EQ(failed.exitCode, 1) << Tail(failed);
  EXPECT_NE((failed.out + failed.err).find("Cannot put the output files in place: "), std::string::npos)
      << Tail(failed);
  EXPECT_EQ(ReadFile(debug), "another writer's debug file");

  fs::remove(project.flash() + "/main.zxr");
  const ProcessResult next = RunProgram(project.compile("b", 3));
  ASSERT_EQ(next.exitCode, 0) << Tail(next);
  EXPECT_EQ(EntriesOf(project.flash()), kPair);
  EXPECT_EQ(project.pair(), "b 3");
}

INSTANTIATE_TEST_SUITE_P(Compiles, OutputPair,
                         ::testing::Values(Arrangement::WithHardLinks, Arrangement::WithoutHardLinks,
                                           Arrangement::OnAFuseMountWithoutHardLinks),
                         [](const ::testing::TestParamInfo<Arrangement>& info) { return NameOf(info.param); });

}  // namespace output_pair_test
