// The checker's driver, the import cycles, and the checks of module names,
// imports and identifiers. Members, calls, duplicates, super and inheritance
// are in error_tracker_members.cpp.
#include "ide/language/core/analysis/error_tracker.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"

// Recurses through Children, Left and Right. The result is the widest token end anywhere below the
// node, whatever line that token is on.
int32_t MaxEndColumn(const TSymbolNode* node) {
  if (!node) return 0;
  int32_t largest = node->Token ? node->Token->EndCol : 0;
  for (const TNodePtr& child : node->Children) largest = std::max(largest, MaxEndColumn(child.get()));
  largest = std::max(largest, MaxEndColumn(node->Left.get()));
  return std::max(largest, MaxEndColumn(node->Right.get()));
}

// The first identifier child is taken as the parent name. A class with no identifier child yields
// an empty string.
std::string ParentClassName(const TSymbolNode* node) {
  if (!node || node->Kind != ntClass) return std::string();
  for (const TNodePtr& child : node->Children)
    if (child && child->Kind == ntIdentifier) return child->Name;
  return std::string();
}

// Builds the prefix by recursing on Left. For (a.b).c the left side gives "a.b" and the result is
// "a.b.c". Any other node kind on the chain returns false.
bool DottedName(const TSymbolNode* node, std::string& name) {
  if (!node) return false;
  if (node->Kind == ntIdentifier) {
    name = node->Name;
    return true;
  }
  std::string left;
  if (node->Kind != ntInfixDotExpr || !node->Right || node->Right->Kind != ntIdentifier ||
      !DottedName(node->Left.get(), left))
    return false;
  name = left.empty() ? node->Right->Name : left + "." + node->Right->Name;
  return true;
}

TErrorTracker::TErrorTracker(TErrorManager* errors, const TTypeInferenceTable* types)
    : errors_(errors), types_(types), moduleInfo_(ModuleDocumentation()), nativeTypes_(NativeTypeCatalogue()) {}

TErrorTracker::~TErrorTracker() = default;

// Each cache below is keyed by file or node pointers from the previous check, so all of them are
// emptied before any check reads them.
void TErrorTracker::CheckProject(const std::vector<TCodeFile*>& files) {
  files_ = files;
  graph_ = std::make_unique<TImportGraph>(files_);
  cycles_.clear();
  importedFiles_.clear();
  classes_.clear();
  enums_.clear();
  modules_.clear();
  addedAttributes_.clear();
  classIndex_.clear();
  enumIndex_.clear();
  fieldsOf_.clear();
  globalKeys_.clear();
  declarations_ = TScopeIndex();
  // Cycles are found and reported before the per-file checks, each at the import that closes it.
  // The last chain link carries no token.
  FindCycles();
  for (const TImportChain& cycle : cycles_) {
    std::string text = "Circular import detected: ";
    for (size_t i = 0; i < cycle.Chain.size(); ++i) {
      if (i > 0) text += " -> ";
      text += cycle.Chain[i].File->FileName();
    }
    if (cycle.ImportToken) ReportAtImport(cycle.File, *cycle.ImportToken, text);
  }
  // Files without a tree are skipped. The order is fixed, and CheckIdentifiers also runs
  // CheckMemberAccess.
  for (TCodeFile* file : files_) {
    if (!file->Code().AST) continue;
    CheckModuleNames(file);
    CheckImportFiles(file);
    CheckIdentifiers(file);
    CheckIndexIdentifiers(file);
    CheckDuplicates(file);
    CheckCalls(file);
    CheckSuper(file);
    CheckInheritance(file);
  }
}

// Import cycles: a depth-first walk from each file, with the files visited in
// this walk; a file met again that is on the current path closes a cycle.
void TErrorTracker::FindCycles() {
  // The set only skips a file listed twice. Each root starts with empty visited and path, so a
  // cycle can be found again from another of its files, closed at a different import.
  std::unordered_set<TCodeFile*> resolved;
  for (TCodeFile* file : files_) {
    if (!resolved.insert(file).second) continue;
    std::vector<TCodeFile*> visited;
    std::vector<TImportChainLink> path;
    VisitImports(file, visited, path);
  }
}

void TErrorTracker::VisitImports(TCodeFile* file, std::vector<TCodeFile*>& visited,
                                 std::vector<TImportChainLink>& path) {
  // For a→b→a the path holds {a, a's import of b} and {b, b's import of a}. Meeting a matches k=0,
  // giving Chain a, b, a(null), with File b and b's import as the report site.
  if (std::find(visited.begin(), visited.end(), file) != visited.end()) {
    for (size_t k = 0; k < path.size(); ++k) {
      if (path[k].File != file) continue;
      TImportChain cycle;
      cycle.File = path.back().File;
      cycle.ImportToken = path.back().ImportToken;
      cycle.Chain.assign(path.begin() + static_cast<std::ptrdiff_t>(k), path.end());
      cycle.Chain.push_back({file, nullptr});
      cycles_.push_back(std::move(cycle));
      break;
    }
    return;  // a file already visited by another route is not walked again
  }
  visited.push_back(file);
  const TCodeUnit& unit = file->Code();
  // The smaller count is used, so an import without a token, or a token without an import, is
  // never read. Resolve takes the import's index.
  const size_t count = std::min(unit.Imports.size(), unit.ImportTokens.size());
  for (size_t i = 0; i < count; ++i) {
    TCodeFile* imported = graph_->Resolve(file, i);
    if (!imported) continue;
    // Pushed before the recursion and popped after it, so path always holds exactly the current
    // route.
    path.push_back({file, &unit.ImportTokens[i]});
    VisitImports(imported, visited, path);
    path.pop_back();
  }
}

void TErrorTracker::Report(TCodeFile* file, int32_t line, int32_t column, int32_t endLine, int32_t endColumn,
                           const std::string& message, bool warning) {
  if (!errors_) return;
  // Warnings bypass the budget. For errors, the file's 1001st becomes kTooManyErrors and later
  // ones are dropped. budgets_ is keyed by file and lives as long as the tracker.
  const TErrorBudget::TVerdict verdict = warning ? TErrorBudget::Record : budgets_[file].Take();
  if (verdict == TErrorBudget::Drop) return;
  errors_->AddError(file->Id(), file->FullPath(), warning ? etWarning : etSyntaxError, line, column, endLine,
                    endColumn, verdict == TErrorBudget::Record ? std::string_view(message) : kTooManyErrors, dsSemantic);
}

void TErrorTracker::ReportAtToken(TCodeFile* file, const TSymbolNode* node, const std::string& message,
                                  bool warning) {
  if (!node || !node->Token) return;
  const TToken& token = *node->Token;
  Report(file, token.Line, token.Col, token.Line, token.EndCol, message, warning);
}

void TErrorTracker::ReportAtNode(TCodeFile* file, const TSymbolNode* node, const std::string& message) {
  if (!node || !node->Token) return;
  // The span starts at the node's own token and ends at the widest column beneath it, but both
  // ends use the token's line.
  Report(file, node->Token->Line, node->Token->Col, node->Token->Line, MaxEndColumn(node), message);
}

void TErrorTracker::ReportAtImport(TCodeFile* file, const TToken& token, const std::string& message) {
  // The import's string token: the quotes are not part of its text.
  Report(file, token.Line, token.Col + 1, token.EndLine, token.EndCol + 1, message);
}

void TErrorTracker::ReportUndefined(TCodeFile* file, const TSymbolNode* node, const char* kindText) {
  TNodeType kind;
  // Predefined constants and built-in functions are never reported as undefined. The looked-up
  // kind is not used.
  if (LookupPredefinedConstant(node->Name, kind) || IsBuiltinFunction(node->Name)) return;
  ReportAtNode(file, node, std::string(kindText) + " \"" + node->Name + "\" is not defined.");
}

const TNodeList& TErrorTracker::ModulesOf(TCodeFile* file) const {
  auto found = modules_.find(file);
  if (found != modules_.end()) return found->second;
  // A `use` inside a function makes the module known to the whole program,
  // as the compiler has it.
  TNodeList& modules = modules_[file];
  // The result is built on the first call for a file and kept in the mutable modules_ for the rest
  // of the check.
  file->Code().AST->Walk([&modules](TSymbolNode* node) {
    if (node->Kind == ntModule) modules.push_back(node);
  });
  return modules;
}

void TErrorTracker::CheckModuleNames(TCodeFile* file) {
  std::unordered_set<std::string> used;
  for (TSymbolNode* module : ModulesOf(file)) {
    // An unknown name is an error and is not put into used, so each repeat of it is reported as
    // unknown again. Only a known name seen twice gets the duplicate warning.
    if (!moduleInfo_.IsModule(module->Name))
      ReportAtToken(file, module, "Module name \"" + module->Name + "\" unknown");
    else if (!used.insert(module->Name).second)
      ReportAtToken(file, module, "Duplicate module name \"" + module->Name + "\" detected", true);
  }
}

void TErrorTracker::CheckImportFiles(TCodeFile* file) {
  const TCodeUnit& unit = file->Code();
  const size_t count = std::min(unit.Imports.size(), unit.ImportTokens.size());
  for (size_t i = 0; i < count; ++i) {
    if (graph_->Resolve(file, i)) continue;
    // A file outside the project that the compiler finds is no missing import.
    std::error_code error;
    // The error_code overload keeps a filesystem failure from throwing; the import is then treated
    // as missing.
    if (std::filesystem::is_regular_file(ResolveImportPath(file->FullPath(), unit.Imports[i]), error)) continue;
    std::string shown = unit.Imports[i];
    // Backslashes are shown as forward slashes in the message only.
    std::replace(shown.begin(), shown.end(), '\\', '/');
    ReportAtImport(file, unit.ImportTokens[i], "Import file not found: \"" + shown + "\"");
  }
}

bool TErrorTracker::IsDeclared(TCodeFile* file, TSymbolNode* identifier) {
  // Checked in order: the scope index, then declarations in imported files, then names of used
  // modules.
  if (declarations_.Find(identifier, identifier->Name)) return true;
  if (FindDeclarationInImports(identifier->Name, file)) return true;
  for (const TSymbolNode* module : ModulesOf(file))
    if (module->Name == identifier->Name) return true;
  return false;
}

void TErrorTracker::CheckIdentifier(TCodeFile* file, TSymbolNode* identifier) {
  if (!IsDeclared(file, identifier)) ReportUndefined(file, identifier, "Identifier");
}

void TErrorTracker::CheckIdentifiers(TCodeFile* file) {
  TNodeList uses;
  file->Code().AST->CollectIdentifierUses(uses);
  for (TSymbolNode* identifier : uses) CheckIdentifier(file, identifier);
  CheckMemberAccess(file);
}

void TErrorTracker::CheckIndexIdentifiers(TCodeFile* file) {
  file->Code().AST->Walk([&](TSymbolNode* node) {
    if (node->Kind != ntIndexExpr) return;
    // The indexed value is the first child, or Left when there are no children. Children from 1 on
    // are subscripts and are checked only when they are bare identifiers.
    TSymbolNode* base = node->Children.empty() ? node->Left.get() : node->Child(0);
    // In x.a[i] the base a is a member name.
    const bool memberName =
        node->Parent && node->Parent->Kind == ntInfixDotExpr && node->Parent->Right.get() == node;
    if (base && base->Kind == ntIdentifier && !memberName) CheckIdentifier(file, base);
    for (size_t i = 1; i < node->Children.size(); ++i)
      if (node->Children[i] && node->Children[i]->Kind == ntIdentifier) CheckIdentifier(file, node->Child(i));
  });
}

const std::vector<TCodeFile*>& TErrorTracker::ImportedFiles(TCodeFile* file) const {
  auto found = importedFiles_.find(file);
  if (found != importedFiles_.end()) return found->second;
  // In the order of the file list; the first hit of a lookup wins.
  std::vector<TCodeFile*>& imported = importedFiles_[file];
  // Kept in files_ order, not import order, and only files that have a tree.
  for (TCodeFile* other : files_)
    if (other != file && other->Code().AST && graph_->Reaches(file, other)) imported.push_back(other);
  return imported;
}

const TNodeList& TErrorTracker::ClassesOf(TCodeFile* file) const {
  auto found = classes_.find(file);
  if (found != classes_.end()) return found->second;
  TNodeList& classes = classes_[file];
  file->Code().AST->CollectClasses(classes);
  return classes;
}

const TNodeList& TErrorTracker::EnumsOf(TCodeFile* file) const {
  auto found = enums_.find(file);
  if (found != enums_.end()) return found->second;
  TNodeList& enums = enums_[file];
  file->Code().AST->CollectEnums(enums);
  return enums;
}

namespace {


TSymbolNode* TopLevelStruct(TSymbolNode* root, std::string_view name) {
  for (const TNodePtr& child : root->Children)
    if (child && child->Kind == ntStruct && SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

}  // namespace

TSymbolNode* TErrorTracker::FirstNamed(NameIndex& index, TCodeFile* file, const TNodeList& nodes,
                                       const std::string& lowerName) const {
  auto built = index.find(file);
  if (built == index.end()) {
    auto& names = index[file];
    // emplace leaves an existing key alone, so the first node of each lowercased name stays.
    // Lookups therefore ignore ASCII case.
    for (TSymbolNode* node : nodes) names.emplace(ToLowerAscii(node->Name), node);  // the first one wins
    // The lookup is redone because the operator[] above inserted the entry.
    built = index.find(file);
  }
  auto found = built->second.find(lowerName);
  return found == built->second.end() ? nullptr : found->second;
}

// The file's own classes come first, then each imported file in ImportedFiles order. The first
// match is returned.
TSymbolNode* TErrorTracker::FindClassInProject(std::string_view name, TCodeFile* file) const {
  const std::string key = ToLowerAscii(name);
  if (TSymbolNode* found = FirstNamed(classIndex_, file, ClassesOf(file), key)) return found;
  for (TCodeFile* other : ImportedFiles(file))
    if (TSymbolNode* found = FirstNamed(classIndex_, other, ClassesOf(other), key)) return found;
  return nullptr;
}

TSymbolNode* TErrorTracker::FindEnumInProject(std::string_view name, TCodeFile* file) const {
  const std::string key = ToLowerAscii(name);
  if (TSymbolNode* found = FirstNamed(enumIndex_, file, EnumsOf(file), key)) return found;
  for (TCodeFile* other : ImportedFiles(file))
    if (TSymbolNode* found = FirstNamed(enumIndex_, other, EnumsOf(other), key)) return found;
  return nullptr;
}

TSymbolNode* TErrorTracker::FindStructInProject(std::string_view name, TCodeFile* file) const {
  // Structs are matched only among the tree's top-level children, ignoring case, by a fresh scan
  // on every call.
  if (TSymbolNode* found = TopLevelStruct(file->Code().AST.get(), name)) return found;
  for (TCodeFile* other : ImportedFiles(file))
    if (TSymbolNode* found = TopLevelStruct(other->Code().AST.get(), name)) return found;
  return nullptr;
}

// Only imported files are searched; IsDeclared looks in the file's own scopes first through
// declarations_.Find.
TSymbolNode* TErrorTracker::FindDeclarationInImports(std::string_view name, TCodeFile* file) const {
  for (TCodeFile* other : ImportedFiles(file))
    if (TSymbolNode* found = declarations_.FirstIn(other->Code().AST.get(), name)) return found;
  return nullptr;
}
