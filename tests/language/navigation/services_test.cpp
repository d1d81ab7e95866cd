// The small pieces of completion and hints, as tables.
#include <gtest/gtest.h>

#include "ide/language/core/features/call_hint.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/features/hover.h"
#include "ide/language/core/syntax/parser.h"

namespace {

// The caret is a 1-based column, so 7 in "  foo." is just after the dot. Parts are the dotted
// words ending at the caret. ReceiverPath joins every part when the text ends with a dot, and
// otherwise all but the unfinished last word. A caret past the end acts as if it sat just after
// the last character.
TEST(CompletionContextTest, TheExpressionBeforeTheCaret) {
  const struct {
    const char* line;
    int32_t caret;
    std::vector<std::string> parts;
    bool hasDot;
    bool endsWithDot;
    const char* receiver;
  } cases[] = {
      {"  foo.", 7, {"foo"}, true, true, "foo"},
      {"  foo.ba", 9, {"foo", "ba"}, true, false, "foo"},
      {"  Display.draw.", 16, {"Display", "draw"}, true, true, "Display.draw"},
      {"  x = pla", 10, {"pla"}, false, false, ""},
      {"  foo.bar", 1, {}, false, false, ""},           // caret at column 1
      {"  foo.ba", 40, {"foo", "ba"}, true, false, "foo"},  // past the end: just after the last character
      {"", 1, {}, false, false, ""},
  };
  for (const auto& c : cases) {
    TContextResolver context;
    context.Resolve(c.line, c.caret, 1, nullptr);
    EXPECT_EQ(context.Parts, c.parts) << c.line;
    EXPECT_EQ(context.HasDot, c.hasDot) << c.line;
    EXPECT_EQ(context.EndsWithDot, c.endsWithDot) << c.line;
    EXPECT_EQ(context.ReceiverPath(), c.receiver) << c.line;
  }
}

// The encoded form is name, kind, signature and description joined by " - ", and an empty
// signature is left out. Splitting rejoins any further pieces with " - " and sets the signature
// off with four spaces. A text without separators clears all three outputs.
TEST(CompletionEntryTest, EncodingDecodingAndTheChosenValue) {
  const TCompletionItem len{"len", "(value) : integer", "Returns the length", "StdFunction", 50};
  EXPECT_EQ(EncodeCompletionEntry(len), "len - StdFunction - (value) : integer - Returns the length");
  const TCompletionItem andItem{"and", "", "Logical AND", "Keyword", 20};
  EXPECT_EQ(EncodeCompletionEntry(andItem), "and - Keyword - Logical AND");
  std::string name, kind, rest;
  SplitCompletionEntry(EncodeCompletionEntry(len), name, kind, rest);
  EXPECT_EQ(name, "len");
  EXPECT_EQ(kind, "StdFunction");
  EXPECT_EQ(rest, "(value) : integer    Returns the length");
  SplitCompletionEntry(EncodeCompletionEntry(andItem), name, kind, rest);
  EXPECT_EQ(rest, "Logical AND");
  SplitCompletionEntry("f - Function - (a) - one - two", name, kind, rest);  // a description holding " - "
  EXPECT_EQ(rest, "(a)    one - two");
  SplitCompletionEntry("broken", name, kind, rest);
  EXPECT_TRUE(name.empty() && kind.empty() && rest.empty());
  // Choosing inserts the name only; "No matches" keeps what was typed.
  EXPECT_EQ(CompletionValue(EncodeCompletionEntry(len), "le", ""), "len");
  EXPECT_TRUE(IsNoMatchesEntry(NoMatchesEntry()));
  EXPECT_FALSE(IsNoMatchesEntry(""));
  EXPECT_EQ(CompletionValue(NoMatchesEntry(), "qq", "\r"), "qq");
  EXPECT_EQ(CompletionValue(NoMatchesEntry(), "qq", ""), "qq");
  EXPECT_EQ(CompletionValue(NoMatchesEntry(), "qq", "("), "qq(");
}

// ParamIndex counts the commas at the top level of the innermost open call. In the first row,
// commas inside [] and {} are skipped, giving 3. A closed inner call is skipped too, while an open
// one becomes the context. A call on a call result or a parenthesised receiver, a closed call, or
// a caret before "(" gives no context.
TEST(CallHintTest, CallContextFromTheCaretLine) {
  const struct {
    const char* line;
    int32_t caret;
    bool found;
    int kind;
    const char* name;
    int argument;
  } cases[] = {
      {"foo(a, [1, 2], {x: 1, y: 2}, ", 31, true, 1, "foo", 3},
      {"obj.m(1, g(2, 3), ", 19, true, 2, "m", 2},
      {"obj.m(1, g(2, ", 14, true, 1, "g", 1},
      {"this.go(", 9, true, 2, "go", 0},
      {"f().g(", 7, false, 0, "", 0},
      {"(a).g(", 7, false, 0, "", 0},
      {"print(1)", 9, false, 0, "", 0},
      {"print(", 6, false, 0, "", 0},  // the caret before the parenthesis
      {"x = len(", 9, true, 1, "len", 0},
  };
  for (const auto& c : cases) {
    const TCallHintContext context = FindCallContext(TokenizeForHint(c.line), c.caret);
    EXPECT_EQ(context.Found, c.found) << c.line;
    EXPECT_EQ(context.Kind, c.kind) << c.line;
    EXPECT_EQ(context.FuncName, c.name) << c.line;
    EXPECT_EQ(context.ParamIndex, c.argument) << c.line;
  }
}

// An exact parameter count wins. Otherwise the candidate with the fewest parameters above the
// count wins, otherwise the first. Example: for 2, the counts are 1, 3 and 0, so three wins; for 4
// nothing lies above, so one wins.
TEST(CallHintTest, OverloadChoice) {
  TSymbolNode one("f", ntFunction);
  one.Signature = "(a)";
  TSymbolNode three("f", ntFunction);
  three.Signature = "(a, b, c)";
  TSymbolNode none("f", ntFunction);
  none.Signature = "()";
  const TNodeList candidates{&one, &three, &none};
  EXPECT_EQ(ChooseOverload(candidates, 1), &one);
  EXPECT_EQ(ChooseOverload(candidates, 2), &three);  // the fewest above
  EXPECT_EQ(ChooseOverload(candidates, 4), &one);    // else the first
  EXPECT_EQ(ChooseOverload(candidates, 0), &none);
  EXPECT_EQ(ChooseOverload({}, 1), nullptr);
  TSymbolNode odd("g", ntFunction);
  odd.Signature = "(a, , b)";  // empty pieces count
  // Parameters are counted by splitting on commas, keeping empty pieces, so "(a, , b)" gives 3.
  EXPECT_EQ(ParamCountOf(&odd), 3);
}

// Lists and calls show their first three items and then "...". Strings are shown in double quotes,
// maps as "{map}" when empty and otherwise as a pair count, and literals as written. The
// conditional gives an empty preview, and the long string keeps 56 characters after its quote
// before "...".
TEST(HoverTextTest, ExpressionPreviews) {
  const struct {
    const char* source;
    const char* preview;
  } cases[] = {
      {"x = [1, 2, 3, 4, 5]", "[1, 2, 3, ...]"},
      {"x = [\"a\", 'b']", "[\"a\", \"b\"]"},
      {"x = []", "[]"},
      {"x = {}", "{map}"},
      {"x = {1: 2}", "{1 pairs}"},
      {"x = {1: 2, 3: 4}", "{2 pairs}"},
      {"x = f(1, a.b, -c, d + 1)", "f(1, a.b, -c, ...)"},
      {"x = g()", "g()"},
      {"x = nil", "nil"},
      {"x = TRUE", "TRUE"},
      {"x = true", "true"},
      {"x = 2.5 * y", "2.5 * y"},
      {"x = (1 < 2) ? 3 : 4", ""},
      {"x = \"0123456789012345678901234567890123456789012345678901234567890123456789\"",
       "\"01234567890123456789012345678901234567890123456789012345..."},
  };
  for (const auto& c : cases) {
    // Parsing uses no error store and file id 1. The first statement's Right child is the assigned
    // expression, so each source must parse to at least one statement.
    TParser parser(nullptr, 1, c.source, "t.zrv");
    TNodePtr root = parser.ParseProgram();
    ASSERT_FALSE(root->Children.empty()) << c.source;
    EXPECT_EQ(ExpressionPreview(root->Child(0)->Right.get()), c.preview) << c.source;
  }
}

}  // namespace
