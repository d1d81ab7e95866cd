// The preview plays what the game plays: each song is compiled by the editor's
// compiler and played by the VM's engine (vm/sound), and read by the preview
// loader and played by the tracker player. Every note-on, note-off and release
// falls on the same sample; plain notes at full volume give the same samples,
// and where the two engines differ by design (envelopes, LFOs, level widths)
// the differences stay within pinned bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/synth/zmu_player.h"
#include "synth_songs.h"
#include "vm/sound/oscillators.h"
#include "vm/sound/sound_engine.h"

namespace {

struct VoiceEvent {
  int sample;
  int voice;
  char kind;       // 'n' note on, 'r' release begins, 'o' voice stops
  uint32_t value;  // a tone's phase step
  bool operator==(const VoiceEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VoiceEvent& e) {
  return out << "{" << e.sample << " v" << e.voice << " " << e.kind << " " << e.value << "}";
}

struct VoiceLook {
  bool active = false;
  bool releasing = false;
  bool noiseStart = false;
  uint32_t step = 0;
};

// A noise note restarts the register (0xACE1) and its clock (0), which the
// running register only reaches with its clock counting down from a step.
bool NoiseStarts(bool noise, uint16_t reg, uint32_t counter, uint16_t lastReg, uint32_t lastCounter, uint32_t step) {
  return noise && reg == kNoiseSeed && counter == 0 && !(lastReg == kNoiseSeed && lastCounter == step);
}

struct Trace {
  std::vector<int16_t> samples;
  std::vector<VoiceEvent> events;
};

void AddEvents(int sample, int voice, const VoiceLook& before, const VoiceLook& now, std::vector<VoiceEvent>& out) {
  if (now.active && (!before.active || now.noiseStart || now.step != before.step)) {
    out.push_back({sample, voice, 'n', now.step});
  }
  if (now.active && now.releasing && !before.releasing) out.push_back({sample, voice, 'r', 0});
  if (before.active && !now.active) out.push_back({sample, voice, 'o', 0});
}

Trace PlayerTrace(const std::string& json, uint32_t rate, int samples) {
  TZmuPlayer player(SongOf(json), rate);
  Trace trace;
  std::array<VoiceLook, 5> looks{};
  uint16_t lastReg = 0;
  uint32_t lastCounter = 0;
  const uint32_t step = MakeAudioSettings(rate).noiseStepFactor;
  int16_t frame[2];
  player.Render(frame, 0);
  for (int i = 0; i < samples; i++) {
    for (int v = 0; v < 5; v++) {
      const TPlayerVoice& voice = player.VoiceState(v);
      VoiceLook now{voice.Active, voice.Stage == esRelease,
                    NoiseStarts(voice.IsNoise, voice.ShiftRegister, voice.PeriodCounter, lastReg, lastCounter, step),
                    voice.IsNoise ? 0 : voice.PhaseStep};
      AddEvents(i, v, looks[v], now, trace.events);
      looks[v] = now;
    }
    lastReg = player.VoiceState(4).ShiftRegister;
    lastCounter = player.VoiceState(4).PeriodCounter;
    if (player.Render(frame, 1) == 0) break;
    trace.samples.push_back(frame[0]);
  }
  return trace;
}

Trace EngineTrace(const std::vector<uint8_t>& zmu, uint32_t rate, int samples) {
  auto engine = std::make_unique<SoundEngine>();
  ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
  EXPECT_TRUE(LoadMusicData(engine.get(), zmu.data(), static_cast<uint32_t>(zmu.size()), nullptr));
  EXPECT_TRUE(PlayMusic(engine.get(), -1));
  Trace trace;
  std::array<VoiceLook, 5> looks{};
  uint16_t lastReg = 0;
  uint32_t lastCounter = 0;
  const uint32_t step = engine->settings.noiseStepFactor;
  for (int i = 0; i < samples; i++) {
    StepSequencer(engine.get());  // the events due at this sample, as the render would run them
    for (int v = 0; v < 5; v++) {
      const SoundVoice& voice = engine->voices[v];
      VoiceLook now{voice.active != 0, voice.stage == STAGE_RELEASE,
                    NoiseStarts(voice.noise, voice.noiseRegister, voice.noiseAccumulator, lastReg, lastCounter, step),
                    voice.noise ? 0 : voice.baseIncrement};
      AddEvents(i, v, looks[v], now, trace.events);
      looks[v] = now;
    }
    lastReg = engine->voices[4].noiseRegister;
    lastCounter = engine->voices[4].noiseAccumulator;
    int16_t sample;
    SoundEngineRender(engine.get(), &sample, 1);
    trace.samples.push_back(sample);
    if (!engine->music.playing && std::none_of(std::begin(engine->voices), std::end(engine->voices),
                                               [](const SoundVoice& v) { return v.active; })) {
      break;
    }
  }
  ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
  return trace;
}

struct Comparison {
  Trace player, engine;
  int maxDifference = 0;
};

// Both renders of `json` over `seconds`; the events of `voices` only.
Comparison Compare(const std::string& json, uint32_t rate, double seconds, std::vector<int> voices = {0, 1, 2, 3, 4}) {
  const MusicCompileResult compiled = CompileMusicJson(json);
  EXPECT_TRUE(compiled.ok) << compiled.error;
  const int samples = static_cast<int>(rate * seconds);
  Comparison c{PlayerTrace(json, rate, samples), EngineTrace(compiled.bytes, rate, samples)};
  for (Trace* trace : {&c.player, &c.engine}) {
    std::erase_if(trace->events, [&](const VoiceEvent& e) {
      return std::find(voices.begin(), voices.end(), e.voice) == voices.end();
    });
  }
  const size_t n = std::min(c.player.samples.size(), c.engine.samples.size());
  for (size_t i = 0; i < n; i++) {
    const int d = std::abs(c.player.samples[i] - c.engine.samples[i]);
    if (d > 0 && c.maxDifference == 0 && std::getenv("ZORV_SYNTH_DEBUG")) {
      std::cout << "first difference at " << i << ": " << c.player.samples[i] << " " << c.engine.samples[i] << "\n";
    }
    if (d > c.maxDifference && std::getenv("ZORV_SYNTH_DEBUG")) {
      std::cout << "difference " << d << " at " << i << ": " << c.player.samples[i] << " " << c.engine.samples[i] << "\n";
    }
    c.maxDifference = std::max(c.maxDifference, d);
  }
  return c;
}

// Square, 25 % pulse, saw, triangle and the three plain noises at full
// volume; offs by cell, by note 0 and period 0, by "dur" across rows and
// by channel stop; tempo changes inside rows; global and channel transposes;
// wave changes with their cross-fade; an end at a row's first tick looping back.
const std::string kPlainInstruments =
    R"({"id":0,"type":"tone","wave":"square","volume":255},{"id":1,"type":"tone","wave":"pulse","duty":25,"volume":255},)"
    R"({"id":2,"type":"tone","wave":"saw","volume":255},{"id":3,"type":"tone","wave":"triangle","volume":255},)"
    R"({"id":4,"type":"noise","noiseMode":"white","volume":255},{"id":5,"type":"noise","noiseMode":"periodic","volume":255},)"
    R"({"id":6,"type":"noise","noiseMode":"short","volume":255})";
const std::string kPlainRows =
    R"({"ch0":{"note":60,"inst":0},"ch1":{"note":64,"inst":1,"dur":3},"ch2":{"note":67,"inst":2},"ch3":{"note":48,"inst":3},)"
    R"("noise":{"period":5,"inst":4},"cmds":[{"tick":2,"type":"tempo","tickMs":36}]},)"
    R"({"ch0":{"note":62},"ch1":{"note":65},"ch3":{"off":true},"noise":{"period":9,"inst":5}},)"
    R"({"ch0":{"note":0},"ch2":{"note":"OFF"},"ch3":{"note":50,"dur":1},"noise":{"period":3,"inst":6},)"
    R"("cmds":[{"type":"transpose","value":2},{"type":"transpose","ch":1,"value":-3},{"tick":1,"type":"tempo","tickMs":60}]},)"
    R"({"ch0":{"note":72,"inst":0},"ch1":{"note":70,"dur":2},"noise":{"period":0}},)"
    R"({"ch0":{"note":74,"inst":3},"ch1":{"note":71,"dur":6},"noise":{"period":12,"inst":4},"cmds":[{"tick":3,"type":"channelStop","ch":0}]},)"
    R"({"cmd":{"type":"end"}})";

TEST(SynthAgreesWithTheVm, PlainNotesAtFullVolumeGiveTheSameSamples) {
  // The pulse's duty threshold is duty x (2^32 - 1) / 100 here and duty x 2^32 / 100
  // in the VM: its band-limited edge may land one apart. As a square it is exact.
  std::string squareInstead = kPlainInstruments;
  squareInstead.replace(squareInstead.find("pulse"), 5, "square");
  const struct {
    std::string instruments;
    int bound;
  } cases[] = {{kPlainInstruments, 1}, {squareInstead, 0}};
  for (const auto& c : cases) {
    const std::string json = SongJson(c.instruments, kPlainRows, {.loop = true, .loopStartRow = 1});
    for (uint32_t rate : {22050u, 44100u}) {
      const Comparison result = Compare(json, rate, 4.0);
      EXPECT_GT(result.player.events.size(), 40u);
      EXPECT_EQ(result.player.events, result.engine.events) << rate;
      ASSERT_EQ(result.player.samples.size(), result.engine.samples.size()) << rate;
      EXPECT_LE(result.maxDifference, c.bound) << rate;
    }
  }
}

TEST(SynthAgreesWithTheVm, ASineAtFullVolumeIsAtMostOneApart) {
  const std::string json = SongJson(R"({"id":0,"type":"tone","wave":"sine","volume":255})",
                                    R"({"ch0":{"note":69,"inst":0},"ch1":{"note":52,"inst":0}},{"ch0":{"note":81}})",
                                    {.loop = true});
  for (uint32_t rate : {22050u, 44100u}) {
    const Comparison c = Compare(json, rate, 1.0);
    EXPECT_EQ(c.player.events, c.engine.events);
    EXPECT_LE(c.maxDifference, 1) << rate;
  }
}

struct Bounded {
  const char* name;
  std::string instruments;
  std::string rows;
  int volume;
  int bound22, bound44;  // the largest difference measured
};

// One voice per song. The VM steps its envelopes and tremolo on 8-bit levels
// and 1/240 s units, this player on 14-bit levels every sample: the bounds
// are the largest differences measured.
TEST(SynthAgreesWithTheVm, LevelsEnvelopesAndTremoloStayWithinTheirBounds) {
  const Bounded cases[] = {
      // Levels: 185 x 192 is 139 of 255 in the VM, 8949 of 16384 here.
      {"default volume, tone", R"({"id":0,"type":"tone","wave":"saw"})",
       R"({"ch1":{"note":64,"inst":0}},{"ch1":{"note":62}},{"ch1":{"note":40}})", 185, 9, 9},
      {"default volume, noise", R"({"id":0,"type":"noise","noiseMode":"white"})",
       R"({"noise":{"period":6,"inst":0}},{"noise":{"period":2}})", 185, 9, 9},
      // Low cell volumes: the VM's 8-bit level truncates by up to one step (64 of 16384, 32 in the mix).
      {"cell volumes", R"({"id":0,"type":"tone","wave":"saw"},{"id":1,"type":"noise"})",
       R"({"ch1":{"note":64,"inst":0}},{"ch1":{"note":62,"volume":120}},{"ch1":{"volume":90}},{"ch1":{"note":40,"volume":30}},)"
       R"({"ch1":{"off":true},"noise":{"period":2,"inst":1,"volume":70}})",
       185, 25, 25},
      // At full volume only the VM's 8-bit ramp differs (a step is 64 of 16384, 32 in the mix).
      {"attack, decay, sustain, release at full volume",
       R"({"id":0,"type":"tone","wave":"square","volume":255,"attackMs":100,"decayMs":60,"sustain":140,"releaseMs":80})",
       R"({"ch0":{"note":60,"inst":0}},{},{"ch0":{"off":true}},{"ch0":{"note":65}},{},{"ch0":{"off":true}},{})", 255, 33, 33},
      {"decay to a sustain at full volume",
       R"({"id":0,"type":"tone","wave":"triangle","volume":255,"decayMs":120,"sustain":60})",
       R"({"ch2":{"note":48,"inst":0}},{},{"ch2":{"note":50}},{})", 255, 31, 32},
      // Below full volume the peaks round apart as well.
      {"attack, decay, sustain, release",
       R"({"id":0,"type":"tone","wave":"square","attackMs":100,"decayMs":60,"sustain":140,"releaseMs":80})",
       R"({"ch0":{"note":60,"inst":0}},{},{"ch0":{"off":true}},{"ch0":{"note":65}},{},{"ch0":{"off":true}},{})", 200, 54, 54},
      {"decay to a sustain",
       R"({"id":0,"type":"tone","wave":"triangle","volume":220,"decayMs":120,"sustain":60})",
       R"({"ch2":{"note":48,"inst":0}},{},{"ch2":{"note":50}},{})", 255, 51, 52},
      {"noise envelope",
       R"({"id":0,"type":"noise","noiseMode":"periodic","attackMs":20,"releaseMs":150})",
       R"({"noise":{"period":4,"inst":0}},{},{"noise":{"off":true}},{},{})", 255, 33, 33},
      {"tremolo, tone",
       R"({"id":0,"type":"tone","wave":"triangle","volume":255,"tremoloDepth":200,"tremoloRate":60})",
       R"({"ch0":{"note":57,"inst":0}},{},{},{"ch0":{"note":60}})", 255, 626, 626},
      {"tremolo, noise",
       R"({"id":0,"type":"noise","noiseMode":"white","volume":150,"tremoloDepth":120,"tremoloRate":35,"tremoloDelay":50})",
       R"({"noise":{"period":2,"inst":0}},{},{})", 255, 167, 167},
  };
  for (const Bounded& b : cases) {
    const std::string json = SongJson(b.instruments, b.rows, {.volume = b.volume, .rowTicks = 4});
    for (uint32_t rate : {22050u, 44100u}) {
      const Comparison c = Compare(json, rate, 2.5);
      EXPECT_EQ(c.player.events, c.engine.events) << b.name << " " << rate;
      EXPECT_LE(c.maxDifference, rate == 22050 ? b.bound22 : b.bound44) << b.name << " " << rate;
      std::cout << b.name << " " << rate << ": largest difference " << c.maxDifference << "\n";
    }
  }
}

// Zero crossings of each song tick: vibrato drifts in phase between the two
// engines, but swings at the same rate and depth.
std::vector<int> CrossingsPerTick(const std::vector<int16_t>& samples, int tick) {
  std::vector<int> counts;
  for (size_t start = 0; start + tick <= samples.size(); start += tick) {
    int crossings = 0;
    for (size_t i = start + 1; i < start + tick; i++) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    counts.push_back(crossings);
  }
  return counts;
}

TEST(SynthAgreesWithTheVm, VibratoSwingsAlike) {
  const std::string json =
      SongJson(R"({"id":0,"type":"tone","wave":"sine","volume":255,"vibratoDepth":255,"vibratoRate":40,"vibratoDelay":150})",
               R"({"ch0":{"note":69,"inst":0}},{},{},{},{"ch0":{"note":76}},{},{},{})", {.rowTicks = 2});
  const Comparison c = Compare(json, 22050, 1.1);
  EXPECT_EQ(c.player.events, c.engine.events);
  const std::vector<int> player = CrossingsPerTick(c.player.samples, 1588);
  const std::vector<int> engine = CrossingsPerTick(c.engine.samples, 1588);
  ASSERT_EQ(player.size(), engine.size());
  for (size_t t = 0; t < player.size(); t++) EXPECT_LE(std::abs(player[t] - engine[t]), 2) << "tick " << t;
}

// The templates: notes and offs of the tone voices and every noise hit on the
// same sample (a noise hit's decay ends differently: the VM fades it out over
// its own time units).
TEST(SynthAgreesWithTheVm, TemplatesStartAndStopTheirNotesAlike) {
  for (int index = 0; index < kMusicTemplateCount; index++) {
    for (uint32_t rate : {22050u, 44100u}) {
      Comparison c = Compare(MusicTemplateJson(index), rate, 6.0);
      for (Trace* trace : {&c.player, &c.engine}) {
        std::erase_if(trace->events, [](const VoiceEvent& e) { return e.voice == 4 && e.kind != 'n'; });
      }
      EXPECT_EQ(c.player.events, c.engine.events) << MusicTemplateName(index) << " " << rate;
    }
  }
}

}  // namespace
