// TErrorTracker: the IDE's semantic checker. Given the project's source files
// whose trees are current (the active file first), it resolves the import
// graph, reports import cycles, and runs over each file, in this order: module
// names of `use`, missing imports, undefined identifiers (then member access),
// undefined subscript identifiers, duplicate declarations, calls (arity,
// constructors, structs, methods), `super` calls and inheritance cycles. Every
// finding goes to the diagnostics store with stage dsSemantic. A name that
// cannot be resolved leaves a check silent rather than wrong.
//
// One tracker serves one check; it reads the trees, the type table and the
// built-in documentation and changes none of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/import_graph.h"
#include "ide/language/core/syntax/scope_index.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/token.h"
#include "ide/language/core/analysis/type_inference_table.h"

class TCodeFile;
class TModuleInfoManager;
class TNativeTypeInfoManager;

// One file of an import cycle: the file and its import that leads on.
struct TImportChainLink {
  TCodeFile* File = nullptr;
  const TToken* ImportToken = nullptr;  // null in the last link
};

// A cycle as the walk from one root finds it: the file whose import closes it,
// that import, and the files of the cycle in order, the first repeated last.
struct TImportChain {
  TCodeFile* File = nullptr;
  const TToken* ImportToken = nullptr;
  std::vector<TImportChainLink> Chain;
};

class TErrorTracker {
 public:
  // `types` may be null: the checks that need inferred types then stay silent.
  TErrorTracker(TErrorManager* errors, const TTypeInferenceTable* types);
  ~TErrorTracker();

  void CheckProject(const std::vector<TCodeFile*>& files);

  // The cycles of the last check, in the order the walk found them.
  const std::vector<TImportChain>& Cycles() const { return cycles_; }

 private:
  // A type a name resolved to, and the node that declares or documents it.
  struct ResolvedType {
    std::string TypeName;
    TInferredTypeKind Kind = itkUnknown;
    TSymbolNode* Node = nullptr;
  };
  struct Member {
    TSymbolNode* Node = nullptr;
    TNodeType Kind = ntError;
  };
  struct MethodCall {
    TSymbolNode* Receiver = nullptr;
    std::string MemberName;
  };

  void FindCycles();
  void VisitImports(TCodeFile* file, std::vector<TCodeFile*>& visited, std::vector<TImportChainLink>& path);

  void CheckModuleNames(TCodeFile* file);
  void CheckImportFiles(TCodeFile* file);
  void CheckIdentifiers(TCodeFile* file);
  void CheckIndexIdentifiers(TCodeFile* file);
  void CheckMemberAccess(TCodeFile* file);
  void CheckDuplicates(TCodeFile* file);
  void CheckCalls(TCodeFile* file);
  void CheckSuper(TCodeFile* file);
  void CheckInheritance(TCodeFile* file);

  // Reports.
  void Report(TCodeFile* file, int32_t line, int32_t column, int32_t endLine, int32_t endColumn,
              const std::string& message, bool warning = false);
  void ReportAtToken(TCodeFile* file, const TSymbolNode* node, const std::string& message, bool warning = false);
  void ReportAtNode(TCodeFile* file, const TSymbolNode* node, const std::string& message);
  void ReportAtImport(TCodeFile* file, const TToken& token, const std::string& message);
  void ReportUndefined(TCodeFile* file, const TSymbolNode* node, const char* kindText);
  bool IsDeclared(TCodeFile* file, TSymbolNode* identifier);
  void CheckIdentifier(TCodeFile* file, TSymbolNode* identifier);

  // Lookups across the file and the files it imports.
  const std::vector<TCodeFile*>& ImportedFiles(TCodeFile* file) const;
  const TNodeList& ClassesOf(TCodeFile* file) const;
  const TNodeList& EnumsOf(TCodeFile* file) const;
  // The modules the file's `use` statements name, wherever they stand.
  const TNodeList& ModulesOf(TCodeFile* file) const;
  // Per file: a lowercased name -> the first node of the list with that name.
  using NameIndex = std::unordered_map<TCodeFile*, std::unordered_map<std::string, TSymbolNode*>>;
  TSymbolNode* FirstNamed(NameIndex& index, TCodeFile* file, const TNodeList& nodes,
                          const std::string& lowerName) const;
  TSymbolNode* FindClassInProject(std::string_view name, TCodeFile* file) const;
  TSymbolNode* FindEnumInProject(std::string_view name, TCodeFile* file) const;
  TSymbolNode* FindStructInProject(std::string_view name, TCodeFile* file) const;
  TSymbolNode* FindDeclarationInImports(std::string_view name, TCodeFile* file) const;
  TSymbolNode* FindGlobalInImports(const TSymbolNode* declaration, TCodeFile* file) const;

  // Types and members.
  TSymbolNode* FindModuleForName(std::string_view name) const;
  bool ResolveTypeOfName(const std::string& name, TSymbolNode* at, TCodeFile* file, ResolvedType& type) const;
  bool ResolveType(const std::string& name, TSymbolNode* at, TCodeFile* file, ResolvedType& type) const;
  // Whether `name` is declared as a variable or constant in the scopes around `at`.
  bool IsVariableInScope(const std::string& name, TSymbolNode* at) const;
  // The this.member assignments of a class, collected once per check.
  const TNodeList& FieldsOf(TSymbolNode* klass) const;
  bool HasMember(const ResolvedType& type, TCodeFile* file, std::string_view name, Member& member) const;
  bool SplitMethodCall(TSymbolNode* call, MethodCall& split) const;
  bool ResolveReceiver(TSymbolNode* call, TCodeFile* file, MethodCall& split, ResolvedType& type) const;
  bool CheckMethodCall(TSymbolNode* call, TCodeFile* file);
  bool CheckNotCallable(TSymbolNode* call, TCodeFile* file);
  // Whether the file writes `receiver.name = ...` to the variable `receiver` names.
  bool IsAddedAttribute(TCodeFile* file, TSymbolNode* receiver, std::string_view name) const;
  std::string AttributeKey(TSymbolNode* receiver, std::string_view name) const;
  // The class and its ancestors, each once (an inheritance cycle ends the walk).
  std::vector<TSymbolNode*> ClassChain(TSymbolNode* klass, TCodeFile* file) const;

  TErrorManager* errors_;
  std::unordered_map<TCodeFile*, TErrorBudget> budgets_;  // errors reported per file
  const TTypeInferenceTable* types_;
  const TModuleInfoManager& moduleInfo_;
  const TNativeTypeInfoManager& nativeTypes_;
  std::vector<TCodeFile*> files_;
  std::unique_ptr<TImportGraph> graph_;
  std::vector<TImportChain> cycles_;
  // The trees do not change during a check: what the lookups collect from
  // them is kept for the check's length.
  mutable std::unordered_map<TCodeFile*, std::vector<TCodeFile*>> importedFiles_;
  mutable std::unordered_map<TCodeFile*, TNodeList> classes_;
  mutable std::unordered_map<TCodeFile*, TNodeList> enums_;
  mutable std::unordered_map<TCodeFile*, TNodeList> modules_;
  mutable std::unordered_map<TCodeFile*, std::unordered_set<std::string>> addedAttributes_;
  mutable NameIndex classIndex_;
  mutable NameIndex enumIndex_;
  mutable std::unordered_map<const TSymbolNode*, TNodeList> fieldsOf_;
  // Per file: the declaration keys of its top level, the first node of each.
  mutable std::unordered_map<TCodeFile*, std::unordered_map<std::string, TSymbolNode*>> globalKeys_;
  mutable TScopeIndex declarations_;
};

// 0 for null; else the largest token end column of the node and everything below it.
int32_t MaxEndColumn(const TSymbolNode* node);
// The parent class a class declaration names; empty for anything else.
std::string ParentClassName(const TSymbolNode* node);
// A name, or a dotted chain of names ("Display.draw"); false for anything else.
bool DottedName(const TSymbolNode* node, std::string& name);
