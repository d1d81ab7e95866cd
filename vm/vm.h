// The one global state of the VM.
#pragma once

#include "native_modules.h"
#include "object.h"
#include "table.h"

constexpr int kStackSlots = 256;    // the value stack is fixed; pushes are bounded
constexpr int kInitialFrames = 32;
constexpr int kMaxTryHandlers = 16;
constexpr int kOperatorCount = 15;

struct CallFrame {
  uint8_t* ip;  // instruction position in the closure's function code
  Value* slots;  // first stack slot: the callee (closure, or receiver for methods)
  ObjClosure* closure;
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

  // Method tables of the built-in kinds, the module table, then the media kinds.
  Table ListMethods;
  Table IntegerMethods;
  Table FloatMethods;
  Table StringMethods;
  Table NilMethods;
  Table MapMethods;
  Table InstanceMethods;
  Table StructMethods;
  Table modules;  // module name -> ObjModule
  Table FileMethods;
  Table BitmapMethods;
  Table ArrayMethods;
  Table SpriteMethods;
  Table SceneMethods;
  Table BytesMethods;
  Table GridMapMethods;
  Table LedStripMethods;

  ObjString* operatorNames[kOperatorCount];  // filled on first use
  ObjModule* moduleCache[kNativeModuleCount];  // by native-module index
  const ModuleOpenFn* moduleOpeners;           // kNativeModuleCount entries, or null
  char constructorName[12];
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

  // The media library's physics record (collision-event pool, world ids),
  // made when the Scene module opens; null until then.
  void* physicsHost;
};

extern VMState vm;

// The 16 built-in method tables traced by collections before the first run.
constexpr int kMethodTableCount = 16;
Table* MethodTable(int index);

inline void Push(Value value) { *vm.stackTop++ = value; }
inline Value Pop() { return *--vm.stackTop; }
inline Value Peek(int distance) { return vm.stackTop[-1 - distance]; }
inline bool StackHasRoom(int slots) { return vm.stackTop + slots <= vm.stack + kStackSlots; }

// moduleOpeners: the native modules this VM can open, kNativeModuleCount
// entries in module order (an entry may be null); null for none.
void InitVM(const ModuleOpenFn* moduleOpeners = nullptr);
void FreeVM();

// Folder of the program file (empty for a bare file name). Set by the VM entry.
extern char g_programFolder[4096];
