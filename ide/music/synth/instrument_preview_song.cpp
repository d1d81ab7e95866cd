/*
 * Builds the one-note songs used to audition an instrument. BuildInstrumentPreviewSong reads each
 * grid row whose id is in range into a table indexed by id, with InitInstrumentSpec in the gaps,
 * and normalises each row through PreviewInstrumentFromRow. It then places the note on the two-row
 * shell from PreviewSongShell by way of PlaceNote. BuildSingleInstrumentSong puts a given record
 * at index 0 of the same shell.
 */
#include "ide/music/synth/instrument_preview_song.h"

#include <algorithm>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/core/tracker/instrument_commands.h"

namespace {

constexpr int kMaxPreviewInstrumentId = 255;

TSongDef PreviewSongShell(int32_t tickMs, int32_t volume) {
  TSongDef song;
  song.TickMs = tickMs;
  song.Volume = volume;
  song.RowTicks = 24;
  song.Loop = false;
  song.LoopStartRow = 0;
  // PlaceNote fills row 0; row 1 stays empty.
  song.Rows.resize(2);
  return song;
}

void PlaceNote(TSongDef& song, int32_t instrumentIndex, bool isNoise, int note) {
  TSongCell cell;
  cell.HasNote = true;
  cell.Inst = instrumentIndex;
  if (isNoise) {
    // Noise periods run 1..12: note 64 gives 64 mod 12 + 1 = 5, and a negative note gives 8.
    cell.Period = note < 0 ? 8 : note % 12 + 1;
    song.Rows[0].Cells[kSongNoiseChannel] = cell;
  } else {
    // Note -1 gives 60; note 200 gives 127.
    cell.Note = note < 0 ? 60 : std::min(note, 127);
    song.Rows[0].Cells[0] = cell;
  }
}

}  // namespace

TSongInstrument PreviewInstrumentFromRow(const TInstrumentRowTexts& row) {
  TSongInstrument instrument = ReadInstrumentTexts(row);
  // The table index, not this id, places the instrument in the song.
  instrument.Id = -1;
  if (instrument.Kind == skNoise) {
    // A noise voice has no wave, a fixed duty and no slide without a target.
    instrument.Wave = 0;
    instrument.Duty = 50;
    if (instrument.SlideTargetPeriod <= 0) {
      instrument.SlideTargetPeriod = 0;
      instrument.SlideTicks = 0;
    }
  } else {
    instrument.NoiseMode = 0;
    instrument.DecayTicks = 0;
    instrument.SlideTargetPeriod = 0;
    instrument.SlideTicks = 0;
  }
  return instrument;
}

std::optional<TSongDef> BuildInstrumentPreviewSong(const TMusicTabModel& tab, int32_t id, int note,
                                                   std::string& error) {
  // The table gets maxId + 1 entries. Ids 0, 3 and 300 give a table of 4, and the row with id 300
  // is ignored.
  int32_t maxId = -1;
  for (const TInstrumentRowTexts& row : tab.Instruments) {
    const auto rowId = ParseTrimmedInt32(row[icId]);
    if (rowId && *rowId >= 0 && *rowId <= kMaxPreviewInstrumentId) maxId = std::max(maxId, *rowId);
  }
  // Set up front and cleared only once the requested row has been found.
  error = "instrument " + std::to_string(id) + " not found";
  if (id < 0 || id > maxId) return std::nullopt;
  TSongDef song = PreviewSongShell(tab.TempoMs(), tab.Volume());
  song.Instruments.assign(static_cast<size_t>(maxId) + 1, InitInstrumentSpec());
  const TInstrumentRowTexts* requested = nullptr;
  for (const TInstrumentRowTexts& row : tab.Instruments) {
    const auto rowId = ParseTrimmedInt32(row[icId]);
    if (!rowId || *rowId < 0 || *rowId > maxId) continue;
    song.Instruments[static_cast<size_t>(*rowId)] = PreviewInstrumentFromRow(row);
    // A later row with the same id overwrites the slot and becomes `requested`.
    if (*rowId == id) requested = &row;
  }
  if (requested == nullptr) return std::nullopt;
  error.clear();
  PlaceNote(song, id, song.Instruments[static_cast<size_t>(id)].Kind == 1, note);
  return song;
}

TSongDef BuildSingleInstrumentSong(const TSongInstrument& instrument, int note, int32_t tickMs, int32_t volume) {
  TSongDef song = PreviewSongShell(tickMs, volume);
  song.Instruments.push_back(instrument);
  PlaceNote(song, 0, instrument.Kind == 1, note);
  return song;
}
