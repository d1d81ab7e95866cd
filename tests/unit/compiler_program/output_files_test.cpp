// The program file and the debug file: replaced together or not at all, and
// never written through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/output_files.h"
#include "support/without_hard_links.h"
#include "folder_contents.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A file's content, cut after 64 bytes (with its size) to keep failures readable.
std::string ContentOf(const std::string& path) {
  const std::string content = ReadFile(path);
  if (content.size() <= 64) return content;
  return content.substr(0, 64) + "... (" + std::to_string(content.size()) + " bytes)";
}

// Every entry below folder (links not followed) with its content, "->" and
// its target for a link, "/" for a folder.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      entries[name] = "->" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "/";
    } else {
      entries[name] = ContentOf(entry.path().string());
    }
  }
  return entries;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FailedCompletion(int errorCount) {
  return R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":)" + std::to_string(errorCount) +
         R"(,"warningCount":0,"durationMs":D,"outputFile":"null","debugFile":"null"})";
}

// A full disk reproduced by a file-size limit that the program file and the
// console output fit in and the debug file does not: the run fails with the
// reason, and the previous program and debug files stay, alone.
TEST(CompilerWithIde, ADebugFileThatCannotBeWrittenFailsTheRunAndKeepsThePreviousPair) {
  TempFolder project;
  std::string source = "var total = 0\n";
  for (int i = 0; i < 300; i++) source += "total = total + " + std::to_string(i) + " * (total - 1)\n";
  project.write("main.zrv", source + "println(total)\n");
  project.write("Build/.keep", "");
  const std::string program = project.file("Build/main.zxr");
  const std::string debug = project.file("Build/main.zxd");
  const std::vector<std::string> arguments = {"-i", project.file("main.zrv"), "-o", program, "-r", project.path()};

  std::vector<std::string> argv = {CompilerPath()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProcessResult unhindered = RunProgram(argv);
  ASSERT_EQ(unhindered.exitCode, 0) << unhindered.err;
  const long long fits = std::max({(long long)fs::file_size(program), (long long)unhindered.out.size(),
                                   (long long)unhindered.err.size()});
  const long long debugSize = (long long)fs::file_size(debug);
  ASSERT_LT(fits + 16 * 1024, debugSize) << "the debug file must outgrow the rest";

  project.write("Build/main.zxr", "previous program");
  project.write("Build/main.zxd", "previous debug");
  ProcessResult result;
  const std::vector<std::string> frames = compileWithIde(arguments, &result, (fits + debugSize) / 2);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("Error: No se pudo abrir el archivo para escritura: " + debug + "\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find(">> Compilation finished"), std::string::npos);
  ASSERT_GE(frames.size(), 2u);
  for (const std::string& frame : frames) EXPECT_EQ(frame.find(R"("type":"success")"), std::string::npos) << frame;
  EXPECT_EQ(frames[frames.size() - 2],
            R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Compiler","line":0,"column":0,"message":" Cannot write the debug file )" +
                debug + R"(: File too large."})");
  EXPECT_EQ(withoutDuration(frames.back()), FailedCompletion(1));

  EXPECT_EQ(ContentOf(program), "previous program");
  EXPECT_EQ(ContentOf(debug), "previous debug");
  EXPECT_EQ(EntriesOf(project.file("Build")), (std::set<std::string>{".keep", "main.zxd", "main.zxr"}));
}

// A received project whose output paths hold links to the user's files: a
// link as either file is replaced in the project, a link as a folder below
// the root is refused by name; what the links name is never touched.
TEST(CompilerOutput, NeverWrittenThroughALink) {
  struct Case {
    const char* what;
    const char* link;   // in the project, to the outside folder or its file "target"
    bool withRoot;      // -r given
    bool refused;
  };
  const Case cases[] = {
      {"a link as the program file", "Build/Flash/main.zxr", true, false},
      {"a link as the debug file", "Build/Flash/main.zxd", true, false},
      {"a link as the program file, no root", "Build/Flash/main.zxr", false, false},
      {"a link as Build/Flash", "Build/Flash", true, true},
      {"a link as Build", "Build", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder project;
    TempFolder outside;
    project.write("main.zrv", "println(1)\n");
    for (const char* name : {"target", "main.zxr", "main.zxd", "Flash/main.zxr", "Flash/main.zxd"}) {
      outside.write(name, "the user's file");
    }
    const std::string link = project.file(c.link);
    fs::create_directories(fs::path(link).parent_path());
    const bool linksAFile = std::string(c.link).find(".zx") != std::string::npos;
    fs::create_symlink(linksAFile ? outside.file("target") : outside.path(), link);
    const auto before = Snapshot(outside.path());

    const std::string program = project.file("Build/Flash/main.zxr");
    std::vector<std::string> arguments = {"-i", project.file("main.zrv"), "-o", program};
    if (c.withRoot) arguments.insert(arguments.end(), {"-r", project.path()});
    ProcessResult result;
    const std::vector<std::string> frames = compileWithIde(arguments, &result);

    EXPECT_EQ(Snapshot(outside.path()), before) << "the link's target was written";
    if (c.refused) {
      EXPECT_EQ(result.exitCode, 1) << result.out;
      ASSERT_EQ(frames.size(), 4u);
      EXPECT_EQ(frames[2], R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Compiler","line":0,"column":0,"message":" Cannot open the output file )" +
                               program + ": " + link + R"( is a symbolic link (refused)."})");
      EXPECT_EQ(withoutDuration(frames[3]), FailedCompletion(1));
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_TRUE(IsRegularFile(program));
      EXPECT_TRUE(IsRegularFile(project.file("Build/Flash/main.zxd")));
      EXPECT_EQ(ReadFile(program).substr(0, 4), "XRZV");
      EXPECT_EQ(ReadFile(project.file("Build/Flash/main.zxd")).substr(0, 1), "{");
    }
  }
}

TEST(OutputFiles, FoldersGuardedBelowTheRoot) {
  struct Case {
    const char* root;
    const char* output;
    int guarded;
  };
  const Case cases[] = {
      {"", "/p/Build/Flash/main.zxr", 0},
      {"/p", "/p/Build/Flash/main.zxr", 2},
      {"/p/", "/p/./Build//Flash/main.zxr", 2},
      {"/p", "/p/main.zxr", 0},
      {"/p", "/q/Build/main.zxr", 0},
      {"/p", "/pp/Build/main.zxr", 0},
      {"/p/Build/Flash", "/p/Build/main.zxr", 0},
      {".", "Build/Flash/main.zxr", 2},
      {"/", "/p/main.zxr", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldersBelow(c.root, c.output), c.guarded) << c.root << " " << c.output;
  }
}

// Writes "new program" and "new debug" completely under the files'
// temporary names, ready to be committed.
void WriteNewPair(StagedFile& program, StagedFile& debug) {
  std::string reason;
  ASSERT_TRUE(OpenOutputFile(program, 0, &reason)) << reason;
  ASSERT_TRUE(OpenOutputFile(debug, 0, &reason)) << reason;
  ASSERT_TRUE(program.write("new program", 11));
  ASSERT_TRUE(debug.write("new debug", 9));
}

// Both files are complete when the debug file is renamed into place; when
// the program file's rename then fails, the previous debug file (or its
// absence) comes back. A failed first rename changes nothing. No temporary
// name is left either way, also where the previous files are renamed aside
// because the file system has no hard links.
TEST(OutputFiles, APairWhoseRenameFailsLeavesThePreviousPair) {
  struct Case {
    const char* blocked;  // becomes a folder after both files were written
    bool previousDebug;
    bool withoutHardLinks;
  };
  const Case cases[] = {{"main.zxr", true, false}, {"main.zxr", false, false}, {"main.zxd", true, false},
                        {"main.zxr", true, true},  {"main.zxr", false, true},  {"main.zxd", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.blocked) + (c.previousDebug ? "" : ", no previous debug file") +
                 (c.withoutHardLinks ? ", without hard links" : ""));
    std::optional<WithoutHardLinks> limits;
    if (c.withoutHardLinks) limits.emplace();
    TempFolder folder;
    folder.write("main.zxr", "previous program");
    if (c.previousDebug) folder.write("main.zxd", "previous debug");
    StagedFile program(folder.file("main.zxr"));
    StagedFile debug(folder.file("main.zxd"));
    ASSERT_NO_FATAL_FAILURE(WriteNewPair(program, debug));
    std::string reason;
    fs::remove(folder.file(c.blocked));
    fs::create_directory(folder.file(c.blocked));

    EXPECT_FALSE(CommitOutputPair(program, &debug, 0, &reason));
    EXPECT_NE(reason.find(folder.file(c.blocked) + " is a folder"), std::string::npos) << reason;
    program.discard();
    debug.discard();

    if (std::string(c.blocked) == "main.zxr") {
      const std::set<std::string> left =
          c.previousDebug ? std::set<std::string>{"main.zxd", "main.zxr"} : std::set<std::string>{"main.zxr"};
      EXPECT_EQ(EntriesOf(folder.path()), left);
      if (c.previousDebug) {
        EXPECT_EQ(ContentOf(folder.file("main.zxd")), "previous debug");
      }
    } else {
      EXPECT_EQ(EntriesOf(folder.path()), (std::set<std::string>{"main.zxd", "main.zxr"}));
      EXPECT_EQ(ContentOf(folder.file("main.zxr")), "previous program");
    }
  }
}

// Once its pair is in place, a commit removes what writers that no longer
// run left of the pair's two names (their temporary files and kept previous
// files, by the names they give them) and nothing else: not what a writer
// that runs left, not a folder, not what a link names, not a name made
// otherwise.
TEST(OutputFiles, LeftoversOfEndedWritersGoAndNothingElse) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string live = std::to_string(::getpid());
  enum Kind { File, Link, Folder };
  struct Planted {
    std::string name;
    Kind kind;
    bool removed;
  };
  const Planted planted[] = {
      {".main.zxr.tmp-" + dead + "-0", File, true},
      {".main.zxd.tmp-" + dead + "-17", File, true},
      {".main.zxr.old-" + dead + "-0", File, true},
      {".main.zxd.old-" + dead + "-1", Link, true},
      {".main.zxd.old-" + dead + "-2", Folder, false},
      {".main.zxr.tmp-" + live + "-0", File, false},
      {".main.zxd.old-" + live + "-0", File, false},
      {".main.zxr.tmp-" + dead + "-01", File, false},
      {".main.zxr.tmp-0" + dead + "-1", File, false},
      {".main.zxr.tmp-0-0", File, false},
      {".main.zxr.tmp--1-0", File, false},
      {".main.zxr.tmp-" + dead + "-0~", File, false},
      {".main.zxr.tmp-" + dead, File, false},
      {"main.zxr.tmp-" + dead + "-0", File, false},
      {".main.zxr.new-" + dead + "-0", File, false},
      {".other.zxr.tmp-" + dead + "-0", File, false},
      {".main.zxr.tmp-" + dead + "-0.zxd.tmp-" + dead + "-0", File, false},
  };
  TempFolder folder;
  TempFolder outside;
  outside.write("target", "the user's file");
  std::set<std::string> kept = {"main.zxd", "main.zxr"};
  for (const Planted& entry : planted) {
    const std::string path = folder.file(entry.name);
    if (entry.kind == File) folder.write(entry.name, "left");
    if (entry.kind == Link) fs::create_symlink(outside.file("target"), path);
    if (entry.kind == Folder) fs::create_directory(path);
    if (!entry.removed) kept.insert(entry.name);
  }

  StagedFile program(folder.file("main.zxr"));
  StagedFile debug(folder.file("main.zxd"));
  ASSERT_NO_FATAL_FAILURE(WriteNewPair(program, debug));
  std::string reason;
  ASSERT_TRUE(CommitOutputPair(program, &debug, 0, &reason)) << reason;

  EXPECT_EQ(EntriesOf(folder.path()), kept);
  EXPECT_EQ(ContentOf(folder.file("main.zxr")), "new program");
  EXPECT_EQ(ContentOf(outside.file("target")), "the user's file");
}

}  // namespace
