// The IDE's global log: every part of the IDE writes its progress and
// failures to the output console through LogOutput. The console registers
// itself as the sink; without a console the text is dropped.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// A colour written 0xRRGGBB.
using LogColor = uint32_t;

namespace LogColors {
constexpr LogColor Black = 0x000000;
constexpr LogColor White = 0xFFFFFF;
constexpr LogColor Red = 0xFF0000;
constexpr LogColor LightRed = 0xFF3030;
constexpr LogColor Green = 0x00FF00;
constexpr LogColor DarkGreen = 0x008000;
constexpr LogColor BrightGreen = 0x00D200;
constexpr LogColor Yellow = 0xFFFF00;
constexpr LogColor Cyan = 0x00FFFF;
constexpr LogColor Blue = 0x0000FF;
constexpr LogColor Orange = 0xFFA500;
constexpr LogColor SkyBlue = 0x57C2FF;
constexpr LogColor DebugBlue = 0x4B91D7;
constexpr LogColor Silver = 0xC0C0C0;
}  // namespace LogColors

// Where logged pieces go (the output console).
class LogSink {
 public:
  virtual ~LogSink() = default;
  // newLine starts the text on a new console line; otherwise it continues the
  // last line, so one line can be built from pieces of several colours. A
  // piece whose text ends with a line break ends its line: the next piece
  // starts on the line below, whether it asks for a new line or not.
  virtual void appendLog(const QString& text, LogColor colour, bool newLine) = 0;
};

// Installs the sink (not owned); nullptr when the console goes away.
void SetLogSink(LogSink* sink);
LogSink* GetLogSink();

// Appends a piece to the console. Every 20th piece (counting both routines)
// lets the application process pending events, so long runs of log lines keep
// the IDE responsive. Main thread; a call from another thread is queued to it.
void LogOutput(const QString& text, LogColor colour, bool newLine = true);
// The same without ever processing events: for callers that must not be
// re-entered (the debugger's event handler, the code editor).
void LogOutputNoYield(const QString& text, LogColor colour, bool newLine = true);
// A message that is a line of its own: it starts a new line and ends it, so
// that a piece after it that continues the current line starts below it.
void LogLine(const QString& text, LogColor colour);

// What "process pending events" does (tests count it); empty restores the
// default, QCoreApplication::processEvents.
void SetLogYieldHook(std::function<void()> hook);
// The shared piece counter (0..19 after a LogOutput).
int LogPieceCounter();
void ResetLogPieceCounter();
