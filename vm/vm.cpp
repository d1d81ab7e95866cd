#include "vm/vm.h"

#include <cstdlib>
#include <cstring>

#include "vm/builtins/builtins.h"
#include "vm/events.h"
#include "vm/memory.h"

VMState vm;
char g_programFolder[4096];

Table* MethodTable(int index) {
  Table* const tables[kMethodTableCount] = {
      &vm.ListMethods,   &vm.IntegerMethods, &vm.FloatMethods,  &vm.StringMethods,
      &vm.NilMethods,    &vm.MapMethods,     &vm.InstanceMethods, &vm.StructMethods,
      &vm.FileMethods,   &vm.BitmapMethods,  &vm.ArrayMethods,  &vm.SpriteMethods,
      &vm.SceneMethods,  &vm.BytesMethods,   &vm.GridMapMethods, &vm.LedStripMethods,
  };
  return tables[index];
}

static void ResetStack() {
  vm.stackTop = vm.stack;
  vm.stackEnd = vm.stack + kStackSlots;
  vm.frameCount = 0;
  vm.openUpvalues = nullptr;
}

void InitVM(const ModuleOpenFn* moduleOpeners) {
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
  vm.moduleOpeners = moduleOpeners;

  // The media tables may still own entries from an earlier run.
  for (Table* media : {&vm.SpriteMethods, &vm.SceneMethods, &vm.BytesMethods, &vm.GridMapMethods, &vm.LedStripMethods}) {
    if (!media->inlineEntries && media->entries != nullptr) std::free(media->entries);
  }
  InitTable(&vm.globals);
  InitTable(&vm.strings);
  InitTable(&vm.modules);
  for (int i = 0; i < kMethodTableCount; i++) InitTable(MethodTable(i));

  RegisterGlobals();
  RegisterIntegerMethods();
  RegisterFloatMethods();
  RegisterStringMethods();
  RegisterListMethods();
  RegisterNilMethods();
  RegisterMapMethods();
  RegisterInstanceMethods();
  RegisterStructMethods();
  RegisterFileMethods();
  RegisterBitmapMethods();
  RegisterArrayMethods();

  ResetStack();
  vm.frameCapacity = kInitialFrames;
  vm.frames = (CallFrame*)std::calloc(kInitialFrames, sizeof(CallFrame));
  if (vm.frames == nullptr) std::exit(1);

  if (!EventRingReady()) InitEventRing();
}

void FreeVM() {
  if (EventRingReady()) FreeEventRing();

  FreeTable(&vm.globals);
  FreeTable(&vm.strings);
  for (int i = 0; i < kMethodTableCount; i++) FreeTable(MethodTable(i));
  for (int32_t i = 0; i < vm.modules.capacity; i++) {
    Entry* entry = &vm.modules.entries[i];
    if (entry->key != EMPTY_VAL && IsObjKind(OBJ_MODULE, entry->value)) FreeTable(&AsModule(entry->value)->members);
  }
  FreeTable(&vm.modules);

  FreeAllObjects();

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
