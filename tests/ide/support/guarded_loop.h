// Waiting in a test for something the event loop delivers (a background
// command's end, a signal), without a deadline the test relies on.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the loop until it is quit. A guard quits it after ten minutes with a
// failure saying that what is awaited is "still running": it only keeps a
// hang from blocking the run.
inline void ExecGuarded(QEventLoop& loop, const char* awaited) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
    ADD_FAILURE() << awaited << " still running after 10 minutes";
    loop.quit();
  });
  guard.start(600000);
  loop.exec();
}
