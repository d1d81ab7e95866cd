/*
 * Editor behaviour worked out from a line's text and 1-based columns, with no widget state, so
 * each function can be tested on strings. Link ranges and watch expressions both come from
 * scanning left and right over identifier characters with IdentifierAt. The drop snippets come
 * from kDropMenu: each menu item indexes one row, which gives its caption, the node kind whose
 * menu holds it, a pattern with one %s and the extension the dropped path gets.
 */
#include "ide/language/core/editing/editor_interactions.h"

#include <algorithm>

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Returns false for any column outside 1..size, so the scanning loops stop at both ends of the
// line without a separate check.
bool IdentifierAt(std::string_view line, int column) {
  return column >= 1 && column <= static_cast<int>(line.size()) &&
         IsIdentifierChar(line[static_cast<size_t>(column - 1)]);
}

// The identifier characters around `column`: [start, end) with start moved
// left while the character before is one and end moved right while the
// character at it is one.
TColumnRange IdentifierAround(std::string_view line, int column) {
  // The clamp lets a caret just past the last character still find the word before it. For "abc"
  // and column 9 the column becomes 4, start walks back to 1 and end stays at 4, giving [1,4).
  column = std::clamp(column, 1, static_cast<int>(line.size()) + 1);
  int start = column;
  while (IdentifierAt(line, start - 1)) --start;
  int end = column;
  while (IdentifierAt(line, end)) ++end;
  return {start, end};
}

// Only the first "%s" is replaced, and a pattern without one comes back unchanged.
std::string Format(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

struct TDropMenuRow {
  const char* caption;
  int32_t nodeKind;
  const char* pattern;
  const char* extension;
};

// The array is indexed by TDropMenuItem, so its rows must stay in the order of that enum's values,
// and kDropMenuItemCount must equal the number of rows.
constexpr TDropMenuRow kDropMenu[kDropMenuItemCount] = {
    {"Insert as Bitmap.load", dkImage, "Bitmap.load(\"%s\")", ".bmp"},
    {"Insert as Path", dkImage, "\"%s\"", ".bmp"},
    {"Load tiles map", dkTileMap, "GridMap.load(\"%s\")", "_tiles.gmap"},
    {"Load cells map", dkTileMap, "GridMap.load(\"%s\")", "_cells.gmap"},
    {"Insert as Sound.loadMusic", dkMusic, "Sound.loadMusic(\"%s\")", ".zmu"},
    {"Insert as load + play", dkMusic,
     "if (Sound.loadMusic(\"%s\")) then\r\n    Sound.playMusic(true)\r\nend", ".zmu"},
    {"Insert as Path", dkMusic, "\"%s\"", ".zmu"},
};

}  // namespace

int ZoomedFontSize(int size, int wheelDelta) {
  // Only the sign of the delta counts, so each event moves the size by one step. A step that would
  // leave 6..72 keeps the size, so 72 with a positive delta stays 72.
  if (wheelDelta == 0) return size;
  const int next = wheelDelta > 0 ? size + 1 : size - 1;
  return next >= kMinEditorFontSize && next <= kMaxEditorFontSize ? next : size;
}

TColumnRange LinkRangeAt(std::string_view line, int column) {
  const int length = static_cast<int>(line.size());
  // Works on the character under the mouse, so the range is empty past the line's end or over
  // anything that is neither an identifier character nor a '.'.
  if (column < 1 || column > length) return {};
  const char under = line[static_cast<size_t>(column - 1)];
  if (!IsIdentifierChar(under) && under != '.') return {};
  int start = column;
  while (IdentifierAt(line, start - 1)) --start;
  int last = column;  // inclusive
  while (IdentifierAt(line, last + 1)) ++last;
  // The character under the mouse may be a '.'; a dot at an end is left out.
  if (line[static_cast<size_t>(start - 1)] == '.') ++start;
  if (last >= start && line[static_cast<size_t>(last - 1)] == '.') --last;
  if (last < start) return {};
  // `last` is inclusive, so one is added to make the end half-open.
  return {start, last + 1};
}

std::string WatchExpressionAt(std::string_view line, int caretColumn) {
  // In "foo.bar" with the caret at column 4, start walks back over "foo" and end stays on the '.',
  // so the result is "foo".
  const TColumnRange range = IdentifierAround(line, caretColumn);
  if (range.Empty()) return std::string();
  return std::string(line.substr(static_cast<size_t>(range.Start - 1), static_cast<size_t>(range.End - range.Start)));
}

bool IsWatchExpression(std::string_view expression) {
  // Only the first character is checked, so "a+b" passes.
  return !expression.empty() && (IsAsciiLetter(expression[0]) || expression[0] == '_');
}

std::string CaretStatusText(int line, int column) {
  return "  " + std::to_string(line) + " : " + std::to_string(column);
}

int CenteredTopLine(int line, int visibleLines) { return std::max(line - visibleLines / 2, 1); }

// Relies on dkSource through dkMusic being the consecutive numbers 1 to 5.
bool AcceptsDrop(int32_t nodeKind) { return nodeKind >= dkSource && nodeKind <= dkMusic; }

std::string DropPath(std::string_view relativePath) {
  std::string path(relativePath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string DirectDropSnippet(int32_t nodeKind, std::string_view relativePath) {
  std::string path = DropPath(relativePath);
  switch (nodeKind) {
    case dkSource:
      if (StartsWithIgnoringCase(path, "Code/")) path.erase(0, 5);
      return Format("import \"%s\"", path) + "\r\n";
    case dkSprite: return Format("Sprite.load(\"%s\")", path);
    // Images, tile maps and music return an empty string and are handled through the menu, as are
    // kinds that AcceptsDrop turns down.
    default: return std::string();
  }
}

// `item` indexes kDropMenu directly, so it must be one of the seven TDropMenuItem values.
const char* DropMenuCaption(TDropMenuItem item) { return kDropMenu[item].caption; }

int32_t DropMenuNodeKind(TDropMenuItem item) { return kDropMenu[item].nodeKind; }

std::string ChangeFileExtension(std::string_view path, std::string_view extension) {
  const size_t nameStart = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot counts only after the last separator, so "dir.v2/file" gets ".bmp" appended while
  // "a/b.png" becomes "a/b.bmp".
  const bool hasExtension = dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
  return std::string(hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

std::string DropMenuSnippet(TDropMenuItem item, std::string_view relativePath, std::string_view caretLine) {
  const TDropMenuRow& row = kDropMenu[item];
  // For the tiles item, "maps/level.png" becomes GridMap.load("maps/level_tiles.gmap").
  std::string snippet = Format(row.pattern, ChangeFileExtension(DropPath(relativePath), row.extension));
  // Only the music patterns are indented. Of them only load + play spans several lines.
  if (row.nodeKind != dkMusic) return snippet;
  size_t indent = 0;
  while (indent < caretLine.size() && (caretLine[indent] == ' ' || caretLine[indent] == '\t')) ++indent;
  const std::string prefix(caretLine.substr(0, indent));
  if (prefix.empty()) return snippet;
  std::string indented;
  for (size_t i = 0; i < snippet.size(); ++i) {
    indented += snippet[i];
    // A CR LF pair counts as one break, after its '\n', and a lone CR counts too. The first line
    // gets no prefix because it starts at the caret, so with a caret line of "  x" each later line
    // of load + play gains two spaces.
    const bool lineBreak = snippet[i] == '\n' || (snippet[i] == '\r' && (i + 1 >= snippet.size() || snippet[i + 1] != '\n'));
    if (lineBreak) indented += prefix;
  }
  return indented;
}
