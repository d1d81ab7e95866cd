// The watch tree: a lazy item model over the watch data model. Roots are the
// watches; an expandable entry's children are the entries of its current
// page followed by one pagination row, always last. It sends the variable and
// page requests through the debug manager (offering each to the pending
// resolver first), matches replies to the rows that asked, and keeps
// expansion and page position across rebuilds. Rows are made only when the
// view asks for them; a collection never has more than one page of rows.
#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ide/shell/core/debug/pending_watch.h"
#include "ide/shell/core/debug/watch_model.h"

class TDebugManager;

// What a tree row shows.
struct TWatchNodeData {
  TWatchItem Item;
  int32_t NodeKind = 0;  // 0 root watch, 1 child entry, 2 pagination row
  int32_t CurrentPage = -1;
  int32_t TotalItems = 0;
  int32_t PageCount = 0;  // pagination row
  int32_t PageSize = 0;   // pagination row
};

class TWatchTreeManager : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Column { NameColumn = 0, ValueColumn = 1, TypeColumn = 2, ContextColumn = 3 };
  // The pagination buttons' spans in the Value cell, in pixels from its left edge.
  static constexpr int kPreviousStart = 10, kPreviousEnd = 90, kNextStart = 100, kNextEnd = 180;

  explicit TWatchTreeManager(TWatchModel& model, QObject* parent = nullptr);
  ~TWatchTreeManager() override;

  // The window's page size (10 when unset).
  std::function<int()> PageSizeSource;
  void SetDebugManager(TDebugManager* manager) { debugManager_ = manager; }
  TDebugManager* debugManager() const { return debugManager_; }
  int PageSize() const;
  bool RunActive() const;

  bool AddWatch(const QString& text, std::shared_ptr<const TSymbolNode> tree);
  void DeleteSelected(const QModelIndex& selected);
  void RefreshSelected(const QModelIndex& selected);
  void RefreshAll();
  void Rebuild();

  void HandlePageReply(const QString& data);
  void ApplyReply(int32_t requestId, const QString& name, const QString& value, const QString& type,
                  const QString& scope, int32_t totalItems, const std::vector<int32_t>& dimensions, bool hasRef,
                  const QString& refId, const QString& refType);
  void ApplyReplyByName(const QString& name, const QString& value, const QString& type, const QString& scope,
                        const std::vector<int32_t>& dimensions, bool hasRef, const QString& refId, const QString& refType);

  // The view's part: a row was expanded or collapsed by the user (or by the
  // view on expandRequested).
  void Expand(const QModelIndex& index);
  void Collapse(const QModelIndex& index);
  bool IsExpanded(const QModelIndex& index) const;
  // A click at x pixels from the left edge of a pagination row's Value cell.
  void PaginationClick(const QModelIndex& index, int x);
  struct PaginationButtons {
    bool visible = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
  };
  PaginationButtons ButtonsOf(const QModelIndex& index) const;
  // The record of a row (nullptr for an invalid index).
  const TWatchNodeData* DataOf(const QModelIndex& index) const;
  // The first row, in tree order among the rows made so far, of that name.
  QModelIndex FindByName(const QString& name) const;

  int32_t NextRequestId = 0;
  std::map<int32_t, uint64_t> RequestNodes;  // request id -> row key
  TPendingWatchManager PendingManager;

  // QAbstractItemModel.
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The view should expand or collapse this row (restoring expansion).
  void expandRequested(const QModelIndex& index);
  void collapseRequested(const QModelIndex& index);

 private:
  struct Node;

  Node* nodeOf(const QModelIndex& index) const;
  QModelIndex indexOf(Node* node, int column = 0) const;
  Node* childAt(Node* parent, int row) const;
  void ensureInitialized(Node* node) const;
  void setChildCount(Node* node, int count);
  void expandNode(Node* node, bool request);
  void collapseNode(Node* node);
  void refreshRow(Node* node);
  Node* liveNode(uint64_t key) const;
  Node* findByName(Node* from, const QString& name) const;
  int32_t NewRequestId(Node* node);
  // Offers a request to the pending resolver, else sends it. False when it
  // could not be sent.
  bool requestVariable(Node* node, const QString& expression, const std::shared_ptr<const TSymbolNode>& tree);
  bool requestPage(Node* node, const QString& expression, const std::shared_ptr<const TSymbolNode>& tree, int page,
                   int pageSize, int32_t requestId);
  void updateChildNodes(Node* node, const QString& name, int32_t pageIndex, int32_t total, int32_t pageCount);
  struct Remembered {
    QString expression;
    int32_t page;
  };
  std::vector<Remembered> rememberExpanded(Node* from) const;
  void restoreExpanded(Node* from, const std::vector<Remembered>& remembered, bool request);

  // The resolver.
  bool TryResolvePending(Node* node, const QString& expression, const std::shared_ptr<const TSymbolNode>& tree,
                         bool isPage, int page, int pageSize);
  void SendDependencies(TPendingWatch* watch);
  void ResolvePending(TPendingWatch* watch);
  void resolveDependency(TPendingWatch* watch, int32_t index, const QString& value, const QString& type);

  TWatchModel& model_;
  TDebugManager* debugManager_ = nullptr;
  std::unique_ptr<Node> root_;
  mutable uint64_t nextKey_ = 1;
  mutable std::unordered_map<uint64_t, Node*> live_;
};
