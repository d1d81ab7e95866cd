/*
 * Draws and drives the tracker grid. TTrackerGridView is a QTableView over TTrackerGridModel, with
 * TTrackerHeader and TTrackerCellDelegate; all three read the same TTrackerTab. Model rows are
 * song rows, and the tab's cursor and selection rows are those plus kTrackerHeaderRows. Column 0
 * holds row numbers and columns 1 to 20 form groups of four (Note, Inst, Vol, Dur), followed by
 * the command column. ShowTabSelection pushes the tab's cursor and selection into the view.
 * readSelection, run on every current or selection change, writes them back; the showing_ flag
 * stops the push from echoing.
 */
#include "ide/music/views/tracker_grid_view.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "ide/music/core/music_text.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/views/grid_combo_editor.h"
#include "ide/music/views/tracker_models.h"
#include "ide/icons/colours.h"

namespace {

// The height of each of the two header rows; the header is twice this.
constexpr int kHeaderRowHeight = 22;

QFont GridFont(bool bold, int points = 10) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// Columns 1 to 20 map to group (c - 1) / 4 and kind (c - 1) % 4; every other column gives -1. For
// example, column 7 is group 1, kind 2, the Vol column by the kind-title order.
int GroupOf(int column) { return column >= 1 && column <= 20 ? (column - 1) / 4 : -1; }
int KindOf(int column) { return column >= 1 && column <= 20 ? (column - 1) % 4 : -1; }

void FillGradient(QPainter& painter, const QRect& rect, unsigned top, unsigned bottom) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, RgbColour(top));
  gradient.setColorAt(1, RgbColour(bottom));
  painter.fillRect(rect, gradient);
}

// Text vertically centred on the height of "Wg".
void DrawCellText(QPainter& painter, const QRect& rect, const QString& text, bool centred, int leftPad = 6) {
  const QFontMetrics metrics(painter.font());
  const int top = rect.top() + (rect.height() - metrics.height()) / 2;
  // Left-aligned text starts leftPad pixels in; centred text is placed by its measured width.
  const int x = centred ? rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2 : rect.left() + leftPad;
  painter.drawText(x, top + metrics.ascent(), text);
}

void DrawLines(QPainter& painter, const QRect& rect, int column) {
  painter.setPen(RgbColour(0x111A14));
  // Vertical separators are drawn only after the row-number column, each Dur column (the last of a
  // group) and the command column, so groups read as blocks. Every cell gets a bottom line.
  if (column == 0 || KindOf(column) == tkDur || column == kTrackerCommandColumn) {
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
  }
  painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

}  // namespace

// Column 0 and the command column are checked first, because KindOf gives -1 for both.
int TrackerColumnWidth(int column) {
  if (column == 0) return 56;
  if (column == kTrackerCommandColumn) return 180;
  return KindOf(column) == tkNote ? 60 : 40;
}

// ---- Header ----

TTrackerHeader::TTrackerHeader(const TTrackerTab& tab, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), tab_(tab) {
  // Sections are not clickable, so the header's only click handling is the M and S buttons in
  // mousePressEvent.
  setSectionsClickable(false);
  setHighlightSections(false);
  setFixedHeight(2 * kHeaderRowHeight);
}

// Reports the same height as the fixed one, so layouts never size the header differently.
QSize TTrackerHeader::sizeHint() const { return {QHeaderView::sizeHint().width(), 2 * kHeaderRowHeight}; }

QRect TTrackerHeader::MuteSoloButtonRect(int group, bool solo) const {
  // Column 4 + 4 * group is the group's Dur column. Both 16-pixel buttons are vertically centred
  // and right-aligned to it, S 20 pixels and M 38 pixels from the group's right edge. For group 0
  // that edge is the right of column 4.
  const int last = 4 + 4 * group;
  const int right = sectionViewportPosition(last) + sectionSize(last);
  const int top = (kHeaderRowHeight - 16) / 2;
  const int left = solo ? right - 20 : right - 38;
  return QRect(left, top, 16, 16);
}

void TTrackerHeader::DrawMuteSoloButtons(QPainter& painter, int group) const {
  for (bool solo : {false, true}) {
    const QRect box = MuteSoloButtonRect(group, solo);
    // The header only shows the tab's Muted and Soloed flags; changing them is left to OnMuteSolo.
    const bool on = solo ? tab_.Soloed[static_cast<size_t>(group)] : tab_.Muted[static_cast<size_t>(group)];
    painter.setPen(RgbColour(0x30231A));
    painter.setBrush(on ? RgbColour(solo ? 0x558800 : 0xC03A3A) : RgbColour(0x634E3A));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(7);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(on ? QColor(Qt::white) : RgbColour(0xB5C8DA));
    painter.drawText(box, Qt::AlignCenter, solo ? QStringLiteral("S") : QStringLiteral("M"));
  }
}

void TTrackerHeader::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // The active group is the one holding the cursor column. With the cursor on the row number or
  // command column it is -1, and no group is highlighted.
  const int activeGroup = GroupOf(tab_.CursorCol);
  const int cursorKind = KindOf(tab_.CursorCol);
  for (int column = 0; column < count(); column++) {
    const int x = sectionViewportPosition(column);
    const int width = sectionSize(column);
    // Hidden or zero-width sections are skipped.
    if (width <= 0) continue;
    const QRect top(x, 0, width, kHeaderRowHeight);
    const QRect bottom(x, kHeaderRowHeight, width, kHeaderRowHeight);
    const int group = GroupOf(column);
    const bool active = group >= 0 && group == activeGroup;
    FillGradient(painter, top, active ? 0x5ACC8A : 0x3AA063, active ? 0x2F4960 : 0x28384A);
    FillGradient(painter, bottom, active ? 0x36586B : 0x2A4453, active ? 0x2F4960 : 0x28384A);
    DrawLines(painter, top, column);
    DrawLines(painter, bottom, column);
    // A 3-pixel amber strip under the kind titles marks the cursor's group.
    if (active) painter.fillRect(QRect(bottom.left(), bottom.bottom() - 2, bottom.width(), 3), RgbColour(0xFFCC66));
    // Kind titles.
    static const char* const kKinds[4] = {"Note", "Inst", "Vol", "Dur"};
    QString kind = column == 0 ? QStringLiteral("#") : group >= 0 ? QLatin1String(kKinds[KindOf(column)]) : QString();
    painter.setFont(GridFont(true, 9));
    // Within the active group, the cursor's kind title is drawn light and the others amber.
    painter.setPen(active && KindOf(column) == cursorKind ? RgbColour(0xE8E8E8) : RgbColour(0xFFCC66));
    DrawCellText(painter, bottom, kind, true);
    // Titles of the first row.
    painter.setFont(GridFont(true));
    painter.setPen(RgbColour(0xFFCC66));
    if (column == 0) DrawCellText(painter, top, QStringLiteral("Row"), true);
    if (column == kTrackerCommandColumn) DrawCellText(painter, top, QStringLiteral("Cmd"), true);
  }
  for (int group = 0; group < kTrackerChannels; group++) {
    const int first = 1 + 4 * group;
    const int last = first + 3;
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    painter.setFont(GridFont(true));
    painter.setPen(RgbColour(0xFFCC66));
    // The group title is centred in the group's top row, leaving the rightmost 40 pixels for the M
    // and S buttons.
    DrawCellText(painter, QRect(left, 0, right - left - 40, kHeaderRowHeight),
                 QString::fromStdString(GroupTitle(group)), true);
    DrawMuteSoloButtons(painter, group);
  }
}

void TTrackerHeader::mousePressEvent(QMouseEvent* event) {
  // Only left clicks on a button act. The base class is never called, so clicks elsewhere on the
  // header do nothing.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  for (int group = 0; group < kTrackerChannels; group++) {
    for (bool solo : {false, true}) {
      if (MuteSoloButtonRect(group, solo).contains(at)) {
        if (OnMuteSolo) OnMuteSolo(group, solo);
        // Repainted at once so the button shows the state left by the callback.
        viewport()->update();
        return;
      }
    }
  }
}

// ---- Grid ----

TTrackerGridView::TTrackerGridView(TTrackerTab& tab, TTrackerGridModel& model, QWidget* parent)
    : QTableView(parent), tab_(tab), header_(new TTrackerHeader(tab, this)) {
  setHorizontalHeader(header_);
  setModel(&model);
  // The delegate is parented to the view, so its lifetime follows the view.
  setItemDelegate(new TTrackerCellDelegate(*this, tab));
  verticalHeader()->hide();
  // Rows are fixed at kTrackerRowHeight, which HeightForRows and VisibleRows rely on.
  verticalHeader()->setMinimumSectionSize(kTrackerRowHeight);
  verticalHeader()->setDefaultSectionSize(kTrackerRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  for (int column = 0; column < kTrackerColumnCount; column++) setColumnWidth(column, TrackerColumnWidth(column));
  setShowGrid(false);
  // Contiguous selection keeps the view's selection a single rectangle, matching the one TGridRect
  // in the tab.
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Any key can start editing, but keyPressEvent offers each key to OnKeyDown first.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setFont(GridFont(false));
  setStyleSheet(QStringLiteral("QTableView { background: #1B232C; color: #E8E8E8; }"));
  // With per-item scrolling the vertical scroll value counts rows, which ScrollToTop and
  // TopGridRow use.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setFrameShape(QFrame::NoFrame);
  ShowTabSelection();
}

void TTrackerGridView::ShowTabSelection() {
  // An empty song has no cell to select, so the view is left as it is.
  if (model() == nullptr || tab_.SongRowCount() == 0) return;
  // setCurrentIndex and select below fire currentChanged and selectionChanged. Without this flag,
  // readSelection would write a half-applied state back into the tab.
  showing_ = true;
  const TGridRect rect = NormalizedRect(tab_.Selection);
  auto* grid = static_cast<TTrackerGridModel*>(model());
  const int last = tab_.LastGridRow();
  // The cursor and corners are clamped to real columns and to grid rows from kTrackerHeaderRows to
  // LastGridRow. That way, tab values beyond the song still land on a cell.
  const QModelIndex cursor = grid->indexAt(std::clamp(tab_.CursorCol, 0, kTrackerColumnCount - 1),
                                           std::clamp(tab_.CursorRow, kTrackerHeaderRows, last));
  // NoUpdate moves the current cell without touching the selection; the next select then replaces
  // the selection with the tab's rectangle.
  selectionModel()->setCurrentIndex(cursor, QItemSelectionModel::NoUpdate);
  const QModelIndex topLeft = grid->indexAt(std::clamp(rect.Left, 0, kTrackerColumnCount - 1),
                                            std::clamp(rect.Top, kTrackerHeaderRows, last));
  const QModelIndex bottomRight = grid->indexAt(std::clamp(rect.Right, 0, kTrackerColumnCount - 1),
                                                std::clamp(rect.Bottom, kTrackerHeaderRows, last));
  selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
  showing_ = false;
  viewport()->update();
  header_->viewport()->update();
}

void TTrackerGridView::readSelection() {
  // Ignored while ShowTabSelection is applying the tab's own values.
  if (showing_) return;
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    tab_.CursorCol = current.column();
    tab_.CursorRow = TTrackerGridModel::gridRow(current);
  }
  const QItemSelection selection = selectionModel()->selection();
  // With nothing selected, the selection collapses to the cursor cell.
  if (selection.isEmpty()) {
    tab_.Selection = {tab_.CursorCol, tab_.CursorRow, tab_.CursorCol, tab_.CursorRow};
  } else {
    // Starts from extremes that any range overrides, then takes the bounding box of all ranges,
    // shifting model rows by kTrackerHeaderRows. For example, one range over model rows 3 to 5
    // gives Top 3 + kTrackerHeaderRows.
    TGridRect rect{kTrackerColumnCount, 1 << 30, -1, -1};
    for (const QItemSelectionRange& range : selection) {
      rect.Left = std::min(rect.Left, range.left());
      rect.Right = std::max(rect.Right, range.right());
      rect.Top = std::min(rect.Top, range.top() + kTrackerHeaderRows);
      rect.Bottom = std::max(rect.Bottom, range.bottom() + kTrackerHeaderRows);
    }
    tab_.Selection = rect;
  }
  viewport()->update();
  header_->viewport()->update();
  // Called after the tab is updated, so the owner reads the new cursor and selection.
  if (OnCursorMoved) OnCursorMoved();
}

void TTrackerGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base runs first so currentIndex() already returns the new cell.
  QTableView::currentChanged(current, previous);
  readSelection();
}

void TTrackerGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  readSelection();
}

void TTrackerGridView::ScrollToTop(int gridRow) {
  // The scroll value counts model rows, so header rows are subtracted. Rows at or above the first
  // song row scroll to 0.
  verticalScrollBar()->setValue(std::max(gridRow - kTrackerHeaderRows, 0));
}

int TTrackerGridView::TopGridRow() const { return verticalScrollBar()->value() + kTrackerHeaderRows; }

int TTrackerGridView::HeightForRows(int rows) const {
  // Header, whole rows, the frame on both sides and the horizontal scroll bar's hinted height. For
  // 16 rows with no frame: 44 + 352 + the bar.
  return header_->height() + rows * kTrackerRowHeight + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height();
}

// Never less than 1, so paging by the visible rows always moves.
int TTrackerGridView::VisibleRows() const { return std::max(viewport()->height() / kTrackerRowHeight, 1); }

void TTrackerGridView::keyPressEvent(QKeyEvent* event) {
  // When OnKeyDown reports the key used, the table never sees it, so no navigation or editing
  // starts.
  if (OnKeyDown && OnKeyDown(event->key(), event->modifiers(), event->isAutoRepeat())) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TTrackerGridView::keyReleaseEvent(QKeyEvent* event) {
  if (OnKeyUp && OnKeyUp(event->key(), event->isAutoRepeat())) {
    event->accept();
    return;
  }
  QTableView::keyReleaseEvent(event);
}

// Only left clicks on a row-number cell are taken over. Focus is set here because the base press
// handler, which would do it, is skipped. Every other click goes to the table.
bool TTrackerGridView::rowNumberClick(QMouseEvent* event, bool doubleClick) {
  if (event->button() != Qt::LeftButton) return false;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || index.column() != 0) return false;
  setFocus(Qt::MouseFocusReason);
  if (OnRowNumberClick) {
    OnRowNumberClick(TTrackerGridModel::gridRow(index), event->modifiers().testFlag(Qt::ShiftModifier), doubleClick);
  }
  return true;
}

void TTrackerGridView::mousePressEvent(QMouseEvent* event) {
  if (!rowNumberClick(event, false)) QTableView::mousePressEvent(event);
}

void TTrackerGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!rowNumberClick(event, true)) QTableView::mouseDoubleClickEvent(event);
}

void TTrackerGridView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  // Called after the base handler has processed the focus loss.
  if (OnFocusLost) OnFocusLost();
}

// ---- Cells ----

TTrackerCellDelegate::TTrackerCellDelegate(TTrackerGridView& view, const TTrackerTab& tab)
    : QStyledItemDelegate(&view), view_(view), tab_(tab) {}

void TTrackerCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int column = index.column();
  const int row = TTrackerGridModel::gridRow(index);
  const int songRow = index.row();
  const QRect rect = option.rect;
  const TGridRect selection = NormalizedRect(tab_.Selection);
  // PlayRow gives a song row, so it is compared after adding kTrackerHeaderRows; StartRow is
  // handled the same way.
  const int playRow = view_.PlayRow ? view_.PlayRow() : -1;
  const bool cursorRow = row == tab_.CursorRow;
  const bool playing = playRow >= 0 && row == playRow + kTrackerHeaderRows;
  const bool startRow = row == tab_.StartRow + kTrackerHeaderRows;
  // The row-number cell counts as selected on any selected row, whatever the column range.
  const bool selected = row >= selection.Top && row <= selection.Bottom &&
                        (column == 0 || (column >= selection.Left && column <= selection.Right));
  // Background priority: playing, start row, cursor row, selection, then beat shading (every 8th
  // song row, every 4th, odd rows, others). For example, song row 8, not otherwise marked, gets
  // the 8th-row shade.
  unsigned background;
  if (playing) background = 0x558822;
  else if (startRow) background = 0x1E64A0;
  else if (cursorRow) background = 0x4A6A88;
  else if (selected) background = 0x385470;
  else if (songRow % 8 == 0) background = 0x33526E;
  else if (songRow % 4 == 0) background = 0x28384A;
  else if (songRow % 2 == 1) background = 0x1F2832;
  else background = 0x1B232C;
  painter->save();
  painter->fillRect(rect, RgbColour(background));
  DrawLines(*painter, rect, column);

  // The row-number column has no cell text; its number comes from RowNumberText of the song row.
  const std::string& raw = column == 0 ? std::string() : tab_.Model.TrackerCell(column, row);
  const QString text = QString::fromStdString(std::string(TrimText(raw)));
  if (column == 0) {
    painter->setFont(GridFont(true));
    painter->setPen(cursorRow || selected ? RgbColour(0xFFCC66) : RgbColour(0xB58F4F));
    DrawCellText(*painter, rect, QString::fromStdString(RowNumberText(songRow)), true);
  } else if (column == kTrackerCommandColumn) {
    painter->setFont(GridFont(true));
    painter->setPen(RgbColour(0xFF7FB3));
    DrawCellText(*painter, rect, text, false);
  } else {
    const int kind = KindOf(column);
    const bool empty = text.isEmpty();
    if (kind == tkNote) {
      painter->setFont(GridFont(true));
      // Empty or "---" notes are dim, OFF in any case is red, and group 4 notes use their own
      // colour. An empty note is drawn as "---".
      if (empty || text == QLatin1String("---")) painter->setPen(RgbColour(0x3A4E63));
      else if (text.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) painter->setPen(RgbColour(0xE85F5F));
      else painter->setPen(RgbColour(GroupOf(column) == 4 ? 0xB89DFF : 0x7FE0FF));
      DrawCellText(*painter, rect, empty ? QStringLiteral("---") : text, false);
    } else {
      painter->setFont(GridFont(false));
      // Indexed by kind 1 to 3 (Inst, Vol, Dur); entry 0 is never read because notes are handled
      // above.
      static const unsigned kColours[4] = {0, 0xFFB35A, 0xC0F09A, 0x89E8C6};
      const bool none = empty || text == QLatin1String("..");
      painter->setPen(RgbColour(none ? 0x3A4E63 : kColours[kind]));
      DrawCellText(*painter, rect, none ? QStringLiteral("..") : text, true);
    }
  }
  // Cells listed in the tab's CellErrors get a 2-pixel red underline over their text.
  if (tab_.CellErrors.count(CellErrorKey(column, row)) != 0) {
    painter->fillRect(QRect(rect.left() + 2, rect.bottom() - 3, rect.width() - 4, 2), RgbColour(0xE85F5F));
  }
  if (playing) {
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), RgbColour(0xAAFF66));
    painter->fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), RgbColour(0xAAFF66));
  }
  // The cursor cell's outline is drawn last, so it stays on top of the other marks.
  if (cursorRow && column == tab_.CursorCol) {
    painter->setPen(QPen(RgbColour(0xFFCC66), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(2, 2, -2, -2));
  }
  // Restores the painter state so the fonts and pens set here do not carry over to the next cell.
  painter->restore();
}

QWidget* TTrackerCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  // Only the command column gets the combo editor; other columns use the default editor.
  if (index.column() != kTrackerCommandColumn) return QStyledItemDelegate::createEditor(parent, option, index);
  auto* editor = new TGridComboEditor(parent, TrackerCommandPresets(), true);
  // createEditor is const, but emitting commitData and closeEditor needs a non-const delegate.
  auto* self = const_cast<TTrackerCellDelegate*>(this);
  // A choice from the list commits like a typed text.
  connect(editor, &QComboBox::activated, self, [self, editor](int) {
    emit self->commitData(editor);
    emit self->closeEditor(editor);
  });
  return editor;
}
