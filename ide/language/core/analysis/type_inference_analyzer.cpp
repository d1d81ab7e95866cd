// The analyzer's passes over a file (globals, class members, the walk with its
// statement rules) and the expression rules with return-type inference.
#include "ide/language/core/analysis/type_inference_analyzer.h"

#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/syntax/scope_index.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Scope nodes are the kinds whose direct children the assignment rule searches for a declaration.
// They are also the kinds it climbs to when it places an entry.
bool IsScopeNode(TNodeType kind) {
  return kind == ntFunction || kind == ntBlock || kind == ntRoot || kind == ntClass || kind == ntMethod;
}

// Null gives false. A bare identifier or a call named new or load, in any letter case, marks
// X.new(...) or X.load(...) as constructing an instance of X.
bool IsNewOrLoad(const TSymbolNode* node) {
  return node && (node->Kind == ntIdentifier || node->Kind == ntCallExpr) &&
         (SameTextIgnoringCase(node->Name, "new") || SameTextIgnoringCase(node->Name, "load"));
}

// These kinds make a documented module function's result an instance. A return class classified as
// Bitmap yields an instance; one classified as Integer does not.
bool IsInstanceKind(TInferredTypeKind kind) {
  return kind == itkModule || kind == itkClass || kind == itkBitmap || kind == itkFile;
}

// Only ASCII A to Z count, so an empty name or one starting with a lower-case or non-ASCII letter
// is not capitalised.
bool IsCapitalised(const std::string& name) { return !name.empty() && name[0] >= 'A' && name[0] <= 'Z'; }

// Token position, or the start of the file without a token.
bool AtOrBefore(const TSymbolNode* node, const TSymbolNode* reference) {
  // Compares lines first and columns only on the same line, and an equal position counts. For
  // example, 4:10 against 4:12 is true, while 5:1 against 4:12 is false.
  const int32_t line = node->Line();
  const int32_t refLine = reference->Line();
  return line < refLine || (line == refLine && node->Col() <= reference->Col());
}

// Removes a key from a guard set when the step that added it ends, however it ends.
constexpr size_t kMaxBodiesInProgress = 64;

// Inserts its key on construction and erases it in the destructor, so every early return still
// releases the guard. The destructor erases the key even if it was already present, so callers
// test the set before constructing one.
class GuardKey {
 public:
  GuardKey(std::unordered_set<std::string>& set, std::string key) : set_(set), key_(std::move(key)) {
    set_.insert(key_);
  }
  ~GuardKey() { set_.erase(key_); }
  GuardKey(const GuardKey&) = delete;
  GuardKey& operator=(const GuardKey&) = delete;

 private:
  std::unordered_set<std::string>& set_;
  std::string key_;
};

// The body of a function: the child after its parameters.
TSymbolNode* FunctionBody(TSymbolNode* function) {
  // The first ParamCount children are the parameters, so the body sits at index ParamCount. For
  // example, ParamCount 2 with three children gives Children[2]. A negative count or too few
  // children gives null, which callers treat as no body.
  if (function->ParamCount < 0 || function->Children.size() <= static_cast<size_t>(function->ParamCount))
    return nullptr;
  return function->Children[static_cast<size_t>(function->ParamCount)].get();
}

}  // namespace

// A function-local static, built on the first call; every call returns the same vector.
const std::vector<std::string>& ProjectModuleNames() {
  static const std::vector<std::string> names = {"Display", "Draw", "Sprite", "Bitmap", "Scene", "Bytes", "GridMap",
                                                 "Input",   "File", "Time",   "Timer",  "Math",  "GPIO",  "I2C",
                                                 "SPI",     "Power", "HTTP",  "MQTT",   "JSON"};
  return names;
}

// Collects the names of the documented modules and of every nested ntModule beneath each, so
// sub-module names also classify as itkModule.
TTypeInferenceAnalyzer::TTypeInferenceAnalyzer(TTypeInferenceTable* table)
    : table_(table), moduleInfo_(ModuleDocumentation()) {
  // Every documented module, then the sub-modules below each.
  for (TSymbolNode* module : moduleInfo_.GetModules()) moduleNames_.insert(module->Name);
  // The second pass skips each module itself, since the first loop already added its name.
  for (TSymbolNode* module : moduleInfo_.GetModules())
    module->Walk([this, module](TSymbolNode* node) {
      if (node != module && node->Kind == ntModule) moduleNames_.insert(node->Name);
    });
}

// Adds and never removes, so the documented names from the constructor stay. The set is
// case-sensitive.
void TTypeInferenceAnalyzer::SetModuleNames(const std::vector<std::string>& names) {
  moduleNames_.insert(names.begin(), names.end());
}

// A null root or table does nothing. Otherwise this resets the per-file state and marks the file's
// old entries stale, then runs three passes in order: globals, class members, then the full walk.
void TTypeInferenceAnalyzer::AnalyzeFile(TSymbolNode* root, const std::string& fileName, int32_t fileId) {
  if (!root || !table_) return;
  fileName_ = fileName;
  fileId_ = fileId;
  // The return cache and the guards belong to one analysis. Clearing them keeps another file's
  // functions from answering lookups in this one.
  functionReturns_.clear();
  returnsInProgress_.clear();
  analyzedBodies_.clear();
  bodiesInProgress_.clear();
  // AddEntry sets IsCurrent on each entry it writes or replaces. After the passes, only entries
  // this analysis did not rewrite stay stale for PurgeFile.
  table_->MarkFileEntriesStale(fileId);
  // Function lookups by name go through an index while this tree is walked.
  TScopeIndex functions([](TNodeType kind) { return kind == ntFunction; }, true);
  functions_ = &functions;
  // Resets functions_ to null on every exit path, so it never points at the destroyed local index.
  // Outside AnalyzeFile, InferCall falls back to FindFunctionByName.
  struct Release {
    TScopeIndex*& index;
    ~Release() { index = nullptr; }
  } release{functions_};
  // Globals first, so the later passes find them wherever they stand.
  for (const TNodePtr& child : root->Children)
    if (child && child->Kind == ntVarDeclaration) ApplyDeclarationRule(child.get(), "Root", root);
  // Member types are recorded before the walk, so `this.x` expressions inside methods can already
  // be typed during it.
  AnalyzeClassMembers(root);
  // One buffer that Walk extends with segments and cuts back on the way out.
  std::string path = "Root";
  Walk(root, path, root, false);
}

// Position fields come from `at`, and a null `at` gives 0:0. A Root or null scope covers the file
// from 1:1 to kNoScopeEnd. Any other scope runs from its token, with 1 when it has no token, to
// its end, with kNoScopeEnd for a missing end.
TTypeInferenceEntry TTypeInferenceAnalyzer::NewEntry(const std::string& name, const TInferredType& type,
                                                     const std::string& path, const TSymbolNode* scope,
                                                     const TSymbolNode* at) const {
  TTypeInferenceEntry entry;
  entry.Name = name;
  entry.TypeName = type.TypeName;
  entry.Kind = type.Kind;
  entry.IsInstance = type.IsInstance;
  entry.ScopePath = path;
  entry.FileName = fileName_;
  entry.FileId = fileId_;
  entry.Line = at ? at->Line() : 0;
  entry.Column = at ? at->Col() : 0;
  if (!scope || scope->Kind == ntRoot) {
    entry.ScopeStartLine = entry.ScopeStartColumn = 1;
    entry.ScopeEndLine = entry.ScopeEndColumn = kNoScopeEnd;
  } else {
    entry.ScopeStartLine = scope->Token ? scope->Token->Line : 1;
    entry.ScopeStartColumn = scope->Token ? scope->Token->Col : 1;
    entry.ScopeEndLine = scope->EndLine > 0 ? scope->EndLine : kNoScopeEnd;
    entry.ScopeEndColumn = scope->EndCol > 0 ? scope->EndCol : kNoScopeEnd;
  }
  return entry;
}

// Adds a path segment for a class, a block, or a function or method, extends the scope and applies
// the statement rule. It then recurses into the children, Left and Right. For example, a block at
// 7:3 in method update of class Player gives "Root.Player.update.#B7_3". With body set, no
// function or method adds a segment or infers its return, because the caller's path already names
// the function.
void TTypeInferenceAnalyzer::Walk(TSymbolNode* node, std::string& path, TSymbolNode* scope, bool body) {
  if (!node) return;
  const size_t pathLength = path.size();
  const TNodeType kind = node->Kind;
  if (kind == ntClass || (!body && (kind == ntFunction || kind == ntMethod))) {
    path += '.';
    path += node->Name;
    scope = node;
  } else if (kind == ntBlock) {
    path += '.';
    path += BlockScopeSegment(node);
    scope = node;
  }
  if (kind == ntVarDeclaration)
    ApplyDeclarationRule(node, path, scope);
  else if (kind == ntAssignExpr)
    ApplyAssignmentRule(node, path, scope);
  else if (kind == ntForeachStmt)
    ApplyForeachRule(node, path);
  for (size_t i = 0; i < node->Children.size(); ++i) Walk(node->Children[i].get(), path, scope, body);
  Walk(node->Left.get(), path, scope, body);
  Walk(node->Right.get(), path, scope, body);
  // The return is inferred after the children, so the locals of the body are already in the table
  // when the return expressions look them up.
  if (!body && (kind == ntFunction || kind == ntMethod)) InferFunctionReturn(node, path);
  // Restores the parent's path for the siblings that follow.
  path.resize(pathLength);
}

void TTypeInferenceAnalyzer::ApplyDeclarationRule(TSymbolNode* declaration, const std::string& path,
                                                  TSymbolNode* scope) {
  // The first child is the initializer. With no child, or an initializer no rule types, nothing is
  // written.
  if (declaration->Children.empty()) return;
  if (declaration->Parent && declaration->Parent->Kind == ntStruct) return;  // struct fields are not typed
  TSymbolNode* value = declaration->Children[0].get();
  TInferredType type;
  if (!value || !InferExpression(value, type)) return;
  TTypeInferenceEntry entry = NewEntry(declaration->Name, type, path, scope, declaration);
  // An array declared by its dimensions holds sizes, not elements.
  const bool dimensions = value->Kind == ntArray && value->Name == "ArrayDimension";
  if ((type.Kind == itkList || type.Kind == itkArray) && !dimensions) ApplyElementTypeRule(value, entry);
  table_->AddEntry(entry);
}

void TTypeInferenceAnalyzer::ApplyAssignmentRule(TSymbolNode* assignment, const std::string& path,
                                                 TSymbolNode* scope) {
  TSymbolNode* target = assignment->Left.get();
  TSymbolNode* value = assignment->Right.get();
  if (!target || !value) return;
  // For an index store, the base must be a plain identifier with a token, since the table lookup
  // needs its position.
  if (target->Kind == ntIndexExpr) {
    // items[i] = value: the first typed store fixes the element type.
    TSymbolNode* base = target->Child(0);
    if (!base || base->Kind != ntIdentifier || !base->Token) return;
    TInferredType type;
    if (!InferExpression(value, type)) return;
    TTypeInferenceEntry entry = table_->Lookup(base->Name, path, base->Line(), base->Col(), fileId_);
    // Sets the element type only while none is known, so later stores of other types leave it
    // alone. The entry is re-added with its stored position and scope path, so AddEntry matches
    // its position key and replaces it in place.
    if (entry.Name.empty() || !(entry.ElementTypeName.empty() || entry.ElementKind == itkUnknown)) return;
    entry.ElementTypeName = type.TypeName;
    entry.ElementKind = type.Kind;
    table_->AddEntry(entry);
    return;
  }
  // Any other target, such as a field access, is ignored here; AnalyzeClassMembers types `this`
  // fields.
  if (target->Kind != ntIdentifier) return;
  TInferredType type;
  if (!InferExpression(value, type)) return;
  // The variable's declaration: the last one at or before the assignment in
  // the nearest scope that has one.
  TSymbolNode* declaration = nullptr;
  // Climbs outward from the current scope, with names compared ignoring case. In the first scope
  // with a match, the last matching child at or before the assignment wins. For example, with x
  // declared at 3:1 and 12:1 and an assignment at 10:5, the 3:1 declaration is chosen.
  for (TSymbolNode* at = scope; at && !declaration; at = at->Parent) {
    if (!IsScopeNode(at->Kind)) continue;
    for (const TNodePtr& child : at->Children)
      if (child && child->Kind == ntVarDeclaration && SameTextIgnoringCase(child->Name, target->Name) &&
          AtOrBefore(child.get(), assignment))
        declaration = child.get();
  }
  std::string entryPath = path;
  TSymbolNode* entryScope = scope;
  // The entry goes to the declaration's scope, so an assignment inside an if-block of f is
  // recorded under Root.f and stays visible after the block. Without a declaration, the current
  // path and scope are used.
  if (declaration) {
    entryScope = declaration->Parent;
    while (entryScope && !IsScopeNode(entryScope->Kind)) entryScope = entryScope->Parent;
    entryPath = entryScope ? ScopePathOf(entryScope) : path;
  }
  // Positioned at the assignment, so for uses after it Lookup's latest-position rule prefers it
  // over the declaration at the same depth.
  TTypeInferenceEntry entry = NewEntry(target->Name, type, entryPath, entryScope, assignment);
  if (type.Kind == itkList || type.Kind == itkArray) ApplyElementTypeRule(value, entry);
  table_->AddEntry(entry);
}

void TTypeInferenceAnalyzer::ApplyForeachRule(TSymbolNode* loop, const std::string& path) {
  // Child 0 is the loop variable's declaration and child 1 the collection. A literal gives its
  // common element type, an identifier gives its recorded element type, and anything else writes
  // nothing.
  if (loop->Children.size() < 2) return;
  TSymbolNode* variable = loop->Child(0);
  TSymbolNode* collection = loop->Child(1);
  if (!variable || variable->Kind != ntVarDeclaration || !collection) return;
  TInferredType element;
  if ((collection->Kind == ntList || collection->Kind == ntArray) && !collection->Children.empty()) {
    // A throwaway entry that only receives the literal's element type.
    TTypeInferenceEntry probe;
    ApplyElementTypeRule(collection, probe);
    if (probe.ElementTypeName.empty()) return;
    element.TypeName = probe.ElementTypeName;
    element.Kind = probe.ElementKind;
  } else if (collection->Kind == ntIdentifier && collection->Token) {
    TTypeInferenceEntry entry = table_->Lookup(collection->Name, path, collection->Line(), collection->Col(), fileId_);
    if (entry.ElementTypeName.empty() || entry.ElementKind == itkUnknown) return;
    element.TypeName = entry.ElementTypeName;
    element.Kind = entry.ElementKind;
  } else {
    return;
  }
  // Valid inside the loop statement only.
  table_->AddEntry(NewEntry(variable->Name, element, path, loop, variable));
}

// Children that no rule types are skipped. All typed ones must agree on name, ignoring case, and
// on kind. For example, [1, 2, x] with x untyped gives Integer, while [1, "a"] leaves the entry
// untouched. The entry is also untouched when no child is typed.
void TTypeInferenceAnalyzer::ApplyElementTypeRule(TSymbolNode* literal, TTypeInferenceEntry& entry) {
  if (!literal || (literal->Kind != ntList && literal->Kind != ntArray) || literal->Children.empty()) return;
  bool found = false;
  TInferredType common;
  for (const TNodePtr& child : literal->Children) {
    TInferredType type;
    if (!child || !InferExpression(child.get(), type)) continue;
    if (!found) {
      common = type;
      found = true;
    } else if (!SameTextIgnoringCase(type.TypeName, common.TypeName) || type.Kind != common.Kind) {
      return;  // no common type
    }
  }
  if (!found) return;
  entry.ElementTypeName = common.TypeName;
  entry.ElementKind = common.Kind;
}

// Only classes that are direct children of the root are scanned. This file's old member types are
// removed first, and keys take the form "Class.member".
void TTypeInferenceAnalyzer::AnalyzeClassMembers(TSymbolNode* root) {
  // While the file has syntax errors, the member types of its last clean parse stay.
  if (table_->FileHasErrors(fileId_)) return;
  table_->RemoveMemberTypesOfFile(fileId_);
  std::unordered_set<std::string> conflicts;
  for (const TNodePtr& child : root->Children) {
    if (!child || child->Kind != ntClass) continue;
    TNodeList assignments;
    child->CollectThisFieldAssignments(assignments);
    for (TSymbolNode* assignment : assignments) {
      const std::string& member = assignment->Left->Right->Name;
      if (member.empty()) continue;
      const std::string key = child->Name + "." + member;
      // Once a key has conflicted, later assignments in this pass cannot type it again.
      if (conflicts.count(key)) continue;
      TInferredType type;
      if (!InferExpression(assignment->Right.get(), type)) continue;
      // Only the declared types the project knows are recorded.
      const bool known = (type.Kind == itkModule && moduleNames_.count(type.TypeName)) ||
                         (type.Kind == itkClass && ClassNames.count(type.TypeName)) ||
                         (type.Kind == itkStruct && StructNames.count(type.TypeName)) ||
                         (type.Kind == itkEnum && EnumNames.count(type.TypeName));
      if (!known) continue;
      TTypeInferenceEntry existing;
      // An existing type for the key, kept or set by an earlier assignment, is compared rather
      // than overwritten. For example, this.s = Sprite.new() followed by this.s = Timer.new()
      // removes the key and blocks it.
      if (table_->TryGetMemberType(key, existing)) {
        // A member assigned two different types has none.
        if (existing.Kind != type.Kind || existing.TypeName != type.TypeName) {
          table_->RemoveMemberType(key);
          conflicts.insert(key);
        }
        continue;
      }
      TTypeInferenceEntry entry;
      entry.Name = key;
      entry.TypeName = type.TypeName;
      entry.Kind = type.Kind;
      entry.IsInstance = type.IsInstance;
      entry.FileId = fileId_;
      table_->SetMemberType(key, entry);
    }
  }
}

TTypeInferenceEntry TTypeInferenceAnalyzer::LookupVariable(const TSymbolNode* identifier,
                                                           const std::string& scopePath) const {
  // The lookup position is the identifier's own token, so only entries at or before it can be
  // visible.
  return table_->Lookup(identifier->Name, scopePath, identifier->Line(), identifier->Col(), fileId_);
}

bool TTypeInferenceAnalyzer::InferExpression(TSymbolNode* node, TInferredType& type) {
  // Reset first, so a false result leaves an empty type. Literal kinds map directly; identifiers
  // check type-name sets before variables; calls and dots have their own rules.
  type = TInferredType();
  if (!node) return false;
  auto set = [&type](std::string name, TInferredTypeKind kind, bool instance = false) {
    type.TypeName = std::move(name);
    type.Kind = kind;
    type.IsInstance = instance;
    return true;
  };
  switch (node->Kind) {
    case ntInteger: return set("Integer", itkInteger);
    case ntFloat: return set("Float", itkFloat);
    case ntString: return set("String", itkString);
    case ntBoolean: return set("Boolean", itkBoolean);
    case ntNil: return set("Nil", itkNil);
    case ntList: return set("List", itkList);
    case ntMap: return set("Map", itkMap);
    case ntArray: return set("Array", itkArray);
    case ntIdentifier: {
      // A type name wins over a variable of the same name.
      if (moduleNames_.count(node->Name)) return set(node->Name, itkModule);
      if (ClassNames.count(node->Name)) return set(node->Name, itkClass);
      if (StructNames.count(node->Name)) return set(node->Name, itkStruct);
      if (EnumNames.count(node->Name)) return set(node->Name, itkEnum);
      // A variable lookup needs a token for its position. Its scope path comes from the node's
      // ancestors.
      if (!node->Token || !table_) return false;
      const TTypeInferenceEntry entry = LookupVariable(node, ScopePathOf(node));
      if (!IsValidTypeEntry(entry)) return false;
      return set(entry.TypeName, entry.Kind, entry.IsInstance);
    }
    case ntCallExpr: return InferCall(node, type);
    case ntInfixDotExpr: {
      // `this.field` forms the same "Class.field" key that AnalyzeClassMembers writes, using the
      // enclosing class's name.
      if (node->Left && node->Left->Kind == ntThis && node->Right && node->Right->Kind == ntIdentifier) {
        if (!table_) return false;
        TSymbolNode* owner = node->FindEnclosingClass();
        if (!owner) return false;
        TTypeInferenceEntry entry;
        if (!table_->TryGetMemberType(owner->Name + "." + node->Right->Name, entry)) return false;
        return set(entry.TypeName, entry.Kind, entry.IsInstance);
      }
      return InferDotExpression(node, type);
    }
    default:
      return false;
  }
}

bool TTypeInferenceAnalyzer::InferModuleFunction(const std::string& moduleName, const std::string& member,
                                                 TInferredType& type) const {
  // A plain module name is tried first, then a module path. The first function child matching the
  // member, ignoring case, gives the return class.
  TSymbolNode* module = moduleInfo_.FindModule(moduleName);
  if (!module) module = moduleInfo_.FindModulePath(moduleName);
  if (!module) return false;
  const TSymbolNode* function = nullptr;
  for (const TNodePtr& child : module->Children)
    if (child->Kind == ntFunction && SameTextIgnoringCase(child->Name, member)) {
      function = child.get();
      break;
    }
  if (!function) return false;
  const std::string returned = TModuleInfoManager::GetReturnClass(function);
  if (returned.empty() || !ClassifyTypeName(returned, type)) return false;
  // For example, a return class classified as Bitmap gives {Bitmap, itkBitmap, instance}, and
  // Integer gives a non-instance.
  type.IsInstance = IsInstanceKind(type.Kind);
  return true;
}

bool TTypeInferenceAnalyzer::InferCall(TSymbolNode* call, TInferredType& type) {
  TSymbolNode* callee = call->Left.get();
  // For a dotted callee, a documented module function is tried first. Then X.new or X.load on any
  // identifier gives an instance typed as module X, whether or not X is a known module.
  if (callee && callee->Kind == ntInfixDotExpr) {
    TSymbolNode* owner = callee->Left.get();
    TSymbolNode* member = callee->Right.get();
    // A documented module function, called on a module or on a variable holding one.
    if (owner && owner->Kind == ntIdentifier && member &&
        (member->Kind == ntIdentifier || member->Kind == ntCallExpr)) {
      std::string moduleName;
      if (moduleNames_.count(owner->Name)) {
        moduleName = owner->Name;
      } else if (table_ && owner->Token) {
        const TTypeInferenceEntry entry = LookupVariable(owner, ScopePathOf(owner));
        // The stored type name is normalised so stray or doubled dots do not defeat the module
        // lookup.
        if (IsValidTypeEntry(entry) && entry.Kind == itkModule) moduleName = NormalizeQualifiedName(entry.TypeName);
      }
      if (!moduleName.empty() && InferModuleFunction(moduleName, member->Name, type)) return true;
    }
    if (owner && owner->Kind == ntIdentifier && IsNewOrLoad(member)) {
      type = {owner->Name, itkModule, true};
      return true;
    }
    return false;
  }
  // A callee in Left means the call target is an expression; only calls by bare name continue.
  if (callee) return false;  // a call of what an expression yields
  const std::string& name = call->Name;
  if (StructNames.count(name)) {
    type = {name, itkStruct, true};
    return true;
  }
  if (ClassNames.count(name)) {
    type = {name, itkClass, true};
    return true;
  }
  // Uses the index built by AnalyzeFile while it runs, and otherwise searches the tree from the
  // call.
  TSymbolNode* function = functions_ ? functions_->Find(call, name) : call->FindFunctionByName(name);
  // A capitalised call of something undeclared constructs a class from elsewhere.
  if (!function && IsCapitalised(name) && !moduleNames_.count(name)) {
    type = {name, itkClass, true};
    return true;
  }
  if (!function || name.empty()) return false;
  const std::string path = ScopePathOf(function);
  // Keys are lower-cased, so cache hits ignore case.
  const std::string key = ToLowerAscii(path);
  auto found = functionReturns_.find(key);
  // On a miss, the body is walked first so its locals exist, and then the return is inferred. When
  // a guard stops either step, no cache entry appears and the call has no type. This happens, for
  // example, when f calls g, g calls f, and f's return is still in progress.
  if (found == functionReturns_.end()) {
    AnalyzeBodyOnDemand(function, path);
    InferFunctionReturn(function, path);
    found = functionReturns_.find(key);
  }
  if (found == functionReturns_.end() || found->second.TypeName.empty() || found->second.Kind == itkUnknown)
    return false;
  // The results of user functions are never marked as instances.
  type = {found->second.TypeName, found->second.Kind, false};
  return true;
}

bool TTypeInferenceAnalyzer::InferDotExpression(TSymbolNode* dot, TInferredType& type) {
  TSymbolNode* left = dot->Left.get();
  TSymbolNode* right = dot->Right.get();
  if (!left || left->Kind != ntIdentifier) return false;
  // The left identifier is tried as a module name directly; for a non-module name
  // InferModuleFunction just fails.
  if (right && right->Kind == ntCallExpr && InferModuleFunction(left->Name, right->Name, type)) return true;
  if (right && right->Kind == ntCallExpr && IsNewOrLoad(right)) {
    const std::string& name = left->Name;
    if (moduleNames_.count(name)) {
      type = {name, itkModule, true};
      return true;
    }
    if (ClassNames.count(name)) {
      type = {name, itkClass, true};
      return true;
    }
    // Here a capitalised name that is neither a known module nor a class gives a module instance,
    // not the class that InferCall's capitalised rule would give.
    if (IsCapitalised(name)) {
      type = {name, itkModule, true};
      return true;
    }
  }
  // Any member of an enum type has the enum type as a non-instance. For example, Color.Red gives
  // {Color, itkEnum}.
  if (EnumNames.count(left->Name)) {
    type = {left->Name, itkEnum, false};
    return true;
  }
  // For Module.Sub, a Sub that is itself a module name gives Sub. Otherwise the type is the
  // normalised qualified name "Module.Sub".
  if (right && right->Kind == ntIdentifier && moduleNames_.count(left->Name)) {
    if (moduleNames_.count(right->Name))
      type = {right->Name, itkModule, false};
    else
      type = {NormalizeQualifiedName(left->Name + "." + right->Name), itkModule, false};
    return true;
  }
  // Clears whatever a failed attempt above wrote into the type.
  type = TInferredType();
  return false;
}

bool TTypeInferenceAnalyzer::ClassifyTypeName(std::string_view name, TInferredType& type) const {
  type = TInferredType();
  // Value type names match ignoring case but keep the text as written after trimming. For example,
  // " integer " gives {"integer", itkInteger}. Declared names must match exactly, and no result is
  // ever an instance.
  const std::string_view text = Trim(name);
  if (text.empty()) return false;
  static const std::pair<const char*, TInferredTypeKind> valueTypes[] = {
      {"Integer", itkInteger}, {"Float", itkFloat}, {"String", itkString}, {"Boolean", itkBoolean},
      {"Nil", itkNil},         {"List", itkList},   {"Map", itkMap},       {"Array", itkArray},
      {"Bitmap", itkBitmap},   {"File", itkFile},
  };
  const std::string written(text);
  for (const auto& [typeName, kind] : valueTypes)
    if (SameTextIgnoringCase(text, typeName)) {
      type = {written, kind, false};
      return true;
    }
  if (moduleNames_.count(written))
    type = {written, itkModule, false};
  else if (ClassNames.count(written))
    type = {written, itkClass, false};
  else if (StructNames.count(written))
    type = {written, itkStruct, false};
  else if (EnumNames.count(written))
    type = {written, itkEnum, false};
  else
    return false;
  return true;
}

void TTypeInferenceAnalyzer::InferFunctionReturn(TSymbolNode* function, const std::string& path) {
  if (function->Kind != ntFunction && function->Kind != ntMethod) return;
  const std::string key = ToLowerAscii(path);
  // Guards against self-recursion and mutual recursion; the guard is released however this
  // function returns.
  if (returnsInProgress_.count(key)) return;  // a function that calls itself
  GuardKey guard(returnsInProgress_, key);
  TSymbolNode* body = FunctionBody(function);
  if (!body) return;
  // The returns of this function, not of functions nested in it.
  TNodeList returns;
  // An explicit stack of nodes. Children are pushed in reverse and Left and Right before them, so
  // the return statements are collected in source pre-order.
  std::vector<TSymbolNode*> pending{body};
  while (!pending.empty()) {
    TSymbolNode* node = pending.back();
    pending.pop_back();
    if (node->Kind == ntReturn) {
      returns.push_back(node);
      continue;
    }
    // Nested functions are skipped because their returns belong to them.
    if (node != body && (node->Kind == ntFunction || node->Kind == ntMethod)) continue;
    if (node->Right) pending.push_back(node->Right.get());
    if (node->Left) pending.push_back(node->Left.get());
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
  bool found = false;
  TInferredType common;
  for (TSymbolNode* statement : returns) {
    TInferredType type;
    // A return without a value, or with an untyped value, is skipped. For example, `return` with
    // `return 1` gives Integer, while `return 1` with `return "a"` stores nothing.
    if (statement->Children.empty() || !InferExpression(statement->Child(0), type)) continue;
    if (!found) {
      common = type;
      found = true;
    } else if (!SameTextIgnoringCase(type.TypeName, common.TypeName) || type.Kind != common.Kind) {
      return;  // returns that disagree: no type
    }
  }
  if (found && !common.TypeName.empty() && common.Kind != itkUnknown)
    functionReturns_[key] = {common.TypeName, common.Kind};
}

void TTypeInferenceAnalyzer::AnalyzeBodyOnDemand(TSymbolNode* function, const std::string& path) {
  if (function->Kind != ntFunction && function->Kind != ntMethod) return;
  const std::string key = ToLowerAscii(path);
  // Bodies already analysed or in progress are not walked again. A body is marked analysed only
  // after its walk finishes, so a null body leaves it unmarked.
  if (analyzedBodies_.count(key) || bodiesInProgress_.count(key)) return;
  // Each function analysed on demand may call for another: a long chain of
  // them is cut off rather than allowed to exhaust the stack.
  if (bodiesInProgress_.size() >= kMaxBodiesInProgress) return;
  GuardKey guard(bodiesInProgress_, key);
  TSymbolNode* body = FunctionBody(function);
  if (!body) return;
  // The locals' entries must exist before the returns are inferred.
  std::string bodyPath = path;
  // The function itself is passed as the scope, and body is true, so the walk adds no second
  // segment for the function's own name.
  Walk(body, bodyPath, function, true);
  analyzedBodies_.insert(key);
}
