// The key filter of the ESP32 window's numeric edits: the digits and
// backspace pass; '-' only at the start of a text that holds none yet; every
// other typed character is discarded. Keys that type nothing (arrows,
// shortcuts) are left alone.
#pragma once

#include <QObject>

class QKeyEvent;
class QLineEdit;

// Whether the key may reach the edit.
bool EditSignedNumKeyPress(const QLineEdit& edit, const QKeyEvent& key);

class SignedNumKeyFilter : public QObject {
 public:
  using QObject::QObject;
  // Filters the edit's keys.
  void watch(QLineEdit* edit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
