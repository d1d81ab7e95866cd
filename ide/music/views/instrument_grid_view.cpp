/*
 * Paints and edits the instrument grid of a music tab. The view installs its own header and cell
 * delegate, fixes column widths and row height, and moves the Test column to the front. The
 * delegate paints each cell from the tab's instrument row texts instead of the model's data, and
 * opens drop-down lists for Type and Wave. A left click in the Test column goes to OnTestClick.
 */
#include "ide/music/views/instrument_grid_view.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "ide/music/core/music_text.h"
#include "ide/music/views/grid_combo_editor.h"
#include "ide/music/views/tracker_models.h"
#include "ide/icons/colours.h"

namespace {

QFont GridFont(bool bold) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPointSize(10);
  font.setBold(bold);
  return font;
}

// Centres the text vertically from the font metrics and draws it on the baseline, which is top
// plus ascent; horizontally the text is either centred or inset 6 pixels. In a 24-pixel row with a
// 16-pixel font height, the text box starts 4 pixels down.
void DrawText(QPainter& painter, const QRect& rect, const QString& text, bool centred) {
  const QFontMetrics metrics(painter.font());
  const int top = rect.top() + (rect.height() - metrics.height()) / 2;
  const int x = centred ? rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2 : rect.left() + 6;
  painter.drawText(x, top + metrics.ascent(), text);
}

}  // namespace

// Any index outside 0..kInstrumentColumnCount-1 gets 56 pixels instead of reading past the table.
int InstrumentColumnWidth(int column) {
  static const int kWidths[kInstrumentColumnCount] = {48, 140, 70, 110, 80, 70, 56,  56, 56,
                                                      56, 56,  56, 56,  96, 96, 100, 56, 52};
  return column >= 0 && column < kInstrumentColumnCount ? kWidths[column] : 56;
}

// Sections are not clickable, so the header never sorts or selects columns.
TInstrumentHeader::TInstrumentHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(false);
  setFixedHeight(28);
}

void TInstrumentHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, RgbColour(0x3AA063));
  gradient.setColorAt(1, RgbColour(0x28384A));
  painter->fillRect(rect, gradient);
  painter->setPen(RgbColour(0x111A14));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->setFont(GridFont(true));
  painter->setPen(RgbColour(0xFFCC66));
  DrawText(*painter, rect, InstrumentColumnTitle(logicalIndex), true);
}

TInstrumentGridView::TInstrumentGridView(const TTrackerTab& tab, TInstrumentGridModel& model, QWidget* parent)
    : QTableView(parent) {
  setHorizontalHeader(new TInstrumentHeader(this));
  setModel(&model);
  setItemDelegate(new TInstrumentCellDelegate(*this, tab));
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(24);
  verticalHeader()->setDefaultSectionSize(24);
  for (int column = 0; column < kInstrumentColumnCount; column++) setColumnWidth(column, InstrumentColumnWidth(column));
  // The Test column leads, so that a narrow panel shows it.
  horizontalHeader()->moveSection(horizontalHeader()->visualIndex(icTest), 0);
  setShowGrid(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setFont(GridFont(false));
  setStyleSheet(QStringLiteral("QTableView { background: #1B232C; color: #E8E8E8; }"));
}

int TInstrumentGridView::CurrentGridRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? TInstrumentGridModel::gridRow(current) : -1;
}

// Grid rows count kInstrumentHeaderRows rows above the model's first row, so these are subtracted:
// grid row kInstrumentHeaderRows becomes model row 0. A row or column outside the model gives an
// invalid index, and the call then does nothing.
void TInstrumentGridView::SetCurrentGridRow(int gridRow, int column) {
  const QModelIndex index = model()->index(gridRow - kInstrumentHeaderRows, column);
  if (index.isValid()) setCurrentIndex(index);
}

// The height is the header, plus every row at the default section size, plus the horizontal scroll
// bar and both frame edges. For example, 5 rows of 24 under a 28-pixel header, with a 12-pixel bar
// and a 1-pixel frame, give 28 + 120 + 12 + 2 = 162. The lambda reruns whenever the row count can
// change.
void TInstrumentGridView::FitHeightToRows() {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto fit = [this] {
    setFixedHeight(horizontalHeader()->height() + model()->rowCount() * verticalHeader()->defaultSectionSize() +
                   horizontalScrollBar()->sizeHint().height() + 2 * frameWidth());
  };
  fit();
  connect(model(), &QAbstractItemModel::modelReset, this, fit);
  connect(model(), &QAbstractItemModel::rowsInserted, this, fit);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, fit);
}

void TInstrumentGridView::mousePressEvent(QMouseEvent* event) {
  // The base class runs first, so the clicked cell is already current when OnTestClick runs.
  // icTest is a logical column, so moving its section does not affect the check.
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() == icTest && OnTestClick) OnTestClick(TInstrumentGridModel::gridRow(index));
}

TInstrumentCellDelegate::TInstrumentCellDelegate(TInstrumentGridView& view, const TTrackerTab& tab)
    : QStyledItemDelegate(&view), view_(view), tab_(tab) {}

// A model row past the end of tab_.Model.Instruments is left unpainted.
void TInstrumentCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QRect rect = option.rect;
  const int column = index.column();
  const size_t row = static_cast<size_t>(index.row());
  if (row >= tab_.Model.Instruments.size()) return;
  const TInstrumentRowTexts& texts = tab_.Model.Instruments[row];
  painter->save();
  const int gridRow = TInstrumentGridModel::gridRow(index);
  // The current row is highlighted; other rows alternate by odd and even grid row.
  unsigned background = gridRow == view_.CurrentGridRow() ? 0x4A6A88 : gridRow % 2 == 1 ? 0x28384A : 0x1F2A38;
  painter->fillRect(rect, RgbColour(background));
  painter->setPen(RgbColour(0x111A14));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  const QString text = column == icTest ? QStringLiteral(">")
                                        : QString::fromStdString(std::string(TrimText(texts[static_cast<size_t>(column)])));
  // A row counts as noise when its trimmed, lower-cased Type text is "noise"; here this only picks
  // the colour of the Type column.
  const bool noise = LowerText(std::string(TrimText(texts[icType]))) == "noise";
  bool bold = false;
  unsigned colour = 0xE8E8E8;
  QString shown = text;
  switch (column) {
    case icId: bold = true; colour = 0xFFCC66; break;
    case icName: bold = true; break;
    case icType: colour = noise ? 0xB89DFF : 0x7FE0FF; break;
    case icWave: colour = 0xFFB35A; break;
    case icVolume: bold = true; colour = 0xC0F09A; break;
    case icTest: bold = true; colour = 0x8AD66B; break;
    // Columns with no fixed style show an empty value as a dim "..".
    default:
      if (text.isEmpty()) {
        shown = QStringLiteral("..");
        colour = 0x3A4E63;
      }
  }
  painter->setFont(GridFont(bold));
  painter->setPen(RgbColour(colour));
  DrawText(*painter, rect, shown, column == icTest);
  painter->restore();
}

// Only Type and Wave get a list. The Wave choices follow the row's Type, and a row missing from
// the tab's list gets the tone choices. Other columns keep the default editor.
QWidget* TInstrumentCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
  QStringList items;
  if (index.column() == icType) {
    items = {QStringLiteral("tone"), QStringLiteral("noise")};
  } else if (index.column() == icWave) {
    const size_t row = static_cast<size_t>(index.row());
    const bool noise = row < tab_.Model.Instruments.size() &&
                       LowerText(std::string(TrimText(tab_.Model.Instruments[row][icType]))) == "noise";
    items = noise ? QStringList{QStringLiteral("white"), QStringLiteral("periodic"), QStringLiteral("short"),
                                QStringLiteral("dark")}
                  : QStringList{QStringLiteral("square"), QStringLiteral("triangle"), QStringLiteral("saw"),
                                QStringLiteral("pulse"), QStringLiteral("sine")};
  } else {
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  auto* editor = new TGridComboEditor(parent, items, false);
  // commitData and closeEditor are signals and so non-const members, hence the cast in this const
  // method.
  auto* self = const_cast<TInstrumentCellDelegate*>(this);
  // Picking an item commits it and closes the editor at once, so no Enter is needed.
  connect(editor, &QComboBox::activated, self, [self, editor](int) {
    emit self->commitData(editor);
    emit self->closeEditor(editor);
  });
  return editor;
}
