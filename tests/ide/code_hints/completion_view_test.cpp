// The completion popup over a real editor and a completion manager: its rows
// and how they are drawn, "No matches", the keys, what is inserted, where it
// opens, and that the editor keeps the focus.
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>

#include "hint_fixture.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/editing/formatter.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/completion_view.h"
#include "ide/language/editor/editor_input.h"
#include "ide/language/editor/hint_form.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// The line "  pla" is the unfinished word the popup completes. The line above declares the local
// player, so "player" can rank first. The text ends in a newline, so the editor counts 14 lines.
const char* const kCompletionSource =
    "const MAX_SPEED = 10\n"
    "class Player\n"
    "  def init(x)\n"
    "    this.x = x\n"
    "  end\n"
    "  def move(dx, dy)\n"
    "  end\n"
    "end\n"
    "\n"
    "func spawn(count)\n"
    "  var player = Player(3)\n"
    "  pla\n"
    "end\n";

// The view is created as a child of the editor, so the editor's widget tree deletes it.
// beforeFills counts calls of the callback handed to UseManager, and one Open is expected to call
// it once.
struct CompletionFixture : HintFixture {
  TCodeCompletionManager manager{&project, file.Id()};
  TZORVCompletionView* view = new TZORVCompletionView(editor);
  int beforeFills = 0;

  explicit CompletionFixture(const std::string& text = kCompletionSource) : HintFixture(text) {
    // The sources are refreshed from the analysed file before any popup opens, so the manager has
    // names to offer.
    manager.RefreshSources(&file);
    view->UseManager(&manager, [this] { ++beforeFills; });
  }
  // Opens the popup with Ctrl+Space at a place.
  void Open(int line, int column) {
    SetCaret(line, column);
    QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    Settle();
  }
  // value() returns an empty string past the end, so asking for a missing row yields "" rather
  // than failing.
  std::string Row(int row) const { return view->ItemList().value(row).toStdString(); }
};

TEST(CompletionViewTest, KindLabelsHaveTheirColourAndIcon) {
  const struct {
    const char* kind;
    QRgb colour;
    int icon;
  } cases[] = {
      {"Keyword", 0xC679FF, 8},   {"Function", 0xFFEF00, 11}, {"StdFunction", 0x7BFA50, 16},
      {"Variable", 0x8CFAF1, 13}, {"Constant", 0xF993BD, 6},  {"Class", 0x6CB8FF, 5},
      {"Method", 0xFF8900, 9},    {"Property", 0xFFC679, 12}, {"Operator", 0xF2F8F8, 18},
      {"Module", 0x2062A4, 10},   {"Enum", 0xF993BD, 17},     {"Enum Member", 0xF993BD, 17},
      {"Error code", 0xFF3030, 7}, {"Struct", 0x808080, 0},   {"Block", 0x808080, 0},
      {"keyword", 0x808080, 0},  // labels compare exactly
  };
  // Any label that is not an exact match, including "keyword" in lower case, falls back to grey
  // 0x808080 with icon 0.
  for (const auto& c : cases) {
    const TCompletionKindStyle style = CompletionKindStyle(c.kind);
    // rgb() carries the alpha byte in its top eight bits, so the mask keeps only the red, green
    // and blue bytes for the comparison.
    EXPECT_EQ(style.Colour.rgb() & 0xFFFFFF, c.colour) << c.kind;
    EXPECT_EQ(style.Icon, c.icon) << c.kind;
  }
}

TEST(CompletionViewTest, OpensUnderTheCaretWithTheRowsOfTheTypedWord) {
  CompletionFixture f;
  f.Open(12, 6);  // after "  pla"
  ASSERT_TRUE(f.view->IsActive());
  EXPECT_EQ(f.beforeFills, 1);
  EXPECT_EQ(f.view->CurrentString(), "pla");
  EXPECT_EQ(f.view->Position(), 0);
  EXPECT_EQ(f.view->size(), QSize(700, 200));
  // Just below the caret's line, at the caret (moved left when the screen ends).
  const QPoint caret = f.CellOf(12, 6);
  const QRect screen = f.editor->screen()->availableGeometry();
  // x is the caret's x unless the 700-wide popup would pass the screen's right edge; in that case
  // it is moved left so its right edge meets the screen edge. y is one line height below the top
  // of the caret's cell.
  EXPECT_EQ(f.view->pos(), QPoint(std::min(caret.x(), screen.x() + screen.width() - 700), caret.y() + f.LineHeight()));
  const QStringList rows = f.view->ItemList();
  // The part of each row before the first " - " is the name, and every name must contain "pla" in
  // any case.
  for (const QString& row : rows) EXPECT_TRUE(row.section(" - ", 0, 0).contains("pla", Qt::CaseInsensitive)) << row.toStdString();
  EXPECT_EQ(f.Row(0), "player - Variable - ");
  EXPECT_TRUE(rows.contains("Player - Class - ")) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows.filter(QRegularExpression("^Display - Module - Display - .")).size() == 1)
      << rows.join('\n').toStdString();
  // The grip's size stays for the next time.
  QWidget* grip = f.view->childAt(695, 195);
  ASSERT_NE(grip, nullptr);
  QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  // Dragging the grip 50 right and 40 down in global coordinates grows the popup from 700x200 to
  // 750x240.
  QMouseEvent drag(QEvent::MouseMove, QPointF(2, 2), QPointF(grip->mapToGlobal(QPoint(2 + 50, 2 + 40))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grip, &drag);
  EXPECT_EQ(f.view->size(), QSize(750, 240));
  // Escape closes the popup; reopening it with Ctrl+Space keeps the dragged size.
  QTest::keyClick(f.editor, Qt::Key_Escape);
  QTest::keyClick(f.editor, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(f.view->size(), QSize(750, 240));
}

TEST(CompletionViewTest, RowsAreDrawnAsIconKindBoldNameAndRest) {
  CompletionFixture f;
  f.SetCaret(12, 6);
  // Execute opens the popup at the caret without a key press, so the typed word "pla" filters
  // every AddItem. "len" and "nope" lack it, the nameless row is dropped, and the No matches row
  // is appended anyway. Rows list as name, kind and description, with no signature.
  f.view->Execute();
  f.view->ClearList();
  f.view->AddItem("len", "StdFunction", "(value) : integer", "Returns the length");
  f.view->AddItem("plan", "Keyword", "", "A keyword");
  f.view->AddItem("nope", "Keyword", "", "not shown: no \"pla\" in the name");
  f.view->AddItem("", "Keyword", "", "not shown: no name");
  f.view->AddNoMatches();
  f.view->SetPosition(1);
  ASSERT_EQ(f.view->ItemList(), QStringList({"plan - Keyword - A keyword", "\x01NO_MATCHES\x01 - Info - No matches"}));
  // The typed word filters what the owner adds ("len" has no "pla").

  // Unfiltered rows, painted.
  TZORVCompletionView view(f.editor);
  view.AddItem("len", "StdFunction", "(value) : integer", "Returns the length");
  view.AddItem("and", "Keyword", "", "Logical AND");
  view.AddNoMatches();
  view.SetPosition(1);
  view.show();
  QTest::qWait(20);
  const QImage image = view.List()->viewport()->grab().toImage();
  const int row = view.List()->sizeHintForRow(0);
  const auto band = [&](int r, int x0, int x1) { return QRect(x0, r * row, x1 - x0, row); };
  // The bold name is drawn from x=180, so it ends at 180 plus the bold advance of "len". The kind
  // column spans 50 to 175, and the signature and description start 10 pixels after the name.
  const int lenEnd = 180 + QFontMetrics([&] { QFont bold = view.font(); bold.setBold(true); return bold; }()).horizontalAdvance("len");
  EXPECT_TRUE(HasColour(image, band(0, 50, 175), QColor(0x7B, 0xFA, 0x50)));   // kind in its colour
  EXPECT_TRUE(HasColour(image, band(0, 180, lenEnd), Qt::white, 40));          // bold white name
  EXPECT_TRUE(HasColour(image, band(0, lenEnd + 10, 600), QColor(0xDC, 0xDC, 0xAA)));  // signature and description
  EXPECT_FALSE(HasColour(image, band(0, 50, 175), QColor(0xC6, 0x79, 0xFF)));
  EXPECT_TRUE(HasColour(image, band(1, 50, 175), QColor(0xC6, 0x79, 0xFF)));   // Keyword colour
  // Row 1 is selected, so the pixel at x=5 in the middle of that row is the palette's highlight
  // colour; the rows above and below show the 0x252525 background.
  EXPECT_EQ(image.pixelColor(5, row + row / 2),
            view.List()->palette().color(QPalette::Active, QPalette::Highlight).toRgb());  // the selected row
  EXPECT_EQ(image.pixelColor(5, row / 2), QColor(0x25, 0x25, 0x25));
  EXPECT_EQ(image.pixelColor(5, 2 * row + row / 2), QColor(0x25, 0x25, 0x25));
  EXPECT_TRUE(HasColour(image, band(2, 50, 175), QColor(0x80, 0x80, 0x80)));  // "No matches", grey
  // The first 45 pixels are where an icon would go; the No matches row has no white there.
  EXPECT_FALSE(HasColour(image, band(2, 0, 45), Qt::white, 60));              // and no icon
  view.SetPosition(2);
  QTest::qWait(20);
  // When the No matches row is selected it takes 0x353535 rather than the palette's highlight
  // colour.
  EXPECT_EQ(view.List()->viewport()->grab().toImage().pixelColor(5, 2 * row + row / 2), QColor(0x35, 0x35, 0x35));
}

TEST(CompletionViewTest, ALongRowIsShownWholeWhenTheMouseRestsOnIt) {
  CompletionFixture f;
  TZORVCompletionView view(f.editor);
  // The 60 'w' characters make row 0 wider than the list's viewport, while row 1 fits.
  view.AddItem("draw", "Function", "(x, y)", std::string(60, 'w') + " the end");
  view.AddItem("and", "Keyword", "", "Logical AND");
  view.move(200, 100);
  view.show();
  QTest::qWait(20);
  QWidget* rows = view.List()->viewport();
  // Moves the mouse to the middle of a row without a button, then waits 100 ms past the delay
  // before the long-line hint may show.
  const auto rest = [&](int row) {
    const QPoint at = view.List()->visualItemRect(view.List()->item(row)).center();
    QMouseEvent move(QEvent::MouseMove, at, rows->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::qWait(TZORVCompletionView::kLongLineHintDelay + 100);
  };
  rest(1);  // a short row: nothing
  EXPECT_TRUE(!view.LongLineHint() || !view.LongLineHint()->isVisible());
  rest(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.LongLineHint() && view.LongLineHint()->isVisible(); }, 5000));
  // overflow is how many pixels of the full row the viewport cuts off.
  const int overflow = view.RowWidth(0) - rows->width();
  ASSERT_GT(overflow, 0);
  const QRect hint = view.LongLineHint()->geometry();
  EXPECT_EQ(hint.size(), QSize(view.RowWidth(0), view.List()->sizeHintForRow(0)));
  const QPoint row = rows->mapToGlobal(QPoint(0, 0));
  // The hint is centred over the cut row by shifting it left by half the overflow, but never past
  // the screen's left edge; with an overflow of 100 it starts 50 to the left of the row.
  EXPECT_EQ(hint.topLeft(), QPoint(std::max(row.x() - overflow / 2, view.screen()->availableGeometry().left()), row.y()));
  EXPECT_TRUE(view.LongLineHint()->windowFlags() & Qt::WindowTransparentForInput);  // clicks reach the row
  EXPECT_TRUE(HasColour(view.LongLineHint()->grab().toImage(), QRect(0, 0, hint.width(), hint.height()),
                        QColor(0xFF, 0xEF, 0x00)));  // the row, drawn as in the list
  rest(1);
  EXPECT_FALSE(view.LongLineHint()->isVisible());
  rest(0);
  // Cancelling and hiding the popup also hides the hint, and the host window stays active
  // throughout.
  view.Cancel();
  view.hide();
  EXPECT_FALSE(view.LongLineHint()->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &f.host);
}

TEST(CompletionViewTest, KeysMoveChooseAndClose) {
  {
    CompletionFixture f;
    f.Open(12, 6);
    ASSERT_GT(f.view->ItemList().size(), 2);
    // Down, Down, Up ends on row 1. Two more Ups stop at row 0. PageDown reaches the last row
    // because the list is shorter than a page.
    QTest::keyClick(f.editor, Qt::Key_Down);
    QTest::keyClick(f.editor, Qt::Key_Down);
    QTest::keyClick(f.editor, Qt::Key_Up);
    EXPECT_EQ(f.view->Position(), 1);
    QTest::keyClick(f.editor, Qt::Key_Up);
    QTest::keyClick(f.editor, Qt::Key_Up);
    EXPECT_EQ(f.view->Position(), 0);  // stays on the first row
    QTest::keyClick(f.editor, Qt::Key_PageDown);
    EXPECT_EQ(f.view->Position(), f.view->ItemList().size() - 1);  // a short list: to its end
    QTest::keyClick(f.editor, Qt::Key_PageUp);
    EXPECT_EQ(f.view->Position(), 0);
    EXPECT_EQ(f.editor->Line(12), "  pla");  // none of it reached the text
    QTest::keyClick(f.editor, Qt::Key_Escape);
    EXPECT_FALSE(f.view->IsActive());
    EXPECT_EQ(f.editor->Line(12), "  pla");
  }
  const struct {
    const char* name;
    Qt::Key key;
    const char* line;
    int caretColumn;
  } choices[] = {
      {"Enter", Qt::Key_Return, "  player", 9},
      {"Tab", Qt::Key_Tab, "  player", 9},
      {"a character ending the word", Qt::Key_Period, "  player.", 10},
  };
  for (const auto& c : choices) {
    CompletionFixture f;
    QString inserted;
    QObject::connect(f.view, &TZORVCompletionView::inserted, [&](const QString& value) { inserted = value; });
    f.Open(12, 6);
    QTest::keyClick(f.editor, c.key);
    f.Settle();
    EXPECT_FALSE(f.view->IsActive()) << c.name;
    EXPECT_EQ(f.editor->Line(12), c.line) << c.name;  // the name only, never its signature
    EXPECT_EQ(f.editor->Caret(), (TTextPosition{c.caretColumn, 12})) << c.name;
    EXPECT_EQ(inserted, "player") << c.name;
    EXPECT_EQ(f.editor->Count(), 14) << c.name;
  }
}

TEST(CompletionViewTest, TypingFiltersAndTheChosenNameReplacesTheWholeWord) {
  CompletionFixture f;
  // Column 4 falls between "p" and "la". The word used for filtering is only the part before the
  // caret, yet the chosen name replaces the whole word, so "prila" becomes "print" and the caret
  // lands after its 7 characters, at column 8.
  f.Open(12, 4);  // "  p|la": the word is "p" so far
  EXPECT_EQ(f.view->CurrentString(), "p");
  const int all = f.view->ItemList().size();
  QTest::keyClicks(f.editor, "ri");
  EXPECT_EQ(f.view->CurrentString(), "pri");
  EXPECT_LT(f.view->ItemList().size(), all);
  EXPECT_TRUE(f.view->ItemList().first().startsWith("print - ")) << f.Row(0);
  QTest::keyClick(f.editor, Qt::Key_Backspace);
  EXPECT_EQ(f.view->CurrentString(), "pr");
  QTest::keyClick(f.editor, Qt::Key_I);
  QTest::keyClick(f.editor, Qt::Key_Return);
  EXPECT_EQ(f.editor->Line(12), "  print");  // "prila" became "print"
  EXPECT_EQ(f.editor->Caret(), (TTextPosition{8, 12}));
  // One undo step takes the insertion back.
  f.editor->undo();
  // Insertion is one undo step, so a single undo restores "  prila" exactly.
  EXPECT_EQ(f.editor->Line(12), "  prila");
}

TEST(CompletionViewTest, NoMatchesKeepsTheTypedWord) {
  for (const auto& [key, line] : {std::pair{Qt::Key_Return, "  plazzq"}, std::pair{Qt::Key_Semicolon, "  plazzq;"}}) {
    CompletionFixture f;
    f.Open(12, 6);
    // "plazzq" matches nothing, so only the No matches row is left. Choosing it with Enter closes
    // the popup without inserting; the semicolon is still typed.
    QTest::keyClicks(f.editor, "zzq");
    EXPECT_EQ(f.view->ItemList(), QStringList{"\x01NO_MATCHES\x01 - Info - No matches"});
    EXPECT_EQ(f.view->Position(), 0);
    QTest::keyClick(f.editor, key);
    EXPECT_FALSE(f.view->IsActive());
    EXPECT_EQ(f.editor->Line(12), line);
  }
}

TEST(CompletionViewTest, LeavingTheWordCloses) {
  CompletionFixture f;
  f.Open(12, 4);
  // Right moves the caret to column 5, after "pl", which is still inside the word.
  QTest::keyClick(f.editor, Qt::Key_Right);
  EXPECT_TRUE(f.view->IsActive());  // still inside "pla"
  EXPECT_EQ(f.view->CurrentString(), "pl");
  QTest::keyClick(f.editor, Qt::Key_Backspace);
  QTest::keyClick(f.editor, Qt::Key_Backspace);
  EXPECT_TRUE(f.view->IsActive());
  EXPECT_EQ(f.view->CurrentString(), "");
  // Two backspaces removed "l" and "p"; the third deletes a space before the word's start, closes
  // the popup and leaves " a".
  QTest::keyClick(f.editor, Qt::Key_Backspace);  // past the word's start
  EXPECT_FALSE(f.view->IsActive());
  EXPECT_EQ(f.editor->Line(12), " a");

  // Column 9 is inside "player" on the var line. Moving the caret elsewhere, or moving the host
  // window, closes the popup.
  f.Open(11, 9);
  ASSERT_TRUE(f.view->IsActive());
  f.SetCaret(2, 1);  // a click elsewhere
  EXPECT_FALSE(f.view->IsActive());
  f.Open(11, 9);
  ASSERT_TRUE(f.view->IsActive());
  f.host.move(f.host.pos() + QPoint(10, 10));  // the window moves away from it
  f.Settle();
  EXPECT_FALSE(f.view->IsActive());
}

TEST(CompletionViewTest, TheEditorKeepsTheFocus) {
  CompletionFixture f;
  f.Open(12, 6);
  ASSERT_TRUE(f.view->isVisible());
  // The popup shows without activation and neither it nor its list takes focus, so keys keep going
  // to the editor.
  EXPECT_TRUE(f.view->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(f.view->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(f.view->List()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QApplication::activeWindow(), &f.host);
  EXPECT_TRUE(f.editor->hasFocus());
  // A click on a row selects it; a double click inserts it.
  const QRect second = f.view->List()->visualItemRect(f.view->List()->item(1));
  QTest::mouseClick(f.view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(f.view->Position(), 1);
  EXPECT_EQ(QApplication::activeWindow(), &f.host);
  EXPECT_TRUE(f.editor->hasFocus());
  // The name is read before the double click, which inserts that row in place of "pla".
  const std::string name = f.view->ItemList()[1].section(" - ", 0, 0).toStdString();
  QTest::mouseDClick(f.view->List()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_FALSE(f.view->IsActive());
  EXPECT_EQ(f.editor->Line(12), "  " + name);
}

TEST(CompletionViewTest, EnterGoesToThePopupBeforeTheIndenter) {
  // The editor's own key handling is attached after the popup, as in the window.
  CompletionFixture f;
  // TEditorInput is attached after the fixture has hooked up the popup. So the first Enter is
  // taken by the open popup and inserts "player" with no line break, while the second, with the
  // popup closed, reaches the indenter and adds a line: 14 becomes 15.
  TEditorInput input;
  TZORVBeautifierAST beautifier;
  input.beautifier = &beautifier;
  input.Attach(f.editor);
  f.Open(12, 6);
  QTest::keyClick(f.editor, Qt::Key_Return);
  EXPECT_EQ(f.editor->Line(12), "  player");
  EXPECT_EQ(f.editor->Count(), 14);  // no line break
  QTest::keyClick(f.editor, Qt::Key_Return);  // closed: a line break again
  EXPECT_EQ(f.editor->Count(), 15);
}

}  // namespace
