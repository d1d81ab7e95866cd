// The simulated board's shared block from the panel's side. The panel never
// maps the block: another process may shrink it at any time, and a mapped
// page that is gone would end the IDE. It opens only an existing object of
// exactly the block's size owned by its own user, copies the whole block
// into a snapshot once per tick (pread) and writes single bytes and 16-bit
// values at their offsets (pwrite). A short read disconnects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/sim_block_layout.h"

struct SimPinRecord {
  uint8_t mode = 0;
  uint8_t level = 0;
  uint16_t analog = 0;
  uint8_t channel = kSimNone;
};

struct SimChannelRecord {
  uint32_t frequency = 0;
  uint8_t resolution = 0;
  uint16_t duty = 0;
  uint8_t pin = kSimNone;
};

struct SimStripRecord {
  uint8_t inUse = 0;
  uint8_t pin = 0;
  uint16_t count = 0;
  uint8_t brightness = 0;
  uint8_t updated = 0;
  uint8_t matrixWidth = 0;
  uint8_t matrixHeight = 0;
  uint16_t pixelOffset = 0;
};

// One copy of the whole block. Out-of-range indexes read as empty records.
class SimSnapshot {
 public:
  SimSnapshot() { bytes_.fill(0); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t Magic() const;
  uint8_t Alive() const { return bytes_[kSimAliveOffset]; }
  SimPinRecord Pin(int pin) const;
  SimChannelRecord Channel(int channel) const;
  SimStripRecord Strip(int slot) const;
  // The RGB triples of a strip as far as they lie inside the pixel area:
  // nothing when the offset is at or past its end, else at most
  // (area - offset) / 3 LEDs and at most 1,024.
  std::span<const uint8_t> StripPixels(const SimStripRecord& strip) const;

  void SetU8(size_t offset, uint8_t value) { bytes_[offset] = value; }
  void SetU16(size_t offset, uint16_t value);

 private:
  std::array<uint8_t, kSimBridgeSize> bytes_;
};

constexpr int kSimStripMaxLeds = 1024;

// The open block: a descriptor, never a mapping.
class SimBlockFile {
 public:
  SimBlockFile() = default;
  ~SimBlockFile() { Close(); }
  SimBlockFile(const SimBlockFile&) = delete;
  SimBlockFile& operator=(const SimBlockFile&) = delete;

  // Opens the existing object `name` (never creates one). False, with
  // nothing held, when it is missing, not a regular object of exactly the
  // block's size, or owned by another user.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The whole block into `out`; false on a short read or when the object was
  // unlinked or resized since it was opened.
  bool Read(SimSnapshot* out) const;
  bool WriteU8(size_t offset, uint8_t value) const;
  bool WriteU16(size_t offset, uint16_t value) const;

 private:
  bool StillTheBlock() const;
  int fd_ = -1;
};

// The block's name for this process: $ZORV_SIM_MEM_NAME when it starts with
// '/', else "/ZorvEsp32SimMem".
std::string SimBlockName();
