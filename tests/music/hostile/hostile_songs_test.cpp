// Every reader of a song file handed what a hostile sender would send: JSON
// nested 200,000 deep, a root of 100,000 members, a million instruments, a
// million rows, a FIFO and a link to /dev/zero. Each answers within seconds
// with the reason (the limit it names), and its memory stays far below what
// building such a song would take.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_files.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/synth/song_def.h"
#include "support/hostile_files.h"
#include "temp_folder.h"

extern char** environ;

namespace {

enum class Hostile { DeepNesting, ManyMembers, ManyInstruments, ManyRows, Fifo, LinkToDevZero };

struct HostileCase {
  Hostile kind;
  const char* name;
  const char* problem;  // in every refusal; empty: the reader may take it
};

const HostileCase kCases[] = {
    {Hostile::DeepNesting, "deep nesting", "JSON nested deeper than 256 levels"},
    {Hostile::ManyMembers, "many members", ""},
    {Hostile::ManyInstruments, "a million instruments", "music file has more than 255 instruments"},
    {Hostile::ManyRows, "a million rows", "music file has more than 65536 rows"},
    {Hostile::Fifo, "FIFO", "is not a regular file"},
    {Hostile::LinkToDevZero, "link to /dev/zero", "is not a regular file"},
};

// A song whose one list holds a million empty elements (3 MB).
void WriteSongWithMillionElements(const std::string& path, const char* list) {
  std::string elements;
  elements.reserve(3'000'000);
  for (int i = 0; i < 1'000'000; i++) elements += i ? ",{}" : "{}";
  const bool rows = std::string(list) == "rows";
  std::ofstream(path, std::ios::binary)
      << R"({"version":1,"format":"tracker","instruments":)"
      << (rows ? R"([{"id":0,"type":"tone"}])" : "[" + elements + "]") << R"(,"rows":)"
      << (rows ? "[" + elements + "]" : "[{}]") << "}";
}

void MakeHostile(Hostile kind, const std::string& path) {
  switch (kind) {
    case Hostile::DeepNesting: WriteDeeplyNestedJson(path); break;
    case Hostile::ManyMembers: WriteManyMembersJson(path); break;
    case Hostile::ManyInstruments: WriteSongWithMillionElements(path, "instruments"); break;
    case Hostile::ManyRows: WriteSongWithMillionElements(path, "rows"); break;
    case Hostile::Fifo: MakeFifo(path); break;
    case Hostile::LinkToDevZero: MakeLinkToDevZero(path); break;
  }
}

// The case's problem is named in the text (when the case has one).
void ExpectProblemIn(const HostileCase& c, const std::string& text) {
  if (*c.problem == '\0') return;
  EXPECT_NE(text.find(c.problem), std::string::npos) << c.name << ": " << text;
}

// The highest resident memory (KiB) of a child process, from wait4.
long WaitForPeak(pid_t pid, int& status) {
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  return usage.ru_maxrss;
}

struct ToolRun {
  int exitCode = -1;
  std::string errors;
  long peakKiB = 0;
};

// zorv-music with the arguments, under a time limit; stderr and the peak memory.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& errorFile) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "60", std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
    int status = 0;
    run.peakKiB = WaitForPeak(pid, status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errorFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.errors = text.str();
  return run;
}

class HostileSongs : public ::testing::Test {
 protected:
  TestTempFolder folder_{"music-hostile-songs"};

  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::string MakeSong(const HostileCase& c) {
    const std::string path = Path("hostile.zms");
    MakeHostile(c.kind, path);
    return path;
  }
};

// What building such a song costs is hundreds of megabytes; a reader that
// refuses it early needs the text and little more.
constexpr long kMemoryBoundKiB = 96 * 1024;

TEST_F(HostileSongs, TheToolAnswersWithTheReason) {
  const long baseline = RunTool({"--help"}, Path("stderr.txt")).peakKiB;
  for (const HostileCase& c : kCases) {
    const std::string song = MakeSong(c);
    const std::vector<std::vector<std::string>> commands = {
        {"compile", song, Path("out.zmu")}, {"roundtrip", song}, {"render", song, Path("out.wav"), "--seconds", "1"}};
    for (const std::vector<std::string>& command : commands) {
      const ToolRun run = RunTool(command, Path("stderr.txt"));
      const std::string label = std::string(c.name) + ": " + command[0];
      EXPECT_NE(run.exitCode, 124) << label << " did not finish within 60 s";
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << label << ": exit " << run.exitCode << "\n" << run.errors;
      if (*c.problem != '\0') {
        EXPECT_EQ(run.exitCode, 2) << label;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << label << ": " << run.errors;
      }
      EXPECT_LT(run.peakKiB - baseline, kMemoryBoundKiB) << label;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.zmu"))) << c.name;
  }
}

TEST_F(HostileSongs, TheCompilerTheEditorAndThePlayerRefuseWithTheReason) {
  for (const HostileCase& c : kCases) {
    const std::string song = MakeSong(c);
    // The compiler from the file.
    std::string compileError;
    bool compiled = true;
    EXPECT_TRUE(FinishesWithin(kHangSeconds, [&] {
      compiled = CompileMusicSourceFile(song, Path("out.zmu"), compileError);
    })) << c.name;
    EXPECT_FALSE(compiled) << c.name;
    ExpectProblemIn(c, compileError);

    // The editor's loader: a warning with the reason, the default song kept.
    TTrackerTab tab;
    TTabLoadResult loaded;
    EXPECT_TRUE(FinishesWithin(kHangSeconds, [&] { loaded = LoadTrackerTab(tab, song); })) << c.name;
    EXPECT_TRUE(loaded.Failed) << c.name;
    ExpectProblemIn(c, loaded.Warning);
    EXPECT_EQ(tab.SongRowCount(), 4) << c.name;
    EXPECT_LT(PeakGrowthInChild([&] {
                TTrackerTab other;
                LoadTrackerTab(other, song);
              }),
              kMemoryBoundKiB)
        << c.name;

    // The player's song definition, from the text of a regular file.
    std::string text, readError;
    if (!ReadMusicFile(song, "song", text, readError)) continue;
    std::string playerError;
    EXPECT_TRUE(FinishesWithin(kHangSeconds, [&] {
      try {
        SongDefFromJson(text);
      } catch (const std::exception& failure) {
        playerError = failure.what();
      }
    })) << c.name;
    ExpectProblemIn(c, playerError);
    EXPECT_LT(PeakGrowthInChild([&] {
                try {
                  SongDefFromJson(text);
                } catch (const std::exception&) {
                }
              }),
              kMemoryBoundKiB)
        << c.name;
  }
}

// A template written over a FIFO or a folder: refused with the reason, and
// the node stays what it was.
TEST_F(HostileSongs, TemplatesReplaceOnlyRegularFiles) {
  MakeFifo(Path("fifo.zms"));
  std::filesystem::create_directories(Path("folder.zms"));
  for (const char* name : {"fifo.zms", "folder.zms"}) {
    const ToolRun run = RunTool({"template", "0", Path(name)}, Path("stderr.txt"));
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(run.errors.rfind("zorv-music: cannot write " + Path(name) + ": ", 0), 0u) << run.errors;
  }
  struct stat info {};
  ASSERT_EQ(lstat(Path("fifo.zms").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder.zms")));
}

}  // namespace
