/*
 * Tests the Preprocessor, which turns a main source file into an ordered list of sources by
 * following its imports and 'use' clauses. The helper preprocess runs one pass with stdout
 * captured. It then flattens the sources and the global CompileErrorList into strings, so a whole
 * run compares with EXPECT_EQ. It clears that list before and after each pass, so no errors leak
 * between runs. The table cases each write their files to a fresh TempFolder, and '@' in an
 * expected text stands for the root folder. Separate tests cover absolute input, deep import
 * chains, the helper functions, non-regular files and the source size limit.
 */
#include "compiler/driver/preprocessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "compiler/front/errors.h"
#include "test_support.h"

namespace {

// The outcome of one pass: whether run succeeded, its sources in order, its recorded errors, and
// its stdout split into lines.
struct PreprocessorRun {
  bool ok = false;
  std::vector<std::string> entries;  // "F:name" or "M:name:text"
  std::vector<std::string> errors;   // "kind|line|column|message"
  std::vector<std::string> lines;    // console output
};

PreprocessorRun preprocess(const std::string& input, const std::string& root) {
  // CompileErrorList is global state, so earlier tests must not leave errors in it.
  CompileErrorList::clear();
  PreprocessorRun run;
  Preprocessor preprocessor;
  testing::internal::CaptureStdout();
  run.ok = preprocessor.run(input, root);
  run.lines = Lines(testing::internal::GetCapturedStdout());
  for (const SourceEntry& entry : preprocessor.sources()) {
    // A module entry carries its generated text, so implied 'use' lines can be checked. A file
    // entry carries only its name.
    run.entries.push_back(entry.isModule ? "M:" + entry.name + ":" + entry.text : "F:" + entry.name);
  }
  for (size_t i = 0; i < CompileErrorList::count(); ++i) {
    const CompileError& error = CompileErrorList::record(i);
    run.errors.push_back(error.kind + "|" + std::to_string(error.line) + "|" + std::to_string(error.column) +
                         "|" + error.message);
  }
  CompileErrorList::clear();
  return run;
}

using Strings = std::vector<std::string>;

TEST(Preprocessor, FixtureTreeGivesDependenciesFirstAndMainLast) {
  PreprocessorRun run = preprocess("main.zrv", FixturePath("preprocessor"));
  EXPECT_TRUE(run.ok);
  // Dependencies come before the sources that need them: Bitmap, then Draw (which uses Bitmap),
  // then Display, with main.zrv last.
  EXPECT_EQ(run.entries, (Strings{"M:Bitmap:", "M:Draw:use Bitmap\n", "M:Display:use Draw\n", "M:Math:",
                                  "F:util.zrv", "F:main.zrv"}));
  EXPECT_EQ(run.lines, (Strings{"[1] Dependency Verification:", "    - [main.zrv]", "    - [util.zrv]"}));
  EXPECT_TRUE(run.errors.empty());
}

// One resolution scenario: the files to create, the input and root to pass, and the expected
// success flag, entries, errors and console lines.
struct ResolutionCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> files;
  std::string input;
  std::string root;  // relative to the test folder
  bool ok;
  Strings entries;
  Strings errors;
  Strings lines;  // the resolution lines after the first two, when given
};

TEST(Preprocessor, ResolutionCases) {
  // Some things to note in the expected values. A file imported under two spellings appears once
  // among the entries but twice in the listing. A missing import still gets an entry with its
  // resolved name. The error kind strings differ between resolution errors and file-opening
  // errors, and they must match byte for byte.
  const ResolutionCase cases[] = {
      {"same file imported under two names",
       {{"main.zrv", "import \"util\"\nimport 'util.zrv'\n"}, {"util.zrv", "var u = 1\n"}},
       "main.zrv", "", true, {"F:util.zrv", "F:main.zrv"}, {}, {"    - [util.zrv]", "    - [util.zrv]"}},
      {"import in a subfolder, root is the project",
       {{"Code/main.zrv", "import \"sub/x\"\n"}, {"Code/sub/x.zrv", "var x = 1\n"}},
       "Code/main.zrv", "", true, {"F:Code/sub/x.zrv", "F:Code/main.zrv"}, {}, {"    - [Code/sub/x.zrv]"}},
      {"import in a subfolder, root is the folder",
       {{"Code/main.zrv", "import \"sub\\\\x\"\n"}, {"Code/sub/x.zrv", "var x = 1\n"}},
       "main.zrv", "Code", true, {"F:sub/x.zrv", "F:main.zrv"}, {}, {"    - [sub/x.zrv]"}},
      {"short names always get the extension",
       {{"main.zrv", "import \"a.b\"\n"}, {"a.b.zrv", "var a = 1\n"}},
       "main.zrv", "", true, {"F:a.b.zrv", "F:main.zrv"}, {}, {}},
      {"implicit module uses enter each module once",
       {{"main.zrv", "func f()\n use Display, Draw\nend\n"}},
       "main.zrv", "", true,
       {"M:Bitmap:", "M:Draw:use Bitmap\n", "M:Display:use Draw\n", "F:main.zrv"}, {}, {}},
      {"empty imported file is left out",
       {{"main.zrv", "import \"empty\"\nvar a = 1\n"}, {"empty.zrv", ""}},
       "main.zrv", "", true, {"F:main.zrv"}, {}, {}},
      {"missing import",
       {{"main.zrv", "var a = 1\n  import \"gone\"\n"}},
       "main.zrv", "", false, {"F:@/gone.zrv", "F:main.zrv"},
       {"Preprocesor|2|10|Fatal Error: Imported file not found: @/gone.zrv"}, {}},
      {"use with a number after the comma",
       {{"main.zrv", "use Math, 5\n"}},
       "main.zrv", "", false, {"M:Math:", "F:main.zrv"},
       {"Preprocesor|0|0|In @/main.zrv an identifier was expected after the comma in the 'use' clause",
        "Preprocesor|0|0|In @/main.zrv failed to process 'use' clause"},
       {}},
      {"malformed import and use",
       {{"main.zrv", "import use Math\nuse 7\n"}},
       "main.zrv", "", false, {"M:Math:", "F:main.zrv"},
       {"Preprocesor|1|8|In @/main.zrv expected filename in import",
        "Preprocesor|2|5|In @/main.zrv expected module name in 'use' clause"},
       {}},
      {"import cycle through another file",
       {{"main.zrv", "import \"a\"\n"}, {"a.zrv", "import \"b\"\n"}, {"b.zrv", "\nimport \"a\"\n"}},
       "main.zrv", "", false, {"F:b.zrv", "F:a.zrv", "F:main.zrv"},
       {"Preprocesor|2|8|In @/b.zrv circular import: a.zrv imports itself"}, {}},
      {"main file imports itself",
       {{"main.zrv", "import \"main\"\n"}},
       "main.zrv", "", false, {"F:main.zrv"},
       {"Preprocesor|1|8|In @/main.zrv circular import: main.zrv imports itself"}, {}},
      {"scanner error in an imported file",
       {{"main.zrv", "import \"bad\"\n"}, {"bad.zrv", "var s = \"open\n"}},
       "main.zrv", "", false, {"F:bad.zrv", "F:main.zrv"},
       {"Scanner|1|9|String without terminating quotation mark"}, {}},
      {"empty main file", {{"main.zrv", ""}}, "main.zrv", "", false, {}, {}, {}},
      {"unreadable main file", {}, "main.zrv", "", false, {},
       {"Preprocessor|0|0|Error opening the file: @/main.zrv"}, {}},
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(c.title);
    TempFolder temp;
    // write creates subfolders, so names such as "Code/sub/x.zrv" work.
    for (const auto& [name, text] : c.files) temp.write(name, text);
    // An empty root means the test folder itself; otherwise the root is a folder inside it.
    std::string root = c.root.empty() ? temp.path() : temp.file(c.root);
    // Replaces each '@' in the expected texts with the absolute root, since resolved names and
    // messages contain it.
    auto placeFolder = [&](Strings texts) {
      for (std::string& text : texts) {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
          text.replace(at, 1, root);
        }
      }
      return texts;
    };
    PreprocessorRun run = preprocess(c.input, root);
    EXPECT_EQ(run.ok, c.ok);
    EXPECT_EQ(run.entries, placeFolder(c.entries));
    EXPECT_EQ(run.errors, placeFolder(c.errors));
    // Listing lines are checked only when a case gives them. The first two lines, the header and
    // the main file, are skipped.
    if (!c.lines.empty()) {
      ASSERT_GE(run.lines.size(), 2 + c.lines.size());
      EXPECT_EQ(Strings(run.lines.begin() + 2, run.lines.begin() + 2 + c.lines.size()), c.lines);
    }
  }
}

TEST(Preprocessor, AbsoluteInputIsNamedRelativeToTheRoot) {
  TempFolder temp;
  temp.write("Code/main.zrv", "import \"../lib/l\"\n");
  temp.write("lib/l.zrv", "var l = 1\n");
  // The input is absolute, but entries are named relative to the root "Code", so the sibling
  // library becomes "../lib/l.zrv". The console shows the input path as given.
  PreprocessorRun run = preprocess(temp.file("Code/main.zrv"), temp.file("Code"));
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.entries, (Strings{"F:../lib/l.zrv", "F:main.zrv"}));
  EXPECT_EQ(run.lines[1], "    - [" + temp.file("Code/main.zrv") + "]");
}

TEST(Preprocessor, DeepImportChainIsRefusedNotOverflowed) {
  TempFolder temp;
  temp.write("main.zrv", "import \"f1\"\n");
  // Builds a chain of 200 files, main → f1 → … → f201, deeper than the preprocessor accepts.
  for (int i = 1; i <= 200; ++i) {
    temp.write("f" + std::to_string(i) + ".zrv", "import \"f" + std::to_string(i + 1) + "\"\n");
  }
  temp.write("f201.zrv", "var end = 1\n");
  PreprocessorRun run = preprocess("main.zrv", temp.path());
  EXPECT_FALSE(run.ok);
  ASSERT_EQ(run.errors.size(), 1u);
  // The chain is refused with one error once f127 tries to import f128, instead of recursing
  // further.
  EXPECT_EQ(run.errors[0], "Preprocesor|1|8|In " + temp.file("f127.zrv") + " imports nested too deeply at f128.zrv");
}

TEST(Preprocessor, HelperRules) {
  // The extension is added unless the name already ends in ".zrv". The check is case-sensitive,
  // and the bare name ".zrv" gets a second extension.
  EXPECT_EQ(ensureSourceExtension("util"), "util.zrv");
  EXPECT_EQ(ensureSourceExtension(".zrv"), ".zrv.zrv");
  EXPECT_EQ(ensureSourceExtension("a.zrv"), "a.zrv");
  EXPECT_EQ(ensureSourceExtension("a.ZRV"), "a.ZRV.zrv");
  EXPECT_EQ(implicitModuleUses("Display"), "use Draw\n");
  EXPECT_EQ(implicitModuleUses("Draw"), "use Bitmap\n");
  // Module names match case-sensitively, and an unknown module implies no uses.
  EXPECT_EQ(implicitModuleUses("display"), "");
  // ".." segments are resolved, and a path outside the root climbs out with "../".
  EXPECT_EQ(relativeToRoot("/p/q/../r/x.zrv", "/p"), "r/x.zrv");
  EXPECT_EQ(relativeToRoot("/elsewhere/x.zrv", "/p"), "../elsewhere/x.zrv");
}

}  // namespace

namespace {

// Only regular files are read: a pipe would block at open and a device could
// be read without end.
TEST(Preprocessor, PipesAndDevicesAreNotRead) {
  TempFolder temp;
  temp.write("main.zrv", "import \"zero\"\n");
  // A named pipe is used as the main input, so opening it for reading would block.
  ASSERT_EQ(mkfifo(temp.file("pipe.zrv").c_str(), 0600), 0);
  // A symlink named zero.zrv points at an endless device. main.zrv reaches it through an import,
  // since "zero" gets the extension.
  ASSERT_EQ(symlink("/dev/zero", temp.file("zero.zrv").c_str()), 0);
  PreprocessorRun run = preprocess("pipe.zrv", temp.path());
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.errors, (Strings{"Preprocessor|0|0|Source file is not a regular file: " + temp.file("pipe.zrv")}));
  run = preprocess("main.zrv", temp.path());
  EXPECT_FALSE(run.ok);
  // The message names the symlink's path, so the check follows the link to its target.
  EXPECT_EQ(run.errors, (Strings{"Preprocessor|0|0|Source file is not a regular file: " + temp.file("zero.zrv")}));
  // A file that cannot be opened keeps the usual message.
  run = preprocess("missing.zrv", temp.path());
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.errors, (Strings{"Preprocessor|0|0|Error opening the file: " + temp.file("missing.zrv")}));
}

// A source file past the size limit is refused before it is read (a sparse
// file: nothing is written to the disk).
TEST(Preprocessor, ASourceFileLargerThanTheLimitIsRefused) {
  TempFolder temp;
  temp.write("main.zrv", "import \"huge\"\n");
  temp.write("huge.zrv", "");
  // truncate makes a sparse file one byte over kMaxSourceBytes without writing its content.
  ASSERT_EQ(truncate(temp.file("huge.zrv").c_str(), static_cast<off_t>(kMaxSourceBytes + 1)), 0);
  PreprocessorRun run = preprocess("main.zrv", temp.path());
  EXPECT_FALSE(run.ok);
  // The message gives the file's size and the limit.
  EXPECT_EQ(run.errors, (Strings{"Preprocessor|0|0|Source file is too large: " + temp.file("huge.zrv") + " (" +
                                 std::to_string(kMaxSourceBytes + 1) + " bytes; at most " +
                                 std::to_string(kMaxSourceBytes) + ")"}));
}

}  // namespace
