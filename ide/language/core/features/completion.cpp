// The completion manager: context, sources, symbol items with their
// priorities, the sorted and filtered list, and the popup's entry texts.
// Member resolution is in completion_members.cpp.
#include "ide/language/core/features/completion.h"

#include <algorithm>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/import_graph.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

const char* const kSeparator = " - ";

// Expression nodes are passed over in the scope walk, so their operands are never offered as
// declarations; the walk continues at their parent.
bool IsExpressionScope(TNodeType kind) {
  return kind == ntInfixDotExpr || kind == ntInfixExpr || kind == ntPostfixExpr || kind == ntPrefixExpr ||
         kind == ntNativeStd;
}

// The kinds that make completion items: declarations, module members.
bool IsOfferedKind(TNodeType kind) {
  // Every kind not listed here is rejected. CollectVisibleDeclarations and CollectProjectSymbols
  // then skip it, and ProximityBonus returns 0 for it.
  switch (kind) {
    case ntConstant:
    case ntVarDeclaration:
    case ntFunction:
    case ntMethod:
    case ntClass:
    case ntStruct:
    case ntMethodOperator:
    case ntProperty:
    case ntEnumMember:
    case ntEnum:
    case ntModule:
      return true;
    default:
      return false;
  }
}

// The parameter list is built from the node's direct ntVarDeclaration children in order, joined by
// commas without spaces. Example: children a and b give "(a,b)"; none gives "()".
std::string BuildSignature(const TSymbolNode* node) {
  std::vector<std::string> names;
  for (const TNodePtr& child : node->Children)
    if (child && child->Kind == ntVarDeclaration) names.push_back(child->Name);
  std::string list(1, '(');
  list += JoinTexts(names, ",");
  list += ')';
  return list;
}

}  // namespace

// Resolve resets HasDot, EndsWithDot and Parts on every call, so nothing from the previous caret
// remains. It scans back from the caret over identifier characters and dots. Example: line
// "foo.bar.ba" with caretX 11 gives length 10, end 11 and start 1. The expression is "foo.bar.ba",
// so HasDot is true and Parts is {foo, bar, ba}. For "foo." the final dot is removed, EndsWithDot
// is set and Parts is {foo}.
void TContextResolver::Resolve(const std::string& lineText, int32_t caretX, int32_t caretY, TSymbolNode* root) {
  HasDot = false;
  EndsWithDot = false;
  Parts.clear();
  if (!lineText.empty()) {
    const int32_t length = static_cast<int32_t>(lineText.size());
    // caretX is 1-based and the character before the caret sits at index end-2. A caret past the
    // line end is clamped to length+1. A caretX of 0 or less becomes 1, which gives an empty
    // expression.
    const int32_t end = std::clamp(caretX, 1, length + 1);  // the caret stands before column `end`
    int32_t start = end;
    while (start > 1 && (IsIdentifierChar(lineText[static_cast<size_t>(start - 2)]) ||
                         lineText[static_cast<size_t>(start - 2)] == '.'))
      --start;
    std::string expression = lineText.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start));
    HasDot = expression.find('.') != std::string::npos;
    if (!expression.empty() && expression.back() == '.') {
      expression.pop_back();
      EndsWithDot = true;
    }
    // Empty pieces are dropped, so "a..b" yields {a, b}. A lone "." leaves Parts empty while
    // HasDot stays true.
    for (std::string& piece : SplitText(expression, '.'))
      if (!piece.empty()) Parts.push_back(std::move(piece));
  }
  // With no node at the caret, the root itself is the scope; with a null root, CaretNode stays
  // null.
  CaretNode = root ? root->FindNodeAt(caretY, caretX) : nullptr;
  if (!CaretNode) CaretNode = root;
}

std::string TContextResolver::ReceiverPath() const {
  // Example: Parts {foo, bar} after "foo.bar." gives "foo.bar". Parts {foo, ba} while "ba" is
  // still being typed gives "foo". No parts gives an empty path.
  const size_t count = EndsWithDot ? Parts.size() : (Parts.empty() ? 0 : Parts.size() - 1);
  return JoinTexts(std::vector<std::string>(Parts.begin(), Parts.begin() + static_cast<std::ptrdiff_t>(count)), ".");
}

TCodeCompletionManager::TCodeCompletionManager(TCodeProject* project, int32_t fileId)
    : project_(project), fileId_(fileId) {}

TCodeCompletionManager::~TCodeCompletionManager() = default;

// Without an active file that has a tree, the previous sources and import graph stay. The active
// file goes first because FillList and FillSymbols read front() as the active file. It is skipped
// in the project's list so it does not appear twice. The import graph is rebuilt over the same
// list, so imports_ exists whenever projectNodes_ is non-empty.
void TCodeCompletionManager::RefreshSources(TCodeFile* active) {
  if (!active || !active->Code().AST) return;
  projectNodes_.assign(1, active);
  if (project_)
    for (TCodeFile* file : project_->CollectCodeASTs(active->Id()))
      if (file != active) projectNodes_.push_back(file);
  imports_ = std::make_unique<TImportGraph>(projectNodes_);
}

// Order matters: resolve the context, clear items_ and tempNodes_, then for a member list let
// ResolveReceiver pick the receiver node before FillSymbols collects from CaretNode. Member lists
// end after the symbols. General lists then add modules at 45, std functions, constants and
// keywords.
void TCodeCompletionManager::FillList(const std::string& lineText, int32_t caretX, int32_t caretY) {
  if (projectNodes_.empty() || !projectNodes_.front()->Code().AST) return;  // the previous items stay
  context_.Resolve(lineText, caretX, caretY, projectNodes_.front()->Code().AST.get());
  items_.clear();
  tempNodes_.clear();
  TSymbolNode* target = context_.CaretNode;
  if (context_.HasDot) {
    // target is passed by reference. Whatever node ResolveReceiver leaves in it becomes CaretNode
    // for FillSymbols.
    ResolveReceiver(target, caretX, caretY);
    context_.CaretNode = target;
  }
  FillSymbols(caretY);
  if (context_.HasDot) return;
  for (TSymbolNode* module : ModuleDocumentation().GetModules())
    items_.push_back({module->Name, module->Name, module->Description, "Module", 45});
  core_.AddStdFunctions(items_);
  core_.AddConstants(items_);
  core_.AddKeywords(items_);
}

// The walk goes up through Parent to the root, so inner scopes come first in the list.
// CollectProjectSymbols keeps the first entry for each key, so an inner declaration shadows an
// outer one of the same name.
void TCodeCompletionManager::CollectVisibleDeclarations(TSymbolNode* node, TNodeList& list) const {
  // Innermost scope first; a block's locals are visible inside it.
  for (TSymbolNode* scope = node; scope; scope = scope->Parent) {
    if (IsExpressionScope(scope->Kind)) continue;
    for (const TNodePtr& child : scope->Children)
      if (child && IsOfferedKind(child->Kind)) list.push_back(child.get());
  }
}

// The keys that remove duplicates are local to each CollectProjectSymbols call. Top-level names
// from an imported file are therefore not checked against the active file's names. Only files that
// the import graph says the active file reaches contribute.
void TCodeCompletionManager::FillSymbols(int32_t caretY) {
  TCodeFile* active = projectNodes_.front();
  TNodeList nodes;
  if (context_.HasDot)
    CollectFor(context_.CaretNode, nodes);
  else
    CollectVisibleDeclarations(context_.CaretNode, nodes);
  CollectProjectSymbols(nodes, caretY);
  if (context_.HasDot) return;
  // The top-level symbols of the files the active file imports.
  for (size_t i = 1; i < projectNodes_.size(); ++i) {
    TCodeFile* file = projectNodes_[i];
    if (!file->Code().AST || !imports_->Reaches(active, file)) continue;
    TNodeList globals;
    file->Code().AST->CollectScopeSymbols(globals);
    CollectProjectSymbols(globals, caretY);
  }
}

// Variables ignore the member context. A parameter or local placed directly under a function or
// method gets 100, any other variable 90. Example: a method scores 80 after a dot and 88
// otherwise.
int TCodeCompletionManager::KindPriority(const TSymbolNode* node) const {
  const bool member = context_.HasDot;
  switch (node->Kind) {
    case ntConstant: return member ? 60 : 58;
    case ntVarDeclaration:
      return node->Parent && (node->Parent->Kind == ntFunction || node->Parent->Kind == ntMethod) ? 100 : 90;
    case ntFunction:
    case ntMethod: return member ? 80 : 88;
    case ntClass:
    case ntStruct: return member ? 75 : 72;
    case ntMethodOperator: return member ? 50 : 88;
    case ntProperty:
    case ntEnumMember: return member ? 85 : 84;
    case ntEnum: return member ? 50 : 72;
    case ntModule: return member ? 55 : 45;
    default: return 10;
  }
}

// This counts Parent steps from CaretNode up to the declaration's parent. Example: a local in the
// caret's own scope (0 steps) declared 2 lines above the caret gets 35 + 12 = 47. Added to its
// KindPriority of 100, that makes 147. Declarations below the caret line get no line bonus. If the
// walk never meets the parent, the bonus is 0.
int TCodeCompletionManager::ProximityBonus(const TSymbolNode* node, int32_t caretY) const {
  if (context_.HasDot || !IsOfferedKind(node->Kind)) return 0;
  int steps = 0;
  const TSymbolNode* walk = context_.CaretNode;
  while (walk && walk != node->Parent) {
    walk = walk->Parent;
    ++steps;
  }
  if (!walk) return 0;  // not in a scope around the caret
  int bonus = steps == 0 ? 35 : steps == 1 ? 22 : steps == 2 ? 12 : 5;
  if (node->Token) {
    const int32_t distance = caretY - node->Token->Line;
    if (distance >= 0) bonus += distance <= 3 ? 12 : distance <= 10 ? 8 : distance <= 30 ? 4 : 0;
  }
  return bonus;
}

// Names starting with '@' are skipped. Callables are keyed by name and ParamCount, so overloads
// with different counts both appear, e.g. keys "f_1" and "f_2".
void TCodeCompletionManager::CollectProjectSymbols(const TNodeList& nodes, int32_t caretY) {
  std::vector<std::string> keys;
  for (const TSymbolNode* node : nodes) {
    // Statements and blocks are no symbols, nor the parser's own names.
    if (!node || !IsOfferedKind(node->Kind) || node->Name.empty() || node->Name[0] == '@') continue;
    const bool callable = node->Kind == ntFunction || node->Kind == ntMethod;
    const std::string key = callable ? node->Name + "_" + std::to_string(node->ParamCount) : node->Name;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;  // the first one wins
    keys.push_back(key);
    // BuildSignature is used only when the node has no signature of its own.
    const std::string signature =
        callable && node->Signature.empty() ? BuildSignature(node) : node->Signature;
    items_.push_back({node->Name, signature, node->Description, NodeTypeDisplayName(node->Kind),
                      KindPriority(node) + ProximityBonus(node, caretY)});
  }
}

// Sorting a copy leaves items_ in insertion order. Higher priority comes first, then the name in
// lower case. Because the sort is stable, names equal when lowercased keep their insertion order.
// Functions and methods without a signature show "()".
std::vector<TCompletionItem> TCodeCompletionManager::VisibleItems(const std::string& typed) const {
  std::vector<TCompletionItem> sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TCompletionItem& a, const TCompletionItem& b) {
    if (a.Priority != b.Priority) return a.Priority > b.Priority;
    return ToLowerAscii(a.Name) < ToLowerAscii(b.Name);
  });
  std::vector<TCompletionItem> visible;
  for (TCompletionItem& item : sorted) {
    if (!typed.empty() && !ContainsIgnoringCase(item.Name, typed)) continue;
    if ((item.Kind == "Function" || item.Kind == "Method") && item.Signature.empty()) item.Signature = "()";
    visible.push_back(std::move(item));
  }
  return visible;
}

// Example: len with signature "(value) : integer" becomes "len - StdFunction - (value) : integer -
// Returns...". Without a signature the entry has three fields.
std::string EncodeCompletionEntry(const TCompletionItem& item) {
  std::string entry = item.Name + kSeparator + item.Kind;
  if (!item.Signature.empty()) entry += kSeparator + item.Signature;
  return entry + kSeparator + item.Description;
}

// The leading '\x01' is the byte IsNoMatchesEntry tests for.
std::string NoMatchesEntry() { return "\x01NO_MATCHES\x01 - Info - No matches"; }

bool IsNoMatchesEntry(const std::string& entry) { return !entry.empty() && entry[0] == '\x01'; }

// Fewer than three pieces leaves all three outputs empty. Example: "len - StdFunction - (value) :
// integer - Returns" gives rest "(value) : integer    Returns". An entry without a signature puts
// its description alone in rest.
void SplitCompletionEntry(const std::string& entry, std::string& name, std::string& kind, std::string& rest) {
  name.clear();
  kind.clear();
  rest.clear();
  std::vector<std::string> pieces;
  size_t start = 0;
  // The step of 3 is the length of kSeparator; changing the separator's length means changing this
  // step too.
  for (size_t at; (at = entry.find(kSeparator, start)) != std::string::npos; start = at + 3)
    pieces.push_back(entry.substr(start, at - start));
  pieces.push_back(entry.substr(start));
  if (pieces.size() < 3) return;
  name = pieces[0];
  kind = pieces[1];
  rest = pieces[2];
  if (pieces.size() >= 4) {
    // A description holding the separator keeps it.
    std::vector<std::string> description(pieces.begin() + 3, pieces.end());
    rest += "    " + JoinTexts(description, kSeparator);
  }
}

// For the placeholder, an empty key, CR or LF inserts just the typed text. Otherwise the result is
// the text before the first separator, i.e. the name; an entry without a separator is returned
// whole.
std::string CompletionValue(const std::string& entry, const std::string& typed, const std::string& keyChar) {
  if (IsNoMatchesEntry(entry)) {
    const bool closingKey = !keyChar.empty() && keyChar != "\r" && keyChar != "\n";
    return closingKey ? typed + keyChar : typed;
  }
  return entry.substr(0, entry.find(kSeparator));
}
