// Load into the tab and write back (`zorv-music roundtrip`): the templates and
// a hand-made song reach a fixed point after one pass and compile to the same
// bytes as before it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ide/music/core/music_compiler.h"
#include "ide/music/core/music_templates.h"
#include "ide/music/core/music_text.h"
#include "temp_folder.h"

namespace {

// Each value form the reader accepts appears here at least once: a volume and an inst given as
// strings, a numeric wave and noise mode, a note as a MIDI number, a noise period as "N12", and
// both the single "cmd" and the "cmds" array in one song. The last test checks that one pass
// writes the numeric forms as their names.
const char* const kHandMade = R"({
  "version": 1, "format": "tracker", "tickMs": 60, "volume": 170, "loop": true, "loopStartRow": 1, "rowTicks": 6,
  "instruments": [
    {"id": 0, "name": "Vib", "type": "tone", "wave": 4, "volume": "200", "duty": 30,
     "vibratoDepth": 3, "vibratoRate": 40, "vibratoDelay": 100, "pwmDepth": 5, "pwmRate": 6, "pwmDelay": 7,
     "tremoloDepth": 8, "tremoloRate": 9, "tremoloDelay": 10, "attackMs": 11, "decayMs": 12, "sustain": 13, "releaseMs": 14},
    {"id": 7, "name": "Hat", "type": "noise", "noiseMode": 2, "volume": 90, "slideTargetPeriod": 30, "slideTicks": 4,
     "releaseMs": 40}
  ],
  "rows": [
    {"ch0": {"note": "C-4", "inst": 0, "volume": 100, "dur": 4}, "noise": {"period": "N12", "inst": 7},
     "cmd": {"type": "tempo", "tickMs": 50}},
    {"ch1": {"note": 62, "inst": "0"}, "cmds": [{"type": "toneSlide", "ch": 1, "targetMilliHz": 65406, "ticks": 3, "tick": 2},
                                             {"type": "noiseMode", "mode": "dark", "tick": 5}]},
    {"ch1": {"off": true}, "noise": {"note": 9, "volume": 80}},
    {},
    {"cmds": [{"type": "duty", "ch": 0, "value": 25}, {"type": "noiseSlide", "targetPeriod": 3, "ticks": 2, "tick": 1},
              {"type": "stopall", "tick": 3}]}
  ]
})";

class Roundtrip : public ::testing::Test {
 protected:
  // Every file a test writes or reads lives under this folder, and Path joins a bare file name
  // onto it.
  TestTempFolder folder_{"music-roundtrip"};

  std::string Path(const std::string& name) { return (folder_.path() / name).string(); }

  // The song after one `zorv-music roundtrip` pass.
  std::string Pass(const std::string& song) {
    // Binary mode leaves the bytes of the song exactly as given, so the tool reads the same text
    // the compiler gets below.
    std::ofstream(Path("song.zms"), std::ios::binary) << song;
    // ZORV_BIN_DIR must be set in the environment, because the tool's path is built from it.
    const std::string tool = std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music";
    // The command goes through the shell, which writes the tool's standard output to out.json. The
    // returned value is a wait status and has to be decoded with WIFEXITED and WEXITSTATUS.
    const int status = std::system((tool + " roundtrip " + Path("song.zms") + " >" + Path("out.json")).c_str());
    // EXPECT rather than ASSERT lets the caller go on and compare whatever output was written.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(Path("out.json"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    // Only the one newline the tool ends its output with is dropped. A second pass then compares
    // equal to the first, and any newline left would have to come from inside the JSON.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(Roundtrip, TemplatesReachAFixedPoint) {
  for (int index = 0; index < kMusicTemplateCount; index++) {
    const std::string original = MusicTemplateJson(index);
    const std::string once = Pass(original);
    EXPECT_EQ(Pass(once), once) << index;
    // The written song is one line: after the final newline is stripped, no newline is left
    // anywhere in it.
    EXPECT_EQ(once.find('\n'), std::string::npos);
    MusicCompileResult before = CompileMusicJson(original);
    MusicCompileResult after = CompileMusicJson(once);
    // ASSERT stops this test here, so the bytes are only compared when both versions compiled.
    ASSERT_TRUE(before.ok && after.ok) << index;
    EXPECT_EQ(before.bytes, after.bytes) << index;
  }
}

TEST_F(Roundtrip, HandMadeSongKeepsItsBytes) {
  const std::string once = Pass(kHandMade);
  EXPECT_EQ(Pass(once), once);
  MusicCompileResult before = CompileMusicJson(kHandMade);
  MusicCompileResult after = CompileMusicJson(once);
  ASSERT_TRUE(before.ok) << before.error;
  ASSERT_TRUE(after.ok) << after.error;
  EXPECT_EQ(before.bytes, after.bytes);
  MusicJson written = MusicJson::parse(once);
  EXPECT_EQ(written["instruments"][0]["volume"], 200);
  EXPECT_EQ(written["instruments"][0]["wave"], "sine");
  EXPECT_EQ(written["instruments"][1]["noiseMode"], "short");
}

// "[1,2" is not even complete JSON. The tool must refuse it with exit status 2 rather than a
// crash, and both of its output streams are thrown away.
TEST_F(Roundtrip, NotAnObjectIsRefused) {
  std::ofstream(Path("bad.zms")) << "[1,2";
  const std::string tool = std::string(std::getenv("ZORV_BIN_DIR")) + "/zorv-music";
  const int status = std::system((tool + " roundtrip " + Path("bad.zms") + " 2>/dev/null >/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
