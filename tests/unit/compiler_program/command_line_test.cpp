/*
 * Runs the compiler executable as a child process and compares what it prints and its exit code. A
 * table of argument lists drives most cases: each expected output starts with the debug echo the
 * program gives for the options it reads, followed by the usage text, the version or the start of
 * a compile. The remaining tests run in a temporary working folder to check how relative inputs
 * resolve, which folder becomes the project root, and that the globals dump of a fresh compile is
 * empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Usage text, printed after a help option and after every argument error.
const std::vector<std::string> kUsage = {
    "Uso: ZorvCompiler [options]",
    "Options:",
    "  -i <file>        Specify the input file to compile.",
    "  -o <file>        Set the name of the output file.",
    "  -v, --version       Displays the compiler version.",
    "  -h, --help          Show this help message.",
};
const std::vector<std::string> kVersion = {
    "ZORV Compiler version 0.9.6.20260711",
    "Copyright (c) the ZORV project contributors",
};

// Takes the first list by value, so a brace list can be extended and returned without touching the
// caller's data.
std::vector<std::string> join(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct CommandLineCase {
  std::vector<std::string> arguments;
  std::vector<std::string> outputLines;  // the whole output, or its first lines when prefixOnly
  int exitCode;
  // Set where the run goes on to compile, whose later output is not compared.
  bool prefixOnly = false;
};

TEST(CommandLine, ArgumentsGiveTheseLinesAndExitCodes) {
  const std::string rule(60, '=');
  // Help and version stop at once whatever follows. An option whose value is missing, or written
  // in another case, is unrecognized and gives exit 1. A repeated -i keeps the last one, and the
  // root defaults to its folder, with backslashes shown as slashes.
  const CommandLineCase cases[] = {
      {{"-h"}, join({"[DEBUG Arg 1] Valor: <-h>"}, kUsage), 0},
      {{"--help", "-x"}, join({"[DEBUG Arg 1] Valor: <--help>"}, kUsage), 0},
      {{"-v", "-i", "a.zrv"}, join({"[DEBUG Arg 1] Valor: <-v>"}, kVersion), 0},
      {{"-i", "a.zrv", "--version"},
       join({"[DEBUG Arg 1] Valor: <-i>", "[DEBUG Arg 3] Valor: <--version>"}, kVersion), 0},
      {{"-i", "a.zrv", "-x"},
       join({"[DEBUG Arg 1] Valor: <-i>", "[DEBUG Arg 3] Valor: <-x>", "Unrecognized argument : -x"}, kUsage),
       1},
      {{"-i"}, join({"[DEBUG Arg 1] Valor: <-i>", "Unrecognized argument : -i"}, kUsage), 1},
      {{"-s", "n", "-o"},
       join({"[DEBUG Arg 1] Valor: <-s>", "[DEBUG Arg 3] Valor: <-o>", "Unrecognized argument : -o"}, kUsage), 1},
      {{"-H"}, join({"[DEBUG Arg 1] Valor: <-H>", "Unrecognized argument : -H"}, kUsage), 1},
      {{"-o", "out.zxr"},
       join({"[DEBUG Arg 1] Valor: <-o>", "No valid input file was specified."}, kUsage), 1},
      {{"-i", "nothere.zrv", "-r", "C:\\proj\\Code"},
       {"[DEBUG Arg 1] Valor: <-i>", "[DEBUG Arg 3] Valor: <-r>", rule, kVersion[0],
        " \xC3\x9B Source file: nothere.zrv", " \xC3\x9B Project root: C:/proj/Code",
        "[1] Dependency Verification:", "    - [nothere.zrv]"},
       1, true},
      {{"-i", "first.zrv", "-o", "x/out.zxr", "-i", "/nowhere/second.zrv"},
       {"[DEBUG Arg 1] Valor: <-i>", "[DEBUG Arg 3] Valor: <-o>", "[DEBUG Arg 5] Valor: <-i>", rule,
        kVersion[0], " \xC3\x9B Source file: /nowhere/second.zrv", " \xC3\x9B Output file: x/out.zxr",
        " \xC3\x9B Project root: /nowhere", "[1] Dependency Verification:", "    - [/nowhere/second.zrv]"},
       1, true},
  };
  for (const CommandLineCase& c : cases) {
    // The compiler path takes the place of argv[0].
    std::vector<std::string> argv = join({CompilerPath()}, c.arguments);
    ProcessResult result = RunProgram(argv);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(result.exitCode, c.exitCode);
    std::vector<std::string> lines = Lines(result.out);
    // Only longer output is trimmed; shorter output still fails the comparison.
    if (c.prefixOnly && lines.size() > c.outputLines.size()) lines.resize(c.outputLines.size());
    EXPECT_EQ(lines, c.outputLines);
  }
}

TEST(CommandLine, MissingInputFileIsAnOrdinaryFailedCompile) {
  TempFolder temp;
  // Absolute, and relative to the working folder (nothing of it exists).
  for (const std::string& input : {temp.file("absent.zrv"), std::string("absent.zrv")}) {
    SCOPED_TRACE(input);
    // Both spellings report the absolute path under the working folder, which also becomes the
    // project root.
    ProcessResult result = RunProgram({CompilerPath(), "-i", input}, "", temp.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Project root: " + temp.path() + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Error opening the file: " + temp.file("absent.zrv")), std::string::npos)
        << result.out;
  }
}

TEST(CommandLine, RelativeInputInASubfolderIsFoundWithoutRoot) {
  TempFolder temp;
  temp.write("sub/main.zrv", "println(1)\n");
  ProcessResult result = RunProgram({CompilerPath(), "-i", "sub/main.zrv"}, "", temp.path());
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(" \xC3\x9B Source file: sub/main.zrv\n"), std::string::npos);
  // The root is the input's own folder, resolved against the working folder.
  EXPECT_NE(result.out.find(" \xC3\x9B Project root: " + temp.path() + "/sub\n"), std::string::npos);
}

// The compiler's state starts empty: the globals dump of a command-line compile
// counts none and lists nothing, whatever the program declares.
TEST(CommandLine, GlobalsDumpOfACommandLineCompileIsEmpty) {
  TempFolder temp;
  temp.write("main.zrv", "var a = 1\nfunc f()\n  return a\nend\nprintln(f())\n");
  ProcessResult result = RunProgram({CompilerPath(), "-i", temp.file("main.zrv")}, "", temp.path());
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string dump = "\nGlobales\n====================================\n\n ---> Numero de globales 0\n";
  size_t at = result.out.find(dump);
  ASSERT_NE(at, std::string::npos) << result.out;
  // No entry line ("\n  0  name  =  value  ") follows.
  EXPECT_EQ(result.out.find("\n  0  ", at), std::string::npos) << result.out.substr(at);
}

}  // namespace
