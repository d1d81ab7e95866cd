// A long-running git command (fetch, pull, push, merge, deleting a remote
// branch) that streams git's output to the output console as it arrives and
// reports its end; the IDE keeps responding meanwhile. The process runs in
// its own process group with git's standard error merged into its output.
// Several git runs may make one command (a fetch of each remote): they run one
// after the other and end with one report.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

#include <vector>

class GitBackgroundCommand : public QObject {
  Q_OBJECT

 public:
  GitBackgroundCommand(QStringList arguments, QString folder, QObject* parent = nullptr);
  // The runs of the command named name (the report's "Operación" line): each
  // runs whatever the one before it returned; the command's exit code is the
  // first failing run's, 0 when all succeed (also when there is none).
  GitBackgroundCommand(QString name, std::vector<QStringList> runs, QString folder, QObject* parent = nullptr);
  ~GitBackgroundCommand() override;

  // Starts git; Finished follows (also when git cannot be started). With
  // deleteWhenDone the object frees itself after Finished.
  void Start(bool deleteWhenDone = true);
  // Ends git and everything it started; no later run starts.
  void Stop();
  bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
  // The arguments of the first run.
  QStringList arguments() const { return runs_.empty() ? QStringList() : runs_.front(); }

 signals:
  void Finished(int exitCode);

 private:
  void StartRun();
  void RunEnded(int exitCode);
  void ReadOutput();
  void Done(int exitCode);

  QString name_;
  std::vector<QStringList> runs_;
  size_t next_ = 0;
  int exitCode_ = 0;
  QString folder_;
  QProcess process_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  bool deleteWhenDone_ = true;
  bool finished_ = false;
};
