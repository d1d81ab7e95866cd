// MIDI to tracker conversion: a TMidiAnalysis becomes a song document (one
// line of JSON, four tone voices, one noise voice, "rowTicks" 4) and a
// sixteen-line report of what was imported, dropped and clamped. Note times
// are quantised to R rows per quarter note; simultaneous notes are spread over
// the voices by one of three strategies; percussion becomes noise hits; program
// changes, tempo, channel volume and expression, pitch bend and modulation
// become instruments, tempo commands, cell volumes, tone slides and vibrato.
//
// Rows are computed from 64-bit ticks in double precision and checked against
// the 8,192-row limit before any narrowing. The volume and bend lookups go
// through per-channel indexes (midi_event_index.h), so a conversion takes
// O(n log n) in its notes and events.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ide/music/core/midi_file.h"

constexpr int kMaxImportRows = 8192;

enum class TMidiQuantization : int32_t { Eighth = 0, Sixteenth = 1, ThirtySecond = 2 };
enum class TMidiVoiceStrategy : int32_t { Balanced = 0, FirstFour = 1, ByChannel = 2 };
enum class TMidiChannelTarget : int32_t { Auto = 0, Ignore = 1, Tone0 = 2, Tone1 = 3, Tone2 = 4, Tone3 = 5, NoiseDrums = 6 };

// Auto everywhere, noise drums on the percussion channel.
constexpr std::array<TMidiChannelTarget, kMidiChannels> DefaultChannelTargets() {
  std::array<TMidiChannelTarget, kMidiChannels> targets{};
  targets.fill(TMidiChannelTarget::Auto);
  targets[kMidiDrumChannel] = TMidiChannelTarget::NoiseDrums;
  return targets;
}

// The members' initial values are the defaults.
struct TMidiImportOptions {
  TMidiQuantization quantization = TMidiQuantization::Sixteenth;
  TMidiVoiceStrategy voiceStrategy = TMidiVoiceStrategy::Balanced;
  bool importDrums = true;
  bool applySustain = true;
  bool pitchBendAsSlides = true;
  bool modulationAsVibrato = true;
  bool loop = true;
  int32_t masterVolume = 185;  // clamped to 0..255 in the song
  std::array<TMidiChannelTarget, kMidiChannels> channelTargets = DefaultChannelTargets();
};

TMidiImportOptions DefaultMidiImportOptions();

// "1/8", "1/16", "1/32"; "Balanced voices", "First 4 voices", "By MIDI
// channel"; "Auto", "Ignore", "Tone 0".."Tone 3", "Noise Drums". An
// out-of-range value gives the text of the default.
std::string QuantizationText(TMidiQuantization quantization);
std::string VoiceStrategyText(TMidiVoiceStrategy strategy);
std::string ChannelTargetText(TMidiChannelTarget target);
// Rows per quarter note: 2, 4 or 8.
int32_t RowsPerQuarter(TMidiQuantization quantization);

// ReadMidiFile with the options' sustain flag, then ImportMidiToTrackerJson.
bool ImportMidiFile(const std::string& fileName, const std::string& title, const TMidiImportOptions& options,
                    std::string& json, std::string& report, std::string& error);
// The song and the report (lines joined by CR LF); `title` (trimmed, empty
// gives "Imported MIDI") names the import in the report. The analysis is left
// as it is (the conversion gives rows and programs to a copy of its notes).
bool ImportMidiToTrackerJson(const TMidiAnalysis& analysis, const std::string& title, const TMidiImportOptions& options,
                             std::string& json, std::string& report, std::string& error);
