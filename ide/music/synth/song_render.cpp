/*
 * Renders songs offline and writes WAV bytes. RenderSongFrames drives a TZmuPlayer block by block
 * until the player writes fewer frames than asked. RenderCompiledSong loads .zmu bytes into a
 * fresh SoundEngine and renders mono samples in 512-sample blocks until the engine falls silent.
 * WavFileBytes puts a 44-byte PCM header in front of any sample vector, using two helpers that
 * write little-endian integers one byte at a time.
 */
#include "ide/music/synth/song_render.h"

#include <algorithm>

#include "ide/music/synth/zmu_player.h"
#include "vm/sound/sound_engine.h"

namespace {

// Least significant byte first, as RIFF requires.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutU16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Checked only between blocks, so a render can end with up to one block of silence.
bool EngineSilent(const SoundEngine& engine) {
  return !engine.music.playing &&
         std::none_of(std::begin(engine.voices), std::end(engine.voices), [](const SoundVoice& v) { return v.active; });
}

}  // namespace

std::vector<int16_t> RenderSongFrames(std::shared_ptr<TSongDef> song, uint32_t sampleRate, uint32_t maxFrames,
                                      int32_t startRow) {
  TZmuPlayer player(std::move(song), sampleRate);
  if (startRow > 0) {
    player.SetStartRow(startRow);
    // Restart is needed after SetStartRow because Restart starts from startRow_.
    player.Restart();
  }
  // Example: 22050 Hz uses blocks of 2048 frames and 44100 Hz uses blocks of 4096.
  const uint32_t block = sampleRate <= 22050 ? 2048 : 4096;
  std::vector<int16_t> frames(static_cast<size_t>(maxFrames) * 2);
  uint32_t done = 0;
  while (done < maxFrames) {
    const uint32_t asked = std::min(block, maxFrames - done);
    const uint32_t written = player.Render(frames.data() + 2 * static_cast<size_t>(done), asked);
    done += written;
    // A short block means the player has ended, and the resize below drops the unused tail.
    if (written < asked) break;
  }
  frames.resize(2 * static_cast<size_t>(done));
  return frames;
}

bool RenderCompiledSong(const std::vector<uint8_t>& zmu, uint32_t sampleRate, uint32_t maxSamples,
                        std::vector<int16_t>& samples, std::string& error) {
  auto engine = std::make_unique<SoundEngine>();
  ResetSoundEngine(engine.get(), MakeAudioSettings(sampleRate));
  // The engine reads the bytes in place and does not free them (no free function).
  if (!LoadMusicData(engine.get(), zmu.data(), static_cast<uint32_t>(zmu.size()), nullptr) ||
      !PlayMusic(engine.get(), -1)) {
    error = "the VM's music player refuses the resource";
    return false;
  }
  constexpr uint32_t kBlock = 512;
  // Silence is checked only after a whole block, so the length is a multiple of 512 unless
  // maxSamples cuts it.
  samples.assign(maxSamples, 0);
  uint32_t done = 0;
  while (done < maxSamples) {
    const uint32_t count = std::min(kBlock, maxSamples - done);
    SoundEngineRender(engine.get(), samples.data() + done, count);
    done += count;
    if (EngineSilent(*engine)) break;
  }
  samples.resize(done);
  ResetSoundEngine(engine.get(), MakeAudioSettings(sampleRate));
  return true;
}

std::string WavFileBytes(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate) {
  // Two bytes per sample. 36 counts the header bytes after the RIFF size field, so the whole file
  // is 44 + dataBytes bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  PutU32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, static_cast<uint32_t>(channels));
  PutU32(out, sampleRate);
  // Byte rate is rate × channels × 2; example: 22050 Hz stereo gives 88200.
  PutU32(out, sampleRate * static_cast<uint32_t>(channels) * 2);
  PutU16(out, static_cast<uint32_t>(channels) * 2);
  PutU16(out, 16);
  out += "data";
  PutU32(out, dataBytes);
  // Each sample's two's-complement bits are written as an unsigned 16-bit value, low byte first.
  for (int16_t sample : samples) PutU16(out, static_cast<uint16_t>(sample));
  return out;
}
