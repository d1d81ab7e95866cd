#include "vm/modules/sim_bridge.h"

#include <atomic>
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
static bool g_handlersInstalled;

const char* SimBridgeName() {
  static char name[256];
  if (!name[0]) {
    const char* chosen = std::getenv("ZORV_SIM_MEM_NAME");
    if (!chosen || chosen[0] != '/' || std::strlen(chosen) >= sizeof name) chosen = kSimBridgeDefaultName;
    std::snprintf(name, sizeof name, "%s", chosen);
  }
  return name;
}

uint8_t* SimBridgeView() { return g_view.load(std::memory_order_acquire); }

uint32_t SimBridgeGeneration() { return g_generation; }

// Async-signal-safe only: mark the block dead for the panel, then let the
// default action end the process (SA_RESETHAND restored it).
static void SimBridgeSignalHandler(int signal) {
  static const char message[] = "[SimBridge] Cerrando limpiamente...\n";
  ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
  (void)written;
  uint8_t* view = g_view.load();
  if (view) {
    StoreU8(view, kSimAliveOffset, 0);
    msync(view, kSimBridgeSize, MS_SYNC);
  }
  raise(signal);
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
  g_handlersInstalled = true;
}

static void RestoreSignalHandlers() {
  if (!g_handlersInstalled) return;
  for (int i = 0; i < 3; i++) sigaction(kCloseSignals[i], &g_previousActions[i], nullptr);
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
    SharedMemoryClose(&g_block);
    SharedMemoryUnlink(SimBridgeName());
  }
}
