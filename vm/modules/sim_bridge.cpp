#include "vm/modules/sim_bridge.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/shared_memory.h"

static SharedMemory g_block;
// Read by the signal handler, so it is published atomically and cleared before unmapping.
static std::atomic<uint8_t*> g_view{nullptr};
static uint32_t g_generation;
static bool g_atExitRegistered;

constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};
static struct sigaction g_previousActions[3];
static struct sigaction g_previousBusAction;
static bool g_handlersInstalled;
// The block's file, for unlink(2) from a signal handler (shm_unlink is not
// async-signal-safe): glibc keeps POSIX shared memory in /dev/shm.
static char g_blockFile[300];
// The mapping as the SIGBUS handler sees it: whole pages.
static std::atomic<uint8_t*> g_mappedBase{nullptr};
static size_t g_mappedLength;
// Set once the SIGBUS handler has put private pages in the block's place: the
// panel can no longer see them, so the closing handler leaves them alone.
static std::atomic<bool> g_detached{false};

const char* SimBridgeName() {
  static char name[kSimBlockNameLimit];
  if (!name[0]) std::snprintf(name, sizeof name, "%s", SimBlockChosenName(std::getenv("ZORV_SIM_MEM_NAME")));
  return name;
}

uint8_t* SimBridgeView() { return g_view.load(std::memory_order_acquire); }

uint32_t SimBridgeGeneration() { return g_generation; }

// Async-signal-safe only: mark the block dead for the panel, then let the
// default action end the process (SA_RESETHAND restored it).
static void SimBridgeSignalHandler(int signal) {
  const int savedErrno = errno;
  static const char message[] = "[SimBridge] Cerrando limpiamente...\n";
  ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
  (void)written;
  uint8_t* view = g_view.load();
  if (view && !g_detached.load(std::memory_order_acquire)) {
    StoreU8(view, kSimAliveOffset, 0);
    msync(view, kSimBridgeSize, MS_SYNC);
  }
  if (g_blockFile[0]) unlink(g_blockFile);  // as every other exit path does
  errno = savedErrno;
  raise(signal);
}

// Another process that shrinks the block makes every access to the lost pages
// raise SIGBUS. The same addresses become private zero pages instead, so the
// access is repeated and the program goes on with the board detached; any
// other SIGBUS keeps its previous action.
static void SimBridgeBusHandler(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  uint8_t* base = g_mappedBase.load();
  const uintptr_t address = (uintptr_t)info->si_addr;
  if (info->si_code > 0 && base && address >= (uintptr_t)base && address < (uintptr_t)base + g_mappedLength) {
    if (mmap(base, g_mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      g_detached.store(true, std::memory_order_release);
      static const char message[] =
          "[SimBridge] The shared block was truncated by another process; the simulator panel is disconnected.\n";
      ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
      (void)written;
      errno = savedErrno;
      return;
    }
  }
  sigaction(SIGBUS, &g_previousBusAction, nullptr);
  errno = savedErrno;
  if (info->si_code <= 0) raise(signal);  // sent by a process: returning would not repeat it
}

static void InstallSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SimBridgeSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  bool failed = false;
  for (int i = 0; i < 3; i++) {
    if (sigaction(kCloseSignals[i], nullptr, &g_previousActions[i]) != 0) {
      failed = true;
      continue;
    }
    // A signal the process was told to ignore (nohup) stays ignored.
    if (g_previousActions[i].sa_handler == SIG_IGN) continue;
    if (sigaction(kCloseSignals[i], &action, nullptr) != 0) failed = true;
  }
  if (failed) std::fputs("Error al registrar ConsoleCtrlHandler\n", stderr);
  struct sigaction bus;
  std::memset(&bus, 0, sizeof bus);
  bus.sa_sigaction = SimBridgeBusHandler;
  sigemptyset(&bus.sa_mask);
  bus.sa_flags = SA_SIGINFO;
  sigaction(SIGBUS, &bus, &g_previousBusAction);
  g_handlersInstalled = true;
}

static void RestoreSignalHandlers() {
  if (!g_handlersInstalled) return;
  for (int i = 0; i < 3; i++) sigaction(kCloseSignals[i], &g_previousActions[i], nullptr);
  sigaction(SIGBUS, &g_previousBusAction, nullptr);
  g_handlersInstalled = false;
}

static void ResetBlock(uint8_t* base) {
  std::memset(base, 0, kSimBridgeSize);
  StoreU8(base, kSimAliveOffset, 1);
  for (int pin = 0; pin < kSimPinCount; pin++) StoreU8(base, SimPinOffset(pin) + kSimPinChannel, kSimNone);
  for (int channel = 0; channel < kSimChannelCount; channel++) {
    StoreU8(base, SimChannelOffset(channel) + kSimChannelPin, kSimNone);
  }
  // The magic goes last: the panel treats a block without it as not connected.
  StoreU32LE(base, kSimMagicOffset, kSimBridgeMagic);
}

bool SimBridgeOpen() {
  uint8_t* view = SimBridgeView();
  if (view && LoadU32LE(view, kSimMagicOffset) == kSimBridgeMagic) return true;
  if (!g_handlersInstalled) InstallSignalHandlers();
  if (!g_block.base) {
    if (!SharedMemoryCreate(SimBridgeName(), kSimBridgeSize, &g_block)) return false;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    g_mappedLength = (kSimBridgeSize + page - 1) / page * page;
    g_detached.store(false);
    g_mappedBase.store(g_block.base);
    std::snprintf(g_blockFile, sizeof g_blockFile, "/dev/shm%s", SimBridgeName());
    if (!g_atExitRegistered) {
      std::atexit(SimBridgeClose);
      g_atExitRegistered = true;
    }
  }
  ResetBlock(g_block.base);
  g_generation++;
  g_view.store(g_block.base, std::memory_order_release);
  return true;
}

void SimBridgeClose() {
  StopGpioPoller();  // it reads pin levels from the view
  RestoreSignalHandlers();
  uint8_t* view = g_view.exchange(nullptr);
  if (view) StoreU8(view, kSimAliveOffset, 0);
  if (g_block.base) {
    g_mappedBase.store(nullptr);
    g_blockFile[0] = 0;
    SharedMemoryClose(&g_block);
    SharedMemoryUnlink(SimBridgeName());
  }
}
