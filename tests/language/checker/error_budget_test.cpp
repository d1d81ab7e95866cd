// A file of junk gets a bounded error list: the lexer and parser of a parse,
// and the checker of a check, each record at most kMaxFileErrors errors of a
// file, then one "too many errors" entry; a parse that hits the cap reads no
// further.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/core/features/dump.h"
#include "ide/language/core/syntax/parser.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string RandomBytes(size_t count) {
  std::mt19937 random(7);
  std::string text(count, '\0');
  for (char& c : text) c = static_cast<char>(random() & 0xff);
  return text;
}

size_t CountMessage(const std::vector<TErrorRecord>& records, const std::string& message) {
  size_t count = 0;
  for (const TErrorRecord& record : records) count += record.Message == message;
  return count;
}

TEST(ErrorBudgetTest, JunkStopsTheParseAfterTheCap) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"NUL bytes (lexer errors)", std::string(100000, '\0')},
      {"random bytes (lexer and parser errors)", RandomBytes(100000)},
      {"stray operators on one line (parser errors)", Repeat(") ", 50000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TErrorManager errors;
    // A declaration after the junk: past the cap the text is not read.
    TParser parser(&errors, 1, c.text + ";\nfunc late()\nend\n", "t.zrv");
    TNodePtr root = parser.ParseProgram();
    ASSERT_NE(root, nullptr);
    const std::vector<TErrorRecord>& records = errors.GetAllDiagnostics();
    ASSERT_EQ(errors.ErrorCount(), kMaxFileErrors + 1);
    EXPECT_EQ(CountMessage(records, kTooManyErrors), 1u);
    EXPECT_EQ(records[kMaxFileErrors].Message, kTooManyErrors);
    for (const TNodePtr& child : root->Children) EXPECT_NE(child->Name, "late");
  }
}

TEST(ErrorBudgetTest, ErrorsUnderTheCapLeaveTheParseWhole) {
  TErrorManager errors;
  // The parser adds two errors of its own to the lexer's.
  TParser parser(&errors, 1, std::string(kMaxFileErrors - 2, '\0') + ";\nfunc late()\nend\n", "t.zrv");
  TNodePtr root = parser.ParseProgram();
  const std::vector<TErrorRecord>& records = errors.GetAllDiagnostics();
  EXPECT_EQ(CountMessage(records, kTooManyErrors), 0u);
  EXPECT_EQ(errors.ErrorCount(), kMaxFileErrors);
  bool late = false;
  for (const TNodePtr& child : root->Children) late = late || child->Name == "late";
  EXPECT_TRUE(late);
}

TEST(ErrorBudgetTest, WarningsAreNotCounted) {
  // Each empty block is a warning; the one error at the end is still reported.
  TErrorManager errors;
  TParser parser(&errors, 1, Repeat("if (a) then\nend\n", kMaxFileErrors + 10) + "x = )\n", "t.zrv");
  parser.ParseProgram();
  const std::vector<TErrorRecord>& records = errors.GetAllDiagnostics();
  EXPECT_EQ(CountMessage(records, "Empty code block detected."), kMaxFileErrors + 10);
  EXPECT_EQ(CountMessage(records, kTooManyErrors), 0u);
  EXPECT_GE(errors.ErrorCount(), 1u);
}

TEST(ErrorBudgetTest, TheCheckerCapsEachFileApart) {
  TMemoryProject project;
  project.AddFile("Code/main.zrv", "import \"other\"\n" + Repeat("a\n", kMaxFileErrors + 500));
  project.AddFile("Code/other.zrv", Repeat("b\n", 3));
  project.AnalyzeAll();
  project.RunSemanticCheck(*project.File("Code/main.zrv"));
  const std::vector<TErrorRecord> main = project.Errors().GetFileDiagnostics(1, "");
  ASSERT_EQ(main.size(), kMaxFileErrors + 1);
  EXPECT_EQ(main.back().Message, kTooManyErrors);
  EXPECT_EQ(main.back().Stage, dsSemantic);
  const std::vector<TErrorRecord> other = project.Errors().GetFileDiagnostics(2, "");
  EXPECT_EQ(other.size(), 3u);
  EXPECT_EQ(CountMessage(other, kTooManyErrors), 0u);
  // A fresh check starts a fresh count.
  project.RunSemanticCheck(*project.File("Code/main.zrv"));
  EXPECT_EQ(project.Errors().GetFileDiagnostics(1, "").size(), kMaxFileErrors + 1);
}

}  // namespace
