// The simulated board's shared block, as the VM that creates it and the IDE's
// simulator panel that opens it both see it: pins, PWM channels and LED
// strips. Every field is reached by its byte offset (little-endian,
// unaligned), never through a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr const char* kSimBridgeDefaultName = "/ZorvEsp32SimMem";
constexpr size_t kSimBridgeSize = 6606;
constexpr uint32_t kSimBridgeMagic = 0x5A4F5256;  // bytes 56 52 4F 5A

constexpr size_t kSimMagicOffset = 0;
constexpr size_t kSimAliveOffset = 4;

constexpr int kSimPinCount = 49;
constexpr size_t kSimPinsOffset = 5;
constexpr size_t kSimPinRecordSize = 5;
constexpr size_t kSimPinMode = 0;     // u8
constexpr size_t kSimPinLevel = 1;    // u8
constexpr size_t kSimPinAnalog = 2;   // u16
constexpr size_t kSimPinChannel = 4;  // u8, 255 = none

constexpr int kSimChannelCount = 16;
constexpr size_t kSimChannelsOffset = 254;
constexpr size_t kSimChannelRecordSize = 8;
constexpr size_t kSimChannelFrequency = 0;   // u32
constexpr size_t kSimChannelResolution = 4;  // u8
constexpr size_t kSimChannelDuty = 5;        // u16
constexpr size_t kSimChannelPin = 7;         // u8, 255 = free

constexpr int kSimStripCount = 8;
constexpr size_t kSimStripsOffset = 382;
constexpr size_t kSimStripRecordSize = 10;
constexpr size_t kSimStripInUse = 0;        // u8
constexpr size_t kSimStripPin = 1;          // u8
constexpr size_t kSimStripCountField = 2;   // u16
constexpr size_t kSimStripBrightness = 4;   // u8
constexpr size_t kSimStripUpdated = 5;      // u8, cleared by the panel
constexpr size_t kSimStripMatrixWidth = 6;  // u8, panel
constexpr size_t kSimStripMatrixHeight = 7; // u8, panel
constexpr size_t kSimStripPixelOffset = 8;  // u16, into the pixel area

constexpr size_t kSimPixelsOffset = 462;
constexpr size_t kSimPixelAreaSize = 6144;

constexpr uint8_t kSimNone = 255;  // no channel / channel free

static_assert(kSimPinsOffset + kSimPinCount * kSimPinRecordSize + 4 == kSimChannelsOffset);
static_assert(kSimChannelsOffset + kSimChannelCount * kSimChannelRecordSize == kSimStripsOffset);
static_assert(kSimStripsOffset + kSimStripCount * kSimStripRecordSize == kSimPixelsOffset);
static_assert(kSimPixelsOffset + kSimPixelAreaSize == kSimBridgeSize);

constexpr size_t SimPinOffset(int pin) { return kSimPinsOffset + kSimPinRecordSize * (size_t)pin; }
constexpr size_t SimChannelOffset(int channel) {
  return kSimChannelsOffset + kSimChannelRecordSize * (size_t)channel;
}
constexpr size_t SimStripOffset(int strip) { return kSimStripsOffset + kSimStripRecordSize * (size_t)strip; }

// The block's name: `chosen` (normally $ZORV_SIM_MEM_NAME) when it starts with
// '/' and fits a name, else "/ZorvEsp32SimMem". Lets tests that run side by
// side use blocks of their own.
constexpr size_t kSimBlockNameLimit = 256;
inline const char* SimBlockChosenName(const char* chosen) {
  if (!chosen || chosen[0] != '/' || std::strlen(chosen) >= kSimBlockNameLimit) return kSimBridgeDefaultName;
  return chosen;
}
