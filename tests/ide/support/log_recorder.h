// Collects what the IDE logs to the output console, for tests.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "ide/shell/core/log_output.h"

class LogRecorder : public LogSink {
 public:
  struct Piece {
    QString text;
    LogColor colour;
    bool newLine;
  };

  // Registers itself as the log sink for its lifetime and sets the sink to null when destroyed;
  // copying is deleted because only this object's address is registered.
  LogRecorder() { SetLogSink(this); }
  ~LogRecorder() override { SetLogSink(nullptr); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  // Each call becomes one piece, in call order; the newline flag is kept beside the text, not
  // appended to it.
  void appendLog(const QString& text, LogColor colour, bool newLine) override { pieces.push_back({text, colour, newLine}); }

  QStringList texts() const {
    QStringList result;
    for (const Piece& piece : pieces) result.append(piece.text);
    return result;
  }
  // Matches a whole piece exactly, so part of a piece, or text split across two calls, is not
  // found.
  bool contains(const QString& text) const {
    for (const Piece& piece : pieces) {
      if (piece.text == text) return true;
    }
    return false;
  }
  // The colour of the first piece with that text, or -1.
  long long colourOf(const QString& text) const {
    for (const Piece& piece : pieces) {
      if (piece.text == text) return piece.colour;
    }
    return -1;
  }
  void clear() { pieces.clear(); }

  std::vector<Piece> pieces;
};
