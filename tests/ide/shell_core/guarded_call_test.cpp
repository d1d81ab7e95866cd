// A guarded body's exception reaches its report (an error box, the console or
// a window's own line) and never the caller; a body that returns reports
// nothing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"

namespace {

// This type does not derive from std::exception, so only the guard's catch-all can handle it, and
// the report is "Unknown error."
struct ThrownInt {};

// Each row gives a body, whether RunGuarded should return true, and the single text expected in
// the report.
struct GuardedCase {
  const char* name;
  std::function<void()> body;
  bool finished;
  const char* reported;  // nullptr: nothing reported
};

// RunGuarded returns true only when the body returns. Any throw makes it return false and produce
// exactly one report. A std::exception reports its what() text unchanged, even UTF-8; anything
// else reports "Unknown error."
TEST(GuardedCall, ReportsWhatTheBodyThrew) {
  const GuardedCase cases[] = {
      {"returns", [] {}, true, nullptr},
      {"std::exception", [] { throw std::runtime_error("disk full"); }, false, "disk full"},
      {"UTF-8 text", [] { throw std::invalid_argument("año ≠ 2"); }, false, "año ≠ 2"},
      {"not a std::exception", [] { throw ThrownInt{}; }, false, "Unknown error."},
      {"a bare int", [] { throw 7; }, false, "Unknown error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList reports;
    // The report callback collects every text, so the checks below also catch a second report.
    const bool finished = RunGuarded(c.body, [&](const QString& text) { reports << text; });
    EXPECT_EQ(finished, c.finished);
    if (c.reported == nullptr) {
      EXPECT_TRUE(reports.isEmpty());
    } else {
      EXPECT_EQ(reports, QStringList{QString::fromUtf8(c.reported)});
    }
  }
}

TEST(GuardedCall, ErrorBoxCarriesCaptionAndPrefix) {
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  // A body that returns must open no box at all.
  RunGuarded([] {}, ErrorBoxReport(QStringLiteral("ESP32 Tools")));
  EXPECT_TRUE(prompter.prompts().empty());

  // The prefix is placed directly before what(), giving "Error reading the profile: bad pin".
  RunGuarded([] { throw std::runtime_error("bad pin"); },
             ErrorBoxReport(QStringLiteral("ESP32 Tools"), QStringLiteral("Error reading the profile: ")));
  RunGuarded([] { throw 1; }, ErrorBoxReport(QStringLiteral("I2C Driver Manager")));
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Message);
  EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Error);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("ESP32 Tools"));
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Error reading the profile: bad pin"));
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("I2C Driver Manager"));
  EXPECT_EQ(prompter.prompts()[1].text, QStringLiteral("Unknown error."));
}

// Every line is kept, but only the colour of the last line.
struct LineSink : LogSink {
  QStringList lines;
  LogColor colour = 0;
  void appendLog(const QString& text, LogColor c, bool) override {
    lines << text;
    colour = c;
  }
};

TEST(GuardedCall, SlotsReportToTheConsoleAndTakeTheSignalsArguments) {
  LineSink sink;
  SetLogSink(&sink);
  int seen = 0;
  // GuardedSlot keeps the callable's int parameter, so the wrapper can take a signal's argument.
  // LogReport writes the caption, ": " and the message.
  auto slot = GuardedSlot(LogReport(QStringLiteral("Image Editor")), [&](int value) {
    seen = value;
    if (value < 0) throw std::out_of_range("negative zoom");
  });
  slot(3);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(sink.lines.isEmpty());
  slot(-1);
  // The sink is unhooked before it leaves scope, so the global log is not left pointing at a
  // destroyed object.
  SetLogSink(nullptr);
  EXPECT_EQ(sink.lines, QStringList{QStringLiteral("Image Editor: negative zoom")});
  // Errors reported to the console are shown in LightRed.
  EXPECT_EQ(sink.colour, LogColors::LightRed);
}

}  // namespace
