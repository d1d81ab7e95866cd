// Every editor's unsaved document meets the same close round, whatever
// closes it: the editor's own Close, closing the project, quitting the IDE,
// or reloading the project after a branch switch. Save writes the file and
// lets the close go on; Discard goes on without writing; Cancel and a failed
// save stop it with the document still open and still modified, and nothing
// after it is closed. Every editor is its real window (editor_rows.h).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "ide/close_round/editor_rows.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/sample_project.h"

namespace {

using Kind = ScriptedPrompter::Kind;

enum class Answer { Save, Discard, Cancel, SaveFails };
enum class Trigger { CloseDocument, CloseProject, QuitIde, BranchSwitchReload };

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Save: return "Save";
    case Answer::Discard: return "Discard";
    case Answer::Cancel: return "Cancel";
    case Answer::SaveFails: return "a failed save";
  }
  return "?";
}

const char* TriggerName(Trigger trigger) {
  switch (trigger) {
    case Trigger::CloseDocument: return "closing the document";
    case Trigger::CloseProject: return "closing the project";
    case Trigger::QuitIde: return "quitting";
    case Trigger::BranchSwitchReload: return "reloading after a branch switch";
  }
  return "?";
}

// The IDE with the sample project open and every editor of the table shown.
class Ide {
 public:
  explicit Ide(const std::vector<std::unique_ptr<Row>>& rows) {
    forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
    for (const auto& row : rows) row->Register(forms);
    projectFile = CopySampleProject(folder.path());
    MainWindowOptions options;
    options.configFolder = folder.filePath(QStringLiteral("config"));
    window = std::make_unique<TMainIDEForm>(forms, options);
    EXPECT_TRUE(window->OpenProject(projectFile));
    for (const auto& row : rows) window->ShowToolWindow(QLatin1String(row->Form()));
  }
  ~Ide() { window.reset(); }

  // True when the trigger went through.
  bool Run(Trigger trigger, Row& row) {
    switch (trigger) {
      case Trigger::CloseDocument:
        return row.CloseDocument(forms);
      case Trigger::CloseProject:
        window->runCommand(QStringLiteral("Close"));  // the wizard that follows is not registered
        return !window->projectManager().HasProject();
      case Trigger::QuitIde:
        return window->close();
      case Trigger::BranchSwitchReload: {
        // Opening the project again records it among the recent projects.
        const QString recents = folder.filePath(QStringLiteral("config/recents.cfg"));
        QFile::remove(recents);
        window->ReloadChangedFiles({QStringLiteral("Demo.zpr")});
        return QFile::exists(recents);
      }
    }
    return false;
  }

  QTemporaryDir folder;
  QString projectFile;
  FormRegistry forms;
  std::unique_ptr<TMainIDEForm> window;
};

class CloseRoundTable : public ::testing::Test {
 protected:
  void Queue(Answer answer) {
    switch (answer) {
      case Answer::Save:
      case Answer::SaveFails:
        prompter.answerYes();
        break;
      case Answer::Discard:
        prompter.answerNo();
        break;
      case Answer::Cancel:
        prompter.answerCancel();
        break;
    }
  }

  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
};

TEST_F(CloseRoundTable, EveryEditorMeetsTheSameRoundWhateverCloses) {
  const std::vector<std::unique_ptr<Row>> rows = EditorRows();
  for (const auto& rowOwner : rows) {
    Row& row = *rowOwner;
    for (Trigger trigger : {Trigger::CloseDocument, Trigger::CloseProject, Trigger::QuitIde,
                            Trigger::BranchSwitchReload}) {
      for (Answer answer : {Answer::Save, Answer::Discard, Answer::Cancel, Answer::SaveFails}) {
        SCOPED_TRACE(std::string(row.Form()) + ", " + AnswerName(answer) + " when " + TriggerName(trigger));
        prompter.clear();
        Ide ide(rows);
        row.OpenAndEdit(*ide.window, ide.forms);
        const QByteArray before = ReadBytes(row.path);
        if (answer == Answer::SaveFails) {
          // A folder where the file goes: the staged write refuses it.
          ASSERT_TRUE(QFile::remove(row.path));
          ASSERT_TRUE(QDir().mkpath(row.path));
        }
        prompter.clear();
        if (trigger == Trigger::BranchSwitchReload) prompter.answerYes();  // reload the entire project
        Queue(answer);

        const bool goesOn = answer == Answer::Save || answer == Answer::Discard;
        EXPECT_EQ(ide.Run(trigger, row), goesOn);
        EXPECT_EQ(prompter.pendingAnswers(), 0u) << "the question was asked";
        EXPECT_EQ(prompter.unansweredCount(), 0) << "no other question was asked";
        QStringList questions;
        QStringList errors;
        for (const auto& prompt : prompter.prompts()) {
          if (prompt.kind == Kind::YesNoCancel) questions << prompt.caption + QStringLiteral(": ") + prompt.text;
          if (prompt.kind == Kind::Message && prompt.messageKind != MessageKind::Information) {
            errors << prompt.caption + QStringLiteral(": ") + prompt.text;
          }
        }
        EXPECT_EQ(questions, QStringList{row.caption + QStringLiteral(": ") + row.question});
        if (answer == Answer::SaveFails) {
          ASSERT_EQ(errors.size(), 1);
          EXPECT_TRUE(errors[0].startsWith(row.failedCaption + QStringLiteral(": ") + row.failedStart))
              << errors[0].toStdString();
          EXPECT_TRUE(QFileInfo(row.path).isDir()) << "nothing was put in its place";
        } else {
          EXPECT_TRUE(errors.isEmpty());
          if (answer == Answer::Save) {
            EXPECT_TRUE(row.SavedEdits(before));
          } else {
            EXPECT_EQ(ReadBytes(row.path), before);
          }
        }
        // A refusal keeps the document open with its edits, and the project with it.
        EXPECT_EQ(row.HoldsEdits(ide.forms), !goesOn);
        if (trigger == Trigger::CloseProject || trigger == Trigger::QuitIde) {
          EXPECT_EQ(ide.window->projectManager().HasProject(), !goesOn);
        }
        if (trigger == Trigger::BranchSwitchReload) {
          EXPECT_TRUE(ide.window->projectManager().HasProject());
        }
      }
    }
  }
}

// With unsaved work in every editor, one round asks them in the close flow's
// order (code, image, sprite, tile map, music) and saves each before the next
// question.
TEST_F(CloseRoundTable, ClosingTheProjectAsksEveryEditorInTurn) {
  const std::vector<std::unique_ptr<Row>> rows = EditorRows();
  Ide ide(rows);
  std::vector<QByteArray> before;
  for (const auto& row : rows) {
    row->OpenAndEdit(*ide.window, ide.forms);
    before.push_back(ReadBytes(row->path));
  }
  prompter.clear();
  for (size_t i = 0; i < rows.size(); ++i) prompter.answerYes();
  ide.window->runCommand(QStringLiteral("Close"));
  EXPECT_FALSE(ide.window->projectManager().HasProject());
  QStringList asked;
  for (const auto& prompt : prompter.prompts()) asked << prompt.text;
  QStringList expected;
  for (size_t i = 0; i < rows.size(); ++i) {
    expected << rows[i]->question;
    EXPECT_TRUE(rows[i]->SavedEdits(before[i])) << rows[i]->Form();
  }
  EXPECT_EQ(asked, expected);
}

}  // namespace
