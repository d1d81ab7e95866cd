// Every editor's unsaved document meets the same close round, whatever
// closes it: the editor's own Close, closing the project, quitting the IDE,
// or reloading the project after a branch switch. Save writes the file and
// lets the close go on; Discard goes on without writing; Cancel and a failed
// save stop it with the document still open and still modified, and nothing
// after it is closed. The code editor is the real window; the image, sprite,
// tile map and music editors are stand-ins on the shared model with their
// editors' question texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "ide/close_round/model_editor.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/support/file_bytes.h"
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

const QByteArray kEdited = "edited, not saved yet\n";

// One editor of the table: its window, its document with unsaved work and
// what its question says.
class Row {
 public:
  virtual ~Row() = default;
  virtual const char* Form() const = 0;
  virtual void Register(FormRegistry& forms) = 0;
  // With the project open: opens the row's document and edits it.
  virtual void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) = 0;
  // The editor's own Close on the document (asking first); true when it closed.
  virtual bool CloseDocument(FormRegistry& forms) = 0;
  // The window still shows the document with its edits.
  virtual bool HoldsEdits(FormRegistry& forms) const = 0;
  // The question and what a failed save says.
  QString caption;
  QString question;
  QString failedCaption;
  QString failedStart;
  // The document's file.
  QString path;
};

class CodeEditorRow : public Row {
 public:
  CodeEditorRow() {
    caption = QStringLiteral("Save Changes");
    question = QStringLiteral("The file \"Demo.zrv\" has unsaved changes. Do you want to save them?");
    failedCaption = QStringLiteral("Save File");
  }
  const char* Form() const override { return FormNames::FormSourceCode; }
  void Register(FormRegistry& forms) override {
    forms.registerForm(QLatin1String(Form()), [](IdeContext& context, QWidget* parent) {
      return new TFormSourceCode(&context.projectManager(), &context.errorManager(), &context.debugManager(), parent,
                                 &context);
    });
  }
  void OpenAndEdit(TMainIDEForm&, FormRegistry& forms) override {
    // Opening the project opened its main file, Code/Demo.zrv (node 5).
    TCodeEditorTabData* tab = Editor(forms)->TabOfNode(kNode);
    ASSERT_NE(tab, nullptr);
    path = tab->Document->FilePath();
    failedStart = QStringLiteral("Error saving ") + path + QStringLiteral(": ");
    tab->Document->SetText(kEdited.toStdString());
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->CloseTabCommand();
    return Editor(forms)->TabOfNode(kNode) == nullptr;
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    TCodeEditorTabData* tab = Editor(forms)->TabOfNode(kNode);
    return tab != nullptr && tab->Document->Modified() && tab->Document->Text() == kEdited.toStdString();
  }

 private:
  static constexpr int32_t kNode = 5;
  static TFormSourceCode* Editor(FormRegistry& forms) {
    return forms.findAs<TFormSourceCode>(QLatin1String(FormNames::FormSourceCode));
  }
};

// An editor stand-in on the shared model (model_editor.h).
class ModelEditorRow : public Row {
 public:
  ModelEditorRow(const char* form, const char* folder, const char* file, const QString& caption,
                 const QString& question)
      : form_(form), folder_(folder), file_(file) {
    this->caption = caption;
    this->question = question;
    this->question.replace(QStringLiteral("{name}"), QLatin1String(file));
    failedCaption = caption;
  }
  const char* Form() const override { return form_; }
  void Register(FormRegistry& forms) override {
    const TCloseTexts texts{caption, QString(question).replace(QLatin1String(file_), QStringLiteral("{name}")),
                            TCloseButtons::YesNoCancel, caption, QStringLiteral("Error saving {path}: {error}")};
    forms.registerForm(QLatin1String(form_), [texts](IdeContext& context, QWidget* parent) {
      return new TModelEditor(context, texts, parent);
    });
  }
  void OpenAndEdit(TMainIDEForm& window, FormRegistry& forms) override {
    TProjectManager& project = window.projectManager();
    path = QDir(project.ProjectDir).filePath(QLatin1String(folder_) + QLatin1Char('/') + QLatin1String(file_));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(WriteBytes(path, "as saved before\n"));
    TProjectNode* node = project.AddCodeNode(path, project.FindFolderByName(QLatin1String(folder_))->Id);
    nodeId_ = node->Id;
    failedStart = QStringLiteral("Error saving ") + path + QStringLiteral(": ");
    Editor(forms)->OpenDocument(nodeId_);
    ASSERT_NE(Editor(forms)->Documents().Find(nodeId_), nullptr);
    Editor(forms)->Documents().Find(nodeId_)->Edit(kEdited);
  }
  bool CloseDocument(FormRegistry& forms) override {
    Editor(forms)->CloseDocumentAsked(nodeId_);
    return !Editor(forms)->IsDocumentOpen(nodeId_);
  }
  bool HoldsEdits(FormRegistry& forms) const override {
    TBytesDocument* document = Editor(forms)->Documents().Find(nodeId_);
    return document != nullptr && document->Modified() && document->Bytes == kEdited;
  }

 private:
  TModelEditor* Editor(FormRegistry& forms) const { return forms.findAs<TModelEditor>(QLatin1String(form_)); }

  const char* form_;
  const char* folder_;
  const char* file_;
  int32_t nodeId_ = -1;
};

std::vector<std::unique_ptr<Row>> Rows() {
  std::vector<std::unique_ptr<Row>> rows;
  rows.push_back(std::make_unique<CodeEditorRow>());
  rows.push_back(std::make_unique<ModelEditorRow>(
      FormNames::FormImageEditorFinal, "Images", "hero.png", QStringLiteral("Save Changes"),
      QStringLiteral("The image \"{name}\" has unsaved changes.\r\nDo you want to save them before closing?")));
  rows.push_back(std::make_unique<ModelEditorRow>(
      FormNames::FormSpriteEditor, "Sprites", "hero.spr", QStringLiteral("Unsaved changes"),
      QStringLiteral("There are unsaved changes in the sprite \"{name}\". Do you want to save before closing?")));
  rows.push_back(std::make_unique<ModelEditorRow>(
      FormNames::FormTilemapEditor, "Maps", "level.map", QStringLiteral("Save Changes"),
      QStringLiteral("The map \"{name}\" has unsaved changes. Do you want to save the changes?")));
  rows.push_back(std::make_unique<ModelEditorRow>(
      FormNames::FormMusicEditor, "Music", "theme.zms", QStringLiteral("Save music"),
      QStringLiteral("There are unsaved changes in \"{name}\". Save before closing?")));
  return rows;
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
  const std::vector<std::unique_ptr<Row>> rows = Rows();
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
          if (prompt.kind == Kind::Message && prompt.messageKind == MessageKind::Error) {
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
          EXPECT_EQ(ReadBytes(row.path), answer == Answer::Save ? kEdited : before);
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
  const std::vector<std::unique_ptr<Row>> rows = Rows();
  Ide ide(rows);
  for (const auto& row : rows) row->OpenAndEdit(*ide.window, ide.forms);
  prompter.clear();
  for (size_t i = 0; i < rows.size(); ++i) prompter.answerYes();
  ide.window->runCommand(QStringLiteral("Close"));
  EXPECT_FALSE(ide.window->projectManager().HasProject());
  QStringList asked;
  for (const auto& prompt : prompter.prompts()) asked << prompt.text;
  QStringList expected;
  for (const auto& row : rows) {
    expected << row->question;
    EXPECT_EQ(ReadBytes(row->path), kEdited) << row->Form();
  }
  EXPECT_EQ(asked, expected);
}

}  // namespace
