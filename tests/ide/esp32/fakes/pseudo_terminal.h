// A pseudo-terminal pair made by socat, for tests that need a serial port:
// link names one end (a symbolic link to /dev/pts/N) while the object lives.
#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

class PseudoTerminal {
 public:
  // link must not hold ',', ':' or '!' (socat's address syntax).
  explicit PseudoTerminal(const QString& link) : link_(link) {
    process_.start(QStringLiteral("socat"),
                   {QStringLiteral("pty,raw,echo=0,link=") + link, QStringLiteral("pty,raw,echo=0")});
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(link) && waited.elapsed() < 60000 && process_.state() != QProcess::NotRunning) {
      QThread::msleep(10);
    }
  }
  ~PseudoTerminal() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ready() const { return QFileInfo::exists(link_); }
  const QString& path() const { return link_; }

 private:
  QString link_;
  QProcess process_;
};
