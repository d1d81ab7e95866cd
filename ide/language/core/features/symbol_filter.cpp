/*
 * Builds the symbol filter's entries from a parsed tree. Collect walks the tree depth first and
 * gathers the nodes of one kind. BuildSymbolIndex copies the classes, each class's direct methods
 * and the functions into entries, then sorts them ignoring case. FilterSymbols keeps the entries
 * whose text holds a substring, ignoring case. SymbolPrefix and SplitSymbolName give how a row is
 * drawn.
 */
#include "ide/language/core/features/symbol_filter.h"

#include <algorithm>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

TSymbolEntry EntryOf(std::string text, TSymbolKind kind, const TSymbolNode& node) {
  return {std::move(text), kind, node.Line(), node.Col()};
}

// Nodes of a kind, depth first in source order.
void Collect(const TSymbolNode& node, TNodeType kind, std::vector<const TSymbolNode*>& found) {
  if (node.Kind == kind) found.push_back(&node);
  for (const TNodePtr& child : node.Children)
    if (child) Collect(*child, kind, found);
}

}  // namespace

std::vector<TSymbolEntry> BuildSymbolIndex(const TSymbolNode* tree) {
  std::vector<TSymbolEntry> index;
  if (!tree) return index;
  std::vector<const TSymbolNode*> classes;
  Collect(*tree, ntClass, classes);
  for (const TSymbolNode* classNode : classes) {
    index.push_back(EntryOf(classNode->Name, skClass, *classNode));
    for (const TNodePtr& child : classNode->Children)
      if (child && child->Kind == ntMethod)
        index.push_back(EntryOf(classNode->Name + "." + child->Name, skMethod, *child));
  }
  std::vector<const TSymbolNode*> functions;
  Collect(*tree, ntFunction, functions);
  for (const TSymbolNode* function : functions) {
    // A function node directly under a class gets kind skMethod but keeps its bare name, unlike
    // the qualified "Class.method" entries added above.
    const bool inClass = function->Parent && function->Parent->Kind == ntClass;
    index.push_back(EntryOf(function->Name, inClass ? skMethod : skFunction, *function));
  }
  // stable_sort keeps insertion order among names that are equal ignoring case, so a class "Draw"
  // stays before a function "draw".
  std::stable_sort(index.begin(), index.end(), [](const TSymbolEntry& a, const TSymbolEntry& b) {
    return ToLowerAscii(a.Text) < ToLowerAscii(b.Text);
  });
  return index;
}

std::vector<TSymbolEntry> FilterSymbols(const std::vector<TSymbolEntry>& index, std::string_view filter) {
  filter = Trim(filter);
  std::vector<TSymbolEntry> result;
  for (const TSymbolEntry& entry : index)
    if (ContainsIgnoringCase(entry.Text, filter)) result.push_back(entry);
  return result;
}

TSymbolPrefix SymbolPrefix(TSymbolKind kind) {
  switch (kind) {
    case skClass: return {"[C] ", 0xA6CAF0};
    case skMethod: return {"[M] ", 0x66CCFF};
    case skFunction: break;
  }
  return {"[F] ", 0xFFFF00};
}

TSymbolNameParts SplitSymbolName(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return {std::string_view(), text};
  // For "Player.draw" dot is 6, which gives the parts "Player." and "draw".
  return {text.substr(0, dot + 1), text.substr(dot + 1)};
}
