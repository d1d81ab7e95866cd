/*
 * Keeps inferred variable types per name, each in a list with an index by scope group and by
 * position key. AddEntry either appends an entry or replaces the one with the same file, position
 * and scope path. Lookup picks one visible entry: the requesting file first, then the deepest
 * scope, a non-Nil type over Nil, and the latest position. MarkFileEntriesStale before an analysis
 * and PurgeFile after it drop the entries the analysis did not rewrite. Class member types live in
 * a separate map keyed "Class.member". A file flagged with errors keeps its earlier entries.
 */
#include "ide/language/core/analysis/type_inference_table.h"

#include <algorithm>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/syntax/text_utils.h"

namespace {

// An empty path is treated as "Root".
std::string_view OrRoot(std::string_view path) { return path.empty() ? std::string_view("Root") : path; }

bool IsRootPath(std::string_view path) { return SameTextIgnoringCase(OrRoot(path), "Root"); }

// Both ends are inclusive, and columns are checked only on the boundary lines. For example, with a
// scope of 3:5 to 9:2, position 3:4 is out, 9:2 is in and 9:3 is out.
bool InRange(const TTypeInferenceEntry& entry, int32_t line, int32_t column) {
  if (entry.ScopeStartLine <= 0 || entry.ScopeEndLine <= 0) return true;  // absent: applies everywhere
  if (line < entry.ScopeStartLine || line > entry.ScopeEndLine) return false;
  if (line == entry.ScopeStartLine && column < entry.ScopeStartColumn) return false;
  if (line == entry.ScopeEndLine && column > entry.ScopeEndColumn) return false;
  return true;
}

bool IsVisible(const TTypeInferenceEntry& entry, std::string_view scopePath, int32_t line, int32_t column,
               int32_t fileId) {
  // A global of another file is seen anywhere.
  if (fileId != -1 && entry.FileId != fileId) return IsRootPath(entry.ScopePath);
  if (!InRange(entry, line, column)) return false;
  // A global is seen from inside any function or class wherever it is declared.
  const bool globalSeenFromInside = IsRootPath(entry.ScopePath) && !IsRootPath(scopePath);
  // Outside that case, an entry must stand at or before the position. For example, a global at
  // 20:1 is seen from a function at 5:3, but not from root code at 5:3.
  if (!globalSeenFromInside && !(entry.Line < line || (entry.Line == line && column >= entry.Column))) return false;
  // Block entries are limited by their range alone.
  if (ContainsIgnoringCase(entry.ScopePath, ".#B")) return true;
  return ScopeEncloses(entry.ScopePath, scopePath);
}

// "root" or "root.<second segment>", lower-cased: the scope group of a path.
std::string ScopeGroup(std::string_view path) {
  const std::string_view text = OrRoot(path);
  const size_t first = text.find('.');
  if (first == std::string_view::npos) return ToLowerAscii(text);
  const size_t second = text.find('.', first + 1);
  return ToLowerAscii(text.substr(0, second));
}

std::string PositionKey(const TTypeInferenceEntry& entry) {
  // For example, "3:12:5:root.f". The lower-cased path keeps equal positions in different scopes
  // as separate entries.
  return std::to_string(entry.FileId) + ':' + std::to_string(entry.Line) + ':' + std::to_string(entry.Column) + ':' +
         ToLowerAscii(entry.ScopePath);
}

}  // namespace

void ClearTypeEntry(TTypeInferenceEntry& entry) { entry = TTypeInferenceEntry(); }

bool IsValidTypeEntry(const TTypeInferenceEntry& entry) {
  return !entry.Name.empty() && !entry.TypeName.empty() && entry.Kind != itkUnknown;
}

const char* InferredKindToStr(TInferredTypeKind kind) {
  // The array is indexed by the kind's numeric value, so its order follows the enum's; a value
  // above itkFile gives "Unknown".
  static const char* const names[] = {"Unknown", "Module", "Class", "Struct", "Enum",  "Integer", "Float", "String",
                                      "Boolean", "Nil",    "List",  "Map",    "Array", "Bitmap",  "File"};
  return kind <= itkFile ? names[kind] : "Unknown";
}

// These range tests depend on the enum's order; Bitmap and File count as value kinds.
bool IsDeclaredTypeKind(TInferredTypeKind kind) { return kind >= itkModule && kind <= itkEnum; }

bool IsValueTypeKind(TInferredTypeKind kind) { return kind >= itkInteger && kind <= itkFile; }

// Trims control characters and spaces, then leading and trailing dots, and collapses each run of
// dots into one. For example, " .A..B. " gives "A.B".
std::string NormalizeQualifiedName(std::string_view name) {
  std::string_view text = name;
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  std::string result;
  for (char c : text)
    if (c != '.' || result.empty() || result.back() != '.') result += c;
  return result;
}

std::string BlockScopeSegment(const TSymbolNode* block) {
  // Gives "#B<line>_<col>", and "#B0_0" without a token. IsVisible relies on the ".#B" marker.
  if (!block || !block->Token) return "#B0_0";
  return "#B" + std::to_string(block->Token->Line) + "_" + std::to_string(block->Token->Col);
}

std::string ScopePathOf(const TSymbolNode* node) {
  if (!node) return "Root";
  std::vector<std::string> segments;
  // Only root, class, function, method and block ancestors add a segment, and the node itself
  // counts when it is one. Segments are joined from the outermost in.
  for (const TSymbolNode* scope = node; scope; scope = scope->Parent) {
    switch (scope->Kind) {
      case ntRoot: segments.push_back("Root"); break;
      case ntClass:
      case ntFunction:
      case ntMethod: segments.push_back(scope->Name); break;
      case ntBlock: segments.push_back(BlockScopeSegment(scope)); break;
      default: break;
    }
  }
  if (segments.empty()) return "Root";
  std::string path;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += *it;
  }
  return path;
}

std::string ScopePathAt(TSymbolNode* root, int32_t line, int32_t column) {
  if (!root) return "Root";
  TSymbolNode* node = root->FindNodeAt(line, column);
  return node ? ScopePathOf(node) : "Root";
}

// Counts the dots and adds one. For example, "Root" gives 1 and "Root.f.#B3_1" gives 3.
int ScopeDepth(std::string_view path) {
  const std::string_view text = OrRoot(path);
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '.'));
}

bool ScopeEncloses(std::string_view scope, std::string_view path) {
  const std::string_view outer = OrRoot(scope);
  const std::string_view inner = OrRoot(path);
  if (SameTextIgnoringCase(outer, inner)) return true;
  // inner + "." begins with outer + ".".
  return inner.size() > outer.size() && inner[outer.size()] == '.' &&
         SameTextIgnoringCase(inner.substr(0, outer.size()), outer);
}

void TTypeInferenceTable::Clear() {
  entries_.clear();
  index_.clear();
  memberTypes_.clear();
}

void TTypeInferenceTable::IndexEntry(NameIndex& index, const TTypeInferenceEntry& entry, uint32_t at) {
  index.Groups[ScopeGroup(entry.ScopePath)].push_back(at);
  index.Positions.emplace(PositionKey(entry), at);
}

void TTypeInferenceTable::AddEntry(const TTypeInferenceEntry& entry) {
  // Invalid entries are dropped, and module type names are normalised. For a file with errors, the
  // stored entry stays and the new one is discarded.
  if (!IsValidTypeEntry(entry)) return;
  TTypeInferenceEntry copy = entry;
  if (copy.Kind == itkModule) copy.TypeName = NormalizeQualifiedName(copy.TypeName);
  copy.IsCurrent = true;
  std::vector<TTypeInferenceEntry>& list = entries_[entry.Name];
  NameIndex& index = index_[entry.Name];
  auto existing = index.Positions.find(PositionKey(entry));
  if (existing != index.Positions.end()) {
    // While its file has syntax errors, what the last clean parse learnt stays.
    if (!FileHasErrors(entry.FileId)) list[existing->second] = std::move(copy);
    return;
  }
  IndexEntry(index, copy, static_cast<uint32_t>(list.size()));
  list.push_back(std::move(copy));
}

TTypeInferenceEntry TTypeInferenceTable::Lookup(std::string_view name, std::string_view scopePath, int32_t line,
                                                int32_t column, int32_t fileId) const {
  TTypeInferenceEntry best;
  auto found = entries_.find(std::string(name));
  if (found == entries_.end()) return best;
  const std::vector<TTypeInferenceEntry>& list = found->second;
  const TTypeInferenceEntry* chosen = nullptr;
  int bestDepth = -1;
  auto take = [&](const TTypeInferenceEntry& entry, int depth) {
    chosen = &entry;
    bestDepth = depth;
  };
  // From a file and inside a function or class, only the globals and the
  // entries of that function or class can be visible (others' ranges do not
  // hold the position); they are read in list order, as a full scan would.
  std::vector<uint32_t> candidates;
  // Length over five means the path goes beyond "Root." itself. The indices from both groups are
  // sorted so candidates are read in list order, and ties resolve as a full scan would.
  const bool narrowed = fileId != -1 && scopePath.size() > 5 && StartsWithIgnoringCase(scopePath, "Root.");
  if (narrowed) {
    const NameIndex& index = index_.at(found->first);
    for (const std::string& group : {std::string("root"), ScopeGroup(scopePath)}) {
      auto members = index.Groups.find(group);
      if (members != index.Groups.end()) candidates.insert(candidates.end(), members->second.begin(), members->second.end());
    }
    std::sort(candidates.begin(), candidates.end());
  }
  const size_t count = narrowed ? candidates.size() : list.size();
  for (size_t i = 0; i < count; ++i) {
    const TTypeInferenceEntry& entry = list[narrowed ? candidates[i] : i];
    if (!IsVisible(entry, scopePath, line, column, fileId)) continue;
    const int depth = ScopeDepth(entry.ScopePath);
    // The requesting file's own entries come before other files'.
    if (fileId != -1 && chosen) {
      const bool same = entry.FileId == fileId;
      const bool bestSame = chosen->FileId == fileId;
      if (bestSame && !same) continue;
      if (same && !bestSame) {
        take(entry, depth);
        continue;
      }
    }
    // A deeper scope wins. At equal depth, for example, x = nil at 2:1 and x = 5 at 4:1 in Root.f
    // resolve to 5 for a use at 6:1.
    if (depth > bestDepth) {
      take(entry, depth);
    } else if (depth == bestDepth) {
      // A typed value over Nil, then the latest position.
      if (chosen->Kind == itkNil && entry.Kind != itkNil)
        take(entry, depth);
      else if (entry.Kind == itkNil && chosen->Kind != itkNil)
        continue;
      else if (entry.Line > chosen->Line || (entry.Line == chosen->Line && entry.Column > chosen->Column))
        take(entry, depth);
    }
  }
  if (chosen) best = *chosen;
  return best;
}

void TTypeInferenceTable::SetFileHasErrors(int32_t fileId, bool hasErrors) {
  if (hasErrors)
    filesWithErrors_[fileId] = true;
  else
    filesWithErrors_.erase(fileId);
}

bool TTypeInferenceTable::FileHasErrors(int32_t fileId) const { return filesWithErrors_.count(fileId) != 0; }

// Stale entries stay readable by Lookup until PurgeFile removes them.
void TTypeInferenceTable::MarkFileEntriesStale(int32_t fileId) {
  for (auto& [name, list] : entries_)
    for (TTypeInferenceEntry& entry : list)
      if (entry.FileId == fileId) entry.IsCurrent = false;
}

void TTypeInferenceTable::PurgeFile(int32_t fileId) {
  for (auto& [name, list] : entries_) {
    const size_t before = list.size();
    // Only stale entries of this file are removed. Names whose lists shrank get their index
    // rebuilt, because the positions of the remaining entries shift. Emptied lists stay in the
    // map.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [fileId](const TTypeInferenceEntry& entry) {
                                return entry.FileId == fileId && !entry.IsCurrent;
                              }),
               list.end());
    if (list.size() == before) continue;
    NameIndex& index = index_[name];
    index = NameIndex();
    for (size_t i = 0; i < list.size(); ++i) IndexEntry(index, list[i], static_cast<uint32_t>(i));
  }
}

void TTypeInferenceTable::SetMemberType(const std::string& key, const TTypeInferenceEntry& entry) {
  memberTypes_[key] = entry;
}

bool TTypeInferenceTable::TryGetMemberType(const std::string& key, TTypeInferenceEntry& entry) const {
  // Clears the output first, so a miss returns an empty entry.
  ClearTypeEntry(entry);
  auto found = memberTypes_.find(key);
  if (found == memberTypes_.end()) return false;
  entry = found->second;
  return true;
}

void TTypeInferenceTable::RemoveMemberType(const std::string& key) { memberTypes_.erase(key); }

void TTypeInferenceTable::RemoveMemberTypesOfFile(int32_t fileId) {
  // Removes only the given file's member types; entries recorded for other files stay.
  for (auto it = memberTypes_.begin(); it != memberTypes_.end();)
    it = it->second.FileId == fileId ? memberTypes_.erase(it) : std::next(it);
}
