// The one global state of the VM.
#pragma once

#include "builtins/random.h"
#include "debugger_state.h"
#include "events.h"
#include "heap.h"
#include "memory.h"
#include "native_modules.h"
#include "object.h"
#include "print.h"
#include "table.h"

constexpr int kStackSlots = 256;    // the value stack is fixed; pushes are bounded
constexpr int kInitialFrames = 32;
constexpr int kMaxTryHandlers = 16;
constexpr int kOperatorCount = 15;

struct AbstractDebugView;

struct CallFrame {
  uint8_t* ip;  // instruction position in the closure's function code
  Value* slots;  // first stack slot: the callee (closure, or receiver for methods)
  ObjClosure* closure;
  Value* constants;  // the closure's function's constants, at hand for a return
  // Its depth is proven and fits below the stack limit: it runs without the
  // per-instruction checks.
  bool proven;
  // Entered by the interpreter's own call, with no try block, captured local or
  // event callback to end when it returns.
  bool plainReturn;
};

struct TryHandler {
  int32_t frameIndex;  // frame that executed SETUP_CATCH
  uint8_t* handlerAddress;
  Value* stackTop;
};

// Event dispatch states.
enum DispatchState : int32_t {
  DISPATCH_IDLE = 0,
  DISPATCH_DISPATCHING = 1,
  DISPATCH_CALLBACK_RUNNING = 2,
};

// An array on the stack waiting for further indices (indexing.cpp).
struct PendingIndices {
  Value* arraySlot;
  Obj* array;
  int count;
};
constexpr int kMaxPendingArrays = 32;

// What a native module keeps between calls: made the first time the module
// needs it (ModuleStateOf) and destroyed by FreeVM after the event producers
// have stopped and the objects are gone.
struct ModuleState {
  virtual ~ModuleState() = default;
};

// The method tables of the built-in and module kinds: X(field, filledBy), in
// the order collections trace them. filledBy is the built-in registration that
// InitVM runs, or FilledByItsModule for a kind whose module fills the table
// when it is opened.
#define ZORV_METHOD_TABLES(X)                 \
  X(ListMethods, RegisterListMethods)         \
  X(IntegerMethods, RegisterIntegerMethods)   \
  X(FloatMethods, RegisterFloatMethods)       \
  X(StringMethods, RegisterStringMethods)     \
  X(NilMethods, RegisterNilMethods)           \
  X(MapMethods, RegisterMapMethods)           \
  X(InstanceMethods, RegisterInstanceMethods) \
  X(StructMethods, RegisterStructMethods)     \
  X(FileMethods, RegisterFileMethods)         \
  X(BitmapMethods, RegisterBitmapMethods)     \
  X(ArrayMethods, RegisterArrayMethods)       \
  X(SpriteMethods, FilledByItsModule)         \
  X(SceneMethods, FilledByItsModule)          \
  X(BytesMethods, FilledByItsModule)          \
  X(GridMapMethods, FilledByItsModule)        \
  X(LedStripMethods, FilledByItsModule)

constexpr int kMethodTableCount = 0
#define ZORV_COUNT_METHOD_TABLE(name, filledBy) +1
    ZORV_METHOD_TABLES(ZORV_COUNT_METHOD_TABLE)
#undef ZORV_COUNT_METHOD_TABLE
    ;

struct VMState {
  CallFrame* frames;
  int32_t frameCount;
  int32_t frameCapacity;

  Value stack[kStackSlots];
  Value* stackTop;
  Value* stackEnd;

  Table globals;
  Table strings;

  TryHandler tryHandlers[kMaxTryHandlers];
  int32_t tryCount;

#define ZORV_METHOD_TABLE_FIELD(name, filledBy) Table name;
  ZORV_METHOD_TABLES(ZORV_METHOD_TABLE_FIELD)
#undef ZORV_METHOD_TABLE_FIELD
  Table modules;  // module name -> ObjModule

  ObjString* operatorNames[kOperatorCount];  // filled on first use
  ObjModule* moduleCache[kNativeModuleCount];  // by native-module index
  const ModuleOpenFn* moduleOpeners;           // kNativeModuleCount entries, or null
  ModuleState* moduleStates[kNativeModuleCount];  // by native-module index; null until needed
  ObjUpvalue* openUpvalues;  // sorted by slot, highest first

  uint32_t bytesAllocated;
  uint32_t nativeBytes;
  uint32_t nextGC;
  Obj* objects;
  Obj* permanentObjects;
  int32_t collectableStrings;
  uint8_t gcEnabled;
  int32_t grayCount;
  int32_t grayCapacity;
  Obj** grayStack;
  int32_t collections;
  int16_t vmErrorCode;
  float growthFactor;

  int32_t dispatchState;
  // Frame index of the event callback now running, -1 when none. A frame index
  // (not the callback's function) so that a recursive callback returns correctly.
  int32_t callbackFrame;

  // The parts' own records; InitVM resets each one, except where it says.
  EventRing events;  // events.cpp
  uint64_t tableEdits;  // table.cpp: map iteration's remembered position
  TableWalk tableWalk;
  const Obj* printPath[kMaxPrintNesting];  // print.cpp: containers being printed, outermost first
  int32_t printDepth;
  PendingIndices pendingArrays[kMaxPendingArrays];  // indexing.cpp, in stack-slot order
  int32_t pendingArrayCount;
  RootMarker rootMarkers[kMaxRootMarkers];  // memory.cpp: roots the modules add
  int32_t rootMarkerCount;
  AbstractTraceFn abstractTracers[kAbstractSubtypeLimit];
  const AbstractDebugView* abstractDebugViews[kAbstractSubtypeLimit];  // abstract_debug_view.h
  BitmapReleaseFn bitmapRelease;
  BlockPool pool;  // small blocks; FreeVM returns its range
  int32_t storageUnit;  // storage_paths.h: the unit of paths without one
  RandomState random;  // random.h: not reset by InitVM
  DebuggerState debugger;  // debugger_state.h: filled in by the debugger client
  DebuggerClientHooks debuggerClient;
};

extern VMState vm;

// Method table `index` in ZORV_METHOD_TABLES order.
Table* MethodTable(int index);

inline void Push(Value value) { *vm.stackTop++ = value; }
inline Value Pop() { return *--vm.stackTop; }
inline Value Peek(int distance) { return vm.stackTop[-1 - distance]; }
inline bool StackHasRoom(int slots) { return vm.stackTop + slots <= vm.stack + kStackSlots; }

// The state of native module `moduleIndex`, made on first use.
template <typename State>
State& ModuleStateOf(int moduleIndex) {
  ModuleState*& slot = vm.moduleStates[moduleIndex];
  if (slot == nullptr) slot = new State();
  return static_cast<State&>(*slot);
}

// The state of native module `moduleIndex`, or null when it has none yet.
template <typename State>
State* ExistingModuleState(int moduleIndex) {
  return static_cast<State*>(vm.moduleStates[moduleIndex]);
}

// moduleOpeners: the native modules this VM can open, kNativeModuleCount
// entries in module order (an entry may be null); null for none.
void InitVM(const ModuleOpenFn* moduleOpeners = nullptr);
// The same state with no built-in function or method and no module: what the
// compiler works on (its globals table stays empty).
void InitVMWithoutBuiltins();
void FreeVM();

// Folder of the program file (empty for a bare file name). Set by the VM entry.
extern char g_programFolder[4096];
