// Deep nesting is a parse error, never a stack overflow; any token soup parses to its end.
#include <gtest/gtest.h>

#include <random>

#include "parse_helpers.h"

namespace {

std::string repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += piece;
  return out;
}

const std::string kNestingMessage =
    "In file t.zrv, nesting too deep (more than " + std::to_string(kMaxParseDepth) + " levels)";

TEST(ParserRobustness, DeepNestingIsAnError) {
  const int n = 3 * kMaxParseDepth;
  const std::string sources[] = {
      repeat("(", n) + "1" + repeat(")", n),
      repeat("-", n) + "1",
      repeat("[", n) + repeat("]", n),
      repeat("{", n) + repeat("}", n),
      "x = " + repeat("{1: ", n) + "1" + repeat("}", n),
      repeat("if (a) then ", n) + repeat(" end", n),
      repeat("fn (): ", n) + repeat(" end", n),
      repeat("a = ", n) + "1",
      "1" + repeat(" + 1", n),
      "a" + repeat(".b", n),
      "f" + repeat("()", n),
      repeat("a ? ", n) + "b" + repeat(" : c", n),
      "class C def f() " + repeat("while (a) ", n) + repeat(" end", n) + " end end",
  };
  for (const std::string& source : sources) {
    testing::internal::CaptureStdout();
    const Parsed p = parseText(source);
    p.program->toSource();
    testing::internal::GetCapturedStdout();
    int nesting = 0;
    for (const CompileError& e : p.errors) nesting += e.message == kNestingMessage ? 1 : 0;
    EXPECT_EQ(nesting, 1) << source.substr(0, 40);
    EXPECT_LT(p.errors.size(), 3u * kMaxParseDepth) << source.substr(0, 40);
  }
}

TEST(ParserRobustness, NestingBelowTheLimitIsAccepted) {
  const int n = kMaxParseDepth / 2 - 2;
  const std::string sources[] = {
      repeat("(", n) + "1" + repeat(")", n),
      repeat("if (a) then ", n / 2) + repeat(" end", n / 2),
      "1" + repeat(" + 1", n),
  };
  for (const std::string& source : sources) {
    const Parsed p = parseText(source);
    EXPECT_EQ(p.errorText(), "") << source.substr(0, 40);
    EXPECT_EQ(p.program->statements.size(), 1u);
  }
}

TEST(ParserRobustness, TokenSoupAlwaysEnds) {
  const char* vocabulary[] = {
      "a", "1", "2.5", "\"s\"", "(", ")", "[", "]", "{", "}", ",", ";", ":", ".", "+", "-", "*", "=", "+=", "++",
      "?", "==", "..", "if", "then", "elsif", "else", "end", "switch", "case", "default", "for", "elfor",
      "foreach", "in", "while", "until", "try", "catch", "func", "def", "fn", "var", "const", "ref", "enum",
      "class", "struct", "private", "operator", "super", "this", "type", "return", "exit", "use", "import",
      "print", "break", "continue", "nil", "true", "not", "div", "@", "/*",
  };
  const int vocabularySize = sizeof(vocabulary) / sizeof(vocabulary[0]);
  std::mt19937 random(12345);
  for (int round = 0; round < 400; round++) {
    std::string source;
    const int length = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < length; i++) source += std::string(vocabulary[random() % vocabularySize]) + " ";
    testing::internal::CaptureStdout();
    const Parsed p = parseText(source);
    p.program->toSource();
    p.program->toGraphviz();
    testing::internal::GetCapturedStdout();
    EXPECT_LT(p.errors.size(), 20u * static_cast<std::size_t>(length) + 10) << source;
  }
}

}  // namespace
