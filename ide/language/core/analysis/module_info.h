// The built-in documentation of the native modules and of the global standard
// functions: a fixed tree of TSymbolNodes built in code (no file is read).
//
//   Root [ntRoot]
//     Display [ntModule]            module: cleaned description
//       open [ntFunction]           Signature "(width, height)", Value = return class
//       draw [ntModule]             the one sub-module
//       width [ntConstant], viewWidth [ntProperty] ...
//     ...
//     _NativeStd [ntModule]         the global standard functions
//
// Lookups by name ignore ASCII case, except IsModule. The tree never changes
// after construction, so one instance can be shared by every reader.
#pragma once

#include <string>
#include <string_view>

#include "ide/language/core/syntax/symbol_node.h"

class TModuleInfoManager {
 public:
  TModuleInfoManager();

  TSymbolNode* Root() const { return root_.get(); }

  // The first module, depth first from the root, of this name; sub-modules
  // included, so "Draw" finds Display's empty sub-module draw first.
  TSymbolNode* FindModule(std::string_view name) const;
  // The module reached by following a dotted path of module names from the
  // top level ("Display.draw"); empty pieces are dropped. Never a function.
  TSymbolNode* FindModulePath(std::string_view path) const;
  // A member of _NativeStd.
  TSymbolNode* FindStdFunction(std::string_view name) const;
  // Whether a top-level module has exactly this name (case-sensitive).
  bool IsModule(std::string_view name) const;
  // The top-level modules, _NativeStd included, in catalogue order.
  TNodeList GetModules() const;
  // The members of the module FindModulePath finds; empty when none.
  TNodeList GetModuleMembers(std::string_view path) const;
  // The class a documented function returns ("Sprite"); empty for anything else.
  static std::string GetReturnClass(const TSymbolNode* node);

  // Construction of the catalogue.
  TSymbolNode* AddModule(std::string_view name, std::string_view description);
  TSymbolNode* AddSubModule(TSymbolNode* module, std::string_view name, std::string_view description);
  TSymbolNode* AddFunction(TSymbolNode* module, std::string_view name, std::string_view signature,
                           std::string_view description, std::string_view returnClass = {});
  TSymbolNode* AddConstant(TSymbolNode* module, std::string_view name, std::string_view description);
  TSymbolNode* AddProperty(TSymbolNode* module, std::string_view name, std::string_view description);

 private:
  // Fills the tree (module_catalogue.cpp).
  void BuildCatalogue();

  TNodePtr root_;
};

// One line of at most 72 bytes: trimmed, line breaks and tabs as blanks, runs
// of blanks as one; a longer text is cut at a blank (or at 69 bytes) and "..."
// appended.
std::string CleanDescription(std::string_view text);

// The catalogue every language service reads; built on first use.
const TModuleInfoManager& ModuleDocumentation();
