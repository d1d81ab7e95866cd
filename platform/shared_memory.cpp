/*
 * Creates or opens named POSIX shared memory and maps it read-write into a SharedMemory record
 * that SharedMemoryClose releases and resets.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static bool MapDescriptor(int fd, size_t size, SharedMemory* out) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The descriptor is closed on failure here, so callers hold nothing.
  if (base == MAP_FAILED) {
    close(fd);
    return false;
  }
  out->fd = fd;
  out->base = (uint8_t*)base;
  out->size = size;
  return true;
}

bool SharedMemoryCreate(const char* name, size_t size, SharedMemory* out) {
  int fd = shm_open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // An object left by an earlier run keeps its mode; narrow it to ours.
  struct stat info;
  // An object owned by another user is refused; ftruncate sets the size whether the object is new
  // or left over.
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || fchmod(fd, 0600) != 0 ||
      ftruncate(fd, (off_t)size) != 0) {
    close(fd);
    return false;
  }
  return MapDescriptor(fd, size, out);
}

bool SharedMemoryOpenExisting(const char* name, size_t size, SharedMemory* out) {
  int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat info;
  // The exact size is required, so a block of another layout is not mapped.
  if (fstat(fd, &info) != 0 || (size_t)info.st_size != size) {
    close(fd);
    return false;
  }
  return MapDescriptor(fd, size, out);
}

void SharedMemoryClose(SharedMemory* memory) {
  if (memory->base) {
    msync(memory->base, memory->size, MS_SYNC);
    munmap(memory->base, memory->size);
  }
  if (memory->fd >= 0) close(memory->fd);
  *memory = SharedMemory{};
}

void SharedMemoryUnlink(const char* name) { shm_unlink(name); }
