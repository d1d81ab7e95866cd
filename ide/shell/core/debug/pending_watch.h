// Watches that cannot be sent as they stand: the VM answers only paths of
// names, members and constant indexes, so a watch such as a[i] or a[i + 1]
// waits here while the values its indexes depend on are asked for first.
// The watch tree manager drives the flow; this keeps the records.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ide/shell/core/debug/watch_expression.h"

class TSymbolNode;

struct TPendingWatch {
  uint64_t RequestNode = 0;  // the tree node the requests are sent for
  QString Expression;
  std::shared_ptr<const TSymbolNode> TreeOwner;  // keeps ExpressionTree alive
  const TSymbolNode* ExpressionTree = nullptr;
  std::vector<TWatchDependency> Dependencies;
  bool IsPageRequest = false;
  int32_t Page = 0;
  int32_t PageSize = 10;
  TPendingWatch* Parent = nullptr;  // a nested watch computes one dependency of its parent
  int32_t ParentDepIndex = -1;
  bool IsBinary = false;  // arithmetic evaluated in the IDE
};

struct TPendingRequestInfo {
  TPendingWatch* Watch = nullptr;
  int32_t DepIndex = -1;
};

class TPendingWatchManager {
 public:
  TPendingWatch* NewPending(uint64_t node, const QString& expression, std::shared_ptr<const TSymbolNode> treeOwner,
                            const TSymbolNode* tree, bool isPage, int32_t page, int32_t pageSize);
  int32_t AddDependency(TPendingWatch* watch, const TWatchDependency& dependency);
  // Maps the request id to the dependency (dropping its earlier id). Throws
  // std::out_of_range for an index outside the watch's dependencies.
  void RegisterDependency(TPendingWatch* watch, int32_t depIndex, int32_t requestId);
  bool FindDependency(int32_t requestId, TPendingWatch** watch, int32_t* depIndex) const;
  // Forgets a request id (its reply arrived).
  void ForgetRequest(int32_t requestId) { Requests.erase(requestId); }
  static bool AllResolved(const TPendingWatch* watch);
  static int DependencyCount(const TPendingWatch* watch) { return static_cast<int>(watch->Dependencies.size()); }
  // Drops the watch, the watches nested in it, and their request ids.
  void Discard(TPendingWatch* watch);
  // Drops every watch sent for that tree node.
  void DiscardForNode(uint64_t node);
  void Clear();
  bool Owns(const TPendingWatch* watch) const;

  std::map<int32_t, TPendingRequestInfo> Requests;
  std::vector<std::unique_ptr<TPendingWatch>> Watches;
};
