// The code editor's symbol filter: the classes, methods and functions of the
// active file as a sorted list ("Class", "Class.method", "function"), the
// entries a filter text selects, and how a row is drawn (a coloured kind
// prefix, the class part of a name dimmed). Entries are copies: they stay
// valid when a re-parse frees the tree they came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSymbolNode;

enum TSymbolKind : uint8_t { skClass, skMethod, skFunction };

struct TSymbolEntry {
  std::string Text;  // "Player", "Player.draw", "drawAll"
  TSymbolKind Kind = skFunction;
  int Line = 0;  // where the declaration's name token is; 0 when it has none
  int Column = 0;
  bool operator==(const TSymbolEntry&) const = default;
};

// Every class of the tree (depth first) followed by its direct methods, then
// every function; sorted ignoring case.
std::vector<TSymbolEntry> BuildSymbolIndex(const TSymbolNode* tree);
// The entries that contain the filter (trimmed) ignoring case, in index
// order; every entry for an empty filter.
std::vector<TSymbolEntry> FilterSymbols(const std::vector<TSymbolEntry>& index, std::string_view filter);

// The row's kind prefix and its colour (0xRRGGBB).
struct TSymbolPrefix {
  const char* Text;  // "[C] ", "[M] ", "[F] "
  uint32_t Colour;
};
TSymbolPrefix SymbolPrefix(TSymbolKind kind);
// Colours of the part of a name up to and including its first "." (a
// method's class), plain and selected.
constexpr uint32_t kSymbolQualifierColour = 0xB0B0B0;
constexpr uint32_t kSymbolQualifierSelectedColour = 0xC0C0C0;
// A name split after its first "."; the first part is empty without one.
struct TSymbolNameParts {
  std::string_view Qualifier;
  std::string_view Name;
};
TSymbolNameParts SplitSymbolName(std::string_view text);
