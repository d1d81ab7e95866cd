/*
 * Adds up tick lengths row by row from the song's start to find when a tracker row begins. Tempo
 * commands in a row's commands cell change the tick length from their tick onwards, and the new
 * length carries into the later rows.
 */
#include "ide/music/core/tracker/tracker_timing.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "ide/music/core/music_text.h"
#include "ide/music/core/song_mapping.h"

namespace {

struct TTempoChange {
  int64_t Tick;
  int64_t TickMs;
};

// Only the TEMPO keyword makes a tempo command; most cells need no conversion.
bool MayHoldTempo(const std::string& commands) {
  constexpr std::string_view kKeyword = "tempo";
  // Lowering is ASCII-only; a match only lets the cell go on to be parsed.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::search(commands.begin(), commands.end(), kKeyword.begin(), kKeyword.end(),
                     [&](char a, char b) { return lower(a) == b; }) != commands.end();
}

std::vector<TTempoChange> TempoChanges(const std::string& commands, int64_t tickMs) {
  std::vector<TTempoChange> changes;
  if (!MayHoldTempo(commands)) return changes;
  const std::optional<MusicJson> list = CommandCellToJson(commands);
  if (!list || !list->is_array()) return changes;
  for (const MusicJson& command : *list) {
    const MusicJson* type = JsonMember(command, "type");
    if (type == nullptr || !type->is_string() || LowerText(type->get<std::string>()) != "tempo") continue;
    // A missing tick means the row's start, and a missing tickMs keeps the current length.
    changes.push_back({JsonNumberOr(command, "tick", 0), JsonNumberOr(command, "tickMs", static_cast<int32_t>(tickMs))});
  }
  // Stable by tick: equal ticks keep their order.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TTempoChange& a, const TTempoChange& b) { return a.Tick < b.Tick; });
  return changes;
}

}  // namespace

int64_t RowStartMs(const TMusicTabModel& tab, int gridRow) {
  // The floors of 1 keep every length positive.
  const int64_t rowTicks = std::max<int64_t>(tab.RowTicks(), 1);
  int64_t tickMs = std::max<int64_t>(tab.TempoMs(), 1);
  // A row past the song is capped at the song's end.
  gridRow = std::min(gridRow, static_cast<int>(tab.Rows.size()) + kTrackerHeaderRows);
  int64_t total = 0;
  for (int row = kTrackerHeaderRows; row < gridRow; row++) {
    int64_t position = 0;
    for (const TTempoChange& change : TempoChanges(tab.TrackerCell(kTrackerCommandColumn, row), tickMs)) {
      // Example: with 8 ticks of 10 ms each and a change at tick 4 to 20 ms, the row takes 4 × 10
      // + 4 × 20 = 120 ms. A change at tick 0 makes the whole row run at the new length.
      if (change.Tick > position && change.Tick <= rowTicks) total += (change.Tick - position) * tickMs;
      tickMs = std::max<int64_t>(change.TickMs, 1);
      if (change.Tick > position) position = change.Tick;
    }
    if (position < rowTicks) total += (rowTicks - position) * tickMs;
  }
  return total;
}
