// The editor's song mapping without widgets: cell texts to JSON and back, the
// instrument rows, the settings, and the values a load-then-save must keep.
#include <gtest/gtest.h>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/song_mapping.h"

namespace {

MusicJson Json(const std::string& text) { return MusicJson::parse(text); }

// "none" stands for a cell that writes nothing at all, which keeps it apart from an empty object.
std::string Dump(const std::optional<MusicJson>& json) { return json ? json->dump() : "none"; }

std::string Joined(const TCellTexts& texts) { return texts[0] + "|" + texts[1] + "|" + texts[2] + "|" + texts[3]; }

// A tab loaded from a document given as text.
TMusicTabModel Loaded(const std::string& song) {
  TMusicTabModel tab;
  ApplySongJson(Json(song), tab);
  return tab;
}

// A cell writes nothing unless it has a note, an OFF or an instrument. In the "---" cases a
// duration alone is dropped. Note texts are trimmed and read without regard to case, so " c#4 "
// becomes MIDI 61, and an unreadable instrument such as "x" is left out. Text that is neither a
// note nor a number is kept as an upper-cased string. In noise cells "N7", "n07" and "12" are all
// periods, and an unreadable period is kept as a string.
TEST(SongMapping, CellTextsToJson) {
  struct Case {
    TCellTexts texts;
    bool noise;
    const char* json;
  } cases[] = {
      {{"", "", "", ""}, false, "none"},
      {{"---", "..", "..", ".."}, false, "none"},
      {{"---", "..", "..", "05"}, false, "none"},
      {{"---", "", "", "05"}, false, "none"},
      {{"OFF", "..", "..", "05"}, false, R"({"off":true,"dur":5})"},
      {{" c#4 ", "03", "200", "02"}, false, R"({"note":61,"inst":3,"volume":200,"dur":2})"},
      {{"61", "x", "..", ".."}, false, R"({"note":61})"},
      {{"xy", "", "", ""}, false, R"({"note":"XY"})"},
      {{"200", "", "", ""}, false, R"({"note":200})"},
      {{"N7", "..", "..", ".."}, true, R"({"period":7})"},
      {{"n07", "..", "..", ".."}, true, R"({"period":7})"},
      {{"12", "..", "..", ".."}, true, R"({"period":12})"},
      {{"XY", "..", "..", ".."}, true, R"({"period":"XY"})"},
      {{"---", "04", "..", ".."}, true, R"({"inst":4})"},
      {{"off", "", "", ""}, true, R"({"off":true})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dump(CellTextsToJson(c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.noise)), c.json)
        << Joined(c.texts);
  }
}

// OFF wins over a note in the same cell. Numbers become note names and two-digit fields, so inst 3
// shows as "03". Strings are shown as written, and "7" becomes "07". In noise cells a numeric
// period, or even a "note" key, shows as N and at least two digits: 7 gives "N07" and 300 gives
// "N300". An unreadable period string shows as "---", and "off" shows as "OFF".
TEST(SongMapping, CellJsonToTexts) {
  struct Case {
    const char* json;
    bool noise;
    const char* texts;
  } cases[] = {
      {R"({})", false, "---|..|..|.."},
      {R"({"off":true,"note":60})", false, "OFF|..|..|.."},
      {R"({"note":60,"inst":3,"volume":200,"dur":5})", false, "C-4|03|200|05"},
      {R"({"note":"XY"})", false, "XY|..|..|.."},
      {R"({"note":"c-4","inst":"7","volume":"loud"})", false, "c-4|07|loud|.."},
      // Out of range stays a number (validation flags it); it is not lost as "---".
      {R"({"note":200})", false, "200|..|..|.."},
      {R"({"note":-5})", false, "-5|..|..|.."},
      {R"({"period":7})", true, "N07|..|..|.."},
      {R"({"note":300})", true, "N300|..|..|.."},
      {R"({"period":"XY"})", true, "---|..|..|.."},
      {R"({"period":"N12"})", true, "N12|..|..|.."},
      {R"({"period":-3})", true, "-3|..|..|.."},
      {R"({"period":"off","inst":4})", true, "OFF|04|..|.."},
  };
  for (const Case& c : cases) EXPECT_EQ(Joined(CellJsonToTexts(Json(c.json), c.noise)), c.texts) << c.json;
}

// Settings may be strings or out-of-range numbers. "70000" is read as a number and capped at
// 65535, tickMs 300 is capped at 255, volume -4 is raised to 0, and loop 1 counts as true.
TEST(SongMapping, SettingsAreClamped) {
  TMusicTabModel tab = Loaded(R"({"tickMs":300,"volume":-4,"rowTicks":"70000","loop":1,"loopStartRow":3000000000})");
  EXPECT_EQ(tab.TempoMs(), 255);
  EXPECT_EQ(tab.Volume(), 0);
  EXPECT_EQ(tab.RowTicks(), 65535);
  EXPECT_TRUE(tab.Loop());
  EXPECT_EQ(tab.LoopRow(), 65535);
  // A tickMs of 1.5 is not a whole number, so the tempo falls back to 72, the starter value.
  tab = Loaded(R"({"tickMs":1.5,"loop":false})");
  EXPECT_EQ(tab.TempoMs(), 72);
  EXPECT_FALSE(tab.Loop());
  // Without instruments and rows: the starter instruments and rows of a new song.
  EXPECT_EQ(tab.Instruments, StarterInstrumentRows());
  EXPECT_EQ(tab.Rows, StarterTrackerRows());
}

TEST(SongMapping, StarterTabAsJson) {
  TMusicTabModel tab;
  tab.Instruments = StarterInstrumentRows();
  tab.Rows = StarterTrackerRows();
  // The song is written compactly, with its members in a fixed order. The noise instrument gets
  // all four envelope fields, and the tempo command gets an explicit tick 0.
  const std::string json = BuildSongJson(tab);
  EXPECT_EQ(json,
            R"({"version":1,"format":"tracker","tickMs":72,"volume":185,"loop":true,"loopStartRow":0,"rowTicks":8,)"
            R"("instruments":[{"id":0,"name":"Pulse","type":"tone","wave":"pulse","duty":18,"volume":154},)"
            R"({"id":1,"name":"Bass","type":"tone","wave":"triangle","duty":50,"volume":122},)"
            R"({"id":2,"name":"Lead","type":"tone","wave":"saw","duty":50,"volume":138},)"
            R"({"id":3,"name":"Snare","type":"noise","noiseMode":"white","attackMs":0,"decayMs":90,"sustain":0,"releaseMs":0,"volume":113}],)"
            R"("rows":[{"ch0":{"note":60,"inst":0},"ch1":{"note":48,"inst":1},"cmds":[{"type":"tempo","tickMs":72,"tick":0}]},)"
            R"({"ch0":{"note":64},"ch1":{"note":52}},{},{"cmds":[{"type":"end","tick":0}]}]})");
  EXPECT_TRUE(CompileMusicJson(json).ok);
  // Row numbers are padded to three digits.
  EXPECT_EQ(RowNumberText(7), "007");
  // TrackerCell's row argument is the Rows index plus 2. Row 2 reads Rows[0], where ch1's note 48
  // shows as "C-3", and row 5 reads Rows[3], the END row.
  EXPECT_EQ(tab.TrackerCell(TrackerColumn(1, tkNote), 2), "C-3");
  EXPECT_EQ(tab.TrackerCell(kTrackerCommandColumn, 5), "END");
}

// A row without an id is not written. An unreadable id "x" becomes -1, and the name is made from
// it. Defaults are wave square, duty 50 and volume 192. The envelope is only written when some
// field is nonzero: attack "0" with an empty sustain writes none, but release 7 writes all four
// fields. Triples take colons or spaces, and missing parts become 0. A noise instrument ignores
// vibrato, takes its mode from the wave column in lower case, and drops a slide whose target is 0.
TEST(SongMapping, InstrumentRowsToJson) {
  auto row = [](std::initializer_list<std::pair<TInstrumentColumn, const char*>> cells) {
    TInstrumentRowTexts texts;
    for (const auto& [column, text] : cells) texts[column] = text;
    return texts;
  };
  struct Case {
    TInstrumentRowTexts row;
    const char* json;  // "skipped": not written
  } cases[] = {
      {row({{icName, "No id"}, {icVolume, "9"}}), "skipped"},
      {row({{icId, "x"}}), R"({"id":-1,"name":"Instrument -1","type":"tone","wave":"square","duty":50,"volume":192})"},
      {row({{icId, "4"}, {icType, "Tone"}, {icWave, "SINE"}, {icAttackMs, "0"}, {icSustain, ""}}),
       R"({"id":4,"name":"Instrument 4","type":"tone","wave":"sine","duty":50,"volume":192})"},
      {row({{icId, "4"}, {icReleaseMs, "7"}}),
       R"({"id":4,"name":"Instrument 4","type":"tone","wave":"square","duty":50,"attackMs":0,"decayMs":0,"sustain":0,"releaseMs":7,"volume":192})"},
      {row({{icId, "5"}, {icVibratoDepth, "3"}, {icVibratoRate, "20"}, {icPwm, "30:4:0"}, {icTremolo, "1 2"}}),
       R"({"id":5,"name":"Instrument 5","type":"tone","wave":"square","duty":50,"vibratoDepth":3,"vibratoRate":20,"vibratoDelay":0,"pwmDepth":30,"pwmRate":4,"pwmDelay":0,"tremoloDepth":1,"tremoloRate":2,"tremoloDelay":0,"volume":192})"},
      {row({{icId, "6"}, {icType, " Noise "}, {icSlide, "0:8"}}),
       R"({"id":6,"name":"Instrument 6","type":"noise","noiseMode":"white","volume":192})"},
      {row({{icId, "6"}, {icType, "noise"}, {icWave, "Dark"}, {icSlide, "12 8"}, {icVibratoDepth, "9"}}),
       R"({"id":6,"name":"Instrument 6","type":"noise","noiseMode":"dark","slideTargetPeriod":12,"slideTicks":8,"volume":192})"},
      {row({{icId, "6"}, {icType, "noise"}, {icSlide, "12:8"}}),
       R"({"id":6,"name":"Instrument 6","type":"noise","noiseMode":"white","slideTargetPeriod":12,"slideTicks":8,"volume":192})"},
  };
  for (const Case& c : cases) {
    TMusicTabModel tab;
    tab.Instruments = {c.row};
    MusicJson song = Json(BuildSongJson(tab));
    // An empty instruments array means the row was skipped.
    const std::string written = song["instruments"].empty() ? "skipped" : song["instruments"][0].dump();
    EXPECT_EQ(written, c.json);
  }
}

// Names come from the instrument's position in the array, not its id, so id 3 is named "Instrument
// 0". The second entry has no id and gets id "1", also from its position. A noise instrument still
// shows duty 50 and keeps decayTicks in its own column, leaving decayMs empty. A non-object entry
// (5) becomes an empty row. Numeric waves and modes are mapped to names (4 to "sine", 2 to
// "short"), but 9 is kept as "9".
TEST(SongMapping, InstrumentsFromJson) {
  TMusicTabModel tab = Loaded(
      R"({"tickMs":48,"instruments":[{"id":3,"type":"noise","decayTicks":3,"slideTargetPeriod":30,"slideTicks":4},)"
      R"({"wave":4,"volume":"200","vibratoDepth":2,"vibratoRate":5,"pwmDepth":1,"tremoloDepth":7,"tremoloDelay":9},)"
      R"(5,{"type":"noise","noiseMode":2,"decayTicks":3,"releaseMs":10},{"type":"tone","wave":9,"duty":"33"}]})");
  ASSERT_EQ(tab.Instruments.size(), 5u);
  const TInstrumentRowTexts& snare = tab.Instruments[0];
  EXPECT_EQ(snare[icId], "3");
  EXPECT_EQ(snare[icName], "Instrument 0");
  EXPECT_EQ(snare[icWave], "white");
  EXPECT_EQ(snare[icDuty], "50");
  EXPECT_EQ(snare[icDecayMs], "");
  EXPECT_EQ(snare[icDecayTicks], "3");
  EXPECT_EQ(snare[icSlide], "30 4");
  EXPECT_EQ(snare[icVolume], "192");
  const TInstrumentRowTexts& tone = tab.Instruments[1];
  EXPECT_EQ(tone[icId], "1");
  EXPECT_EQ(tone[icType], "tone");
  EXPECT_EQ(tone[icWave], "sine");
  EXPECT_EQ(tone[icVolume], "200");
  EXPECT_EQ(tone[icVibratoDepth], "2");
  EXPECT_EQ(tone[icVibratoRate], "5");
  EXPECT_EQ(tone[icVibratoDelay], "");
  EXPECT_EQ(tone[icPwm], "1:0:0");
  EXPECT_EQ(tone[icTremolo], "7:0:9");
  EXPECT_EQ(tab.Instruments[2], TInstrumentRowTexts{});
  EXPECT_EQ(tab.Instruments[3][icWave], "short");
  EXPECT_EQ(tab.Instruments[3][icDecayMs], "");
  EXPECT_EQ(tab.Instruments[3][icDecayTicks], "3");
  EXPECT_EQ(tab.Instruments[3][icReleaseMs], "10");
  EXPECT_EQ(tab.Instruments[4][icWave], "9");
  EXPECT_EQ(tab.Instruments[4][icDuty], "33");
}

// A non-object row (7) loads as an empty row. A non-object command (5) and a non-object channel
// (ch1: 5) are dropped. Commands are joined with "; ", and only those with a nonzero tick get an
// "@tick" prefix.
TEST(SongMapping, RowsFromJson) {
  TMusicTabModel tab = Loaded(
      R"({"rows":[{"ch0":{"note":60},"noise":{"period":7},"cmds":[{"type":"tempo","tickMs":60,"tick":4},{"type":"end"},5]},)"
      R"(7,{"cmd":{"type":"noiseMode","mode":"dark"}},{"ch1":5,"cmd":{"type":"vol","volume":3},"cmds":[{"type":"stopall","tick":2}]}]})");
  ASSERT_EQ(tab.Rows.size(), 4u);
  EXPECT_EQ(tab.TrackerCell(TrackerColumn(0, tkNote), 2), "C-4");
  EXPECT_EQ(tab.TrackerCell(TrackerColumn(4, tkNote), 2), "N07");
  EXPECT_EQ(tab.TrackerCell(kTrackerCommandColumn, 2), "@4 TEMPO 60; END");
  EXPECT_EQ(tab.Rows[1], EmptyTrackerRow());
  EXPECT_EQ(tab.TrackerCell(kTrackerCommandColumn, 4), "NMODE DARK");
  // Both forms are kept, the single command first.
  EXPECT_EQ(tab.TrackerCell(kTrackerCommandColumn, 5), "VOL 3; @2 STOPALL");
  EXPECT_EQ(tab.TrackerCell(TrackerColumn(1, tkNote), 5), "---");
}

// A command of an unknown type, whatever it holds, is saved as the same
// unknown command: a second load and save writes what the first wrote.
TEST(SongMapping, AnUnknownCommandTypeStaysOneUnknownCommand) {
  // Each of these type strings looks like command text or is blank. The check that no duty or
  // tempo command appears shows that none of them is parsed as a command.
  for (const char* type : {"; DUTY 1end", "tempo fast", "@3 END; VOL x", " ", "foo"}) {
    SCOPED_TRACE(type);
    MusicJson song = Json(R"({"rows":[{"cmd":{}}]})");
    song["rows"][0]["cmd"]["type"] = type;
    TMusicTabModel first;
    ApplySongJson(song, first);
    const std::string once = BuildSongJson(first);
    TMusicTabModel second;
    ApplySongJson(Json(once), second);
    EXPECT_EQ(BuildSongJson(second), once);
    EXPECT_EQ(once.find(R"("type":"duty")"), std::string::npos);
    EXPECT_EQ(once.find(R"("type":"tempo")"), std::string::npos);
  }
}

// Frequencies take an "hz" suffix in either case, with spaces around it, and are converted to
// milliHz. Note names and MIDI numbers from 0 to 127 give the note's pitch. A bare "hz", a
// negative number, 128 and a frequency under one milliHz are refused.
TEST(SongMapping, PitchArguments) {
  struct Case {
    const char* text;
    int64_t milliHz;  // -1: refused
  } cases[] = {{"440hz", 440000}, {" 65.406 Hz ", 65406}, {"C-4", 261626}, {"60", 261626}, {"c#4", 277183},
               {"127", 12543854}, {"128", -1},          {"hz", -1},       {"-1", -1},     {"0.0001hz", -1}};
  for (const Case& c : cases) {
    std::optional<uint32_t> value = PitchArgumentToMilliHz(c.text);
    EXPECT_EQ(value ? static_cast<int64_t>(*value) : -1, c.milliHz) << c.text;
  }
}

TEST(SongMapping, Triples) {
  EXPECT_EQ(ParseTriple("30:4:0"), (std::array<int32_t, 3>{30, 4, 0}));
  // An unreadable part ("x") becomes 0 but still takes its place, and a fourth part ("9") is
  // ignored.
  EXPECT_EQ(ParseTriple(" 1  x:3 9"), (std::array<int32_t, 3>{1, 0, 3}));
  EXPECT_EQ(ParseTriple("40 8", 2), (std::array<int32_t, 3>{40, 8, 0}));
  EXPECT_EQ(FormatTriple(30, 4, 0), "30:4:0");
  // All zeros give an empty text, the form an unused effect has in its cell.
  EXPECT_EQ(FormatTriple(0, 0, 0), "");
}

// Invalid UTF-8 in a cell must not stop the song being written. The stray 0xFF in the name is
// replaced by U+FFFD.
TEST(SongMapping, UnreadableTextsStayJson) {
  TMusicTabModel tab;
  tab.Instruments = {TInstrumentRowTexts{}};
  tab.Instruments[0][icId] = "0";
  tab.Instruments[0][icName] = std::string("bad \xFF byte");
  tab.Rows = {EmptyTrackerRow()};
  // Elements of a row are indexed by TrackerColumn minus one. The lone 0xC3 here is a truncated
  // sequence in a note cell.
  tab.Rows[0][TrackerColumn(0, tkNote) - 1] = "\xC3";
  MusicJson song = Json(BuildSongJson(tab));
  EXPECT_EQ(song["instruments"][0]["name"], "bad \xEF\xBF\xBD byte");
}

}  // namespace
