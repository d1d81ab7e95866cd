// The module documentation: the whole catalogue pinned by a golden dump (kinds,
// names, order, parameter texts, return classes, descriptions), its totals,
// the description rules, and the lookups as tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ide/language/core/analysis/module_info.h"
#include "tests/support/language/golden_file.h"
#include "vm/native_modules.h"

namespace {

// Four kinds get lowercase words; any other kind falls back to NodeTypeName, so an unexpected kind
// still appears in the dump instead of failing.
const char* KindLabel(TNodeType kind) {
  switch (kind) {
    case ntModule: return "module";
    case ntFunction: return "function";
    case ntConstant: return "constant";
    case ntProperty: return "property";
    default: return NodeTypeName(kind);
  }
}

// Writes one line per node, indented two spaces per depth level: kind, name, signature if any, "
// -> " and the return class if any, then " | " and the description. A depth-1 function with return
// class Sprite becomes "  function new (x) -> Sprite | text". Children are visited in order, so
// the dump pins the order too.
void DumpNode(const TSymbolNode& node, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += KindLabel(node.Kind);
  out += ' ';
  out += node.Name;
  if (!node.Signature.empty()) out += ' ' + node.Signature;
  const std::string returned = TModuleInfoManager::GetReturnClass(&node);
  if (!returned.empty()) out += " -> " + returned;
  out += " | " + node.Description + '\n';
  for (const TNodePtr& child : node.Children) DumpNode(*child, depth + 1, out);
}

TEST(ModuleDocumentationTest, TheCatalogueIsPinnedWholeByItsDump) {
  std::string out;
  for (const TNodePtr& module : ModuleDocumentation().Root()->Children) DumpNode(*module, 0, out);
  // The dump is compared with the stored golden file, so any change to the catalogue text shows up
  // as a diff.
  CheckGoldenText("tests/language/catalogue/module_catalogue.txt", out);
}

TEST(ModuleDocumentationTest, Totals) {
  // A fresh manager is built here instead of the shared one, so it is checked that construction
  // alone fills the catalogue.
  const TModuleInfoManager docs;
  std::map<TNodeType, int> kinds;
  int subModules = 0;
  std::map<std::string, int> functionsPerModule;
  for (const TNodePtr& module : docs.Root()->Children) {
    EXPECT_EQ(module->Kind, ntModule);
    // Only direct members of each top-level module are counted; the nested module's own children
    // are not visited.
    for (const TNodePtr& member : module->Children) {
      ++kinds[member->Kind];
      if (member->Kind == ntModule) ++subModules;
      if (member->Kind == ntFunction) ++functionsPerModule[module->Name];
    }
  }
  // The per-module function counts below add up to 242: for example Display 9 + File 11 + JSON 3 +
  // … + Sound 32 + _NativeStd 24.
  EXPECT_EQ(docs.Root()->Children.size(), 21u);
  EXPECT_EQ(kinds[ntFunction], 242);
  EXPECT_EQ(kinds[ntConstant], 56);
  EXPECT_EQ(kinds[ntProperty], 58);
  // The only nested module is the one inside Display.
  EXPECT_EQ(subModules, 1);
  const std::map<std::string, int> expected = {
      {"Display", 9}, {"File", 11},   {"JSON", 3},   {"Math", 15},  {"Draw", 19},    {"Bytes", 10},     {"Bitmap", 5},
      {"Sprite", 12}, {"GPIO", 11},   {"GC", 5},     {"Http", 7},   {"MQTT", 6},     {"GridMap", 20},   {"Timer", 3},
      {"Input", 5},   {"I2C", 11},    {"Scene", 17}, {"Power", 5},  {"LED", 12},     {"Sound", 32},     {"_NativeStd", 24}};
  EXPECT_EQ(functionsPerModule, expected);

  int withReturnClass = 0;
  // Walk visits every node, including the root, and exactly 15 of them carry a return class.
  docs.Root()->Walk([&](TSymbolNode* node) {
    if (!TModuleInfoManager::GetReturnClass(node).empty()) ++withReturnClass;
  });
  EXPECT_EQ(withReturnClass, 15);
}

// The documented modules are the VM's, plus the global functions.
TEST(ModuleDocumentationTest, DocumentsExactlyTheModulesOfTheVm) {
  std::set<std::string> vm;
// The macro list of native modules expands into one insert per module, with its name turned into a
// string. The index is ignored.
#define ZORV_TEST_MODULE_NAME(name, index) vm.insert(#name);
  ZORV_NATIVE_MODULES(ZORV_TEST_MODULE_NAME)
#undef ZORV_TEST_MODULE_NAME
  vm.insert("_NativeStd");
  std::set<std::string> documented;
  for (const TSymbolNode* module : ModuleDocumentation().GetModules()) documented.insert(module->Name);
  EXPECT_EQ(documented, vm);
}

// Stored descriptions are one clean line of at most 72 bytes; only texts given
// longer than that end in "...".
TEST(ModuleDocumentationTest, EveryDescriptionIsOneCleanLine) {
  // The names whose stored description ends in "..." because the given text was longer than 72
  // bytes. Draw and draw are two different nodes.
  const std::set<std::string> cut = {"Display", "Draw", "draw", "Sprite", "GridMap", "I2C", "Sound",
                                     "time", "random", "len", "memFree", "platform"};
  ModuleDocumentation().Root()->Walk([&](TSymbolNode* node) {
    // The root is exempt from the description rules.
    if (node->Kind == ntRoot) return;
    const std::string& text = node->Description;
    SCOPED_TRACE(node->Name);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 72u);
    // No double blanks and no tabs or line breaks: all whitespace must already be collapsed into
    // single blanks.
    EXPECT_EQ(text.find("  "), std::string::npos);
    EXPECT_EQ(text.find_first_of("\t\r\n"), std::string::npos);
    const bool ellipsis = text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0;
    EXPECT_EQ(ellipsis, cut.count(node->Name) == 1);
  });
}

TEST(ModuleDocumentationTest, CleanDescription) {
  // 80 bytes without a blank cannot be cut at a blank, so they are cut at 69 bytes and "..." is
  // added, giving 72 bytes.
  const std::string letters80(80, 'a');
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  \t one\r\ntwo\tthree   four \n", "one two three four"},
      {"", ""},
      {"\x01\x1f", ""},
      // 72 bytes stay whole (four two-byte degree signs here).
      {"Sets the display's orientation: 0 = 0°, 1 = 90°, 2 = 180°, 3 = 270°.",
       "Sets the display's orientation: 0 = 0°, 1 = 90°, 2 = 180°, 3 = 270°."},
      // 79 bytes: cut at the last blank at or before byte 69.
      {"Functions and properties to manage the screen, background, and rendering modes.",
       "Functions and properties to manage the screen, background, and..."},
      // The next blank lies at byte 70: the cut falls on the one before.
      {"Module for communication with devices using the I2C (Inter-Integrated Circuit) protocol.",
       "Module for communication with devices using the I2C..."},
      {"Generates a random number. No args: full 32-bit. One arg: 0 to max. Two args: min to max.",
       "Generates a random number. No args: full 32-bit. One arg: 0 to max...."},
      {letters80, std::string(69, 'a') + "..."},
      // A blank at byte 1 never counts.
      {"a" + std::string(75, 'b'), "a" + std::string(68, 'b') + "..."},
      {" " + letters80, std::string(69, 'a') + "..."},
  };
  // The input is printed on failure, so a failing case can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(CleanDescription(c.in), c.out) << c.in;
}

// FindModule ignores case and searches depth first, so "Draw" finds the nested draw before the
// top-level Draw. A function name such as "open", or an empty query, finds nothing.
TEST(ModuleDocumentationTest, ModuleLookups) {
  const TModuleInfoManager& docs = ModuleDocumentation();
  const struct {
    const char* query;
    const char* foundName;  // nullptr: not found
    const char* parent;     // the module the node lies in ("" for a top-level one)
    size_t children;
  } findModule[] = {
      {"Draw", "draw", "Display", 0},  // the nested module comes first, depth first
      {"display", "Display", "", 17},
      {"_nativestd", "_NativeStd", "", 24},
      {"DRAW", "draw", "Display", 0},
      {"open", nullptr, "", 0},
      {"", nullptr, "", 0},
  };
  for (const auto& c : findModule) {
    SCOPED_TRACE(c.query);
    const TSymbolNode* node = docs.FindModule(c.query);
    if (!c.foundName) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name, c.foundName);
    // A top-level module's parent is the root, which the table writes as "".
    EXPECT_EQ(node->Parent == docs.Root() ? "" : node->Parent->Name, c.parent);
    EXPECT_EQ(node->Children.size(), c.children);
  }

  // FindModulePath resolves a single name at the top level first, unlike FindModule, so "draw"
  // here gives Draw with its 21 children. Empty segments from doubled, leading or trailing dots
  // are skipped. A path through a missing or non-module member gives nullptr.
  const struct {
    const char* path;
    const char* foundName;
    size_t children;
  } findPath[] = {
      {"Draw", "Draw", 21},        {"draw", "Draw", 21},          {"Display.draw", "draw", 0},
      {"Display..draw", "draw", 0}, {".Display.", "Display", 17}, {"display.DRAW", "draw", 0},
      {"", nullptr, 0},            {".", nullptr, 0},             {"Display.open", nullptr, 0},
      {"Nope", nullptr, 0},        {"Display.draw.x", nullptr, 0},
  };
  for (const auto& c : findPath) {
    SCOPED_TRACE(c.path);
    const TSymbolNode* node = docs.FindModulePath(c.path);
    if (!c.foundName) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name, c.foundName);
    EXPECT_EQ(node->Children.size(), c.children);
  }

  // IsModule matches the exact case, and it does not count the nested draw.
  const struct {
    const char* name;
    bool module;
  } isModule[] = {{"Display", true}, {"display", false}, {"_NativeStd", true}, {"draw", false},
                  {"Draw", true},    {"LED", true},      {"", false}};
  for (const auto& c : isModule) EXPECT_EQ(docs.IsModule(c.name), c.module) << c.name;
}

// FindStdFunction ignores case. print is not documented, because completion adds it separately,
// and append is not documented either.
TEST(ModuleDocumentationTest, MemberLookups) {
  const TModuleInfoManager& docs = ModuleDocumentation();
  const struct {
    const char* query;
    const char* found;
    const char* signature;
  } std[] = {{"LEN", "len", "(value)"},   {"random", "random", "([max] | [min, max])"}, {"append", nullptr, ""},
             {"print", nullptr, ""},      {"", nullptr, ""}};
  for (const auto& c : std) {
    const TSymbolNode* node = docs.FindStdFunction(c.query);
    if (!c.found) {
      EXPECT_EQ(node, nullptr) << c.query;
      continue;
    }
    ASSERT_NE(node, nullptr) << c.query;
    EXPECT_EQ(node->Name, c.found);
    EXPECT_EQ(node->Signature, c.signature);
  }

  // Joins member names, each followed by a blank. The repeated "stringify" shows that overloads
  // stay separate entries.
  auto names = [&](const char* path) {
    std::string out;
    for (const TSymbolNode* member : docs.GetModuleMembers(path)) out += member->Name + " ";
    return out;
  };
  EXPECT_EQ(names("JSON"), "parse stringify stringify ");
  EXPECT_EQ(names("Display.draw"), "");
  EXPECT_EQ(names("Timer"), "after every clear ");
  EXPECT_EQ(names("Nope"), "");
  EXPECT_EQ(docs.GetModules().size(), 21u);
  // _NativeStd comes last, after the 20 modules of the VM.
  EXPECT_EQ(docs.GetModules().back()->Name, "_NativeStd");

  const TSymbolNode* sprite = docs.FindModulePath("Sprite");
  ASSERT_NE(sprite, nullptr);
  // Child indexes follow the catalogue order, so reordering members changes these cases.
  // Constants, modules, functions without a return class and nullptr all give "".
  const struct {
    const TSymbolNode* node;
    const char* returned;
  } returns[] = {
      {sprite->Child(1), "Sprite"},                            // new (bitmapOrSprite)
      {sprite->Child(2), "Sprite"},                            // new (x, y, bitmapOrSprite)
      {sprite->Child(3), ""},                                  // the constant VISUAL
      {docs.FindModulePath("Display")->Child(0), ""},          // open
      {docs.FindModulePath("GridMap")->Child(12), "GridMap"},  // dMap
      {docs.FindModule("Display"), ""},
      {nullptr, ""},
  };
  for (const auto& c : returns) EXPECT_EQ(TModuleInfoManager::GetReturnClass(c.node), c.returned);
}

// A function whose return class is given with blanks keeps it trimmed; one of
// only blanks has none.
TEST(ModuleDocumentationTest, ReturnClassesAreTrimmed) {
  // A fresh manager is used so that adding a module does not change the shared catalogue the other
  // tests rely on.
  TModuleInfoManager docs;
  TSymbolNode* module = docs.AddModule("Extra", "A module added by the test.");
  EXPECT_EQ(TModuleInfoManager::GetReturnClass(docs.AddFunction(module, "a", "()", "", "  Sprite ")), "Sprite");
  EXPECT_EQ(TModuleInfoManager::GetReturnClass(docs.AddFunction(module, "b", "()", "", "   ")), "");
  EXPECT_EQ(docs.FindModulePath("Extra")->Children.size(), 2u);
}

}  // namespace
