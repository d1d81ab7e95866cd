/*
 * Builds the watch window's widgets around a watch model and the tree manager that serves it to a
 * QTreeView, and turns user actions and the debugger's JSON replies into calls on that manager.
 * Text typed in the edit box is parsed into a symbol tree and added as a watch. Enter in the box
 * and clicks in Value cells reach the window through its event filter. Variable and error replies
 * are decoded here into name, value, type, scope, item count, dimensions and reference fields,
 * while page replies go to the manager untouched. A delegate paints the manager's Previous and
 * Next buttons at fixed pixel offsets, and clicks are reported in the same cell-relative pixels.
 */
#include "ide/shell/views/watch_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "ide/shell/core/debug/debug_frames.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/debug/watch_expression.h"
#include "ide/icons/icons.h"

using nlohmann::ordered_json;

namespace {

// Draws the «Previous» and «Next» buttons into a pagination row's Value cell.
class PaginationDelegate : public QStyledItemDelegate {
 public:
  // The manager is held by reference, not owned; the window deletes the view, and this delegate
  // with it, before the manager is destroyed.
  PaginationDelegate(TWatchTreeManager& tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}

  // Paints the cell normally first, then draws the two buttons only in the Value column of rows
  // the manager reports as showing pagination; save and restore keep the smaller font and the pens
  // from reaching later cells.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != TWatchTreeManager::ValueColumn) return;
    TWatchTreeManager::PaginationButtons buttons = tree_.ButtonsOf(index);
    if (!buttons.visible) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    // Each button spans from start to end pixels measured from the cell's left edge and is inset 2
    // px from the top and bottom; a disabled button gets a darker border and greyed text.
    auto button = [&](int start, int end, const QString& text, bool enabled) {
      QRectF box(option.rect.left() + start, option.rect.top() + 2, end - start, option.rect.height() - 4);
      painter->setPen(QColor(enabled ? 0x606060 : 0x505050));
      painter->setBrush(QColor(enabled ? 0x383838 : 0x404040));
      painter->drawRoundedRect(box, 4, 4);
      painter->setPen(QColor(enabled ? 0xE0E0E0 : 0x707070));
      painter->drawText(box, Qt::AlignCenter, text);
    };
    button(TWatchTreeManager::kPreviousStart, TWatchTreeManager::kPreviousEnd, QStringLiteral("\u00ab Previous"),
           buttons.previousEnabled);
    button(TWatchTreeManager::kNextStart, TWatchTreeManager::kNextEnd, QStringLiteral("Next \u00bb"), buttons.nextEnabled);
    painter->restore();
  }

 private:
  TWatchTreeManager& tree_;
};

// Returns the fallback whenever TryGetJSONString reports failure, e.g. a description without
// "type" gives "unknown".
QString textOf(const ordered_json& object, const char* name, const QString& fallback) {
  QString text;
  return TryGetJSONString(object, name, &text) ? text : fallback;
}

}  // namespace

TFormWatch::TFormWatch(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Watch"));
  resize(786, 450);
  // The model is made first because the tree manager built below is given a reference to it.
  Model = std::make_unique<TWatchModel>();

  auto* add = new QToolButton;
  add->setObjectName(QStringLiteral("btNewWacht"));
  add->setIcon(ZorvIcon(QStringLiteral("add")));
  add->setToolTip(QStringLiteral("Add watch"));
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("btDeleteWacht"));
  remove->setIcon(ZorvIcon(QStringLiteral("delete")));
  remove->setToolTip(QStringLiteral("Delete watch"));
  auto* refresh = new QToolButton;
  refresh->setObjectName(QStringLiteral("btRefreshWacht1"));
  refresh->setIcon(ZorvIcon(QStringLiteral("refresh")));
  refresh->setToolTip(QStringLiteral("Refresh watch"));
  Edit1 = new QLineEdit;
  Edit1->setPlaceholderText(QStringLiteral("New Variable..."));
  QFont fixed(QStringLiteral("DejaVu Sans Mono"));
  fixed.setStyleHint(QFont::Monospace);
  Edit1->setFont(fixed);
  Edit1->installEventFilter(this);
  cbPageSize = new QComboBox;
  cbPageSize->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")});
  cbPageSize->setCurrentIndex(0);
  cbPageSize->setEditable(false);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(4, 4, 4, 4);
  top->addWidget(add);
  top->addWidget(remove);
  top->addWidget(refresh);
  top->addWidget(Edit1, 1);
  top->addWidget(new QLabel(QStringLiteral("Items/page:")));
  top->addWidget(cbPageSize);

  TreeManager = std::make_unique<TWatchTreeManager>(*Model);
  // The manager asks for the page size through this callback each time it needs it, so it sees the
  // combo box's current choice.
  TreeManager->PageSizeSource = [this] { return PageSize(); };
  // DebugManager_ is still null at this point; SetDebugManager later updates both the window and
  // the manager.
  TreeManager->SetDebugManager(DebugManager_);
  tree_ = new QTreeView;
  tree_->setObjectName(QStringLiteral("LazVirtualStringTree1"));
  tree_->setModel(TreeManager.get());
  // The delegate is parented to the view, so deleting the view deletes it.
  tree_->setItemDelegate(new PaginationDelegate(*TreeManager, tree_));
  tree_->setUniformRowHeights(true);
  tree_->setAlternatingRowColors(false);
  tree_->header()->resizeSection(0, 150);
  tree_->header()->resizeSection(1, 350);
  tree_->header()->resizeSection(2, 100);
  tree_->header()->resizeSection(3, 100);
  // Mouse presses on the viewport reach eventFilter, which forwards presses in Value cells as
  // pagination clicks.
  tree_->viewport()->installEventFilter(this);
  // Expansion is wired both ways: the view reports the user's expand and collapse to the manager,
  // and the manager's requests expand or collapse rows in the view.
  connect(tree_, &QTreeView::expanded, TreeManager.get(), &TWatchTreeManager::Expand);
  connect(tree_, &QTreeView::collapsed, TreeManager.get(), &TWatchTreeManager::Collapse);
  connect(TreeManager.get(), &TWatchTreeManager::expandRequested, tree_, &QTreeView::expand);
  connect(TreeManager.get(), &TWatchTreeManager::collapseRequested, tree_, &QTreeView::collapse);

  Label1 = new QLabel;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addWidget(tree_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(6, 3, 6, 3);
  bottom->addWidget(Label1);
  layout->addLayout(bottom);

  connect(add, &QToolButton::clicked, this, &TFormWatch::btNewWachtClick);
  connect(remove, &QToolButton::clicked, this, &TFormWatch::btDeleteWachtClick);
  connect(refresh, &QToolButton::clicked, this, &TFormWatch::btRefreshWacht1Click);
  connect(cbPageSize, &QComboBox::currentIndexChanged, this, &TFormWatch::cbPageSizeChange);
  updateCount();
}

TFormWatch::~TFormWatch() {
  // The view goes before the tree model it shows.
  QTreeView* view = tree_;
  // Clearing tree_ first makes eventFilter's null check skip the viewport while it is being torn
  // down.
  tree_ = nullptr;
  view->viewport()->removeEventFilter(this);
  Edit1->removeEventFilter(this);
  delete view;
}

// The combo box is not editable and lists only 10, 20, 50 and 100, so the fallback of 10 covers
// only text that is not a positive number.
int TFormWatch::PageSize() const {
  bool ok = false;
  int size = cbPageSize->currentText().toInt(&ok);
  return ok && size > 0 ? size : 10;
}

void TFormWatch::SetDebugManager(TDebugManager* manager) {
  DebugManager_ = manager;
  TreeManager->SetDebugManager(manager);
}

void TFormWatch::updateCount() { Label1->setText(QStringLiteral("Variables: %1").arg(Model->Count())); }

// Trimmed empty text is ignored. When the manager refuses the watch as a duplicate, the box keeps
// its text and a message names the watch; on success the box is cleared and the count updated.
void TFormWatch::AddWatchExpression(const QString& text) {
  QString watch = text.trimmed();
  if (watch.isEmpty()) return;
  std::shared_ptr<const TSymbolNode> tree = ParseWatchExpression(watch);
  if (TreeManager->AddWatch(watch, tree)) {
    Edit1->clear();
    updateCount();
  } else {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Watch Variable"),
                          QStringLiteral("The variable \"%1\" is already in the watch list.").arg(watch));
  }
}

void TFormWatch::btNewWachtClick() {
  QString text = Edit1->text();
  AddWatchExpression(text);
  // Focus returns to the box only when something was submitted, whether it was added or refused.
  if (!text.trimmed().isEmpty()) Edit1->setFocus();
}

void TFormWatch::btDeleteWachtClick() {
  // The manager decides what the current index removes; the count label is refreshed afterwards in
  // any case.
  TreeManager->DeleteSelected(tree_->currentIndex());
  updateCount();
}

void TFormWatch::btRefreshWacht1Click() {
  // Refreshing needs a debug manager with an active session; otherwise the user is told and
  // nothing is requested.
  if (DebugManager_ != nullptr && DebugManager_->Active) {
    TreeManager->RefreshSelected(tree_->currentIndex());
  } else {
    GetPrompter().message(MessageKind::Information, QStringLiteral("Watch"),
                          QStringLiteral("There is no active debugging session to refresh the variable."));
  }
}

// A new page size takes effect by rebuilding the tree, which reads it through PageSizeSource.
void TFormWatch::cbPageSizeChange() { TreeManager->Rebuild(); }

void TFormWatch::RefreshWatches() {
  TreeManager->RefreshAll();
  updateCount();
}

void TFormWatch::HandleVariableReply(const QString& data) {
  // Only text starting with '{' is decoded, so a payload with leading whitespace or of any other
  // form is ignored.
  if (!data.startsWith(QLatin1Char('{'))) return;
  const ordered_json reply = DebugPayloadJson(data);
  if (!reply.is_object()) return;
  auto id = reply.find("request_id");
  // A missing or non-integer request_id becomes -1, which selects applying the reply by name
  // below.
  int32_t requestId = id != reply.end() && id->is_number_integer() ? static_cast<int32_t>(id->get<int64_t>()) : -1;
  QString name;
  const ordered_json* description = nullptr;
  // The variable is the first member whose key is not request_id in any letter case, and its value
  // is the description; e.g. {"request_id":7,"x":{"value":"3","type":"int"}} gives id 7, name x,
  // value 3, type int and scope unknown.
  for (auto member = reply.begin(); member != reply.end(); ++member) {
    if (QString::fromStdString(member.key()).toLower() == QStringLiteral("request_id")) continue;
    name = QString::fromStdString(member.key());
    description = &member.value();
    break;
  }
  if (description == nullptr || !description->is_object()) return;
  QString value = textOf(*description, "value", QStringLiteral("N/A"));
  QString type = textOf(*description, "type", QStringLiteral("unknown"));
  QString scope = textOf(*description, "scope", QStringLiteral("unknown"));
  auto total = description->find("total_items");
  // A missing or non-integer total_items counts as 0.
  int32_t totalItems = total != description->end() && total->is_number_integer() ? static_cast<int32_t>(total->get<int64_t>()) : 0;
  QString refId;
  bool hasRef = TryGetJSONString(*description, "ref_id", &refId);
  QString refType = textOf(*description, "ref_type", QString());
  // Dimensions are read only when the type is exactly "array"; any other type passes an empty
  // list.
  const std::vector<int32_t> dimensions =
      type == QStringLiteral("array") ? JsonDimensions(*description) : std::vector<int32_t>();
  // Without a request id the reply is applied by name, and no item total is passed.
  if (requestId == -1) {
    TreeManager->ApplyReplyByName(name, value, type, scope, dimensions, hasRef, refId, refType);
  } else {
    TreeManager->ApplyReply(requestId, name, value, type, scope, totalItems, dimensions, hasRef, refId, refType);
  }
}

void TFormWatch::HandlePageReply(const QString& data) { TreeManager->HandlePageReply(data); }

void TFormWatch::HandleErrorReply(const QString& data) {
  // Unlike HandleVariableReply, no leading '{' check is made; anything that does not decode to an
  // object is ignored.
  const ordered_json reply = DebugPayloadJson(data);
  if (!reply.is_object()) return;
  auto id = reply.find("request_id");
  int32_t requestId = id != reply.end() && id->is_number_integer() ? static_cast<int32_t>(id->get<int64_t>()) : -1;
  auto error = reply.find("error");
  // An error is applied only when the reply has both an error member and an integer request id,
  // because it is matched to its request by id.
  if (error == reply.end() || requestId == -1) return;
  QString value;
  QString type = QStringLiteral("error");
  QString scope = QStringLiteral("unknown");
  // An object error gives value, type and scope with fallbacks, a string error gives its text, and
  // any other JSON is shown as its dump; e.g. {"request_id":4,"error":5} gives value 5, type error
  // and scope unknown.
  if (error->is_object()) {
    value = textOf(*error, "value", QStringLiteral("Error desconocido"));
    type = textOf(*error, "type", QStringLiteral("error"));
    scope = textOf(*error, "scope", QStringLiteral("unknown"));
  } else {
    value = error->is_string() ? QString::fromStdString(error->get<std::string>()) : QString::fromStdString(error->dump());
  }
  // For an error the name is left empty, and no total, dimensions or reference are passed.
  TreeManager->ApplyReply(requestId, QString(), value, type, scope, 0, {}, false, QString(), QString());
}

bool TFormWatch::eventFilter(QObject* watched, QEvent* event) {
  // Return and Enter in the edit box add the watch and are consumed, so the box does not also
  // handle them.
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      btNewWachtClick();
      return true;
    }
  }
  if (tree_ != nullptr && watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QModelIndex index = tree_->indexAt(mouse->position().toPoint());
    if (index.isValid() && index.column() == TWatchTreeManager::ValueColumn) {
      QRect cell = tree_->visualRect(index);
      // The x offset is measured from the cell's left edge, the same measure the delegate paints
      // the buttons at; the press is not consumed, so the view still selects the row.
      TreeManager->PaginationClick(index, mouse->position().toPoint().x() - cell.left());
    }
  }
  return QWidget::eventFilter(watched, event);
}
