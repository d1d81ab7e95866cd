/*
 * Finds the declaration behind the word or dotted chain at a 1-based position in the editor.
 * FindDefinition reads the chain up to the word under the caret and resolves a single name by
 * scope lookup. It sends a longer chain through ResolveChain, and otherwise searches the project's
 * other file trees. ResolveChain tries super, this, enum and class names, then typed variables
 * through the inference table and MemberOfType. Last it tries the class a variable was constructed
 * from. Class-hierarchy walks follow parent names and stop at a repeated name.
 */
#include "ide/language/core/features/code_navigator.h"

#include <algorithm>
#include <unordered_set>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/core/analysis/type_inference_table.h"

namespace {

bool IsChainChar(char c, bool dots) { return IsIdentifierChar(c) || (dots && c == '.'); }

// Reads the run of name characters and dots around the position, with the column clamped into the
// line. Dots are always taken backwards but forwards only with forwardDots, and outer dots are
// dropped. Example: in "a.b.c" at column 3 this gives "a.b" without forward dots and "a.b.c" with
// them.
std::string Chain(const TTextLines& editor, TTextPosition pos, bool forwardDots) {
  if (pos.Y < 1 || pos.Y > editor.Count()) return std::string();
  const std::string line = editor.Line(pos.Y);
  if (line.empty()) return std::string();
  const int32_t length = static_cast<int32_t>(line.size());
  const int32_t x = std::clamp(pos.X, 1, length);
  int32_t start = x;
  while (start > 1 && IsChainChar(line[static_cast<size_t>(start - 2)], true)) --start;
  int32_t end = x;
  while (end < length && IsChainChar(line[static_cast<size_t>(end)], forwardDots)) ++end;
  // The character at the position always belongs to the chain.
  std::string_view chain = std::string_view(line).substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
  while (!chain.empty() && chain.front() == '.') chain.remove_prefix(1);
  while (!chain.empty() && chain.back() == '.') chain.remove_suffix(1);
  return std::string(chain);
}

// Empty pieces are dropped, so "a..b" gives a and b.
std::vector<std::string> Pieces(const std::string& chain) {
  std::vector<std::string> parts;
  for (std::string& piece : SplitText(chain, '.'))
    if (!piece.empty()) parts.push_back(std::move(piece));
  return parts;
}

TSymbolNode* FirstChild(const TSymbolNode* node, std::string_view name, bool ignoreCase) {
  if (!node) return nullptr;
  for (const TNodePtr& child : node->Children)
    if (child && (ignoreCase ? SameTextIgnoringCase(child->Name, name) : child->Name == name)) return child.get();
  return nullptr;
}

// Climbs to the tree's root; FindDefinition compares it with each file's tree to find the
// declaring file.
TSymbolNode* TopOf(TSymbolNode* node) {
  while (node->Parent) node = node->Parent;
  return node;
}

bool AtOrBefore(const TSymbolNode* node, TTextPosition pos) {
  return node->Line() < pos.Y || (node->Line() == pos.Y && node->Col() <= pos.X);
}

}  // namespace

// Example for "a.b.c" after normalizing: the path a.b.c, then the path c, each only if it has
// members. Last comes the name lookup of a.b.c, whatever its members.
TSymbolNode* DocumentationModuleFor(const std::string& path) {
  const TModuleInfoManager& docs = ModuleDocumentation();
  const std::string normal = NormalizeQualifiedName(path);
  if (normal.empty()) return nullptr;
  TSymbolNode* module = docs.FindModulePath(normal);
  if (module && !module->Children.empty()) return module;
  const size_t dot = normal.rfind('.');
  if (dot != std::string::npos) {
    module = docs.FindModulePath(normal.substr(dot + 1));
    if (module && !module->Children.empty()) return module;
  }
  return docs.FindModule(normal);
}

// Searches one tree, case-sensitively, in a fixed order: functions, classes with their methods,
// variable declarations, enums with their members, then constants. The first match wins, so a
// function hides a class with the same name.
TSymbolNode* FindGlobalDeclaration(TSymbolNode* root, const std::string& word) {
  TNodeList nodes;
  root->CollectFunctions(nodes);
  for (TSymbolNode* node : nodes)
    if (node->Name == word) return node;
  nodes.clear();
  root->CollectClasses(nodes);
  for (TSymbolNode* klass : nodes) {
    if (klass->Name == word) return klass;
    for (const TNodePtr& child : klass->Children)
      if (child && child->Kind == ntMethod && child->Name == word) return child.get();
  }
  nodes.clear();
  root->CollectVarDeclarations(nodes);
  for (TSymbolNode* node : nodes)
    if (node->Name == word) return node;
  nodes.clear();
  root->CollectEnums(nodes);
  for (TSymbolNode* enumeration : nodes) {
    if (enumeration->Name == word) return enumeration;
    if (TSymbolNode* member = FirstChild(enumeration, word, false)) return member;
  }
  nodes.clear();
  root->CollectConstants(nodes);
  for (TSymbolNode* node : nodes)
    if (node->Name == word) return node;
  return nullptr;
}

TCodeNavigator::TCodeNavigator(TCodeProject* project) : project_(project) {}

std::string TCodeNavigator::GetWordAtCaret(const TTextLines& editor, TTextPosition pos) {
  return Chain(editor, pos, true);
}

// No dots are taken after the position. On a in "a.b.c" this gives "a", where GetWordAtCaret gives
// "a.b.c".
std::string TCodeNavigator::GetHoverWordAt(const TTextLines& editor, TTextPosition pos) {
  return Chain(editor, pos, false);
}

// Example: in "foo(" at column 4 the '(' is not a name character, so the column steps back to 3
// and "foo" is returned. A position that is neither on a name nor just after one gives an empty
// string.
std::string TCodeNavigator::GetWordAt(const TTextLines& editor, TTextPosition pos) {
  if (pos.Y < 1 || pos.Y > editor.Count()) return std::string();
  const std::string line = editor.Line(pos.Y);
  const int32_t length = static_cast<int32_t>(line.size());
  int32_t x = pos.X;
  // On the character, or just after the word's last one.
  if (x < 1 || x > length || !IsIdentifierChar(line[static_cast<size_t>(x - 1)])) --x;
  if (x < 1 || x > length || !IsIdentifierChar(line[static_cast<size_t>(x - 1)])) return std::string();
  int32_t start = x;
  while (start > 1 && IsIdentifierChar(line[static_cast<size_t>(start - 2)])) --start;
  int32_t end = x;
  while (end < length && IsIdentifierChar(line[static_cast<size_t>(end)])) ++end;
  return line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start + 1));
}

std::vector<TCodeFile*> TCodeNavigator::OtherFiles(TCodeFile* file) {
  if (!project_) return {};
  std::vector<TCodeFile*> others;
  for (TCodeFile* other : project_->CollectCodeASTs(file->Id()))
    if (other != file && other->Code().AST) others.push_back(other);
  return others;
}

// Single names use the scope lookup at the caret; chains go through ResolveChain. A hit's file is
// the one whose tree root the node climbs to, or the current file when no other matches. Failing
// that, each other file is tried: chains from position 1,1, single names by FindGlobalDeclaration,
// and the first hit wins. declFile stays null whenever null is returned.
TSymbolNode* TCodeNavigator::FindDefinition(const TTextLines& editor, TTextPosition pos, TCodeFile* file,
                                            TCodeFile*& declFile) {
  declFile = nullptr;
  if (!file || !file->Code().AST) return nullptr;
  const std::string chain = GetHoverWordAt(editor, pos);
  if (chain.empty()) return nullptr;
  const std::string word = GetWordAt(editor, pos);
  const std::vector<std::string> parts = Pieces(chain);
  if (parts.empty()) return nullptr;
  TSymbolNode* root = file->Code().AST.get();
  TSymbolNode* result = parts.size() > 1
                            ? ResolveChain(parts, root, pos, file)
                            : root->FindNodeAt(pos.Y, pos.X)->FindDeclaration(word);
  if (result) {
    // The file whose tree holds the node.
    TSymbolNode* top = TopOf(result);
    declFile = file;
    if (top != root)
      for (TCodeFile* other : OtherFiles(file))
        if (other->Code().AST.get() == top) declFile = other;
    return result;
  }
  for (TCodeFile* other : OtherFiles(file)) {
    TSymbolNode* otherRoot = other->Code().AST.get();
    result = parts.size() > 1 ? ResolveChain(parts, otherRoot, {1, 1}, other) : FindGlobalDeclaration(otherRoot, word);
    if (result) {
      declFile = other;
      return result;
    }
  }
  return nullptr;
}

// Matches case-insensitively, in this tree before the other files' trees; the first match wins.
TSymbolNode* TCodeNavigator::FindClass(const std::string& name, TSymbolNode* root, TCodeFile* file) {
  TNodeList classes;
  root->CollectClasses(classes);
  for (TSymbolNode* klass : classes)
    if (SameTextIgnoringCase(klass->Name, name)) return klass;
  for (TCodeFile* other : OtherFiles(file)) {
    classes.clear();
    other->Code().AST->CollectClasses(classes);
    for (TSymbolNode* klass : classes)
      if (SameTextIgnoringCase(klass->Name, name)) return klass;
  }
  return nullptr;
}

// The name is cut at its first '@', if there is one. Only methods declared directly in each class
// count, then the walk moves to the parent found by FindClass.
TSymbolNode* TCodeNavigator::FindMethodInHierarchy(std::string name, TSymbolNode* klass, TSymbolNode* root,
                                                   TCodeFile* file) {
  name = name.substr(0, name.find('@'));
  std::unordered_set<std::string> visited;
  while (klass && visited.insert(klass->Name).second) {
    for (const TNodePtr& child : klass->Children)
      if (child && child->Kind == ntMethod && SameTextIgnoringCase(child->Name, name)) return child.get();
    const std::string parent = ParentClassName(klass);
    if (parent.empty()) break;
    klass = FindClass(parent, root, file);
  }
  return nullptr;
}

// A field is an assignment to this.name collected from the class. Its name is read from the right
// node under the assignment's left side, and the assignment itself is returned.
TSymbolNode* TCodeNavigator::FindFieldInHierarchy(const std::string& name, TSymbolNode* klass, TSymbolNode* root,
                                                  TCodeFile* file) {
  std::unordered_set<std::string> visited;
  while (klass && visited.insert(klass->Name).second) {
    TNodeList fields;
    klass->CollectThisFieldAssignments(fields);
    for (TSymbolNode* field : fields)
      if (SameTextIgnoringCase(field->Left->Right->Name, name)) return field;
    const std::string parent = ParentClassName(klass);
    if (parent.empty()) break;
    klass = FindClass(parent, root, file);
  }
  return nullptr;
}

TSymbolNode* TCodeNavigator::MemberOfType(const TTypeInferenceEntry& entry, const std::string& member,
                                          TSymbolNode* root, TCodeFile* file) {
  const TModuleInfoManager& docs = ModuleDocumentation();
  switch (entry.Kind) {
    // A module member is a documented child, else the submodule path.member, else any module named
    // like the member.
    case itkModule: {
      TSymbolNode* module = DocumentationModuleFor(entry.TypeName);
      if (!module) return nullptr;
      if (TSymbolNode* child = FirstChild(module, member, true)) return child;
      if (TSymbolNode* sub = docs.FindModulePath(NormalizeQualifiedName(entry.TypeName) + "." + member)) return sub;
      return docs.FindModule(member);
    }
    case itkClass: {
      if (TSymbolNode* klass = FindClass(entry.TypeName, root, file)) {
        if (TSymbolNode* method = FindMethodInHierarchy(member, klass, root, file)) return method;
        if (TSymbolNode* field = FindFieldInHierarchy(member, klass, root, file)) return field;
      }
      // Also reached when the class itself is not found.
      return NativeTypeCatalogue().FindMethod("Instance", member);
    }
    case itkStruct: {
      // Structs are sought only among the root's direct children, by exact name.
      TSymbolNode* declaration = FirstChild(root, entry.TypeName, false);
      if (!declaration || declaration->Kind != ntStruct) return nullptr;
      for (const TNodePtr& child : declaration->Children)
        if (child && child->Kind == ntVarDeclaration && SameTextIgnoringCase(child->Name, member)) return child.get();
      return nullptr;
    }
    case itkEnum: {
      TNodeList enums;
      root->CollectEnums(enums);
      // The first enum with that name decides: a missing member there gives null, even if another
      // enum shares the name.
      for (TSymbolNode* enumeration : enums)
        if (SameTextIgnoringCase(enumeration->Name, entry.TypeName)) return FirstChild(enumeration, member, true);
      return nullptr;
    }
    default:
      if (!IsValueTypeKind(entry.Kind)) return nullptr;
      return NativeTypeCatalogue().FindMethod(NativeTypeNameOf(entry.Kind), member);
  }
}

TSymbolNode* TCodeNavigator::ResolveTypedVariable(const std::vector<std::string>& parts, TSymbolNode* root,
                                                  TTextPosition pos, TCodeFile* file, TSymbolNode* declaration) {
  if (!project_) return nullptr;
  const TTypeInferenceEntry variable = project_->TypeTable().Lookup(
      parts.front(), ScopePathAt(root, pos.Y, pos.X), pos.Y, pos.X, file->Id());
  if (!IsValidTypeEntry(variable) || !(IsDeclaredTypeKind(variable.Kind) || IsValueTypeKind(variable.Kind)))
    return nullptr;
  TTypeInferenceEntry type = variable;
  // Middle pieces move the type along. A class member's type comes from the table under
  // "Type.member", and a module extends its path while the documentation knows it. Any other kind
  // ends with null. Example: for a.b.c with a of class T, b's type is read as T.b, and c is looked
  // up on that type.
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    if (type.Kind == itkClass) {
      TTypeInferenceEntry member;
      if (!project_->TypeTable().TryGetMemberType(type.TypeName + "." + parts[i], member)) return nullptr;
      type = member;
    } else if (type.Kind == itkModule) {
      const std::string path = NormalizeQualifiedName(type.TypeName) + "." + parts[i];
      if (!DocumentationModuleFor(path)) return nullptr;
      type.TypeName = path;
    } else {
      return nullptr;
    }
  }
  TSymbolNode* result = MemberOfType(type, parts.back(), root, file);
  if (!result) return nullptr;
  // When the member comes from the documentation or the native catalogue, the node returned is the
  // assignment in this tree at the variable's inferred line and column. If there is no such
  // assignment, it is the variable's declaration.
  const bool documented = type.Kind == itkModule || IsValueTypeKind(type.Kind) ||
                          (type.Kind == itkClass && result->Parent && SameTextIgnoringCase(result->Parent->Name, "Instance"));
  if (!documented) return result;
  // A documented member: the statement that typed the variable instead.
  if (variable.Line > 0) {
    TNodeList assignments;
    root->CollectAssignments(assignments);
    for (TSymbolNode* assignment : assignments)
      if (assignment->Left && assignment->Left->Kind == ntIdentifier &&
          SameTextIgnoringCase(assignment->Left->Name, variable.Name) && assignment->Line() == variable.Line &&
          assignment->Col() == variable.Column)
        return assignment;
  }
  return declaration;
}

std::string TCodeNavigator::ConstructedClassName(const std::string& variable, TSymbolNode* declaration,
                                                 TSymbolNode* root, TTextPosition pos) {
  std::string name;
  int32_t lastLine = 0;
  int32_t lastColumn = 0;
  TSymbolNode* first = declaration->Child(0);
  if (AtOrBefore(declaration, pos) && first && first->Kind == ntCallExpr) {
    name = first->Name;
    lastLine = declaration->Line();
    lastColumn = declaration->Col();
  }
  TNodeList assignments;
  root->CollectAssignments(assignments);
  for (TSymbolNode* assignment : assignments) {
    if (!assignment->Left || assignment->Left->Kind != ntIdentifier || assignment->Left->Name != variable) continue;
    if (!assignment->Right || assignment->Right->Kind != ntCallExpr || !AtOrBefore(assignment, pos)) continue;
    const bool later = assignment->Line() > lastLine || (assignment->Line() == lastLine && assignment->Col() > lastColumn);
    if (!later) continue;
    name = assignment->Right->Name;
    lastLine = assignment->Line();
    lastColumn = assignment->Col();
  }
  return name;
}

TSymbolNode* TCodeNavigator::ResolveChain(const std::vector<std::string>& parts, TSymbolNode* root,
                                          TTextPosition pos, TCodeFile* file) {
  const std::string& first = parts.front();
  const std::string& last = parts.back();
  TSymbolNode* here = root->FindNodeAt(pos.Y, pos.X);
  // super uses only the last piece, searched from the parent of the enclosing class: methods
  // first, then fields.
  if (SameTextIgnoringCase(first, "super")) {
    TSymbolNode* klass = here->FindEnclosingClass();
    const std::string parentName = ParentClassName(klass);
    TSymbolNode* parent = parentName.empty() ? nullptr : FindClass(parentName, root, file);
    if (!parent) return nullptr;
    if (TSymbolNode* method = FindMethodInHierarchy(last, parent, root, file)) return method;
    return FindFieldInHierarchy(last, parent, root, file);
  }
  // Only the first collected class whose line span holds the position is tried.
  if (SameTextIgnoringCase(first, "this")) {
    TNodeList classes;
    root->CollectClasses(classes);
    for (TSymbolNode* klass : classes) {
      if (!(klass->Line() <= pos.Y && pos.Y <= klass->EndLine)) continue;
      if (TSymbolNode* method = FindMethodInHierarchy(last, klass, root, file)) return method;
      if (TSymbolNode* field = FindFieldInHierarchy(last, klass, root, file)) return field;
      return FirstChild(klass, last, false);
    }
    return nullptr;
  }
  TNodeList nodes;
  root->CollectEnums(nodes);
  // An enum or class named like the first piece is searched for the last piece. A miss falls
  // through to the variable lookups.
  for (TSymbolNode* enumeration : nodes)
    if (enumeration->Name == first) {
      if (TSymbolNode* member = FirstChild(enumeration, last, false)) return member;
      break;
    }
  nodes.clear();
  root->CollectClasses(nodes);
  for (TSymbolNode* klass : nodes)
    if (klass->Name == first) {
      if (TSymbolNode* method = FindMethodInHierarchy(last, klass, root, file)) return method;
      break;
    }
  TSymbolNode* declaration = here->FindDeclaration(first);
  // A variable is resolved by its inferred type first and by the class it was constructed from
  // second.
  if (declaration && declaration->Kind == ntVarDeclaration) {
    if (TSymbolNode* typed = ResolveTypedVariable(parts, root, pos, file, declaration)) return typed;
    const std::string className = ConstructedClassName(first, declaration, root, pos);
    if (TSymbolNode* klass = className.empty() ? nullptr : FindClass(className, root, file)) {
      if (TSymbolNode* method = FindMethodInHierarchy(last, klass, root, file)) return method;
      if (TSymbolNode* field = FindFieldInHierarchy(last, klass, root, file)) return field;
    }
  }
  // Last resort: the declaration of the last piece in the scope at the position.
  return here->FindDeclaration(last);
}
