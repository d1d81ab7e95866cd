// Fixture projects analysed as `zorv-lang analyze` does: the inferred types,
// member types, return types and doc comments of each, against its
// expected_analyze.txt.
#include <gtest/gtest.h>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/memory_project.h"
#include "tests/support/language/golden_file.h"

namespace {

void CheckFixture(const std::string& name) {
  const std::string folder = "tests/language/fixtures/" + name;
  TMemoryProject project(GoldenPath(folder));
  ASSERT_TRUE(project.LoadFolder());
  CheckGoldenText(folder + "/expected_analyze.txt", DumpAnalysis(project));
}

TEST(AnalysisGoldenTest, Inference) { CheckFixture("inference"); }
TEST(AnalysisGoldenTest, TwoFiles) { CheckFixture("two_files"); }
TEST(AnalysisGoldenTest, DocComments) { CheckFixture("doc_comments"); }

}  // namespace
