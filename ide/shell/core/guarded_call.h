// A slot's body must never let an exception reach the event loop (where it
// would end the IDE). RunGuarded runs it and hands the exception's text to a
// report instead: an error box with the window's caption, the output console,
// or whatever the window shows its errors in.
#pragma once

#include <QString>

#include <functional>
#include <utility>

// The text reported for an exception that is not a std::exception.
inline constexpr char kUnknownErrorText[] = "Unknown error.";

// Receives the text of a caught exception.
using ErrorReport = std::function<void(const QString& text)>;

// Runs body; true when it returned, false when it threw (the text has then
// been reported).
bool RunGuarded(const std::function<void()>& body, const ErrorReport& report);

// An error box through the prompter, the text after prefix.
ErrorReport ErrorBoxReport(const QString& caption, const QString& prefix = {});
// A red line in the output console, after "window: ".
ErrorReport LogReport(const QString& window);

// A guarded body to connect to a signal. The return type lets Qt find how many
// of a signal's arguments body takes.
template <typename Body>
auto GuardedSlot(ErrorReport report, Body body) {
  return [report = std::move(report), body = std::move(body)](auto... args) -> decltype(body(args...), void()) {
    RunGuarded([&] { body(args...); }, report);
  };
}
