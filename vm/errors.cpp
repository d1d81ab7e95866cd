// Runtime errors: the exception object and its trace, unwinding to a try
// handler, and the reports printed when a run ends.
#include "vm/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/calls.h"
#include "vm/opcodes.h"
#include "vm/debug_hooks.h"
#include "vm/memory.h"
#include "vm/string.h"

// The one THROW instruction outside any function: a raising operation points
// the current frame here, so the interpreter's next step unwinds.
// Never written: frames only read code.
static const uint8_t kThrowCode[1] = {OP_THROW};

uint8_t* ThrowCodeAddress() { return const_cast<uint8_t*>(kThrowCode); }

static const char* FunctionNameOf(ObjFunction* function, const char* unnamed) {
  return function->name != nullptr ? function->name->chars : unnamed;
}

// Offset of the instruction a frame is executing, or -1 when its position is
// not inside its function's code (e.g. already at the THROW code).
static int FrameOffset(const CallFrame* frame) {
  const Chunk* chunk = &frame->closure->function->chunk;
  if (frame->ip <= chunk->code || frame->ip > chunk->code + chunk->count) return -1;
  return (int)(frame->ip - chunk->code) - 1;
}

// A frame that has not run its first instruction yet (entered by a call just
// before an event was dispatched) is at offset -1: the line of its first run.
static int FrameLine(const CallFrame* frame) {
  const Chunk* chunk = &frame->closure->function->chunk;
  if (frame->ip == chunk->code) return ChunkLineAt(chunk, -1);
  int offset = FrameOffset(frame);
  return offset < 0 ? -1 : ChunkLineAt(chunk, offset);
}

const char* DebugSourceFileOf(ObjFunction* function, int offset) {
  if (!vm.debugger.debugMode || !vm.debugger.infoLoaded || function == nullptr) return nullptr;
  if (vm.debugger.sourceFileOf == nullptr) return nullptr;
  return vm.debugger.sourceFileOf(function, offset);
}

void ErrorPrint(const char* format, ...) {
  fflush(stdout);
  fputs("\n[ ERROR ] ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

Value ThrowRuntimeError(ErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Value exception = ThrowRuntimeErrorV(code, format, args);
  va_end(args);
  return exception;
}

Value ThrowRuntimeErrorV(ErrorCode code, const char* format, va_list args) {
  // Everything built here is held on the stack across the allocations that
  // follow. When a native has used up the reserve, collection is paused instead.
  uint8_t savedGC = vm.gcEnabled;
  if (!StackHasRoom(3)) vm.gcEnabled = 0;

  ObjList* trace = NewList();
  Push(ObjValue(trace));
  char line[512];
  for (int i = vm.frameCount - 1; i >= 0; i--) {
    const CallFrame* frame = &vm.frames[i];
    ObjFunction* function = frame->closure->function;
    int offset = FrameOffset(frame);
    const char* path = DebugSourceFileOf(function, offset);
    const char* name = FunctionNameOf(function, "<main>");
    if (path != nullptr) {
      snprintf(line, sizeof line, "File \"%s\", line %d, in %s()", path, FrameLine(frame), name);
    } else {
      snprintf(line, sizeof line, "line %d in %s()", FrameLine(frame), name);
    }
    Push(ObjValue(CopyCString(line)));
    ListAppend(trace, Peek(0));
    Pop();
  }

  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  ObjString* message = CopyCString(text);
  Push(ObjValue(message));
  ObjString* name = CopyCString(ErrorCodeName(code));
  Push(ObjValue(name));

  ObjException* exception = NewException(name, message, trace);
  // Survives the next collection until the caller puts it somewhere reachable.
  MarkObject((Obj*)exception);
  vm.stackTop -= 3;
  vm.gcEnabled = savedGC;

  if (vm.frameCount > 0) vm.frames[vm.frameCount - 1].ip = ThrowCodeAddress();
  return ObjValue(exception);
}

bool ThrowException(CallFrame** frame) {
  if (vm.tryCount == 0) {
    ReportUnhandledException("Unhandled exception.");
    return false;
  }
  const TryHandler handler = vm.tryHandlers[vm.tryCount - 1];
  Value exception = Peek(0);
  if (handler.frameIndex < 0 || handler.frameIndex >= vm.frameCount) {
    ReportUnhandledException("Internal error: handler frame index out of range during unwinding.");
    return false;
  }
  vm.stackTop = handler.stackTop;
  while (vm.frameCount - 1 > handler.frameIndex) {
    int index = vm.frameCount - 1;
    if (vm.dispatchState == DISPATCH_CALLBACK_RUNNING && index == vm.callbackFrame) {
      vm.callbackFrame = -1;
      vm.dispatchState = DISPATCH_IDLE;
    }
    CloseUpvalues(vm.frames[index].slots);
    vm.frameCount--;
  }
  // Locals of the try block itself may have been captured too.
  CloseUpvalues(handler.stackTop);
  *frame = &vm.frames[handler.frameIndex];
  (*frame)->ip = handler.handlerAddress;
  Push(exception);
  vm.tryCount--;
  return true;
}

static void ResetRunState() {
  vm.stackTop = vm.stack;
  vm.frameCount = 0;
  vm.openUpvalues = nullptr;
  vm.tryCount = 0;
}

static const char kRule[] = "====================================================================\n";
static const char kTraceHeader[] = "\n----------------------  EXECUTION TRACE  ----------------------\n";

void ReportUnhandledException(const char* format, ...) {
  fflush(stdout);
  fputs("\n", stderr);
  fputs(kRule, stderr);
  fputs("  UNHANDLED EXCEPTION\n", stderr);
  fputs(kRule, stderr);
  fputs("Type       : ", stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputs("\n", stderr);

  Value top = vm.stackTop > vm.stack ? Peek(0) : NIL_VAL;
  if (IsObjKind(OBJ_EXCEPTION, top)) {
    ObjException* exception = AsException(top);
    fprintf(stderr, "Exception  : %s\n", exception->name != nullptr ? exception->name->chars : "<Exception>");
    fprintf(stderr, "Message    : %s\n", exception->message != nullptr ? exception->message->chars : "");
    ObjList* trace = exception->trace;
    if (trace != nullptr && trace->count > 0) {
      if (IsString(trace->items[0])) fprintf(stderr, "Location   : %s\n", AsCString(trace->items[0]));
      fputs(kTraceHeader, stderr);
      for (int i = 0; i < trace->count; i++) {
        if (IsString(trace->items[i])) fprintf(stderr, " %3d. %s\n", i + 1, AsCString(trace->items[i]));
      }
    }
  } else {
    if (vm.frameCount > 0) {
      const CallFrame* frame = &vm.frames[vm.frameCount - 1];
      ObjFunction* function = frame->closure->function;
      const char* path = DebugSourceFileOf(function, FrameOffset(frame));
      if (path != nullptr) fprintf(stderr, "File       : %s\n", path);
      fprintf(stderr, "Location   : line %d, function <%s>\n", FrameLine(frame), FunctionNameOf(function, "main"));
    }
    fputs(kTraceHeader, stderr);
    for (int i = vm.frameCount - 1, number = 1; i >= 0; i--, number++) {
      const CallFrame* frame = &vm.frames[i];
      ObjFunction* function = frame->closure->function;
      const char* path = DebugSourceFileOf(function, FrameOffset(frame));
      const char* name = FunctionNameOf(function, "main");
      if (path != nullptr) {
        fprintf(stderr, " %3d. line %-3d | %-30s | <%s>\n", number, FrameLine(frame), path, name);
      } else {
        fprintf(stderr, " %3d. line %-3d | in function <%s>\n", number, FrameLine(frame), name);
      }
    }
  }
  fputs("------------------------------=====----------------------------\n", stderr);
  fputs("\n[ ZORV VM terminated execution due to a critical error ]\n", stderr);
  fputs(kRule, stderr);
  fflush(stderr);
  ResetRunState();
}

void ReportExitTrace() {
  fflush(stdout);
  Value top = vm.stackTop > vm.stack ? Peek(0) : NIL_VAL;
  int exitCode = IsInt(top) ? AsInt(top) : 0;
  for (int i = vm.frameCount - 1; i >= 0; i--) {
    const CallFrame* frame = &vm.frames[i];
    ObjFunction* function = frame->closure->function;
    fprintf(stderr, "> Exit :[line %d] in ", FrameLine(frame));
    if (function->name != nullptr) {
      fprintf(stderr, "%s() ", function->name->chars);
    } else {
      fputs("main ", stderr);
    }
    fprintf(stderr, "with code %d <\n", exitCode);
  }
  fflush(stderr);
  ResetRunState();
}
