// zorv-music render and render-zmu: WAV files checked by Debian's sox, and the
// real ZorvVM playing a compiled song exactly as render-zmu renders it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ide/music/core/music_templates.h"
#include "ide/music/synth/song_render.h"
#include "unit/board/child_process.h"

namespace {

// Each test gets a fresh temporary folder and runs its child processes inside it, so file names
// given to the tool resolve there.
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // ZORV_BIN_DIR names the folder that holds zorv-music, ZorvCompiler and ZorvVM.
    bin_ = std::getenv("ZORV_BIN_DIR");
    char folder[] = "/tmp/zorv-render-XXXXXX";
    // mkdtemp fills in the XXXXXX of the buffer itself, so folder holds the created path
    // afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    ChildProcess remove;
    // The folder is removed by an rm child process; if it cannot start, the folder is left behind.
    if (remove.Start({"/bin/rm", "-rf", folder_}, {})) remove.Wait();
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // Binary mode keeps the bytes unchanged on the way to the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Runs a program; its exit code, all its output in `output`.
  int Run(const std::vector<std::string>& argv, std::string& output,
          const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ChildProcess child;
    if (!child.Start(argv, env, folder_)) return -1;
    const int status = child.Wait();
    output = child.AllOutput();
    // Both a failed start and a child that did not exit normally give -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Tool(const std::vector<std::string>& args, std::string& output) {
    std::vector<std::string> argv = {bin_ + "/zorv-music"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, output);
  }

  // The samples of a WAV file written by the tool (44-byte header).
  std::vector<int16_t> WavSamples(const std::string& name) {
    const std::string bytes = Read(name);
    // Files of 44 bytes or fewer give no samples; an odd trailing byte is dropped.
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    for (size_t i = 0; i < samples.size(); i++) {
      // Little-endian: bytes 0x34 0x12 read as 0x1234.
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                        static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
    }
    return samples;
  }

  std::string bin_;
  std::string folder_;
};

// One row of 64 ticks at 72 ms holding note 69, the A4 measured below.
std::string OneNote(const char* wave) {
  return std::string(R"({"version":1,"format":"tracker","tickMs":72,"volume":255,"rowTicks":64,"loop":false,)"
                     R"("instruments":[{"id":0,"type":"tone","wave":")") +
         wave + R"(","volume":255}],"rows":[{"ch0":{"note":69,"inst":0}}]})";
}

bool HaveSox() { return access("/usr/bin/sox", X_OK) == 0; }

TEST_F(RenderTool, AnA4MeasuresAs440HzInSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox is installed by scripts/setup.sh test";
  std::string output;
  Write("sine.zms", OneNote("sine"));
  ASSERT_EQ(Tool({"render", "sine.zms", "sine.wav"}, output), 0) << output;
  // remix 1 keeps the first channel, and stat prints the rough frequency of the result.
  ASSERT_EQ(Run({"/usr/bin/sox", Path("sine.wav"), "-n", "remix", "1", "stat"}, output), 0) << output;
  const size_t at = output.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << output;
  // "Rough   frequency:" is 18 characters long, so atoi starts at the number after it.
  const int rough = std::atoi(output.c_str() + at + 18);
  EXPECT_LE(std::abs(rough - 440), 2) << output;

  // A square's rough figure means nothing; its strongest bin does.
  Write("square.zms", OneNote("square"));
  ASSERT_EQ(Tool({"render", "square.zms", "square.wav", "--rate", "22050"}, output), 0) << output;
  // With -freq, stat prints frequency and magnitude pairs; lines that are not two numbers are
  // skipped.
  ASSERT_EQ(Run({"/usr/bin/sox", Path("square.wav"), "-n", "remix", "1", "stat", "-freq"}, output), 0) << output;
  std::istringstream lines(output);
  std::string line;
  double strongest = 0, frequencyOfStrongest = 0, binWidth = 0, previous = -1;
  while (std::getline(lines, line)) {
    double frequency, magnitude;
    if (std::sscanf(line.c_str(), "%lf %lf", &frequency, &magnitude) != 2) continue;
    // The bin width is taken from the first rise between consecutive frequencies.
    if (previous >= 0 && frequency > previous && binWidth == 0) binWidth = frequency - previous;
    previous = frequency;
    if (magnitude > strongest) {
      strongest = magnitude;
      frequencyOfStrongest = frequency;
    }
  }
  ASSERT_GT(binWidth, 0) << output.substr(0, 500);
  // The strongest bin must lie within one bin width of 440 Hz.
  EXPECT_LE(std::abs(frequencyOfStrongest - 440), binWidth) << frequencyOfStrongest;
}

TEST_F(RenderTool, RenderWritesThePlayersFrames) {
  std::string output;
  const std::string song = MusicTemplateJson(2);
  Write("lead.zms", song);
  ASSERT_EQ(Tool({"render", "lead.zms", "lead.wav", "--rate", "44100", "--seconds", "2", "--start-row", "3"}, output), 0)
      << output;
  const std::string header = Read("lead.wav").substr(0, 44);
  EXPECT_EQ(header.substr(0, 4), "RIFF");
  EXPECT_EQ(header.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(static_cast<uint8_t>(header[22]), 2);  // channels
  // The same rate, 2 x 44100 frames and start row 3 as the tool's arguments; the file must match
  // these frames sample for sample.
  const std::vector<int16_t> expected =
      RenderSongFrames(std::make_shared<TSongDef>(SongDefFromJson(song)), 44100, 2 * 44100, 3);
  EXPECT_EQ(WavSamples("lead.wav"), expected);

  // Refusals.
  EXPECT_EQ(Tool({"render", "lead.zms", "x.wav", "--rate", "48000"}, output), 1);
  EXPECT_EQ(Tool({"render", "lead.zms", "x.wav", "--seconds"}, output), 1);
  EXPECT_EQ(Tool({"render-zmu", "lead.zms", "x.wav", "--start-row", "2"}, output), 1);
  Write("list.zms", "[1,2]");
  // Input failures exit 2: JSON that is not an object, a one-byte .zmu, and a missing file.
  EXPECT_EQ(Tool({"render", "list.zms", "x.wav"}, output), 2);
  EXPECT_NE(output.find("Generated music JSON is not an object"), std::string::npos) << output;
  Write("broken.zmu", "\x10");
  EXPECT_EQ(Tool({"render-zmu", "broken.zmu", "x.wav"}, output), 2);
  EXPECT_EQ(Tool({"render", "missing.zms", "x.wav"}, output), 2);
  struct stat info;
  // None of the failed runs leaves x.wav behind.
  EXPECT_NE(stat(Path("x.wav").c_str(), &info), 0);
}

// A program plays a compiled template through ZorvVM on the disk driver: the
// device receives what render-zmu renders (after the silence of a device not
// yet unpaused, however long the audio thread ran before).
TEST_F(RenderTool, ZorvVmPlaysWhatRenderZmuRenders) {
  const std::string compiler = bin_ + "/ZorvCompiler", vm = bin_ + "/ZorvVM";
  if (access(compiler.c_str(), X_OK) != 0 || access(vm.c_str(), X_OK) != 0) GTEST_SKIP() << "ZorvVM is not built";
  std::string output;
  Write("song.zms", MusicTemplateJson(3));
  ASSERT_EQ(Tool({"compile", "song.zms", "song.zmu"}, output), 0) << output;
  ASSERT_EQ(Tool({"render-zmu", "song.zmu", "song.wav", "--seconds", "2"}, output), 0) << output;
  // The program loads and starts the song before Sound.init, pauses 1.5 s, then closes.
  Write("play.zrv",
        "use Sound\n"
        "println(\"load \", Sound.loadMusic(\"flash:song.zmu\"))\n"
        "println(\"play \", Sound.playMusic())\n"
        "println(\"init \", Sound.init())\n"
        "pause(1500)\n"
        "Sound.close()\n");
  ASSERT_EQ(Run({compiler, "-i", Path("play.zrv"), "-o", Path("play.zxr")}, output), 0) << output;
  // SDL's disk driver writes the device's raw samples to out.raw.
  ASSERT_EQ(Run({vm, Path("play.zxr")}, output, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", Path("out.raw")}}), 0)
      << output;
  EXPECT_NE(output.find("load true"), std::string::npos) << output;
  const std::string raw = Read("out.raw");
  std::vector<int16_t> captured(raw.size() / 2);
  for (size_t i = 0; i < captured.size(); i++) {
    // The raw file is read as little-endian 16-bit samples, like WavSamples.
    captured[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  }
  const std::vector<int16_t> rendered = WavSamples("song.wav");
  // At least 22050 rendered samples are needed, the length compared below.
  ASSERT_GE(rendered.size(), 22050u);
  // SDL writes silence for the device while it is still paused: when its
  // audio thread runs before Sound.init unpauses the device, the file starts
  // with whole device buffers (512 samples) of zeros before the song.
  size_t start = 0;
  // True when the first 22050 rendered samples appear unchanged in the capture starting at `at`.
  auto song = [&](size_t at) {
    return captured.size() >= at + 22050 && std::equal(rendered.begin(), rendered.begin() + 22050, captured.begin() + at);
  };
  // Whole 512-sample zero blocks are skipped until the song matches or a block holds a nonzero
  // sample; two silent buffers give start 1024.
  while (!song(start) && start + 512 <= captured.size() &&
         std::all_of(captured.begin() + start, captured.begin() + start + 512, [](int16_t s) { return s == 0; })) {
    start += 512;
  }
  EXPECT_TRUE(song(start)) << captured.size() << " samples captured, " << start << " of them leading silence";
}

}  // namespace
