// One code-generation run: symbol tables, then bytecode for every function,
// each written to the program file as soon as it is finished.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/front/token.h"
#include "vm/object.h"
#include "vm/program_format.h"

class ASTNode;
class ASTClassDecl;
class ASTFunctionDecl;
class ASTFunctionLiteral;
class ASTBlockStmt;
class ASTIdentifier;
class ASTCallExpr;
class ASTIndexExpr;
class ASTInfixDotExpr;
class ASTArray;
class ProgramWriter;
class SymbolTableBuilder;
class PQSymbolScope;

enum FunctionType : int32_t {
  TYPE_FUNCTION = 0,
  TYPE_INITIALIZER = 1,
  TYPE_METHOD = 2,
  TYPE_SCRIPT = 3,
};

constexpr int kMaxLocals = kProgramMaxLocals;
constexpr int kMaxUpvalues = kProgramMaxUpvalues;

struct Local {
  TokenText name;
  int32_t depth = 0;  // -1 while its initial value is being compiled
  bool captured = false;
  bool iterator = false;  // a foreach loop variable: its slot holds the iterator
};

struct Upvalue {
  uint16_t index = 0;
  bool isLocal = false;
  bool iterator = false;  // captures a foreach loop variable
};

struct FunctionCompiler {
  FunctionCompiler* enclosing = nullptr;
  ObjFunction* function = nullptr;
  FunctionType type = TYPE_FUNCTION;
  Local locals[kMaxLocals];
  int32_t localCount = 0;
  Upvalue upvalues[kMaxUpvalues];
  int32_t scopeDepth = 0;
};

struct ClassCompiler {
  ClassCompiler* enclosing = nullptr;
  ASTClassDecl* declaration = nullptr;
  bool hasSuperclass = false;
};

struct BreakJump {
  int32_t depth;
  int32_t offset;
};

class CompileSession {
 public:
  CompileSession(const std::string& inputPath, const std::string& programPath, const std::string& root);
  ~CompileSession();
  CompileSession(const CompileSession&) = delete;
  CompileSession& operator=(const CompileSession&) = delete;

  // The top-level function, or none (the caller judges success by the error list).
  ObjFunction* compileProgram(ASTNode* program);
  void defineConstant(const std::string& name, ASTNode* node);
  // Switches the debug information on (an empty name registers nothing).
  void registerMainSource(const std::string& mainSource);
  // Writes the program file and the debug file and puts both in place; false
  // (the reason in the error list) when they were not. The destructor does it
  // when this was not called and the compile has no errors.
  bool writeFiles();

  // ---- generator core ----
  void beginFunction(FunctionCompiler* record, ASTNode* node, FunctionType type);
  void compileFunction(ASTFunctionDecl* declaration, FunctionType type);
  void compileFunctionLiteral(ASTFunctionLiteral* literal);
  void compileFunctionBody(ASTNode* declaration, FunctionType type, const std::vector<ASTIdentifier*>& parameters,
                           ASTBlockStmt* body, bool isPrivate);
  ObjFunction* endFunction();
  // Inside a function, a byte that needs no growth is stored here as WriteChunk would
  // store it; everything else goes through emitByteSlow.
  void emitByte(uint8_t byte) {
    Chunk* chunk = &current->function->chunk;
    if (current != &top && chunk->count < chunk->capacity) {
      const uint16_t line = (uint16_t)currentLine;
      LineRun* last = chunk->lineCount > 0 ? &chunk->lines[chunk->lineCount - 1] : nullptr;
      if (last && last->line == line && last->count < UINT16_MAX) {
        last->count++;
      } else if (chunk->lineCount < chunk->lineCapacity) {
        chunk->lines[chunk->lineCount++] = {line, 1};
      } else {
        emitByteSlow(byte);
        return;
      }
      chunk->code[chunk->count++] = byte;
      return;
    }
    emitByteSlow(byte);
  }
  void emitByteSlow(uint8_t byte);
  void emitBytes(uint8_t a, uint8_t b);
  void emitShortOperand(uint16_t operand);
  void emitWithConstant(uint8_t op, uint16_t constant);
  int32_t emitJump(uint8_t op);
  int32_t patchJump(int32_t offset);
  void emitLoop(int32_t start);
  uint16_t makeConstant(Value value);
  void emitConstant(Value value);
  uint16_t nameConstant(const std::string& name);
  void addLocal(TokenText name);
  void declareLocal(TokenText name);
  int findLocal(FunctionCompiler* record, TokenText name);
  int findUpvalue(FunctionCompiler* record, TokenText name);
  int addUpvalue(FunctionCompiler* record, uint16_t index, bool isLocal);
  void beginScope();
  void endScope();
  void markInitialized();
  void defineName(uint16_t nameConstantIndex);
  void accessVariable(ASTNode* node);
  void storeVariable(TokenText name);
  void emitVariable(TokenText name, bool isWrite, ASTNode* node);

  // ---- statements ----
  bool compileNode(ASTNode* node);
  void compileVarDeclaration(TokenText name, ASTNode* value);
  bool compileIf(ASTNode* node);
  bool compileSwitch(ASTNode* node);
  void compileWhile(ASTNode* node);
  void compileUntil(ASTNode* node);
  void compileConditionLoop(ASTNode* condition, ASTNode* body, uint8_t exitJump);
  void compileFor(ASTNode* node);
  void compileForeach(ASTNode* node);
  void compileBreak(ASTNode* node);
  void compileContinue(ASTNode* node);
  void patchBreaks();
  // The enclosing loop's state, saved by beginLoop and restored by endLoop.
  struct LoopState {
    int32_t start, depth, tryDepth;
  };
  LoopState beginLoop();
  void endLoop(const LoopState& saved);
  void compileReturn(ASTNode* node);
  void compileTryCatch(ASTNode* node);
  bool compileUse(ASTNode* node);
  void compileFunctionDeclaration(ASTFunctionDecl* declaration);
  void compileFunctionValue(ASTFunctionDecl* declaration);
  void compileBlock(ASTBlockStmt* block);

  // ---- expressions ----
  int compileArguments(ASTCallExpr* call);
  void compileCall(ASTCallExpr* call);
  void compileBuiltinCall(ASTCallExpr* call);
  bool compilePrint(ASTCallExpr* call);
  void compileIndex(ASTIndexExpr* index, ASTNode* value);
  void compileDot(ASTInfixDotExpr* dot, ASTNode* value);
  ASTNode* memberIdentifier(ASTInfixDotExpr* dot);  // an identifier or a built-in name
  void compileArrayLiteral(ASTArray* array);
  int fillArrayElements(ASTArray* array, int next);
  bool compileExpression(ASTNode* node);

  // ---- classes, structures, enumerations ----
  void compileClass(ASTNode* node);
  void compileMethods(ASTClassDecl* declaration);
  bool compileSuper(ASTNode* node);
  void compileStruct(ASTNode* node);
  void compileEnum(ASTNode* node);
  bool isPrivateMember(const std::string& name) const;

  FunctionCompiler top;
  FunctionCompiler* current;
  ClassCompiler* currentClass = nullptr;
  SymbolTableBuilder* symbols = nullptr;
  ProgramWriter* writer = nullptr;
  int32_t currentLine = 0;
  std::vector<BreakJump> breakJumps;  // newest last
  int32_t loopStart = -1;
  int32_t loopDepth = 0;
  struct TextNumberHash {
    size_t operator()(TokenText text) const { return text.number(); }
  };
  std::unordered_map<TokenText, ASTNode*, TextNumberHash> predefined;
  std::vector<std::string> usedModules;
  std::string currentSource;
  // Top-level code: offset -> debug source index from there on.
  std::map<int, int> mainFileIndex;
  int lastMainOffset = -1;  // the last top-level byte with a known file, and that file
  int lastMainFile = -1;

  // Try blocks open in the function being compiled, and how many were open when
  // the innermost loop began: break, continue and return close the ones they leave.
  int32_t tryDepth = 0;
  int32_t loopTryDepth = 0;

 private:
  // Debug-file hand-over; all go through the writer's debug generator when it has one.
  void writeFunctionRecord(ObjFunction* function, const std::string& owner);
  bool hasDebugGenerator() const;
  int32_t debugCurrentFile() const;
  void debugSelectSource(const std::string& name);
  void debugAddLocal(int slot, int depth, const std::string& name);
  void debugCloseLocal(int slot, int depth, const std::string& name);

  // Emits the pops (or closes) of the locals deeper than depth without forgetting them.
  void discardLocalsAbove(int32_t depth);
  void emitPopCatches(int32_t count);
  bool isForeachVariable(TokenText name);
  bool isConstantSymbol(TokenText name);
  bool namesClass(TokenText name);
  void loadThisAt(ASTNode* near);
  void compileForeachAssignment(ASTIdentifier* target, ASTNode* value);
  bool compileIncrement(ASTNode* node, bool prefix);
  bool compileInfix(ASTNode* node);
  bool compileTernary(ASTNode* node);
  void compileAssignment(ASTNode* node);
  bool compileTypeQuery(ASTNode* node);
  bool compilePrefix(ASTNode* node);
  void compileCallOf(ASTCallExpr* call);
  void compileObjectOf(ASTInfixDotExpr* dot);
  void compileIndexTarget(ASTNode* target);
  void compileLastIndex(ASTNode* index);
  ASTNode* foreachElementOf(TokenText name);

  // Set while an assignment to a foreach loop variable writes its element: the
  // last index then becomes the entry's key when the collection is a map.
  bool writingForeachElement = false;

  int32_t codeSize() const { return current->function->chunk.count; }

  // Records of the functions being compiled, innermost last, kept for reuse.
  std::vector<std::unique_ptr<FunctionCompiler>> functionRecords_;
  size_t functionRecordsInUse_ = 0;
};
