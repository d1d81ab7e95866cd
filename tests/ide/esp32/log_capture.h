// What the ESP32 core logs, kept as pieces and shown as golden text: one
// console line a text line, each piece as <RRGGBB> and its text.
#pragma once

#include <QString>

#include <vector>

#include "ide/esp32/core/esp32_log.h"

class LogPieces {
 public:
  struct Piece {
    QString text;
    LogColor colour;
    bool newLine;
  };

  Esp32Log log() {
    return [this](const QString& text, LogColor colour, bool newLine) { pieces.push_back({text, colour, newLine}); };
  }

  QString golden() const {
    QString result;
    for (const Piece& piece : pieces) {
      if (piece.newLine && !result.isEmpty()) result += '\n';
      result += QStringLiteral("<%1>").arg(piece.colour, 6, 16, QLatin1Char('0')).toUpper() + piece.text;
    }
    return result;
  }
  std::string text() const { return golden().toStdString(); }

  std::vector<Piece> pieces;
};
