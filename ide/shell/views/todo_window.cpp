/*
 * Lists the tagged comments a scanner finds in the project's files, one top-level node per file
 * with its tasks beneath, filtered by a bitmask of tags that a row of toggle buttons flips.
 * Refresh runs the scanner over the project, rewrites the status line of per-tag counts and total,
 * then rebuilds the tree. A filter toggle only rebuilds the tree from the scanner's last results.
 * Every node carries a TTodoNodeData under kDataRole, which a double-click reads to open the
 * document in the editor and, for a task node, go to its line and column.
 */
#include "ide/shell/views/todo_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <string>

#include "ide/icons/icons.h"

namespace {

constexpr int kFilterBarHeight = 36;
constexpr int kFilterButtonSize = 28;
const char* const kOnColour = "#859AC2";
const char* const kOffColour = "#45535F";

// A rounded tile in the tag's colour with its letter, at 48 x 48.
QIcon TagPicture(QRgb colour, const QString& letter) {
  QPixmap picture(48, 48);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(colour));
  painter.drawRoundedRect(QRectF(4, 4, 40, 40), 9, 9);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, letter);
  return QIcon(picture);
}

// Restores the cursor however the refresh ends.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Built once on first call and shared by every window; entries are looked up by position, so
// inserting one anywhere but the end shifts every later index.
const QList<QIcon>& TFormTodoWindow::ImageListTodos() {
  static const QList<QIcon> images = [] {
    QList<QIcon> list;
    list << TagPicture(0xE5534B, QStringLiteral("F"))   // 0 FIXME
         << TagPicture(0xB8336A, QStringLiteral("B"))   // 1 BUG
         << TagPicture(0xE8A317, QStringLiteral("!"))   // 2 WARNING
         << TagPicture(0x3B82F6, QStringLiteral("T"))   // 3 TODO
         << TagPicture(0x8E6BBF, QStringLiteral("H"))   // 4 HACK
         << TagPicture(0x8A8F98, QStringLiteral("t"))   // 5 TEMP
         << TagPicture(0x3BAA6E, QStringLiteral("N"))   // 6 NOTE
         << TagPicture(0x1BA1A1, QStringLiteral("O"))   // 7 OPTIMIZE
         << TagPicture(0xD9822B, QStringLiteral("R"))   // 8 REFACTOR
         << ZorvIcon(QStringLiteral("code48"))          // 9 file
         << ZorvIcon(QStringLiteral("refresh"));        // 10 Refresh
    return list;
  }();
  return images;
}

// ownScanner_ is created only when no scanner is passed, and scanner_ binds to whichever exists;
// this relies on ownScanner_ being declared before scanner_, since members initialise in
// declaration order.
TFormTodoWindow::TFormTodoWindow(TCodeProject* project, std::function<CodeEditorPort*()> editor, QWidget* parent,
                                 TTodoManager* scanner)
    : QWidget(parent),
      project_(project),
      editor_(std::move(editor)),
      ownScanner_(scanner == nullptr ? std::make_unique<TTodoManager>() : nullptr),
      scanner_(scanner != nullptr ? *scanner : *ownScanner_) {
  setObjectName(QStringLiteral("FormTodoWindow"));
  setWindowTitle(QStringLiteral("Tasks Manager"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("BCPnlTop"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(6, 4, 6, 4);
  refreshButton_ = new QPushButton(ImageListTodos()[kRefreshImage], QStringLiteral("Refresh"), top);
  refreshButton_->setObjectName(QStringLiteral("BCButton1"));
  connect(refreshButton_, &QPushButton::clicked, this, &TFormTodoWindow::RefreshTodos);
  topLayout->addWidget(refreshButton_);
  topLayout->addStretch(1);
  layout->addWidget(top);

  CreateFilterButtons();
  // The bar is the buttons' parent, so CreateFilterButtons must run first and must have made at
  // least one button for front() to be valid.
  layout->addWidget(filterButtons_.front()->parentWidget());

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("TreeViewTodos"));
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setRootIsDecorated(true);
  tree_->setIconSize(QSize(16, 16));
  QPalette colours = tree_->palette();
  colours.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0x80));
  colours.setColor(QPalette::Text, Qt::black);
  tree_->setPalette(colours);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { background: #FFFF80; color: black; }"));
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
  layout->addWidget(tree_, 1);

  auto* statusBar = new QWidget(this);
  statusBar->setObjectName(QStringLiteral("pnlStatusBar"));
  auto* statusLayout = new QHBoxLayout(statusBar);
  statusLayout->setContentsMargins(4, 3, 4, 3);
  statusLabel_ = new QLabel(statusBar);
  statusLabel_->setAlignment(Qt::AlignCenter);
  statusLayout->addWidget(statusLabel_);
  layout->addWidget(statusBar);
}

TFormTodoWindow::~TFormTodoWindow() = default;

void TFormTodoWindow::CreateFilterButtons() {
  filterMask_ = TodoTagBit(ttTodo);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("FilterBar"));
  bar->setFixedHeight(kFilterBarHeight);
  int left = 8;
  for (int tag = 0; tag < kTodoTagCount; ++tag) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("Filter") + QString::fromStdString(TTodoManager::TagToText(tag)));
    // Placed by hand with no layout: left starts at 8 and grows by 32, so buttons sit at x = 8,
    // 40, 72 and so on.
    button->setGeometry(left, 4, kFilterButtonSize, kFilterButtonSize);
    button->setToolTip(QString::fromStdString(TTodoManager::TagToText(tag)));
    button->setIcon(ImageListTodos()[kTagImage[tag]]);
    button->setIconSize(QSize(20, 20));
    button->setProperty("tag", tag);
    connect(button, &QToolButton::clicked, this, [this, tag] { ToggleFilter(tag); });
    filterButtons_ << button;
    left += kFilterButtonSize + 4;
    // Gives each new button the colour for its bit in the starting mask.
    PaintFilterButton(tag);
  }
}

void TFormTodoWindow::PaintFilterButton(int tag) {
  // Bit n of the mask is tag n.
  const bool on = (filterMask_ & (1u << tag)) != 0;
  filterButtons_[tag]->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #737373; }")
                                         .arg(QLatin1String(on ? kOnColour : kOffColour)));
}

void TFormTodoWindow::ToggleFilter(int tag) {
  // Keeps the shift inside the mask and the index inside filterButtons_.
  if (tag < 0 || tag >= kTodoTagCount) return;
  filterMask_ ^= 1u << tag;
  PaintFilterButton(tag);
  FillTree();
}

void TFormTodoWindow::RefreshTodos() {
  // Held for the whole refresh; its destructor restores the cursor even if the scan throws.
  WaitCursor wait;
  scanner_.ScanProject(project_);
  UpdateStatistics();
  FillTree();
}

void TFormTodoWindow::UpdateStatistics() {
  QString text;
  for (int tag = 0; tag < kTodoTagCount; ++tag) {
    if (scanner_.Counts[tag] <= 0) continue;
    if (!text.isEmpty()) text += QStringLiteral("  |  ");
    text += QString::fromStdString(TTodoManager::TagToText(tag)) + QStringLiteral(": ") +
            QString::number(scanner_.Counts[tag]);
  }
  if (!text.isEmpty()) text += QStringLiteral("  |  ");
  text += QStringLiteral("Total: ") + QString::number(scanner_.Total);
  statusLabel_->setText(text);
}

void TFormTodoWindow::ClearTree() { tree_->clear(); }

void TFormTodoWindow::FillTree() {
  ClearTree();
  // Painting stays off while many items are added and is turned back on at the end.
  tree_->setUpdatesEnabled(false);
  // Keyed by full path: two files of one name in different folders stay apart.
  std::map<std::string, QTreeWidgetItem*> files;
  for (const TTodoRecord& todo : scanner_.GetItemsByTags(filterMask_)) {
    // The map slot starts as nullptr on a file's first task, so the file node is made once and the
    // reference stores it for that file's later tasks.
    QTreeWidgetItem*& file = files[todo.FileName];
    const QString path = QString::fromStdString(todo.FileName);
    if (file == nullptr) {
      file = new QTreeWidgetItem(tree_, {QFileInfo(path).fileName()});
      file->setIcon(0, ImageListTodos()[kFileImage]);
      file->setToolTip(0, path);
      TTodoNodeData data;
      data.IsFileNode = true;
      // The file node copies the path and NodeId of its first task so that opening it opens the
      // document without a line to jump to.
      data.Todo.FileName = todo.FileName;
      data.Todo.NodeId = todo.NodeId;
      file->setData(0, kDataRole, QVariant::fromValue(data));
    }
    const QString tagText = QString::fromStdString(TTodoManager::TagToText(todo.Tag));
    // Tasks with no text drop the colon part of the caption.
    const QString caption = todo.Text.empty() ? QStringLiteral("[%1] Line %2").arg(tagText).arg(todo.Line)
                                              : QStringLiteral("[%1] Line %2: %3")
                                                    .arg(tagText)
                                                    .arg(todo.Line)
                                                    .arg(QString::fromStdString(todo.Text));
    auto* item = new QTreeWidgetItem(file, {caption});
    item->setIcon(0, ImageListTodos()[kTagImage[todo.Tag < kTodoTagCount ? todo.Tag : ttTodo]]);
    // false marks a task node, so OpenItem jumps to its line.
    item->setData(0, kDataRole, QVariant::fromValue(TTodoNodeData{todo, false}));
  }
  // Expanded only after every task is added under the files.
  for (const auto& [name, file] : files) file->setExpanded(true);
  tree_->setUpdatesEnabled(true);
}

std::optional<TFormTodoWindow::TTodoNodeData> TFormTodoWindow::DataOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return std::nullopt;
  const QVariant data = item->data(0, kDataRole);
  // Items without node data give no place, and OpenItem then does nothing.
  if (!data.canConvert<TTodoNodeData>()) return std::nullopt;
  return data.value<TTodoNodeData>();
}

void TFormTodoWindow::OpenItem(QTreeWidgetItem* item) {
  const std::optional<TTodoNodeData> place = DataOf(item);
  // The editor is fetched through the callback on each open, so the current editor is used; an
  // empty callback or a null result ends the open.
  if (!place || !editor_) return;
  CodeEditorPort* editor = editor_();
  if (editor == nullptr) return;
  editor->OpenDocument(place->Todo.NodeId);
  // File nodes only open the document.
  if (!place->IsFileNode) editor->GotoLineCol(place->Todo.Line, place->Todo.Col);
}
