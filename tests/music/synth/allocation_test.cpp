// Render allocates and frees nothing: every operator new and delete of this
// program is counted while a thread renders.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ide/music/core/music_templates.h"
#include "ide/music/synth/zmu_player.h"
#include "synth_songs.h"

namespace {

// Counting is per thread, so only allocations made by the thread inside RenderCounted are tallied.
// The counters are atomic because operator new can be entered from any thread.
thread_local bool t_counting = false;
std::atomic<int> g_allocations{0};
std::atomic<int> g_frees{0};

// A zero-byte request still takes one byte, so a null from malloc can only mean failure, which
// throws std::bad_alloc as a throwing new must.
void* Allocate(std::size_t size) {
  if (t_counting) g_allocations++;
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Deleting null is legal and frees nothing, so it is not counted.
void Free(void* block) {
  if (t_counting && block != nullptr) g_frees++;
  std::free(block);
}

}  // namespace

// Every form that the library may pair with these (stable_sort uses the nothrow one).
void* operator new(std::size_t size) { return Allocate(size); }
// The nothrow form counts like the throwing one but returns null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_counting) g_allocations++;
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
// The sized forms ignore the size because free needs only the pointer.
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace {

// Renders `blocks` blocks, counting only inside Render.
void RenderCounted(TZmuPlayer& player, int blocks, uint32_t frames, std::vector<int16_t>& buffer) {
  // The flag is raised only around Render, so the loop and the buffer stay uncounted. A short
  // write means the player produced fewer frames than asked, and further blocks are skipped.
  for (int b = 0; b < blocks; b++) {
    t_counting = true;
    const uint32_t written = player.Render(buffer.data(), frames);
    t_counting = false;
    if (written < frames) break;
  }
}

TEST(SynthAllocation, RenderAllocatesNothing) {
  // The counter works.
  t_counting = true;
  int* volatile probe = new int(3);  // volatile: the compiler may not drop the pair
  delete probe;
  t_counting = false;
  // exchange both checks the single allocation and free of the probe and resets the counters to
  // zero, so the final checks see only Render's activity.
  ASSERT_EQ(g_allocations.exchange(0), 1);
  ASSERT_EQ(g_frees.exchange(0), 1);

  // One busy song combines pulse width and vibrato, an envelope, tremolo, noise with a slide, a
  // tone slide, a tempo change and an end command, all looping.
  const std::string busy = SongJson(
      R"({"id":0,"type":"tone","wave":"pulse","duty":20,"pwmDepth":200,"pwmRate":50,"vibratoDepth":100,"vibratoRate":60,"attackMs":20,"decayMs":100,"sustain":100,"releaseMs":100,"tremoloDepth":80,"tremoloRate":30},)"
      R"({"id":1,"type":"noise","noiseMode":"dark","decayTicks":4,"slideTargetPeriod":30,"slideTicks":6})",
      R"({"ch0":{"note":60,"inst":0,"dur":2},"ch1":{"note":64,"inst":0},"noise":{"period":2,"inst":1},"cmds":[{"tick":1,"type":"toneSlide","ch":1,"targetNote":70,"ticks":3}]},)"
      R"({"ch2":{"note":67,"inst":0},"cmds":[{"tick":2,"type":"tempo","tickMs":40},{"tick":3,"type":"end"}]})",
      {.rowTicks = 4, .loop = true});
  for (uint32_t rate : {22050u, 44100u}) {
    // 600 blocks of 2048 frames at 22050 Hz and of 4096 frames at 44100 Hz are both about 55.7
    // seconds of audio.
    const uint32_t frames = rate == 22050 ? 2048 : 4096;
    std::vector<int16_t> buffer(2 * frames);
    std::vector<std::string> songs = {busy};
    for (int index = 0; index < kMusicTemplateCount; index++) songs.push_back(MusicTemplateJson(index));
    for (const std::string& json : songs) {
      TZmuPlayer player(SongOf(json), rate);
      RenderCounted(player, 600, frames, buffer);  // about a minute
    }

    // Preview mode: notes handed over between blocks.
    auto song = std::make_shared<TSongDef>();
    song->Instruments.resize(1);
    TZmuPlayer preview(song, rate);
    preview.EnterPreviewMode();
    TSongInstrument instrument;
    instrument.Wave = 3;
    instrument.PwmDepth = 100;
    instrument.PwmRate = 20;
    instrument.ReleaseMs = 50;
    for (int note = 0; note < 200; note++) {
      instrument.Kind = note % 7 == 0 ? skNoise : skTone;
      preview.PreviewNote(instrument, note % 100, note % 3 == 0 ? -1 : 200);
      RenderCounted(preview, 2, frames, buffer);
      if (note % 5 == 0) preview.PreviewNoteOff();
      RenderCounted(preview, 1, frames, buffer);
    }
  }
  // Both counts must still be zero after every rate, song and preview note.
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_EQ(g_frees.load(), 0);
}

}  // namespace
