#include "ide/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A control whose value the wheel steps.
bool IsField(const QObject* widget) {
  return qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         (qobject_cast<const QAbstractSlider*>(widget) != nullptr && qobject_cast<const QScrollBar*>(widget) == nullptr);
}

// The nearest scroll area whose viewport holds the widget, within its window.
QAbstractScrollArea* ScrollAreaAround(const QWidget* widget) {
  for (const QWidget* up = widget; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
    if (area != nullptr && area->viewport() == up) return area;
  }
  return nullptr;
}

// Watches every widget below the area's viewport: a widget added anywhere
// below arrives as a child event of a watched widget. Children arrive while
// they are still being built, so what kind of widget one is is read only
// when it is polished or gets the wheel.
class WheelGuard : public QObject {
 public:
  explicit WheelGuard(QAbstractScrollArea* area) : QObject(area) { Watch(area->viewport()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
          Watch(static_cast<QWidget*>(child));
        }
        return false;
      case QEvent::Polish:
        KeepWheelFromGivingFocus(static_cast<QWidget*>(watched));
        return false;
      case QEvent::Wheel:
        return ScrollPast(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
      default:
        return false;
    }
  }

 private:
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);  // once: installing again only moves it first
    if (widget->testAttribute(Qt::WA_WState_Polished)) KeepWheelFromGivingFocus(widget);
    for (QObject* child : widget->children()) {
      if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
    }
  }

  // With WheelFocus, a wheel over the field would give it focus before the
  // field sees the wheel, and the field would then take it.
  static void KeepWheelFromGivingFocus(QWidget* widget) {
    if (IsField(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus &&
        ScrollAreaAround(widget) != nullptr) {
      widget->setFocusPolicy(Qt::StrongFocus);
    }
  }

  // Hands the wheel of a field without focus to the scroll area around it.
  // Sent on rather than left to propagate: Qt passes an ignored wheel event to
  // the parents only when it came from the window system.
  static bool ScrollPast(QWidget* widget, QWheelEvent* wheel) {
    if (!IsField(widget) || widget->hasFocus()) return false;
    QAbstractScrollArea* area = ScrollAreaAround(widget);
    if (area == nullptr) return false;
    QWidget* viewport = area->viewport();
    QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    scroll.setTimestamp(wheel->timestamp());
    QCoreApplication::sendEvent(viewport, &scroll);
    // Not taken (the page at its end): Qt offers a real wheel to the parents.
    wheel->setAccepted(scroll.isAccepted());
    return true;
  }
};

}  // namespace

void GuardWheelInScrollArea(QAbstractScrollArea* area) { new WheelGuard(area); }
