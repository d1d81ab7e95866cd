// The compile session: set-up, the two compile steps and tear-down.
#include "compiler/codegen/compile_session.h"

#include <cstdio>

#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/predefined.h"
#include "compiler/codegen/symbols.h"
#include "compiler/compile_context.h"
#include "compiler/exit_release.h"
#include "compiler/program_writer.h"
#include "vm/vm.h"

// Begins the top-level script record first, so `current` refers to `top` before anything is
// emitted. It then builds the global scope and the writer, and turns each predefined constant into
// an AST node owned by `predefined`.
CompileSession::CompileSession(const std::string& /*inputPath*/, const std::string& programPath,
                               const std::string& /*root*/) {
  current = nullptr;
  beginFunction(&top, nullptr, TYPE_SCRIPT);

  auto* global = new PQSymbolScope("@GLOBAL", 0, nullptr);
  symbols = new SymbolTableBuilder(global);

  writer = new ProgramWriter(programPath, nullptr, compileContext.givenProjectRoot);
  // The empty name registers nothing, so debug information stays off unless `registerMainSource`
  // is called later with a real name.
  writer->registerMainSource("");

  // `isFloat` decides between an `ASTFloat` holding `real` and an `ASTInteger` holding `integer`;
  // a repeated name is rejected and its node freed by `defineConstant`.
  for (const PredefinedConstant& constant : predefinedConstants()) {
    ASTNode* node;
    if (constant.isFloat) {
      auto* real = new ASTFloat();
      real->value = constant.real;
      node = real;
    } else {
      node = new ASTInteger(constant.integer);
    }
    defineConstant(constant.name, node);
  }
}

CompileSession::~CompileSession() {
  // The current scope is pointed back at the global one before the tree is released or handed
  // over.
  symbols->currentScope = symbols->globalScope;
  // When trees must outlive the session, the whole global scope is kept for exit instead of being
  // deleted here; otherwise its children go first, then the scope itself.
  if (treesLeftToExit()) {
    keepUntilExit(symbols->globalScope);
  } else {
    symbols->globalScope->deleteChildren();
    delete symbols->globalScope;
  }
  delete symbols;

  // The session owns every node in `predefined`, whether it came from the constructor or from
  // `defineConstant`.
  for (auto& [name, node] : predefined) delete node;
  predefined.clear();

  // A compile with errors writes no program file: an older program at the same
  // path stays as it was instead of being replaced by an incomplete one.
  if (CompileErrorList::count() == 0) writer->close();
  // The writer is deleted whether or not it was closed.
  delete writer;
}

void CompileSession::defineConstant(const std::string& name, ASTNode* node) {
  // Ownership of `node` passes to the session in both branches: a duplicate name is reported and
  // its node deleted at once, so the first definition stays.
  if (predefined.count(name)) {
    addErrorDetail("Compiler", "Redefinicion de constante standar no permitida: ", name);
    delete node;
    return;
  }
  predefined[name] = node;
}

void CompileSession::registerMainSource(const std::string& mainSource) { writer->registerMainSource(mainSource); }

// Returns the writer's own result of closing.
bool CompileSession::writeFiles() { return writer->close(); }

ObjFunction* CompileSession::compileProgram(ASTNode* root) {
  // Any root other than an `nProgram` node is refused with an error before the symbol table is
  // touched.
  if (nodeKindOf(root) != nProgram) {
    addError("Compiler", "AST incorrecto, se esperaba nodo nProgram");
    return nullptr;
  }
  auto* program = static_cast<ASTProgram*>(root);

  printf("[4] Construcción de la Tabla de Símbolos:\n");
  // The whole symbol table is built over every top-level statement before the first one is
  // compiled.
  symbols->globalScope->node = program;
  for (ASTNode* statement : program->statements) symbols->visit(statement);
  printf("    - Tabla de símbolos generada exitosamente.\n\n");
  symbols->globalScope->print(0);

  printf("[5] Compilación a Bytecode ZORV:\n");
  printf("    - %d instrucciones compiladas\n", (int)program->statements.size());

  std::string lastSource;
  // On the first failing statement compilation stops and null is returned, leaving the top-level
  // record unfinished.
  for (ASTNode* statement : program->statements) {
    if (hasDebugGenerator()) {
      std::string source = nodeSourceFile(statement);
      // The debug file is switched only when a statement comes from a different non-empty source
      // than the previous one; statements with no source keep the file already selected.
      if (!source.empty() && source != lastSource) {
        writer->debugGenerator()->setCurrentFile(writer->debugGenerator()->addSource(source));
        lastSource = source;
      }
    }
    if (!compileNode(statement)) return nullptr;
  }

  // `mainFileIndex` is handed to the writer only for the top-level record, and is cleared once
  // that record is finished.
  ObjFunction* function = endFunction();
  mainFileIndex.clear();

  printf("\nGlobales\n====================================\n");
  printf("\n ---> Numero de globales %d\n", vm.globals.count);
  int number = 0;
  // Walks every slot of the globals table and skips the empty ones; `number` counts only the
  // printed entries.
  for (int i = 0; i < vm.globals.capacity; i++) {
    Entry* entry = &vm.globals.entries[i];
    if (IsEmptySlot(entry->key)) continue;
    printf("\n  %d  %s  =  %d  ", number++, IsString(entry->key) ? AsCString(entry->key) : "",
           (int32_t)(uint32_t)(entry->value >> 3));
  }
  // Even when a function was produced, an error recorded anywhere during the compile makes the
  // result null.
  return CompileErrorList::count() == 0 ? function : nullptr;
}

// ---- the writer and the debug generator -------------------------------------

void CompileSession::writeFunctionRecord(ObjFunction* function, const std::string& owner) {
  // The record tag follows the type of the function being compiled; `Function` stays the tag for
  // any type the switch does not name.
  RecordTag tag = RecordTag::Function;
  switch (current->type) {
    case TYPE_FUNCTION: tag = RecordTag::Function; break;
    case TYPE_INITIALIZER: tag = RecordTag::Initializer; break;
    case TYPE_METHOD: tag = RecordTag::Method; break;
    case TYPE_SCRIPT: tag = RecordTag::Main; break;
  }
  // Only a script record gets the offset-to-file map.
  writer->writeFunction(function, tag, owner, current->type == TYPE_SCRIPT ? &mainFileIndex : nullptr);
}

// False when there is no writer or it has no debug generator. `debugCurrentFile` does not check
// this and needs a generator.
bool CompileSession::hasDebugGenerator() const { return writer && writer->debugGenerator(); }

int32_t CompileSession::debugCurrentFile() const { return writer->debugGenerator()->currentFile(); }

void CompileSession::debugSelectSource(const std::string& name) {
  if (!hasDebugGenerator()) return;
  writer->debugGenerator()->setCurrentFile(writer->debugGenerator()->addSource(name));
}

void CompileSession::debugAddLocal(int slot, int depth, const std::string& name) {
  // The local's start is recorded at the current code size, the offset of the next byte to be
  // emitted.
  if (hasDebugGenerator()) writer->debugGenerator()->addLocal(slot, depth, name, codeSize());
}

void CompileSession::debugCloseLocal(int slot, int depth, const std::string& name) {
  // The close offset is likewise the current code size.
  if (hasDebugGenerator()) writer->debugGenerator()->closeLocal(slot, depth, name, codeSize());
}

// ---- symbol-table questions -------------------------------------------------

// A name declared by a variable statement whose first value is an iterator.
bool CompileSession::isForeachVariable(TokenText name) {
  // `mayDeclare` is asked first; a false answer skips the lookup.
  if (!symbols->mayDeclare(name, SymbolTableBuilder::kDeclaresIterator)) return false;
  PQSymbolNode* symbol = symbols->lookup(name);
  // Only a symbol of node kind 0 that points at a variable statement qualifies.
  if (!symbol || symbol->nodeKind != 0 || nodeKindOf(symbol->node) != nVarStatement) return false;
  return iteratorOf(static_cast<ASTVarStatement*>(symbol->node)) != nullptr;
}

bool CompileSession::isConstantSymbol(TokenText name) {
  if (!symbols->mayDeclare(name, SymbolTableBuilder::kDeclaresConstant)) return false;
  PQSymbolNode* symbol = symbols->lookup(name);
  // A node kind of 0 is what allows the cast to `PQSymbol` before reading `declKind`.
  return symbol && symbol->nodeKind == 0 && static_cast<PQSymbol*>(symbol)->declKind == nConstant;
}

bool CompileSession::namesClass(TokenText name) {
  if (!symbols->mayDeclare(name, SymbolTableBuilder::kDeclaresClass)) return false;
  PQSymbolNode* symbol = symbols->lookup(name);
  // The name must resolve to a node of kind 1 whose declaration is a class.
  return symbol && symbol->nodeKind == 1 && nodeKindOf(symbol->node) == nClassDecl;
}
