// Pictures of the completion popup with the call hint, and of the hover hint,
// over a coloured editor (scripts/screenshots/code_hints.sh runs them under
// Xvfb; skipped without ZORV_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>

#include "hint_fixture.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/features/code_navigator.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/completion_view.h"
#include "ide/language/editor/hint_form.h"
#include "ide/icons/icons.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// Takes PNG pictures of the completion list with its call hint, and of the hover hint, over a
// dark-themed editor that holds the source below. ShotFixture loads that source into the
// HintFixture editor, applies the theme and the ZORV lexer, and fixes where the window sits on the
// screen. Each test opens its popups and then passes the host and the popup windows to SaveScreen,
// which grabs the screen area that covers all of them. Both tests are skipped when
// ZORV_SCREENSHOT_DIR is empty, and the pictures are written to that folder.
const char* const kShotSource =
    "use Display\n"
    "\n"
    "// A player on the screen.\n"
    "class Player\n"
    "  def init(name)\n"
    "    this.name = name\n"
    "    this.x = 0\n"
    "  end\n"
    "  def move(dx, dy)\n"
    "    this.x = this.x + dx\n"
    "  end\n"
    "end\n"
    "\n"
    "const MAX_PLAYERS = 4\n"
    "\n"
    "func spawn(count, speed)\n"
    "  var player = Player(\"hero\")\n"
    "  player.move(count, pla\n"
    "end\n";

// The screen under the editor's window and every shown hint window.
bool SaveScreen(const QWidget& host, const std::vector<const QWidget*>& windows, const QString& name) {
  // The grabbed area is the union of the host frame and each visible window, so a popup that hangs
  // outside the editor still appears whole. Null or hidden windows add nothing to the area.
  QRect area = host.frameGeometry();
  for (const QWidget* window : windows)
    if (window && window->isVisible()) area |= window->geometry();
  // Adds an 8-pixel margin on every side, so each dimension of the picture grows by 16 pixels.
  area.adjust(-8, -8, 8, 8);
  // Window 0 grabs from the whole screen, so the rectangle is in screen coordinates, the same
  // coordinates the widget geometries use.
  const QPixmap picture = host.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  // Fails when the grab comes back empty or when the PNG cannot be written to the folder.
  return !picture.isNull() && picture.save(QDir(qEnvironmentVariable("ZORV_SCREENSHOT_DIR")).filePath(name), "PNG");
}

struct ShotFixture : HintFixture {
  TDataModule1 icons;
  ShotFixture() : HintFixture(kShotSource) {
    ApplyDarkTheme(*qApp);
    editor->UseZorvLexer();
    // The host's place on the screen decides where SaveScreen grabs, and the editor fills the
    // whole host.
    host.setGeometry(40, 60, 900, 520);
    editor->setGeometry(0, 0, 900, 520);
    Settle();
  }
};

TEST(CodeHintsTest, ScreenshotCompletionAndCallHint) {
  if (qEnvironmentVariableIsEmpty("ZORV_SCREENSHOT_DIR")) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ShotFixture f;
  TCodeCompletionManager manager(&f.project, f.file.Id());
  manager.RefreshSources(&f.file);
  auto* view = new TZORVCompletionView(f.editor);
  view->UseManager(&manager);
  TCodeHintController hints(&f.project);
  f.SetCaret(18, 25);  // after "pla" in the call's second argument
  hints.ShowCallHint(f.editor, &f.file);
  view->Execute();
  view->SetPosition(1);
  // The mouse rests on the long row of `platform`: it shows whole.
  const int platform = view->ItemList().indexOf(QRegularExpression("^platform - .*"));
  ASSERT_GE(platform, 0);
  const QPoint at = view->List()->visualItemRect(view->List()->item(platform)).center();
  // The move goes straight to the list's viewport and carries both the local and the global point,
  // as a real hover would.
  QMouseEvent move(QEvent::MouseMove, at, view->List()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view->List()->viewport(), &move);
  // Waits 300 ms beyond the long-line hint's delay, so the hint is already shown when the screen
  // is grabbed.
  QTest::qWait(TZORVCompletionView::kLongLineHintDelay + 300);
  ASSERT_TRUE(
      SaveScreen(f.host, {view, view->LongLineHint(), &hints.HintForm()}, QStringLiteral("code_completion.png")));
}

TEST(CodeHintsTest, ScreenshotHoverHint) {
  if (qEnvironmentVariableIsEmpty("ZORV_SCREENSHOT_DIR")) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ShotFixture f;
  TModuleHoverController hover(&f.project);
  const TTextPosition pos{18, 17};  // Player in "  var player = Player("hero")"
  // CellOf takes the same place as pos, but with the column given before the line.
  hover.ShowHover(TCodeNavigator::GetHoverWordAt(*f.editor, pos), pos, f.CellOf(17, 18), *f.editor, &f.file);
  ASSERT_TRUE(hover.IsHoverVisible());
  // Gives the hover window 300 ms to paint before the grab.
  QTest::qWait(300);
  ASSERT_TRUE(SaveScreen(f.host, {hover.HintForm()}, QStringLiteral("hover_hint.png")));
}

}  // namespace
