// Offline renders for the tools and tests: a song through the tracker player,
// a compiled song (.zmu) through the VM's engine, and 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/music/synth/song_def.h"

// Stereo frames (left, right interleaved) of the song from `startRow`, until
// the player ends or `maxFrames` frames, in blocks of the preview's size.
std::vector<int16_t> RenderSongFrames(std::shared_ptr<TSongDef> song, uint32_t sampleRate, uint32_t maxFrames,
                                      int32_t startRow = 0);

// Mono samples of the compiled song played by the VM's engine (its own loop
// flag), until the music has stopped and every voice is silent or
// `maxSamples` samples. False with `error` when the engine refuses the bytes.
bool RenderCompiledSong(const std::vector<uint8_t>& zmu, uint32_t sampleRate, uint32_t maxSamples,
                        std::vector<int16_t>& samples, std::string& error);

// A RIFF/WAVE file of signed 16-bit little-endian PCM.
std::string WavFileBytes(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate);
