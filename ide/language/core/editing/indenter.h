// The indentation decisions the code editor makes while the user types: after
// a line break the new line is indented to the keyword block depth of the line
// above; when a line comes to hold nothing but a closing keyword (`end`,
// `else`, `elsif`, `elfor`, `catch`) it moves one level out.
//
// The block depth is the highlighter's fold level at the end of a line. The
// indenter works on plain lines and hands back the one edit to make (the new
// text of the caret line and the caret column), which the editor applies as
// one undo step together with the typed command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A replacement of one whole line and where the caret goes afterwards.
struct TLineEdit {
  int Line = 0;          // 1-based
  std::string NewText;   // the line's new text, without its line break
  int CaretColumn = 1;   // 1-based byte column
  bool operator==(const TLineEdit&) const = default;
};

// The fold level at the end of a 0-based line; the editor passes its
// highlighter's levels. An empty function stands for an editor without a
// fold highlighter.
using TFoldLevelOf = std::function<int(int lineIndex)>;

class TLexicalIndenter {
 public:
  TLexicalIndenter(int indentWidth, bool useSpaces) : IndentWidth(indentWidth), UseSpaces(useSpaces) {}

  int IndentWidth;  // columns per level
  bool UseSpaces;   // spaces, or one tab per IndentWidth columns

  // After a line break (or an inserted line) with the caret on `caretLine`
  // (1-based): the caret line indented to the block depth of the line above.
  // Nothing for the first line, after a blank line, or without fold levels.
  std::optional<TLineEdit> Indent(const std::vector<std::string>& lines, int caretLine,
                                  const TFoldLevelOf& foldLevelOf) const;
  // After a character was typed on `caretLine`: a line that holds only a
  // closing keyword, moved one level out of the block of the line above.
  std::optional<TLineEdit> Unindent(const std::vector<std::string>& lines, int caretLine,
                                    const TFoldLevelOf& foldLevelOf) const;

  // `width` columns of spaces, or width / IndentWidth tabs.
  std::string MakeIndent(int width) const;
  // Columns of a line's leading blanks: a tab counts IndentWidth, a space one.
  int LeadingWidth(const std::string& line) const;
};

// Fold levels of every line of a text, from the highlighter.
TFoldLevelOf HighlighterFoldLevels(const std::vector<std::string>& lines);
