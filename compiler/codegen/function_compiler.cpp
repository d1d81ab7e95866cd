// Generator core: emission, constants, jumps, locals, upvalues, scopes, name
// resolution and the start and end of every function.
#include <cstdio>
#include <memory>

#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/compile_session.h"
#include "compiler/codegen/console_text.h"
#include "compiler/codegen/disassembler.h"
#include "compiler/codegen/symbols.h"
#include "vm/native_modules.h"
#include "vm/opcodes.h"
#include "vm/string.h"

// ---- emission ---------------------------------------------------------------

void CompileSession::emitByteSlow(uint8_t byte) {
  // Writes one byte to the chunk of the function being compiled, tagged with currentLine. Only in
  // the top-level chunk, and only while a debug generator has a current file, does it also keep
  // the map from byte offset to file index.
  Chunk* chunk = &current->function->chunk;
  if (current == &top && hasDebugGenerator() && debugCurrentFile() >= 0) {
    // The file of each top-level byte; a byte in the same file as the byte
    // just before it needs no entry of its own.
    const int file = debugCurrentFile();
    // A new entry is made for the first recorded byte, when the previous recorded top-level byte
    // was not at count - 1, or when the file changes. Example: bytes 0 to 9 from file 2 and then
    // byte 10 from file 3 give the entries 0 -> 2 and 10 -> 3. The top chunk only grows, so each
    // key is past the last one and the end is the hint.
    if (mainFileIndex.empty() || chunk->count != lastMainOffset + 1 || file != lastMainFile)
      mainFileIndex.emplace_hint(mainFileIndex.end(), chunk->count, file);
    lastMainOffset = chunk->count;
    lastMainFile = file;
  }
  WriteChunk(chunk, byte, (uint16_t)currentLine);
}

void CompileSession::emitBytes(uint8_t a, uint8_t b) {
  emitByte(a);
  emitByte(b);
}

// Two-byte operands are written high byte first: 0x0102 becomes 0x01 and then 0x02.
void CompileSession::emitShortOperand(uint16_t operand) { emitBytes((uint8_t)(operand >> 8), (uint8_t)(operand & 0xFF)); }

void CompileSession::emitWithConstant(uint8_t op, uint16_t constant) {
  emitByte(op);
  emitShortOperand(constant);
}

// Writes the jump with a 0xFFFF placeholder and returns the offset of its first operand byte,
// which patchJump needs once the target is known.
int32_t CompileSession::emitJump(uint8_t op) {
  emitByte(op);
  emitBytes(0xFF, 0xFF);
  return codeSize() - 2;
}

int32_t CompileSession::patchJump(int32_t offset) {
  // The distance is counted from the byte after the two operand bytes to the current end. Example:
  // operands at 6 and 7 with a code size of 20 give 12, and 8 + 12 = 20.
  int32_t distance = codeSize() - offset - 2;
  if (distance > 65535) addError("Compiler", " Too much code to jump over. Max Jump 65535 bytes.");
  uint8_t* code = current->function->chunk.code;
  code[offset] = (uint8_t)((distance >> 8) & 0xFF);
  code[offset + 1] = (uint8_t)(distance & 0xFF);
  return offset;
}

void CompileSession::emitLoop(int32_t start) {
  emitByte(OP_LOOP);
  // The +2 counts the two operand bytes not yet written, so the backward distance runs from the
  // end of this instruction back to start. Example: start 10 and OP_LOOP at 20 give a code size of
  // 21 and a distance of 13, and 23 - 13 = 10.
  int32_t distance = codeSize() - start + 2;
  if (distance > 65535) addError("Compiler", " Loop body too large.");
  emitBytes((uint8_t)((distance >> 8) & 0xFF), (uint8_t)(distance & 0xFF));
}

// ---- constants --------------------------------------------------------------

uint16_t CompileSession::makeConstant(Value value) {
  int index = AddConstant(&current->function->chunk, value);
  // An index above 65535 cannot fit a 16-bit operand. The error is reported and index 0 is
  // returned, so code generation goes on.
  if (index > 65535) {
    addError("Compiler", " Too many constants in one chunk.");
    return 0;
  }
  return (uint16_t)index;
}

void CompileSession::emitConstant(Value value) {
  uint16_t index = makeConstant(value);
  // Indices below 256 take the one-byte operand form.
  if (index < 256) emitBytes(OP_CONSTANT8, (uint8_t)index);
  else emitWithConstant(OP_CONSTANT, index);
}

uint16_t CompileSession::nameConstant(const std::string& name) {
  return makeConstant(ObjValue(CopyString(name.data(), (int32_t)name.size())));
}

// ---- locals, scopes and upvalues --------------------------------------------

void CompileSession::addLocal(TokenText name) {
  if (current->localCount == kMaxLocals) {
    addError("Compiler", " Too many local variables in function.");
    return;
  }
  int slot = current->localCount++;
  Local& local = current->locals[slot];
  local.name = name;
  // Depth -1 marks a local that is declared but not yet initialized. findLocal reports a read of
  // it, and markInitialized later sets its real depth.
  local.depth = -1;
  local.captured = false;
  local.iterator = false;
  debugAddLocal(slot, current->scopeDepth, name);
}

void CompileSession::declareLocal(TokenText name) {
  // At depth 0 names are globals, bound later by OP_DEFGLOBAL in defineName, so no slot is taken.
  if (current->scopeDepth == 0) return;
  for (int i = current->localCount - 1; i >= 0; i--) {
    Local& local = current->locals[i];
    // The scan walks back from the newest local and stops at the first initialized local of an
    // outer scope. A local still at depth -1 counts as current scope. A duplicate is reported, but
    // the local is still added.
    if (local.depth != -1 && local.depth < current->scopeDepth) break;
    if (local.name == name) addError("Compiler", " Already a variable with this name in this scope.");
  }
  addLocal(name);
}

int CompileSession::findLocal(FunctionCompiler* record, TokenText name) {
  // Searching from the newest slot lets an inner local shadow an outer one of the same name. A
  // local still at depth -1 is reported, yet its slot is returned.
  for (int i = record->localCount - 1; i >= 0; i--) {
    if (record->locals[i].name == name) {
      if (record->locals[i].depth == -1) addError("Compiler", " Can't read local variable in its own initializer.");
      return i;
    }
  }
  return -1;
}

int CompileSession::addUpvalue(FunctionCompiler* record, uint16_t index, bool isLocal) {
  int count = record->function->upvalueCount;
  // A variable captured twice shares one upvalue entry, keyed by index and isLocal together.
  for (int i = 0; i < count; i++) {
    if (record->upvalues[i].index == index && record->upvalues[i].isLocal == isLocal) return i;
  }
  // On overflow, 0 is returned after the error is reported.
  if (count == kMaxUpvalues) {
    addError("Parser", " Too many closure variables in function.");
    return 0;
  }
  record->upvalues[count].index = index;
  record->upvalues[count].isLocal = isLocal;
  // The iterator flag starts false; findUpvalue copies it from the captured variable.
  record->upvalues[count].iterator = false;
  return record->function->upvalueCount++;
}

int CompileSession::findUpvalue(FunctionCompiler* record, TokenText name) {
  // A record with no enclosing function ends the recursion with -1.
  if (!record->enclosing) return -1;
  int slot = findLocal(record->enclosing, name);
  if (slot != -1) {
    // Marking the local captured makes endScope emit OP_CLOSE_UPVALUE for it instead of OP_POP.
    // The slot is kept to its low byte.
    record->enclosing->locals[slot].captured = true;
    int index = addUpvalue(record, (uint16_t)(slot & 0xFF), true);
    record->upvalues[index].iterator = record->enclosing->locals[slot].iterator;
    return index;
  }
  // If the name is not a local of the enclosing function, it is resolved as an upvalue of that
  // function, recursively, and captured with isLocal false. A variable two functions out therefore
  // passes through every function between.
  int outer = findUpvalue(record->enclosing, name);
  if (outer != -1) {
    int index = addUpvalue(record, (uint16_t)outer, false);
    record->upvalues[index].iterator = record->enclosing->upvalues[outer].iterator;
    return index;
  }
  return -1;
}

void CompileSession::beginScope() { current->scopeDepth++; }

void CompileSession::endScope() {
  current->scopeDepth--;
  // Locals deeper than the new depth leave the stack newest first, one instruction each. A
  // captured local is closed rather than popped.
  while (current->localCount > 0 && current->locals[current->localCount - 1].depth > current->scopeDepth) {
    Local& local = current->locals[current->localCount - 1];
    debugCloseLocal(current->localCount - 1, local.depth, local.name);
    emitByte(local.captured ? OP_CLOSE_UPVALUE : OP_POP);
    current->localCount--;
  }
}

void CompileSession::discardLocalsAbove(int32_t depth) {
  // Emits the same pops as endScope but keeps the locals declared. This serves a jump that leaves
  // scopes while the code after it still compiles inside them.
  for (int i = current->localCount - 1; i >= 0 && current->locals[i].depth > depth; i--)
    emitByte(current->locals[i].captured ? OP_CLOSE_UPVALUE : OP_POP);
}

void CompileSession::emitPopCatches(int32_t count) {
  for (int i = 0; i < count; i++) emitByte(OP_POP_CATCH);
}

void CompileSession::markInitialized() {
  // At global scope the value was bound through OP_DEFGLOBAL. Otherwise, giving the newest local
  // the current depth makes it readable.
  if (current->scopeDepth == 0 || current->localCount == 0) return;
  current->locals[current->localCount - 1].depth = current->scopeDepth;
}

void CompileSession::defineName(uint16_t nameConstantIndex) {
  // A local's value already sits in its stack slot, so only its depth is set. A global is bound by
  // its name constant.
  if (current->scopeDepth > 0) markInitialized();
  else emitWithConstant(OP_DEFGLOBAL, nameConstantIndex);
}

// ---- names ------------------------------------------------------------------

namespace {

// findNativeModule of a name, remembered by its text number.
int nativeModuleOf(TokenText name) {
  static TextMemo modules;
  return modules.get(name, [](TokenText text) { return findNativeModule(text.data(), text.size()); });
}

}  // namespace

void CompileSession::accessVariable(ASTNode* node) {
  int kind = nodeKindOf(node);
  // An indexed read goes straight to compileIndex.
  if (kind == nIndexExpr) {
    compileIndex(static_cast<ASTIndexExpr*>(node), nullptr);
    return;
  }
  bool isWrite = kind == nAssignExpr;
  const TokenText name = variableNameOf(node);
  // The assigned value is compiled first, so it is on the stack when emitVariable emits the store.
  if (isWrite) compileNode(static_cast<ASTAssignExpr*>(node)->value);

  if (kind == nIdentifier) {
    // A predefined name compiles its node in place of any lookup.
    auto constant = predefined.find(name);
    if (constant != predefined.end()) {
      compileNode(constant->second);
      return;
    }
    if (isForeachVariable(name)) {
      int slot = findLocal(current, name);
      int upvalue = slot == -1 ? findUpvalue(current, name) : -1;
      // The iterator flag comes from the local or upvalue the name resolves to. A name found in
      // neither counts as an iterator.
      bool iterator = slot != -1 ? current->locals[slot].iterator
                      : upvalue != -1 ? current->upvalues[upvalue].iterator
                                      : true;
      // A parameter or inner local that shadows the loop variable reads normally.
      if (iterator) {
        if (slot != -1) emitBytes(OP_GETLOCAL8, (uint8_t)slot);
        else if (upvalue != -1) emitBytes(OP_GET_UPVALUE, (uint8_t)upvalue);
        // OP_ITER_GET turns the loaded iterator into its current item.
        emitByte(OP_ITER_GET);
        return;
      }
    }
  }

  emitVariable(name, isWrite, node);
}

// Local, upvalue, native module (only when a node asks: plain stores and the
// loads of this and super never name a module), then global.
void CompileSession::emitVariable(TokenText name, bool isWrite, ASTNode* node) {
  int slot = findLocal(current, name);
  if (slot != -1) {
    emitBytes(isWrite ? OP_SETLOCAL8 : OP_GETLOCAL8, (uint8_t)slot);
    return;
  }
  int upvalue = findUpvalue(current, name);
  if (upvalue != -1) {
    emitBytes(isWrite ? OP_SET_UPVALUE : OP_GET_UPVALUE, (uint8_t)upvalue);
    return;
  }
  int module = node ? nativeModuleOf(name) : -1;
  if (module != -1) {
    // SETMODULE pushes the module index: an assignment would leave two values.
    if (isWrite) addErrorAtNode(node, "Compiler", "No se puede hacer una asignacion a un modulo: " + name);
    else emitBytes(OP_GETMODULE, (uint8_t)module);
    return;
  }
  // Globals are reached by their name constant, so an unknown name is not reported here.
  emitWithConstant(isWrite ? OP_SETGLOBAL : OP_GETGLOBAL, nameConstant(name));
}

// With no node, a store never resolves to a native module; it goes to a local, an upvalue or a
// global.
void CompileSession::storeVariable(TokenText name) { emitVariable(name, true, nullptr); }

// ---- functions --------------------------------------------------------------

void CompileSession::beginFunction(FunctionCompiler* record, ASTNode* node, FunctionType type) {
  record->enclosing = current;
  record->type = type;
  record->localCount = 0;
  record->scopeDepth = 0;
  record->function = NewFunction();
  current = record;
  // A named function takes its declared name. A literal is named fn@L and its line, for example
  // fn@L12.
  if (type != TYPE_SCRIPT) {
    std::string name = nodeKindOf(node) == nFunctionLiteral ? "fn@L" + std::to_string(nodeLine(node))
                                                            : declaredNameOf(node);
    record->function->name = CopyString(name.data(), (int32_t)name.size());
  }
  // Slot 0 is reserved in every function. In methods and initializers it is named this, so
  // emitVariable finds this as local 0. Its depth of 0 keeps endScope from ever popping it.
  Local& slot0 = record->locals[0];
  slot0.name = type == TYPE_METHOD || type == TYPE_INITIALIZER ? "this" : "";
  slot0.depth = 0;
  slot0.captured = false;
  slot0.iterator = false;
  record->localCount = 1;
}

namespace {

// Loop and try state belongs to one function: a nested function starts outside
// any loop, so break and continue never jump across functions.
struct FunctionLoopState {
  std::vector<BreakJump> breakJumps;
  int32_t loopStart, loopDepth, tryDepth, loopTryDepth;
};

}  // namespace

void CompileSession::compileFunction(ASTFunctionDecl* declaration, FunctionType type) {
  compileFunctionBody(declaration, type, declaration->parameters, declaration->body, declaration->isPrivate == 1);
}

void CompileSession::compileFunctionLiteral(ASTFunctionLiteral* literal) {
  compileFunctionBody(literal, TYPE_FUNCTION, literal->parameters, literal->body, false);
}

void CompileSession::compileFunctionBody(ASTNode* declaration, FunctionType type,
                                         const std::vector<ASTIdentifier*>& parameters, ASTBlockStmt* body,
                                         bool isPrivate) {
  currentSource = nodeSourceFile(declaration);
  debugSelectSource(currentSource);

  // The loop state is saved and cleared so the body starts outside any loop or try; it is restored
  // after the function ends.
  FunctionLoopState saved{std::move(breakJumps), loopStart, loopDepth, tryDepth, loopTryDepth};
  breakJumps.clear();
  loopStart = -1;
  loopDepth = 0;
  tryDepth = 0;
  loopTryDepth = 0;

  // A record is large (256 locals): one per nesting depth is made and reused.
  if (functionRecordsInUse_ == functionRecords_.size()) functionRecords_.push_back(std::make_unique<FunctionCompiler>());
  FunctionCompiler* record = functionRecords_[functionRecordsInUse_++].get();
  beginFunction(record, declaration, type);
  // Parameters and body locals start at depth 1; at depth 0 declareLocal would treat them as
  // globals.
  beginScope();
  PQSymbolScope* previousScope = symbols->currentScope;
  // Name lookups in the body use the function's own symbol scope while it compiles. The previous
  // scope is restored after endFunction.
  if (PQSymbolNode* scope = symbolLinkOf(declaration)) symbols->currentScope = static_cast<PQSymbolScope*>(scope);
  if (isPrivate) record->function->kind = 1;

  for (ASTIdentifier* parameter : parameters) {
    record->function->arity++;
    // Too many parameters is reported, but each parameter still gets its local slot.
    if (record->function->arity > kProgramMaxArity) addError("Compiler", " Can't have more than 255 parameters.");
    declareLocal(parameter->name);
    // Parameters hold their values on entry, so each is marked initialized at once.
    markInitialized();
  }
  if (body) {
    for (ASTNode* statement : body->statements) compileNode(statement);
  }

  // endFunction sets current back to the enclosing record, so everything below is emitted into the
  // enclosing function's chunk.
  ObjFunction* function = endFunction();

  symbols->currentScope = previousScope;
  // The OP_CLOSURE below is attributed to the declaration's line.
  currentLine = nodeLine(declaration);
  breakJumps = std::move(saved.breakJumps);
  loopStart = saved.loopStart;
  loopDepth = saved.loopDepth;
  tryDepth = saved.tryDepth;
  loopTryDepth = saved.loopTryDepth;

  // Each upvalue adds two bytes after OP_CLOSURE: 1 for a local of the enclosing function or 0 for
  // one of its upvalues, then the index. The record is read here, before functionRecordsInUse_
  // drops and frees it for reuse.
  emitWithConstant(OP_CLOSURE, makeConstant(ObjValue(function)));
  for (int i = 0; i < function->upvalueCount; i++)
    emitBytes(record->upvalues[i].isLocal ? 1 : 0, (uint8_t)(record->upvalues[i].index & 0xFF));
  functionRecordsInUse_--;
}

ObjFunction* CompileSession::endFunction() {
  if (hasDebugGenerator()) {
    // Locals still open at the end of the body are closed in the debug data, as endScope would do.
    // Slot 0, at depth 0, is left out.
    for (int i = 0; i < current->localCount; i++) {
      if (current->locals[i].depth > 0) debugCloseLocal(i, current->locals[i].depth, current->locals[i].name);
    }
  }
  // The implicit return gives this from slot 0 in an initializer, and nil in any other function.
  if (current->type == TYPE_INITIALIZER) emitBytes(OP_GETLOCAL8, 0);
  else emitByte(OP_NIL);
  emitByte(OP_RETURN);
  emitByte(OP_HALT);

  ObjFunction* function = current->function;
  disassembleChunk(function);

  std::string owner;
  // The owner is <NULL> for the top-level script, <main> when the enclosing function has no name,
  // and otherwise the enclosing function's name.
  if (!current->enclosing) owner = "<NULL>";
  else if (!current->enclosing->function->name) owner = "<main>";
  else owner = current->enclosing->function->name->chars;
  writeFunctionRecord(function, owner);

  ConsoleText out;
  out.put("\n\nLocales\n-------\n");
  // Lists each local slot by number, padded with zeros to six digits.
  for (int i = 0; i < current->localCount; i++) out.zeros(i, 6).put(' ').str(current->locals[i].name).put('\n');
  out.flush();

  current = current->enclosing;
  return function;
}
