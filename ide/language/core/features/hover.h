// Hover hints without the window: the declaration a hovered word or dotted
// chain names, and the text that describes it (a header line with the kind,
// qualifier, name and signatures; the description; the doc comment's tag
// lines; the type, value and "declared in" lines).
//
// A declaration is looked for, in this order of routes: the scopes of the file
// and the top level of the files it imports; for a chain, the inferred type of
// its first name, a walk through module, class and enum types, go to
// definition; then the module documentation (also through a variable that
// holds a module) and the global standard functions.
#pragma once

#include <string>

#include "ide/language/core/features/styled_text.h"
#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_lines.h"

class TCodeFile;
class TCodeProject;

class THoverResolver {
 public:
  // `project` may be null: then imports and inferred types are not used.
  explicit THoverResolver(TCodeProject* project);

  // The declaration `word` names at `pos` of `file`, and the module qualifier
  // it is shown with; false when nothing resolves (the hint then hides).
  bool Resolve(const std::string& word, TTextPosition pos, const TTextLines& editor, TCodeFile* file,
               TSymbolNode*& declaration, std::string& qualifier);

  // The hover text of a declaration, for the hover at `pos` of `file`.
  TStyledText Describe(TSymbolNode* declaration, const std::string& qualifier, TCodeFile* file, TTextPosition pos);

  // A type name for an expression ("Integer", a class, a module path); empty
  // when none. Uses the hover's file and position set by Resolve or Describe.
  std::string InferExpressionType(const TSymbolNode* node) const;

 private:
  struct Found {
    TSymbolNode* node = nullptr;
    std::string qualifier;
  };

  void Begin(TCodeFile* file, TTextPosition pos);
  TSymbolNode* ResolveSimpleName(const std::string& name);
  Found ResolveModuleMember(const std::string& module, const std::string& member) const;
  Found ResolveModuleAlias(const std::string& name, const std::string& member) const;
  TSymbolNode* ResolveMemberByType(const std::string& first, const std::string& last);
  Found ResolveChain(const std::vector<std::string>& parts);
  TSymbolNode* FindClassMember(const std::string& className, const std::string& member);
  TSymbolNode* FindProjectClass(const std::string& name);
  TSymbolNode* FindProjectEnum(const std::string& name);
  std::vector<TCodeFile*> ImportClosure() const;
  bool LookupType(const std::string& name, std::string& typeName, int& kind) const;
  std::string ScopeOfHover() const;

  void AppendHeader(TStyledText& text, TSymbolNode* declaration, const std::string& qualifier);
  std::vector<std::string> InformationLines(TSymbolNode* declaration, const std::string& qualifier);
  std::string VariableValueLine(TSymbolNode* declaration);

  TCodeProject* project_;
  TCodeFile* file_ = nullptr;
  TSymbolNode* root_ = nullptr;
  TTextPosition pos_;
  const TTextLines* editor_ = nullptr;
};

// A short text for an expression: names, literals, operators, calls and
// containers ("[1, 2, 3, ...]", "{2 pairs}"); each part cut to 60 characters.
std::string ExpressionPreview(const TSymbolNode* node);
// Whether the node is `this.name = value`: the property it declares.
bool IsClassPropertyAssignment(const TSymbolNode* node);
