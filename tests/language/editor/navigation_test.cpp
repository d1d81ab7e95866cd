// Back and Forward history, the symbol filter list, and the plain decisions
// of the editor's pointer, keyboard and drop handlers.
#include <gtest/gtest.h>

#include "ide/language/core/editing/editor_interactions.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/features/navigation_history.h"
#include "ide/language/core/syntax/parser.h"
#include "ide/language/core/features/symbol_filter.h"
#include "ide/language/core/syntax/symbol_node.h"

namespace {

TEST(NavigationHistoryTest, CapacitySameLineAndForwardTruncation) {
  TNavigationHistory history;
  EXPECT_FALSE(history.Back(nullptr));
  for (int line = 1; line <= 101; ++line) EXPECT_TRUE(history.Push({7, line * 10, 1}));
  ASSERT_EQ(history.Entries().size(), 100u);
  EXPECT_EQ(history.Index(), 99);
  std::vector<int> visited;
  // The jump callback records where it was sent and checks that a Push made during the jump is
  // refused, so a jump never adds a place of its own.
  const auto goTo = [&](const TCodeLocation& location) {
    visited.push_back(location.Line);
    EXPECT_FALSE(history.Push({7, 5, 1})) << "no pushing while moving";
  };
  while (history.Back(goTo)) {
  }
  EXPECT_EQ(visited.size(), 99u);
  EXPECT_EQ(visited.back(), 20);  // the 100th most recent place; the first one is gone
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_TRUE(history.CanGoForward());
  EXPECT_FALSE(history.Navigating());

  // A move within the current line is no new place; another file's line is.
  EXPECT_FALSE(history.Push({7, 20, 9}));
  EXPECT_TRUE(history.Forward(goTo));
  EXPECT_EQ(visited.back(), 30);
  EXPECT_TRUE(history.Push({8, 30, 1}));
  // Pushing after going back drops the Forward entries.
  EXPECT_EQ(history.Entries().size(), 3u);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_TRUE(history.CanGoBack());

  // A jump that throws still ends the navigation.
  EXPECT_THROW(history.Back([](const TCodeLocation&) { throw 1; }), int);
  // The navigating flag is cleared even when the jump callback throws.
  EXPECT_FALSE(history.Navigating());
}

// The index is sorted ignoring case, which is why "apply" comes before "Player", and each method
// is named after its class with a dot.
TEST(SymbolFilterTest, IndexFilterAndRows) {
  const std::string source =
      "class Player\n"
      "  def draw()\n"
      "  end\n"
      "  def Move()\n"
      "  end\n"
      "end\n"
      "func drawAll()\n"
      "end\n"
      "func apply()\n"
      "end\n";
  std::vector<TSymbolEntry> index;
  {
    TErrorManager errors;
    TNodePtr tree = TParser(&errors, 1, source, "t.zrv").ParseProgram();
    ASSERT_TRUE(tree);
    index = BuildSymbolIndex(tree.get());
  }  // the entries are copies: the tree is gone
  std::string texts;
  for (const TSymbolEntry& entry : index) texts += entry.Text + "|";
  EXPECT_EQ(texts, "apply|drawAll|Player|Player.draw|Player.Move|");
  EXPECT_EQ(index[3], (TSymbolEntry{"Player.draw", skMethod, 2, 3}));  // at its `def`
  EXPECT_EQ(index[2].Kind, skClass);
  EXPECT_EQ(index[0].Kind, skFunction);

  // Filtering trims blanks and ignores case, matches anywhere in the qualified name ("r.m" hits
  // "Player.Move" across the dot), and an empty filter keeps every entry in index order.
  const struct {
    const char* filter;
    const char* texts;
  } cases[] = {
      {"draw", "drawAll|Player.draw|"}, {"  DRAW ", "drawAll|Player.draw|"}, {"", "apply|drawAll|Player|Player.draw|Player.Move|"},
      {"r.m", "Player.Move|"},          {"zz", ""},
  };
  for (const auto& c : cases) {
    std::string found;
    for (const TSymbolEntry& entry : FilterSymbols(index, c.filter)) found += entry.Text + "|";
    EXPECT_EQ(found, c.texts) << c.filter;
  }
  // A null tree gives an empty index.
  EXPECT_TRUE(BuildSymbolIndex(nullptr).empty());

  EXPECT_STREQ(SymbolPrefix(skClass).Text, "[C] ");
  EXPECT_EQ(SymbolPrefix(skClass).Colour, 0xA6CAF0u);
  EXPECT_STREQ(SymbolPrefix(skMethod).Text, "[M] ");
  EXPECT_EQ(SymbolPrefix(skMethod).Colour, 0x66CCFFu);
  EXPECT_STREQ(SymbolPrefix(skFunction).Text, "[F] ");
  EXPECT_EQ(SymbolPrefix(skFunction).Colour, 0xFFFF00u);
  // The split is made at the dot, and the qualifier keeps the dot; a name without a dot has an
  // empty qualifier.
  EXPECT_EQ(SplitSymbolName("Player.draw").Qualifier, "Player.");
  EXPECT_EQ(SplitSymbolName("Player.draw").Name, "draw");
  EXPECT_EQ(SplitSymbolName("apply").Qualifier, "");
  EXPECT_EQ(SplitSymbolName("apply").Name, "apply");
}

// A delta of -1 still shrinks the size by one point, and a zero delta leaves it alone. Results are
// clamped to the range 6 to 72, so 71 with a delta of 240 stops at 72.
TEST(EditorInteractionsTest, ZoomStaysWithinSixAndSeventyTwo) {
  const struct {
    int size, delta, expected;
  } cases[] = {{10, 120, 11}, {10, -120, 9}, {72, 120, 72}, {6, -120, 6}, {71, 240, 72}, {7, -1, 6}, {10, 0, 10}};
  for (const auto& c : cases) EXPECT_EQ(ZoomedFontSize(c.size, c.delta), c.expected) << c.size << " " << c.delta;
}

// The ranges are end-exclusive columns: "player" fills columns 5 to 10, so it gives {5, 11}. A
// column on a blank or past the end of the line gives an empty range.
TEST(EditorInteractionsTest, LinkRangeAndWatchExpression) {
  const struct {
    const char* line;
    int column;
    TColumnRange range;
  } links[] = {
      {"x = player.move(1)", 8, {5, 11}},   // inside player
      {"x = player.move(1)", 12, {12, 16}},  // inside move
      {"x = player.move(1)", 11, {5, 16}},   // on the dot: both words, dot inside
      {"x = player.move(1)", 2, {}},         // a blank
      {"x = player.move(1)", 40, {}},
      {"a.", 2, {1, 2}},  // a dot at the end is left out
  };
  for (const auto& c : links) EXPECT_EQ(LinkRangeAt(c.line, c.column), c.range) << c.line << " @" << c.column;

  // The expression is the identifier at the caret or just before it. In "  obj.count", "obj" fills
  // columns 3 to 5, so caret 6 on the dot still gives "obj". On "+" in "a + b" there is no word
  // directly before the caret, so the result is empty.
  const struct {
    const char* line;
    int column;
    const char* expression;
    bool watchable;
  } watches[] = {
      {"  obj.count += 1", 9, "count", true},  // the dot ends it
      {"  obj.count += 1", 3, "obj", true},    // caret before the word
      {"  obj.count += 1", 6, "obj", true},    // caret right after it
      {"x = 12abc", 6, "12abc", false},        // starts with a digit
      {"  _tmp", 7, "_tmp", true},
      {"a + b", 3, "", false},
  };
  for (const auto& c : watches) {
    const std::string expression = WatchExpressionAt(c.line, c.column);
    EXPECT_EQ(expression, c.expression) << c.line << " @" << c.column;
    EXPECT_EQ(IsWatchExpression(expression), c.watchable) << c.line;
  }
  // The top line is the line minus half the page (100 - 20 = 80). A result below 1 is raised to 1
  // (5 - 20 gives 1).
  EXPECT_EQ(CaretStatusText(12, 5), "  12 : 5");
  EXPECT_EQ(CenteredTopLine(100, 40), 80);
  EXPECT_EQ(CenteredTopLine(5, 40), 1);
}

// Of the kinds tried, only kinds 1 to 5 are accepted.
TEST(EditorInteractionsTest, DropSnippets) {
  for (int kind : {0, 6, 7, -1}) EXPECT_FALSE(AcceptsDrop(kind)) << kind;
  for (int kind : {1, 2, 3, 4, 5}) EXPECT_TRUE(AcceptsDrop(kind)) << kind;

  // A leading "Code" folder, in either case, is dropped, but not when it comes later in the path.
  // Backslashes become slashes, and an import ends with CR LF. An image gives no direct snippet.
  EXPECT_EQ(DirectDropSnippet(dkSource, "Code\\lib\\util.zrv"), "import \"lib/util.zrv\"\r\n");
  EXPECT_EQ(DirectDropSnippet(dkSource, "code\\main.zrv"), "import \"main.zrv\"\r\n");
  EXPECT_EQ(DirectDropSnippet(dkSource, "Other\\Code\\a.zrv"), "import \"Other/Code/a.zrv\"\r\n");
  EXPECT_EQ(DirectDropSnippet(dkSprite, "Sprites\\hero.spr"), "Sprite.load(\"Sprites/hero.spr\")");
  EXPECT_EQ(DirectDropSnippet(dkImage, "Images\\a.png"), "");

  // The snippets swap the extension: png to bmp, map to _tiles.gmap or _cells.gmap, zmm to zmu. A
  // path without an extension gets zmu added, and a dot in a folder name is not taken as an
  // extension. Load + play starts from the caret line's leading blanks and indents its body four
  // spaces more.
  const struct {
    TDropMenuItem item;
    const char* path;
    const char* caretLine;
    const char* caption;
    const char* snippet;
  } items[] = {
      {dmBitmapLoad, "Images\\hero.png", "", "Insert as Bitmap.load", "Bitmap.load(\"Images/hero.bmp\")"},
      {dmImagePath, "Images\\hero.png", "    x", "Insert as Path", "\"Images/hero.bmp\""},
      {dmTilesMap, "Maps\\level.map", "", "Load tiles map", "GridMap.load(\"Maps/level_tiles.gmap\")"},
      {dmCellsMap, "Maps\\level.map", "", "Load cells map", "GridMap.load(\"Maps/level_cells.gmap\")"},
      {dmMusicLoad, "Music\\song.zmm", "", "Insert as Sound.loadMusic", "Sound.loadMusic(\"Music/song.zmu\")"},
      {dmMusicLoadPlay, "Music\\song.zmm", "\t  if", "Insert as load + play",
       "if (Sound.loadMusic(\"Music/song.zmu\")) then\r\n\t      Sound.playMusic(true)\r\n\t  end"},
      {dmMusicLoadPlay, "Music\\song", "", "Insert as load + play",
       "if (Sound.loadMusic(\"Music/song.zmu\")) then\r\n    Sound.playMusic(true)\r\nend"},
      {dmMusicPath, "Music\\a.b\\song", "", "Insert as Path", "\"Music/a.b/song.zmu\""},
  };
  for (const auto& c : items) {
    EXPECT_STREQ(DropMenuCaption(c.item), c.caption);
    EXPECT_EQ(DropMenuSnippet(c.item, c.path, c.caretLine), c.snippet) << c.caption;
  }
  // Each menu item maps back to the kind of node it was offered for; a cells map counts as a tile
  // map.
  EXPECT_EQ(DropMenuNodeKind(dmImagePath), dkImage);
  EXPECT_EQ(DropMenuNodeKind(dmCellsMap), dkTileMap);
  EXPECT_EQ(DropMenuNodeKind(dmMusicPath), dkMusic);
}

}  // namespace
