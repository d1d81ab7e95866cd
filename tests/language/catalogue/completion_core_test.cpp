// The completion core tables: sizes, order, kinds and priorities, and how they
// relate to the lexer's vocabulary and the module documentation. Every entry
// offered must be a name the language knows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ide/language/core/syntax/base_definitions.h"
#include "ide/language/core/features/completion_core.h"
#include "ide/language/core/analysis/module_info.h"

namespace {

// Runs one table-filling member of a fresh core through a member pointer and returns only what
// that member appended to an empty vector.
std::vector<TCompletionItem> Items(void (TCodeCompletionCore::*add)(std::vector<TCompletionItem>&) const) {
  std::vector<TCompletionItem> items;
  (TCodeCompletionCore().*add)(items);
  return items;
}

// A set drops order and duplicates. It is used only to compare membership; order and counts are
// checked separately.
std::set<std::string> Names(const std::vector<TCompletionItem>& items) {
  std::set<std::string> names;
  for (const TCompletionItem& item : items) names.insert(item.Name);
  return names;
}

TEST(CompletionCoreTest, StandardFunctions) {
  const auto items = Items(&TCodeCompletionCore::AddStdFunctions);
  // Each standard function has kind "StdFunction", priority 50, a signature starting with '(' and
  // a non-empty description.
  ASSERT_EQ(items.size(), 26u);
  for (const TCompletionItem& item : items) {
    EXPECT_EQ(item.Kind, "StdFunction");
    EXPECT_EQ(item.Priority, 50);
    EXPECT_EQ(item.Signature.front(), '(') << item.Name;
    EXPECT_FALSE(item.Description.empty());
    // What completion offers, the checker takes as defined.
    EXPECT_TRUE(IsBuiltinFunction(item.Name)) << item.Name;
  }
  EXPECT_EQ(items.front().Name, "print");
  EXPECT_EQ(items.back().Name, "decode64");
  // Index 13 pins random's place in the table order as well as its texts.
  const TCompletionItem& random = items[13];
  EXPECT_EQ(random.Name, "random");
  EXPECT_EQ(random.Signature, "([max] | [min, max]) : number");
  EXPECT_EQ(random.Description,
            "Generates a random number. No args: full 32-bit. One arg: 0 to max. Two args: min to max");

  // The documented global functions, plus print and println.
  std::set<std::string> documented = {"print", "println"};
  // Comparing as sets shows that completion offers exactly the documented globals plus the two
  // printing functions, neither more nor fewer.
  for (const TSymbolNode* function : ModuleDocumentation().GetModuleMembers("_NativeStd"))
    documented.insert(function->Name);
  EXPECT_EQ(Names(items), documented);

  // Against the lexer's standard functions: ink, paper and cls more, append less.
  std::set<std::string> lexer;
  for (const TNamedArgCounts& entry : StdFunctionTable()) lexer.insert(entry.Name);
  // The lexer knows append, but completion does not offer it; the module documentation has no
  // entry for it either.
  lexer.erase("append");
  lexer.insert({"ink", "paper", "cls"});
  EXPECT_EQ(Names(items), lexer);
}

TEST(CompletionCoreTest, Keywords) {
  const auto items = Items(&TCodeCompletionCore::AddKeywords);
  // Every keyword has kind "Keyword", priority 20 and a description. All have a signature except
  // "and".
  ASSERT_EQ(items.size(), 48u);
  std::string order;
  for (const TCompletionItem& item : items) {
    order += item.Name + " ";
    EXPECT_EQ(item.Kind, "Keyword");
    EXPECT_EQ(item.Priority, 20);
    EXPECT_FALSE(item.Description.empty()) << item.Name;
    EXPECT_EQ(item.Signature.empty(), item.Name == "and") << item.Name;
  }
  // The order is pinned as one string. It is alphabetical up to "while"; "try" and "catch" follow
  // at the end.
  EXPECT_EQ(order,
            "and break case class const continue def default div do elfor else elsif end enum exit false for "
            "foreach fn func if import in mod nil not off on operator or private ref repeat return struct super "
            "switch then this true type until use var while try catch ");

  // The lexer's 46 keywords plus do and ref.
  std::set<std::string> lexer = {"do", "ref"};
  for (const TNamedTokenType& entry : KeywordTable()) lexer.insert(entry.Word);
  EXPECT_EQ(Names(items), lexer);
}

TEST(CompletionCoreTest, ConstantsAreExactlyThePredefinedOnes) {
  const auto items = Items(&TCodeCompletionCore::AddConstants);
  std::set<std::string> predefined;
  for (const TNamedConstant& entry : PredefinedConstants()) predefined.insert(entry.Name);
  EXPECT_EQ(Names(items), predefined);
  // The set comparison alone would hide a duplicate entry; matching sizes as well rules duplicates
  // out.
  EXPECT_EQ(items.size(), predefined.size());

  // Runs of kind and priority, in table order.
  struct Run {
    std::string kind;
    int priority;
    size_t count;
    std::string first;
  };
  std::vector<Run> runs;
  for (const TCompletionItem& item : items) {
    EXPECT_FALSE(item.Signature.empty()) << item.Name;
    EXPECT_FALSE(item.Description.empty()) << item.Name;
    // Consecutive items with the same kind and priority form one run, which records its first
    // name.
    const bool sameRun = !runs.empty() && runs.back().kind == item.Kind && runs.back().priority == item.Priority;
    if (sameRun) {
      ++runs.back().count;
    } else {
      runs.push_back({item.Kind, item.Priority, 1, item.Name});
    }
  }
  // The four runs add up to 19 + 29 + 5 + 4 = 57 items, which is therefore the number of
  // predefined constants.
  ASSERT_EQ(runs.size(), 4u);
  const Run expected[] = {{"Constant", 40, 19, "tInteger"},
                          {"Error code", 30, 29, "ERR_UNKNOWN"},
                          {"Constant", 30, 5, "HW_ESP32"},
                          {"Constant", 50, 4, "HIGH"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runs[i].kind, expected[i].kind) << i;
    EXPECT_EQ(runs[i].priority, expected[i].priority) << i;
    EXPECT_EQ(runs[i].count, expected[i].count) << i;
    EXPECT_EQ(runs[i].first, expected[i].first) << i;
  }
  // The success code is not offered, although the error codes are.
  EXPECT_EQ(Names(items).count("ERR_NO_ERROR"), 0u);
  EXPECT_EQ(items[1].Name, "tFloat");
  EXPECT_EQ(items.back().Name, "SQRT2");
}

// Each call appends new entries after what the list holds.
TEST(CompletionCoreTest, TablesAppend) {
  // A pre-existing entry with priority 90 shows that the Add calls append after it and do not
  // clear the list.
  std::vector<TCompletionItem> items = {{"mine", "", "", "Variable", 90}};
  const TCodeCompletionCore core;
  core.AddStdFunctions(items);
  core.AddConstants(items);
  core.AddKeywords(items);
  // With 57 predefined constants this is 1 + 26 + 57 + 48 = 132. The last entry, "catch", is the
  // keyword table's last.
  EXPECT_EQ(items.size(), 1u + 26u + PredefinedConstants().size() + 48u);
  EXPECT_EQ(items[0].Name, "mine");
  EXPECT_EQ(items[1].Name, "print");
  EXPECT_EQ(items.back().Name, "catch");
}

}  // namespace
