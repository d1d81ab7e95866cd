// GPIO: pins, analog inputs, PWM channels and pin interrupts of the simulated
// board. Pins and channels live in the shared block; interrupts are found by a
// poller thread that compares levels every millisecond and pushes type-3 events.
//
// Lock order: the GPIO lock, then the event ring's lock (the poller pushes
// while it holds the GPIO lock); nothing takes them the other way round.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/shared_memory.h"
#include "vm/calls.h"
#include "vm/errors.h"
#include "vm/events.h"
#include "vm/memory.h"
#include "vm/modules/module_openers.h"
#include "vm/modules/sim_bridge.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"
#include "vm/string.h"

namespace {

constexpr int kInterruptSlots = 16;
constexpr uint32_t kDefaultFrequency = 5000;
constexpr uint8_t kDefaultResolution = 8;
constexpr uint8_t kModeOutput = 3;

enum InterruptMode : uint8_t { RISING = 1, FALLING = 2, CHANGE = 3, ONLOW = 4, ONHIGH = 5 };

struct InterruptSlot {
  int32_t pin;  // -1 = free
  Value callback;
  uint8_t mode;
  uint8_t lastLevel;
  uint8_t latch;  // ONLOW / ONHIGH: fired, waiting for the opposite level
};

void FreeInterruptSlot(InterruptSlot* slot) { *slot = InterruptSlot{-1, NIL_VAL, 0, 0, 0}; }

struct GpioState : ModuleState {
  // Changed only by the interpreter thread (under the lock); the poller updates
  // lastLevel and latch under the lock; the dispatcher reads pin and callback.
  InterruptSlot interrupts[kInterruptSlots];
  std::mutex lock;
  std::thread poller;
  std::atomic<bool> pollerStop{false};

  GpioState() {
    for (InterruptSlot& slot : interrupts) FreeInterruptSlot(&slot);
  }
  // The event ring's teardown stops the poller first; a state that goes without
  // it stops it here.
  ~GpioState() override {
    pollerStop = true;
    if (poller.joinable()) poller.join();
  }
};

GpioState& Gpio() { return ModuleStateOf<GpioState>(NativeModuleIndexOf_GPIO); }

void FreeAllInterrupts(GpioState& state) {
  std::lock_guard<std::mutex> guard(state.lock);
  for (InterruptSlot& slot : state.interrupts) FreeInterruptSlot(&slot);
}

bool ValidPin(int64_t pin) { return pin >= 0 && pin < kSimPinCount; }

// The block and the pin's record offset, or null when the board is absent or the pin is not 0..48.
uint8_t* PinRecord(int64_t pin, size_t* offset) {
  uint8_t* view = SimBridgeView();
  if (view == nullptr || !ValidPin(pin)) return nullptr;
  *offset = SimPinOffset((int)pin);
  return view;
}

uint8_t ReadLevel(int64_t pin) {
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  // The panel writes this byte from another process: anything non-zero is high.
  return view != nullptr && LoadU8(view, offset + kSimPinLevel) != 0 ? 1 : 0;
}

// The pin's attached channel 0..15, or -1. A byte that names no channel (the
// block is writable by another process) counts as none.
int AttachedChannel(const uint8_t* view, int64_t pin) {
  if (!ValidPin(pin)) return -1;
  uint8_t channel = LoadU8(view, SimPinOffset((int)pin) + kSimPinChannel);
  return channel < kSimChannelCount ? channel : -1;
}

void FreeChannel(uint8_t* view, int channel) {
  size_t record = SimChannelOffset(channel);
  StoreU32LE(view, record + kSimChannelFrequency, 0);
  StoreU8(view, record + kSimChannelResolution, 0);
  StoreU16LE(view, record + kSimChannelDuty, 0);
  StoreU8(view, record + kSimChannelPin, kSimNone);
}

// The pin's channel, attaching the first free one (with the given settings)
// when it has none. -1 with nothing changed for a pin outside 0..48 that found
// a free channel; -2 when no channel is free.
int ChannelFor(uint8_t* view, int64_t pin, uint32_t frequency, uint8_t resolution) {
  int channel = AttachedChannel(view, pin);
  if (channel >= 0) return channel;
  for (int candidate = 0; candidate < kSimChannelCount; candidate++) {
    size_t record = SimChannelOffset(candidate);
    if (LoadU8(view, record + kSimChannelPin) != kSimNone) continue;
    if (!ValidPin(pin)) return -1;
    size_t pinRecord = SimPinOffset((int)pin);
    StoreU8(view, pinRecord + kSimPinChannel, (uint8_t)candidate);
    StoreU8(view, pinRecord + kSimPinMode, kModeOutput);
    StoreU8(view, record + kSimChannelPin, (uint8_t)pin);
    StoreU32LE(view, record + kSimChannelFrequency, frequency);
    StoreU8(view, record + kSimChannelResolution, resolution);
    return candidate;
  }
  return -2;
}

Value NoFreeChannel() { return ThrowRuntimeError(ERR_OUT_OF_MEMORY, "No free LEDC channels."); }

// ---- Natives ---------------------------------------------------------------

Value GpioPinMode(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("pinmode() expects 2 arguments (pin, mode).");
  int64_t pin, modeNumber;
  if (!CheckNumber(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be a number.");
  if (!CheckNumber(args[2], &modeNumber)) return ArgTypeError("Argument 2 (mode) must be a number.");
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  if (view == nullptr) return TRUE_VAL;
  uint8_t mode = (uint8_t)modeNumber;
  StoreU8(view, offset + kSimPinMode, mode);
  if (mode == 5) StoreU8(view, offset + kSimPinLevel, 1);  // PULLUP idles high
  if (mode == 9) StoreU8(view, offset + kSimPinLevel, 0);  // PULLDOWN idles low
  return TRUE_VAL;
}

Value GpioWrite(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("write() expects 2 arguments (pin, value).");
  int64_t pin;
  if (!CheckNumber(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be a number.");
  Value value = args[2];
  // false, nil and zero are low; every other value is high.
  uint8_t level = 1;
  if (IsFalse(value) || IsNil(value) || (IsInt(value) && AsInt(value) == 0) ||
      (IsDouble(value) && AsDouble(value) == 0.0)) {
    level = 0;
  }
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  if (view != nullptr) StoreU8(view, offset + kSimPinLevel, level);
  return TRUE_VAL;
}

Value GpioRead(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("read() expects 1 argument (pin).");
  int64_t pin;
  if (!CheckNumber(args[1], &pin)) return ArgTypeError("Argument (pin) must be a number.");
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  return IntValue(view != nullptr ? LoadU8(view, offset + kSimPinLevel) : 0);
}

// A value beyond the duty range saturates, however far beyond: 3e9 gives 65535.
Value GpioAnalogWrite(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("awrite() expects 2 arguments (pin, value).");
  int32_t pin, value;
  if (!CheckNumberSaturated(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be an integer.");
  if (!CheckNumberSaturated(args[2], &value)) return ArgTypeError("Argument 2 (value) must be a number.");
  uint16_t duty = value < 0 ? 0 : value > 65535 ? 65535 : (uint16_t)value;
  uint8_t* view = SimBridgeView();
  if (view == nullptr) return NoFreeChannel();
  int channel = ChannelFor(view, pin, kDefaultFrequency, kDefaultResolution);
  if (channel == -2) return NoFreeChannel();
  if (channel < 0) return TRUE_VAL;
  size_t record = SimChannelOffset(channel);
  StoreU16LE(view, record + kSimChannelDuty, duty);
  uint8_t owner = LoadU8(view, record + kSimChannelPin);
  if (ValidPin(owner)) StoreU16LE(view, SimPinOffset(owner) + kSimPinAnalog, duty);
  return TRUE_VAL;
}

Value GpioAnalogRead(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("aread() expects 1 argument (pin).");
  int32_t pin;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument (pin) must be a number.");
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  return IntValue(view != nullptr ? LoadU16LE(view, offset + kSimPinAnalog) : 0);
}

Value GpioResolution(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("resolution() expects 2 arguments (pin, bits).");
  int32_t pin, bitsArgument;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be a number.");
  if (!CheckInt(args[2], &bitsArgument)) return ArgTypeError("Argument 2 (bits) must be a number.");
  uint8_t bits = (uint8_t)bitsArgument;
  bits = bits == 0 ? 1 : bits > 16 ? 16 : bits;
  uint8_t* view = SimBridgeView();
  if (view == nullptr) return NoFreeChannel();
  int channel = ChannelFor(view, pin, kDefaultFrequency, bits);
  if (channel == -2) return NoFreeChannel();
  if (channel >= 0) StoreU8(view, SimChannelOffset(channel) + kSimChannelResolution, bits);
  return TRUE_VAL;
}

Value GpioFrequency(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("frequency() expects 2 arguments (pin, freq).");
  int32_t pin;
  int64_t frequencyArgument;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be a number.");
  if (!CheckNumber(args[2], &frequencyArgument)) return ArgTypeError("Argument 2 (frequency) must be a number.");
  uint32_t frequency = (uint32_t)frequencyArgument;
  uint8_t* view = SimBridgeView();
  if (view == nullptr) return NoFreeChannel();
  int channel = ChannelFor(view, pin, frequency, kDefaultResolution);
  if (channel == -2) return NoFreeChannel();
  if (channel >= 0) StoreU32LE(view, SimChannelOffset(channel) + kSimChannelFrequency, frequency);
  return TRUE_VAL;
}

Value GpioGetDuty(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("getduty() expects 1 argument (pin).");
  int32_t pin;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument (pin) must be a number.");
  uint8_t* view = SimBridgeView();
  if (view == nullptr) return IntValue(0);
  int channel = AttachedChannel(view, pin);
  return IntValue(channel < 0 ? 0 : LoadU16LE(view, SimChannelOffset(channel) + kSimChannelDuty));
}

Value GpioDetach(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("detach() expects 1 argument (pin).");
  int32_t pin;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument (pin) must be a number.");
  size_t offset;
  uint8_t* view = PinRecord(pin, &offset);
  if (view == nullptr) return TRUE_VAL;
  int channel = AttachedChannel(view, pin);
  StoreU8(view, offset + kSimPinChannel, kSimNone);
  if (channel >= 0 && LoadU8(view, SimChannelOffset(channel) + kSimChannelPin) == pin) FreeChannel(view, channel);
  return TRUE_VAL;
}

Value GpioOnInterrupt(int argCount, Value* args) {
  if (argCount != 3) return ArgCountError("onInterrupt() espera 3 argumentos (pin, mode, callback).");
  int32_t pin, mode;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument 1 (pin) must be an integer.");
  if (!CheckInt(args[2], &mode)) return ArgTypeError("Argument 2 (mode) must be an integer.");
  if (mode < RISING || mode > ONHIGH) return ArgValueError("Invalid interrupt mode.");
  if (!IsScriptCallback(args[3])) return ArgTypeError("Argument 3 (callback) must be a function, method or string.");
  uint8_t level = ReadLevel(pin);
  GpioState& state = Gpio();
  std::lock_guard<std::mutex> guard(state.lock);
  InterruptSlot* chosen = nullptr;
  for (InterruptSlot& slot : state.interrupts) {
    if (slot.pin == pin) {
      chosen = &slot;
      break;
    }
  }
  for (int i = 0; chosen == nullptr && i < kInterruptSlots; i++) {
    if (state.interrupts[i].pin == -1) chosen = &state.interrupts[i];
  }
  if (chosen == nullptr) return ThrowRuntimeError(ERR_OUT_OF_MEMORY, "Maximo de interrupciones GPIO alcanzado.");
  *chosen = InterruptSlot{pin, args[3], (uint8_t)mode, level, 0};
  return TRUE_VAL;
}

Value GpioOffInterrupt(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("offInterrupt() espera 1 argumento (pin).");
  int32_t pin;
  if (!CheckInt(args[1], &pin)) return ArgTypeError("Argument (pin) must be an integer.");
  GpioState& state = Gpio();
  std::lock_guard<std::mutex> guard(state.lock);
  for (InterruptSlot& slot : state.interrupts) {
    if (slot.pin == pin) {
      FreeInterruptSlot(&slot);
      break;
    }
  }
  return TRUE_VAL;
}

// ---- Interrupts ------------------------------------------------------------

bool EdgeFires(InterruptSlot* slot, uint8_t level) {
  switch (slot->mode) {
    case RISING: return slot->lastLevel == 0 && level == 1;
    case FALLING: return slot->lastLevel == 1 && level == 0;
    case CHANGE: return slot->lastLevel != level;
    case ONLOW:
    case ONHIGH: {
      uint8_t active = slot->mode == ONHIGH ? 1 : 0;
      if (level != active) {
        slot->latch = 0;
        return false;
      }
      if (slot->latch) return false;
      slot->latch = 1;
      return true;
    }
    default: return false;
  }
}

void ScanInterrupts(GpioState* state) {
  std::lock_guard<std::mutex> guard(state->lock);
  for (InterruptSlot& slot : state->interrupts) {
    if (slot.pin < 0) continue;
    uint8_t level = ReadLevel(slot.pin);
    if (EdgeFires(&slot, level)) {
      PendingEvent event{EVENT_GPIO_INTERRUPT, 0, EventTimestampNow(), (uint32_t)slot.pin, level};
      PushEvent(event);  // a full ring loses this edge
    }
    slot.lastLevel = level;
  }
}

// The poller thread: it is handed the state, which outlives it.
void PollInterrupts(GpioState* state) {
  while (!state->pollerStop.load()) {
    ScanInterrupts(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Interpreter thread; the table is read without the lock because only this
// thread changes pins and callbacks.
bool DispatchGpioEvent() {
  PendingEvent event;
  if (!TakePendingEvent(EVENT_GPIO_INTERRUPT, &event)) return false;
  for (InterruptSlot& slot : Gpio().interrupts) {
    if (slot.pin < 0 || (uint32_t)slot.pin != event.a) continue;
    if (!IsScriptCallback(slot.callback)) return false;
    Value args[2] = {IntValue((int32_t)event.a), IntValue((int32_t)event.b)};
    return CallScriptCallback(args, 2, slot.callback);
  }
  return false;
}

void MarkInterruptCallbacks() {
  for (InterruptSlot& slot : Gpio().interrupts) {
    if (slot.pin != -1) MarkValue(slot.callback);
  }
}

void StartPoller() {
  GpioState& state = Gpio();
  if (state.poller.joinable()) return;
  state.pollerStop = false;
  try {
    state.poller = std::thread(PollInterrupts, &state);
  } catch (const std::system_error&) {
    return;  // no interrupts, the rest of the module works
  }
  // A process that ends without FreeVM (out of memory) stops it on the way out.
  static const bool stopAtExit = std::atexit(StopGpioPoller) == 0;
  (void)stopAtExit;
}

const NativeEntry kGpioNatives[] = {
    {"pinmode", GpioPinMode},       {"write", GpioWrite},         {"read", GpioRead},
    {"awrite", GpioAnalogWrite},    {"aread", GpioAnalogRead},    {"resolution", GpioResolution},
    {"frequency", GpioFrequency},   {"getduty", GpioGetDuty},     {"detach", GpioDetach},
    {"onInterrupt", GpioOnInterrupt}, {"offInterrupt", GpioOffInterrupt},
};

const struct {
  const char* name;
  int32_t value;
} kGpioConstants[] = {
    {"INPUT", 1},   {"OUTPUT", 3}, {"PULLUP", 5}, {"PULLDOWN", 9}, {"OPEN_DRAIN", 19},
    {"RISING", 1},  {"FALLING", 2}, {"CHANGE", 3}, {"ONLOW", 4},   {"ONHIGH", 5},
};

}  // namespace

void StopGpioPoller() {
  GpioState* state = ExistingModuleState<GpioState>(NativeModuleIndexOf_GPIO);
  if (state == nullptr) return;
  if (state->poller.joinable()) {
    state->pollerStop = true;
    state->poller.join();
  }
  FreeAllInterrupts(*state);
}

ObjModule* OpenGpioModule() {
  SimBridgeOpen();  // without a block the board is absent
  ObjModule* module = BeginModule("GPIO");
  FreeAllInterrupts(Gpio());
  RemoveRootMarker(MarkInterruptCallbacks);
  AddRootMarker(MarkInterruptCallbacks);
  SetEventHandler(EVENT_GPIO_INTERRUPT, DispatchGpioEvent);
  AddEventProducerStop(StopGpioPoller);
  StartPoller();
  DefineNatives(&module->members, kGpioNatives);
  for (const auto& constant : kGpioConstants) {
    DefineConstant(&module->members, constant.name, IntValue(constant.value));
  }
  EndModule();
  return module;
}
