// The main thread's requests against a rendering thread. Built with
// ZORV_TSAN this program must run without a report.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ide/music/synth/zmu_player.h"
#include "synth_songs.h"

namespace {

// One player is shared by two threads: the spawned thread renders blocks in a loop while the main
// thread issues every kind of request, so a sanitizer build checks all of these calls against a
// concurrent Render.
TEST(SynthThreads, RequestsWhileAnotherThreadRenders) {
  // The song is two looping rows, so it keeps playing for the whole run; the noise instrument adds
  // a 30 ms release.
  const std::string json = SongJson(std::string(kFullSquare) + R"(,{"id":1,"type":"noise","releaseMs":30})",
                                    R"({"ch0":{"note":60,"inst":0},"noise":{"period":3,"inst":1}},{"ch1":{"note":67,"inst":0}})",
                                    {.rowTicks = 2, .loop = true});
  auto player = std::make_shared<TZmuPlayer>(SongOf(json), 22050);
  player->EnterPreviewMode();
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    // Two int16 values per frame give room for 256 interleaved stereo frames.
    std::vector<int16_t> buffer(2 * 256);
    while (!done.load()) {
      player->Render(buffer.data(), 256);
      blocks++;
    }
  });

  TSongInstrument instrument;
  int reads = 0;
  for (int i = 0; i < 3000; i++) {
    instrument.Wave = i % 5;
    instrument.Kind = i % 11 == 0 ? skNoise : skTone;
    player->PreviewNote(instrument, 40 + i % 40, i % 2 ? 180 : -1);
    player->SetVoiceMute(i % 5, i % 3 == 0);
    player->SetVoiceSolo(i % 5, i % 7 == 0);
    if (i % 13 == 0) player->PreviewNoteOff();
    // The getters' results are summed so the reads are used; the final check only keeps them from
    // being dropped.
    reads += player->GetVoiceNote(0) + player->GetVoiceLevel(4) + player->GetPlayingRow();
    if (i % 500 == 499) player->RequestRelease();
    if (i % 100 == 0) std::this_thread::yield();
  }
  // The main thread waits for HasEnded while the audio thread still renders, and sets done only
  // afterwards.
  player->Stop();
  while (!player->HasEnded()) std::this_thread::yield();
  done = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  EXPECT_NE(reads, 0x7fffffff);
}

}  // namespace
