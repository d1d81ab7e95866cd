// The parser ends on any input and keeps its trees shallow enough for the
// recursive walks of the other language services.
#include <gtest/gtest.h>

#include <random>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/syntax/parser.h"

namespace {

// Concatenates piece `times` times; a count of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ParserRobustnessTest, DeepAndLongInputsAreCapped) {
  // Each input either nests thousands deep, is left open with no closers, or chains 20,000
  // operators, members, calls or indexes; each such input could give a tree as deep as the input
  // is long.
  const std::string inputs[] = {
      "x = " + Repeat("(", 5000) + "1" + Repeat(")", 5000),
      "x = " + Repeat("[", 5000),
      "x = " + Repeat("{", 5000),
      "x = " + Repeat("-", 5000) + "1",
      "x = a" + Repeat(" + a", 20000),
      "x = a" + Repeat(".b", 20000),
      "x = f" + Repeat("()", 20000),
      "x = a" + Repeat("[1]", 20000),
      "x = " + Repeat("a = ", 5000) + "1",
      Repeat("if (a) then ", 3000) + Repeat("end ", 3000),
      Repeat("func f() ", 3000),
      Repeat("class A def f() ", 2000),
      "x = " + Repeat("fn(): ", 3000),
      Repeat("foreach (var v in [", 2000),
  };
  for (const std::string& input : inputs) {
    TErrorManager errors;
    TParser parser(&errors, 1, input, "t.zrv");
    TNodePtr root = parser.ParseProgram();
    ASSERT_NE(root, nullptr);
    // Only the first 40 characters go into the failure message, since the inputs run to tens of
    // thousands.
    EXPECT_LE(TreeDepth(*root), 3 * TParser::kMaxNesting) << input.substr(0, 40);
  }
}

TEST(ParserRobustnessTest, TokenSoupAlwaysEnds) {
  const char* const pieces[] = {"if", "then", "else", "elsif", "end", "for", "elfor", "foreach", "while", "until",
                                "switch", "case", "default", ":", "try", "catch", "class", "def", "operator", "func",
                                "fn", "struct", "enum", "const", "var", "use", "import", "return", "super", "this",
                                ".", ",", ";", "(", ")", "[", "]", "{", "}", "=", "+=", "++", "-", "!", "?", "..",
                                "x", "1", "\"s\"", "print", "$", "\n", "private", "in", "type", "nil", "0x"};
  // A fixed seed gives the same 2,000 texts on every run, so a failure can be replayed.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Forty pieces joined by spaces; the "\n" piece puts line breaks inside the soup.
    for (int i = 0; i < 40; ++i) text += std::string(pieces[pick(random)]) + " ";
    TErrorManager errors;
    TParser parser(&errors, 1, text, "t.zrv");
    // The real check is reaching this line: a parser that loops forever hangs the test instead of
    // failing it.
    ASSERT_NE(parser.ParseProgram(), nullptr) << text;
  }
}

}  // namespace
