// The music player: a sequencer of the timed events of a compiled music
// resource (.zmu), driven by the engine's render loop at sample accuracy. It
// plays on voices 0..3 (tone channels) and 4 (noise channel) and applies its
// commands to the engine at once, past the command ring.
//
// Layout of a resource (little-endian): flags (0x10 | 1 loop | 2 custom wait
// table), tick length in ms, song volume, [loop offset u16], [15 wait-table
// entries], instrument count, 26-byte instrument records, then the event stream
// to the end. Every read checks the length; every inconsistency stops the music.
#pragma once

#include <cstdint>

struct SoundEngine;

constexpr uint32_t kMaxMusicLength = 65535;
constexpr int kMusicChannels = 5;
constexpr int kMaxEventsPerStep = 64;
constexpr int kMaxSeekSteps = 200000;
constexpr int kInstrumentRecordSize = 26;

typedef void (*SoundDataFree)(void* data, uint32_t length);

struct MusicChannel {
  uint8_t wave;
  uint8_t noiseMode;
  uint8_t volume;
  uint8_t duty;
  uint8_t noiseDecayTicks;
  int8_t transpose;
};

struct MusicPlayer {
  const uint8_t* data;
  uint32_t length;
  SoundDataFree freeData;
  uint16_t streamStart;
  uint16_t readPosition;
  uint16_t loopOffset;  // from the stream start
  uint16_t instrumentTable;
  uint8_t instrumentCount;
  uint8_t tickLength;
  uint8_t currentTickLength;
  uint8_t songVolume;
  uint8_t currentSongVolume;
  uint8_t waitTable[15];
  uint32_t samplesPerTick;
  // 64-bit: a long wait (ticks x samples per tick) does not fit 32 bits.
  uint64_t samplesToNextEvent;  // 0: events are due now
  int8_t globalTranspose;
  uint8_t loaded;
  uint8_t playing;
  uint8_t paused;
  uint8_t loop;
  uint8_t currentLoop;
  MusicChannel channels[kMusicChannels];
};

// Takes ownership of `data` (freed through `freeData`, which may be null):
// false, with the block freed, when the length is not 1..65535 or the header
// is malformed. Otherwise replaces the loaded music, ready to play.
bool LoadMusicData(SoundEngine* engine, const uint8_t* data, uint32_t length, SoundDataFree freeData);
void UnloadMusicData(SoundEngine* engine);
void RestartMusic(SoundEngine* engine);
void StopMusic(SoundEngine* engine);
// `loop`: 0 or 1, or -1 for the resource's own loop flag. False when no music is loaded.
bool PlayMusic(SoundEngine* engine, int loop);
bool SeekMusic(SoundEngine* engine, uint32_t milliseconds);
void PauseMusic(SoundEngine* engine);
void ResumeMusic(SoundEngine* engine);
void SetMusicVolume(SoundEngine* engine, uint8_t volume);
bool IsMusicPlaying(const SoundEngine* engine);
// Runs the events due now. False when it stopped the music (a malformed
// stream, or more than kMaxEventsPerStep events without a wait).
bool StepSequencer(SoundEngine* engine);
