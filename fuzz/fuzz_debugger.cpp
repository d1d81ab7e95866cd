// What the IDE and the debug file hand the debugger client, on arbitrary
// bytes: variable and page requests, breakpoint commands, frames and debug
// files. Every reply must be valid JSON that fits one frame.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "vm/debugger/client.h"
#include "vm/debugger/variables.h"
#include "vm/json_writer.h"
#include "vm/memory.h"
#include "vm/string.h"
#include "vm/table.h"
#include "vm/vm.h"

namespace {

// Each global's key is a new string object copied from name.
void DefineGlobal(const char* name, Value value) { TableSet(&vm.globals, ObjValue(CopyCString(name)), value); }

// Globals of every kind a path can walk, and debug information for one source.
void MakeProgramState() {
  ObjList* list = NewList();
  // The list holds the map and the map holds the list under key 3, so a variable path can walk
  // around a cycle.
  ListAppend(list, IntValue(1));
  // Holds a control byte and a byte that is never valid UTF-8, which exercises escaping in the
  // JSON replies.
  ListAppend(list, ObjValue(CopyCString("x\x01\xFF")));
  ObjMap* map = NewMap();
  TableSet(&map->entries, ObjValue(CopyCString("k")), DoubleValue(2.5));
  TableSet(&map->entries, IntValue(3), ObjValue(list));
  ListAppend(list, ObjValue(map));
  ObjArray* array = NewArray();
  // A 3 by 4 array built by hand, with dims, strides from ComputeStrides and 12 items holding 0 to
  // 11.
  array->dimCount = 2;
  array->dims = (Value*)std::malloc(2 * sizeof(Value));
  array->dims[0] = IntValue(3);
  array->dims[1] = IntValue(4);
  array->strides = ComputeStrides(array->dims, 2);
  array->count = 12;
  array->items = AllocateArray<Value>(12);
  for (int i = 0; i < 12; i++) array->items[i] = IntValue(i);
  ObjInstance* instance = NewInstance(NewClass(CopyCString("Foo")));
  TableSet(&instance->fields, ObjValue(CopyCString("x")), ObjValue(array));
  ObjStructDef* definition = NewStructDef(CopyCString("Pair"), 2);
  definition->fieldNames[0] = CopyCString("a");
  // The second field has no name and a nil default, while the first field's default is the
  // instance holding the array.
  definition->fieldNames[1] = nullptr;
  definition->defaults[0] = ObjValue(instance);
  definition->defaults[1] = NIL_VAL;
  DefineGlobal("answer", IntValue(42));
  DefineGlobal("s", ObjValue(CopyCString("h\xC3\xA9llo")));
  DefineGlobal("l", ObjValue(list));
  DefineGlobal("m", ObjValue(map));
  DefineGlobal("a", ObjValue(array));
  DefineGlobal("inst", ObjValue(instance));
  DefineGlobal("pair", ObjValue(NewStruct(definition)));

  vm.debugger.debugMode = true;
  DebugLoadText(
      "{\"header\":{\"format\":\"ZXRDEBUG\"},\"sources\":[\"main.zrv\",\"lib/main.zrv\"],"
      "\"functions\":[{\"id\":1,\"name\":\"<main>\",\"mappings\":[{\"offset\":0,\"line\":1,\"fileIndex\":0}]}]}",
      &Client().info);
  vm.debugger.infoLoaded = Client().info.loaded;
}

// Every reply must be non-empty, fit in kDebugPayloadMax bytes and parse as a JSON object.
void CheckReply(const std::string& reply) {
  if (reply.empty() || reply.size() > kDebugPayloadMax) std::abort();
  json_value* parsed = json_parse(reply.data(), reply.size());
  if (parsed == nullptr || parsed->type != json_object) std::abort();
  json_value_free(parsed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  InitVM();
  MakeProgramState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same text is given to each entry point in turn.
  const std::string text((const char*)data, size);
  CheckReply(DebuggerGetVariable(text));
  CheckReply(DebuggerGetVariablePage(text));
  DebuggerAddBreakpoint(text);
  DebuggerRemoveBreakpoint(text);
  // Breakpoints added by earlier inputs persist, so they are cleared once there are more than 64
  // of them.
  if (Client().breakpoints.size() > 64) Client().breakpoints.clear();
  DebugFrame frame;
  // A frame the parser accepts may not claim more payload than follows its kDebugFrameHeader-byte
  // header.
  if (ParseDebugFrame(data, size, &frame) && frame.length > size - kDebugFrameHeader) std::abort();
  DebugInfo info;
  // A fresh DebugInfo each time; the load only has to return, and its result is not checked.
  DebugLoadText(text, &info);
  return 0;
}
