/*
 * Tests the source-code window: opening, editing, saving and closing tabs, the questions those
 * steps ask, background analysis, breakpoints and the execution line, multiple carets, the
 * minimap, the editor font and highlighting. Each test gets a fresh fixture holding a temporary
 * project, an error manager, a debug manager and one window wired to all three. Answers are queued
 * on project.prompter before the command that asks. Tests then read back the recorded prompts, the
 * files on disk and the editor's markers. Analysis never waits on its real timer: tests call the
 * timer handler directly and poll until the worker's parses come back.
 */
#include "ide/language/editor/source_code_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <unistd.h>

#include <algorithm>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/editing/highlighter.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/code_minimap.h"
#include "ide/language/editor/search_panel.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/temp_project.h"
#include "ide/support/window_explorer.h"

namespace {

using Kind = ScriptedPrompter::Kind;

class CodeEditorWindowTest : public ::testing::Test {
 protected:
  // The model gets the error manager before the window is built, so diagnostics from the first
  // open onward land in the same `errors` the tests read. The fixed 900 x 600 size is the width
  // ALongPathNeverWidensTheEditor measures its status path against.
  CodeEditorWindowTest() {
    project.model->SetDiagnostics(&errors);
    window = std::make_unique<TFormSourceCode>(project.model.get(), &errors, &debugger);
    window->resize(900, 600);
  }

  // A source file in the project's Code folder; returns its node.
  TProjectNode* AddFile(const QString& name, const QByteArray& text) {
    // project.write returns the file's full path on disk. AddCodeNode registers that path under
    // the Code folder's id, and tests then open the file through the returned node.
    QString path = project.write(QStringLiteral("Code/") + name, text);
    return project.model->AddCodeNode(path, project.folder("Code")->Id);
  }

  TCodeEditorTabData* Open(TProjectNode* node) {
    // The tab is looked up after the open rather than taken from the open call. A refused open
    // therefore shows up as whatever TabOfNode gives for the node, and callers check that against
    // nullptr.
    window->OpenNodeById(node->Id);
    return window->TabOfNode(node->Id);
  }

  // Types at the end of the tab's text, as the user would.
  static void Append(TCodeEditorTabData* tab, const QString& text) {
    tab->Editor->SetCaret(tab->Editor->Count(), 10000);
    tab->Editor->insertAt(text, tab->Editor->Count() - 1, static_cast<int>(tab->Editor->Line(tab->Editor->Count()).size()));
  }

  // Waits for the parses the timer handed to the worker to come back (the
  // rest of the analysis follows on this thread).
  void WaitForParses() {
    // The 60 s deadline bounds the wait, and each 2 ms qWait runs the event loop so results posted
    // back from the worker get installed. ASSERT_EQ inside a void helper only leaves the helper,
    // so the calling test carries on after a timeout.
    QDeadlineTimer deadline(60000);
    while (window->Analysis().BackgroundAnalyses() > 0 && !deadline.hasExpired()) QTest::qWait(2);
    ASSERT_EQ(window->Analysis().BackgroundAnalyses(), 0);
  }

  void FireAnalysisTimer() {
    // TimerFired is called by hand instead of waiting out the timer's interval (500 or 1000 ms in
    // the tests below). The wait that follows makes the call complete before the next assertion.
    window->Analysis().TimerFired();
    WaitForParses();
  }

  // Members are destroyed in reverse order, so `window` goes first, while the project, the error
  // manager and the debug manager it points at still exist.
  TempProject project;
  TErrorManager errors;
  TDebugManager debugger;
  std::unique_ptr<TFormSourceCode> window;
};

TEST_F(CodeEditorWindowTest, EditMarksTheTabOnceAndSaveWritesAndClearsTheMark) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\n");
  TCodeEditorTabData* tab = Open(node);
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(window->BackgroundVisible());
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("main.zrv"));
  EXPECT_EQ(window->StatusPath(), QStringLiteral("  ") + node->FullPath);
  // 10 is the byte length of "var a = 1\n".
  EXPECT_EQ(tab->Document->FileSize(), 10);

  Append(tab, QStringLiteral("println(a)\n"));
  Append(tab, QStringLiteral("println(a + 1)\n"));
  // Both appends leave one " *" on the caption, and the modified-line markers sit on the two new
  // lines, 2 and 3.
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("main.zrv *")) << "one mark however many edits";
  EXPECT_TRUE(tab->Document->Modified());
  EXPECT_EQ(tab->Editor->MarkerLines(TCodeEditor::ModifiedLineMarker), (std::vector<int32_t>{2, 3}));

  ASSERT_TRUE(window->SaveFileCommand());
  EXPECT_EQ(project.read(QStringLiteral("Code/main.zrv")), QByteArray("var a = 1\nprintln(a)\nprintln(a + 1)\n"));
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("main.zrv"));
  EXPECT_FALSE(tab->Document->Modified());
  EXPECT_EQ(tab->Document->FileSize(), 36);
  EXPECT_EQ(node->FileSize, 36);
  EXPECT_EQ(tab->Editor->MarkerLines(TCodeEditor::SavedLineMarker), (std::vector<int32_t>{2, 3}));
  EXPECT_TRUE(tab->Editor->MarkerLines(TCodeEditor::ModifiedLineMarker).empty());
}

// A file deep in folders with long names asks for no more room than none
// (docks beside the editor keep theirs): the status bar shortens the path in its middle, the whole path stays
// its text.
TEST_F(CodeEditorWindowTest, ALongPathNeverWidensTheEditor) {
  // The window is shown before the baseline widths are taken, so they are compared with the widths
  // measured after the long path appears.
  window->show();  // its layout counts its widgets' wishes from then on
  const int narrowest = window->minimumSizeHint().width();
  const int wanted = window->sizeHint().width();
  // Each of the 8 slashes becomes 40 'd's and a slash, giving 8 folders of 41 characters (328 in
  // all) before "main.zrv". That is wide enough for the status text to exceed the 900 px window.
  TProjectNode* node = AddFile(QString(8, QLatin1Char('/')).replace(QLatin1String("/"), QString(40, QLatin1Char('d')) + "/") +
                                   QStringLiteral("main.zrv"),
                               "var a = 1\n");
  ASSERT_NE(Open(node), nullptr);
  EXPECT_EQ(window->StatusPath(), QStringLiteral("  ") + node->FullPath);
  EXPECT_GT(window->fontMetrics().horizontalAdvance(window->StatusPath()), 900);
  QCoreApplication::sendPostedEvents();  // the layout hears of the new text
  // 300 px is the slack allowed above the baseline widths taken before the file was opened.
  EXPECT_LE(window->minimumSizeHint().width(), std::max(narrowest, 300));
  EXPECT_LE(window->sizeHint().width(), std::max(wanted, 300));
}

// Renamed in the explorer with unsaved changes: the tab shows the new name
// and still the mark; a save writes the new file.
TEST_F(CodeEditorWindowTest, ARenamedTabKeepsItsUnsavedMark) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\n");
  TCodeEditorTabData* tab = Open(node);
  ASSERT_NE(tab, nullptr);
  Append(tab, QStringLiteral("var b = 2\n"));
  ASSERT_EQ(window->TabCaption(tab), QStringLiteral("main.zrv *"));
  // The explorer sees this window under the name "FormSourceCode", which is how its rename reaches
  // the open tab. The queued answer "game" comes back as game.zrv, keeping the extension.
  WindowExplorer explorer(*project.model, {{QStringLiteral("FormSourceCode"), window.get()}});
  explorer.selected = node;
  project.prompter.answerText(QStringLiteral("game"));
  ASSERT_NE(explorer.commands.RenameSelected(), nullptr);
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("game.zrv *"));
  EXPECT_EQ(window->StatusPath(), QStringLiteral("  ") + node->FullPath);
  // SaveDocument goes by node id, and after the rename the node's path leads to Code/game.zrv.
  ASSERT_TRUE(window->SaveDocument(node->Id));
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("game.zrv"));
  EXPECT_EQ(project.read(QStringLiteral("Code/game.zrv")), "var a = 1\nvar b = 2\n");
}

TEST_F(CodeEditorWindowTest, InsertAtCaretIsOneUndoStepAndLeavesTheCaretBeforeTheText) {
  EXPECT_FALSE(window->HasActiveEditor());
  // With no tab open, InsertAtCaret reports failure and changes nothing.
  EXPECT_FALSE(window->InsertAtCaret(QStringLiteral("x")));

  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\nprintln(a)\n");
  TCodeEditorTabData* tab = Open(node);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(window->HasActiveEditor());
  tab->Editor->setCursorPosition(1, 0);
  // The inserted text uses CRLF. The expected text shows it converted to the document's LF breaks.
  ASSERT_TRUE(window->InsertAtCaret(QStringLiteral("import \"Drivers/bme.zrv\"\r\nvar s = 0\r\n")));
  EXPECT_EQ(tab->Editor->text(), QStringLiteral("var a = 1\nimport \"Drivers/bme.zrv\"\nvar s = 0\nprintln(a)\n"))
      << "the document's line breaks";
  int line = -1;
  int index = -1;
  // getCursorPosition is zero-based, so (1, 0) is where the caret was set before the insert: the
  // caret stays in front of the inserted text.
  tab->Editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(tab->Document->Modified());

  tab->Editor->undo();
  EXPECT_EQ(tab->Editor->text(), QStringLiteral("var a = 1\nprintln(a)\n")) << "one undo takes the whole insert back";
}

TEST_F(CodeEditorWindowTest, ClosingAModifiedTabAsksSaveDiscardOrCancel) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\n");
  TCodeEditorTabData* tab = Open(node);
  Append(tab, QStringLiteral("var b = 2\n"));

  // Each queued answer serves the next prompt, so it has to be queued before the command that
  // asks.
  project.prompter.answerCancel();
  window->CloseTabCommand();
  ASSERT_EQ(window->Tabs().size(), 1u) << "Cancel keeps the tab";
  ASSERT_EQ(project.prompter.prompts().size(), 1u);
  EXPECT_EQ(project.prompter.prompts()[0].kind, Kind::YesNoCancel);
  EXPECT_EQ(project.prompter.prompts()[0].text,
            QStringLiteral("The file \"main.zrv\" has unsaved changes. Do you want to save them?"));

  project.prompter.answerNo();
  window->CloseTabCommand();
  EXPECT_TRUE(window->Tabs().empty()) << "No discards";
  EXPECT_EQ(project.read(QStringLiteral("Code/main.zrv")), QByteArray("var a = 1\n"));
  // Discarding leaves the node's tree built from text that is no longer on disk, so it is flagged
  // dirty for the next analysis.
  EXPECT_TRUE(node->CodeUnit.IsASTDirty) << "the tree of the discarded text is out of date";
  EXPECT_TRUE(window->BackgroundVisible());
  // With no tab left, the background shows, the status position reads "  1 : 1" and the path is
  // blank.
  EXPECT_EQ(window->StatusPosition(), QStringLiteral("  1 : 1"));
  EXPECT_EQ(window->StatusPath(), QString());

  tab = Open(node);
  Append(tab, QStringLiteral("var c = 3\n"));
  project.prompter.answerYes();
  window->CloseTabCommand();
  EXPECT_TRUE(window->Tabs().empty());
  EXPECT_EQ(project.read(QStringLiteral("Code/main.zrv")), QByteArray("var a = 1\nvar c = 3\n"));

  tab = Open(node);
  window->CloseTabCommand();
  // Three prompts have been asked so far: Cancel, No and Yes. The unmodified close adds none.
  EXPECT_EQ(project.prompter.prompts().size(), 3u) << "an unmodified tab closes without a question";
}

TEST_F(CodeEditorWindowTest, SaveAllWritesOnlyModifiedTabsAndQueryCloseAllStopsAtCancel) {
  TCodeEditorTabData* a = Open(AddFile(QStringLiteral("a.zrv"), "var a = 1\n"));
  TCodeEditorTabData* b = Open(AddFile(QStringLiteral("b.zrv"), "var b = 1\n"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Append(a, QStringLiteral("var a2 = 2\n"));
  // Changed behind the editor: an unmodified tab must not write over it.
  project.write(QStringLiteral("Code/b.zrv"), "var b = 'from elsewhere'\n");
  window->SaveAllTabs();
  EXPECT_EQ(project.read(QStringLiteral("Code/a.zrv")), QByteArray("var a = 1\nvar a2 = 2\n"));
  EXPECT_EQ(project.read(QStringLiteral("Code/b.zrv")), QByteArray("var b = 'from elsewhere'\n"));
  EXPECT_TRUE(project.prompter.prompts().empty());

  Append(a, QStringLiteral("var a3 = 3\n"));
  Append(b, QStringLiteral("var b2 = 2\n"));
  // Answers are used in order. a.zrv's question gets No and b.zrv's gets Cancel, so QueryCloseAll
  // returns false after two prompts and both tabs remain.
  project.prompter.answerNo();
  project.prompter.answerCancel();
  EXPECT_FALSE(window->QueryCloseAll());
  EXPECT_EQ(project.prompter.prompts().size(), 2u);
  EXPECT_EQ(window->Tabs().size(), 2u);
  // Three Yes answers are needed: save a.zrv, save b.zrv, and confirm overwriting b.zrv, which
  // changed on disk in the first half. The overwrite question is asked last.
  project.prompter.answerYes();
  project.prompter.answerYes();
  project.prompter.answerYes();  // b.zrv changed on disk: written over only on Yes
  EXPECT_TRUE(window->QueryCloseAll());
  EXPECT_EQ(project.prompter.prompts().back().text,
            QStringLiteral("File \"b.zrv\" has changed on disk. Do you want to overwrite it?"));
  EXPECT_EQ(project.read(QStringLiteral("Code/b.zrv")), QByteArray("var b = 1\nvar b2 = 2\n"));
}

TEST_F(CodeEditorWindowTest, AFailedSaveKeepsTheTabModifiedAndTheOldFile) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\n");
  TCodeEditorTabData* tab = Open(node);
  Append(tab, QStringLiteral("var b = 2\n"));
  // The file's folder replaced by a plain file: nothing can be written there.
  QDir(project.path(QStringLiteral("Code"))).removeRecursively();
  project.write(QStringLiteral("Code"), "not a folder");

  EXPECT_FALSE(window->SaveFileCommand());
  EXPECT_TRUE(tab->Document->Modified());
  EXPECT_EQ(window->TabCaption(tab), QStringLiteral("main.zrv *"));
  ASSERT_EQ(project.prompter.prompts().size(), 1u);
  EXPECT_EQ(project.prompter.prompts()[0].messageKind, MessageKind::Error);
  EXPECT_TRUE(project.prompter.prompts()[0].text.startsWith(QStringLiteral("Error saving ") + node->FullPath));

  // Yes means save before closing, and that save fails the same way, so the tab stays.
  project.prompter.answerYes();
  window->CloseTabCommand();
  EXPECT_EQ(window->Tabs().size(), 1u) << "a save that failed does not close the tab";
}

TEST_F(CodeEditorWindowTest, OpeningAMissingFileAddsNoTab) {
  TProjectNode* node = AddFile(QStringLiteral("gone.zrv"), "var a = 1\n");
  QFile::remove(node->FullPath);
  // Two refusals, one per message in the expected order: a node whose file was removed, and an id,
  // 4242, that no node in this project has.
  window->OpenNodeById(node->Id);
  window->OpenNodeById(4242);
  EXPECT_TRUE(window->Tabs().empty());
  EXPECT_EQ(project.prompter.texts(),
            (QStringList{QStringLiteral("File not found: ") + node->FullPath, QStringLiteral("Resource not found.")}));
}

TEST_F(CodeEditorWindowTest, AFileOverTheAnalysisLimitIsRefusedWithAMessageAndLeftAlone) {
  TProjectNode* huge = AddFile(QStringLiteral("huge.zrv"), "");
  // POSIX truncate extends the empty file to one byte over the limit without writing any text.
  ASSERT_EQ(truncate(QFile::encodeName(huge->FullPath).constData(), TCodeDocuments::MaxFileBytes() + 1), 0);
  TProjectNode* small = AddFile(QStringLiteral("small.zrv"), "var a = 1\n");

  window->OpenNodeById(huge->Id);
  // Both open routes, by id and by node, refuse the file with a warning each. The size check at
  // the end confirms the file was not changed.
  window->OpenNode(huge);
  EXPECT_TRUE(window->Tabs().empty());
  EXPECT_TRUE(window->BackgroundVisible());
  ASSERT_EQ(project.prompter.prompts().size(), 2u);
  EXPECT_EQ(project.prompter.prompts()[0].messageKind, MessageKind::Warning);
  EXPECT_EQ(project.prompter.prompts()[0].text,
            QStringLiteral("Code file too large to open (over 16 MB): ") + huge->FullPath);
  EXPECT_EQ(QFileInfo(huge->FullPath).size(), TCodeDocuments::MaxFileBytes() + 1);

  ASSERT_NE(Open(small), nullptr) << "the window goes on working";
  EXPECT_EQ(window->Tabs().size(), 1u);
}

// The running IDE's prompter shows every question as a modal box over the
// active window: the box takes the activation and the focus, and when it
// closes the window system need not give either back (the offscreen platform,
// like X without a window manager, gives none). This one shows such a box for
// each prompt, then takes the scripted answer.
class ModalBoxPrompter : public Prompter {
 public:
  // Installing itself in the constructor and restoring the scripted prompter in the destructor
  // ties the boxes to one scope. Every call still forwards to `answers_`, so answers and recorded
  // prompts keep coming from project.prompter.
  explicit ModalBoxPrompter(ScriptedPrompter& answers) : answers_(answers) { SetPrompter(this); }
  ~ModalBoxPrompter() override { SetPrompter(&answers_); }

  void message(MessageKind kind, const QString& caption, const QString& text) override {
    Box(caption, text);
    answers_.message(kind, caption, text);
  }
  bool confirm(const QString& caption, const QString& text) override {
    Box(caption, text);
    return answers_.confirm(caption, text);
  }
  PromptAnswer askYesNoCancel(const QString& caption, const QString& text) override {
    Box(caption, text);
    return answers_.askYesNoCancel(caption, text);
  }
  std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override {
    Box(caption, label);
    return answers_.inputText(caption, label, initial);
  }
  QString openFile(const QString& caption, const QString& folder, const QString& filter) override {
    Box(caption, folder);
    return answers_.openFile(caption, folder, filter);
  }
  QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) override {
    Box(caption, folder);
    return answers_.openFiles(caption, folder, filter);
  }
  QString saveFile(const QString& caption, const QString& folder, const QString& filter) override {
    Box(caption, folder);
    return answers_.saveFile(caption, folder, filter);
  }
  QString chooseFolder(const QString& caption, const QString& folder) override {
    Box(caption, folder);
    return answers_.chooseFolder(caption, folder);
  }
  std::optional<QRgb> chooseColor(const QString& caption, QRgb initial) override {
    // Colour and font choices have no text to show, so the box gets only the caption.
    Box(caption, QString());
    return answers_.chooseColor(caption, initial);
  }
  std::optional<FontChoice> chooseFont(const QString& caption, const FontChoice& initial) override {
    Box(caption, QString());
    return answers_.chooseFont(caption, initial);
  }

 private:
  static void Box(const QString& caption, const QString& text) {
    {
      // The box is parented to whichever window is active and shown without exec(). It becomes
      // application-modal and takes activation and focus, as the running IDE's prompter does.
      QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok, QApplication::activeWindow());
      box.setWindowModality(Qt::ApplicationModal);
      box.show();
      // The wait confirms the box really took activation. The caption in the failure message names
      // which question's box did not.
      EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isActiveWindow(); })) << caption.toStdString();
    }
    // The box is destroyed when its block ends. Processing events afterwards lets the window
    // system handle the close before the scripted answer is used.
    QCoreApplication::processEvents();
  }

  ScriptedPrompter& answers_;
};

QByteArray FileOf(const TCodeEditorTabData* tab) {
  QFile file(tab->Document->FilePath());
  // "<missing>" makes an unreadable file fail a comparison visibly instead of comparing as empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The tab's file changed behind the editor (a line more, as from a terminal).
void WriteBehind(const TCodeEditorTabData* tab, const QByteArray& text) {
  // WriteOnly truncates the file, so it ends up holding exactly `text`. The QFile closes and
  // flushes when it goes out of scope.
  QFile file(tab->Document->FilePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A key with Ctrl as the keyboard sends it, once the events pending before
// it are handled: to the window that has the focus, if any.
void PressCtrl(Qt::Key key) {
  // Events are processed first so a focus change still pending from a closed box has taken effect.
  // If no window has the focus, no key is sent, and the file left unsaved is what the test then
  // catches.
  QCoreApplication::processEvents();
  if (QWindow* focused = QGuiApplication::focusWindow()) QTest::keyClick(focused, key, Qt::ControlModifier);
}

// After whatever question the code editor asked, and whatever the answer, the
// next Ctrl+S saves: the focus is back in the window.
TEST_F(CodeEditorWindowTest, CtrlSWorksAgainAfterEveryQuestionTheEditorAsks) {
  struct Case {
    const char* what;
    // Asks a question (a modal box) and has it answered.
    std::function<void(TCodeEditorTabData*)> ask;
    // After a No the disk still differs from the last save, so the following Ctrl+S asks about
    // overwriting again and needs a queued Yes.
    bool asksAgain;  // the next Ctrl+S asks whether to overwrite again
  };
  // Toolbar buttons are looked up by object name, so each case clicks the same buttons the user
  // would.
  auto click = [this](const char* button) { window->findChild<QToolButton*>(QLatin1String(button))->click(); };
  const Case cases[] = {
      {"the overwrite question, Yes",
       [this](TCodeEditorTabData* tab) {
         // Writing behind the editor makes the next Ctrl+S ask whether to overwrite. Yes writes
         // the editor's text.
         WriteBehind(tab, "changed elsewhere\n");
         project.prompter.answerYes();
         PressCtrl(Qt::Key_S);
         EXPECT_EQ(FileOf(tab), QByteArray::fromStdString(tab->Editor->Utf8Text()));
       },
       false},
      {"the overwrite question, No",
       [this](TCodeEditorTabData* tab) {
         WriteBehind(tab, "changed elsewhere\n");
         project.prompter.answerNo();
         PressCtrl(Qt::Key_S);
         EXPECT_EQ(FileOf(tab), "changed elsewhere\n");
       },
       true},
      {"Close Tab's question, Cancel",
       [this, click](TCodeEditorTabData*) {
         project.prompter.answerCancel();
         click("BCBClose");
         EXPECT_EQ(window->Tabs().size(), 1u);
       },
       false},
      {"New File's name, cancelled", [click](TCodeEditorTabData*) { click("BCBNew"); }, false},
      {"Open File's dialog, cancelled", [click](TCodeEditorTabData*) { click("BCBOpen"); }, false},
      {"the Format button's error",
       [this](TCodeEditorTabData* tab) {
         // An unclosed "func (" gives the Format button an error to report.
         Append(tab, QStringLiteral("func (\n"));
         QTest::mouseClick(window->BeautifierButton(), Qt::LeftButton);
       },
       false},
      {"Replace All's count",
       [this](TCodeEditorTabData*) {
         // Ctrl+F opens the search panel. The replace view is switched on before Replace All, and
         // the count Replace All reports is the question asked.
         PressCtrl(Qt::Key_F);
         TSearchPanel* panel = window->SearchPanel();
         panel->searchBox()->setText(QStringLiteral("var"));
         panel->findChild<QToolButton*>(QStringLiteral("btViewReplace"))->click();
         panel->replaceBox()->setText(QStringLiteral("let"));
         panel->findChild<QToolButton*>(QStringLiteral("btReplaceAll"))->click();
       },
       false},
  };
  // The files pile up in the one project across cases, so each case numbers its own (case1.zrv,
  // case2.zrv, ...).
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds a fresh, shown and active window, which also destroys the one the fixture
    // made. No case inherits focus from the one before.
    window = std::make_unique<TFormSourceCode>(project.model.get(), &errors, &debugger);
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("case%1.zrv").arg(++file), "var a = 1\n"));
    ASSERT_NE(tab, nullptr);
    // The check starts from a known state: the opened tab's editor holds the focus.
    ASSERT_EQ(QApplication::focusWidget(), tab->Editor);
    Append(tab, QStringLiteral("var b = 2\n"));
    const size_t asked = project.prompter.prompts().size();
    {
      ModalBoxPrompter boxes(project.prompter);
      c.ask(tab);
      // The count is compared with its value before the case, so a case that asked nothing fails
      // here rather than passing Ctrl+S trivially.
      ASSERT_GT(project.prompter.prompts().size(), asked) << "no question was asked";

      Append(tab, QStringLiteral("var c = 3\n"));
      if (c.asksAgain) project.prompter.answerYes();
      // Ctrl+S is pressed while the boxes are still in place, so any overwrite question it asks
      // also shows a box.
      PressCtrl(Qt::Key_S);
    }
    // The file must equal the editor's whole text, including "var c = 3". Every queued answer must
    // have been used.
    EXPECT_EQ(FileOf(tab), QByteArray::fromStdString(tab->Editor->Utf8Text()));
    EXPECT_EQ(project.prompter.pendingAnswers(), 0u);
    // The window is destroyed before the next case builds another.
    window.reset();
  }
}

TEST_F(CodeEditorWindowTest, NewFileIsCreatedEmptyInTheCodeFolderAndOpened) {
  // The name "enemy" gets the .zrv extension and becomes an empty file in Code. It is also added
  // to the model as a node.
  project.prompter.answerText(QStringLiteral("enemy"));
  window->NewFileCommand();
  ASSERT_EQ(window->Tabs().size(), 1u);
  TCodeEditorTabData* tab = window->GetActiveTabData();
  EXPECT_EQ(tab->Document->FilePath(), project.path(QStringLiteral("Code/enemy.zrv")));
  EXPECT_EQ(tab->Document->FileSize(), 0);
  EXPECT_TRUE(project.exists(QStringLiteral("Code/enemy.zrv")));
  EXPECT_NE(project.model->FindNodeByFileName(QStringLiteral("enemy.zrv")), nullptr);

  // Three bad names in order: a duplicate, one with a colon, and an empty one. Each refusal is a
  // message prompt, collected in the order asked.
  for (const char* name : {"enemy.zrv", "bad:name", ""}) project.prompter.answerText(QLatin1String(name));
  for (int i = 0; i < 3; ++i) window->NewFileCommand();
  QStringList texts;
  for (const auto& prompt : project.prompter.prompts()) {
    if (prompt.kind == Kind::Message) texts << prompt.text;
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("The file already exists at the selected project level."),
                                QStringLiteral("Invalid file name."), QStringLiteral("Invalid file name.")}));
}

TEST_F(CodeEditorWindowTest, SquigglesAndMinimapErrorLinesAppearWhenTheAnalysisTimerFires) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\nprintln(a)\n");
  TCodeEditorTabData* tab = Open(node);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty());

  Append(tab, QStringLiteral("var = 2\nprintln(undefinedName)\n"));
  // The edit starts the analysis timer. 500 ms is the interval for a file this short, and nothing
  // is marked until the timer fires.
  EXPECT_TRUE(window->Analysis().Timer().isActive());
  EXPECT_EQ(window->Analysis().Timer().interval(), 500);
  EXPECT_TRUE(tab->Document->NeedsReparse());
  EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty()) << "nothing before the pause";

  FireAnalysisTimer();
  EXPECT_FALSE(window->Analysis().Timer().isActive());
  EXPECT_FALSE(tab->Document->NeedsReparse());
  std::vector<TMarkRange> squiggles = tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator);
  ASSERT_FALSE(squiggles.empty());
  EXPECT_EQ(squiggles[0].Line, 3);
  std::vector<int32_t> lines = tab->Minimap->ErrorLines();
  // The minimap's error lines match what the error manager holds for this file.
  EXPECT_EQ(lines, FileMarks(errors, node->Id, node->FullPath.toStdString()).ErrorLines);
  EXPECT_EQ(lines.front(), 3);
  EXPECT_TRUE(errors.HasSyntaxErrors(node->Id));

  // Mended text: the marks go at the next analysis.
  tab->Editor->LoadUtf8Text("var a = 1\n");
  // EditorChange is called by hand after the load, so the window treats the loaded text as an edit
  // before the analysis runs.
  window->EditorChange(tab);
  FireAnalysisTimer();
  EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty());
  EXPECT_TRUE(tab->Minimap->ErrorLines().empty());
}

TEST_F(CodeEditorWindowTest, TheTimersParseRunsOnAWorkerAndAResultForAnOlderTextIsDropped) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\n");
  TCodeEditorTabData* tab = Open(node);
  Append(tab, QStringLiteral("var = 2\n"));
  window->Analysis().TimerFired();
  // One parse has gone to the worker. The document still needs a reparse until the result is
  // installed.
  EXPECT_EQ(window->Analysis().BackgroundAnalyses(), 1);
  EXPECT_TRUE(tab->Document->NeedsReparse()) << "nothing is installed before the result comes back";

  // Typed on before the result came: it is of an older text.
  Append(tab, QStringLiteral("var b = 3\n"));
  // The timer is stopped so the restart caused by the second append cannot fire during the wait.
  // Only the stale parse comes back, and it is dropped: no error and no squiggle.
  window->Analysis().Timer().stop();
  WaitForParses();
  EXPECT_TRUE(tab->Document->NeedsReparse());
  EXPECT_FALSE(errors.HasSyntaxErrors(node->Id));
  EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty());

  // The next pause analyses the text as it is.
  FireAnalysisTimer();
  EXPECT_FALSE(tab->Document->NeedsReparse());
  EXPECT_TRUE(errors.HasSyntaxErrors(node->Id));
  ASSERT_FALSE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty());
  EXPECT_EQ(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator)[0].Line, 2);
  ASSERT_NE(node->CodeUnit.AST, nullptr);
  EXPECT_EQ(node->CodeUnit.AST->Children.back()->Line(), 3) << "the tree of the current text";

  // A parse that comes back after the text was parsed at once changes nothing.
  Append(tab, QStringLiteral("var c = 4\n"));
  window->Analysis().TimerFired();
  // UpdateAnalysis analyses at once on this thread while the worker's parse is still out. The
  // worker's later result must leave the tree pointer as it is.
  window->UpdateAnalysis();
  const TSymbolNode* parsed = node->CodeUnit.AST.get();
  WaitForParses();
  EXPECT_EQ(node->CodeUnit.AST.get(), parsed);
}

TEST_F(CodeEditorWindowTest, ClosingTheTabOrTheWindowDuringAParseDropsItsResult) {
  QByteArray text;
  // 20,000 lines make the parse slow enough to still be running when the tab closes.
  for (int i = 0; i < 20000; ++i) text += "var v" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
  TProjectNode* node = AddFile(QStringLiteral("big.zrv"), text);
  TCodeEditorTabData* tab = Open(node);
  Append(tab, QStringLiteral("x = )\n"));
  window->Analysis().TimerFired();
  // No discards the appended text, so the tab closes and the reopened tab holds the text from
  // disk.
  project.prompter.answerNo();
  window->CloseTabCommand();
  ASSERT_TRUE(window->Tabs().empty());
  // Opened again before the old parse is back: that parse is not this tab's.
  tab = Open(node);
  WaitForParses();
  EXPECT_FALSE(errors.HasSyntaxErrors(node->Id)) << "the discarded text's parse is not installed";

  Append(tab, QStringLiteral("x = )\n"));
  window->Analysis().TimerFired();
  window.reset();  // waits for the worker; the result goes with the window
  // The short wait lets any result still posted after the window's destruction be delivered. None
  // may reach the error manager.
  QTest::qWait(5);
  EXPECT_FALSE(errors.HasSyntaxErrors(node->Id));
}

TEST_F(CodeEditorWindowTest, TypesAndTheCheckRunOnTheWorkerAndTheirResultIsInstalledInOneStep) {
  // 50,000 lines of declarations, functions and calls, and a second file it imports.
  AddFile(QStringLiteral("lib.zrv"), "class Shape\n  def area()\n    return 1\n  end\nend\n");
  QByteArray text = "import \"lib.zrv\"\n";
  for (int i = 0; text.count('\n') < 50000; ++i)
    text += "var v" + QByteArray::number(i) + " = Shape()\nfunc f" + QByteArray::number(i) + "(a)\n  return v" +
            QByteArray::number(i) + ".area() + a\nend\nprintln(f" + QByteArray::number(i) + "(1))\n";
  TProjectNode* node = AddFile(QStringLiteral("big.zrv"), text);
  TCodeEditorTabData* tab = Open(node);
  // A synchronous analysis first, so the counters below include it and any rise would come from
  // this thread.
  window->UpdateAnalysis();
  ASSERT_FALSE(errors.HasSyntaxErrors(node->Id));
  const uint64_t inferences = project.model->InferenceRuns();
  const uint64_t checks = project.model->CheckRuns();

  Append(tab, QStringLiteral("var late = notDeclared\nvar broken = )\n"));
  FireAnalysisTimer();
  EXPECT_EQ(project.model->InferenceRuns(), inferences) << "types inferred on the worker";
  EXPECT_EQ(project.model->CheckRuns(), checks) << "checked on the worker";
  EXPECT_FALSE(tab->Document->NeedsReparse());
  std::vector<std::string> messages;
  for (const TErrorRecord& record : errors.GetFileDiagnostics(node->Id, node->FullPath.toStdString()))
    messages.push_back(std::to_string(record.Line) + " " + record.Message);
  // Append writes at the empty last line, which is line count('\n') + 1 of the original text.
  const std::string late = std::to_string(text.count('\n') + 1) + " Identifier \"notDeclared\" is not defined.";
  EXPECT_NE(std::find(messages.begin(), messages.end(), late), messages.end()) << ::testing::PrintToString(messages);
  EXPECT_TRUE(errors.HasSyntaxErrors(node->Id));
  EXPECT_FALSE(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).empty());
  // How small this thread's share is (snapshot, install, marks) is measured
  // by bench/language/run.sh (zorv-lang time), not here: a busy machine would
  // make a timed assertion flaky.
}

TEST_F(CodeEditorWindowTest, TheBackgroundAnalysisLeavesTheDiagnosticsTheAnalysisHereLeaves) {
  AddFile(QStringLiteral("lib.zrv"), "class Box\n  def open()\n    return 1\n  end\nend\nfunc helper(a, b)\n  return a\nend\n");
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "import \"lib.zrv\"\n");
  TCodeEditorTabData* tab = Open(node);
  const std::vector<QString> edits = {
      QStringLiteral("var b = Box()\nb.open()\nb.close()\n"),
      QStringLiteral("println(helper(1))\nprintln(nothing)\n"),
      QStringLiteral("func twice()\nend\nfunc twice()\nend\nx = )\n"),
      QStringLiteral("class Box\nend\nenum E\n  A\n  B = -1\nend\n"),
  };
  for (const QString& edit : edits) {
    SCOPED_TRACE(edit.toStdString());
    Append(tab, edit);
    FireAnalysisTimer();
    ASSERT_FALSE(tab->Document->NeedsReparse());
    const std::vector<TErrorRecord> background = errors.GetAllDiagnostics();
    const std::vector<TMarkRange> marks = tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator);
    // Forcing a reparse makes UpdateAnalysis redo the whole analysis on this thread for the same
    // text. Its diagnostics and mark count must equal what the worker produced. The edits
    // accumulate across iterations.
    tab->Document->SetNeedsReparse(true);
    window->UpdateAnalysis();
    EXPECT_EQ(errors.GetAllDiagnostics(), background);
    EXPECT_EQ(tab->Editor->IndicatorRanges(TCodeEditor::ErrorIndicator).size(), marks.size());
  }
}

TEST_F(CodeEditorWindowTest, AnAnalysisOfAProjectThatChangedMeanwhileRunsAgain) {
  TProjectNode* lib = AddFile(QStringLiteral("lib.zrv"), "var shared = 1\n");
  QByteArray text = "import \"lib.zrv\"\n";
  for (int i = 0; i < 20000; ++i) text += "var v" + QByteArray::number(i) + " = shared\n";
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), text);
  TCodeEditorTabData* tab = Open(node);
  Append(tab, QStringLiteral("println(gone)\n"));
  // A synchronous analysis first, to confirm "gone" is reported as undeclared before the library
  // defines it.
  window->UpdateAnalysis();
  auto reportsGone = [&] {
    for (const TErrorRecord& record : errors.GetFileDiagnostics(node->Id, node->FullPath.toStdString()))
      if (record.Message.find("\"gone\"") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(reportsGone());
  // The newline makes the document need a reparse, so TimerFired sends the large file to the
  // worker.
  Append(tab, QStringLiteral("\n"));
  window->Analysis().TimerFired();
  // The other file is parsed and its types inferred here meanwhile.
  ParseCodeFile(lib->AsCodeFile(), "var shared = 1\nvar gone = 2\n", &errors);
  project.model->RefreshProjectSymbols(lib);
  WaitForParses();
  EXPECT_FALSE(tab->Document->NeedsReparse());
  EXPECT_FALSE(reportsGone()) << "checked with the other file as it is now";
}

TEST_F(CodeEditorWindowTest, TheAnalysisWaitsLongerForLargerFiles) {
  QByteArray text;
  for (int i = 0; i < 99; ++i) text += "var x = 1\n";
  TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("big.zrv"), text));
  Append(tab, QStringLiteral("var y = 2\n"));  // 101 lines counting the empty last one
  // 99 lines plus the append make 101 counting the empty last one. That gives 1000 ms where the
  // short files above got 500.
  EXPECT_EQ(window->Analysis().Timer().interval(), 1000);

  TCodeEditorTabData* notes = Open(AddFile(QStringLiteral("notes.txt"), "plain text\n"));
  // Opening the second tab may leave the timer running. Stopping it first means the check after
  // the edit only sees whether this edit restarted it.
  window->Analysis().Timer().stop();
  Append(notes, QStringLiteral("more\n"));
  EXPECT_TRUE(notes->Document->Modified());
  EXPECT_FALSE(window->Analysis().Timer().isActive()) << "a text file is not analysed";
}

TEST_F(CodeEditorWindowTest, GutterClickTogglesABreakpointOnlyInsideTheBreakpointZone) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\nprintln(a)\nprintln(a)\n");
  TCodeEditorTabData* tab = Open(node);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  TCodeEditor* editor = tab->Editor;
  // The point's y is the top of the line plus half the line's height, which lands in the middle of
  // that line. textHeight takes a zero-based line.
  auto yOfLine = [editor](int line) {
    long position = editor->PositionOf(line, 1);
    int top = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, position));
    return top + editor->textHeight(line - 1) / 2;
  };

  // x = 20 is inside the breakpoint zone. The breakpoint shows in the debug manager, as an editor
  // marker and on the minimap.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, yOfLine(2)));
  EXPECT_TRUE(debugger.HasBreakpoint(node->FullPath, 2));
  EXPECT_EQ(editor->MarkerLines(TCodeEditor::BreakpointMarker), (std::vector<int32_t>{2}));
  EXPECT_EQ(tab->Minimap->BreakpointLines(), (std::vector<int32_t>{2}));

  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(21, yOfLine(3)));
  EXPECT_FALSE(debugger.HasBreakpoint(node->FullPath, 3)) << "X = 21 is outside the zone";

  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(3, yOfLine(2)));
  EXPECT_FALSE(debugger.HasBreakpoint(node->FullPath, 2)) << "a second click removes it";
  EXPECT_TRUE(editor->MarkerLines(TCodeEditor::BreakpointMarker).empty());

  // The direct call obeys the same limit.
  window->GutterClick(21, 1);
  EXPECT_FALSE(debugger.HasBreakpoint(node->FullPath, 1));
  window->GutterClick(20, 1);
  EXPECT_TRUE(debugger.HasBreakpoint(node->FullPath, 1));
}

TEST_F(CodeEditorWindowTest, ExecutionLineOpensTheFileMovesAndClears) {
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), "var a = 1\nprintln(a)\nprintln(a)\n");
  // A stop in a file with no tab opens one.
  window->ShowExecutionLine(node->Id, 2);
  TCodeEditorTabData* tab = window->TabOfNode(node->Id);
  ASSERT_NE(tab, nullptr) << "opened for the stop";
  EXPECT_EQ(tab->ExecLine, 2);
  EXPECT_EQ(tab->Editor->MarkerLines(TCodeEditor::ExecLineMarker), (std::vector<int32_t>{2}));
  EXPECT_EQ(tab->Editor->IndicatorRanges(TCodeEditor::ExecLineIndicator), (std::vector<TMarkRange>{{2, 1, 2, 11}}));

  window->ShowExecutionLine(node->Id, 3);
  EXPECT_EQ(tab->Editor->MarkerLines(TCodeEditor::ExecLineMarker), (std::vector<int32_t>{3}));
  window->ClearExecutionLines();
  EXPECT_EQ(tab->ExecLine, -1);
  EXPECT_TRUE(tab->Editor->MarkerLines(TCodeEditor::ExecLineMarker).empty());
  EXPECT_TRUE(tab->Editor->IndicatorRanges(TCodeEditor::ExecLineIndicator).empty());
}

TEST_F(CodeEditorWindowTest, CtrlShiftInsertLeavesACaretThatTypesWithTheMainOne) {
  TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("main.zrv"), "a\nb\n"));
  TCodeEditor* editor = tab->Editor;
  window->show();
  editor->setFocus();
  editor->SetCaret(1, 2);
  QTest::keyClick(editor, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->ParkedCaretCount(), 1);
  EXPECT_FALSE(editor->overwriteMode());
  editor->SetCaret(2, 2);
  QTest::keyClicks(editor, QStringLiteral("!"));
  EXPECT_EQ(editor->Utf8Text(), "a!\nb!\n");

  // After Escape, Insert without modifiers toggles overwrite as usual.
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(editor, Qt::Key_Insert);
  EXPECT_TRUE(editor->overwriteMode()) << "Insert alone still toggles overwrite";
}

TEST_F(CodeEditorWindowTest, SynchronizedEditChangesEveryOccurrenceInTheSelection) {
  TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("main.zrv"), "var count = 1\ncount = count + 1\nprintln(count)\n"));
  TCodeEditor* editor = tab->Editor;
  window->show();
  editor->setFocus();
  // Lines 1 and 2 selected, caret inside the first "count".
  editor->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, static_cast<unsigned long>(editor->PositionOf(1, 6)),
                        static_cast<long>(editor->PositionOf(2, 18)));
  editor->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, static_cast<unsigned long>(editor->PositionOf(1, 6)),
                        static_cast<long>(editor->PositionOf(1, 1)));
  editor->SendScintilla(QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(editor->PositionOf(2, 18)));
  ASSERT_TRUE(editor->StartSynchronizedEdit());
  QTest::keyClicks(editor, QStringLiteral("total"));
  EXPECT_EQ(editor->Utf8Text(), "var total = 1\ntotal = total + 1\nprintln(count)\n") << "outside the selection stays";
}

TEST_F(CodeEditorWindowTest, MinimapDrawsErrorsOverBreakpointsAndOnlyBackgroundForEmptyText) {
  TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("main.zrv"), "var a = 1\nprintln(a)\nprintln(a)\n"));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  TCodeMinimap* minimap = tab->Minimap;
  EXPECT_EQ(minimap->width(), 88);
  // The duplicate 3 in the breakpoint lines is kept once.
  minimap->SetBreakpointLines({2, 3, 3});
  minimap->SetErrorLines({3});
  EXPECT_EQ(minimap->BreakpointLines(), (std::vector<int32_t>{2, 3}));
  QImage image = minimap->grab().toImage();
  EXPECT_EQ(image.pixelColor(40, 2).rgb() & 0xFFFFFF, 0xFFFF00u) << "breakpoint line 2 at y = 2";
  EXPECT_EQ(image.pixelColor(40, 4).rgb() & 0xFFFFFF, 0xFF5050u) << "error drawn over the breakpoint";

  // With empty text and no marks, a pixel well inside the map shows only the background.
  tab->Editor->LoadUtf8Text("");
  minimap->SetErrorLines({});
  minimap->SetBreakpointLines({});
  image = minimap->grab().toImage();
  EXPECT_EQ(image.pixelColor(40, 40).rgb() & 0xFFFFFF, 0x191919u);
}

}  // namespace

namespace {

// An edited file with an error, a breakpoint and the minimap, for a person to
// look at (scripts/screenshots/code_editor.sh).
// The font of the text and the gutter's line numbers, as Scintilla holds them.
std::pair<std::string, long> StyleFont(TCodeEditor* editor, int style) {
  // SCI_STYLEGETFONT copies the family name into the zeroed 256-byte buffer. The size comes from a
  // second query.
  char family[256] = {};
  editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, static_cast<unsigned long>(style), family);
  return {family, editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, static_cast<unsigned long>(style))};
}

TEST_F(CodeEditorWindowTest, EditFontSetsEveryTabNewTabsAndTheSettingsFile) {
  TCodeEditorTabData* code = Open(AddFile(QStringLiteral("main.zrv"), "var a = 1\n"));
  TCodeEditorTabData* text = Open(AddFile(QStringLiteral("notes.txt"), "plain\n"));
  ASSERT_NE(code, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->Document->IsCodeFile());
  EXPECT_EQ(StyleFont(code->Editor, 0), std::make_pair(std::string("Courier New"), 10L));
  // The keyword style is looked up by attribute name. Its weight differs from style 0's, and the
  // test checks a font change keeps that weight.
  const int keyword = HighlightAttributeIndex("Keyword");
  ASSERT_GE(keyword, 0);
  auto weight = [](TCodeEditor* editor, int style) {
    return editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, static_cast<unsigned long>(style));
  };
  const long keywordWeight = weight(code->Editor, keyword);  // bold
  ASSERT_NE(keywordWeight, weight(code->Editor, 0));
  QAction* font = nullptr;
  // The Font command is found by its text in the Edit button's menu, the way the user reaches it.
  for (QAction* action : window->findChild<QToolButton*>(QStringLiteral("BCButtonMenuEdit"))->menu()->actions()) {
    if (action->text() == QStringLiteral("Font")) font = action;
  }
  ASSERT_NE(font, nullptr);

  // Cancelled: nothing changes.
  project.prompter.answerCancel();
  font->trigger();
  EXPECT_EQ(StyleFont(code->Editor, 0).second, 10L);

  // The font answer is given as "family,size". The prompt's text shows the current font in the
  // same form, "Courier New,10".
  project.prompter.answerText(QStringLiteral("DejaVu Sans Mono,15"));
  font->trigger();
  ASSERT_EQ(project.prompter.prompts().size(), 2u);
  EXPECT_EQ(project.prompter.prompts()[1].kind, Kind::Font);
  EXPECT_EQ(project.prompter.prompts()[1].caption, QStringLiteral("Font"));
  EXPECT_EQ(project.prompter.prompts()[1].text, QStringLiteral("Courier New,10"));
  const std::pair<std::string, long> chosen{"DejaVu Sans Mono", 15};
  // The plain text tab gets the font too, in its text style, its line-number style and its widget
  // font.
  for (TCodeEditorTabData* tab : {code, text}) {
    EXPECT_EQ(StyleFont(tab->Editor, 0), chosen);
    EXPECT_EQ(StyleFont(tab->Editor, QsciScintillaBase::STYLE_LINENUMBER), chosen);
    EXPECT_EQ(tab->Editor->font().family(), QStringLiteral("DejaVu Sans Mono"));
  }
  EXPECT_EQ(StyleFont(code->Editor, keyword), chosen);
  EXPECT_EQ(weight(code->Editor, keyword), keywordWeight);
  TCodeEditorTabData* later = Open(AddFile(QStringLiteral("later.zrv"), "var b = 2\n"));
  EXPECT_EQ(StyleFont(later->Editor, 0), chosen);

  // Kept in the IDE's settings: the next start reads it.
  TProjectManager next(project.root() + QStringLiteral("/config"), project.root() + QStringLiteral("/ide"));
  EXPECT_EQ(next.EditorFontName, QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(next.EditorFontSize, 15);
  TFormSourceCode restarted(&next, &errors, &debugger);
  EXPECT_EQ(restarted.EditorFont().family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(restarted.EditorFont().pointSize(), 15);
}

TEST_F(CodeEditorWindowTest, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Only runs when ZORV_SCREENSHOT_DIR names the folder the picture goes to.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  QByteArray text =
      "// Bouncing balls: a class, a loop and a few natives.\n"
      "class Ball\n"
      "  private dx, dy\n"
      "\n"
      "  def init(x, y)\n"
      "    this.x = x\n"
      "    this.y = y\n"
      "    this.dx = 2\n"
      "    this.dy = 3\n"
      "  end\n"
      "\n"
      "  def move(width, height)\n"
      "    this.x = this.x + this.dx\n"
      "    this.y = this.y + this.dy\n"
      "    if (this.x < 0 or this.x > width) then\n"
      "      this.dx = -this.dx\n"
      "    end\n"
      "    if (this.y < 0 or this.y > height) then\n"
      "      this.dy = -this.dy\n"
      "    end\n"
      "  end\n"
      "end\n"
      "\n"
      "var balls = []\n"
      "for (var i = 0; i < 12; i++)\n"
      "  balls.append(Ball(i * 20, i * 10))\n"
      "end\n"
      "\n";
  // Three step functions (step0 to step2) make the file long enough for the minimap to show.
  for (int frame = 0; frame < 3; ++frame) {
    text += "func step" + QByteArray::number(frame) + "()\n";
    text += "  foreach (var ball in balls)\n    ball.move(320, 240)\n  end\n  println(\"frame " +
            QByteArray::number(frame) + "\")\nend\n\n";
  }
  TProjectNode* node = AddFile(QStringLiteral("main.zrv"), text);
  TCodeEditorTabData* tab = Open(node);
  AddFile(QStringLiteral("notes.txt"), "Notes\n");
  window->resize(1100, 680);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  debugger.AddBreakpoint(node->FullPath, 13);
  window->RefreshBreakpointMarks();
  tab->Editor->insertAt(QStringLiteral("    var speed = \n"), 14, 0);
  FireAnalysisTimer();
  window->GotoLineCol(15, 17);
  tab->Editor->SetTopLine(1);
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(window.get(), QDir(folder).filePath("code_editor.png")));
}

}  // namespace

namespace {

TEST_F(CodeEditorWindowTest, SourceTabsAreColouredAndFoldedByTheHighlighterTextTabsAreNot) {
  TCodeEditorTabData* tab = Open(AddFile(QStringLiteral("main.zrv"), "// note\nfunc f()\n  return 1\nend\n"));
  TCodeEditorTabData* notes = Open(AddFile(QStringLiteral("notes.txt"), "func f()\n"));
  window->ShowTab(tab->Document->NodeId());
  TCodeEditor* editor = tab->Editor;
  // Styling runs over the whole document (0 to -1) so the style checks do not depend on the text
  // having been painted.
  editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
  auto styleAt = [editor](int line, int column) {
    return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                  static_cast<unsigned long>(editor->PositionOf(line, column))));
  };
  EXPECT_EQ(styleAt(1, 1), HighlightAttributeIndex("Comment"));
  EXPECT_EQ(styleAt(2, 1), HighlightAttributeIndex("Keyword"));
  EXPECT_EQ(styleAt(3, 10), HighlightAttributeIndex("Number"));
  auto foldAt = [editor](int line) {
    return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line - 1)));
  };
  EXPECT_NE(foldAt(2) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG, 0) << "func opens a fold";
  EXPECT_EQ(foldAt(3) & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK, QsciScintillaBase::SC_FOLDLEVELBASE + 1);
  EXPECT_EQ(foldAt(4) & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK, QsciScintillaBase::SC_FOLDLEVELBASE);
  // The .txt tab has no lexer, so it is neither coloured nor folded.
  EXPECT_EQ(notes->Editor->lexer(), nullptr);
}

}  // namespace
