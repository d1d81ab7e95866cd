// The MIDI import: reading a file and converting it into a song, each figure
// also given against the time nlohmann takes to parse the song it made in the
// same run (the reference, so the ratios compare across machines). Goals:
//   the largest Debian file (planetblupi's music009, 192 KB, 27,685 notes)  <= 100 ms
//   200,000 notes, 200,000 channel-volume and 200,000 pitch-bend events
//   on one channel                                                           <= 1 s
// The Debian file comes from scripts/setup.sh test; without it that line is skipped.
// Usage: midi_bench [folder for the generated file]   (default: the temp folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/music/core/midi_file.h"
#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_text.h"

namespace {

constexpr int kRuns = 5;

double MedianMs(const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; run++) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

void Put(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// One track at 960 ticks per quarter: every 8 ticks a note starts (32 ticks
// long), a channel volume and a pitch bend follow, all on channel 0.
std::vector<uint8_t> DenseChannelFile(int notes) {
  std::vector<uint8_t> body;
  body.reserve(static_cast<size_t>(notes) * 20);
  const auto key = [](int i) { return static_cast<uint8_t>(40 + i % 48); };
  for (int i = 0; i < notes; i++) {
    Put(body, {static_cast<uint8_t>(i == 0 ? 0 : 4), 0x90, key(i), static_cast<uint8_t>(60 + i % 60)});
    if (i >= 4) Put(body, {0x00, 0x80, key(i - 4), 0x40});
    Put(body, {0x02, 0xB0, 7, static_cast<uint8_t>(64 + i % 64)});
    const int bend = 8192 + (i % 2 ? 1500 : -1500) + i % 200;
    Put(body, {0x02, 0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>(bend >> 7)});
  }
  Put(body, {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 960 >> 8, 960 & 0xFF, 'M', 'T', 'r', 'k'};
  const uint32_t length = static_cast<uint32_t>(body.size());
  Put(file, {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Reads and converts; false (with a message) when either fails.
bool Import(const std::string& path, std::string& json) {
  std::string report, error;
  if (ImportMidiFile(path, "bench", DefaultMidiImportOptions(), json, report, error)) return true;
  std::fprintf(stderr, "midi_bench: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

void Report(const char* what, double ms, double referenceMs, double goalMs) {
  std::printf("%-52s %8.2f ms  %5.2f x parse  (goal %.0f ms: %s)\n", what, ms, ms / referenceMs, goalMs,
              ms <= goalMs ? "met" : "MISSED");
}

// Times the import of `path` against parsing the song it makes.
bool Measure(const char* what, const std::string& path, double goalMs) {
  std::string json;
  if (!Import(path, json)) return false;
  const double parse = MedianMs([&] { MusicJson parsed = MusicJson::parse(json); });
  std::printf("%-52s %8.2f ms (the reference: parsing its %zu-byte song)\n", "", parse, json.size());
  Report(what, MedianMs([&] { Import(path, json); }), parse, goalMs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "zorv-midi-bench";
  std::filesystem::create_directories(folder);
  bool ok = true;

  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string largest = (cache && *cache ? std::string(cache) : std::string(home ? home : "") + "/.cache") +
                              "/zorv/planetblupi-music-midi/usr/share/planetblupi/music/music009.mid";
  std::printf("midi import:\n");
  if (std::filesystem::exists(largest)) {
    ok = Measure("read + convert music009.mid (27,685 notes)", largest, 100) && ok;
  } else {
    std::printf("  (skipped: %s is missing; scripts/setup.sh test fetches it)\n", largest.c_str());
  }

  const std::vector<uint8_t> dense = DenseChannelFile(200000);
  const std::string densePath = (folder / "dense.mid").string();
  std::ofstream(densePath, std::ios::binary).write(reinterpret_cast<const char*>(dense.data()),
                                                   static_cast<std::streamsize>(dense.size()));
  ok = Measure("read + convert 200,000 notes, CC7 and bends, 1 channel", densePath, 1000) && ok;
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
