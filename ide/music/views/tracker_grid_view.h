// The tracker grid of a music tab: a table over TTrackerGridModel whose cells
// and two header rows are painted as the music editor draws them (beat
// colours, the playing, start, cursor and selected rows, the error underline,
// the channel groups with their mute and solo buttons). Paint and input only:
// the cursor and selection are written into the tab, clicks and keys go to
// the window through the callbacks.
#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "ide/music/core/tracker/tracker_tab.h"

class TTrackerGridModel;

// Columns' widths: row number, Note / Inst / Vol / Dur per group, Cmd.
int TrackerColumnWidth(int column);
constexpr int kTrackerRowHeight = 22;

// The two header rows (44 pixels) with the group titles, the kind titles
// and each group's M and S buttons.
class TTrackerHeader : public QHeaderView {
 public:
  TTrackerHeader(const TTrackerTab& tab, QWidget* parent);
  // The M (solo false) or S button of a group, in header coordinates.
  QRect MuteSoloButtonRect(int group, bool solo) const;
  std::function<void(int group, bool solo)> OnMuteSolo;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize sizeHint() const override;

 private:
  void DrawMuteSoloButtons(QPainter& painter, int group) const;
  const TTrackerTab& tab_;
};

class TTrackerGridView : public QTableView {
 public:
  TTrackerGridView(TTrackerTab& tab, TTrackerGridModel& model, QWidget* parent = nullptr);

  // The song row being played in this grid, -1 when none.
  std::function<int()> PlayRow;
  // The cursor or the selection moved.
  std::function<void()> OnCursorMoved;
  // A left click on a row number (grid row), with Shift or as a double click.
  std::function<void(int gridRow, bool shift, bool doubleClick)> OnRowNumberClick;
  // A key the window may use first; true when used.
  std::function<bool(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)> OnKeyDown;
  std::function<bool(int key, bool autoRepeat)> OnKeyUp;
  std::function<void()> OnFocusLost;

  TTrackerHeader* Header() const { return header_; }
  TTrackerTab& Tab() const { return tab_; }
  // Makes the view's cursor and selection those of the tab.
  void ShowTabSelection();
  // Scrolls so that `gridRow` is the top visible row.
  void ScrollToTop(int gridRow);
  int TopGridRow() const;
  int VisibleRows() const;
  // The height that shows the header and that many whole rows with the
  // scroll bar across.
  int HeightForRows(int rows) const;
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void readSelection();
  bool rowNumberClick(QMouseEvent* event, bool doubleClick);

  TTrackerTab& tab_;
  TTrackerHeader* header_;
  bool showing_ = false;
};

// Paints one tracker cell; the Cmd column edits with TGridComboEditor.
class TTrackerCellDelegate : public QStyledItemDelegate {
 public:
  TTrackerCellDelegate(TTrackerGridView& view, const TTrackerTab& tab);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TTrackerGridView& view_;
  const TTrackerTab& tab_;
};
