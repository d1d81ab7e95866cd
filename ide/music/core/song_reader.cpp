/*
 * Reads a song's instruments and commands into fixed records. kSongInstrumentFields drives
 * ReadSongInstrument: each entry names a JSON key, the record member it fills, its default and
 * range, and whether tone, noise or both kinds use it. Fields of the other kind are skipped. Named
 * fields accept a number or one of the listed names. ReadSongCommand maps a command's type text to
 * a kind and up to three numbers without checking them, and MakeInstrumentSpec builds a record
 * straight from names and values.
 */
#include "ide/music/core/song_reader.h"

#include <limits>

#include "ide/music/core/note_names.h"

// A name's position is the value stored, so "saw" is wave 2. Reordering a list changes the index
// every name reads as.
const std::vector<std::string> kWaveNames = {"square", "triangle", "saw", "pulse", "sine"};
const std::vector<std::string> kNoiseModeNames = {"white", "periodic", "short", "dark"};

// Fields are read in this order, and the first failing field's error is the one reported. Entries
// with Names go through ReadSongNamedField, which accepts names only up to the range's Max.
const std::vector<TSongInstrumentField> kSongInstrumentFields = {
    {"volume", &TSongInstrumentSpec::Volume, 192, kSongVolumeRange, TInstrumentFieldUse::Both, nullptr},
    {"noiseMode", &TSongInstrumentSpec::NoiseMode, 0, kNoiseModeRange, TInstrumentFieldUse::Noise, &kNoiseModeNames},
    {"decayTicks", &TSongInstrumentSpec::DecayTicks, 0, kSongByteRange, TInstrumentFieldUse::Noise, nullptr},
    {"slideTargetPeriod", &TSongInstrumentSpec::SlideTargetPeriod, 0, kSongByteRange, TInstrumentFieldUse::Noise,
     nullptr},
    {"slideTicks", &TSongInstrumentSpec::SlideTicks, 0, kSongByteRange, TInstrumentFieldUse::Noise, nullptr},
    {"wave", &TSongInstrumentSpec::Wave, 0, kWaveRange, TInstrumentFieldUse::Tone, &kWaveNames},
    {"duty", &TSongInstrumentSpec::Duty, 50, kDutyRange, TInstrumentFieldUse::Tone, nullptr},
    {"attackMs", &TSongInstrumentSpec::AttackMs, 0, kSongMillisecondsRange, TInstrumentFieldUse::Both, nullptr},
    {"decayMs", &TSongInstrumentSpec::DecayMs, 0, kSongMillisecondsRange, TInstrumentFieldUse::Both, nullptr},
    {"sustain", &TSongInstrumentSpec::Sustain, 0, kSongByteRange, TInstrumentFieldUse::Both, nullptr},
    {"releaseMs", &TSongInstrumentSpec::ReleaseMs, 0, kSongMillisecondsRange, TInstrumentFieldUse::Both, nullptr},
    {"vibratoDepth", &TSongInstrumentSpec::VibratoDepth, 0, kSongByteRange, TInstrumentFieldUse::Tone, nullptr},
    {"vibratoRate", &TSongInstrumentSpec::VibratoRate, 0, kSongByteRange, TInstrumentFieldUse::Tone, nullptr},
    {"vibratoDelay", &TSongInstrumentSpec::VibratoDelay, 0, kSongMillisecondsRange, TInstrumentFieldUse::Tone, nullptr},
    {"pwmDepth", &TSongInstrumentSpec::PwmDepth, 0, kSongByteRange, TInstrumentFieldUse::Tone, nullptr},
    {"pwmRate", &TSongInstrumentSpec::PwmRate, 0, kSongByteRange, TInstrumentFieldUse::Tone, nullptr},
    {"pwmDelay", &TSongInstrumentSpec::PwmDelay, 0, kSongMillisecondsRange, TInstrumentFieldUse::Tone, nullptr},
    {"tremoloDepth", &TSongInstrumentSpec::TremoloDepth, 0, kSongByteRange, TInstrumentFieldUse::Both, nullptr},
    {"tremoloRate", &TSongInstrumentSpec::TremoloRate, 0, kSongByteRange, TInstrumentFieldUse::Both, nullptr},
    {"tremoloDelay", &TSongInstrumentSpec::TremoloDelay, 0, kSongMillisecondsRange, TInstrumentFieldUse::Both,
     nullptr},
};

namespace {

std::string RangeError(const std::string& label, const char* key, TSongRange range) {
  return label + ": \"" + key + "\" must be between " + std::to_string(range.Min) + " and " + std::to_string(range.Max);
}

// Names are trimmed and lower-cased first, so "Sine " gives 4. An unknown name gives index 0, the
// first name.
int32_t NameIndex(const std::vector<std::string>& names, std::string_view name) {
  std::string lower = LowerText(TrimText(name));
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i] == lower) return static_cast<int32_t>(i);
  }
  return 0;
}

}  // namespace

TSongInstrumentSpec InitInstrumentSpec() { return TSongInstrumentSpec{}; }

int32_t WaveNameToIndex(std::string_view name) { return NameIndex(kWaveNames, name); }
int32_t NoiseModeNameToIndex(std::string_view name) { return NameIndex(kNoiseModeNames, name); }

bool ReadSongIntField(const MusicJson& object, const char* key, int32_t fallback, TSongRange range,
                      const std::string& label, int32_t& value, std::string& error) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) {
    value = fallback;
  } else if (!member->is_number() && !member->is_string()) {
    error = label + ": \"" + key + "\" must be a number";
    return false;
  } else {
    // A number or string that is no 32-bit integer, such as 1.5 or "x", becomes INT32_MIN so the
    // range check below reports it. A missing member's fallback is range-checked too.
    value = JsonTextInt32(*member).value_or(std::numeric_limits<int32_t>::min());
  }
  if (!range.Holds(value)) {
    error = RangeError(label, key, range);
    return false;
  }
  return true;
}

bool ReadSongNamedField(const MusicJson& object, const char* key, int32_t fallback,
                        const std::vector<std::string>& names, int highIndex, const std::string& label,
                        int32_t& value, std::string& error) {
  const MusicJson* member = JsonMember(object, key);
  if (member == nullptr) {
    value = fallback;
    return true;
  }
  if (member->is_number()) {
    // Unchecked here: a number that is no 32-bit integer still fails the caller's range check.
    value = JsonTextInt32(*member).value_or(std::numeric_limits<int32_t>::min());
    return true;
  }
  if (member->is_string()) {
    const std::string& text = member->get_ref<const std::string&>();
    std::string lower = LowerText(TrimText(text));
    // A numeric string is taken as its number before any name is matched, so "2" and 2 both give
    // 2.
    if (std::optional<int32_t> number = ParseInt32(lower)) {
      value = *number;
      return true;
    }
    // Names past highIndex are not accepted, so a list longer than the range cannot yield an index
    // the range refuses.
    for (int i = 0; i <= highIndex && i < static_cast<int>(names.size()); i++) {
      if (names[i] == lower) {
        value = i;
        return true;
      }
    }
    error = label + ": invalid \"" + key + "\" value \"" + text + "\"";
    return false;
  }
  error = label + ": \"" + key + "\" must be a number or name";
  return false;
}

bool ReadSongInstrument(const MusicJson& object, int index, TSongInstrumentSpec& spec, std::string& error) {
  const std::string label = "instrument #" + std::to_string(index);
  spec = InitInstrumentSpec();
  // The id is read first, so an id error is reported before any type error.
  if (!ReadSongIntField(object, "id", -1, kInstrumentIdRange, label, spec.Id, error)) return false;
  std::string type;
  // The type is compared trimmed and lower-cased from its text form, so "Noise" is accepted. A
  // missing type is empty and refused.
  if (const MusicJson* member = JsonMember(object, "type")) type = LowerText(TrimText(JsonTextForm(*member)));
  if (type != "tone" && type != "noise") {
    error = label + ": \"type\" must be \"tone\" or \"noise\"";
    return false;
  }
  // The fields of the other kind keep the fresh record's values (a noise
  // instrument has wave 0 and duty 50, a tone one no noise settings).
  spec.Kind = type == "noise" ? skNoise : skTone;
  const TInstrumentFieldUse skipped = spec.Kind == skNoise ? TInstrumentFieldUse::Tone : TInstrumentFieldUse::Noise;
  for (const TSongInstrumentField& field : kSongInstrumentFields) {
    if (field.Use == skipped) continue;
    // Each field writes through its member pointer, so the table alone decides which record member
    // a key fills.
    int32_t& value = spec.*field.Member;
    if (field.Names == nullptr) {
      if (!ReadSongIntField(object, field.Key, field.Default, field.Range, label, value, error)) return false;
      continue;
    }
    if (!ReadSongNamedField(object, field.Key, field.Default, *field.Names, field.Range.Max, label, value, error)) {
      return false;
    }
    // Named fields are range-checked here, since ReadSongNamedField takes numbers and numeric
    // strings unchecked.
    if (!field.Range.Holds(value)) {
      error = RangeError(label, field.Key, field.Range);
      return false;
    }
  }
  return true;
}

// Builds a record with no range checks. Any type other than noise is a tone, only that kind's name
// is looked up and the other index is set to 0. Id, vibrato, pwm and tremolo are not set here.
TSongInstrumentSpec MakeInstrumentSpec(std::string_view typeName, std::string_view waveName,
                                       std::string_view noiseModeName, int32_t volume, int32_t duty,
                                       int32_t decayTicks, int32_t slideTargetPeriod, int32_t slideTicks,
                                       int32_t attackMs, int32_t decayMs, int32_t sustain, int32_t releaseMs) {
  TSongInstrumentSpec spec;
  if (LowerText(TrimText(typeName)) == "noise") {
    spec.Kind = skNoise;
    spec.Wave = 0;
    spec.NoiseMode = NoiseModeNameToIndex(noiseModeName);
  } else {
    spec.Kind = skTone;
    spec.Wave = WaveNameToIndex(waveName);
    spec.NoiseMode = 0;
  }
  spec.Volume = volume;
  spec.Duty = duty;
  spec.DecayTicks = decayTicks;
  spec.SlideTargetPeriod = slideTargetPeriod;
  spec.SlideTicks = slideTicks;
  spec.AttackMs = attackMs;
  spec.DecayMs = decayMs;
  spec.Sustain = sustain;
  spec.ReleaseMs = releaseMs;
  return spec;
}

// A non-object command or an unknown type leaves the default result. Each number takes its
// fallback when the member is missing or is no 32-bit JSON integer, so a numeric string also takes
// the fallback.
TSongCommand ReadSongCommand(const MusicJson& command, int32_t defaultTickMs, int32_t defaultVolume) {
  TSongCommand result;
  if (!command.is_object()) return result;
  std::string type;
  if (const MusicJson* member = JsonMember(command, "type")) type = LowerText(TrimText(JsonTextForm(*member)));
  auto number = [&](const char* key, int32_t fallback) { return JsonNumberOr(command, key, fallback); };
  if (type == "end") {
    result.Kind = sckEnd;
  } else if (type == "tempo") {
    result.Kind = sckTempo;
    result.A = number("tickMs", defaultTickMs);
  } else if (type == "vol" || type == "volume") {
    result.Kind = sckVolume;
    result.A = number("volume", defaultVolume);
  } else if (type == "stopall") {
    result.Kind = sckStopAll;
  } else if (type == "transpose" || type == "globaltranspose") {
    result.Kind = sckTranspose;
    result.A = number("value", 0);
  } else if (type == "channelstop") {
    result.Kind = sckChannelStop;
    result.A = number("ch", 0);
  } else if (type == "duty") {
    result.Kind = sckDuty;
    result.A = number("ch", 0);
    result.B = number("value", 50);
  } else if (type == "toneslide") {
    result.Kind = sckToneSlide;
    result.A = number("ch", 0);
    result.B = static_cast<int32_t>(ToneSlideTargetMilliHz(command));
    result.C = number("ticks", 0);
  } else if (type == "noisemode") {
    result.Kind = sckNoiseMode;
    std::string mode = "white";
    // The mode must be a string, so a numeric mode reads as "white". An unknown name gives index
    // 0.
    if (const MusicJson* member = JsonMember(command, "mode"); member && member->is_string()) {
      mode = member->get_ref<const std::string&>();
    }
    result.A = NoiseModeNameToIndex(mode);
  } else if (type == "noiseenv") {
    result.Kind = sckNoiseEnvelope;
    result.A = number("decayTicks", 0);
  } else if (type == "noiseslide") {
    result.Kind = sckNoiseSlide;
    result.A = number("targetPeriod", 1);
    result.B = number("ticks", 0);
  } else if (type == "noiseperiod") {
    result.Kind = sckNoisePeriod;
    result.A = number("period", 1);
  }
  return result;
}

// The first usable target wins: targetMilliHz above 0, else targetNote 0..127 through the table,
// else targetFrequency in hertz times 1000, so 440 gives 440000.
uint32_t ToneSlideTargetMilliHz(const MusicJson& command) {
  int32_t milliHz = JsonNumberOr(command, "targetMilliHz", 0);
  if (milliHz > 0) return static_cast<uint32_t>(milliHz);
  int32_t note = JsonNumberOr(command, "targetNote", -1);
  if (note >= 0 && note <= 127) return MidiNoteToMilliHz(note);
  int32_t hertz = JsonNumberOr(command, "targetFrequency", 0);
  if (hertz > 0) {
    // Out of range either way, but never wrapped into range.
    uint64_t target = static_cast<uint64_t>(hertz) * 1000;
    // 5000000 Hz gives 5000000000, which is above UINT32_MAX and saturates to 4294967295.
    return target > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(target);
  }
  // Here milliHz is at most 0. The value 0 stays 0, and a negative one becomes a large unsigned
  // number, -5 becoming 4294967291.
  return static_cast<uint32_t>(milliHz);
}
