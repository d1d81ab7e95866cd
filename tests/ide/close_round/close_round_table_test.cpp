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
#include <QTest>

#include <memory>

#include "ide/close_round/editor_rows.h"
#include "ide/shell/core/document_editors.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/tool_ports.h"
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

// The repro of a save over a change made outside the IDE, through the real
// code editor: Demo.zrv edited and not saved, a line appended from a
// terminal, Ctrl+S. The appended line stays unless the user says Yes.
TEST_F(CloseRoundTable, CtrlSInTheCodeEditorAsksBeforeWritingOverAFileChangedOnDisk) {
  const std::vector<std::unique_ptr<Row>> rows = EditorRows();
  Ide ide(rows);
  Row& code = *rows[0];
  code.OpenAndEdit(*ide.window, ide.forms);
  auto* editor = ide.forms.findAs<TFormSourceCode>(QLatin1String(FormNames::FormSourceCode));
  ASSERT_NE(editor, nullptr);
  TCodeEditorTabData* tab = editor->TabOfNode(5);
  ASSERT_NE(tab, nullptr);
  const QByteArray appended = ReadBytes(code.path) + "print(\"appended from a terminal\")\n";
  ASSERT_TRUE(WriteBytes(code.path, appended));
  ide.window->show();
  ide.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ide.window.get()));
  tab->Editor->setFocus();
  const auto pressCtrlS = [&] {
    QTest::keyClick(tab->Editor, Qt::Key_S, Qt::ControlModifier);
  };

  prompter.clear();
  prompter.answerNo();
  pressCtrlS();
  ASSERT_EQ(prompter.pendingAnswers(), 0u) << "Ctrl+S asked";
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].kind, Kind::Confirm);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("Save File"));
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("File \"Demo.zrv\" has changed on disk. Do you want to overwrite it?"));
  EXPECT_EQ(ReadBytes(code.path), appended) << "the appended line is still there";
  EXPECT_TRUE(code.HoldsEdits(ide.forms)) << "the edits are still unsaved";

  prompter.clear();
  prompter.answerYes();
  pressCtrlS();
  EXPECT_EQ(prompter.pendingAnswers(), 0u);
  EXPECT_TRUE(code.SavedEdits(appended));
  EXPECT_FALSE(code.HoldsEdits(ide.forms));
  // What it wrote is what it knows of the file: the next Ctrl+S asks nothing.
  prompter.clear();
  pressCtrlS();
  EXPECT_TRUE(prompter.prompts().empty());
}

// The same with an unmodified tile map rewritten on disk, then renamed in the
// project, then saved with the tile map editor's Save button.
TEST_F(CloseRoundTable, TheTileMapEditorsSaveAsksBeforeWritingOverAMapRewrittenOnDisk) {
  const std::vector<std::unique_ptr<Row>> rows = EditorRows();
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    Ide ide(rows);
    TProjectManager& project = ide.window->projectManager();
    TProjectNode* node = AddRowFile(project, "Maps", "level.map", NewAssetFileText(pnTileMap), &TProjectManager::AddTileMapNode);
    auto* editor = ide.forms.findAs<TFormTilemapEditor>(QLatin1String(FormNames::FormTilemapEditor));
    ASSERT_NE(editor, nullptr);
    editor->LoadMapNode(node->Id);
    ASSERT_EQ(editor->OpenMapNodeId(), node->Id);
    ASSERT_FALSE(editor->Modified());
    TTilemap other;
    other.ResizeMap(3, 2);
    other.Tiles[0] = 9;
    const QByteArray rewritten = MapFileText(other);
    ASSERT_TRUE(WriteBytes(node->FullPath, rewritten));
    // Renamed as the explorer renames: the model, then the node's editor.
    ASSERT_NE(project.RenameNode(node->Id, QStringLiteral("castle.map")), nullptr);
    DocumentEditorPort* port = ExistingEditorFor(ide.window->context(), pnTileMap);
    ASSERT_NE(port, nullptr);
    port->RenameDocument(node->Id);
    prompter.clear();
    if (yes) {
      prompter.answerYes();
    } else {
      prompter.answerNo();
    }
    auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("btSave"));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(prompter.pendingAnswers(), 0u);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].caption + QStringLiteral(": ") + prompter.prompts()[0].text,
              QStringLiteral("Tilemap Editor: Map \"castle.map\" has changed on disk. Do you want to overwrite it?"));
    EXPECT_EQ(ReadBytes(node->FullPath) == rewritten, !yes);
  }
}

// No close path asks past a Cancel: with unsaved work in every editor (two
// documents in the code editor), the first question answered Cancel is the
// only one, whatever closes, and everything stays open with its edits.
TEST_F(CloseRoundTable, NoClosePathAsksPastACancel) {
  const std::vector<std::unique_ptr<Row>> rows = EditorRows();
  struct Path {
    const char* what;
    std::function<bool(Ide&)> close;  // true when it went through
  };
  const auto windowClose = [](const char* form) {
    return [form](Ide& ide) { return ide.forms.find(QLatin1String(form))->close(); };
  };
  const auto editorQuery = [](const char* form) {
    return [form](Ide& ide) { return ide.window->context().find<DocumentEditorPort>(QLatin1String(form))->QueryCloseAll(); };
  };
  const Path paths[] = {
      {"closing the project", [&rows](Ide& ide) { return ide.Run(Trigger::CloseProject, *rows[0]); }},
      {"quitting", [](Ide& ide) { return ide.window->close(); }},
      {"reloading after a branch switch",
       [&rows](Ide& ide) { return ide.Run(Trigger::BranchSwitchReload, *rows[0]); }},
      {"closing the code editor", windowClose(FormNames::FormSourceCode)},
      {"closing the image editor", windowClose(FormNames::FormImageEditorFinal)},
      {"closing the sprite editor", windowClose(FormNames::FormSpriteEditor)},
      {"closing the tile map editor", windowClose(FormNames::FormTilemapEditor)},
      {"the code editor's round", editorQuery(FormNames::FormSourceCode)},
      {"the image editor's round", editorQuery(FormNames::FormImageEditorFinal)},
      {"the sprite editor's round", editorQuery(FormNames::FormSpriteEditor)},
      {"the tile map editor's round", editorQuery(FormNames::FormTilemapEditor)},
      {"the music editor's round", editorQuery(FormNames::FormMusicEditor)},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    Ide ide(rows);
    for (const auto& row : rows) row->OpenAndEdit(*ide.window, ide.forms);
    // A second unsaved file in the code editor.
    auto* code = ide.forms.findAs<TFormSourceCode>(QLatin1String(FormNames::FormSourceCode));
    TProjectNode* second = AddRowFile(ide.window->projectManager(), "Code", "second.zrv", "var b = 1\n",
                                      &TProjectManager::AddCodeNode);
    code->OpenDocument(second->Id);
    ASSERT_NE(code->TabOfNode(second->Id), nullptr);
    code->TabOfNode(second->Id)->Document->SetText("var b = 2\n");
    // And a second unsaved song in the music editor.
    auto* music = ide.forms.findAs<TFormMusicEditor>(QLatin1String(FormNames::FormMusicEditor));
    TProjectNode* song = AddRowFile(ide.window->projectManager(), "Music", "second.zms",
                                    QByteArray::fromStdString(MusicTemplateJson(1)), &TProjectManager::AddMusicNode);
    music->OpenMusicNode(song->Id);
    ASSERT_NE(music->Documents().Find(song->Id), nullptr);
    music->Documents().Find(song->Id)->NoteEdited();
    prompter.clear();
    prompter.answerCancel();
    if (std::string(path.what) == "reloading after a branch switch") {
      prompter.clear();
      prompter.answerYes();  // reload the entire project
      prompter.answerCancel();
    }
    EXPECT_FALSE(path.close(ide));
    EXPECT_EQ(prompter.pendingAnswers(), 0u) << "the question was asked";
    int questions = 0;
    for (const auto& prompt : prompter.prompts()) questions += prompt.kind == Kind::YesNoCancel ? 1 : 0;
    EXPECT_EQ(questions, 1) << "asked past the Cancel";
    EXPECT_EQ(prompter.unansweredCount(), 0);
    for (const auto& row : rows) EXPECT_TRUE(row->HoldsEdits(ide.forms)) << row->Form();
    EXPECT_TRUE(code->TabOfNode(second->Id) != nullptr && code->TabOfNode(second->Id)->Document->Modified());
    EXPECT_TRUE(music->Documents().Find(song->Id) != nullptr && music->Documents().Find(song->Id)->Modified());
  }
}

}  // namespace
