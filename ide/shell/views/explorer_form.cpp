/*
 * Shows the project's nodes as a two-column tree (name, size) and turns toolbar buttons, popup
 * entries, double-clicks and drag-and-drop into calls on ExplorerCommands, which is built with
 * this widget and the current editor access. The first item of each row carries the node's id,
 * kind and size under custom roles, and every step from the view back to the project goes through
 * that id and FindNodeById. AddTreeNode, RemoveTreeNode, UpdateTreeNode and MoveTreeNode patch the
 * model one node at a time, while SetupTree and RefreshTree rebuild it from the project's roots. A
 * delegate paints the kind colours, the main file and cached image thumbnails.
 */
#include "ide/shell/views/explorer_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/icons/icons.h"
#include "ide/icons/colours.h"

namespace {

using DropPosition = ExplorerCommands::DropPosition;

// Kinds not listed here, including any new kind, are drawn in white.
QColor KindColour(int kind) {
  switch (kind) {
    case pnFolder: return RgbColour(0xD4D4D4);
    case pnCode: return RgbColour(0xE0E0E0);
    case pnImage: return RgbColour(0xFFD25A);
    case pnSprite: return RgbColour(0x70E070);
    case pnTileMap: return RgbColour(0x70C0FF);
    case pnMusic: return RgbColour(0xFFA0DD);
    case pnTextDocument: return RgbColour(0xE8D8B8);
    default: return Qt::white;
  }
}

QIcon KindIcon(int kind) {
  switch (kind) {
    case pnFolder: return ZorvIcon(QStringLiteral("folder"));
    case pnCode: return ZorvIcon(QStringLiteral("code"));
    case pnTextDocument: return ZorvIcon(QStringLiteral("suggest-text"));
    case pnSprite: return ZorvIcon(QStringLiteral("sprites"));
    case pnTileMap: return ZorvIcon(QStringLiteral("tilemap"));
    case pnMusic: return ZorvIcon(QStringLiteral("music"));
    default: return QIcon();  // images show their thumbnail
  }
}

// Editors that are not there: nothing opens or closes; new music files come
// from the installed templates.
class NoEditors : public ExplorerEditorAccess {
 public:
  void OpenNode(TProjectNode&) override {}
  void NodePathChanged(TProjectNode&) override {}
  void CloseNode(int32_t, int32_t) override {}
  std::optional<int> ChooseMusicTemplate() override { return ChooseInstalledMusicTemplate(); }
  QString MusicTemplateText(int templateIndex) override { return InstalledMusicTemplateText(templateIndex); }
};

// Colours by kind, the main file bold with its dot, thumbnails of images.
class ExplorerItemDelegate : public QStyledItemDelegate {
 public:
  explicit ExplorerItemDelegate(TFormExplorer& explorer) : QStyledItemDelegate(&explorer), explorer_(explorer) {}

  // Kind and id are read from column 0, so the size cell is painted in the same colour as its
  // name. The main file is always light blue; otherwise a selected row is white and an unselected
  // row takes its kind colour. Text and HighlightedText both get that colour, so selection changes
  // it only by that rule.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QModelIndex first = index.siblingAtColumn(0);
    const int kind = first.data(TFormExplorer::NodeTypeRole).toInt();
    const int32_t id = first.data(TFormExplorer::NodeIdRole).toInt();
    const TProjectManager& project = explorer_.project();
    // A main file counts only while a main file name is set, so a MainFileId left over with an
    // empty name marks no row.
    const bool isMain = !project.MainFileName.isEmpty() && project.MainFileId == id;
    const bool selected = item.state & QStyle::State_Selected;
    const QColor text = isMain ? RgbColour(0x87CEFA) : selected ? QColor(Qt::white) : KindColour(kind);
    item.palette.setColor(QPalette::Text, text);
    item.palette.setColor(QPalette::HighlightedText, text);
    item.palette.setColor(QPalette::Highlight, RgbColour(0x304050));
    if (isMain) item.font.setBold(true);
    // The size column needs only the recoloured palette and is painted normally.
    if (index.column() != 0) {
      QStyledItemDelegate::paint(painter, item, index);
      return;
    }
    // The row's background over the whole cell, then the content moved right
    // to make room for the thumbnail or the main-file dot.
    QStyleOptionViewItem background(item);
    // This copy loses its text and icon, so drawPrimitive paints only the panel, selection
    // highlight included, across the full unshifted cell.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    const QRect cell = item.rect;
    // Example: for a cell starting at x = 0, an image row puts its text at 30 and its thumbnail at
    // max(4, 30 - 28) = 4. A main-file row puts its text at 16 and the 9-pixel dot at 16 - 13 = 3,
    // which ends before the text.
    const int shift = kind == pnImage ? 30 : isMain ? 16 : 0;
    item.rect.adjust(shift, 0, 0, 0);
    QStyledItemDelegate::paint(painter, item, index);
    // save and restore stop the antialiasing, pen and brush set here from carrying over to later
    // rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind == pnImage) {
      QPixmap thumbnail = explorer_.Thumbnail(id);
      // An image that cannot be read falls back to the generic images icon at 24 x 24.
      if (thumbnail.isNull()) thumbnail = ZorvIcon(QStringLiteral("images")).pixmap(24, 24);
      // The 24-pixel picture is centred vertically by placing its top 12 pixels above the cell's
      // centre.
      painter->drawPixmap(std::max(cell.left() + 4, item.rect.left() - 28), cell.center().y() - 12, thumbnail);
    } else if (isMain) {
      const int left = item.rect.left() - 13;
      painter->setPen(QPen(RgbColour(0x4682B4), 1));
      painter->setBrush(RgbColour(0x87CEFA));
      painter->drawEllipse(QRect(left, cell.center().y() - 4, 9, 9));
    }
    painter->restore();
  }

  // Rows of pictures are high enough for their 24 x 24 thumbnails.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.siblingAtColumn(0).data(TFormExplorer::NodeTypeRole).toInt() == pnImage) {
      // 26 leaves one pixel above and below the 24-pixel thumbnail that paint centres in the row.
      size.setHeight(std::max(size.height(), 26));
    }
    return size;
  }

 private:
  TFormExplorer& explorer_;
};

}  // namespace

// --- the tree view -----------------------------------------------------------------

ExplorerTreeView::ExplorerTreeView(TFormExplorer& explorer) : QTreeView(&explorer), explorer_(explorer) {
  // The view handles drops itself: dropEvent sets IgnoreAction, so the model is never changed by
  // Qt's own item move.
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

// The offered actions are ignored. The drag carries only the node's id as text under kDragFormat
// and is always run as a move.
void ExplorerTreeView::startDrag(Qt::DropActions) {
  TProjectNode* node = explorer_.SelectedNode();
  if (node == nullptr || node->IsFolder()) return;  // folders are never moved
  auto* data = new QMimeData;
  data->setData(QLatin1String(TFormExplorer::kDragFormat), QByteArray::number(node->Id));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction);
}

// A drag is accepted only in the explorer's format, only from this view or from a source with no
// widget, and only while its id still matches the selected node. A stale or outside payload
// therefore cannot move a different node.
bool ExplorerTreeView::acceptsDrag(const QDropEvent* event) const {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !data->hasFormat(QLatin1String(TFormExplorer::kDragFormat))) return false;
  if (event->source() != nullptr && event->source() != this) return false;
  TProjectNode* selected = explorer_.SelectedNode();
  return selected != nullptr && data->data(QLatin1String(TFormExplorer::kDragFormat)).toInt() == selected->Id;
}

// Any other indicator position, such as a drop on the empty viewport, gives nullopt, and the drop
// is refused.
std::optional<DropPosition> ExplorerTreeView::dropPosition() const {
  switch (dropIndicatorPosition()) {
    case AboveItem: return DropPosition::Above;
    case BelowItem: return DropPosition::Below;
    case OnItem: return DropPosition::OnItem;
    default: return std::nullopt;
  }
}

void ExplorerTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptsDrag(event)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ExplorerTreeView::dragMoveEvent(QDragMoveEvent* event) {
  QTreeView::dragMoveEvent(event);  // places the drop indicator and scrolls
  const QModelIndex target = indexAt(event->position().toPoint());
  std::optional<DropPosition> position = dropPosition();
  // ExplorerCommands::CanDrop has the final say. It gets the node under the cursor, or null when
  // the cursor is over empty space.
  if (acceptsDrag(event) && position && explorer_.CanDropOn(target, *position)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void ExplorerTreeView::dropEvent(QDropEvent* event) {
  // Target and position are read first, because setState(NoState) below ends the drag state that
  // dropIndicatorPosition reports.
  const QModelIndex target = indexAt(event->position().toPoint());
  std::optional<DropPosition> position = dropPosition();
  // The explorer moves the item itself once the model has moved the file.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // Leaving drag mode and repainting clears the indicator even when the drop is then refused.
  setState(NoState);
  viewport()->update();
  if (acceptsDrag(event) && position) explorer_.DropOn(target, *position);
}

void ExplorerTreeView::mousePressEvent(QMouseEvent* event) {
  // A click on empty space clears both the selection and the current index, so SelectedNode gives
  // null and the popup's node entries are disabled.
  if (!indexAt(event->position().toPoint()).isValid()) {
    clearSelection();
    setCurrentIndex(QModelIndex());
  }
  QTreeView::mousePressEvent(event);
}

// --- the explorer ------------------------------------------------------------------

TFormExplorer::TFormExplorer(TProjectManager& project, QWidget* parent, ExplorerEditorAccess* editors)
    : QWidget(parent),
      project_(project),
      editors_(editors),
      noEditors_(std::make_unique<NoEditors>()) {
  setWindowTitle(QStringLiteral("Explorer"));
  // editors_ is never null: NoEditors stands in, and commands_ is bound to whichever access is
  // used.
  if (editors_ == nullptr) editors_ = noEditors_.get();
  commands_ = std::make_unique<ExplorerCommands>(project_, *this, *editors_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Project:"), this));
  projectName_ = new QLineEdit(this);
  projectName_->setReadOnly(true);
  nameRow->addWidget(projectName_, 1);
  layout->addLayout(nameRow);

  auto* tools = new QHBoxLayout;
  // The hint is both the tooltip and the object name. toolButton() finds buttons by object name,
  // so these strings must match the button names in UpdateEditorCommands' table.
  auto addTool = [&](const char* hint, const char* icon, auto handler) {
    auto* button = new QToolButton(this);
    button->setToolTip(QLatin1String(hint));
    button->setObjectName(QLatin1String(hint));
    button->setIcon(ZorvIcon(QLatin1String(icon)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, handler);
    tools->addWidget(button);
  };
  using K = ExplorerCommands::NewFileKind;
  addTool("New Source Code", "code", [this] { commands_->NewFile(K::Code); });
  addTool("Import Image", "images", [this] { commands_->ImportImage(); });
  addTool("New Sprite", "sprites", [this] { commands_->NewFile(K::Sprite); });
  addTool("New Music", "music", [this] { NewMusicFile(); });
  addTool("New TileMap", "tilemap", [this] { commands_->NewFile(K::TileMap); });
  addTool("New Folder", "folder", [this] { commands_->NewFolder(); });
  addTool("Delete File", "delete", [this] { commands_->DeleteSelected(); });
  tools->addStretch(1);
  layout->addLayout(tools);

  mainFile_ = new QComboBox(this);
  mainFile_->setToolTip(QStringLiteral("Main file"));
  mainFile_->setStyleSheet(QStringLiteral("QComboBox { color: #AADDFF; }"));
  // activated fires only on a user's choice, not on setCurrentIndex, so RefreshMainFileList never
  // writes a main file back to the project.
  connect(mainFile_, &QComboBox::activated, this, &TFormExplorer::ChooseMainFile);
  layout->addWidget(mainFile_);
  auto* outputRow = new QHBoxLayout;
  outputRow->addWidget(new QLabel(QStringLiteral("Ouput:"), this));
  outputName_ = new QLineEdit(this);
  outputName_->setObjectName(QStringLiteral("edOuputZorv"));
  outputRow->addWidget(outputName_, 1);
  layout->addLayout(outputRow);

  auto* filterRow = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("(Filter)"));
  filter_->setClearButtonEnabled(true);
  // The placeholder text, if typed in literally, is treated as no filter.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    ApplyFilter(text == QLatin1String("(Filter)") ? QString() : text);
  });
  filterRow->addWidget(filter_, 1);
  auto* clearFilter = new QToolButton(this);
  clearFilter->setObjectName(QStringLiteral("btCancelFilter"));
  clearFilter->setIcon(ZorvIcon(QStringLiteral("clear")));
  clearFilter->setAutoRaise(true);
  // clear() signals only when the text was not already empty; the explicit call resets the rows in
  // either case.
  connect(clearFilter, &QToolButton::clicked, this, [this] {
    filter_->clear();
    ApplyFilter(QString());
  });
  filterRow->addWidget(clearFilter);
  layout->addLayout(filterRow);

  model_ = new QStandardItemModel(this);
  tree_ = new ExplorerTreeView(*this);
  tree_->setModel(model_);
  tree_->setItemDelegate(new ExplorerItemDelegate(*this));
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Names are not edited in place; renaming goes through the commands.
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  tree_->setIconSize(QSize(20, 20));
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette colours = tree_->palette();
  colours.setColor(QPalette::Highlight, RgbColour(0x304050));  // also the branch area of a selected row
  tree_->setPalette(colours);
  tree_->header()->setStyleSheet(QStringLiteral(
      "QHeaderView::section { background: #303030; color: #D4D4D4; border: none; "
      "border-right: 1px solid #808080; border-bottom: 1px solid #808080; padding: 2px 4px; }"));
  // A double-click on either column opens the node, because NodeOf maps any index to the row's
  // first item.
  connect(tree_, &QTreeView::doubleClicked, this, &TFormExplorer::OpenNode);
  connect(tree_, &QWidget::customContextMenuRequested, this, &TFormExplorer::ShowPopup);
  layout->addWidget(tree_, 1);

  popup_ = new QMenu(this);
  // The entry text doubles as its key for action(), so UpdateEditorCommands and UpdatePopupMenu
  // must use these exact texts.
  auto addAction = [&](const char* text, auto handler) {
    QAction* action = popup_->addAction(QLatin1String(text));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  addAction("Set Main", [this] { commands_->SetMain(SelectedNode()); });
  popup_->addSeparator();
  addAction("New Source", [this] { commands_->NewFile(K::Code); });
  addAction("New Image", [this] { commands_->ImportImage(); });
  addAction("New Sprite", [this] { commands_->NewFile(K::Sprite); });
  addAction("New TileMap", [this] { commands_->NewFile(K::TileMap); });
  addAction("New Music", [this] { NewMusicFile(); });
  addAction("New Folder", [this] { commands_->NewFolder(); });
  popup_->addSeparator();
  addAction("Open in Explorer", [this] { RevealInFileManager(SelectedNode()); });
  popup_->addSeparator();
  // Rename starts disabled; UpdatePopupMenu enables it for any selected node that is not a folder
  // before each showing.
  addAction("Rename File", [this] { commands_->RenameSelected(); })->setEnabled(false);
  addAction("Delete File", [this] { commands_->DeleteSelected(); });
  popup_->setToolTipsVisible(true);
  // The enabled state is worked out again on every showing, so it follows the selection at that
  // moment.
  connect(popup_, &QMenu::aboutToShow, this, &TFormExplorer::UpdatePopupMenu);

  UpdateEditorCommands();
  SetupTree();
}

TFormExplorer::~TFormExplorer() = default;

void TFormExplorer::setEditors(ExplorerEditorAccess* editors) {
  // A null argument brings NoEditors back. commands_ is rebuilt because it takes the editor access
  // by reference when it is constructed.
  editors_ = editors != nullptr ? editors : noEditors_.get();
  commands_ = std::make_unique<ExplorerCommands>(project_, *this, *editors_);
  UpdateEditorCommands();
}

// Enables or disables each new-file command by whether the current editor access has an editor for
// that kind. The button and popup entry are found by their texts and get a tooltip explaining why
// they are disabled.
void TFormExplorer::UpdateEditorCommands() {
  struct Command {
    const char* button;
    const char* entry;
    int32_t kind;
  };
  static constexpr Command kCommands[] = {
      {"New Source Code", "New Source", pnCode}, {"Import Image", "New Image", pnImage},
      {"New Sprite", "New Sprite", pnSprite},    {"New TileMap", "New TileMap", pnTileMap},
      {"New Music", "New Music", pnMusic},
  };
  for (const Command& command : kCommands) {
    const bool available = editors_->HasEditorFor(command.kind);
    const QString missing = QStringLiteral("%1: the window that edits these files is not in this build.");
    // A button or entry that cannot be found is skipped without error.
    if (QToolButton* button = toolButton(QLatin1String(command.button))) {
      button->setEnabled(available);
      button->setToolTip(available ? QLatin1String(command.button) : missing.arg(QLatin1String(command.button)));
    }
    if (QAction* entry = action(QLatin1String(command.entry))) {
      entry->setEnabled(available);
      entry->setToolTip(available ? QString() : missing.arg(QLatin1String(command.entry)));
    }
  }
}

void TFormExplorer::adoptEditors(std::unique_ptr<ExplorerEditorAccess> editors) {
  // The new access is installed before ownership moves. The previously owned access is destroyed
  // only at the assignment, after commands_ already points at the new one.
  setEditors(editors.get());
  ownedEditors_ = std::move(editors);
}

void TFormExplorer::closeEvent(QCloseEvent* event) { event->ignore(); }  // stays for the IDE's lifetime

// Linear search by exact text that gives the first match, or null when nothing matches.
QAction* TFormExplorer::action(const QString& text) const {
  for (QAction* entry : popup_->actions()) {
    if (entry->text() == text) return entry;
  }
  return nullptr;
}

QToolButton* TFormExplorer::toolButton(const QString& hint) const { return findChild<QToolButton*>(hint); }

// --- building the tree --------------------------------------------------------------

QString TFormExplorer::FormatFileSize(int64_t size) {
  // Example: 1536 gives "1.50 KB" and 1048576 gives "1.00 MB".
  if (size < 1024) return QStringLiteral("%1 Bytes").arg(size);
  if (size < 1048576) return QString::asprintf("%.2f KB", static_cast<double>(size) / 1024.0);
  return QString::asprintf("%.2f MB", static_cast<double>(size) / 1048576.0);
}

// Both cells get the same flags, so either cell of a row acts alike: folders accept drops and
// files can be dragged. Only the name item holds the id, kind and size roles.
QList<QStandardItem*> TFormExplorer::MakeRow(const TProjectNode& node) {
  auto* name = new QStandardItem(KindIcon(node.NodeType), node.Name);
  name->setData(node.Id, NodeIdRole);
  name->setData(node.NodeType, NodeTypeRole);
  name->setData(QVariant::fromValue<qlonglong>(node.FileSize), FileSizeRole);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  flags |= node.IsFolder() ? Qt::ItemIsDropEnabled : Qt::ItemIsDragEnabled;
  name->setFlags(flags);
  auto* size = new QStandardItem;
  size->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (node.IsFolder() ? Qt::ItemIsDropEnabled : Qt::ItemIsDragEnabled));
  if (node.IsFolder()) {
    // The count covers direct children only, not everything nested below; a single child reads "1
    // item".
    const size_t count = node.Children.size();
    size->setText(count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count));
  } else if (node.NodeType >= pnCode && node.NodeType <= pnTextDocument) {
    size->setText(FormatFileSize(node.FileSize));
  }
  size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return {name, size};
}

void TFormExplorer::AddSubtree(QStandardItem* parent, const TProjectNode& node) {
  QList<QStandardItem*> row = MakeRow(node);
  parent->appendRow(row);
  // Children hang under the row's first item, which is where the tree shows nested rows.
  for (const auto& child : node.Children) AddSubtree(row[0], *child);
}

void TFormExplorer::BuildTree(bool expandFolders) {
  // Thumbnails are dropped with the model, so images are read again after a rebuild.
  thumbnails_.clear();
  model_->clear();
  // clear() also removes the header items, so the labels have to be set again each time.
  model_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
  for (const auto& root : project_.Roots) AddSubtree(model_->invisibleRootItem(), *root);
  tree_->header()->resizeSection(0, 300);
  tree_->header()->resizeSection(1, 100);
  if (expandFolders) {
    // SetupTree builds the tree expanded and RefreshTree builds it collapsed.
    tree_->expandAll();
  } else {
    tree_->collapseAll();
  }
}

void TFormExplorer::SetupTree() {
  BuildTree(true);
  RefreshMainFileList();
  projectName_->setText(project_.ProjectName);
}

void TFormExplorer::RefreshTree() {
  // Signals are blocked so that clearing the filter does not run ApplyFilter over a model that is
  // about to be replaced; the rebuilt rows start unhidden.
  filter_->blockSignals(true);
  filter_->clear();
  filter_->blockSignals(false);
  BuildTree(false);
  RefreshMainFileList();
  projectName_->setText(project_.ProjectName);
}

void TFormExplorer::ForEachItem(const std::function<void(QStandardItem*)>& visit) const {
  // Depth-first in display order, visiting only the first-column items.
  std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
    for (int row = 0; row < parent->rowCount(); ++row) {
      QStandardItem* item = parent->child(row, 0);
      visit(item);
      walk(item);
    }
  };
  walk(model_->invisibleRootItem());
}

QStandardItem* TFormExplorer::FindTreeNodeById(int32_t id) const {
  QStandardItem* found = nullptr;
  ForEachItem([&](QStandardItem* item) {
    // The walk goes on after a match, but only the first item found in display order is kept; the
    // result is null when the id is absent. Each call scans the whole tree.
    if (found == nullptr && item->data(NodeIdRole).toInt() == id) found = item;
  });
  return found;
}

// Any column maps to the row's first item, which holds the roles.
QStandardItem* TFormExplorer::ItemOf(const QModelIndex& index) const {
  return index.isValid() ? model_->itemFromIndex(index.siblingAtColumn(0)) : nullptr;
}

TProjectNode* TFormExplorer::NodeOf(const QModelIndex& index) const {
  QStandardItem* item = ItemOf(index);
  // Null also when the id is no longer in the project.
  return item != nullptr ? project_.FindNodeById(item->data(NodeIdRole).toInt()) : nullptr;
}

void TFormExplorer::SelectNode(int32_t id) {
  QStandardItem* item = FindTreeNodeById(id);
  if (item == nullptr) return;
  tree_->setCurrentIndex(item->index());
  // Rows selection covers both cells of the row, replacing any earlier selection.
  tree_->selectionModel()->select(item->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  tree_->scrollTo(item->index(), QAbstractItemView::PositionAtCenter);
}

TProjectNode* TFormExplorer::SelectedNode() {
  const QModelIndexList selected = tree_->selectionModel()->selectedRows(0);
  return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

// The size cell is found in column 1 of the same row under the folder's parent. A null item, which
// callers pass for the top level, is ignored.
void TFormExplorer::UpdateSizeText(QStandardItem* folderItem) {
  if (folderItem == nullptr) return;
  const TProjectNode* node = project_.FindNodeById(folderItem->data(NodeIdRole).toInt());
  QStandardItem* parent = folderItem->parent() != nullptr ? folderItem->parent() : model_->invisibleRootItem();
  QStandardItem* size = parent->child(folderItem->row(), 1);
  if (node == nullptr || size == nullptr) return;
  const size_t count = node->Children.size();
  size->setText(count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count));
}

void TFormExplorer::NewMusicFile() { commands_->NewFile(ExplorerCommands::NewFileKind::Music); }

void TFormExplorer::AddTreeNode(int32_t parentId, TProjectNode& node) {
  // A negative or unknown parent id puts the node at the top level.
  QStandardItem* parent = parentId >= 0 ? FindTreeNodeById(parentId) : nullptr;
  QStandardItem* target = parent != nullptr ? parent : model_->invisibleRootItem();
  QList<QStandardItem*> row = MakeRow(node);
  target->appendRow(row);
  if (parent != nullptr) {
    tree_->expand(parent->index());
    UpdateSizeText(parent);
  }
  // The new row is selected, so later commands that act on the selection act on it.
  SelectNode(node.Id);
}

void TFormExplorer::RemoveTreeNode(int32_t nodeId) {
  QStandardItem* item = FindTreeNodeById(nodeId);
  if (item == nullptr) return;
  QStandardItem* parent = item->parent();
  (parent != nullptr ? parent : model_->invisibleRootItem())->removeRow(item->row());
  thumbnails_.erase(nodeId);
  // For a top-level node parent is null, and UpdateSizeText then does nothing.
  UpdateSizeText(parent);
}

void TFormExplorer::UpdateTreeNode(TProjectNode& node) {
  QStandardItem* item = FindTreeNodeById(node.Id);
  if (item == nullptr) return;
  item->setText(node.Name);
  item->setData(QVariant::fromValue<qlonglong>(node.FileSize), FileSizeRole);
}

void TFormExplorer::MoveTreeNode(int32_t nodeId, int32_t destinationId) {
  QStandardItem* item = FindTreeNodeById(nodeId);
  QStandardItem* destination = FindTreeNodeById(destinationId);
  if (item == nullptr || destination == nullptr) return;
  QStandardItem* oldParent = item->parent() != nullptr ? item->parent() : model_->invisibleRootItem();
  // takeRow detaches both cells without deleting them, so the same items, children included, are
  // attached again below.
  QList<QStandardItem*> row = oldParent->takeRow(item->row());
  // The model appends a moved node at the end of its new folder; so does the tree.
  destination->appendRow(row);
  tree_->expand(destination->index());
  // A top-level old parent has no size cell, so null is passed instead.
  UpdateSizeText(oldParent == model_->invisibleRootItem() ? nullptr : oldParent);
  UpdateSizeText(destination);
  SelectNode(nodeId);
}

// --- main file ---------------------------------------------------------------------

void TFormExplorer::RefreshMainFileList() {
  // The combo box's choice is read before clear() empties it.
  const int32_t remembered = GetMainFileId();
  const int32_t wanted = remembered >= 0 ? remembered : project_.MainFileId;
  mainFile_->clear();
  std::function<void(const TProjectNode&)> walk = [&](const TProjectNode& node) {
    // Only code files are offered, and the walk descends only into folders.
    if (node.IsCodeFile()) mainFile_->addItem(node.Name, node.Id);
    if (node.IsFolder()) {
      for (const auto& child : node.Children) walk(*child);
    }
  };
  for (const auto& root : project_.Roots) walk(*root);
  // A positive project MainFileId wins; otherwise the earlier combo choice, or the project's id
  // when there was none, is used. Example: MainFileId 0 and combo id 7 reselects 7. When the id is
  // not listed, findData gives -1 and no entry is current.
  int index = mainFile_->findData(project_.MainFileId > 0 ? project_.MainFileId : wanted);
  mainFile_->setCurrentIndex(index);
  tree_->viewport()->update();
}

int32_t TFormExplorer::GetMainFileId() const {
  // Gives -1 while no entry is current, for example when the project has no code files.
  return mainFile_->currentIndex() >= 0 ? mainFile_->currentData().toInt() : -1;
}

void TFormExplorer::ChooseMainFile(int index) {
  if (index < 0) return;
  TProjectNode* node = project_.FindNodeById(mainFile_->itemData(index).toInt());
  if (node == nullptr) return;
  // Both the name and the id are set, because the delegate marks the main file only when the name
  // is non-empty and the id matches.
  project_.MainFileName = node->FileName;
  project_.MainFileId = node->Id;
  tree_->viewport()->update();
  editors_->MainFileChanged();
}

QString TFormExplorer::OutputName() const { return outputName_->text(); }
void TFormExplorer::SetOutputName(const QString& name) { outputName_->setText(name); }

// --- filter, opening, popup ------------------------------------------------------------

bool TFormExplorer::ApplyFilterBelow(QStandardItem* parent, const QString& upper) {
  // Gives whether any row below parent stays visible. The children are always filtered, even when
  // the name already matches, so every nested row gets its hidden state set. Example: with "SPR",
  // folder "Art" holding "hero.spr" stays shown and expanded because its child matches.
  bool anyVisible = false;
  for (int row = 0; row < parent->rowCount(); ++row) {
    QStandardItem* item = parent->child(row, 0);
    // Both sides are upper-cased with AsciiUpper, so matching ignores ASCII case.
    const bool nameMatches = AsciiUpper(item->text()).contains(upper);
    const bool childMatches = ApplyFilterBelow(item, upper);
    const bool visible = nameMatches || childMatches;
    tree_->setRowHidden(row, parent->index(), !visible);
    if (visible && item->data(NodeTypeRole).toInt() == pnFolder) tree_->expand(item->index());
    anyVisible |= visible;
  }
  return anyVisible;
}

void TFormExplorer::ApplyFilter(const QString& text) {
  // An empty filter shows every row again and expands the whole tree.
  if (text.isEmpty()) {
    ForEachItem([&](QStandardItem* item) {
      QStandardItem* parent = item->parent() != nullptr ? item->parent() : model_->invisibleRootItem();
      tree_->setRowHidden(item->row(), parent->index(), false);
    });
    tree_->expandAll();
    return;
  }
  // Everything collapses first, so only folders on the path to a match end up expanded.
  tree_->collapseAll();
  ApplyFilterBelow(model_->invisibleRootItem(), AsciiUpper(text));
}

void TFormExplorer::OpenNode(const QModelIndex& index) {
  TProjectNode* node = NodeOf(index);
  // Folders do not open; files go to the editor access, which may do nothing.
  if (node == nullptr || node->IsFolder()) return;
  editors_->OpenNode(*node);
}

void TFormExplorer::UpdatePopupMenu() {
  TProjectNode* node = SelectedNode();
  // These names are created in the constructor, so action() finds them here.
  action(QStringLiteral("Delete File"))->setEnabled(node != nullptr);
  action(QStringLiteral("Set Main"))->setEnabled(node != nullptr && node->IsCodeFile());
  action(QStringLiteral("Rename File"))->setEnabled(node != nullptr && !node->IsFolder());
}

void TFormExplorer::ShowPopup(const QPoint& position) {
  UpdatePopupMenu();
  // The position arrives in viewport coordinates and is mapped to the screen for the menu.
  popup_->popup(tree_->viewport()->mapToGlobal(position));
}

// --- drag and drop -------------------------------------------------------------------

bool TFormExplorer::CanDropOn(const QModelIndex& target, DropPosition position) {
  // A target with no node, such as empty space, reaches CanDrop as null.
  return commands_->CanDrop(NodeOf(target), position);
}

bool TFormExplorer::DropOn(const QModelIndex& target, DropPosition position) {
  return commands_->Drop(NodeOf(target), position);
}

// --- thumbnails ----------------------------------------------------------------------

QPixmap TFormExplorer::Thumbnail(int32_t imageNodeId) {
  auto cached = thumbnails_.find(imageNodeId);
  // Only successful thumbnails are cached, so an unreadable image is tried again on every paint.
  if (cached != thumbnails_.end()) return cached->second;
  const TProjectNode* node = project_.FindNodeById(imageNodeId);
  if (node == nullptr || node->NodeType != pnImage || node->FullPath.isEmpty()) return QPixmap();
  ImageFileReader reader(node->FullPath);
  const QImage image = reader.read();
  if (image.isNull() || image.width() == 0 || image.height() == 0) return QPixmap();
  // The scale never goes above 1: a 40 x 10 image gets 0.5 and becomes 20 x 5, while an 8 x 8
  // image keeps its size.
  const double scale = std::min({20.0 / image.width(), 20.0 / image.height(), 1.0});
  // The minimum of 1 keeps very thin images visible: 1000 x 1 becomes 20 x 1, not 20 x 0.
  const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
  const QImage scaled = width == image.width() && height == image.height()
                            ? image
                            : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap thumbnail(24, 24);
  thumbnail.fill(Qt::transparent);
  QPainter painter(&thumbnail);
  // The picture is centred in a transparent 24 x 24 canvas: a 20 x 5 image lands at (2, 9).
  painter.drawImage((24 - width) / 2, (24 - height) / 2, scaled);
  painter.end();
  thumbnails_[imageNodeId] = thumbnail;
  return thumbnail;
}
