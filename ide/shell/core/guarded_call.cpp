/*
 * Turns whatever a body throws into text for a report callback; the report factories copy their
 * strings into the lambdas, so the reports outlive the caller's arguments.
 */
#include "ide/shell/core/guarded_call.h"

#include <exception>

#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"

bool RunGuarded(const std::function<void()>& body, const ErrorReport& report) {
  try {
    body();
    return true;
  } catch (const std::exception& error) {
    // what() is read as UTF-8.
    report(QString::fromUtf8(error.what()));
  } catch (...) {
    report(QString::fromLatin1(kUnknownErrorText));
  }
  return false;
}

ErrorReport ErrorBoxReport(const QString& caption, const QString& prefix) {
  return [caption, prefix](const QString& text) { ShowError(caption, prefix + text); };
}

ErrorReport LogReport(const QString& window) {
  return [window](const QString& text) { LogOutput(window + QStringLiteral(": ") + text, LogColors::LightRed); };
}
