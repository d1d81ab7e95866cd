/*
 * Presents TWatchModel as a four-column Qt tree model built from Node objects. A row's node is
 * created the first time the view asks for it, and its data is copied from the model on first use.
 * An expandable entry shows one page of child rows followed by a pagination row. Each request sent
 * to the debug manager gets an id that maps to a node key. A reply therefore finds its row only
 * while that node still exists, and otherwise falls back to matching by name. Expressions that
 * depend on other values go through a pending resolver first. Rebuild re-syncs the rows with the
 * model and reopens remembered expansions.
 */
#include "ide/shell/core/debug/watch_tree.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <stdexcept>

#include "ide/language/core/syntax/symbol_node.h"
#include "ide/shell/core/debug/debug_manager.h"

using nlohmann::ordered_json;

// Each node registers itself in the owner's live_ map under its key when constructed, and removes
// itself when destroyed. A key held by a request therefore resolves to this node only while it
// exists. Copying is deleted because a copy would remove the original's key when it is destroyed.
struct TWatchTreeManager::Node {
  Node(TWatchTreeManager* owner, Node* parent, int row, uint64_t key)
      : owner(owner), parent(parent), row(row), key(key) {
    owner->live_[key] = this;
  }
  ~Node() { owner->live_.erase(key); }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  TWatchTreeManager* owner;
  Node* parent;
  int row;
  uint64_t key;
  // False until ensureInitialized fills data from the model. Setting it back to false (as AddWatch
  // does) makes the next read copy the model entry again.
  bool initialized = false;
  bool hasChildren = false;
  // Set when the view opens this row. Rebuild reopens expanded rows by matching their expression
  // text, because it can recreate the rows.
  bool expanded = false;
  TWatchNodeData data;
  // One slot per row; a row's node is made when first asked for.
  std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Number of pages for a collection. For example, total 25 with pageSize 10 gives (25+9)/10 = 3. A
// total of 0 still counts as one page. A negative total, or a non-positive page size with a
// nonzero total, gives 0.
int32_t pageCountOf(int32_t total, int32_t pageSize) {
  if (total > 0 && pageSize > 0) return (total + pageSize - 1) / pageSize;
  return total == 0 ? 1 : 0;
}

// Splits a 0xRRGGBB value into its three channels; any bits above the lowest 24 are ignored.
QColor rgb(uint32_t value) { return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

// The colour of an evaluated entry's Value cell, by its type; bold for errors
// and cycles.
std::pair<uint32_t, bool> valueColour(const TWatchItem& item) {
  // The cyclic-reference check runs before the type lookup, so a cycle shows orange and bold
  // whatever its type.
  QString value = item.Value.trimmed().toLower();
  if (value == QStringLiteral("cyclic reference")) return {0xFF8040, true};
  QString type = item.TypeName.trimmed().toLower();
  static const std::map<QString, uint32_t> colours = {
      {QStringLiteral("string"), 0xCED7B4},   {QStringLiteral("integer"), 0x90C4F4},
      {QStringLiteral("float"), 0xFFB3E6},    {QStringLiteral("nil"), 0xA0A0A0},
      {QStringLiteral("iterator"), 0xFFD080}, {QStringLiteral("object"), 0xEEEEEE},
      {QStringLiteral("list"), 0xFFCC99},     {QStringLiteral("map"), 0xFFCC99},
      {QStringLiteral("array"), 0xFFCC99},    {QStringLiteral("instance"), 0x40FFFF},
      {QStringLiteral("struct"), 0xFFD040},   {QStringLiteral("sprite"), 0x80FF80},
      {QStringLiteral("scene"), 0xFFA0FF},    {QStringLiteral("gridmap"), 0xB0FF80},
      {QStringLiteral("undefined"), 0x909090}};
  // Booleans are coloured by their value rather than their type: green for true, red for false,
  // grey for anything else.
  if (type == QStringLiteral("boolean")) {
    if (value == QStringLiteral("true")) return {0x98FB98, false};
    if (value == QStringLiteral("false")) return {0xFF8080, false};
    return {0xC0C0C0, false};
  }
  // Error values are red and bold. A type missing from the table falls back to white.
  if (type == QStringLiteral("error")) return {0xFF4040, true};
  auto found = colours.find(type);
  return {found == colours.end() ? 0xFFFFFF : found->second, false};
}

}  // namespace

// The root is keyed 0 and is marked initialized and expanded up front, so it is never read as a
// model entry or expanded through the view. It gets one empty slot per existing watch.
TWatchTreeManager::TWatchTreeManager(TWatchModel& model, QObject* parent)
    : QAbstractItemModel(parent), model_(model) {
  root_ = std::make_unique<Node>(this, nullptr, 0, 0);
  root_->initialized = true;
  root_->expanded = true;
  root_->children.resize(static_cast<size_t>(model_.Count()));
}

// Pending watches are cleared first. root_ is then reset explicitly, while live_ still exists,
// because each Node destructor erases itself from live_.
TWatchTreeManager::~TWatchTreeManager() {
  PendingManager.Clear();
  root_.reset();
}

// Falls back to 10 when no source is set or the source returns zero or less, so the page
// arithmetic never divides by zero.
int TWatchTreeManager::PageSize() const {
  int size = PageSizeSource ? PageSizeSource() : 10;
  return size > 0 ? size : 10;
}

bool TWatchTreeManager::RunActive() const { return debugManager_ != nullptr && debugManager_->Active; }

// ---- rows ---------------------------------------------------------------------------

TWatchTreeManager::Node* TWatchTreeManager::nodeOf(const QModelIndex& index) const {
  // An invalid index stands for the root, as Qt uses it for the top level.
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

// Both the root and null map to an invalid index, which Qt reads as "no parent".
QModelIndex TWatchTreeManager::indexOf(Node* node, int column) const {
  if (node == nullptr || node == root_.get()) return QModelIndex();
  return createIndex(node->row, column, node);
}

// Creates the node on first request, which is why the const index() can allocate. Every new node
// takes the next value of nextKey_, so a slot made again gets a different key and an old request
// key does not match it.
TWatchTreeManager::Node* TWatchTreeManager::childAt(Node* parent, int row) const {
  if (row < 0 || row >= static_cast<int>(parent->children.size())) return nullptr;
  std::unique_ptr<Node>& slot = parent->children[static_cast<size_t>(row)];
  if (!slot) slot = std::make_unique<Node>(const_cast<TWatchTreeManager*>(this), parent, row, nextKey_++);
  return slot.get();
}

// Null once the node has been destroyed. This lets a late reply detect that its row is gone.
TWatchTreeManager::Node* TWatchTreeManager::liveNode(uint64_t key) const {
  auto found = live_.find(key);
  return found == live_.end() ? nullptr : found->second;
}

// Fills a node's display data once. Roots copy the model item at their row. Under any other
// parent, the last row is the pagination row (kind 2). Every other row is an entry (kind 1) at
// position = row + page × pageSize. For example, row 3 on page 2 with size 10 reads position 23:
// the fetched entry or a placeholder from ChildAt, or "[23]" when the position is past the known
// count.
void TWatchTreeManager::ensureInitialized(Node* node) const {
  if (node == nullptr || node->initialized) return;
  node->initialized = true;
  node->hasChildren = false;
  TWatchNodeData& data = node->data;
  // Starts from blank data so nothing from an earlier fill survives into this one.
  data = TWatchNodeData();
  Node* parent = node->parent;
  if (parent == root_.get()) {
    if (!model_.TryGetItem(node->row, &data.Item)) {
      // A root row with no model item gets an error name and no children.
      data.Item.Name = QStringLiteral("Error: Invalid root index %1").arg(node->row);
      return;
    }
    data.NodeKind = 0;
    // The total comes from the collection stored under the watch's name, but only once pages for
    // that name have arrived.
    if (const TWatchChildren* children = model_.TryGetChildren(data.Item.Name)) data.TotalItems = children->Count;
  } else {
    // The parent is filled first because the page, total and name used below come from its data.
    ensureInitialized(parent);
    int pageSize = PageSize();
    if (node->row + 1 == static_cast<int>(parent->children.size())) {
      data.NodeKind = 2;
      data.PageSize = pageSize;
      data.TotalItems = parent->data.TotalItems;
      data.PageCount = pageCountOf(data.TotalItems, pageSize);
      data.Item.Name = QStringLiteral("Pagination");
      data.Item.Scope = QStringLiteral("Control");
      data.Item.Evaluated = true;
      data.Item.ParentKey = parent->data.Item.Name;
      data.Item.Index = -1;
      return;
    }
    data.NodeKind = 1;
    // A non-expandable parent holds page -1, which is clamped to page 0 here.
    int32_t position = node->row + std::max(0, parent->data.CurrentPage) * pageSize;
    const QString& parentName = parent->data.Item.Name;
    const TWatchChildren* list = model_.TryGetChildren(parentName);
    if (list != nullptr && position < list->Count) {
      data.Item = model_.ChildAt(parentName, position);
      data.Item.ParentKey = parentName;
    } else {
      data.Item = TWatchModel::MakeChildItem(QStringLiteral("[%1]").arg(position), parentName, position);
    }
    // A child's own collection is stored under the child's Name, which is the expression that
    // reaches it.
    if (const TWatchChildren* children = model_.TryGetChildren(data.Item.Name)) data.TotalItems = children->Count;
    // A reference met again on the way up is a cycle: shown, never expanded.
    if (data.Item.HasRef) {
      // Walks the ancestors up to the root, comparing reference ids with this entry's id.
      for (Node* above = parent; above != root_.get(); above = above->parent) {
        if (above->data.Item.HasRef && above->data.Item.RefId == data.Item.RefId) {
          data.Item.Value = QStringLiteral("cyclic reference");
          data.Item.Expandable = false;
          data.CurrentPage = -1;
          data.TotalItems = 0;
          return;
        }
      }
    }
  }
  // Only expandable entries report children. Their page moves from -1 to 0 so the page arithmetic
  // has a valid start.
  if (data.Item.Expandable) {
    node->hasChildren = true;
    data.CurrentPage = std::max(0, data.CurrentPage);
  }
}

// Resizes the child slots between Qt's begin and end insert or remove calls so the view stays in
// step. New slots are empty and filled on demand. Shrinking destroys the dropped nodes, which
// removes their keys from live_.
void TWatchTreeManager::setChildCount(Node* node, int count) {
  int current = static_cast<int>(node->children.size());
  if (count == current) return;
  QModelIndex parent = indexOf(node);
  if (count > current) {
    beginInsertRows(parent, current, count - 1);
    node->children.resize(static_cast<size_t>(count));
    endInsertRows();
  } else {
    beginRemoveRows(parent, count, current - 1);
    node->children.resize(static_cast<size_t>(count));
    endRemoveRows();
  }
}

void TWatchTreeManager::refreshRow(Node* node) {
  if (node == root_.get()) return;
  // Signals all four columns of the row as changed.
  emit dataChanged(indexOf(node, 0), indexOf(node, columnCount() - 1));
}

QModelIndex TWatchTreeManager::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columnCount()) return QModelIndex();
  Node* parentNode = nodeOf(parent);
  if (parentNode == nullptr) return QModelIndex();
  // Creating the child here is what makes rows appear lazily as the view walks them.
  Node* child = childAt(parentNode, row);
  return child == nullptr ? QModelIndex() : createIndex(row, column, child);
}

QModelIndex TWatchTreeManager::parent(const QModelIndex& child) const {
  Node* node = nodeOf(child);
  if (node == nullptr || node == root_.get()) return QModelIndex();
  return indexOf(node->parent);
}

int TWatchTreeManager::rowCount(const QModelIndex& parent) const {
  // Only column 0 carries children, as Qt tree views expect.
  if (parent.isValid() && parent.column() != 0) return 0;
  Node* node = nodeOf(parent);
  return node == nullptr ? 0 : static_cast<int>(node->children.size());
}

int TWatchTreeManager::columnCount(const QModelIndex&) const { return 4; }

// An expandable entry reports children before any rows exist, so the view draws an expander before
// the first page arrives.
bool TWatchTreeManager::hasChildren(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return false;
  Node* node = nodeOf(parent);
  if (node == root_.get()) return !node->children.empty();
  ensureInitialized(node);
  return node->hasChildren || !node->children.empty();
}

Qt::ItemFlags TWatchTreeManager::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TWatchTreeManager::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  static const char* const titles[] = {"Name", "Value", "Type", "Context"};
  return section >= 0 && section < 4 ? QVariant(QString::fromLatin1(titles[section])) : QVariant();
}

// Fills the node before handing out its data. The pointer stays valid until the node is destroyed
// by a resize or a delete.
const TWatchNodeData* TWatchTreeManager::DataOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  Node* node = nodeOf(index);
  ensureInitialized(node);
  return &node->data;
}

QVariant TWatchTreeManager::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  Node* node = nodeOf(index);
  ensureInitialized(node);
  const TWatchNodeData& data = node->data;
  const TWatchItem& item = data.Item;
  int column = index.column();
  if (role == Qt::DisplayRole) {
    // A pagination row shows its parent's page as 1-based: CurrentPage 2 with PageCount 3 reads
    // "Page 3/3", and the type column shows the item count.
    if (data.NodeKind == 2) {
      Node* parentNode = node->parent;
      if (parentNode == nullptr || parentNode == root_.get()) {
        return column == NameColumn ? QStringLiteral("Pagination") : column == ValueColumn ? QStringLiteral("Control") : QString();
      }
      if (column == NameColumn) {
        return QStringLiteral("Page %1/%2").arg(parentNode->data.CurrentPage + 1).arg(data.PageCount);
      }
      if (column == TypeColumn) return QStringLiteral("Items : %1").arg(data.TotalItems);
      return QString();
    }
    switch (column) {
      case NameColumn:
        // The child's name comes from the parent's dimensions when it has any, otherwise from its
        // display name, otherwise from its bracketed index.
        if (data.NodeKind == 1) {
          const TWatchItem& parentItem = node->parent->data.Item;
          if (!parentItem.Dimensions.empty()) return TWatchModel::FormatArrayIndex(item.Index, parentItem.Dimensions);
          if (!item.DisplayName.isEmpty()) return item.DisplayName;
          return QStringLiteral("[%1]").arg(item.Index);
        }
        return item.Name;
      case ValueColumn:
        return item.Value;
      case TypeColumn:
        return item.TypeName;
      default:
        return item.Scope;
    }
  }
  // Pagination rows are blue and unevaluated rows are reddish. For evaluated rows, only the value
  // cell is coloured by type; the type column is grey and the rest are white.
  if (role == Qt::ForegroundRole) {
    if (data.NodeKind == 2) return rgb(0x0095FF);
    if (!item.Evaluated) return rgb(0xCC6666);
    if (column == ValueColumn) return rgb(valueColour(item).first);
    if (column == TypeColumn) return rgb(0xB8B8B8);
    return rgb(0xFFFFFF);
  }
  if (role == Qt::FontRole) {
    // Pagination rows are bold, and so is an evaluated value cell that valueColour marks bold;
    // every other cell uses the default font.
    bool bold = data.NodeKind == 2 || (item.Evaluated && column == ValueColumn && valueColour(item).second);
    if (!bold) return QVariant();
    QFont font;
    font.setBold(true);
    return font;
  }
  return QVariant();
}

// Searches depth-first, looking only at nodes already created and filling each as it goes.
// Pagination rows are skipped. The first match in row order wins, with a parent checked before its
// descendants.
TWatchTreeManager::Node* TWatchTreeManager::findByName(Node* from, const QString& name) const {
  for (size_t row = 0; row < from->children.size(); ++row) {
    Node* child = from->children[row].get();
    if (child == nullptr) continue;
    ensureInitialized(child);
    if (child->data.NodeKind != 2 && child->data.Item.Name == name) return child;
    if (Node* below = findByName(child, name)) return below;
  }
  return nullptr;
}

QModelIndex TWatchTreeManager::FindByName(const QString& name) const {
  // Roots are made when looked for, so that a root never shown is found too.
  for (int row = 0; row < static_cast<int>(root_->children.size()); ++row) childAt(root_.get(), row);
  return indexOf(findByName(root_.get(), name));
}

// ---- requests ------------------------------------------------------------------------

int32_t TWatchTreeManager::NewRequestId(Node* node) {
  // Records which node the id belongs to. The entry is erased when ApplyReply or HandlePageReply
  // handles the reply with that id.
  ++NextRequestId;
  RequestNodes[NextRequestId] = node->key;
  return NextRequestId;
}

// The pending resolver gets the first chance. When it takes the expression, nothing is sent here;
// its page arguments are unused for a variable. Returns false when there is no debug manager or
// the request fails.
bool TWatchTreeManager::requestVariable(Node* node, const QString& expression,
                                        const std::shared_ptr<const TSymbolNode>& tree) {
  if (TryResolvePending(node, expression, tree, false, 0, 10)) return true;
  if (debugManager_ == nullptr) return false;
  return debugManager_->RequestVariable(expression, tree.get(), NewRequestId(node));
}

// The caller supplies the id. With -1, no node is recorded, so the reply is matched to its row by
// name.
bool TWatchTreeManager::requestPage(Node* node, const QString& expression, const std::shared_ptr<const TSymbolNode>& tree,
                                    int page, int pageSize, int32_t requestId) {
  if (TryResolvePending(node, expression, tree, true, page, pageSize)) return true;
  if (debugManager_ == nullptr) return false;
  return debugManager_->RequestPage(expression, tree.get(), page, pageSize, requestId);
}

// Empty or already-watched text adds nothing. Rebuild creates the new row. When the request cannot
// be sent, the model entry is marked unavailable and the row is cleared, so its next read shows
// that text.
bool TWatchTreeManager::AddWatch(const QString& text, std::shared_ptr<const TSymbolNode> tree) {
  if (text.isEmpty() || !model_.AddWatch(text, tree)) return false;
  Rebuild();
  if (RunActive()) {
    Node* node = childAt(root_.get(), model_.IndexOfName(text));
    if (node != nullptr && !requestVariable(node, text, tree)) {
      model_.UpdateWatch(text, QStringLiteral("<Not available in this context>"), QStringLiteral("?"), QString(), false,
                         {}, false, QString(), QString());
      node->initialized = false;
      refreshRow(node);
    }
  }
  return true;
}

// Only root rows can be deleted. Nodes cache their row, so each created node after the removed one
// is renumbered. Destroying the node drops its key from live_, so its outstanding replies fall
// back to name matching.
void TWatchTreeManager::DeleteSelected(const QModelIndex& selected) {
  if (!selected.isValid()) return;
  Node* node = nodeOf(selected);
  if (node->parent != root_.get()) return;
  int row = node->row;
  if (!model_.DeleteWatch(row)) return;
  PendingManager.DiscardForNode(node->key);
  beginRemoveRows(QModelIndex(), row, row);
  root_->children.erase(root_->children.begin() + row);
  for (size_t i = static_cast<size_t>(row); i < root_->children.size(); ++i) {
    if (root_->children[i]) root_->children[i]->row = static_cast<int>(i);
  }
  endRemoveRows();
  Rebuild();
}

// A child row is refreshed through the root whose name equals the child's ParentKey; when no root
// matches, nothing happens. An expanded collection re-requests its current page. Any other entry
// re-requests its value, and a failure is written to the model as its value.
void TWatchTreeManager::RefreshSelected(const QModelIndex& selected) {
  if (!selected.isValid()) return;
  Node* node = nodeOf(selected);
  ensureInitialized(node);
  Node* rootNode = node;
  if (node->parent != root_.get()) {
    int index = model_.IndexOfName(node->data.Item.ParentKey);
    if (index < 0) return;
    rootNode = childAt(root_.get(), index);
    ensureInitialized(rootNode);
  }
  TWatchItem entry = model_.GetItem(rootNode->row);
  if (!RunActive()) return;
  if (entry.Expandable && rootNode->expanded) {
    if (entry.Node) requestPage(rootNode, entry.Name.trimmed(), entry.Node, rootNode->data.CurrentPage, PageSize(), NewRequestId(rootNode));
    return;
  }
  QString failure;
  if (!entry.Node) {
    failure = QStringLiteral("<AST not found>");
  } else if (!requestVariable(rootNode, entry.Name, entry.Node)) {
    failure = QStringLiteral("<Failed to refresh AST>");
  }
  if (!failure.isEmpty()) {
    model_.UpdateWatch(entry.Name, failure, QStringLiteral("?"), entry.Scope, false, {}, false, QString(), QString());
    Rebuild();
  }
}

// While a run is active, every root value is requested again. After that, every created, expanded,
// expandable node anywhere in the tree re-requests its current page. Without a run, the evaluated
// flags are reset instead. Rebuild runs in both cases.
void TWatchTreeManager::RefreshAll() {
  if (RunActive()) {
    for (int row = 0; row < model_.Count(); ++row) {
      Node* node = childAt(root_.get(), row);
      TWatchItem entry = model_.GetItem(row);
      QString failure;
      if (!entry.Node) {
        failure = QStringLiteral("<AST not found>");
      } else if (!requestVariable(node, entry.Name, entry.Node)) {
        failure = QStringLiteral("<Invalid expression>");
      }
      if (!failure.isEmpty()) {
        model_.UpdateWatch(entry.Name, failure, QStringLiteral("?"), entry.Scope, false, {}, false, QString(), QString());
      }
    }
    // Walks the tree depth-first so nested open collections are refreshed at their own current
    // page.
    std::function<void(Node*)> pages = [&](Node* parent) {
      for (const std::unique_ptr<Node>& child : parent->children) {
        if (!child || !child->initialized) continue;
        if (child->expanded && child->data.Item.Expandable && child->data.Item.Node) {
          requestPage(child.get(), child->data.Item.Name.trimmed(), child->data.Item.Node,
                      std::max(0, child->data.CurrentPage), PageSize(), NewRequestId(child.get()));
        }
        pages(child.get());
      }
    };
    pages(root_.get());
  } else {
    model_.ResetEvaluated();
    // Answers of a finished run will not come.
    PendingManager.Clear();
  }
  Rebuild();
}

// ---- expansion ------------------------------------------------------------------------

void TWatchTreeManager::Expand(const QModelIndex& index) {
  Node* node = nodeOf(index);
  // Ignores the root and rows that are already open, so a repeated expand signal sends no second
  // request.
  if (node == nullptr || node == root_.get() || node->expanded) return;
  node->expanded = true;
  expandNode(node, true);
}

void TWatchTreeManager::Collapse(const QModelIndex& index) {
  Node* node = nodeOf(index);
  // Only clears the flag. The rows stay, so reopening shows them without rebuilding.
  if (node != nullptr && node != root_.get()) node->expanded = false;
}

bool TWatchTreeManager::IsExpanded(const QModelIndex& index) const {
  Node* node = nodeOf(index);
  return node != nullptr && node != root_.get() && node->expanded;
}

// Sends a page request when a run is active. With no run and no known total, it shows a full page
// of placeholders plus pagination, but only if no rows exist yet. Otherwise it sizes the rows for
// the page. For example, total 25, size 10, page 2 gives min(10, 5) = 5 entries plus pagination,
// so 6 rows. An unknown (negative) total gives a full page. A total of 0, or a page past the end,
// leaves just the pagination row.
void TWatchTreeManager::expandNode(Node* node, bool request) {
  ensureInitialized(node);
  TWatchNodeData& data = node->data;
  if (!node->hasChildren || !data.Item.Expandable) return;
  int pageSize = PageSize();
  bool active = RunActive();
  if (active && request && data.Item.Node) {
    requestPage(node, data.Item.Name.trimmed(), data.Item.Node, data.CurrentPage, pageSize, NewRequestId(node));
  }
  if (!active && data.TotalItems <= 0) {
    if (node->children.empty()) setChildCount(node, pageSize + 1);
    return;
  }
  int wanted = 1;
  if (data.TotalItems < 0) {
    wanted = pageSize + 1;
  } else if (data.TotalItems > 0) {
    int rows = std::min(pageSize, data.TotalItems - std::max(0, data.CurrentPage) * pageSize);
    wanted = rows < 0 ? 1 : rows + 1;
  }
  setChildCount(node, wanted);
}

void TWatchTreeManager::collapseNode(Node* node) {
  node->expanded = false;
  // The index is taken before the rows are dropped. The node itself stays; only its child rows are
  // destroyed.
  QModelIndex index = indexOf(node);
  setChildCount(node, 0);
  emit collapseRequested(index);
}

// Records the trimmed expression and the page of every created, expanded, expandable node below
// from. Rows are matched by text because Rebuild can recreate the nodes.
std::vector<TWatchTreeManager::Remembered> TWatchTreeManager::rememberExpanded(Node* from) const {
  std::vector<Remembered> remembered;
  std::function<void(Node*)> walk = [&](Node* parent) {
    for (const std::unique_ptr<Node>& child : parent->children) {
      if (!child || !child->initialized) continue;
      if (child->expanded && child->data.Item.Expandable) {
        remembered.push_back({child->data.Item.Name.trimmed(), child->data.CurrentPage});
      }
      walk(child.get());
    }
  };
  walk(from);
  return remembered;
}

void TWatchTreeManager::restoreExpanded(Node* from, const std::vector<Remembered>& remembered, bool request) {
  if (remembered.empty()) return;
  // Repeats whole passes until one opens nothing. Opening a node adds rows that may hold further
  // remembered expressions. Nodes already open are skipped, so the passes end.
  for (bool changed = true; changed;) {
    changed = false;
    std::function<void(Node*)> walk = [&](Node* parent) {
      for (int row = 0; row < static_cast<int>(parent->children.size()); ++row) {
        Node* child = parent->children[static_cast<size_t>(row)].get();
        if (child == nullptr) {
          // Missing nodes are created only under open parents or directly under from, so closed
          // branches are not filled.
          if (!parent->expanded && parent != from) continue;
          child = childAt(parent, row);
        }
        ensureInitialized(child);
        if (child->data.NodeKind == 2) continue;
        if (!child->expanded && child->data.Item.Expandable) {
          QString name = child->data.Item.Name.trimmed();
          auto found = std::find_if(remembered.begin(), remembered.end(),
                                    [&name](const Remembered& entry) { return entry.expression == name; });
          // Every row whose expression matches is reopened at the first remembered page for that
          // text, clamped to at least 0.
          if (found != remembered.end()) {
            child->data.CurrentPage = std::max(0, found->page);
            child->expanded = true;
            expandNode(child, request);
            emit expandRequested(indexOf(child));
            changed = true;
          }
        }
        if (child->expanded) walk(child);
      }
    };
    walk(from);
  }
}

// Syncs the root rows with the model. A root keeps its old page and total, and the total is raised
// to the fetched count. The page resets to 0 when it is past the fetched entries: with count 25
// and size 10, (25-1)/10 = 2, so page 3 resets while page 2 is kept.
void TWatchTreeManager::Rebuild() {
  std::vector<Remembered> remembered = rememberExpanded(root_.get());
  int pageSize = PageSize();
  setChildCount(root_.get(), model_.Count());
  for (int row = 0; row < model_.Count(); ++row) {
    Node* node = childAt(root_.get(), row);
    bool wasInitialized = node->initialized;
    bool wasExpandable = wasInitialized && node->data.Item.Expandable;
    int32_t page = wasInitialized ? node->data.CurrentPage : -1;
    int32_t total = wasInitialized ? node->data.TotalItems : 0;
    node->data = TWatchNodeData();
    node->data.Item = model_.GetItem(row);
    node->data.NodeKind = 0;
    node->initialized = true;
    bool expandable = node->data.Item.Expandable;
    // A root that stopped being expandable loses its rows before hasChildren is cleared.
    if (wasExpandable && !expandable) collapseNode(node);
    node->hasChildren = expandable;
    const TWatchChildren* list = model_.TryGetChildren(node->data.Item.Name);
    node->data.TotalItems = list != nullptr ? std::max(total, list->Count) : total;
    if (expandable) {
      if (page < 0 || list == nullptr || list->Count == 0 || (list->Count - 1) / pageSize < page) page = 0;
      node->data.CurrentPage = page;
    } else {
      node->data.CurrentPage = -1;
    }
    refreshRow(node);
    if (node->expanded && expandable) {
      // The page's rows again, for the page size in force; the entries come
      // from what was fetched, and a page not fetched yet is asked for.
      std::vector<Remembered> below = rememberExpanded(node);
      // Dropping every row first makes each entry node be created again and reread the fetched
      // entries.
      setChildCount(node, 0);
      expandNode(node, false);
      bool missing = false;
      // For example, page 1 with size 10 and total 25 checks indices 10 to 19. Any gap triggers a
      // request for the page.
      int first = page * pageSize;
      int last = std::min(node->data.TotalItems, first + pageSize);
      for (int i = first; i < last && list != nullptr; ++i) missing = missing || list->Fetched.count(i) == 0;
      if (missing && RunActive() && node->data.Item.Node) {
        requestPage(node, node->data.Item.Name.trimmed(), node->data.Item.Node, page, pageSize, NewRequestId(node));
      }
      restoreExpanded(node, below, false);
    }
  }
  // The remembered rows across the whole tree are reopened last, with requests, once every root
  // has been reset.
  restoreExpanded(root_.get(), remembered, true);
}

// x is the click position in the row, tested against the previous and next ranges. The buttons
// work only when the total exceeds the page size. The page changes in place on the parent. The
// request carries id -1, so the reply finds the parent by name, and updateChildNodes resizes the
// rows when it arrives.
void TWatchTreeManager::PaginationClick(const QModelIndex& index, int x) {
  Node* row = nodeOf(index);
  if (row == nullptr || row == root_.get()) return;
  ensureInitialized(row);
  Node* parent = row->parent;
  if (row->data.NodeKind != 2 || parent == nullptr || parent == root_.get()) return;
  if (!(PageSize() < parent->data.TotalItems)) return;
  int32_t& page = parent->data.CurrentPage;
  bool changed = false;
  if (x >= kPreviousStart && x <= kPreviousEnd && page > 0) {
    --page;
    changed = true;
  } else if (x >= kNextStart && x <= kNextEnd && page < row->data.PageCount - 1) {
    ++page;
    changed = true;
  }
  if (!changed) return;
  if (RunActive() && parent->data.Item.Node) {
    int pageSize = row->data.PageSize > 0 ? row->data.PageSize : PageSize();
    requestPage(parent, parent->data.Item.Name.trimmed(), parent->data.Item.Node, page, pageSize, -1);
  }
  refreshRow(row);
  refreshRow(parent);
}

// Applies the same conditions as PaginationClick, so the buttons drawn match what a click does.
TWatchTreeManager::PaginationButtons TWatchTreeManager::ButtonsOf(const QModelIndex& index) const {
  PaginationButtons buttons;
  Node* row = nodeOf(index);
  if (row == nullptr || row == root_.get()) return buttons;
  ensureInitialized(row);
  Node* parent = row->parent;
  if (row->data.NodeKind != 2 || parent == root_.get() || !(PageSize() < parent->data.TotalItems)) return buttons;
  buttons.visible = true;
  buttons.previousEnabled = parent->data.CurrentPage > 0;
  buttons.nextEnabled = parent->data.CurrentPage < row->data.PageCount - 1;
  return buttons;
}

// ---- replies ------------------------------------------------------------------------------

void TWatchTreeManager::ApplyReply(int32_t requestId, const QString& name, const QString& value, const QString& type,
                                   const QString& scope, int32_t totalItems, const std::vector<int32_t>& dimensions,
                                   bool hasRef, const QString& refId, const QString& refType) {
  // An id registered as a dependency of a pending watch feeds that watch, not a row.
  TPendingWatch* watch = nullptr;
  int32_t depIndex = -1;
  if (PendingManager.FindDependency(requestId, &watch, &depIndex)) {
    PendingManager.ForgetRequest(requestId);
    RequestNodes.erase(requestId);
    resolveDependency(watch, depIndex, value, type);
    return;
  }
  Node* node = nullptr;
  auto recorded = RequestNodes.find(requestId);
  if (recorded != RequestNodes.end()) {
    node = liveNode(recorded->second);
    RequestNodes.erase(recorded);
  }
  // An unknown id, or a node that has been destroyed, falls back to updating the model entry with
  // the same name.
  if (node == nullptr) {
    ApplyReplyByName(name, value, type, scope, dimensions, hasRef, refId, refType);
    return;
  }
  ensureInitialized(node);
  TWatchItem& item = node->data.Item;
  item.Value = value;
  item.TypeName = type;
  item.Scope = scope;
  item.Evaluated = true;
  // Expandability is decided again from the reply. An entry that is no longer expandable loses its
  // rows.
  item.Expandable = TWatchModel::IsExpandable(type, value);
  item.Dimensions = dimensions;
  item.HasRef = hasRef;
  item.RefId = refId;
  item.RefType = refType;
  if (item.Expandable) {
    node->data.TotalItems = totalItems;
    node->data.CurrentPage = std::max(0, node->data.CurrentPage);
    node->hasChildren = true;
  } else {
    node->data.TotalItems = 0;
    node->hasChildren = false;
    if (!node->children.empty()) collapseNode(node);
  }
  model_.UpdateWatch(item.Name, value, type, scope, true, dimensions, hasRef, refId, refType);
  refreshRow(node);
}

void TWatchTreeManager::ApplyReplyByName(const QString& name, const QString& value, const QString& type,
                                         const QString& scope, const std::vector<int32_t>& dimensions, bool hasRef,
                                         const QString& refId, const QString& refType) {
  // Rebuilds only when the model reports that an entry with this name was updated.
  if (model_.UpdateWatch(name, value, type, scope, true, dimensions, hasRef, refId, refType)) Rebuild();
}

// The payload is an object holding an optional request_id (an integer or numeric text) and a
// member named after the collection whose value is the page. The first member other than
// request_id (compared case-insensitively) is taken as that collection. A missing or non-integer
// count or page index reads as 0.
void TWatchTreeManager::HandlePageReply(const QString& data) {
  const ordered_json reply = DebugPayloadJson(data);
  if (!reply.is_object()) return;
  int32_t requestId = -1;
  auto id = reply.find("request_id");
  if (id != reply.end()) {
    if (id->is_number_integer()) {
      requestId = static_cast<int32_t>(id->get<int64_t>());
    } else if (id->is_string()) {
      bool ok = false;
      int number = QString::fromStdString(id->get<std::string>()).toInt(&ok);
      if (ok) requestId = number;
    }
  }
  Node* recorded = nullptr;
  if (requestId != -1) {
    auto found = RequestNodes.find(requestId);
    if (found != RequestNodes.end()) recorded = liveNode(found->second);
  }
  QString name;
  const ordered_json* page = nullptr;
  for (auto member = reply.begin(); member != reply.end(); ++member) {
    if (QString::fromStdString(member.key()).toLower() == QStringLiteral("request_id")) continue;
    name = QString::fromStdString(member.key());
    page = &member.value();
    break;
  }
  if (page == nullptr || !page->is_object()) return;
  auto text = [page](const char* key) {
    QString value;
    return TryGetJSONString(*page, key, &value) ? value : QString();
  };
  auto integer = [page](const char* key) {
    auto found = page->find(key);
    return found != page->end() && found->is_number_integer() ? static_cast<int32_t>(found->get<int64_t>()) : 0;
  };
  QString type = text("type");
  QString scope = text("scope");
  int32_t total = integer("total_items");
  int32_t pageIndex = integer("page_index");
  QString refId;
  bool hasRef = TryGetJSONString(*page, "ref_id", &refId);
  QString refType = text("ref_type");
  const std::vector<int32_t> dimensions = type == QStringLiteral("array") ? JsonDimensions(*page) : std::vector<int32_t>();
  int pageSize = PageSize();
  // For example, total 25 with size 10 gives 3 pages; a total of 0 or less gives 0.
  int32_t pageCount = total > 0 ? std::max(1, (total + pageSize - 1) / pageSize) : 0;
  auto items = page->find("items");
  // A page that reports an error, or has no items array, changes nothing.
  if (page->contains("error") || items == page->end() || !items->is_array()) return;

  // The model is updated before the rows, so the child nodes rebuilt below read the new entries.
  model_.EnsureChildren(name, total);
  model_.MarkCollection(name, type, scope, dimensions, hasRef, refId, refType);
  model_.ApplyPageItems(name, *items);

  // Without a live recorded node, the first created node with this name in depth-first order takes
  // the reply.
  Node* node = recorded != nullptr ? recorded : findByName(root_.get(), name);
  if (requestId != -1) RequestNodes.erase(requestId);
  if (node == nullptr) return;
  ensureInitialized(node);
  TWatchItem& item = node->data.Item;
  item.Dimensions = dimensions;
  item.TypeName = type;
  item.Scope = scope;
  item.HasRef = hasRef;
  item.RefId = refId;
  item.RefType = refType;
  item.Evaluated = true;
  item.Expandable = true;
  node->data.TotalItems = total;
  node->data.CurrentPage = std::max(0, node->data.CurrentPage);
  node->hasChildren = true;
  refreshRow(node);
  updateChildNodes(node, name, pageIndex, total, pageCount);
}

// Sizes the rows for the page that arrived. With total 25, size 10 and 3 pages, pages 0 and 1 get
// 10 entries and page 2 gets 25 - 20 = 5, each plus the pagination row. A mismatched name or a
// non-expandable node is left unchanged.
void TWatchTreeManager::updateChildNodes(Node* node, const QString& name, int32_t pageIndex, int32_t total,
                                         int32_t pageCount) {
  if (node->data.Item.Name != name || !node->data.Item.Expandable) return;
  int pageSize = PageSize();
  node->data.CurrentPage = pageIndex;
  node->data.TotalItems = total;
  int32_t rows = 0;
  if (total == 0 || pageCount < 1) {
    rows = 0;
  } else if (pageIndex < pageCount - 1) {
    rows = pageSize;
  } else {
    rows = total - pageIndex * pageSize;
  }
  rows = std::max(0, rows);
  std::vector<Remembered> below = rememberExpanded(node);
  node->hasChildren = total >= 1 || node->data.Item.Expandable;
  // Shrinking to zero before regrowing creates each entry node again, so it rereads the model.
  // Remembered open rows beneath are then reopened if the node itself is open.
  setChildCount(node, 0);
  setChildCount(node, rows + 1);
  if (node->expanded) restoreExpanded(node, below, true);
}

// ---- the pending resolver ----------------------------------------------------------------

bool TWatchTreeManager::TryResolvePending(Node* node, const QString& expression,
                                          const std::shared_ptr<const TSymbolNode>& tree, bool isPage, int page,
                                          int pageSize) {
  if (!tree) return false;
  std::vector<TWatchDependency> dependencies = AnalyzeDependencies(tree.get());
  if (dependencies.empty()) return false;
  TPendingWatch* watch =
      PendingManager.NewPending(node->key, expression, tree, WatchExpressionNode(tree.get()), isPage, page, pageSize);
  for (const TWatchDependency& dependency : dependencies) PendingManager.AddDependency(watch, dependency);
  SendDependencies(watch);
  return true;
}

// Without a run, the watch is discarded. Each unresolved dependency is handled by its kind:
// identifiers are requested by path; dot and index expressions become nested watches, or a direct
// request when they have no dependencies of their own; infix expressions become nested binary
// watches; calls and other forms resolve at once as errors.
void TWatchTreeManager::SendDependencies(TPendingWatch* watch) {
  if (!RunActive()) {
    PendingManager.Discard(watch);
    return;
  }
  Node* node = liveNode(watch->RequestNode);
  for (int32_t i = 0; i < PendingManager.DependencyCount(watch); ++i) {
    // Checked on each pass because a nested resolution can discard this watch partway through the
    // loop.
    if (!PendingManager.Owns(watch)) return;
    TWatchDependency& dependency = watch->Dependencies[static_cast<size_t>(i)];
    const TSymbolNode* tree = dependency.ExpressionTree;
    if (tree == nullptr || dependency.Resolved) continue;
    switch (tree->Kind) {
      case ntIdentifier: {
        // With the row gone, the dependency stays unresolved and no request is sent.
        if (node == nullptr) break;
        int32_t id = NewRequestId(node);
        PendingManager.RegisterDependency(watch, i, id);
        // The identifier's own tree is part of the watch's tree (kept alive by the watch).
        debugManager_->RequestVariableWithPath(dependency.Expression, BuildPath(tree), id);
        break;
      }
      case ntInfixDotExpr:
      case ntIndexExpr: {
        TPendingWatch* nested =
            PendingManager.NewPending(watch->RequestNode, dependency.Expression, watch->TreeOwner, tree, false, 0, 10);
        nested->Parent = watch;
        nested->ParentDepIndex = i;
        std::vector<TWatchDependency> inner = AnalyzeDependencies(tree);
        if (!inner.empty()) {
          for (const TWatchDependency& entry : inner) PendingManager.AddDependency(nested, entry);
          SendDependencies(nested);
        } else {
          PendingManager.Discard(nested);
          if (node == nullptr) break;
          int32_t id = NewRequestId(node);
          PendingManager.RegisterDependency(watch, i, id);
          debugManager_->RequestVariableWithPath(dependency.Expression, BuildPath(tree), id);
        }
        break;
      }
      case ntInfixExpr: {
        TPendingWatch* nested =
            PendingManager.NewPending(watch->RequestNode, dependency.Expression, watch->TreeOwner, tree, false, 0, 10);
        nested->Parent = watch;
        nested->ParentDepIndex = i;
        nested->IsBinary = true;
        std::vector<TWatchDependency> operands = AnalyzeOperands(tree);
        if (!operands.empty()) {
          for (const TWatchDependency& operand : operands) PendingManager.AddDependency(nested, operand);
          SendDependencies(nested);
        } else {
          ResolvePending(nested);
        }
        break;
      }
      case ntCallExpr:
        dependency.Value = QStringLiteral("<function call not supported>");
        dependency.TypeName = QStringLiteral("error");
        dependency.Resolved = true;
        break;
      default:
        dependency.Value = QStringLiteral("<unsupported expression>");
        dependency.TypeName = QStringLiteral("error");
        dependency.Resolved = true;
        break;
    }
  }
  // Covers dependencies that all resolved during the loop, such as errors or immediate binary
  // results, which no reply will trigger.
  if (PendingManager.Owns(watch) && TPendingWatchManager::AllResolved(watch)) ResolvePending(watch);
}

// Replies for a watch that is no longer owned are ignored. The last dependency to resolve triggers
// ResolvePending.
void TWatchTreeManager::resolveDependency(TPendingWatch* watch, int32_t index, const QString& value, const QString& type) {
  if (!PendingManager.Owns(watch)) return;
  TWatchDependency& dependency = watch->Dependencies[static_cast<size_t>(index)];
  dependency.Value = value;
  dependency.TypeName = type;
  dependency.Resolved = true;
  dependency.RequestId = -1;
  if (TPendingWatchManager::AllResolved(watch)) ResolvePending(watch);
}

void TWatchTreeManager::ResolvePending(TPendingWatch* watch) {
  TPendingWatch* parent = watch->Parent;
  // A nested binary watch is evaluated here without a request. Its result, or "<eval error>",
  // becomes the parent's dependency, which can resolve further up the chain. The index is read
  // before Discard because the watch is invalid afterwards.
  if (watch->IsBinary && parent != nullptr) {
    std::optional<EvaluatedValue> result = EvaluateExpression(watch->ExpressionTree, watch->Dependencies);
    int32_t index = watch->ParentDepIndex;
    PendingManager.Discard(watch);
    resolveDependency(parent, index, result ? result->value : QStringLiteral("<eval error>"),
                      result ? result->typeName : QStringLiteral("error"));
    return;
  }
  auto discardAll = [this, watch] {
    TPendingWatch* top = watch;
    while (top->Parent != nullptr) top = top->Parent;
    PendingManager.Discard(top);
  };
  Node* node = liveNode(watch->RequestNode);
  // The row that asked is gone (deleted), or the run ended: nothing is sent.
  if (!RunActive() || node == nullptr) {
    discardAll();
    return;
  }
  ordered_json path = BuildResolvedPath(watch->ExpressionTree, watch->Dependencies);
  // A nested watch sends its resolved path as a dependency request of its parent. An empty path
  // turns into an error value for the parent. The expression is copied before Discard because the
  // watch is invalid afterwards.
  if (parent != nullptr) {
    int32_t index = watch->ParentDepIndex;
    QString expression = watch->Expression;
    PendingManager.Discard(watch);
    if (path.empty()) {
      resolveDependency(parent, index, QStringLiteral("<path error>"), QStringLiteral("error"));
      return;
    }
    int32_t id = NewRequestId(node);
    PendingManager.RegisterDependency(parent, index, id);
    debugManager_->RequestVariableWithPath(expression, std::move(path), id);
    return;
  }
  // A top-level watch sends its path as a page or variable request under a new id for its row. An
  // empty path sends nothing, and the watch is discarded in both cases.
  if (!path.empty()) {
    int32_t id = NewRequestId(node);
    if (watch->IsPageRequest) {
      debugManager_->RequestPageWithPath(watch->Expression, std::move(path), watch->Page, watch->PageSize, id);
    } else {
      debugManager_->RequestVariableWithPath(watch->Expression, std::move(path), id);
    }
  }
  PendingManager.Discard(watch);
}
