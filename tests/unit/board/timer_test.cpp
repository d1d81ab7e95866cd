// Timer module natives and the timer thread, driven without the interpreter.
#include "platform/timer_queue.h"
#include "tests/unit/board/board_fixture.h"

namespace {

// One million milliseconds is far longer than any test runs, so timers made with kLong only occupy
// a slot and a queue entry and never push an event.
const Value kLong = IntValue(1000000);  // ms: never fires during a test

// Each test gets BoardTest's VM with the Timer native module registered. It also gets the string
// "onTick", which every test passes as the timer callback; no global function of that name exists,
// so dispatching never starts a script call.
class TimerTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    timer = Register(NativeModuleIndexOf_Timer);
    callback = PinnedString("onTick");
  }
  ObjModule* timer = nullptr;
  Value callback = NIL_VAL;
};

// Each row calls the native directly, as the interpreter would: the module in slot 0 and an
// argCount that leaves it out. The rows cover wrong argument counts, a non-numeric or negative
// delay (integer or double), a non-string callback, and a string where the optional third argument
// goes.
TEST_F(TimerTest, ArgumentErrorsAreReturnedAsErrorValues) {
  struct Case {
    const char* native;
    std::vector<Value> args;
    ErrorCode expected;
  };
  const Case cases[] = {
      {"after", {IntValue(5)}, ERR_INVALID_ARG_NUMBER},
      {"every", {IntValue(5), callback, IntValue(1), IntValue(2)}, ERR_INVALID_ARG_NUMBER},
      {"after", {callback, callback}, ERR_TYPE_MISMATCH},
      {"after", {IntValue(-1), callback}, ERR_TYPE_MISMATCH},
      {"every", {DoubleValue(-1.0), callback}, ERR_TYPE_MISMATCH},
      {"after", {IntValue(5), IntValue(3)}, ERR_TYPE_MISMATCH},
      {"after", {IntValue(5), callback, callback}, ERR_TYPE_MISMATCH},
      {"clear", {}, ERR_INVALID_ARG_NUMBER},
      {"clear", {DoubleValue(1.0)}, ERR_TYPE_MISMATCH},
  };
  for (const Case& c : cases) {
    std::vector<Value> all{ObjValue(timer)};
    all.insert(all.end(), c.args.begin(), c.args.end());
    Value result = AsNative(Member(timer, c.native))->function((int)c.args.size(), all.data());
    ASSERT_TRUE(IsErrorCode(result)) << c.native << " with " << c.args.size();
    EXPECT_EQ(AsErrorCode(result), (uint32_t)c.expected) << c.native << " with " << c.args.size();
  }
  // None of the rejected calls may leave a system timer behind in the queue.
  EXPECT_EQ(DefaultTimerQueue().Count(), 0u);
}

// Thirty-two timers fill the table, alternating between one-shot and repeating. When the table is
// full, after and every fail with different codes, and the queue still holds exactly 32 entries.
TEST_F(TimerTest, TableHolds32TimersAndClearFreesThem) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 32; i++) {
    Value id = Call(timer, i % 2 ? "every" : "after", {kLong, callback});
    ASSERT_TRUE(IsInt(id)) << i;
    if (!ids.empty()) {
      // Ids are handed out one after another, so each new id is the previous id plus one.
      EXPECT_EQ(AsInt(id), ids.back() + 1);
    }
    ids.push_back(AsInt(id));
  }
  Value full = Call(timer, "after", {kLong, callback});
  EXPECT_EQ(AsErrorCode(full), (uint32_t)ERR_INDEX_OUT_OF_RANGE);
  full = Call(timer, "every", {kLong, callback});
  EXPECT_EQ(AsErrorCode(full), (uint32_t)ERR_OUT_OF_MEMORY);
  EXPECT_EQ(DefaultTimerQueue().Count(), 32u);

  // Id 0, a negative id and an id never given out are all accepted without error and remove
  // nothing; the count stays at 32.
  for (Value nobody : {IntValue(0), IntValue(-5), IntValue(ids.back() + 100)}) {
    EXPECT_EQ(Call(timer, "clear", {nobody}), TRUE_VAL);
  }
  EXPECT_EQ(DefaultTimerQueue().Count(), 32u);
  // Clearing a real id frees its table slot and its queue entry together, so one more after then
  // succeeds.
  EXPECT_EQ(Call(timer, "clear", {IntValue(ids[3])}), TRUE_VAL);
  EXPECT_EQ(DefaultTimerQueue().Count(), 31u);
  EXPECT_TRUE(IsInt(Call(timer, "after", {kLong, callback})));
}

// A 0.9 ms double delay is accepted and fires once. The EVENT_TIMER event carries the timer id in
// both a and b.
TEST_F(TimerTest, AfterPushesOneEventAndDispatchFreesTheSlot) {
  Value id = Call(timer, "after", {DoubleValue(0.9), callback, IntValue(7)});
  ASSERT_TRUE(IsInt(id));
  PendingEvent event;
  ASSERT_TRUE(WaitForEvent(EVENT_TIMER, &event));
  EXPECT_EQ(event.a, (uint32_t)AsInt(id));
  EXPECT_EQ(event.b, (uintptr_t)AsInt(id));

  // Put it back and dispatch: "onTick" names no global function, so nothing
  // starts, but the one-shot slot is freed all the same.
  PushEvent(event);
  // DispatchPendingEvent is entered in the DISPATCHING state and must leave the VM IDLE, with the
  // ring empty.
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  EXPECT_FALSE(HasPendingEvents());
  EXPECT_EQ(DefaultTimerQueue().Count(), 0u);
  // All 32 slots can be taken again, which shows that dispatching the one-shot freed its slot.
  for (int i = 0; i < 32; i++) ASSERT_TRUE(IsInt(Call(timer, "after", {kLong, callback}))) << i;
}

// A period of 0 makes every fire a single time. The slot stays taken until clear: 31 more timers
// fit, and the 32nd fails as in a full table.
TEST_F(TimerTest, EveryWithPeriodZeroFiresOnceAndKeepsItsSlot) {
  Value id = Call(timer, "every", {IntValue(0), callback});
  PendingEvent event;
  ASSERT_TRUE(WaitForEvent(EVENT_TIMER, &event));
  // The timer thread lets the system timer go after its callback has pushed
  // the event; dispatch leaves a repeating slot's timer alone.
  ASSERT_TRUE(WaitUntil([] { return DefaultTimerQueue().Count() == 0; }));
  EXPECT_FALSE(HasPendingEvents());
  PushEvent(event);
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  EXPECT_EQ(DefaultTimerQueue().Count(), 0u);
  for (int i = 0; i < 31; i++) ASSERT_TRUE(IsInt(Call(timer, "after", {kLong, callback}))) << i;
  EXPECT_EQ(AsErrorCode(Call(timer, "after", {kLong, callback})), (uint32_t)ERR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(Call(timer, "clear", {id}), TRUE_VAL);
  EXPECT_TRUE(IsInt(Call(timer, "after", {kLong, callback})));
}

// A 1 ms repeating timer must deliver at least three events, each carrying its id. After clear,
// the queue is empty at once.
TEST_F(TimerTest, EveryRepeatsUntilCleared) {
  Value id = Call(timer, "every", {IntValue(1), callback});
  PendingEvent event;
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(WaitForEvent(EVENT_TIMER, &event)) << i;
    EXPECT_EQ(event.a, (uint32_t)AsInt(id));
  }
  EXPECT_EQ(Call(timer, "clear", {id}), TRUE_VAL);
  EXPECT_EQ(DefaultTimerQueue().Count(), 0u);
  // Expiries still in the ring find no slot and are consumed without effect.
  PushEvent(PendingEvent{EVENT_TIMER, 0, 0, (uint32_t)AsInt(id), (uintptr_t)AsInt(id)});
  // This loop drains the stale event along with any real expiries pushed before the clear; each
  // dispatch must still end IDLE.
  while (HasPendingEvents()) {
    vm.dispatchState = DISPATCH_DISPATCHING;
    DispatchPendingEvent();
    EXPECT_EQ(vm.dispatchState, DISPATCH_IDLE);
  }
}

TEST_F(TimerTest, CallbacksOfLiveTimersSurviveCollections) {
  // Popping drops the fixture's own hold on the callback string, so the timer table is its only
  // remaining root through the collection.
  Pop();  // the timer table alone must keep the callback
  Value id = Call(timer, "every", {kLong, callback});
  ASSERT_TRUE(IsInt(id));
  CollectGarbage();
  ObjString* name = AsString(callback);
  // After the collection, the interned "onTick" (length 6) must still be the same object, so the
  // collector did not free it.
  EXPECT_EQ(TableFindString(&vm.strings, "onTick", 6, HashString("onTick", 6)), name);
}

// Eight 1 ms repeating timers are live when the ring is freed. FreeEventRing must stop them all
// (count 0), and later pushes must be refused.
TEST_F(TimerTest, TeardownWithLiveTimersStopsTheTimerThread) {
  for (int i = 0; i < 8; i++) ASSERT_TRUE(IsInt(Call(timer, "every", {IntValue(1), callback})));
  PendingEvent event;
  ASSERT_TRUE(WaitForEvent(EVENT_TIMER, &event));
  FreeEventRing();  // as FreeVM does first
  EXPECT_EQ(DefaultTimerQueue().Count(), 0u);
  EXPECT_FALSE(PushEvent(event));
  // The ring is set up again after the test freed it.
  InitEventRing();
}

}  // namespace
