/*
 * Front end of the compiler binary: with no arguments CompilerMain runs the console, where each
 * ConsoleRound reads one command and "load" compiles a named file through loadAndCompile. With
 * arguments it fills a CommandLine and runs one compile through compileFromCommandLine and
 * CompileDriver. When no root is given, both paths take the input's folder as the project root and
 * pass the input through inputPathForDerivedRoot. resetCompilerState runs between console rounds
 * and after a command-line compile, draining the output queue before FreeVM because the listing it
 * prints reads the compiled functions, then restarting the runtime state and the compile context.
 */
#include "compiler/driver/console.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "compiler/compile_context.h"
#include "compiler/driver/compile_driver.h"
#include "compiler/driver/node_file_ranges.h"
#include "compiler/driver/pipe_reporter.h"
#include "compiler/driver/preprocessor.h"
#include "compiler/driver/stdout_queue.h"
#include "compiler/exit_release.h"
#include "compiler/front/errors.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

const char* const kCreditLine = "Copyright (c) the ZORV project contributors";

struct CommandLine {
  std::string inputPath;
  std::string outputPath;
  std::string projectRoot;
  std::string pipeName;
};

std::string withForwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

void printLine(const std::string& text) { std::printf("%s\n", text.c_str()); }

// The option's slot in the command line, or null for any other argument.
std::string* optionSlot(CommandLine& line, const std::string& argument) {
  // Each of these takes the next argument as its value; -s names the pipe used for IDE reports.
  if (argument == "-o") return &line.outputPath;
  if (argument == "-i") return &line.inputPath;
  if (argument == "-r") return &line.projectRoot;
  if (argument == "-s") return &line.pipeName;
  return nullptr;
}

int compileFromCommandLine(CommandLine line) {
  std::string compileInput = line.inputPath;
  // The root is recorded as given, empty when none was passed, before being replaced below by the
  // input's folder.
  compileContext.givenProjectRoot = withForwardSlashes(line.projectRoot);
  if (line.projectRoot.empty()) {
    line.projectRoot = deriveProjectRoot(line.inputPath);
    compileInput = inputPathForDerivedRoot(line.inputPath);
  }
  line.projectRoot = withForwardSlashes(line.projectRoot);

  printLine(std::string(60, '='));
  printLine(std::string("ZORV Compiler version ") + kCompilerVersion);
  printLine(" \xC3\x9B Source file: " + line.inputPath);
  if (!line.outputPath.empty()) printLine(" \xC3\x9B Output file: " + line.outputPath);
  printLine(" \xC3\x9B Project root: " + line.projectRoot);

  // Reports go to the IDE only when a pipe name was given and connect succeeded, and only then is
  // the connection closed.
  bool connected = !line.pipeName.empty() && IdeReporter::connect(line.pipeName);
  int exitCode = CompileDriver(compileInput, line.outputPath, line.projectRoot);
  if (connected) IdeReporter::close();
  resetCompilerState();
  return exitCode;
}

// Runs the steps of CompileDriver without IDE events or timing and with no output path, so the
// program file is the input path with ".zxr" appended; ConsoleRound clears the errors afterwards.
void loadAndCompile(std::istream& input) {
  std::string name;
  if (!promptFileName(input, &name)) return;
  std::string root = deriveProjectRoot(name);
  std::string compileInput = inputPathForDerivedRoot(name);
  Preprocessor preprocessor;
  if (!preprocessor.run(compileInput, root)) {
    CompileErrorList::report();
    return;
  }
  ASTProgram* merged = nullptr;
  beginParse(merged);
  if (parseSources(preprocessor.sources(), merged, root)) {
    compileAndWrite(merged, compileInput, std::string(), root);
  }
  freeMergedProgram(merged);
}

}  // namespace

void printUsage() {
  std::printf(
      "Uso: ZorvCompiler [options]\n"
      "Options:\n"
      "  -i <file>        Specify the input file to compile.\n"
      "  -o <file>        Set the name of the output file.\n"
      "  -v, --version       Displays the compiler version.\n"
      "  -h, --help          Show this help message.\n");
}

void printVersion() {
  std::printf("ZORV Compiler version %s\n%s\n", kCompilerVersion, kCreditLine);
}

void printBanner() {
  std::string rule(69, '_');
  std::printf("%s\n\n Welcome to ZORV Compiler, Version %s\n%s\n%s\n", rule.c_str(), kCompilerVersion,
              kCreditLine, rule.c_str());
}

void printConsoleHelp() {
  std::printf("Quit or Exit\t: Exit compiler\nload\t\t: Load ZORV source code\nhelp\t\t: This help\n");
}

int CompilerMain(int argc, char** argv, std::istream& input) {
  // The compiler works on the runtime library's state from the start, with no
  // built-ins in it: a compile's globals dump reads 0.
  InitVMWithoutBuiltins();
  // With no arguments the console runs until quit, exit or end of input, resetting the compiler
  // state after each round that goes on, so each load starts fresh.
  if (argc <= 1) {
    printBanner();
    while (ConsoleRound(input)) resetCompilerState();
    stdout_queue::Drain();
    FreeVM();
    return 0;
  }
  CommandLine line;
  int exitCode = -1;
  // exitCode stays -1 while arguments remain to read; help or version stops the loop with 0 and a
  // bad argument with 1. An option that is last has no value and counts as unrecognized; an option
  // given twice keeps its last value.
  for (int i = 1; i < argc && exitCode < 0;) {
    std::string argument = argv[i];
    std::printf("[DEBUG Arg %d] Valor: <%s>\n", i, argument.c_str());
    std::string* slot = optionSlot(line, argument);
    if (argument == "--help" || argument == "-h") {
      printUsage();
      exitCode = 0;
    } else if (argument == "--version" || argument == "-v") {
      printVersion();
      exitCode = 0;
    } else if (slot != nullptr && i + 1 < argc) {
      *slot = argv[i + 1];
      i += 2;
    } else {
      std::printf("Unrecognized argument : %s\n", argument.c_str());
      printUsage();
      exitCode = 1;
    }
  }
  if (exitCode < 0 && line.inputPath.empty()) {
    std::printf("No valid input file was specified.\n");
    printUsage();
    exitCode = 1;
  }
  if (exitCode < 0) {
    leaveTreesToExit(true);  // the process ends after this one compile
    exitCode = compileFromCommandLine(line);
    leaveTreesToExit(false);
  }
  stdout_queue::Drain();  // the listing reads the compiled functions
  FreeVM();
  stdout_queue::Flush();
  return exitCode;
}

bool ConsoleRound(std::istream& input) {
  std::printf("\n>> ");
  stdout_queue::Flush();
  // The line lands in the shared source-text string and is copied to command first, since
  // promptFileName clears that string.
  if (!std::getline(input, compileContext.currentSourceText)) {
    std::printf("\n");
    return false;  // nothing more can be read: end as "exit" does
  }
  const std::string command = compileContext.currentSourceText;
  // Any command other than these four is ignored and the loop goes on.
  if (command == "quit" || command == "exit") return false;
  if (command == "help") {
    printConsoleHelp();
  } else if (command == "load") {
    loadAndCompile(input);
  }
  CompileErrorList::clear();
  return true;
}

bool promptFileName(std::istream& input, std::string* name) {
  std::printf("-> Enter the ZORV file name : ");
  stdout_queue::Flush();
  // A failed read leaves the name empty, which is handled as no name entered.
  if (!std::getline(input, *name)) name->clear();
  if (name->empty()) {
    std::printf("[Error] No file name has been entered.\n");
    return false;
  }
  compileContext.currentSourceText.clear();
  return true;
}

void resetCompilerState() {
  stdout_queue::Drain();  // the listing reads the compiled functions
  FreeVM();
  InitVMWithoutBuiltins();
  ResetCompileContext();
}

std::string deriveProjectRoot(const std::string& inputPath) {
  std::error_code error;
  // Absolute first: a relative name of which nothing exists would stay relative.
  fs::path path = fs::absolute(fs::path(withForwardSlashes(inputPath)), error);
  if (error) path = fs::path(withForwardSlashes(inputPath));
  fs::path canonical = fs::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  // For src\main.zrv read from /home/p this gives /home/p/src: slashes are turned forward, the
  // path is made absolute and canonical, and the file name is dropped.
  return withForwardSlashes(canonical.parent_path().string());
}

std::string inputPathForDerivedRoot(const std::string& inputPath) {
  fs::path path(withForwardSlashes(inputPath));
  // An absolute path or a bare file name comes back unchanged; another relative path such as
  // src/../main.zrv, read from /home/p, becomes /home/p/main.zrv, or stays as given if absolute
  // fails.
  if (path.is_absolute() || !path.has_parent_path()) return inputPath;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? inputPath : absolute.lexically_normal().string();
}
