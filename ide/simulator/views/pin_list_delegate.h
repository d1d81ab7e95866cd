// Paints the pin list's cells: the dark background with its bottom line, the
// GPIO and device pills, the direction and level circles and the level bar.
#pragma once

#include <QStyledItemDelegate>

class PinListModel;

class TPinListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  TPinListDelegate(const PinListModel* model, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static constexpr int kRowHeight = 50;

 private:
  const PinListModel* model_;
};
