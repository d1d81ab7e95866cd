// The one round of Save / Discard / Cancel questions: asked in order with the
// editor's texts, a Save saves before the next question, the first Cancel or
// failed save ends the round (later documents and windows are not asked), and
// a failed save says what the editor's texts say.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ide/shell/core/documents/close_round.h"
#include "ide/shell/core/prompter.h"

namespace {

using Kind = ScriptedPrompter::Kind;

// How a document's save ends when the user chose Save.
enum class SaveEnds { Written, Fails, Cancelled, Throws };

// What the user answers for one document.
enum class Answer { Save, Discard, Cancel };

// Texts shared by most cases: question caption, question with {name}, three-way buttons, error
// caption, and an error format with {path} and {error}. Filled for document a with error "disk
// full", these give "Save File: Error saving /project/a: disk full".
const TCloseTexts kTexts = {QStringLiteral("Save Changes"),
                            QStringLiteral("The file \"{name}\" has unsaved changes. Do you want to save them?"),
                            TCloseButtons::YesNoCancel, QStringLiteral("Save File"),
                            QStringLiteral("Error saving {path}: {error}")};

// Three documents a, b, c; records what the round did to them.
class CloseRoundTest : public ::testing::Test {
 protected:
  // Reveal, Save and Discard only append to events, so the order in which the round calls them can
  // be compared as one list; ends decides only how Save finishes. The callbacks capture this, so
  // the documents must not outlive the fixture.
  TUnsavedDocument Document(const QString& name, SaveEnds ends = SaveEnds::Written) {
    TUnsavedDocument document;
    document.Name = name;
    document.Path = QStringLiteral("/project/") + name;
    document.Reveal = [this, name] { events << QStringLiteral("show ") + name; };
    // Cancelled returns false and leaves error empty. Fails returns false with an error text. The
    // expected results show the round showing a message only in the second case.
    document.Save = [this, name, ends](QString& error) {
      events << QStringLiteral("save ") + name;
      switch (ends) {
        case SaveEnds::Written:
          return true;
        case SaveEnds::Fails:
          error = QStringLiteral("disk full");
          return false;
        case SaveEnds::Cancelled:
          return false;
        case SaveEnds::Throws:
          throw std::runtime_error("encoder broke");
      }
      // Reached only if ends holds a value outside the enum; the lambda still returns a bool on
      // every path.
      return false;
    };
    document.Discard = [this, name] { events << QStringLiteral("discard ") + name; };
    return document;
  }
  // Answers are queued in order and used one per question: Save maps to Yes and Discard to No.
  void Queue(const std::vector<Answer>& answers) {
    for (Answer answer : answers) {
      if (answer == Answer::Save) prompter.answerYes();
      if (answer == Answer::Discard) prompter.answerNo();
      if (answer == Answer::Cancel) prompter.answerCancel();
    }
  }
  // Keeps only the error messages, as "caption: text", so the questions themselves do not disturb
  // the comparison.
  QStringList Errors() const {
    QStringList texts;
    for (const auto& prompt : prompter.prompts()) {
      if (prompt.kind == Kind::Message && prompt.messageKind == MessageKind::Error) {
        texts << prompt.caption + QStringLiteral(": ") + prompt.text;
      }
    }
    return texts;
  }

  ScriptedPrompter prompter;
  // Installs the scripted prompter while the fixture lives; declared after prompter, it is built
  // after it and destroyed before it.
  ScopedPrompter scope{&prompter};
  QStringList events;
};

TEST_F(CloseRoundTest, AsksInOrderAndStopsAtTheFirstCancelOrFailedSave) {
  struct Case {
    const char* name;
    SaveEnds aEnds;
    std::vector<Answer> answers;
    bool result;
    QStringList events;
    QStringList errors;
  };
  // Each document is shown, then its question is asked, then it is saved.
  const QStringList showAll = {"show a", "save a", "show b", "save b", "show c", "save c"};
  const Case cases[] = {
      {"every one saved", SaveEnds::Written, {Answer::Save, Answer::Save, Answer::Save}, true, showAll, {}},
      {"discarded ones are not saved",
       SaveEnds::Written,
       {Answer::Discard, Answer::Save, Answer::Discard},
       true,
       {"show a", "discard a", "show b", "save b", "show c", "discard c"},
       {}},
      {"cancel ends the round",
       SaveEnds::Written,
       {Answer::Save, Answer::Cancel},
       false,
       {"show a", "save a", "show b"},
       {}},
      {"a failed save ends it and says why",
       SaveEnds::Fails,
       {Answer::Save},
       false,
       {"show a", "save a"},
       {"Save File: Error saving /project/a: disk full"}},
      {"a save the user cancelled ends it quietly", SaveEnds::Cancelled, {Answer::Save}, false, {"show a", "save a"}, {}},
      {"a save that throws is a failed save",
       SaveEnds::Throws,
       {Answer::Save},
       false,
       {"show a", "save a"},
       {"Save File: Error saving /project/a: encoder broke"}},
  };
  // The fixture is shared by all cases, so the prompter and the events are cleared before each
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    events.clear();
    Queue(c.answers);
    // A fresh round per case, asking a, b and c in the order they were added.
    TCloseRound round;
    round.AskDocument(kTexts, Document(QStringLiteral("a"), c.aEnds))
        .AskDocument(kTexts, Document(QStringLiteral("b")))
        .AskDocument(kTexts, Document(QStringLiteral("c")));
    EXPECT_EQ(round.Run(), c.result);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Errors(), c.errors);
    // Together with the next check, this makes sure the round asked exactly as many questions as
    // answers were queued.
    EXPECT_EQ(prompter.pendingAnswers(), 0u) << "no question was skipped";
    EXPECT_EQ(prompter.unansweredCount(), 0) << "no question asked after the round ended";
  }
  // These prompts are from the last case, whose first question is the one for document a; {name}
  // is filled with the document's name.
  ASSERT_FALSE(prompter.prompts().empty());
  EXPECT_EQ(prompter.prompts().front().kind, Kind::YesNoCancel);
  EXPECT_EQ(prompter.prompts().front().caption, QStringLiteral("Save Changes"));
  EXPECT_EQ(prompter.prompts().front().text,
            QStringLiteral("The file \"a\" has unsaved changes. Do you want to save them?"));
}

// With Yes/No buttons, Yes saves and No discards, and the question is asked as a confirmation that
// offers no Cancel.
TEST_F(CloseRoundTest, AYesNoQuestionSavesOrDiscardsAndCannotCancel) {
  TCloseTexts texts = kTexts;
  texts.Buttons = TCloseButtons::YesNo;
  prompter.answerYes();
  prompter.answerNo();
  TCloseRound round;
  round.AskDocument(texts, Document(QStringLiteral("a"))).AskDocument(texts, Document(QStringLiteral("b")));
  EXPECT_TRUE(round.Run());
  EXPECT_EQ(events, (QStringList{"show a", "save a", "show b", "discard b"}));
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[0].kind, Kind::Confirm);
}

TEST_F(CloseRoundTest, WindowsAreAskedInTurnAndARefusalStopsTheRest) {
  QStringList asked;
  // Each window callback records that it was asked and returns whether that window agrees to
  // close.
  auto window = [&asked](const char* name, bool agrees) {
    return [&asked, name, agrees] {
      asked << QLatin1String(name);
      return agrees;
    };
  };
  prompter.answerNo();
  TCloseRound round;
  // Documents and windows are asked in the order they were added. "image" refuses, so "music" is
  // not asked and Run returns false; a is discarded before that refusal.
  round.AskWindow(window("code", true))
      .AskDocument(kTexts, Document(QStringLiteral("a")))
      .AskWindow(window("image", false))
      .AskWindow(window("music", true));
  EXPECT_FALSE(round.Run());
  EXPECT_EQ(asked, (QStringList{"code", "image"}));
  EXPECT_EQ(events, (QStringList{"show a", "discard a"}));
  // A round with nothing in it returns true.
  EXPECT_TRUE(TCloseRound().Run()) << "nothing to ask: everything may close";
}

TEST(DocumentText, PlaceholdersAreFilledOnceAndUnknownOnesStay) {
  struct Case {
    const char* format;
    QString expected;
  };
  const Case cases[] = {
      {"Error saving {path}: {error}", QStringLiteral("Error saving /a/{name}.zrv: no {space}")},
      {"{name}{name}", QStringLiteral("{path}{path}")},
      {"{unknown} and {name", QStringLiteral("{unknown} and {name")},
      {"no placeholders", QStringLiteral("no placeholders")},
      {"", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Each placeholder is filled once, and the values are not scanned again: {name} becomes
    // "{path}" and stays so. Unknown or unclosed placeholders stay as written, and an empty format
    // gives an empty string.
    EXPECT_EQ(FillDocumentText(QString::fromUtf8(c.format), {{"path", QStringLiteral("/a/{name}.zrv")},
                                                             {"error", QStringLiteral("no {space}")},
                                                             {"name", QStringLiteral("{path}")}}),
              c.expected);
  }
}

}  // namespace
