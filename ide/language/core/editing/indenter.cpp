/*
 * Produces single-line re-indent edits for the editor. Indent gives a new line the indent of the
 * fold level at the end of the line above. Unindent moves a line holding only a closing keyword
 * one level out, using fold levels when they are given and otherwise the line's own indent.
 * HighlighterFoldLevels builds the fold-level function by highlighting the lines once.
 */
#include "ide/language/core/editing/indenter.h"

#include <algorithm>
#include <memory>

#include "ide/language/core/editing/highlighter.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Keywords that close the block of the lines above. `until` opens a loop and
// `default` sits beside the `case` lines of its switch, so neither moves out.
bool IsClosingKeyword(TTokenType kind) {
  // Uses the lexer's token types, so a word only counts if the lexer reads the whole trimmed line
  // as that single keyword.
  return kind == ttEnd || kind == ttElfor || kind == ttElse || kind == ttElsif || kind == ttCatch;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) < 33) ++start;
  return text.substr(start);
}

}  // namespace

std::string TLexicalIndenter::MakeIndent(int width) const {
  if (width <= 0) return std::string();
  if (UseSpaces) return std::string(static_cast<size_t>(width), ' ');
  // Tabs truncate. A width of 6 with IndentWidth 4 gives one tab, and IndentWidth 0 gives no
  // indent.
  return IndentWidth > 0 ? std::string(static_cast<size_t>(width / IndentWidth), '\t') : std::string();
}

int TLexicalIndenter::LeadingWidth(const std::string& line) const {
  int width = 0;
  for (char c : line) {
    if (c == ' ') {
      ++width;
    } else if (c == '\t') {
      width += IndentWidth;
    } else {
      break;
    }
  }
  return width;
}

std::optional<TLineEdit> TLexicalIndenter::Indent(const std::vector<std::string>& lines, int caretLine,
                                                  const TFoldLevelOf& foldLevelOf) const {
  if (caretLine <= 1 || caretLine > static_cast<int>(lines.size()) || !foldLevelOf) return std::nullopt;
  if (Trim(lines[static_cast<size_t>(caretLine - 2)]).empty()) return std::nullopt;
  // Index caretLine-2 is the line above, 0-based. Example: level 3 with IndentWidth 2 in spaces
  // gives 6 spaces and caret column 7.
  const int level = std::max(foldLevelOf(caretLine - 2), 0);
  TLineEdit edit;
  edit.Line = caretLine;
  const std::string indent = MakeIndent(IndentWidth * level);
  edit.NewText = indent + std::string(WithoutLeadingBlanks(lines[static_cast<size_t>(caretLine - 1)]));
  edit.CaretColumn = static_cast<int>(indent.size()) + 1;
  return edit;
}

std::optional<TLineEdit> TLexicalIndenter::Unindent(const std::vector<std::string>& lines, int caretLine,
                                                    const TFoldLevelOf& foldLevelOf) const {
  if (caretLine < 1 || caretLine > static_cast<int>(lines.size())) return std::nullopt;
  const std::string& text = lines[static_cast<size_t>(caretLine - 1)];
  const std::string word(Trim(text));
  if (word.empty()) return std::nullopt;
  // Side-job lexer: file id -1, nothing reported.
  TLexer lexer(nullptr, -1, "Unindenter", word, true);
  const TTokenType first = lexer.NextToken().Kind;
  // Only a line that is exactly one closing keyword qualifies, so "end" moves and "end x" does
  // not.
  if (!IsClosingKeyword(first) || lexer.NextToken().Kind != ttEOF) return std::nullopt;

  int target = 0;
  if (foldLevelOf) {
    const int above = caretLine >= 2 ? foldLevelOf(caretLine - 2) : 0;
    // Example: the line above ends at level 2 with IndentWidth 4, so the target is 4 columns.
    target = std::max(above - 1, 0) * IndentWidth;
  } else {
    target = std::max(LeadingWidth(text) - IndentWidth, 0);
  }
  // No edit when the line is already at the target, so typing further characters into the keyword
  // changes nothing.
  if (LeadingWidth(text) == target) return std::nullopt;
  TLineEdit edit;
  edit.Line = caretLine;
  edit.NewText = MakeIndent(target) + word;
  edit.CaretColumn = static_cast<int>(edit.NewText.size()) + 1;
  return edit;
}

TFoldLevelOf HighlighterFoldLevels(const std::vector<std::string>& lines) {
  auto highlighted = std::make_shared<std::vector<THighlightLine>>(HighlightLines(lines));
  // The shared result is held by every copy of the function. Indices outside the text give level
  // 0.
  return [highlighted](int lineIndex) {
    if (lineIndex < 0 || lineIndex >= static_cast<int>(highlighted->size())) return 0;
    return static_cast<int>((*highlighted)[static_cast<size_t>(lineIndex)].End.FoldLevel);
  };
}
