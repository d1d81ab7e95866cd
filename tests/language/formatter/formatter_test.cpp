// The formatter: golden pairs of source and formatted text, the editor's
// selection and caret rules, line breaks of every kind, and two properties
// over every .zrv file of the repository: formatting formatted text changes
// nothing, and the formatted text lexes to the same tokens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/syntax/text_utils.h"
#include "tests/support/language/golden_file.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : SourceLines(text)) lines.emplace_back(line);
  return lines;
}

std::string FormatCase(const GoldenCase& c) {
  std::string input = c.input;
  if (!input.empty()) input.pop_back();  // the case's last line break
  TZORVBeautifierAST formatter;
  std::vector<std::string> dest;
  const std::vector<std::string> source = Lines(input);
  if (!formatter.FormatText(source, dest, 1, static_cast<int>(source.size()))) {
    EXPECT_EQ(dest, source) << "a refused text is copied unchanged";
    return "refused\n";
  }
  std::string out;
  for (const std::string& line : dest) out += line + "\n";
  return out;
}

TEST(FormatterTest, GoldenPairs) { CheckGoldenFile("tests/language/formatter/golden_pairs.txt", FormatCase); }

TEST(FormatterTest, SelectionFormatsOnlyItsLines) {
  const std::string text = "x=1\ny=2\nz=3\nw=4\nv=5\nu=6\nt=7\n";
  TZORVBeautifierAST formatter;
  const struct {
    TEditorSelection selection;
    const char* expected;
  } cases[] = {
      {{3, 1, 5, 4}, "x=1\ny=2\nz = 3\nw = 4\nv = 5\nu=6\nt=7\n"},
      {{3, 2, 6, 1}, "x=1\ny=2\nz = 3\nw = 4\nv = 5\nu=6\nt=7\n"},  // ends in column 1 of line 6
      {{6, 1, 3, 2}, "x=1\ny=2\nz = 3\nw = 4\nv = 5\nu=6\nt=7\n"},  // made from the bottom up
      {{2, 3, 2, 3}, "x = 1\ny = 2\nz = 3\nw = 4\nv = 5\nu = 6\nt = 7\n"},  // empty: the whole text
  };
  for (const auto& c : cases) {
    const TFormatEditorResult result = formatter.FormatEditor(text, c.selection, 1, 1, 1);
    ASSERT_TRUE(result.Ok);
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.Text, c.expected);
  }
  // Blank lines at the end go also when only a selection is formatted.
  const TFormatEditorResult tail = formatter.FormatEditor("a=1\nb=2\n\n\n", {1, 1, 1, 2}, 1, 1, 1);
  EXPECT_EQ(tail.Text, "a = 1\nb=2\n");
}

TEST(FormatterTest, CaretAndTopLineAreClampedToTheNewText) {
  TZORVBeautifierAST formatter;
  const std::string text = "a=1\n\n\n\n\nb=2\n";
  const TFormatEditorResult result = formatter.FormatEditor(text, {}, 6, 9, 5);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(result.Text, "a = 1\n\nb = 2\n");
  EXPECT_EQ(result.CaretLine, 3);
  EXPECT_EQ(result.CaretColumn, 6);
  EXPECT_EQ(result.TopLine, 3);

  const TFormatEditorResult same = formatter.FormatEditor(result.Text, {}, 2, 1, 1);
  EXPECT_TRUE(same.Ok);
  EXPECT_FALSE(same.Changed);
  EXPECT_EQ(same.CaretLine, 2);

  const TFormatEditorResult refused = formatter.FormatEditor("x = (", {}, 1, 1, 1);
  EXPECT_FALSE(refused.Ok);
  EXPECT_FALSE(refused.Changed);
  EXPECT_EQ(std::string(kBeautifierErrorMessage),
            "Error applying the beautifier.\r\nPosiblemente hay errores de sintaxis en el código.");
}

// CR LF and a lone CR break lines as LF does, in the code and inside strings
// and comments; the output keeps the text's kind of line break.
TEST(FormatterTest, EveryKindOfLineBreakCounts) {
  TZORVBeautifierAST formatter;
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"if(x) then\r\ny=1\r\nend\r\n", "if (x) then\r\n    y = 1\r\nend\r\n"},
      {"if(x) then\ry=1\rend", "if (x) then\r    y = 1\rend"},
      {"s = \"a\r\n  b\"\r\nif(x) then\r\ny=1\r\nend", "s = \"a\r\n  b\"\r\nif (x) then\r\n    y = 1\r\nend"},
      {"s = \"a\r  b\"\rx=1", "s = \"a\r  b\"\rx = 1"},
      {"/* a\r\n   b */\r\nx=1", "/* a\r\nb */\r\nx = 1"},
  };
  for (const auto& c : cases) {
    const TFormatEditorResult result = formatter.FormatEditor(c.in, {}, 1, 1, 1);
    ASSERT_TRUE(result.Ok) << c.in;
    EXPECT_EQ(result.Text, c.out);
  }
}

// Texts the formatter could not give back token for token are left alone: a
// NUL byte (the lexer stops there) and mixed kinds of line break (a bare CR
// inside a string of an LF file would become an LF).
TEST(FormatterTest, TextsItCannotKeepAreRefused) {
  TZORVBeautifierAST formatter;
  const std::string cases[] = {
      std::string("// a\0b\nx=1\n", 11),
      "s = \"a\rb\"\nx=1\n",
      "x=1\r\ny=2\n",
  };
  for (const std::string& text : cases) {
    const TFormatEditorResult result = formatter.FormatEditor(text, {}, 1, 1, 1);
    EXPECT_FALSE(result.Ok) << text;
    EXPECT_FALSE(result.Changed) << text;
  }
}

TEST(FormatterTest, IndentsWithTabsWhenAsked) {
  TZORVBeautifierAST formatter;
  formatter.UseSpaces = false;
  const TFormatEditorResult result = formatter.FormatEditor("func f()\nif (a) then\nb()\nend\nend\n", {}, 1, 1, 1);
  EXPECT_EQ(result.Text, "func f()\n\tif (a) then\n\t\tb()\n\tend\nend\n");
}

// Two tokens are never written so that they read as another token.
TEST(FormatterTest, TokensNeverJoin) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x = - -b", "x = - -b"},   {"x = + +b", "x = + +b"}, {"x = - --b", "x = - --b"},
      {"x = a- -b", "x = a - -b"}, {"x = -(-b)", "x = -(-b)"}, {"x = 1 .. 2", "x = 1..2"},
      {"x = ! !b", "x = !!b"}, {"y = a / //c", "y = a / // c"},
  };
  TZORVBeautifierAST formatter;
  for (const auto& c : cases) {
    const TFormatEditorResult result = formatter.FormatEditor(c.in, {}, 1, 1, 1);
    ASSERT_TRUE(result.Ok) << c.in;
    EXPECT_EQ(result.Text, c.out);
  }
}

// ---- The properties over the repository's source files.

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"tests/programs", "examples", "tests/language"}) {
    const std::filesystem::path root = GoldenPath(folder);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      if (it->is_regular_file() && it->path().extension() == ".zrv") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Kind and text of every token, comments included; the lines of a block
// comment compared without their leading blanks (the formatter indents them).
std::vector<std::string> TokenTexts(const std::string& text) {
  TLexer lexer(nullptr, 1, "t.zrv", text, true);
  lexer.KeepComments = true;
  std::vector<std::string> tokens;
  for (;;) {
    const TToken& token = lexer.NextToken();
    if (token.Kind == ttEOF) break;
    std::string written = token.Text;
    if (token.Kind == ttCommentMultiLine) {
      written.clear();
      for (std::string_view line : SourceLines(token.Text)) written += std::string(Trim(line)) + "|";
    }
    tokens.push_back(std::string(TokenTypeName(token.Kind)) + " " + written);
  }
  return tokens;
}

bool ParsesCleanly(const std::string& text) {
  TErrorManager errors;
  TParser(&errors, 1, text, "t.zrv").ParseProgram();
  return !errors.HasSyntaxErrors(1);
}

TEST(FormatterTest, FormattingIsIdempotentAndKeepsEveryTokenAcrossTheCorpus) {
  const std::vector<std::filesystem::path> files = CorpusFiles();
  ASSERT_GT(files.size(), 50u);
  TZORVBeautifierAST formatter;
  size_t formatted = 0;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string text = ReadText(path);
    const TFormatEditorResult once = formatter.FormatEditor(text, {}, 1, 1, 1);
    EXPECT_EQ(once.Ok, ParsesCleanly(text)) << "refused exactly when the text has syntax errors";
    if (!once.Ok) continue;
    ++formatted;
    const std::string& result = once.Changed ? once.Text : text;
    const TFormatEditorResult twice = formatter.FormatEditor(result, {}, 1, 1, 1);
    ASSERT_TRUE(twice.Ok);
    EXPECT_FALSE(twice.Changed) << "second run changed:\n" << twice.Text;
    EXPECT_EQ(TokenTexts(result), TokenTexts(text));
  }
  EXPECT_GT(formatted, files.size() * 9 / 10);
}

}  // namespace
