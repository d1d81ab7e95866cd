/*
 * Starts the compiler as a child process and checks what it tells an IDE: the JSON frames received
 * over the IDE connection, the exit code and the console text. Successful, failing and empty
 * compiles are compared frame by frame, with the varying duration masked by withoutDuration. The
 * console is driven through standard input with a scripted sequence of commands. Two further runs
 * check that an output path naming a folder, and an import naming a FIFO, each fail with an error
 * frame and a failed completion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ide/support/fifo_watchdog.h"
#include "support/hostile_files.h"
#include "test_support.h"

namespace {

TEST(CompilerWithIde, SuccessfulRunSendsProgressSuccessAndCompletion) {
  TempFolder project;
  // Imports are processed before the main file, in the order written, so the progress frames name
  // a, b and c and then main.
  project.write("main.zrv", "import \"a\"\nimport \"b\"\nimport \"c\"\nprintln(a + b + c)\n");
  project.write("a.zrv", "var a = 1\n");
  project.write("b.zrv", "var b = 2\n");
  project.write("c.zrv", "var c = 3\n");
  // Writing a file into Build creates the folder the output goes to.
  project.write("Build/.keep", "");
  std::string input = project.file("main.zrv");
  std::string output = project.file("Build/main.zxr");
  ProcessResult result;
  std::vector<std::string> frames =
      compileWithIde({"-i", input, "-o", output, "-r", project.path()}, &result);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // Four file progress frames, bytecode generation at 100, the success message and the completion.
  ASSERT_EQ(frames.size(), 7u);
  const std::vector<std::string> expected = {
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":23,"statusMessage":"Processing: a.zrv"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":47,"statusMessage":"Processing: b.zrv"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":71,"statusMessage":"Processing: c.zrv"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":95,"statusMessage":"Processing: main.zrv"})",
      R"({"event":"EVENT_COMPILE_PROGRESS","progress":100,"statusMessage":"Generating bytecode..."})",
      R"({"event":"EVENT_COMPILE_MESSAGE","type":"success","file":")" + input +
          R"(","line":0,"column":0,"message":"Successful compilation"})",
      R"({"event":"EVENT_COMPILE_COMPLETE","status":"success","errorCount":0,"warningCount":0,"durationMs":D,"outputFile":")" +
          output + R"(","debugFile":")" + project.file("Build/main.zxd") + R"("})",
  };
  // The last frame is compared separately, since its durationMs differs on each run.
  for (size_t i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(frames[i], expected[i]);
  EXPECT_EQ(withoutDuration(frames[6]), expected[6]);
  EXPECT_NE(result.out.find(" \xC3\x9B Conexion con el IDE establecida.\n"), std::string::npos);
}

TEST(CompilerWithIde, FailedRunSendsEachErrorAndAFailedCompletion) {
  TempFolder project;
  // Both quote styles name an import, and the .zrv extension is added. Column 8 is where the
  // name's opening quote sits after import and a space.
  project.write("main.zrv", "import \"missing\"\nimport 'gone'\n");
  std::string input = project.file("main.zrv");
  ProcessResult result;
  std::vector<std::string> frames = compileWithIde({"-i", input}, &result);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Preprocesor","line":1,"column":8,"message":"Fatal Error: Imported file not found: )" +
                           project.file("missing.zrv") + R"("})");
  EXPECT_EQ(frames[1], R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Preprocesor","line":2,"column":8,"message":"Fatal Error: Imported file not found: )" +
                           project.file("gone.zrv") + R"("})");
  // errorCount counts both reports, and no files are named on failure.
  EXPECT_EQ(withoutDuration(frames[2]),
            R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":2,"warningCount":0,"durationMs":D,"outputFile":"null","debugFile":"null"})");
}

TEST(CompilerWithIde, EmptyMainFileFailsWithoutMessages) {
  TempFolder project;
  project.write("main.zrv", "");
  ProcessResult result;
  std::vector<std::string> frames = compileWithIde({"-i", project.file("main.zrv")}, &result);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(frames.size(), 1u);
  // An empty main file yields no error message, only a failed completion with zero errors.
  EXPECT_EQ(withoutDuration(frames[0]),
            R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":0,"warningCount":0,"durationMs":D,"outputFile":"null","debugFile":"null"})");
}

TEST(Console, DrivenThroughAPipe) {
  TempFolder project;
  project.write("good.zrv", "println(\"hi\")\n");
  project.write("bad.zrv", "import \"nothing\"\n");
  // Quit with a capital, quit with a trailing space and an empty line are not commands; each just
  // shows the prompt again.
  std::string script = "help\nQuit\nquit \n\nload\n\nload\n" + project.file("bad.zrv") + "\nload\n" +
                       project.file("good.zrv") + "\nquit\nhelp\n";
  ProcessResult result = RunProgram({CompilerPath()}, script, project.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string& out = result.out;
  const std::string rule(69, '_');
  const std::string banner = rule + "\n\n Welcome to ZORV Compiler, Version 0.9.6.20260711\n";
  EXPECT_EQ(out.substr(0, banner.size()), banner);
  // In order: help, three lines that are no command, an empty name, the
  // failed file, then a good file that compiles in spite of the failure.
  std::vector<std::string> steps = {
      "\n>> Quit or Exit\t: Exit compiler\nload\t\t: Load ZORV source code\nhelp\t\t: This help\n",
      "\n>> \n>> \n>> \n>> -> Enter the ZORV file name : [Error] No file name has been entered.\n",
      "\n>> -> Enter the ZORV file name : [1] Dependency Verification:\n    - [" + project.file("bad.zrv") + "]\n",
      "Fatal Error: Imported file not found: " + project.file("nothing.zrv"),
      "\n>> -> Enter the ZORV file name : [1] Dependency Verification:\n    - [" + project.file("good.zrv") + "]\n",
      "\n[2] Lexical and Syntactic Analysis:\n    - Processing files...\n    - [good.zrv]\n",
      "    - Analysis completed successfully.\n\n",
      "    - Compilation time : ",
      "\n>> ",
  };
  // Each step is searched from where the previous one ended, so the steps must appear in this
  // order.
  size_t at = 0;
  for (const std::string& step : steps) {
    size_t found = out.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << step << "\n--- output:\n" << out;
    at = found + step.size();
  }
  // The help after quit is never read, so its text appears only once.
  EXPECT_EQ(out.find("Quit or Exit", at), std::string::npos) << "nothing runs after quit";
}

TEST(Console, EndOfInputEndsTheConsole) {
  ProcessResult result = RunProgram({CompilerPath()}, "help\n");
  EXPECT_EQ(result.exitCode, 0);
  // With input exhausted after help, the console exits with 0 and the last line printed is a bare
  // prompt.
  EXPECT_EQ(Lines(result.out).back(), ">> ");
}

}  // namespace

namespace {

// An output path that names a folder is refused before anything is written
// (a staged write never replaces a folder), and the run fails instead of
// being reported as a success.
TEST(CompilerWithIde, AnOutputThatCannotBeWrittenFailsTheRun) {
  TempFolder project;
  project.write("main.zrv", "println(1)\n");
  // The output path is made a folder by writing a file inside it.
  project.write("main.zxr/.keep", "");  // the output path is a folder
  std::string input = project.file("main.zrv");
  ProcessResult result;
  std::vector<std::string> frames = compileWithIde({"-i", input, "-o", project.file("main.zxr")}, &result);
  EXPECT_EQ(result.exitCode, 1) << result.out;
  ASSERT_EQ(frames.size(), 4u);
  // Frame 2 is the error, reported under the file name Compiler; its message names the path and
  // then the reason.
  EXPECT_EQ(frames[2].rfind(R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Compiler",)", 0), 0u)
      << frames[2];
  EXPECT_NE(frames[2].find("Cannot open the output file " + project.file("main.zxr") + ": " + project.file("main.zxr") +
                           " is a folder."),
            std::string::npos)
      << frames[2];
  EXPECT_EQ(withoutDuration(frames[3]),
            R"({"event":"EVENT_COMPILE_COMPLETE","status":"failure","errorCount":1,"warningCount":0,"durationMs":D,"outputFile":"null","debugFile":"null"})");
}

}  // namespace

namespace {

// An import that names a FIFO fails the run at once with the reason: the
// compiler never waits for a writer.
TEST(CompilerWithIde, AFifoImportFailsTheRunWithoutWaiting) {
  TempFolder project;
  project.write("main.zrv", "import \"pipe\"\nprintln(1)\n");
  const std::string pipe = project.file("pipe.zrv");
  MakeFifo(pipe);
  ProcessResult result;
  std::vector<std::string> frames;
  {
    // The watchdog is armed for 30 seconds around the compile; fired() being true means the
    // compiler blocked on the FIFO.
    FifoWatchdog watchdog(pipe, std::chrono::seconds(30));
    frames = compileWithIde({"-i", project.file("main.zrv")}, &result);
    EXPECT_FALSE(watchdog.fired()) << "the compiler waited on the FIFO";
  }
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  ASSERT_EQ(frames.size(), 2u);
  // The refusal carries line and column 0 and the FIFO's full path.
  EXPECT_EQ(frames[0], R"({"event":"EVENT_COMPILE_MESSAGE","type":"error","file":"Preprocessor","line":0,"column":0,"message":"Source file is not a regular file: )" +
                           pipe + R"("})");
}

}  // namespace
