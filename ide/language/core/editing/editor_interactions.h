// What the code editor does on pointer, keyboard and drop events, as plain
// functions of the line text and positions: the Ctrl+hover link range, the
// Add Watch expression, Ctrl+wheel zoom, the caret status text, and the code
// snippets inserted when a project file is dropped from the explorer.
// Columns are 1-based bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Pauses before the hints, all one-shot timers restarted by each event.
constexpr int kHoverHintDelayMs = 400;  // the mouse rests on a new position
constexpr int kCallHintDelayMs = 200;   // the caret stops
// A caret jump of this many lines or more is recorded for Back.
constexpr int kHistoryJumpLines = 20;

// Font sizes Ctrl+wheel reaches.
constexpr int kMinEditorFontSize = 6;
constexpr int kMaxEditorFontSize = 72;
// One step up for a positive delta, down for a negative one, within 6..72.
int ZoomedFontSize(int size, int wheelDelta);

// The identifier under column `column` of a line, as the half-open column
// range [Start, End); empty when there is none.
struct TColumnRange {
  int Start = 0;
  int End = 0;
  bool Empty() const { return End <= Start; }
  bool operator==(const TColumnRange&) const = default;
};
TColumnRange LinkRangeAt(std::string_view line, int column);

// Add Watch without a selection: the identifier around the caret (a "."
// ends it).
std::string WatchExpressionAt(std::string_view line, int caretColumn);
// Whether an expression may be watched: not empty, starting with a letter or '_'.
bool IsWatchExpression(std::string_view expression);

// "  12 : 5", the status bar's caret panel.
std::string CaretStatusText(int line, int column);
// The top line that puts `line` in the middle of `visibleLines` lines.
int CenteredTopLine(int line, int visibleLines);

// ---- Drops from the project explorer.

// The project node kinds a drop handles (the numbers of the project file).
enum TDropNodeKind : int32_t { dkSource = 1, dkImage = 2, dkSprite = 3, dkTileMap = 4, dkMusic = 5 };
bool AcceptsDrop(int32_t nodeKind);
// A project-relative path with '/' separators.
std::string DropPath(std::string_view relativePath);
// What a drop inserts at once: for a source file an import line (a leading
// "Code/" cut), for a sprite its load call. Empty for the kinds that ask
// through a menu. Line breaks are CR LF.
std::string DirectDropSnippet(int32_t nodeKind, std::string_view relativePath);

// The items of the menus that image, tile map and music drops pop up.
enum TDropMenuItem : uint8_t {
  dmBitmapLoad,    // image
  dmImagePath,     // image
  dmTilesMap,      // tile map
  dmCellsMap,      // tile map
  dmMusicLoad,     // music
  dmMusicLoadPlay, // music
  dmMusicPath,     // music
};
constexpr int kDropMenuItemCount = 7;
// "Insert as Bitmap.load" ...
const char* DropMenuCaption(TDropMenuItem item);
// The node kind whose menu holds the item.
int32_t DropMenuNodeKind(TDropMenuItem item);
// The item's snippet for a node path: the path with its extension changed,
// in the item's template. For the music items every line break is followed
// by the indentation of `caretLine`, the line the snippet starts on.
std::string DropMenuSnippet(TDropMenuItem item, std::string_view relativePath, std::string_view caretLine);

// The path with its extension (from the last '.' of the file name) replaced
// by `extension`, which is appended when there is none.
std::string ChangeFileExtension(std::string_view path, std::string_view extension);
