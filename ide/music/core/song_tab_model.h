// What one music tab holds, without widgets: the five song settings, the
// instrument rows and the tracker rows as the texts the grids show. The
// editor's grids view this model; saving, playing and validating read it
// through the song mapping (song_mapping.h).
//
// Grid numbering is kept wherever rows are addressed: instrument grid row
// r >= 1 is Instruments[r - 1]; tracker grid row r >= 2 is song row r - 2, and
// tracker grid column c (1..21) is Rows[song row][c - 1].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum TInstrumentColumn {
  icId = 0,
  icName,
  icType,
  icWave,  // wave (tone) or noise mode (noise)
  icVolume,
  icDuty,
  icAttackMs,
  icDecayMs,
  icSustain,
  icReleaseMs,
  icVibratoDepth,
  icVibratoRate,
  icVibratoDelay,
  icPwm,         // depth:rate:delay
  icTremolo,     // depth:rate:delay
  icSlide,       // target:ticks
  icDecayTicks,  // a noise instrument's linear fade in ticks ("decayTicks")
  icTest,        // the preview button, never part of the song
  kInstrumentColumnCount
};

enum TTrackerCellKind { tkNote = 0, tkInst = 1, tkVol = 2, tkDur = 3 };

constexpr int kTrackerChannels = 5;          // tone 0..3, noise 4
constexpr int kTrackerColumnCount = 22;      // row number, 5 x 4 cells, commands
constexpr int kTrackerCommandColumn = 21;
constexpr int kTrackerHeaderRows = 2;
constexpr int kInstrumentHeaderRows = 1;

using TInstrumentRowTexts = std::array<std::string, kInstrumentColumnCount>;
using TTrackerRowTexts = std::array<std::string, kTrackerColumnCount - 1>;  // grid columns 1..21

// Grid column of a channel's cell kind: 1 + 4 x channel + kind.
constexpr int TrackerColumn(int channel, TTrackerCellKind kind) { return 1 + 4 * channel + kind; }

struct TMusicTabModel {
  // The settings, always within their spin ranges.
  int32_t TempoMs() const { return tempoMs_; }
  int32_t Volume() const { return volume_; }
  int32_t RowTicks() const { return rowTicks_; }
  bool Loop() const { return loop_; }
  int32_t LoopRow() const { return loopRow_; }
  void SetTempoMs(int64_t value);   // 1..255
  void SetVolume(int64_t value);    // 0..255
  void SetRowTicks(int64_t value);  // 1..65535
  void SetLoop(bool value) { loop_ = value; }
  void SetLoopRow(int64_t value);   // 0..65535

  std::vector<TInstrumentRowTexts> Instruments;
  std::vector<TTrackerRowTexts> Rows;

  // Cells by grid coordinates (tracker column 1..21, grid row >= 2).
  std::string& TrackerCell(int column, int gridRow) { return Rows[gridRow - kTrackerHeaderRows][column - 1]; }
  const std::string& TrackerCell(int column, int gridRow) const {
    return Rows[gridRow - kTrackerHeaderRows][column - 1];
  }

 private:
  int32_t tempoMs_ = 72;
  int32_t volume_ = 185;
  int32_t rowTicks_ = 8;
  bool loop_ = true;
  int32_t loopRow_ = 0;
};

// The row-number column's text of a song row: "%.3d".
std::string RowNumberText(int songRow);
// A tracker row as a reset grid row holds it: "---" in the note cells, ".."
// in the others, no commands.
TTrackerRowTexts EmptyTrackerRow();
// A new song's four instruments (Pulse, Bass, Lead, Snare) and four rows.
std::vector<TInstrumentRowTexts> StarterInstrumentRows();
std::vector<TTrackerRowTexts> StarterTrackerRows();
