/*
 * Turns transport state into plain values and status texts without touching the player. It clamps
 * the start row, maps a grid selection to song rows, decays the level meters, decides when the
 * grid scrolls to follow playback, and formats every transport and copy text. Grid rows count
 * kTrackerHeaderRows above the song rows, so functions that take grid rows subtract that offset
 * before they show or return song rows.
 */
#include "ide/music/core/tracker/playback_texts.h"

#include <algorithm>

#include "ide/music/core/tracker/tracker_timing.h"

// Row 0 is also the fallback for a negative start row or one past the song's end; e.g. StartRow 10
// on an 8-row song plays from 0.
int PlayStartRow(int32_t startRow, int songRowCount) { return startRow >= 1 && startRow < songRowCount ? startRow : 0; }

TLoopRange LoopSelectionRange(const TGridRect& selection) {
  const TGridRect rect = NormalizedRect(selection);
  TLoopRange range;
  // Both ends are clamped to song row 0, and Last to at least First, so a selection lying wholly
  // in the header gives First = Last = 0 and Single.
  range.First = std::max(rect.Top - kTrackerHeaderRows, 0);
  range.Last = std::max(rect.Bottom - kTrackerHeaderRows, range.First);
  range.Single = range.First == range.Last;
  return range;
}

int NextMeterLevel(int shown, int voiceLevel) {
  if (voiceLevel >= shown) return voiceLevel;
  // e.g. a shown 60 with a voice at 10 steps 60 → 36 → 12 → 0, since 12 is below 25.
  return shown < 25 ? 0 : shown - 24;
}

std::optional<int> FollowScrollTop(int playingGridRow, int topRow, int visibleRows) {
  // The last visible row counts as out of view, so scrolling starts a row early. The new top puts
  // the playing row a third of the way down and is never less than kTrackerHeaderRows.
  if (playingGridRow >= topRow && playingGridRow < topRow + visibleRows - 1) return std::nullopt;
  return std::max(playingGridRow - visibleRows / 3, kTrackerHeaderRows);
}

// Integer division truncates: 22050 gives 22 and 44100 gives 44.
std::string SampleRateText(int sampleRate) { return FormatText("%dkHz", sampleRate / 1000); }
std::string PlayingText(int sampleRate) { return "► playing @ " + SampleRateText(sampleRate); }
std::string PausedText(int sampleRate) { return "▌▌ paused @ " + SampleRateText(sampleRate); }
std::string LoopText(int first, int last) { return FormatText("► loop %d–%d", first, last); }
std::string PlayRefusedText(int cellErrors) { return FormatText("● %d cell error(s) — fix to play", cellErrors); }

std::string InstrumentPlayingText(int32_t id, const std::string& name, int sampleRate) {
  return "playing instrument " + std::to_string(id) + " " + name + " @ " + SampleRateText(sampleRate);
}

std::string CopyMsText(int64_t ms, int songRow) {
  return FormatText("Copied %lld ms (row %.3d) to clipboard for Sound.seekMusic", static_cast<long long>(ms), songRow);
}

std::string ShortcutSummaryText() {
  static const char* const kLines[] = {
      "Shortcuts:",
      "  Ctrl+S save · F9 validate",
      "  F5 play · F6 pause · F8 stop",
      "  Ctrl+F5 loop selection",
      "  Ins add row below / Shift+Del delete row",
      "  Ctrl+D duplicate · Ctrl+L loop",
      "  Shift+↑/↓ pitch · Shift+PgUp/Dn oct",
      "  Ctrl+Up/Down input octave",
      "  Ctrl+Left/Right piano view",
      "  Ctrl+C/V/X / Del clear cells",
      "  Alt+1..4 mute · Shift+Alt+1..4 solo",
      "",
      "Note entry: Z S X D C V G B H N J M",
      "            Q 2 W 3 E R 5 T 6 Y 7 U",
  };
  std::string text;
  for (const char* line : kLines) {
    // Every line but the first gets CR LF in front of it, so the text has no trailing separator,
    // and the empty entry becomes a blank line.
    if (!text.empty() || line != kLines[0]) text += "\r\n";
    text += line;
  }
  return text;
}

TCopyMs CopyMsOfCursor(const TTrackerTab& tab) {
  // A cursor on a header row is treated as the first song row, so its row number in the text is 0.
  const int row = std::max(tab.CursorRow, kTrackerHeaderRows);
  const int64_t ms = RowStartMs(tab.Model, row);
  return {ms, CopyMsText(ms, row - kTrackerHeaderRows)};
}
