// Reading a song document (.zms): every reader of song text (the compiler,
// the editor's loader and MIDI import, the player's song definition, the
// command-line tool) goes through ReadSongJson, so its limits are set once.
//
// The JSON itself is read by the shared bounded reader (platform/json_reader.h:
// size, nesting depth, time). Before the document is built, the "rows" and
// "instruments" arrays are counted, so that a song past the limits costs no
// more memory than its text: a song has at most 65,536 rows (the loop row's
// range) and 255 instruments.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_reader.h"

inline constexpr int kMaxSongRows = 65536;

// A song holds at most 255 instruments, with ids 0..255: the .zmu stores
// each instrument's id in a byte and their count in a byte. The reader, the
// compiler and the editor's instruments panel all hold this one limit.
inline constexpr int kMaxSongInstruments = 255;
inline constexpr int32_t kHighestInstrumentId = kInstrumentIdRange.Max;

// "music file has more than 255 instruments"
std::string TooManyInstrumentsText();

// Counts a song's instruments as the compiler stores them: by id, so an entry
// that repeats an earlier entry's id (and replaces it) does not count again;
// an entry without an id in 0..255 counts on its own.
class TSongInstrumentCount {
 public:
  // One entry of "instruments", with its id when it has one.
  void Add(std::optional<int32_t> id);
  int Count() const { return count_; }
  bool Full() const { return count_ >= kMaxSongInstruments; }

 private:
  std::bitset<kHighestInstrumentId + 1> ids_;
  int count_ = 0;
};

// Parses song text. False with one message and `song` null: the JSON
// reader's own message, "music file has more than 65536 rows" or
// TooManyInstrumentsText(). A root that is not an object is read (the
// callers name that failure themselves).
bool ReadSongJson(std::string_view text, MusicJson& song, std::string& error);
