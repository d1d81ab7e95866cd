/*
 * Builds and queries the native type catalogue. The constructor creates a root node and
 * BuildCatalogue adds one type per AddType call and its methods through AddMethod. AddMethod
 * derives each method's required-parameter count from its signature with ParseParamCounts, and
 * MatchesArgCount parses the signature again to get the full range from required to total. Lookups
 * go from root to type to method, ignoring case and returning the first match.
 */
#include "ide/language/core/analysis/native_types.h"

#include "ide/language/core/syntax/text_utils.h"

TNativeTypeInfoManager::TNativeTypeInfoManager() : root_(std::make_unique<TSymbolNode>("Root", ntRoot)) {
  BuildCatalogue();
}

// The description is stored as given, without the CleanDescription step that module descriptions
// go through.
TSymbolNode* TNativeTypeInfoManager::AddType(std::string_view name, std::string_view description) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntClass);
  node->Description = description;
  return root_->AddChild(std::move(node));
}

TSymbolNode* TNativeTypeInfoManager::AddMethod(TSymbolNode* type, std::string_view name, std::string_view signature,
                                               std::string_view description) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntMethod);
  node->Signature = signature;
  node->Description = description;
  int required = 0;
  int total = 0;
  // For "(substr, [startIndex])" this stores 1. A signature that is not a parenthesised list
  // stores 0.
  node->ParamCount = ParseParamCounts(signature, required, total) ? required : 0;
  return type->AddChild(std::move(node));
}

TSymbolNode* TNativeTypeInfoManager::FindType(std::string_view typeName) const {
  for (const TNodePtr& type : root_->Children)
    if (SameTextIgnoringCase(type->Name, typeName)) return type.get();
  return nullptr;
}

TSymbolNode* TNativeTypeInfoManager::FindMethod(std::string_view typeName, std::string_view methodName) const {
  const TSymbolNode* type = FindType(typeName);
  if (!type) return nullptr;
  for (const TNodePtr& method : type->Children)
    if (SameTextIgnoringCase(method->Name, methodName)) return method.get();
  return nullptr;
}

TSymbolNode* TNativeTypeInfoManager::FindMethodForArgs(std::string_view typeName, std::string_view methodName,
                                                       int argCount) const {
  const TSymbolNode* type = FindType(typeName);
  if (!type) return nullptr;
  // Tries each method of that name in catalogue order and returns the first whose range admits
  // argCount.
  for (const TNodePtr& method : type->Children)
    if (method->Kind == ntMethod && SameTextIgnoringCase(method->Name, methodName) &&
        MatchesArgCount(method.get(), argCount))
      return method.get();
  return nullptr;
}

bool TNativeTypeInfoManager::MatchesArgCount(const TSymbolNode* method, int argCount) {
  if (!method || method->Kind != ntMethod) return false;
  int required = 0;
  int total = 0;
  // With a parsable signature the count must lie between required and total, so find accepts 1 or
  // 2. Otherwise only exactly ParamCount matches, and for nodes from AddMethod that is 0.
  if (ParseParamCounts(method->Signature, required, total)) return required <= argCount && argCount <= total;
  return argCount == method->ParamCount;
}

TNodeList TNativeTypeInfoManager::GetTypeMethods(std::string_view typeName) const {
  TNodeList methods;
  if (const TSymbolNode* type = FindType(typeName))
    for (const TNodePtr& method : type->Children) methods.push_back(method.get());
  return methods;
}

bool TNativeTypeInfoManager::ParseParamCounts(std::string_view signature, int& required, int& total) {
  required = 0;
  total = 0;
  const std::string_view text = Trim(signature);
  if (text.empty() || text.front() != '(' || text.back() != ')') return false;
  // "()" and "(  )" leave an empty inner text and give 0 required and 0 total.
  const std::string_view inner = Trim(text.substr(1, text.size() - 2));
  if (inner.empty()) return true;
  for (const std::string& piece : SplitText(inner, ',')) {
    const std::string_view parameter = Trim(piece);
    // Empty pieces, as in "(a,,b)", are skipped, so that text gives a total of 2.
    if (parameter.empty()) continue;
    ++total;
    // Only a whole bracketed piece counts as optional; a lone "[" is counted as required.
    const bool optional = parameter.size() >= 2 && parameter.front() == '[' && parameter.back() == ']';
    if (!optional) ++required;
  }
  return true;
}

std::string NativeTypeNameOf(TInferredTypeKind kind) {
  switch (kind) {
    case itkInteger: return "Integer";
    case itkFloat: return "Float";
    case itkString: return "String";
    case itkNil: return "Nil";
    case itkList: return "List";
    case itkMap: return "Map";
    case itkArray: return "Array";
    case itkBitmap: return "Bitmap";
    case itkFile: return "File";
    // Every other kind, booleans included, gets an empty name, and no catalogue type has that
    // name.
    default: return std::string();
  }
}

const TNativeTypeInfoManager& NativeTypeCatalogue() {
  // A function-local static, built on the first call with thread-safe initialisation and shared
  // afterwards.
  static const TNativeTypeInfoManager catalogue;
  return catalogue;
}
