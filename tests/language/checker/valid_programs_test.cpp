// Programs the compiler accepts and the VM runs get no diagnostics: each
// program under fixtures/valid_programs is compiled and run by the real
// ZorvCompiler and ZorvVM (its expected output written inside it), then
// checked as `zorv-lang check` checks a project. And the errors next to those
// forms are still reported, with their texts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/features/dump.h"
#include "tests/support/language/golden_file.h"

// Declared for posix_spawn, which hands it to the child so the script sees this process's
// environment, including the SDL variables the test sets.
extern char** environ;

namespace {

const char* const kPrograms = "tests/language/fixtures/valid_programs";

// Binary mode reads the bytes as they are on disk, with no newline translation.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A one-file project at Code/main.zrv, which is why every expected text names that path; an empty
// result means no diagnostics.
std::string Check(const std::string& source) {
  TMemoryProject project;
  project.AddFile("Code/main.zrv", source);
  return DumpCheck(project, "Code/main.zrv");
}

// The exit status of run_program.py on the program (0: compiled, ran and
// printed what its expect lines say).
int CompileAndRun(const std::filesystem::path& program, const std::filesystem::path& work) {
  const std::string bin = ZORV_TEST_BIN_DIR;
  const std::string script = std::string(ZORV_TEST_SOURCE_DIR) + "/tests/programs/run_program.py";
  const std::string compiler = bin + "/ZorvCompiler";
  const std::string vm = bin + "/ZorvVM";
  const std::string source = program.string();
  const std::string folder = work.string();
  // posix_spawn, unlike posix_spawnp, does not search PATH, so the interpreter is named by its
  // full path; the list ends with the null pointer exec requires.
  const char* argv[] = {"/usr/bin/python3", script.c_str(), compiler.c_str(), vm.c_str(),
                        source.c_str(),     folder.c_str(), nullptr};
  pid_t child;
  // A failed spawn and an exit by signal both give -1, which fails the caller's comparison with 0
  // like any non-zero exit.
  if (posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::filesystem::path> Programs() {
  std::vector<std::filesystem::path> programs;
  for (const auto& entry : std::filesystem::directory_iterator(GoldenPath(kPrograms)))
    if (entry.path().extension() == ".zrv") programs.push_back(entry.path());
  // directory_iterator gives no set order, so sorting keeps the runs and their traces in the same
  // order every time.
  std::sort(programs.begin(), programs.end());
  return programs;
}

TEST(ValidProgramsTest, CompiledAndRunProgramsCheckClean) {
  const std::vector<std::filesystem::path> programs = Programs();
  // At least seven programs, so a wrong or empty folder cannot pass with nothing checked.
  ASSERT_GE(programs.size(), 7u);
  const bool haveTools = access(ZORV_TEST_BIN_DIR "/ZorvCompiler", X_OK) == 0 &&
                         access(ZORV_TEST_BIN_DIR "/ZorvVM", X_OK) == 0;
  // mkdtemp fills in the X's in place; each program then gets its own subfolder named after its
  // stem.
  char folder[] = "/tmp/zorv-valid-programs-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Dummy SDL drivers let the programs run without a display or audio device; overwrite is 1, so
  // values already set are replaced.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const std::filesystem::path& program : programs) {
    SCOPED_TRACE(program.filename().string());
    if (haveTools) {
      EXPECT_EQ(CompileAndRun(program, std::filesystem::path(folder) / program.stem()), 0)
          << "the compiler or the VM does not take the program as written";
    }
    EXPECT_EQ(Check(ReadText(program)), "");
  }
  std::filesystem::remove_all(folder);
  // The skip comes after the loop and the cleanup because GTEST_SKIP returns from the test; the
  // checks have still run and been reported without the tools.
  if (!haveTools) GTEST_SKIP() << "ZorvCompiler or ZorvVM is not built: the programs were only checked";
}

// Beside each of those forms, what is still wrong is still reported.
TEST(ValidProgramsTest, ErrorsBesideTheValidFormsStayReported) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // Each expected text is the whole DumpCheck output in order, one line per diagnostic with a
  // start-end range, severity, stage and message; f(1 2) also gets the arity error because the
  // parse keeps one argument, while f(1, ) gets only the parse error.
  const Case cases[] = {
      {"var s = \"open \\\"\n", "Code/main.zrv:1:9-2:0 error Lexer \"String without terminating quotation mark: \\\"\"\n"},
      {"var x = 1e309\n", "Code/main.zrv:1:13-1:14 error Lexer \"Overflow en el exponente. Valor maximo permitido: 308\"\n"},
      {"enum E\n  a = b\nend\n",
       "Code/main.zrv:2:7-2:8 error Parser \"\\\"enum\\\" member assignment: Expected integer or string\"\n"
       "Code/main.zrv:3:1-3:4 error Parser \"Invalid expression: end\"\n"},
      {"use Nothing\n", "Code/main.zrv:1:5-1:12 error Semantic \"Module name \\\"Nothing\\\" unknown\"\n"},
      {"func f()\n  use Nothing\nend\n", "Code/main.zrv:2:7-2:14 error Semantic \"Module name \\\"Nothing\\\" unknown\"\n"},
      {"inks(1)\n", "Code/main.zrv:1:1-1:7 error Semantic \"Call \\\"inks\\\" is not defined.\"\n"},
      {"var f = fn (x): return x end\nf(1)\ng(2)\n", "Code/main.zrv:3:1-3:4 error Semantic \"Call \\\"g\\\" is not defined.\"\n"},
      {"func f(a, b)\n  return a\nend\nf(1 2)\n",
       "Code/main.zrv:4:1-4:4 error Semantic \"Function \\\"f\\\" expects 2 parameters but got 1.\"\n"
       "Code/main.zrv:4:5-4:6 error Parser \"Invalid function parameters, expected \\\")\\\" not \\\"2\\\"\"\n"
       "Code/main.zrv:4:6-4:7 error Parser \"Invalid expression: )\"\n"},
      {"func f(a, b)\n  return a\nend\nf(1, )\n", "Code/main.zrv:4:6-4:7 error Parser \"Invalid expression: )\"\n"},
      {"class Enemy\n  def init()\n    this.hp = 3\n  end\nend\nvar e = Enemy()\ne.tag = 1\nprintln(e.hp, e.tag, e.speed)\n",
       "Code/main.zrv:8:24-8:29 error Semantic \"Class \\\"Enemy\\\" does not have member \\\"speed\\\".\"\n"},
      {"class Enemy\nend\nvar e = Enemy()\nvar other = Enemy()\ne.tag = 1\nprintln(other.tag)\n",
       "Code/main.zrv:6:15-6:18 error Semantic \"Class \\\"Enemy\\\" does not have member \\\"tag\\\".\"\n"},
      {"func f()\n  return 1\nend\nfunc f()\n  return 2\nend\n", "Code/main.zrv:4:1-4:7 error Semantic \"Duplicate identifier \\\"f\\\" in the same scope.\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Check(c.source), c.expected);
  }
}

}  // namespace
