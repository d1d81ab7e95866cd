// The Sound module: the script interface of the synthesizer (vm/sound/).
//
// Natives post commands to the engine's ring, or change its sample slots and
// music player directly. Either way they hold the audio device's lock while
// the device is open, and SDL holds the same lock around every callback, so
// the audio thread never sees a half-written command, slot or song. Sample
// and music data are allocated before the lock is taken (an allocation may
// collect) and freed only on this thread.
//
// No native raises: failures are returned error values, or false.
#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/media/byte_buffer.h"
#include "vm/media/engine/media_files.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/memory.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/sound/sound_engine.h"
#include "vm/storage_paths.h"

namespace {

// Samples per device buffer that Init asks SDL for; in the mono 16-bit format, a full buffer of
// 512 samples is 1024 bytes, which RenderCallback turns back into 512 samples.
constexpr uint16_t kDeviceBufferSamples = 512;

// The single SDL output device that Init, Close, CloseDevice and EngineLock share; open and a
// non-zero id are set together and cleared together.
struct AudioDevice {
  SDL_AudioDeviceID id;  // 0: none
  bool open;
  // CloseDevice quits SDL's audio subsystem only when this flag is set, so a subsystem started
  // elsewhere keeps running.
  bool startedAudio;  // SDL's audio subsystem was started by init
  // Set only when std::atexit accepted CloseAtExit, so repeated Init calls register it at most
  // once, and a failed registration is tried again at the next Init.
  bool atExitRegistered;
};

// Used to reset the engine, to open the device at its sample rate and to publish the SAMPLE_RATE
// constant.
AudioSettings g_settings;  // chosen when the module registers, never changed
SoundEngine g_engine;
// EnsureEngine resets the engine only while this is false; Close clears it, so the next native
// resets the engine again.
bool g_engineReady;
AudioDevice g_device;

// Holds the audio device's lock while the device is open.
class EngineLock {
 public:
  // The id is captured here, so the destructor unlocks exactly the device it locked. With no open
  // device, no lock is taken, because no callback can be running.
  EngineLock() : device_(g_device.open ? g_device.id : 0) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  ~EngineLock() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }
  // Not copyable, so one lock is never released twice.
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

// Runs on SDL's audio thread with the device lock held. The byte count is halved because each
// sample is one 16-bit value, e.g. 1024 bytes give 512 samples.
void RenderCallback(void*, Uint8* stream, int bytes) {
  SoundEngineRender(&g_engine, reinterpret_cast<int16_t*>(stream), (uint32_t)bytes / 2);
}

// Every native but close starts the engine on first use; commands posted
// before init wait in the ring until the device runs.
void EnsureEngine() {
  // The reset is done under EngineLock in case the device is already open and its callback could
  // otherwise render a half-reset engine.
  if (g_engineReady) return;
  EngineLock lock;
  ResetSoundEngine(&g_engine, g_settings);
  g_engineReady = true;
}

// Must not hold the lock: closing waits for the callback to return.
void CloseDevice() {
  // A closed device makes this return at once, so a second call, such as Close followed by the
  // atexit handler, does nothing.
  if (!g_device.open) return;
  // Pausing stops further callbacks before the device is closed and its id forgotten.
  SDL_PauseAudioDevice(g_device.id, 1);
  SDL_CloseAudioDevice(g_device.id);
  g_device.id = 0;
  g_device.open = false;
  if (g_device.startedAudio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device.startedAudio = false;
  }
}

// The release function handed to the engine with each sample or music block; it frees through the
// same allocator, with the same length, that LoadSample, LoadMusic and ReadMusicFile allocated
// with.
void FreeEngineBlock(void* data, uint32_t length) { ReallocAlloc(data, length, 0); }

// ---- Arguments ----
// A number is an integer or a double; a double is truncated toward zero where
// an integer is needed. Ranges are checked after every argument's type.

constexpr int kMaxArgs = 6;

// The arguments as numbers: ERR_INVALID_ARG_NUMBER for a count outside
// min..max, ERR_TYPE_MISMATCH for an argument that is not a number.
Value ReadNumbers(int argCount, const Value* args, int min, int max, double* out) {
  // Script arguments are read from args[1] on, so out[0] holds the first one; e.g. tone(0, 440,
  // 200) gives out = {0, 440, 200}.
  if (argCount < min || argCount > max) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  for (int i = 1; i <= argCount; i++) {
    if (!CheckNumber(args[i], &out[i - 1])) return ErrorValue(ERR_TYPE_MISMATCH);
  }
  // Callers compare the result with kArgsOk; any other value is the error they return as it is.
  return kArgsOk;
}

// Truncated toward zero and within lo..hi (NaN never is).
bool IntIn(double number, int64_t lo, int64_t hi, int32_t* out) {
  // The negated test rejects NaN, because every comparison with NaN is false. For example, 3.9
  // becomes 3, -0.5 truncates to zero and passes a lower bound of 0, and 70000 fails an upper
  // bound of 65535.
  double whole = std::trunc(number);
  if (!(whole >= (double)lo && whole <= (double)hi)) return false;
  *out = (int32_t)whole;
  return true;
}

template <typename T>
bool FieldIn(double number, int64_t lo, int64_t hi, T* field) {
  int32_t value;
  if (!IntIn(number, lo, hi, &value)) return false;
  *field = (T)value;
  return true;
}

// Never fails: NaN, zero and negative values give 0, values of 255 and above give 255, and
// anything else is truncated, e.g. 127.8 gives 127.
uint8_t ClampedVolume(double number) {
  if (!(number > 0)) return 0;  // NaN too
  return number >= 255 ? 255 : (uint8_t)number;
}

// A duration or delay in milliseconds 0..65535, as envelope ticks.
bool Ticks(double milliseconds, uint16_t* ticks) {
  // The millisecond count is range-checked before MillisecondsToTicks converts it, so the
  // conversion only ever sees 0..65535.
  int32_t ms;
  if (!IntIn(milliseconds, 0, 65535, &ms)) return false;
  *ticks = (uint16_t)MillisecondsToTicks((uint32_t)ms);
  return true;
}

// A frequency of (0, 65535] Hz, in milliHertz.
bool MilliHertz(double hertz, uint32_t* milliHertz) {
  // Rounds to the nearest milliHertz, e.g. 440.0004 Hz gives 440000. The top value of 65535 Hz
  // becomes 65535000, which fits in uint32_t. Zero and NaN are rejected.
  if (!(hertz > 0 && hertz <= 65535)) return false;
  *milliHertz = (uint32_t)(hertz * 1000 + 0.5);
  return true;
}

// A loop choice: a boolean, or a number where non-zero is true.
bool ReadLoop(Value arg, bool* loop) {
  // A boolean is tried first. A number counts by its truncated value, so 0.7 is false and -1 is
  // true. Any other type returns false, which callers report as ERR_TYPE_MISMATCH.
  if (CheckBool(arg, loop)) return true;
  double number;
  if (!CheckNumber(arg, &number)) return false;
  *loop = std::trunc(number) != 0;
  return true;
}

// Value-initialized, so every field a native does not set is zero.
SoundCommand Command(uint8_t type, uint8_t voice = 0) {
  SoundCommand command{};
  command.type = type;
  command.voice = voice;
  return command;
}

// Answers true only when the ring stored the command; any other result of PostSoundCommand gives
// false, not an error.
Value Post(const SoundCommand& command) {
  EnsureEngine();
  EngineLock lock;
  return BoolValue(PostSoundCommand(&g_engine, command) == POST_STORED);
}

// The natives that post one command: min..max number arguments, which `fill`
// range-checks into the command (false: ERR_INVALID_VALUE).
template <typename Fill>
Value PostCommand(int argCount, const Value* args, int min, int max, SoundCommand command, Fill fill) {
  // Every max that natives pass is at most six, so this array holds them all.
  double a[kMaxArgs];
  Value failure = ReadNumbers(argCount, args, min, max, a);
  if (failure != kArgsOk) return failure;
  // Optional trailing arguments are checked only when present, because fill tests them against the
  // count; missing ones keep the defaults already in the command. A failed check drops the
  // command, even though some of its fields may already be written.
  if (!fill(a, argCount, &command)) return ErrorValue(ERR_INVALID_VALUE);
  return Post(command);
}

// ---- Device ----

void CloseAtExit() { CloseDevice(); }

// The engine is reset before the device opens. An already open device answers true without being
// reopened.
Value Init(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureEngine();
  if (g_device.open) return TRUE_VAL;
  // The subsystem is started only when nobody else has started it, which is what sets
  // startedAudio.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE_VAL;
    g_device.startedAudio = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = (int)g_settings.sampleRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = kDeviceBufferSamples;
  wanted.callback = RenderCallback;
  SDL_AudioSpec obtained;
  // With no allowed changes, SDL converts to the requested spec itself, so the callback always
  // gets mono S16LSB at g_settings.sampleRate.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // no format changes allowed
  if (id == 0) {
    // A failed open undoes only a subsystem start that this Init made.
    if (g_device.startedAudio) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      g_device.startedAudio = false;
    }
    return FALSE_VAL;
  }
  // Open before the callback can run: from now on every change takes the lock.
  g_device.id = id;
  g_device.open = true;
  SDL_PauseAudioDevice(id, 0);
  if (!g_device.atExitRegistered) g_device.atExitRegistered = std::atexit(CloseAtExit) == 0;
  return TRUE_VAL;
}

// Close does not call EnsureEngine. It resets a started engine to its settings and marks it not
// ready, so the next native resets it once more. It always answers true.
Value Close(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  CloseDevice();
  if (g_engineReady) ResetSoundEngine(&g_engine, g_settings);
  g_engineReady = false;
  return TRUE_VAL;
}

// ---- Notes ----

Value Tone(int argCount, Value* args) {
  // Arguments are voice, frequency in Hz, volume and, optionally, wave, duration in ms and
  // priority. The wave defaults to square at duty 50. Volume is clamped rather than checked, so
  // tone(0, 440, 999) posts level 255.
  SoundCommand tone = Command(SOUND_TONE);
  tone.wave = WAVE_SQUARE;
  tone.duty = 50;
  return PostCommand(argCount, args, 3, 6, tone, [](const double* a, int count, SoundCommand* c) {
    c->level = ClampedVolume(a[2]);
    return FieldIn(a[0], 0, kToneVoices - 1, &c->voice) && MilliHertz(a[1], &c->frequency) &&
           (count < 4 || FieldIn(a[3], 0, WAVE_SINE, &c->wave)) && (count < 5 || Ticks(a[4], &c->ticks)) &&
           (count < 6 || FieldIn(a[5], 0, 255, &c->priority));
  });
}

// Like tone, but the duty of 1..99 is a required fourth argument, and the wave is always a pulse.
Value Pulse(int argCount, Value* args) {
  SoundCommand pulse = Command(SOUND_TONE);
  pulse.wave = WAVE_PULSE;
  return PostCommand(argCount, args, 4, 6, pulse, [](const double* a, int count, SoundCommand* c) {
    c->level = ClampedVolume(a[2]);
    return FieldIn(a[0], 0, kToneVoices - 1, &c->voice) && MilliHertz(a[1], &c->frequency) &&
           FieldIn(a[3], 1, 99, &c->duty) && (count < 5 || Ticks(a[4], &c->ticks)) &&
           (count < 6 || FieldIn(a[5], 0, 255, &c->priority));
  });
}

// Always uses kNoiseVoice. Arguments are volume, period 1..65535 and, optionally, mode, duration
// in ms and priority.
Value Noise(int argCount, Value* args) {
  SoundCommand noise = Command(SOUND_NOISE, kNoiseVoice);
  noise.noiseMode = NOISE_WHITE;
  return PostCommand(argCount, args, 2, 5, noise, [](const double* a, int count, SoundCommand* c) {
    c->level = ClampedVolume(a[0]);
    return FieldIn(a[1], 1, 65535, &c->period) && (count < 3 || FieldIn(a[2], 0, NOISE_DARK, &c->noiseMode)) &&
           (count < 4 || Ticks(a[3], &c->ticks)) && (count < 5 || FieldIn(a[4], 0, 255, &c->priority));
  });
}

// ---- Envelopes, slides and LFOs ----

SoundCommand Slide(uint8_t flags, uint8_t voice = 0) {
  SoundCommand slide = Command(SOUND_SLIDE, voice);
  slide.slideFlags = flags;
  return slide;
}

// Arguments are voice, target level and time. Unlike the clamped volumes, a target level outside
// 0..255 is an error here.
Value Fade(int argCount, Value* args) {
  return PostCommand(argCount, args, 3, 3, Slide(SLIDE_VOLUME), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kNoiseVoice, &c->voice) && FieldIn(a[1], 0, 255, &c->fadeLevel) && Ticks(a[2], &c->ticks);
  });
}

Value SetRelease(int argCount, Value* args) {
  return PostCommand(argCount, args, 2, 2, Command(SOUND_RELEASE), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kNoiseVoice, &c->voice) && Ticks(a[1], &c->ticks);
  });
}

// Both millisecond arguments are converted to ticks; the command's ticks, targetPeriod and period
// fields all carry tick counts in this command.
Value Envelope(int argCount, Value* args) {
  return PostCommand(argCount, args, 5, 5, Command(SOUND_ENVELOPE), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kNoiseVoice, &c->voice) && Ticks(a[1], &c->ticks) && Ticks(a[2], &c->targetPeriod) &&
           FieldIn(a[3], 0, 255, &c->level) && Ticks(a[4], &c->period);
  });
}

// vibrato, pwm, tremolo: voice, depth 0..255, rate 0..255 (tenths of a hertz) [, delay].
template <uint8_t type, int lastVoice>
Value Lfo(int argCount, Value* args) {
  // One body serves vibrato, pwm and tremolo, each with its own last voice; tremolo reaches
  // kNoiseVoice. Depth goes into level, and rate into duty.
  return PostCommand(argCount, args, 3, 4, Command(type), [](const double* a, int count, SoundCommand* c) {
    return FieldIn(a[0], 0, lastVoice, &c->voice) && FieldIn(a[1], 0, 255, &c->level) &&
           FieldIn(a[2], 0, 255, &c->duty) && (count < 4 || Ticks(a[3], &c->ticks));
  });
}

// The target frequency uses the same rounding to milliHertz as the note natives.
Value SlideFreq(int argCount, Value* args) {
  return PostCommand(argCount, args, 3, 3, Slide(SLIDE_FREQUENCY), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kToneVoices - 1, &c->voice) && MilliHertz(a[1], &c->targetFrequency) &&
           Ticks(a[2], &c->ticks);
  });
}

Value SlideDuty(int argCount, Value* args) {
  return PostCommand(argCount, args, 3, 3, Slide(SLIDE_DUTY), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kToneVoices - 1, &c->voice) && FieldIn(a[1], 1, 99, &c->targetDuty) &&
           Ticks(a[2], &c->ticks);
  });
}

Value SlideNoise(int argCount, Value* args) {
  return PostCommand(argCount, args, 2, 2, Slide(SLIDE_NOISE_PERIOD, kNoiseVoice),
                     [](const double* a, int, SoundCommand* c) {
                       return FieldIn(a[0], 1, 65535, &c->targetPeriod) && Ticks(a[1], &c->ticks);
                     });
}

// ---- Samples ----

Value LoadSample(int argCount, Value* args) {
  // Arguments are slot, byte buffer and rate, with every type checked before any range. An empty
  // buffer answers false rather than an error, and only after the engine has started.
  if (argCount != 3) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  double slotNumber, rateNumber;
  const uint8_t* bytes;
  uint32_t length;
  if (!CheckNumber(args[1], &slotNumber) || !GetByteBuffer(args[2], &bytes, &length) ||
      !CheckNumber(args[3], &rateNumber)) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  int32_t slot, rate;
  if (!IntIn(slotNumber, 0, kSampleSlots - 1, &slot) || !IntIn(rateNumber, 1, INT32_MAX, &rate)) return ErrorValue(ERR_INVALID_VALUE);
  EnsureEngine();
  if (bytes == nullptr || length == 0) return FALSE_VAL;
  // The engine gets a private copy, released with FreeEngineBlock, so later changes to the
  // script's buffer do not reach the stored sample.
  int8_t* copy = (int8_t*)ReallocAlloc(nullptr, 0, length);
  if (copy == nullptr) return FALSE_VAL;
  std::memcpy(copy, bytes, length);
  EngineLock lock;
  StoreSample(&g_engine, slot, copy, length, (uint32_t)rate, FreeEngineBlock);
  return TRUE_VAL;
}

Value UnloadSampleNative(int argCount, Value* args) {
  double a[kMaxArgs];
  Value failure = ReadNumbers(argCount, args, 1, 1, a);
  if (failure != kArgsOk) return failure;
  int32_t slot;
  if (!IntIn(a[0], 0, kSampleSlots - 1, &slot)) return ErrorValue(ERR_INVALID_VALUE);
  EnsureEngine();
  EngineLock lock;
  return BoolValue(UnloadSample(&g_engine, slot));
}

// The voice must be a sample voice, from kFirstSampleVoice to kVoiceCount - 1. A rate of 0 passes
// here, unlike in loadSample. An empty slot is detected under the lock and answers false, so no
// command is queued for it.
Value PlaySample(int argCount, Value* args) {
  if (argCount != 4) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  double voiceNumber, slotNumber, rateNumber;
  bool loop;
  if (!CheckNumber(args[1], &voiceNumber) || !CheckNumber(args[2], &slotNumber) || !CheckNumber(args[3], &rateNumber) ||
      !ReadLoop(args[4], &loop)) {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  SoundCommand command = Command(SOUND_PLAY_SAMPLE);
  int32_t rate;
  if (!FieldIn(voiceNumber, kFirstSampleVoice, kVoiceCount - 1, &command.voice) ||
      !FieldIn(slotNumber, 0, kSampleSlots - 1, &command.slot) || !IntIn(rateNumber, 0, INT32_MAX, &rate)) {
    return ErrorValue(ERR_INVALID_VALUE);
  }
  command.playbackRate = (uint32_t)rate;
  command.loop = loop;
  EnsureEngine();
  EngineLock lock;
  if (!SampleSlotFilled(&g_engine, command.slot)) return FALSE_VAL;
  return BoolValue(PostSoundCommand(&g_engine, command) == POST_STORED);
}

// ---- Music ----

// The resource's bytes in a new engine block, or null (false) when there is none to take.
uint8_t* ReadMusicFile(const char* scriptPath, uint32_t* length) {
  // An empty path gives null without a message.
  if (scriptPath[0] == '\0') return nullptr;
  char path[kMediaPathBuffer];
  if (!MapScriptPath(scriptPath, path)) return nullptr;
  FILE* file = OpenUnitFile(path);
  if (file == nullptr) {
    // A message is printed only for errno values that MediaFileProblem names; other failures stay
    // silent.
    if (const char* problem = MediaFileProblem(errno)) {
      std::printf("Cannot load music '%s': %s.\n", ShownPath(scriptPath).c_str(), problem);
    }
    return nullptr;
  }
  uint8_t* block = nullptr;
  // The size comes from seeking to the end and is -1 if that seek fails. Only sizes of
  // 1..kMaxMusicLength get a block.
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  if (size >= 1 && size <= (long)kMaxMusicLength && std::fseek(file, 0, SEEK_SET) == 0) {
    block = (uint8_t*)ReallocAlloc(nullptr, 0, (size_t)size);
    // A short read frees the block, so the caller sees null just as for a missing file.
    if (block != nullptr && std::fread(block, 1, (size_t)size, file) != (size_t)size) {
      ReallocAlloc(block, (size_t)size, 0);
      block = nullptr;
    }
  }
  std::fclose(file);
  *length = (uint32_t)size;
  return block;
}

// A byte buffer is copied under the same length limits that apply to files; a string is taken as a
// script path and read through ReadMusicFile.
Value LoadMusic(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureEngine();
  const uint8_t* bytes;
  uint32_t length = 0;
  const char* path;
  uint8_t* block = nullptr;
  if (GetByteBuffer(args[1], &bytes, &length)) {
    if (bytes == nullptr || length == 0 || length > kMaxMusicLength) return FALSE_VAL;
    block = (uint8_t*)ReallocAlloc(nullptr, 0, length);
    if (block != nullptr) std::memcpy(block, bytes, length);
  } else if (CheckString(args[1], &path)) {
    block = ReadMusicFile(path, &length);
  } else {
    return ErrorValue(ERR_TYPE_MISMATCH);
  }
  if (block == nullptr) return FALSE_VAL;
  EngineLock lock;
  return BoolValue(LoadMusicData(&g_engine, block, length, FreeEngineBlock));  // takes the block, even when refused
}

// The music natives without arguments that answer true.
template <void (*Operation)(SoundEngine*)>
Value MusicOperation(int argCount, Value*) {
  // Instantiated for stopMusic, pauseMusic and resumeMusic; each answers true whatever state the
  // music player is in.
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureEngine();
  EngineLock lock;
  Operation(&g_engine);
  return TRUE_VAL;
}

// Stops playback before the data is unloaded. With no music loaded, it answers false.
Value UnloadMusic(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureEngine();
  EngineLock lock;
  if (!g_engine.music.loaded) return FALSE_VAL;
  StopMusic(&g_engine);
  UnloadMusicData(&g_engine);
  return TRUE_VAL;
}

// Without an argument, -1 is passed instead of 0 or 1, so PlayMusic can tell an omitted loop
// choice from an explicit one.
Value PlayMusicNative(int argCount, Value* args) {
  if (argCount > 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  bool loop = false;
  if (argCount == 1 && !ReadLoop(args[1], &loop)) return ErrorValue(ERR_TYPE_MISMATCH);
  EnsureEngine();
  EngineLock lock;
  return BoolValue(PlayMusic(&g_engine, argCount == 1 ? (int)loop : -1));
}

Value SeekMusicNative(int argCount, Value* args) {
  double a[kMaxArgs];
  Value failure = ReadNumbers(argCount, args, 1, 1, a);
  if (failure != kArgsOk) return failure;
  // The truncated position must lie within 0..4294967295, the uint32_t range, before it is cast;
  // NaN fails this test.
  if (!(std::trunc(a[0]) >= 0 && std::trunc(a[0]) <= 4294967295.0)) return ErrorValue(ERR_INVALID_VALUE);
  EnsureEngine();
  EngineLock lock;
  return BoolValue(SeekMusic(&g_engine, (uint32_t)std::trunc(a[0])));
}

Value SetMusicVolumeNative(int argCount, Value* args) {
  double a[kMaxArgs];
  Value failure = ReadNumbers(argCount, args, 1, 1, a);
  if (failure != kArgsOk) return failure;
  EnsureEngine();
  EngineLock lock;
  SetMusicVolume(&g_engine, ClampedVolume(a[0]));
  return TRUE_VAL;
}

Value IsMusicPlayingNative(int argCount, Value*) {
  if (argCount != 0) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  EnsureEngine();
  EngineLock lock;
  return BoolValue(IsMusicPlaying(&g_engine));
}

// ---- Voices and master volume ----

Value Stop(int argCount, Value* args) {
  // Any voice up to kVoiceCount - 1 can be stopped, sample voices included.
  return PostCommand(argCount, args, 1, 1, Command(SOUND_STOP_VOICE), [](const double* a, int, SoundCommand* c) {
    return FieldIn(a[0], 0, kVoiceCount - 1, &c->voice);
  });
}

// Takes exactly zero arguments; the fill has nothing to check.
Value StopAll(int argCount, Value* args) {
  return PostCommand(argCount, args, 0, 0, Command(SOUND_STOP_ALL), [](const double*, int, SoundCommand*) {
    return true;
  });
}

// A volume fade of time 0: at once.
Value SetVolume(int argCount, Value* args) {
  // The voice range covers every voice up to kVoiceCount - 1, which is wider than fade's, and the
  // level is clamped rather than checked.
  return PostCommand(argCount, args, 2, 2, Slide(SLIDE_VOLUME), [](const double* a, int, SoundCommand* c) {
    c->fadeLevel = ClampedVolume(a[1]);
    return FieldIn(a[0], 0, kVoiceCount - 1, &c->voice);
  });
}

Value SetMasterVolume(int argCount, Value* args) {
  return PostCommand(argCount, args, 1, 1, Command(SOUND_MASTER_VOLUME), [](const double* a, int, SoundCommand* c) {
    c->level = ClampedVolume(a[0]);
    return true;
  });
}

// An out-of-range voice answers false rather than ERR_INVALID_VALUE, and the engine is started
// before that check.
Value IsPlaying(int argCount, Value* args) {
  double a[kMaxArgs];
  Value failure = ReadNumbers(argCount, args, 1, 1, a);
  if (failure != kArgsOk) return failure;
  EnsureEngine();
  int32_t voice;
  if (!IntIn(a[0], 0, kVoiceCount - 1, &voice)) return FALSE_VAL;
  EngineLock lock;
  return BoolValue(IsVoiceActive(&g_engine, voice));
}

// Each script name is bound to its native; the three LFO natives and three music operations are
// template instances.
const NativeEntry kSoundFunctions[] = {
    {"init", Init},
    {"close", Close},
    {"tone", Tone},
    {"pulse", Pulse},
    {"noise", Noise},
    {"fade", Fade},
    {"setRelease", SetRelease},
    {"envelope", Envelope},
    {"vibrato", Lfo<SOUND_VIBRATO, kToneVoices - 1>},
    {"pwm", Lfo<SOUND_PWM, kToneVoices - 1>},
    {"tremolo", Lfo<SOUND_TREMOLO, kNoiseVoice>},
    {"slideFreq", SlideFreq},
    {"slideDuty", SlideDuty},
    {"slideNoise", SlideNoise},
    {"loadSample", LoadSample},
    {"unloadSample", UnloadSampleNative},
    {"playSample", PlaySample},
    {"loadMusic", LoadMusic},
    {"unloadMusic", UnloadMusic},
    {"playMusic", PlayMusicNative},
    {"seekMusic", SeekMusicNative},
    {"stopMusic", MusicOperation<StopMusic>},
    {"pauseMusic", MusicOperation<PauseMusic>},
    {"resumeMusic", MusicOperation<ResumeMusic>},
    {"setMusicVolume", SetMusicVolumeNative},
    {"isMusicPlaying", IsMusicPlayingNative},
    {"stop", Stop},
    {"stopAll", StopAll},
    {"setVolume", SetVolume},
    {"setMasterVolume", SetMasterVolume},
    {"isPlaying", IsPlaying},
};

}  // namespace

// Settings are read from the environment only on the first open, with warnings going to stderr;
// every later open reuses g_settings.
ObjModule* OpenSoundModule() {
  static bool settingsChosen = false;
  if (!settingsChosen) {
    g_settings = AudioSettingsFromEnvironment(stderr);
    settingsChosen = true;
  }
  // SAMPLE_RATE is filled in after the settings are chosen, so it matches the rate that Init asks
  // the device for.
  const struct {
    const char* name;
    int32_t value;
  } constants[] = {
      {"SQUARE", WAVE_SQUARE},
      {"TRIANGLE", WAVE_TRIANGLE},
      {"SAW", WAVE_SAW},
      {"PULSE", WAVE_PULSE},
      {"SINE", WAVE_SINE},
      {"NOISE_WHITE", NOISE_WHITE},
      {"NOISE_PERIODIC", NOISE_PERIODIC},
      {"NOISE_SHORT", NOISE_SHORT},
      {"NOISE_DARK", NOISE_DARK},
      {"S0", kFirstSampleVoice},
      {"S1", kFirstSampleVoice + 1},
      {"MAX_VOLUME", 255},
      {"MAX_SAMPLES", kSampleSlots},
      {"SAMPLE_RATE", (int32_t)g_settings.sampleRate},
  };
  ObjModule* module = BeginModule("Sound");
  DefineNatives(&module->members, kSoundFunctions);
  // Every constant is published as an integer value in the module's members.
  for (const auto& constant : constants) DefineConstant(&module->members, constant.name, IntValue(constant.value));
  EndModule();
  return module;
}
