// Open and save without a change: a song the compiler accepts, loaded into a
// music tab and saved again (the editor's core: LoadTrackerTab, SongFileText)
// or passed through `zorv-music roundtrip`, compiles to the same .zmu bytes,
// and the tab marks no cell as an error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_tab.h"

inline std::string ReadWholeTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `song` is written into `folder` (as song.zms) for both passes.
inline ::testing::AssertionResult KeepsItsBytes(const std::string& song, const std::filesystem::path& folder) {
  const MusicCompileResult before = CompileMusicJson(song);
  if (!before.ok) return ::testing::AssertionFailure() << "the original does not compile: " << before.error;
  const std::filesystem::path path = folder / "song.zms";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << song;

  TTrackerTab tab;
  const TTabLoadResult loaded = LoadTrackerTab(tab, path.string());
  if (loaded.Failed) return ::testing::AssertionFailure() << "the editor refuses it: " << loaded.Warning;
  if (!tab.CellErrors.empty()) {
    const auto& [key, message] = *tab.CellErrors.begin();
    return ::testing::AssertionFailure() << "the editor marks column " << (key >> 32) << " of grid row "
                                         << (key & 0xFFFFFFFF) << ": " << message;
  }
  const std::string saved = SongFileText(tab.Model);
  const MusicCompileResult editor = CompileMusicJson(saved);
  if (!editor.ok || editor.bytes != before.bytes) {
    return ::testing::AssertionFailure() << "the editor's save compiles "
                                         << (editor.ok ? "to other bytes" : "no more: " + editor.error) << "\n"
                                         << saved;
  }

  const std::filesystem::path out = folder / "roundtrip.json";
  const std::string tool = std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music";
  const int status = std::system(("'" + tool + "' roundtrip '" + path.string() + "' >'" + out.string() + "'").c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << "zorv-music roundtrip failed with status " << status;
  }
  const std::string printed = ReadWholeTextFile(out);
  const MusicCompileResult toolPass = CompileMusicJson(printed);
  if (!toolPass.ok || toolPass.bytes != before.bytes) {
    return ::testing::AssertionFailure() << "zorv-music roundtrip's song compiles "
                                         << (toolPass.ok ? "to other bytes" : "no more: " + toolPass.error) << "\n"
                                         << printed;
  }
  return ::testing::AssertionSuccess();
}
