// The Input module: up to sixteen actions mapped to keys, read from the
// keyboard state of the media library (SDL's, while Display.update drains the
// window's events).
#include <chrono>
#include <cstring>

#include "vm/errors.h"
#include "vm/modules/input_keys.h"
#include "vm/modules/media_library.h"
#include "vm/modules/module_openers.h"
#include "vm/native_args.h"
#include "vm/native_modules.h"

namespace {

// Fixes the number of action ids: CheckActionId accepts 0..15, and each id indexes slots directly.
constexpr int kActionCount = 16;

// Per-action record; downNow and downBefore hold the key's state at the last two refreshes, and
// scancode 0 means no key.
struct ActionSlot {
  uint8_t mapped;
  uint8_t downNow;
  uint8_t downBefore;
  uint32_t scancode;
};

// lastRefresh is in milliseconds since start, so refreshes happen at most once per millisecond and
// queries within that millisecond see the same edges.
struct InputState : ModuleState {
  bool initialised = false;  // Input.map has been called: the keyboard is read from then on
  uint32_t lastRefresh = 0;
  ActionSlot slots[kActionCount] = {};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

InputState& Input() { return ModuleStateOf<InputState>(NativeModuleIndexOf_Input); }

uint32_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Matching is case-sensitive, and 0 means unknown. For example "C" gives 4 + 2 = 6, "3" gives 30 +
// 2 = 32, "0" comes from the table as 39, and "a" returns 0.
uint32_t KeyNameToScancode(const char* name) {
  size_t length = std::strlen(name);
  if (length == 1 && name[0] >= 'A' && name[0] <= 'Z') return kUsageLetterA + (uint32_t)(name[0] - 'A');
  if (length == 1 && name[0] >= '1' && name[0] <= '9') return kUsageDigit1 + (uint32_t)(name[0] - '1');
  for (const InputKey& key : kNamedInputKeys) {
    if (std::strcmp(key.name, name) == 0) return key.usage;
  }
  return 0;
}

// Shifts every mapped slot's state one step, so justPressed and released stay true until a refresh
// in a later millisecond.
void InputRefresh() {
  InputState& input = Input();
  if (!input.initialised) return;
  uint32_t now = MillisecondsSince(input.start);
  if (now == input.lastRefresh) return;
  input.lastRefresh = now;
  int keyCount = 0;
  const uint8_t* keys = MediaKeyboardState(&keyCount);
  for (ActionSlot& slot : input.slots) {
    if (!slot.mapped) continue;
    slot.downBefore = slot.downNow;
    // A missing keyboard array, or a usage beyond its length, reads as not pressed.
    if (slot.scancode != 0) slot.downNow = keys != nullptr && (int)slot.scancode < keyCount && keys[slot.scancode];
  }
}

// An action id argument: an integer 0..15.
Value CheckActionId(const char* native, Value value, int32_t* id) {
  *id = 0;
  if (!CheckInt(value, id)) return ArgTypeError("Action ID for 'Input.%s()' must be an integer.", native);
  if (*id < 0 || *id >= kActionCount) {
    return ArgValueError("Action ID for 'Input.%s()' must be between 0 and %d.", native, kActionCount - 1);
  }
  return kArgsOk;
}

// Arguments are args[1] (id) and args[2] (key name). A later call with the same id replaces the
// key.
Value Map(int argCount, Value* args) {
  InputState& input = Input();
  // Set before the arguments are checked, so even a failing call starts keyboard reading.
  input.initialised = true;
  if (argCount != 2) {
    return ArgCountError("Function 'Input.map()' expects 2 arguments, but got %d.", argCount);
  }
  int32_t id;
  Value failure = CheckActionId("map", args[1], &id);
  if (failure != kArgsOk) return failure;
  if (!IsString(args[2])) return ArgTypeError("Key name for 'Input.map()' must be a string.");
  uint32_t scancode = KeyNameToScancode(AsCString(args[2]));
  if (scancode == 0) {
    return ArgValueError("Unknown key name for 'Input.map()': %s.", AsCString(args[2]));
  }
  // The slot keeps the old key's downNow and downBefore until the next refresh reads the new key.
  input.slots[id].scancode = scancode;
  input.slots[id].mapped = 1;
  return TRUE_VAL;
}

enum class Query { Pressed, JustPressed, Released };

// The arguments are checked before the unmapped test, so a bad id still raises an error.
Value QueryAction(Query query, const char* native, int argCount, Value* args) {
  if (argCount != 1) {
    return ArgCountError("Function 'Input.%s()' expects 1 argument, but got %d.", native, argCount);
  }
  int32_t id;
  Value failure = CheckActionId(native, args[1], &id);
  if (failure != kArgsOk) return failure;
  InputState& input = Input();
  ActionSlot& slot = input.slots[id];
  // Unmapped slots, or any query before Input.map, return false without refreshing.
  if (!input.initialised || !slot.mapped) return FALSE_VAL;
  // The refresh happens here, so the first query in a new millisecond advances every slot at once.
  InputRefresh();
  switch (query) {
    case Query::Pressed: return BoolValue(slot.downNow);
    case Query::JustPressed: return BoolValue(slot.downNow && !slot.downBefore);
    case Query::Released: return BoolValue(!slot.downNow && slot.downBefore);
  }
  return FALSE_VAL;
}

Value Pressed(int argCount, Value* args) { return QueryAction(Query::Pressed, "pressed", argCount, args); }
Value JustPressed(int argCount, Value* args) { return QueryAction(Query::JustPressed, "justPressed", argCount, args); }
Value Released(int argCount, Value* args) { return QueryAction(Query::Released, "released", argCount, args); }

// Refreshes all slots without reading any of them.
Value Update(int argCount, Value*) {
  if (argCount != 0) {
    return ArgCountError("Function 'Input.update()' expects 0 arguments, but got %d.", argCount);
  }
  InputRefresh();
  return TRUE_VAL;
}

const NativeEntry kInputFunctions[] = {
    {"map", Map}, {"pressed", Pressed}, {"justPressed", JustPressed}, {"released", Released}, {"update", Update},
};

}  // namespace

// Module members are the five natives in kInputFunctions.
ObjModule* OpenInputModule() {
  ObjModule* module = BeginModule("Input");
  DefineNatives(&module->members, kInputFunctions);
  EndModule();
  return module;
}
