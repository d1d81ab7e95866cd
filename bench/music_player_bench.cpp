// The IDE's tracker player: ns per frame and real-time factor at 22,050 and
// 44,100 Hz in the worst case (five busy voices with envelopes, vibrato, PWM,
// tremolo, slides and dark noise), in the preview's 4,096-frame blocks. The
// same song compiled and played by the VM's engine is measured in the same
// run as the reference. Goal: at least 200x real time at 44,100 Hz.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ide/music/core/music_compiler.h"
#include "ide/music/synth/zmu_player.h"
#include "vm/sound/sound_engine.h"

namespace {

constexpr double kAudioSeconds = 60.0;
constexpr uint32_t kBlockFrames = 4096;

// Every tone voice busy with envelope, vibrato, PWM (pulse), tremolo and
// slides; the noise voice dark with a slide and tremolo; a new row every tick.
std::string BusySong() {
  std::string json =
      R"({"version":1,"format":"tracker","tickMs":36,"volume":220,"rowTicks":2,"loop":true,"loopStartRow":0,"instruments":[)"
      R"({"id":0,"type":"tone","wave":"pulse","duty":30,"attackMs":10,"decayMs":80,"sustain":150,"releaseMs":60,)"
      R"("vibratoDepth":120,"vibratoRate":60,"pwmDepth":100,"pwmRate":30,"tremoloDepth":90,"tremoloRate":40},)"
      R"({"id":1,"type":"tone","wave":"saw","attackMs":5,"decayMs":60,"sustain":120,"releaseMs":40,)"
      R"("vibratoDepth":80,"vibratoRate":50,"tremoloDepth":60,"tremoloRate":35},)"
      R"({"id":2,"type":"tone","wave":"sine","attackMs":20,"releaseMs":80,"vibratoDepth":200,"vibratoRate":70,"tremoloDepth":120,"tremoloRate":55},)"
      R"({"id":3,"type":"noise","noiseMode":"dark","attackMs":2,"decayMs":50,"sustain":100,"releaseMs":30,)"
      R"("slideTargetPeriod":40,"slideTicks":6,"tremoloDepth":70,"tremoloRate":25}],"rows":[)";
  for (int row = 0; row < 64; row++) {
    if (row > 0) json += ",";
    json += R"({"ch0":{"note":)" + std::to_string(40 + (row * 7) % 40) + R"(,"inst":0},)";
    json += R"("ch1":{"note":)" + std::to_string(45 + (row * 5) % 30) + R"(,"inst":1},)";
    json += R"("ch2":{"note":)" + std::to_string(50 + (row * 3) % 30) + R"(,"inst":2},)";
    json += R"("ch3":{"note":)" + std::to_string(36 + (row * 11) % 40) + R"(,"inst":0},)";
    json += R"("noise":{"period":)" + std::to_string(2 + row % 20) + R"(,"inst":3},)";
    json += R"("cmds":[{"tick":1,"type":"toneSlide","ch":)" + std::to_string(row % 4) + R"(,"targetNote":)" +
            std::to_string(60 + row % 12) + R"(,"ticks":3}]})";
  }
  return json + "]}";
}

// Best of five runs: seconds of wall time for kAudioSeconds of audio.
template <typename RenderOnce>
double BestTime(RenderOnce renderOnce) {
  double best = 1e9;
  for (int run = 0; run < 5; run++) {
    auto start = std::chrono::steady_clock::now();
    renderOnce();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::string json = BusySong();
  const MusicCompileResult compiled = CompileMusicJson(json);
  if (!compiled.ok) {
    std::fprintf(stderr, "music_player_bench: %s\n", compiled.error.c_str());
    return 1;
  }
  std::printf("\nTracker player (%.0f s of audio in %u-frame stereo blocks, best of 5; five busy voices)\n",
              kAudioSeconds, kBlockFrames);
  int64_t checksum = 0;
  for (uint32_t rate : {22050u, 44100u}) {
    const uint32_t blocks = static_cast<uint32_t>(kAudioSeconds * rate / kBlockFrames);
    std::vector<int16_t> buffer(2 * kBlockFrames);
    const double player = BestTime([&] {
      TZmuPlayer zmuPlayer(std::make_shared<TSongDef>(SongDefFromJson(json)), rate);
      for (uint32_t b = 0; b < blocks; b++) {
        zmuPlayer.Render(buffer.data(), kBlockFrames);
        checksum += buffer[b % buffer.size()];
      }
    });
    auto engine = std::make_unique<SoundEngine>();
    const double reference = BestTime([&] {
      ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
      LoadMusicData(engine.get(), compiled.bytes.data(), static_cast<uint32_t>(compiled.bytes.size()), nullptr);
      PlayMusic(engine.get(), 1);
      for (uint32_t b = 0; b < blocks; b++) {
        SoundEngineRender(engine.get(), buffer.data(), kBlockFrames);
        checksum += buffer[b % kBlockFrames];
      }
    });
    ResetSoundEngine(engine.get(), MakeAudioSettings(rate));
    const double frames = static_cast<double>(blocks) * kBlockFrames;
    std::printf("  %5u Hz: %6.1f ns per frame, real-time factor %5.0fx (VM engine, mono: %5.0fx; ratio %.2f)%s\n",
                rate, player / frames * 1e9, kAudioSeconds / player, kAudioSeconds / reference, reference / player,
                rate == 44100 && kAudioSeconds / player < 200 ? "  BELOW THE 200x GOAL" : "");
  }
  if (checksum == 1) std::printf(" ");  // keeps the rendering observable
  return 0;
}
