// A turn of the mouse wheel over a widget, sent to it as Qt hands a wheel to
// the control under the pointer, and the value a control shows.
#pragma once

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

#include <string>

// One notch (120 eighths of a degree) per step at the widget's centre: away
// from the user with a positive count, towards the user (down the page) with
// a negative one. True when a widget took the wheel.
inline bool TurnWheel(QWidget& widget, int notches) {
  const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&widget, &event);
  return event.isAccepted();
}

// What a list, a number field or a slider shows of its value.
inline std::string ShownValue(const QWidget& control) {
  if (auto* list = qobject_cast<const QComboBox*>(&control)) return list->currentText().toStdString();
  if (auto* number = qobject_cast<const QAbstractSpinBox*>(&control)) return number->text().toStdString();
  if (auto* slider = qobject_cast<const QAbstractSlider*>(&control)) return std::to_string(slider->value());
  return {};
}
