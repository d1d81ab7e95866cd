// Every number of a song at the 32-bit limits (and at 0 and -1): the
// player's song reader keeps what the compiler would refuse within the
// compiler's ranges, and nothing the synthesizer computes from any of them
// overflows. The sanitizer build stops the test at the first signed overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_reader.h"
#include "ide/music/synth/song_def.h"
#include "ide/music/synth/song_render.h"
#include "ide/music/synth/zmu_player.h"

namespace field_limits_test {
namespace {

const int32_t kLimitValues[] = {INT32_MIN, INT32_MAX, 0, -1};

// A short looping song that uses every kind of number: instruments with
// envelopes, vibrato, PWM, tremolo, decay and slides; cells with volumes and
// durations on all five channels; every command.
const char* const kBaseSong = R"({
  "version": 1, "format": "tracker", "tickMs": 10, "volume": 200, "rowTicks": 2, "loop": true, "loopStartRow": 0,
  "instruments": [
    {"id": 0, "type": "tone", "wave": "pulse", "volume": 220, "duty": 30, "attackMs": 5, "decayMs": 5,
     "sustain": 128, "releaseMs": 5, "vibratoDepth": 40, "vibratoRate": 50, "vibratoDelay": 1, "pwmDepth": 30,
     "pwmRate": 20, "pwmDelay": 1, "tremoloDepth": 50, "tremoloRate": 30, "tremoloDelay": 1},
    {"id": 1, "type": "noise", "noiseMode": 3, "volume": 200, "decayTicks": 4, "slideTargetPeriod": 30,
     "slideTicks": 3, "attackMs": 0, "decayMs": 0, "sustain": 0, "releaseMs": 0, "tremoloDepth": 20,
     "tremoloRate": 10, "tremoloDelay": 0},
    {"id": 2, "type": "tone", "wave": 4, "volume": 180, "duty": 60, "decayTicks": 3}
  ],
  "rows": [
    {"ch0": {"note": 60, "inst": 0, "volume": 200, "dur": 3}, "ch1": {"note": 64, "inst": 2},
     "ch2": {"note": 67, "inst": 0}, "ch3": {"note": 72, "inst": 2, "volume": 100},
     "noise": {"period": 5, "inst": 1, "dur": 2},
     "cmds": [{"tick": 0, "type": "tempo", "tickMs": 10}, {"tick": 1, "type": "volume", "volume": 200},
              {"tick": 1, "type": "transpose", "value": 2}, {"tick": 1, "type": "duty", "ch": 0, "value": 40},
              {"tick": 1, "type": "toneSlide", "ch": 1, "targetMilliHz": 500000, "ticks": 3},
              {"tick": 1, "type": "toneSlide", "ch": 2, "targetNote": 50, "ticks": 2},
              {"tick": 1, "type": "toneSlide", "ch": 0, "targetFrequency": 300, "ticks": 0},
              {"tick": 1, "type": "noiseMode", "mode": "periodic"}, {"tick": 1, "type": "noiseEnv", "decayTicks": 3},
              {"tick": 1, "type": "noiseSlide", "targetPeriod": 20, "ticks": 2},
              {"tick": 1, "type": "noisePeriod", "period": 9}, {"tick": 1, "type": "transpose", "ch": 2, "value": -3},
              {"tick": 1, "type": "channelStop", "ch": 3}]},
    {"ch0": {"volume": 90}, "ch1": {"note": 65, "volume": 255}, "noise": {"period": 7, "inst": 1},
     "cmd": {"type": "tempo", "tickMs": 12}},
    {"ch0": {"note": 62}, "ch1": {"off": true}, "cmds": [{"tick": 1, "type": "stopAll"}, {"tick": 1, "type": "end"}]}
  ]
})";

// The JSON pointers of every integer in the song.
void CollectIntegers(const MusicJson& value, const std::string& pointer, std::vector<std::string>& out) {
  if (value.is_number_integer()) {
    out.push_back(pointer);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) CollectIntegers(it.value(), pointer + "/" + it.key(), out);
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); i++) CollectIntegers(value[i], pointer + "/" + std::to_string(i), out);
  }
}

// What the compiler would refuse, the reader has clamped into its ranges (or
// left where the player ignores it: a channel, a note, an instrument id).
void ExpectWithinCompilerRanges(const TSongDef& song) {
  EXPECT_TRUE(kSongTickMsRange.Holds(song.TickMs)) << song.TickMs;
  EXPECT_TRUE(kSongVolumeRange.Holds(song.Volume)) << song.Volume;
  EXPECT_TRUE(kSongRowTicksRange.Holds(song.RowTicks)) << song.RowTicks;
  EXPECT_TRUE(kSongLoopStartRowRange.Holds(song.LoopStartRow)) << song.LoopStartRow;
  for (const TSongInstrument& instrument : song.Instruments) {
    for (const TSongInstrumentField& field : kSongInstrumentFields) {
      EXPECT_TRUE(field.Range.Holds(instrument.*field.Member)) << field.Key << " " << instrument.*field.Member;
    }
  }
  for (const TSongRow& row : song.Rows) {
    for (const TSongCell& cell : row.Cells) {
      EXPECT_TRUE(cell.Volume == -1 || kSongVolumeRange.Holds(cell.Volume)) << cell.Volume;
      EXPECT_TRUE(kCellPeriodRange.Holds(cell.Period)) << cell.Period;
    }
    for (const TSongTimedCmd& command : row.Commands) {
      const std::string kind = "command kind " + std::to_string(command.Kind);
      switch (command.Kind) {
        case sckTempo: EXPECT_TRUE(kSongTickMsRange.Holds(command.A)) << kind; break;
        case sckVolume: EXPECT_TRUE(kSongVolumeRange.Holds(command.A)) << kind; break;
        case sckTranspose: EXPECT_TRUE(kTransposeRange.Holds(command.A)) << kind; break;
        case sckToneSlide: EXPECT_TRUE(kSongByteRange.Holds(command.C)) << kind; break;
        case sckNoiseEnvelope: EXPECT_TRUE(kSongByteRange.Holds(command.A)) << kind; break;
        case sckNoiseSlide:
          EXPECT_LE(command.A, kNoisePeriodRange.Max) << kind;
          EXPECT_LE(command.B, kSongByteRange.Max) << kind;
          break;
        case sckNoisePeriod: EXPECT_LE(command.A, kNoisePeriodRange.Max) << kind; break;
        case kSongCmdChannelTranspose: EXPECT_TRUE(kTransposeRange.Holds(command.B)) << kind; break;
        default: break;
      }
    }
  }
}

TEST(FieldLimits, TheReportedSongVolumeIsClamped) {
  MusicJson song = MusicJson::parse(kBaseSong);
  song["volume"] = INT32_MAX;
  const TSongDef read = SongDefFromJson(song.dump());
  EXPECT_EQ(read.Volume, 255);
  const std::vector<int16_t> frames = RenderSongFrames(std::make_shared<TSongDef>(read), 22050, 8000);
  EXPECT_EQ(frames.size(), 16000u);
}

TEST(FieldLimits, EveryNumberOfASongDocument) {
  const MusicJson base = MusicJson::parse(kBaseSong);
  std::vector<std::string> pointers;
  CollectIntegers(base, "", pointers);
  ASSERT_GT(pointers.size(), 80u);
  for (const std::string& pointer : pointers) {
    for (int32_t value : kLimitValues) {
      SCOPED_TRACE(pointer + " = " + std::to_string(value));
      MusicJson song = base;
      song[MusicJson::json_pointer(pointer)] = value;
      auto read = std::make_shared<TSongDef>(SongDefFromJson(song.dump()));
      ExpectWithinCompilerRanges(*read);
      for (uint32_t rate : {22050u, 44100u}) RenderSongFrames(read, rate, 6000);
    }
  }
}

// Songs built in code, not read from a document: the player guards its own
// arithmetic, for a song and for a preview note on it. Each setting at a
// limit alone, then all of them at once.
TEST(FieldLimits, SongSettingsGivenToThePlayerDirectly) {
  const TSongDef base = SongDefFromJson(kBaseSong);
  using Setting = int32_t TSongDef::*;
  const std::vector<std::vector<Setting>> groups = {
      {&TSongDef::TickMs}, {&TSongDef::Volume}, {&TSongDef::RowTicks}, {&TSongDef::LoopStartRow},
      {&TSongDef::TickMs, &TSongDef::Volume, &TSongDef::RowTicks, &TSongDef::LoopStartRow}};
  for (const std::vector<Setting>& group : groups) {
    for (int32_t value : kLimitValues) {
      SCOPED_TRACE(std::to_string(group.size()) + " settings at " + std::to_string(value));
      auto song = std::make_shared<TSongDef>(base);
      for (Setting setting : group) (*song).*setting = value;
      std::vector<int16_t> buffer(2 * 8192);
      TZmuPlayer player(song, 44100);
      player.SetStartRow(value);
      player.Render(buffer.data(), 8192);
      EXPECT_GE(player.GetPlayingRow(), 0);
      TZmuPlayer preview(song, 44100);
      preview.EnterPreviewMode();
      preview.PreviewNote(song->Instruments[0], 60, value);
      preview.Render(buffer.data(), 8192);
    }
  }
}

}  // namespace
}  // namespace field_limits_test
