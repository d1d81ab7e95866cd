// The virtual keyboard's geometry and highlights, and the transport's rules and texts.
#include <gtest/gtest.h>

#include <vector>

#include "ide/music/core/tracker/keyboard_state.h"
#include "ide/music/core/tracker/playback_texts.h"

namespace {

// With 43 white keys of 20 pixels each, the expected C# rect is written from that width: X = 20 −
// 40/6 = 14 and Width = 40/3 = 13, so it straddles the C/D border at x 20 and covers 60 of the 100
// pixel rows. The 30 black rects follow the 43 white ones, so index 43 is the first black key.
TEST(KeyboardGeometryTest, BlackKeysLieOverWhiteKeys) {
  const int width = 43 * 20;  // w = 20
  const int height = 100;
  const auto keys = KeyboardKeyRects(width, height);
  ASSERT_EQ(keys.size(), 43u + 30u);  // five black keys in each of six octaves
  const TKeyRect& cSharp = keys[43];
  EXPECT_TRUE(cSharp.Black);
  EXPECT_EQ(cSharp.Offset, 1);
  EXPECT_EQ(cSharp.X, 20 - 40 / 6);
  EXPECT_EQ(cSharp.Width, 40 / 3);
  EXPECT_EQ(cSharp.Height, 60);
  // Upper part between C and D: the black key; below the black keys: the white key.
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 20, 10), 1);
  // Below row 60 the same x falls on the white key D (offset 2), and x 5 lies on C (offset 0);
  // offsets count semitones from the lowest key.
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 20, 70), 2);
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 5, 10), 0);
  // Between E and F there is no black key.
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 60, 10), 5);
  // The last white key is HighNote; past the 43rd key's right edge too.
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 42 * 20 + 5, 50), 72);
  // On a board 15 pixels wider, x 870 lies past the 43rd key's right edge at 860 and still maps to
  // offset 72.
  EXPECT_EQ(KeyboardOffsetAtPoint(width + 15, height, width + 10, 50), 72);
  // A point left of the board, or on the row y == height, is outside and gives −1.
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, -1, 50), -1);
  EXPECT_EQ(KeyboardOffsetAtPoint(width, height, 5, height), -1);
  TKeyboardState state;
  state.SetRangeStart(0);
  // The range spans 73 notes, matching 43 white keys: six octaves of seven plus the top C.
  EXPECT_EQ(state.LowNote() + 72, state.HighNote());
}

// A width of 42 pixels, one less than the 43 white keys, yields no rects, and hit testing then
// gives −1; a zero-size board is empty too.
TEST(KeyboardGeometryTest, TooNarrowShowsNoKey) {
  EXPECT_TRUE(KeyboardKeyRects(42, 80).empty());
  EXPECT_EQ(KeyboardOffsetAtPoint(42, 80, 10, 10), -1);
  EXPECT_TRUE(KeyboardKeyRects(0, 0).empty());
}

// SetRangeStart and SetKeyState return true only when what is shown changes, so the repeated
// SetRangeStart(0) and the release of 90 while 100 still lights the above indicator both return
// false.
TEST(KeyboardStateTest, IndicatorsForNotesOutsideTheRange) {
  TKeyboardState state;
  EXPECT_TRUE(state.SetRangeStart(0));
  EXPECT_FALSE(state.SetRangeStart(0));
  EXPECT_TRUE(state.SetKeyState(100, true));
  EXPECT_TRUE(state.AboveOn);
  EXPECT_EQ(KeyboardNoteLabel(state.AboveNote), "E7");
  // With 100 and 90 both held above the range, the indicator still names note 100, E7.
  state.SetKeyState(90, true);
  EXPECT_EQ(KeyboardNoteLabel(state.AboveNote), "E7");
  EXPECT_FALSE(state.SetKeyState(90, false));
  EXPECT_TRUE(state.AboveOn);
  EXPECT_TRUE(state.SetKeyState(100, false));
  EXPECT_FALSE(state.AboveOn);
  // Notes 5 and 3 both fall below the range; the below indicator keeps the lower one, 3.
  state.SetKeyState(5, true);
  state.SetKeyState(3, true);
  EXPECT_EQ(state.BelowNote, 3);
  EXPECT_TRUE(state.SetKeyState(40, true));
  EXPECT_FALSE(state.SetKeyState(40, true));
  EXPECT_TRUE(state.IsLit(40 - state.LowNote()));
  EXPECT_FALSE(state.SetKeyState(128, true));
  EXPECT_TRUE(state.ClearKeyStates());
  EXPECT_FALSE(state.ClearKeyStates());
  // A start of 5 is clamped, leaving RangeStart at 3.
  EXPECT_TRUE(state.SetRangeStart(5));
  EXPECT_EQ(state.RangeStart, 3);
  EXPECT_TRUE(state.SetKeyLabel(48, "Z"));
  EXPECT_FALSE(state.SetKeyLabel(48, "Z"));
  EXPECT_FALSE(state.SetKeyLabel(-1, "Z"));
  EXPECT_TRUE(state.ClearKeyLabels());
  EXPECT_FALSE(state.ClearKeyLabels());
  // Labels count octaves so that 60 is C4; 128 is past the MIDI range and has no label.
  EXPECT_EQ(KeyboardNoteLabel(60), "C4");
  EXPECT_EQ(KeyboardNoteLabel(54), "F#3");
  EXPECT_EQ(KeyboardNoteLabel(128), "");
}

// A start row past the song's 3 rows falls back to 0. The loop rect lists grid rows 9 and 6 in
// either order; less the two header rows they give song rows 4..7.
TEST(PlaybackRulesTest, StartRowAndLoopRange) {
  EXPECT_EQ(PlayStartRow(2, 3), 2);
  EXPECT_EQ(PlayStartRow(5, 3), 0);
  EXPECT_EQ(PlayStartRow(0, 3), 0);
  TLoopRange range = LoopSelectionRange({1, 9, 21, 6});
  EXPECT_FALSE(range.Single);
  EXPECT_EQ(range.First, 4);
  EXPECT_EQ(range.Last, 7);
  EXPECT_EQ(LoopText(range.First, range.Last), "► loop 4–7");
  EXPECT_TRUE(LoopSelectionRange({1, 5, 1, 5}).Single);
  // A rect over grid rows 0..2 holds just one song row, grid row 2, so it is Single too.
  EXPECT_TRUE(LoopSelectionRange({1, 0, 1, 2}).Single);
}

// Each step drops the level by 24 unless the new peak is higher: 200, 176, 152; a peak of 160
// lifts 152 to 160; 20 − 24 stops at 0 and 25 gives 1.
TEST(PlaybackRulesTest, MetersFallByTwentyFour) {
  int level = 200;
  level = NextMeterLevel(level, 0);
  EXPECT_EQ(level, 176);
  level = NextMeterLevel(level, 0);
  EXPECT_EQ(level, 152);
  EXPECT_EQ(NextMeterLevel(152, 160), 160);
  EXPECT_EQ(NextMeterLevel(20, 0), 0);
  EXPECT_EQ(NextMeterLevel(25, 0), 1);
}

// A row already in view gives no new top; the other cases expect 21 → 15 with a top of 2 and 20
// rows, 500 → 490 with 30 rows, and row 3 above a top of 50 → 2.
TEST(PlaybackRulesTest, FollowScroll) {
  EXPECT_FALSE(FollowScrollTop(10, 2, 20));
  EXPECT_EQ(FollowScrollTop(21, 2, 20), 21 - 6);
  EXPECT_EQ(FollowScrollTop(500, 2, 30), 490);
  EXPECT_EQ(FollowScrollTop(3, 50, 30), 2);
}

TEST(PlaybackRulesTest, Texts) {
  // Rates are shown in whole kHz, rounded down: 22050 → 22, 44100 → 44.
  EXPECT_EQ(SampleRateText(22050), "22kHz");
  EXPECT_EQ(PlayingText(44100), "► playing @ 44kHz");
  EXPECT_EQ(PausedText(22050), "▌▌ paused @ 22kHz");
  EXPECT_EQ(PlayRefusedText(3), "● 3 cell error(s) — fix to play");
  EXPECT_EQ(InstrumentPlayingText(3, "Snare", 22050), "playing instrument 3 Snare @ 22kHz");
  EXPECT_EQ(CopyMsText(1152, 2), "Copied 1152 ms (row 002) to clipboard for Sound.seekMusic");
  const std::string summary = ShortcutSummaryText();
  // The summary joins its lines with CR LF and ends on the second note-key row with no trailing
  // line break.
  EXPECT_EQ(summary.substr(0, 12), "Shortcuts:\r\n");
  EXPECT_NE(summary.find("\r\n\r\nNote entry: Z S X D C V G B H N J M\r\n            Q 2 W 3 E R 5 T 6 Y 7 U"),
            std::string::npos);
  EXPECT_EQ(summary.substr(summary.size() - 3), "7 U");
}

// At a 72 ms tempo and 8 ticks a row each song row lasts 576 ms: a cursor on header row 0 or on
// grid row 2 copies 0 ms as row 000, and grid row 4 copies 2 × 576 = 1152 ms as row 002.
TEST(PlaybackRulesTest, CopyMsTakesTheCursorsRowAndAHeaderAsTheFirst) {
  TTrackerTab tab;
  tab.Model.Rows.assign(6, EmptyTrackerRow());
  struct Case {
    int cursorRow;
    int64_t ms;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{{0, 0, "Copied 0 ms (row 000) to clipboard for Sound.seekMusic"},
                                         {2, 0, "Copied 0 ms (row 000) to clipboard for Sound.seekMusic"},
                                         {4, 1152, "Copied 1152 ms (row 002) to clipboard for Sound.seekMusic"}}) {
    tab.CursorRow = c.cursorRow;
    const TCopyMs copied = CopyMsOfCursor(tab);
    EXPECT_EQ(copied.Ms, c.ms) << c.cursorRow;
    EXPECT_EQ(copied.Status, c.status) << c.cursorRow;
  }
}

}  // namespace
