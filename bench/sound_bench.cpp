// The synthesizer's real-time factor: seconds of audio rendered per second of
// CPU-bound wall time, with all seven voices busy (four tone voices with
// vibrato, PWM, tremolo and slides, dark noise, two looping samples), rendered
// in the 512-sample buffers the audio device asks for. A second run lets the
// music player drive voices 0..4 instead of posted notes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "vm/sound/sound_engine.h"

namespace {

constexpr uint32_t kBufferSamples = 512;
// The buffer count is truncated from this, so a little less is rendered: at 44100 Hz, 60 * 44100 /
// 512 = 5167.97 gives 5167 buffers, about 59.99 s, yet the report divides by the full 60.
constexpr double kAudioSeconds = 60.0;

// Filled in main before any run; both StoreSample calls take its pointer and size, so it must be
// filled before SetUpEffects runs.
std::vector<int8_t> g_sampleData;

// Value-initialises the command, so every field the caller does not set is zero.
SoundCommand Command(uint8_t type, uint8_t voice) {
  SoundCommand command{};
  command.type = type;
  command.voice = voice;
  return command;
}

// Runs as the prepare step right after each ResetSoundEngine, so every timed run starts from the
// same effects and samples.
void SetUpEffects(SoundEngine* engine) {
  for (uint8_t v = 0; v < 4; v++) {
    SoundCommand envelope = Command(SOUND_ENVELOPE, v);
    envelope.ticks = 5;
    envelope.targetPeriod = 20;
    envelope.level = 160;
    envelope.period = 30;
    PostSoundCommand(engine, envelope);
  }
  const uint8_t lfos[][2] = {{SOUND_VIBRATO, 0}, {SOUND_PWM, 1}, {SOUND_TREMOLO, 2}, {SOUND_TREMOLO, 4}};
  for (const auto& lfo : lfos) {
    SoundCommand command = Command(lfo[0], lfo[1]);
    command.level = 200;
    command.duty = 55;
    command.ticks = 3;
    PostSoundCommand(engine, command);
  }
  StoreSample(engine, 0, g_sampleData.data(), (uint32_t)g_sampleData.size(), 11025, nullptr);
  StoreSample(engine, 1, g_sampleData.data(), (uint32_t)g_sampleData.size(), 16000, nullptr);
  // Voices 5 and 6 loop slots 0 and 1 (slot = voice - 5).
  for (uint8_t v = 5; v < 7; v++) {
    SoundCommand play = Command(SOUND_PLAY_SAMPLE, v);
    play.slot = v - 5;
    play.loop = 1;
    PostSoundCommand(engine, play);
  }
}

// What a game posts every tenth of a second: new notes with slides, a noise hit.
void PostNotes(SoundEngine* engine, uint32_t round) {
  for (uint8_t v = 0; v < 4; v++) {
    SoundCommand tone = Command(SOUND_TONE, v);
    // Frequency steps through 24 values from 110000 to 961000; for round 1 and voice 2 the index
    // is (5 + 6) % 24 = 11, giving 517000.
    tone.frequency = 110000 + 37000 * ((round * 5 + v * 3) % 24);
    tone.wave = (uint8_t)((v + round) % 5);
    tone.duty = 30;
    tone.level = 200;
    tone.ticks = 30;
    PostSoundCommand(engine, tone);
    SoundCommand slide = Command(SOUND_SLIDE, v);
    slide.slideFlags = SLIDE_FREQUENCY | SLIDE_DUTY;
    slide.targetFrequency = tone.frequency * 2;
    slide.targetDuty = 70;
    slide.ticks = 20;
    PostSoundCommand(engine, slide);
  }
  SoundCommand noise = Command(SOUND_NOISE, kNoiseVoice);
  noise.period = (uint16_t)(2 + round % 40);
  noise.noiseMode = NOISE_DARK;
  noise.level = 180;
  PostSoundCommand(engine, noise);
}

// A song: an instrument per channel, then bars of notes on all five channels.
std::vector<uint8_t> MakeSong() {
  std::vector<uint8_t> song{0x11, 30, 220, 0, 0, 5};
  for (int i = 0; i < 5; i++) {
    // Indices up to 23 are written, so kInstrumentRecordSize must be at least 24; unset bytes stay
    // zero. Byte 1 is 1 only for channel 4, and byte 22 is nonzero only for channel 2.
    uint8_t record[kInstrumentRecordSize] = {};
    record[1] = i == 4;
    record[2] = (uint8_t)i;
    record[3] = 200;
    record[4] = 25;
    record[6] = 3;
    record[7] = 10;
    record[9] = 80;
    record[11] = 150;
    record[12] = 60;
    record[14] = 120;
    record[15] = 60;
    record[18] = 100;
    record[19] = 30;
    record[22] = i == 2 ? 90 : 0;
    record[23] = 40;
    song.insert(song.end(), record, record + kInstrumentRecordSize);
  }
  size_t stream = song.size();
  for (uint8_t c = 0; c < 5; c++) song.insert(song.end(), {0xEC, c, c});
  // Header byte 3 is patched with the length of that section, 5 * 3 = 15.
  song[3] = (uint8_t)(song.size() - stream);
  // Each step adds four two-byte entries, with first bytes 0x00, 0x10, 0x20 and 0x30 and second
  // bytes in 40..79, plus the two-byte noise entry, so the 64 steps add 640 bytes.
  for (int step = 0; step < 64; step++) {
    for (uint8_t c = 0; c < 4; c++) song.insert(song.end(), {(uint8_t)(c << 4), (uint8_t)(40 + (step * 7 + c * 5) % 40)});
    song.insert(song.end(), {0x42, (uint8_t)(3 + step % 20)});  // noise, then a wait of 2 ticks
  }
  song.push_back(0xC0);
  return song;
}

// Best of five runs, in seconds of wall time for kAudioSeconds of audio.
template <typename Prepare, typename EachBuffer>
double TimeRender(uint32_t rate, Prepare prepare, EachBuffer eachBuffer, double* averageActive) {
  // One engine serves all five runs; each run begins with ResetSoundEngine and then prepare, so
  // every run repeats the same setup.
  auto engine = std::make_unique<SoundEngine>();
  std::vector<int16_t> buffer(kBufferSamples);
  const uint32_t buffers = (uint32_t)(kAudioSeconds * rate / kBufferSamples);
  double best = 1e9;
  int64_t checksum = 0;
  uint64_t activeVoices = 0;
  for (int run = 0; run < 5; run++) {
    ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
    prepare(engine.get());
    // The clock starts after prepare, so only the per-buffer callback and the rendering are timed.
    auto start = std::chrono::steady_clock::now();
    for (uint32_t b = 0; b < buffers; b++) {
      eachBuffer(engine.get(), b);
      SoundEngineRender(engine.get(), buffer.data(), kBufferSamples);
      checksum += buffer[b % kBufferSamples];
      // Voices are counted only in the first run, so the average below is per buffer of a single
      // run.
      if (run == 0) {
        for (int v = 0; v < kVoiceCount; v++) activeVoices += IsVoiceActive(engine.get(), v);
      }
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (checksum == 1) std::printf(" ");  // keeps the rendering observable
  ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
  *averageActive = (double)activeVoices / buffers;
  return best;
}

void Report(const char* what, uint32_t rate, double seconds, double averageActive) {
  // The real-time factor is kAudioSeconds / seconds: a best run of 0.05 s gives 1200x and 0.833 ms
  // per second of audio.
  std::printf("  %-30s %5u Hz: real-time factor %5.0fx (1 s of audio in %.3f ms; %.1f voices active)\n", what,
              rate, kAudioSeconds / seconds, seconds / kAudioSeconds * 1000, averageActive);
}

}  // namespace

int main() {
  g_sampleData.resize(8000);
  uint32_t seed = 1;
  // A fixed-seed linear congruential generator makes the sample bytes the same on every program
  // run; each byte is the low 8 bits of seed >> 16.
  for (int8_t& byte : g_sampleData) {
    seed = seed * 1103515245 + 12345;
    byte = (int8_t)(seed >> 16);
  }
  std::vector<uint8_t> song = MakeSong();

  std::printf("\nSynthesizer (%.0f s of audio in %u-sample buffers, best of 5)\n", kAudioSeconds, kBufferSamples);
  for (uint32_t rate : {22050u, 44100u}) {
    // Buffers between note rounds: at 44100 Hz, 4410 / 512 = 8, plus 1 gives 9 buffers (about 104
    // ms); at 22050 Hz, 2205 / 512 = 4, plus 1 gives 5 (about 116 ms).
    const uint32_t buffersPerNoteRound = rate / 10 / kBufferSamples + 1;
    double active;
    double effects = TimeRender(
        rate, SetUpEffects,
        [&](SoundEngine* engine, uint32_t b) {
          if (b % buffersPerNoteRound == 0) PostNotes(engine, b / buffersPerNoteRound);
        },
        &active);
    Report("posted notes and effects", rate, effects, active);
    double music = TimeRender(
        rate,
        [&](SoundEngine* engine) {
          // The music run still sets up effects and looping samples first; song lives in main, so
          // its data stays valid across all runs and both rates.
          SetUpEffects(engine);
          LoadMusicData(engine, song.data(), (uint32_t)song.size(), nullptr);
          PlayMusic(engine, 1);
        },
        [](SoundEngine*, uint32_t) {}, &active);
    Report("music + 2 samples", rate, music, active);
  }
  return 0;
}
