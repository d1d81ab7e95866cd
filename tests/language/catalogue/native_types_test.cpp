// The native type catalogue: pinned whole by a golden dump, its totals, the
// parameter-count rules and the lookups as tables.
#include <gtest/gtest.h>

#include <string>

#include "ide/language/core/analysis/native_types.h"
#include "tests/support/language/golden_file.h"

namespace {

TEST(NativeTypeCatalogueTest, TheCatalogueIsPinnedWholeByItsDump) {
  std::string out;
  // One line per type (name and description), then one indented line per method with its
  // signature, its required parameter count and its description.
  for (const TNodePtr& type : NativeTypeCatalogue().Root()->Children) {
    out += type->Name + " | " + type->Description + '\n';
    for (const TNodePtr& method : type->Children)
      out += "  " + method->Name + ' ' + method->Signature + " required=" + std::to_string(method->ParamCount) +
             " | " + method->Description + '\n';
  }
  CheckGoldenText("tests/language/catalogue/native_type_catalogue.txt", out);
}

TEST(NativeTypeCatalogueTest, Totals) {
  const TNativeTypeInfoManager catalogue;
  // The eleven types hold 10 + 4 + 20 + 11 + 12 + 7 + 1 + 5 + 10 + 7 + 2 = 89 methods.
  ASSERT_EQ(catalogue.Root()->Children.size(), 11u);
  std::string counts;
  size_t methods = 0;
  for (const TNodePtr& type : catalogue.Root()->Children) {
    EXPECT_EQ(type->Kind, ntClass);
    counts += type->Name + "=" + std::to_string(type->Children.size()) + " ";
    methods += type->Children.size();
    for (const TNodePtr& method : type->Children) {
      EXPECT_EQ(method->Kind, ntMethod);
      // Every type node is a class and every child a method with a description.
      EXPECT_FALSE(method->Description.empty()) << type->Name << "." << method->Name;
    }
  }
  EXPECT_EQ(methods, 89u);
  EXPECT_EQ(counts, "Integer=10 Float=4 String=20 List=11 Map=12 Array=7 Nil=1 Bitmap=5 File=10 Instance=7 Struct=2 ");
}

// ParseParamCounts trims the signature and needs '(' first and ')' last. It splits on commas,
// skips empty pieces and counts bracketed pieces as optional. "(substr, [startIndex])" gives 1
// required and 2 in total; a failed parse reports 0 and 0.
TEST(NativeTypeCatalogueTest, ParseParamCounts) {
  const struct {
    const char* signature;
    bool parsed;
    int required;
    int total;
  } cases[] = {
      {"(substr, [startIndex])", true, 1, 2},
      {"([index])", true, 0, 1},
      {"(key, value)", true, 2, 2},
      {"()", true, 0, 0},
      {"(  )", true, 0, 0},
      {" \t(a)\n", true, 1, 1},
      {"(a, , b)", true, 2, 2},
      {"(a,)", true, 1, 1},
      {"([])", true, 0, 1},     // brackets around nothing still mark an optional parameter
      {"([a)", true, 1, 1},     // an unclosed bracket is a required parameter
      {"[x]", false, 0, 0},
      {"", false, 0, 0},
      {"(a", false, 0, 0},
      {"a)", false, 0, 0},
      {"(bits) or (pin, bits)", true, 2, 2},  // parenthesised at both ends: one list
      {"(\"a,b\")", true, 2, 2},             // quotes have no meaning
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the parser writes both outputs even when it returns false.
    int required = -1;
    int total = -1;
    EXPECT_EQ(TNativeTypeInfoManager::ParseParamCounts(c.signature, required, total), c.parsed) << c.signature;
    EXPECT_EQ(required, c.required) << c.signature;
    EXPECT_EQ(total, c.total) << c.signature;
  }
}

// FindMethodForArgs ignores case in type and method and accepts an argument count from the
// required count up to the total. String.find takes 1 or 2 arguments; pop takes 1 or 2 on Map but
// 0 or 1 on List.
TEST(NativeTypeCatalogueTest, MethodLookups) {
  const TNativeTypeInfoManager& catalogue = NativeTypeCatalogue();
  const struct {
    const char* type;
    const char* method;
    int args;
    const char* found;  // nullptr: none fits
  } forArgs[] = {
      {"String", "find", 0, nullptr}, {"String", "find", 1, "find"},  {"String", "find", 2, "find"},
      {"String", "find", 3, nullptr}, {"Map", "pop", 1, "pop"},       {"Map", "pop", 2, "pop"},
      {"Map", "pop", 0, nullptr},     {"List", "pop", 0, "pop"},      {"List", "pop", 1, "pop"},
      {"List", "pop", 2, nullptr},    {"Integer", "toHex", 0, "toHex"}, {"Integer", "toHex", 1, "toHex"},
      {"Integer", "toHex", 2, nullptr}, {"integer", "TOHEX", 1, "toHex"}, {"Nil", "toString", 0, "toString"},
      {"Boolean", "toString", 0, nullptr}, {"String", "nope", 0, nullptr}, {"Map", "insert", 2, "insert"},
      {"File", "seek", 1, "seek"},    {"File", "seek", 2, "seek"},    {"File", "seek", 3, nullptr},
  };
  for (const auto& c : forArgs) {
    const TSymbolNode* node = catalogue.FindMethodForArgs(c.type, c.method, c.args);
    SCOPED_TRACE(std::string(c.type) + "." + c.method + "/" + std::to_string(c.args));
    if (!c.found) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name, c.found);
  }

  const struct {
    const char* type;
    const char* found;
  } types[] = {{"string", "String"}, {"STRING", "String"}, {"String", "String"}, {"Boolean", nullptr},
               {"Struct", "Struct"}, {"instance", "Instance"}, {"", nullptr}};
  // FindType and HasType both ignore case and must agree; Boolean is not a type of this catalogue.
  for (const auto& c : types) {
    const TSymbolNode* node = catalogue.FindType(c.type);
    EXPECT_EQ(catalogue.HasType(c.type), c.found != nullptr) << c.type;
    if (c.found) {
      ASSERT_NE(node, nullptr) << c.type;
      EXPECT_EQ(node->Name, c.found);
    } else {
      EXPECT_EQ(node, nullptr) << c.type;
    }
  }

  // FindMethod ignores case but does not look at argument counts.
  ASSERT_NE(catalogue.FindMethod("Integer", "TOHEX"), nullptr);
  EXPECT_EQ(catalogue.FindMethod("Integer", "TOHEX")->Name, "toHex");
  EXPECT_EQ(catalogue.FindMethod("Nope", "size"), nullptr);
  EXPECT_EQ(catalogue.FindMethod("List", "nope"), nullptr);

  // ParamCount holds the required count only: List.pop is 0 here, although the method accepts one
  // optional argument.
  const struct {
    const char* type;
    const char* method;
    int paramCount;
  } paramCounts[] = {{"Map", "get", 1}, {"Map", "insert", 2}, {"List", "pop", 0}, {"String", "replace", 2},
                     {"Array", "array", 1}, {"Integer", "toBinary", 0}};
  for (const auto& c : paramCounts)
    EXPECT_EQ(catalogue.FindMethod(c.type, c.method)->ParamCount, c.paramCount) << c.type << "." << c.method;

  auto names = [&](const char* type) {
    std::string out;
    for (const TSymbolNode* method : catalogue.GetTypeMethods(type)) out += method->Name + " ";
    return out;
  };
  // The type name ignores case; an unknown type gives no methods.
  EXPECT_EQ(names("Struct"), "copy clone ");
  EXPECT_EQ(names("nil"), "toString ");
  EXPECT_EQ(names("Boolean"), "");
}

// A method whose parameter text is no parenthesised list counts no parameters
// and admits exactly as many arguments as its ParamCount says (0).
TEST(NativeTypeCatalogueTest, UnparsedParameterTextsAdmitNoArguments) {
  TNativeTypeInfoManager catalogue;
  TSymbolNode* type = catalogue.AddType("Extra", "A type added by the test.");
  // "value" has no parentheses, so parsing fails and ParamCount stays 0.
  TSymbolNode* odd = catalogue.AddMethod(type, "odd", "value", "No parentheses.");
  EXPECT_EQ(odd->ParamCount, 0);
  EXPECT_TRUE(TNativeTypeInfoManager::MatchesArgCount(odd, 0));
  EXPECT_FALSE(TNativeTypeInfoManager::MatchesArgCount(odd, 1));
  // Null and non-method nodes never match, whatever the argument count.
  EXPECT_FALSE(TNativeTypeInfoManager::MatchesArgCount(nullptr, 0));
  EXPECT_FALSE(TNativeTypeInfoManager::MatchesArgCount(type, 0));  // a type is no method
  // The added method is found like a built-in one, ignoring case in both names.
  EXPECT_EQ(catalogue.FindMethodForArgs("extra", "ODD", 0), odd);
}

// Kinds without a catalogue type map to "", Boolean among them, which matches Boolean being
// missing from the lookups above.
TEST(NativeTypeCatalogueTest, TypeNamesOfInferredKinds) {
  const struct {
    TInferredTypeKind kind;
    const char* name;
  } cases[] = {
      {itkInteger, "Integer"}, {itkFloat, "Float"}, {itkString, "String"}, {itkNil, "Nil"},
      {itkList, "List"},       {itkMap, "Map"},     {itkArray, "Array"},   {itkBitmap, "Bitmap"},
      {itkFile, "File"},       {itkUnknown, ""},    {itkModule, ""},       {itkClass, ""},
      {itkStruct, ""},         {itkEnum, ""},       {itkBoolean, ""},
  };
  for (const auto& c : cases) {
    // InferredKindToStr only names the kind in a failure message.
    EXPECT_EQ(NativeTypeNameOf(c.kind), c.name) << InferredKindToStr(c.kind);
    // Every name given is a type of the catalogue.
    if (*c.name) {
      EXPECT_TRUE(NativeTypeCatalogue().HasType(c.name)) << c.name;
    }
  }
}

}  // namespace
