// The syntax colouring scanner: per-line tokens and fold levels as golden
// tables, the attribute table, and the state carried between lines.
#include <gtest/gtest.h>

#include "ide/language/core/editing/highlighter.h"
#include "tests/support/language/golden_file.h"

namespace {

// The line break that closes each golden case's input is dropped before the text is described.
std::string Describe(const GoldenCase& c) {
  std::string input = c.input;
  if (!input.empty()) input.pop_back();
  return DescribeHighlight(input);
}

TEST(HighlighterTest, TokensAndFoldLevelsPerLine) {
  CheckGoldenFile("tests/language/highlighter/golden_lines.txt", Describe);
}

// The 24 attributes come in a fixed order: parenthesis, bracket and brace repeat for depths 0 to
// 4. The bracket attributes carry kNoColour as background, while the others carry kDefaultColour.
TEST(HighlighterTest, AttributesInRegistrationOrder) {
  const std::vector<THighlightAttribute>& attributes = HighlightAttributes();
  ASSERT_EQ(attributes.size(), 24u);
  std::string names;
  for (const THighlightAttribute& attribute : attributes) names += std::string(attribute.Name) + " ";
  EXPECT_EQ(names,
            "Comment Keyword Space String Number Identifier Library Parenthesis0 Bracket0 Brace0 Parenthesis1 "
            "Bracket1 Brace1 Parenthesis2 Bracket2 Brace2 Parenthesis3 Bracket3 Brace3 Parenthesis4 Bracket4 "
            "Brace4 Symbol Unknown ");
  const struct {
    const char* name;
    uint32_t foreground;
    bool bold;
    uint32_t background;
  } cases[] = {
      {"Comment", 0x00D200, false, kDefaultColour},  {"Keyword", 0xC86EC8, true, kDefaultColour},
      {"Space", kDefaultColour, false, kDefaultColour}, {"String", 0xD69D85, true, kDefaultColour},
      {"Number", 0x50C8B0, true, kDefaultColour},    {"Identifier", 0xF5DEB3, true, kDefaultColour},
      {"Library", 0x50C8B0, true, kDefaultColour},   {"Parenthesis0", 0xFFFF00, true, kNoColour},
      {"Bracket1", 0x00FFFF, true, kNoColour},       {"Brace2", 0x00FF00, true, kNoColour},
      {"Parenthesis3", 0xFF00FF, true, kNoColour},   {"Brace4", 0xC0C0C0, true, kNoColour},
      {"Symbol", 0xFFFFFF, false, kDefaultColour},   {"Unknown", 0x57C2FF, false, kDefaultColour},
  };
  for (const auto& c : cases) {
    const int index = HighlightAttributeIndex(c.name);
    ASSERT_GE(index, 0) << c.name;
    const THighlightAttribute& attribute = attributes[static_cast<size_t>(index)];
    EXPECT_EQ(attribute.Foreground, c.foreground) << c.name;
    EXPECT_EQ(attribute.Bold, c.bold) << c.name;
    EXPECT_EQ(attribute.Background, c.background) << c.name;
  }
  EXPECT_EQ(HighlightAttributeIndex("Nope"), -1);

  // Whitespace maps to the "Space" attribute, and a role without an attribute gives -1.
  const struct {
    THighlightRole role;
    const char* name;
  } roles[] = {{hrComment, "Comment"}, {hrIdentifier, "Identifier"}, {hrKeyword, "Keyword"}, {hrString, "String"},
               {hrWhitespace, "Space"}, {hrSymbol, "Symbol"},        {hrNumber, "Number"}};
  for (const auto& c : roles) EXPECT_EQ(GetDefaultAttribute(c.role), HighlightAttributeIndex(c.name)) << c.name;
  EXPECT_EQ(GetDefaultAttribute(hrOther), -1);
}

// The state between lines: range state and three depths packed in four bytes,
// each depth saturating at 255; the fold level alongside.
TEST(HighlighterTest, LineStateIsPackedAndRestored) {
  // After scanning this line, the packed state holds one value per byte: the range state in the
  // lowest byte, then the parenthesis, bracket and brace depths. Here each is 1, inside an open
  // block comment; the fold level of 1 comes from the open func.
  TSynZORVColor scanner;
  scanner.ResetRange();
  for (scanner.SetLine("func f(a, [b, {c /* open"); !scanner.GetEol(); scanner.Next()) {
  }
  const THighlightLineState state = scanner.GetRange();
  EXPECT_EQ(state.Range, 1u + 256u * 1 + 65536u * 1 + 16777216u * 1);
  EXPECT_EQ(state.FoldLevel, 1);

  // A fresh scanner given that state continues the comment on the next line and keeps the fold
  // level. Once the comment and all three kinds of bracket are closed, the packed state returns to
  // 0.
  TSynZORVColor next;
  next.SetRange(state);
  next.SetLine("*/ ) ] }");
  EXPECT_EQ(next.GetTokenKind(), tkComment);
  EXPECT_EQ(next.GetToken(), "*/");
  EXPECT_EQ(next.FoldLevel(), 1);
  while (!next.GetEol()) next.Next();
  EXPECT_EQ(next.GetRange().Range, 0u);

  // 300 parentheses saturate the parenthesis byte at 255 instead of carrying into the bracket
  // byte.
  std::string deep(300, '(');
  TSynZORVColor nested;
  nested.ResetRange();
  for (nested.SetLine(deep); !nested.GetEol(); nested.Next()) {
  }
  EXPECT_EQ(nested.GetRange().Range, 255u << 8);
}

// A Next after the end of a line keeps answering the end of the line.
TEST(HighlighterTest, EndOfLineIsStable) {
  // An empty line is at its end at once and has no attribute; calling Next there changes nothing.
  TSynZORVColor scanner;
  scanner.ResetRange();
  scanner.SetLine("");
  EXPECT_TRUE(scanner.GetEol());
  EXPECT_EQ(scanner.GetTokenAttribute(), -1);
  scanner.Next();
  EXPECT_TRUE(scanner.GetEol());
  EXPECT_EQ(scanner.GetToken(), "");
}

// Lines split as the lexer splits them; an embedded NUL is a character, not
// the end of the line.
TEST(HighlighterTest, LineBreaksAndNul) {
  // The ten bytes split at CR LF, a lone CR and LF into four lines. Token starts are zero-based
  // offsets: in "d\0e" the NUL takes one character at offset 1 and "e" follows at offset 2.
  const std::vector<THighlightLine> lines = HighlightLines(std::string_view("a\r\nb\rc\nd\0e", 10));
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_EQ(lines[3].Tokens.size(), 3u);
  EXPECT_EQ(lines[3].Tokens[1].Kind, tkIdentifier);
  EXPECT_EQ(lines[3].Tokens[1].Start, 1);
  EXPECT_EQ(lines[3].Tokens[2].Start, 2);
}

}  // namespace
