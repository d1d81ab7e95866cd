// The music tools on generated songs, each figure also given against the
// time nlohmann takes to parse the same text in the same run (the reference,
// so the ratios compare across machines). Goals:
//   a song that compiles to about 60 KB, compiled from file to file  <= 50 ms
//   an 8,192-row song of about 0.9 MB reaching its size error        <= 50 ms
//   ApplySongJson + BuildSongJson of that song                         <= 100 ms
// Usage: music_bench [folder for the generated files]   (default: the temp folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/song_mapping.h"

namespace {

constexpr int kRuns = 9;

// The median of kRuns runs, in milliseconds.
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

std::string Header(int rowTicks) {
  return R"({"version":1,"format":"tracker","tickMs":60,"volume":180,"loop":true,"loopStartRow":0,"rowTicks":)" +
         std::to_string(rowTicks) +
         R"(,"instruments":[{"id":0,"name":"Pulse","type":"tone","wave":"pulse","duty":18,"volume":154},)"
         R"({"id":1,"name":"Bass","type":"tone","wave":"triangle","duty":50,"volume":122},)"
         R"({"id":3,"name":"Snare","type":"noise","noiseMode":"white","decayTicks":3,"volume":113}],"rows":[)";
}

// Two notes a row, merged waits: four bytes a row.
std::string SixtyKilobyteSong() {
  std::string song = Header(8);
  for (int row = 0; row < 15000; row++) {
    if (row > 0) song += ',';
    song += R"({"ch0":{"note":)" + std::to_string(48 + row % 24) + R"(},"ch1":{"note":)" + std::to_string(36 + row % 12) +
            "}}";
  }
  return song + "]}";
}

// Busy rows: notes with instruments and volumes, noise, and a command.
std::string EightThousandRowSong() {
  std::string song = Header(8);
  for (int row = 0; row < 8192; row++) {
    if (row > 0) song += ',';
    song += R"({"ch0":{"note":)" + std::to_string(48 + row % 24) + R"(,"inst":0,"volume":)" + std::to_string(100 + row % 50) +
            R"(},"ch1":{"note":)" + std::to_string(36 + row % 12) + R"(},"noise":{"period":)" + std::to_string(1 + row % 9) +
            R"(},"cmds":[{"type":"vol","volume":)" + std::to_string(150 + row % 30) + "}]}";
  }
  return song + "]}";
}

void Report(const char* what, double ms, double referenceMs, double goalMs) {
  std::printf("%-44s %8.2f ms  %5.2f x parse  (goal %.0f ms: %s)\n", what, ms, ms / referenceMs, goalMs,
              ms <= goalMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "zorv-music-bench";
  std::filesystem::create_directories(folder);
  const std::string small = SixtyKilobyteSong();
  const std::string large = EightThousandRowSong();
  const std::string source = (folder / "small.zms").string();
  const std::string target = (folder / "small.zmu").string();
  std::ofstream(source, std::ios::binary) << small;

  std::string error;
  if (!CompileMusicSourceFile(source, target, error)) {
    std::fprintf(stderr, "music_bench: the 60 KB song does not compile: %s\n", error.c_str());
    return 1;
  }
  const MusicCompileResult refused = CompileMusicJson(large);
  if (refused.ok || refused.error != "compiled music is larger than 65535 bytes") {
    std::fprintf(stderr, "music_bench: the large song should reach the size error: %s\n", refused.error.c_str());
    return 1;
  }

  std::printf("music: %zu-byte song -> %ju-byte resource; %zu-byte song of 8,192 rows\n", small.size(),
              static_cast<uintmax_t>(std::filesystem::file_size(target)), large.size());
  const double parseSmall = MedianMs([&] { MusicJson parsed = MusicJson::parse(small); });
  const double parseLarge = MedianMs([&] { MusicJson parsed = MusicJson::parse(large); });
  std::printf("%-44s %8.2f ms / %.2f ms (the references)\n", "parse alone (60 KB song / 8,192 rows)", parseSmall, parseLarge);
  Report("compile file to file (60 KB resource)", MedianMs([&] { CompileMusicSourceFile(source, target, error); }),
         parseSmall, 50);
  Report("compile 8,192 rows to the size error", MedianMs([&] { (void)CompileMusicJson(large); }), parseLarge, 50);
  Report("ApplySongJson + BuildSongJson, 8,192 rows", MedianMs([&] {
           TMusicTabModel tab;
           ApplySongJson(MusicJson::parse(large), tab);
           (void)BuildSongJson(tab);
         }),
         parseLarge, 100);
  std::filesystem::remove_all(folder);
  return 0;
}
