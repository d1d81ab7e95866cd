// Completion in member context: what the expression before the dot stands for
// and the members it offers.
#include <unordered_set>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Case-insensitive linear scan. It keeps a native helper out of the list when the class or struct
// already offers a member of that name, so the user's own member is the one shown.
bool ListHolds(const TNodeList& list, std::string_view name) {
  for (const TSymbolNode* node : list)
    if (SameTextIgnoringCase(node->Name, name)) return true;
  return false;
}

}  // namespace

// Searches only the direct children of each project file's root, so nested declarations are never
// found. Files without a tree are skipped. Files are scanned in projectNodes_ order, and the first
// case-insensitive match of the requested kind wins.
TSymbolNode* TCodeCompletionManager::FindTopLevel(const std::string& name, TNodeType kind) const {
  for (TCodeFile* file : projectNodes_) {
    const TSymbolNode* root = file->Code().AST.get();
    if (!root) continue;
    for (const TNodePtr& child : root->Children)
      if (child && child->Kind == kind && SameTextIgnoringCase(child->Name, name)) return child.get();
  }
  return nullptr;
}

// Asks the project's type table what the name means at this caret and scope, then maps the entry's
// kind to a node. Modules come from the documentation; classes, structs and enums come from the
// project's top level; value kinds come from the native catalogue. Without a project or a valid
// entry, the default-constructed info is returned.
TResolvedTypeInfo TCodeCompletionManager::ResolveByInference(const std::string& name, const std::string& scopePath,
                                                             int32_t line, int32_t column) const {
  TResolvedTypeInfo info;
  if (!project_) return info;
  const TTypeInferenceEntry entry = project_->TypeTable().Lookup(name, scopePath, line, column, fileId_);
  if (!IsValidTypeEntry(entry)) return info;
  info.TypeName = entry.TypeName;
  info.Kind = entry.Kind;
  const TModuleInfoManager& docs = ModuleDocumentation();
  switch (entry.Kind) {
    case itkModule:
      info.Node = docs.FindModule(entry.TypeName);
      // A path lookup is the fallback for names the plain module lookup does not know.
      if (!info.Node) info.Node = docs.FindModulePath(entry.TypeName);
      // An empty sub-module (draw) stands for the top-level module (Draw).
      if (info.Node && info.Node->Children.empty()) info.Node = docs.FindModulePath(entry.TypeName);
      break;
    case itkClass: info.Node = FindTopLevel(entry.TypeName, ntClass); break;
    case itkStruct: info.Node = FindTopLevel(entry.TypeName, ntStruct); break;
    case itkEnum: info.Node = FindTopLevel(entry.TypeName, ntEnum); break;
    default:
      // Any other kind gets a node only if it is a value kind with a non-empty native name;
      // otherwise Node stays null.
      if (IsValueTypeKind(entry.Kind)) {
        const std::string native = NativeTypeNameOf(entry.Kind);
        info.Node = native.empty() ? nullptr : NativeTypeCatalogue().FindType(native);
      }
  }
  // Found means a node was located, not just that the table had an entry: TypeName and Kind are
  // filled even when Found is false.
  info.Found = info.Node != nullptr;
  return info;
}

// Looks up "Class.member" (e.g. "Player.weapon") among the table's member types. Only class
// receivers are handled, and only module, class or enum member types yield a node. A struct or
// value member type leaves Node null.
TResolvedTypeInfo TCodeCompletionManager::ResolveMember(TSymbolNode* classNode, const std::string& member) const {
  TResolvedTypeInfo info;
  if (!project_ || !classNode || classNode->Kind != ntClass) return info;
  TTypeInferenceEntry entry;
  if (!project_->TypeTable().TryGetMemberType(classNode->Name + "." + member, entry)) return info;
  info.TypeName = entry.TypeName;
  info.Kind = entry.Kind;
  const TModuleInfoManager& docs = ModuleDocumentation();
  if (entry.Kind == itkModule) {
    info.Node = docs.FindModule(entry.TypeName);
    if (!info.Node) info.Node = docs.FindModulePath(entry.TypeName);
  } else if (entry.Kind == itkClass) {
    info.Node = FindTopLevel(entry.TypeName, ntClass);
  } else if (entry.Kind == itkEnum) {
    info.Node = FindTopLevel(entry.TypeName, ntEnum);
  }
  info.Found = info.Node != nullptr;
  return info;
}

// Walks the dotted text before the caret from left to right, replacing target with what each part
// resolves to. For "a.b." both parts are receivers; for "a.b.c" the last part is the word being
// typed and is skipped. Each part tries inference first, then a module, enum, class or struct of
// that name, then a member of the previous result.
void TCodeCompletionManager::ResolveReceiver(TSymbolNode*& target, int32_t caretX, int32_t caretY) {
  if (!target) return;
  // The scope comes from the caret node once, so every part, later ones included, is inferred in
  // that same scope.
  const std::string scopePath = ScopePathOf(target);
  TSymbolNode* current = target;
  const size_t pieces =
      context_.EndsWithDot ? context_.Parts.size() : (context_.Parts.empty() ? 0 : context_.Parts.size() - 1);
  for (size_t i = 0; i < pieces; ++i) {
    const std::string& name = context_.Parts[i];
    TSymbolNode* previous = current;
    const TResolvedTypeInfo inferred = ResolveByInference(name, scopePath, caretY, caretX);
    if (inferred.Found) {
      current = inferred.Node;
      continue;
    }
    TSymbolNode* found = ModuleDocumentation().FindModule(name);
    if (!found) found = FindTopLevel(name, ntEnum);
    if (!found) found = FindTopLevel(name, ntClass);
    if (!found) found = FindTopLevel(name, ntStruct);
    // Member lookup applies only from the second part on, since the first part has no receiver of
    // its own.
    if (!found && i > 0 && previous) found = ResolveMember(previous, name).Node;
    if (!found) return;  // the receiver stays the caret node
    current = found;
  }
  target = current;
}

void TCodeCompletionManager::AddModuleMembers(TSymbolNode* node, TNodeList& list) const {
  // Resolved again from the top level: the sub-module draw yields Draw's members.
  for (TSymbolNode* member : ModuleDocumentation().GetModuleMembers(node->Name)) list.push_back(member);
}

// Turns assignments to this-fields into property nodes, one per field name. The first assignment's
// token wins when a field is assigned several times. tempNodes_ owns the new nodes, so the raw
// pointers put in list stay valid as long as the manager keeps them.
void TCodeCompletionManager::CollectThisFields(TSymbolNode* classNode, TNodeList& list) {
  TNodeList assignments;
  classNode->CollectThisFieldAssignments(assignments);
  std::unordered_set<std::string> seen;
  for (TSymbolNode* assignment : assignments) {
    // Assumes each collected assignment's left side is a member access whose Right operand names
    // the field.
    const TSymbolNode* member = assignment->Left->Right.get();
    if (!seen.insert(member->Name).second) continue;
    auto property = std::make_unique<TSymbolNode>(member->Name, ntProperty, member->Token ? &*member->Token : nullptr);
    property->Parent = classNode;
    list.push_back(property.get());
    tempNodes_.push_back(std::move(property));
  }
}

// Climbs from the class through its ancestors by parent name, adding each level's methods and
// this-fields. The visited set stops a cycle such as A extends B extends A. A parent missing from
// the top level ends the walk. Names repeated across levels are not merged.
void TCodeCompletionManager::CollectInstanceMembers(TSymbolNode* classNode, TNodeList& list) {
  std::unordered_set<std::string> visited;
  for (TSymbolNode* klass = classNode; klass && klass->Kind == ntClass;) {
    if (!visited.insert(klass->Name).second) break;
    for (TSymbolNode* method : klass->GetClassMethods()) list.push_back(method);
    CollectThisFields(klass, list);
    const std::string parent = ParentClassName(klass);
    klass = parent.empty() ? nullptr : FindTopLevel(parent, ntClass);
  }
  // Generic "Instance" helpers go last, and only for names not already listed.
  for (TSymbolNode* helper : NativeTypeCatalogue().GetTypeMethods("Instance"))
    if (!ListHolds(list, helper->Name)) list.push_back(helper);
}

// Only variable declarations directly under the struct become properties; their ownership follows
// the same tempNodes_ rule as this-fields.
void TCodeCompletionManager::CollectStructMembers(TSymbolNode* structNode, TNodeList& list) {
  for (const TNodePtr& child : structNode->Children) {
    if (!child || child->Kind != ntVarDeclaration) continue;
    auto property = std::make_unique<TSymbolNode>(child->Name, ntProperty, child->Token ? &*child->Token : nullptr);
    property->Parent = structNode;
    list.push_back(property.get());
    tempNodes_.push_back(std::move(property));
  }
  for (TSymbolNode* helper : NativeTypeCatalogue().GetTypeMethods("Struct"))
    if (!ListHolds(list, helper->Name)) list.push_back(helper);
}

// Picks the member set in a fixed order: a documented module matching the receiver text, then a
// native type named like the node, then the node's own kind. The order matters: a receiver that is
// both a module path and a class shows module members.
void TCodeCompletionManager::CollectFor(TSymbolNode* node, TNodeList& list) {
  if (!node) return;
  if (TSymbolNode* module = ModuleDocumentation().FindModulePath(context_.ReceiverPath())) {
    AddModuleMembers(module, list);
    return;
  }
  const TNativeTypeInfoManager& natives = NativeTypeCatalogue();
  if (natives.HasType(node->Name)) {
    for (TSymbolNode* method : natives.GetTypeMethods(node->Name)) list.push_back(method);
    return;
  }
  switch (node->Kind) {
    case ntClass: CollectInstanceMembers(node, list); return;
    case ntEnum:
      for (const TNodePtr& child : node->Children)
        if (child && child->Kind == ntEnumMember) list.push_back(child.get());
      return;
    case ntModule: AddModuleMembers(node, list); return;
    case ntStruct: CollectStructMembers(node, list); return;
    default:
      // An unresolved receiver: the declarations visible around the caret.
      CollectVisibleDeclarations(node, list);
  }
}
