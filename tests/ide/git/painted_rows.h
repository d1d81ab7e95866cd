// What a list of the source-control window shows on screen, against what its
// rows are: a row a command took away must not stay painted.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

// Every posted event and zero timer handled (layouts, repaints), in rounds,
// since handling one may post the next; no wait.
inline void SettlePainting() {
  for (int round = 0; round < 10; ++round) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// The parts of the list where its window on screen (what was painted: the
// backing store offscreen, the X server's window under xcb) differs from a
// new painting of the list: "row N: text" or "below the rows". Empty when the
// screen shows the list's rows and nothing else.
inline QStringList StaleOnScreen(const QTreeWidget* list) {
  QWidget* shown = list->viewport();
  QWidget* window = shown->window();
  const QPoint at = shown->mapTo(window, QPoint(0, 0));
  const QImage screen = window->screen()
                            ->grabWindow(window->winId(), at.x(), at.y(), shown->width(), shown->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
  const QImage rows = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (screen.size() != rows.size()) return {QStringLiteral("the screen's picture has another size")};
  const auto differs = [&](int top, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, rows.height()); ++y) {
      if (std::memcmp(screen.constScanLine(y), rows.constScanLine(y), static_cast<size_t>(rows.bytesPerLine())) != 0) {
        return true;
      }
    }
    return false;
  };
  QStringList stale;
  int end = 0;
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    const QRect band = list->visualItemRect(list->topLevelItem(row));
    if (differs(band.top(), band.bottom() + 1)) {
      stale << QStringLiteral("row %1: %2").arg(row).arg(list->topLevelItem(row)->text(0));
    }
    end = std::max(end, band.bottom() + 1);
  }
  if (differs(end, rows.height())) stale << QStringLiteral("below the rows");
  return stale;
}
