/*
 * Builds, fills and tears down the single global VM state declared in vm.h. InitVMWithoutBuiltins
 * resets the stack, collector, tables and per-part records and allocates the first call frames.
 * InitVM runs it, then installs the module openers, the globals and each method table's
 * registration. The method-table list macro is expanded twice here, into member pointers and
 * registration functions in matching order, so MethodTable and the registration loop reach the
 * same tables. FreeVM frees the tables before the objects, and the module states after them.
 */
#include "vm/vm.h"

#include <cstdlib>
#include <cstring>

#include "vm/builtins/builtins.h"
#include "vm/events.h"
#include "vm/memory.h"
#include "vm/storage_paths.h"

// Constant-initialized: no code runs before it is ready, and it starts as zeros.
constinit VMState vm{};
char g_programFolder[4096];

namespace {

// Registration for the tables a native module fills when it is opened, so InitVM leaves those
// tables empty.
void FilledByItsModule() {}

constexpr Table VMState::*kMethodTables[] = {
#define ZORV_METHOD_TABLE_MEMBER(name, filledBy) &VMState::name,
    ZORV_METHOD_TABLES(ZORV_METHOD_TABLE_MEMBER)
#undef ZORV_METHOD_TABLE_MEMBER
};

void (*const kMethodRegistrations[])() = {
#define ZORV_METHOD_TABLE_REGISTRATION(name, filledBy) filledBy,
    ZORV_METHOD_TABLES(ZORV_METHOD_TABLE_REGISTRATION)
#undef ZORV_METHOD_TABLE_REGISTRATION
};

}  // namespace

// The index must be in 0..kMethodTableCount-1, and nothing here checks it.
Table* MethodTable(int index) { return &(vm.*kMethodTables[index]); }

static void ResetStack() {
  vm.stackTop = vm.stack;
  vm.stackEnd = vm.stack + kStackSlots;
  vm.frameCount = 0;
  vm.openUpvalues = nullptr;
}

void InitVMWithoutBuiltins() {
  ResetStack();
  vm.objects = nullptr;
  vm.permanentObjects = nullptr;
  vm.collectableStrings = 0;
  vm.bytesAllocated = 0;
  vm.nativeBytes = 0;
  vm.nextGC = 8192;
  vm.gcEnabled = 0;
  vm.grayCount = 0;
  vm.grayCapacity = 0;
  vm.grayStack = nullptr;
  vm.collections = 0;
  vm.vmErrorCode = 0;
  vm.tryCount = 0;
  vm.dispatchState = DISPATCH_IDLE;
  vm.callbackFrame = -1;
  for (ObjString*& name : vm.operatorNames) name = nullptr;
  vm.growthFactor = 1.7f;
  for (ObjModule*& module : vm.moduleCache) module = nullptr;
  vm.moduleOpeners = nullptr;

  for (ModuleState*& state : vm.moduleStates) state = nullptr;
  InitTable(&vm.globals);
  InitTable(&vm.strings);
  InitTable(&vm.modules);
  for (int i = 0; i < kMethodTableCount; i++) InitTable(MethodTable(i));

  vm.tableEdits = 0;
  vm.tableWalk = {};
  vm.printDepth = 0;
  vm.pendingArrayCount = 0;
  vm.rootMarkerCount = 0;
  for (AbstractTraceFn& tracer : vm.abstractTracers) tracer = nullptr;
  for (const AbstractDebugView*& view : vm.abstractDebugViews) view = nullptr;
  vm.bitmapRelease = nullptr;
  vm.storageUnit = STORAGE_FLASH;
  // The client's own record is made once by the client and kept for the process.
  vm.debugger = {false, DEBUG_RUN, 0, false, nullptr, nullptr, 0, vm.debugger.client};
  vm.debuggerClient = {};

  ResetStack();
  vm.frameCapacity = kInitialFrames;
  // calloc zeroes every frame, and a failed allocation ends the process.
  vm.frames = (CallFrame*)std::calloc(kInitialFrames, sizeof(CallFrame));
  if (vm.frames == nullptr) std::exit(1);

  InitEventRing();
}

void InitVM(const ModuleOpenFn* moduleOpeners) {
  InitVMWithoutBuiltins();
  vm.moduleOpeners = moduleOpeners;
  RegisterGlobals();
  for (void (*registration)() : kMethodRegistrations) registration();
  // The stack starts empty again once the globals and method registrations have run.
  ResetStack();
}

void FreeVM() {
  if (EventRingReady()) FreeEventRing();

  FreeTable(&vm.globals);
  FreeTable(&vm.strings);
  for (int i = 0; i < kMethodTableCount; i++) FreeTable(MethodTable(i));
  // Each module's member table lives inside its ObjModule, so it is freed while the modules table
  // still reaches it and before FreeAllObjects frees the objects.
  for (int32_t i = 0; i < vm.modules.capacity; i++) {
    Entry* entry = &vm.modules.entries[i];
    if (entry->key != EMPTY_VAL && IsObjKind(OBJ_MODULE, entry->value)) FreeTable(&AsModule(entry->value)->members);
  }
  FreeTable(&vm.modules);

  FreeAllObjects();
  for (ModuleState*& state : vm.moduleStates) {
    delete state;
    state = nullptr;
  }
  ReleasePool();

  std::free(vm.grayStack);
  vm.grayStack = nullptr;
  vm.grayCount = 0;
  vm.grayCapacity = 0;
  std::free(vm.frames);
  vm.frames = nullptr;
  vm.frameCount = 0;
  vm.frameCapacity = 0;
  ResetStack();
}
