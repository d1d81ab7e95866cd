// TSymbolNode: the one tree type of the IDE's language services. The parser
// builds one tree per source file; the documentation catalogues build theirs by
// hand. Type inference, the checker, completion, hover, go to definition and
// the formatter walk these trees through the fields and queries below, so the
// shapes the parser gives them are a contract (see parser.h).
//
// Ownership: a node owns its token, its Left and Right operands and its
// children; Parent is a plain back link. Name comparisons are exact unless a
// query says otherwise ("ignoring case" means ASCII letters only).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ide/language/core/syntax/base_definitions.h"
#include "ide/language/core/syntax/sparse_text.h"
#include "ide/language/core/syntax/token.h"

enum TValueType : uint8_t {
  vtNil = 0,
  vtBoolean = 1,
  vtInteger = 2,
  vtFloat = 3,
  vtString = 4,
  vtIdentifier = 5,
  vtIterator = 6,
  vtList = 7,
  vtClass = 8,
  vtDefault = 9,
};
const char* ValueTypeName(TValueType type);  // "vtNil" ...

class TSymbolNode;
using TNodePtr = std::unique_ptr<TSymbolNode>;
using TNodeList = std::vector<TSymbolNode*>;  // not owning

class TSymbolNode {
 public:
  // Takes the next serial number; keeps a copy of `token` when one is given.
  TSymbolNode(std::string name, TNodeType kind, const TToken* token = nullptr);
  ~TSymbolNode();
  TSymbolNode(const TSymbolNode&) = delete;
  TSymbolNode& operator=(const TSymbolNode&) = delete;

  // Fields ordered to pack the node: a large file's tree holds a million.
  TNodeType Kind;
  TValueType ValueType = vtNil;
  bool IsMethod = false;
  int32_t Id;  // unique serial number; clones get new ones; the counter is never reset
  std::string Name;
  int32_t ParamCount = 0;  // parameters of a function, method or lambda; arguments of a call
  int32_t EndLine = 0;     // where the construct ends; 0 when the parser does not set it
  int32_t EndCol = 0;
  TSparseText Signature;      // parameter text of documented functions
  TSparseText Description;    // one-line description
  TSparseText Documentation;  // tag lines of a doc comment
  std::string Value;          // literal text
  std::vector<TNodePtr> Children;
  TSparseText Operator;
  TNodePtr Left;
  TNodePtr Right;
  TSymbolNode* Parent = nullptr;
  std::optional<TToken> Token;  // where the node starts; catalogue nodes have none

  // Appends `child` and makes this node its parent; a null child is ignored.
  // Returns the child.
  TSymbolNode* AddChild(TNodePtr child);
  // Sets Left or Right and its parent link.
  void SetLeft(TNodePtr node);
  void SetRight(TNodePtr node);
  TNodePtr TakeLeft();
  TSymbolNode* Child(size_t index) const { return index < Children.size() ? Children[index].get() : nullptr; }

  // A deep copy with new ids; the copy has no parent.
  TNodePtr Clone() const;

  // One-line debug text: name, kind, value, value type, description, parent, location.
  std::string ToString() const;

  // Line and column of the start token; 0 when there is none.
  int32_t Line() const { return Token ? Token->Line : 0; }
  int32_t Col() const { return Token ? Token->Col : 0; }

  // The deepest node whose range holds the position (the last child that
  // yields one wins); the node itself when it is a root and nothing matches.
  TSymbolNode* FindNodeAt(int32_t line, int32_t column);
  // Along the scope chain (this node, then its parents), the first child of a
  // declaration kind with exactly this name.
  TSymbolNode* FindDeclaration(std::string_view name);
  TSymbolNode* FindEnclosingClass();
  TSymbolNode* FindClassByName(std::string_view name);
  // Ignores case.
  TSymbolNode* FindFunctionByName(std::string_view name);
  // The call assigned to `name` inside a function (see the implementation).
  TSymbolNode* FindCallAssignedTo(std::string_view name);

  // The children of this node and of every ancestor that is neither a block
  // nor an expression node, innermost scope first.
  void CollectScopeSymbols(TNodeList& list);
  TNodeList GetClassMethods();

  // Pre-order walks (node, children, Left, Right) that append matches.
  void CollectEnums(TNodeList& list);
  void CollectConstants(TNodeList& list);
  void CollectVarDeclarations(TNodeList& list);
  void CollectFunctions(TNodeList& list);
  void CollectClasses(TNodeList& list);
  void CollectDeclarations(TNodeList& list);
  void CollectSuperCalls(TNodeList& list);
  void CollectIdentifierUses(TNodeList& list);
  // Walks children only.
  void CollectAssignments(TNodeList& list);
  // Assignments to this.member below this node (the node itself not tested).
  void CollectThisFieldAssignments(TNodeList& list);

  // Visits the node and every node below it (children, Left, Right) in
  // pre-order without recursion, so deep trees cannot exhaust the stack.
  template <typename Visit>
  void Walk(Visit visit);

 private:
  bool HoldsPosition(int32_t line, int32_t column) const;
};

// Whether the kind declares a name (constant, variable, function, class,
// method, enum, enum member, struct).
bool IsDeclarationKind(TNodeType kind);

// "Constant", "Variable", "Function" ...; "Text" for kinds without a label.
const char* NodeTypeDisplayName(TNodeType kind);

// Levels of the tree below and including `node` (children, Left and Right).
int TreeDepth(const TSymbolNode& node);

// Whether `node` is `this.member = value`: an assignment whose target is a dot
// expression with `this` on the left and an identifier on the right.
bool IsThisFieldAssignment(const TSymbolNode* node);

template <typename Visit>
void TSymbolNode::Walk(Visit visit) {
  std::vector<TSymbolNode*> pending{this};
  while (!pending.empty()) {
    TSymbolNode* node = pending.back();
    pending.pop_back();
    visit(node);
    // Pushed in reverse so that they come off in order: children, Left, Right.
    if (node->Right) pending.push_back(node->Right.get());
    if (node->Left) pending.push_back(node->Left.get());
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
}
