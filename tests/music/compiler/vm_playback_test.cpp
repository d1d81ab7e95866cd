// The VM reads what the compiler writes: every compiled test song and every
// template is loaded by the synthesizer's music player and played to its end,
// or through two loop passes, without the sequencer stopping on an error.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ide/music/core/music_templates.h"
#include "songs.h"
#include "vm/sound/sound_engine.h"

namespace {

class VmPlayback : public ::testing::Test {
 protected:
  void SetUp() override { ResetSoundEngine(engine_.get(), MakeAudioSettings(22050)); }
  void TearDown() override { ResetSoundEngine(engine_.get(), MakeAudioSettings(22050)); }

  bool Load(const Bytes& bytes) {
    uint8_t* data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    return LoadMusicData(engine_.get(), data, static_cast<uint32_t>(bytes.size()),
                         [](void* block, uint32_t) { delete[] static_cast<uint8_t*>(block); });
  }

  // Runs the sequencer step by step, skipping each wait, until the music
  // stops or has gone back twice (a loop or a jump); false when it halts on
  // a fault.
  ::testing::AssertionResult PlaysThrough(const Bytes& bytes) {
    if (!Load(bytes)) return ::testing::AssertionFailure() << "not loaded";
    if (!PlayMusic(engine_.get(), -1)) return ::testing::AssertionFailure() << "not played";
    MusicPlayer& music = engine_->music;
    int returns = 0;
    for (int step = 0; step < 200000; step++) {
      const uint16_t before = music.readPosition;
      if (!StepSequencer(engine_.get())) return ::testing::AssertionFailure() << "halted at " << before;
      if (!music.playing) return ::testing::AssertionSuccess();
      if (music.readPosition <= before && ++returns == 2) return ::testing::AssertionSuccess();
      music.samplesToNextEvent = 0;
    }
    return ::testing::AssertionFailure() << "neither ended nor looped";
  }

  std::unique_ptr<SoundEngine> engine_ = std::make_unique<SoundEngine>();
};

TEST_F(VmPlayback, CompiledSongsPlay) {
  for (const ByteCase& c : ByteCases()) EXPECT_TRUE(PlaysThrough(c.bytes)) << c.name;
  for (int index = 0; index < kMusicTemplateCount; index++) {
    MusicCompileResult result = CompileMusicJson(MusicTemplateJson(index));
    ASSERT_TRUE(result.ok) << index << ": " << result.error;
    EXPECT_TRUE(PlaysThrough(result.bytes)) << MusicTemplateName(index);
  }
  MusicCompileResult busy = CompileMusicJson(Song(R"({"cmds":[)" + Repeat(R"({"type":"vol"})", 63) + "]}"));
  ASSERT_TRUE(busy.ok) << busy.error;
  EXPECT_TRUE(PlaysThrough(busy.bytes));
  MusicCompileResult silence = CompileMusicJson(Song(Repeat("{}", 40000), R"("loop":true,"rowTicks":65535)"));
  ASSERT_TRUE(silence.ok) << silence.error;
  EXPECT_TRUE(PlaysThrough(silence.bytes));
}

// The compiler's limit is the player's: 63 events and a wait play, 64 and a
// wait stop the music at the wait (the 65th event of the step).
TEST_F(VmPlayback, SixtyFiveEventsStopThePlayer) {
  for (int commands : {63, 64}) {
    Bytes stream;
    for (int i = 0; i < commands; i++) stream.insert(stream.end(), {0xC1, 200});
    stream.insert(stream.end(), {0x88, 0xC0});
    ASSERT_TRUE(Load(Resource(stream)));
    ASSERT_TRUE(PlayMusic(engine_.get(), -1));
    EXPECT_EQ(StepSequencer(engine_.get()), commands == 63) << commands;
    EXPECT_EQ(CompileMusicJson(Song(R"({"cmds":[)" + Repeat(R"({"type":"vol","volume":200})", commands) + "]}")).ok,
              commands == 63);
  }
}

// 72 ms ticks at 22,050 Hz are 1,588 samples: the smallest song ends after 8 ticks.
TEST_F(VmPlayback, SmallestSongLastsEightTicks) {
  ASSERT_TRUE(Load(CompileMusicJson(Song("{}")).bytes));
  ASSERT_TRUE(PlayMusic(engine_.get(), -1));
  std::vector<int16_t> out(12704);
  SoundEngineRender(engine_.get(), out.data(), 12703);
  EXPECT_TRUE(engine_->music.playing);
  SoundEngineRender(engine_.get(), out.data(), 1);
  EXPECT_TRUE(engine_->music.playing);
  SoundEngineRender(engine_.get(), out.data(), 1);
  EXPECT_FALSE(engine_->music.playing);
}

}  // namespace
