/*
 * Decodes a byte stream of music into flags, tick length, volume, an optional loop offset and wait
 * table, instrument records and a list of events, then checks it and prints it as text. DecodeZmu
 * runs ParseHeader and then calls ReadEvent repeatedly through a bounds-checked StreamReader. It
 * stops at the first malformed event with an error that names the event's stream offset. Events
 * keep their offset and size relative to the stream start and are stored in offset order, which
 * EventAtOffset's binary search relies on. NextEvent follows jumps, the end command and the loop
 * point, and FindOverlongStep uses it to find runs of events with no wait that cycle or grow too
 * long. DescribeZmu prints one line for each field and each event.
 */
#include "ide/music/core/zmu_decoder.h"

#include <algorithm>
#include <cstdio>

namespace {

// Channels 0..3 are tone channels and channel 4 is the noise channel; channel commands refuse any
// channel above it.
constexpr int kToneChannels = 4;
constexpr int kNoiseChannel = 4;

// Reads bytes one at a time. Byte fails at the end of the input without moving, and the callers
// report that as a cut-off event.
class StreamReader {
 public:
  StreamReader(std::span<const uint8_t> bytes, uint32_t position) : bytes_(bytes), position_(position) {}
  bool Byte(uint8_t& out) {
    if (position_ >= bytes_.size()) return false;
    out = bytes_[position_++];
    return true;
  }
  uint32_t position() const { return position_; }

 private:
  std::span<const uint8_t> bytes_;
  uint32_t position_;
};

std::string Hex(uint32_t value, int digits) {
  char text[16];
  // Prints upper-case hex, zero-padded to `digits`.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

bool ParseHeader(std::span<const uint8_t> bytes, ZmuDocument& document, std::string& error) {
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  if (length < 3 || length > kZmuMaxLength) {
    error = "length " + std::to_string(length) + " is not 3..65535 bytes";
    return false;
  }
  document.flags = bytes[0];
  // The high nibble must be 1 and bits 2 and 3 must be clear. Bit 0 turns on the loop offset and
  // bit 1 turns on the wait table, which are read below in that order.
  if ((document.flags & 0xF0) != 0x10 || (document.flags & 0x0C) != 0) {
    error = "flags 0x" + Hex(document.flags, 2) + " are not 0x10 with loop and wait-table bits";
    return false;
  }
  document.tickMs = bytes[1];
  document.volume = bytes[2];
  if (document.tickMs == 0) {
    error = "tick length is 0";
    return false;
  }
  uint32_t position = 3;
  document.loop = (document.flags & 1) != 0;
  if (document.loop) {
    if (length < 5) {
      error = "the loop offset is cut off";
      return false;
    }
    // The loop offset is little-endian, in bytes 3 and 4.
    document.loopOffset = static_cast<uint16_t>(bytes[3] | bytes[4] << 8);
    position = 5;
  }
  document.customWaitTable = (document.flags & 2) != 0;
  if (document.customWaitTable) {
    // The table holds fifteen non-zero bytes, one for each wait code 1..15 of the note events.
    // Without bit 1, the table of the freshly reset document stays.
    if (position + 15 > length) {
      error = "the wait table is cut off";
      return false;
    }
    for (int i = 0; i < 15; i++) {
      if (bytes[position + i] == 0) {
        error = "wait code " + std::to_string(i + 1) + " is 0 ticks";
        return false;
      }
      document.waitTable[i] = bytes[position + i];
    }
    position += 15;
  }
  // Example with both flag bits set: 3 + 2 + 15 puts the instrument count at byte 20. With two
  // instruments, the stream then starts at 21 + 2 × the record size.
  if (position >= length || bytes[position] == 0) {
    error = "no instrument count, or a count of 0";
    return false;
  }
  const uint32_t count = bytes[position];
  const uint32_t streamStart = position + 1 + kZmuInstrumentRecordSize * count;
  // At least one stream byte must follow the records. This check also shows that every record lies
  // inside the input before it is copied.
  if (streamStart >= length) {
    error = "the instrument section leaves no event stream";
    return false;
  }
  // The loop offset is relative to the stream start and must land inside the stream. The check
  // also runs without the loop bit, on the offset left by the reset.
  if (document.loopOffset >= length - streamStart) {
    error = "loop offset " + std::to_string(document.loopOffset) + " lies outside the event stream";
    return false;
  }
  for (uint32_t i = 0; i < count; i++) {
    std::array<uint8_t, kZmuInstrumentRecordSize> record;
    std::copy_n(bytes.begin() + position + 1 + kZmuInstrumentRecordSize * i, kZmuInstrumentRecordSize, record.begin());
    document.instruments.push_back(record);
  }
  document.streamStart = streamStart;
  return true;
}

// One event at the reader's position; false with `error` where the player stops.
bool ReadEvent(StreamReader& reader, const ZmuDocument& document, uint32_t length, ZmuEvent& event,
               std::string& error) {
  uint8_t first = 0;
  // This read always succeeds, because DecodeZmu calls ReadEvent only while bytes remain.
  reader.Byte(first);
  uint8_t a = 0;
  uint8_t b = 0;
  auto cut = [&]() {
    error = "the event is cut off";
    return false;
  };
  // Bytes 0x00..0x7F are notes. Bits 4..6 give the channel and a value byte follows. A low nibble
  // of 1..15 adds the wait of that table entry, and 0 adds none; for example, 0x23 gives channel 2
  // and the wait of code 3.
  if (first < 0x80) {
    event.kind = ZmuEventKind::Note;
    event.channel = (first >> 4) & 7;
    if (!reader.Byte(a)) return cut();
    event.value = a;
    if ((first & 0x0F) != 0) event.waitTicks = document.waitTable[(first & 0x0F) - 1];
    return true;
  }
  if (first < 0xC0) {
    event.kind = ZmuEventKind::Wait;
    // Bytes 0x80..0xBF are waits. Low six bits of 1..63 give the ticks directly, while 0 means a
    // length follows: 7 bits per byte, lowest first, with the high bit set while more bytes
    // follow. For example, 0x80 0xAC 0x02 gives 44 + 2 × 128 = 300.
    if ((first & 0x3F) != 0) {
      event.value = first & 0x3F;
    } else {
      uint64_t value = 0;
      for (int i = 0;; i++) {
        // Five bytes carry 35 bits, and a sixth byte is refused.
        if (i == 5) {
          error = "a wait of more than five bytes";
          return false;
        }
        if (!reader.Byte(a)) return cut();
        value |= static_cast<uint64_t>(a & 0x7F) << (7 * i);
        if ((a & 0x80) == 0) break;
      }
      event.value = value;
    }
    event.waitTicks = event.value;
    return true;
  }
  if (first < 0xE0) {
    // Bytes 0xC0..0xDF are song-wide commands, chosen by the low five bits.
    switch (first & 0x1F) {
      case 0x00:
        event.kind = ZmuEventKind::End;
        return true;
      case 0x01:
        event.kind = ZmuEventKind::SongVolume;
        if (!reader.Byte(a)) return cut();
        event.value = a;
        return true;
      case 0x02:
        event.kind = ZmuEventKind::Tempo;
        if (!reader.Byte(a)) return cut();
        if (a == 0) {
          error = "a tick length of 0";
          return false;
        }
        event.value = a;
        return true;
      case 0x03:
        event.kind = ZmuEventKind::Jump;
        if (!reader.Byte(a) || !reader.Byte(b)) return cut();
        event.value = static_cast<uint32_t>(a | b << 8);
        // The target is relative to the stream start. It is only checked here to lie inside the
        // stream; whether it starts an event is found later by EventAtOffset.
        if (document.streamStart + event.value >= length) {
          error = "jump to " + std::to_string(event.value) + " lies outside the event stream";
          return false;
        }
        return true;
      case 0x04:
        event.kind = ZmuEventKind::StopAll;
        return true;
      case 0x05:
        event.kind = ZmuEventKind::Transpose;
        if (!reader.Byte(a)) return cut();
        event.value = a;
        return true;
      default:
        error = "unknown command 0x" + Hex(first, 2);
        return false;
    }
  }
  // Bytes 0xE0..0xFF are channel commands. The channel byte that follows keeps only its low three
  // bits, and only 0..4 pass.
  uint8_t channel = 0;
  if (!reader.Byte(channel)) return cut();
  event.channel = channel & 7;
  if (event.channel > kNoiseChannel) {
    error = "channel " + std::to_string(event.channel) + " of command 0x" + Hex(first, 2);
    return false;
  }
  const bool tone = event.channel < kToneChannels;
  auto refuse = [&](const char* why) {
    error = std::string(why) + " on channel " + std::to_string(event.channel);
    return false;
  };
  // Commands 0x05..0x08 are allowed on the noise channel only, and 0x09 on tone channels only.
  switch (first & 0x1F) {
    case 0x01:
      event.kind = ZmuEventKind::ChannelVolume;
      if (!reader.Byte(a)) return cut();
      event.value = a;
      return true;
    case 0x02:
      event.kind = ZmuEventKind::Duty;
      if (!reader.Byte(a)) return cut();
      event.value = a;
      return true;
    case 0x03:
      event.kind = ZmuEventKind::ChannelStop;
      return true;
    case 0x04:
      event.kind = ZmuEventKind::ChannelTranspose;
      if (!reader.Byte(a)) return cut();
      event.value = a;
      return true;
    case 0x05:
      event.kind = ZmuEventKind::NoiseMode;
      if (tone) return refuse("noise mode");
      if (!reader.Byte(a)) return cut();
      if (a > 3) return refuse("noise mode above 3");
      event.value = a;
      return true;
    case 0x06:
      event.kind = ZmuEventKind::NoiseDecay;
      if (tone) return refuse("noise decay");
      if (!reader.Byte(a)) return cut();
      event.value = a;
      return true;
    case 0x07:
      event.kind = ZmuEventKind::NoiseSlide;
      if (tone) return refuse("noise slide");
      if (!reader.Byte(a) || !reader.Byte(b)) return cut();
      if (a == 0) return refuse("noise slide to period 0");
      event.value = a;
      event.ticks = b;
      return true;
    case 0x08:
      event.kind = ZmuEventKind::NoisePeriod;
      if (tone) return refuse("noise period");
      if (!reader.Byte(a)) return cut();
      if (a == 0) return refuse("noise period 0");
      event.value = a;
      return true;
    case 0x09: {
      event.kind = ZmuEventKind::ToneSlide;
      if (!tone) return refuse("tone slide");
      uint8_t target[5];
      for (uint8_t& byte : target) {
        if (!reader.Byte(byte)) return cut();
      }
      // The four target bytes are little-endian, followed by a tick count byte.
      event.value = static_cast<uint32_t>(target[0] | target[1] << 8 | target[2] << 16) |
                    static_cast<uint32_t>(target[3]) << 24;
      event.ticks = target[4];
      if (event.value == 0) return refuse("tone slide to 0 Hz");
      return true;
    }
    case 0x0C: {
      event.kind = ZmuEventKind::Instrument;
      if (!reader.Byte(a)) return cut();
      event.value = a;
      if (a >= document.instruments.size()) return refuse("instrument index past the table");
      // Bit 0 of an instrument's second record byte marks a noise instrument, and that kind must
      // match the channel's kind.
      const bool noiseInstrument = (document.instruments[a][1] & 1) != 0;
      if (noiseInstrument == tone) return refuse(noiseInstrument ? "noise instrument" : "tone instrument");
      return true;
    }
    default:
      error = "unknown channel command 0x" + Hex(first, 2);
      return false;
  }
}

// The event the player runs after `index`; none when the music stops there.
std::optional<size_t> NextEvent(const ZmuDocument& document, size_t index, bool& throughLoop) {
  const ZmuEvent& event = document.events[index];
  // A jump or loop to an offset that starts no event gives none, and so does End or the last event
  // when the loop flag is off. A jump is followed even when it is the last event.
  if (event.kind == ZmuEventKind::Jump) return EventAtOffset(document, static_cast<uint32_t>(event.value));
  if (event.kind == ZmuEventKind::End || index + 1 == document.events.size()) {
    if (!document.loop) return std::nullopt;
    // This flag is set here and never cleared, so the caller can tell that the walk passed the
    // loop point.
    throughLoop = true;
    return EventAtOffset(document, document.loopOffset);
  }
  return index + 1;
}

const char* KindName(ZmuEventKind kind) {
  switch (kind) {
    case ZmuEventKind::Note: return "note";
    case ZmuEventKind::Wait: return "wait";
    case ZmuEventKind::End: return "end";
    case ZmuEventKind::SongVolume: return "song-volume";
    case ZmuEventKind::Tempo: return "tempo";
    case ZmuEventKind::Jump: return "jump";
    case ZmuEventKind::StopAll: return "stop-all";
    case ZmuEventKind::Transpose: return "transpose";
    case ZmuEventKind::ChannelVolume: return "volume";
    case ZmuEventKind::Duty: return "duty";
    case ZmuEventKind::ChannelStop: return "stop";
    case ZmuEventKind::ChannelTranspose: return "channel-transpose";
    case ZmuEventKind::NoiseMode: return "noise-mode";
    case ZmuEventKind::NoiseDecay: return "noise-decay";
    case ZmuEventKind::NoiseSlide: return "noise-slide";
    case ZmuEventKind::NoisePeriod: return "noise-period";
    case ZmuEventKind::ToneSlide: return "tone-slide";
    case ZmuEventKind::Instrument: return "instrument";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

}  // namespace

bool DecodeZmu(std::span<const uint8_t> bytes, ZmuDocument& document, std::string& error) {
  // The document is reset first so that nothing from an earlier decode carries over. After a
  // failure, it holds whatever was read up to the error.
  document = ZmuDocument{};
  if (!ParseHeader(bytes, document, error)) return false;
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  StreamReader reader(bytes, document.streamStart);
  while (reader.position() < length) {
    ZmuEvent event;
    // Offsets are taken in reading order, so the events stay sorted by offset, as EventAtOffset
    // needs.
    event.offset = reader.position() - document.streamStart;
    if (!ReadEvent(reader, document, length, event, error)) {
      error = "event at " + std::to_string(event.offset) + ": " + error;
      return false;
    }
    event.size = reader.position() - document.streamStart - event.offset;
    document.events.push_back(event);
  }
  return true;
}

std::optional<size_t> EventAtOffset(const ZmuDocument& document, uint32_t offset) {
  auto found = std::lower_bound(document.events.begin(), document.events.end(), offset,
                                [](const ZmuEvent& event, uint32_t at) { return event.offset < at; });
  // Only an exact event start matches; an offset that falls inside an event gives none.
  if (found == document.events.end() || found->offset != offset) return std::nullopt;
  return static_cast<size_t>(found - document.events.begin());
}

std::optional<ZmuStepFault> FindOverlongStep(const ZmuDocument& document) {
  if (document.events.empty()) return std::nullopt;
  // A step starts at event 0 and after every event that waits. Duplicates are removed below so
  // that each start is walked once.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < document.events.size(); i++) {
    if (document.events[i].waitTicks == 0) continue;
    bool throughLoop = false;
    if (std::optional<size_t> next = NextEvent(document, i, throughLoop)) starts.push_back(*next);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<size_t> run;
  for (size_t start : starts) {
    run.clear();
    bool throughLoop = false;
    std::optional<size_t> current = start;
    // Each walk runs until an event that waits or until the music stops. Meeting an event twice
    // means a cycle with no wait, reported with the second field true; more than
    // kZmuMaxEventsPerStep events is reported with it false. Both reports carry whether the walk
    // went through the loop point.
    while (current) {
      if (std::find(run.begin(), run.end(), *current) != run.end()) {
        return ZmuStepFault{*current, true, throughLoop};
      }
      run.push_back(*current);
      if (run.size() > static_cast<size_t>(kZmuMaxEventsPerStep)) return ZmuStepFault{*current, false, throughLoop};
      if (document.events[*current].waitTicks > 0) break;
      current = NextEvent(document, *current, throughLoop);
    }
  }
  return std::nullopt;
}

std::string DescribeZmu(const ZmuDocument& document) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  line("flags 0x" + Hex(document.flags, 2) + (document.loop ? " loop" : "") +
       (document.customWaitTable ? " wait-table" : ""));
  line("tickMs " + std::to_string(document.tickMs));
  line("volume " + std::to_string(document.volume));
  if (document.loop) line("loopOffset " + std::to_string(document.loopOffset));
  if (document.customWaitTable) {
    std::string waits = "waitTable";
    for (uint8_t ticks : document.waitTable) waits += " " + std::to_string(ticks);
    line(waits);
  }
  line("instruments " + std::to_string(document.instruments.size()));
  for (size_t i = 0; i < document.instruments.size(); i++) {
    std::string record = "  #" + std::to_string(i) + ":";
    for (uint8_t byte : document.instruments[i]) record += " " + Hex(byte, 2);
    line(record);
  }
  line("events from " + std::to_string(document.streamStart));
  for (const ZmuEvent& event : document.events) {
    std::string text = Hex(event.offset, 4) + " " + KindName(event.kind);
    // Only a non-negative channel is printed.
    if (event.channel >= 0) text += " ch" + std::to_string(event.channel);
    switch (event.kind) {
      case ZmuEventKind::Note:
        // A note value of 0 prints as "off".
        text += event.value == 0 ? " off" : " " + std::to_string(event.value);
        if (event.waitTicks > 0) text += " +wait " + std::to_string(event.waitTicks);
        break;
      case ZmuEventKind::End:
      case ZmuEventKind::StopAll:
      case ZmuEventKind::ChannelStop:
        break;
      case ZmuEventKind::Transpose:
      case ZmuEventKind::ChannelTranspose:
        // Transpose amounts print as signed bytes, so 0xFE prints as -2.
        text += " " + std::to_string(static_cast<int8_t>(event.value));
        break;
      case ZmuEventKind::NoiseSlide:
      case ZmuEventKind::ToneSlide:
        text += " " + std::to_string(event.value) + " ticks " + std::to_string(event.ticks);
        break;
      default:
        text += " " + std::to_string(event.value);
        break;
    }
    line(text);
  }
  return out;
}
