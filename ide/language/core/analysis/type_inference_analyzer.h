// Static type inference over one parsed file: walks the symbol tree and writes
// into the project's type table the type of each variable at each declaration,
// assignment and foreach loop variable, the element type of lists and arrays,
// the types of class fields assigned through `this`, and, on the side, the
// return types of user functions. Types come from literals, constructor calls,
// documented module functions that name a return class, other variables and
// user functions whose returns agree; an expression none of the rules
// recognises has no type, and nothing is written for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/analysis/type_inference_table.h"

class TModuleInfoManager;

struct TFunctionReturnInfo {
  std::string TypeName;
  TInferredTypeKind Kind = itkUnknown;
};

// A type as the rules give it: a name, a kind and whether it is a value made by
// a call (an instance) rather than the type itself.
struct TInferredType {
  std::string TypeName;
  TInferredTypeKind Kind = itkUnknown;
  bool IsInstance = false;
};

class TScopeIndex;

class TTypeInferenceAnalyzer {
 public:
  explicit TTypeInferenceAnalyzer(TTypeInferenceTable* table);

  // The table the analyses write into from now on.
  void SetTable(TTypeInferenceTable* table) { table_ = table; }

  // Adds names that denote modules (matched exactly).
  void SetModuleNames(const std::vector<std::string>& names);

  // The project's class, struct and enum names; the owner refreshes them
  // before each analysis (matched exactly).
  std::unordered_set<std::string> ClassNames;
  std::unordered_set<std::string> StructNames;
  std::unordered_set<std::string> EnumNames;

  // Analyses one file's tree into the table.
  void AnalyzeFile(TSymbolNode* root, const std::string& fileName, int32_t fileId);

  // The type of an expression node; false when no rule applies.
  bool InferExpression(TSymbolNode* node, TInferredType& type);
  // A documented return class as a type: the value type names ignoring case,
  // else a module, class, struct or enum name.
  bool ClassifyTypeName(std::string_view name, TInferredType& type) const;

  // Return types inferred during the last analysis, by lower-cased scope path
  // of the function ("root.player.update").
  const std::unordered_map<std::string, TFunctionReturnInfo>& FunctionReturns() const { return functionReturns_; }
  bool IsModuleName(const std::string& name) const { return moduleNames_.count(name) != 0; }

 private:
  void Walk(TSymbolNode* node, std::string& path, TSymbolNode* scope, bool body);
  void ApplyDeclarationRule(TSymbolNode* declaration, const std::string& path, TSymbolNode* scope);
  void ApplyAssignmentRule(TSymbolNode* assignment, const std::string& path, TSymbolNode* scope);
  void ApplyForeachRule(TSymbolNode* loop, const std::string& path);
  void ApplyElementTypeRule(TSymbolNode* literal, TTypeInferenceEntry& entry);
  void AnalyzeClassMembers(TSymbolNode* root);
  TTypeInferenceEntry NewEntry(const std::string& name, const TInferredType& type, const std::string& path,
                               const TSymbolNode* scope, const TSymbolNode* at) const;

  bool InferCall(TSymbolNode* call, TInferredType& type);
  bool InferDotExpression(TSymbolNode* dot, TInferredType& type);
  bool InferModuleFunction(const std::string& moduleName, const std::string& member, TInferredType& type) const;
  void InferFunctionReturn(TSymbolNode* function, const std::string& path);
  void AnalyzeBodyOnDemand(TSymbolNode* function, const std::string& path);
  TTypeInferenceEntry LookupVariable(const TSymbolNode* identifier, const std::string& scopePath) const;

  TTypeInferenceTable* table_;
  const TModuleInfoManager& moduleInfo_;
  std::string fileName_;
  int32_t fileId_ = -1;
  std::unordered_set<std::string> moduleNames_;
  // The functions of the tree AnalyzeFile walks, by name ignoring case; null
  // outside it.
  TScopeIndex* functions_ = nullptr;
  std::unordered_map<std::string, TFunctionReturnInfo> functionReturns_;
  // Recursion guards and the bodies analysed on demand, by lower-cased path.
  std::unordered_set<std::string> returnsInProgress_;
  std::unordered_set<std::string> analyzedBodies_;
  std::unordered_set<std::string> bodiesInProgress_;
};

// The 19 module names the project hands the analyzer, in order.
const std::vector<std::string>& ProjectModuleNames();
