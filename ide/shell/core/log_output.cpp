/*
 * Routes log pieces to one installed sink through module-level state: the sink pointer, a piece
 * counter shared by both output routines, and an optional yield hook. Every call is moved onto the
 * main thread before the sink is touched.
 */
#include "ide/shell/core/log_output.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

constexpr int kPiecesPerYield = 20;

LogSink* g_sink = nullptr;
int g_pieceCounter = 0;
std::function<void()> g_yieldHook;

bool onMainThread() {
  QCoreApplication* application = QCoreApplication::instance();
  // With no application object there is no event loop to hand off to, so the calling thread counts
  // as the main one.
  return application == nullptr || QThread::currentThread() == application->thread();
}

// Returns true when the piece reached the sink.
bool append(const QString& text, LogColor colour, bool newLine, bool mayYield) {
  if (!onMainThread()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text, colour, newLine, mayYield] {
          if (mayYield) {
            LogOutput(text, colour, newLine);
          } else {
            LogOutputNoYield(text, colour, newLine);
          }
        },
        Qt::QueuedConnection);
    // Returns false here because the piece is counted, and any yield happens, only when the queued
    // call runs on the main thread.
    return false;
  }
  if (g_sink == nullptr) return false;
  g_sink->appendLog(text, colour, newLine);
  ++g_pieceCounter;
  return true;
}

}  // namespace

void SetLogSink(LogSink* sink) { g_sink = sink; }

LogSink* GetLogSink() { return g_sink; }

void LogOutput(const QString& text, LogColor colour, bool newLine) {
  if (!append(text, colour, newLine, true)) return;
  // LogOutputNoYield pieces also raise the counter but never reset it, so after many of them the
  // next LogOutput yields at once.
  if (g_pieceCounter >= kPiecesPerYield) {
    g_pieceCounter = 0;
    if (g_yieldHook) {
      g_yieldHook();
    } else {
      QCoreApplication::processEvents();
    }
  }
}

void LogOutputNoYield(const QString& text, LogColor colour, bool newLine) { append(text, colour, newLine, false); }

void LogLine(const QString& text, LogColor colour) { LogOutput(text + QLatin1Char('\n'), colour, true); }

void SetLogYieldHook(std::function<void()> hook) { g_yieldHook = std::move(hook); }

int LogPieceCounter() { return g_pieceCounter; }

void ResetLogPieceCounter() { g_pieceCounter = 0; }
