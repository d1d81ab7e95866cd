/*
 * Shows the diagnostics of an error store as a table with per-type toggles, a text filter and a
 * copy menu. TErrorListModel only holds the rows it is handed. TFormErrorWindow rebuilds those
 * rows through BuildErrorList whenever a toggle, the filter text or Refresh changes something. The
 * toggles flip flags in filter_. The typed text is copied into filter_ on each rebuild.
 * Double-clicking a row forwards its file id, line and column to onJump. Closing the window only
 * hides it.
 */
#include "ide/language/views/error_list_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ide/language/core/syntax/text_utils.h"
#include "ide/icons/icons.h"
#include "ide/icons/colours.h"

namespace {

// The order here indexes the `titles` array in headerData and the `widths` array in the
// constructor; ColumnCount is their length.
enum Column { ColType, ColStage, ColMessage, ColFile, ColLine, ColColumn, ColumnCount };

// The pictures of the shared icon list: 16 standard function (errors),
// 17 enumeration (warnings), 18 operator (infos), 2 code (clear filter).
QIcon ListIcon(int index) {
  return NodeIcon(index);
}

// Any other type gives -1, which data() turns into no icon in the Type column.
int TypeIconIndex(TErrorType type) {
  switch (type) {
    case etSyntaxError: return 16;
    case etWarning: return 17;
    case etInfo: return 18;
    default: return -1;
  }
}

// The caption passed here is only a starting text: RefreshList replaces it with the captions
// BuildErrorList returns.
QToolButton* MakeToggle(QWidget* parent, const char* name, const char* hint, int icon, const char* caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(QLatin1String(hint));
  button->setIcon(ListIcon(icon));
  button->setText(QLatin1String(caption));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setCheckable(true);  // pressed: that type is hidden
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TErrorListModel::TErrorListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resetting around the swap makes attached views drop every index and selection into the old rows.
// A pointer returned by record() before the call no longer refers to the new contents.
void TErrorListModel::setRows(std::vector<TErrorRecord> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

const TErrorRecord* TErrorListModel::record(int row) const {
  // An out-of-range row gives null instead of failing; with 3 rows, row 3 or -1 both give null.
  return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
}

int TErrorListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows, so a valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TErrorListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TErrorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const titles[] = {"Type", "Stage", "Message", "File", "Line", "Column"};
  // Only the horizontal display role gets a title; vertical headers and other roles fall back to
  // the view's defaults.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
    return QVariant();
  return QLatin1String(titles[section]);
}

QVariant TErrorListModel::data(const QModelIndex& index, int role) const {
  const TErrorRecord* row = index.isValid() ? record(index.row()) : nullptr;
  if (!row) return QVariant();
  const int column = index.column();
  switch (role) {
    // The Type column has no display text, only the icon from the decoration role. The File column
    // shows the name part of FileName, while the tooltip gives the whole name.
    case Qt::DisplayRole:
      switch (column) {
        case ColStage: return QLatin1String(DiagnosticStageName(row->Stage));
        case ColMessage: return QString::fromStdString(row->Message);
        case ColFile: return QString::fromStdString(std::string(FileNamePart(row->FileName)));
        case ColLine: return row->Line;
        case ColColumn: return row->Column;
        default: return QVariant();
      }
    case Qt::DecorationRole: {
      const int icon = column == ColType ? TypeIconIndex(row->ErrorType) : -1;
      return icon < 0 ? QVariant() : QVariant(ListIcon(icon));
    }
    case Qt::ForegroundRole:
      switch (column) {
        // The stage colour comes from the shared stage palette; the other columns use fixed
        // colours, and the Type column gets black.
        case ColStage: return RgbColour(DiagnosticStageColor(row->Stage));
        case ColMessage: return QColor(220, 220, 170);
        case ColFile: return QColor(120, 224, 245);
        case ColLine:
        case ColColumn: return QColor(128, 128, 128);
        default: return QColor(Qt::black);
      }
    case Qt::FontRole:
      if (column == ColStage || column == ColMessage) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return QVariant();
    case Qt::ToolTipRole:
      // Only Message and File get a tooltip, so a message or path cut off by the column width can
      // still be read in full.
      return column == ColMessage || column == ColFile
                 ? QVariant(QString::fromStdString(column == ColMessage ? row->Message : row->FileName))
                 : QVariant();
    default:
      return QVariant();
  }
}

// `store` may be null; RefreshList then builds from an empty manager. The constructor ends with
// Refresh, so the list and the toggle captions are filled before the window is first shown.
TFormErrorWindow::TFormErrorWindow(TErrorManager* store, QWidget* parent)
    : QWidget(parent), store_(store), model_(new TErrorListModel(this)) {
  setObjectName(QStringLiteral("FormErrorWindow"));
  setWindowTitle(QStringLiteral("Error List"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0x2C, 0x2C, 0x2C));
  setPalette(palette);

  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("ToolBar1"));
  toolbar->setFixedHeight(36);
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(4, 2, 4, 2);
  btFilterError = MakeToggle(toolbar, "btFilterError", "Filter errors", 16, "Errors");
  btFilterWarning = MakeToggle(toolbar, "btFilterWarning", "Filter warnings", 17, "Warnings");
  btFilterInfo = MakeToggle(toolbar, "btFilterInfo", "Filter messages", 18, "Info");
  edFilter = new QLineEdit(toolbar);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  edFilter->setPlaceholderText(QStringLiteral("(Filter)"));
  QFont filterFont(QStringLiteral("Consolas"));
  filterFont.setStyleHint(QFont::Monospace);
  filterFont.setPixelSize(17);
  edFilter->setFont(filterFont);
  btCancelFilter = new QToolButton(toolbar);
  btCancelFilter->setObjectName(QStringLiteral("btCancelFilter"));
  btCancelFilter->setIcon(ListIcon(2));
  btCancelFilter->setAutoRaise(true);
  btCancelFilter->setToolTip(QStringLiteral("Clear the filter"));
  for (QToolButton* button : {btFilterError, btFilterWarning, btFilterInfo}) {
    tools->addWidget(button);
    // Each toggle passes itself, and FilterButtonClick maps it to its own filter flag.
    connect(button, &QToolButton::clicked, this, [this, button] { FilterButtonClick(button); });
  }
  tools->addSpacing(12);
  tools->addWidget(edFilter, 1);
  tools->addWidget(btCancelFilter);
  // Every change of the filter text rebuilds the whole list.
  connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(btCancelFilter, &QToolButton::clicked, this, [this] { btCancelFilterClick(); });

  LVStringTree1 = new QTreeView(this);
  LVStringTree1->setObjectName(QStringLiteral("LVStringTree1"));
  LVStringTree1->setModel(model_);
  LVStringTree1->setRootIsDecorated(false);
  LVStringTree1->setUniformRowHeights(true);
  LVStringTree1->setFrameShape(QFrame::NoFrame);
  LVStringTree1->setSelectionBehavior(QAbstractItemView::SelectRows);
  LVStringTree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LVStringTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  LVStringTree1->setStyleSheet(QStringLiteral(
      "QTreeView { background: #211E28; alternate-background-color: #211E28; }"
      "QHeaderView { background: #211E28; }"
      "QHeaderView::section { background: #211E28; color: #C8C8C8; border: none;"
      " border-right: 1px solid #808080; border-bottom: 1px solid #808080; padding: 2px 4px; }"));
  const int widths[] = {90, 90, 340, 200, 50, 50};
  for (int column = 0; column < ColumnCount; ++column) LVStringTree1->setColumnWidth(column, widths[column]);
  LVStringTree1->header()->setStretchLastSection(false);
  LVStringTree1->header()->setSectionsMovable(true);
  connect(LVStringTree1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { ListDblClick(index); });

  PopupMenu1 = new QMenu(this);
  QAction* copy = PopupMenu1->addAction(QStringLiteral("Copy Text"));
  copy->setObjectName(QStringLiteral("MenuItem1"));
  connect(copy, &QAction::triggered, this, [this] { MenuItem1Click(); });
  // The request position is in viewport coordinates, so it is mapped to global coordinates before
  // the menu pops up there.
  connect(LVStringTree1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(LVStringTree1->viewport()->mapToGlobal(at)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar);
  layout->addWidget(LVStringTree1, 1);
  Refresh();
}

// The filter text is read from the edit box on every rebuild rather than kept in sync, so
// filter_.Text always matches what is shown. The three counts are returned for callers, and the
// toggle captions are set from the same build.
void TFormErrorWindow::RefreshList(int& shownErrors, int& shownWarnings, int& shownInfo, bool useFilter) {
  filter_.Text = edFilter->text().toStdString();
  TErrorListContents list;
  if (store_) {
    list = BuildErrorList(*store_, filter_, useFilter);
  } else {
    TErrorManager empty;
    list = BuildErrorList(empty, filter_, useFilter);
  }
  shownErrors = list.ShownErrors;
  shownWarnings = list.ShownWarnings;
  shownInfo = list.ShownInfo;
  model_->setRows(std::move(list.Rows));
  btFilterError->setText(QString::fromStdString(list.ErrorsCaption));
  btFilterWarning->setText(QString::fromStdString(list.WarningsCaption));
  btFilterInfo->setText(QString::fromStdString(list.InfoCaption));
}

void TFormErrorWindow::Refresh() { ApplyFilter(); }

void TFormErrorWindow::ApplyFilter() {
  int errors = 0;
  int warnings = 0;
  int infos = 0;
  // The counts are discarded; only the rebuilt rows and captions matter here.
  RefreshList(errors, warnings, infos, true);
}

void TFormErrorWindow::FilterButtonClick(QToolButton* button) {
  // Any button other than the errors or warnings toggle selects ShowInfo.
  bool& shown = button == btFilterError     ? filter_.ShowErrors
                : button == btFilterWarning ? filter_.ShowWarnings
                                            : filter_.ShowInfo;
  shown = !shown;
  // A pressed toggle means its type is hidden. Setting the state from the flag keeps the button
  // and filter_ in agreement even if the click's own toggle has already flipped it.
  button->setChecked(!shown);
  ApplyFilter();
}

void TFormErrorWindow::btCancelFilterClick() {
  edFilter->clear();  // its change event refreshes
  // This builds once more from the same now-empty text, so the rows end the same as after the
  // change event's refresh.
  ApplyFilter();
}

void TFormErrorWindow::MenuItem1Click() {
  const QModelIndexList selected = LVStringTree1->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  std::vector<int> rows;
  for (const QModelIndex& index : selected) rows.push_back(index.row());
  // The selection comes in the order the rows were picked; sorting makes the copied text follow
  // the list's order.
  std::sort(rows.begin(), rows.end());
  std::vector<TErrorRecord> records;
  for (int row : rows)
    if (const TErrorRecord* record = model_->record(row)) records.push_back(*record);
  QApplication::clipboard()->setText(QString::fromStdString(ErrorListCopyText(records)));
}

void TFormErrorWindow::ListDblClick(const QModelIndex& index) {
  const TErrorRecord* record = index.isValid() ? model_->record(index.row()) : nullptr;
  if (record) JumpToDiagnostic(record->FileId, record->Line, record->Column);
}

void TFormErrorWindow::JumpToDiagnostic(int32_t fileId, int32_t line, int32_t column) {
  // Without an onJump handler a double-click does nothing.
  if (onJump) onJump(fileId, line, column);
}

void TFormErrorWindow::closeEvent(QCloseEvent* event) {
  hide();  // the window is only hidden; its toggles and filter stay
  // Ignoring the event keeps the widget alive, so a later show finds it as it was left.
  event->ignore();
}
