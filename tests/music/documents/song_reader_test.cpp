// The strict reading of instruments and fields, the command classifier, note
// names and pitches: each message as the user sees it.
#include <gtest/gtest.h>

#include "ide/music/core/note_names.h"
#include "ide/music/core/song_reader.h"

namespace {

// Parses with MusicJson::parse; every literal in these cases is well-formed JSON, so each test
// exercises the song reader itself rather than the parser.
MusicJson Json(const char* text) { return MusicJson::parse(text); }

// Each bad instrument is read as index 2, so every message begins "instrument #2:". Numeric
// strings such as "7" or "12x" and fractional or huge numbers (1.5, 3000000000, 1e300) all get the
// range message. Non-numeric values such as true and null get "must be a number". A name is quoted
// exactly as typed, trailing space included.
TEST(SongReader, InstrumentErrors) {
  struct Case {
    const char* instrument;
    const char* error;
  } cases[] = {
      {R"({"type":"tone"})", "instrument #2: \"id\" must be between 0 and 255"},
      {R"({"id":256,"type":"tone"})", "instrument #2: \"id\" must be between 0 and 255"},
      {R"({"id":0})", "instrument #2: \"type\" must be \"tone\" or \"noise\""},
      {R"({"id":0,"type":"drum"})", "instrument #2: \"type\" must be \"tone\" or \"noise\""},
      {R"({"id":0,"type":"tone","volume":256})", "instrument #2: \"volume\" must be between 0 and 255"},
      {R"({"id":0,"type":"tone","wave":"7"})", "instrument #2: \"wave\" must be between 0 and 4"},
      {R"({"id":0,"type":"tone","wave":-1})", "instrument #2: \"wave\" must be between 0 and 4"},
      {R"({"id":0,"type":"tone","wave":"buzz "})", "instrument #2: invalid \"wave\" value \"buzz \""},
      {R"({"id":0,"type":"tone","wave":[1]})", "instrument #2: \"wave\" must be a number or name"},
      {R"({"id":0,"type":"tone","duty":0})", "instrument #2: \"duty\" must be between 1 and 99"},
      {R"({"id":0,"type":"noise","noiseMode":4})", "instrument #2: \"noiseMode\" must be between 0 and 3"},
      {R"({"id":0,"type":"noise","noiseMode":"loud"})", "instrument #2: invalid \"noiseMode\" value \"loud\""},
      {R"({"id":0,"type":"noise","decayTicks":300})", "instrument #2: \"decayTicks\" must be between 0 and 255"},
      {R"({"id":0,"type":"noise","slideTicks":-1})", "instrument #2: \"slideTicks\" must be between 0 and 255"},
      {R"({"id":0,"type":"tone","attackMs":1.5})", "instrument #2: \"attackMs\" must be between 0 and 65535"},
      {R"({"id":0,"type":"tone","attackMs":true})", "instrument #2: \"attackMs\" must be a number"},
      {R"({"id":0,"type":"tone","releaseMs":"12x"})", "instrument #2: \"releaseMs\" must be between 0 and 65535"},
      {R"({"id":0,"type":"tone","sustain":3000000000})", "instrument #2: \"sustain\" must be between 0 and 255"},
      {R"({"id":0,"type":"tone","decayMs":1e300})", "instrument #2: \"decayMs\" must be between 0 and 65535"},
      {R"({"id":0,"type":"tone","vibratoDelay":65536})", "instrument #2: \"vibratoDelay\" must be between 0 and 65535"},
      {R"({"id":0,"type":"tone","pwmRate":256})", "instrument #2: \"pwmRate\" must be between 0 and 255"},
      {R"({"id":0,"type":"noise","tremoloDepth":null})", "instrument #2: \"tremoloDepth\" must be a number"},
  };
  for (const Case& c : cases) {
    TSongInstrumentSpec spec;
    std::string error;
    // The reader reports failure through its return value and its message through error, so both
    // are checked.
    EXPECT_FALSE(ReadSongInstrument(Json(c.instrument), 2, spec, error)) << c.instrument;
    EXPECT_EQ(error, c.error) << c.instrument;
  }
}

// Type and wave names are trimmed and case-insensitive, so " Tone" and "SINE " pass ("SINE "
// becomes wave 4). Numeric strings are accepted too: "200" gives volume 200 and "33" gives duty
// 33.
TEST(SongReader, InstrumentValues) {
  TSongInstrumentSpec spec;
  std::string error;
  ASSERT_TRUE(ReadSongInstrument(Json(R"({"id":7,"type":" Tone","wave":"SINE ","volume":"200","duty":"33",
      "attackMs":5,"vibratoDepth":4,"pwmDelay":9,"tremoloRate":2,"noiseMode":"bogus","decayTicks":999})"),
                                 0, spec, error))
      << error;
  EXPECT_EQ(spec.Id, 7);
  EXPECT_EQ(spec.Kind, skTone);
  EXPECT_EQ(spec.Wave, 4);
  EXPECT_EQ(spec.Volume, 200);
  EXPECT_EQ(spec.Duty, 33);
  EXPECT_EQ(spec.AttackMs, 5);
  EXPECT_EQ(spec.VibratoDepth, 4);
  EXPECT_EQ(spec.PwmDelay, 9);
  EXPECT_EQ(spec.TremoloRate, 2);
  EXPECT_EQ(spec.NoiseMode, 0);  // a tone instrument reads no noise keys
  // decayTicks 999 is outside the 0..255 range that fails a noise instrument, yet it passes here
  // unread and keeps its default.
  EXPECT_EQ(spec.DecayTicks, 0);

  // A noise instrument ignores duty, vibrato and PWM without error.
  ASSERT_TRUE(ReadSongInstrument(Json(R"({"id":3,"type":"noise","noiseMode":2,"duty":0,"vibratoDepth":999,
      "pwmDepth":-4,"slideTargetPeriod":30,"slideTicks":4})"),
                                 0, spec, error))
      << error;
  // The spec is reused from the tone read, yet wave, duty and volume are back to 0, 50 and 192.
  // The reader therefore starts each spec afresh instead of merging into the old one. The bad duty
  // 0 and pwmDepth -4 pass because a noise instrument never reads them.
  EXPECT_EQ(spec.Kind, skNoise);
  EXPECT_EQ(spec.NoiseMode, 2);
  EXPECT_EQ(spec.Wave, 0);
  EXPECT_EQ(spec.Duty, 50);
  EXPECT_EQ(spec.VibratoDepth, 0);
  EXPECT_EQ(spec.SlideTargetPeriod, 30);
  EXPECT_EQ(spec.SlideTicks, 4);
  EXPECT_EQ(spec.Volume, 192);
}

TEST(SongReader, NamesAndMadeSpecs) {
  // Name lookup trims and ignores case. An unknown name maps to index 0 instead of failing, unlike
  // the strict instrument reader above.
  EXPECT_EQ(WaveNameToIndex(" SAW "), 2);
  EXPECT_EQ(WaveNameToIndex("buzz"), 0);
  EXPECT_EQ(NoiseModeNameToIndex("Dark"), 3);
  // For a noise kind the wave name is dropped (Wave 0), and for a tone the noise-mode name is
  // dropped (NoiseMode 0). Only the kind's own name is applied: "short" gives 2 here and "sine"
  // gives 4 below.
  TSongInstrumentSpec noise = MakeInstrumentSpec(" NOISE", "sine", "short", 100, 20, 3, 30, 4, 1, 2, 3, 4);
  EXPECT_EQ(noise.Kind, skNoise);
  EXPECT_EQ(noise.Wave, 0);
  EXPECT_EQ(noise.NoiseMode, 2);
  EXPECT_EQ(noise.DecayTicks, 3);
  EXPECT_EQ(noise.ReleaseMs, 4);
  TSongInstrumentSpec tone = MakeInstrumentSpec("tone", "sine", "short", 100, 20, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(tone.Kind, skTone);
  EXPECT_EQ(tone.Wave, 4);
  EXPECT_EQ(tone.NoiseMode, 0);
  // An id of -1 lies outside the 0..255 range a read instrument must have.
  EXPECT_EQ(InitInstrumentSpec().Id, -1);
}

// The 72 and 255 passed to ReadSongCommand are the fallbacks a bare tempo and a bare volume take.
// Types are trimmed and case-insensitive, and aliases share a kind (vol and volume,
// globalTranspose and transpose). For a toneSlide, B holds milliHz: targetNote 69 gives 440000. A
// noiseMode reads names only: "periodic" gives 1, while the number 2 falls to 0. A jump and a
// non-object both come back as sckUnknown with all zeros.
TEST(SongReader, Commands) {
  struct Case {
    const char* command;
    TSongCommandKind kind;
    int32_t a, b, c;
  } cases[] = {
      {R"({"type":" Vol "})", sckVolume, 255, 0, 0},
      {R"({"type":"volume","volume":9})", sckVolume, 9, 0, 0},
      {R"({"type":"tempo"})", sckTempo, 72, 0, 0},
      {R"({"type":"end"})", sckEnd, 0, 0, 0},
      {R"({"type":"STOPALL"})", sckStopAll, 0, 0, 0},
      {R"({"type":"globalTranspose","value":-3})", sckTranspose, -3, 0, 0},
      {R"({"type":"channelStop","ch":2})", sckChannelStop, 2, 0, 0},
      {R"({"type":"duty","ch":1})", sckDuty, 1, 50, 0},
      {R"({"type":"toneSlide","ch":1,"targetNote":69,"ticks":4})", sckToneSlide, 1, 440000, 4},
      {R"({"type":"noiseMode","mode":"periodic"})", sckNoiseMode, 1, 0, 0},
      {R"({"type":"noiseMode","mode":2})", sckNoiseMode, 0, 0, 0},  // a number is no name here
      {R"({"type":"noiseEnv","decayTicks":"5"})", sckNoiseEnvelope, 0, 0, 0},  // lenient: strings are defaults
      {R"({"type":"noiseSlide"})", sckNoiseSlide, 1, 0, 0},
      {R"({"type":"noisePeriod","period":7})", sckNoisePeriod, 7, 0, 0},
      {R"({"type":"jump","offset":3})", sckUnknown, 0, 0, 0},
      {R"([1])", sckUnknown, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TSongCommand command = ReadSongCommand(Json(c.command), 72, 255);
    EXPECT_EQ(command.Kind, c.kind) << c.command;
    EXPECT_EQ(command.A, c.a) << c.command;
    EXPECT_EQ(command.B, c.b) << c.command;
    EXPECT_EQ(command.C, c.c) << c.command;
  }
}

// A nonzero targetMilliHz wins over the other keys. A milliHz of 0 and a note outside 0..127 fall
// through to targetFrequency, which is scaled by 1000 (220 becomes 220000). With no usable key the
// result is 0. A frequency of 4294968 Hz scales past UINT32_MAX, so the result clamps there.
TEST(SongReader, ToneSlideTargets) {
  struct Case {
    const char* command;
    uint32_t milliHz;
  } cases[] = {
      {R"({"targetMilliHz":123,"targetNote":69})", 123},
      {R"({"targetNote":69})", 440000},
      {R"({"targetMilliHz":0,"targetNote":128,"targetFrequency":220})", 220000},
      {R"({"targetFrequency":-5,"targetMilliHz":-7})", static_cast<uint32_t>(-7)},
      {R"({})", 0},
      // Never wrapped back into range.
      {R"({"targetFrequency":4294968})", UINT32_MAX},
      {R"({"targetMilliHz":4294967296})", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToneSlideTargetMilliHz(Json(c.command)), c.milliHz) << c.command;
}

// A numeric string is read as its number after trimming (" 12 " gives 12), and it is not checked
// against the name count. A missing key takes the default 5. "L" is the label that prefixes the
// message.
TEST(SongReader, NamedField) {
  int32_t value = 0;
  std::string error;
  EXPECT_TRUE(ReadSongNamedField(Json(R"({"m":" 12 "})"), "m", 0, kNoiseModeNames, 3, "L", value, error));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(ReadSongNamedField(Json(R"({})"), "m", 5, kNoiseModeNames, 3, "L", value, error));
  EXPECT_EQ(value, 5);
  // Names above the highest index given are not names.
  EXPECT_FALSE(ReadSongNamedField(Json(R"({"m":"dark"})"), "m", 0, kNoiseModeNames, 2, "L", value, error));
  EXPECT_EQ(error, "L: invalid \"m\" value \"dark\"");
}

// A note name is a letter, then '-' or '#', then an octave from -1 to 9, and the value is
// (octave+1)*12 + semitone. Examples: C-4 is (4+1)*12 = 60, F#3 is 4*12+6 = 54, and C--1 is 0. G#9
// would be 128, so it is refused. Lowercase letters pass. Trailing text, inner spaces and octave
// -2 are all refused.
TEST(NoteNames, ParseAndName) {
  struct Case {
    const char* text;
    int note;  // -1: not a note name
  } cases[] = {{"C-4", 60}, {"c#4", 61}, {"F#3", 54}, {"C--1", 0}, {"G-9", 127}, {"G#9", -1}, {"B-9", -1},
               {"C-", -1},  {"H-4", -1}, {"C-4x", -1}, {"C- 4", -1}, {"---", -1}, {"C#-2", -1}};
  for (const Case& c : cases) {
    std::optional<int> note = ParseNoteName(c.text);
    EXPECT_EQ(note.value_or(-1), c.note) << c.text;
  }
  EXPECT_EQ(NoteName(60), "C-4");
  EXPECT_EQ(NoteName(0), "C--1");
  EXPECT_EQ(NoteName(127), "G-9");
  // Values outside 0..127 print as "---", which ParseNoteName refuses.
  EXPECT_EQ(NoteName(128), "---");
  // Every valid note survives a round trip through NoteName and ParseNoteName.
  for (int note = 0; note < 128; note++) EXPECT_EQ(ParseNoteName(NoteName(note)), note);
}

// Equal temperament with note 69 at 440 Hz, rounded to milliHz. Note 0 is 8.1758 Hz, giving 8176.
// Notes outside 0..127 give 0.
TEST(NoteNames, Pitches) {
  EXPECT_EQ(MidiNoteToMilliHz(0), 8176u);
  EXPECT_EQ(MidiNoteToMilliHz(69), 440000u);
  EXPECT_EQ(MidiNoteToMilliHz(127), 12543854u);
  EXPECT_EQ(MidiNoteToMilliHz(-1), 0u);
  EXPECT_EQ(MidiNoteToMilliHz(128), 0u);
}

}  // namespace
