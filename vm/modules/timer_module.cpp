// Timer: one-shot and repeating callbacks. Expiries arrive on the timer thread,
// which only pushes a type-2 event; the callback runs on the interpreter thread
// when the event is dispatched.
#include <atomic>

#include "platform/timer_queue.h"
#include "vm/calls.h"
#include "vm/error_codes.h"
#include "vm/events.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

namespace {

constexpr int kTimerSlots = 32;

struct TimerSlot {
  std::atomic<int32_t> id;  // 0 = free; read by the timer thread at expiry
  uint8_t repeating;
  int64_t data;
  Value callback;   // nil while free
  uint64_t handle;  // timer-queue handle, 0 when none
};

struct TimerState : ModuleState {
  TimerSlot timers[kTimerSlots] = {};
  int32_t nextTimerId = 1;
};

TimerState& Timers() { return ModuleStateOf<TimerState>(NativeModuleIndexOf_Timer); }

void FreeTimerSlot(TimerSlot* slot) {
  slot->id = 0;
  slot->repeating = 0;
  slot->data = 0;
  slot->callback = NIL_VAL;
}

// The slot's system timer is deleted (waiting for a running expiry) before the
// slot can be reused, so an expiry never reads a slot that changes under it.
void DeleteSystemTimer(TimerSlot* slot) {
  if (slot->handle != 0) DefaultTimerQueue().Delete(slot->handle);
  slot->handle = 0;
}

TimerSlot* AllocTimerSlot() {
  TimerState& state = Timers();
  for (TimerSlot& slot : state.timers) {
    if (slot.id != 0) continue;
    slot.id = state.nextTimerId;
    state.nextTimerId = (int32_t)((uint32_t)state.nextTimerId + 1);
    if (state.nextTimerId <= 0) state.nextTimerId = 1;
    slot.repeating = 0;
    slot.data = 0;
    slot.callback = NIL_VAL;
    slot.handle = 0;
    return &slot;
  }
  return nullptr;
}

TimerSlot* FindTimer(int32_t id) {
  for (TimerSlot& slot : Timers().timers) {
    if (slot.id == id) return &slot;
  }
  return nullptr;
}

// Timer thread.
void TimerFired(void* context) {
  TimerSlot* slot = (TimerSlot*)context;
  int32_t id = slot->id.load();
  PendingEvent event{EVENT_TIMER, 0, EventTimestampNow(), (uint32_t)id, (uintptr_t)(uint32_t)id};
  PushEvent(event);  // a full ring loses this expiry
}

bool DispatchTimerEvent() {
  PendingEvent event;
  if (!TakePendingEvent(EVENT_TIMER, &event)) return false;
  int32_t id = (int32_t)(uint32_t)event.b;
  if (id <= 0) return false;
  TimerSlot* slot = FindTimer(id);
  if (slot == nullptr) return false;  // cleared meanwhile
  bool started = false;
  if (IsScriptCallback(slot->callback)) {
    Value args[3] = {IntValue(id), BoolValue(slot->repeating != 0), IntValue((int32_t)slot->data)};
    started = CallScriptCallback(args, 3, slot->callback);
  }
  if (!slot->repeating) {
    DeleteSystemTimer(slot);
    FreeTimerSlot(slot);
  }
  return started;
}

void MarkTimerCallbacks() {
  for (TimerSlot& slot : Timers().timers) {
    if (slot.id != 0) MarkValue(slot.callback);
  }
}

// after / every: (delay ms, callback, [data]). Failures are returned as error values.
Value StartTimer(int argCount, Value* args, bool repeating) {
  if (argCount != 2 && argCount != 3) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  int64_t delay, data;
  if (!CheckNumber(args[1], &delay)) return ErrorValue(ERR_TYPE_MISMATCH);
  if (delay == -1 || !IsScriptCallback(args[2])) return ErrorValue(ERR_TYPE_MISMATCH);
  if (!OptNumber(argCount, args, 3, int64_t{0}, &data)) return ErrorValue(ERR_TYPE_MISMATCH);
  ErrorCode noRoom = repeating ? ERR_OUT_OF_MEMORY : ERR_INDEX_OUT_OF_RANGE;
  TimerSlot* slot = AllocTimerSlot();
  if (slot == nullptr) return ErrorValue(noRoom);
  slot->data = data;
  slot->callback = args[2];
  slot->repeating = repeating ? 1 : 0;
  // A negative delay other than -1 becomes a very long one.
  uint32_t milliseconds = (uint32_t)delay;
  slot->handle = DefaultTimerQueue().Create(milliseconds, repeating ? milliseconds : 0, TimerFired, slot);
  if (slot->handle == 0) {
    FreeTimerSlot(slot);
    return ErrorValue(noRoom);
  }
  return IntValue(slot->id);
}

Value TimerAfter(int argCount, Value* args) { return StartTimer(argCount, args, false); }
Value TimerEvery(int argCount, Value* args) { return StartTimer(argCount, args, true); }

Value TimerClear(int argCount, Value* args) {
  if (argCount != 1) return ErrorValue(ERR_INVALID_ARG_NUMBER);
  if (!IsInt(args[1])) return ErrorValue(ERR_TYPE_MISMATCH);
  int32_t id = AsInt(args[1]);
  if (id <= 0) return TRUE_VAL;
  TimerSlot* slot = FindTimer(id);
  if (slot == nullptr) return TRUE_VAL;
  DeleteSystemTimer(slot);
  FreeTimerSlot(slot);
  return TRUE_VAL;
}

// Before the module's state goes: no expiry can read a slot after this.
void StopTimers() {
  DefaultTimerQueue().Shutdown();
  TimerState* state = ExistingModuleState<TimerState>(NativeModuleIndexOf_Timer);
  if (state == nullptr) return;
  for (TimerSlot& slot : state->timers) {
    slot.handle = 0;
    FreeTimerSlot(&slot);
  }
}

const NativeEntry kTimerNatives[] = {
    {"after", TimerAfter},
    {"every", TimerEvery},
    {"clear", TimerClear},
};

}  // namespace

ObjModule* OpenTimerModule() {
  // Idempotent: a second registration must not mark or stop twice.
  RemoveRootMarker(MarkTimerCallbacks);
  AddRootMarker(MarkTimerCallbacks);
  AddEventProducerStop(StopTimers);
  SetEventHandler(EVENT_TIMER, DispatchTimerEvent);
  ObjModule* module = BeginModule("Timer");
  DefineNatives(&module->members, kTimerNatives);
  EndModule();
  return module;
}
