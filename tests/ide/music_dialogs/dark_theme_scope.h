// The IDE's dark theme for the length of one test (the screenshots): the
// application's style and palette are put back when the scope ends, so the
// tests after it see the application as they found it.
#pragma once

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include "ide/shell/views/widget_utils.h"

class ScopedDarkTheme {
 public:
  ScopedDarkTheme() : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
    ApplyDarkTheme(*qApp);
  }
  ~ScopedDarkTheme() {
    QApplication::setStyle(QStyleFactory::create(style_));
    QApplication::setPalette(palette_);
  }
  ScopedDarkTheme(const ScopedDarkTheme&) = delete;
  ScopedDarkTheme& operator=(const ScopedDarkTheme&) = delete;

 private:
  QString style_;
  QPalette palette_;
};
