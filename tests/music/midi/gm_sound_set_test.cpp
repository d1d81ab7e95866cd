// The General MIDI sound set: every preset read by the strict instrument
// reader, the documented instruments, drum hits and note volumes, and the
// scheme every designed timbre keeps.
#include <gtest/gtest.h>

#include <set>

#include "ide/music/core/gm_sound_set.h"
#include "ide/music/core/song_reader.h"

namespace {

// Index 0 is passed as the instrument's position. The reader's error text is printed with the
// object when it refuses.
TSongInstrumentSpec ReadStrictly(const MusicJson& object) {
  TSongInstrumentSpec spec;
  std::string error;
  EXPECT_TRUE(ReadSongInstrument(object, 0, spec, error)) << object.dump() << ": " << error;
  return spec;
}

TEST(GmSoundSet, EveryPresetReadsStrictly) {
  for (int program = 0; program < kGmProgramCount; program++) {
    // Peaks below and at 15, at 16 and at the top. The test then compares the vibrato flag against
    // the depth the reader found, which ties the flag to the written vibrato at each peak.
    for (int peak : {0, 15, 16, 127}) {
      bool vibrato = false;
      const MusicJson object = BuildToneInstrumentJson(program, program, peak, vibrato);
      const TSongInstrumentSpec spec = ReadStrictly(object);
      EXPECT_EQ(spec.Id, program);
      EXPECT_EQ(spec.Kind, skTone);
      EXPECT_EQ(object["name"], GmProgramName(program));
      EXPECT_EQ(vibrato, spec.VibratoDepth > 0) << program;
    }
    // TonePresetJson(program, id) is the same as building with peak 0 under the given id.
    EXPECT_EQ(TonePresetJson(program, 7), [&] {
      bool vibrato = false;
      return BuildToneInstrumentJson(program, 7, 0, vibrato);
    }());
  }
  // Imported drums take ids from 128 up and keep their decayTicks. The dialog preset takes the id
  // it is given and converts ticks to milliseconds at 72 each: the kick's 2 ticks become the 144
  // ms below.
  ASSERT_EQ(DrumPresetCount(), 11);
  for (int index = 0; index < DrumPresetCount(); index++) {
    const TSongInstrumentSpec imported = ReadStrictly(BuildDrumInstrumentJson(GmDrum(index)));
    EXPECT_EQ(imported.Id, 128 + index);
    EXPECT_EQ(imported.Kind, skNoise);
    EXPECT_EQ(imported.DecayTicks, GmDrum(index).decayTicks);
    const TSongInstrumentSpec dialog = ReadStrictly(DrumPresetJson(index, 3));
    EXPECT_EQ(dialog.Id, 3);
    EXPECT_EQ(dialog.DecayMs, GmDrum(index).decayTicks * 72);
    EXPECT_EQ(dialog.DecayTicks, 0);
    EXPECT_EQ(DrumPresetName(index), GmDrum(index).name);
  }
}

TEST(GmSoundSet, DocumentedInstruments) {
  struct Case {
    int program;
    int peak;
    const char* json;
    bool vibrato;
  } cases[] = {
      {0, 0,
       R"({"id":0,"name":"Acoustic Grand Piano","type":"tone","wave":"pulse","duty":42,"volume":145,)"
       R"("attackMs":2,"decayMs":260,"sustain":130,"releaseMs":90})",
       false},
      {48, 127,
       R"({"id":48,"name":"String Ensemble 1","type":"tone","wave":"pulse","duty":50,"volume":135,)"
       R"("attackMs":100,"decayMs":80,"sustain":235,"releaseMs":180,"vibratoDepth":150,"vibratoRate":52,)"
       R"("vibratoDelay":240,"pwmDepth":100,"pwmRate":25,"pwmDelay":150})",
       true},
      // Peak 15 gives no vibrato; a timbre with its own keeps it.
      {0, 15,
       R"({"id":0,"name":"Acoustic Grand Piano","type":"tone","wave":"pulse","duty":42,"volume":145,)"
       R"("attackMs":2,"decayMs":260,"sustain":130,"releaseMs":90})",
       false},
      {73, 15,
       R"({"id":73,"name":"Flute","type":"tone","wave":"sine","duty":50,"volume":150,"attackMs":18,"decayMs":40,)"
       R"("sustain":230,"releaseMs":120,"vibratoDepth":44,"vibratoRate":52,"vibratoDelay":180})",
       true},
      // No attack, decay or sustain: only the release is written. Modulation
      // on a timbre without vibrato takes rate 60 and delay 120.
      {16, 64,
       R"({"id":16,"name":"Drawbar Organ","type":"tone","wave":"square","duty":50,"volume":140,"releaseMs":40,)"
       R"("vibratoDepth":76,"vibratoRate":60,"vibratoDelay":120})",
       true},
      {18, 0,
       R"({"id":18,"name":"Rock Organ","type":"tone","wave":"pulse","duty":44,"volume":142,"releaseMs":55,)"
       R"("vibratoDepth":48,"vibratoRate":62,"vibratoDelay":110,"tremoloDepth":55,"tremoloRate":65,"tremoloDelay":110})",
       true},
      {124, 0,
       R"({"id":124,"name":"Telephone Ring","type":"tone","wave":"square","duty":50,"volume":120,"releaseMs":20,)"
       R"("vibratoDepth":45,"vibratoRate":200,"vibratoDelay":0})",
       true},
  };
  for (const Case& c : cases) {
    // The flag starts opposite to the expected value, so the check proves the builder sets it.
    bool vibrato = !c.vibrato;
    // Comparing dumps checks the order of the members as well as their values.
    EXPECT_EQ(BuildToneInstrumentJson(c.program, c.program, c.peak, vibrato).dump(), MusicJson::parse(c.json).dump());
    EXPECT_EQ(vibrato, c.vibrato) << c.program;
  }
  EXPECT_EQ(DrumPresetJson(0, 5).dump(),
            R"({"id":5,"name":"MIDI Kick","type":"noise","noiseMode":"dark","volume":150,"decayMs":144,)"
            R"("slideTargetPeriod":30,"slideTicks":2})");
  EXPECT_EQ(BuildDrumInstrumentJson(GmDrum(0)).dump(),
            R"({"id":128,"name":"MIDI Kick","type":"noise","noiseMode":"dark","volume":150,"decayTicks":2,)"
            R"("slideTargetPeriod":30,"slideTicks":2})");
  EXPECT_EQ(BuildDrumInstrumentJson(GmDrum(9)).dump(),
            R"({"id":137,"name":"MIDI Cowbell","type":"noise","noiseMode":"periodic","volume":100,"decayTicks":3})");
}

// Programs out of range are clamped: -5 reads as 0 and 300 reads as 127.
TEST(GmSoundSet, ProgramNames) {
  const std::pair<int, const char*> names[] = {
      {-5, "Acoustic Grand Piano"}, {0, "Acoustic Grand Piano"}, {7, "Clavi"},
      {31, "Guitar harmonics"},     {50, "SynthStrings 1"},      {80, "Lead 1 (square)"},
      {87, "Lead 8 (bass + lead)"}, {96, "FX 1 (rain)"},         {109, "Bag pipe"},
      {111, "Shanai"},              {127, "Gunshot"},            {300, "Gunshot"},
  };
  for (const auto& [program, name] : names) EXPECT_EQ(GmProgramName(program), name) << program;
}

TEST(GmSoundSet, TimbresKeepTheScheme) {
  std::set<int> used;
  // Every timbre index is used by at least one program.
  for (int program = 0; program < kGmProgramCount; program++) used.insert(GmProgram(program).timbre);
  EXPECT_EQ(used.size(), static_cast<size_t>(kGmTimbreCount));
  const std::set<std::string_view> waves = {"square", "triangle", "saw", "pulse", "sine"};
  for (int t = 0; t < kGmTimbreCount; t++) {
    const TTimbre& timbre = GmTimbre(t);
    const TTimbreVibrato& vibrato = GmTimbreVibrato(t);
    SCOPED_TRACE("timbre " + std::to_string(t));
    EXPECT_TRUE(waves.count(timbre.wave));
    EXPECT_GE(timbre.duty, 12);
    EXPECT_LE(timbre.duty, 50);
    EXPECT_GE(timbre.volume, 105);
    EXPECT_LE(timbre.volume, 175);
    for (int ms : {timbre.attackMs, timbre.decayMs, timbre.releaseMs}) {
      EXPECT_GE(ms, 0);
      EXPECT_LE(ms, 520);
    }
    EXPECT_LE(timbre.sustain, 255);
    if (vibrato.depth > 0) {
      EXPECT_LE(vibrato.depth, 60);
      // Timbre 103 is left out of the rate range: its rate is 200, as the rows below show.
      if (t != 103) {
        EXPECT_GE(vibrato.rate, 40);
        EXPECT_LE(vibrato.rate, 80);
      }
    }
  }
  // The telling rows.
  struct Row {
    int timbre;
    TTimbre values;
    TTimbreVibrato vibrato;
  } rows[] = {
      {1, {"triangle", 50, 175, 2, 70, 215, 55}, {}},        {2, {"square", 50, 140, 0, 0, 0, 40}, {}},
      {4, {"pulse", 50, 135, 100, 80, 235, 180}, {30, 52, 240}}, {5, {"saw", 50, 142, 30, 70, 210, 110}, {22, 50, 200}},
      {9, {"sine", 50, 150, 18, 40, 230, 120}, {44, 52, 180}},   {10, {"pulse", 22, 138, 0, 340, 22, 180}, {}},
      {15, {"pulse", 12, 105, 0, 35, 0, 25}, {}},                {18, {"sine", 50, 148, 2, 220, 100, 120}, {}},
      {28, {"pulse", 24, 135, 2, 360, 60, 220}, {}},             {33, {"pulse", 44, 142, 0, 0, 0, 55}, {48, 62, 110}},
      {51, {"saw", 50, 132, 20, 60, 230, 120}, {}},              {86, {"pulse", 50, 128, 220, 150, 225, 280}, {45, 50, 200}},
      {103, {"square", 50, 120, 0, 0, 0, 20}, {45, 200, 0}},
  };
  for (const Row& row : rows) {
    const TTimbre& t = GmTimbre(row.timbre);
    const TTimbreVibrato& v = GmTimbreVibrato(row.timbre);
    EXPECT_EQ(std::make_tuple(t.wave, t.duty, t.volume, t.attackMs, t.decayMs, t.sustain, t.releaseMs),
              std::make_tuple(row.values.wave, row.values.duty, row.values.volume, row.values.attackMs,
                              row.values.decayMs, row.values.sustain, row.values.releaseMs))
        << row.timbre;
    EXPECT_EQ(std::make_tuple(v.depth, v.rate, v.delay), std::make_tuple(row.vibrato.depth, row.vibrato.rate, row.vibrato.delay))
        << row.timbre;
  }
}

// Keys 30 and 88 give the same hit, as do 87 and 36. Velocity changes only the volume: key 42
// gives 38 at velocity 64 and 0 at velocity 0, with the same period, drum and priority.
TEST(GmSoundSet, DrumHits) {
  struct Case {
    int key, velocity;
    TGmDrumHit hit;
  } cases[] = {
      {36, 127, {7, 128, 255, 4}},  {42, 64, {2, 130, 38, 1}},  {42, 0, {2, 130, 0, 1}},
      {35, 1, {7, 128, 18, 4}},     {31, 127, {6, 136, 178, 1}}, {30, 127, {13, 129, 234, 3}},
      {88, 127, {13, 129, 234, 3}}, {87, 127, {7, 128, 255, 4}}, {46, 127, {2, 131, 122, 1}},
      {56, 127, {12, 137, 183, 2}}, {84, 127, {1, 138, 96, 1}},  {49, 200, {3, 133, 173, 3}},
  };
  for (const Case& c : cases) {
    const TGmDrumHit hit = MapDrumNote(c.key, c.velocity);
    EXPECT_EQ(std::make_tuple(hit.period, hit.drumId, hit.volume, hit.priority),
              std::make_tuple(c.hit.period, c.hit.drumId, c.hit.volume, c.hit.priority))
        << "key " << c.key << " velocity " << c.velocity;
  }
}

TEST(GmSoundSet, NoteVolumes) {
  struct Case {
    int velocity, level, program, volume;
  } cases[] = {
      {100, 127, 0, 114},  // (201 x 255 + 127) div 255 = 201, (201 x 145 + 127) div 255 = 114
      {127, 127, 33, 175}, {0, 127, 0, 1}, {100, 0, 0, 0}, {100, 64, 0, 58}, {300, 500, -3, 145}, {64, 127, 124, 61},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteVolume(c.velocity, c.level, c.program), c.volume)
        << c.velocity << " " << c.level << " " << c.program;
  }
}

}  // namespace
