// Programs that play through SDL's disk audio driver: what the device receives
// is exactly what the engine renders, at the rate chosen from the environment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/unit/board/child_process.h"
#include "vm/sound/sound_engine.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Environment;

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ZORV_BIN_DIR");
    if (!bin) GTEST_SKIP() << "ZORV_BIN_DIR is set by ctest";
    compiler_ = std::string(bin) + "/ZorvCompiler";
    vm_ = std::string(bin) + "/ZorvVM";
    if (access(compiler_.c_str(), X_OK) != 0 || access(vm_.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "ZorvCompiler and ZorvVM are not built";
    }
    char folderTemplate[] = "/tmp/zorv-sound-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    folder_ = folderTemplate;
  }
  void TearDown() override {
    if (folder_.empty()) return;
    ChildProcess remove;
    if (remove.Start({"/bin/rm", "-rf", folder_}, {})) remove.Wait();
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary);
    out << bytes;
  }

  // Compiles and runs the program in the test's folder; the VM's whole output.
  std::string Run(const std::string& source, Environment environment) {
    WriteFile("program.zrv", source);
    ChildProcess compile;
    EXPECT_TRUE(compile.Start({compiler_, "-i", folder_ + "/program.zrv", "-o", folder_ + "/program.zxr"}, {}));
    int status = compile.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << compile.AllOutput();
    environment.push_back({"SDL_DISKAUDIOFILE", folder_ + "/out.raw"});
    ChildProcess run;
    EXPECT_TRUE(run.Start({vm_, folder_ + "/program.zxr"}, environment, folder_));
    status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.AllOutput();
    return run.AllOutput();
  }

  // The samples the disk driver wrote (signed 16-bit little-endian mono),
  // from the first buffer the callback filled: SDL's audio thread writes
  // silent 512-sample buffers while the new device is still paused.
  std::vector<int16_t> Captured() {
    std::ifstream in(folder_ + "/out.raw", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++) {
      samples[i] = (int16_t)((uint8_t)bytes[2 * i] | (uint8_t)bytes[2 * i + 1] << 8);
    }
    size_t start = 0;
    while (start + 512 <= samples.size() &&
           std::all_of(samples.begin() + start, samples.begin() + start + 512, [](int16_t x) { return x == 0; })) {
      start += 512;
    }
    samples.erase(samples.begin(), samples.begin() + start);
    return samples;
  }

  std::string folder_;

 private:
  std::string compiler_, vm_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines appear whole and in order (SDL's own messages may come between them).
bool HasLines(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = output.find("\n" + line + "\n", at);
    if (at == std::string::npos) return false;
    at += line.size() + 1;
  }
  return true;
}

// What the engine renders for the same request, without a device.
std::vector<int16_t> EngineRender(uint32_t rate, const SoundCommand& command, uint32_t count) {
  auto engine = std::make_unique<SoundEngine>();
  ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
  PostSoundCommand(engine.get(), command);
  std::vector<int16_t> out(count);
  SoundEngineRender(engine.get(), out.data(), count);
  return out;
}

SoundCommand Tone(uint32_t hertz, uint8_t volume) {
  SoundCommand command{};
  command.type = SOUND_TONE;
  command.frequency = hertz * 1000;
  command.level = volume;
  command.duty = 50;
  return command;
}

// A tone posted before init sounds from the device's first sample; a volume of
// 300 is clamped to 255, whose square reaches +-8192.
TEST_F(SoundDeviceTest, ATonePlaysThroughTheDiskDriver) {
  std::string output = Run(
      "use Sound\n"
      "println(\"tone \", Sound.tone(0, 441, 300))\n"
      "println(\"init \", Sound.init())\n"
      "pause(300)\n"
      "println(\"close \", Sound.close())\n",
      {{"SDL_AUDIODRIVER", "disk"}});
  EXPECT_TRUE(HasLines(output, {"tone true", "init true", "close true"})) << output;
  std::vector<int16_t> captured = Captured();
  ASSERT_GE(captured.size(), 1024u) << output;
  std::vector<int16_t> expected = EngineRender(22050, Tone(441, 255), 1024);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin()));
  EXPECT_EQ(*std::max_element(captured.begin(), captured.end()), 8192);
  EXPECT_EQ(*std::min_element(captured.begin(), captured.end()), -8192);
}

TEST_F(SoundDeviceTest, TheEnvironmentChoosesTheRate) {
  struct Case {
    const char* value;  // null: unset
    uint32_t rate;
    bool warned;
  } cases[] = {{nullptr, 22050, false}, {"44100", 44100, false}, {"48000", 22050, true}};
  for (const Case& c : cases) {
    Environment environment{{"SDL_AUDIODRIVER", "disk"}};
    if (c.value) environment.push_back({"ZORV_AUDIO_SAMPLE_RATE", c.value});
    std::string output = Run(
        "use Sound\n"
        "println(\"rate \", Sound.SAMPLE_RATE)\n"
        "Sound.tone(0, 441, 255)\n"
        "Sound.init()\n"
        "pause(200)\n"
        "Sound.close()\n",
        environment);
    EXPECT_TRUE(HasLines(output, {"rate " + std::to_string(c.rate)})) << output;
    EXPECT_EQ(Contains(output, std::string("[Sound] ZORV_AUDIO_SAMPLE_RATE=") + (c.value ? c.value : "") +
                                   " ignored (use 22050 or 44100)\n"),
              c.warned)
        << output;
    std::vector<int16_t> captured = Captured();
    ASSERT_GE(captured.size(), 512u) << output;
    std::vector<int16_t> expected = EngineRender(c.rate, Tone(441, 255), 512);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin())) << (c.value ? c.value : "unset");
  }
}

// A looping sample copied from a byte buffer: the bytes times 128, halved by
// the mixer; changing the buffer afterwards changes nothing.
TEST_F(SoundDeviceTest, ASampleFromAByteBuffer) {
  std::string output = Run(
      "use Sound\n"
      "use Bytes\n"
      "var b = Bytes.new(4)\n"
      "b.write(0, 10)\n"
      "b.write(1, 20)\n"
      "b.write(2, 30)\n"
      "b.write(3, -40)\n"
      "println(\"load \", Sound.loadSample(7, b, 22050), \" \", Sound.playSample(Sound.S1, 7, 0, true))\n"
      "b.fill(0)\n"
      "Sound.init()\n"
      "pause(200)\n"
      "Sound.close()\n",
      {{"SDL_AUDIODRIVER", "disk"}});
  EXPECT_TRUE(HasLines(output, {"load true true"})) << output;
  std::vector<int16_t> captured = Captured();
  ASSERT_GE(captured.size(), 512u) << output;
  const int16_t cycle[4] = {640, 1280, 1920, -2560};
  for (size_t i = 0; i < 512; i++) ASSERT_EQ(captured[i], cycle[i % 4]) << i;
}

std::string Song(uint8_t flags) {
  std::string song{(char)flags, 72, (char)255, 1};
  std::string instrument(26, '\0');
  instrument[3] = (char)255;
  instrument[4] = 50;
  song += instrument;
  song += std::string{0x0F, 69, (char)0xC0};  // A4 for 64 ticks, then the end
  return song;
}

TEST_F(SoundDeviceTest, MusicFromAFile) {
  WriteFile("song.zmu", Song(0x10));
  WriteFile("bad.zmu", Song(0x14));
  WriteFile("empty.zmu", "");
  std::string output = Run(
      "use Sound\n"
      "println(Sound.loadMusic(\"bad.zmu\"), \" \", Sound.loadMusic(\"empty.zmu\"), \" \", "
      "Sound.loadMusic(\"flash:song.zmu\"))\n"
      "println(Sound.isMusicPlaying(), \" \", Sound.playMusic(), \" \", Sound.isMusicPlaying())\n"
      "Sound.init()\n"
      "pause(300)\n"
      "println(Sound.pauseMusic(), \" \", Sound.isMusicPlaying(), \" \", Sound.isPlaying(0))\n"
      "println(Sound.stopMusic(), \" \", Sound.isPlaying(0), \" \", Sound.unloadMusic(), \" \", Sound.unloadMusic())\n"
      "Sound.close()\n",
      {{"SDL_AUDIODRIVER", "disk"}});
  EXPECT_TRUE(HasLines(output, {"false false true", "false true true", "true false true", "true false true false"}))
      << output;
  std::vector<int16_t> captured = Captured();
  ASSERT_GE(captured.size(), 1024u) << output;
  // Note 69 (440 Hz) at channel volume 255 x song volume 255 / 255.
  std::vector<int16_t> expected = EngineRender(22050, Tone(440, 255), 1024);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin()));
}

// Music files are read beneath the storage unit: a link in the unit that leads
// out of it is refused and said so; a link that stays inside is followed.
TEST_F(SoundDeviceTest, MusicThroughALinkOutOfTheUnitIsRefused) {
  const std::string outside = folder_ + "-outside.zmu";
  { std::ofstream(outside, std::ios::binary) << Song(0x10); }
  ASSERT_EQ(symlink(outside.c_str(), (folder_ + "/out.zmu").c_str()), 0);
  WriteFile("song.zmu", Song(0x10));
  ASSERT_EQ(symlink("song.zmu", (folder_ + "/alias.zmu").c_str()), 0);
  std::string output = Run("use Sound\nprintln(Sound.loadMusic(\"out.zmu\"), \" \", Sound.loadMusic(\"alias.zmu\"))\n",
                           {{"SDL_AUDIODRIVER", "dummy"}});
  unlink(outside.c_str());
  EXPECT_TRUE(HasLines(output, {"Cannot load music 'out.zmu': it leads out of its storage unit.", "false true"}))
      << output;
}

}  // namespace
