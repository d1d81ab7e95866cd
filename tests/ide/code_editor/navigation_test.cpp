// The code editor window's search panel, Back/Forward, symbol filter and
// editor input, driven through the window's own editors, buttons and boxes
// with keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/core/features/styled_text.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/code_minimap.h"
#include "ide/language/editor/completion_view.h"
#include "ide/language/editor/editor_input.h"
#include "ide/language/editor/hint_form.h"
#include "ide/language/editor/search_panel.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/debug/watch_model.h"
#include "ide/shell/views/explorer_form.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/shell/views/watch_window.h"
#include "ide/support/fake_windows.h"
#include "ide/support/temp_project.h"

namespace {

// One captured log line: its text with the colour it was logged in.
struct LoggedLine {
  QString text;
  LogColor colour;
};

// Collects every log line while it lives by making itself the log sink. Its destructor sets the
// sink to null, not back to any earlier sink, so only one should exist at a time.
class RecordingLog : public LogSink {
 public:
  RecordingLog() { SetLogSink(this); }
  ~RecordingLog() override { SetLogSink(nullptr); }
  // The trailing flag is ignored. Lines keep their arrival order, so back() is the latest.
  void appendLog(const QString& text, LogColor colour, bool) override { lines.push_back({text, colour}); }
  std::vector<LoggedLine> lines;
};

// Builds a temporary project, its error and debug managers and a context, then a code editor
// window that points at all of them. The window is declared last, so it is destroyed before
// anything it points to.
class EditorWindowInput : public ::testing::Test {
 protected:
  EditorWindowInput() {
    // The model gets the same error manager that the window is given below.
    project.model->SetDiagnostics(&errors);
    window = std::make_unique<TFormSourceCode>(project.model.get(), &errors, &debugger, nullptr, &context);
    window->resize(1000, 600);
    // The window is shown so that the visibility, geometry and click checks in the tests deal with
    // real, laid-out widgets.
    window->show();
  }

  // Opens a new file of the Code folder in a tab (as the explorer does).
  TCodeEditorTabData* OpenNew(const QString& name, const QByteArray& text) {
    const QString path = project.write(QStringLiteral("Code/") + name, text);
    // The node goes under the project's Code folder. Its Id is what tabs and history entries refer
    // to.
    TProjectNode* node = project.model->AddCodeNode(path, project.folder("Code")->Id);
    window->OpenNode(node);
    return window->TabOfNode(node->Id);
  }
  // The editor reports caret moves when it updates its view, after events.
  static void Settle() { QTest::qWait(20); }
  // The timer's parse runs on a worker; the analysis follows when it is back.
  void FireAnalysisTimer() {
    // Fires the analysis timer directly instead of waiting for it to expire.
    window->Analysis().TimerFired();
    // Polls in 2 ms waits, up to 30000 times, until no background analysis is left. If that never
    // happens, the loop simply ends without failing.
    for (int i = 0; i < 30000 && window->Analysis().BackgroundAnalyses() > 0; ++i) QTest::qWait(2);
  }
  QToolButton* PanelButton(const char* name) {
    // Looks the button up by object name inside the search panel. A name that does not exist gives
    // nullptr.
    return window->SearchPanel()->findChild<QToolButton*>(QLatin1String(name));
  }
  // The counter reads "current/total". For example, "2/3" is the second of three matches.
  QString Counter() { return window->SearchPanel()->matchCounter()->text(); }
  TCodeEditorTabData* Active() { return window->GetActiveTabData(); }
  // Caret().Y is 1-based, matching the 1-based lines the tests pass to SetCaret and GotoLine.
  int CaretLine() { return Active()->Editor->Caret().Y; }
  // The viewport point of a 1-based place of an editor.
  static QPoint PointOf(TCodeEditor* editor, int line, int column) {
    // Converts the 1-based line and column to a document offset, then asks Scintilla for that
    // offset's pixel position. The small +2/+4 shift puts the point inside the character rather
    // than on its edge.
    const long offset = editor->PositionOf(line, column);
    return QPoint(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, offset)) + 2,
                  static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, offset)) + 4);
  }

  TempProject project;
  TErrorManager errors;
  TDebugManager debugger;
  // The context keeps its configuration under the temporary project's root.
  IdeContext context{project.root() + QStringLiteral("/config")};
  // Declared after the context because it is built from it, and members initialise in declaration
  // order.
  FakeIdeWindows windows{context};
  std::unique_ptr<TFormSourceCode> window;
};

TEST_F(EditorWindowInput, CtrlFCountsMatchesWrapsAndReplacesAll) {
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"), "a = 1\nb = a\na + b\nend\n");
  tab->Editor->SetCaret(2, 5);
  QTest::keyClick(tab->Editor, Qt::Key_F, Qt::ControlModifier);
  TSearchPanel* panel = window->SearchPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Editor(), tab->Editor);
  EXPECT_EQ(panel->searchBox()->text(), "a") << "the word at the caret";
  EXPECT_EQ(Counter(), "2/3");
  QTest::keyClick(panel->searchBox(), Qt::Key_Return);
  EXPECT_EQ(Counter(), "3/3");
  QTest::keyClick(panel->searchBox(), Qt::Key_Return);
  EXPECT_EQ(Counter(), "1/3") << "wrapped to the top";
  EXPECT_EQ(CaretLine(), 1);
  // Prev from the first match wraps round to the last one.
  QTest::mouseClick(PanelButton("TCBbtPrev"), Qt::LeftButton);
  EXPECT_EQ(Counter(), "3/3") << "wrapped to the end";
  // Entry 0 is the tab's first line. Entry 1 is where the caret stood when Ctrl+F was pressed.
  ASSERT_EQ(window->History().Entries().size(), 2u) << "Find records where it started";
  EXPECT_EQ(window->History().Entries()[1], (TCodeLocation{tab->Document->NodeId(), 2, 5}));

  // At the top right of the editor's text area, also after the window grows.
  auto rightGap = [&] {
    QWidget* area = tab->Editor->viewport();
    // Both edges are mapped into window coordinates. right() is the panel's last pixel column, so
    // subtracting one more gives the number of free pixels between the panel and the text area's
    // right edge.
    return area->mapTo(window.get(), QPoint(area->width(), 0)).x() - panel->geometry().right() - 1;
  };
  EXPECT_EQ(rightGap(), 2);
  window->resize(1200, 600);
  // Lets the resize lay the window out again before the gap is measured a second time.
  QApplication::processEvents();
  EXPECT_EQ(rightGap(), 2);

  QTest::mouseClick(PanelButton("btViewReplace"), Qt::LeftButton);
  QTest::keyClicks(panel->replaceBox(), "v");
  // Replaces all three "a" words with "v". The prompter then reports the count, and the counter
  // drops to "0/0" since no "a" is left.
  QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("btReplaceAll")), Qt::LeftButton);
  EXPECT_EQ(tab->Editor->Utf8Text(), "v = 1\nb = v\nv + b\nend\n");
  ASSERT_FALSE(project.prompter.prompts().empty());
  EXPECT_EQ(project.prompter.prompts().back().text, "3 occurrences were replaced.");
  EXPECT_EQ(Counter(), "0/0");

  // Another tab takes the panel along; closing the last tab hides it.
  TCodeEditorTabData* other = OpenNew(QStringLiteral("other.zrv"), "x = 1\n");
  EXPECT_EQ(panel->Editor(), other->Editor);
  // Closing the last tab leaves the panel with no editor, so it hides.
  window->CloseAllTabs();
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(EditorWindowInput, BackAndForwardKeepTheLastHundredPlaces) {
  QByteArray text;
  for (int i = 1; i <= 300; ++i) text += "x = " + QByteArray::number(i) + "\n";
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"), text);
  EXPECT_FALSE(window->BackButton()->isEnabled());
  EXPECT_FALSE(window->ForwardButton()->isEnabled());
  // The first tab records its first line, each jump the place it leaves:
  // 1, 2, 4, ... 200, of which the first is dropped.
  for (int i = 1; i <= 101; ++i) window->GotoLine(2 * i);
  ASSERT_EQ(window->History().Entries().size(), 100u);
  EXPECT_EQ(window->History().Entries().front().Line, 2);
  EXPECT_TRUE(window->BackButton()->isEnabled());

  QTest::mouseClick(window->BackButton(), Qt::LeftButton);
  EXPECT_EQ(CaretLine(), 198);
  // 150 clicks are more than the hundred entries. The extra clicks do nothing once the oldest
  // place is reached.
  for (int i = 0; i < 150; ++i) QTest::mouseClick(window->BackButton(), Qt::LeftButton);
  EXPECT_EQ(CaretLine(), 2) << "no further back than the hundredth place";
  EXPECT_FALSE(window->BackButton()->isEnabled());
  EXPECT_TRUE(window->ForwardButton()->isEnabled());
  EXPECT_EQ(window->History().Entries().size(), 100u) << "going back records nothing";
  QTest::mouseClick(window->ForwardButton(), Qt::LeftButton);
  EXPECT_EQ(CaretLine(), 4);

  // A new place after going back drops the places ahead.
  tab->Editor->SetCaret(10, 1);
  window->GotoLine(250);
  EXPECT_FALSE(window->ForwardButton()->isEnabled());
  ASSERT_EQ(window->History().Entries().size(), 3u);
  EXPECT_EQ(window->History().Entries().back().Line, 10);

  // A caret jump of 20 lines or more is a place too.
  Settle();
  tab->Editor->SetCaret(200, 1);
  QTRY_COMPARE(window->History().Entries().back().Line, 200);

  // Closing every tab (the project closes) forgets the places: the next
  // project numbers its files anew.
  window->CloseAllTabs();
  EXPECT_TRUE(window->History().Entries().empty());
  EXPECT_FALSE(window->BackButton()->isEnabled());
}

TEST_F(EditorWindowInput, BackToAFileRemovedFromTheProjectLogsFileNotFound) {
  // Installed before any action so that it catches the "File not found" line.
  RecordingLog log;
  TCodeEditorTabData* first = OpenNew(QStringLiteral("first.zrv"), "a = 1\nb = 2\n");
  const int32_t firstId = first->Document->NodeId();
  first->Editor->SetCaret(2, 1);
  TCodeEditorTabData* second = OpenNew(QStringLiteral("second.zrv"), "c = 3\n");
  const int32_t secondId = second->Document->NodeId();
  window->GotoLine(1);  // records second.zrv
  ASSERT_EQ(window->History().Entries().size(), 3u);
  EXPECT_EQ(window->History().Entries()[0], (TCodeLocation{firstId, 1, 1})) << "the first tab's start";
  EXPECT_EQ(window->History().Entries()[1], (TCodeLocation{firstId, 2, 1})) << "opening a tab leaves the old one";

  // Both the tab and the project node are removed, so Back aims at a first.zrv entry whose node no
  // longer exists.
  window->CloseNodeTab(firstId);
  project.model->DeleteNode(firstId);
  QTest::mouseClick(window->BackButton(), Qt::LeftButton);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back().text, "File not found");
  // The failure is logged in this red. Active tab and caret stay as they were.
  EXPECT_EQ(log.lines.back().colour, 0xFF3030u);
  EXPECT_EQ(Active()->Document->NodeId(), secondId) << "it moves nowhere";
}

TEST_F(EditorWindowInput, SymbolFilterListsTheActiveFileAndJumps) {
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"),
                                    "class Player\n"
                                    "  def draw()\n"
                                    "  end\n"
                                    "end\n"
                                    "\n"
                                    "func drawAll()\n"
                                    "end\n");
  TSymbolFilterBox* box = window->SymbolFilterBox();
  ASSERT_EQ(window->SymbolFilter(), box) << "the tool bar's box";
  auto texts = [](const std::vector<TSymbolEntry>& entries) {
    std::vector<std::string> names;
    for (const TSymbolEntry& entry : entries) names.push_back(entry.Text);
    return names;
  };
  // Methods appear under their class name, as "Player.draw".
  EXPECT_EQ(texts(box->Symbols()), (std::vector<std::string>{"drawAll", "Player", "Player.draw"}));

  tab->Editor->SetCaret(5, 1);
  box->setFocus();
  // The upper-case "DRAW" still matches the lower-case names, so the class entry "Player" is the
  // only one filtered out.
  QTest::keyClicks(box, "DRAW");
  EXPECT_EQ(texts(box->Shown()), (std::vector<std::string>{"drawAll", "Player.draw"}));
  ASSERT_TRUE(box->results()->isVisible());
  const QRect list = box->results()->geometry();
  // The list is 300 wide and is pulled left so that its right edge is the window's last pixel
  // column.
  EXPECT_EQ(list.top(), box->mapTo(window.get(), QPoint(0, box->height())).y()) << "right under the box";
  EXPECT_EQ(list.width(), 300);
  EXPECT_EQ(list.right(), window->width() - 1) << "kept inside the window";
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(CaretLine(), 2);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_FALSE(box->results()->isVisible());
  EXPECT_EQ(window->History().Entries().back(), (TCodeLocation{tab->Document->NodeId(), 5, 1})) << "the jump records where it started";

  // Each analysis refreshes the list; a text tab has none.
  tab->Editor->SetCaret(8, 1);
  tab->Editor->insert(QStringLiteral("func zeta()\nend\n"));
  // The symbol list changes only after an analysis, so the timer is fired and awaited.
  FireAnalysisTimer();
  EXPECT_EQ(texts(box->Symbols()).back(), "zeta");
  // A .txt tab gets no symbols, even though its text looks like a function.
  OpenNew(QStringLiteral("notes.txt"), "func nope()\n");
  EXPECT_TRUE(box->Symbols().empty());
}

TEST_F(EditorWindowInput, ExplorerDropsInsertTheirSnippet) {
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"), "x = 1\n\n");
  const QString utilPath = project.write(QStringLiteral("Code/lib/util.zrv"), "func util()\nend\n");
  TProjectNode* util = project.model->AddCodeNode(utilPath, project.folder("Code")->Id);
  // RelativePath uses backslashes. The import inserted below uses forward slashes and a path
  // relative to the Code folder.
  ASSERT_EQ(util->RelativePath, QStringLiteral("Code\\lib\\util.zrv"));
  // Builds explorer drag data carrying the node id as decimal text. For a drop it sends a
  // drag-enter then the drop and reports whether the drop was accepted; for any other type it
  // sends only the drag-enter and reports that.
  auto drag = [&](int32_t nodeId, QEvent::Type type, QPoint at) {
    QMimeData data;
    data.setData(QLatin1String(TFormExplorer::kDragFormat), QByteArray::number(nodeId));
    if (type == QEvent::Drop) {
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tab->Editor->viewport(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tab->Editor->viewport(), &drop);
      return drop.isAccepted();
    }
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab->Editor->viewport(), &enter);
    return enter.isAccepted();
  };
  // A folder node is refused at drag-enter.
  EXPECT_FALSE(drag(project.folder("Code")->Id, QEvent::DragEnter, QPoint(40, 5))) << "a folder";
  EXPECT_TRUE(drag(util->Id, QEvent::DragEnter, QPoint(40, 5)));
  EXPECT_TRUE(drag(util->Id, QEvent::Drop, PointOf(tab->Editor, 2, 1)));
  EXPECT_EQ(tab->Editor->Utf8Text(), "x = 1\nimport \"lib/util.zrv\"\n\n");

  // A sprite inserts its load call; music asks through its menu.
  TProjectNode* sprite = project.model->AddSpriteNode(project.write(QStringLiteral("Sprites/hero.spr")),
                                                      project.folder("Sprites")->Id);
  TProjectNode* music = project.model->AddMusicNode(project.write(QStringLiteral("Music/song.zmm")),
                                                    project.folder("Music")->Id);
  tab->Editor->setText(QStringLiteral("x = \n    \n"));
  EXPECT_TRUE(drag(sprite->Id, QEvent::Drop, PointOf(tab->Editor, 1, 5)));
  EXPECT_EQ(tab->Editor->Line(1), "x = Sprite.load(\"Sprites/hero.spr\")");
  EXPECT_TRUE(drag(music->Id, QEvent::Drop, PointOf(tab->Editor, 2, 5)));
  // A music drop inserts nothing at first; it opens a menu of choices. The menu is hidden so it
  // does not block the test, and its second action is triggered directly.
  QMenu* menu = window->Input().DropMenu(pnMusic);
  ASSERT_NE(menu, nullptr);
  menu->hide();
  ASSERT_EQ(menu->actions().size(), 3);
  menu->actions()[1]->trigger();  // "Insert as load + play"
  // The music snippet keeps the four blanks the line already had and indents its inner line by
  // four more.
  EXPECT_EQ(tab->Editor->Utf8Text(),
            "x = Sprite.load(\"Sprites/hero.spr\")\n"
            "    if (Sound.loadMusic(\"Music/song.zmu\")) then\n"
            "        Sound.playMusic(true)\n"
            "    end\n");
}

TEST_F(EditorWindowInput, CtrlHoverLinksAndCtrlClickGoesToTheDefinitionInItsFile) {
  TCodeEditorTabData* lib = OpenNew(QStringLiteral("lib.zrv"), "// helpers\n\nfunc helper()\nend\n");
  TCodeEditorTabData* main = OpenNew(QStringLiteral("main.zrv"), "import \"lib.zrv\"\nhelper()\n");
  QWidget* viewport = main->Editor->viewport();
  const QPoint onHelper = PointOf(main->Editor, 2, 3);
  QMouseEvent move(QEvent::MouseMove, onHelper, viewport->mapToGlobal(onHelper), Qt::NoButton, Qt::NoButton,
                   Qt::ControlModifier);
  QApplication::sendEvent(viewport, &move);
  EXPECT_EQ(main->Editor->IndicatorRanges(TCodeEditor::LinkIndicator), (std::vector<TMarkRange>{{2, 1, 2, 7}}));

  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onHelper);
  ASSERT_EQ(Active(), lib);
  EXPECT_EQ(CaretLine(), 3);
  // The jump recorded main.zrv as the place it left, so Back returns to that tab.
  QTest::mouseClick(window->BackButton(), Qt::LeftButton);
  EXPECT_EQ(Active(), main);
}

TEST_F(EditorWindowInput, ZoomMinimapFormatAndAddWatch) {
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"), "if(x) then\ny=obj.count\nend\n");
  QWidget* viewport = tab->Editor->viewport();
  const int size = TEditorInput::FontSize(*tab->Editor);
  // An angle delta of 120 is one notch of the wheel turned away from the user. With Ctrl held it
  // raises the font size by one.
  QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(TEditorInput::FontSize(*tab->Editor), size + 1);

  ASSERT_FALSE(tab->Minimap->isHidden());
  // Ctrl+Shift+M toggles the minimap, so two presses bring it back.
  QTest::keyClick(tab->Editor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(tab->Minimap->isHidden());
  QTest::keyClick(tab->Editor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(tab->Minimap->isHidden());

  // The beautifier adds spaces around operators and after "if", and indents the block body by
  // four.
  QTest::mouseClick(window->BeautifierButton(), Qt::LeftButton);
  EXPECT_EQ(tab->Editor->Utf8Text(), "if (x) then\n    y = obj.count\nend\n");

  TFormWatch watches;
  // Registered under the name the watch window is looked up by, so that Add Watch can find it.
  windows.forms[QStringLiteral("FormWatch")] = &watches;
  tab->Editor->SetCaret(2, 15);
  std::unique_ptr<QMenu> menu(window->Input().CreateContextMenu(*tab->Editor));
  QAction* addWatch = menu->findChild<QAction*>(QStringLiteral("AddWatch"));
  ASSERT_NE(addWatch, nullptr);
  EXPECT_EQ(addWatch->text(), "Add Watch");
  addWatch->trigger();
  ASSERT_EQ(watches.model().Count(), 1);
  EXPECT_EQ(watches.model().GetItem(0).Name, "count");
}

TEST_F(EditorWindowInput, CtrlSpaceAndADotOpenTheCompletionWhoseChoiceReplacesTheWord) {
  TCodeEditorTabData* tab = OpenNew(QStringLiteral("main.zrv"), "var player = 1\nfunc playAll()\nend\npl");
  ASSERT_NE(tab->CompletionView, nullptr);
  TZORVCompletionView* view = tab->CompletionView;
  tab->Editor->SetCaret(4, 3);
  QTest::keyClick(tab->Editor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(view->IsActive());
  auto names = [view] {
    QStringList result;
    // Rows read "name - details". Only the part before " - " is compared.
    for (const QString& row : view->ItemList()) result << row.section(QStringLiteral(" - "), 0, 0);
    return result;
  };
  EXPECT_TRUE(names().contains("player")) << view->ItemList().join('\n').toStdString();
  EXPECT_TRUE(names().contains("playAll"));
  // The word becomes "playA", which narrows the list from player and playAll to playAll alone.
  QTest::keyClicks(tab->Editor, "ayA");
  EXPECT_EQ(names(), QStringList{"playAll"});
  // Return replaces the whole typed word "playA" with the chosen name.
  QTest::keyClick(tab->Editor, Qt::Key_Return);
  EXPECT_FALSE(view->IsActive());
  EXPECT_EQ(tab->Editor->Line(4), "playAll");

  // A dot after a module name lists its members; after a number or in a string it does not.
  QTest::keyClick(tab->Editor, Qt::Key_Return);
  QTest::keyClicks(tab->Editor, "Draw.");
  ASSERT_TRUE(view->IsActive());
  EXPECT_TRUE(names().contains("rect")) << view->ItemList().join('\n').toStdString();
  QTest::keyClick(tab->Editor, Qt::Key_Escape);
  EXPECT_FALSE(view->IsActive());
  QTest::keyClick(tab->Editor, Qt::Key_Return);
  // A dot after a number, or after a dot inside a string, must not open the member list.
  QTest::keyClicks(tab->Editor, "x = 1.");
  EXPECT_FALSE(view->IsActive());
  QTest::keyClicks(tab->Editor, "5 + \"a.");
  EXPECT_FALSE(view->IsActive());
}

TEST_F(EditorWindowInput, CallHintWhenTheCaretRestsHoverWhenTheMouseRests) {
  TCodeEditorTabData* tab =
      OpenNew(QStringLiteral("main.zrv"), "func add(a, b)\n  return a + b\nend\nadd(1, \n");
  Settle();
  EXPECT_FALSE(window->HintController().IsHintVisible());
  tab->Editor->SetCaret(4, 8);
  EXPECT_EQ(window->Input().hintTimer().interval(), 200) << "200 ms after the caret stops";
  // QTRY_VERIFY polls until the hint shows, since the 200 ms timer has to expire first.
  QTRY_VERIFY(window->HintController().IsHintVisible());
  // The caret sits after "add(1, ", on the second argument. That makes the second parameter b bold
  // and highlighted in the hint.
  EXPECT_EQ(DescribeStyledText(window->HintController().HintForm().Text()),
            "[#FFC887]add\n"
            "[#D6C5BB](\n"
            "[#E9DED8]a\n"
            "[#D6C5BB], \n"
            "[bold #79D4FF] b \n"
            "[#D6C5BB])\n");
  QTest::keyClick(tab->Editor, Qt::Key_Escape);
  EXPECT_FALSE(window->HintController().IsHintVisible());

  QWidget* viewport = tab->Editor->viewport();
  const QPoint onAdd = PointOf(tab->Editor, 4, 2);
  QMouseEvent move(QEvent::MouseMove, onAdd, viewport->mapToGlobal(onAdd), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  // A plain mouse move over the call starts the hover timer instead of showing anything at once.
  EXPECT_TRUE(window->Input().hoverTimer().isActive()) << "400 ms after the mouse rests";
  QTRY_VERIFY(window->HoverController().IsHoverVisible());
  EXPECT_NE(PlainText(window->HoverController().HintForm()->Text()).find("add"), std::string::npos);
  // Opening and showing another tab hides the hover hint that was visible.
  window->ShowTab(OpenNew(QStringLiteral("other.zrv"), "x = 1\n")->Document->NodeId());
  EXPECT_FALSE(window->HoverController().IsHoverVisible()) << "a tab change hides the hints";
}

// The window with its tool bar, as a person sees it
// (scripts/screenshots/code_editor.sh): the find panel with its replace row
// after Ctrl+F, and the symbol filter's list.
class EditorWindowPictures : public EditorWindowInput {
 protected:
  // Skipped unless a picture folder is given. A fixed geometry and the dark theme make each
  // picture look the same from run to run.
  void SetUp() override {
    folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
    ApplyDarkTheme(*qApp);
    window->setGeometry(40, 60, 1100, 560);
    tab = OpenNew(QStringLiteral("players.zrv"),
                  "// Players and how they are drawn.\n"
                  "class Player\n"
                  "  def init(sprite, x, y)\n"
                  "    this.sprite = sprite\n"
                  "    this.x = x\n"
                  "    this.y = y\n"
                  "  end\n"
                  "\n"
                  "  def draw()\n"
                  "    Draw.sprite(this.sprite, this.x, this.y)\n"
                  "  end\n"
                  "end\n"
                  "\n"
                  "class Enemy\n"
                  "  def draw()\n"
                  "    Draw.rect(this.x, this.y, 8, 8)\n"
                  "  end\n"
                  "end\n"
                  "\n"
                  "func drawAll(players)\n"
                  "  foreach (var p in players)\n"
                  "    p.draw()\n"
                  "  end\n"
                  "end\n"
                  "\n"
                  "func redrawAll(players)\n"
                  "  Draw.clear()\n"
                  "  drawAll(players)\n"
                  "end\n"
                  "\n"
                  "func spawn(count, speed)\n"
                  "  var players = []\n"
                  "  var player = Player(\"hero\", 0, 0)\n"
                  "end\n");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void Save(const char* name) {
    QApplication::processEvents();
    // Grabs only the window's own widgets. Popups are separate windows, which is why SaveScreen
    // grabs the screen instead.
    ASSERT_TRUE(SaveWidgetPicture(window.get(), QDir(folder).filePath(QLatin1String(name))));
  }
  // The screen under the window and the popup windows shown over it.
  void SaveScreen(const char* name, const std::vector<const QWidget*>& popups) {
    // Gives popups time to appear and paint before the screen is grabbed.
    QTest::qWait(200);
    QRect area = window->frameGeometry();
    for (const QWidget* popup : popups) {
      // Top-level popup geometry is in screen coordinates, so it can be joined with the window's
      // frame to cover everything shown.
      if (popup != nullptr && popup->isVisible()) area |= popup->geometry();
    }
    // Window id 0 grabs the screen itself, within the united rectangle.
    const QPixmap picture = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QLatin1String(name)), "PNG"));
  }

  QString folder;
  TCodeEditorTabData* tab = nullptr;
};

TEST_F(EditorWindowPictures, SearchScreenshot) {
  tab->Editor->SetCaret(15, 9);
  QTest::keyClick(tab->Editor, Qt::Key_F, Qt::ControlModifier);
  QTest::mouseClick(PanelButton("btViewReplace"), Qt::LeftButton);
  QTest::keyClicks(window->SearchPanel()->replaceBox(), "render");
  Save("code_editor_search.png");
}

TEST_F(EditorWindowPictures, SymbolFilterScreenshot) {
  window->SymbolFilterBox()->setFocus();
  QTest::keyClicks(window->SymbolFilterBox(), "draw");
  Save("code_editor_symbols.png");
}

TEST_F(EditorWindowPictures, CompletionAndCallHintScreenshot) {
  // Typed into the window: a call, its hint after the caret rests, then Ctrl+Space.
  tab->Editor->SetCaret(33, 10000);
  QTest::keyClick(tab->Editor, Qt::Key_Return);
  QTest::keyClicks(tab->Editor, "Draw.sprite(player.sprite, pla");
  QTest::keyClick(tab->Editor, Qt::Key_Escape);  // the member list the dot opened
  QTRY_VERIFY(window->HintController().IsHintVisible());
  QTest::keyClick(tab->Editor, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(tab->CompletionView->IsActive());
  SaveScreen("code_editor_completion.png", {tab->CompletionView, &window->HintController().HintForm()});
}

TEST_F(EditorWindowPictures, HoverHintScreenshot) {
  QWidget* viewport = tab->Editor->viewport();
  const QPoint onCall = PointOf(tab->Editor, 28, 5);  // drawAll in "  drawAll(players)"
  QMouseEvent move(QEvent::MouseMove, onCall, viewport->mapToGlobal(onCall), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTRY_VERIFY(window->HoverController().IsHoverVisible());
  SaveScreen("code_editor_hover.png", {window->HoverController().HintForm()});
}

}  // namespace
