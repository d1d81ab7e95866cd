/*
 * Answers name lookups along a scope chain. Scopes of up to 16 children are scanned directly;
 * larger ones get a map from name key to first matching child, built lazily, extended with
 * appended children at each lookup and rebuilt when a scope shrinks. Keys are lower-cased when
 * case is ignored, so map and scan agree.
 */
#include "ide/language/core/syntax/scope_index.h"

#include "ide/language/core/syntax/text_utils.h"

bool TScopeIndex::Matches(const TSymbolNode& child, std::string_view name) const {
  return filter_(child.Kind) && (ignoreCase_ ? SameTextIgnoringCase(child.Name, name) : child.Name == name);
}

std::string TScopeIndex::Key(std::string_view name) const {
  return ignoreCase_ ? ToLowerAscii(name) : std::string(name);
}

TSymbolNode* TScopeIndex::FirstIn(const TSymbolNode* scope, std::string_view name) {
  const auto& children = scope->Children;
  if (children.size() <= kScanLimit) {
    for (const TNodePtr& child : children)
      if (child && Matches(*child, name)) return child.get();
    return nullptr;
  }
  Scope& index = scopes_[scope];
  // A scope with fewer children than were indexed has changed, so its map is rebuilt from the
  // first child.
  if (children.size() < index.Indexed) index = Scope();
  for (; index.Indexed < children.size(); ++index.Indexed) {
    TSymbolNode* child = children[index.Indexed].get();
    if (child && filter_(child->Kind)) index.First.emplace(Key(child->Name), child);  // the first one wins
  }
  auto found = index.First.find(Key(name));
  return found == index.First.end() ? nullptr : found->second;
}

TSymbolNode* TScopeIndex::Find(const TSymbolNode* at, std::string_view name) {
  for (const TSymbolNode* scope = at; scope; scope = scope->Parent)
    if (TSymbolNode* found = FirstIn(scope, name)) return found;
  return nullptr;
}
