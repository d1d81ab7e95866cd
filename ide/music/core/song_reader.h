// The shared reader of song documents: instruments and commands, read strictly
// (every value range-checked, the first violation is one error text) by the
// compiler and the instrument dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/music/core/music_text.h"

enum TSongInstrumentKind : int32_t { skTone = 0, skNoise = 1 };

struct TSongInstrumentSpec {
  int32_t Id = -1;
  int32_t Kind = skTone;
  int32_t Wave = 0;
  int32_t Volume = 192;
  int32_t Duty = 50;
  int32_t NoiseMode = 0;
  int32_t DecayTicks = 0;
  int32_t SlideTargetPeriod = 0;
  int32_t SlideTicks = 0;
  int32_t AttackMs = 0;
  int32_t DecayMs = 0;
  int32_t Sustain = 0;
  int32_t ReleaseMs = 0;
  int32_t VibratoDepth = 0;
  int32_t VibratoRate = 0;
  int32_t VibratoDelay = 0;
  int32_t PwmDepth = 0;
  int32_t PwmRate = 0;
  int32_t PwmDelay = 0;
  int32_t TremoloDepth = 0;
  int32_t TremoloRate = 0;
  int32_t TremoloDelay = 0;
};

TSongInstrumentSpec InitInstrumentSpec();

// The range of a number of the song document: the strict reading (the
// compiler) refuses a value outside it, the player's lenient reading clamps
// into it (or ignores what a range does not fit, such as a channel).
struct TSongRange {
  int32_t Min;
  int32_t Max;
  constexpr int32_t Clamp(int32_t value) const { return value < Min ? Min : value > Max ? Max : value; }
  constexpr bool Holds(int32_t value) const { return value >= Min && value <= Max; }
};

inline constexpr TSongRange kSongTickMsRange{1, 255};          // the song's and a tempo command's "tickMs"
inline constexpr TSongRange kSongVolumeRange{0, 255};          // every volume: song, instrument, cell, command
inline constexpr TSongRange kSongRowTicksRange{1, 65535};
inline constexpr TSongRange kSongLoopStartRowRange{0, 65535};
inline constexpr TSongRange kInstrumentIdRange{0, 255};
inline constexpr TSongRange kSongByteRange{0, 255};            // tick counts, slide periods, sustain, LFO depths and rates
inline constexpr TSongRange kSongMillisecondsRange{0, 65535};  // envelope times, LFO delays
inline constexpr TSongRange kDutyRange{1, 99};
inline constexpr TSongRange kWaveRange{0, 4};
inline constexpr TSongRange kNoiseModeRange{0, 3};
inline constexpr TSongRange kNoteRange{0, 127};
inline constexpr TSongRange kCellPeriodRange{0, 255};          // a noise cell's period; 0 is a note-off
inline constexpr TSongRange kNoisePeriodRange{1, 255};         // the period of noiseperiod and noiseslide commands
inline constexpr TSongRange kWaitCodeRange{1, 15};
inline constexpr TSongRange kTransposeRange{-128, 127};
inline constexpr TSongRange kChannelRange{0, 4};
inline constexpr TSongRange kToneChannelRange{0, 3};
inline constexpr TSongRange kToneSlideTargetRange{1, 65535000};  // milli-hertz
inline constexpr TSongRange kJumpOffsetRange{0, 65535};

// The numbers of an instrument object other than "id" and "type", in the
// order the strict reader checks them. A member read by name or number
// ("wave", "noiseMode") has its names.
enum class TInstrumentFieldUse { Both, Tone, Noise };
struct TSongInstrumentField {
  const char* Key;
  int32_t TSongInstrumentSpec::*Member;
  int32_t Default;
  TSongRange Range;
  TInstrumentFieldUse Use;
  const std::vector<std::string>* Names;
};
extern const std::vector<TSongInstrumentField> kSongInstrumentFields;

// Names by index: "square" 0 .. "sine" 4, and "white" 0 .. "dark" 3.
extern const std::vector<std::string> kWaveNames;
extern const std::vector<std::string> kNoiseModeNames;
// Trimmed, lower-cased name to its index; 0 for an unknown name.
int32_t WaveNameToIndex(std::string_view name);
int32_t NoiseModeNameToIndex(std::string_view name);

// Strict integer member: absent gives `fallback`; a value whose text form is
// no 32-bit decimal integer fails the range check.
bool ReadSongIntField(const MusicJson& object, const char* key, int32_t fallback, TSongRange range,
                      const std::string& label, int32_t& value, std::string& error);
// Strict name-or-number member; the caller range-checks the index.
bool ReadSongNamedField(const MusicJson& object, const char* key, int32_t fallback,
                        const std::vector<std::string>& names, int highIndex, const std::string& label,
                        int32_t& value, std::string& error);
// One element of "instruments"; `index` only labels the messages.
bool ReadSongInstrument(const MusicJson& object, int index, TSongInstrumentSpec& spec, std::string& error);

// Builds a record from names and numbers, unchecked; vibrato, PWM and tremolo stay 0.
TSongInstrumentSpec MakeInstrumentSpec(std::string_view typeName, std::string_view waveName,
                                       std::string_view noiseModeName, int32_t volume, int32_t duty,
                                       int32_t decayTicks, int32_t slideTargetPeriod, int32_t slideTicks,
                                       int32_t attackMs, int32_t decayMs, int32_t sustain, int32_t releaseMs);

enum TSongCommandKind : int32_t {
  sckUnknown = 0,
  sckEnd = 1,
  sckTempo = 2,
  sckVolume = 3,
  sckStopAll = 4,
  sckTranspose = 5,
  sckChannelStop = 6,
  sckDuty = 7,
  sckToneSlide = 8,
  sckNoiseMode = 9,
  sckNoiseEnvelope = 10,
  sckNoiseSlide = 11,
  sckNoisePeriod = 12,
};

struct TSongCommand {
  TSongCommandKind Kind = sckUnknown;
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
};

// Classifies a command object by its trimmed, lower-cased "type" and reads its
// values leniently (a JSON integer, else the default). All zero for a non-object.
TSongCommand ReadSongCommand(const MusicJson& command, int32_t defaultTickMs, int32_t defaultVolume);
// "targetMilliHz" when above 0, else "targetNote" 0..127, else "targetFrequency"
// hertz above 0 (x 1000), else the non-positive "targetMilliHz" (0 when absent).
uint32_t ToneSlideTargetMilliHz(const MusicJson& command);
