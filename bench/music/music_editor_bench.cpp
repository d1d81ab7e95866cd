// The music editor's rules on a generated 8,193-row song, each time also
// given against nlohmann parsing the same text in the same run (the
// reference). Goals:
//   opening the song into a tab (read, apply, check every cell, first snapshot) <= 300 ms
//   a cursor move to the last row with its status line (row start time)          <= 5 ms
//   one cell edit with its undo snapshot                                          <= 5 ms
//   100 undo snapshots of that tab (heap growth measured by the allocator)        <= 64 MB
// Usage: music_editor_bench [folder for the generated file]   (default: the temp folder)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/music/core/music_text.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "long_song.h"

namespace {

constexpr int kRuns = 9;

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

void Report(const char* what, double value, const char* unit, double referenceMs, double goal) {
  std::printf("%-52s %9.3f %s  %7.3f x parse  (goal %.0f %s: %s)\n", what, value, unit,
              referenceMs > 0 ? value / referenceMs : 0.0, goal, unit, value <= goal ? "met" : "MISSED");
}

size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "zorv-music-editor-bench";
  std::filesystem::create_directories(folder);
  const std::string song = LongSong();
  const std::string path = (folder / "long.zms").string();
  std::ofstream(path, std::ios::binary) << song;

  TTrackerTab tab;
  const TTabLoadResult loaded = LoadTrackerTab(tab, path);
  if (loaded.Failed || tab.SongRowCount() != kSongRows || !tab.CellErrors.empty()) {
    std::fprintf(stderr, "music_editor_bench: the song did not load cleanly: %s\n", loaded.Warning.c_str());
    return 1;
  }
  std::printf("music editor: %zu-byte song of %d rows\n", song.size(), kSongRows);
  const double parse = MedianMs([&] { MusicJson parsed = MusicJson::parse(song); });
  std::printf("%-52s %9.3f ms (the reference)\n", "parse alone", parse);

  Report("open into a tab", MedianMs([&] {
           TTrackerTab opened;
           LoadTrackerTab(opened, path);
         }),
         "ms", parse, 300);

  std::string status;
  Report("cursor to the last row with its status line", MedianMs([&] {
           SetCursor(tab, 1, tab.LastGridRow());
           status = CursorStatusText(tab, 3, 3);
         }),
         "ms", parse, 5);

  int edit = 0;
  Report("one cell edit with its snapshot", MedianMs([&] {
           SetCursor(tab, 3, 2 + (edit * 97) % kSongRows);
           WriteCellEdit(tab, 3, tab.CursorRow, std::to_string(edit++ % 200));
         }),
         "ms", parse, 5);

  TTrackerTab measured;
  LoadTrackerTab(measured, path);
  const size_t before = HeapInUse();
  for (int step = 0; step < 100; step++) {
    SetCursor(measured, 1 + step % 20, 2 + (step * 83) % kSongRows);
    WriteCellEdit(measured, measured.CursorCol, measured.CursorRow, "1");
  }
  const double megabytes = static_cast<double>(HeapInUse() - before) / (1 << 20);
  std::printf("%-52s %9.3f MB  (history estimate %.3f MB; goal 64 MB: %s)\n", "100 snapshots of that tab", megabytes,
              static_cast<double>(HistoryBytes(measured)) / (1 << 20), megabytes <= 64 ? "met" : "MISSED");
  std::filesystem::remove_all(folder);
  return 0;
}
