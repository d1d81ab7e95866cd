/*
 * Finds the declaration that a hovered word or dotted chain names, and builds the styled hover
 * text for it. Resolve and Describe each start with Begin, which stores the file, its syntax tree
 * root and the hover position; the lookup helpers (scope path, type-table lookups, import closure)
 * then read that shared state. For a single name, Resolve looks in local scopes and imported
 * files. For a chain it tries the first name's inferred type, then a walk through module, class
 * and enum types, then go to definition. The module documentation and the standard functions come
 * last. Describe joins a header, the description, the doc lines and the information lines, which
 * cover type, value and where the symbol is declared.
 */
#include "ide/language/core/features/hover.h"

#include <algorithm>
#include <unordered_set>

#include "ide/language/core/features/code_navigator.h"
#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/import_graph.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/core/analysis/type_inference_table.h"

namespace {

// Colours of the hover runs, one for each kind of run: header label, declared name, signature
// lines, description, documentation lines and information lines.
constexpr uint32_t kLabelColor = 0xB09D94;
constexpr uint32_t kNameColor = 0xFFC887;
constexpr uint32_t kSignatureColor = 0xFFD5AD;
constexpr uint32_t kDescriptionColor = 0xF7F1ED;
constexpr uint32_t kDocumentationColor = 0xE8D9CF;
constexpr uint32_t kInformationColor = 0xC4B4AA;
// Longest text Cut keeps, counting the three-dot ending. A 70-character text becomes its first 57
// characters plus "...", so 60 in all.
constexpr size_t kMaxPreview = 60;

// True only for a non-null node with at least one child; it tells a module with members from an
// empty one.
bool HasChildren(const TSymbolNode* node) { return node && !node->Children.empty(); }

// A module by name or path, preferring the one that has members (the empty
// sub-module draw gives way to the top-level Draw).
TSymbolNode* FindModuleNode(const std::string& name) {
  const TModuleInfoManager& docs = ModuleDocumentation();
  TSymbolNode* module = docs.FindModule(name);
  // A name match without members gives way to a path match only when that path match has members;
  // otherwise the empty name match is kept.
  if (module && !HasChildren(module)) {
    TSymbolNode* byPath = docs.FindModulePath(name);
    if (HasChildren(byPath)) module = byPath;
  }
  // The path lookup is taken as it is, members or not, only when no name match exists at all.
  if (!module) module = docs.FindModulePath(name);
  // A dotted name that still has no members tries the part after its last dot as a path, e.g.
  // "a.b" tries "b". That result is used only if it has members.
  if (module && !HasChildren(module) && name.find('.') != std::string::npos) {
    TSymbolNode* tail = docs.FindModulePath(name.substr(name.rfind('.') + 1));
    if (HasChildren(tail)) module = tail;
  }
  return module;
}

// First child whose name matches, ignoring case. Null children are skipped, and the result is null
// for a null node or when nothing matches.
TSymbolNode* FirstChildNamed(const TSymbolNode* node, std::string_view name) {
  if (!node) return nullptr;
  for (const TNodePtr& child : node->Children)
    if (child && SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

std::string Cut(std::string text) {
  if (text.size() > kMaxPreview) text = text.substr(0, kMaxPreview - 3) + "...";
  return text;
}

// The node's own Signature when set; otherwise the names of its variable-declaration children in
// parentheses. Children a and b give "(a, b)", and no such children give "()", so the result is
// never empty.
std::string ParameterList(const TSymbolNode* node) {
  if (!node->Signature.empty()) return node->Signature;
  std::vector<std::string> names;
  for (const TNodePtr& child : node->Children)
    if (child && child->Kind == ntVarDeclaration) names.push_back(child->Name);
  std::string list(1, '(');
  list += JoinTexts(names, ", ");
  list += ')';
  return list;
}

// Display name of a declared value type. Any other type gives empty text, so the caller can fall
// back to inference.
const char* ValueTypeLabel(TValueType type) {
  switch (type) {
    case vtNil: return "Nil";
    case vtBoolean: return "Boolean";
    case vtInteger: return "Integer";
    case vtFloat: return "Float";
    case vtString: return "String";
    case vtIterator: return "Iterator";
    case vtList: return "List";
    case vtClass: return "Class";
    default: return "";
  }
}

// Exact, case-sensitive match against the listed comparison operators; InferExpressionType types
// these expressions as Boolean.
bool IsComparisonOperator(const std::string& op) {
  for (const char* comparison : {"=", "==", "!=", "<>", "<", ">", "<=", ">="})
    if (op == comparison) return true;
  return false;
}

}  // namespace

// Delegates to the this-field check, so one test decides the property header, the property type
// line and the declared-in line.
bool IsClassPropertyAssignment(const TSymbolNode* node) { return IsThisFieldAssignment(node); }

// Builds the preview recursively. When a dotted, infix or prefix part yields empty text, the whole
// yields empty text too. Call arguments and container items are joined even when empty. Unknown
// kinds give empty text, and Cut applies at every level, so nested parts are shortened before the
// whole.
std::string ExpressionPreview(const TSymbolNode* node) {
  if (!node) return std::string();
  std::string text;
  switch (node->Kind) {
    case ntIdentifier: text = node->Name; break;
    case ntInfixDotExpr: {
      const std::string left = ExpressionPreview(node->Left.get());
      const std::string right = ExpressionPreview(node->Right.get());
      if (!left.empty() && !right.empty()) text = left + "." + right;
      break;
    }
    case ntInteger:
    case ntFloat: text = node->Value; break;
    // Boolean literals are shown in lower case, whatever their spelling in the source.
    case ntBoolean: text = ToLowerAscii(node->Value); break;
    case ntString: text = "\"" + node->Value + "\""; break;
    case ntInfixExpr: {
      const std::string left = ExpressionPreview(node->Left.get());
      const std::string right = ExpressionPreview(node->Right.get());
      if (!left.empty() && !right.empty()) text = left + " " + node->Operator + " " + right;
      break;
    }
    case ntPrefixExpr: {
      const std::string operand = ExpressionPreview(node->Right.get());
      if (!operand.empty()) text = node->Operator + operand;
      break;
    }
    case ntCallExpr: {
      // The callee comes from the node's name when set, else from the previewed left expression;
      // without a callee there is no preview.
      std::string callee = !node->Name.empty() ? node->Name : ExpressionPreview(node->Left.get());
      if (callee.empty()) break;
      std::vector<std::string> arguments;
      // At most three arguments are shown: a call with five becomes "f(a, b, c, ...)".
      for (size_t i = 0; i < node->Children.size() && i < 3; ++i) arguments.push_back(ExpressionPreview(node->Child(i)));
      text = callee + "(" + JoinTexts(arguments, ", ") + (node->Children.size() > 3 ? ", ...)" : ")");
      break;
    }
    case ntList:
    case ntArray: {
      std::vector<std::string> items;
      for (size_t i = 0; i < node->Children.size() && i < 3; ++i) items.push_back(ExpressionPreview(node->Child(i)));
      text = "[" + JoinTexts(items, ", ") + (node->Children.size() > 3 ? ", ...]" : "]");
      break;
    }
    case ntMap:
      // Children are read as key/value pairs. Six children show "{3 pairs}", an odd count rounds
      // down, and fewer than two show "{map}".
      text = node->Children.size() < 2 ? "{map}" : "{" + std::to_string(node->Children.size() / 2) + " pairs}";
      break;
    case ntNil: text = "nil"; break;
    default: break;
  }
  return Cut(std::move(text));
}

THoverResolver::THoverResolver(TCodeProject* project) : project_(project) {}

// Sets the per-hover state that every lookup helper reads. A null file, or a file without a syntax
// tree, leaves root_ null, and Resolve and Describe check for that before the tree is used.
void THoverResolver::Begin(TCodeFile* file, TTextPosition pos) {
  file_ = file;
  root_ = file && file->Code().AST ? file->Code().AST.get() : nullptr;
  pos_ = pos;
}

// Scope path at the hover position; it filters type-table lookups and decides which assignments
// can give a variable's value.
std::string THoverResolver::ScopeOfHover() const { return ScopePathAt(root_, pos_.Y, pos_.X); }

// Files reachable through imports from the hover file, with the graph rebuilt from the project's
// file list on each call. Empty when there is no project or no file.
std::vector<TCodeFile*> THoverResolver::ImportClosure() const {
  if (!project_ || !file_) return {};
  std::vector<TCodeFile*> files = project_->CodeFiles();
  TImportGraph graph(files);
  return graph.Closure(file_);
}

// Asks the project's type table for the name as seen from the hover's scope, position and file.
// Module types are normalised so they can serve as module paths. Returns false, leaving the
// outputs unchanged, when there is no project or tree or the entry is invalid.
bool THoverResolver::LookupType(const std::string& name, std::string& typeName, int& kind) const {
  if (!project_ || !root_) return false;
  const TTypeInferenceEntry entry = project_->TypeTable().Lookup(name, ScopeOfHover(), pos_.Y, pos_.X, file_->Id());
  if (!IsValidTypeEntry(entry)) return false;
  typeName = entry.Kind == itkModule ? NormalizeQualifiedName(entry.TypeName) : entry.TypeName;
  kind = entry.Kind;
  return true;
}

TSymbolNode* THoverResolver::ResolveSimpleName(const std::string& name) {
  // First the declaration visible from the node at the hover position, then the top level of each
  // imported file in closure order; the first hit wins.
  if (TSymbolNode* declaration = root_->FindNodeAt(pos_.Y, pos_.X)->FindDeclaration(name)) return declaration;
  for (TCodeFile* imported : ImportClosure())
    if (imported->Code().AST)
      if (TSymbolNode* declaration = imported->Code().AST->FindDeclaration(name)) return declaration;
  return nullptr;
}

// An empty member returns the module itself. A direct child, matched ignoring case, comes back
// with the module as qualifier. Otherwise the member is tried as a sub-module, first as
// "module.member" and then on its own, and the qualifier becomes "module.member".
THoverResolver::Found THoverResolver::ResolveModuleMember(const std::string& module,
                                                          const std::string& member) const {
  TSymbolNode* node = FindModuleNode(module);
  if (!node) return {};
  if (member.empty()) return {node, module};
  if (TSymbolNode* child = FirstChildNamed(node, member)) return {child, module};
  TSymbolNode* sub = FindModuleNode(module + "." + member);
  if (!sub) sub = FindModuleNode(member);
  if (sub) return {sub, module + "." + member};
  return {};
}

// Handles a variable whose inferred type is a module: the type name stands in for the module name.
// A variable not inferred as a module gives nothing.
THoverResolver::Found THoverResolver::ResolveModuleAlias(const std::string& name, const std::string& member) const {
  std::string typeName;
  int kind = itkUnknown;
  if (!LookupType(name, typeName, kind) || kind != itkModule) return {};
  return ResolveModuleMember(typeName, member);
}

// Classes of the hover file first, then those of each imported file. Names must match exactly,
// case included, and the first match wins.
TSymbolNode* THoverResolver::FindProjectClass(const std::string& name) {
  TNodeList classes;
  root_->CollectClasses(classes);
  for (TSymbolNode* klass : classes)
    if (klass->Name == name) return klass;
  for (TCodeFile* imported : ImportClosure()) {
    if (!imported->Code().AST) continue;
    classes.clear();
    imported->Code().AST->CollectClasses(classes);
    for (TSymbolNode* klass : classes)
      if (klass->Name == name) return klass;
  }
  return nullptr;
}

// Same search order and exact matching as FindProjectClass, over enums.
TSymbolNode* THoverResolver::FindProjectEnum(const std::string& name) {
  TNodeList enums;
  root_->CollectEnums(enums);
  for (TSymbolNode* enumeration : enums)
    if (enumeration->Name == name) return enumeration;
  for (TCodeFile* imported : ImportClosure()) {
    if (!imported->Code().AST) continue;
    enums.clear();
    imported->Code().AST->CollectEnums(enums);
    for (TSymbolNode* enumeration : enums)
      if (enumeration->Name == name) return enumeration;
  }
  return nullptr;
}

TSymbolNode* THoverResolver::FindClassMember(const std::string& className, const std::string& member) {
  std::unordered_set<std::string> visited;
  for (TSymbolNode* klass = FindProjectClass(className); klass && klass->Kind == ntClass;) {
    if (!visited.insert(klass->Name).second) break;
    for (const TNodePtr& child : klass->Children)
      if (child && child->Kind == ntMethod && SameTextIgnoringCase(child->Name, member)) return child.get();
    TNodeList fields;
    klass->CollectThisFieldAssignments(fields);
    for (TSymbolNode* field : fields)
      if (SameTextIgnoringCase(field->Left->Right->Name, member)) return field;
    const std::string parent = ParentClassName(klass);
    if (parent.empty()) break;
    klass = FindProjectClass(parent);
  }
  return NativeTypeCatalogue().FindMethod("Instance", member);
}

// Resolves only "first.last" through the inferred type of first. The middle parts of a longer
// chain are ignored here and handled by ResolveChain.
TSymbolNode* THoverResolver::ResolveMemberByType(const std::string& first, const std::string& last) {
  std::string typeName;
  int kind = itkUnknown;
  if (!LookupType(first, typeName, kind)) return nullptr;
  switch (kind) {
    case itkModule:
      return ResolveModuleMember(typeName, last).node;
    case itkClass:
      return FindClassMember(typeName, last);
    // A struct found from the file root is searched for a matching field, and a miss returns null
    // with no fallback. A struct not declared there falls back to the native Struct methods.
    case itkStruct: {
      TSymbolNode* declaration = root_->FindDeclaration(typeName);
      if (declaration && declaration->Kind == ntStruct) {
        for (const TNodePtr& child : declaration->Children)
          if (child && child->Kind == ntVarDeclaration && SameTextIgnoringCase(child->Name, last)) return child.get();
        return nullptr;
      }
      return NativeTypeCatalogue().FindMethod("Struct", last);
    }
    case itkEnum:
      return FirstChildNamed(FindProjectEnum(typeName), last);
    default: {
      // Remaining kinds that are value types map to a native type whose methods are searched; any
      // other kind gives null.
      if (!IsValueTypeKind(static_cast<TInferredTypeKind>(kind))) return nullptr;
      const TSymbolNode* type =
          NativeTypeCatalogue().FindType(NativeTypeNameOf(static_cast<TInferredTypeKind>(kind)));
      return type ? NativeTypeCatalogue().FindMethod(type->Name, last) : nullptr;
    }
  }
}

// The starting type comes from the first part. "this" means the class enclosing the hover
// position; any other name uses its inferred type, and failing that a plain module name. Each
// middle part moves the type along, and any kind other than class or module there ends the walk.
// Only module results carry a qualifier.
THoverResolver::Found THoverResolver::ResolveChain(const std::vector<std::string>& parts) {
  std::string type;
  int kind = itkUnknown;
  if (!SameTextIgnoringCase(parts.front(), "this")) {
    if (!LookupType(parts.front(), type, kind)) {
      if (!FindModuleNode(parts.front())) return {};
      type = parts.front();
      kind = itkModule;
    }
  } else {
    TSymbolNode* klass = root_->FindNodeAt(pos_.Y, pos_.X)->FindEnclosingClass();
    if (!klass) return {};
    type = klass->Name;
    kind = itkClass;
  }
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    if (kind == itkClass) {
      TTypeInferenceEntry member;
      // Member types are keyed "Class.member" in the type table; type Foo with part bar looks up
      // "Foo.bar".
      if (!project_ || !project_->TypeTable().TryGetMemberType(type + "." + parts[i], member)) return {};
      type = member.TypeName;
      kind = member.Kind;
    } else if (kind == itkModule) {
      const std::string normal = NormalizeQualifiedName(type);
      // The sub-module is tried under the current path first, then as a top-level name, which then
      // replaces the path.
      if (FindModuleNode(normal + "." + parts[i]))
        type = normal + "." + parts[i];
      else if (FindModuleNode(parts[i]))
        type = parts[i];
      else
        return {};
    } else {
      return {};
    }
  }
  const std::string& last = parts.back();
  if (kind == itkModule) return ResolveModuleMember(NormalizeQualifiedName(type), last);
  if (kind == itkClass) return {FindClassMember(type, last), std::string()};
  if (kind == itkEnum) return {FirstChildNamed(FindProjectEnum(type), last), std::string()};
  return {};
}

bool THoverResolver::Resolve(const std::string& word, TTextPosition pos, const TTextLines& editor, TCodeFile* file,
                             TSymbolNode*& declaration, std::string& qualifier) {
  // The outputs are cleared first, so every false return leaves a null declaration and an empty
  // qualifier.
  declaration = nullptr;
  qualifier.clear();
  if (word.empty()) return false;
  Begin(file, pos);
  editor_ = &editor;
  if (!root_) return false;
  // Empty parts are kept, so "a..b" gives three parts and the empty middle part fails later
  // lookups.
  const std::vector<std::string> parts = SplitText(word, '.');  // empty parts stay
  if (parts.size() == 1) {
    if ((declaration = ResolveSimpleName(parts[0]))) return true;
  } else {
    if ((declaration = ResolveMemberByType(parts.front(), parts.back()))) return true;
    const Found chained = ResolveChain(parts);
    if (chained.node) {
      declaration = chained.node;
      qualifier = chained.qualifier;
      return true;
    }
    // Go to definition is the last source-code route for a chain; it works from the editor text
    // and the position.
    TCodeNavigator navigator(project_);
    TCodeFile* declFile = nullptr;
    if ((declaration = navigator.FindDefinition(editor, pos, file, declFile))) return true;
  }
  // The module documentation, also through a variable holding a module.
  Found found = ResolveModuleMember(parts[0], std::string());
  if (!found.node) found = ResolveModuleAlias(parts[0], std::string());
  if (!found.node) {
    if (parts.size() != 1) return false;
    declaration = ModuleDocumentation().FindStdFunction(parts[0]);
    return declaration != nullptr;
  }
  // Each later part is looked up under the qualifier built so far: "a.b.c" finds b in a, then c
  // under the qualifier "a.b". A part that is not a module before the last part fails the whole
  // word.
  for (size_t i = 1; i < parts.size(); ++i) {
    const Found sub = ResolveModuleMember(found.qualifier, parts[i]);
    if (!sub.node) return false;
    if (i + 1 < parts.size() && sub.node->Kind != ntModule) return false;
    found = sub;
  }
  declaration = found.node;
  qualifier = found.qualifier;
  return true;
}

// Types are plain strings. Literals give their native type names, and identifiers give a module
// name or their inferred type.
std::string THoverResolver::InferExpressionType(const TSymbolNode* node) const {
  if (!node) return std::string();
  const TModuleInfoManager& docs = ModuleDocumentation();
  switch (node->Kind) {
    case ntIdentifier: {
      if (docs.FindModule(node->Name) || docs.FindModulePath(node->Name)) return node->Name;
      std::string typeName;
      int kind = itkUnknown;
      return LookupType(node->Name, typeName, kind) ? typeName : std::string();
    }
    case ntInfixDotExpr: {
      if (!node->Left || !node->Right || node->Left->Kind != ntIdentifier || node->Right->Kind != ntIdentifier)
        return std::string();
      const std::string path = node->Left->Name + "." + node->Right->Name;
      // For "x.y" the full path is returned when it is a module path or x is a module; otherwise
      // just x's name, not its inferred type.
      return docs.FindModulePath(path) || docs.FindModule(node->Left->Name) ? path : node->Left->Name;
    }
    case ntInteger: return "Integer";
    case ntBoolean: return "Boolean";
    case ntString: return "String";
    case ntFloat: return "Float";
    case ntInfixExpr: {
      // Logical and comparison operators always give Boolean, even when the operands have no known
      // type.
      if (SameTextIgnoringCase(node->Operator, "and") || SameTextIgnoringCase(node->Operator, "or") ||
          IsComparisonOperator(node->Operator))
        return "Boolean";
      const std::string left = InferExpressionType(node->Left.get());
      const std::string right = InferExpressionType(node->Right.get());
      if (left.empty() || right.empty()) return std::string();
      // Float on either side gives Float, so "1 + 2.5" is Float. Two Integers give Integer, and
      // two Strings give String only with "+". Any other mix, such as "a" + 1, gives empty.
      if (left == "Float" || right == "Float") return "Float";
      if (left == "Integer" && right == "Integer") return "Integer";
      if (left == "String" && right == "String" && node->Operator == "+") return "String";
      return std::string();
    }
    case ntPrefixExpr: {
      const std::string operand = InferExpressionType(node->Right.get());
      if (operand.empty()) return std::string();
      // Negation gives Boolean; any other prefix operator keeps the operand's type, so -x with x
      // Integer is Integer.
      return node->Operator == "!" || SameTextIgnoringCase(node->Operator, "not") ? "Boolean" : operand;
    }
    case ntCallExpr:
      // A call is typed as its callee's name; a callee that is not a plain identifier gives empty.
      if (!node->Name.empty()) return node->Name;
      return node->Left && node->Left->Kind == ntIdentifier ? node->Left->Name : std::string();
    case ntList:
    case ntArray: return "List";
    case ntNil: return "Nil";
    default: return std::string();
  }
}

// Writes the header runs: a label, the bold name and, for callables, their signatures. Methods are
// labelled with their class, while functions, constants and properties get the module qualifier.
void THoverResolver::AppendHeader(TStyledText& text, TSymbolNode* declaration, const std::string& qualifier) {
  auto label = [&](const std::string& piece) { text.push_back({piece, kLabelColor, false, false}); };
  auto name = [&](const std::string& piece) { text.push_back({piece, kNameColor, true, false}); };
  auto signatureLine = [&](const std::string& piece, bool newLine) {
    text.push_back({piece, kSignatureColor, false, newLine});
  };
  const TSymbolNode* parent = declaration->Parent;
  const bool inClass = parent && parent->Kind == ntClass;
  const std::string qualified = qualifier.empty() ? std::string() : qualifier + ".";
  // The signatures of a function or method, overloads on lines of their own.
  auto signatures = [&] {
    const std::string displayName =
        declaration->Kind == ntMethod && inClass ? parent->Name + "." + declaration->Name : qualified + declaration->Name;
    // Overloads are siblings with the same kind and name as the declaration, the declaration
    // itself included.
    std::vector<std::string> lines;
    if (parent)
      for (const TNodePtr& sibling : parent->Children)
        if (sibling && sibling->Kind == declaration->Kind && sibling->Name == declaration->Name)
          lines.push_back(displayName + ParameterList(sibling.get()));
    // With fewer than two, the single parameter list follows the name on the same line; otherwise
    // each overload gets an indented line of its own.
    if (lines.size() < 2) {
      const std::string parameters = ParameterList(declaration);
      if (!parameters.empty()) signatureLine(parameters, false);
      return;
    }
    for (const std::string& line : lines) signatureLine("  " + line, true);
  };
  // Checked before the kind switch, so a this.field assignment is always shown as a property,
  // whatever the kind of its node.
  if (IsClassPropertyAssignment(declaration)) {
    const TSymbolNode* klass = declaration->FindEnclosingClass();
    label("Property ");
    if (klass) label(klass->Name + ".");
    name(declaration->Left->Right->Name);
    return;
  }
  switch (declaration->Kind) {
    case ntConstant:
      label("const " + qualified);
      name(declaration->Name);
      return;
    case ntFunction:
      label("func " + qualified);
      name(declaration->Name);
      signatures();
      return;
    case ntClass:
      label("class ");
      name(declaration->Name);
      // One indented line for each method named exactly "init", e.g. "  Foo(x, y)".
      for (const TNodePtr& child : declaration->Children)
        if (child && child->Kind == ntMethod && child->Name == "init")
          signatureLine("  " + declaration->Name + ParameterList(child.get()), true);
      return;
    case ntMethod:
      label(std::string("method ") + (inClass ? parent->Name + "." : std::string()));
      name(declaration->Name);
      signatures();
      return;
    case ntProperty:
      label("property " + qualified);
      name(declaration->Name);
      return;
    case ntEnumMember:
      label(std::string("enum member ") + (parent && parent->Kind == ntEnum ? parent->Name + "." : std::string()));
      name(declaration->Name);
      return;
    case ntModule:
      label("module ");
      name(declaration->Name);
      return;
    default:
      // Other kinds use their generic display name as the label.
      label(std::string(NodeTypeDisplayName(declaration->Kind)) + " ");
      name(declaration->Name);
  }
}

// Of the initialiser and every assignment to the name in the hover file, picks the value the
// variable most likely holds at the hover. The name match ignores case. A candidate counts only if
// it lies at or before the caret and its scope encloses the hover scope. The innermost scope wins
// over position; within one scope, the latest position wins.
std::string THoverResolver::VariableValueLine(TSymbolNode* declaration) {
  const std::string hoverScope = ScopeOfHover();
  const TSymbolNode* best = nullptr;
  int bestDepth = -1;
  int32_t bestLine = -1;
  int32_t bestColumn = -1;
  auto consider = [&](const TSymbolNode* at, const TSymbolNode* value) {
    // Nodes without a value or a source token cannot be placed, so they are skipped.
    if (!value || !at->Token) return;
    if (!(at->Line() < pos_.Y || (at->Line() == pos_.Y && at->Col() <= pos_.X))) return;
    const std::string scope = ScopePathOf(at);
    if (!ScopeEncloses(scope, hoverScope)) return;
    const int depth = ScopeDepth(scope);
    const bool better = depth > bestDepth ||
                        (depth == bestDepth && (at->Line() > bestLine || (at->Line() == bestLine && at->Col() > bestColumn)));
    if (!better) return;
    best = value;
    bestDepth = depth;
    bestLine = at->Line();
    bestColumn = at->Col();
  };
  if (!declaration->Children.empty()) consider(declaration, declaration->Child(0));
  TNodeList assignments;
  root_->CollectAssignments(assignments);
  for (TSymbolNode* assignment : assignments)
    if (assignment->Left && assignment->Left->Kind == ntIdentifier &&
        SameTextIgnoringCase(assignment->Left->Name, declaration->Name))
      consider(assignment, assignment->Right.get());
  // With no candidate, best stays null, the preview is empty and no line is returned.
  const std::string preview = ExpressionPreview(best);
  return preview.empty() ? std::string() : "Value: " + preview;
}

std::vector<std::string> THoverResolver::InformationLines(TSymbolNode* declaration, const std::string& qualifier) {
  std::vector<std::string> lines;
  const bool property = IsClassPropertyAssignment(declaration);
  // Constants use their declared type first, then inference from their initialiser.
  if (declaration->Kind == ntConstant) {
    std::string type = declaration->ValueType != vtDefault ? ValueTypeLabel(declaration->ValueType) : "";
    if (type.empty() && !declaration->Children.empty()) type = InferExpressionType(declaration->Child(0));
    if (!type.empty()) lines.push_back("Type: " + type);
    // A stored literal value is shown directly, with nil and strings formatted; without one, the
    // initialiser's preview is used.
    if (!declaration->Value.empty()) {
      if (declaration->ValueType == vtNil)
        lines.push_back("Value: nil");
      else if (declaration->ValueType == vtString)
        lines.push_back("Value: \"" + declaration->Value + "\"");
      else
        lines.push_back("Value: " + declaration->Value);
    } else if (!declaration->Children.empty()) {
      const std::string preview = ExpressionPreview(declaration->Child(0));
      if (!preview.empty()) lines.push_back("Value: " + preview);
    }
  } else if (declaration->Kind == ntVarDeclaration) {
    std::string typeName;
    int kind = itkUnknown;
    // Variables try the type table first and fall back to the initialiser's inferred type.
    if (LookupType(declaration->Name, typeName, kind))
      lines.push_back("Type: " + typeName);
    else if (!declaration->Children.empty()) {
      const std::string inferred = InferExpressionType(declaration->Child(0));
      if (!inferred.empty()) lines.push_back("Type: " + inferred);
    }
    const std::string value = VariableValueLine(declaration);
    if (!value.empty()) lines.push_back(value);
  } else if (property && project_) {
    const TSymbolNode* klass = declaration->FindEnclosingClass();
    TTypeInferenceEntry member;
    if (klass && project_->TypeTable().TryGetMemberType(klass->Name + "." + declaration->Left->Right->Name, member))
      lines.push_back("Type: " + (member.Kind == itkModule ? NormalizeQualifiedName(member.TypeName) : member.TypeName));
  }
  // Where it is declared.
  std::string owner;
  const TSymbolNode* parent = declaration->Parent;
  // A property's owner is its enclosing class; anything else is owned only by a parent class, enum
  // or module.
  if (property) {
    const TSymbolNode* klass = declaration->FindEnclosingClass();
    owner = klass ? klass->Name : std::string();
  } else if (parent && (parent->Kind == ntClass || parent->Kind == ntEnum || parent->Kind == ntModule)) {
    owner = parent->Name;
  }
  std::string declaredIn;
  // Top-level functions with no module qualifier are labelled project functions rather than module
  // members.
  if (property && !owner.empty())
    declaredIn = "Declared in class " + owner;
  else if (declaration->Kind == ntFunction && parent && parent->Kind == ntRoot && qualifier.empty())
    declaredIn = "Project function";
  else if (!owner.empty() && (declaration->Kind == ntConstant || declaration->Kind == ntFunction ||
                              declaration->Kind == ntProperty))
    declaredIn = "Declared in module " + owner;
  else if (!owner.empty() && declaration->Kind == ntMethod)
    declaredIn = "Declared in class " + owner;
  else if (!owner.empty() && declaration->Kind == ntEnumMember)
    declaredIn = "Declared in enum " + owner;
  // The declared-in line is added for properties and constants, and for other kinds only when no
  // type or value line came before it.
  if (!declaredIn.empty() && (property || lines.empty() || declaration->Kind == ntConstant))
    lines.push_back(declaredIn);
  return lines;
}

TStyledText THoverResolver::Describe(TSymbolNode* declaration, const std::string& qualifier, TCodeFile* file,
                                     TTextPosition pos) {
  TStyledText text;
  if (!declaration) return text;
  // Begin runs again so the information lines read this hover's scope and types.
  Begin(file, pos);
  AppendHeader(text, declaration, qualifier);
  if (!declaration->Description.empty()) text.push_back({declaration->Description, kDescriptionColor, false, true});
  if (!declaration->Documentation.empty()) {
    std::string documentation = declaration->Documentation;
    // Carriage returns are removed so CRLF documentation splits into clean lines; blank lines are
    // dropped.
    documentation.erase(std::remove(documentation.begin(), documentation.end(), '\r'), documentation.end());
    for (const std::string& line : SplitText(documentation, '\n'))
      if (!Trim(line).empty()) text.push_back({line, kDocumentationColor, false, true});
  }
  // The information lines need the syntax tree; the header and documentation are written even
  // without one.
  if (root_)
    for (const std::string& line : InformationLines(declaration, qualifier))
      text.push_back({line, kInformationColor, false, true});
  return text;
}
