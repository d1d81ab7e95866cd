/*
 * Connects the ToolProcess output handler to the console. Each channel's bytes pass through that
 * channel's UTF-8 decoder and line assembler, and whole lines go to LogToolOutput. Both channels
 * share one ToolProgress. RunToolAndLog resets the per-run state, waits in Run until the tool
 * ends, then stops the silence timer, logs any partial lines and logs why a failed run failed.
 * While output is being logged, logging_ is set, and CheckSilence ignores timer ticks during that
 * time.
 */
#include "ide/esp32/core/tool_runner.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// This mark is logged at each silence tick past the threshold. The first mark of a silence passes
// true as log_'s last argument, and the later marks pass false.
const QString kSilenceMark = QStringLiteral("\u2591");

// Uses a steady clock, so changes to the wall clock do not shorten or stretch a measured silence.
// It is the default clock_, and SetClock can replace it.
qint64 steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ToolRunner::ToolRunner(QObject* parent)
    : QObject(parent), process_(this), clock_(steadyMilliseconds), silenceTimer_(new QTimer(this)) {
  output_.colour = Esp32Colors::Detail;
  error_.colour = Esp32Colors::ToolError;
  process_.SetOutputHandler([this](ToolProcess::Channel channel, const QByteArray& bytes) { Receive(channel, bytes); });
  connect(silenceTimer_, &QTimer::timeout, this, &ToolRunner::CheckSilence);
}

// Run waits in a local event loop, so a button can ask for a second run while one is running. That
// request is refused with a logged error, and nothing is started.
ToolRunResult ToolRunner::RunToolAndLog(const ToolCommand& command) {
  if (process_.IsRunning()) {
    log_(QStringLiteral("Error: ") + command.name + QStringLiteral(" could not be started: another tool is still running."),
         Esp32Colors::Error, true);
    return ToolRunResult{};
  }
  // The Flush results are dropped on purpose, so text held over from an earlier run is discarded
  // here instead of appearing in front of this run's output.
  output_.decoder.resetState();
  error_.decoder.resetState();
  output_.lines.Flush();
  error_.lines.Flush();
  progress_ = ToolProgress{};
  dotsShown_ = false;
  lastOutputTime_ = clock_();
  // The timer ticks at a tenth of the threshold, kept between 10 and 200 ms. For example, 2000
  // gives 200, 500 gives 50, and 50 gives 5, which is raised to 10.
  silenceTimer_->start(std::clamp(silenceMs_ / 10, 10, 200));
  emit RunningChanged(true);

  const ToolRunResult result = process_.Run(command);

  silenceTimer_->stop();
  // The tool's last unfinished lines are logged before any failure reason, so the reason comes
  // after them in the console.
  FlushPartialLines();
  switch (result.status) {
    case ToolRunResult::Status::Exited:
      break;
    case ToolRunResult::Status::NotStarted:
      log_(QStringLiteral("Error: could not start ") + command.program + QStringLiteral(": ") + result.error,
           Esp32Colors::Error, true);
      break;
    case ToolRunResult::Status::Cancelled:
      log_(QStringLiteral("Operation cancelled."), Esp32Colors::Error, true);
      break;
    case ToolRunResult::Status::TimedOut:
      log_(ToolTimeLimitMessage(command), Esp32Colors::Error, true);
      break;
  }
  emit RunningChanged(false);
  return result;
}

// Clearing dotsShown_ means the next silence starts a fresh row of marks. lastOutputTime_ is set
// again after logging, because the console may process events while logging, and that time must
// not count as silence.
void ToolRunner::Receive(ToolProcess::Channel channel, const QByteArray& bytes) {
  Stream& stream = channel == ToolProcess::Channel::Output ? output_ : error_;
  lastOutputTime_ = clock_();
  dotsShown_ = false;
  logging_ = true;
  const QString complete = stream.lines.Feed(stream.decoder.decode(bytes));
  if (!complete.isEmpty()) LogToolOutput(complete, stream.colour, progress_, log_);
  logging_ = false;
  lastOutputTime_ = clock_();
}

void ToolRunner::CheckSilence() {
  // A tick that comes while output is being logged (the console lets events
  // through) would split what is logged.
  if (logging_) return;
  const qint64 now = clock_();
  // The comparison is strict. With a threshold of 2000, exactly 2000 ms of quiet shows no mark
  // yet.
  if (now - lastOutputTime_ <= silenceMs_) return;
  // Only the first mark of a silence logs the held partial lines, so text without a line end, such
  // as a prompt, shows before the marks.
  if (!dotsShown_) FlushPartialLines();
  log_(kSilenceMark, Esp32Colors::Hint, !dotsShown_);
  dotsShown_ = true;
  // Restarting the measurement here means the next mark needs another full threshold of quiet.
  lastOutputTime_ = now;
}

// For each stream, output first, this logs what the decoder gives for empty input plus the held
// partial line, now taken as complete.
void ToolRunner::FlushPartialLines() {
  logging_ = true;
  for (Stream* stream : {&output_, &error_}) {
    const QString rest = stream->lines.Feed(stream->decoder.decode(QByteArray())) + stream->lines.Flush();
    if (!rest.isEmpty()) LogToolOutput(rest, stream->colour, progress_, log_);
  }
  logging_ = false;
}
