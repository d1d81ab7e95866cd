// Pixel probes and synthetic mouse input for the simulator widgets, drawn
// offscreen.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

// Renders the widget offscreen and converts to RGB32 so pixelColor reads plain opaque RGB whatever
// format grab produced.
inline QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Every channel within tolerance of the expected colour.
inline ::testing::AssertionResult ColorNear(const QImage& image, int x, int y, const QColor& expected,
                                            int tolerance = 1) {
  // A failure names both colours in hex with the pixel's position.
  const QColor actual = image.pixelColor(x, y);
  if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                       << ", expected " << expected.name().toStdString();
}

// Builds the event with local and global positions and delivers it synchronously, so the widget's
// handler has run when this returns.
inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, modifiers);
  QCoreApplication::sendEvent(&widget, &event);
}

// Left is both the button that changed and the one held.
inline void Press(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}
// A move carries no changed button, only the left one still held.
inline void DragTo(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}
// After the release no button is held.
inline void Release(QWidget& widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// The same point serves as local and window position; the global one is mapped from it.
inline void Enter(QWidget& widget, QPoint at) {
  const QPointF local(at);
  QEnterEvent event(local, local, widget.mapToGlobal(local));
  QCoreApplication::sendEvent(&widget, &event);
}
inline void Leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}
// Turns the wheel at the widget's centre by delta in vertical angle units, with no pixel delta and
// no inversion.
inline void Wheel(QWidget& widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                    false);
  QCoreApplication::sendEvent(&widget, &event);
}
