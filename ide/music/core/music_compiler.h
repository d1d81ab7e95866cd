// The music resource compiler: a song document (.zms, JSON) to the binary
// resource (.zmu) that the VM's music player reads. It reads the document
// strictly and stops at the first fault with one text naming the place (the
// song, an instrument by position, a row's cell or command). Its output is
// decoded again by the player's rules before it is accepted, so every
// resource it writes plays: no jump into the middle of an event, no step of
// more than 64 events, no loop without duration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest single wait written: ticks x samples per tick stays below 2^32
// even at 255 ms ticks and 44,100 Hz; longer silences become several waits.
constexpr uint64_t kMaxWaitTicks = 262143;

struct MusicCompileResult {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string error;
};

MusicCompileResult CompileMusicJson(std::string_view jsonText);
// Compiles and, on success, writes the target (its folder created, the file
// replaced through a staged write). On failure nothing is written.
bool CompileMusicJson(std::string_view jsonText, const std::string& targetPath, std::string& error);
// Reads the source (ReadMusicFile: a regular file of at most 32 MiB) and
// compiles it into the target; every failure is false with a text.
bool CompileMusicSourceFile(const std::string& sourcePath, const std::string& targetPath, std::string& error);
