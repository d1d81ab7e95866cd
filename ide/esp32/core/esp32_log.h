// How the ESP32 tools report: pieces of text in a colour, each optionally
// starting a new console line, as LogOutput takes them. Colours are 0xRRGGBB.
#pragma once

#include <QString>

#include <functional>

#include "ide/shell/core/log_output.h"

using Esp32Log = std::function<void(const QString& text, LogColor colour, bool newLine)>;

// Writes to the IDE's output console.
inline Esp32Log ConsoleLog() {
  return [](const QString& text, LogColor colour, bool newLine) { LogOutput(text, colour, newLine); };
}

namespace Esp32Colors {
constexpr LogColor Warning = 0xFFFF00;      // yellow
constexpr LogColor Success = 0x00D200;      // green
constexpr LogColor Detail = 0xC0C0C0;       // silver: details and a tool's standard output
constexpr LogColor Error = 0xFF0000;        // red
constexpr LogColor ErrorLabel = 0xFF3030;   // the "[Error] " of the window's buttons
constexpr LogColor Hint = 0x50C8B0;         // the text after that label; the silence marks
constexpr LogColor Heading = 0x57C2FF;      // a step starting; summary titles
constexpr LogColor Rule = 0xFFFFFF;         // white rules of a summary
constexpr LogColor ToolError = 0xF5DEB3;    // a tool's standard error
}  // namespace Esp32Colors
