// The caption labels of a widget laid out in a grid, row by row (the first
// column's labels), as a person reads them.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QStringList GridCaptions(const QWidget& widget) {
  QStringList captions;
  auto* grid = qobject_cast<QGridLayout*>(widget.layout());
  if (grid == nullptr) return captions;
  for (int row = 0; row < grid->rowCount(); ++row) {
    QLayoutItem* item = grid->itemAtPosition(row, 0);
    if (auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr) captions << label->text();
  }
  return captions;
}
