// The pending-event ring (its record is part of the VM state: vm.events).
#include "vm/events.h"

#include <chrono>
#include <mutex>

#include "vm/vm.h"

// A stop function that is already registered is ignored. Once kMaxEventProducers (8) are held,
// further ones are not recorded and will not be called by StopEventProducers.
void AddEventProducerStop(EventProducerStop stop) {
  for (int i = 0; i < vm.events.producerCount; i++) {
    if (vm.events.producerStops[i] == stop) return;
  }
  if (vm.events.producerCount < kMaxEventProducers) vm.events.producerStops[vm.events.producerCount++] = stop;
}

// Called without the ring lock: a producer being stopped may still be pushing.
void StopEventProducers() {
  for (int i = 0; i < vm.events.producerCount; i++) vm.events.producerStops[i]();
}

bool EventRingReady() { return vm.events.ready.load(); }

void InitEventRing() {
  std::lock_guard<std::mutex> guard(vm.events.lock);
  vm.events.readIndex = 0;
  vm.events.writeIndex = 0;
  vm.events.counters = {};
  vm.events.pending = false;
  for (EventHandler& handler : vm.events.handlers) handler = nullptr;
  vm.events.producerCount = 0;
  vm.events.ready = true;
}

// Producers are stopped before the lock is taken, so one still pushing can finish. Clearing ready
// under the lock then makes every later push fail.
void FreeEventRing() {
  StopEventProducers();
  std::lock_guard<std::mutex> guard(vm.events.lock);
  vm.events.ready = false;
  vm.events.readIndex = vm.events.writeIndex = 0;
}

uint64_t EventTimestampNow() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Ready is checked once without the lock and again under it, because FreeEventRing may clear it in
// between.
bool PushEvent(const PendingEvent& event) {
  if (!vm.events.ready) return false;
  {
    std::lock_guard<std::mutex> guard(vm.events.lock);
    if (!vm.events.ready) return false;
    // One slot always stays empty to tell full from empty. With 128 slots, writeIndex 127 and
    // readIndex 0 give next 0, so the event is dropped and counted.
    int next = (vm.events.writeIndex + 1) % kEventRingSlots;
    if (next == vm.events.readIndex) {
      vm.events.counters.dropped++;
      return false;
    }
    vm.events.slots[vm.events.writeIndex] = event;
    vm.events.writeIndex = next;
    vm.events.counters.pushed++;
  }
  vm.events.pending = true;
  return true;
}

bool HasPendingEvents() {
  if (!vm.events.ready) return false;
  std::lock_guard<std::mutex> guard(vm.events.lock);
  return vm.events.readIndex != vm.events.writeIndex;
}

// Only the oldest event is inspected. When its type differs, nothing is taken, so events leave the
// ring strictly in push order.
bool TakePendingEvent(uint32_t type, PendingEvent* out) {
  std::lock_guard<std::mutex> guard(vm.events.lock);
  if (!vm.events.ready || vm.events.readIndex == vm.events.writeIndex) return false;
  if (vm.events.slots[vm.events.readIndex].type != type) return false;
  *out = vm.events.slots[vm.events.readIndex];
  vm.events.readIndex = (vm.events.readIndex + 1) % kEventRingSlots;
  vm.events.counters.taken++;
  return true;
}

static bool PeekOldestType(uint32_t* type) {
  std::lock_guard<std::mutex> guard(vm.events.lock);
  if (!vm.events.ready || vm.events.readIndex == vm.events.writeIndex) return false;
  *type = vm.events.slots[vm.events.readIndex].type;
  return true;
}

void SetEventHandler(uint32_t type, EventHandler handler) {
  if (type < kEventTypeLimit) vm.events.handlers[type] = handler;
}

// PeekOldestType leaves the event in the ring, so taking it is up to the handler, which runs
// without the ring lock. An event whose type has no handler is taken and discarded so it cannot
// stall the ring.
void DispatchPendingEvent() {
  uint32_t type = 0;
  bool started = false;
  if (PeekOldestType(&type)) {
    if (type < kEventTypeLimit && vm.events.handlers[type] != nullptr) {
      started = vm.events.handlers[type]();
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

// The read and the optional reset happen under one lock, so no count from a concurrent push falls
// between them.
EventRingCounters ReadEventCounters(bool reset) {
  std::lock_guard<std::mutex> guard(vm.events.lock);
  EventRingCounters counters = vm.events.counters;
  if (reset) vm.events.counters = {};
  return counters;
}
