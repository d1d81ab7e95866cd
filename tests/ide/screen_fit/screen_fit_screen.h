// The screen size the screen-fit tests ask the offscreen platform for.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

// ZORV_TEST_SCREEN=WIDTHxHEIGHT, 1600x1000 when unset or unreadable.
inline QSize ScreenFitExpectedScreen() {
  const QList<QByteArray> parts = qgetenv("ZORV_TEST_SCREEN").split('x');
  if (parts.size() == 2) {
    bool wide = false;
    bool high = false;
    const int width = parts[0].toInt(&wide);
    const int height = parts[1].toInt(&high);
    if (wide && high && width >= 640 && height >= 480) return QSize(width, height);
  }
  return QSize(1600, 1000);
}
