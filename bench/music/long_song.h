// The generated song the music editor's benchmarks open: 8,193 busy rows.
#pragma once

#include <string>

constexpr int kSongRows = 8193;

// Busy rows: two tone notes with instrument, volume and duration, noise, and
// commands (a tempo change every 16 rows).
inline std::string LongSong() {
  std::string song =
      R"({"version":1,"format":"tracker","tickMs":60,"volume":180,"loop":true,"loopStartRow":0,"rowTicks":8,)"
      R"("instruments":[{"id":0,"name":"Pulse","type":"tone","wave":"pulse","duty":18,"volume":154},)"
      R"({"id":1,"name":"Bass","type":"tone","wave":"triangle","duty":50,"volume":122},)"
      R"({"id":3,"name":"Snare","type":"noise","noiseMode":"white","decayTicks":3,"volume":113}],"rows":[)";
  for (int row = 0; row < kSongRows; row++) {
    if (row > 0) song += ',';
    song += R"({"ch0":{"note":)" + std::to_string(48 + row % 24) + R"(,"inst":0,"volume":)" +
            std::to_string(100 + row % 50) + R"(,"dur":2},"ch1":{"note":)" + std::to_string(36 + row % 12) +
            R"(,"inst":1},"noise":{"period":)" + std::to_string(1 + row % 9) + R"(,"inst":3},"cmds":[{"type":"vol","volume":)" +
            std::to_string(150 + row % 30) + "}" +
            (row % 16 == 0 ? R"(,{"type":"tempo","tick":4,"tickMs":)" + std::to_string(50 + row % 20) + "}" : "") + "]}";
  }
  return song + "]}";
}
