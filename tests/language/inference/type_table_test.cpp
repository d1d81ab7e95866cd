// The type table's lookup: visibility and ranking, as a table of cases.
#include <gtest/gtest.h>

#include "ide/language/core/analysis/type_inference_table.h"

namespace {

// One row of table data. A rangeStart of 0 leaves the entry without a block range, so only its
// scope path limits it.
struct EntrySpec {
  const char* name;
  const char* type;
  TInferredTypeKind kind;
  int32_t line;
  int32_t column;
  const char* scope;
  int32_t fileId;
  int32_t rangeStart = 0;  // lines; 0: absent
  int32_t rangeEnd = 0;
};

TTypeInferenceEntry Make(const EntrySpec& spec) {
  TTypeInferenceEntry entry;
  entry.Name = spec.name;
  entry.TypeName = spec.type;
  entry.Kind = spec.kind;
  entry.Line = spec.line;
  entry.Column = spec.column;
  entry.ScopePath = spec.scope;
  entry.FileId = spec.fileId;
  entry.ScopeStartLine = spec.rangeStart;
  entry.ScopeStartColumn = 1;
  entry.ScopeEndLine = spec.rangeEnd;
  entry.ScopeEndColumn = kNoScopeEnd;
  return entry;
}

// Entries are added in list order, which matters for the tie case. The lookup uses the first
// entry's name, so every row needs at least one entry. A fileId of -1 asks without a requesting
// file.
struct LookupCase {
  const char* name;
  std::vector<EntrySpec> entries;
  const char* scope;
  int32_t line;
  int32_t column;
  int32_t fileId;
  const char* expected;  // type name; "" for none
};

TEST(TypeTableTest, LookupRanking) {
  const LookupCase cases[] = {
      {"same depth: the later position wins",
       {{"x", "Integer", itkInteger, 1, 1, "Root", 1}, {"x", "String", itkString, 3, 1, "Root", 1}},
       "Root", 5, 1, 1, "String"},
      {"between the two: the first",
       {{"x", "Integer", itkInteger, 1, 1, "Root", 1}, {"x", "String", itkString, 3, 1, "Root", 1}},
       "Root", 2, 1, 1, "Integer"},
      {"before the first: none",
       {{"x", "Integer", itkInteger, 3, 5, "Root", 1}}, "Root", 3, 4, 1, ""},
      {"on the declaring line at its column: seen",
       {{"x", "Integer", itkInteger, 3, 5, "Root", 1}}, "Root", 3, 5, 1, "Integer"},
      {"a global declared below is seen from inside a function",
       {{"g", "Integer", itkInteger, 40, 1, "Root", 1}}, "Root.f", 5, 1, 1, "Integer"},
      {"but not from top-level code above it",
       {{"g", "Integer", itkInteger, 40, 1, "Root", 1}}, "Root", 5, 1, 1, ""},
      {"nil never hides a typed entry of the same depth",
       {{"x", "Player", itkClass, 1, 1, "Root", 1}, {"x", "Nil", itkNil, 2, 1, "Root", 1}},
       "Root", 9, 1, 1, "Player"},
      {"a typed entry replaces nil",
       {{"x", "Nil", itkNil, 1, 1, "Root", 1}, {"x", "Player", itkClass, 2, 1, "Root", 1}},
       "Root", 9, 1, 1, "Player"},
      {"nil alone is found",
       {{"x", "Nil", itkNil, 1, 1, "Root", 1}}, "Root", 9, 1, 1, "Nil"},
      {"the innermost scope wins over a later outer entry",
       {{"x", "String", itkString, 2, 1, "Root.f", 1}, {"x", "Integer", itkInteger, 4, 1, "Root", 1}},
       "Root.f", 9, 1, 1, "String"},
      {"an entry of another function is not seen",
       {{"x", "String", itkString, 2, 1, "Root.f", 1}}, "Root.g", 9, 1, 1, ""},
      {"scope paths ignore case",
       {{"x", "String", itkString, 2, 1, "Root.f", 1}}, "root.F", 9, 1, 1, "String"},
      {"Root.fx is not inside Root.f",
       {{"x", "String", itkString, 2, 1, "Root.f", 1}}, "Root.fx", 9, 1, 1, ""},
      {"a global of another file is found when the file has none",
       {{"c", "Integer", itkInteger, 50, 1, "Root", 2}}, "Root", 1, 1, 1, "Integer"},
      {"a local of another file is never found",
       {{"c", "Integer", itkInteger, 1, 1, "Root.f", 2}}, "Root.f", 5, 1, 1, ""},
      {"the requesting file's global wins over a deeper entry of another file",
       {{"c", "String", itkString, 1, 1, "Root", 1}, {"c", "Integer", itkInteger, 1, 1, "Root", 2}},
       "Root", 5, 1, 1, "String"},
      {"without a file id every file's entries compete",
       {{"c", "String", itkString, 1, 1, "Root", 1}, {"c", "Integer", itkInteger, 2, 1, "Root", 2}},
       "Root", 5, 1, -1, "Integer"},
      {"a block entry is limited by its range, whatever the scope",
       {{"v", "Integer", itkInteger, 10, 5, "Root.f.#B10_1", 1, 10, 12}}, "Root.f", 11, 1, 1, "Integer"},
      {"and not seen outside its range",
       {{"v", "Integer", itkInteger, 10, 5, "Root.f.#B10_1", 1, 10, 12}}, "Root.f", 13, 1, 1, ""},
      {"exact tie: the first in list order stays",
       {{"x", "Integer", itkInteger, 1, 1, "Root", 1}, {"x", "String", itkString, 1, 1, "Root", 2}},
       "Root", 5, 1, -1, "Integer"},
  };
  // Each row gets a fresh table, so no entry leaks into the next case. SCOPED_TRACE puts the row's
  // name on any failure.
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTypeInferenceTable table;
    for (const EntrySpec& spec : c.entries) table.AddEntry(Make(spec));
    EXPECT_EQ(table.Lookup(c.entries[0].name, c.scope, c.line, c.column, c.fileId).TypeName, c.expected);
  }
}

TEST(TypeTableTest, AddingReplacingAndPurging) {
  TTypeInferenceTable table;
  table.AddEntry(Make({"x", "", itkInteger, 1, 1, "Root", 1}));       // no type name: ignored
  table.AddEntry(Make({"x", "Integer", itkUnknown, 1, 1, "Root", 1}));  // unknown kind: ignored
  EXPECT_TRUE(table.Entries().empty());
  // "root" and "Root" are the same place here, because the scope comparison ignores case. The
  // second add therefore replaces the first instead of adding a second entry.
  table.AddEntry(Make({"x", "Integer", itkInteger, 1, 1, "Root", 1}));
  table.AddEntry(Make({"x", "String", itkString, 1, 1, "root", 1}));  // same place: replaces
  ASSERT_EQ(table.Entries().at("x").size(), 1u);
  EXPECT_EQ(table.Entries().at("x")[0].TypeName, "String");
  // While the file has errors an entry at the same place is kept, new ones are added.
  table.SetFileHasErrors(1, true);
  table.MarkFileEntriesStale(1);
  table.AddEntry(Make({"x", "Float", itkFloat, 1, 1, "Root", 1}));
  table.AddEntry(Make({"x", "Float", itkFloat, 2, 1, "Root", 1}));
  EXPECT_EQ(table.Entries().at("x")[0].TypeName, "String");
  EXPECT_EQ(table.Entries().at("x").size(), 2u);
  table.SetFileHasErrors(1, false);
  // Only the entry marked stale before the later adds is removed. The line-2 Float, added after
  // the marking, survives.
  table.PurgeFile(1);  // the stale one goes
  ASSERT_EQ(table.Entries().at("x").size(), 1u);
  EXPECT_EQ(table.Entries().at("x")[0].Line, 2);
  // Module type names are normalised when stored.
  table.AddEntry(Make({"m", " ..Display..draw. ", itkModule, 1, 1, "Root", 1}));
  EXPECT_EQ(table.Entries().at("m")[0].TypeName, "Display.draw");
  table.Clear();
  EXPECT_TRUE(table.Entries().empty());
}

// Member types are keyed by "Class.member" and carry the FileId of the entry passed in. Removing
// file 3 drops only Ship.engine. The failed lookup also clears the output entry.
TEST(TypeTableTest, MemberStore) {
  TTypeInferenceTable table;
  TTypeInferenceEntry entry;
  entry.TypeName = "Engine";
  entry.Kind = itkClass;
  entry.FileId = 3;
  table.SetMemberType("Ship.engine", entry);
  entry.FileId = 4;
  table.SetMemberType("Boat.engine", entry);
  TTypeInferenceEntry found;
  ASSERT_TRUE(table.TryGetMemberType("Ship.engine", found));
  EXPECT_EQ(found.TypeName, "Engine");
  table.RemoveMemberTypesOfFile(3);
  EXPECT_FALSE(table.TryGetMemberType("Ship.engine", found));
  EXPECT_TRUE(found.TypeName.empty());
  EXPECT_TRUE(table.TryGetMemberType("Boat.engine", found));
}

// ScopeDepth counts dot-separated parts and never goes below 1, so "Root.f.#B3_1" gives 3 and an
// empty path gives 1. A kind value outside the enum names as "Unknown".
TEST(TypeTableTest, Helpers) {
  EXPECT_EQ(NormalizeQualifiedName("  .a..b.  "), "a.b");
  EXPECT_EQ(NormalizeQualifiedName("...."), "");
  EXPECT_EQ(ScopePathOf(nullptr), "Root");
  EXPECT_EQ(ScopeDepth(""), 1);
  EXPECT_EQ(ScopeDepth("Root.f.#B3_1"), 3);
  EXPECT_STREQ(InferredKindToStr(static_cast<TInferredTypeKind>(40)), "Unknown");
  EXPECT_TRUE(IsDeclaredTypeKind(itkEnum));
  EXPECT_FALSE(IsDeclaredTypeKind(itkInteger));
  EXPECT_TRUE(IsValueTypeKind(itkFile));
  EXPECT_FALSE(IsValueTypeKind(itkModule));
}

}  // namespace
