// The dispatch loop.
//
// Registers: the instruction position, the current frame (with its first slot
// and constants) and the stack top live in locals. They are written back
// (SAVE) before anything that may raise, allocate, call out or look at the
// stack, and read back (LOAD) afterwards, since a call may have pushed a frame,
// grown the frame array, or pointed the frame at the THROW code.
#include "vm/interpreter.h"

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "vm/calls.h"
#include "vm/debug_hooks.h"
#include "vm/errors.h"
#include "vm/events.h"
#include "vm/fast_elements.h"
#include "vm/fast_lookup.h"
#include "vm/globals.h"
#include "vm/indexing.h"
#include "vm/memory.h"
#include "vm/native_modules.h"
#include "vm/native_shortcuts.h"
#include "vm/opcodes.h"
#include "vm/operators.h"
#include "vm/print.h"
#include "vm/quicken.h"
#include "vm/string.h"

#if defined(__GNUC__) && !defined(ZORV_SWITCH_DISPATCH)
#define ZORV_COMPUTED_GOTO 1
#else
#define ZORV_COMPUTED_GOTO 0
#endif

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)


static inline bool IsIntPair(Value a, Value b) { return IsInt(a) && IsInt(b); }
static inline bool IsDoublePair(Value a, Value b) { return IsDouble(a) && IsDouble(b); }
static inline bool IsInstanceValue(Value v) { return IsObjKind(OBJ_INSTANCE, v); }

// Remainders by small positive divisors without a division instruction: for
// 0 <= a < 2^31, a / d is (a * ceil(2^(31+l) / d)) >> (31 + l), l = ceil(log2 d).
struct DivisorMagic {
  uint64_t multiplier;
  uint8_t shift;
};
static constexpr std::array<DivisorMagic, 256> kDivisorMagic = [] {
  std::array<DivisorMagic, 256> magic{};
  for (uint64_t d = 2; d < 256; d++) {
    int l = 0;
    while ((1ull << l) < d) l++;
    magic[d] = {((1ull << (31 + l)) + d - 1) / d, (uint8_t)(31 + l)};
  }
  return magic;
}();

static inline bool IsSmallRemainder(int32_t a, int32_t b) { return (a >= 0) & ((uint32_t)b - 2 < 254); }
static inline int32_t SmallRemainder(int32_t a, int32_t b) {
  const DivisorMagic& magic = kDivisorMagic[b];
  const int32_t quotient = (int32_t)(((uint64_t)(uint32_t)a * magic.multiplier) >> magic.shift);
  return a - quotient * b;
}

// x % y of two integers; false for a zero divisor.
static inline __attribute__((always_inline)) bool IntModulo(int32_t x, int32_t y, int32_t* result) {
  if (LIKELY(IsSmallRemainder(x, y))) {
    *result = SmallRemainder(x, y);
    return true;
  }
  if (y == 0) return false;
  *result = IntRemainder(x, y);
  return true;
}

// The integer operators that give integers (ADD, SUB, MULT, MOD): false when
// the operator's full rules must decide.
template <int kOp>
static inline __attribute__((always_inline)) bool IntArithmetic(int32_t x, int32_t y, int32_t* result) {
  switch (kOp) {
    case OP_ADD: *result = WrapAdd(x, y); return true;
    case OP_SUB: *result = WrapSub(x, y); return true;
    case OP_MULT: *result = WrapMul(x, y); return true;
    case OP_MOD: return IntModulo(x, y, result);
  }
  return false;
}

// The operators' fast paths, shared by the plain instructions and the
// superinstructions: false when the operator's full rules must decide.
template <int kOp>
static inline __attribute__((always_inline)) bool FastArithmetic(Value a, Value b, Value* result) {
  if (LIKELY(IsIntPair(a, b))) {
    const int32_t x = AsInt(a), y = AsInt(b);
    switch (kOp) {
      case OP_ADD: *result = IntValue(WrapAdd(x, y)); return true;
      case OP_SUB: *result = IntValue(WrapSub(x, y)); return true;
      case OP_MULT: *result = IntValue(WrapMul(x, y)); return true;
      case OP_DIV:  // integer division is done in single precision
        if (y == 0) return false;
        *result = DoubleValue((double)((float)x / (float)y));
        return true;
      case OP_MOD: {
        int32_t remainder;
        if (!IntModulo(x, y, &remainder)) return false;
        *result = IntValue(remainder);
        return true;
      }
    }
  }
  if (IsDoublePair(a, b)) {
    switch (kOp) {
      case OP_ADD: *result = DoubleValue(AsDouble(a) + AsDouble(b)); return true;
      case OP_SUB: *result = DoubleValue(AsDouble(a) - AsDouble(b)); return true;
      case OP_MULT: *result = DoubleValue(AsDouble(a) * AsDouble(b)); return true;
      case OP_DIV:
        if (AsDouble(b) == 0.0) return false;
        *result = DoubleValue(AsDouble(a) / AsDouble(b));
        return true;
      default:  // MOD of two doubles takes the operator's full rules
        break;
    }
  }
  return false;
}

template <int kOp, typename T>
static inline bool Order(T a, T b) {
  switch (kOp) {
    case OP_GRT: return a > b;
    case OP_GEQ: return a >= b;
    case OP_LES: return a < b;
    default: return a <= b;
  }
}

template <int kOp>
static inline __attribute__((always_inline)) bool FastComparison(Value a, Value b, bool* result) {
  switch (kOp) {
    case OP_EQU:
      if (IsIntPair(a, b) || (!IsInstanceValue(a) && !IsInstanceValue(b))) {
        *result = a == b || (!IsIntPair(a, b) && ValuesEqual(a, b));
        return true;
      }
      return false;
    case OP_NEQ:
      if (!IsIntPair(a, b)) return false;
      *result = a != b;
      return true;
    default:
      if (LIKELY(IsIntPair(a, b))) {
        *result = Order<kOp>(AsInt(a), AsInt(b));
        return true;
      }
      if (IsDoublePair(a, b) && a != b) {
        *result = Order<kOp>(AsDouble(a), AsDouble(b));
        return true;
      }
      return false;
  }
}

// Takes at most one pending event. The flag is cleared before the ring is
// asked, so a push that races with the test sets it again.
static void TakeOnePendingEvent() {
  vm.events.pending.store(false);
  if (!HasPendingEvents()) return;
  vm.events.pending.store(true);
  // The interrupted code resumes exactly where it was, whatever a handler did
  // before it started (or failed to start) a callback frame.
  const int interrupted = vm.frameCount - 1;
  uint8_t* ip = vm.frames[interrupted].ip;
  Value* top = vm.stackTop;
  vm.dispatchState = DISPATCH_DISPATCHING;
  DispatchPendingEvent();
  vm.frames[interrupted].ip = ip;
  if (vm.frameCount - 1 == interrupted) vm.stackTop = top;
}

static bool ModuleError(int index) {
  const char* name = index >= 0 && index < kNativeModuleCount ? kNativeModuleNames[index] : "<unknown>";
  Push(ThrowRuntimeError(ERR_MODULE_NOT_FOUND, "Module '%s' not found or not imported.", name));
  return false;
}

// Opens native module `index` once (with collection off; what it creates
// becomes permanent) and enters it in the module table.
static bool UseModule(int index) {
  if (index >= kNativeModuleCount || vm.moduleOpeners == nullptr || vm.moduleOpeners[index] == nullptr) {
    return ModuleError(index);
  }
  ObjModule* module = vm.moduleCache[index];
  if (module == nullptr) {
    uint8_t savedGC = vm.gcEnabled;
    vm.gcEnabled = 0;
    Obj* before = vm.objects;
    module = vm.moduleOpeners[index]();
    if (vm.permanentObjects != nullptr) MakePermanentSince(before);
    vm.gcEnabled = savedGC;
    if (module == nullptr) return ModuleError(index);
    vm.moduleCache[index] = module;
  }
  TableSet(&vm.modules, ObjValue(module->name), ObjValue(module));
  return true;
}

static bool GetModule(int index) {
  if (index >= kNativeModuleCount || vm.moduleCache[index] == nullptr) return ModuleError(index);
  Push(ObjValue(vm.moduleCache[index]));
  return true;
}

static bool GetModuleMember(ObjString* name) {
  Value module = Peek(0);
  Value member;
  if (!IsObjKind(OBJ_MODULE, module)) {
    Pop();
    Push(ThrowRuntimeError(ERR_TYPE_MISMATCH, "Only modules have members."));
    return false;
  }
  if (!TableGet(&AsModule(module)->members, ObjValue(name), &member)) {
    Pop();
    ObjString* moduleName = AsModule(module)->name;
    Push(ThrowRuntimeError(ERR_ATTRIBUTE_NOT_FOUND, "Module '%s' has no property or method '%s'.",
                           moduleName != nullptr ? moduleName->chars : "", name->chars));
    return false;
  }
  vm.stackTop[-1] = member;
  return true;
}

static bool MakeClass(ObjString* name) {
  Push(ObjValue(NewClass(name)));
  return true;
}

static bool MakeEnum(ObjString* name) {
  Push(ObjValue(NewEnum(name)));
  return true;
}

static bool SetEnumMember(ObjString* name) {
  if (!IsObjKind(OBJ_ENUM, Peek(1))) {
    vm.stackTop -= 2;
    Push(ThrowRuntimeError(ERR_TYPE_MISMATCH, "Only enumerations have members."));
    return false;
  }
  TableSet(&AsEnum(Peek(1))->members, ObjValue(name), Peek(0));
  Pop();
  return true;
}

static bool GetSuper(ObjString* name) {
  Value superclass = Pop();
  if (!IsObjKind(OBJ_CLASS, superclass)) {
    Push(ThrowRuntimeError(ERR_TYPE_MISMATCH, "Superclass must be a class."));
    return false;
  }
  if (BindMethod(AsClass(superclass), name)) return true;
  Push(ThrowRuntimeError(ERR_ATTRIBUTE_NOT_FOUND, "Undefined method '%s' in superclass.", name->chars));
  return false;
}

static bool SuperInvoke(ObjString* name, int argCount) {
  Value superclass = Pop();
  if (!IsObjKind(OBJ_CLASS, superclass)) {
    Push(ThrowRuntimeError(ERR_TYPE_MISMATCH, "Superclass must be a class."));
    return false;
  }
  return InvokeFromClass(AsClass(superclass), name, argCount);
}

#ifdef ZORV_TRACE_EXECUTION
static void TraceInstruction(const CallFrame* frame, const uint8_t* ip, const Value* sp) {
  const Chunk* chunk = &frame->closure->function->chunk;
  const char* name = *ip < kOpCodeLimit && kOpCodeInfo[*ip].name != nullptr ? kOpCodeInfo[*ip].name : "?";
  fprintf(stderr, "[trace] %04d %-20s depth %d\n", (int)(ip - chunk->code), name, (int)(sp - vm.stack));
}
#define TRACE_INSTRUCTION() TraceInstruction(frame, ip, sp)
#else
#define TRACE_INSTRUCTION() ((void)0)
#endif

// Values an instruction reads from the stack before it checks anything itself
// (instructions with a variable count check their operand). The verifier
// proves depths only for some functions, so a corrupt program that pops more
// than it pushed stops here instead of reading and writing below the stack.
static constexpr std::array<uint8_t, 256> kStackNeeds = [] {
  std::array<uint8_t, 256> needs{};
#define ZORV_STACK_NEED(name, number, operands, pops, pushes) needs[number] = pops == kVariable ? 0 : pops;
  ZORV_OPCODES(ZORV_STACK_NEED)
#undef ZORV_STACK_NEED
  needs[OP_RETURN] = 1;  // the result
  needs[OP_SWAP] = 0;    // reports its own underflow
  for (int op = kOpCodeLimit; op < 256; op++) needs[op] = needs[OriginalOpCode((uint8_t)op)];
  for (int op = OP_K_ADD; op <= OP_K_MOD; op++) needs[op] = 1;  // the left operand
  for (int op = OP_L_ADD; op <= OP_L_MOD; op++) needs[op] = 1;
  needs[OP_MULT_ADD] = needs[OP_MULT_ADD_STORE] = 3;                // and the sum's
  return needs;
}();
static constexpr uint8_t kMostStackNeeded = [] {
  uint8_t most = 0;
  for (uint8_t need : kStackNeeds) most = need > most ? need : most;
  return most;
}();
// Above stackFloor every instruction has what it needs: one comparison. A
// frame whose depth the verifier proved pops no more than it pushed, so its
// floor is the stack's bottom (PICK_TABLE): a script's top level, which sits
// there, runs without the test.
#define CHECK_STACK_NEEDS() \
  if (UNLIKELY(sp < stackFloor) && sp - vm.stack < kStackNeeds[*ip]) goto stack_underflow

int32_t RunInterpreter() {
  if (vm.frameCount == 0) return 0;
  vm.gcEnabled = 1;
  if (vm.dispatchState == DISPATCH_IDLE) vm.callbackFrame = -1;
  ResetPendingArrayIndices();
  // First run: everything loaded so far is never collected afterwards.
  if (vm.permanentObjects == nullptr && vm.objects != nullptr) PromoteToPermanent();

  // A debugger attached for this run (the computed-goto dispatch reads it).
  [[maybe_unused]] const bool watched = vm.debugger.debugMode;
  CallFrame* frame;
  uint8_t* ip;
  Value* sp;
  Value* slots;
  Value* constants;
  Value* const stackLimit = vm.stack + kStackSlots - kStackReserve;
  Value* const checkedFloor = vm.stack + kMostStackNeeded;
  Value* stackFloor = checkedFloor;

#define SAVE() (frame->ip = ip, vm.stackTop = sp)
#define LOAD()                                          \
  do {                                                  \
    frame = &vm.frames[vm.frameCount - 1];              \
    ip = frame->ip;                                     \
    sp = vm.stackTop;                                   \
    slots = frame->slots;                               \
    constants = frame->constants;                       \
    PICK_TABLE();                                       \
  } while (0)
#define READ_BYTE() (*ip++)
#define READ_U16() (ip += 2, OperandU16(ip - 2))
#define READ_CONSTANT() (constants[READ_U16()])
#define READ_STRING() AsString(READ_CONSTANT())
#define PUSH(value)                                    \
  do {                                                 \
    if (UNLIKELY(sp >= stackLimit)) goto stack_overflow; \
    *sp++ = (value);                                   \
  } while (0)
#define NEED(count)                                            \
  do {                                                         \
    if (UNLIKELY(sp - vm.stack < (count))) goto stack_underflow; \
  } while (0)
// An out-of-line operation on the stack; it may push frames or raise.
#define SLOW(call) \
  do {             \
    SAVE();        \
    call;          \
    LOAD();        \
    DISPATCH();    \
  } while (0)
#define RAISE(code, ...)                                  \
  do {                                                    \
    SAVE();                                               \
    Value raised_ = ThrowRuntimeError(code, __VA_ARGS__); \
    LOAD();                                               \
    *sp++ = raised_;                                      \
    DISPATCH();                                           \
  } while (0)
#define FATAL(message)                           \
  do {                                           \
    SAVE();                                      \
    ReportUnhandledException("%s", message);     \
    return 2;                                    \
  } while (0)
#define EVENT_CHECK()                                                                        \
  do {                                                                                       \
    if (UNLIKELY(vm.events.pending.load(std::memory_order_relaxed)) && vm.dispatchState == DISPATCH_IDLE) { \
      SAVE();                                                                                \
      TakeOnePendingEvent();                                                                 \
      LOAD();                                                                                \
    }                                                                                        \
  } while (0)
// Enters a closure called with its own arity while a frame is free; the
// arguments and the callee (slot 0) are on the stack. Otherwise falls through
// (CallClosure grows the frames or raises). The frame array never holds more
// than kMaxFrames frames, so one comparison covers both limits.
#define ENTER_CLOSURE(closure, argCount)                                        \
  do {                                                                          \
    ObjFunction* function_ = (closure)->function;                               \
    if (LIKELY(function_->arity == (argCount) && vm.frameCount < vm.frameCapacity)) { \
      frame->ip = ip;                                                           \
      frame++;                                                                  \
      vm.frameCount++;                                                          \
      frame->closure = (closure);                                               \
      frame->ip = ip = function_->chunk.code;                                   \
      frame->slots = slots = sp - (argCount)-1;                                 \
      frame->constants = constants = function_->chunk.constants;               \
      frame->proven = (uint32_t)function_->stackDepth - 1 < (uint32_t)(stackLimit - slots); \
      frame->plainReturn = true;                                                \
      PICK_TABLE();                                                             \
      EVENT_CHECK();                                                            \
      DISPATCH();                                                               \
    }                                                                           \
  } while (0)
// The end of a run whose last instruction is JUMP_IF_FALSE_POP: falls
// through on `condition`, else jumps. A JUMP right after the run (into a
// loop's body) is taken at once.
#define BRANCH_AFTER(end, condition)                         \
  do {                                                       \
    ip = (end);                                              \
    if (!(condition)) {                                      \
      ip += OperandU16(ip - 2);                              \
    } else if (*ip == OP_JUMP) {                             \
      ip += 3 + OperandU16(ip + 1);                          \
    }                                                        \
    QUICK_DISPATCH();                                        \
  } while (0)
// Superinstructions read their operands in place: ip is past the first opcode.
#define QUICK_END(name) (ip + QuickRunLength(OP_##name) - 1)
// The debugger's line hook: with debugging off this costs the one test in DISPATCH.
#define LINE_HOOK()                                                                   \
  do {                                                                                \
    if (DebuggerWantsLineHook() && vm.debugger.lineHook != nullptr && ip != ThrowCodeAddress()) { \
      SAVE();                                                                         \
      while (!vm.debugger.lineHook(frame)) {                                           \
      }                                                                               \
      ip = frame->ip;                                                                 \
    }                                                                                 \
  } while (0)

#if ZORV_COMPUTED_GOTO
  void* dispatchTable[256];
  for (void*& target : dispatchTable) target = &&L_UNKNOWN;
#define ZORV_SET_TARGET(name, number, operands, pops, pushes) dispatchTable[number] = &&L_##name;
  ZORV_OPCODES(ZORV_SET_TARGET)
#undef ZORV_SET_TARGET
#define ZORV_SET_QUICK_TARGET(name, first, length) dispatchTable[OP_##name] = &&L_##name;
  ZORV_QUICK_OPCODES(ZORV_SET_QUICK_TARGET)
#undef ZORV_SET_QUICK_TARGET
#define CASE(name) L_##name
#define DEFAULT_CASE L_UNKNOWN
  // With a debugger attached when the run starts, every instruction passes
  // the line hook first; without one, dispatch tests nothing.
  void* hookTable[256];
  void* const* table = dispatchTable;
  if (watched) {
    for (void*& target : hookTable) target = &&line_hook;
    table = hookTable;
  }
  // Superinstructions without their checks, for frames whose depth the
  // verifier proved and that fit below the limit.
  void* fastTable[256];
  for (int op = 0; op < 256; op++) fastTable[op] = dispatchTable[op];
#define ZORV_SET_FAST_TARGET(name, first, length) fastTable[OP_##name] = &&F_##name;
  ZORV_QUICK_OPCODES(ZORV_SET_FAST_TARGET)
#undef ZORV_SET_FAST_TARGET
  void* const* const quickTable = watched ? hookTable : fastTable;
  void* const* const checkedTable = table;
#define PICK_TABLE()                                      \
  do {                                                    \
    table = frame->proven ? quickTable : checkedTable;    \
    stackFloor = frame->proven ? vm.stack : checkedFloor; \
  } while (0)
#ifdef ZORV_TRACE_EXECUTION
  (void)table;
#define DISPATCH()                        \
  do {                                    \
    if (UNLIKELY(watched)) goto line_hook; \
    TRACE_INSTRUCTION();                  \
    CHECK_STACK_NEEDS();                  \
    goto* dispatchTable[*ip++];           \
  } while (0)
#else
#define DISPATCH()       \
  do {                   \
    CHECK_STACK_NEEDS(); \
    goto* table[*ip++];  \
  } while (0)
#endif
#else
#define CASE(name) case OP_##name
#define DEFAULT_CASE default
#define DISPATCH() goto next_instruction
#define PICK_TABLE() ((void)0)
#endif

  LOAD();
#if ZORV_COMPUTED_GOTO
  DISPATCH();
line_hook:
#ifndef ZORV_TRACE_EXECUTION
  ip--;  // reached through hookTable, past the opcode
#endif
  LINE_HOOK();
  TRACE_INSTRUCTION();
  CHECK_STACK_NEEDS();
  goto* dispatchTable[*ip++];
  {
#else
next_instruction:
  if (UNLIKELY(vm.debugger.debugMode)) LINE_HOOK();
  TRACE_INSTRUCTION();
  CHECK_STACK_NEEDS();
  switch (*ip++) {
#endif

    CASE(HALT) : FATAL("System Halt requested by script.");

    CASE(JUMP) : {
      uint16_t offset = READ_U16();
      ip += offset;
      DISPATCH();
    }
    CASE(JUMP_IF_FALSE) : {
      uint16_t offset = READ_U16();
      Value v = sp[-1];
      if (v == FALSE_VAL || v == NIL_VAL || (v != TRUE_VAL && IsFalsey(v))) ip += offset;
      DISPATCH();
    }
    CASE(JUMP_IF_TRUE) : {
      uint16_t offset = READ_U16();
      Value v = sp[-1];
      if (v == TRUE_VAL || (v != FALSE_VAL && v != NIL_VAL && !IsFalsey(v))) ip += offset;
      DISPATCH();
    }
    CASE(JUMP_IF_FALSE_POP) : {
      uint16_t offset = READ_U16();
      Value v = *--sp;
      if (v == FALSE_VAL || v == NIL_VAL || (v != TRUE_VAL && IsFalsey(v))) ip += offset;
      DISPATCH();
    }
    CASE(JUMP_IF_TRUE_POP) : {
      uint16_t offset = READ_U16();
      Value v = *--sp;
      if (v == TRUE_VAL || (v != FALSE_VAL && v != NIL_VAL && !IsFalsey(v))) ip += offset;
      DISPATCH();
    }
    CASE(JUMP_CMP) : {
      uint16_t offset = READ_U16();
      NEED(2);
      Value c = *--sp;
      if (ValuesEqual(sp[-1], c)) {
        sp--;
      } else {
        ip += offset;
      }
      DISPATCH();
    }
    CASE(LOOP) : {
      uint16_t offset = READ_U16();
      ip -= offset;
      EVENT_CHECK();
      DISPATCH();
    }

    CASE(RETURN) :
    op_return : {
      // A frame the interpreter entered with nothing to end: the first frame
      // came from CallClosure, so there is always a caller.
      if (UNLIKELY(!frame->plainReturn)) goto full_return;
      slots[0] = sp[-1];
      sp = slots + 1;
      vm.frameCount--;
    resume_caller:
      frame--;
      ip = frame->ip;
      slots = frame->slots;
      constants = frame->constants;
      PICK_TABLE();
      EVENT_CHECK();
      DISPATCH();
    }
    full_return : {
      Value result = *--sp;
      if (vm.openUpvalues != nullptr) CloseUpvalues(slots);
      const int index = vm.frameCount - 1;
      // Try blocks of the returning frame end with it.
      while (vm.tryCount > 0 && vm.tryHandlers[vm.tryCount - 1].frameIndex >= index) vm.tryCount--;
      vm.frameCount--;
      if (vm.frameCount == 0) {
        vm.stackTop = slots;
        return 0;
      }
      sp = slots;
      *sp++ = result;
      if (vm.dispatchState == DISPATCH_CALLBACK_RUNNING && index == vm.callbackFrame) {
        vm.callbackFrame = -1;
        vm.dispatchState = DISPATCH_IDLE;
        sp--;  // an event callback's result is discarded
      }
      goto resume_caller;
    }

    CASE(CONSTANT) : {
      Value constant = READ_CONSTANT();
      PUSH(constant);
      DISPATCH();
    }
    CASE(CONSTANT8) : {
      Value constant = constants[READ_BYTE()];
      PUSH(constant);
      DISPATCH();
    }
    CASE(NIL) : PUSH(NIL_VAL);
    DISPATCH();
    CASE(TRUE) : PUSH(TRUE_VAL);
    DISPATCH();
    CASE(FALSE) : PUSH(FALSE_VAL);
    DISPATCH();

    CASE(DEFGLOBAL) : {
      Value name = READ_CONSTANT();
      NEED(1);
      if (Entry* global = FindGlobalEntry(name)) {  // defined again
        global->value = *--sp;
        DISPATCH();
      }
      SAVE();  // the value stays on the stack while the table may grow
      TableSet(&vm.globals, ObjValue(AsString(name)), sp[-1]);
      sp--;
      DISPATCH();
    }
    CASE(GETGLOBAL) :
    op_getglobal : {
      Value name = READ_CONSTANT();
      Entry* global = FindGlobalEntry(name);
      if (UNLIKELY(global == nullptr)) RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", AsString(name)->chars);
      PUSH(global->value);
      DISPATCH();
    }
    CASE(SETGLOBAL) :
    op_setglobal : {
      Value name = READ_CONSTANT();
      NEED(1);
      Entry* global = FindGlobalEntry(name);
      if (UNLIKELY(global == nullptr)) RAISE(ERR_NAME_NOT_FOUND, "Undefined variable '%s'.", AsString(name)->chars);
      global->value = sp[-1];
      DISPATCH();
    }

    CASE(GETLOCAL) : {
      Value* local = slots + (uint8_t)READ_U16();
      if (UNLIKELY(local >= sp)) goto bad_local;
      PUSH(*local);
      DISPATCH();
    }
    CASE(SETLOCAL) : {
      Value* local = slots + (uint8_t)READ_U16();
      if (UNLIKELY(local >= sp)) goto bad_local;
      *local = sp[-1];
      DISPATCH();
    }
    CASE(GETLOCAL8) :
    op_getlocal8 : {
      Value* local = slots + READ_BYTE();
      if (UNLIKELY(local >= sp)) goto bad_local;
      PUSH(*local);
      DISPATCH();
    }
    CASE(SETLOCAL8) : {
      Value* local = slots + READ_BYTE();
      if (UNLIKELY(local >= sp)) goto bad_local;
      *local = sp[-1];
      DISPATCH();
    }
    CASE(GET_UPVALUE) : {
      uint8_t index = READ_BYTE();
      if (UNLIKELY(index >= frame->closure->upvalueCount)) goto bad_upvalue;
      PUSH(*frame->closure->upvalues[index]->location);
      DISPATCH();
    }
    CASE(SET_UPVALUE) : {
      uint8_t index = READ_BYTE();
      if (UNLIKELY(index >= frame->closure->upvalueCount)) goto bad_upvalue;
      *frame->closure->upvalues[index]->location = sp[-1];
      DISPATCH();
    }
    CASE(CLOSE_UPVALUE) : {
      CloseUpvalues(sp - 1);
      sp--;
      DISPATCH();
    }
    CASE(CLOSURE) : {
      Value constant = READ_CONSTANT();
      if (!IsObjKind(OBJ_FUNCTION, constant)) RAISE(ERR_TYPE_MISMATCH, "Can only call functions and classes.");
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SAVE();
      ObjClosure* closure = NewClosure(AsFunction(constant));
      *sp++ = ObjValue(closure);  // reachable while the upvalues are captured
      vm.stackTop = sp;
      for (int i = 0; i < closure->upvalueCount; i++) {
        uint8_t isLocal = READ_BYTE();
        uint8_t index = READ_BYTE();
        if (isLocal) {
          if (UNLIKELY(slots + index >= sp)) goto bad_local;
          closure->upvalues[i] = CaptureUpvalue(slots + index);
          frame->plainReturn = false;  // its return closes the upvalue
        } else {
          if (UNLIKELY(index >= frame->closure->upvalueCount)) goto bad_upvalue;
          closure->upvalues[i] = frame->closure->upvalues[index];
        }
      }
      DISPATCH();
    }

    CASE(POP) : sp--;
    DISPATCH();
    CASE(DUPTOP) : {
      Value top = sp[-1];
      PUSH(top);
      DISPATCH();
    }
    CASE(SWAP) : {
      if (sp - vm.stack < 2) FATAL("Stack underflow on oSWAP instruction.");
      Value top = sp[-1];
      sp[-1] = sp[-2];
      sp[-2] = top;
      DISPATCH();
    }

    CASE(BUILD_LIST) : {
      uint16_t count = READ_U16();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(BuildList(count));
    }
    CASE(BUILD_MAP) : {
      uint16_t count = READ_U16();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(BuildMap(count));
    }
    CASE(BUILD_ARRAY) : {
      uint8_t dimensions = READ_BYTE();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(BuildArray(dimensions));
    }
    CASE(STRUCT) : {
      ObjString* name = READ_STRING();
      uint8_t fieldCount = READ_BYTE();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(BuildStructDefinition(name, fieldCount));
    }
    CASE(LOAD_INDEX) : {
      NEED(2);
      Value index = sp[-1];
      Value container = sp[-2];
      Value found;
      if (FastElement(container, index, &found, *ip == OP_LOAD_INDEX_END)) {
        sp[-2] = found;
        sp--;
        if (*ip == OP_LOAD_INDEX_END) ip += 2;
        DISPATCH();
      }
      if (IsObjKind(OBJ_ARRAY, container)) {
        if (StartArrayIndices(container, index, sp - 2)) DISPATCH();  // a[i] waits for more indices
        // a[i][j] complete: [i, a, j] with a waiting for one index.
        Value* element;
        if (*ip == OP_LOAD_INDEX_END && ip[1] != 1 && sp - vm.stack >= 3 && WaitsForOneIndex(sp - 2) &&
            FastArrayElement2(container, sp[-3], index, &element)) {
          vm.pendingArrayCount--;
          sp[-3] = *element;
          sp -= 2;
          ip += 2;
          DISPATCH();
        }
      }
      SLOW(LoadIndex());
    }
    CASE(LOAD_INDEX_END) : {
      uint8_t count = READ_BYTE();
      NEED(1);
      if (!IsObjKind(OBJ_ARRAY, sp[-1])) DISPATCH();
      SLOW(LoadIndexEnd(count));
    }
    CASE(STORE_INDEX) : {
    op_store_index:  // ip is past the opcode
      NEED(3);
      if (Value* slot = FastStoreSlot(sp[-3], sp[-2])) {
        *slot = sp[-1];
        sp -= 2;
        DISPATCH();
      }
      // In a proven frame every access ended before the store, so an array
      // waiting at the container or above is left over: the store takes
      // exactly its three values.
      if (frame->proven) {
        DropPendingArrayIndices(sp - 3);
        SLOW(StoreIndex());
      }
      // a[i][j] = v: [i, a, j, v] with a waiting for one index.
      Value* element;
      if (sp - vm.stack >= 4 && WaitsForOneIndex(sp - 3) && FastArrayElement2(sp[-3], sp[-4], sp[-2], &element)) {
        vm.pendingArrayCount--;
        *element = sp[-1];
        sp[-4] = sp[-3];
        sp -= 3;
        DISPATCH();
      }
      SLOW(StoreIndex());
    }
    CASE(SET_IN_ARRAY) : {
      NEED(3);
      SLOW(SetInArray());
    }

    CASE(SET_PROPERTY) : {
      ObjString* name = READ_STRING();
      NEED(2);
      if (IsInstanceValue(sp[-2])) {  // an existing field, stored as TableSet would
        Table* fields = &AsInstance(sp[-2])->fields;
        Entry* field = FindFieldEntry(fields, name);
        if (field != nullptr && TableHasRoomForOneMore(fields)) {
          field->value = sp[-1];
          sp[-2] = sp[-1];
          sp--;
          DISPATCH();
        }
      }
      SLOW(SetProperty(name));
    }
    CASE(GET_PROPERTY) : {
      ObjString* name = READ_STRING();
      NEED(1);
      if (IsInstanceValue(sp[-1])) {
        Entry* field = FindFieldEntry(&AsInstance(sp[-1])->fields, name);
        if (field != nullptr) {
          sp[-1] = field->value;
          DISPATCH();
        }
      }
      SLOW(GetProperty(name));
    }
    CASE(SET_PROPERTY_PRIVATE) : {
      ObjString* name = READ_STRING();
      NEED(2);
      SLOW(SetPrivateProperty(name));
    }
    CASE(GET_PROPERTY_PRIVATE) : {
      ObjString* name = READ_STRING();
      NEED(1);
      SLOW(GetPrivateProperty(name));
    }
    CASE(GET_SUPER) : {
      ObjString* name = READ_STRING();
      NEED(2);
      SLOW(GetSuper(name));
    }
    CASE(CLASS) : {
      ObjString* name = READ_STRING();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(MakeClass(name));
    }
    CASE(INHERIT) : {
      NEED(2);
      SLOW(InheritClass());
    }
    CASE(METHOD) : {
      ObjString* name = READ_STRING();
      NEED(2);
      SLOW(DefineMethod(name));
    }
    CASE(ENUM) : {
      ObjString* name = READ_STRING();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(MakeEnum(name));
    }
    CASE(ENUMSETVALUE) : {
      ObjString* name = READ_STRING();
      NEED(2);
      SLOW(SetEnumMember(name));
    }

    CASE(CALL) :
      NEED(*ip + 1);
      ip++;
    op_call : {  // ip is past the count of arguments, which are on the stack
      const uint8_t argCount = ip[-1];
      Value callee = sp[-1 - argCount];
      if (IsObjKind(OBJ_CLOSURE, callee)) {
        ObjClosure* closure = AsClosure(callee);
        ENTER_CLOSURE(closure, argCount);
      } else if (IsObjKind(OBJ_NATIVE, callee)) {  // args[0] is the native itself
        Value result;
        if (TryNativeShortcut(AsNative(callee)->shortcut, argCount, sp - 1 - argCount, &result)) {
          sp -= argCount;
          sp[-1] = result;
          DISPATCH();
        }
        SAVE();
        CallNative(AsNative(callee), argCount);
        LOAD();
        EVENT_CHECK();
        DISPATCH();
      }
      SAVE();
      CallValue(argCount, callee);
      LOAD();
      EVENT_CHECK();
      DISPATCH();
    }
    CASE(INVOKE) :
      NEED(ip[2] + 1);
      ip += 3;
    op_invoke : {  // ip is past the name and the count of arguments, which are on the stack
      ObjString* name = AsString(constants[OperandU16(ip - 3)]);
      const uint8_t argCount = ip[-1];
      Value receiver = sp[-1 - argCount];
      // A class method of an instance: no field and no built-in instance method of that name.
      if (IsInstanceValue(receiver)) {
        ObjInstance* instance = AsInstance(receiver);
        if (FindFieldEntry(&instance->fields, name) == nullptr) {
          if (ObjClosure* closure = FindInvokedMethod(instance->klass, name)) ENTER_CLOSURE(closure, argCount);
        }
      } else if (Table* methods = BuiltinMethodTable(receiver)) {  // a native method of a built-in kind
        Entry* method = FindMethodEntry(methods, name);
        if (method != nullptr && IsObjKind(OBJ_NATIVE, method->value)) {
          Value result;
          if (TryNativeShortcut(AsNative(method->value)->shortcut, argCount, sp - 1 - argCount, &result)) {
            sp -= argCount;
            sp[-1] = result;
            DISPATCH();
          }
          SAVE();
          CallNative(AsNative(method->value), argCount);
          LOAD();
          EVENT_CHECK();
          DISPATCH();
        }
      }
      SAVE();
      Invoke(name, argCount);
      LOAD();
      EVENT_CHECK();
      DISPATCH();
    }
    CASE(SUPER_INVOKE) : {
      ObjString* name = READ_STRING();
      uint8_t argCount = READ_BYTE();
      NEED(argCount + 2);
      SAVE();
      SuperInvoke(name, argCount);
      LOAD();
      EVENT_CHECK();
      DISPATCH();
    }
    CASE(INVOKE_INSIDE) : {
      ObjString* name = READ_STRING();
      uint8_t argCount = READ_BYTE();
      NEED(argCount + 1);
      SAVE();
      InvokeInside(name, argCount);
      LOAD();
      EVENT_CHECK();
      DISPATCH();
    }

    CASE(DELOBJ) : {
      NEED(1);
      if (IsObj(sp[-1])) {
        SAVE();
        ClearObjectContents(AsObj(sp[-1]));
      }
      DISPATCH();
    }

    // Operators: two integers never leave the instruction.
#define COMPARISON_CASE(op)                                   \
  CASE(op) : {                                                \
    bool result_;                                             \
    if (LIKELY(FastComparison<OP_##op>(sp[-2], sp[-1], &result_))) { \
      sp[-2] = BoolValue(result_);                            \
      sp--;                                                   \
      DISPATCH();                                             \
    }                                                         \
    SLOW(BinaryOperation(OP_##op));                           \
  }
    COMPARISON_CASE(EQU)
    COMPARISON_CASE(NEQ)
    COMPARISON_CASE(GRT)
    COMPARISON_CASE(GEQ)
    COMPARISON_CASE(LES)
    COMPARISON_CASE(LEQ)
#undef COMPARISON_CASE
#define ARITHMETIC_CASE(op)                                   \
  CASE(op) : {                                                \
    Value result_;                                            \
    if (LIKELY(FastArithmetic<OP_##op>(sp[-2], sp[-1], &result_))) { \
      sp[-2] = result_;                                       \
      sp--;                                                   \
      DISPATCH();                                             \
    }                                                         \
    SLOW(BinaryOperation(OP_##op));                           \
  }
    ARITHMETIC_CASE(ADD)
    ARITHMETIC_CASE(SUB)
    ARITHMETIC_CASE(MULT)
    ARITHMETIC_CASE(DIV)
    ARITHMETIC_CASE(MOD)
#undef ARITHMETIC_CASE
    CASE(IDIV) : {
      Value b = sp[-1], a = sp[-2];
      if (LIKELY(IsIntPair(a, b) && AsInt(b) != 0)) {
        sp[-2] = IntValue(WrapToInt32((double)((float)AsInt(a) / (float)AsInt(b))));
        sp--;
        DISPATCH();
      }
      SLOW(BinaryOperation(OP_IDIV));
    }
#define BITWISE_CASE(op, expression)                          \
  CASE(op) : {                                                \
    Value b = sp[-1], a = sp[-2];                             \
    if (LIKELY(IsIntPair(a, b))) {                            \
      uint32_t x = (uint32_t)AsInt(a), y = (uint32_t)AsInt(b); \
      sp[-2] = IntValue((int32_t)(expression));               \
      sp--;                                                   \
      DISPATCH();                                             \
    }                                                         \
    SLOW(BinaryOperation(OP_##op));                           \
  }
    BITWISE_CASE(ANDB, x & y)
    BITWISE_CASE(ORB, x | y)
    BITWISE_CASE(XOR, x ^ y)
    BITWISE_CASE(SHL, x << (y & 31u))
    BITWISE_CASE(SHR, x >> (y & 31u))
#undef BITWISE_CASE
    CASE(INC) : {
      Value v = sp[-1];
      if (LIKELY(IsInt(v))) {
        sp[-1] = IntValue(WrapAdd(AsInt(v), 1));
        DISPATCH();
      }
      SLOW(UnaryOperation(OP_INC));
    }
    CASE(DEC) : {
      Value v = sp[-1];
      if (LIKELY(IsInt(v))) {
        sp[-1] = IntValue(WrapSub(AsInt(v), 1));
        DISPATCH();
      }
      SLOW(UnaryOperation(OP_DEC));
    }
    CASE(NEGATE) : {
      Value v = sp[-1];
      if (LIKELY(IsInt(v))) {
        sp[-1] = IntValue(WrapNegate(AsInt(v)));
        DISPATCH();
      }
      SLOW(UnaryOperation(OP_NEGATE));
    }
    CASE(NOT) : {
      Value v = sp[-1];
      if (!IsInstanceValue(v)) {
        sp[-1] = BoolValue(IsFalsey(v));
        DISPATCH();
      }
      SLOW(UnaryOperation(OP_NOT));
    }
    CASE(NOTB) : {
      Value v = sp[-1];
      if (LIKELY(IsInt(v))) {
        sp[-1] = IntValue((int32_t)~(uint32_t)AsInt(v));
        DISPATCH();
      }
      SLOW(UnaryOperation(OP_NOTB));
    }

    CASE(VAL_ITEM_COUNT) : {
      NEED(1);
      sp[-1] = IntValue(ItemCount(sp[-1]));
      DISPATCH();
    }
    CASE(TYPE) : {
      NEED(1);
      sp[-1] = IntValue(TypeCode(sp[-1]));
      DISPATCH();
    }
    CASE(SWCASE) : {
      uint8_t count = READ_BYTE();
      if (count > 0) {
        NEED(count + 1);
        Value subject = sp[-1 - count];
        Value chosen = sp[-count];  // c1 when none is equal
        for (int i = 1; i <= count; i++) {
          Value candidate = sp[-i];  // from c_n down to c_1
          if (ValuesEqual(subject, candidate)) {
            chosen = candidate;
            break;
          }
        }
        sp -= count;
        *sp++ = chosen;
      }
      DISPATCH();
    }
    CASE(PRINT) : {
      NEED(1);
      SAVE();
      PrintValue(sp[-1]);
      sp--;
      DISPATCH();
    }
    CASE(PRINTLN) : {
      fputs("\n", stdout);
      fflush(stdout);
      DISPATCH();
    }

    CASE(USEMODULE) : {
      uint8_t index = READ_BYTE();
      SLOW(UseModule(index));
    }
    CASE(GETMODULE) : {
      uint8_t index = READ_BYTE();
      if (UNLIKELY(sp >= stackLimit)) goto stack_overflow;
      SLOW(GetModule(index));
    }
    CASE(SETMODULE) : {
      uint8_t index = READ_BYTE();
      PUSH(IntValue(index));
      DISPATCH();
    }
    CASE(GETMODULPROP) : {
      ObjString* name = READ_STRING();
      NEED(1);
      SLOW(GetModuleMember(name));
    }

    CASE(EXIT) : {
      SAVE();
      ReportExitTrace();
      return 0;
    }
    CASE(SETUP_CATCH) : {
      uint16_t offset = READ_U16();
      if (vm.tryCount >= kMaxTryHandlers) FATAL("Too many nested try-catch blocks.");
      vm.tryHandlers[vm.tryCount++] = TryHandler{vm.frameCount - 1, ip + offset, sp};
      frame->plainReturn = false;  // its return ends the try block
      DISPATCH();
    }
    CASE(POP_CATCH) : {
      if (vm.tryCount == 0) FATAL("No active try-catch blocks to close.");
      vm.tryCount--;
      DISPATCH();
    }
    CASE(THROW) : {
      NEED(1);
      SAVE();
      if (!ThrowException(&frame)) return 2;
      LOAD();
      DropPendingArrayIndices(sp - 1);  // the stack was reset below the exception
      DISPATCH();
    }

    CASE(BUILD_ITER) : {
      NEED(1);
      SLOW(BuildIterator());
    }
    CASE(ITER_CHECK) : {
      NEED(1);
      if (!IsObjKind(OBJ_ITERATOR, sp[-1])) RAISE(ERR_TYPE_MISMATCH, "Object is not iterable.");
      ObjIterator* iterator = AsIterator(sp[-1]);
      PUSH(BoolValue(iterator->position < iterator->count));
      DISPATCH();
    }
    CASE(ITER_INC) : {
      NEED(1);
      if (!IsObjKind(OBJ_ITERATOR, sp[-1])) RAISE(ERR_TYPE_MISMATCH, "Object is not iterable.");
      ObjIterator* iterator = AsIterator(sp[-1]);
      iterator->position = WrapAdd(iterator->position, 1);
      PUSH(IntValue(iterator->position));
      DISPATCH();
    }
    CASE(ITER_GET) : {
      NEED(1);
      if (IsObjKind(OBJ_ITERATOR, sp[-1])) {
        const ObjIterator* iterator = AsIterator(sp[-1]);
        if (iterator->target->kind == OBJ_LIST) {
          const ObjList* list = (const ObjList*)iterator->target;
          if (iterator->position >= 0 && iterator->position < list->count) {
            sp[-1] = list->items[iterator->position];
            DISPATCH();
          }
        }
      }
      SLOW(IteratorGet());
    }

#define QUICK_CHECK(condition) (condition)
#define QUICK_LABEL(name) name##_checked
#define QUICK_DISPATCH() DISPATCH()
#include "vm/interpreter_quick.inc"
#undef QUICK_CHECK
#undef QUICK_LABEL
#undef QUICK_DISPATCH
#if ZORV_COMPUTED_GOTO
#undef CASE
#define CASE(name) F_##name
#ifdef NDEBUG
#define QUICK_CHECK(condition) true
#else
#define QUICK_CHECK(condition) (assert(condition), true)
#endif
#define QUICK_LABEL(name) name##_fast
// Within a proven frame no instruction can find too few values on the stack.
#ifdef ZORV_TRACE_EXECUTION
#define QUICK_DISPATCH() DISPATCH()
#else
#define QUICK_DISPATCH() goto* table[*ip++]
#endif
#include "vm/interpreter_quick.inc"
#undef QUICK_CHECK
#undef QUICK_LABEL
#undef QUICK_DISPATCH
#undef CASE
#define CASE(name) L_##name
#endif

    DEFAULT_CASE : FATAL("Unknown Opcode encountered.");
  }

stack_overflow:
  SAVE();
  StackOverflowError();
  LOAD();
  DISPATCH();

stack_underflow:
  FATAL("Stack underflow.");

bad_upvalue:
  RAISE(ERR_INDEX_OUT_OF_RANGE, "Upvalue index out of range.");

// Only a corrupt program names a local above the stack top.
bad_local:
  FATAL("Local slot out of range.");

#undef SAVE
#undef LOAD
#undef READ_BYTE
#undef READ_U16
#undef READ_CONSTANT
#undef READ_STRING
#undef PUSH
#undef NEED
#undef SLOW
#undef RAISE
#undef FATAL
#undef EVENT_CHECK
#undef LINE_HOOK
#undef ENTER_CLOSURE
#undef BRANCH_AFTER
#undef PICK_TABLE
#undef QUICK_END
#undef STEP_LOCAL
#undef CASE
#undef DEFAULT_CASE
#undef DISPATCH
}
