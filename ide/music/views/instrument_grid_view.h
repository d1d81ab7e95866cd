// The instrument grid of a music tab: a table over TInstrumentGridModel with
// the instruments panel's painting, list editors for Type and Wave/Mode, and
// the Test column that previews an instrument when clicked.
#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "ide/music/core/tracker/tracker_tab.h"

class TInstrumentGridModel;

int InstrumentColumnWidth(int column);

class TInstrumentGridView : public QTableView {
 public:
  TInstrumentGridView(const TTrackerTab& tab, TInstrumentGridModel& model, QWidget* parent = nullptr);
  // A left click in the Test column of an instrument grid row.
  std::function<void(int gridRow)> OnTestClick;
  // The grid row of the current instrument, -1 without one.
  int CurrentGridRow() const;
  void SetCurrentGridRow(int gridRow, int column);
  // As high as its header and rows, the scroll bar across under them: the
  // panel around it scrolls instead.
  void FitHeightToRows();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TInstrumentHeader : public QHeaderView {
 public:
  explicit TInstrumentHeader(QWidget* parent);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class TInstrumentCellDelegate : public QStyledItemDelegate {
 public:
  TInstrumentCellDelegate(TInstrumentGridView& view, const TTrackerTab& tab);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TInstrumentGridView& view_;
  const TTrackerTab& tab_;
};
