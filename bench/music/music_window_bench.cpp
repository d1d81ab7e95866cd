// The music editor window (offscreen) on the generated 8,193-row song, each
// time also given against opening the same file into a tab without widgets
// in the same run (the reference). Goals:
//   opening the song in a new tab of the window, painted once   <= 300 ms
//   a cursor move with its status line (row start time)          <= 5 ms
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "long_song.h"

namespace {

constexpr int kRuns = 9;

// Runs the work the given number of times and returns the median in milliseconds. The index is
// size / 2, so an odd count such as 101 picks the exact middle (the 51st fastest), and an even
// count picks the upper of the two middle times.
double MedianMs(const std::function<void()>& work, int runs = kRuns) {
  std::vector<double> times;
  for (int run = 0; run < runs; run++) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The ratio falls back to 0 when the reference is not positive, so a zero reference never divides.
// The goal counts as met when the value is at or below it.
void Report(const char* what, double value, double referenceMs, double goal) {
  std::printf("%-52s %9.3f ms  %7.3f x reference  (goal %.0f ms: %s)\n", what, value,
              referenceMs > 0 ? value / referenceMs : 0.0, goal, value <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  // Falls back to the offscreen platform only when the variable is unset or empty, so a caller can
  // still pick another one. This has to happen before QApplication is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The prompter is installed globally before any project or form work, and it is cleared again at
  // the end while this local still exists.
  DecliningPrompter prompter;
  SetPrompter(&prompter);
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("config"));
  QDir(root.path()).mkpath(QStringLiteral("project/Music"));
  TProjectManager project(root.path() + QStringLiteral("/config"), root.path() + QStringLiteral("/ide"));
  project.ClearProject();
  project.ProjectDir = root.path() + QStringLiteral("/project");
  project.ProjectName = QStringLiteral("Bench");
  project.EnsureBaseFolders();
  const QString path = project.ProjectDir + QStringLiteral("/Music/long.zms");
  {
    // The file lives in its own scope so the QFile closes and the song is on disk before the node
    // is added and loaded.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QByteArray::fromStdString(LongSong()));
  }
  TProjectNode* node = project.AddMusicNode(path, project.FindFolderByName(QStringLiteral("Music"))->Id);
  if (node == nullptr) return 1;

  // The reference loads the same file into a bare tab with no widgets, in the same run.
  const double reference = MedianMs([&] {
    TTrackerTab tab;
    LoadTrackerTab(tab, path.toStdString());
  });
  std::printf("music window: %d rows; reference (open into a tab without widgets) %.3f ms\n", kSongRows, reference);

  TMusicPreview output;
  TFormMusicEditor form(project, nullptr, [] { return 22050; }, output);
  form.resize(1373, 800);
  form.show();
  // Lets the first show and layout finish so they stay outside the timed runs.
  QApplication::processEvents();
  // grab() renders the form into a pixmap, which forces one paint. Closing the document at the end
  // of each run makes every run open the song anew.
  Report("open in the window, painted once", MedianMs([&] {
           form.OpenMusicNode(node->Id);
           form.grab();
           form.CloseDocument(node->Id);
         }),
         reference, 300);

  // The song stays open for the cursor test, and the tab data is taken from the active tab.
  form.OpenMusicNode(node->Id);
  TMusicEditorTabData& tab = *form.ActiveTabData();
  int step = 0;
  Report("cursor move with its status line", MedianMs(
                                                 [&] {
                                                   // (step * 131) % 512 lies in 0..511, so the row
                                                   // falls within the song's last 512 rows. Step 0
                                                   // gives kSongRows + 1, and step 1 gives kSongRows +
                                                   // 1 - 131.
                                                   const int row = 2 + (kSongRows - 1 - (step++ * 131) % 512);
                                                   tab.Tab.CursorRow = row;
                                                   tab.Tab.Selection = {1, row, 1, row};
                                                   tab.TrackerGrid->ShowTabSelection();
                                                   form.UpdateStatus();
                                                 },
                                                 101),
         reference, 5);
  // The run fails if the status line never shows a cursor.
  if (form.StatusText().indexOf(QStringLiteral("Cursor ")) < 0) {
    std::fprintf(stderr, "music_window_bench: no status line\n");
    return 1;
  }
  SetPrompter(nullptr);
  return 0;
}
