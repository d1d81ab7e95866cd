// The error list and its report.
#include <gtest/gtest.h>

#include "compiler/compile_context.h"
#include "compiler/front/errors.h"

namespace {

// Tests CompileErrorList, a static list of compile errors: the three ways to add a record and the
// defaults each fills in, the fixed layout of the report text, and the cap on how many records are
// kept for listing while the total keeps counting. The list is shared static state, so the fixture
// clears it before and after each test to keep records from carrying over between tests.
class ErrorListTest : public ::testing::Test {
 protected:
  void SetUp() override { CompileErrorList::clear(); }
  void TearDown() override { CompileErrorList::clear(); }
};

// Splits only on '\n'. A final newline adds no empty last entry, but blank lines inside are kept,
// so "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

TEST_F(ErrorListTest, EmptyListReportsNothing) {
  EXPECT_EQ(CompileErrorList::reportText(), "");
  testing::internal::CaptureStdout();
  CompileErrorList::report();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// add leaves line and column at 0, token kind 8 and empty token text. addAt stores the position
// and the token. addDetail joins its two text parts into one message.
TEST_F(ErrorListTest, RecordsKeepOrderAndDefaults) {
  CompileErrorList::add("Preprocesor", "first");
  CompileErrorList::addAt(3, 7, 36, ")", "Parser", "second");
  CompileErrorList::addDetail("Preprocessor", "Error opening the file: ", "C:/p/x.zrv");
  ASSERT_EQ(CompileErrorList::count(), 3u);
  const CompileError& first = CompileErrorList::record(0);
  EXPECT_EQ(first.kind, "Preprocesor");
  EXPECT_EQ(first.line, 0);
  EXPECT_EQ(first.column, 0);
  EXPECT_EQ(first.tokenKind, 8);
  EXPECT_EQ(first.tokenText, "");
  EXPECT_EQ(CompileErrorList::record(1).tokenKind, 36);
  EXPECT_EQ(CompileErrorList::record(2).message, "Error opening the file: C:/p/x.zrv");
  CompileErrorList::clear();
  EXPECT_EQ(CompileErrorList::count(), 0u);
}

// The report is an eight-line header of 50 characters each, a rule of 48 underscores, a blank
// line, the total, another rule, and then a blank line plus one line per error. An error line ends
// with two spaces and the token text, which is empty for add.
TEST_F(ErrorListTest, ReportLayout) {
  CompileErrorList::addAt(3, 7, 36, ")", "Parser", "In file a.zrv, oops");
  CompileErrorList::add("SymTab", "no token");
  const std::vector<std::string> out = lines(CompileErrorList::reportText());
  // Eight header lines, four lines for the rules, blank and total, and two per error: 8 + 4 + 2 ×
  // 2 = 16.
  ASSERT_EQ(out.size(), 8u + 1 + 1 + 1 + 1 + 2 + 2);
  for (int i = 0; i < 8; i++) EXPECT_EQ(out[i].size(), 50u) << i;
  EXPECT_EQ(out[8], std::string(48, '_'));
  EXPECT_EQ(out[9], "");
  EXPECT_EQ(out[10], "Total errors found : 2");
  EXPECT_EQ(out[11], std::string(48, '_'));
  EXPECT_EQ(out[12], "");
  EXPECT_EQ(out[13], "Parser Error   | L3 , C7 | In file a.zrv, oops  )");
  EXPECT_EQ(out[14], "");
  EXPECT_EQ(out[15], "SymTab Error   | L0 , C0 | no token  ");
}

}  // namespace

// A source that yields errors without end keeps only the first ones and says
// how many more there were.
TEST_F(ErrorListTest, ListKeepsTheFirstErrorsAndCountsTheRest) {
  // limit + 500 parser errors plus one SymTab error make a count of limit + 501, but only the
  // first limit records can be read back. The report gives the full total and ends with a line
  // counting the 501 left out.
  const std::size_t limit = CompileErrorList::kMaxListedErrors;
  for (std::size_t i = 0; i < limit + 500; i++) {
    CompileErrorList::addAt((int32_t)i + 1, 1, 36, ")", "Parser", "error " + std::to_string(i));
  }
  CompileErrorList::add("SymTab", "one more");
  EXPECT_EQ(CompileErrorList::count(), limit + 501);
  ASSERT_EQ(CompileErrorList::listedCount(), limit);
  EXPECT_EQ(CompileErrorList::record(limit - 1).message, "error " + std::to_string(limit - 1));
  const std::string text = CompileErrorList::reportText();
  EXPECT_NE(text.find("Total errors found : " + std::to_string(limit + 501) + "\n"), std::string::npos);
  EXPECT_EQ(text.find("error " + std::to_string(limit) + " "), std::string::npos);
  const std::string ending = "\n\xE2\x80\xA6 501 more errors\n";
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
  // clear resets the left-out count as well as the records, so one new error gives a report with
  // no "more errors" line.
  CompileErrorList::clear();
  CompileErrorList::add("SymTab", "after clear");
  EXPECT_EQ(CompileErrorList::count(), 1u);
  EXPECT_EQ(CompileErrorList::reportText().find("more errors"), std::string::npos);
  // The console's reset between commands forgets the omitted count too.
  for (std::size_t i = 0; i < limit + 3; i++) CompileErrorList::add("Parser", "again");
  ResetCompileContext();
  EXPECT_EQ(CompileErrorList::count(), 0u);
}
