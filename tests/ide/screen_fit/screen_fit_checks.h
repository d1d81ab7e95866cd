// What the screen-fit tests check a widget by, and the texts their failures
// give of places and of the screen.
#pragma once

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

inline QString RectText(const QRect& rect) {
  return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline QString RegionText(const QRegion& region) {
  QStringList parts;
  for (const QRect& rect : region) parts << RectText(rect);
  return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(" + "));
}

// The screen's available area, as WIDTHxHEIGHT.
inline QString ScreenText() {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  return QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
}

// Why the widget is not shown whole (empty when it is): hidden, outside the
// window or the screen's available area, or cut by a scroll area, its dock,
// the window or a neighbour.
inline QString NotWhole(const QWidget& widget, const QWidget& window) {
  if (!widget.isVisible()) return QStringLiteral("hidden");
  const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  if (!window.rect().contains(inWindow)) {
    return QStringLiteral("at %1 in the window's %2").arg(RectText(inWindow), RectText(window.rect()));
  }
  const QRect onScreen(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  const QRect available = window.screen()->availableGeometry();
  if (!available.contains(onScreen)) {
    return QStringLiteral("at %1 on the screen's %2").arg(RectText(onScreen), RectText(available));
  }
  if (widget.visibleRegion() != QRegion(widget.rect())) {
    return QStringLiteral("shows %1 of %2").arg(RegionText(widget.visibleRegion()), RectText(widget.rect()));
  }
  return QString();
}

// The window's frame over the screen's whole available area, as a person
// maximises it.
inline void FillTheScreen(QWidget& window) {
  const QRect available = window.screen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  window.setGeometry(available.marginsRemoved(QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                       frame.right() - inner.right(), frame.bottom() - inner.bottom())));
}
