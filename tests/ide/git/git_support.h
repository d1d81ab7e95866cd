// git run directly, for setting up scenes the IDE has no command for.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "ide/shell/core/git/git_manager.h"
#include "ide/support/qt_text.h"

// git's standard output lines; a failing command fails the test.
inline QStringList Git(const QString& folder, const QStringList& arguments) {
  QStringList output, errors;
  const int code = RunProcessCapture("git", arguments, folder, output, errors);
  EXPECT_EQ(code, 0) << Text(arguments.join(' ')) << ": " << Text(errors.join('\n'));
  return output;
}
