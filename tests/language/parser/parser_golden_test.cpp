// The parser's tree shapes and diagnostics, pinned by golden dumps: each case
// is a snippet and the tree (ids counted from the root), the imports and the
// diagnostics it gives.
#include <gtest/gtest.h>

#include "ide/language/core/features/dump.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"
#include "tests/support/language/golden_file.h"

namespace {

std::string ParseAndDump(const GoldenCase& c) {
  TErrorManager errors;
  TParser parser(&errors, 1, c.input, "t.zrv");
  TNodePtr root = parser.ParseProgram();
  std::string out = DumpTree(*root);
  for (size_t i = 0; i < parser.Imports().size(); ++i)
    out += "import " + parser.Imports()[i] + " " + FormatToken(parser.ImportTokens()[i]) + "\n";
  return out + FormatDiagnostics(errors.GetAllDiagnostics());
}

TEST(ParserGoldenTest, Statements) { CheckGoldenFile("tests/language/parser/golden/statements.txt", ParseAndDump); }
TEST(ParserGoldenTest, Expressions) { CheckGoldenFile("tests/language/parser/golden/expressions.txt", ParseAndDump); }
TEST(ParserGoldenTest, Declarations) { CheckGoldenFile("tests/language/parser/golden/declarations.txt", ParseAndDump); }
TEST(ParserGoldenTest, Recovery) { CheckGoldenFile("tests/language/parser/golden/recovery.txt", ParseAndDump); }

}  // namespace
