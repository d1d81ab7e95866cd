// The pending-event ring: capacity, counters, per-type dispatch, producers.
#include <gtest/gtest.h>

#include "vm/events.h"
#include "vm/vm.h"

namespace {

// The second field is always 0 and the timestamp is the current time.
PendingEvent MakeEvent(uint32_t type, uint32_t a, uintptr_t b = 0) {
  return PendingEvent{type, 0, EventTimestampNow(), a, b};
}

// Dispatch leaves the state idle or callback-running, so it is set back to dispatching before
// every event until the ring is empty.
void Drain() {
  while (HasPendingEvents()) {
    vm.dispatchState = DISPATCH_DISPATCHING;
    DispatchPendingEvent();
  }
}

class EventRingTest : public ::testing::Test {
 protected:
  void SetUp() override { InitVM(); }
  void TearDown() override { FreeVM(); }
};

TEST_F(EventRingTest, HoldsAtMost127AndCountsDrops) {
  // Passing true resets the counters after reading them, as the final check of pushed == 0 shows.
  ReadEventCounters(true);
  for (uint32_t i = 0; i < 127; i++) ASSERT_TRUE(PushEvent(MakeEvent(7, i))) << i;
  // The 128th push is refused and counted as dropped, not pushed.
  EXPECT_FALSE(PushEvent(MakeEvent(7, 127)));
  EventRingCounters counters = ReadEventCounters(false);
  EXPECT_EQ(counters.pushed, 127u);
  EXPECT_EQ(counters.dropped, 1u);

  // An unknown type is consumed without a callback, oldest first.
  vm.dispatchState = DISPATCH_DISPATCHING;
  vm.callbackFrame = 3;
  DispatchPendingEvent();
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  EXPECT_EQ(vm.callbackFrame, -1);
  // Consuming one event frees room for exactly one more.
  EXPECT_TRUE(PushEvent(MakeEvent(7, 500)));

  PendingEvent event;
  EXPECT_FALSE(TakePendingEvent(8, &event));  // oldest has another type: ring unchanged
  for (uint32_t expected = 1; expected < 127; expected++) {
    ASSERT_TRUE(TakePendingEvent(7, &event));
    EXPECT_EQ(event.a, expected);
  }
  ASSERT_TRUE(TakePendingEvent(7, &event));
  EXPECT_EQ(event.a, 500u);
  EXPECT_FALSE(HasPendingEvents());
  counters = ReadEventCounters(true);
  // 128 = the one event consumed by dispatch + 126 (a = 1..126) + the event with a = 500, so
  // dispatch counts as a take.
  EXPECT_EQ(counters.taken, 128u);
  EXPECT_EQ(ReadEventCounters(false).pushed, 0u);
}

// While the ring is freed, pushes and dispatches are refused and count nothing, so the counters
// are all zero once the ring is back.
TEST_F(EventRingTest, NotReadyRingRefusesEverythingWithoutCounting) {
  FreeEventRing();
  EXPECT_FALSE(EventRingReady());
  EXPECT_FALSE(PushEvent(MakeEvent(2, 1)));
  EXPECT_FALSE(HasPendingEvents());
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  InitEventRing();
  EventRingCounters counters = ReadEventCounters(false);
  EXPECT_EQ(counters.pushed + counters.dropped + counters.taken, 0u);
}

int g_handlerRuns;
bool StartingHandler() {
  PendingEvent event;
  g_handlerRuns++;
  // The handler itself must take its event from the ring; running is counted either way.
  return TakePendingEvent(6, &event);
}

TEST_F(EventRingTest, DispatchRunsTheHandlerOfTheOldestType) {
  SetEventHandler(6, StartingHandler);
  g_handlerRuns = 0;
  PushEvent(MakeEvent(6, 1));
  PushEvent(MakeEvent(5, 2));
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  EXPECT_EQ(g_handlerRuns, 1);
  // Type 6 is oldest, so its handler runs and the state becomes callback-running; the type-5 event
  // left behind is drained without a handler, and the count stays 1.
  EXPECT_EQ(vm.dispatchState, DISPATCH_CALLBACK_RUNNING);
  Drain();
  EXPECT_EQ(g_handlerRuns, 1);
  // Clearing the handler keeps it from reaching later tests.
  SetEventHandler(6, nullptr);
}

int g_stops;
void CountStop() { g_stops++; }

TEST_F(EventRingTest, TeardownStopsEveryProducerOnce) {
  g_stops = 0;
  AddEventProducerStop(CountStop);
  AddEventProducerStop(CountStop);
  FreeEventRing();
  // The same stop function added twice runs once when the ring is freed.
  EXPECT_EQ(g_stops, 1);
  // The ring is restored so that TearDown's FreeVM finds it as SetUp left it.
  InitEventRing();
}

}  // namespace
