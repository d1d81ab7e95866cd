/*
 * Keeps the records of watches that wait on values before they can be sent. Each pending watch is
 * owned by `Watches`, its dependencies are addressed by their index in the watch, and `Requests`
 * maps a sent request id back to the watch and dependency index. A caller creates a watch, adds
 * its dependencies, registers a request id for each one as it is sent, and looks replies up with
 * `FindDependency`. `Discard` removes a watch, the watches whose `Parent` it is, and every request
 * id that points at any of them.
 */
#include "ide/shell/core/debug/pending_watch.h"

#include <algorithm>
#include <stdexcept>

// The returned pointer stays valid until the watch is discarded or `Clear` runs: the vector owns
// it through a `unique_ptr`, so growing the vector does not move the watch.
TPendingWatch* TPendingWatchManager::NewPending(uint64_t node, const QString& expression,
                                                std::shared_ptr<const TSymbolNode> treeOwner, const TSymbolNode* tree,
                                                bool isPage, int32_t page, int32_t pageSize) {
  auto watch = std::make_unique<TPendingWatch>();
  watch->RequestNode = node;
  watch->Expression = expression;
  watch->TreeOwner = std::move(treeOwner);
  watch->ExpressionTree = tree;
  watch->IsPageRequest = isPage;
  watch->Page = page;
  watch->PageSize = pageSize;
  Watches.push_back(std::move(watch));
  return Watches.back().get();
}

int32_t TPendingWatchManager::AddDependency(TPendingWatch* watch, const TWatchDependency& dependency) {
  // The copy drops any request id, value, type and resolved flag the caller set, so a new
  // dependency always starts unsent and unresolved; the result is its index (0 for the first).
  TWatchDependency added = dependency;
  added.RequestId = -1;
  added.Value.clear();
  added.TypeName.clear();
  added.Resolved = false;
  watch->Dependencies.push_back(added);
  return static_cast<int32_t>(watch->Dependencies.size()) - 1;
}

void TPendingWatchManager::RegisterDependency(TPendingWatch* watch, int32_t depIndex, int32_t requestId) {
  int32_t count = DependencyCount(watch);
  if (depIndex < 0 || depIndex >= count) {
    throw std::out_of_range(QStringLiteral("RegisterDependency: ADepIndex %1 fuera de rango [0..%2] para \"%3\"")
                                .arg(depIndex)
                                .arg(count - 1)
                                .arg(watch->Expression)
                                .toStdString());
  }
  TWatchDependency& dependency = watch->Dependencies[static_cast<size_t>(depIndex)];
  // Erasing the earlier id means a late reply to a dependency that was sent again is no longer
  // found.
  if (dependency.RequestId != -1) Requests.erase(dependency.RequestId);
  dependency.RequestId = requestId;
  Requests[requestId] = TPendingRequestInfo{watch, depIndex};
}

bool TPendingWatchManager::FindDependency(int32_t requestId, TPendingWatch** watch, int32_t* depIndex) const {
  auto found = Requests.find(requestId);
  // An entry whose index no longer fits the watch's dependencies counts as not found instead of
  // being indexed.
  if (found == Requests.end() || found->second.DepIndex < 0 ||
      found->second.DepIndex >= DependencyCount(found->second.Watch)) {
    return false;
  }
  *watch = found->second.Watch;
  *depIndex = found->second.DepIndex;
  return true;
}

// A watch with no dependencies counts as resolved, since `all_of` over an empty range is true.
bool TPendingWatchManager::AllResolved(const TPendingWatch* watch) {
  return std::all_of(watch->Dependencies.begin(), watch->Dependencies.end(),
                     [](const TWatchDependency& dependency) { return dependency.Resolved; });
}

bool TPendingWatchManager::Owns(const TPendingWatch* watch) const {
  return std::any_of(Watches.begin(), Watches.end(), [watch](const auto& owned) { return owned.get() == watch; });
}

void TPendingWatchManager::Discard(TPendingWatch* watch) {
  // An unknown pointer is ignored, so discarding an already removed watch does nothing.
  if (!Owns(watch)) return;
  // Nested watches go with the one they compute for.
  std::vector<TPendingWatch*> nested;
  // Nested watches are collected first because each recursive `Discard` erases from `Watches` and
  // would break this loop.
  for (const auto& other : Watches) {
    if (other->Parent == watch) nested.push_back(other.get());
  }
  for (TPendingWatch* child : nested) Discard(child);
  // Only this watch's own ids are removed here; the nested watches removed theirs in their own
  // `Discard`.
  for (auto entry = Requests.begin(); entry != Requests.end();) {
    entry = entry->second.Watch == watch ? Requests.erase(entry) : std::next(entry);
  }
  // This destroys the watch, so any pointer to it kept elsewhere no longer refers to a live
  // object.
  Watches.erase(std::remove_if(Watches.begin(), Watches.end(), [watch](const auto& owned) { return owned.get() == watch; }),
                Watches.end());
}

void TPendingWatchManager::DiscardForNode(uint64_t node) {
  // The search starts over after each `Discard`, which can erase several entries at once; only
  // top-level watches match, and nested ones go with their parent.
  for (;;) {
    auto found = std::find_if(Watches.begin(), Watches.end(),
                              [node](const auto& watch) { return watch->RequestNode == node && watch->Parent == nullptr; });
    if (found == Watches.end()) return;
    Discard(found->get());
  }
}

void TPendingWatchManager::Clear() {
  Requests.clear();
  Watches.clear();
}
