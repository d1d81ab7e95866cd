// A parser fed the tokens another scanner recorded parses exactly as one that scans the text.
#include <gtest/gtest.h>

#include "compiler/front/errors.h"
#include "compiler/front/scanner.h"
#include "parse_helpers.h"

namespace {

// Scans the whole text the way the preprocessor does, recording every token, peeks included.
TokenRecord record(const std::string& text) {
  PQScanner scanner;
  scanner.setSource(text);
  TokenRecord tokens;
  scanner.recordInto(&tokens);
  for (scanner.nextToken(); scanner.tokenKind() != tkEndOfText; scanner.nextToken()) {
    if (scanner.tokenKind() == tkUse) scanner.peekToken();
  }
  return tokens;
}

TEST(TokenReplay, ParsesAndFailsLikeTheText) {
  const char* const sources[] = {
      "var a = 1\nfunc f(x, y)\n  return x * y + a\nend\nprintln(f(2, 3))\n",
      "use Math, Draw\nclass P\n  var x = 0.5e3\n  func m() return this.x end\nend\n",
      "var s = \"tab\\t\"  // a comment at the very end",
      "/* block */ var m = {\"k\": [1, 2, 0x1F]}\nforeach (v in m) println(v) end",
      // Parse errors: mid-text, and at the end of the text (whose token keeps the last text).
      "var = 3\nprintln(1)\n",
      "func f(a, b\n",
      "if (x > 1) then\n  y = 2\n",
      "",
  };
  for (const char* source : sources) {
    CompileErrorList::clear();
    TokenRecord tokens = record(source);
    EXPECT_EQ(CompileErrorList::count(), 0u) << source;
    testing::internal::CaptureStdout();
    const Parsed scanned = parseText(source);
    const Parsed replayed = parseText(source, "t.zrv", &tokens);
    const std::string scannedSource = scanned.source();
    const std::string replayedSource = replayed.source();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(replayedSource, scannedSource) << source;
    EXPECT_EQ(replayed.errorText(), scanned.errorText()) << source;
    ASSERT_EQ(replayed.errors.size(), scanned.errors.size()) << source;
    for (size_t i = 0; i < scanned.errors.size(); i++) {
      EXPECT_EQ(replayed.errors[i].kind, scanned.errors[i].kind) << source;
      EXPECT_EQ(replayed.errors[i].tokenKind, scanned.errors[i].tokenKind) << source;
      EXPECT_EQ(replayed.errors[i].tokenText, scanned.errors[i].tokenText) << source;
    }
  }
}

// Records longer than a block: handed out whole and in order, also after being moved.
TEST(TokenReplay, RecordKeepsOrderAcrossBlocks) {
  for (uint32_t count : {1u, 16383u, 16384u, 16385u, 40000u}) {
    TokenRecord record;
    for (uint32_t i = 0; i < count; i++) record.push_back(Token{i + 1, i, tkIdentifier, TokenText()});
    const TokenRecord copy = record;
    TokenRecord moved = std::move(record);
    EXPECT_TRUE(record.empty());
    TokenRecord again = copy;
    uint32_t taken = 0;
    for (; !moved.empty() && taken <= count; taken++) {
      ASSERT_EQ(moved.front().line, taken + 1) << count;
      ASSERT_EQ(moved.front().column, taken) << count;
      moved.pop_front();
    }
    EXPECT_EQ(taken, count);
    for (taken = 0; !again.empty(); taken++) again.pop_front();
    EXPECT_EQ(taken, count);
  }
  TokenRecord partly;
  for (uint32_t i = 0; i < 20000; i++) partly.push_back(Token{i, i, tkInteger, TokenText()});
  for (int i = 0; i < 17000; i++) partly.pop_front();
  EXPECT_EQ(partly.front().line, 17000u);
  partly.clear();
  EXPECT_TRUE(partly.empty());
}

}  // namespace
