// A block made the way the VM makes it (mode 0600, the block's size, magic,
// alive, no channels), under a name of the test's own that
// $ZORV_SIM_MEM_NAME hands to the panel.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/shared_memory.h"
#include "platform/sim_block_layout.h"

// Owns a shared-memory block under a unique name for its lifetime and points ZORV_SIM_MEM_NAME at
// it, so the newest block wins.
class TestBlock {
 public:
  explicit TestBlock(size_t size = kSimBridgeSize) {
    static std::atomic<int> counter{0};
    // The process id separates concurrent test processes and the atomic counter separates blocks
    // within one process.
    name_ = "/ZorvSimTest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    setenv("ZORV_SIM_MEM_NAME", name_.c_str(), 1);
    ok_ = SharedMemoryCreate(name_.c_str(), size, &memory_);
    // Reset writes kSimBridgeSize bytes, so a block of any other size is left as created.
    if (ok_ && size == kSimBridgeSize) Reset();
  }
  // Closes the mapping and removes the name, so no block outlives the test.
  ~TestBlock() {
    SharedMemoryClose(&memory_);
    SharedMemoryUnlink(name_.c_str());
  }
  // Copies are deleted because two owners would close and unlink the same block twice.
  TestBlock(const TestBlock&) = delete;
  TestBlock& operator=(const TestBlock&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  int fd() const { return memory_.fd; }
  uint8_t* base() { return memory_.base; }

  // Zeroes the block, marks it alive, sets every pin's channel and every channel's pin to
  // kSimNone, and writes the magic last.
  void Reset() {
    for (size_t i = 0; i < kSimBridgeSize; i++) memory_.base[i] = 0;
    StoreU8(base(), kSimAliveOffset, 1);
    for (int pin = 0; pin < kSimPinCount; pin++) StoreU8(base(), SimPinOffset(pin) + kSimPinChannel, kSimNone);
    for (int channel = 0; channel < kSimChannelCount; channel++) {
      StoreU8(base(), SimChannelOffset(channel) + kSimChannelPin, kSimNone);
    }
    StoreU32LE(base(), kSimMagicOffset, kSimBridgeMagic);
  }
  void SetPin(int pin, uint8_t mode, uint8_t level, uint16_t analog = 0, uint8_t channel = kSimNone) {
    const size_t at = SimPinOffset(pin);
    StoreU8(base(), at + kSimPinMode, mode);
    StoreU8(base(), at + kSimPinLevel, level);
    StoreU16LE(base(), at + kSimPinAnalog, analog);
    StoreU8(base(), at + kSimPinChannel, channel);
  }
  // Links channel and pin both ways, puts the pin in mode 3 and mirrors the duty into the pin's
  // analog field.
  void SetChannel(int channel, int pin, uint32_t frequency, uint8_t resolution, uint16_t duty) {
    const size_t at = SimChannelOffset(channel);
    StoreU32LE(base(), at + kSimChannelFrequency, frequency);
    StoreU8(base(), at + kSimChannelResolution, resolution);
    StoreU16LE(base(), at + kSimChannelDuty, duty);
    StoreU8(base(), at + kSimChannelPin, (uint8_t)pin);
    StoreU8(base(), SimPinOffset(pin) + kSimPinChannel, (uint8_t)channel);
    StoreU8(base(), SimPinOffset(pin) + kSimPinMode, 3);
    StoreU16LE(base(), SimPinOffset(pin) + kSimPinAnalog, duty);
  }
  // Marks the strip slot in use and updated, with its pixels starting at pixelOffset.
  void SetStrip(int slot, int pin, uint16_t count, uint16_t pixelOffset, uint8_t brightness = 255) {
    const size_t at = SimStripOffset(slot);
    StoreU8(base(), at + kSimStripInUse, 1);
    StoreU8(base(), at + kSimStripPin, (uint8_t)pin);
    StoreU16LE(base(), at + kSimStripCountField, count);
    StoreU8(base(), at + kSimStripBrightness, brightness);
    StoreU8(base(), at + kSimStripUpdated, 1);
    StoreU16LE(base(), at + kSimStripPixelOffset, pixelOffset);
  }
  // Reads back single bytes and little-endian 16-bit fields.
  uint8_t U8(size_t offset) { return LoadU8(base(), offset); }
  uint16_t U16(size_t offset) { return LoadU16LE(base(), offset); }

 private:
  std::string name_;
  SharedMemory memory_;
  bool ok_ = false;
};
