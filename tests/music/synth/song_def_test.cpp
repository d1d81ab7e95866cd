// The preview loader's lenient reading of a song document.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ide/music/core/music_templates.h"
#include "ide/music/core/song_mapping.h"
#include "ide/music/synth/song_def.h"

namespace {

// Returns the message of a std::runtime_error thrown by the reader, or an empty string if reading
// succeeds. Other exception types pass through.
std::string ErrorOf(const std::string& text) {
  try {
    SongDefFromJson(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(SongDef, OnlyTextThatIsNoJsonObjectIsRefused) {
  // Only text that parses to something other than an object is refused with this message. Text
  // that cuts off mid-document fails with some other error, and an empty object is accepted.
  EXPECT_EQ(ErrorOf("[1]"), "Generated music JSON is not an object");
  EXPECT_EQ(ErrorOf("12"), "Generated music JSON is not an object");
  EXPECT_NE(ErrorOf("{\"rows\":"), "");
  EXPECT_EQ(ErrorOf("{}"), "");
}

TEST(SongDef, SongSettingsAndTheirDefaults) {
  const TSongDef empty = SongDefFromJson("{}");
  EXPECT_EQ(empty.TickMs, 72);
  EXPECT_EQ(empty.Volume, 185);
  EXPECT_EQ(empty.RowTicks, 8);  // as the compiler reads it
  EXPECT_TRUE(empty.Loop);
  EXPECT_EQ(empty.LoopStartRow, 0);
  EXPECT_TRUE(empty.Instruments.empty());
  EXPECT_TRUE(empty.Rows.empty());

  // A tick length or volume of 0 falls back to the default (72 and 185) instead of being clamped.
  // The non-object row 5 still takes a place, so row indices match the document.
  const TSongDef song = SongDefFromJson(
      R"({"tickMs":0,"volume":0,"rowTicks":3,"loop":false,"loopStartRow":2,"rows":[{},5,{"ch0":{"note":60}}]})");
  EXPECT_EQ(song.TickMs, 72);
  EXPECT_EQ(song.Volume, 185);
  EXPECT_EQ(song.RowTicks, 3);
  EXPECT_FALSE(song.Loop);
  EXPECT_EQ(song.LoopStartRow, 2);
  ASSERT_EQ(song.Rows.size(), 3u);
  EXPECT_FALSE(song.Rows[1].Cells[0].HasNote);  // a row that is no object is empty
  EXPECT_EQ(song.Rows[2].Cells[0].Note, 60);
}

TEST(SongDef, InstrumentsBySlot) {
  const TSongDef song = SongDefFromJson(R"({"instruments":[
      {"id":3,"type":"noise","noiseMode":"dark","volume":100,"decayTicks":5,"vibratoDepth":9,"tremoloDepth":7},
      {"id":1,"wave":"SINE ","duty":20,"vibratoDepth":30,"pwmRate":4,"attackMs":"15"},
      {"id":2,"type":"noise","wave":"periodic"},
      {"id":4,"wave":3},
      {"id":2000000000,"volume":1},{"id":-1},{"volume":2},7,
      {"id":1,"wave":"saw","volume":99}]})");
  // The slot count is the highest kept id plus one: 4 + 1 = 5. Ids 2000000000 and -1, the element
  // without an id and the bare 7 are all dropped.
  ASSERT_EQ(song.Instruments.size(), 5u);  // ids outside 0..255 are skipped
  EXPECT_EQ(song.Instruments[0].Kind, skTone);  // never named: the default instrument
  EXPECT_EQ(song.Instruments[0].Volume, 192);
  EXPECT_EQ(song.Instruments[1].Wave, 2);  // the later element with the same id wins
  EXPECT_EQ(song.Instruments[1].Volume, 99);
  // A later element with the same id replaces the earlier one entirely, so its missing vibrato
  // reads as 0 instead of keeping 30.
  EXPECT_EQ(song.Instruments[1].VibratoDepth, 0);
  EXPECT_EQ(song.Instruments[2].Kind, skNoise);
  EXPECT_EQ(song.Instruments[2].NoiseMode, 1);  // the "wave" text names the mode
  const TSongInstrument& noise = song.Instruments[3];
  EXPECT_EQ(noise.Kind, skNoise);
  EXPECT_EQ(noise.NoiseMode, 3);
  EXPECT_EQ(noise.Volume, 100);
  EXPECT_EQ(noise.DecayTicks, 5);
  EXPECT_EQ(noise.VibratoDepth, 0);  // tone only
  EXPECT_EQ(noise.TremoloDepth, 7);
  EXPECT_EQ(song.Instruments[4].Wave, 3);  // a wave number, as the compiler reads it

  // The wave text is matched regardless of case and trailing space, and a number given as text
  // ("15") is read as a number.
  const TSongDef first = SongDefFromJson(R"({"instruments":[{"id":0,"wave":"SINE ","duty":20,"vibratoDepth":30,"pwmRate":4,"attackMs":"15"}]})");
  EXPECT_EQ(first.Instruments[0].Wave, 4);
  EXPECT_EQ(first.Instruments[0].Duty, 20);
  EXPECT_EQ(first.Instruments[0].VibratoDepth, 30);
  EXPECT_EQ(first.Instruments[0].PwmRate, 4);
  EXPECT_EQ(first.Instruments[0].AttackMs, 15);
}

TEST(SongDef, Cells) {
  const TSongDef song = SongDefFromJson(R"({"rows":[{
      "ch0":{"note":"C-4","inst":"2","volume":80,"dur":3},
      "ch1":{"note":"OFF"},
      "ch2":{"note":"loud","inst":"x","dur":16},
      "ch3":{"note":62,"off":true},
      "noise":{"period":"N05"}},
      {"ch0":{"note":"---","volume":9},"noise":{"period":"?"},"ch1":{"inst":4}}]})");
  const auto& cells = song.Rows[0].Cells;
  EXPECT_TRUE(cells[0].HasNote);
  // "C-4" reads as 60, and an instrument given as text "2" reads as 2.
  EXPECT_EQ(cells[0].Note, 60);
  EXPECT_EQ(cells[0].Inst, 2);
  EXPECT_EQ(cells[0].Volume, 80);
  EXPECT_EQ(cells[0].Dur, 3);
  EXPECT_TRUE(cells[1].IsOff);
  EXPECT_TRUE(cells[2].HasNote);
  // A note text that cannot be read still counts as a note, with Note -1. An instrument "x"
  // becomes -1, and duration code 16 waits 0 ticks.
  EXPECT_EQ(cells[2].Note, -1);
  EXPECT_EQ(cells[2].Inst, -1);
  EXPECT_EQ(WaitCodeTicks(cells[2].Dur), 0);
  // "off": true wins over the note given in the same cell.
  EXPECT_TRUE(cells[3].IsOff);
  EXPECT_EQ(cells[4].Period, 5);
  const auto& next = song.Rows[1].Cells;
  // "---" is no note, but the cell's volume is still kept.
  EXPECT_FALSE(next[0].HasNote);
  EXPECT_EQ(next[0].Volume, 9);
  EXPECT_TRUE(next[4].HasNote);
  // An unreadable period "?" still counts as a note, with period 1.
  EXPECT_EQ(next[4].Period, 1);
  EXPECT_FALSE(next[1].HasNote);
  EXPECT_EQ(next[1].Inst, 4);
  EXPECT_EQ(WaitCodeTicks(3), 3);
  // Wait codes are not tick counts past the low end: code 15 waits 64 ticks.
  EXPECT_EQ(WaitCodeTicks(15), 64);
}

TEST(SongDef, CommandsSortedByTheirClampedTicks) {
  // With 4 ticks per row, tick 9 clamps to 3 and tick -2 to 0. Commands are then ordered by tick,
  // and within a tick "cmd" comes before the "cmds" entries in their listed order.
  const TSongDef song = SongDefFromJson(R"({"rowTicks":4,"volume":150,"rows":[
      {"cmd":{"type":"vol"},"cmds":[{"tick":9,"type":"end"},{"tick":-2,"type":"tempo"},{"tick":1,"type":"jump","offset":3},
                                   {"tick":1,"type":"transpose","ch":2,"value":-5},{"type":"transpose","value":7}]},
      {"cmds":[{"tick":2,"type":"noiseMode","mode":"short"}]}, {}]})");
  const std::vector<TSongTimedCmd>& commands = song.Rows[0].Commands;
  ASSERT_EQ(commands.size(), 5u);  // "jump" is not read
  EXPECT_EQ(commands[0].Kind, sckVolume);
  // "vol" is read as a volume command. Without a value it takes the song volume of 150, and a
  // tempo without tickMs takes 72.
  EXPECT_EQ(commands[0].A, 150);  // the song's volume is the default
  EXPECT_EQ(commands[1].Kind, sckTempo);
  EXPECT_EQ(commands[1].A, 72);
  EXPECT_EQ(commands[2].Kind, sckTranspose);
  EXPECT_EQ(commands[2].A, 7);
  EXPECT_EQ(commands[3].Kind, kSongCmdChannelTranspose);
  EXPECT_EQ(commands[3].A, 2);
  EXPECT_EQ(commands[3].B, -5);
  EXPECT_EQ(commands[4].Kind, sckEnd);
  EXPECT_EQ(commands[4].Tick, 3);
  EXPECT_EQ(song.Rows[0].FirstCommand.Kind, sckVolume);
  // FirstCommand comes only from a row's "cmd", so row 1 reports unknown even though its "cmds"
  // holds noiseMode "short", read as 2.
  EXPECT_EQ(song.Rows[1].FirstCommand.Kind, sckUnknown);
  EXPECT_EQ(song.Rows[1].Commands[0].A, 2);
  EXPECT_TRUE(song.Rows[2].Commands.empty());
}

TEST(SongDef, BuildSongDefReadsWhatTheTabWrites) {
  TMusicTabModel tab;
  // Loads template 3 into a tab, then compares the song built straight from the tab with the song
  // read back from the tab's JSON.
  ApplySongJson(MusicJson::parse(MusicTemplateJson(3)), tab);
  const TSongDef built = BuildSongDef(tab);
  const TSongDef read = SongDefFromJson(BuildSongJson(tab));
  EXPECT_EQ(built.Rows.size(), read.Rows.size());
  EXPECT_EQ(built.Instruments.size(), read.Instruments.size());
  EXPECT_EQ(built.TickMs, tab.TempoMs());
  EXPECT_EQ(built.RowTicks, tab.RowTicks());
  // The template has more than four rows, so the equal row counts compare real content.
  EXPECT_GT(built.Rows.size(), 4u);
}

}  // namespace
