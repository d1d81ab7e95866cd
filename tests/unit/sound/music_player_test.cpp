// The .zmu sequencer: header checks, event timing, limits, channel commands
// and seeking, on resources written byte by byte.
#include <random>

#include "synth_fixture.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// An instrument record of kInstrumentRecordSize zero bytes, with wave, volume and duty at bytes 2
// to 4; tests patch longer settings in afterwards.
Bytes ToneInstrument(uint8_t wave = WAVE_SQUARE, uint8_t volume = 255, uint8_t duty = 50) {
  Bytes record(kInstrumentRecordSize, 0);
  record[2] = wave;
  record[3] = volume;
  record[4] = duty;
  return record;
}

// Unlike ToneInstrument, this sets byte 1 to 1 and puts the noise mode and decay ticks at bytes 5
// and 6, with duty fixed at 50.
Bytes NoiseInstrument(uint8_t mode, uint8_t volume, uint8_t decayTicks) {
  Bytes record(kInstrumentRecordSize, 0);
  record[1] = 1;
  record[3] = volume;
  record[4] = 50;
  record[5] = mode;
  record[6] = decayTicks;
  return record;
}

// Little-endian: the low byte comes first.
void PutU16(Bytes* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = value & 0xFF;
  (*bytes)[at + 1] = value >> 8;
}

// Builds a resource in the layout the player reads: flags, tick length in milliseconds, song
// volume, a loop offset when flag bit 0 is set, the wait table, the instrument count and records,
// then the event stream. Build writes the wait table whenever it is non-empty, so each test keeps
// the flags and the table consistent.
struct Song {
  uint8_t flags = 0x10;
  uint8_t tickLength = 72;
  uint8_t volume = 255;
  uint16_t loopOffset = 0;
  Bytes waitTable;
  std::vector<Bytes> instruments{ToneInstrument(), NoiseInstrument(NOISE_WHITE, 255, 0)};
  Bytes events;

  Bytes Build() const {
    Bytes bytes{flags, tickLength, volume};
    if (flags & 1) {
      bytes.resize(5);
      PutU16(&bytes, 3, loopOffset);
    }
    bytes.insert(bytes.end(), waitTable.begin(), waitTable.end());
    bytes.push_back((uint8_t)instruments.size());
    for (const Bytes& record : instruments) bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), events.begin(), events.end());
    return bytes;
  }
};

// Counts FreeBlock calls; tests reset it before the loads they check.
int g_freedBlocks = 0;
void FreeBlock(void* data, uint32_t) {
  delete[] static_cast<uint8_t*>(data);
  g_freedBlocks++;
}

class MusicTest : public SynthTest {
 protected:
  // The player owns a copy of exactly the resource's size, so a read past the end is caught.
  bool Load(const Bytes& bytes) {
    // An empty resource still gets a one-byte block, so a real pointer is passed along with length
    // 0. The block then belongs to the player, which hands it back through FreeBlock.
    uint8_t* block = new uint8_t[bytes.size() > 0 ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), block);
    return LoadMusicData(engine(), block, (uint32_t)bytes.size(), FreeBlock);
  }
  // A loop of -1 follows the resource's loop flag; 0 plays once and 1 loops, as
  // LoopReturnsWithoutAGap shows.
  bool Play(const Song& song, int loop = -1) { return Load(song.Build()) && PlayMusic(engine(), loop); }
  MusicPlayer& music() { return engine()->music; }
  // Per-sample phase step at 22050 Hz in 32-bit fixed point: the note's frequency in millihertz,
  // shifted up 32 bits, divided by 22050 * 1000.
  uint32_t tonePhaseStep(int note) { return (uint32_t)(((uint64_t)kNoteMilliHertz[note] << 32) / 22050000); }
};

TEST_F(MusicTest, HeaderChecks) {
  Song minimal;
  minimal.events = {0x88, 0xC0};
  Bytes good = minimal.Build();
  struct Case {
    const char* name;
    Bytes bytes;
    bool accepted;
  };
  std::vector<Case> cases;
  cases.push_back({"minimal", good, true});
  // Each listed flags byte is refused, although the rest of the resource is good.
  for (uint8_t flags : {0x14, 0x18, 0x00, 0x20, 0x90}) {
    Bytes bad = good;
    bad[0] = flags;
    cases.push_back({"flags", bad, false});
  }
  Bytes zeroTick = good;
  zeroTick[1] = 0;
  cases.push_back({"tick length 0", zeroTick, false});
  cases.push_back({"two bytes", Bytes{0x10, 0x48}, false});
  cases.push_back({"empty", Bytes{}, false});

  Song table = minimal;
  table.flags = 0x13;
  table.waitTable = Bytes(15, 7);
  cases.push_back({"custom wait table", table.Build(), true});
  table.waitTable[14] = 0;
  cases.push_back({"wait table entry 0", table.Build(), false});
  Bytes shortTable{0x12, 0x48, 0xB9, 1, 2, 3};
  cases.push_back({"wait table cut short", shortTable, false});

  Song looped = minimal;
  looped.flags = 0x11;
  looped.loopOffset = 1;  // the stream holds 2 bytes
  cases.push_back({"loop offset inside", looped.Build(), true});
  looped.loopOffset = 2;
  // The loop offset must point inside the stream; an offset equal to the stream's length is
  // refused.
  cases.push_back({"loop offset at the end", looped.Build(), false});
  cases.push_back({"loop offset cut", Bytes{0x11, 0x48, 0xB9, 0x00}, false});

  Song none = minimal;
  none.instruments.clear();
  cases.push_back({"no instruments", none.Build(), false});
  Song noEvents = minimal;
  noEvents.events.clear();
  cases.push_back({"no events", noEvents.Build(), false});
  Bytes cutRecords = good;
  // Ends before the instrument records are complete.
  cutRecords.resize(3 + 1 + 26 + 10);
  cases.push_back({"records cut", cutRecords, false});

  Song largest = minimal;
  // good holds 2 event bytes, so replacing them with 65535 - good.size() + 2 bytes makes the whole
  // resource exactly 65535 bytes; one byte more is refused.
  largest.events.assign(65535 - good.size() + 2, 0x81);
  cases.push_back({"65535 bytes", largest.Build(), true});
  largest.events.push_back(0x81);
  cases.push_back({"65536 bytes", largest.Build(), false});

  for (const Case& c : cases) {
    g_freedBlocks = 0;
    EXPECT_EQ(Load(c.bytes), c.accepted) << c.name;
    EXPECT_EQ(g_freedBlocks, c.accepted ? 0 : 1) << c.name;  // a rejected block is freed at once
    UnloadMusicData(engine());
  }
}

TEST_F(MusicTest, LoadingReplacesAndUnloadingFrees) {
  Song song;
  song.events = {0x81};
  g_freedBlocks = 0;
  ASSERT_TRUE(Load(song.Build()));
  EXPECT_TRUE(music().loaded);
  EXPECT_FALSE(music().playing);  // loading does not start playback
  // The second load frees the block it replaces.
  ASSERT_TRUE(Load(song.Build()));
  EXPECT_EQ(g_freedBlocks, 1);
  // Reset frees the loaded block and leaves nothing loaded, so playing and seeking both fail.
  Reset(22050);
  EXPECT_EQ(g_freedBlocks, 2);
  EXPECT_FALSE(music().loaded);
  EXPECT_FALSE(PlayMusic(engine(), -1));
  EXPECT_FALSE(SeekMusic(engine(), 0));
}

TEST_F(MusicTest, TicksBecomeSamplesAtTheOutputRate) {
  struct Case {
    uint32_t rate;
    uint8_t tickLength;
    uint32_t samplesPerTick;
  } cases[] = {{22050, 72, 1588}, {44100, 72, 3175}, {22050, 1, 22}, {22050, 255, 5623}};
  for (const Case& c : cases) {
    Reset(c.rate);
    Song song;
    song.tickLength = c.tickLength;
    song.events = {0x07, 60, 0xC0};  // note with wait code 7 = 8 ticks
    ASSERT_TRUE(Play(song));
    EXPECT_EQ(music().samplesPerTick, c.samplesPerTick);
    // One step runs the note and sets the wait it carries.
    EXPECT_TRUE(StepSequencer(engine()));
    EXPECT_EQ(music().samplesToNextEvent, 8ull * c.samplesPerTick) << c.rate << " " << int(c.tickLength);
  }
}

TEST_F(MusicTest, EventsLandOnTheirSample) {
  Song song;
  song.events = {0x07, 60, 0x00, 72, 0xC0};  // 72 ms ticks: the second note 12704 samples later
  ASSERT_TRUE(Play(song));
  // The second note fires 8 * 1588 = 12704 samples after the first, that is on the first sample of
  // the next Render.
  Render(12704);
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(60));
  Render(1);
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(72));
  EXPECT_FALSE(music().playing);  // then the end without loop
}

TEST_F(MusicTest, LongWaits) {
  struct Case {
    Bytes wait;
    bool plays;
    uint64_t ticks;
  } cases[] = {
      {{0x80, 0x90, 0x01}, true, 144},
      {{0x80, 0x00}, true, 0},
      {{0xBF}, true, 63},
      {{0x8F}, true, 15},
      {{0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFFull},  // the product needs 64 bits
      {{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86}, false, 0},         // six continuation bytes
      {{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x06}, false, 0},         // six bytes in all
      {{0x80, 0x81}, false, 0},                                       // cut short
  };
  for (const Case& c : cases) {
    Song song;
    song.events = c.wait;
    // A zero wait moves straight on, so a one-tick wait follows it and the expectation then uses
    // one tick.
    if (c.ticks == 0 && c.plays) song.events.push_back(0x81);
    ASSERT_TRUE(Play(song));
    // A refused wait stops the music, and the step reports it.
    EXPECT_EQ(StepSequencer(engine()), c.plays) << c.wait.size();
    EXPECT_EQ(music().playing, c.plays) << c.wait.size();
    if (c.plays) {
      EXPECT_EQ(music().samplesToNextEvent, (c.ticks == 0 ? 1 : c.ticks) * 1588) << c.wait.size();
    }
  }
}

TEST_F(MusicTest, SixtyFiveEventsWithoutAWaitStopTheMusic) {
  // 63 notes and the closing wait make 64 events in one step and pass; with 64 notes the wait
  // would be the 65th event, and the step stops the music.
  for (int events : {63, 64}) {
    Song song;
    for (int i = 0; i < events; i++) song.events.insert(song.events.end(), {0x00, 60});
    song.events.push_back(0x81);
    ASSERT_TRUE(Play(song));
    bool ok = StepSequencer(engine());
    EXPECT_EQ(ok, events == 63) << events;
    EXPECT_EQ(music().playing, events == 63) << events;
  }
  // A loop without any wait is stopped the same way instead of holding the audio thread.
  Song spin;
  spin.flags = 0x11;
  spin.events = {0x00, 60, 0xC0};
  ASSERT_TRUE(Play(spin));
  // Rendering runs the sequencer, which meets the wait-free loop and stops it.
  Render(512);
  EXPECT_FALSE(music().playing);
}

TEST_F(MusicTest, MalformedStreamsStopQuietly) {
  struct Case {
    const char* name;
    Bytes events;
  } cases[] = {
      {"note without data", {0x00}},
      {"tick length 0", {0xC2, 0x00, 0x81}},
      {"jump past the end", {0xC3, 0x09, 0x00, 0x81}},
      {"jump cut short", {0xC3, 0x00}},
      {"unknown global", {0xC6, 0x81}},
      {"last global", {0xDF, 0x81}},
      {"channel missing", {0xE1}},
      {"channel 5", {0xE1, 0x05, 0x10, 0x81}},
      {"value missing", {0xE1, 0x00}},
      {"unknown channel command", {0xE0, 0x00, 0x81}},
      {"EA", {0xEA, 0x00, 0x81}},
      {"EB", {0xEB, 0x00, 0x81}},
      {"noise mode on a tone channel", {0xE5, 0x00, 0x01, 0x81}},
      {"noise mode 4", {0xE5, 0x04, 0x04, 0x81}},
      {"noise slide to period 0", {0xE7, 0x04, 0x00, 0x05, 0x81}},
      {"noise period 0", {0xE8, 0x04, 0x00, 0x81}},
      {"tone slide on the noise channel", {0xE9, 0x04, 1, 0, 0, 0, 5, 0x81}},
      {"tone slide to 0 Hz", {0xE9, 0x01, 0, 0, 0, 0, 5, 0x81}},
      {"tone slide cut short", {0xE9, 0x01, 1, 0, 0}},
      {"instrument index out of range", {0xEC, 0x00, 0x02, 0x81}},
      {"noise instrument on a tone channel", {0xEC, 0x00, 0x01, 0x81}},
      {"tone instrument on the noise channel", {0xEC, 0x04, 0x00, 0x81}},
  };
  for (const Case& c : cases) {
    Reset(22050);
    Song song;
    song.events = {0x00, 60};  // a note sounds when the fault comes
    song.events.insert(song.events.end(), c.events.begin(), c.events.end());
    ASSERT_TRUE(Play(song)) << c.name;
    // Each fault makes the step return false and stops the music without pausing it, silences the
    // note on voice 0 and keeps the resource loaded for a later start.
    EXPECT_FALSE(StepSequencer(engine())) << c.name;
    EXPECT_FALSE(music().playing) << c.name;
    EXPECT_FALSE(music().paused) << c.name;
    EXPECT_FALSE(IsVoiceActive(engine(), 0)) << c.name;  // no note is left hanging
    EXPECT_TRUE(music().loaded) << c.name;
  }
}

TEST_F(MusicTest, SoundEffectsOutrankTheMusic) {
  Song song;
  song.events = {0x01, 60, 0x01, 0x00, 0xE3, 0x00, 0xC4, 0x01, 0x41, 20, 0x81};
  ASSERT_TRUE(Play(song));
  // Two effects take voice 0 and the noise voice before the song's first events run.
  Post(Tone(0, 1000, 99, WAVE_SAW, 0, 3));
  Post(Noise(99, 7, NOISE_PERIODIC, 0, 3));
  Render(1);
  // Remembers the effect's phase step, to show that the music never replaces it.
  uint32_t effect = voice(0).baseIncrement;
  // Note, note off, channel stop, stop all, noise note: none touches the effects.
  Render(5 * 1588);
  EXPECT_TRUE(IsVoiceActive(engine(), 0));
  EXPECT_EQ(voice(0).baseIncrement, effect);
  EXPECT_EQ(voice(0).volume, 99);
  EXPECT_EQ(voice(kNoiseVoice).noisePeriod, 7);
  EXPECT_EQ(voice(kNoiseVoice).volume, 99);
  EXPECT_EQ(voice(kNoiseVoice).envelopeSamples, 0u);  // the hit's fade went nowhere

  // An effect of priority 0 is taken over by the next note.
  Post(Tone(0, 1000, 99));
  // Restarting the song lets its first note take voice 0 from the new effect.
  ASSERT_TRUE(PlayMusic(engine(), -1));
  Render(1);
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(60));
}

TEST_F(MusicTest, LoopReturnsWithoutAGap) {
  Song song;
  song.flags = 0x11;
  song.tickLength = 10;  // 221 samples per tick
  song.loopOffset = 3;
  song.events = {0xE1, 0x00, 200, 0x01, 60, 0xC0};  // volume once, then a note of one tick for ever
  ASSERT_TRUE(Play(song));
  Render(221);
  // After one tick's worth of samples the wait is used up, and the next event runs on the next
  // sample.
  EXPECT_EQ(music().samplesToNextEvent, 0u);
  Render(1);
  EXPECT_TRUE(music().playing);
  // That sample jumped back to offset 3, replayed the note and used one sample of its 221-sample
  // tick, leaving 220; the read position sits at offset 5, past the note bytes at offsets 3 and 4.
  EXPECT_EQ(music().samplesToNextEvent, 220u);
  EXPECT_EQ(music().readPosition, music().streamStart + 5);
  // The volume set before the loop point stays in force.
  EXPECT_EQ(voice(0).volume, 200);

  // playMusic(false) plays a looped resource once.
  ASSERT_TRUE(PlayMusic(engine(), 0));
  // 222 samples run past the single tick, and playing once ends both the song and its note.
  Render(222);
  EXPECT_FALSE(music().playing);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  // And a resource without loop flag loops when asked to.
  song.flags = 0x10;
  ASSERT_TRUE(Play(song, 1));
  // Five ticks pass and the song keeps playing.
  Render(222 * 5);
  EXPECT_TRUE(music().playing);
}

TEST_F(MusicTest, InstrumentsSetChannelAndVoice) {
  Song song;
  Bytes lead = ToneInstrument(WAVE_PULSE, 200, 30);
  PutU16(&lead, 7, 100);   // attack 100 ms
  PutU16(&lead, 9, 50);    // decay
  lead[11] = 128;          // sustain
  PutU16(&lead, 12, 200);  // release
  lead[14] = 10;           // vibrato depth, rate 5 Hz, delay 100 ms
  lead[15] = 50;
  PutU16(&lead, 16, 100);
  lead[18] = 20;  // PWM, no delay
  lead[19] = 30;
  lead[22] = 40;  // tremolo, delay 1 ms
  lead[23] = 60;
  PutU16(&lead, 24, 1);
  song.instruments = {ToneInstrument(), NoiseInstrument(NOISE_SHORT, 180, 5), lead};
  song.volume = 128;
  song.tickLength = 10;
  song.events = {0xEC, 0x01, 0x02, 0xEC, 0x04, 0x01, 0x10, 60, 0x41, 30};
  ASSERT_TRUE(Play(song));
  Render(1);

  const SoundVoice& tone = voice(1);
  // Envelope times become ticks of 92 samples at 22050 Hz, as the noise hit below shows: 100 ms is
  // 2205 samples, about 24 ticks; 50 ms gives 12 and 200 ms gives 48.
  EXPECT_EQ(tone.attack, 24);
  EXPECT_EQ(tone.decay, 12);
  EXPECT_EQ(tone.sustain, 128);
  EXPECT_EQ(tone.release, 48);
  EXPECT_EQ(tone.vibrato.depth, 10);
  EXPECT_EQ(tone.vibrato.rate, 50 * 65536 / 2400);
  EXPECT_EQ(tone.vibrato.delay, 24);
  EXPECT_EQ(tone.pwm.depth, 20);
  EXPECT_EQ(tone.pwm.delay, 0);
  EXPECT_EQ(tone.tremolo.depth, 40);
  // A 1 ms delay still becomes one tick, while no delay stays 0.
  EXPECT_EQ(tone.tremolo.delay, 1);
  EXPECT_EQ(tone.wave, WAVE_PULSE);
  EXPECT_EQ(tone.duty, 30);
  EXPECT_EQ(tone.envelopeTarget, 200 * 128 / 255);  // channel volume x song volume, attacking
  EXPECT_EQ(tone.stage, STAGE_ATTACK);

  // Noise channel: mode and a percussive hit of 5 ticks x 10 ms = 50 ms (12 envelope ticks).
  const SoundVoice& noise = voice(kNoiseVoice);
  EXPECT_TRUE(noise.active);
  EXPECT_EQ(noise.noiseMode, NOISE_SHORT);
  EXPECT_EQ(noise.noisePeriod, 30);
  EXPECT_EQ(noise.duration, 12);
  EXPECT_EQ(noise.envelopeTarget, 0);
  // The hit fades to 0 over 12 envelope ticks; one sample has already been rendered, so 12 * 92 -
  // 1 samples remain, and rendering them ends the voice.
  EXPECT_EQ(noise.envelopeSamples, 12u * 92 - 1);
  Render(12 * 92);
  EXPECT_FALSE(IsVoiceActive(engine(), kNoiseVoice));
}

TEST_F(MusicTest, ChannelAndGlobalCommands) {
  Song song;
  song.tickLength = 10;
  song.events = {
      0xE4, 0x00, 12,                          // channel 0 transpose +12
      0xC5, 0xFB,                              // global transpose -5
      0x00, 60,                                // note 67
      0xE1, 0x00, 100,                         // volume of the sounding note
      0xC1, 51,                                // song volume 51
      0x00, 62,                                // note 69 at 100 x 51 / 255 = 20
      0xE9, 0x00, 0x40, 0x42, 0x0F, 0x00, 10,  // slide to 1000 Hz over 10 x 10 ms = 24 ticks
      0xC2, 20,                                // 20 ms ticks
      0x81,                                    //
      0x01, 120,                               // 120 + 7 = 127: still a note
      0x00, 121,                               // beyond 127: note off
      0xC0,
  };
  ASSERT_TRUE(Play(song));
  // One step runs every event up to the wait.
  ASSERT_TRUE(StepSequencer(engine()));
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(69));
  EXPECT_EQ(voice(0).volume, 20);
  EXPECT_EQ(voice(0).slideTicks, 24);
  // Same fixed-point step as tonePhaseStep, for 1000 Hz.
  EXPECT_EQ(voice(0).slideTarget, (uint32_t)((1000000ull << 32) / 22050000));
  // The change to 20 ms ticks gives 22050 * 20 / 1000 = 441 samples.
  EXPECT_EQ(music().samplesPerTick, 441u);
  Render(441);
  EXPECT_GT(voice(0).baseIncrement, tonePhaseStep(69));  // sliding up
  Render(1);
  // The next sample runs the next note, whose pitch is exact again.
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(127));
  Render(441);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  EXPECT_FALSE(music().playing);
}

TEST_F(MusicTest, ChannelVolumeAndDutyChangeTheSoundingNote) {
  Song song;
  song.instruments = {ToneInstrument(WAVE_PULSE, 255, 50), NoiseInstrument(NOISE_WHITE, 255, 0)};
  song.events = {0xEC, 0x00, 0x00, 0x01, 60, 0xE1, 0x00, 40, 0xE2, 0x00, 0x00, 0x81, 0xE8, 0x04, 9, 0x81};
  ASSERT_TRUE(Play(song));
  Render(1);
  EXPECT_EQ(voice(0).volume, 255);
  EXPECT_EQ(voice(0).duty, 50);
  // One tick later, the volume and duty commands have changed the note that is still sounding.
  Render(1588);
  EXPECT_EQ(voice(0).volume, 40);
  EXPECT_EQ(voice(0).duty, 1);  // 0 clamped
  // The duty threshold is the duty's percentage of the 32-bit phase range: 1 gives 2^32 / 100.
  EXPECT_EQ(voice(0).dutyThreshold, (uint32_t)((1ull << 32) / 100));
}

TEST_F(MusicTest, PauseResumeStopAndVolume) {
  Song song;
  song.volume = 200;
  song.events = {0x01, 60, 0x01, 64, 0xC0};
  ASSERT_TRUE(Play(song));
  Render(10);
  PauseMusic(engine());
  EXPECT_FALSE(IsMusicPlaying(engine()));
  // 5000 samples is more than the first tick's 1588, yet the first note stays.
  Render(5000);
  EXPECT_TRUE(IsVoiceActive(engine(), 0));  // a paused song's note keeps sounding
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(60));
  ResumeMusic(engine());
  EXPECT_TRUE(IsMusicPlaying(engine()));
  Render(1588);
  // Once resumed, the remaining wait runs out and the second note begins.
  EXPECT_EQ(voice(0).baseIncrement, tonePhaseStep(64));
  StopMusic(engine());
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  EXPECT_FALSE(IsMusicPlaying(engine()));

  // The script's music volume holds across a new start.
  SetMusicVolume(engine(), 51);
  ASSERT_TRUE(PlayMusic(engine(), -1));
  Render(1);
  EXPECT_EQ(voice(0).volume, 51);
}

TEST_F(MusicTest, StartingMusicClearsVoiceSettings) {
  Post(Envelope(2, 5, 5, 100, 30));
  Post(Simple(SOUND_VIBRATO, 2, 200, 4));
  Post(Tone(2, 500, 200, WAVE_SQUARE, 0, 9));
  Render(10 * 92);
  Song song;
  song.events = {0x81};
  ASSERT_TRUE(Play(song));  // stops voice 2, whose release begins and is cut short
  EXPECT_FALSE(IsVoiceActive(engine(), 2));
  EXPECT_EQ(voice(2).release, 0);
  EXPECT_EQ(voice(2).attack, 0);
  EXPECT_EQ(voice(2).vibrato.depth, 0);
  EXPECT_EQ(voice(2).tremoloGain, 0x10000u);
}

TEST_F(MusicTest, SeekLandsBetweenEvents) {
  Song song;
  song.tickLength = 10;  // 221 samples per tick
  // 200 one-tick waits of 221 samples each, then a note and the end.
  song.events.assign(200, 0x81);
  song.events.push_back(0x00);
  song.events.push_back(60);
  song.events.push_back(0xC0);
  enum Start { STOPPED, PLAYING, PAUSED };
  for (Start start : {STOPPED, PLAYING, PAUSED}) {
    ASSERT_TRUE(Load(song.Build()));
    if (start != STOPPED) PlayMusic(engine(), -1);
    if (start == PAUSED) PauseMusic(engine());
    // 1000 ms is 22050 samples; 99 waits take 21879, so 171 more fall inside the 100th wait and 50
    // remain.
    ASSERT_TRUE(SeekMusic(engine(), 1000));  // 22050 samples: 99 waits and 50 samples into the 100th
    EXPECT_EQ(music().readPosition, music().streamStart + 100) << start;
    EXPECT_EQ(music().samplesToNextEvent, 50u) << start;  // left of the 100th wait
    // Seeking from the stopped state leaves the song playing but paused, while a playing song
    // stays unpaused.
    EXPECT_TRUE(music().playing) << start;
    EXPECT_EQ(music().paused, start != PLAYING) << start;
  }

  // Seeking to the note silences it until its next event.
  ASSERT_TRUE(PlayMusic(engine(), -1));
  // 2005 ms is 44210 samples, past the 44200 of the 200 waits, so the seek crosses the note.
  ASSERT_TRUE(SeekMusic(engine(), 2005));
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
  EXPECT_TRUE(IsMusicPlaying(engine()));
  // Past the end of a song without loop: it ends at the next render.
  ASSERT_TRUE(SeekMusic(engine(), 60000));
  // The seek itself succeeds; the end is handled on the next render.
  Render(1);
  EXPECT_FALSE(music().playing);
}

TEST_F(MusicTest, SeekIntoAMalformedStreamLeavesTheMusicStopped) {
  Song song;
  song.events = {0x81, 0x81, 0xC6, 0x00, 60, 0x81};
  ASSERT_TRUE(Play(song));
  // The seek reports success even though it crossed the unknown global 0xC6 after two waits, which
  // stopped the music.
  EXPECT_TRUE(SeekMusic(engine(), 1000));
  EXPECT_FALSE(music().playing);
  Render(2000);
  EXPECT_FALSE(IsVoiceActive(engine(), 0));
}

// Random streams behind a valid header: the player never reads outside the
// data (AddressSanitizer watches) and always ends up in a consistent state.
TEST_F(MusicTest, RandomStreamsAreSafe) {
  // A fixed seed makes every run replay the same streams.
  std::mt19937 random(12345);
  const uint8_t interesting[] = {0x00, 0x01, 0x40, 0x47, 0x80, 0x81, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3,
                                 0xC4, 0xC5, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEC};
  for (int round = 0; round < 1500; round++) {
    Song song;
    song.flags = 0x10 | (random() & 1);
    song.tickLength = (uint8_t)(1 + random() % 40);
    size_t length = 1 + random() % 64;
    for (size_t i = 0; i < length; i++) {
      // About one byte in three is random; the others are command bytes that reach the player's
      // branches.
      song.events.push_back(random() % 3 == 0 ? (uint8_t)random() : interesting[random() % sizeof interesting]);
    }
    // The loop offset stays inside the stream, so the header is accepted and the stream itself
    // gets tested.
    song.loopOffset = (uint16_t)(random() % length);
    ASSERT_TRUE(Play(song)) << round;
    for (int chunk = 0; chunk < 8; chunk++) Render(1 + random() % 700);
    SeekMusic(engine(), random() % 3000);
    Render(300);
    // The read position must never pass the end of the data.
    ASSERT_LE(music().readPosition, music().length);
  }
  // And random bytes as a whole resource.
  for (int round = 0; round < 1500; round++) {
    Bytes bytes(3 + random() % 80);
    for (uint8_t& byte : bytes) byte = (uint8_t)random();
    // The flags byte keeps 0x10, with random loop and wait-table bits.
    bytes[0] = 0x10 | (random() & 3);
    // The instrument count follows 3 header bytes, plus 2 for a loop offset and 15 for a wait
    // table.
    size_t countAt = 3 + (bytes[0] & 1 ? 2 : 0) + (bytes[0] & 2 ? 15 : 0);
    // Often set to one instrument, so that more of these resources pass the header checks.
    if (countAt < bytes.size() && random() % 2) bytes[countAt] = 1;  // often a header that passes
    if (Load(bytes)) {
      PlayMusic(engine(), 1);
      Render(4000);
    }
  }
}

}  // namespace
