#include "ide/language/editor/focus_return.h"

#include <QWidget>

TFocusReturn::~TFocusReturn() {
  QWidget* target = target_ ? target_() : nullptr;
  // Nothing to give it to, or a window not shown (closed meanwhile).
  if (target == nullptr || !target->isVisible()) return;
  target->setFocus(Qt::OtherFocusReason);
  QWidget* window = target->window();
  if (!window->isActiveWindow()) window->activateWindow();
}
