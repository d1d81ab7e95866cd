// The global log's yielding rhythm and the scripted prompter that tests use
// to answer dialogs.
#include <gtest/gtest.h>

#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"

namespace {

// Records every piece, in order, with its colour and new-line flag, so tests can check exactly
// what reached the console.
struct RecordingSink : LogSink {
  struct Piece {
    QString text;
    LogColor colour;
    bool newLine;
  };
  std::vector<Piece> pieces;
  void appendLog(const QString& text, LogColor colour, bool newLine) override { pieces.push_back({text, colour, newLine}); }
};

class LogOutputTest : public ::testing::Test {
 protected:
  // Resetting the counter makes each test start counting from zero. The hook only counts yields.
  void SetUp() override {
    SetLogSink(&sink);
    ResetLogPieceCounter();
    SetLogYieldHook([this] { ++yields; });
  }
  // Both globals are cleared so that no later test writes into this fixture's sink or hook after
  // it is destroyed.
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogYieldHook(nullptr);
  }
  RecordingSink sink;
  int yields = 0;
};

// Worked count: 19 pieces do not yield, and the 20th yields and resets the counter to 0. Twenty
// LogOutputNoYield pieces bring the counter back to 20 without yielding. Only an ordinary
// LogOutput checks the count, so the next one yields. In total 19 + 1 + 20 + 1 = 41 pieces reach
// the sink.
TEST_F(LogOutputTest, EveryTwentiethPieceYieldsButNoYieldNever) {
  for (int i = 0; i < 19; ++i) LogOutput(QStringLiteral("line"), LogColors::White);
  EXPECT_EQ(yields, 0);
  LogOutput(QStringLiteral("twentieth"), LogColors::White);
  EXPECT_EQ(yields, 1);
  EXPECT_EQ(LogPieceCounter(), 0);

  // The 20th piece coming through the no-yield routine does not yield...
  for (int i = 0; i < 20; ++i) LogOutputNoYield(QStringLiteral("quiet"), LogColors::White);
  EXPECT_EQ(yields, 1);
  // ...and the next ordinary piece does.
  LogOutput(QStringLiteral("after"), LogColors::White);
  EXPECT_EQ(yields, 2);
  EXPECT_EQ(sink.pieces.size(), 41u);
}

TEST_F(LogOutputTest, PiecesKeepColourAndLineFlag) {
  LogOutput(QStringLiteral("[Error] "), LogColors::Red, true);
  LogOutputNoYield(QStringLiteral("details"), LogColors::Yellow, false);
  ASSERT_EQ(sink.pieces.size(), 2u);
  // Red arrives as plain 0xRRGGBB with no alpha byte.
  EXPECT_EQ(sink.pieces[0].colour, 0xFF0000u);
  EXPECT_TRUE(sink.pieces[0].newLine);
  EXPECT_EQ(sink.pieces[1].text, QStringLiteral("details"));
  EXPECT_FALSE(sink.pieces[1].newLine);
}

// Without a sink, pieces are dropped before they are counted. Even after 25 of them the counter
// stays 0 and nothing yields.
TEST_F(LogOutputTest, WithoutAConsoleNothingHappens) {
  SetLogSink(nullptr);
  for (int i = 0; i < 25; ++i) LogOutput(QStringLiteral("dropped"), LogColors::White);
  EXPECT_EQ(yields, 0);
  EXPECT_EQ(LogPieceCounter(), 0);
}

// Queued answers are used in order by the prompts that need one. The warning message uses none:
// yes goes to confirm, cancel to askYesNoCancel, and the two texts to inputText and openFile. The
// final confirm finds the queue empty, so it declines and counts as unanswered.
TEST(ScriptedPrompter, AnswersInOrderAndRecordsEveryPrompt) {
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  prompter.answerYes();
  prompter.answerCancel();
  prompter.answerText(QStringLiteral("name.zrv"));
  prompter.answerText(QStringLiteral("/tmp/a.zpr"));

  GetPrompter().message(MessageKind::Warning, QStringLiteral("No project loaded"), QStringLiteral("text"));
  EXPECT_TRUE(GetPrompter().confirm(QStringLiteral("Q"), QStringLiteral("sure?")));
  EXPECT_EQ(GetPrompter().askYesNoCancel(QStringLiteral("Save"), QStringLiteral("save?")), PromptAnswer::Cancel);
  EXPECT_EQ(GetPrompter().inputText(QStringLiteral("New"), QStringLiteral("Name:"), QString()), QStringLiteral("name.zrv"));
  EXPECT_EQ(GetPrompter().openFile(QStringLiteral("Open"), QStringLiteral("/tmp"), QString()), QStringLiteral("/tmp/a.zpr"));
  // Nothing left: declined.
  EXPECT_FALSE(GetPrompter().confirm(QStringLiteral("Q2"), QStringLiteral("again?")));

  // All six prompts are recorded, including the message. texts() holds each prompt's text, so its
  // last entry comes from the unanswered confirm.
  ASSERT_EQ(prompter.prompts().size(), 6u);
  EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Warning);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("No project loaded"));
  EXPECT_EQ(prompter.unansweredCount(), 1);
  EXPECT_EQ(prompter.texts().last(), QStringLiteral("again?"));
}

TEST(ScriptedPrompter, TheDefaultPrompterDeclines) {
  // Passing nullptr restores the default prompter, which declines every kind of dialog: false,
  // Cancel, no value or an empty path.
  SetPrompter(nullptr);
  EXPECT_FALSE(GetPrompter().confirm(QStringLiteral("Q"), QStringLiteral("?")));
  EXPECT_EQ(GetPrompter().askYesNoCancel(QStringLiteral("Q"), QStringLiteral("?")), PromptAnswer::Cancel);
  EXPECT_FALSE(GetPrompter().inputText(QStringLiteral("Q"), QStringLiteral("?"), QString()).has_value());
  EXPECT_TRUE(GetPrompter().openFile(QStringLiteral("Q"), QString(), QString()).isEmpty());
  EXPECT_FALSE(GetPrompter().chooseColor(QStringLiteral("Q"), 0xFF102030).has_value());
}

// "#FF8000" becomes 0xFFFF8000, with a full alpha byte added. The next three answers decline: a
// cancel, a name that is not #RRGGBB, and "#12345" with only five digits. The fourth decline finds
// the queue empty.
TEST(ScriptedPrompter, ColourDialogsTakeQueuedRrggbbTexts) {
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  prompter.answerText(QStringLiteral("#FF8000"));
  prompter.answerCancel();
  prompter.answerText(QStringLiteral("orange"));
  prompter.answerText(QStringLiteral("#12345"));
  EXPECT_EQ(GetPrompter().chooseColor(QStringLiteral("Foreground"), 0xFF102030), std::optional<QRgb>(0xFFFF8000));
  for (int declined = 0; declined < 4; ++declined) {
    EXPECT_FALSE(GetPrompter().chooseColor(QStringLiteral("Background"), 0xFFFFFFFF).has_value());
  }
  // Five prompts are recorded: one accepted, three declined by answers and one unanswered.
  ASSERT_EQ(prompter.prompts().size(), 5u);
  EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Color);
  // The initial colour is shown as #RRGGBB without its alpha, so 0xFF102030 becomes "#102030".
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("#102030"));  // the initial colour
  EXPECT_EQ(prompter.unansweredCount(), 1);
}

// Answers are "family,size", split at the last comma, so "Family, with comma,9" keeps its inner
// comma. The five declined texts lack a comma, have a size of zero, have a size that is not a
// number, or have an empty family. A sixth call finds the queue empty.
TEST(ScriptedPrompter, FontDialogsTakeQueuedFamilyAndSizeTexts) {
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  const FontChoice initial{QStringLiteral("Courier New"), 10};
  prompter.answerText(QStringLiteral("DejaVu Sans Mono,14"));
  prompter.answerText(QStringLiteral("Family, with comma,9"));
  for (const char* declined : {"cancel", "Mono", "Mono,0", "Mono,big", ",12"}) prompter.answerText(QLatin1String(declined));
  EXPECT_EQ(GetPrompter().chooseFont(QStringLiteral("Font"), initial), (FontChoice{QStringLiteral("DejaVu Sans Mono"), 14}));
  EXPECT_EQ(GetPrompter().chooseFont(QStringLiteral("Font"), initial), (FontChoice{QStringLiteral("Family, with comma"), 9}));
  for (int declined = 0; declined < 6; ++declined) {
    EXPECT_FALSE(GetPrompter().chooseFont(QStringLiteral("Font"), initial).has_value());
  }
  // Eight prompts are recorded: two accepted, five declined by answers and one unanswered.
  ASSERT_EQ(prompter.prompts().size(), 8u);
  EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::Font);
  // The initial font is shown in the same "family,size" form that answers use.
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Courier New,10"));  // the initial font
  EXPECT_EQ(prompter.unansweredCount(), 1);
}

}  // namespace
