// Real MIDI files from Debian, not kept in the repository: the 31 of
// openttd-openmsx (installed) and the 10 of planetblupi-music-midi (unpacked
// into the user's cache by scripts/setup.sh test). `zorv-music analyse` must
// agree with counts made from midicsv's output, and every conversion must
// compile or fail only for the compiled size or the row limit, as listed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>

#include "ide/music/core/midi_import.h"
#include "ide/music/core/music_compiler.h"
#include "midi_fixtures.h"
#include "music/open_and_save.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const char* const kOpenMsxFolder = "/usr/share/games/openttd/baseset/openmsx";

std::string PlanetblupiFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string base = cache && *cache ? cache : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.cache";
  return base + "/zorv/planetblupi-music-midi/usr/share/planetblupi/music";
}

// Collects the .mid files in one folder, sorted by path so that All() and every output built from
// it come out in the same order on each run; the extension test is case-sensitive, so ".MID" files
// are not collected.
std::vector<fs::path> MidiFiles(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // Passing an error_code makes a missing folder yield no entries instead of throwing, so SetUp
  // sees a count of zero and skips.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".mid") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files, or a skip naming what is missing.
class DebianMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    openMsx_ = MidiFiles(kOpenMsxFolder);
    planetblupi_ = MidiFiles(PlanetblupiFolder());
    // The counts must match exactly, not as a minimum; the totals of 41 checked further down rely
    // on both folders holding exactly these files.
    if (openMsx_.size() != 31 || planetblupi_.size() != 10) {
      GTEST_SKIP() << "the Debian MIDI files are missing (scripts/setup.sh test installs them): " << openMsx_.size()
                   << " of 31 in " << kOpenMsxFolder << ", " << planetblupi_.size() << " of 10 in "
                   << PlanetblupiFolder();
    }
  }

  // Open MSX files come first, then the planetblupi ones, each group sorted; the analyse test
  // sends paths to the script in this same order.
  std::vector<fs::path> All() const {
    std::vector<fs::path> all = openMsx_;
    all.insert(all.end(), planetblupi_.begin(), planetblupi_.end());
    return all;
  }

  std::vector<fs::path> openMsx_;
  std::vector<fs::path> planetblupi_;
};

// Returns everything the command writes to stdout; stderr is not captured. If popen fails, status
// keeps the caller's -1, so the caller's status check fails. pclose gives a wait status, which is
// 0 only for a normal exit with code 0.
std::string Output(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  for (size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), got);
  status = pclose(pipe);
  return out;
}

TEST_F(DebianMidi, AnalyseAgreesWithMidicsv) {
  std::string counter =
      "/usr/bin/python3 " + std::string(std::getenv("ZORV_SOURCE_DIR")) + "/tests/music/midi/midicsv_counts.py";
  std::string ours;
  for (const fs::path& file : All()) {
    int status = -1;
    // Each file's analyse output is preceded by a "== path" line, so the concatenation matches
    // only if the script prints the same headers in the same order. Single quotes keep spaces in
    // paths intact for the shell.
    ours += "== " + file.string() + "\n" + Output(ZorvMusicTool() + " analyse '" + file.string() + "'", status);
    EXPECT_EQ(status, 0) << file;
    // All paths go onto one command line, so the script runs once for the 41 files.
    counter += " '" + file.string() + "'";
  }
  int status = -1;
  const std::string theirs = Output(counter, status);
  ASSERT_EQ(status, 0) << "midicsv_counts.py failed (midicsv is installed by scripts/setup.sh test)";
  EXPECT_EQ(ours, theirs);
}

TEST_F(DebianMidi, EveryConversionCompilesOrIsListed) {
  // The compiler's error for a result that does not fit in 16 bits of size.
  const char* const kTooLarge = "compiled music is larger than 65535 bytes";
  // What is not listed compiles.
  const std::map<std::string, std::string> at16 = {
      {"music000.mid", "MIDI import would create 13378 rows; maximum is 8192"},
      {"music001.mid", "MIDI import would create 14020 rows; maximum is 8192"},
      {"music002.mid", "MIDI import would create 12161 rows; maximum is 8192"},
      {"music003.mid", "MIDI import would create 9600 rows; maximum is 8192"},
      {"music004.mid", kTooLarge}, {"music005.mid", kTooLarge}, {"music007.mid", kTooLarge},
      {"music008.mid", kTooLarge}, {"music009.mid", kTooLarge},
  };
  // At 1/8 the four files that broke the row limit at 1/16 fail only on compiled size, and
  // music004 to music009 compile. Keys are bare file names, so a name matches a file in either
  // folder.
  const std::map<std::string, std::string> at8 = {
      {"music000.mid", kTooLarge}, {"music001.mid", kTooLarge}, {"music002.mid", kTooLarge}, {"music003.mid", kTooLarge},
  };
  int compiled = 0;
  // Two passes, each pairing a quantization with the failures expected under it.
  for (const auto& [quantization, listed] :
       {std::pair{TMidiQuantization::Sixteenth, at16}, std::pair{TMidiQuantization::Eighth, at8}}) {
    TMidiImportOptions options = DefaultMidiImportOptions();
    options.quantization = quantization;
    for (const fs::path& file : All()) {
      std::string json, report, error;
      const auto expected = listed.find(file.filename().string());
      // Row-limit errors come from the import itself; a failed import is accepted only when its
      // file is listed with exactly this message.
      if (!ImportMidiFile(file.string(), file.stem().string(), options, json, report, error)) {
        EXPECT_TRUE(expected != listed.end() && expected->second == error) << file << ": " << error;
        continue;
      }
      const MusicCompileResult result = CompileMusicJson(json);
      if (result.ok) {
        compiled++;
        // A listed file that now compiles also fails the test, so a stale entry cannot stay in the
        // list.
        EXPECT_TRUE(expected == listed.end()) << file << " compiles at " << QuantizationText(quantization);
      } else {
        EXPECT_TRUE(expected != listed.end() && expected->second == result.error) << file << ": " << result.error;
      }
    }
  }
  // 41 files in each of two passes is 82 conversions; 9 fail at 1/16 and 4 at 1/8, which leaves
  // 69.
  EXPECT_EQ(compiled, 2 * 41 - 9 - 4);
}

// Real songs through the importer, then opened in the editor and saved
// unchanged: the same bytes.
TEST_F(DebianMidi, ImportedSongsKeepTheirBytesInTheEditor) {
  TestTempFolder scratch("debian-midi-open-and-save");
  TMidiImportOptions options = DefaultMidiImportOptions();
  // Eighth is used because at 1/8 only four files fail, all on compiled size.
  options.quantization = TMidiQuantization::Eighth;
  int songs = 0;
  for (const fs::path& file : All()) {
    std::string json, report, error;
    if (!ImportMidiFile(file.string(), file.stem().string(), options, json, report, error)) continue;
    if (!CompileMusicJson(json).ok) continue;
    songs++;
    EXPECT_TRUE(KeepsItsBytes(json, scratch.path())) << file;
  }
  // Skipped files are not silent: any failure beyond the four listed at 1/8 lowers this count
  // below 37.
  EXPECT_EQ(songs, 41 - 4);
}

}  // namespace
