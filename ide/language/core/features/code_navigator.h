// Go to definition: the declaration of the name or dotted chain under a text
// position — a variable, function, class, method, struct field, enum member, a
// field assigned through `this`, or the statement that typed a variable — in
// the file itself, then in the project's other files. Variable types come from
// the project's type table; members of modules and values from the built-in
// documentation. Nothing found gives null.
#pragma once

#include <string>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_lines.h"

class TCodeFile;
class TCodeProject;
struct TTypeInferenceEntry;

class TCodeNavigator {
 public:
  // `project` may be null: then only the file itself is searched and
  // variables have no types.
  explicit TCodeNavigator(TCodeProject* project);

  // The declaring node, or null; `declFile` is the file that holds it (null
  // when nothing is found). Callers go to the node's token.
  TSymbolNode* FindDefinition(const TTextLines& editor, TTextPosition pos, TCodeFile* file, TCodeFile*& declFile);

  // The whole dotted chain around the position.
  static std::string GetWordAtCaret(const TTextLines& editor, TTextPosition pos);
  // The chain around the position, ending with the word under it.
  static std::string GetHoverWordAt(const TTextLines& editor, TTextPosition pos);
  // The identifier under the position (letters, digits, "_"); empty when none.
  static std::string GetWordAt(const TTextLines& editor, TTextPosition pos);

 private:
  TSymbolNode* ResolveChain(const std::vector<std::string>& parts, TSymbolNode* root, TTextPosition pos,
                            TCodeFile* file);
  TSymbolNode* ResolveTypedVariable(const std::vector<std::string>& parts, TSymbolNode* root, TTextPosition pos,
                                    TCodeFile* file, TSymbolNode* declaration);
  TSymbolNode* MemberOfType(const TTypeInferenceEntry& entry, const std::string& member, TSymbolNode* root,
                            TCodeFile* file);
  TSymbolNode* FindClass(const std::string& name, TSymbolNode* root, TCodeFile* file);
  TSymbolNode* FindMethodInHierarchy(std::string name, TSymbolNode* klass, TSymbolNode* root, TCodeFile* file);
  TSymbolNode* FindFieldInHierarchy(const std::string& name, TSymbolNode* klass, TSymbolNode* root,
                                    TCodeFile* file);
  std::string ConstructedClassName(const std::string& variable, TSymbolNode* declaration, TSymbolNode* root,
                                   TTextPosition pos);
  std::vector<TCodeFile*> OtherFiles(TCodeFile* file);

  TCodeProject* project_;
};

// The documentation module a (dotted) type path names: the path itself when it
// has members, else its last piece when that has members, else the module of
// that name anywhere in the documentation. Null for none.
TSymbolNode* DocumentationModuleFor(const std::string& path);
// The first global declaration named exactly `word` in a tree: functions,
// then classes (and their methods), variables, enums (and their members),
// constants.
TSymbolNode* FindGlobalDeclaration(TSymbolNode* root, const std::string& word);
