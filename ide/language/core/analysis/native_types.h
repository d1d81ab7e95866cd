// The catalogue of the methods that values of the native types carry (a
// string's upper, list.append(x), file.readLine() ...): a fixed tree of
// TSymbolNodes built in code, one ntClass node per type with an ntMethod child
// per method. A method's Signature is its parameter text, "(substr,
// [startIndex])", optional parameters in brackets; its ParamCount the number of
// required ones. Lookups by name ignore ASCII case.
#pragma once

#include <string>
#include <string_view>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/language/core/analysis/type_inference_table.h"

class TNativeTypeInfoManager {
 public:
  TNativeTypeInfoManager();

  TSymbolNode* Root() const { return root_.get(); }
  TSymbolNode* FindType(std::string_view typeName) const;
  bool HasType(std::string_view typeName) const { return FindType(typeName) != nullptr; }
  TSymbolNode* FindMethod(std::string_view typeName, std::string_view methodName) const;
  // The first method of that name whose parameter range admits `argCount`.
  TSymbolNode* FindMethodForArgs(std::string_view typeName, std::string_view methodName, int argCount) const;
  static bool MatchesArgCount(const TSymbolNode* method, int argCount);
  TNodeList GetTypeMethods(std::string_view typeName) const;
  // Required and total parameters of a parameter text; false when it is not
  // a parenthesised list.
  static bool ParseParamCounts(std::string_view signature, int& required, int& total);

  TSymbolNode* AddType(std::string_view name, std::string_view description);
  TSymbolNode* AddMethod(TSymbolNode* type, std::string_view name, std::string_view signature,
                         std::string_view description);

 private:
  // Fills the tree (native_type_catalogue.cpp).
  void BuildCatalogue();

  TNodePtr root_;
};

// The catalogue type of an inferred kind: "Integer", "Float", "String", "Nil",
// "List", "Map", "Array", "Bitmap", "File"; empty for every other kind
// (booleans have no methods).
std::string NativeTypeNameOf(TInferredTypeKind kind);

// The catalogue every language service reads; built on first use.
const TNativeTypeInfoManager& NativeTypeCatalogue();
