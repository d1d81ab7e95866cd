// TScopeIndex: the declarations of scopes by name, so that a lookup along a
// scope chain costs one hash probe per scope instead of a scan of its
// children (a file's root can hold tens of thousands).
//
// A scope's children are taken as append-only while the index lives: the
// children added since a scope's last lookup are indexed at the next one, and
// a scope that has fewer children than were indexed is indexed anew. Names of
// indexed children must not change, nor may an indexed scope go away unless
// it is forgotten first. Small scopes are scanned as before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ide/language/core/syntax/symbol_node.h"

class TScopeIndex {
 public:
  // Which children count as declarations.
  using Filter = bool (*)(TNodeType);
  // With `ignoreCase`, names match ignoring ASCII case.
  explicit TScopeIndex(Filter filter = IsDeclarationKind, bool ignoreCase = false)
      : filter_(filter), ignoreCase_(ignoreCase) {}

  // The first child of `scope` that passes the filter and has `name`.
  TSymbolNode* FirstIn(const TSymbolNode* scope, std::string_view name);
  // Along the scope chain from `at` (at, then its parents), as
  // TSymbolNode::FindDeclaration does.
  TSymbolNode* Find(const TSymbolNode* at, std::string_view name);
  // Drops what is known of `scope` (before it goes away).
  void Forget(const TSymbolNode* scope) { scopes_.erase(scope); }

 private:
  struct Scope {
    size_t Indexed = 0;
    std::unordered_map<std::string, TSymbolNode*> First;
  };
  static constexpr size_t kScanLimit = 16;  // scopes this small are scanned

  bool Matches(const TSymbolNode& child, std::string_view name) const;
  std::string Key(std::string_view name) const;

  Filter filter_;
  bool ignoreCase_;
  std::unordered_map<const TSymbolNode*, Scope> scopes_;
};
