/*
 * Builds and queries the module documentation tree. The constructor creates a root node and fills
 * it through BuildCatalogue, which hangs modules, sub-modules, functions, constants and properties
 * under it with the Add methods. Each Add call passes its description through CleanDescription
 * before storing it. FindModule searches depth first at any level, FindModulePath descends one
 * named level per dotted piece, and FindStdFunction looks inside the _NativeStd module.
 * ModuleDocumentation keeps one const instance, so that tree is filled once, in its constructor.
 */
#include "ide/language/core/analysis/module_info.h"

#include "ide/language/core/syntax/text_utils.h"

namespace {

// Longest description kept whole; a longer one is cut so that the kept text plus its "..." stays
// within this length.
constexpr size_t kMaxDescription = 72;
// The last blank is searched at or before this 1-based position; with no blank the first 69 bytes
// are kept, and 69 plus the three dots gives exactly 72.
constexpr size_t kCutDescription = 69;

// Looks only at the direct children of parent, unlike FindModuleBelow, so each dotted piece of a
// path matches exactly one level.
TSymbolNode* FirstModuleChild(const TSymbolNode* parent, std::string_view name) {
  for (const TNodePtr& child : parent->Children)
    if (child->Kind == ntModule && SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

// Preorder search: a child is tested, then its whole subtree is searched before the next sibling,
// so a nested module of an earlier top-level module wins over a later top-level module of the same
// name.
TSymbolNode* FindModuleBelow(const TSymbolNode* node, std::string_view name) {
  for (const TNodePtr& child : node->Children) {
    if (child->Kind == ntModule && SameTextIgnoringCase(child->Name, name)) return child.get();
    if (TSymbolNode* found = FindModuleBelow(child.get(), name)) return found;
  }
  return nullptr;
}

}  // namespace

std::string CleanDescription(std::string_view text) {
  std::string result(Trim(text));
  for (char& c : result)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  std::string collapsed;
  for (char c : result)
    if (c != ' ' || collapsed.empty() || collapsed.back() != ' ') collapsed += c;
  // Example: in an 80-byte text whose last blank at or before position 69 is at position 61, the
  // first 60 bytes are kept, giving 63 bytes with the dots. Because runs of blanks were collapsed,
  // the kept part never ends in a blank.
  if (collapsed.size() <= kMaxDescription) return collapsed;
  // A blank among positions 69 down to 2 (1-based): keep the text before it.
  for (size_t position = kCutDescription; position >= 2; --position)
    if (collapsed[position - 1] == ' ') return collapsed.substr(0, position - 1) + "...";
  // Reached only when no blank lies in that range, as with one unbroken 80-byte word: its first 69
  // bytes plus "..." make exactly 72.
  return collapsed.substr(0, kCutDescription) + "...";
}

// The tree is complete when the constructor returns, which lets ModuleDocumentation hand out a
// const instance that is never modified.
TModuleInfoManager::TModuleInfoManager() : root_(std::make_unique<TSymbolNode>("Root", ntRoot)) { BuildCatalogue(); }

TSymbolNode* TModuleInfoManager::AddModule(std::string_view name, std::string_view description) {
  return AddSubModule(root_.get(), name, description);
}

TSymbolNode* TModuleInfoManager::AddSubModule(TSymbolNode* module, std::string_view name,
                                              std::string_view description) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntModule);
  // Descriptions are cleaned on the way in, so readers of nodes added here get one line of at most
  // 72 bytes.
  node->Description = CleanDescription(description);
  return module->AddChild(std::move(node));
}

TSymbolNode* TModuleInfoManager::AddFunction(TSymbolNode* module, std::string_view name, std::string_view signature,
                                             std::string_view description, std::string_view returnClass) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntFunction);
  node->Signature = signature;
  node->Description = CleanDescription(description);
  // Only a non-blank return class marks the node. Value holds the trimmed class name and ValueType
  // becomes vtIdentifier, which is what GetReturnClass tests.
  const std::string_view returned = Trim(returnClass);
  if (!returned.empty()) {
    node->Value = returned;
    node->ValueType = vtIdentifier;
  }
  return module->AddChild(std::move(node));
}

TSymbolNode* TModuleInfoManager::AddConstant(TSymbolNode* module, std::string_view name,
                                             std::string_view description) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntConstant);
  node->Description = CleanDescription(description);
  return module->AddChild(std::move(node));
}

TSymbolNode* TModuleInfoManager::AddProperty(TSymbolNode* module, std::string_view name,
                                             std::string_view description) {
  auto node = std::make_unique<TSymbolNode>(std::string(name), ntProperty);
  node->Description = CleanDescription(description);
  return module->AddChild(std::move(node));
}

TSymbolNode* TModuleInfoManager::FindModule(std::string_view name) const { return FindModuleBelow(root_.get(), name); }

TSymbolNode* TModuleInfoManager::FindModulePath(std::string_view path) const {
  TSymbolNode* current = root_.get();
  // Records whether any non-empty piece was seen, so an empty path or one of dots only ("..")
  // yields null instead of the root.
  bool any = false;
  for (const std::string& piece : SplitText(path, '.')) {
    if (piece.empty()) continue;
    any = true;
    // For "Display.draw" the walk goes root, then Display, then draw. The first piece with no
    // matching module child ends the walk with null.
    current = FirstModuleChild(current, piece);
    if (!current) return nullptr;
  }
  return any ? current : nullptr;
}

TSymbolNode* TModuleInfoManager::FindStdFunction(std::string_view name) const {
  // The standard functions live under the first module FindModule finds named _NativeStd, at
  // whatever depth. The match on its children ignores case and accepts any kind of member.
  TSymbolNode* natives = FindModule("_NativeStd");
  if (!natives) return nullptr;
  for (const TNodePtr& child : natives->Children)
    if (SameTextIgnoringCase(child->Name, name)) return child.get();
  return nullptr;
}

// Unlike the other lookups this compares exactly and only at the top level, so "display" or a
// sub-module's name gives false.
bool TModuleInfoManager::IsModule(std::string_view name) const {
  for (const TNodePtr& child : root_->Children)
    if (child->Name == name) return true;
  return false;
}

TNodeList TModuleInfoManager::GetModules() const {
  TNodeList modules;
  for (const TNodePtr& child : root_->Children) modules.push_back(child.get());
  return modules;
}

TNodeList TModuleInfoManager::GetModuleMembers(std::string_view path) const {
  TNodeList members;
  // A path that finds no module gives an empty list, the same as a module without members.
  if (const TSymbolNode* module = FindModulePath(path))
    for (const TNodePtr& child : module->Children) members.push_back(child.get());
  return members;
}

std::string TModuleInfoManager::GetReturnClass(const TSymbolNode* node) {
  // Empty for null, for non-functions and for functions added without a return class.
  if (!node || node->Kind != ntFunction || node->ValueType != vtIdentifier) return std::string();
  return std::string(Trim(node->Value));
}

const TModuleInfoManager& ModuleDocumentation() {
  // A function-local static, built on the first call with the language's thread-safe
  // initialisation and shared by every later caller.
  static const TModuleInfoManager documentation;
  return documentation;
}
