// Find and replace over an in-memory editor: the search with its options, the
// panel's session (incremental search, wrap-around, the counter, replace and
// replace all).
#include <gtest/gtest.h>

#include "ide/language/core/editing/editor_search.h"

namespace {

TTextBuffer Buffer() { return TTextBuffer({"player.x = 1", "var Player = 2", "print(player)", "players = 3"}); }

TEST(EditorSearchTest, FindWithOptions) {
  const TTextBuffer buffer = Buffer();
  const struct {
    const char* pattern;
    TSearchOptions options;
    TTextPos from;
    bool forward;
    std::optional<TTextMatch> match;
  } cases[] = {
      {"player", {}, {1, 1}, true, TTextMatch{{1, 1}, {1, 7}}},
      {"player", {}, {1, 2}, true, TTextMatch{{2, 5}, {2, 11}}},     // ignoring case
      {"player", {true, false}, {1, 2}, true, TTextMatch{{3, 7}, {3, 13}}},
      {"player", {false, true}, {3, 8}, true, std::nullopt},          // "players" is no whole word
      {"player", {false, false}, {3, 8}, true, TTextMatch{{4, 1}, {4, 7}}},
      {"player", {}, {3, 7}, false, TTextMatch{{2, 5}, {2, 11}}},    // starts before the position
      {"player", {}, {3, 8}, false, TTextMatch{{3, 7}, {3, 13}}},
      {"player", {true, false}, {2, 20}, false, TTextMatch{{1, 1}, {1, 7}}},
      {"player", {}, {1, 1}, false, std::nullopt},
      {"", {}, {1, 1}, true, std::nullopt},
      {"= 3", {}, {1, 1}, true, TTextMatch{{4, 9}, {4, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.from.Line) + ":" + std::to_string(c.from.Column));
    const auto match = c.forward ? FindForward(buffer, c.pattern, c.from, c.options)
                                 : FindBackward(buffer, c.pattern, c.from, c.options);
    EXPECT_EQ(match, c.match);
  }
  EXPECT_EQ(FindAll(buffer, "player", {}).size(), 4u);
  EXPECT_EQ(FindAll(buffer, "player", {false, true}).size(), 3u);
  EXPECT_EQ(FindAll(TTextBuffer({"aaaa"}), "aa", {}).size(), 2u);  // matches never overlap
}

TEST(EditorSearchTest, CounterNextAndWrapAround) {
  TTextBuffer buffer({"a = 1", "b = a", "a + b", "end"});
  buffer.SetCaret({2, 1});
  TSearchSession session;
  EXPECT_EQ(session.Open(buffer, "a"), "a");
  EXPECT_EQ(session.TextChanged(buffer, "a"), TSearchSession::soFound);
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{2, 5}, {2, 6}}));
  EXPECT_EQ(session.MatchCountText(), "2/3");
  EXPECT_EQ(session.TextChanged(buffer, "a"), TSearchSession::soUnchanged);

  EXPECT_TRUE(session.Next(buffer, "a"));
  EXPECT_EQ(session.MatchCountText(), "3/3");
  EXPECT_TRUE(session.Next(buffer, "a"));  // wraps to the top
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{1, 1}, {1, 2}}));
  EXPECT_EQ(session.MatchCountText(), "1/3");
  EXPECT_TRUE(session.Previous(buffer, "a"));  // wraps to the end
  EXPECT_EQ(session.MatchCountText(), "3/3");
  EXPECT_TRUE(session.Previous(buffer, "a"));
  EXPECT_EQ(session.MatchCountText(), "2/3");

  // A text found only above the start is found by wrapping to the top.
  buffer.SetCaret({4, 1});
  session.Open(buffer, "");
  EXPECT_EQ(session.TextChanged(buffer, "b = "), TSearchSession::soFound);
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{2, 1}, {2, 5}}));
  EXPECT_EQ(session.MatchCountText(), "1/1");

  // Nowhere: no selection, "0/0".
  EXPECT_EQ(session.TextChanged(buffer, "zz"), TSearchSession::soNotFound);
  EXPECT_FALSE(buffer.HasSelection());
  EXPECT_EQ(session.MatchCountText(), "0/0");
  EXPECT_FALSE(session.Next(buffer, ""));

  // Emptied: the selection goes and the counter reads 0/0.
  session.TextChanged(buffer, "end");
  EXPECT_TRUE(buffer.HasSelection());
  EXPECT_EQ(session.TextChanged(buffer, ""), TSearchSession::soEmpty);
  EXPECT_FALSE(buffer.HasSelection());
  EXPECT_EQ(session.MatchCountText(), "0/0");
}

// Opening on a selection searches the selected text and finds that very match.
TEST(EditorSearchTest, OpenOnASelection) {
  TTextBuffer buffer({"x = y", "y = x + y"});
  buffer.Select({2, 9}, {2, 10});
  TSearchSession session;
  const std::string text = session.Open(buffer, "ignored");
  EXPECT_EQ(text, "y");
  session.TextChanged(buffer, text);
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{2, 9}, {2, 10}}));
  EXPECT_EQ(session.MatchCountText(), "3/3");
}

TEST(EditorSearchTest, MatchCaseAndWholeWordAffectTheCounter) {
  TTextBuffer buffer({"Item item items ITEM"});
  TSearchSession session;
  session.Open(buffer, "");
  session.TextChanged(buffer, "item");
  EXPECT_EQ(session.MatchCountText(), "1/4");
  session.Options.WholeWord = true;
  session.UpdateMatchCount(buffer, "item");
  EXPECT_EQ(session.MatchCountText(), "1/3");
  session.Options.MatchCase = true;
  session.Next(buffer, "item");
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{1, 6}, {1, 10}}));
  EXPECT_EQ(session.MatchCountText(), "1/1");
}

TEST(EditorSearchTest, ReplaceNextAndReplaceAll) {
  TTextBuffer buffer({"a = a + A", "b = a"});
  TSearchSession session;
  session.Open(buffer, "");
  session.TextChanged(buffer, "a");
  EXPECT_TRUE(session.ReplaceNext(buffer, "a", "x"));
  EXPECT_EQ(buffer.Lines()[0], "x = a + A");
  EXPECT_EQ(buffer.Selection(), (TTextMatch{{1, 5}, {1, 6}}));  // on to the next match

  // The selection is not the search text: nothing replaced, just Next.
  buffer.SetCaret({1, 1});
  EXPECT_FALSE(session.ReplaceNext(buffer, "a", "x"));
  EXPECT_EQ(buffer.Lines()[0], "x = a + A");

  // Match case: "A" is no match for "a".
  buffer.Select({1, 9}, {1, 10});
  session.Options.MatchCase = true;
  EXPECT_FALSE(session.ReplaceNext(buffer, "a", "x"));
  session.Options.MatchCase = false;

  EXPECT_EQ(session.ReplaceAll(buffer, "a", "aa"), 3);  // a replacement holding the text is not found again
  EXPECT_EQ(buffer.Lines(), (std::vector<std::string>{"x = aa + aa", "b = aa"}));
  EXPECT_EQ(TSearchSession::ReplaceAllMessage(3), "3 occurrences were replaced.");
  EXPECT_EQ(session.MatchCountText(), "0/6");

  // An empty replacement deletes.
  EXPECT_EQ(session.ReplaceAll(buffer, "a", ""), 6);
  EXPECT_EQ(buffer.Lines(), (std::vector<std::string>{"x =  + ", "b = "}));
  EXPECT_EQ(session.ReplaceAll(buffer, "a", "z"), 0);
  EXPECT_EQ(TSearchSession::ReplaceAllMessage(0), "No occurrences were found.");
  EXPECT_EQ(session.ReplaceAll(buffer, "", "z"), 0);
}

}  // namespace
