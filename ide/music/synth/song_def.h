// TSongDef: the in-memory song that the tracker player plays, read leniently
// from a song document (nothing is refused but text that is no JSON object;
// a number the compiler would refuse is clamped into the compiler's range,
// song_reader.h, or left where the player ignores it). The editor builds it
// from a tab with BuildSongDef.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ide/music/core/song_reader.h"
#include "ide/music/core/song_tab_model.h"

constexpr int kSongChannels = 5;  // tone channels 0..3, noise channel 4
constexpr int kSongNoiseChannel = 4;

// Command kinds 0..12 are those of ReadSongCommand (TSongCommandKind); the
// compiler-only channel transpose ("transpose" with "ch") is read as well, so
// that the preview transposes as the compiled song does.
constexpr int32_t kSongCmdChannelTranspose = 13;  // A = channel, B = semitones

// The player's instrument is the document's 22-field record; the table's
// index is the id, and a fresh record is the default instrument (a square at
// volume 192, duty 50).
using TSongInstrument = TSongInstrumentSpec;

struct TSongCell {
  bool HasNote = false;
  bool IsOff = false;
  int32_t Note = -1;    // tone cells; -1 none
  int32_t Period = 1;   // noise cells
  int32_t Inst = -1;    // instrument id; -1 none
  int32_t Volume = -1;  // -1 none
  int32_t Dur = -1;     // wait code 1..15 of the automatic off; -1 none
};

struct TSongTimedCmd {
  int32_t Tick = 0;  // within the row
  int32_t Kind = 0;  // 0: nothing
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
};

struct TSongRow {
  std::array<TSongCell, kSongChannels> Cells{};
  std::vector<TSongTimedCmd> Commands;  // sorted by tick
  TSongTimedCmd FirstCommand;           // applied at the row's start when Commands is empty
};

struct TSongDef {
  int32_t TickMs = 72;
  int32_t Volume = 185;
  int32_t RowTicks = 8;
  bool Loop = true;
  int32_t LoopStartRow = 0;
  std::vector<TSongInstrument> Instruments;  // indexed by instrument id
  std::vector<TSongRow> Rows;
};

// A song document read leniently. Throws std::runtime_error for text that is
// not JSON (the parser's message) or whose root is not an object ("Generated
// music JSON is not an object").
TSongDef SongDefFromJson(std::string_view jsonText);

// The song of a tab as the preview plays it: BuildSongJson, then SongDefFromJson.
TSongDef BuildSongDef(const TMusicTabModel& tab);

// Ticks of wait code 1..15 (1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64); 0 otherwise.
int32_t WaitCodeTicks(int32_t code);
