// Code completion without the popup: from the text before the caret, whether
// a member list (after a dot) or a general list is wanted; the receiver before
// the dot and its members (modules, class instances with their ancestors'
// methods and this-fields, structs, enums, native values); otherwise the
// declarations visible around the caret, the top-level symbols of the files
// the file imports, the modules, and the built-in vocabulary. Items carry
// priorities (kind, then scope and line nearness to the caret); the visible
// list is sorted by priority and name and filtered by the typed text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/language/core/features/completion_core.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/analysis/type_inference_table.h"

class TCodeFile;
class TCodeProject;
class TImportGraph;

// The dotted expression before the caret.
class TContextResolver {
 public:
  void Resolve(const std::string& lineText, int32_t caretX, int32_t caretY, TSymbolNode* root);
  // The receiver pieces joined by "." (all of them after a final dot; else all
  // but the member being typed).
  std::string ReceiverPath() const;

  std::vector<std::string> Parts;
  bool HasDot = false;
  bool EndsWithDot = false;
  TSymbolNode* CaretNode = nullptr;
};

struct TResolvedTypeInfo {
  bool Found = false;
  std::string TypeName;
  TInferredTypeKind Kind = itkUnknown;
  TSymbolNode* Node = nullptr;
};

class TCodeCompletionManager {
 public:
  // `project` may be null: then only the file itself and the built-in
  // vocabulary are offered.
  TCodeCompletionManager(TCodeProject* project, int32_t fileId);
  ~TCodeCompletionManager();

  // The files completion draws from: the active file, then the project's
  // other files with a tree; and their imports.
  void RefreshSources(TCodeFile* active);
  // Rebuilds the items for the caret; `lineText` is the caret line.
  void FillList(const std::string& lineText, int32_t caretX, int32_t caretY);
  // The items sorted (priority, then name ignoring case) and filtered by
  // `typed` (a substring of the name, ignoring case).
  std::vector<TCompletionItem> VisibleItems(const std::string& typed) const;

  const std::vector<TCompletionItem>& Items() const { return items_; }
  const TContextResolver& Context() const { return context_; }

 private:
  void FillSymbols(int32_t caretY);
  void CollectProjectSymbols(const TNodeList& nodes, int32_t caretY);
  int KindPriority(const TSymbolNode* node) const;
  int ProximityBonus(const TSymbolNode* node, int32_t caretY) const;

  // Member context.
  void ResolveReceiver(TSymbolNode*& target, int32_t caretX, int32_t caretY);
  TResolvedTypeInfo ResolveByInference(const std::string& name, const std::string& scopePath, int32_t line,
                                       int32_t column) const;
  TResolvedTypeInfo ResolveMember(TSymbolNode* classNode, const std::string& member) const;
  TSymbolNode* FindTopLevel(const std::string& name, TNodeType kind) const;
  void CollectFor(TSymbolNode* node, TNodeList& list);
  void AddModuleMembers(TSymbolNode* node, TNodeList& list) const;
  void CollectThisFields(TSymbolNode* classNode, TNodeList& list);
  void CollectInstanceMembers(TSymbolNode* classNode, TNodeList& list);
  void CollectStructMembers(TSymbolNode* structNode, TNodeList& list);
  // The declarations visible around a node: every scope's, blocks included.
  void CollectVisibleDeclarations(TSymbolNode* node, TNodeList& list) const;

  TCodeProject* project_;
  int32_t fileId_;
  std::vector<TCodeFile*> projectNodes_;  // the active file first
  std::unique_ptr<TImportGraph> imports_;
  std::vector<TCompletionItem> items_;
  TContextResolver context_;
  std::vector<TNodePtr> tempNodes_;  // property nodes made for one fill
  TCodeCompletionCore core_;
};

// The text of a visible entry as the popup keeps it: "Name - Kind - Signature -
// Description" ("Name - Kind - Description" without a signature).
std::string EncodeCompletionEntry(const TCompletionItem& item);
// The placeholder entry shown when nothing matches.
std::string NoMatchesEntry();
bool IsNoMatchesEntry(const std::string& entry);
// The pieces of an entry: name, kind and the rest (signature, four blanks,
// description); three empty texts for a malformed entry.
void SplitCompletionEntry(const std::string& entry, std::string& name, std::string& kind, std::string& rest);
// What choosing an entry inserts: its name; for the placeholder the typed text
// (followed by the key that closed the popup, unless that is Enter).
std::string CompletionValue(const std::string& entry, const std::string& typed, const std::string& keyChar);
