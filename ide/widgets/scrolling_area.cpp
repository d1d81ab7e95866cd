/*
 * Puts content in a frameless, resizable QScrollArea with the wheel guard installed;
 * NewScrollingColumn also turns off sideways scrolling.
 */
#include "ide/widgets/scrolling_area.h"

#include <QScrollArea>
#include <QScrollBar>

#include "ide/widgets/wheel_guard.h"

QScrollArea* NewScrollingArea(QWidget* content, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(content);
  GuardWheelInScrollArea(area);
  return area;
}

QScrollArea* NewScrollingColumn(QWidget* content, QWidget* parent) {
  QScrollArea* area = NewScrollingArea(content, parent);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content's hint plus the bar's width, so the bar never covers content.
  area->setMinimumWidth(content->sizeHint().width() + area->verticalScrollBar()->sizeHint().width());
  return area;
}
