// The project-wide store of inferred types. For every variable the analyzer
// could type it keeps one entry per declaring or re-typing statement, with the
// scope the entry belongs to, the range of source where it applies and the file
// it came from; Lookup picks the entry that applies to a name at a place. A
// second store holds the types of class fields assigned through this.member; a
// third remembers which files failed to parse, so that a broken edit does not
// wipe what the last clean parse had learnt.
//
// Scope paths name a place by the scopes around it, outermost first:
// "Root.Player.update.#B12_5" (#B line_column for a block). They compare
// ignoring case; an empty path counts as "Root".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSymbolNode;

enum TInferredTypeKind : uint8_t {
  itkUnknown = 0,
  itkModule = 1,
  itkClass = 2,
  itkStruct = 3,
  itkEnum = 4,
  itkInteger = 5,
  itkFloat = 6,
  itkString = 7,
  itkBoolean = 8,
  itkNil = 9,
  itkList = 10,
  itkMap = 11,
  itkArray = 12,
  itkBitmap = 13,
  itkFile = 14,
};

constexpr int32_t kNoScopeEnd = 2147483647;

struct TTypeInferenceEntry {
  std::string Name;      // variable name; "Class.member" in the member store
  std::string TypeName;  // "Integer" ... "File", or a class, struct, enum or module name
  TInferredTypeKind Kind = itkUnknown;
  int32_t Line = 0;  // the declaration or assignment that produced the entry
  int32_t Column = 0;
  std::string ScopePath;
  int32_t ScopeStartLine = 0;  // where the entry applies; absent when a line is 0 or less
  int32_t ScopeStartColumn = 0;
  int32_t ScopeEndLine = 0;
  int32_t ScopeEndColumn = 0;
  std::string FileName;
  int32_t FileId = -1;
  bool IsInstance = false;  // an object made by a call, not the type itself
  std::string ElementTypeName;  // lists and arrays: the common type of the elements
  TInferredTypeKind ElementKind = itkUnknown;
  bool IsCurrent = false;  // written by the latest analysis of its file
};

void ClearTypeEntry(TTypeInferenceEntry& entry);
bool IsValidTypeEntry(const TTypeInferenceEntry& entry);
// "Unknown", "Module", "Class" ... "File".
const char* InferredKindToStr(TInferredTypeKind kind);
bool IsDeclaredTypeKind(TInferredTypeKind kind);  // module, class, struct, enum
bool IsValueTypeKind(TInferredTypeKind kind);     // Integer .. File
// Trims, drops leading and trailing dots, collapses runs of dots: "..a..b." -> "a.b".
std::string NormalizeQualifiedName(std::string_view name);

std::string BlockScopeSegment(const TSymbolNode* block);
// The path of the scopes around a node (itself included); "Root" for null.
std::string ScopePathOf(const TSymbolNode* node);
// ScopePathOf the deepest node at a position; "Root" when none.
std::string ScopePathAt(TSymbolNode* root, int32_t line, int32_t column);
// 1 + the number of dots; an empty path is "Root".
int ScopeDepth(std::string_view path);
// Whether `path` is `scope` or lies inside it (ignoring case; empty is "Root").
bool ScopeEncloses(std::string_view scope, std::string_view path);

class TTypeInferenceTable {
 public:
  void Clear();  // entries and member types; the error marks stay

  void AddEntry(const TTypeInferenceEntry& entry);
  // The entry that applies to `name` at (line, column) in `scopePath`, asked
  // from file `fileId` (-1: none); a cleared entry when none applies.
  TTypeInferenceEntry Lookup(std::string_view name, std::string_view scopePath, int32_t line, int32_t column,
                             int32_t fileId) const;

  void SetFileHasErrors(int32_t fileId, bool hasErrors);
  bool FileHasErrors(int32_t fileId) const;
  void MarkFileEntriesStale(int32_t fileId);
  // Removes the file's entries that the latest analysis did not write again.
  void PurgeFile(int32_t fileId);

  void SetMemberType(const std::string& key, const TTypeInferenceEntry& entry);
  bool TryGetMemberType(const std::string& key, TTypeInferenceEntry& entry) const;
  void RemoveMemberType(const std::string& key);
  void RemoveMemberTypesOfFile(int32_t fileId);

  // Every entry, by name then in list order; for tools and tests.
  const std::unordered_map<std::string, std::vector<TTypeInferenceEntry>>& Entries() const { return entries_; }
  const std::unordered_map<std::string, TTypeInferenceEntry>& MemberTypes() const { return memberTypes_; }

 private:
  // Per name, where its entries stand in its list: by scope group (the first
  // two segments of the scope path, lower-cased: "root", "root.player"), so a
  // lookup reads the entries of its own function or class and the globals
  // instead of every entry of that name; and by position, for AddEntry.
  struct NameIndex {
    std::unordered_map<std::string, std::vector<uint32_t>> Groups;
    std::unordered_map<std::string, uint32_t> Positions;
  };
  void IndexEntry(NameIndex& index, const TTypeInferenceEntry& entry, uint32_t at);

  std::unordered_map<std::string, std::vector<TTypeInferenceEntry>> entries_;
  std::unordered_map<std::string, NameIndex> index_;
  std::unordered_map<int32_t, bool> filesWithErrors_;
  std::unordered_map<std::string, TTypeInferenceEntry> memberTypes_;
};
