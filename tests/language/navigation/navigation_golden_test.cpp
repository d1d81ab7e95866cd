// Go to definition, hover text, ranked completion items and call-signature
// hints, as tables of (position in the navigation fixture project) -> answer.
// Each case is a `zorv-lang query`; positions are LINE and a column given as
// a number or as /text/+N on that line.
#include <gtest/gtest.h>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/memory_project.h"
#include "tests/support/language/golden_file.h"

namespace {

TMemoryProject& Fixture() {
  static TMemoryProject* project = [] {
    auto* loaded = new TMemoryProject(GoldenPath("tests/language/fixtures/navigation"));
    loaded->LoadFolder();
    loaded->AnalyzeAll();
    return loaded;
  }();
  return *project;
}

std::string Answer(const GoldenCase& c) {
  std::string out;
  for (const std::string& query : {c.input.substr(0, c.input.size() - 1)}) out += DumpQuery(Fixture(), query);
  return out;
}

TEST(NavigationGoldenTest, Definition) { CheckGoldenFile("tests/language/navigation/golden/definition.txt", Answer); }
TEST(NavigationGoldenTest, Hover) { CheckGoldenFile("tests/language/navigation/golden/hover.txt", Answer); }
TEST(NavigationGoldenTest, Completion) { CheckGoldenFile("tests/language/navigation/golden/completion.txt", Answer); }
TEST(NavigationGoldenTest, CallHints) { CheckGoldenFile("tests/language/navigation/golden/hints.txt", Answer); }

}  // namespace
