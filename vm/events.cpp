// The pending-event ring. One lock guards the slots, both indices and the counters.
#include "vm/events.h"

#include <chrono>
#include <mutex>

#include "vm/vm.h"

std::atomic<bool> g_eventsPending{false};

namespace {
struct EventRing {
  PendingEvent slots[kEventRingSlots];
  int readIndex = 0;
  int writeIndex = 0;
  EventRingCounters counters{};
  std::mutex lock;
  std::atomic<bool> ready{false};
};

EventRing g_ring;
EventHandler g_handlers[8];

constexpr int kMaxProducers = 8;
EventProducerStop g_producerStops[kMaxProducers];
int g_producerCount = 0;
}  // namespace

void AddEventProducerStop(EventProducerStop stop) {
  for (int i = 0; i < g_producerCount; i++) {
    if (g_producerStops[i] == stop) return;
  }
  if (g_producerCount < kMaxProducers) g_producerStops[g_producerCount++] = stop;
}

// Called without the ring lock: a producer being stopped may still be pushing.
void StopEventProducers() {
  for (int i = 0; i < g_producerCount; i++) g_producerStops[i]();
}

bool EventRingReady() { return g_ring.ready.load(); }

void InitEventRing() {
  std::lock_guard<std::mutex> guard(g_ring.lock);
  g_ring.readIndex = 0;
  g_ring.writeIndex = 0;
  g_ring.counters = {};
  g_ring.ready = true;
}

void FreeEventRing() {
  StopEventProducers();
  std::lock_guard<std::mutex> guard(g_ring.lock);
  g_ring.ready = false;
  g_ring.readIndex = g_ring.writeIndex = 0;
}

uint64_t EventTimestampNow() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool PushEvent(const PendingEvent& event) {
  if (!g_ring.ready) return false;
  {
    std::lock_guard<std::mutex> guard(g_ring.lock);
    if (!g_ring.ready) return false;
    int next = (g_ring.writeIndex + 1) % kEventRingSlots;
    if (next == g_ring.readIndex) {
      g_ring.counters.dropped++;
      return false;
    }
    g_ring.slots[g_ring.writeIndex] = event;
    g_ring.writeIndex = next;
    g_ring.counters.pushed++;
  }
  g_eventsPending = true;
  return true;
}

bool HasPendingEvents() {
  if (!g_ring.ready) return false;
  std::lock_guard<std::mutex> guard(g_ring.lock);
  return g_ring.readIndex != g_ring.writeIndex;
}

bool TakePendingEvent(uint32_t type, PendingEvent* out) {
  std::lock_guard<std::mutex> guard(g_ring.lock);
  if (!g_ring.ready || g_ring.readIndex == g_ring.writeIndex) return false;
  if (g_ring.slots[g_ring.readIndex].type != type) return false;
  *out = g_ring.slots[g_ring.readIndex];
  g_ring.readIndex = (g_ring.readIndex + 1) % kEventRingSlots;
  g_ring.counters.taken++;
  return true;
}

static bool PeekOldestType(uint32_t* type) {
  std::lock_guard<std::mutex> guard(g_ring.lock);
  if (!g_ring.ready || g_ring.readIndex == g_ring.writeIndex) return false;
  *type = g_ring.slots[g_ring.readIndex].type;
  return true;
}

void SetEventHandler(uint32_t type, EventHandler handler) {
  if (type < 8) g_handlers[type] = handler;
}

void DispatchPendingEvent() {
  uint32_t type = 0;
  bool started = false;
  if (PeekOldestType(&type)) {
    if (type < 8 && g_handlers[type] != nullptr) {
      started = g_handlers[type]();
    } else {
      PendingEvent dropped;
      TakePendingEvent(type, &dropped);  // no handler installed: drop it
    }
  }
  if (started) {
    vm.dispatchState = DISPATCH_CALLBACK_RUNNING;
    return;
  }
  // The handler may have recorded a callback marker before it gave up.
  if (type != 0) vm.callbackFrame = -1;
  vm.dispatchState = DISPATCH_IDLE;
}

EventRingCounters ReadEventCounters(bool reset) {
  std::lock_guard<std::mutex> guard(g_ring.lock);
  EventRingCounters counters = g_ring.counters;
  if (reset) g_ring.counters = {};
  return counters;
}
