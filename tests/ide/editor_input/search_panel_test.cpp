// The floating find and replace panel over a real editor, driven by keys and
// clicks: the counter, wrap-around, the red box, replace and replace all, the
// replace row, and the resize grip; the symbol filter box and its list.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "ide/language/editor/search_panel.h"
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// Fixture holding a real editor and the panel, both children of `host`, so Qt deletes them with
// it; the editor sits 40 px down and fills the rest of the 800x500 host.
struct PanelFixture {
  QWidget host;
  QsciScintilla* editor = new QsciScintilla(&host);
  TSearchPanel* panel = new TSearchPanel(&host);

  // The text is set and the host shown before `SetEditor`, so the panel attaches to an editor that
  // already has its text, geometry and visibility.
  explicit PanelFixture(const char* text) {
    host.resize(800, 500);
    editor->setUtf8(true);
    editor->setGeometry(0, 40, 800, 460);
    editor->setText(QString::fromUtf8(text));
    host.show();
    panel->SetEditor(editor);
  }
  // Finds a panel button by its object name among the panel's descendants; the tests name each
  // button they click this way.
  QToolButton* Button(const char* name) { return panel->findChild<QToolButton*>(QLatin1String(name)); }
  // The counter reads "current/total", for example "2/3" for the second of three matches.
  QString Counter() { return panel->matchCounter()->text(); }
};

TEST(SearchPanelTest, CounterNextPreviousAndWrapAround) {
  PanelFixture f("a = 1\nb = a\na + b\nend\n");
  f.editor->setCursorPosition(1, 0);
  f.panel->OpenFind("a");
  EXPECT_TRUE(f.panel->isVisible());
  EXPECT_EQ(f.panel->searchBox()->text(), "a");
  EXPECT_EQ(f.Counter(), "2/3");
  QTest::mouseClick(f.Button("TCBbtNext"), Qt::LeftButton);
  EXPECT_EQ(f.Counter(), "3/3");
  QTest::mouseClick(f.Button("TCBbtNext"), Qt::LeftButton);  // wraps to the top
  EXPECT_EQ(f.Counter(), "1/3");
  int line = 0, index = 0;
  f.editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
  QTest::mouseClick(f.Button("TCBbtPrev"), Qt::LeftButton);  // wraps to the end
  EXPECT_EQ(f.Counter(), "3/3");
  QTest::keyClick(f.panel->searchBox(), Qt::Key_Return);  // Enter is Next
  EXPECT_EQ(f.Counter(), "1/3");

  // Typing: each key searches again from where the panel opened.
  f.panel->searchBox()->selectAll();
  QTest::keyClicks(f.panel->searchBox(), "b =");
  EXPECT_EQ(f.Counter(), "1/1");
  EXPECT_EQ(f.editor->selectedText(), "b =");
  EXPECT_FALSE(f.panel->searchFailed());
  // The box now holds "b =z", which matches nothing: the panel flags failure, turns the box text
  // red, resets the counter to 0/0 and drops the editor selection.
  QTest::keyClicks(f.panel->searchBox(), "z");
  EXPECT_TRUE(f.panel->searchFailed());
  EXPECT_EQ(f.panel->searchBox()->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(f.Counter(), "0/0");
  EXPECT_FALSE(f.editor->hasSelectedText());

  // Match case and whole word take effect at the next search.
  f.panel->searchBox()->setText("A");
  // Without match case, "A" finds the same three lowercase a's, counted again from the cursor
  // position at opening, so 2/3 as before.
  EXPECT_EQ(f.Counter(), "2/3");  // from where the panel opened
  // The option is stored in the session at once but only the next search uses it; with match case
  // on there is no capital "A", so 0/0.
  f.Button("TCBbtMatchCase")->click();
  EXPECT_TRUE(f.panel->session().Options.MatchCase);
  QTest::mouseClick(f.Button("TCBbtNext"), Qt::LeftButton);
  EXPECT_EQ(f.Counter(), "0/0");

  // The empty box: nothing searched, the counter at 0/0; the hint is no text.
  QTest::mouseClick(f.Button("TCBClearText"), Qt::LeftButton);
  // Clearing leaves the text empty; the grey "Search..." is only the placeholder, so nothing is
  // searched and the counter stays 0/0.
  EXPECT_EQ(f.panel->searchBox()->text(), "");
  EXPECT_EQ(f.panel->searchBox()->placeholderText(), "Search...");
  EXPECT_EQ(f.Counter(), "0/0");
  QTest::mouseClick(f.Button("TCBbtClose"), Qt::LeftButton);
  EXPECT_FALSE(f.panel->isVisible());
}

// The scripted prompter is installed for this scope and records the message box that replace-all
// shows instead of opening a dialog.
TEST(SearchPanelTest, ReplaceNextAndReplaceAll) {
  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  PanelFixture f("speed = speed + 1\nprint(speed)\n");
  f.panel->OpenFind("speed");
  EXPECT_EQ(f.Counter(), "1/3");
  EXPECT_FALSE(f.panel->replaceRowVisible());
  // Kept so that opening the replace row can be checked to grow the panel, and closing it to
  // restore exactly this height.
  const int baseHeight = f.panel->height();
  QTest::mouseClick(f.Button("btViewReplace"), Qt::LeftButton);
  EXPECT_TRUE(f.panel->replaceRowVisible());
  EXPECT_EQ(f.Button("btViewReplace")->text(), "▲");
  EXPECT_GT(f.panel->height(), baseHeight);

  QTest::keyClicks(f.panel->replaceBox(), "velocity");
  // Replaces only the current match, then moves to the next one; two matches remain, so the
  // counter reads 1/2.
  QTest::mouseClick(f.Button("btReplaceNext"), Qt::LeftButton);
  EXPECT_EQ(f.editor->text(0), "velocity = speed + 1\n");
  EXPECT_EQ(f.Counter(), "1/2");  // on to the next match
  QTest::mouseClick(f.Button("btReplaceAll"), Qt::LeftButton);
  EXPECT_EQ(f.editor->text(), "velocity = velocity + 1\nprint(velocity)\n");
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, "2 occurrences were replaced.");
  f.editor->undo();  // one step undoes the whole replace-all
  EXPECT_EQ(f.editor->text(), "velocity = speed + 1\nprint(speed)\n");

  // An empty replacement box deletes (its grey hint is not the replacement).
  f.panel->replaceBox()->clear();
  // Setting the text searches again, finding the two "speed" occurrences restored by the undo.
  f.panel->searchBox()->setText("speed");
  QTest::mouseClick(f.Button("btReplaceAll"), Qt::LeftButton);
  EXPECT_EQ(f.editor->text(), "velocity =  + 1\nprint()\n");
  EXPECT_EQ(prompter.prompts().back().text, "2 occurrences were replaced.");
  // A second replace-all finds nothing left and says so instead of reporting zero replacements.
  QTest::mouseClick(f.Button("btReplaceAll"), Qt::LeftButton);
  EXPECT_EQ(prompter.prompts().back().text, "No occurrences were found.");

  QTest::mouseClick(f.Button("btViewReplace"), Qt::LeftButton);
  EXPECT_EQ(f.panel->height(), baseHeight);
  EXPECT_EQ(f.Button("btViewReplace")->text(), "▼");
}

TEST(SearchPanelTest, PlacedAtTheEditorsTopRightAndWidenedByItsGrip) {
  PanelFixture f("x\n");
  f.panel->OpenFind("x");
  const QWidget* area = f.editor->viewport();
  const QPoint corner = area->mapTo(&f.host, QPoint(area->width(), 0));
  // `geometry().right()` is x + width - 1, hence the +1: the panel ends 2 px inside the viewport's
  // right edge and starts 2 px below its top, in host coordinates.
  EXPECT_EQ(f.panel->geometry().right() + 1, corner.x() - 2);
  EXPECT_EQ(f.panel->y(), corner.y() + 2);

  const int right = f.panel->geometry().right();
  const int width = f.panel->width();
  QWidget* grip = f.panel->resizeGrip();
  const QPoint start(2, 5);
  // Builds a mouse event in grip-local coordinates, with the matching global position, and
  // delivers it to the grip synchronously through `sendEvent`.
  auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, grip->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(grip, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start - QPoint(30, 0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start - QPoint(30, 0), Qt::NoButton);
  // Dragging the grip 30 px left widens the panel by 30 while its right edge stays put, so it
  // grows leftwards.
  EXPECT_EQ(f.panel->width(), width + 30);
  EXPECT_EQ(f.panel->geometry().right(), right);
  // A move with no button held after the release must not resize.
  send(QEvent::MouseMove, start, Qt::NoButton);  // released: no more resizing
  EXPECT_EQ(f.panel->width(), width + 30);

  // Detaching the editor hides the panel.
  f.panel->SetEditor(nullptr);
  EXPECT_FALSE(f.panel->isVisible());
}

TEST(SymbolFilterBoxTest, TypingFiltersAndEnterJumps) {
  QWidget host;
  host.resize(600, 400);
  auto* box = new TSymbolFilterBox(&host, &host);
  EXPECT_EQ(box->placeholderText(), "Search symbols...");
  box->setGeometry(10, 5, 150, 24);
  auto* other = new QLineEdit(&host);
  other->setGeometry(200, 5, 100, 24);
  host.show();
  // The window must be active for the box to hold keyboard focus, which the `hasFocus` check after
  // Escape relies on.
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  int rebuilds = 0;
  // Counts how often the box asks for a fresh symbol list; the first focus-in triggers exactly one
  // such request.
  box->rebuildSymbols = [&] {
    ++rebuilds;
    return std::vector<TSymbolEntry>{{"apply", skFunction, 9, 6},
                                     {"drawAll", skFunction, 7, 6},
                                     {"Player", skClass, 1, 7},
                                     {"Player.draw", skMethod, 2, 7}};
  };
  std::vector<TSymbolEntry> jumps;
  box->onJump = [&](const TSymbolEntry& entry) { jumps.push_back(entry); };

  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(box, &focusIn);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_TRUE(box->results()->isVisible());  // entering with an empty box lists everything
  EXPECT_EQ(box->results()->count(), 4);
  // The list's left edge matches the box's x of 10, and its top is the box's bottom, 5 + 24 = 29;
  // its size is 300x200.
  EXPECT_EQ(box->results()->geometry(), QRect(10, 29, 300, 200));

  // Filtering ignores case: "DRAW" keeps "drawAll" and "Player.draw", drops "apply" and "Player",
  // and selects the first row.
  QTest::keyClicks(box, "DRAW");
  ASSERT_EQ(box->results()->count(), 2);
  EXPECT_EQ(box->results()->item(0)->text(), "drawAll");
  EXPECT_EQ(box->results()->item(1)->text(), "Player.draw");
  EXPECT_EQ(box->results()->currentRow(), 0);
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);  // not past the last
  EXPECT_EQ(box->results()->currentRow(), 1);
  // Escape only hides the list; focus stays in the box.
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(box->results()->isVisible());
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Down);  // shows the list again
  EXPECT_TRUE(box->results()->isVisible());
  QTest::keyClick(box, Qt::Key_Down);
  // Return hands the current row's entry, here "Player.draw", to `onJump`, then empties the box
  // and hides the list.
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[0], (TSymbolEntry{"Player.draw", skMethod, 2, 7}));
  EXPECT_EQ(box->text(), "");
  EXPECT_FALSE(box->results()->isVisible());

  // When nothing matches, the list is hidden rather than shown empty.
  QTest::keyClicks(box, "nothing");
  EXPECT_FALSE(box->results()->isVisible());
  // The rows draw without complaint (kind prefix, dimmed class part).
  box->clear();
  box->FilterSymbols();
  // Filters the given entries without a rebuild callback, then renders the list offscreen to run
  // its row painting.
  box->results()->grab();
}

// The panel with its replace row over an editor, and the symbol list, as
// users see them (scripts/screenshots/search_panel.sh).
TEST(SearchPanelTest, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Runs only when a screenshot folder is given in the environment.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  PanelFixture f(
      "class Player\n  def draw()\n    Draw.sprite(this.sprite, this.x, this.y)\n  end\nend\n\n"
      "func drawAll(players)\n  foreach (var p in players)\n    p.draw()\n  end\nend\n");
  f.editor->setPaper(QColor(0x21, 0x1E, 0x21));
  f.editor->setColor(QColor(0xE8, 0xE8, 0xE8));
  f.editor->setFont(QFont(QStringLiteral("Courier New"), 10));
  auto* box = new TSymbolFilterBox(&f.host, &f.host);
  box->setGeometry(8, 8, 220, 26);
  box->show();
  f.editor->setCursorPosition(1, 7);
  f.panel->OpenFind("draw");
  f.panel->ToggleReplaceRow();
  f.panel->replaceBox()->setText("render");
  // `SetSymbols` supplies the entries directly; typing "dr" then filters them to the list the
  // picture shows.
  box->SetSymbols({{"drawAll", skFunction, 7, 1}, {"Player", skClass, 1, 1}, {"Player.draw", skMethod, 2, 3}});
  box->setText("dr");
  // Lets pending layout and paint events run before the host is captured to a file.
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&f.host, QDir(folder).filePath("search_panel.png")));
}

}  // namespace
