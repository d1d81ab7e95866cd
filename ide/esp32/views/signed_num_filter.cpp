/*
 * Filters the key presses of signed-number edits. EditSignedNumKeyPress decides whether a key may
 * reach the edit, and the filter that watch installs swallows each key it refuses.
 */
#include "ide/esp32/views/signed_num_filter.h"

#include <QKeyEvent>
#include <QLineEdit>

bool EditSignedNumKeyPress(const QLineEdit& edit, const QKeyEvent& key) {
  if (key.key() == Qt::Key_Backspace) return true;
  const QString typed = key.text();
  if (typed.isEmpty() || !typed.at(0).isPrint()) return true;
  if (typed.size() != 1) return false;
  const QChar c = typed.at(0);
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return true;
  if (c == QLatin1Char('-')) {
    const int caret = edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
    // When text is selected, the caret counts as the selection's start. For example, '12' with the
    // caret at 0 accepts '-', but '-12' refuses a second one anywhere.
    return caret == 0 && !edit.text().contains(QLatin1Char('-'));
  }
  return false;
}

void SignedNumKeyFilter::watch(QLineEdit* edit) { edit->installEventFilter(this); }

bool SignedNumKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return false;
  return !EditSignedNumKeyPress(*edit, *static_cast<QKeyEvent*>(event));
}
