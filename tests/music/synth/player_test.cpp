// The tracker player: sequencing, the compiled song's rules it follows, the
// mixer, and pinned renders.
#include <gtest/gtest.h>

#include <algorithm>

#include "ide/music/core/music_templates.h"
#include "ide/music/synth/song_render.h"
#include "ide/music/synth/zmu_player.h"
#include "synth_songs.h"

namespace {

// 72 ms x 22050 / 1000 = 1587.6, rounded to 1588. At 44100 the same rounding gives 3175.
constexpr int kTick22 = 1588;  // 72 ms at 22050 Hz

// Renders one frame at a time; calls `each` before every frame with its index.
template <typename Each>
std::vector<int16_t> RenderFrames(TZmuPlayer& player, int frames, Each each) {
  std::vector<int16_t> left;
  int16_t frame[2];
  // A zero-frame render starts row 0, so the first `each` call already sees the first row's
  // voices.
  player.Render(frame, 0);  // plays the first row
  for (int i = 0; i < frames; i++) {
    each(i);
    // A render that returns 0 frames means the song has ended, so the collected samples stop
    // there.
    if (player.Render(frame, 1) == 0) break;
    left.push_back(frame[0]);
  }
  return left;
}

std::vector<int16_t> Left(const std::string& json, int frames, uint32_t rate = 22050) {
  return LeftChannel(RenderSongFrames(SongOf(json), rate, static_cast<uint32_t>(frames)));
}

// The peak starts at 0, so a range that is entirely negative or empty reports 0. The range is also
// cut at the buffer's end.
int16_t Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int16_t peak = 0;
  for (size_t i = from; i < to && i < samples.size(); i++) peak = std::max<int16_t>(peak, samples[i]);
  return peak;
}

TEST(SynthPlayer, SamplesPerSongTick) {
  auto song = std::make_shared<TSongDef>();
  EXPECT_EQ(TZmuPlayer(song, 22050).SamplesPerSongTick(), 1588);
  EXPECT_EQ(TZmuPlayer(song, 44100).SamplesPerSongTick(), 3175);
  // A tick length below 1 falls back to 72 ms, so the count matches the default.
  song->TickMs = 0;  // below 1: 72
  EXPECT_EQ(TZmuPlayer(song, 22050).SamplesPerSongTick(), 1588);
}

TEST(SynthPlayer, ADurationOfCodeThreeReleasesAfterExactlyThreeTicks) {
  // The voice goes inactive after 3 x 1588 = 4764 frames, well before the row's 8 ticks end.
  const std::string json = SongJson(kFullSquare, R"({"ch0":{"note":60,"inst":0,"dur":3}},{})", {.rowTicks = 8});
  auto song = SongOf(json);
  TZmuPlayer player(song, 22050);
  int offAt = -1;
  RenderFrames(player, 8 * kTick22, [&](int i) {
    if (offAt < 0 && !player.VoiceState(0).Active) offAt = i;
  });
  EXPECT_EQ(offAt, 3 * kTick22);
}

TEST(SynthPlayer, ChannelVolumesFollowTheCompiledSong) {
  const std::string instruments = std::string(kFullSquare) + R"(,{"id":1,"type":"tone","volume":100})";
  // The peaks follow 8192 x volume / 255: 192 gives 6168, 200 gives 6425 and 64 gives 2056. A full
  // voice at full song volume peaks at 8192.
  struct Case {
    const char* rows;
    int16_t peak;  // of the second row
  } cases[] = {
      // A channel that never named an instrument plays at 255.
      {R"({"ch0":{"note":60}},{"ch0":{"note":62}})", 8192},
      // An unknown id plays the default square at 192 (185 x 192 x 16384 / 65025 = 8949 at song volume 185).
      {R"({"ch0":{"note":60,"inst":9}},{"ch0":{"note":62}})", 6168},
      // A cell volume stays the channel's until another instrument is named...
      {R"({"ch0":{"note":60,"inst":1,"volume":200}},{"ch0":{"note":62}})", 6425},
      // ...naming the same one again changes nothing...
      {R"({"ch0":{"note":60,"inst":1,"volume":200}},{"ch0":{"note":62,"inst":1}})", 6425},
      // ...another one brings its volume.
      {R"({"ch0":{"note":60,"inst":1,"volume":200}},{"ch0":{"note":62,"inst":0}})", 8192},
      // A volume without a note changes the sounding note.
      {R"({"ch0":{"note":60,"inst":0}},{"ch0":{"volume":64}})", 2056},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> left = Left(SongJson(instruments, c.rows, {.volume = 255}), 8 * kTick22);
    // The window starts 100 frames after tick 4, inside the second row, which the case's peak
    // field describes.
    EXPECT_EQ(Peak(left, 4 * kTick22 + 100, 8 * kTick22), c.peak) << c.rows;
  }
  // The unknown id at the document's default song volume of 185.
  const std::vector<int16_t> left =
      Left(SongJson(instruments, R"({"ch0":{"note":60,"inst":9}})", {.volume = 185}), 4 * kTick22);
  // A single voice peaks at half the scaled value: 8949 / 2 = 4474. At full volumes the same rule
  // gives 16384 / 2 = 8192.
  EXPECT_EQ(Peak(left, 100, 4 * kTick22), 8949 / 2);
}

TEST(SynthPlayer, SongVolumeZeroPlaysAt185AndAVolumeCommandOfZeroSilences) {
  const std::string rows = R"({"ch0":{"note":60,"inst":0}},{"cmd":{"type":"volume","volume":0}},{"ch0":{"note":62}})";
  const std::vector<int16_t> left = Left(SongJson(kFullSquare, rows, {.volume = 0}), 12 * kTick22);
  // Song volume 0 plays at 185: 185 x 255 x 16384 / 65025 = 11886, halved for one voice. After the
  // volume command, row 2's note is silent.
  EXPECT_EQ(Peak(left, 100, 4 * kTick22), 11886 / 2);
  EXPECT_EQ(Peak(left, 8 * kTick22 + 1, 12 * kTick22), 0);
}

// The rows played, one song tick per row.
std::vector<int> RowsPlayed(TZmuPlayer& player, int ticks) {
  std::vector<int> rows;
  std::vector<int16_t> buffer(2 * kTick22);
  // Read in the middle of each tick.
  if (player.Render(buffer.data(), kTick22 / 2) < kTick22 / 2) return rows;
  for (int i = 0; i < ticks; i++) {
    rows.push_back(player.GetPlayingRow());
    if (player.Render(buffer.data(), kTick22) < kTick22) break;
  }
  return rows;
}

TEST(SynthPlayer, ALoopRangeWrapsBeforeTheSongsOwnLoop) {
  std::string rows;
  for (int r = 0; r < 10; r++) rows += std::string(r ? "," : "") + R"({"ch0":{"note":)" + std::to_string(50 + r) + "}}";
  TZmuPlayer player(SongOf(SongJson(kFullSquare, rows, {.rowTicks = 1, .loop = true})), 22050);
  // The loop range includes both ends: after row 3, play goes back to row 2, even though the
  // song's own loop would run through all ten rows.
  player.SetLoopRange(2, 3);
  EXPECT_EQ(RowsPlayed(player, 8), (std::vector<int>{0, 1, 2, 3, 2, 3, 2, 3}));
}

TEST(SynthPlayer, AnEndAtARowsFirstTickGoesOnAtTheLoopRowAtOnce) {
  std::string rows;
  for (int r = 0; r < 6; r++) rows += R"({"ch0":{"note":)" + std::to_string(50 + r) + "}},";
  // Row 6 holds only an end command at its first tick, so play jumps to loop row 4 without a tick
  // of row 6, and the note-90 row is never reached.
  rows += R"({"cmd":{"type":"end"}},{"ch0":{"note":90}})";
  TZmuPlayer player(SongOf(SongJson(kFullSquare, rows, {.rowTicks = 1, .loop = true, .loopStartRow = 4})), 22050);
  EXPECT_EQ(RowsPlayed(player, 10), (std::vector<int>{0, 1, 2, 3, 4, 5, 4, 5, 4, 5}));

  // A loop that would play no tick ends the song.
  TZmuPlayer spinning(SongOf(SongJson(kFullSquare, R"({"ch0":{"note":60}},{"cmd":{"type":"end"}})",
                                      {.rowTicks = 1, .loop = true, .loopStartRow = 1})),
                      22050);
  std::vector<int16_t> buffer(2 * 4 * kTick22);
  EXPECT_EQ(spinning.Render(buffer.data(), 4 * kTick22), static_cast<uint32_t>(kTick22));
  EXPECT_TRUE(spinning.HasEnded());
}

TEST(SynthPlayer, ATempoChangeSetsTheLengthOfTheTickItStandsOn) {
  // 72 ms, then 36 ms from tick 4: row 1 starts at 4 x 72 + 4 x 36 = 432 ms.
  const std::string rows =
      R"({"ch0":{"note":60,"inst":0},"cmds":[{"tick":4,"type":"tempo","tickMs":36}]},{"ch0":{"note":62}})";
  TZmuPlayer player(SongOf(SongJson(kFullSquare, rows, {.rowTicks = 8})), 22050);
  int changedAt = -1;
  RenderFrames(player, 12000, [&](int i) {
    if (changedAt < 0 && player.VoiceState(0).Note == 62) changedAt = i;
  });
  // 36 ms at 22050 is 793.8, rounded to 794, so 4 x 1588 + 4 x 794 = 9528.
  EXPECT_EQ(changedAt, 4 * 1588 + 4 * 794);

  // A tempo command on row 0 sets the first tick too.
  TZmuPlayer first(SongOf(SongJson(kFullSquare, R"({"cmd":{"type":"tempo","tickMs":36}},{"ch0":{"note":62}})",
                                   {.rowTicks = 2})),
                   22050);
  changedAt = -1;
  RenderFrames(first, 4000, [&](int i) {
    if (changedAt < 0 && first.VoiceState(0).Note == 62) changedAt = i;
  });
  // Both ticks of row 0 already run at 36 ms, so row 1 starts at 1588.
  EXPECT_EQ(changedAt, 2 * 794);
}

TEST(SynthPlayer, NoteZeroPeriodZeroAndTransposedNotesOutsideTheRangeAreOffs) {
  const std::string instruments = std::string(kFullSquare) + R"(,{"id":1,"type":"noise","volume":255})";
  struct Case {
    const char* rows;
    int voice;
  } cases[] = {
      {R"({"ch0":{"note":60,"inst":0}},{"ch0":{"note":0}})", 0},
      {R"({"noise":{"period":4,"inst":1}},{"noise":{"period":0}})", 4},
      {R"({"ch1":{"note":120},"cmd":{"type":"transpose","value":5}},{"ch1":{"note":123}})", 1},
      {R"({"ch2":{"note":10},"cmd":{"type":"transpose","ch":2,"value":-12}},{"ch2":{"note":11}})", 2},
  };
  for (const Case& c : cases) {
    TZmuPlayer player(SongOf(SongJson(instruments, c.rows, {.rowTicks = 1})), 22050);
    std::vector<int16_t> buffer(2 * kTick22);
    // With one tick per row, kTick22 - 1 frames stay in row 0, and one more frame enters row 1.
    player.Render(buffer.data(), kTick22 - 1);
    EXPECT_TRUE(player.VoiceState(c.voice).Active) << c.rows;
    player.Render(buffer.data(), 1);
    EXPECT_FALSE(player.VoiceState(c.voice).Active) << c.rows;
  }
  // Transposes add up: 60 + 2 (channel) + 3 (global).
  TZmuPlayer player(SongOf(SongJson(instruments,
                                    R"({"cmds":[{"type":"transpose","ch":0,"value":2},{"type":"transpose","value":3}]},)"
                                    R"({"ch0":{"note":60}})",
                                    {.rowTicks = 1})),
                    22050);
  std::vector<int16_t> buffer(2 * (kTick22 + 1));
  player.Render(buffer.data(), kTick22 + 1);
  EXPECT_EQ(player.GetVoiceNote(0), 65);
}

// Five full voices overflow the sum. The mix is clipped at 32767 on top and -32767 at the bottom.
TEST(SynthPlayer, FiveFullVoicesClipAt32767AndNeverReachMinus32768) {
  const std::string instruments = std::string(kFullSquare) + R"(,{"id":1,"type":"noise","volume":255})";
  const std::string rows =
      R"({"ch0":{"note":40,"inst":0},"ch1":{"note":40,"inst":0},"ch2":{"note":40,"inst":0},)"
      R"("ch3":{"note":40,"inst":0},"noise":{"period":60,"inst":1}})";
  const std::vector<int16_t> left = Left(SongJson(instruments, rows, {.rowTicks = 16}), 16 * kTick22);
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 32767);
  EXPECT_EQ(*std::min_element(left.begin(), left.end()), -32767);
}

TEST(SynthPlayer, BothChannelsCarryTheSameSample) {
  const std::vector<int16_t> frames =
      RenderSongFrames(SongOf(SongJson(kFullSquare, R"({"ch0":{"note":60,"inst":0}})")), 22050, 4000);
  // Frames are interleaved left and right, so each even index must equal the odd index after it.
  for (size_t i = 0; i < frames.size(); i += 2) ASSERT_EQ(frames[i], frames[i + 1]) << i;
}

TEST(SynthPlayer, MuteSoloAndMeters) {
  const std::string rows = R"({"ch0":{"note":60,"inst":0},"ch1":{"note":67,"inst":0}})";
  // Renders 2048 frames after `setUp` and returns the meter levels of voices 0 and 1.
  auto render = [&](auto setUp) {
    TZmuPlayer player(SongOf(SongJson(kFullSquare, rows, {.rowTicks = 16})), 22050);
    setUp(player);
    std::vector<int16_t> buffer(2 * 2048);
    player.Render(buffer.data(), 2048);
    return std::pair{player.GetVoiceLevel(0), player.GetVoiceLevel(1)};
  };
  EXPECT_EQ(render([](TZmuPlayer&) {}), (std::pair{255, 255}));
  EXPECT_EQ(render([](TZmuPlayer& p) { p.SetVoiceMute(1, true); }), (std::pair{255, 0}));
  EXPECT_EQ(render([](TZmuPlayer& p) { p.SetVoiceSolo(1, true); }), (std::pair{0, 255}));
  EXPECT_EQ(render([](TZmuPlayer& p) {
              p.SetVoiceSolo(1, true);
              p.SetVoiceMute(1, true);  // solo wins over mute
              // Muting a voice past the last one is ignored.
              p.SetVoiceMute(7, true);
            }),
            (std::pair{0, 255}));
  TZmuPlayer player(std::make_shared<TSongDef>(), 22050);
  // An out-of-range voice reads as level 0 and note -1.
  EXPECT_EQ(player.GetVoiceLevel(-1), 0);
  EXPECT_EQ(player.GetVoiceNote(5), -1);
}

TEST(SynthPlayer, StopEndsAtTheNextBlockAndReleaseLetsNotesRingOut) {
  const std::string instruments = R"({"id":0,"type":"tone","volume":255,"releaseMs":100})";
  const std::string rows = R"({"ch0":{"note":60,"inst":0}})";
  std::vector<int16_t> buffer(2 * 2048);

  TZmuPlayer stopped(SongOf(SongJson(instruments, rows, {.rowTicks = 64})), 22050);
  EXPECT_EQ(stopped.Render(buffer.data(), 2048), 2048u);
  stopped.Stop();
  // After Stop, the very next block renders nothing and the player reports it has ended.
  EXPECT_EQ(stopped.Render(buffer.data(), 2048), 0u);
  EXPECT_TRUE(stopped.HasEnded());

  TZmuPlayer released(SongOf(SongJson(instruments, rows, {.rowTicks = 64})), 22050);
  released.Render(buffer.data(), 2048);
  released.RequestRelease();
  // 100 ms = 24 units of 92 samples.
  EXPECT_EQ(released.Render(buffer.data(), 2048), 2048u);
  // The release lasts 24 x 92 = 2208 frames: the first block takes 2048, and the second returns
  // the remaining 160.
  EXPECT_EQ(released.Render(buffer.data(), 2048), 24u * 92 - 2048);
  EXPECT_EQ(released.GetVoiceNote(0), -1);
}

TEST(SynthPlayer, StartRowAndRestart) {
  std::string rows;
  for (int r = 0; r < 6; r++) rows += std::string(r ? "," : "") + R"({"ch0":{"note":)" + std::to_string(50 + r) + "}}";
  TZmuPlayer player(SongOf(SongJson(kFullSquare, rows, {.rowTicks = 1})), 22050);
  // Without a loop, play from row 3 ends after row 5, and Restart goes back to the start row
  // rather than to row 0.
  player.SetStartRow(3);
  EXPECT_EQ(RowsPlayed(player, 5), (std::vector<int>{3, 4, 5}));
  player.Restart();
  EXPECT_EQ(RowsPlayed(player, 2), (std::vector<int>{3, 4}));
}

TEST(SynthPlayer, PreviewNotes) {
  // The song has one empty slot, and its row length of 2 ticks sets how long a preview note lasts.
  auto song = std::make_shared<TSongDef>();
  song->RowTicks = 2;
  song->Instruments.resize(1);
  TZmuPlayer player(song, 22050);
  player.EnterPreviewMode();
  EXPECT_TRUE(player.IsPreviewMode());
  std::vector<int16_t> buffer(2 * 4096);
  EXPECT_EQ(player.Render(buffer.data(), 100), 100u);
  // 100 stereo frames fill 200 samples, and all of them are silent.
  EXPECT_EQ(Peak(buffer, 0, 200), 0);  // no row is played

  TSongInstrument sine;
  sine.Wave = 4;
  // Note -1 plays 60, and the previewed instrument is copied into the song's slot 0.
  player.PreviewNote(sine, -1, 255);
  player.Render(buffer.data(), 1);
  EXPECT_EQ(player.GetVoiceNote(0), 60);
  EXPECT_EQ(song->Instruments[0].Wave, 4);
  // The note lasts the song's row: 2 ticks.
  player.Render(buffer.data(), 2 * kTick22 - 2);
  EXPECT_EQ(player.GetVoiceNote(0), 60);
  player.Render(buffer.data(), 1);
  EXPECT_EQ(player.GetVoiceNote(0), -1);

  // Volume -1 is accepted. The note holds until PreviewNoteOff.
  player.PreviewNote(sine, 72, -1);
  player.Render(buffer.data(), 10);
  EXPECT_EQ(player.GetVoiceNote(0), 72);
  player.PreviewNoteOff();
  player.Render(buffer.data(), 10);
  EXPECT_EQ(player.GetVoiceNote(0), -1);

  TSongInstrument noise;
  noise.Kind = skNoise;
  // A noise instrument plays on voice 4 with period 15 % 12 + 1 = 4.
  player.PreviewNote(noise, 15, -1);
  player.Render(buffer.data(), 1);
  EXPECT_TRUE(player.VoiceState(4).Active);
  EXPECT_EQ(player.VoiceState(4).Period, 4);
  EXPECT_GT(player.GetVoiceLevel(4), 0);
}

// Pinned renders: the templates, a song of tempo changes and a noise song, at
// both rates. A change here changes what the user hears.
TEST(SynthPlayer, PinnedRenders) {
  const std::string noiseInstruments =
      R"({"id":0,"type":"noise","noiseMode":"white","volume":200,"decayTicks":6,"slideTargetPeriod":40,"slideTicks":5},)"
      R"({"id":1,"type":"noise","noiseMode":"dark","volume":255,"attackMs":20,"releaseMs":60},)"
      R"({"id":2,"type":"noise","noiseMode":"periodic","volume":180},{"id":3,"type":"noise","noiseMode":"short"})";
  const std::string noiseRows =
      R"({"noise":{"period":3,"inst":0}},{"noise":{"period":1,"inst":1},"cmds":[{"tick":2,"type":"noiseSlide","targetPeriod":30,"ticks":4}]},)"
      R"({"noise":{"off":true}},{"noise":{"period":7,"inst":2},"cmd":{"type":"noiseEnv","decayTicks":3}},)"
      R"({"noise":{"period":2,"inst":3,"volume":90},"cmd":{"type":"noisePeriod","period":11}},)"
      R"({"cmds":[{"type":"noiseMode","mode":"dark"},{"tick":3,"type":"end"}]})";
  const std::string tempoInstruments =
      R"({"id":0,"type":"tone","wave":"pulse","duty":30,"pwmDepth":120,"pwmRate":40,"attackMs":30,"decayMs":80,"sustain":150,"releaseMs":90},)"
      R"({"id":1,"type":"tone","wave":"sine","vibratoDepth":200,"vibratoRate":55,"vibratoDelay":100,"tremoloDepth":90,"tremoloRate":70})";
  const std::string tempoRows =
      R"({"ch0":{"note":"60","inst":0,"dur":5},"ch1":{"note":72,"inst":1},"cmds":[{"tick":2,"type":"tempo","tickMs":40},{"tick":5,"type":"toneSlide","ch":1,"targetNote":76,"ticks":6}]},)"
      R"({"ch0":{"note":64},"cmd":{"type":"duty","ch":0,"value":70}},{"ch1":{"volume":100},"cmds":[{"tick":1,"type":"tempo","tickMs":110},{"tick":3,"type":"channelStop","ch":0}]},)"
      R"({"ch0":{"note":67,"volume":210},"cmds":[{"type":"stopAll"},{"tick":7,"type":"end"}]})";
  struct Song {
    std::string name, json;
  };
  std::vector<Song> songs;
  for (int index = 0; index < kMusicTemplateCount; index++) songs.push_back({std::string(MusicTemplateName(index)), MusicTemplateJson(index)});
  songs.push_back({"tempo", SongJson(tempoInstruments, tempoRows, {.volume = 200, .rowTicks = 8, .loop = true})});
  songs.push_back({"noise", SongJson(noiseInstruments, noiseRows, {.rowTicks = 6, .loop = true, .loopStartRow = 1})});
  // One row per song in the order of `songs`, with one column per rate.
  const uint64_t expected[][2] = {
      {0x4d25767f9dce13f5, 0x4d25767f9dce13f5}, {0x91aff62f4e14bd59, 0xfece819893a10bb5},
      {0xd58487f8f9c31a65, 0x973689c406e94951}, {0x0055cf42f42296c5, 0x8a7e6dd511d50805},
      {0x6ff1140e7354d8d1, 0xb2a59e18838637c5}, {0x8acd925560f0c8ed, 0x9be23975c9427bb1},
  };
  for (size_t s = 0; s < songs.size(); s++) {
    const uint32_t rates[2] = {22050, 44100};
    for (int r = 0; r < 2; r++) {
      // Each render is six seconds long.
      const std::vector<int16_t> frames = RenderSongFrames(SongOf(songs[s].json), rates[r], rates[r] * 6);
      // On failure, the message prints the actual hash in hex.
      EXPECT_EQ(SampleHash(frames), expected[s][r]) << songs[s].name << " at " << rates[r] << ": " << frames.size()
                                                    << " frames, hash 0x" << std::hex << SampleHash(frames);
    }
  }
}

}  // namespace
