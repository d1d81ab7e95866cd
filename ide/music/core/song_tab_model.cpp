/*
 * Clamps the tab model's four numeric settings into their spin ranges and builds the default texts
 * a grid starts from: the zero-padded row number, a reset tracker row, and a new song's starter
 * instruments and rows. Row arrays are indexed by grid column minus one, because grid column 0
 * holds the row number and is not stored.
 */
#include "ide/music/core/song_tab_model.h"

#include <algorithm>
#include <cstdio>

// Clamping in 64 bits before narrowing keeps a large input from wrapping: 300 becomes 255 and -5
// becomes 1.
void TMusicTabModel::SetTempoMs(int64_t value) { tempoMs_ = static_cast<int32_t>(std::clamp<int64_t>(value, 1, 255)); }
void TMusicTabModel::SetVolume(int64_t value) { volume_ = static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255)); }
void TMusicTabModel::SetRowTicks(int64_t value) {
  rowTicks_ = static_cast<int32_t>(std::clamp<int64_t>(value, 1, 65535));
}
void TMusicTabModel::SetLoopRow(int64_t value) { loopRow_ = static_cast<int32_t>(std::clamp<int64_t>(value, 0, 65535)); }

std::string RowNumberText(int songRow) {
  char text[16];
  // The ".3" precision pads with zeros to at least three digits, so 7 gives "007" and 1234 stays
  // "1234"; 16 bytes hold any int.
  std::snprintf(text, sizeof text, "%.3d", songRow);
  return text;
}

TTrackerRowTexts EmptyTrackerRow() {
  TTrackerRowTexts row;
  for (int channel = 0; channel < kTrackerChannels; channel++) {
    // TrackerColumn gives grid columns 1..20 and the array starts at grid column 1, hence the -1:
    // channel 2's note is column 9, stored at index 8.
    row[TrackerColumn(channel, tkNote) - 1] = "---";
    row[TrackerColumn(channel, tkInst) - 1] = "..";
    row[TrackerColumn(channel, tkVol) - 1] = "..";
    row[TrackerColumn(channel, tkDur) - 1] = "..";
  }
  return row;
}

std::vector<TInstrumentRowTexts> StarterInstrumentRows() {
  auto row = [](const char* id, const char* name, const char* type, const char* wave, const char* volume,
                const char* duty, const char* decayMs) {
    TInstrumentRowTexts texts;
    texts[icId] = id;
    texts[icName] = name;
    texts[icType] = type;
    texts[icWave] = wave;
    texts[icVolume] = volume;
    texts[icDuty] = duty;
    texts[icDecayMs] = decayMs;
    return texts;
  };
  // Snare is the only noise instrument and the only row with a decay time; every other column of
  // these rows stays an empty string.
  return {row("0", "Pulse", "tone", "pulse", "154", "18", ""), row("1", "Bass", "tone", "triangle", "122", "50", ""),
          row("2", "Lead", "tone", "saw", "138", "50", ""), row("3", "Snare", "noise", "white", "113", "50", "90")};
}

std::vector<TTrackerRowTexts> StarterTrackerRows() {
  // Unlike EmptyTrackerRow, only the note cells get "---"; the instrument, volume and duration
  // cells stay empty, and row 2 holds notes only.
  std::vector<TTrackerRowTexts> rows(4);
  for (TTrackerRowTexts& row : rows) {
    for (int channel = 0; channel < kTrackerChannels; channel++) row[TrackerColumn(channel, tkNote) - 1] = "---";
  }
  rows[0][TrackerColumn(0, tkNote) - 1] = "C-4";
  rows[0][TrackerColumn(0, tkInst) - 1] = "00";
  rows[0][TrackerColumn(1, tkNote) - 1] = "C-3";
  rows[0][TrackerColumn(1, tkInst) - 1] = "01";
  // Command column 21 maps to index 20, the last element of a row.
  rows[0][kTrackerCommandColumn - 1] = "TEMPO 72";
  rows[1][TrackerColumn(0, tkNote) - 1] = "E-4";
  rows[1][TrackerColumn(1, tkNote) - 1] = "E-3";
  rows[3][kTrackerCommandColumn - 1] = "END";
  return rows;
}
