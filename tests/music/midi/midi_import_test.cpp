// MIDI to tracker conversion on files generated with Debian's python3-mido
// (make_mido_fixtures.py, run by /usr/bin/python3) and on the hand-made byte
// fixtures: tempo, rows, the three strategies, drums, release marks, volumes,
// bends, the channel map, the report, and `zorv-music midi`. Every song made
// here also compiles.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_text.h"
#include "midi_fixtures.h"
#include "music/open_and_save.h"
#include "temp_folder.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on CRLF only. The remainder is always pushed, so "a\r\nb" gives {"a", "b"}, a text ending
// in CRLF gives a trailing empty element, and text without CRLF gives a single line.
std::vector<std::string> Lines(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(report.substr(start, end - start));
  }
  lines.push_back(report.substr(start));
  return lines;
}

class MidiImport : public ::testing::Test {
 protected:
  // The fixtures are generated once per suite. A failure is recorded rather than asserted here,
  // and SetUp then fails each test with the hint.
  static void SetUpTestSuite() {
    folder_ = new TestTempFolder("midi-import");
    const std::string command = "/usr/bin/python3 " + std::string(std::getenv("ZORV_SOURCE_DIR")) +
                                "/tests/music/midi/make_mido_fixtures.py " + folder_->str();
    generated_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(generated_) << "make_mido_fixtures.py failed: python3-mido is installed by scripts/setup.sh test";
  }

  // A path inside the suite's generated folder.
  static std::string Generated(const std::string& name) { return folder_->str() + "/" + name; }

  struct Import {
    bool ok = false;
    MusicJson song;
    std::vector<std::string> report;
    std::string error;
  };

  // Imports the file; a song that comes out must compile.
  static Import Run(const std::string& path, const TMidiImportOptions& options = DefaultMidiImportOptions()) {
    // The song and report are filled only on success. Tests index the report by line, for example
    // [4] for tone notes and [7] for tempo. The compile check is an EXPECT, so a failed compile
    // does not stop the caller.
    Import result;
    std::string json, report;
    result.ok = ImportMidiFile(path, "test", options, json, report, result.error);
    if (result.ok) {
      result.song = MusicJson::parse(json);
      result.report = Lines(report);
      const MusicCompileResult compiled = CompileMusicJson(json);
      EXPECT_TRUE(compiled.ok) << path << ": " << compiled.error;
    }
    return result;
  }

  // Static, so every test in a suite reads the same generated folder. MidiTool inherits these
  // members.
  static TestTempFolder* folder_;
  static bool generated_;
};

TestTempFolder* MidiImport::folder_ = nullptr;
bool MidiImport::generated_ = false;

// With looping off the song ends with an "end" command row, which RowsAndTheEndRow expects.
TMidiImportOptions NoLoop() {
  TMidiImportOptions options = DefaultMidiImportOptions();
  options.loop = false;
  return options;
}

TEST_F(MidiImport, Tempo) {
  Import result = Run(Generated("tempo_default.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // 500000 us per beat over 4 rows is 125000 us per row; over 4 ticks that is 31250 us.
  EXPECT_EQ(result.song["tickMs"], 31);  // 500000 us at 1/16: 31.25
  EXPECT_EQ(result.song["rows"][0]["cmds"], MusicJson::parse(R"([{"tick":0,"type":"tempo","tickMs":31}])"));
  EXPECT_EQ(result.report[7], "Tempo changes imported: 1, skipped: 0, clamped: 0");

  TMidiImportOptions eighth = DefaultMidiImportOptions();
  eighth.quantization = TMidiQuantization::Eighth;
  result = Run(Generated("tempo_slow.mid"), eighth);  // 3000000 us at 1/8: 375
  ASSERT_TRUE(result.ok) << result.error;
  // The 375 ms tick does not fit, so it is clamped to 255 and the report counts it as clamped. The
  // BPM line still shows the file's tempo: 60000000 / 3000000 = 20.
  EXPECT_EQ(result.song["tickMs"], 255);
  EXPECT_EQ(result.report[3], "Rows: 4, initial tickMs: 255, rowTicks: 4, initial BPM: 20.00");
  EXPECT_EQ(result.report[7], "Tempo changes imported: 1, skipped: 0, clamped: 1");

  // Two tempos at tick 0: the last is the song's (37.5 rounds to even 38),
  // the other is skipped; the BPM is the one the song plays.
  result = Run(MidiFixture("two_tempos_at_zero.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.song["tickMs"], 38);
  // 100 BPM is 600000 us per beat; over 16 ticks per beat that is 37500 us per tick.
  EXPECT_EQ(result.report[3], "Rows: 6, initial tickMs: 38, rowTicks: 4, initial BPM: 100.00");
  EXPECT_EQ(result.report[7], "Tempo changes imported: 1, skipped: 1, clamped: 0");

  // No tempo at all: 500000 us, 120 BPM.
  result = Run(MidiFixture("no_tempo.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // Same tick and BPM as the explicit 500000 us default.
  EXPECT_EQ(result.report[3], "Rows: 6, initial tickMs: 31, rowTicks: 4, initial BPM: 120.00");
  EXPECT_EQ(result.report[7], "Tempo changes imported: 0, skipped: 0, clamped: 0");
}

TEST_F(MidiImport, RowsAndTheEndRow) {
  const Import result = Run(Generated("ten_rows.mid"), NoLoop());
  ASSERT_TRUE(result.ok) << result.error;
  const MusicJson& rows = result.song["rows"];
  // Ten rows of music, then row 10 with the release mark and row 11 with the end command.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[5]["ch0"], MusicJson::parse(R"({"note":64,"inst":0,"volume":114})"));
  EXPECT_EQ(rows[10], MusicJson::parse(R"({"ch0":{"off":true}})"));
  EXPECT_EQ(rows[11], MusicJson::parse(R"({"cmds":[{"tick":0,"type":"end"}]})"));
  EXPECT_EQ(result.song["loop"], false);
  // A row with nothing in it is an empty object, not a row with empty channels.
  for (int row = 1; row < 10; row++) {
    if (row != 5) {
      EXPECT_EQ(rows[row], MusicJson::object()) << row;
    }
  }
}

TEST_F(MidiImport, Strategies) {
  TMidiImportOptions first4 = NoLoop();
  first4.voiceStrategy = TMidiVoiceStrategy::FirstFour;
  Import result = Run(Generated("six_chord.mid"), first4);
  ASSERT_TRUE(result.ok) << result.error;
  const MusicJson& row = result.song["rows"][0];
  // With FirstFour the chord's notes 60 to 63 go to voices 0 to 3 in turn; the other two are
  // dropped.
  for (int voice = 0; voice < 4; voice++) EXPECT_EQ(row["ch" + std::to_string(voice)]["note"], 60 + voice);
  EXPECT_EQ(result.report[2], "Quantization: 1/16, strategy: First 4 voices");
  EXPECT_EQ(result.report[4], "Tone notes imported: 4, dropped: 2");

  // Balanced: the note on the voice's last channel wins even at velocity 1.
  result = Run(Generated("same_channel_bonus.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.song["rows"][4]["ch0"]["note"], 62);
  EXPECT_EQ(result.song["rows"][4]["ch1"]["note"], 58);

  // By channel: voices by note count; a channel without a voice drops its notes.
  TMidiImportOptions byChannel = DefaultMidiImportOptions();
  byChannel.voiceStrategy = TMidiVoiceStrategy::ByChannel;
  result = Run(Generated("same_channel_bonus.mid"), byChannel);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.song["rows"][4]["ch0"]["note"], 62);  // channel 1 has two notes: voice 0
  EXPECT_EQ(result.song["rows"][4]["ch1"]["note"], 58);
  result = Run(Generated("six_chord.mid"), byChannel);
  EXPECT_EQ(result.report[4], "Tone notes imported: 1, dropped: 5");
}

TEST_F(MidiImport, Drums) {
  // Kick then hat, and hat then kick: the kick fills the cell both times, the hat is dropped.
  Import result = Run(Generated("kick_and_hat.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // Instrument 128 is the only entry in the song's instrument list; rows 0 and 2 hold the same
  // kick cell whichever of the two comes first.
  EXPECT_EQ(result.song["rows"][0]["noise"], MusicJson::parse(R"({"period":7,"inst":128,"volume":176})"));
  EXPECT_EQ(result.song["rows"][2]["noise"], result.song["rows"][0]["noise"]);
  // Two hits are kept and two dropped, one of each pair.
  EXPECT_EQ(result.report[5], "Drum hits imported: 2, dropped: 2");
  ASSERT_EQ(result.song["instruments"].size(), 1u);
  EXPECT_EQ(result.song["instruments"][0]["id"], 128);

  // Percussion on auto with drums off vanishes without being counted; as noise drums it is dropped.
  TMidiImportOptions noDrums = DefaultMidiImportOptions();
  noDrums.importDrums = false;
  // Channel 9 defaults to NoiseDrums, so it has to be set to Auto for the uncounted path.
  noDrums.channelTargets[9] = TMidiChannelTarget::Auto;
  result = Run(Generated("drums_and_tone.mid"), noDrums);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.report[4], "Tone notes imported: 1, dropped: 0");
  EXPECT_EQ(result.report[5], "Drum hits imported: 0, dropped: 0");
  noDrums.channelTargets[9] = TMidiChannelTarget::NoiseDrums;
  result = Run(Generated("drums_and_tone.mid"), noDrums);
  EXPECT_EQ(result.report[5], "Drum hits imported: 0, dropped: 2");

  // Percussion sent to a tone voice plays a program that the song lists.
  TMidiImportOptions toTone = DefaultMidiImportOptions();
  toTone.channelTargets[9] = TMidiChannelTarget::Tone1;
  result = Run(Generated("drums_to_tone.mid"), toTone);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.song["rows"][0]["ch1"]["note"], 42);
  EXPECT_EQ(result.song["rows"][0]["ch1"]["inst"], 33);  // highest key 44: program 33
  // The list holds id 10 first, then id 33.
  EXPECT_EQ(result.song["instruments"][0]["id"], 10);
  EXPECT_EQ(result.song["instruments"][1]["id"], 33);
  EXPECT_EQ(result.report[9], "Tone instruments emitted: 2");

  // Ignored channels are counted.
  TMidiImportOptions ignore = DefaultMidiImportOptions();
  ignore.channelTargets[9] = TMidiChannelTarget::Ignore;
  result = Run(Generated("drums_and_tone.mid"), ignore);
  EXPECT_EQ(result.report[6], "Ignored by channel map: 2");
}

TEST_F(MidiImport, ReleaseMarksAndVolumes) {
  // The second note starts while the first sounds: the first one's mark at row 4 goes.
  Import result = Run(Generated("release_mark_removed.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  const MusicJson& rows = result.song["rows"];
  EXPECT_EQ(rows[2]["ch0"]["note"], 62);
  // The first note's mark at row 4 is gone and the row is empty; the second note's release is at
  // row 6.
  EXPECT_EQ(rows[4], MusicJson::object());
  EXPECT_EQ(rows[6], MusicJson::parse(R"({"ch0":{"off":true}})"));

  // Controller 7 in the middle of a note writes a volume-only cell.
  result = Run(Generated("mid_note_volume.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // Only a volume key, no note, so the sounding note is not restarted.
  EXPECT_EQ(result.song["rows"][4], MusicJson::parse(R"({"ch0":{"volume":58}})"));
  EXPECT_EQ(result.report[8], "Volume (CC7/CC11) events applied: 1, skipped: 0");
}

TEST_F(MidiImport, PitchBends) {
  Import result = Run(Generated("small_bend.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // A bend that is not turned into a slide is counted as skipped.
  EXPECT_EQ(result.report[11], "Pitch bend slides applied: 0, skipped: 1");

  // Two bends on one row and sub-tick: one slide, to the later bend.
  result = Run(Generated("two_bends_one_subtick.mid"));
  ASSERT_TRUE(result.ok) << result.error;
  // Computed with the same formula as the importer: note 60 bent 4000/8192 of the default 2
  // semitone range is about 0.98 semitones up, just under the 277.2 Hz of note 61, scaled to
  // millihertz from A4 = 440 Hz at note 69.
  const int target = static_cast<int>(std::nearbyint(440000.0 * std::pow(2.0, (60 + 4000 / 8192.0 * 2 - 69) / 12)));
  EXPECT_EQ(result.song["rows"][1]["cmds"],
            MusicJson::parse(R"([{"tick":0,"type":"toneSlide","ch":0,"targetMilliHz":)" + std::to_string(target) +
                             R"(,"ticks":4}])"));
  // Both bends are counted as applied, although only one slide command is written.
  EXPECT_EQ(result.report[11], "Pitch bend slides applied: 2, skipped: 0");

  TMidiImportOptions noBends = DefaultMidiImportOptions();
  noBends.pitchBendAsSlides = false;
  result = Run(Generated("two_bends_one_subtick.mid"), noBends);
  // With slides off the bends are neither applied nor skipped.
  EXPECT_EQ(result.song["rows"][1], MusicJson::object());
  EXPECT_EQ(result.report[11], "Pitch bend slides applied: 0, skipped: 0");
}

TEST_F(MidiImport, GoldenReport) {
  std::string json, report, error;
  // The name "  Controllers  " is trimmed in the report's first line; below, a name of only spaces
  // falls back to "Imported MIDI".
  ASSERT_TRUE(ImportMidiFile(Generated("controllers.mid"), "  Controllers  ", DefaultMidiImportOptions(), json, report,
                             error))
      << error;
  EXPECT_EQ(report,
            "Imported \"Controllers\"\r\n"
            "MIDI type: 1, tracks: 3, PPQ: 96\r\n"
            "Quantization: 1/16, strategy: Balanced voices\r\n"
            "Rows: 34, initial tickMs: 38, rowTicks: 4, initial BPM: 100.00\r\n"
            "Tone notes imported: 12, dropped: 0\r\n"
            "Drum hits imported: 8, dropped: 0\r\n"
            "Ignored by channel map: 0\r\n"
            "Tempo changes imported: 2, skipped: 0, clamped: 0\r\n"
            "Volume (CC7/CC11) events applied: 3, skipped: 0\r\n"
            "Tone instruments emitted: 2\r\n"
            "Pitch bend range events: 2\r\n"
            "Pitch bend slides applied: 2, skipped: 0\r\n"
            "Vibrato instruments (modulation + idiomatic): 1\r\n"
            "Sustain events: 2\r\n"
            "Skipped metadata/bank-select events: 3 (metadata: 1, bank select: 2)\r\n"
            "Unsupported MIDI events ignored: 1 (controllers: 1, channel: 0, sysex: 0)");
  EXPECT_TRUE(CompileMusicJson(json).ok);
  ASSERT_TRUE(ImportMidiFile(Generated("format0.mid"), " ", DefaultMidiImportOptions(), json, report, error));
  EXPECT_EQ(Lines(report)[0], "Imported \"Imported MIDI\"");
  EXPECT_EQ(Lines(report)[1], "MIDI type: 0, tracks: 1, PPQ: 96");
}

TEST_F(MidiImport, Errors) {
  // Deltas of 0x0FFFFFFF at division 1: the true row count, no overflow.
  Import result = Run(MidiFixture("huge_deltas.mid"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "MIDI import would create 8589934561 rows; maximum is 8192");
  result = Run(MidiFixture("tempo_length_two.mid"));
  EXPECT_TRUE(result.ok);
  result = Run(MidiFixture("format2.mid"));
  EXPECT_EQ(result.error, "Only MIDI type 0 and type 1 are supported");

  // An empty analysis fails first on its zero division; once the division is set, it fails on
  // having no notes.
  TMidiAnalysis analysis = EmptyMidiAnalysis();
  std::string json, report, error;
  EXPECT_FALSE(ImportMidiToTrackerJson(analysis, "", DefaultMidiImportOptions(), json, report, error));
  EXPECT_EQ(error, "Invalid MIDI PPQ division");
  analysis.division = 96;
  EXPECT_FALSE(ImportMidiToTrackerJson(analysis, "", DefaultMidiImportOptions(), json, report, error));
  EXPECT_EQ(error, "The MIDI file contains no note events");
  // Exactly 8192 is allowed, one more row is not.
  analysis.notes.push_back({});
  analysis.notes[0].endTick = 8191 * 24;
  EXPECT_TRUE(ImportMidiToTrackerJson(analysis, "", DefaultMidiImportOptions(), json, report, error)) << error;
  EXPECT_EQ(MusicJson::parse(json)["rows"].size(), 8193u);
  analysis.notes[0].endTick = 8192 * 24;
  EXPECT_FALSE(ImportMidiToTrackerJson(analysis, "", DefaultMidiImportOptions(), json, report, error));
  EXPECT_EQ(error, "MIDI import would create 8193 rows; maximum is 8192");
}

// An imported song opened in the editor and saved unchanged compiles to the
// same bytes, whatever the importer put in it (drum decay ticks, slides,
// vibrato, tempo and volume commands), under each strategy and with drums
// mapped to a tone channel.
TEST_F(MidiImport, ImportedSongsKeepTheirBytesInTheEditor) {
  // No error_code here: the suite's folder must exist, and a missing one throws.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
    if (entry.path().extension() == ".mid") files.push_back(entry.path().string());
  }
  for (const char* name : {"tempo_length_two.mid", "sustain.mid", "two_tempos_at_zero.mid", "running_status.mid"}) {
    files.push_back(MidiFixture(name));
  }
  // The lower bound keeps an empty or partly generated folder from passing without checking
  // anything.
  ASSERT_GE(files.size(), 18u);
  TMidiImportOptions byChannel = DefaultMidiImportOptions();
  byChannel.voiceStrategy = TMidiVoiceStrategy::ByChannel;
  byChannel.quantization = TMidiQuantization::ThirtySecond;
  TMidiImportOptions drumsAsTone = NoLoop();
  drumsAsTone.voiceStrategy = TMidiVoiceStrategy::FirstFour;
  drumsAsTone.channelTargets[9] = TMidiChannelTarget::Tone1;
  TestTempFolder scratch("midi-open-and-save");
  int songs = 0;
  for (const std::string& file : files) {
    // Each file is imported under three option sets. Failed imports are skipped, and the count
    // below keeps at least 50 songs checked.
    for (const TMidiImportOptions& options : {DefaultMidiImportOptions(), byChannel, drumsAsTone}) {
      std::string json, report, error;
      if (!ImportMidiFile(file, "test", options, json, report, error)) continue;
      songs++;
      EXPECT_TRUE(KeepsItsBytes(json, scratch.path())) << file;
    }
  }
  EXPECT_GE(songs, 50);
}

TEST(MidiImportOptions, DefaultsAndTexts) {
  const TMidiImportOptions options = DefaultMidiImportOptions();
  EXPECT_EQ(options.quantization, TMidiQuantization::Sixteenth);
  EXPECT_EQ(options.voiceStrategy, TMidiVoiceStrategy::Balanced);
  EXPECT_TRUE(options.importDrums && options.applySustain && options.pitchBendAsSlides &&
              options.modulationAsVibrato && options.loop);
  EXPECT_EQ(options.masterVolume, 185);
  for (int channel = 0; channel < kMidiChannels; channel++) {
    // Channel 9 counted from zero is the General MIDI percussion channel, the only one that
    // defaults to NoiseDrums.
    EXPECT_EQ(options.channelTargets[channel], channel == 9 ? TMidiChannelTarget::NoiseDrums : TMidiChannelTarget::Auto);
  }
  EXPECT_EQ(QuantizationText(TMidiQuantization::Eighth), "1/8");
  EXPECT_EQ(QuantizationText(TMidiQuantization::ThirtySecond), "1/32");
  // Values outside the enum fall back to the default texts.
  EXPECT_EQ(QuantizationText(static_cast<TMidiQuantization>(9)), "1/16");
  EXPECT_EQ(VoiceStrategyText(TMidiVoiceStrategy::FirstFour), "First 4 voices");
  EXPECT_EQ(VoiceStrategyText(TMidiVoiceStrategy::ByChannel), "By MIDI channel");
  EXPECT_EQ(VoiceStrategyText(static_cast<TMidiVoiceStrategy>(-1)), "Balanced voices");
  // Index 7 lies past Noise Drums and reads as "Auto".
  const char* const targets[] = {"Auto", "Ignore", "Tone 0", "Tone 1", "Tone 2", "Tone 3", "Noise Drums", "Auto"};
  for (int i = 0; i < 8; i++) EXPECT_EQ(ChannelTargetText(static_cast<TMidiChannelTarget>(i)), targets[i]);
}

class MidiTool : public MidiImport {
 protected:
  // Runs zorv-music; returns its exit code, stdout and stderr.
  int Tool(const std::string& arguments, std::string& out, std::string& errors) {
    const std::string command =
        ZorvMusicTool() + " " + arguments + " >" + Generated("stdout.txt") + " 2>" + Generated("stderr.txt");
    const int status = std::system(command.c_str());
    out = ReadText(Generated("stdout.txt"));
    errors = ReadText(Generated("stderr.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MidiTool, ImportWritesTheSongAndPrintsTheReport) {
  std::string out, errors;
  const std::string song = Generated("tool.zms");
  // --no-drums with channel 9 set to auto matches the Drums test, where the hits vanish without
  // being counted.
  ASSERT_EQ(Tool("midi " + Generated("drums_and_tone.mid") + " " + song + " --no-drums --target 9=auto --no-loop --volume 200",
                 out, errors),
            0)
      << errors;
  const MusicJson written = MusicJson::parse(ReadText(song));
  EXPECT_EQ(written["volume"], 200);
  EXPECT_EQ(written["loop"], false);
  // The last character of the output is dropped before splitting, leaving the 16 report lines of
  // the golden report.
  const std::vector<std::string> lines = Lines(out.substr(0, out.size() - 1));
  ASSERT_EQ(lines.size(), 16u) << out;
  EXPECT_EQ(lines[0], "Imported \"drums_and_tone\"");
  EXPECT_EQ(lines[5], "Drum hits imported: 0, dropped: 0");

  ASSERT_EQ(Tool("midi " + Generated("six_chord.mid") + " " + song + " --quantize 1/32 --strategy first4", out, errors), 0);
  EXPECT_EQ(Lines(out)[2], "Quantization: 1/32, strategy: First 4 voices");
  // A refused file leaves the target alone.
  std::ofstream(song) << "previous";
  // A refused import exits with 2; the bad arguments below exit with 1, so the two failures can be
  // told apart.
  EXPECT_EQ(Tool("midi " + MidiFixture("huge_deltas.mid") + " " + song, out, errors), 2);
  EXPECT_EQ(errors, "zorv-music: MIDI import would create 8589934561 rows; maximum is 8192\n");
  EXPECT_EQ(ReadText(song), "previous");
  // Rejected: a quantization of 1/4, channel 16, voice tone4, volume 256 and an unknown flag.
  for (const char* bad : {"--quantize 1/4", "--target 16=auto", "--target 3=tone4", "--volume 256", "--loud"}) {
    EXPECT_EQ(Tool("midi " + Generated("six_chord.mid") + " " + song + " " + bad, out, errors), 1) << bad;
  }
}

}  // namespace
