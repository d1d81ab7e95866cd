/*
 * Finds the call that the caret sits in, resolves its callee and builds the coloured signature
 * lines. FindCallContext works on TokenizeForHint's tokens of the caret line only. It returns the
 * call's name, its qualifier and the argument index. ResolveCallee stores the file, its tree, the
 * caret and the wanted argument count in the resolver, and its private helpers read those fields.
 * Overloads are chosen through ParamCountOf and ChooseOverload, aiming at one parameter more than
 * the argument index. BuildSignatureHint then renders one line for each same-named sibling of the
 * callee.
 */
#include "ide/language/core/features/call_hint.h"

#include <algorithm>
#include <unordered_set>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/analysis/error_tracker.h"
#include "ide/language/core/analysis/import_graph.h"
#include "ide/language/core/syntax/lexer.h"
#include "ide/language/core/analysis/module_info.h"
#include "ide/language/core/analysis/native_types.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/core/analysis/type_inference_table.h"

namespace {

// Palette of one signature line. kActive paints the resolved callee's line and kOther every other
// overload, with one field each for the name, the parameters, the current parameter, and the
// brackets and commas.
struct HintColors {
  uint32_t name, parameter, current, punctuation;
};
constexpr HintColors kActive{0xFFC887, 0xE9DED8, 0x79D4FF, 0xD6C5BB};
constexpr HintColors kOther{0xC0ABA1, 0xB09B90, 0xD4C3BA, 0x9E897E};

bool IsCallee(const TToken& token) { return token.Kind == ttIdentifier || token.Kind == ttNativeStd; }

// Null-safe check for a node that has members; module lookups below use it to pass over entries
// that list nothing.
bool HasChildren(const TSymbolNode* node) { return node && !node->Children.empty(); }

// The parameter pieces of a "(a, b)" text; false when it is not one.
bool SignatureParameters(const std::string& signature, std::vector<std::string>& parameters) {
  // Example: "( a, b = 1 )" gives "a" and "b = 1", and "()" gives nothing and returns true. "a, b"
  // fails and leaves `parameters` untouched, because the list is cleared only after the check.
  const std::string_view text = Trim(signature);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  const std::string_view inner = Trim(text.substr(1, text.size() - 2));
  parameters.clear();
  if (inner.empty()) return true;
  for (const std::string& piece : SplitText(inner, ',')) parameters.emplace_back(Trim(piece));
  return true;
}

// Only the name piece carries `newLine`, so each overload after the first starts its own line. The
// parameter at `paramIndex` gets the palette's current colour, a space on each side and the third
// field set. An index past the last parameter marks nothing.
void AppendSignatureLine(TStyledText& text, const TSymbolNode* node, int paramIndex, bool active, bool newLine) {
  const HintColors& colors = active ? kActive : kOther;
  std::string name = node->Name;
  if (node->Kind == ntMethod && SameTextIgnoringCase(name, "init") && node->Parent && node->Parent->Kind == ntClass)
    name = node->Parent->Name;  // a constructor shows its class's name
  text.push_back({name, colors.name, false, newLine});
  text.push_back({"(", colors.punctuation, false, false});
  std::vector<std::string> parameters;
  for (const TNodePtr& child : node->Children)
    if (child && child->Kind == ntVarDeclaration) parameters.push_back(child->Name);
  // Nodes with no parameter declarations fall back to their signature text, such as "(x, y)".
  if (parameters.empty()) SignatureParameters(node->Signature, parameters);
  for (size_t k = 0; k < parameters.size(); ++k) {
    if (k > 0) text.push_back({", ", colors.punctuation, false, false});
    if (static_cast<int>(k) == paramIndex)
      text.push_back({" " + parameters[k] + " ", colors.current, true, false});
    else
      text.push_back({parameters[k], colors.parameter, false, false});
  }
  text.push_back({")", colors.punctuation, false, false});
}

}  // namespace

// Collects every token of this one line up to the end marker, so a call whose parenthesis opened
// on an earlier line is never seen.
std::vector<TToken> TokenizeForHint(const std::string& line) {
  std::vector<TToken> tokens;
  TLexer lexer(nullptr, -1, "hintCallFunction", line, false);
  for (;;) {
    const TToken& token = lexer.NextToken();
    if (token.Kind == ttEOF) break;
    tokens.push_back(token);
  }
  return tokens;
}

// Makes two passes over the tokens left of the caret. The first keeps a stack of call parentheses
// and pops on every closing one, so its top is the innermost call still open. The second counts
// commas after that parenthesis. Example: for "foo(a, bar(b), c" with the caret at the end, bar's
// pair is popped and foo stays open. The commas after a and after bar(b) then give ParamIndex 2.
TCallHintContext FindCallContext(const std::vector<TToken>& tokens, int32_t caretX) {
  TCallHintContext context;
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size() && tokens[i].Col < caretX; ++i) {
    const TTokenType kind = tokens[i].Kind;
    if (kind == ttLeftParenthesis && i >= 1 && IsCallee(tokens[i - 1])) {
      // name( , or qualifier.name( where the qualifier is a name or this.
      const bool plain = i == 1 || tokens[i - 2].Kind != ttDot;
      const bool qualified =
          !plain && i >= 3 && (tokens[i - 3].Kind == ttIdentifier || tokens[i - 3].Kind == ttThis);
      if (plain || qualified) open.push_back(i);
    } else if (kind == ttRightParenthesis && !open.empty()) {
      open.pop_back();
    }
  }
  if (open.empty()) return context;
  const size_t paren = open.back();
  if (!IsCallee(tokens[paren - 1])) return context;
  // Kind 1 when no dot precedes the name. Kind 2 needs an identifier or this before the dot, the
  // same test the first pass used to push this parenthesis.
  if (paren < 2 || tokens[paren - 2].Kind != ttDot) {
    context.Found = true;
    context.Kind = 1;
    context.FuncName = tokens[paren - 1].Text;
  } else if (paren > 2 && (tokens[paren - 3].Kind == ttIdentifier || tokens[paren - 3].Kind == ttThis)) {
    context.Found = true;
    context.Kind = 2;
    context.Qualifier = tokens[paren - 3].Text;
    context.MemberName = context.FuncName = tokens[paren - 1].Text;
  }
  if (!context.Found) return context;
  context.ParenColumn = tokens[paren].Col;
  context.NameColumn = tokens[paren - 1].Col;
  // Only commas at zero depth of all three counters separate this call's arguments, so commas
  // inside g(x, y), [1, 2] or {a, b} are skipped.
  int parentheses = 0;
  int brackets = 0;
  int braces = 0;
  for (size_t i = paren + 1; i < tokens.size() && tokens[i].Col < caretX; ++i) {
    switch (tokens[i].Kind) {
      case ttLeftParenthesis: ++parentheses; break;
      case ttRightParenthesis:
        // A closing parenthesis at depth zero closes the call itself, so counting stops with the
        // index reached so far.
        if (parentheses == 0) return context;
        --parentheses;
        break;
      case ttLeftBracket: ++brackets; break;
      // Clamped at zero so that a stray closer cannot keep later commas from counting.
      case ttRightBracket: brackets = std::max(brackets - 1, 0); break;
      case ttLeftCurlyBracket: ++braces; break;
      case ttRightCurlyBracket: braces = std::max(braces - 1, 0); break;
      case ttComma:
        if (parentheses == 0 && brackets == 0 && braces == 0) ++context.ParamIndex;
        break;
      default: break;
    }
  }
  return context;
}

// Example: a node without parameter declarations whose signature is "(a, b)" counts 2. "()" or
// text without parentheses counts 0.
int ParamCountOf(const TSymbolNode* node) {
  int declared = 0;
  for (const TNodePtr& child : node->Children)
    if (child && child->Kind == ntVarDeclaration) ++declared;
  if (declared > 0) return declared;
  const std::string_view text = Trim(node->Signature);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return 0;
  const std::string_view inner = Trim(text.substr(1, text.size() - 2));
  return inner.empty() ? 0 : static_cast<int>(SplitText(inner, ',').size());
}

// Example: for candidates with 1, 4 and 3 parameters and wanted 2, nothing matches exactly, so the
// 3-parameter one beats the 4. With wanted 5 all are too short, and the first candidate is
// returned.
TSymbolNode* ChooseOverload(const TNodeList& candidates, int wanted) {
  TSymbolNode* best = nullptr;
  int bestCount = 0;
  for (TSymbolNode* candidate : candidates) {
    const int count = ParamCountOf(candidate);
    if (count == wanted) return candidate;
    if (count >= wanted && (!best || count < bestCount)) {
      best = candidate;
      bestCount = count;
    }
  }
  if (best) return best;
  return candidates.empty() ? nullptr : candidates.front();
}

TCallHintResolver::TCallHintResolver(TCodeProject* project) : project_(project) {}

// Rebuilds the import graph over all of the project's code files on every call. Returns nothing
// without a project or a file.
std::vector<TCodeFile*> TCallHintResolver::ImportClosure() const {
  if (!project_ || !file_) return {};
  TImportGraph graph(project_->CodeFiles());
  return graph.Closure(file_);
}

// Looks in the scope around the caret first, so local names hide imported ones. It then tries each
// tree of the import closure, then the documented global standard functions.
TSymbolNode* TCallHintResolver::FindCallable(const std::string& name) {
  if (!root_) return nullptr;
  if (TSymbolNode* declaration = root_->FindNodeAt(caret_.Y, caret_.X)->FindDeclaration(name)) return declaration;
  for (TCodeFile* imported : ImportClosure())
    if (imported->Code().AST)
      if (TSymbolNode* declaration = imported->Code().AST->FindDeclaration(name)) return declaration;
  return ModuleDocumentation().FindStdFunction(name);
}

// Walks the class and then its ancestors, found by name through FindCallable. A method with
// exactly wanted_ parameters is returned at once, so the nearest class wins. Otherwise all
// same-named methods of the chain go to ChooseOverload. A repeated name, or a parent that is not a
// class, ends the walk, and a null class yields null.
TSymbolNode* TCallHintResolver::FindClassMethodForArgs(TSymbolNode* klass, const std::string& name) {
  TNodeList candidates;
  std::unordered_set<std::string> visited;
  while (klass && klass->Kind == ntClass && visited.insert(klass->Name).second) {
    for (TSymbolNode* method : klass->GetClassMethods()) {
      if (!SameTextIgnoringCase(method->Name, name)) continue;
      if (ParamCountOf(method) == wanted_) return method;
      candidates.push_back(method);
    }
    const std::string parent = ParentClassName(klass);
    if (parent.empty()) break;
    klass = FindCallable(parent);
  }
  return ChooseOverload(candidates, wanted_);
}

// Prefers the catalogue's overload for wanted_, then any method of that name; an empty type name
// finds nothing.
TSymbolNode* TCallHintResolver::NativeMethodForCall(const std::string& typeName, const std::string& name) const {
  if (typeName.empty()) return nullptr;
  const TNativeTypeInfoManager& catalogue = NativeTypeCatalogue();
  if (TSymbolNode* method = catalogue.FindMethodForArgs(typeName, name, wanted_)) return method;
  return catalogue.FindMethod(typeName, name);
}

// The class is the name of the call that built the variable: the declaration's call child, or else
// a call assigned to the variable. It is sought in this file and then in the imports. The first
// method whose name matches case-insensitively is returned, without overload choice or parent
// classes.
TSymbolNode* TCallHintResolver::FindMethodOfInstance(const std::string& variable, const std::string& method) {
  if (!root_) return nullptr;
  const TSymbolNode* call = nullptr;
  TSymbolNode* declaration = root_->FindNodeAt(caret_.Y, caret_.X)->FindDeclaration(variable);
  if (declaration && declaration->Kind == ntVarDeclaration)
    for (const TNodePtr& child : declaration->Children)
      if (child && child->Kind == ntCallExpr) {
        call = child.get();
        break;
      }
  if (!call) call = root_->FindCallAssignedTo(variable);
  if (!call) return nullptr;
  TSymbolNode* klass = root_->FindClassByName(call->Name);
  if (!klass)
    for (TCodeFile* imported : ImportClosure())
      if (imported->Code().AST && (klass = imported->Code().AST->FindClassByName(call->Name))) break;
  if (!klass || klass->Kind != ntClass) return nullptr;
  for (TSymbolNode* candidate : klass->GetClassMethods())
    if (SameTextIgnoringCase(candidate->Name, method)) return candidate;
  return nullptr;
}

TSymbolNode* TCallHintResolver::ResolveCallee(const TCallHintContext& context, TCodeFile* file, TTextPosition caret) {
  file_ = file;
  root_ = file && file->Code().AST ? file->Code().AST.get() : nullptr;
  caret_ = caret;
  // The caret always lies after the opening parenthesis.
  wanted_ = context.ParamIndex + 1;
  const TModuleInfoManager& docs = ModuleDocumentation();
  if (context.Kind == 1) {
    TSymbolNode* callee = FindCallable(context.FuncName);
    // Naming a class calls its constructor, so the hint shows the class's init method picked for
    // the argument count.
    if (callee && callee->Kind == ntClass) return FindClassMethodForArgs(callee, "init");
    return callee;
  }
  if (context.Kind != 2) return nullptr;
  const std::string& member = context.MemberName;
  // For this.name(, the enclosing class and its ancestors are tried first, then the catalogue's
  // "Instance" methods.
  if (SameTextIgnoringCase(context.Qualifier, "this") && root_) {
    TSymbolNode* klass = root_->FindNodeAt(caret.Y, caret.X)->FindEnclosingClass();
    if (TSymbolNode* method = FindClassMethodForArgs(klass, member)) return method;
    if (TSymbolNode* helper = NativeMethodForCall("Instance", member)) return helper;
  }
  // Gathers the module's children whose name matches the member, case-insensitively, and lets
  // ChooseOverload pick by wanted_.
  auto moduleFunction = [&](TSymbolNode* module) -> TSymbolNode* {
    TNodeList candidates;
    for (const TNodePtr& child : module->Children)
      if (child && SameTextIgnoringCase(child->Name, member)) candidates.push_back(child.get());
    return ChooseOverload(candidates, wanted_);
  };
  TSymbolNode* module = docs.FindModule(context.Qualifier);
  if (!module) module = docs.FindModulePath(context.Qualifier);
  // A match without children is replaced by the path lookup, and if that one is childless too, by
  // the name lookup again.
  if (module && !HasChildren(module)) {
    module = docs.FindModulePath(context.Qualifier);
    if (module && !HasChildren(module)) module = docs.FindModule(context.Qualifier);
  }
  if (module)
    if (TSymbolNode* function = moduleFunction(module)) return function;
  // Otherwise the qualifier's type comes from the project's inference table at the caret's scope,
  // with one member lookup for each kind.
  if (project_ && root_) {
    const TTypeInferenceEntry entry = project_->TypeTable().Lookup(
        context.Qualifier, ScopePathAt(root_, caret.Y, caret.X), caret.Y, caret.X, file->Id());
    TSymbolNode* found = nullptr;
    if (entry.Kind == itkModule) {
      TSymbolNode* typeModule = docs.FindModulePath(entry.TypeName);
      if (!HasChildren(typeModule)) typeModule = docs.FindModule(entry.TypeName);
      // A dotted type such as a.b.c whose module has no members is tried again by its last
      // segment, c.
      if (typeModule && !HasChildren(typeModule) && entry.TypeName.find('.') != std::string::npos) {
        const std::string tail = entry.TypeName.substr(entry.TypeName.rfind('.') + 1);
        typeModule = docs.FindModule(tail);
        if (!HasChildren(typeModule)) typeModule = docs.FindModulePath(tail);
      }
      if (typeModule) found = moduleFunction(typeModule);
    } else if (entry.Kind == itkClass) {
      TSymbolNode* klass = FindCallable(entry.TypeName);
      if (klass && klass->Kind == ntClass) found = FindClassMethodForArgs(klass, member);
      if (!found) found = NativeMethodForCall("Instance", member);
    } else if (entry.Kind == itkStruct) {
      TSymbolNode* structure = FindCallable(entry.TypeName);
      if (structure && structure->Kind == ntStruct)
        for (const TNodePtr& child : structure->Children)
          if (child && child->Kind == ntVarDeclaration && SameTextIgnoringCase(child->Name, member)) {
            found = child.get();
            break;
          }
      if (!found) found = NativeMethodForCall("Struct", member);
    } else if (IsValueTypeKind(entry.Kind)) {
      // Uses the catalogue's name for the value kind, or the entry's own type name when the kind
      // has none.
      std::string typeName = NativeTypeNameOf(entry.Kind);
      if (typeName.empty()) typeName = entry.TypeName;
      found = NativeMethodForCall(typeName, member);
    }
    if (found) return found;
  }
  return FindMethodOfInstance(context.Qualifier, member);
}

// Overloads are the parent's children of the callee's kind whose name matches the callee's,
// case-insensitively, in child order. The node that is the callee itself gets the active colours.
TStyledText BuildSignatureHint(TSymbolNode* callee, int paramIndex) {
  TStyledText text;
  if (!callee) return text;
  TNodeList overloads;
  const TSymbolNode* parent = callee->Parent;
  if (parent) {
    const bool method = callee->Kind == ntMethod && parent->Kind == ntClass;
    for (const TNodePtr& sibling : parent->Children)
      if (sibling && sibling->Kind == callee->Kind && (!method || sibling->Kind == ntMethod) &&
          SameTextIgnoringCase(sibling->Name, callee->Name))
        overloads.push_back(sibling.get());
  }
  // Without a parent, or without a match, the callee alone makes up the hint.
  if (overloads.empty()) overloads.push_back(callee);
  for (size_t i = 0; i < overloads.size(); ++i)
    AppendSignatureLine(text, overloads[i], paramIndex, overloads[i] == callee, i > 0);
  return text;
}
