// A slot's body that never lets an exception reach the event loop (where it
// would end the IDE): it is reported in the output console, after the
// window's name, instead.
#pragma once

#include <QString>

#include <exception>
#include <utility>

#include "ide/shell/core/log_output.h"

template <typename Body>
auto GuardedSlot(QString window, Body body) {
  // The return type lets Qt find how many of a signal's arguments body takes.
  return [window = std::move(window), body = std::move(body)](auto... args) -> decltype(body(args...), void()) {
    try {
      body(args...);
    } catch (const std::exception& error) {
      LogOutput(window + QStringLiteral(": ") + QString::fromUtf8(error.what()), LogColors::LightRed);
    }
  };
}
