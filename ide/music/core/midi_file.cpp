/*
 * Parses a Standard MIDI file held in memory into a TMidiAnalysis. MidiParser reads the header,
 * then each MTrk chunk through a ByteReader limited to that chunk, decoding delta times, running
 * status, meta, sysex and channel messages. A note-on opens an entry in a 16 x 128 table of
 * sounding keys. A note-off, a pedal lift, a repeated note-on or the end of the track closes the
 * entry into a finished note. Every note start and every stored event takes the next value of one
 * counter that runs across all tracks. Any failure records its message and throws ReadFailure,
 * which parse turns into false; whatever was stored before it stays in the analysis.
 */
#include "ide/music/core/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ide/music/core/music_files.h"

namespace {

// The bytes with a moving position; a read that would pass the end fails and
// leaves the position where it was.
class ByteReader {
 public:
  // end is an exclusive limit. A track reader is built with the chunk's end here rather than the
  // file's size, so its reads stop at the chunk boundary.
  ByteReader(const uint8_t* data, size_t end, size_t position = 0) : data_(data), end_(end), position_(position) {}

  size_t position() const { return position_; }
  size_t remaining() const { return end_ - position_; }
  bool atEnd() const { return position_ >= end_; }
  // peek and skip do no bound check, so callers test atEnd or remaining first.
  uint8_t peek() const { return data_[position_]; }
  const uint8_t* bytesAt(size_t position) const { return data_ + position; }
  void skip(size_t count) { position_ += count; }

  bool readByte(uint8_t& value) {
    if (atEnd()) return false;
    value = data_[position_++];
    return true;
  }
  bool readUint16(uint32_t& value) {
    if (remaining() < 2) return false;
    // Big-endian, as in the header fields and chunk lengths.
    value = (uint32_t{data_[position_]} << 8) | data_[position_ + 1];
    position_ += 2;
    return true;
  }
  bool readUint32(uint32_t& value) {
    if (remaining() < 4) return false;
    value = (uint32_t{data_[position_]} << 24) | (uint32_t{data_[position_ + 1]} << 16) |
            (uint32_t{data_[position_ + 2]} << 8) | data_[position_ + 3];
    position_ += 4;
    return true;
  }
  bool readChunkId(std::string& id) {
    if (remaining() < 4) return false;
    id.assign(reinterpret_cast<const char*>(data_ + position_), 4);
    position_ += 4;
    return true;
  }
  // Up to four bytes of seven bits, most significant first; a fourth byte
  // with its top bit set fails.
  bool readVariableLength(uint32_t& value) {
    uint32_t result = 0;
    // Example: bytes 0x81 0x00 give (1 << 7) | 0 = 128. The position moves only on success.
    for (size_t i = 0; i < 4; i++) {
      if (position_ + i >= end_) return false;
      const uint8_t byte = data_[position_ + i];
      result = (result << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) {
        position_ += i + 1;
        value = result;
        return true;
      }
    }
    return false;
  }

 private:
  const uint8_t* data_;
  size_t end_;
  size_t position_;
};

// Thrown by fail and caught only in parse, so an error at any depth unwinds straight out of the
// parse.
struct ReadFailure {};

// One sounding key of a track's 16 x 128 table.
struct SoundingNote {
  bool sounding = false;
  bool held = false;  // released while the pedal was down
  int64_t startTick = 0;
  int32_t velocity = 0;
  int32_t order = 0;
};

class MidiParser {
 public:
  MidiParser(TMidiAnalysis& analysis, bool applySustain, std::string& error)
      : analysis_(analysis), applySustain_(applySustain), error_(error) {}

  // True only when the whole file parsed; on false, error_ already holds the message.
  bool parse(const uint8_t* data, size_t size) {
    try {
      parseFile(data, size);
      return true;
    } catch (const ReadFailure&) {
      return false;
    }
  }

 private:
  [[noreturn]] void fail(std::string text) {
    error_ = std::move(text);
    throw ReadFailure{};
  }

  void parseFile(const uint8_t* data, size_t size) {
    // 14 bytes is the 8-byte chunk header plus the 6 bytes of format, track count and division, so
    // the header reads below cannot run short.
    if (size < 14) fail("File is too small to be a MIDI file");
    ByteReader file(data, size);
    std::string id;
    uint32_t headerLength = 0;
    file.readChunkId(id);
    if (id != "MThd") fail("Missing MIDI header chunk (MThd)");
    file.readUint32(headerLength);
    if (headerLength < 6) fail("Invalid MIDI header length");
    // Computed in 64 bits, so a huge header length cannot wrap past the check.
    if (8 + uint64_t{headerLength} > size) fail("MIDI header exceeds file boundary");
    uint32_t format = 0, tracks = 0, division = 0;
    file.readUint16(format);
    file.readUint16(tracks);
    file.readUint16(division);
    analysis_.format = static_cast<int32_t>(format);
    analysis_.declaredTracks = static_cast<int32_t>(tracks);
    // Reinterpreted as signed 16 bits: a division with the top bit set (SMPTE timing) becomes
    // negative, and it is rejected below along with 0.
    analysis_.division = static_cast<int16_t>(division);
    if (format > 1) fail("Only MIDI type 0 and type 1 are supported");
    if (analysis_.division <= 0) fail("SMPTE time division MIDI files are not supported yet");
    // Skips any header bytes beyond the six read, so reading resumes at the first chunk, 8 +
    // headerLength bytes in.
    file.skip(8 + headerLength - file.position());

    int32_t tracksRead = 0;
    // Stops at the declared track count even if more chunks follow. Chunks other than MTrk are
    // skipped and not counted.
    while (file.remaining() >= 8 && tracksRead < analysis_.declaredTracks) {
      uint32_t length = 0;
      file.readChunkId(id);
      file.readUint32(length);
      if (length > file.remaining()) fail("MIDI chunk exceeds file boundary");
      // The track reader shares the buffer but ends at this chunk's end.
      if (id == "MTrk") parseTrack(ByteReader(data, file.position() + length, file.position()), tracksRead++);
      file.skip(length);
    }
    if (tracksRead == 0) fail("No MIDI tracks were found");
  }

  int32_t nextOrder() { return order_++; }

  void countEvent() {
    // Counts note starts and stored events across the whole file, and fails once the count passes
    // kMaxMidiEvents.
    if (++events_ > kMaxMidiEvents) fail("MIDI file has more than " + std::to_string(kMaxMidiEvents) + " events");
  }

  void raiseLastTick(int64_t tick) { analysis_.lastTick = std::max(analysis_.lastTick, tick); }

  void parseTrack(ByteReader track, int32_t index) {
    const std::string number = std::to_string(index);
    // The sounding table is empty here: the previous track ended all its notes.
    pedalDown_.fill(false);
    // -1 means no parameter is selected, so data entry is ignored until controllers 101 and 100
    // have both been set to 0 in this track.
    parameterHigh_.fill(-1);
    parameterLow_.fill(-1);
    // Each track starts with a bend range of 2 semitones and 0 cents.
    rangeSemitones_.fill(2);
    rangeCents_.fill(0);
    track_ = index;
    // Ticks restart at 0 for each track; times are absolute within their track.
    time_ = 0;
    int runningStatus = -1;

    while (!track.atEnd()) {
      uint32_t delta = 0;
      if (!track.readVariableLength(delta)) fail("Invalid delta time in MIDI track " + number);
      time_ += delta;
      raiseLastTick(time_);
      // A final delta with no event after it ends the track; the delta still raised lastTick.
      if (track.atEnd()) break;

      int status = track.peek();
      if (status >= 0x80) {
        track.skip(1);
        // Channel messages set the running status. System messages (0xF0 and above) clear it, so a
        // data byte after one of them fails.
        runningStatus = status >= 0xF0 ? -1 : status;
      } else if (runningStatus < 0) {
        fail("MIDI running status without previous status in track " + number);
      } else {
        status = runningStatus;
      }

      if (status == 0xFF) {
        if (track.atEnd()) break;
        // End of track (meta 0x2F) stops reading the chunk even if bytes remain in it.
        if (!readMeta(track, number)) break;
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length = 0;
        if (!track.readVariableLength(length)) fail("Invalid MIDI sysex length in track " + number);
        if (length > track.remaining()) fail("MIDI sysex event exceeds track boundary");
        track.skip(length);
        analysis_.sysexEvents++;
        analysis_.unsupportedEvents++;
      } else if (status < 0xF0) {
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte; the other channel messages
        // carry two.
        const size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (track.remaining() < dataBytes) fail("Unexpected end of MIDI channel event");
        uint8_t first = 0, second = 0;
        track.readByte(first);
        if (dataBytes == 2) track.readByte(second);
        channelMessage(kind, status & 0x0F, first, second);
      } else {
        char hex[12];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(status));
        fail(std::string("Unsupported MIDI status $") + hex);
      }
    }

    // Notes still sounding at the end of the track, whether held by the pedal or never released,
    // end at the track's final tick. The soundingCount_ test lets the loop stop before later
    // channels once none remain.
    for (int channel = 0; channel < kMidiChannels && soundingCount_ > 0; channel++) {
      for (int key = 0; key < 128; key++) {
        if (sounding_[channel][key].sounding) endNote(channel, key, time_);
      }
    }
  }

  // False at the end of the track.
  bool readMeta(ByteReader& track, const std::string& number) {
    uint8_t type = 0;
    uint32_t length = 0;
    track.readByte(type);
    if (!track.readVariableLength(length)) fail("Invalid MIDI meta event length in track " + number);
    if (length > track.remaining()) fail("MIDI meta event exceeds track boundary");
    const size_t payload = track.position();
    track.skip(length);
    // The payload has already been skipped, so ending here leaves the reader past the whole event.
    if (type == 0x2F) return false;
    if (type == 0x51 && length == 3) {
      const uint8_t* p = track.bytesAt(payload);
      // Three big-endian bytes of microseconds per quarter note. A tempo meta of any other length
      // is counted as metadata instead.
      const int32_t micros = (int32_t{p[0]} << 16) | (int32_t{p[1]} << 8) | p[2];
      countEvent();
      analysis_.tempos.push_back({time_, micros});
      // initialTempo keeps the first positive tempo met; a tempo of 0 leaves it unset for the next
      // one.
      if (analysis_.initialTempo <= 0) analysis_.initialTempo = micros;
      analysis_.tempoEvents++;
    } else {
      analysis_.metadataEvents++;
    }
    return true;
  }

  void channelMessage(int kind, int channel, int first, int second) {
    switch (kind) {
      case 0x90:
        // A note-on with velocity 0 acts as a note-off.
        if (second > 0) {
          noteOn(channel, first, second);
          return;
        }
        [[fallthrough]];
      case 0x80:
        noteOff(channel, first);
        return;
      case 0xB0:
        controller(channel, first, second);
        return;
      case 0xC0:
        // The channel info takes the raw byte, last in file order wins; the stored event is
        // clamped to 0..127.
        analysis_.channels[channel].program = first;
        countEvent();
        analysis_.programs.push_back({time_, channel, std::clamp(first, 0, 127), nextOrder()});
        return;
      case 0xE0:
        countEvent();
        analysis_.pitchBends.push_back(
            {time_, channel, std::clamp((first | (second << 7)) - 8192, -8192, 8191), nextOrder()});
        return;
      default:  // key pressure (0xA0) and channel pressure (0xD0)
        analysis_.unsupportedChannelEvents++;
        analysis_.unsupportedEvents++;
        return;
    }
  }

  // A key byte of 0x80 or more has no place in the table: such a malformed
  // note message is ignored and counted as unsupported.
  bool validKey(int key) {
    if (key < 128) return true;
    analysis_.unsupportedChannelEvents++;
    analysis_.unsupportedEvents++;
    return false;
  }

  void noteOn(int channel, int key, int velocity) {
    if (!validKey(key)) return;
    SoundingNote& note = sounding_[channel][key];
    // Striking a key that is still sounding ends the old note first, so each key has at most one
    // open entry.
    if (note.sounding) endNote(channel, key, time_);
    countEvent();
    note = SoundingNote{true, false, time_, velocity, nextOrder()};
    soundingCount_++;
  }

  void noteOff(int channel, int key) {
    if (!validKey(key)) return;
    SoundingNote& note = sounding_[channel][key];
    if (!note.sounding) return;
    // With the pedal down, a release only marks the note. It ends when the pedal lifts or the
    // track ends.
    if (pedalDown_[channel]) {
      note.held = true;
    } else {
      endNote(channel, key, time_);
    }
  }

  void controller(int channel, int number, int value) {
    switch (number) {
      case 64:
        analysis_.sustainEvents++;
        // Without applySustain every pedal message acts as a lift, so pedalDown_ stays false and
        // notes end at their note-off.
        if (applySustain_ && value >= 64) {
          pedalDown_[channel] = true;
        } else {
          // Only notes already released (held) end on the lift; keys still pressed keep sounding.
          if (pedalDown_[channel]) {
            for (int key = 0; key < 128; key++) {
              if (sounding_[channel][key].sounding && sounding_[channel][key].held) endNote(channel, key, time_);
            }
          }
          pedalDown_[channel] = false;
        }
        return;
      case 7:
      case 11:
        countEvent();
        analysis_.volumeEvents.push_back({time_, channel, number, std::clamp(value, 0, 127), nextOrder()});
        return;
      case 101:
        parameterHigh_[channel] = value;
        return;
      case 100:
        parameterLow_[channel] = value;
        return;
      case 6:
      case 38:
        // Data entry counts only for the pitch-bend sensitivity (parameter 0/0).
        if (parameterHigh_[channel] != 0 || parameterLow_[channel] != 0) return;
        // Coarse entry (6) sets the semitones and fine entry (38) sets the cents. Each stored
        // event carries both current values, so a lone fine entry keeps the earlier semitones.
        if (number == 6) {
          rangeSemitones_[channel] = std::clamp(value, 0, 24);
        } else {
          rangeCents_[channel] = std::clamp(value, 0, 99);
        }
        countEvent();
        analysis_.pitchBendRanges.push_back(
            {time_, channel, rangeSemitones_[channel], rangeCents_[channel], nextOrder()});
        return;
      case 1:
        // Only each channel's peak value of controller 1 is kept, not when it occurred.
        analysis_.modulationPeak[channel] = std::max(analysis_.modulationPeak[channel], value);
        return;
      case 0:
      case 32:
        analysis_.bankSelects++;
        return;
      default:
        analysis_.unsupportedControllers++;
        analysis_.unsupportedEvents++;
        return;
    }
  }

  void endNote(int channel, int key, int64_t tick) {
    SoundingNote& sounding = sounding_[channel][key];
    TMidiNote note;
    note.track = track_;
    note.channel = channel;
    note.key = key;
    note.velocity = sounding.velocity;
    note.startTick = sounding.startTick;
    // A note that starts and ends on the same tick is stretched to one tick, so endTick is always
    // after startTick.
    note.endTick = tick > sounding.startTick ? tick : sounding.startTick + 1;
    note.order = sounding.order;
    analysis_.notes.push_back(note);
    TMidiChannelInfo& info = analysis_.channels[channel];
    info.noteCount++;
    info.lowestKey = std::min(info.lowestKey, key);
    info.highestKey = std::max(info.highestKey, key);
    // The 32-bit mask cannot record tracks 32 and beyond.
    if (track_ < 32) info.trackMask |= static_cast<int32_t>(1u << track_);
    raiseLastTick(note.endTick);
    // Clears the slot so the key can be struck again.
    sounding = SoundingNote{};
    soundingCount_--;
  }

  TMidiAnalysis& analysis_;
  bool applySustain_;
  std::string& error_;
  int32_t order_ = 0;
  // Number of open entries in sounding_. It is 0 at the start of each track, because each track
  // closes all of its notes before it ends.
  int soundingCount_ = 0;
  int64_t events_ = 0;
  int32_t track_ = 0;
  int64_t time_ = 0;
  std::array<std::array<SoundingNote, 128>, kMidiChannels> sounding_{};
  std::array<bool, kMidiChannels> pedalDown_{};
  std::array<int, kMidiChannels> parameterHigh_{};
  std::array<int, kMidiChannels> parameterLow_{};
  std::array<int, kMidiChannels> rangeSemitones_{};
  std::array<int, kMidiChannels> rangeCents_{};
};

}  // namespace

TMidiAnalysis EmptyMidiAnalysis() {
  TMidiAnalysis analysis;
  for (int channel = 0; channel < kMidiChannels; channel++) {
    analysis.channels[channel].channel = channel;
    // Channel 9 is marked as drums whether or not it has notes.
    analysis.channels[channel].drum = channel == kMidiDrumChannel;
  }
  return analysis;
}

bool ReadMidiData(const uint8_t* data, size_t size, bool applySustain, TMidiAnalysis& analysis, std::string& error) {
  analysis = EmptyMidiAnalysis();
  error.clear();
  // Each call starts from a fresh analysis, so counters from an earlier read never carry over.
  return MidiParser(analysis, applySustain, error).parse(data, size);
}

bool ReadMidiFile(const std::string& fileName, bool applySustain, TMidiAnalysis& analysis, std::string& error) {
  analysis = EmptyMidiAnalysis();
  error.clear();
  std::string bytes;
  // Reads at most kMaxMidiFileBytes; the status kind tells why nothing usable was read.
  const FileReadStatus status = ReadRegularFile(fileName, kMaxMidiFileBytes, bytes);
  switch (status.kind) {
    case FileReadStatus::Ok:
      return ReadMidiData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), applySustain, analysis, error);
    case FileReadStatus::NotFound:
      error = "MIDI file not found: " + fileName;
      break;
    case FileReadStatus::NotRegular:
      // A FIFO or a device would block the caller or never end.
      error = "MIDI file is not a regular file: " + fileName;
      break;
    case FileReadStatus::TooLarge:
      error = "MIDI file is too large: " + std::to_string(status.size) + " bytes (at most " +
              std::to_string(kMaxMidiFileBytes) + ")";
      break;
    case FileReadStatus::CannotRead:
      error = "MIDI file cannot be read: " + fileName +
              (status.error != 0 ? std::string(": ") + std::strerror(status.error) : "");
      break;
  }
  return false;
}

bool AnalyseMidiFile(const std::string& fileName, TMidiFileOverview& overview, std::string& error) {
  TMidiAnalysis analysis;
  // On failure the overview still receives whatever was read before the error.
  const bool ok = ReadMidiFile(fileName, true, analysis, error);
  overview.channels = analysis.channels;
  overview.format = analysis.format;
  overview.declaredTracks = analysis.declaredTracks;
  overview.division = analysis.division;
  overview.noteCount = static_cast<int32_t>(analysis.notes.size());
  overview.tempoEvents = analysis.tempoEvents;
  overview.sustainEvents = analysis.sustainEvents;
  return ok;
}
