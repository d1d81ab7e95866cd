// The preview output on SDL's disk audio driver: what the device receives is
// what the player renders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "ide/music/preview/music_preview.h"
#include "ide/music/synth/song_render.h"
#include "ide/music/synth/zmu_player.h"
#include "support/wait_until.h"

namespace {

const char* const kShortSong =
    R"({"tickMs":40,"volume":255,"rowTicks":2,"loop":false,"instruments":[{"id":0,"type":"tone","wave":"saw","volume":255}],)"
    R"("rows":[{"ch0":{"note":57,"inst":0}},{"ch0":{"note":64},"ch1":{"note":45,"inst":0}},{"ch0":{"note":69,"dur":1}}]})";

class MusicPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zorv-preview-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder_ + "/out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    SetPreviewSampleRate(22050);
  }
  void TearDown() override {
    std::remove((folder_ + "/out.raw").c_str());
    rmdir(folder_.c_str());
  }

  // The interleaved samples the driver wrote.
  std::vector<int16_t> Captured() {
    std::ifstream in(folder_ + "/out.raw", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++) {
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return samples;
  }

  std::string folder_;
};

// Where the song starts in the captured samples: the block of its first
// sound (the paused device wrote silent blocks first); -1 before it.
long SongStart(const std::vector<int16_t>& captured) {
  const auto first = std::find_if(captured.begin(), captured.end(), [](int16_t s) { return s != 0; });
  return first == captured.end() ? -1 : static_cast<long>(first - captured.begin()) / 4096 * 4096;
}

TEST_F(MusicPreviewTest, TheDeviceReceivesThePlayersRenderAndSilenceAfterTheEnd) {
  TMusicPreview preview;
  ASSERT_TRUE(preview.OpenDevice()) << preview.LastError();
  EXPECT_EQ(preview.DeviceRate(), 22050);
  EXPECT_EQ(preview.DeviceFrames(), 2048);
  auto song = std::make_shared<TSongDef>(SongDefFromJson(kShortSong));
  std::weak_ptr<IPreviewSource> watched;
  {
    auto player = std::make_shared<TZmuPlayer>(song, 22050);
    watched = player;
    preview.Play(player);
  }
  EXPECT_FALSE(preview.IsPaused());
  ASSERT_TRUE(WaitUntil([&] { return !preview.IsPlaying(); }));
  // The finished player waits on the retire list until the main thread frees it.
  EXPECT_FALSE(watched.expired());
  preview.CollectRetired();
  EXPECT_TRUE(watched.expired());
  // The device goes on writing silent blocks of 2048 stereo frames. The song's
  // last block is in the file, or among the next two blocks written (one
  // with the driver, one in the file's buffer): once four more blocks have
  // reached the file, so has a whole block after the song.
  const auto fileBytes = [this] {
    struct stat status {};
    return stat((folder_ + "/out.raw").c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : 0LL;
  };
  const long long bytesAtTheEnd = fileBytes();
  EXPECT_TRUE(WaitUntil([&] { return fileBytes() >= bytesAtTheEnd + 4 * 2048 * 2 * 2; }));
  preview.CloseDevice();

  const std::vector<int16_t> expected = RenderSongFrames(song, 22050, 22050);

  const std::vector<int16_t> captured = Captured();
  // The song's first sample is 0: it starts with the block of its first sound.
  ASSERT_GE(SongStart(captured), 0);
  const size_t start = static_cast<size_t>(SongStart(captured));
  ASSERT_GE(captured.size() - start, expected.size() + 2048 * 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin() + static_cast<long>(start)));
  // The song ends in the middle of a block: the rest of it, and what follows, is silent.
  EXPECT_NE(expected.size() % 4096, 0u);
  EXPECT_TRUE(std::all_of(captured.begin() + static_cast<long>(start + expected.size()), captured.end(),
                          [](int16_t s) { return s == 0; }));
}

TEST_F(MusicPreviewTest, RatesAndReopening) {
  SetPreviewSampleRate(48000);
  EXPECT_EQ(GetPreviewSampleRate(), 22050);
  TMusicPreview preview;
  ASSERT_TRUE(preview.OpenDevice()) << preview.LastError();
  EXPECT_EQ(preview.DeviceRate(), 22050);
  SetPreviewSampleRate(44100);
  EXPECT_EQ(GetPreviewSampleRate(), 44100);
  // Play opens only a closed device: the 22050 device stays.
  preview.Play(std::make_shared<TZmuPlayer>(std::make_shared<TSongDef>(SongDefFromJson(kShortSong)), 44100));
  EXPECT_EQ(preview.DeviceRate(), 22050);
  EXPECT_TRUE(preview.OpenDevice());
  EXPECT_EQ(preview.DeviceRate(), 44100);
  EXPECT_EQ(preview.DeviceFrames(), 4096);
  EXPECT_FALSE(preview.IsPlaying());  // reopening dropped the source
  EXPECT_TRUE(preview.OpenDevice());  // same rate: nothing to do
  preview.CloseDevice();
  EXPECT_FALSE(preview.IsOpen());
  SetPreviewSampleRate(22050);
}

TEST_F(MusicPreviewTest, PauseResumeAndStop) {
  TMusicPreview preview;
  preview.Stop();  // never opened: nothing
  preview.Pause();
  EXPECT_FALSE(preview.IsPaused());
  EXPECT_FALSE(preview.IsOpen());
  ASSERT_TRUE(preview.OpenDevice());
  preview.Pause();  // no source: nothing
  EXPECT_FALSE(preview.IsPaused());

  auto song = std::make_shared<TSongDef>(SongDefFromJson(kShortSong));
  song->Loop = true;
  preview.Play(std::make_shared<TZmuPlayer>(song, 22050));
  EXPECT_TRUE(preview.IsPlaying());
  preview.Pause();
  EXPECT_TRUE(preview.IsPaused());
  preview.Resume();
  EXPECT_FALSE(preview.IsPaused());
  preview.Pause();
  preview.Stop();
  EXPECT_FALSE(preview.IsPlaying());
  EXPECT_FALSE(preview.IsPaused());
  preview.Resume();  // after Stop: nothing
  EXPECT_FALSE(preview.IsPaused());
  EXPECT_FALSE(preview.IsPlaying());
}

TEST_F(MusicPreviewTest, AnUnknownDriverFailsWithSdlsText) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TMusicPreview preview;
  EXPECT_FALSE(preview.OpenDevice());
  EXPECT_FALSE(preview.LastError().empty());
  preview.Play(std::make_shared<TZmuPlayer>(std::make_shared<TSongDef>(), 22050));
  EXPECT_FALSE(preview.IsPlaying());
}

TEST_F(MusicPreviewTest, AProcessThatOpenedTheDeviceStillEndsOnSigterm) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    TMusicPreview preview;
    const char byte = preview.OpenDevice() ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'y');
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Plays, stops, previews notes and toggles mute while the audio thread renders.
// Built with ZORV_TSAN this must run without a report.
TEST_F(MusicPreviewTest, TheMainThreadsRequestsAgainstTheAudioThread) {
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  TMusicPreview preview;
  ASSERT_TRUE(preview.OpenDevice());
  auto song = std::make_shared<TSongDef>(SongDefFromJson(kShortSong));
  song->Loop = true;
  TSongInstrument instrument;
  for (int round = 0; round < 40; round++) {
    auto player = std::make_shared<TZmuPlayer>(song, 22050);
    if (round % 2 == 1) {
      auto slot = std::make_shared<TSongDef>();
      slot->Instruments.resize(1);
      player = std::make_shared<TZmuPlayer>(slot, 22050);
      player->EnterPreviewMode();
    }
    preview.Play(player);
    for (int i = 0; i < 50; i++) {
      instrument.Wave = i % 5;
      player->PreviewNote(instrument, 50 + i, -1);
      player->SetVoiceMute(i % 5, i % 2 == 0);
      if (i % 9 == 0) player->PreviewNoteOff();
      (void)player->GetVoiceLevel(0);
      (void)player->GetPlayingRow();
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (round % 3 == 0) player->Stop();
    if (round % 4 == 0) preview.Stop();
    preview.CollectRetired();
  }
  preview.CloseDevice();
}

}  // namespace
