// The preview transport's rules and texts that need no player: the start
// row, the loop range of a selection, the meters' fall, the grid's follow
// scroll, and every text the transport shows.
#pragma once

#include <optional>
#include <string>

#include "ide/music/core/tracker/tracker_tab.h"

// Colours of the validation text.
inline constexpr unsigned kSuccessColor = 0x8AD66B;
inline constexpr unsigned kFailureColor = 0xE85F5F;
inline constexpr unsigned kStoppedColor = 0xB5C8DA;
inline constexpr unsigned kPausedColor = 0xFFE066;

// The row Play starts at: StartRow when it is 1..rowCount-1, else 0.
int PlayStartRow(int32_t startRow, int songRowCount);
// Song rows of the selection; Single when Play should run instead.
struct TLoopRange {
  int First = 0;
  int Last = 0;
  bool Single = true;
};
TLoopRange LoopSelectionRange(const TGridRect& selection);
// The meter's next shown level: a louder voice shows at once, a quieter one
// makes the meter fall by 24 (to 0 below 25).
int NextMeterLevel(int shown, int voiceLevel);
// The grid's new top row when the playing grid row left the fully visible
// rows; nothing when it is in view.
std::optional<int> FollowScrollTop(int playingGridRow, int topRow, int visibleRows);

// "%dkHz" of the rate in thousands (22 for 22050).
std::string SampleRateText(int sampleRate);
std::string PlayingText(int sampleRate);  // "► playing @ 22kHz"
std::string PausedText(int sampleRate);   // "▌▌ paused @ 22kHz"
std::string LoopText(int first, int last);  // "► loop 4–7"
inline constexpr const char* kStoppedText = "■ stopped";
std::string PlayRefusedText(int cellErrors);  // "● %d cell error(s) — fix to play"
std::string InstrumentPlayingText(int32_t id, const std::string& name, int sampleRate);
std::string CopyMsText(int64_t ms, int songRow);
// Copy ms: the start of the cursor's row (a header row counts as the first
// song row) for the clipboard, and the status text.
struct TCopyMs {
  int64_t Ms = 0;
  std::string Status;
};
TCopyMs CopyMsOfCursor(const TTrackerTab& tab);
inline constexpr const char* kPlayHint = "Play preview (F5)";

// The shortcut summary of every tab's settings column, lines joined by CR LF.
std::string ShortcutSummaryText();
