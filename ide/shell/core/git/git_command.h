// A long-running git command (fetch, pull, push, merge, deleting a remote
// branch) that streams git's output to the output console as it arrives and
// reports its end; the IDE keeps responding meanwhile. The process runs in
// its own process group with git's standard error merged into its output.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

class GitBackgroundCommand : public QObject {
  Q_OBJECT

 public:
  GitBackgroundCommand(QStringList arguments, QString folder, QObject* parent = nullptr);
  ~GitBackgroundCommand() override;

  // Starts git; Finished follows (also when git cannot be started). With
  // deleteWhenDone the object frees itself after Finished.
  void Start(bool deleteWhenDone = true);
  // Ends git and everything it started.
  void Stop();
  bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
  const QStringList& arguments() const { return arguments_; }

 signals:
  void Finished(int exitCode);

 private:
  void ReadOutput();
  void Done(int exitCode);

  QStringList arguments_;
  QString folder_;
  QProcess process_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  bool deleteWhenDone_ = true;
  bool finished_ = false;
};
