// The code editor's formatter and its typing hooks.
//
// Formatting rewrites the whole text, or the selected lines: every line is
// re-spaced token by token (a table of spacing rules), indented from the depth
// of the syntax-tree node that starts on it, runs of blank lines are cut to one
// and declarations are set apart by blank lines. Guarantees:
//   - only spacing, indentation and blank lines change: the text lexes to the
//     same tokens afterwards (two tokens are never written so that they read as
//     another token: `- -b` keeps its blank; single-quoted strings may come
//     back double-quoted, block-comment lines re-indented);
//   - text with any lexer or parser error, or a block comment left open, is
//     refused and left unchanged;
//   - lines that begin inside a string literal are kept byte for byte;
//   - line breaks are counted as the lexer counts them (LF, CR LF, CR);
//   - formatting formatted text changes nothing.
//
// The typing hooks give the indenter's decision after a line break or a typed
// character as one edit, which the editor applies in the same undo step as the
// keystroke.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ide/language/core/editing/indenter.h"

class TSymbolNode;

// The message the editor shows when the formatter refuses a text.
extern const char* const kBeautifierErrorMessage;

// A selection of the editor, 1-based; empty when both ends are equal.
struct TEditorSelection {
  int StartLine = 1;
  int StartColumn = 1;
  int EndLine = 1;
  int EndColumn = 1;
  bool Empty() const { return StartLine == EndLine && StartColumn == EndColumn; }
};

// What formatting the editor's text came to.
struct TFormatEditorResult {
  bool Ok = false;       // false: refused (syntax errors), nothing changes
  bool Changed = false;  // the text differs; replace it in one undo step
  std::string Text;      // the new text (when Changed)
  int CaretLine = 1;     // the caret, clamped to the new text
  int CaretColumn = 1;
  int TopLine = 1;  // the first visible line, kept when the text still has it
};

class TZORVBeautifierAST {
 public:
  TZORVBeautifierAST();

  int IndentSize = 4;     // blanks per level
  bool UseSpaces = true;  // false: one tab per level
  int MaxBlankLines = 1;  // the longest run of blank lines kept

  // Formats lines FirstLine..LastLine (1-based, clamped) of `source` into
  // `dest`; the other lines are copied. False, with `dest` a copy of `source`,
  // when the text does not lex and parse cleanly.
  bool FormatText(const std::vector<std::string>& source, std::vector<std::string>& dest, int firstLine,
                  int lastLine);

  // The formatter applied to an editor's text: the selected lines (a
  // selection ending in column 1 leaves that line out) or the whole text.
  // The output keeps the text's first kind of line break.
  TFormatEditorResult FormatEditor(const std::string& text, const TEditorSelection& selection, int caretLine,
                                   int caretColumn, int topLine);

  // Typing hooks over the editor's lines. `foldLevelOf` is the highlighter's
  // level per line; without one the levels are computed from the lines.
  std::optional<TLineEdit> AfterLineBreak(const std::vector<std::string>& lines, int caretLine,
                                          const TFoldLevelOf& foldLevelOf = {});
  std::optional<TLineEdit> AfterCharTyped(const std::vector<std::string>& lines, int caretLine,
                                          const TFoldLevelOf& foldLevelOf = {});

  // The last run's data: source line -> indent depth; declaration starts and
  // ends that get a blank line.
  const std::map<int, int>& LineDepths() const { return lineDepth_; }
  const std::set<int>& DeclarationStartLines() const { return declStartLines_; }
  const std::set<int>& DeclarationEndLines() const { return declEndLines_; }

 private:
  void ComputeLineDepths(const TSymbolNode& node, int depth);
  void CollectDeclarationLines(const TSymbolNode& node);
  std::string IndentString(int depth) const;

  TLexicalIndenter indenter_;
  std::map<int, int> lineDepth_;
  std::set<int> declStartLines_;
  std::set<int> declEndLines_;
};

// The source lines as they are re-emitted token by token with the spacing
// rules; exposed for tests. Lines that begin inside a string or a block
// comment carry their text unchanged.
struct TSpacedLines {
  enum TLineStart : uint8_t { lsCode, lsInString, lsInComment };
  std::vector<std::string> Text;
  std::vector<TLineStart> Start;
  std::vector<int> CommentOpenLine;  // for lsInComment: 1-based line where the comment began
  bool UnterminatedComment = false;  // a block comment runs to the end of the text
};
TSpacedLines RebuildSpacing(const std::vector<std::string>& source);
