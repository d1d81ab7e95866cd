// Whether a process the test saw has gone: ended and reaped (kill(pid, 0)
// then fails with ESRCH).
#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <signal.h>
#include <sys/types.h>

// True once pid names no process, waiting at most ms for it to go.
inline bool ProcessGoneWithin(qint64 pid, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (::kill(static_cast<pid_t>(pid), 0) == 0) {
    if (waited.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}
