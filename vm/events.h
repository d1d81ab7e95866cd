// The pending-event ring: the only way producer threads (timers, GPIO poller,
// MQTT client) and the physics step reach the interpreter.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int kEventRingSlots = 128;  // holds at most 127 waiting events

enum PendingEventType : uint32_t {
  EVENT_MQTT_MESSAGE = 1,
  EVENT_TIMER = 2,
  EVENT_GPIO_INTERRUPT = 3,
  EVENT_COLLISION = 4,
};

struct PendingEvent {
  uint32_t type;
  uint32_t reserved;   // always 0
  uint64_t timestamp;  // microseconds, steady clock
  uint32_t a;          // first payload word
  uintptr_t b;         // second payload word: pointer-sized (MQTT: message record; collision: slot index)
};

struct EventRingCounters {
  uint32_t pushed;
  uint32_t taken;
  uint32_t dropped;
};


bool EventRingReady();
void InitEventRing();
void FreeEventRing();
uint64_t EventTimestampNow();
// Any thread. False when the ring is not ready, or full (counted as dropped).
bool PushEvent(const PendingEvent& event);
bool HasPendingEvents();
// Takes the oldest event when it has the given type.
bool TakePendingEvent(uint32_t type, PendingEvent* out);
// Interpreter thread, dispatch state already 1: takes at most one event and leaves
// the state at 2 when it started a callback frame, else 0.
void DispatchPendingEvent();
EventRingCounters ReadEventCounters(bool reset);

// Per-type handlers installed by the modules that produce the events
// (timer, MQTT, collision). Each returns true when it started a callback frame.
typedef bool (*EventHandler)();
constexpr uint32_t kEventTypeLimit = 8;
void SetEventHandler(uint32_t type, EventHandler handler);

// Producer threads (timer thread, GPIO poller, MQTT client) register how to stop
// them. FreeEventRing stops every registered producer, in registration order,
// before the ring goes away; the VM entry may call StopEventProducers earlier.
typedef void (*EventProducerStop)();
constexpr int kMaxEventProducers = 8;

// The ring's part of the VM state. One lock guards the slots, both indices and
// the counters; handlers and producers change on the interpreter thread only.
struct EventRing {
  PendingEvent slots[kEventRingSlots];
  int readIndex;
  int writeIndex;
  EventRingCounters counters;
  std::mutex lock;
  std::atomic<bool> ready;
  // Set after every successful push; the interpreter clears it when the ring is empty.
  std::atomic<bool> pending;
  EventHandler handlers[kEventTypeLimit];
  EventProducerStop producerStops[kMaxEventProducers];
  int producerCount;
};
void AddEventProducerStop(EventProducerStop stop);
void StopEventProducers();
