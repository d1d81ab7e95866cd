// Reads a compiled music resource (.zmu) by the rules of the VM's music
// player (vm/sound/music_player.cpp): the same header checks, the same event
// sizes and the same refusals, so what decodes here plays there. Used by the
// compiler to check its own output, by `zorv-music decode` and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr uint32_t kZmuMaxLength = 65535;
constexpr int kZmuInstrumentRecordSize = 26;
// Events the player runs in one step before it gives up (a step ends at a wait).
constexpr int kZmuMaxEventsPerStep = 64;
// The standard ticks of wait codes 1..15.
constexpr std::array<uint8_t, 15> kZmuStandardWaits = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64};

enum class ZmuEventKind {
  Note,             // channel, value: note or period (0: off)
  Wait,             // ticks
  End,              // 0xC0
  SongVolume,       // value
  Tempo,            // value
  Jump,             // value: target from the stream start
  StopAll,
  Transpose,        // value (signed byte)
  ChannelVolume,    // channel, value
  Duty,             // channel, value
  ChannelStop,      // channel
  ChannelTranspose, // channel, value (signed byte)
  NoiseMode,        // channel, value
  NoiseDecay,       // channel, value
  NoiseSlide,       // channel, value: target period, ticks
  NoisePeriod,      // channel, value
  ToneSlide,        // channel, value: milli-hertz, ticks
  Instrument,       // channel, value: index
};

struct ZmuEvent {
  uint32_t offset = 0;  // from the start of the event stream
  uint32_t size = 0;
  ZmuEventKind kind = ZmuEventKind::End;
  int channel = -1;
  uint64_t value = 0;
  uint32_t ticks = 0;  // a slide's ticks
  uint64_t waitTicks = 0;  // ticks the player waits after this event (0: none)
};

struct ZmuDocument {
  uint8_t flags = 0;
  uint8_t tickMs = 0;
  uint8_t volume = 0;
  bool loop = false;
  uint16_t loopOffset = 0;
  bool customWaitTable = false;
  std::array<uint8_t, 15> waitTable = kZmuStandardWaits;
  std::vector<std::array<uint8_t, kZmuInstrumentRecordSize>> instruments;
  uint32_t streamStart = 0;
  std::vector<ZmuEvent> events;
};

// False with `error` when the header is malformed or an event would stop the
// player; `document` then holds what was read before the fault.
bool DecodeZmu(std::span<const uint8_t> bytes, ZmuDocument& document, std::string& error);

// A run of events that the player would take in one step: more than
// kZmuMaxEventsPerStep before a wait, or a cycle that never waits.
struct ZmuStepFault {
  size_t event = 0;           // index of the event the player stops at
  bool cycle = false;         // the run returns to an event it already ran
  bool throughLoop = false;   // the run went back to the loop offset
};
// Follows every step from the stream start and after each wait, through the
// loop at 0xC0 and through jumps, as the player would.
std::optional<ZmuStepFault> FindOverlongStep(const ZmuDocument& document);
// The index of the event that starts at `offset` of the stream.
std::optional<size_t> EventAtOffset(const ZmuDocument& document, uint32_t offset);

// The listing of `zorv-music decode`: header, instrument records, one line per event.
std::string DescribeZmu(const ZmuDocument& document);
