/*
 * Implements the parse-tree node: construction with a process-wide serial id, ownership of
 * children and Left/Right with their Parent links, cloning, and the queries analysis runs over a
 * tree. Lookups climb from a node through Parent, checking each scope's direct children;
 * collectors walk down through Walk or explicit stacks. Destruction and several walks use work
 * lists instead of recursion, so deep trees cannot exhaust the stack. Parent links are raw
 * pointers, set by AddChild, SetLeft and SetRight and cleared by TakeLeft.
 */
#include "ide/language/core/syntax/symbol_node.h"

#include <algorithm>
#include <atomic>

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Relaxed ordering suffices: ids need only be distinct, not ordered with other memory.
std::atomic<int32_t> g_nodeSerial{0};

// Kinds whose children count as visible symbols in CollectScopeSymbols; blocks and expression
// nodes are passed over, though the climb continues through them to their parents.
bool IsScopeSymbolHolder(TNodeType kind) {
  return kind != ntBlock && kind != ntInfixDotExpr && kind != ntInfixExpr && kind != ntPostfixExpr &&
         kind != ntPrefixExpr && kind != ntNativeStd;
}

// Pre-order over the node, its children, Left, Right (recursively), appending
// the nodes that `match` accepts.
template <typename Match>
void CollectMatching(TSymbolNode* node, TNodeList& list, Match match) {
  node->Walk([&](TSymbolNode* visited) {
    if (match(*visited)) list.push_back(visited);
  });
}

}  // namespace

// Indexed by enum value, so the table must follow the enum's order; any value past vtDefault gives
// "?".
const char* ValueTypeName(TValueType type) {
  static const char* const names[] = {"vtNil",      "vtBoolean",  "vtInteger", "vtFloat", "vtString",
                                      "vtIdentifier", "vtIterator", "vtList",    "vtClass", "vtDefault"};
  return type <= vtDefault ? names[type] : "?";
}

// Counts nodes on the longest path through children, Left and Right, so a leaf is 1 and a node
// with one leaf child is 2; it recurses once per level.
int TreeDepth(const TSymbolNode& node) {
  int deepest = 0;
  for (const TNodePtr& child : node.Children)
    if (child) deepest = std::max(deepest, TreeDepth(*child));
  if (node.Left) deepest = std::max(deepest, TreeDepth(*node.Left));
  if (node.Right) deepest = std::max(deepest, TreeDepth(*node.Right));
  return deepest + 1;
}

// A null token leaves the node without a position, which HoldsPosition and ToString check before
// reading it.
TSymbolNode::TSymbolNode(std::string name, TNodeType kind, const TToken* token)
    : Kind(kind), Id(g_nodeSerial.fetch_add(1, std::memory_order_relaxed)), Name(std::move(name)) {
  if (token) Token = *token;
}

TSymbolNode::~TSymbolNode() {
  // Released without recursion: the nodes below are moved into a work list and
  // each is destroyed once it holds nothing.
  std::vector<TNodePtr> pending;
  auto detach = [&pending](TSymbolNode& node) {
    for (TNodePtr& child : node.Children)
      if (child) pending.push_back(std::move(child));
    node.Children.clear();
    if (node.Left) pending.push_back(std::move(node.Left));
    if (node.Right) pending.push_back(std::move(node.Right));
  };
  detach(*this);
  while (!pending.empty()) {
    // Each popped node has its subtrees moved out before it is freed at the end of the pass, so
    // its own destructor finds nothing to release and recursion never goes past one level.
    TNodePtr node = std::move(pending.back());
    pending.pop_back();
    detach(*node);
  }
}

// Null is ignored and returns null; otherwise the stored child's address is returned, which stays
// valid while the node lives even if the vector reallocates its pointers.
TSymbolNode* TSymbolNode::AddChild(TNodePtr child) {
  if (!child) return nullptr;
  child->Parent = this;
  Children.push_back(std::move(child));
  return Children.back().get();
}

void TSymbolNode::SetLeft(TNodePtr node) {
  Left = std::move(node);
  if (Left) Left->Parent = this;
}

void TSymbolNode::SetRight(TNodePtr node) {
  Right = std::move(node);
  if (Right) Right->Parent = this;
}

// Parent is cleared before handing over, so the detached node no longer points back at this one.
TNodePtr TSymbolNode::TakeLeft() {
  if (Left) Left->Parent = nullptr;
  return std::move(Left);
}

// A deep copy: Left, Right and children are cloned recursively and reparented to the copy, while
// Parent stays null and Id is a fresh serial, so a clone never shares its source's Id.
TNodePtr TSymbolNode::Clone() const {
  auto copy = std::make_unique<TSymbolNode>(Name, Kind, Token ? &*Token : nullptr);
  copy->Value = Value;
  copy->ValueType = ValueType;
  copy->ParamCount = ParamCount;
  copy->Signature = Signature;
  copy->Description = Description;
  copy->Documentation = Documentation;
  copy->EndLine = EndLine;
  copy->EndCol = EndCol;
  copy->Operator = Operator;
  copy->IsMethod = IsMethod;
  if (Left) copy->SetLeft(Left->Clone());
  if (Right) copy->SetRight(Right->Clone());
  for (const TNodePtr& child : Children)
    if (child) copy->AddChild(child->Clone());
  return copy;
}

// A one-line debug description; the parent part shows only the parent's Name.
std::string TSymbolNode::ToString() const {
  std::string text = Name + " [" + NodeTypeName(Kind) + "]";
  if (!Value.empty()) text += " Value: " + Value;
  text += std::string(" Value Type: ") + ValueTypeName(ValueType);
  if (!Description.empty()) text += " Desc: " + Description;
  if (Parent)
    text += " >> Parent: |" + Parent->Name + " |";
  else
    text += " **NO TIENE PARENT** ";
  if (Token)
    text += " Location: (Line: " + std::to_string(Token->Line) + ", Col: " + std::to_string(Token->Col) +
            " to Line: " + std::to_string(Token->EndLine) + ", Col: " + std::to_string(Token->EndCol) + ")";
  return text;
}

bool TSymbolNode::HoldsPosition(int32_t line, int32_t column) const {
  // EndLine 0 marks a node with no end position, which never holds any position.
  if (!Token || EndLine == 0) return false;
  const int32_t startLine = Token->Line;
  if (line < startLine || line > EndLine) return false;
  // Joined by "or": on a node that starts and ends on one line every column matches.
  return (line == startLine && column >= Token->Col) || (line == EndLine && column <= EndCol) ||
         (startLine < line && line < EndLine);
}

// Returns the deepest node holding the position, with a later sibling's match overriding an
// earlier one's; only a node with no Parent falls back to itself, so a query on the root is never
// null.
TSymbolNode* TSymbolNode::FindNodeAt(int32_t line, int32_t column) {
  TSymbolNode* result = HoldsPosition(line, column) ? this : nullptr;
  for (const TNodePtr& child : Children) {
    if (!child) continue;
    TSymbolNode* found = child->FindNodeAt(line, column);
    // A child's answer is a real match only: a child has a parent, so it never
    // falls back to itself.
    if (found) result = found;
  }
  if (!result && !Parent) result = this;
  return result;
}

// The declaration kinds, used by FindDeclaration, CollectDeclarations and, by default,
// TScopeIndex.
bool IsDeclarationKind(TNodeType kind) {
  switch (kind) {
    case ntConstant:
    case ntVarDeclaration:
    case ntFunction:
    case ntClass:
    case ntMethod:
    case ntEnum:
    case ntEnumMember:
    case ntStruct:
      return true;
    default:
      return false;
  }
}

// Each scope's children are scanned in order, so the first matching declaration in the nearest
// scope wins, whether it comes before or after this node; names compare case-sensitively.
TSymbolNode* TSymbolNode::FindDeclaration(std::string_view name) {
  for (TSymbolNode* scope = this; scope; scope = scope->Parent)
    for (const TNodePtr& child : scope->Children)
      if (child && IsDeclarationKind(child->Kind) && child->Name == name) return child.get();
  return nullptr;
}

// The climb starts at this node, so a class node returns itself.
TSymbolNode* TSymbolNode::FindEnclosingClass() {
  for (TSymbolNode* scope = this; scope; scope = scope->Parent)
    if (scope->Kind == ntClass) return scope;
  return nullptr;
}

TSymbolNode* TSymbolNode::FindClassByName(std::string_view name) {
  for (TSymbolNode* scope = this; scope; scope = scope->Parent)
    for (const TNodePtr& child : scope->Children)
      if (child && child->Kind == ntClass && child->Name == name) return child.get();
  return nullptr;
}

// Unlike the class and declaration lookups, function names match ignoring case.
TSymbolNode* TSymbolNode::FindFunctionByName(std::string_view name) {
  for (TSymbolNode* scope = this; scope; scope = scope->Parent)
    for (const TNodePtr& child : scope->Children)
      if (child && child->Kind == ntFunction && SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

// A function node searches its whole body depth first, in source order, for an assignment whose
// left side has `name` and whose right side is a call, and returns that call; failing that, or on
// any other node, each child is searched the same way in order.
TSymbolNode* TSymbolNode::FindCallAssignedTo(std::string_view name) {
  if (Kind == ntFunction) {
    // Depth first through the children only.
    std::vector<TSymbolNode*> pending;
    // Pushed in reverse so that popping visits them in source order.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
      if (*it) pending.push_back(it->get());
    while (!pending.empty()) {
      TSymbolNode* node = pending.back();
      pending.pop_back();
      if (node->Kind == ntAssignExpr && node->Left && node->Right && node->Left->Name == name &&
          node->Right->Kind == ntCallExpr)
        return node->Right.get();
      for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
        if (*it) pending.push_back(it->get());
    }
  }
  for (const TNodePtr& child : Children)
    if (child)
      if (TSymbolNode* found = child->FindCallAssignedTo(name)) return found;
  return nullptr;
}

// Clears the list, then gathers every direct child of this node and of each symbol-holding
// ancestor, nearest scope first, declarations or not.
void TSymbolNode::CollectScopeSymbols(TNodeList& list) {
  list.clear();
  for (TSymbolNode* scope = this; scope; scope = scope->Parent) {
    if (!IsScopeSymbolHolder(scope->Kind)) continue;
    for (const TNodePtr& child : scope->Children)
      if (child) list.push_back(child.get());
  }
}

// Empty for any node that is not a class; only direct ntMethod children count.
TNodeList TSymbolNode::GetClassMethods() {
  TNodeList methods;
  if (Kind != ntClass) return methods;
  for (const TNodePtr& child : Children)
    if (child && child->Kind == ntMethod) methods.push_back(child.get());
  return methods;
}

// Like the collectors after it, this appends without clearing, in pre-order through children, Left
// and Right, and includes this node when it matches.
void TSymbolNode::CollectEnums(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return n.Kind == ntEnum; });
}

void TSymbolNode::CollectConstants(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return n.Kind == ntConstant; });
}

void TSymbolNode::CollectVarDeclarations(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return n.Kind == ntVarDeclaration; });
}

void TSymbolNode::CollectFunctions(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return n.Kind == ntFunction; });
}

void TSymbolNode::CollectClasses(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return n.Kind == ntClass; });
}

void TSymbolNode::CollectDeclarations(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) { return IsDeclarationKind(n.Kind); });
}

void TSymbolNode::CollectSuperCalls(TNodeList& list) {
  CollectMatching(this, list, [](const TSymbolNode& n) {
    // Matches a super node whose first child is a call expression.
    return n.Kind == ntSuper && !n.Children.empty() && n.Children[0] && n.Children[0]->Kind == ntCallExpr;
  });
}

void TSymbolNode::CollectIdentifierUses(TNodeList& list) {
  // An identifier is a use unless it is a direct operand of a member access or index expression,
  // or its parent is itself the direct operand of a member access; a parentless identifier never
  // counts.
  CollectMatching(this, list, [](const TSymbolNode& n) {
    if (n.Kind != ntIdentifier || !n.Parent) return false;
    const TSymbolNode& parent = *n.Parent;
    if (parent.Kind == ntInfixDotExpr || parent.Kind == ntIndexExpr) return false;
    return !parent.Parent || parent.Parent->Kind != ntInfixDotExpr;
  });
}

// Follows Children only, not Left or Right, and appends in pre-order without clearing; this node
// is included when it is an assignment.
void TSymbolNode::CollectAssignments(TNodeList& list) {
  std::vector<TSymbolNode*> pending{this};
  while (!pending.empty()) {
    TSymbolNode* node = pending.back();
    pending.pop_back();
    if (node->Kind == ntAssignExpr) list.push_back(node);
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
}

// An assignment whose left side is a dot expression with ntThis on its left and an identifier on
// its right.
bool IsThisFieldAssignment(const TSymbolNode* node) {
  return node && node->Kind == ntAssignExpr && node->Left && node->Left->Kind == ntInfixDotExpr &&
         node->Left->Left && node->Left->Left->Kind == ntThis && node->Left->Right &&
         node->Left->Right->Kind == ntIdentifier;
}

// This node itself is never tested, and descent stops at a matching assignment, so matches nested
// inside one are not collected; only Children are followed.
void TSymbolNode::CollectThisFieldAssignments(TNodeList& list) {
  for (const TNodePtr& child : Children) {
    if (!child) continue;
    if (IsThisFieldAssignment(child.get()))
      list.push_back(child.get());
    else if (!child->Children.empty())
      child->CollectThisFieldAssignments(list);
  }
}

// Labels for symbol kinds; any other kind shows as "Text".
const char* NodeTypeDisplayName(TNodeType kind) {
  switch (kind) {
    case ntConstant: return "Constant";
    case ntVarDeclaration: return "Variable";
    case ntFunction: return "Function";
    case ntBlock: return "Block";
    case ntClass: return "Class";
    case ntMethod: return "Method";
    case ntMethodOperator: return "Operator";
    case ntProperty: return "Property";
    case ntEnum: return "Enum";
    case ntEnumMember: return "Enum Member";
    case ntModule: return "Module";
    case ntStruct: return "Struct";
    default: return "Text";
  }
}
