// Fixture projects checked as `zorv-lang check` does: every diagnostic of the
// project after an analysis and a semantic check, against expected_check.txt.
#include <gtest/gtest.h>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/memory_project.h"
#include "tests/support/language/golden_file.h"

namespace {

// Loads the fixture folder through GoldenPath and compares DumpCheck's text, with active as the
// file it is given, to the folder's expected_check.txt; active defaults to Code/main.zrv and only
// the cycles fixture passes another file.
void CheckFixture(const std::string& name, const std::string& active = "Code/main.zrv") {
  const std::string folder = "tests/language/fixtures/" + name;
  TMemoryProject project(GoldenPath(folder));
  // ASSERT stops here when the folder does not load, so no golden comparison is made on an empty
  // project.
  ASSERT_TRUE(project.LoadFolder());
  CheckGoldenText(folder + "/expected_check.txt", DumpCheck(project, active));
}

TEST(CheckerGoldenTest, ImportCycles) { CheckFixture("check_cycles", "Code/a.zrv"); }
TEST(CheckerGoldenTest, ImportsAndModuleNames) { CheckFixture("check_imports"); }
TEST(CheckerGoldenTest, Identifiers) { CheckFixture("check_identifiers"); }
TEST(CheckerGoldenTest, MemberAccess) { CheckFixture("check_members"); }
TEST(CheckerGoldenTest, CallsAndArity) { CheckFixture("check_calls"); }
TEST(CheckerGoldenTest, Duplicates) { CheckFixture("check_duplicates"); }
TEST(CheckerGoldenTest, SuperCalls) { CheckFixture("check_super"); }
TEST(CheckerGoldenTest, Inheritance) { CheckFixture("check_inheritance"); }

}  // namespace
