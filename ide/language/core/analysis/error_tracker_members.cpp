// The checker's checks that need to know what a name stands for: member
// access, calls, duplicate declarations, super calls and inheritance.
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// Null counts as empty, so a lookup result can be passed straight in; a module entry without
// members is treated as not found.
bool HasChildren(const TSymbolNode* node) { return node && !node->Children.empty(); }

// The name match ignores case. The first matching child wins and null children are skipped. The
// node itself must not be null.
TSymbolNode* FirstChildNamed(const TSymbolNode* node, std::string_view name) {
  for (const TNodePtr& child : node->Children)
    if (child && SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

// Functions and methods are keyed with their parameter count, so overloads
// that differ in it do not collide.
std::string DeclarationKey(const TSymbolNode* node) {
  // A function Add with two parameters gives "Add@2" and a variable Add gives "Add", so the two
  // never clash. Two variables named Add do clash.
  if (node->Kind == ntFunction || node->Kind == ntMethod) return node->Name + "@" + std::to_string(node->ParamCount);
  return node->Name;
}

std::string KindName(TInferredTypeKind kind) { return InferredKindToStr(kind); }

}  // namespace

// False for a null position. Also false when the nearest declaration of the name is anything but a
// variable or constant, such as a function or class.
bool TErrorTracker::IsVariableInScope(const std::string& name, TSymbolNode* at) const {
  const TSymbolNode* declaration = at ? declarations_.Find(at, name) : nullptr;
  return declaration && (declaration->Kind == ntVarDeclaration || declaration->Kind == ntConstant);
}

// Filled once per class on first request and kept in fieldsOf_. Later calls return the stored
// list, and the reference stays valid because unordered_map never moves its elements.
const TNodeList& TErrorTracker::FieldsOf(TSymbolNode* klass) const {
  auto found = fieldsOf_.find(klass);
  if (found != fieldsOf_.end()) return found->second;
  // operator[] inserts the empty list that CollectThisFieldAssignments then fills.
  TNodeList& fields = fieldsOf_[klass];
  klass->CollectThisFieldAssignments(fields);
  return fields;
}

// Three tries in turn: the whole normalised path, then its last segment, then FindModule. For
// "a.b.File" that is "a.b.File", then "File", then FindModule("a.b.File"). The first two accept
// only modules with members; the last result is returned as it is.
TSymbolNode* TErrorTracker::FindModuleForName(std::string_view name) const {
  const std::string path = NormalizeQualifiedName(name);
  if (path.empty()) return nullptr;
  TSymbolNode* module = moduleInfo_.FindModulePath(path);
  if (HasChildren(module)) return module;
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos) {
    module = moduleInfo_.FindModulePath(path.substr(dot + 1));
    if (HasChildren(module)) return module;
  }
  return moduleInfo_.FindModule(path);
}

// Asks the type inference what name holds at the scope and position of at, then finds the
// declaration node for that type. With no token to place it, line and column are passed as
// INT_MAX.
bool TErrorTracker::ResolveTypeOfName(const std::string& name, TSymbolNode* at, TCodeFile* file,
                                      ResolvedType& type) const {
  if (!types_) return false;
  const bool hasToken = at && at->Token;
  const TTypeInferenceEntry entry = types_->Lookup(name, ScopePathOf(at), hasToken ? at->Line() : INT_MAX,
                                                   hasToken ? at->Col() : INT_MAX, file->Id());
  // Invalid and nil entries fail before type is touched. Past this point type keeps the entry's
  // name and kind even when the result is false.
  if (!IsValidTypeEntry(entry) || entry.Kind == itkNil) return false;
  type.TypeName = entry.TypeName;
  type.Kind = entry.Kind;
  type.Node = nullptr;
  // The kind chooses where the node is sought: value kinds in the native types, modules by
  // normalised name, and classes, structs and enums in the project. Any other kind leaves the node
  // null and fails.
  if (IsValueTypeKind(entry.Kind)) {
    const std::string native = NativeTypeNameOf(entry.Kind);
    type.Node = native.empty() ? nullptr : nativeTypes_.FindType(native);
  } else if (entry.Kind == itkModule) {
    type.TypeName = NormalizeQualifiedName(entry.TypeName);
    type.Node = FindModuleForName(type.TypeName);
  } else if (entry.Kind == itkClass) {
    type.Node = FindClassInProject(entry.TypeName, file);
  } else if (entry.Kind == itkStruct) {
    type.Node = FindStructInProject(entry.TypeName, file);
  } else if (entry.Kind == itkEnum) {
    type.Node = FindEnumInProject(entry.TypeName, file);
  }
  return type.Node != nullptr;
}

bool TErrorTracker::ResolveType(const std::string& name, TSymbolNode* at, TCodeFile* file,
                                ResolvedType& type) const {
  // Order: the inferred type of the name, then the name as a module, enum and class in that order,
  // so a module shadows an enum or class of the same name.
  if (ResolveTypeOfName(name, at, file, type)) return true;
  // A variable whose type is not known is no type name, even when a module is
  // named alike (a parameter `file` is not the module File).
  if (IsVariableInScope(name, at)) return false;
  // The name itself as a type (structs are not tried).
  if (TSymbolNode* module = FindModuleForName(name)) {
    // The module's own name is used, not the name as written.
    type = {module->Name, itkModule, module};
    return true;
  }
  if (TSymbolNode* enumeration = FindEnumInProject(name, file)) {
    type = {enumeration->Name, itkEnum, enumeration};
    return true;
  }
  if (TSymbolNode* klass = FindClassInProject(name, file)) {
    type = {klass->Name, itkClass, klass};
    return true;
  }
  return false;
}

// Returns klass followed by its ancestors, nearest first: for C extends B extends A it gives [C,
// B, A]. The walk stops at a class without a parent, at a parent not found or not a class, or at a
// name already met. A cycle A, B, A therefore ends with [A, B].
std::vector<TSymbolNode*> TErrorTracker::ClassChain(TSymbolNode* klass, TCodeFile* file) const {
  std::vector<TSymbolNode*> chain;
  std::unordered_set<std::string> visited;
  for (TSymbolNode* current = klass; current && current->Kind == ntClass;) {
    if (!visited.insert(current->Name).second) break;  // an inheritance cycle
    chain.push_back(current);
    const std::string parent = ParentClassName(current);
    if (parent.empty()) break;
    current = FindClassInProject(parent, file);
  }
  return chain;
}

// Fills member and returns true on the first match; member is untouched on false. A null node
// finds nothing.
bool TErrorTracker::HasMember(const ResolvedType& type, TCodeFile* file, std::string_view name,
                              Member& member) const {
  if (!type.Node) return false;
  switch (type.Kind) {
    // Any child of a module or enum counts, whatever its kind. The caller tells callable members
    // apart.
    case itkModule:
    case itkEnum:
      if (TSymbolNode* child = FirstChildNamed(type.Node, name)) {
        member = {child, child->Kind};
        return true;
      }
      return false;
    case itkClass: {
      // Methods and this-fields of the class and its ancestors, then the
      // helpers every instance has.
      for (TSymbolNode* klass : ClassChain(type.Node, file)) {
        // Each class's methods come before its fields, and the class before its ancestors, so an
        // override is found before what it overrides.
        for (const TNodePtr& child : klass->Children)
          if (child && child->Kind == ntMethod && SameTextIgnoringCase(child->Name, name)) {
            member = {child.get(), ntMethod};
            return true;
          }
        for (TSymbolNode* field : FieldsOf(klass))
          if (SameTextIgnoringCase(field->Left->Right->Name, name)) {
            member = {field->Left->Right.get(), ntProperty};
            return true;
          }
      }
      // The shared instance helpers are tried only after the whole chain misses.
      if (TSymbolNode* helper = nativeTypes_.FindMethod("Instance", name)) {
        member = {helper, helper->Kind};
        return true;
      }
      return false;
    }
    case itkStruct:
      // Only direct variable declarations count as struct fields; the shared struct helpers are
      // tried after them.
      for (const TNodePtr& child : type.Node->Children)
        if (child && child->Kind == ntVarDeclaration && SameTextIgnoringCase(child->Name, name)) {
          member = {child.get(), ntProperty};
          return true;
        }
      if (TSymbolNode* helper = nativeTypes_.FindMethod("Struct", name)) {
        member = {helper, helper->Kind};
        return true;
      }
      return false;
    default:
      // Value kinds look among the children of their native type node. Every other kind has no
      // members.
      if (!IsValueTypeKind(type.Kind)) return false;
      if (TSymbolNode* child = FirstChildNamed(type.Node, name)) {
        member = {child, child->Kind};
        return true;
      }
      return false;
  }
}

namespace {

// `x.name = value` with x a plain name: the attribute the write gives x.
bool AttributeWrite(const TSymbolNode* node, const TSymbolNode*& receiver, std::string& name) {
  // Only the exact shape ident.ident = value matches; x.a.b = v and this.a = v do not.
  if (!node || node->Kind != ntAssignExpr || !node->Left || node->Left->Kind != ntInfixDotExpr) return false;
  const TSymbolNode* dot = node->Left.get();
  if (!dot->Left || dot->Left->Kind != ntIdentifier || !dot->Right || dot->Right->Kind != ntIdentifier) return false;
  receiver = dot->Left.get();
  name = dot->Right->Name;
  return true;
}

}  // namespace

// Keyed by the declaration the receiver's name finds (its name when none), so
// a write counts for every read of the same variable.
std::string TErrorTracker::AttributeKey(TSymbolNode* receiver, std::string_view name) const {
  const TSymbolNode* declaration = declarations_.Find(receiver, receiver->Name);
  // A found declaration is keyed by its address, so two variables named alike in different scopes
  // stay apart. Only the attribute part is lowercased: for p.Color with no declaration found, the
  // key is "p.color".
  std::string key = declaration ? std::to_string(reinterpret_cast<uintptr_t>(declaration)) : receiver->Name;
  key += '.';
  key += ToLowerAscii(name);
  return key;
}

// Only plain identifier receivers qualify. Each file's writes are gathered once, by walking its
// whole tree, so a write anywhere in the file counts, before or after the read.
bool TErrorTracker::IsAddedAttribute(TCodeFile* file, TSymbolNode* receiver, std::string_view name) const {
  if (!receiver || receiver->Kind != ntIdentifier) return false;
  auto found = addedAttributes_.find(file);
  if (found == addedAttributes_.end()) {
    // operator[] creates the set before the walk, so a file with no writes is still recorded and
    // is not walked again.
    std::unordered_set<std::string>& written = addedAttributes_[file];
    file->Code().AST->Walk([&](TSymbolNode* node) {
      const TSymbolNode* target = nullptr;
      std::string attribute;
      if (AttributeWrite(node, target, attribute))
        written.insert(AttributeKey(const_cast<TSymbolNode*>(target), attribute));
    });
    // Looked up again because found was end before the set was created.
    found = addedAttributes_.find(file);
  }
  return found->second.count(AttributeKey(receiver, name)) > 0;
}

void TErrorTracker::CheckMemberAccess(TCodeFile* file) {
  file->Code().AST->Walk([&](TSymbolNode* dot) {
    if (dot->Kind != ntInfixDotExpr) return;
    // Method calls belong to the call check.
    if (dot->Parent && dot->Parent->Kind == ntCallExpr && dot->Parent->Left.get() == dot) return;
    TSymbolNode* left = dot->Left.get();
    TSymbolNode* right = dot->Right.get();
    // A dot whose right side is a call is also left to the call check.
    if (right && right->Kind == ntCallExpr) return;
    std::string path;
    // When the left side spells a module path, only the member name is checked against the
    // module's children, and checking ends there either way.
    if (DottedName(left, path)) {
      if (TSymbolNode* module = moduleInfo_.FindModulePath(path)) {
        if (right && right->Kind == ntIdentifier && !FirstChildNamed(module, right->Name))
          ReportAtToken(file, right, "Module \"" + path + "\" does not have member \"" + right->Name + "\".");
        return;
      }
    }
    if (!left || !right || right->Kind != ntIdentifier) return;
    ResolvedType type;
    // this stands for the enclosing class, and outside a class nothing is checked. A left side
    // other than this or a resolvable plain identifier is skipped.
    if (left->Kind == ntThis) {
      TSymbolNode* klass = dot->FindEnclosingClass();
      if (!klass) return;
      type = {klass->Name, itkClass, klass};
    } else if (left->Kind != ntIdentifier || !ResolveType(left->Name, dot, file, type)) {
      return;
    }
    Member member;
    // An instance takes attributes written outside its class: such a write,
    // and the reads of that attribute of the same variable, are no error.
    if (type.Kind == itkClass && IsAddedAttribute(file, left, right->Name)) return;
    if (!HasMember(type, file, right->Name, member))
      ReportAtToken(file, right,
                    KindName(type.Kind) + " \"" + type.TypeName + "\" does not have member \"" + right->Name + "\".");
  });
}

// Two call shapes are split: a call whose callee is a dot expression, as in a.f(), and a call that
// is itself the right side of a dot. In the first shape, a non-identifier right side falls back to
// the call's own name.
bool TErrorTracker::SplitMethodCall(TSymbolNode* call, MethodCall& split) const {
  if (call->Left && call->Left->Kind == ntInfixDotExpr) {
    TSymbolNode* dot = call->Left.get();
    split.Receiver = dot->Left.get();
    split.MemberName = dot->Right && dot->Right->Kind == ntIdentifier ? dot->Right->Name : call->Name;
  } else if (call->Parent && call->Parent->Kind == ntInfixDotExpr && call->Parent->Right.get() == call) {
    split.Receiver = call->Parent->Left.get();
    split.MemberName = call->Name;
  } else {
    return false;
  }
  // Fails when the receiver is missing or no member name was found.
  return split.Receiver && !split.MemberName.empty();
}

// Gives the receiver's type for a method call: this as the enclosing class, a name through
// ResolveType, or else a dotted module path. A variable of unknown type stops here rather than
// being read as a module.
bool TErrorTracker::ResolveReceiver(TSymbolNode* call, TCodeFile* file, MethodCall& split,
                                    ResolvedType& type) const {
  if (!SplitMethodCall(call, split)) return false;
  TSymbolNode* receiver = split.Receiver;
  if (receiver->Kind == ntThis) {
    TSymbolNode* klass = call->FindEnclosingClass();
    if (!klass) return false;
    type = {klass->Name, itkClass, klass};
    return true;
  }
  if (receiver->Kind == ntIdentifier && ResolveType(receiver->Name, call, file, type)) return true;
  if (receiver->Kind == ntIdentifier && IsVariableInScope(receiver->Name, call)) return false;
  std::string path;
  if (!DottedName(receiver, path)) return false;
  TSymbolNode* module = FindModuleForName(path);
  if (!module) return false;
  // The type name is the path as written, unlike ResolveType, which uses the module's own name.
  type = {path, itkModule, module};
  return true;
}

// True means the call is dealt with here, whether reported or not. False comes only when the
// receiver did not resolve, so CheckCalls goes on to its other checks.
bool TErrorTracker::CheckMethodCall(TSymbolNode* call, TCodeFile* file) {
  MethodCall split;
  ResolvedType type;
  if (!ResolveReceiver(call, file, split, type)) return false;
  const std::string& name = split.MemberName;
  const int arguments = call->ParamCount;
  const std::string kind = KindName(type.Kind);
  Member member;
  if (type.Kind == itkClass && IsAddedAttribute(file, split.Receiver, name)) return true;  // may hold a function
  if (!HasMember(type, file, name, member)) {
    ReportAtNode(file, call, kind + " \"" + type.TypeName + "\" does not have member \"" + name + "\".");
    return true;
  }
  if (member.Kind == ntProperty) return true;  // a field may hold a function
  // Any member that is neither a property, function nor method, such as an enum value, is reported
  // as not callable.
  if (member.Kind != ntFunction && member.Kind != ntMethod) {
    ReportAtNode(file, call, "Member \"" + name + "\" of " + kind + " \"" + type.TypeName + "\" is not callable.");
    return true;
  }
  // Any native overload taking this many arguments is accepted. Otherwise the message shows the
  // signature of a method found by name alone.
  if (IsValueTypeKind(type.Kind)) {
    std::string native = NativeTypeNameOf(type.Kind);
    if (native.empty()) native = type.TypeName;
    if (nativeTypes_.FindMethodForArgs(native, name, arguments)) return true;
    if (const TSymbolNode* method = nativeTypes_.FindMethod(native, name))
      ReportAtNode(file, call,
                   "Method \"" + name + method->Signature + "\" does not accept " + std::to_string(arguments) +
                       " parameters.");
    else
      ReportAtNode(file, call, kind + " \"" + type.TypeName + "\" does not have member \"" + name + "\".");
    return true;
  }
  if (type.Kind == itkModule) return true;  // module functions are not counted
  // Class methods need exactly their declared count: a method with two parameters called with one
  // is reported.
  if (arguments != member.Node->ParamCount)
    ReportAtNode(file, call,
                 "Method \"" + name + "\" expects " + std::to_string(member.Node->ParamCount) +
                     " parameters but got " + std::to_string(arguments) + ".");
  return true;
}

// Handles a plain call f() where f is not a class but its inferred type resolves to a declaration,
// such as a variable holding a struct. Method calls and names of unknown type are left to other
// checks.
bool TErrorTracker::CheckNotCallable(TSymbolNode* call, TCodeFile* file) {
  MethodCall split;
  if (SplitMethodCall(call, split) || FindClassInProject(call->Name, file)) return false;
  ResolvedType type;
  if (!ResolveTypeOfName(call->Name, call, file, type)) return false;
  ReportAtNode(file, call,
               "Identifier \"" + call->Name + "\" of " + KindName(type.Kind) + " \"" + type.TypeName +
                   "\" is not callable.");
  return true;
}

void TErrorTracker::CheckCalls(TCodeFile* file) {
  TNodeList calls;
  file->Code().AST->Walk([&calls](TSymbolNode* node) {
    // The call inside super is left to CheckSuper.
    if (node->Kind == ntCallExpr && !(node->Parent && node->Parent->Kind == ntSuper)) calls.push_back(node);
  });
  for (TSymbolNode* call : calls) {
    // A call of what an expression yields: nothing is known of its callee.
    if (call->Left && call->Left->Kind != ntInfixDotExpr) continue;
    // Order matters. Method calls come first, then receivers that did not resolve are dropped,
    // then values that cannot be called, and only then plain function, class and struct calls.
    if (CheckMethodCall(call, file)) continue;
    MethodCall split;
    if (SplitMethodCall(call, split)) continue;  // its receiver did not resolve
    if (CheckNotCallable(call, file)) continue;
    const int arguments = call->ParamCount;
    // Local declarations are searched before those in imported files.
    TSymbolNode* declaration = declarations_.Find(call, call->Name);
    if (!declaration) declaration = FindDeclarationInImports(call->Name, file);
    if (!declaration) {
      ReportUndefined(file, call, "Call");
      continue;
    }
    // Exact count: a function with two parameters called with three is reported.
    auto checkFunction = [&](const TSymbolNode* function) {
      if (arguments != function->ParamCount)
        ReportAtNode(file, call,
                     "Function \"" + call->Name + "\" expects " + std::to_string(function->ParamCount) +
                         " parameters but got " + std::to_string(arguments) + ".");
    };
    switch (declaration->Kind) {
      case ntClass: {
        // A call with no arguments is always accepted. Otherwise some class in the chain needs a
        // method named exactly init, marked as a method, with that parameter count.
        if (arguments == 0) break;
        // Constructors are inherited: an init of that arity in any ancestor serves.
        bool found = false;
        for (TSymbolNode* klass : ClassChain(declaration, file))
          for (const TNodePtr& child : klass->Children)
            found = found || (child && child->Kind == ntMethod && child->IsMethod && child->Name == "init" &&
                              child->ParamCount == arguments);
        if (!found)
          ReportAtNode(file, call,
                       "Class \"" + call->Name + "\" does not have a constructor expecting " +
                           std::to_string(arguments) + " parameters.");
        break;
      }
      case ntStruct: {
        // Arguments fill fields in order and may stop early: with three field declarations, two
        // arguments pass and four are reported.
        int fields = 0;
        for (const TNodePtr& child : declaration->Children)
          if (child && child->Kind == ntVarDeclaration) ++fields;
        if (arguments > fields)
          ReportAtNode(file, call,
                       "Struct \"" + call->Name + "\" has " + std::to_string(fields) + " fields but got " +
                           std::to_string(arguments) + " arguments.");
        break;
      }
      case ntFunction:
      case ntMethod:
        checkFunction(declaration);
        break;
      // Checked only when the declaration holds exactly one function literal; none or several
      // leave the call unchecked.
      default: {
        // A variable holding a function value.
        const TSymbolNode* function = nullptr;
        int functions = 0;
        for (const TNodePtr& child : declaration->Children)
          if (child && child->Kind == ntFunction) {
            function = child.get();
            ++functions;
          }
        if (functions == 1) checkFunction(function);
      }
    }
  }
}

// Returns the first top-level declaration with the same key in the imported files, searched in
// ImportedFiles order. Each file's key table is built on first use and kept in globalKeys_.
TSymbolNode* TErrorTracker::FindGlobalInImports(const TSymbolNode* declaration, TCodeFile* file) const {
  const std::string key = DeclarationKey(declaration);
  for (TCodeFile* other : ImportedFiles(file)) {
    auto built = globalKeys_.find(other);
    if (built == globalKeys_.end()) {
      auto& keys = globalKeys_[other];
      for (const TNodePtr& child : other->Code().AST->Children)
        if (child) keys.emplace(DeclarationKey(child.get()), child.get());  // the first one wins
      built = globalKeys_.find(other);
    }
    auto found = built->second.find(key);
    if (found != built->second.end()) return found->second;
  }
  return nullptr;
}

void TErrorTracker::CheckDuplicates(TCodeFile* file) {
  TNodeList declarations;
  file->Code().AST->CollectDeclarations(declarations);
  std::unordered_map<const TSymbolNode*, std::unordered_set<std::string>> scopes;
  // Each scope is a parent node with its own key set. Two functions f(a) and f(a, b) give f@1 and
  // f@2 and pass; a second f(a) is reported at its own token.
  for (TSymbolNode* declaration : declarations) {
    // Function literals are named after their line only; they declare nothing.
    if (declaration->Token && declaration->Token->Kind == ttLambda) continue;
    if (!scopes[declaration->Parent].insert(DeclarationKey(declaration)).second)
      ReportAtToken(file, declaration, "Duplicate identifier \"" + declaration->Name + "\" in the same scope.");
    // Top-level declarations are also matched against the top level of every imported file.
    if (declaration->Parent && declaration->Parent->Kind == ntRoot && FindGlobalInImports(declaration, file))
      ReportAtToken(file, declaration,
                    "Duplicate global identifier \"" + declaration->Name + "\" declared in another AST.");
  }
}

void TErrorTracker::CheckSuper(TCodeFile* file) {
  TNodeList supers;
  file->Code().AST->CollectSuperCalls(supers);
  for (TSymbolNode* super : supers) {
    TSymbolNode* call = super->Child(0);
    // The name is cut at '@', so "init@2" gives "init"; a name without '@' stays whole.
    const std::string method = call->Name.substr(0, call->Name.find('@'));
    const int arguments = call->ParamCount;
    TSymbolNode* klass = super->FindEnclosingClass();
    if (!klass) {
      ReportAtToken(file, super, "\"super\" can only be used inside a class method.");
      continue;
    }
    const std::string parentName = ParentClassName(klass);
    if (parentName.empty()) {
      ReportAtToken(file, super, "Class \"" + klass->Name + "\" does not have a parent class.");
      continue;
    }
    TSymbolNode* parent = FindClassInProject(parentName, file);
    if (!parent) {
      ReportAtToken(file, super, "Parent class \"" + parentName + "\" not found.");
      continue;
    }
    // The parent has what it inherits: its ancestors' methods count too.
    bool found = false;
    // The search starts at the parent, not at the class itself. It needs both the name, ignoring
    // case, and the exact parameter count.
    for (TSymbolNode* ancestor : ClassChain(parent, file))
      for (const TNodePtr& child : ancestor->Children)
        found = found || (child && child->Kind == ntMethod && SameTextIgnoringCase(child->Name, method) &&
                          child->ParamCount == arguments);
    if (!found)
      Report(file, super->Line(), super->Col(), call->Line(), MaxEndColumn(call),
             "Parent class \"" + parentName + "\" does not have method \"" + method + "\" with " +
                 std::to_string(arguments) + " parameters.");
  }
}

void TErrorTracker::CheckInheritance(TCodeFile* file) {
  for (TSymbolNode* klass : ClassesOf(file)) {
    const TSymbolNode* base = nullptr;
    for (const TNodePtr& child : klass->Children)
      if (child && child->Kind == ntIdentifier) {
        base = child.get();
        break;
      }
    // A base without a token is not checked.
    if (!base || !base->Token) continue;
    if (base->Name == klass->Name) {
      ReportAtToken(file, base, "A class can't inherit from itself.");
      continue;
    }
    // Starts with the class's own name, so in A extends B extends A the walk meets A again and
    // reports. It also stops at the first parent not found in the project.
    std::unordered_set<std::string> seen{klass->Name};
    for (std::string name = base->Name; !name.empty();) {
      TSymbolNode* parent = FindClassInProject(name, file);
      if (!parent) break;
      if (!seen.insert(parent->Name).second) {
        ReportAtToken(file, base,
                      "Inheritance cycle detected: class \"" + klass->Name + "\" is part of a cyclic inheritance chain.");
        break;
      }
      name = ParentClassName(parent);
    }
  }
}
