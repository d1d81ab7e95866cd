// The IDE's end of one compiler run: it listens on a fresh socket name,
// starts the compiler with -i -o -r -s, reads the compile events and hands
// each one to its handlers on the thread that owns it. Whatever the compiler
// does (crashes, never connects, never completes), the run ends with exactly
// one completion.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "ide/shell/core/build/compile_events.h"
#include "ide/shell/core/local_message_server.h"

class TCompilerComm : public QObject {
  Q_OBJECT

 public:
  TCompilerComm(QString compilerPath, QString inputFile, QString outputFile, QString projectDir,
                QObject* parent = nullptr);
  ~TCompilerComm() override;

  // Set before Start; an unset handler is skipped.
  std::function<void(int progress, const QString& statusMessage)> OnProgress;
  std::function<void(const QString& kind, const QString& file, int line, int column, const QString& message)> OnMessage;
  std::function<void(bool success, int errorCount, int warningCount, qint64 durationMs, const QString& outputFile,
                     const QString& debugFile)>
      OnComplete;

  // Starts the run; returns at once.
  void Start();
  // A compiler that has not connected after this long fails the run (it
  // gives up on its own side after about 5 s).
  void setConnectTimeoutMs(int milliseconds) { connectTimeoutMs_ = milliseconds; }
  // The object deletes itself after the completion (default on).
  void setDeleteWhenDone(bool deleteWhenDone) { deleteWhenDone_ = deleteWhenDone; }

  const QString& pipeName() const { return pipeName_; }
  bool isDone() const { return completed_; }

  // "ZORVCompiler" and a random number from 10000 to 65534.
  static QString MakePipeName();

  // The last events received.
  int32_t Progress = 0;
  QString StatusMessage;
  QString MsgType, MsgFile, MsgText;
  int32_t MsgLine = 0, MsgColumn = 0;
  bool Success = false;
  int32_t ErrorCount = 0, WarningCount = 0;
  int64_t DurationMs = 0;
  QString ResultOutputFile, ResultDebugFile;

 private:
  void messageReceived(const QByteArray& message);
  void processFinished();
  void complete(const CompileComplete& result);
  void fail(const QString& outputFileText = QString());

  QString compilerPath_, inputFile_, outputFile_, projectDir_;
  QString pipeName_;
  LocalMessageServer server_;
  std::unique_ptr<QProcess> process_;
  CompileFrameReader frames_;
  QTimer connectTimer_;
  int connectTimeoutMs_ = 15000;
  bool deleteWhenDone_ = true;
  bool completed_ = false;
};
