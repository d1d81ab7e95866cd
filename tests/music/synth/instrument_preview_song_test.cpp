// The one-note songs that let the user hear an instrument.
#include <gtest/gtest.h>

#include "ide/music/synth/instrument_preview_song.h"

namespace {

// Each id text becomes one tone row with wave "saw", kept as text, so ids that are not numbers or
// fall outside 0..255 ("x", "-2", "300") reach the builder unchanged.
TMusicTabModel TabWithIds(std::initializer_list<const char*> ids) {
  TMusicTabModel tab;
  for (const char* id : ids) {
    TInstrumentRowTexts row;
    row[icId] = id;
    row[icType] = "tone";
    row[icWave] = "saw";
    tab.Instruments.push_back(row);
  }
  return tab;
}

TEST(InstrumentPreviewSongTest, SlotsUpToTheHighestIdAndNotFound) {
  TMusicTabModel tab = TabWithIds({"0", "1", "5", "300", "-2", "x"});
  std::string error;
  // A note of -1 previews at note 60. The song gets six slots because 5 is the highest usable id:
  // "300" is past 255, and "-2" and "x" name no slot. Row 0 plays the note and row 1 stays empty,
  // so the note ends and the song does not loop.
  auto song = BuildInstrumentPreviewSong(tab, 5, -1, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->Instruments.size(), 6u);
  EXPECT_EQ(song->RowTicks, 24);
  EXPECT_FALSE(song->Loop);
  ASSERT_EQ(song->Rows.size(), 2u);
  EXPECT_TRUE(song->Rows[0].Cells[0].HasNote);
  EXPECT_EQ(song->Rows[0].Cells[0].Note, 60);
  EXPECT_EQ(song->Rows[0].Cells[0].Inst, 5);
  EXPECT_FALSE(song->Rows[1].Cells[0].HasNote);
  // Slot 3 exists only because a higher id does; no row in the tab fills it.
  EXPECT_EQ(song->Instruments[3].Volume, 192);  // an unused slot keeps the defaults

  // An absent id gives a null song and sets the error text.
  EXPECT_FALSE(BuildInstrumentPreviewSong(tab, 3, -1, error));
  EXPECT_EQ(error, "instrument 3 not found");
  EXPECT_FALSE(BuildInstrumentPreviewSong(tab, 300, -1, error));  // ids past 255 are not previewed
  EXPECT_EQ(error, "instrument 300 not found");
  // Both a negative id and an empty tab fail.
  EXPECT_FALSE(BuildInstrumentPreviewSong(tab, -1, -1, error));
  EXPECT_FALSE(BuildInstrumentPreviewSong(TMusicTabModel{}, 0, -1, error));
}

TEST(InstrumentPreviewSongTest, NoiseRowsWithSlideAndPeriod) {
  TMusicTabModel tab = TabWithIds({"0"});
  // The type text is matched regardless of case and trailing space. "periodic" in the wave column
  // names noise mode 1, and the duty column is not read for noise, so Duty stays 50.
  tab.Instruments[0][icType] = "Noise ";
  tab.Instruments[0][icWave] = "periodic";
  tab.Instruments[0][icDuty] = "10";
  // A space separates the slide's target period and ticks just as a colon does.
  tab.Instruments[0][icSlide] = "40 8";
  tab.Instruments[0][icTremolo] = "30:4:0";
  tab.Instruments[0][icDecayTicks] = "3";
  std::string error;
  auto song = BuildInstrumentPreviewSong(tab, 0, 61, error);
  ASSERT_TRUE(song);
  const TSongInstrument& noise = song->Instruments[0];
  EXPECT_EQ(noise.Kind, 1);
  EXPECT_EQ(noise.DecayTicks, 3);
  EXPECT_EQ(noise.NoiseMode, 1);
  EXPECT_EQ(noise.Duty, 50);
  EXPECT_EQ(noise.SlideTargetPeriod, 40);
  EXPECT_EQ(noise.SlideTicks, 8);
  EXPECT_EQ(noise.TremoloDepth, 30);
  EXPECT_EQ(noise.TremoloRate, 4);
  // For noise, the preview note picks the period: 61 % 12 + 1 = 2.
  EXPECT_EQ(song->Rows[0].Cells[kSongNoiseChannel].Period, 61 % 12 + 1);
  EXPECT_FALSE(song->Rows[0].Cells[0].HasNote);

  // A zero target period drops the slide's ticks. With note -1, the cell's period is 8.
  tab.Instruments[0][icSlide] = "0:8";
  song = BuildInstrumentPreviewSong(tab, 0, -1, error);
  EXPECT_EQ(song->Instruments[0].SlideTicks, 0);
  EXPECT_EQ(song->Rows[0].Cells[kSongNoiseChannel].Period, 8);
}

TEST(InstrumentPreviewSongTest, ToneDefaultsAndTheDialogSong) {
  TMusicTabModel tab = TabWithIds({"2"});
  // A volume that is no number falls back to 192, and a duty of 0 falls back to 50.
  tab.Instruments[0][icVolume] = "loud";
  tab.Instruments[0][icDuty] = "0";
  tab.Instruments[0][icPwm] = "10:2:1";
  tab.Instruments[0][icDecayTicks] = "4";  // read for noise only, as the compiler does
  std::string error;
  auto song = BuildInstrumentPreviewSong(tab, 2, 200, error);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->Instruments[2].DecayTicks, 0);
  EXPECT_EQ(song->Instruments[2].Volume, 192);
  EXPECT_EQ(song->Instruments[2].Duty, 50);
  EXPECT_EQ(song->Instruments[2].Wave, 2);
  EXPECT_EQ(song->Instruments[2].PwmDelay, 1);
  // Note 200 is clamped to 127.
  EXPECT_EQ(song->Rows[0].Cells[0].Note, 127);
  EXPECT_EQ(song->TickMs, 72);

  // The given instrument is copied into slot 0, and the tick length and song volume come from the
  // arguments.
  TSongDef single = BuildSingleInstrumentSong(song->Instruments[2], 64, 50, 100);
  ASSERT_EQ(single.Instruments.size(), 1u);
  EXPECT_EQ(single.Rows[0].Cells[0].Inst, 0);
  EXPECT_EQ(single.Rows[0].Cells[0].Note, 64);
  EXPECT_EQ(single.TickMs, 50);
  EXPECT_EQ(single.Volume, 100);
}

}  // namespace
