/*
 * Copies the simulator's shared block and writes back to it through a file descriptor.
 * SimBlockFile opens the existing object, reads it whole with pread and writes single values with
 * pwrite, re-checking before each access that the object is still linked and still the right size.
 * SimSnapshot holds one such copy and decodes pin, channel and strip records from fixed
 * little-endian offsets, so the readers never touch the live block.
 */
#include "ide/simulator/core/sim_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/shared_memory.h"

uint32_t SimSnapshot::Magic() const { return LoadU32LE(bytes_.data(), kSimMagicOffset); }

// The out-of-range check happens before any offset is computed; such a pin gets a default record
// with channel kSimNone.
SimPinRecord SimSnapshot::Pin(int pin) const {
  SimPinRecord record;
  if (pin < 0 || pin >= kSimPinCount) return record;
  const size_t at = SimPinOffset(pin);
  record.mode = bytes_[at + kSimPinMode];
  record.level = bytes_[at + kSimPinLevel];
  record.analog = LoadU16LE(bytes_.data(), at + kSimPinAnalog);
  record.channel = bytes_[at + kSimPinChannel];
  return record;
}

SimChannelRecord SimSnapshot::Channel(int channel) const {
  SimChannelRecord record;
  if (channel < 0 || channel >= kSimChannelCount) return record;
  const size_t at = SimChannelOffset(channel);
  record.frequency = LoadU32LE(bytes_.data(), at + kSimChannelFrequency);
  record.resolution = bytes_[at + kSimChannelResolution];
  record.duty = LoadU16LE(bytes_.data(), at + kSimChannelDuty);
  record.pin = bytes_[at + kSimChannelPin];
  return record;
}

SimStripRecord SimSnapshot::Strip(int slot) const {
  SimStripRecord record;
  if (slot < 0 || slot >= kSimStripCount) return record;
  const size_t at = SimStripOffset(slot);
  record.inUse = bytes_[at + kSimStripInUse];
  record.pin = bytes_[at + kSimStripPin];
  record.count = LoadU16LE(bytes_.data(), at + kSimStripCountField);
  record.brightness = bytes_[at + kSimStripBrightness];
  record.updated = bytes_[at + kSimStripUpdated];
  record.matrixWidth = bytes_[at + kSimStripMatrixWidth];
  record.matrixHeight = bytes_[at + kSimStripMatrixHeight];
  record.pixelOffset = LoadU16LE(bytes_.data(), at + kSimStripPixelOffset);
  return record;
}

std::span<const uint8_t> SimSnapshot::StripPixels(const SimStripRecord& strip) const {
  // The pixel data is bounded by the pixel area, not by the count. For example, a strip whose
  // offset leaves 6 bytes before the area's end gets at most 2 LEDs whatever its count says.
  if (strip.pixelOffset >= kSimPixelAreaSize) return {};
  const size_t fit = (kSimPixelAreaSize - strip.pixelOffset) / 3;
  const size_t leds = std::min({(size_t)strip.count, fit, (size_t)kSimStripMaxLeds});
  return {bytes_.data() + kSimPixelsOffset + strip.pixelOffset, leds * 3};
}

void SimSnapshot::SetU16(size_t offset, uint16_t value) {
  // Little-endian, low byte first. Like SetU8 it does no bounds check, so callers must keep offset
  // + 1 inside the block.
  bytes_[offset] = (uint8_t)value;
  bytes_[offset + 1] = (uint8_t)(value >> 8);
}

bool SimBlockFile::Open(const std::string& name) {
  // Closing first means a failed open leaves nothing held.
  Close();
  // Flag 0 in the mode and no O_CREAT means only an existing object opens. O_NOFOLLOW refuses a
  // symbolic link, and O_CLOEXEC keeps the descriptor out of programs started with exec.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
      (size_t)info.st_size != kSimBridgeSize) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SimBlockFile::Close() {
  // Safe to call again: the descriptor is set to −1 after closing.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// A VM that ended without clearing `alive` (killed) leaves an unlinked
// object behind; the next run makes a new one under the same name.
bool SimBlockFile::StillTheBlock() const {
  struct stat info;
  return fstat(fd_, &info) == 0 && info.st_nlink > 0 && (size_t)info.st_size == kSimBridgeSize;
}

bool SimBlockFile::Read(SimSnapshot* out) const {
  if (fd_ < 0 || !StillTheBlock()) return false;
  size_t done = 0;
  // pread may return fewer bytes than asked, so the loop resumes at the next offset. A return of 0
  // or −1 ends the read with false, and out may then hold a partial copy.
  while (done < kSimBridgeSize) {
    const ssize_t got = pread(fd_, out->data() + done, kSimBridgeSize - done, (off_t)done);
    if (got <= 0) return false;
    done += (size_t)got;
  }
  return true;
}

bool SimBlockFile::WriteU8(size_t offset, uint8_t value) const {
  // The checks run in order, so a closed descriptor or out-of-range offset never reaches fstat or
  // pwrite. Anything short of exactly one byte written is a failure.
  return fd_ >= 0 && offset < kSimBridgeSize && StillTheBlock() && pwrite(fd_, &value, 1, (off_t)offset) == 1;
}

bool SimBlockFile::WriteU16(size_t offset, uint16_t value) const {
  const uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
  // Both bytes must lie inside the block, hence offset + 1 must be below the size.
  return fd_ >= 0 && offset + 1 < kSimBridgeSize && StillTheBlock() && pwrite(fd_, bytes, 2, (off_t)offset) == 2;
}

// getenv gives null when the variable is unset; SimBlockChosenName receives that value unchanged.
std::string SimBlockName() { return SimBlockChosenName(std::getenv("ZORV_SIM_MEM_NAME")); }
