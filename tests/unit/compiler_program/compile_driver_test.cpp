/*
 * Calls the compile driver's functions inside the test process: output and debug file naming, the
 * compile time text, and the parse step that merges source entries into one program. The parse
 * helper starts a local socket server and connects the IDE reporter to it. It then parses with the
 * node ranges and error list cleared, frees the merged program, and collects the frames the server
 * received along with the captured console lines. Node ranges and the node counter live in the
 * shared compile context, so each run resets them first.
 */
#include "compiler/driver/compile_driver.h"
#include "compiler/compile_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/driver/node_file_ranges.h"
#include "compiler/driver/pipe_reporter.h"
#include "compiler/front/ast.h"
#include "compiler/front/errors.h"
#include "test_support.h"

namespace {

struct FileNameCase {
  std::string input;
  std::string output;
  std::string programFile;
  std::string debugFile;
};

// Without an output, the extensions are appended to the whole input name, so main.zrv gives
// main.zrv.zxr. With an output, the program file is the output itself, and the debug file replaces
// everything from the output's last dot with .zxd, or appends .zxd when there is no dot.
TEST(CompileRun, ProgramAndDebugFileNames) {
  const FileNameCase cases[] = {
      {"C:\\p\\main.zrv", "", "C:\\p\\main.zrv.zxr", "C:\\p\\main.zrv.zxd"},
      {"/p/main.zrv", "/p/Build/main.zxr", "/p/Build/main.zxr", "/p/Build/main.zxd"},
      {"/p/main.zrv", "C:\\a.b\\out", "C:\\a.b\\out", "C:\\a.zxd"},
      {"main", "", "main.zxr", "main.zxd"},
      {"/p/main.zrv", "noext", "noext", "noext.zxd"},
  };
  for (const FileNameCase& c : cases) {
    EXPECT_EQ(programFilePath(c.input, c.output), c.programFile) << c.input << " " << c.output;
    EXPECT_EQ(debugFilePath(c.input, c.output), c.debugFile) << c.input << " " << c.output;
  }
}

TEST(CompileRun, CompilationTimeFormat) {
  EXPECT_EQ(formatCompilationTime(1005000000LL), "0m, 1.5s");
  EXPECT_EQ(formatCompilationTime(999999LL), "0m, 0.0s");
  // The input divided by 10^9 is 125.25 s, which shows as 2 minutes and 5.250 seconds.
  EXPECT_EQ(formatCompilationTime(125250000000LL), "2m, 5.250s");
}

// Runs parseSources with the reporter connected to a test server; returns
// the frames sent and the console output.
struct ParseRun {
  bool ok = false;
  std::vector<std::string> frames;
  std::vector<std::string> lines;
  uint32_t nodes = 0;
};

ParseRun parse(std::vector<SourceEntry> sources, const std::string& root) {
  TempFolder sockets;
  zorv::LocalSocketServer server;
  int error = 0;
  // The server listens before the reporter connects, and accept runs after, so the connection is
  // already waiting when it is taken.
  EXPECT_TRUE(server.listen(sockets.file("ide"), &error));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(IdeReporter::connect(sockets.file("ide")));
  zorv::LocalSocket peer = server.accept(5000, &error);
  resetNodeFileRanges();
  CompileErrorList::clear();
  ASTProgram* merged = nullptr;
  beginParse(merged);
  ParseRun run;
  run.ok = parseSources(sources, merged, root);
  // Read before freeing, since freeing the merged program restarts node ids at 0.
  run.nodes = compileContext.nextNodeId;
  freeMergedProgram(merged);
  CompileErrorList::clear();
  IdeReporter::close();
  run.lines = Lines(testing::internal::GetCapturedStdout());
  run.frames = ReadFrames(peer, 5000);
  return run;
}

TEST(CompileRun, ParseStepMergesFilesAndRecordsTheirNodeRanges) {
  TempFolder project;
  project.write("a.zrv", "var a = 1\r\nvar b = 2\n");
  project.write("main.zrv", "println(a + b)\n");
  // The 0 entries name files under the root. The 1 entries bring their text in the last field, and
  // Math brings none.
  std::vector<SourceEntry> sources = {
      {1, "Math", ""}, {1, "Draw", "use Bitmap\n"}, {0, "a.zrv", ""}, {0, "main.zrv", ""}};
  ParseRun run = parse(sources, project.path());
  EXPECT_TRUE(run.ok);
  // A progress frame goes out for every entry, text or not, at 23, 47, 71 and 95.
  const std::vector<std::string> progress = {
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":23,"statusMessage":"Processing: Math"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":47,"statusMessage":"Processing: Draw"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":71,"statusMessage":"Processing: a.zrv"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":95,"statusMessage":"Processing: main.zrv"})",
  };
  EXPECT_EQ(run.frames, progress);
  // A module without text is neither printed nor given a range.
  const std::vector<std::string> tail = {
      "[2] Lexical and Syntactic Analysis:", "    - Processing files...", "    - [Draw]", "    - [a.zrv]",
      "    - [main.zrv]", "    - Generated nodes: " + std::to_string(run.nodes),
      "    - Analysis completed successfully.", ""};
  ASSERT_GE(run.lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(run.lines.end() - tail.size(), run.lines.end()), tail);

  ASSERT_EQ(compileContext.nodeFileRanges.size(), 3u);
  EXPECT_EQ(compileContext.nodeFileRanges[0].fileName, "Draw");
  EXPECT_EQ(compileContext.nodeFileRanges[1].fileName, "a.zrv");
  EXPECT_EQ(compileContext.nodeFileRanges[2].fileName, "main.zrv");
  EXPECT_EQ(compileContext.nodeFileRanges[0].firstNodeId, 1u) << "id 0 is the merged program";
  // Ranges follow each other with no gap, and the last one ends just below the node count.
  for (size_t i = 1; i < compileContext.nodeFileRanges.size(); ++i) {
    EXPECT_EQ(compileContext.nodeFileRanges[i].firstNodeId, compileContext.nodeFileRanges[i - 1].lastNodeId + 1);
  }
  EXPECT_EQ(compileContext.nodeFileRanges[2].lastNodeId + 1, run.nodes);
  EXPECT_EQ(compileContext.nextNodeId, 0u) << "freeing the merged program restarts node ids";
  resetNodeFileRanges();
}

TEST(CompileRun, ParseStepFailures) {
  TempFolder project;
  project.write("comments.zrv", "// nothing but a comment\n");
  project.write("empty.zrv", "");
  project.write("after.zrv", "var a = 1\n");

  ParseRun noStatement = parse({{0, "comments.zrv", ""}}, project.path());
  EXPECT_FALSE(noStatement.ok) << "a program without statements fails";

  testing::internal::CaptureStderr();
  // The missing file stops the loop, so after.zrv is never read and only the first entry's
  // progress frame is sent.
  ParseRun unreadable = parse({{0, "missing.zrv", ""}, {0, "after.zrv", ""}}, project.path());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening file: " + project.file("missing.zrv") + "\n");
  EXPECT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.frames.size(), 1u) << "entries after the unreadable one are not read";

  // An empty file also stops the step, before any range is recorded.
  ParseRun empty = parse({{0, "empty.zrv", ""}, {0, "after.zrv", ""}}, project.path());
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.frames.size(), 1u);
  EXPECT_TRUE(compileContext.nodeFileRanges.empty());
}

}  // namespace
