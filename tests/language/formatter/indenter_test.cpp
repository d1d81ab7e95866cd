// The indenter's decisions while typing, through the formatter's typing hooks
// (fold levels from the highlighter) and directly (with and without levels).
#include <gtest/gtest.h>

#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/editing/indenter.h"

namespace {

using TextLines = std::vector<std::string>;

TEST(IndenterTest, LineBreakIndentsToTheBlockDepthAbove) {
  const struct {
    TextLines lines;
    int caret;
    std::optional<TLineEdit> edit;
  } cases[] = {
      {{"if (x) then", ""}, 2, TLineEdit{2, "    ", 5}},
      {{"func f()", "  if (a) then", "return 1"}, 3, TLineEdit{3, "        return 1", 9}},
      {{"func f()", "    x = 1", "   \ty = 2"}, 3, TLineEdit{3, "    y = 2", 5}},
      {{"x = 1", ""}, 2, TLineEdit{2, "", 1}},
      {{"if (x) then", "   ", ""}, 3, std::nullopt},  // after a blank line nothing changes
      {{"if (x) then"}, 1, std::nullopt},           // the first line
      {{"x"}, 5, std::nullopt},
  };
  TZORVBeautifierAST formatter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[static_cast<size_t>(std::min<int>(c.caret, static_cast<int>(c.lines.size())) - 1)]);
    EXPECT_EQ(formatter.AfterLineBreak(c.lines, c.caret), c.edit);
  }
  // An editor without fold levels gets no indentation.
  EXPECT_EQ(TLexicalIndenter(4, true).Indent({"if (x) then", ""}, 2, TFoldLevelOf()), std::nullopt);
}

TEST(IndenterTest, ClosingKeywordMovesOneLevelOut) {
  const struct {
    TextLines lines;
    std::optional<TLineEdit> edit;
  } cases[] = {
      {{"if (x) then", "    y = 1", "        end"}, TLineEdit{3, "end", 4}},
      {{"if (x) then", "    y = 1", "    else"}, TLineEdit{3, "else", 5}},
      {{"func f()", "    if (x) then", "        y = 1", "  elsif"}, TLineEdit{4, "    elsif", 10}},
      {{"try", "    y = 1", "    catch"}, TLineEdit{3, "catch", 6}},
      {{"for (;;)", "    y = 1", "    elfor"}, TLineEdit{3, "elfor", 6}},
      {{"if (x) then", "    y = 1", "end"}, std::nullopt},        // already in place
      {{"if (x) then", "    y = 1", "    end;"}, std::nullopt},   // two tokens
      {{"if (x) then", "    y = 1", "    ending"}, std::nullopt}, // no keyword
      {{"func f()", "    x = 1", "    until"}, std::nullopt},    // until opens a loop
      {{"switch (a)", "    case 1:", "    x = 1", "    default"}, std::nullopt},  // beside its cases
      {{"x = 1", "    @"}, std::nullopt},
      {{"   "}, std::nullopt},
      {{"    end"}, TLineEdit{1, "end", 4}},
  };
  TZORVBeautifierAST formatter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    EXPECT_EQ(formatter.AfterCharTyped(c.lines, static_cast<int>(c.lines.size())), c.edit);
  }
}

TEST(IndenterTest, TabsAndWidths) {
  TLexicalIndenter tabs(4, false);
  EXPECT_EQ(tabs.MakeIndent(8), "\t\t");
  EXPECT_EQ(tabs.MakeIndent(6), "\t");
  EXPECT_EQ(tabs.MakeIndent(0), "");
  EXPECT_EQ(tabs.LeadingWidth("\t  x"), 6);
  const TextLines lines = {"class A", "def f()", "if (x) then", "y = 1", "\t\t\t\telse"};
  EXPECT_EQ(tabs.Unindent(lines, 5, HighlighterFoldLevels(lines)), (TLineEdit{5, "\t\telse", 7}));

  // Without fold levels: one width less than the line's own indentation.
  TLexicalIndenter spaces(4, true);
  EXPECT_EQ(spaces.Unindent({"x", "\t    end"}, 2, TFoldLevelOf()), (TLineEdit{2, "    end", 8}));
  EXPECT_EQ(spaces.Unindent({"x", "  end"}, 2, TFoldLevelOf()), (TLineEdit{2, "end", 4}));
  EXPECT_EQ(TLexicalIndenter(0, false).MakeIndent(8), "");

  // The formatter hands its settings to the indenter.
  TZORVBeautifierAST formatter;
  formatter.IndentSize = 2;
  formatter.UseSpaces = false;
  EXPECT_EQ(formatter.AfterLineBreak({"func f()", "if (a) then", ""}, 3), (TLineEdit{3, "\t\t", 3}));
}

}  // namespace
