// The .zmu sequencer. Events become engine commands applied at once; music
// notes have priority 0 and no duration, so they never take a voice from a
// sound effect and last until the next note or note-off of their channel.
#include <cstring>

#include "vm/sound/sound_engine.h"

namespace {

// Ticks waited for a note event's wait code 1..15, taken as entry code - 1; code 0 waits for
// nothing. A resource with the wait-table flag replaces all 15 entries.
const uint8_t kDefaultWaitTable[15] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64};

// Only these two flag bits may be set beside the 0x10 tag; ParseHeader refuses bits 2 and 3.
enum MusicFlag : uint8_t { MUSIC_LOOPS = 1, MUSIC_WAIT_TABLE = 2 };

// Rounds tick length times rate to the nearest sample: 10 ms at 22050 gives (220500 + 500) / 1000
// = 221. The result is at least 1, so a nonzero wait always spends samples.
uint32_t SamplesPerMusicTick(uint8_t tickLength, uint32_t sampleRate) {
  uint32_t samples = (uint32_t)(((uint64_t)tickLength * sampleRate + 500) / 1000);
  return samples == 0 ? 1 : samples;
}

// Little-endian: bytes 0x34, 0x12 give 0x1234.
uint16_t ReadU16(const uint8_t* bytes) { return (uint16_t)(bytes[0] | (bytes[1] << 8)); }

// 0 becomes 1 and 150 becomes 99.
uint8_t ClampDuty(uint8_t duty) { return duty < 1 ? 1 : duty > 99 ? 99 : duty; }

// Milliseconds of music time as a command's ticks: 0 stays 0 (at once).
uint16_t MusicTicks(uint32_t milliseconds) {
  if (milliseconds == 0) return 0;
  uint32_t ticks = MillisecondsToTicks(milliseconds);
  // A long time saturates at the 16-bit field: 300000 ms gives 72000 ticks, kept as 65535.
  return (uint16_t)(ticks < 1 ? 1 : ticks > 65535 ? 65535 : ticks);
}

// Fills the header fields of `music`; false when the resource is malformed.
bool ParseHeader(const uint8_t* data, uint32_t length, MusicPlayer* music) {
  // Three bytes are the least header: flags, tick length and song volume.
  if (length < 3 || length > kMaxMusicLength) return false;
  uint8_t flags = data[0];
  // The high nibble must be the 0x10 tag, bits 2 and 3 must be clear, and a zero tick length is
  // refused because GlobalCommand's 0x02 refuses it too.
  if ((flags & 0xF0) != 0x10 || (flags & 0x0C) != 0 || data[1] == 0) return false;
  music->tickLength = data[1];
  music->songVolume = data[2];
  uint32_t position = 3;
  music->loop = flags & MUSIC_LOOPS;
  music->loopOffset = 0;
  if (flags & MUSIC_LOOPS) {
    // The loop offset takes bytes 3 and 4.
    if (length < 5) return false;
    music->loopOffset = ReadU16(data + 3);
    position = 5;
  }
  // The defaults go in first, so a resource without its own table plays with them.
  std::memcpy(music->waitTable, kDefaultWaitTable, sizeof music->waitTable);
  if (flags & MUSIC_WAIT_TABLE) {
    if (position + 15 > length) return false;
    for (int i = 0; i < 15; i++) {
      // A zero entry would let its wait code wait for nothing, so it is refused.
      if (data[position + i] == 0) return false;
      music->waitTable[i] = data[position + i];
    }
    position += 15;
  }
  // The instrument count must be present and nonzero.
  if (position >= length || data[position] == 0) return false;
  music->instrumentCount = data[position];
  music->instrumentTable = (uint16_t)(position + 1);
  // With no flags and 2 instruments: 3 + 1 + 2 x 26 = 56.
  uint32_t streamStart = position + 1 + (uint32_t)kInstrumentRecordSize * music->instrumentCount;
  // Keeps the whole instrument table inside the data and the stream nonempty, which lets
  // SelectInstrument read records unchecked; with length 100 and streamStart 56, loopOffset must
  // stay below 44.
  if (streamStart >= length || music->loopOffset >= length - streamStart) return false;
  // Fits 16 bits, since it is below length and length is at most 65535.
  music->streamStart = (uint16_t)streamStart;
  return true;
}

void ResetChannels(MusicPlayer* music) {
  // Square wave, white noise, volume 255, duty 50, no noise decay and no transpose, in the field
  // order of MusicChannel.
  for (MusicChannel& channel : music->channels) channel = MusicChannel{WAVE_SQUARE, NOISE_WHITE, 255, 50, 0, 0};
}

// Sends a command whose other fields are all zero.
void Apply(SoundEngine* engine, uint8_t type, uint8_t voice) {
  SoundCommand command{};
  command.type = type;
  command.voice = voice;
  ApplySoundCommand(engine, command);
}

void StopVoices(SoundEngine* engine) {
  // Every voice 0..kNoiseVoice, sound effects included, unlike StopMusicVoice.
  for (uint8_t voice = 0; voice <= kNoiseVoice; voice++) Apply(engine, SOUND_STOP_VOICE, voice);
}

// Stop-voice for the music's own notes: a sound effect on the voice plays on.
void StopMusicVoice(SoundEngine* engine, uint8_t voice) {
  if (!VoiceHeldByEffect(engine->voices[voice])) Apply(engine, SOUND_STOP_VOICE, voice);
}

bool SoundingTone(const SoundVoice& voice) { return voice.active && !voice.noise && !voice.sample; }

uint8_t MusicLevel(const MusicPlayer& music, const MusicChannel& channel) {
  // Scales the channel volume by the current song volume: 200 x 128 / 255 = 100.
  return (uint8_t)(channel.volume * music.currentSongVolume / 255);
}

bool ReadByte(MusicPlayer* music, uint8_t* out) {
  if (music->readPosition >= music->length) return false;
  *out = music->data[music->readPosition++];
  return true;
}

// Overwrites the previous wait; the product is taken in 64 bits because WaitEvent can give up to
// 35-bit tick counts.
void Wait(MusicPlayer* music, uint64_t ticks) { music->samplesToNextEvent = ticks * music->samplesPerTick; }

void ToneNote(SoundEngine* engine, uint8_t channelIndex, uint8_t data) {
  MusicPlayer& music = engine->music;
  const MusicChannel& channel = music.channels[channelIndex];
  // Computed as int32 so a negative transpose is caught below: data 10 with transpose -12 gives -2
  // and stops the voice.
  int32_t note = data + channel.transpose + music.globalTranspose;
  // Data 0 is a note-off; a note out of 0..127 or with no frequency also stops the channel's music
  // voice.
  if (data == 0 || note < 0 || note > 127 || kNoteMilliHertz[note] == 0) {
    StopMusicVoice(engine, channelIndex);
    return;
  }
  SoundCommand command{};
  command.type = SOUND_TONE;
  command.voice = channelIndex;
  command.frequency = kNoteMilliHertz[note];
  command.wave = channel.wave;
  command.level = MusicLevel(music, channel);
  // Duty reaches the engine only for a pulse wave; any other wave gets 50.
  command.duty = channel.wave == WAVE_PULSE ? ClampDuty(channel.duty) : 50;
  ApplySoundCommand(engine, command);
}

void NoiseNote(SoundEngine* engine, uint8_t period) {
  MusicPlayer& music = engine->music;
  const MusicChannel& channel = music.channels[kNoiseVoice];
  const SoundVoice& voice = engine->voices[kNoiseVoice];
  if (period == 0) {
    StopMusicVoice(engine, kNoiseVoice);
    return;
  }
  SoundCommand note{};
  note.type = SOUND_NOISE;
  note.voice = kNoiseVoice;
  note.period = period;
  note.level = MusicLevel(music, channel);
  note.noiseMode = channel.noiseMode;
  // With any envelope stage set on the noise voice, the note goes out unchanged and the envelope
  // shapes it.
  if (voice.attack > 0 || voice.decay > 0 || voice.release > 0) {
    ApplySoundCommand(engine, note);
    return;
  }
  // A percussive hit: a linear fade over the channel's decay time. An effect
  // of higher priority refuses the note, and its fade must not touch the effect.
  if (VoiceHeldByEffect(voice)) return;
  // Decay is in music ticks: 8 ticks at 10 ms is 80 ms, which MillisecondsToTicks turns into 20
  // envelope ticks.
  uint32_t milliseconds = (uint32_t)channel.noiseDecayTicks * music.currentTickLength;
  note.ticks = (uint16_t)MillisecondsToTicks(milliseconds);
  ApplySoundCommand(engine, note);
  // A zero decay sends no fade.
  if (milliseconds > 0) {
    SoundCommand fade{};
    fade.type = SOUND_SLIDE;
    fade.voice = kNoiseVoice;
    fade.slideFlags = SLIDE_VOLUME;
    fade.fadeLevel = 0;
    fade.ticks = MusicTicks(milliseconds);
    ApplySoundCommand(engine, fade);
  }
}

bool NoteEvent(SoundEngine* engine, uint8_t first) {
  MusicPlayer& music = engine->music;
  uint8_t data;
  if (!ReadByte(&music, &data)) return false;
  uint8_t channel = (first >> 4) & 7;
  if (channel < kToneVoices) {
    ToneNote(engine, channel, data);
  } else if (channel == kNoiseVoice) {
    NoiseNote(engine, data);
  }
  uint8_t waitCode = first & 0x0F;
  if (waitCode != 0) Wait(&music, music.waitTable[waitCode - 1]);
  return true;
}

bool WaitEvent(MusicPlayer* music, uint8_t first) {
  // Events 0x80..0xBF: nonzero low six bits are the ticks themselves; zero means a length in the
  // bytes that follow. For example, 0x80, 0xAC, 0x02 gives 0x2C | 2 << 7 = 300 ticks.
  uint32_t ticks = first & 0x3F;
  if (ticks != 0) {
    Wait(music, ticks);
    return true;
  }
  // Base 128, low group first, at most 5 bytes.
  uint64_t value = 0;
  for (int i = 0;; i++) {
    uint8_t byte;
    // A sixth byte, or a stream that ends before the last group, is malformed.
    if (i == 5 || !ReadByte(music, &byte)) return false;
    value |= (uint64_t)(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  Wait(music, value);
  return true;
}

void EndOfSong(SoundEngine* engine) {
  MusicPlayer& music = engine->music;
  if (music.currentLoop) {
    // ParseHeader kept streamStart + loopOffset below length, so the position fits and lies inside
    // the data.
    music.readPosition = (uint16_t)(music.streamStart + music.loopOffset);
  } else {
    StopMusic(engine);
  }
}

// Each case reads its own operand bytes; an unknown code or a short stream returns false and the
// caller halts the music.
bool GlobalCommand(SoundEngine* engine, uint8_t code) {
  MusicPlayer& music = engine->music;
  uint8_t a, b;
  switch (code) {
    case 0x00:
      EndOfSong(engine);
      return true;
    case 0x01:
      if (!ReadByte(&music, &a)) return false;
      music.currentSongVolume = a;
      return true;
    case 0x02:
      if (!ReadByte(&music, &a) || a == 0) return false;
      music.currentTickLength = a;
      // The tick length change takes effect from the next wait, since samplesToNextEvent is left
      // as it is.
      music.samplesPerTick = SamplesPerMusicTick(a, engine->settings.sampleRate);
      return true;
    case 0x03: {
      if (!ReadByte(&music, &a) || !ReadByte(&music, &b)) return false;
      // The jump is relative to the stream start; a target past the data fails instead of ending
      // the song.
      uint32_t target = music.streamStart + (uint32_t)(a | (b << 8));
      if (target >= music.length) return false;
      music.readPosition = (uint16_t)target;
      return true;
    }
    case 0x04:
      // Only the music's own notes stop; effects keep their voices.
      for (uint8_t voice = 0; voice <= kNoiseVoice; voice++) StopMusicVoice(engine, voice);
      return true;
    case 0x05:
      if (!ReadByte(&music, &a)) return false;
      // Read as signed: 0xF4 transposes by -12.
      music.globalTranspose = (int8_t)a;
      return true;
    default:
      return false;
  }
}

// The caller has checked that the record's kind matches the channel. Record bytes: 2 wave, 3
// volume, 4 duty, 5 noise mode, 6 noise decay, 7..13 envelope, then three 4-byte LFO entries from
// 14 that end at byte 25, the record's last.
void SelectInstrument(SoundEngine* engine, uint8_t channelIndex, const uint8_t* record) {
  MusicChannel& channel = engine->music.channels[channelIndex];
  if (channelIndex == kNoiseVoice) {
    channel.noiseMode = record[5] & 3;
    channel.noiseDecayTicks = record[6];
  } else {
    channel.wave = record[2] & 7;
    channel.duty = ClampDuty(record[4]);
  }
  channel.volume = record[3];

  SoundCommand envelope{};
  envelope.type = SOUND_ENVELOPE;
  envelope.voice = channelIndex;
  // Envelope times are stored in milliseconds and sent as envelope ticks; byte 11 is sent as the
  // level.
  envelope.ticks = (uint16_t)MillisecondsToTicks(ReadU16(record + 7));
  envelope.targetPeriod = (uint16_t)MillisecondsToTicks(ReadU16(record + 9));
  envelope.level = record[11];
  envelope.period = (uint16_t)MillisecondsToTicks(ReadU16(record + 12));
  ApplySoundCommand(engine, envelope);

  // Vibrato, PWM (tone channels only) and tremolo: depth, rate, delay in ms.
  const struct {
    uint8_t type;
    int offset;
  } lfos[] = {{SOUND_VIBRATO, 14}, {SOUND_PWM, 18}, {SOUND_TREMOLO, 22}};
  for (const auto& lfo : lfos) {
    // The noise channel takes only tremolo; vibrato and PWM are skipped.
    if (lfo.type != SOUND_TREMOLO && channelIndex == kNoiseVoice) continue;
    SoundCommand command{};
    command.type = lfo.type;
    command.voice = channelIndex;
    command.level = record[lfo.offset];
    command.duty = record[lfo.offset + 1];
    // The delay saturates at 65535 ticks instead of wrapping.
    command.ticks = MusicTicks(ReadU16(record + lfo.offset + 2));
    ApplySoundCommand(engine, command);
  }
}

bool ChannelCommand(SoundEngine* engine, uint8_t code) {
  MusicPlayer& music = engine->music;
  uint8_t channelIndex, a, b;
  if (!ReadByte(&music, &channelIndex)) return false;
  // Masking keeps 0..7, and 5..7 are refused next, so the channel index is always a valid voice.
  channelIndex &= 7;
  if (channelIndex > kNoiseVoice) return false;
  MusicChannel& channel = music.channels[channelIndex];
  bool toneChannel = channelIndex < kToneVoices;
  SoundVoice& voice = engine->voices[channelIndex];

  SoundCommand slide{};
  slide.type = SOUND_SLIDE;
  slide.voice = channelIndex;
  switch (code) {
    case 0x01:  // volume
      if (!ReadByte(&music, &a)) return false;
      channel.volume = a;
      // On a tone already sounding, the new level is written into the voice and its envelope state
      // (16 fractional bits) so it holds at once, with no envelope step left to move it.
      if (toneChannel && SoundingTone(voice)) {
        uint8_t level = MusicLevel(music, channel);
        voice.volume = level;
        voice.envelopeTarget = level;
        voice.envelopeLevel = (uint32_t)level << 16;
        voice.envelopeStep = 0;
        voice.envelopeSamples = 0;
      }
      return true;
    case 0x02:  // duty
      if (!ReadByte(&music, &a)) return false;
      channel.duty = ClampDuty(a);
      if (toneChannel && SoundingTone(voice)) {
        slide.slideFlags = SLIDE_DUTY;
        slide.targetDuty = channel.duty;
        // A slide with zero ticks sets the new duty on the sounding note.
        ApplySoundCommand(engine, slide);
      }
      return true;
    case 0x03:  // stop
      StopMusicVoice(engine, channelIndex);
      return true;
    case 0x04:  // transpose
      if (!ReadByte(&music, &a)) return false;
      channel.transpose = (int8_t)a;
      return true;
    case 0x05:  // noise mode
      // Noise commands fail on a tone channel, and a mode above NOISE_DARK is refused.
      if (toneChannel || !ReadByte(&music, &a) || a > NOISE_DARK) return false;
      channel.noiseMode = a;
      return true;
    case 0x06:  // noise decay
      if (toneChannel || !ReadByte(&music, &a)) return false;
      channel.noiseDecayTicks = a;
      return true;
    case 0x07:  // noise period slide
      if (toneChannel || !ReadByte(&music, &a) || !ReadByte(&music, &b) || a == 0) return false;
      slide.slideFlags = SLIDE_NOISE_PERIOD;
      slide.targetPeriod = a;
      // The slide length b is in music ticks: 20 ticks at 10 ms gives 200 ms.
      slide.ticks = MusicTicks((uint32_t)b * music.currentTickLength);
      ApplySoundCommand(engine, slide);
      return true;
    case 0x08:  // noise period
      if (toneChannel || !ReadByte(&music, &a) || a == 0) return false;
      slide.slideFlags = SLIDE_NOISE_PERIOD;
      slide.targetPeriod = a;
      ApplySoundCommand(engine, slide);
      return true;
    case 0x09: {  // tone slide
      if (!toneChannel) return false;
      uint8_t bytes[5];
      for (uint8_t& byte : bytes) {
        if (!ReadByte(&music, &byte)) return false;
      }
      // Little-endian frequency in milli-hertz; the five bytes are consumed even when no tone
      // sounds and the slide is skipped.
      uint32_t milliHertz = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                            (uint32_t)bytes[3] << 24;
      if (milliHertz == 0) return false;
      if (SoundingTone(voice)) {
        slide.slideFlags = SLIDE_FREQUENCY;
        slide.targetFrequency = milliHertz;
        slide.ticks = MusicTicks((uint32_t)bytes[4] * music.currentTickLength);
        ApplySoundCommand(engine, slide);
      }
      return true;
    }
    case 0x0C: {  // instrument
      // Index checked against the count, so the record lies inside the table ParseHeader bounded.
      if (!ReadByte(&music, &a) || a >= music.instrumentCount) return false;
      const uint8_t* record = music.data + music.instrumentTable + kInstrumentRecordSize * a;
      bool noiseInstrument = record[1] & 1;
      // A noise instrument may only go to the noise channel, and a tone instrument to a tone
      // channel.
      if (noiseInstrument == toneChannel) return false;
      SelectInstrument(engine, channelIndex, record);
      return true;
    }
    default:
      return false;
  }
}

// Stops the music and returns false, so every fault in StepSequencer ends with the music stopped.
bool HaltOnError(SoundEngine* engine) {
  StopMusic(engine);
  return false;
}

}  // namespace

bool LoadMusicData(SoundEngine* engine, const uint8_t* data, uint32_t length, SoundDataFree freeData) {
  // Parsed into a local first, so a refused resource leaves the loaded music untouched.
  MusicPlayer parsed{};
  if (data == nullptr || !ParseHeader(data, length, &parsed)) {
    if (data != nullptr && freeData != nullptr) freeData(const_cast<uint8_t*>(data), length);
    return false;
  }
  // The old music is stopped and its block freed before the new one replaces it.
  StopMusic(engine);
  UnloadMusicData(engine);
  MusicPlayer& music = engine->music;
  music = parsed;
  music.data = data;
  music.length = length;
  music.freeData = freeData;
  music.loaded = 1;
  // Sets the read position and current values; playing stays 0 from the zeroed parse, so PlayMusic
  // must follow.
  RestartMusic(engine);
  return true;
}

void UnloadMusicData(SoundEngine* engine) {
  MusicPlayer& music = engine->music;
  if (music.data != nullptr && music.freeData != nullptr) music.freeData(const_cast<uint8_t*>(music.data), music.length);
  // Clears loaded too, so PlayMusic and SeekMusic refuse until the next load.
  music = MusicPlayer{};
}

// Puts the stream back at its start and clears the envelopes and LFOs that instruments set on the
// voices; playing and paused are left as they are.
void RestartMusic(SoundEngine* engine) {
  MusicPlayer& music = engine->music;
  music.readPosition = music.streamStart;
  music.currentSongVolume = music.songVolume;
  music.currentTickLength = music.tickLength;
  music.samplesPerTick = SamplesPerMusicTick(music.currentTickLength, engine->settings.sampleRate);
  music.samplesToNextEvent = 0;
  music.globalTranspose = 0;
  ResetChannels(&music);
  music.currentLoop = music.loop;
  for (int v = 0; v <= kNoiseVoice; v++) {
    SoundVoice& voice = engine->voices[v];
    // A release in progress ends now: without its stage it would never end.
    if (voice.stage == STAGE_RELEASE) SilenceVoice(&voice);
    voice.attack = voice.decay = voice.release = 0;
    voice.sustain = 0;
    voice.stage = STAGE_IDLE;
    voice.vibrato = voice.pwm = voice.tremolo = Lfo{};
    voice.tremoloGain = 0x10000;
  }
}

void StopMusic(SoundEngine* engine) {
  MusicPlayer& music = engine->music;
  // Without loaded or playing music it returns before StopVoices, which would otherwise cut sound
  // effects too.
  if (!music.loaded && !music.playing) return;
  music.playing = 0;
  music.paused = 0;
  music.samplesToNextEvent = 0;
  StopVoices(engine);
}

bool PlayMusic(SoundEngine* engine, int loop) {
  MusicPlayer& music = engine->music;
  if (!music.loaded) return false;
  StopVoices(engine);
  RestartMusic(engine);
  music.playing = 1;
  music.paused = 0;
  // -1 keeps the resource's flag; any other nonzero value loops.
  music.currentLoop = loop < 0 ? music.loop : (loop != 0);
  return true;
}

bool SeekMusic(SoundEngine* engine, uint32_t milliseconds) {
  MusicPlayer& music = engine->music;
  if (!music.loaded) return false;
  bool wasPlaying = music.playing;
  bool wasPaused = music.paused;
  uint8_t loop = music.currentLoop;
  StopVoices(engine);
  RestartMusic(engine);
  music.currentLoop = loop;
  music.playing = 1;
  music.paused = 0;
  music.samplesToNextEvent = 0;

  // Run the sequencer without rendering until the event due at the target.
  uint64_t target = (uint64_t)engine->settings.sampleRate * milliseconds / 1000;
  uint64_t elapsed = 0;
  bool failed = false;
  // The step bound stops a looping song from keeping the seek running forever.
  for (int step = 0; step < kMaxSeekSteps; step++) {
    if (!StepSequencer(engine)) {
      failed = true;
      break;
    }
    // A song without loop ended on the way: StopMusic cleared playing.
    if (!music.playing) break;
    uint64_t wait = music.samplesToNextEvent;
    // Waits that end before the target are skipped; the one crossing it keeps its rest: elapsed
    // 30000, wait 5000, target 33075 leaves 1925.
    if (elapsed + wait < target) {
      elapsed += wait;
      music.samplesToNextEvent = 0;
    } else {
      music.samplesToNextEvent = elapsed + wait - target;
      break;
    }
  }
  // The notes played on the way were applied to the voices; this silences them so playback starts
  // silent at the target.
  for (int v = 0; v <= kNoiseVoice; v++) SilenceVoice(&engine->voices[v]);
  // A malformed stream stays stopped; reading on past the fault would play garbage.
  if (failed) return true;
  music.playing = 1;
  // Music that was not playing is left paused at the target; playing music keeps its pause state.
  music.paused = wasPlaying ? wasPaused : 1;
  return true;
}

void PauseMusic(SoundEngine* engine) {
  if (engine->music.playing) engine->music.paused = 1;
}

void ResumeMusic(SoundEngine* engine) {
  if (engine->music.playing) engine->music.paused = 0;
}

void SetMusicVolume(SoundEngine* engine, uint8_t volume) {
  // Kept across playMusic, which restarts from the song volume.
  engine->music.songVolume = volume;
  engine->music.currentSongVolume = volume;
}

bool IsMusicPlaying(const SoundEngine* engine) { return engine->music.playing && !engine->music.paused; }

bool StepSequencer(SoundEngine* engine) {
  MusicPlayer& music = engine->music;
  int events = 0;
  // Runs events until one sets a wait, the music stops or pauses.
  while (music.playing && !music.paused && music.samplesToNextEvent == 0) {
    // A stream that never waits must not hold the audio thread.
    if (++events > kMaxEventsPerStep) return HaltOnError(engine);
    // Running off the data acts like the end command: a looping song rewinds, otherwise StopMusic
    // clears playing and the loop ends.
    if (music.readPosition >= music.length) {
      EndOfSong(engine);
      continue;
    }
    uint8_t first = music.data[music.readPosition++];
    bool ok;
    // The first byte's range picks the event: below 0x80 a note, then waits, then global commands
    // from 0xC0, and channel commands from 0xE0, the last two with their code in the low five
    // bits.
    if (first < 0x80) {
      ok = NoteEvent(engine, first);
    } else if (first < 0xC0) {
      ok = WaitEvent(&music, first);
    } else if (first < 0xE0) {
      ok = GlobalCommand(engine, first & 0x1F);
    } else {
      ok = ChannelCommand(engine, first & 0x1F);
    }
    if (!ok) return HaltOnError(engine);
  }
  return true;
}
