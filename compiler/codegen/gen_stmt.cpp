// Node dispatch and the code of every statement.
#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/compile_session.h"
#include "compiler/codegen/symbols.h"
#include "vm/opcodes.h"

namespace {

// The symbol-table scope of a construct is current while it is compiled.
class ScopeGuard {
 public:
  // Remembers the scope current at construction and switches to the owner's linked scope only when
  // the owner is non-null and has a link; otherwise compilation stays in the enclosing scope. The
  // destructor restores the saved scope unconditionally, so nested guards unwind in reverse order.
  ScopeGuard(SymbolTableBuilder* symbols, ASTNode* owner) : symbols_(symbols), previous_(symbols->currentScope) {
    PQSymbolNode* scope = owner ? symbolLinkOf(owner) : nullptr;
    if (scope) symbols_->currentScope = static_cast<PQSymbolScope*>(scope);
  }
  ~ScopeGuard() { symbols_->currentScope = previous_; }

 private:
  SymbolTableBuilder* symbols_;
  PQSymbolScope* previous_;
};

}  // namespace

// Returns false only from the 'this' check or where the result of compileSuper, compileUse,
// compileExpression or a nested compile of an iterator's collection is passed back. A null node
// emits nothing and counts as success. compileIf and the exit case use the result to report a bad
// condition or value.
bool CompileSession::compileNode(ASTNode* node) {
  if (!node) return true;
  int kind = nodeKindOf(node);
  // Block, import, native-std and dispatch-error nodes keep the line set by the last other node,
  // so errors raised under them carry that line.
  if (kind != nBlockStmt && kind != nImportStatement && kind != nNativeStd && !isDispatchError(kind))
    currentLine = nodeLine(node);

  switch (kind) {
    case nExpStmt: {
      ASTNode* expression = static_cast<ASTExpStmt*>(node)->expression;
      // A function declaration written as a statement is compiled as a named declaration with no
      // OP_POP, because that form leaves nothing on the stack. Every other expression leaves one
      // value, which the pop discards.
      if (nodeKindOf(expression) == nFunctionDecl) {
        currentLine = nodeLine(expression);
        compileFunctionDeclaration(static_cast<ASTFunctionDecl*>(expression));
        return true;
      }
      compileNode(expression);
      emitByte(OP_POP);
      return true;
    }
    case nVarStatement: {
      auto* var = static_cast<ASTVarStatement*>(node);
      for (auto& [name, value] : var->variables) {
        // Compiling an initializer may move currentLine, so it is reset to the statement's line
        // before each variable; with var a = f(), b = 2, the declaration of b again starts on the
        // var line.
        currentLine = nodeLine(node);
        compileVarDeclaration(name, value);
      }
      return true;
    }
    case nConstant: {
      auto* constant = static_cast<ASTConstant*>(node);
      compileVarDeclaration(constant->name, constant->value);
      return true;
    }
    case nBlockStmt: compileBlock(static_cast<ASTBlockStmt*>(node)); return true;
    case nIfThenStmt: return compileIf(node);
    case nSwitchExpr: return compileSwitch(node);
    case nWhileStmt: compileWhile(node); return true;
    case nUntilStmt: compileUntil(node); return true;
    case nForLoopStmt: compileFor(node); return true;
    case nForeachLoopStmt: compileForeach(node); return true;
    case nBreakStmt: compileBreak(node); return true;
    case nContinueStmt: compileContinue(node); return true;
    case nReturnStmt: compileReturn(node); return true;
    case nExitStmt: {
      // A value that fails to compile is reported, but OP_EXIT is still emitted.
      if (!compileNode(static_cast<ASTExitStmt*>(node)->value)) addError("Compiler", " Can't compile \"type\" expression.");
      emitByte(OP_EXIT);
      return true;
    }
    case nTryCatchStmt: compileTryCatch(node); return true;
    case nUseStatement: return compileUse(node);
    case nImportStatement: return true;  // resolved by the preprocessor
    case nFunctionDecl: compileFunctionValue(static_cast<ASTFunctionDecl*>(node)); return true;
    // An iterator on its own compiles to just its collection expression.
    case nIterator: return compileNode(static_cast<ASTIterator*>(node)->collection);
    case nStructDecl: compileStruct(node); return true;
    case nEnumStatement: compileEnum(node); return true;
    case nClassDecl: compileClass(node); return true;
    case nThis:
      // Outside a class body 'this' is rejected with an error and a false result. Inside one, it
      // is read like a variable.
      if (!currentClass) {
        addErrorAtNode(node, ">> Compiler Error : ", "Can't use keyword 'this' outside of a class.");
        return false;
      }
      accessVariable(node);
      return true;
    case nSuper: return compileSuper(node);
    case nNativeStd:
      addErrorAtNode(node, ">> Compiler", "Expresion nativa std no esperada");
      return true;
    default:
      // Any other expression kind goes to compileExpression, whose result is returned. An unknown
      // kind is reported but still returns true.
      if (isExpressionKind(kind)) return compileExpression(node);
      addErrorDetail(">> Compiler", "Error inesperado : ", tokenTextOf(node));
      return true;
  }
}

// The name is declared before its value is compiled, then the value (or nil when there is no
// initializer) is pushed and defineName binds it. Only at scope depth 0 is a name constant made;
// in nested scopes global stays 0.
void CompileSession::compileVarDeclaration(TokenText name, ASTNode* value) {
  declareLocal(name);
  uint16_t global = 0;
  if (current->scopeDepth == 0) global = nameConstant(name);
  if (value) compileNode(value);
  else emitByte(OP_NIL);
  defineName(global);
}

void CompileSession::compileBlock(ASTBlockStmt* block) {
  // beginScope precedes the guard and endScope follows its destruction, so the symbol scope is
  // restored before endScope runs.
  beginScope();
  {
    ScopeGuard scope(symbols, block);
    for (ASTNode* statement : block->statements) compileNode(statement);
  }
  endScope();
}

// Each condition is followed by a jump-if-false to the next test and, after its block, a jump to
// the end. All end jumps are patched after the else block. For if/elsif/else this gives two end
// jumps, and a false second condition falls into the else block.
bool CompileSession::compileIf(ASTNode* node) {
  auto* branch = static_cast<ASTIfThenStmt*>(node);
  std::vector<int32_t> endJumps;
  for (size_t i = 0; i < branch->conditions.size(); i++) {
    // The first condition that fails to compile stops the statement with an error naming if or
    // elsif, and nothing further is emitted for it.
    if (!compileNode(branch->conditions[i])) {
      addErrorAtNode(node, "Compiler", i == 0 ? " Condicion incorrecta en if" : " Condicion incorrecta en elsif");
      return true;
    }
    int32_t next = emitJump(OP_JUMP_IF_FALSE_POP);
    // A condition without a matching block still gets both jumps, so it only evaluates and moves
    // on.
    if (i < branch->blocks.size()) compileNode(branch->blocks[i]);
    endJumps.push_back(emitJump(OP_JUMP));
    patchJump(next);
  }
  if (branch->elseBlock) compileNode(branch->elseBlock);
  for (int32_t jump : endJumps) patchJump(jump);
  return true;
}

// The subject stays on the stack while each non-default case pushes its values. OP_SWCASE carries
// their count, and OP_JUMP_CMP skips the body on no match. Matched bodies jump to the end, past
// the OP_POP and the default body, which only the no-match path reaches.
bool CompileSession::compileSwitch(ASTNode* node) {
  auto* choice = static_cast<ASTSwitchExpr*>(node);
  if (!compileNode(choice->subject)) {
    addErrorAtNode(node, "Compiler", " Condicion incorrecta en switch");
    return true;
  }
  std::vector<int32_t> endJumps;
  int caseBlocks = 0;
  ASTCaseExpr* defaultCase = nullptr;
  for (ASTCaseExpr* item : choice->cases) {
    // Only the first default case is kept and later ones are ignored. Default cases do not count
    // toward the limit.
    if (item->isDefault) {
      if (!defaultCase) defaultCase = item;
      continue;
    }
    // The count is raised before the check, so the 257th non-default case stops the loop with an
    // error, and the cases after it are not compiled.
    if (++caseBlocks > 256) {
      addErrorAtNode(node, "Compiler", "Switch statement can not have more than 256 case blocks");
      break;
    }
    for (ASTNode* value : item->values) compileNode(value);
    emitBytes(OP_SWCASE, (uint8_t)item->values.size());
    int32_t skip = emitJump(OP_JUMP_CMP);
    if (item->body) compileNode(item->body);
    endJumps.push_back(emitJump(OP_JUMP));
    patchJump(skip);
  }
  emitByte(OP_POP);
  if (defaultCase && defaultCase->body) compileNode(defaultCase->body);
  for (int32_t jump : endJumps) patchJump(jump);
  return true;
}

// A loop begins here: breaks and continues now refer to it.
CompileSession::LoopState CompileSession::beginLoop() {
  // The enclosing loop's start, scope depth and try depth are returned for endLoop to restore, so
  // nested loops stack. break and continue treat a loopStart of -1 as no open loop.
  LoopState saved{loopStart, loopDepth, loopTryDepth};
  loopStart = codeSize();
  loopDepth = current->scopeDepth;
  loopTryDepth = tryDepth;
  return saved;
}

// The loop ends: its breaks land here and the enclosing loop is current again.
void CompileSession::endLoop(const LoopState& saved) {
  // Breaks are patched while loopDepth still holds this loop's depth, before the enclosing state
  // comes back.
  patchBreaks();
  loopStart = saved.start;
  loopDepth = saved.depth;
  loopTryDepth = saved.tryDepth;
}

// while and until: the condition, an exit jump (false / true), the body, the loop back.
void CompileSession::compileConditionLoop(ASTNode* condition, ASTNode* body, uint8_t exitJump) {
  // loopStart is the condition's first instruction, so both the loop-back and any continue
  // evaluate the condition again.
  LoopState saved = beginLoop();
  compileNode(condition);
  int32_t exit = emitJump(exitJump);
  compileNode(body);
  emitLoop(loopStart);
  patchJump(exit);
  endLoop(saved);
}

void CompileSession::compileWhile(ASTNode* node) {
  auto* loop = static_cast<ASTWhileStmt*>(node);
  compileConditionLoop(loop->condition, loop->body, OP_JUMP_IF_FALSE_POP);
}

void CompileSession::compileUntil(ASTNode* node) {
  auto* loop = static_cast<ASTUntilStmt*>(node);
  compileConditionLoop(loop->condition, loop->body, OP_JUMP_IF_TRUE_POP);
}

// Layout: init, then the condition with its exit jump, then an optional extra clause whose false
// branch jumps to the elfor block, then a jump to the body. Next come the elfor block ending in a
// jump, the step with a loop back to the condition, the body, and a loop back to the step. A false
// extra clause runs elfor, whose jump lands on that final loop-back, so the step and condition run
// next.
void CompileSession::compileFor(ASTNode* node) {
  auto* loop = static_cast<ASTForLoopStmt*>(node);
  beginScope();
  {
    ScopeGuard scope(symbols, loop);
    if (loop->initClause) {
      compileNode(loop->initClause);
      // A var statement defines locals and leaves nothing; any other initializer is an expression
      // whose value is popped.
      if (nodeKindOf(loop->initClause) != nVarStatement) emitByte(OP_POP);
    }
    LoopState saved = beginLoop();

    if (loop->condition) compileNode(loop->condition);
    else emitByte(OP_TRUE);
    int32_t exit = emitJump(OP_JUMP_IF_FALSE_POP);
    int32_t other = -1;
    if (loop->extraClause) {
      compileNode(loop->extraClause);
      other = emitJump(OP_JUMP_IF_FALSE_POP);
    }
    int32_t body = emitJump(OP_JUMP);
    int32_t after = -1;
    if (loop->extraClause) {
      patchJump(other);
      if (loop->elforBlock) {
        compileNode(loop->elforBlock);
        after = emitJump(OP_JUMP);
      }
    }
    int32_t step = codeSize();
    if (loop->step) {
      compileNode(loop->step);
      emitByte(OP_POP);
    }
    emitLoop(loopStart);
    // Moving loopStart to the step makes continue and the body's loop-back run the step before the
    // condition. The step's own loop-back above was emitted while loopStart still held the
    // condition.
    loopStart = step;
    patchJump(body);
    compileNode(loop->body);
    if (after != -1) patchJump(after);
    emitLoop(loopStart);
    patchJump(exit);
    endLoop(saved);
  }
  endScope();
}

void CompileSession::compileForeach(ASTNode* node) {
  auto* loop = static_cast<ASTForeachLoopStmt*>(node);
  // Without a single var-in declaration there is no iterator, and the loop is rejected before any
  // code is emitted.
  ASTIterator* iterator = iteratorOf(loop->iteratorDeclaration);
  if (!iterator) {
    addErrorAtNode(node, "Compiler", "foreach espera una sola declaracion 'var nombre in coleccion'");
    return;
  }
  beginScope();
  {
    ScopeGuard scope(symbols, loop);
    // The index local is declared before the iterator declaration, so the local from that
    // declaration is the last one and is flagged as an iterator before OP_BUILD_ITER.
    compileNode(iterator->indexDeclaration);
    compileNode(loop->iteratorDeclaration);
    if (current->localCount > 0) current->locals[current->localCount - 1].iterator = true;
    emitByte(OP_BUILD_ITER);

    LoopState saved = beginLoop();

    emitByte(OP_ITER_CHECK);
    int32_t exit = emitJump(OP_JUMP_IF_FALSE_POP);
    int32_t body = emitJump(OP_JUMP);
    // The advance block runs OP_ITER_INC, stores the result into the index variable, pops it and
    // loops back to OP_ITER_CHECK, which exits on false.
    int32_t advance = codeSize();
    emitByte(OP_ITER_INC);
    storeVariable(loop->indexName);
    emitByte(OP_POP);
    emitLoop(loopStart);

    // continue and the body's loop-back go to the advance block, not the check, so the index moves
    // on before the next test.
    loopStart = advance;
    patchJump(body);
    compileNode(loop->body);
    emitLoop(advance);
    patchJump(exit);
    endLoop(saved);
  }
  endScope();
}

void CompileSession::compileBreak(ASTNode* node) {
  if (loopStart == -1) {
    addErrorAtNode(node, "Compiler", "Cannot use 'break' outside of a loop.");
    return;
  }
  // discardLocalsAbove gets the loop's scope depth, and emitPopCatches gets the number of try
  // levels entered since the loop began. For example, a break inside one try within the loop
  // passes 1.
  discardLocalsAbove(loopDepth);
  emitPopCatches(tryDepth - loopTryDepth);
  // The jump is recorded with the loop's depth and patched by patchBreaks when the loop ends.
  breakJumps.push_back({loopDepth, emitJump(OP_JUMP)});
}

void CompileSession::compileContinue(ASTNode* node) {
  if (loopStart == -1) {
    addErrorAtNode(node, "Compiler", "Cannot use 'continue' outside of a loop.");
    return;
  }
  discardLocalsAbove(loopDepth);
  emitPopCatches(tryDepth - loopTryDepth);
  emitLoop(loopStart);
}

void CompileSession::patchBreaks() {
  // Breaks are taken from the top while their recorded depth is at least this loop's. An inner
  // loop at depth 2 has already patched its own, so an outer loop at depth 1 finds its breaks on
  // top and stops at entries of shallower enclosing loops.
  while (!breakJumps.empty() && breakJumps.back().depth >= loopDepth) {
    patchJump(breakJumps.back().offset);
    breakJumps.pop_back();
  }
}

void CompileSession::compileReturn(ASTNode* node) {
  auto* statement = static_cast<ASTReturnStmt*>(node);
  // A top-level return is reported, but the return is still compiled.
  if (current->type == TYPE_SCRIPT) addError("Parser", "Can't return from top-level code.");
  if (statement->value) {
    if (current->type == TYPE_INITIALIZER) addErrorAtNode(node, "Compiler", " Can't return a expr from an initializer.");
    compileNode(statement->value);
  } else if (current->type == TYPE_INITIALIZER) {
    // A bare return in an initializer returns local slot 0 instead of nil.
    emitBytes(OP_GETLOCAL8, 0);
  } else {
    emitByte(OP_NIL);
  }
  // Receives the full tryDepth rather than the difference break uses.
  emitPopCatches(tryDepth);
  emitByte(OP_RETURN);
}

void CompileSession::compileTryCatch(ASTNode* node) {
  auto* attempt = static_cast<ASTTryCatchStmt*>(node);
  // OP_SETUP_CATCH carries a jump to the handler, patched once the try body is done. tryDepth is
  // raised only while the try body compiles, so break, continue and return inside it pop this
  // handler, while the catch body does not count it.
  int32_t handler = emitJump(OP_SETUP_CATCH);
  beginScope();
  tryDepth++;
  if (attempt->tryBlock) {
    ScopeGuard scope(symbols, attempt->tryBlock);
    for (ASTNode* statement : attempt->tryBlock->statements) compileNode(statement);
  }
  tryDepth--;
  endScope();
  // On normal completion the handler is removed and the catch code is jumped over.
  emitByte(OP_POP_CATCH);
  int32_t end = emitJump(OP_JUMP);

  patchJump(handler);
  beginScope();
  {
    ScopeGuard scope(symbols, attempt->catchBlock);
    std::string variable = firstVariableOf(attempt->catchDeclaration);
    if (attempt->catchDeclaration) compileNode(attempt->catchDeclaration);
    // With a declared variable, OP_SWAP brings the value below the declaration's initial value to
    // the top, storeVariable writes it into the variable, and OP_POP drops it. With none, an error
    // is reported.
    if (!variable.empty()) {
      emitByte(OP_SWAP);
      storeVariable(variable);
      emitByte(OP_POP);
    } else {
      addErrorAtNode(node, "Compiler", "No se declaró una variable de excepción en el bloque catch.");
    }
    if (attempt->catchBlock) {
      for (ASTNode* statement : attempt->catchBlock->statements) compileNode(statement);
    }
  }
  endScope();
  patchJump(end);
}

bool CompileSession::compileUse(ASTNode* node) {
  // An unknown module reports an error and returns false, leaving later names unprocessed. A name
  // already in usedModules is skipped, so OP_USEMODULE is emitted at most once per module name in
  // the session.
  for (const std::string& name : static_cast<ASTUseStatement*>(node)->modules) {
    int module = findNativeModule(name.data(), name.size());
    if (module == -1) {
      addErrorDetail("Compiler", "Module not found. ", name);
      return false;
    }
    bool loaded = false;
    for (const std::string& used : usedModules) loaded = loaded || used == name;
    if (loaded) continue;
    usedModules.push_back(name);
    emitBytes(OP_USEMODULE, (uint8_t)module);
  }
  return true;
}

void CompileSession::compileFunctionDeclaration(ASTFunctionDecl* declaration) {
  // A def method outside a class is reported but still compiled as a plain function. At depth 0
  // the name becomes a global constant; deeper, global stays 0.
  if (declaration->isDef && !currentClass)
    addErrorAtNode(declaration, "Compiler Error : ", "No se pueden definir metodos fuera de una clase");
  declareLocal(declaration->name);
  uint16_t global = 0;
  if (current->scopeDepth == 0) global = nameConstant(declaration->name);
  else markInitialized();  // the function can call itself through an upvalue
  compileFunction(declaration, TYPE_FUNCTION);
  defineName(global);
}

// A declaration used as a value (f = func g() ... end, an argument): the
// statement form leaves nothing on the stack, so the value is loaded again. Inside
// a function a local cannot be declared in the middle of an expression: there
// the declaration is only the function value.
void CompileSession::compileFunctionValue(ASTFunctionDecl* declaration) {
  if (current->scopeDepth > 0) {
    compileFunction(declaration, TYPE_FUNCTION);
    return;
  }
  compileFunctionDeclaration(declaration);
  emitWithConstant(OP_GETGLOBAL, nameConstant(declaration->name));
}
