// The scope tree built before generation: one scope per function, class,
// structure, function literal and block-like statement; one symbol per
// variable, constant and field. The generator consults it for a few decisions
// (foreach loop variables, constants, class names); locals, upvalues and
// globals are resolved by the generator itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/front/node_arena.h"
#include "compiler/front/token.h"

class ASTNode;
class ConsoleText;
struct SymbolPrintLine;

class PQSymbolNode {
 public:
  PQSymbolNode(int32_t nodeKind, TokenText name) : nodeKind(nodeKind), name(name) {}
  virtual ~PQSymbolNode() = default;
  ZORV_ALLOCATE_FROM(symbolNodeArena())

  virtual bool addChild(PQSymbolNode* child);
  virtual void removeChild(PQSymbolNode* child);
  virtual void print(int level) const;
  virtual PQSymbolNode* matchName(const std::string& name);
  virtual PQSymbolNode* find(const std::string& name);
  virtual PQSymbolNode* resolve(const std::string& name, PQSymbolNode* start);
  virtual const char* typeText(int32_t kind) const;

  virtual uint32_t nodeId() const = 0;

  ASTNode* node = nullptr;  // declaring node, not owned
  int32_t nodeKind;         // 0 symbol, 1 scope
  TokenText name;
  // Set by the scope that holds it: found by name alone (symbols, function and
  // class scopes), or by name and id (every other scope).
  bool byNameAlone = true;
};

class PQSymbol : public PQSymbolNode {
 public:
  PQSymbol(TokenText name, int32_t declKind, uint32_t id, ASTNode* node);

  bool addChild(PQSymbolNode* child) override;
  void removeChild(PQSymbolNode* child) override;
  void print(int level) const override;
  PQSymbolNode* matchName(const std::string& name) override;
  PQSymbolNode* find(const std::string& name) override;
  PQSymbolNode* resolve(const std::string& name, PQSymbolNode* start) override;
  uint32_t nodeId() const override { return id; }

  int32_t declKind;  // 39 constant, 41 variable holding an array declaration, else 0
  uint32_t id;       // node id of the declaring statement (0 for fields)
};

class PQSymbolScope : public PQSymbolNode {
 public:
  PQSymbolScope(TokenText name, uint32_t id, ASTNode* node);
  ~PQSymbolScope() override;

  bool addChild(PQSymbolNode* child) override;
  void removeChild(PQSymbolNode* child) override;
  void print(int level) const override;
  PQSymbolNode* matchName(const std::string& name) override;
  PQSymbolNode* find(const std::string& name) override;
  PQSymbolNode* resolve(const std::string& name, PQSymbolNode* start) override;
  uint32_t nodeId() const override { return id; }

  PQSymbolNode* findLocal(TokenText name, uint32_t id);
  // The lines print(level) prints, in order.
  void collectPrintLines(std::vector<SymbolPrintLine>& lines, int level) const;
  // Deletes every symbol and scope below this one.
  void deleteChildren();

  uint32_t id;
  PQSymbolScope* parent = nullptr;
  // Owned. Change it only through addChild and removeChild: the lookup index follows it.
  std::vector<PQSymbolNode*> children;
  // A scope refused by its parent (same-named function or class) is kept alive
  // here by the scope that refused it, so nothing leaks.
  std::vector<PQSymbolScope*> detached;

 private:
  struct NameAndId {
    TokenText name;
    uint32_t id;
    bool operator==(const NameAndId& other) const { return id == other.id && name == other.name; }
  };
  struct NameAndIdHash {
    size_t operator()(const NameAndId& key) const {
      return (static_cast<uint64_t>(key.name.number()) << 32 | key.id) * 0x9E3779B97F4A7C15ull;
    }
  };
  // findLocal without walking the children, for scopes with many: the position
  // of the first child found by name alone, and of the first other scope with
  // a given name and id.
  struct Index {
    std::unordered_map<uint32_t, size_t> byName;  // by text number
    std::unordered_map<NameAndId, size_t, NameAndIdHash> byNameAndId;
  };
  static constexpr size_t kIndexedFrom = 16;  // children
  void indexChild(size_t position);
  void rebuildIndex();
  std::unique_ptr<Index> index_;
};

class SymbolTableBuilder {
 public:
  explicit SymbolTableBuilder(PQSymbolScope* global) : globalScope(global), currentScope(global) {}

  void visit(ASTNode* statement);
  void visitExpression(ASTNode* expression);
  PQSymbolNode* lookup(TokenText name);
  // What a name may denote somewhere in the tree (kDeclares... bits): a name without a bit
  // is known to be no such thing in any scope, without a lookup.
  static constexpr uint8_t kDeclaresIterator = 1;  // a foreach loop variable
  static constexpr uint8_t kDeclaresConstant = 2;
  static constexpr uint8_t kDeclaresClass = 4;
  bool mayDeclare(TokenText name, uint8_t what) const {
    return name.number() < declared_.size() && (declared_[name.number()] & what) != 0;
  }

  PQSymbolScope* globalScope;  // owned by the compile session
  PQSymbolScope* currentScope;

 private:
  PQSymbolScope* openScope(TokenText name, ASTNode* owner);
  void closeScope();
  void visitStatements(const std::vector<ASTNode*>& statements);
  void noteDeclared(TokenText name, uint8_t what);

  std::vector<uint8_t> declared_;  // kDeclares... bits by text number
};
