/*
 * Builds and queries the scope tree of a parsed program. SymbolTableBuilder walks statements and
 * expressions from the global scope. It opens a PQSymbolScope for each function, function literal,
 * class, structure and block-like statement, and adds a PQSymbol for each constant, variable and
 * field. currentScope follows the walk, and closeScope returns it to the parent. Each scope owns
 * its children and the detached scopes it refused, and lookups call findLocal on each scope up the
 * parent chain.
 */
#include "compiler/codegen/symbols.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "compiler/codegen/codegen_support.h"
#include "compiler/codegen/console_text.h"
#include "compiler/driver/stdout_queue.h"

// ---- PQSymbolNode: the base answers nothing --------------------------------

bool PQSymbolNode::addChild(PQSymbolNode*) { return false; }
void PQSymbolNode::removeChild(PQSymbolNode*) {}
void PQSymbolNode::print(int) const {}
PQSymbolNode* PQSymbolNode::matchName(const std::string&) { return nullptr; }
PQSymbolNode* PQSymbolNode::find(const std::string&) { return nullptr; }
PQSymbolNode* PQSymbolNode::resolve(const std::string&, PQSymbolNode*) { return nullptr; }

// Maps a kind number to its printed text; any number not listed, including the 0 that plain
// variables and fields carry, gets the default text.
const char* PQSymbolNode::typeText(int32_t kind) const {
  switch (kind) {
    case 5: return " Type : Struct declaration";
    case 7: return " Type : Function declaration";
    case 9: return " Type : Class declaration";
    case 10: return " Type : Var declaration";
    case 12: return " Type : Identifier";
    case 32: return " Type : Program";
    case 35: return " Type : Iterator";
    case 38: return " Type : Block stmt";
    case 41: return " Type : Array";
    default: return " Type : Error";
  }
}

// ---- PQSymbol ---------------------------------------------------------------

PQSymbol::PQSymbol(TokenText name, int32_t declKind, uint32_t id, ASTNode* declaring)
    : PQSymbolNode(0, name), declKind(declKind), id(id) {
  // node belongs to PQSymbolNode, so it is assigned in the body rather than in the initializer
  // list.
  node = declaring;
}

bool PQSymbol::addChild(PQSymbolNode*) { return false; }
void PQSymbol::removeChild(PQSymbolNode*) {}

void PQSymbol::print(int level) const {
  // Indents two spaces per level: name x at level 2 prints four spaces, "-x", the type text and
  // "(2)".
  printf("%*s-%s %s    (%d)\n", level * 2, "", name.c_str(), typeText(declKind), level);
}

PQSymbolNode* PQSymbol::matchName(const std::string& wanted) { return name == wanted ? this : nullptr; }

PQSymbolNode* PQSymbol::find(const std::string& wanted) {
  if (name != wanted) return nullptr;
  // Prints on every hit; matchName is the silent equivalent that scope lookups use.
  printf("Encontrado simbolo : %s\n", name.c_str());
  return this;
}

PQSymbolNode* PQSymbol::resolve(const std::string&, PQSymbolNode*) { return nullptr; }

// ---- PQSymbolScope ----------------------------------------------------------

PQSymbolScope::PQSymbolScope(TokenText name, uint32_t id, ASTNode* owner) : PQSymbolNode(1, name), id(id) {
  node = owner;
}

PQSymbolScope::~PQSymbolScope() { deleteChildren(); }

namespace {

// Scopes of functions and classes are found by name alone, like symbols.
bool matchedByNameAlone(const PQSymbolNode* child) {
  // Symbols always match by name alone; a scope does only when its owning node is a function or
  // class declaration, so a block, loop or literal scope, or one with no node (kind -1), matches
  // by name and id.
  if (child->nodeKind != 1) return true;
  int ownerKind = child->node ? nodeKindOf(child->node) : -1;
  return ownerKind == nFunctionDecl || ownerKind == nClassDecl;
}

}  // namespace

// try_emplace keeps an existing entry, so each key keeps its earliest position, the one a linear
// scan would hit first.
void PQSymbolScope::indexChild(size_t position) {
  PQSymbolNode* child = children[position];
  if (child->byNameAlone) index_->byName.try_emplace(child->name.number(), position);
  else index_->byNameAndId.try_emplace(NameAndId{child->name, static_cast<PQSymbolScope*>(child)->id}, position);
}

void PQSymbolScope::rebuildIndex() {
  index_.reset();
  // Below kIndexedFrom children no index is kept and findLocal scans linearly; a removal can bring
  // a scope back below it.
  if (children.size() < kIndexedFrom) return;
  index_ = std::make_unique<Index>();
  // Positions are indexed again from 0, so the shifts caused by a removal are reflected.
  for (size_t i = 0; i < children.size(); i++) indexChild(i);
}

// The first child in order that matches.
PQSymbolNode* PQSymbolScope::findLocal(TokenText wanted, uint32_t wantedId) {
  // Linear case: a child matches on name plus either its byNameAlone flag or, for other scopes, an
  // equal id.
  if (!index_) {
    for (PQSymbolNode* child : children) {
      if (child->name == wanted && (child->byNameAlone || static_cast<PQSymbolScope*>(child)->id == wantedId))
        return child;
    }
    return nullptr;
  }
  // The earlier of the two index hits.
  size_t first = children.size();
  auto byName = index_->byName.find(wanted.number());
  if (byName != index_->byName.end()) first = byName->second;
  // Scopes holding only symbols and function or class scopes leave this map empty, and the hash
  // lookup is skipped.
  if (!index_->byNameAndId.empty()) {
    auto byNameAndId = index_->byNameAndId.find(NameAndId{wanted, wantedId});
    // Taking the smaller position reproduces the linear scan: a name-alone hit at 20 and a
    // name-and-id hit at 5 give child 5.
    if (byNameAndId != index_->byNameAndId.end() && byNameAndId->second < first) first = byNameAndId->second;
  }
  return first < children.size() ? children[first] : nullptr;
}

bool PQSymbolScope::addChild(PQSymbolNode* child) {
  // findLocal checks the existing children's flags, so a new child named like any name-alone child
  // is refused, while a block scope with a fresh id is accepted beside another of the same name.
  child->byNameAlone = matchedByNameAlone(child);
  // A refused child is not stored; the caller decides whether to delete or keep it.
  if (findLocal(child->name, child->nodeId())) return false;
  // Only scopes get a parent link.
  if (child->nodeKind == 1) static_cast<PQSymbolScope*>(child)->parent = this;
  children.push_back(child);
  // An existing index takes just the new position; the 16th add builds it for positions 0 to 15 at
  // once.
  if (index_) indexChild(children.size() - 1);
  else if (children.size() == kIndexedFrom) rebuildIndex();
  return true;
}

void PQSymbolScope::removeChild(PQSymbolNode* child) {
  // Removes every occurrence without deleting it, so this scope no longer deletes it either; the
  // index is rebuilt because later positions shift down.
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  rebuildIndex();
}

// One line of a scope tree's print. Taken from the tree at once, it is written
// later on the writer thread while the compile goes on and may change the tree;
// the name texts are kept until the process ends.
struct SymbolPrintLine {
  const std::string* name;
  const char* typeText;
  uint32_t id;  // of a scope
  int32_t level;
  // Chooses the scope format, which adds the id and " nivel: ", over the symbol format.
  bool scope;
};

namespace {

// A queued stdout job holding a snapshot of one scope tree's lines.
class SymbolTreePrint : public StdoutJob {
 public:
  std::vector<SymbolPrintLine> lines;

  void write(ConsoleText& out) override {
    for (const SymbolPrintLine& line : lines) {
      if (line.scope) {
        // A scope line reads "+ name  Index : id", then the owning node's type text, " nivel: "
        // and the level.
        out.blanks(line.level * 2).put("+ ").str(*line.name).put("  Index : ").num(line.id);
        out.str(line.typeText).put(" nivel: ").num(line.level).put('\n');
      } else {
        // A symbol's line, as PQSymbol::print writes it.
        out.blanks(line.level * 2).put('-').str(*line.name).put(' ').str(line.typeText);
        out.put("    (").num(line.level).put(")\n");
      }
      out.flushIfLarge();
    }
  }
};

}  // namespace

void PQSymbolScope::print(int level) const {
  // The lines are collected now on the calling thread, so later changes to the tree do not reach
  // the printed text.
  auto print = std::make_unique<SymbolTreePrint>();
  collectPrintLines(print->lines, level);
  // The size handed with the job is estimated at 64 bytes per line, e.g. 640 for ten lines.
  const size_t bytes = print->lines.size() * 64;
  stdout_queue::Push(std::move(print), bytes);
}

void PQSymbolScope::collectPrintLines(std::vector<SymbolPrintLine>& lines, int level) const {
  // A scope's type text comes from its owning node's kind, or -1 and so the default text when it
  // has none.
  lines.push_back({&name.str(), typeText(node ? nodeKindOf(node) : -1), id, level, true});
  for (PQSymbolNode* child : children) {
    if (child->nodeKind == 1) {
      // Preorder: each scope is followed by its children one level deeper, e.g. global at 0, a
      // function at 1, its variable at 2.
      static_cast<const PQSymbolScope*>(child)->collectPrintLines(lines, level + 1);
    } else {
      const auto* symbol = static_cast<const PQSymbol*>(child);
      lines.push_back({&symbol->name.str(), symbol->typeText(symbol->declKind), 0, level + 1, false});
    }
  }
}

// Depth-first over the whole subtree: scope children recurse and never match by their own name, so
// this returns the first symbol named wanted in preorder, at any depth.
PQSymbolNode* PQSymbolScope::matchName(const std::string& wanted) {
  for (PQSymbolNode* child : children)
    if (PQSymbolNode* hit = child->matchName(wanted)) return hit;
  return nullptr;
}

// Looks only at direct children: a scope child matches on its own name, a symbol child through the
// silent matchName.
PQSymbolNode* PQSymbolScope::find(const std::string& wanted) {
  for (PQSymbolNode* child : children) {
    if (child->nodeKind == 1 ? child->name == wanted : child->matchName(wanted) != nullptr) return child;
  }
  return nullptr;
}

PQSymbolNode* PQSymbolScope::resolve(const std::string& wanted, PQSymbolNode* start) {
  // The start's id is the id that every name-and-id scope must carry to match, at each level; with
  // no start it is 0.
  uint32_t startId = start ? start->nodeId() : 0;
  const TokenText name(wanted);
  // The nearest enclosing scope with a match wins, so an inner declaration hides an outer one.
  for (PQSymbolScope* scope = this; scope; scope = scope->parent)
    if (PQSymbolNode* hit = scope->findLocal(name, startId)) return hit;
  return nullptr;
}

void PQSymbolScope::deleteChildren() {
  for (PQSymbolNode* child : children) delete child;  // a scope deletes its own children first
  children.clear();
  // Dropping the index keeps it from holding positions of deleted children.
  index_.reset();
  // Detached scopes were never children, so they are deleted here; each one's destructor deletes
  // its own subtree.
  for (PQSymbolScope* scope : detached) delete scope;
  detached.clear();
}

// ---- SymbolTableBuilder -----------------------------------------------------

// As currentScope->resolve(name, currentScope) finds it.
PQSymbolNode* SymbolTableBuilder::lookup(TokenText name) {
  // With no current scope there is nothing to search.
  if (!currentScope) return nullptr;
  // The current scope's own id is used at every level, as resolve uses the start's id.
  const uint32_t startId = currentScope->id;
  for (PQSymbolScope* scope = currentScope; scope; scope = scope->parent)
    if (PQSymbolNode* hit = scope->findLocal(name, startId)) return hit;
  return nullptr;
}

void SymbolTableBuilder::noteDeclared(TokenText name, uint8_t what) {
  // Grows to about one and a half times the needed size, zero-filled, so a run of new names rarely
  // reallocates: number 10 gives size 16.
  if (name.number() >= declared_.size()) declared_.resize(name.number() + 1 + name.number() / 2, 0);
  // Bits accumulate, so a name noted both as a class and as a constant keeps both.
  declared_[name.number()] |= what;
}

PQSymbolScope* SymbolTableBuilder::openScope(TokenText name, ASTNode* owner) {
  // The scope takes the owner's node id, so two block scopes named alike differ by id.
  auto* scope = new PQSymbolScope(name, owner->id, owner);
  // The owner's link place, if it has one, points at the new scope even when the parent refuses
  // it.
  if (PQSymbolNode** place = owner->symbolLinkPlace()) *place = scope;
  // Set here because addChild only sets it on acceptance, and lookups from inside a refused scope
  // still need the parent chain.
  scope->parent = currentScope;
  // A scope refused because of a same-named function or class stays outside the
  // tree but is still used; its parent keeps it for deletion.
  if (!currentScope->addChild(scope)) currentScope->detached.push_back(scope);
  // The walk enters the scope whether or not it was accepted, so the declarations inside go into
  // it.
  currentScope = scope;
  return scope;
}

namespace {

// The names of the scopes of blocks and loops.
const TokenText kBlock("@BLOCK");
const TokenText kForBlock("@FORBLOCK");
const TokenText kForeachBlock("@FOREACHBLOCK");
const TokenText kUntilBlock("@UNTILBLOCK");
const TokenText kWhileBlock("@WHILEBLOCK");
const TokenText kIfBlock("@IFBLOCK");

}  // namespace

void SymbolTableBuilder::closeScope() {
  // The global scope has no parent, so closing at the root stays there instead of leaving
  // currentScope null.
  if (currentScope->parent) currentScope = currentScope->parent;
}

void SymbolTableBuilder::visitStatements(const std::vector<ASTNode*>& statements) {
  for (ASTNode* statement : statements) visit(statement);
}

void SymbolTableBuilder::visit(ASTNode* statement) {
  // Absent parts, such as a missing else block, arrive as null and are skipped.
  if (!statement) return;
  switch (nodeKindOf(statement)) {
    case nConstant: {
      auto* constant = static_cast<ASTConstant*>(statement);
      // Noted before the add, so a refused constant still sets the bit.
      noteDeclared(constant->name, kDeclaresConstant);
      auto* symbol = new PQSymbol(constant->name, nConstant, constant->id, constant);
      // Set before the add and undone on refusal, so the constant never points at a deleted
      // symbol.
      constant->symbolLink = symbol;
      if (!currentScope->addChild(symbol)) {
        addErrorAtNode(constant, "SymTab", "Const symbol previously declared '" + constant->name + "' on keyword");
        constant->symbolLink = nullptr;
        delete symbol;
      }
      break;
    }
    case nVarStatement: {
      auto* var = static_cast<ASTVarStatement*>(statement);
      // Every name of the statement gets the iterator bit when the statement declares an iterator.
      const bool declaresIterator = iteratorOf(var) != nullptr;
      for (auto& [name, value] : var->variables) {
        if (declaresIterator) noteDeclared(name, kDeclaresIterator);
        bool isArray = value && nodeKindOf(value) == nArrayDecl;
        // All names share the statement's id; declKind 41 marks a value that is an array
        // declaration, and any other value gets 0.
        auto* symbol = new PQSymbol(name, isArray ? 41 : 0, var->id, var);
        if (!currentScope->addChild(symbol)) {
          addErrorAtNode(var, "SymTab", "Var symbol previously declared '" + name + "' on keyword");
          delete symbol;
        } else if (isArray) {
          // Only an accepted symbol is linked from the array declaration.
          static_cast<ASTArrayDecl*>(value)->symbolLink = symbol;
        }
        // The value is walked even after a refusal, so function literals in it still get scopes.
        visitExpression(value);
      }
      break;
    }
    case nFunctionDecl: {
      auto* function = static_cast<ASTFunctionDecl*>(statement);
      openScope(function->name, function);
      visit(function->body);
      closeScope();
      break;
    }
    case nFunctionLiteral: {
      auto* literal = static_cast<ASTFunctionLiteral*>(statement);
      // Named by line, e.g. fn@L12; such scopes match by name and id, so two literals on one line
      // in one scope both stay in the tree.
      openScope("fn@L" + std::to_string(nodeLine(literal)), literal);
      visit(literal->body);
      closeScope();
      break;
    }
    case nClassDecl: {
      auto* klass = static_cast<ASTClassDecl*>(statement);
      noteDeclared(klass->name, kDeclaresClass);
      PQSymbolScope* scope = openScope(klass->name, klass);
      for (auto& [name, value] : klass->fields) {
        // Fields carry id 0 and declKind 0; a repeated field name is dropped without an error,
        // unlike constants and variables.
        auto* symbol = new PQSymbol(name, 0, 0, value);
        if (!scope->addChild(symbol)) delete symbol;
      }
      // Each method opens its own scope inside the class scope.
      for (ASTFunctionDecl* method : klass->methods) visit(method);
      closeScope();
      break;
    }
    case nStructDecl: {
      auto* structure = static_cast<ASTStructDecl*>(statement);
      // Structures get a scope as classes do, but set no declaration bit.
      PQSymbolScope* scope = openScope(structure->name, structure);
      for (auto& field : structure->fields) {
        auto* symbol = new PQSymbol(field.name, 0, 0, field.defaultValue);
        if (!scope->addChild(symbol)) delete symbol;
      }
      closeScope();
      break;
    }
    case nBlockStmt: {
      auto* block = static_cast<ASTBlockStmt*>(statement);
      openScope(kBlock, block);
      visitStatements(block->statements);
      closeScope();
      break;
    }
    case nForLoopStmt: {
      auto* loop = static_cast<ASTForLoopStmt*>(statement);
      // Init-clause declarations go into the loop scope, so the condition, step and body see them
      // and code after the loop does not.
      openScope(kForBlock, loop);
      visit(loop->initClause);
      visitExpression(loop->condition);
      visitExpression(loop->step);
      visitExpression(loop->extraClause);
      visit(loop->body);
      closeScope();
      break;
    }
    case nForeachLoopStmt: {
      auto* loop = static_cast<ASTForeachLoopStmt*>(statement);
      openScope(kForeachBlock, loop);
      // The iterator declaration lands in the loop scope; a block body then nests its own scope
      // below it.
      visit(loop->iteratorDeclaration);
      visit(loop->body);
      closeScope();
      break;
    }
    case nUntilStmt: {
      auto* loop = static_cast<ASTUntilStmt*>(statement);
      openScope(kUntilBlock, loop);
      visitExpression(loop->condition);
      visit(loop->body);
      closeScope();
      break;
    }
    case nWhileStmt: {
      auto* loop = static_cast<ASTWhileStmt*>(statement);
      openScope(kWhileBlock, loop);
      visitExpression(loop->condition);
      visit(loop->body);
      closeScope();
      break;
    }
    case nIfThenStmt: {
      auto* branch = static_cast<ASTIfThenStmt*>(statement);
      // One scope covers all conditions, branches and the else block; each branch that is a block
      // statement nests its own scope under it.
      openScope(kIfBlock, branch);
      for (ASTNode* condition : branch->conditions) visitExpression(condition);
      for (auto* block : branch->blocks) visit(block);
      visit(branch->elseBlock);
      closeScope();
      break;
    }
    case nTryCatchStmt: {
      auto* attempt = static_cast<ASTTryCatchStmt*>(statement);
      // The try block gets no scope here; only as a block statement does it open one.
      visit(attempt->tryBlock);
      if (attempt->catchBlock) {
        // Owned by the catch block, whose statements are walked directly, so the catch declaration
        // and the block's declarations share this one scope.
        openScope(kBlock, attempt->catchBlock);
        visit(attempt->catchDeclaration);
        visitStatements(attempt->catchBlock->statements);
        closeScope();
      }
      break;
    }
    case nSwitchExpr: {
      auto* choice = static_cast<ASTSwitchExpr*>(statement);
      visitExpression(choice->subject);
      for (auto* item : choice->cases) {
        for (ASTNode* value : item->values) visitExpression(value);
        // Case bodies open no scope: their declarations go into the enclosing scope, so one name
        // declared in two cases is reported as previously declared.
        if (item->body) visitStatements(item->body->statements);
      }
      break;
    }
    case nExpStmt: visitExpression(static_cast<ASTExpStmt*>(statement)->expression); break;
    case nReturnStmt: visitExpression(static_cast<ASTReturnStmt*>(statement)->value); break;
    // Other statements declare nothing.
    default: break;
  }
}

void SymbolTableBuilder::visitExpression(ASTNode* expression) {
  if (!expression) return;
  // Only the functions inside an expression add to the tree; the other cases descend to reach
  // nested literals.
  switch (nodeKindOf(expression)) {
    case nFunctionLiteral:
    case nFunctionDecl: visit(expression); break;
    case nCallExpr: {
      auto* call = static_cast<ASTCallExpr*>(expression);
      visitExpression(call->callee);
      for (ASTNode* argument : call->arguments) visitExpression(argument);
      break;
    }
    case nIndexExpr: {
      auto* index = static_cast<ASTIndexExpr*>(expression);
      visitExpression(index->target);
      for (ASTNode* i : index->indices) visitExpression(i);
      break;
    }
    case nPrefixExpr: visitExpression(static_cast<ASTPrefixExpr*>(expression)->operand); break;
    case nPostfixExpr: visitExpression(static_cast<ASTPostfixExpr*>(expression)->operand); break;
    case nInfixExpr: {
      auto* infix = static_cast<ASTInfixExpr*>(expression);
      visitExpression(infix->left);
      visitExpression(infix->right);
      break;
    }
    case nAssignExpr: {
      auto* assign = static_cast<ASTAssignExpr*>(expression);
      visitExpression(assign->target);
      visitExpression(assign->value);
      break;
    }
    case nInfixDotExpr: {
      auto* dot = static_cast<ASTInfixDotExpr*>(expression);
      visitExpression(dot->left);
      visitExpression(dot->right);
      break;
    }
    case nTernaryExpression: {
      auto* ternary = static_cast<ASTTernaryExpression*>(expression);
      visitExpression(ternary->condition);
      visitExpression(ternary->thenValue);
      visitExpression(ternary->elseValue);
      break;
    }
    case nList:
      for (ASTNode* element : static_cast<ASTList*>(expression)->elements) visitExpression(element);
      break;
    case nMap: {
      auto* map = static_cast<ASTMap*>(expression);
      for (ASTNode* key : map->keys) visitExpression(key);
      for (ASTNode* value : map->values) visitExpression(value);
      break;
    }
    // Leaves such as identifiers hold no function.
    default: break;
  }
}
