// Small songs for the player's tests, written as song documents so that the
// same text is compiled for the VM and read for the player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/music/synth/song_def.h"

struct SongSettings {
  int tickMs = 72;
  int volume = 255;
  int rowTicks = 4;
  bool loop = false;
  int loopStartRow = 0;
};

inline std::string SongJson(const std::string& instruments, const std::string& rows, SongSettings s = {}) {
  return R"({"version":1,"format":"tracker","tickMs":)" + std::to_string(s.tickMs) +
         R"(,"volume":)" + std::to_string(s.volume) + R"(,"rowTicks":)" + std::to_string(s.rowTicks) +
         R"(,"loop":)" + (s.loop ? "true" : "false") + R"(,"loopStartRow":)" + std::to_string(s.loopStartRow) +
         R"(,"instruments":[)" + instruments + R"(],"rows":[)" + rows + "]}";
}

inline std::shared_ptr<TSongDef> SongOf(const std::string& json) {
  return std::make_shared<TSongDef>(SongDefFromJson(json));
}

inline std::vector<int16_t> LeftChannel(const std::vector<int16_t>& frames) {
  std::vector<int16_t> left(frames.size() / 2);
  for (size_t i = 0; i < left.size(); i++) left[i] = frames[2 * i];
  return left;
}

// FNV-1a over the samples' bytes.
inline uint64_t SampleHash(const std::vector<int16_t>& samples) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int16_t sample : samples) {
    for (int shift : {0, 8}) {
      hash ^= (static_cast<uint16_t>(sample) >> shift) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

// One square (id 0, full volume) for tests that need just a tone.
inline const char* kFullSquare = R"({"id":0,"type":"tone","wave":"square","volume":255})";
