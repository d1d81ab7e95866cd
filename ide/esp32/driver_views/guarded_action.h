// A handler's body for the driver windows' slots: an exception is shown in an
// error box with the window's caption instead of reaching the event loop.
#pragma once

#include <QString>

#include <exception>
#include <functional>

#include "ide/shell/core/prompter.h"

inline void RunGuarded(const QString& caption, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    GetPrompter().message(MessageKind::Error, caption, QString::fromUtf8(error.what()));
  }
}
