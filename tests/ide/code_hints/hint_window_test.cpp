// The hint window and its two controllers over a real editor: the call hint's
// coloured runs, size and place above the call, when it hides; the hover
// hint's text, place and repeat rule; neither window ever takes the focus;
// both driven by the editor's timers.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "hint_fixture.h"
#include "ide/language/core/features/code_navigator.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/editor_input.h"
#include "ide/language/editor/hint_form.h"

namespace {

const char* const kHintSource =
    "const MAX_SPEED = 10\n"
    "class Player\n"
    "  def move(dx, dy)\n"
    "  end\n"
    "  def move(dx)\n"
    "  end\n"
    "end\n"
    "func add(a, b)\n"
    "  return a + b\n"
    "end\n"
    "func main()\n"
    "  var p = Player()\n"
    "  add(1, \n"
    "  p.move(1, \n"
    "  var m = MAX_SPEED\n"
    "end\n";

void ExpectNeverActive(HintFixture& f, QWidget& window) {
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isWindow());
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(window.isActiveWindow());
  EXPECT_EQ(QApplication::activeWindow(), &f.host);
  EXPECT_TRUE(f.editor->hasFocus());
}

TEST(CallHintWindowTest, ShowsTheCalleeAboveTheCallWithTheCurrentParameter) {
  HintFixture f(kHintSource);
  TCodeHintController hints(&f.project);
  f.SetCaret(13, 10);  // "  add(1, |"
  hints.ShowCallHint(f.editor, &f.file);
  ASSERT_TRUE(hints.IsHintVisible());
  TFormHint& form = hints.HintForm();
  EXPECT_EQ(DescribeStyledText(form.Text()),
            "[#FFC887]add\n"
            "[#D6C5BB](\n"
            "[#E9DED8]a\n"
            "[#D6C5BB], \n"
            "[bold #79D4FF] b \n"
            "[#D6C5BB])\n");
  // One line: sized to its text, 10 wider; its bottom 8 above the name's cell.
  const QSize text = form.MeasureText("add(a,  b )");
  EXPECT_EQ(form.size(), QSize(text.width() + 14 + 10, text.height() + 6));
  const QPoint name = f.CellOf(13, 3);
  EXPECT_EQ(form.pos(), QPoint(name.x(), name.y() - form.height() - 8));
  ExpectNeverActive(f, form);

  // The drawn runs: the current parameter's colour, the frame, the background.
  const QImage image = form.grab().toImage();
  EXPECT_TRUE(HasColour(image, image.rect(), QColor(0x79, 0xD4, 0xFF)));
  EXPECT_TRUE(HasColour(image, image.rect(), QColor(0xFF, 0xC8, 0x87)));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0x3F, 0x3F, 0x3F));
  EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() / 2), QColor(0x33, 0x27, 0x22));

  // Outside any call it hides.
  f.SetCaret(15, 3);
  hints.ShowCallHint(f.editor, &f.file);
  EXPECT_FALSE(hints.IsHintVisible());
}

TEST(CallHintWindowTest, OverloadsShowOneLineEachTheChosenOneBright) {
  HintFixture f(kHintSource);
  TCodeHintController hints(&f.project);
  f.SetCaret(14, 13);  // "  p.move(1, |"
  hints.ShowCallHint(f.editor, &f.file);
  ASSERT_TRUE(hints.IsHintVisible());
  TFormHint& form = hints.HintForm();
  EXPECT_EQ(form.LineCount(), 2);
  EXPECT_EQ(PlainText(form.Text()), "move(dx,  dy )\nmove(dx)");
  // The chosen overload in the bright colours, the other one dimmed.
  EXPECT_EQ(form.Text()[0].Color, 0xFFC887u);
  EXPECT_EQ(form.Text()[6].Color, 0xC0ABA1u);
  EXPECT_TRUE(form.Text()[6].NewLine);
  // Several lines: each as high as the bold font's "Wgyj" and 2.
  const int lineHeight = QFontMetrics(form.TextFont(true)).height() + 2;
  EXPECT_EQ(form.height(), 2 * lineHeight + 8);
  ExpectNeverActive(f, form);
}

TEST(CallHintWindowTest, HideAndEscape) {
  HintFixture f(kHintSource);
  TCodeHintController hints(&f.project);
  f.SetCaret(13, 10);
  hints.ShowCallHint(f.editor, &f.file);
  ASSERT_TRUE(hints.IsHintVisible());
  hints.HideHint();
  EXPECT_FALSE(hints.IsHintVisible());
  hints.HideHint();  // hiding twice is harmless

  hints.ShowCallHint(f.editor, &f.file);
  f.host.setFocus();  // focus somewhere else in the window
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&hints.HintForm(), &escape);
  EXPECT_TRUE(escape.isAccepted());
  EXPECT_FALSE(hints.IsHintVisible());
  EXPECT_TRUE(f.editor->hasFocus());  // handed back

  // Moving the editor's window leaves it behind: it hides.
  hints.ShowCallHint(f.editor, &f.file);
  ASSERT_TRUE(hints.IsHintVisible());
  f.host.move(f.host.pos() + QPoint(10, 10));
  f.Settle();
  EXPECT_FALSE(hints.IsHintVisible());

  // Switching to another program hides it.
  hints.ShowCallHint(f.editor, &f.file);
  ASSERT_TRUE(hints.IsHintVisible());
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(hints.IsHintVisible());

  // The tab closes while its hint shows: Escape still only hides it.
  hints.ShowCallHint(f.editor, &f.file);
  delete f.editor;
  f.editor = nullptr;
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&hints.HintForm(), &again);
  EXPECT_FALSE(hints.IsHintVisible());
}

TEST(HoverHintWindowTest, ShowsTheDeclarationAboveTheWordOnce) {
  HintFixture f(kHintSource);
  TModuleHoverController hover(&f.project);
  EXPECT_EQ(hover.HintForm(), nullptr);  // made by the first hover
  const TTextPosition pos{12, 15};       // MAX_SPEED in "  var m = MAX_SPEED"
  const QPoint cell = f.CellOf(15, 12);
  hover.ShowHover("MAX_SPEED", pos, cell, *f.editor, &f.file);
  ASSERT_TRUE(hover.IsHoverVisible());
  TFormHint& form = *hover.HintForm();
  EXPECT_EQ(PlainText(form.Text()), "const MAX_SPEED\nType: Integer\nValue: 10");
  const int lineHeight = QFontMetrics(form.TextFont(true)).height() + 2;
  EXPECT_EQ(form.height(), 3 * lineHeight + 8);
  EXPECT_EQ(form.pos(), QPoint(cell.x(), cell.y() - form.height() - 4));
  ExpectNeverActive(f, form);

  // The same word at the same place keeps what is shown; after hiding it fills again.
  form.Clear();
  hover.ShowHover("MAX_SPEED", pos, cell, *f.editor, &f.file);
  EXPECT_TRUE(form.Text().empty());
  hover.HideHover();
  EXPECT_FALSE(hover.IsHoverVisible());
  EXPECT_TRUE(hover.LastWord().empty());
  hover.ShowHover("MAX_SPEED", pos, cell, *f.editor, &f.file);
  EXPECT_TRUE(hover.IsHoverVisible());
  EXPECT_FALSE(form.Text().empty());

  // So does moving the window.
  f.host.move(f.host.pos() + QPoint(10, 10));
  f.Settle();
  EXPECT_FALSE(hover.IsHoverVisible());
  hover.ShowHover("MAX_SPEED", pos, cell, *f.editor, &f.file);  // hiding made it forget the word
  EXPECT_TRUE(hover.IsHoverVisible());

  // A word that names nothing hides it, and so does an empty word.
  hover.ShowHover("nothingHere", {3, 15}, cell, *f.editor, &f.file);
  EXPECT_FALSE(hover.IsHoverVisible());
  hover.ShowHover("MAX_SPEED", pos, cell, *f.editor, &f.file);
  ASSERT_TRUE(hover.IsHoverVisible());
  hover.ShowHover("", pos, cell, *f.editor, &f.file);
  EXPECT_FALSE(hover.IsHoverVisible());
}

TEST(HoverHintWindowTest, GoesBelowTheWordWhenTheScreenHasNoRoomAbove) {
  HintFixture f(kHintSource);
  TModuleHoverController hover(&f.project);
  const QRect screen = f.editor->screen()->availableGeometry();
  const QPoint top(screen.x() + 100, screen.y() + 5);
  hover.ShowHover("MAX_SPEED", {7, 1}, top, *f.editor, &f.file);
  ASSERT_TRUE(hover.IsHoverVisible());
  EXPECT_GT(hover.HintForm()->y(), top.y());
}

// The editor's timers drive the controllers through the hooks, wired as the
// code editor window wires them.
TEST(EditorHintsTest, TheEditorsTimersShowAndEscapeHidesBothHints) {
  HintFixture f(kHintSource);
  TCodeHintController hints(&f.project);
  TModuleHoverController hover(&f.project);
  TEditorInput input;
  input.hooks.showCallHint = [&](QsciScintilla* editor) { hints.ShowCallHint(editor, &f.file); };
  input.hooks.hideHints = [&] {
    hints.HideHint();
    hover.HideHover();
  };
  input.hooks.hideHover = [&] { hover.HideHover(); };
  input.hooks.showHover = [&](QsciScintilla*, TTextPos place, QPoint screen) {
    const TTextPosition pos{place.Column, place.Line};
    hover.ShowHover(TCodeNavigator::GetHoverWordAt(*f.editor, pos), pos, screen, *f.editor, &f.file);
  };
  input.Attach(f.editor);

  f.SetCaret(13, 10);  // inside "add(1, "
  ASSERT_TRUE(QTest::qWaitFor([&] { return hints.IsHintVisible(); }, 5000));
  EXPECT_EQ(PlainText(hints.HintForm().Text()), "add(a,  b )");

  // The mouse rests on MAX_SPEED in line 15.
  const long offset = f.editor->PositionOf(15, 13);
  const QPoint at(
      static_cast<int>(f.editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, offset)) + 2,
      static_cast<int>(f.editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, offset)) + 4);
  QMouseEvent move(QEvent::MouseMove, at, f.editor->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(f.editor->viewport(), &move);
  ASSERT_TRUE(QTest::qWaitFor([&] { return hover.IsHoverVisible(); }, 5000));
  EXPECT_EQ(PlainText(hover.HintForm()->Text()).substr(0, 15), "const MAX_SPEED");
  EXPECT_TRUE(hints.IsHintVisible());
  EXPECT_EQ(QApplication::activeWindow(), &f.host);
  EXPECT_TRUE(f.editor->hasFocus());

  QTest::keyClick(f.editor, Qt::Key_Escape);
  EXPECT_FALSE(hints.IsHintVisible());
  EXPECT_FALSE(hover.IsHoverVisible());
}

}  // namespace
