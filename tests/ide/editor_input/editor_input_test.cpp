// The editor's event handling over a real editor: shortcuts, Ctrl+wheel zoom,
// the hover and call-hint timers, the Ctrl+hover link and Ctrl+click, the
// indenter while typing, drops from the explorer, Add Watch and Format.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <memory>

#include "ide/language/core/editing/formatter.h"
#include "ide/language/editor/editor_input.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/explorer_form.h"

namespace {

// Tests TEditorInput attached to a real QsciScintilla editor. Each test builds an InputFixture
// with some text and sets only the hooks it needs, pointing them at counters or recorders. It then
// sends key, mouse, wheel and drag events through Qt and checks which hooks ran, the timers, the
// link range and the text. InputFixture shows the host window before attaching the input. Its
// helpers turn 1-based places into viewport points and build the mouse, wheel and drag events.
// Drops look up explorer nodes through the draggedNode hook, while Format and the drop menus are
// called directly.
struct InputFixture {
  QWidget host;
  QsciScintilla* editor = new QsciScintilla(&host);
  TEditorInput input;

  explicit InputFixture(const char* text) {
    host.resize(800, 500);
    editor->setUtf8(true);
    editor->setEolMode(QsciScintilla::EolUnix);
    editor->setGeometry(0, 0, 800, 500);
    editor->setText(QString::fromUtf8(text));
    host.show();
    input.Attach(editor);
    Settle();
  }
  // The editor reports caret moves when it updates its view, after events.
  void Settle() { QTest::qWait(20); }
  void SetCaret(int line, int index) {
    editor->setCursorPosition(line, index);
    Settle();
  }
  QWidget* Viewport() { return editor->viewport(); }
  // The viewport point of a 1-based place.
  QPoint PointOf(int line, int column) {
    // Places are 1-based here but 0-based in the editor, hence the two minus ones.
    const long offset = editor->positionFromLineIndex(line - 1, column - 1);
    // The +2 and +4 offsets move the point from the character's top-left edge into its cell.
    return QPoint(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, offset)) + 2,
                  static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, offset)) + 4);
  }
  void Move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, at, Viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(Viewport(), &event);
  }
  bool Wheel(int delta, Qt::KeyboardModifiers modifiers) {
    // The vertical angle delta carries the wheel turn; its sign decides whether the font grows or
    // shrinks.
    QWheelEvent event(QPointF(10, 10), Viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &event);
    // Accepted means the input consumed the wheel event.
    return event.isAccepted();
  }
  // A drag enters (as every real drop begins), then drops.
  void DropNode(int id, QPoint at) {
    QMimeData data;
    // The drag payload is the node id, written as decimal text in the explorer's drag format.
    data.setData(QLatin1String(TFormExplorer::kDragFormat), QByteArray::number(id));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &enter);
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &event);
  }
  bool DragAccepted(int id) {
    QMimeData data;
    data.setData(QLatin1String(TFormExplorer::kDragFormat), QByteArray::number(id));
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &event);
    return event.isAccepted();
  }
};

TEST(EditorInputTest, ShortcutsAndZoom) {
  InputFixture f("x = 1\n");
  int finds = 0, minimaps = 0, hides = 0;
  f.input.hooks.find = [&](QsciScintilla*) { ++finds; };
  f.input.hooks.toggleMinimap = [&](QsciScintilla*) { ++minimaps; };
  f.input.hooks.hideHints = [&] { ++hides; };
  QTest::keyClick(f.editor, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(f.editor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(f.editor, Qt::Key_Escape);
  EXPECT_EQ(finds, 1);
  EXPECT_EQ(minimaps, 1);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(f.editor->text(), "x = 1\n");  // the shortcuts typed nothing

  QTest::keyPress(f.editor, Qt::Key_Control);
  EXPECT_TRUE(f.input.ctrlDown());
  QTest::keyRelease(f.editor, Qt::Key_Control);
  EXPECT_FALSE(f.input.ctrlDown());

  TEditorInput::SetFontSize(*f.editor, 10);
  // Each Ctrl+wheel event changes the size by exactly one, whatever its delta: +120 takes 10 to
  // 11, and -240 takes it back to 10.
  EXPECT_TRUE(f.Wheel(120, Qt::ControlModifier));
  EXPECT_EQ(TEditorInput::FontSize(*f.editor), 11);
  EXPECT_TRUE(f.Wheel(-240, Qt::ControlModifier));
  EXPECT_EQ(TEditorInput::FontSize(*f.editor), 10);
  // The size stays at 72 when growing and at 6 when shrinking, yet the wheel event is still
  // consumed.
  TEditorInput::SetFontSize(*f.editor, 72);
  EXPECT_TRUE(f.Wheel(120, Qt::ControlModifier));  // consumed at the limit too
  EXPECT_EQ(TEditorInput::FontSize(*f.editor), 72);
  TEditorInput::SetFontSize(*f.editor, 6);
  f.Wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(TEditorInput::FontSize(*f.editor), 6);
  f.Wheel(-120, Qt::NoModifier);  // a plain wheel scrolls
  EXPECT_EQ(TEditorInput::FontSize(*f.editor), 6);
}

TEST(EditorInputTest, HoverAndCallHintTimers) {
  InputFixture f("player.move(1)\nfoo(2)\n");
  std::vector<TTextPos> hovers;
  int callHints = 0, hoverHides = 0;
  QString status;
  f.input.hooks.showHover = [&](QsciScintilla*, TTextPos place, QPoint) { hovers.push_back(place); };
  f.input.hooks.hideHover = [&] { ++hoverHides; };
  f.input.hooks.showCallHint = [&](QsciScintilla*) { ++callHints; };
  f.input.hooks.showCaretStatus = [&](const QString& text) { status = text; };

  f.Move(f.PointOf(1, 3));
  // A mouse move starts a 400 ms single-shot hover pause; no hover is shown until the pause ends.
  EXPECT_TRUE(f.input.hoverTimer().isActive());
  EXPECT_EQ(f.input.hoverTimer().interval(), 400);
  EXPECT_TRUE(f.input.hoverTimer().isSingleShot());
  EXPECT_TRUE(hovers.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hovers.empty(); }, 30000));
  // The hover place is 1-based, matching PointOf.
  EXPECT_EQ(hovers[0], (TTextPos{1, 3}));
  f.Move(f.PointOf(1, 3));  // the same place: no new pause
  EXPECT_FALSE(f.input.hoverTimer().isActive());

  f.SetCaret(1, 2);
  EXPECT_EQ(status, "  2 : 3");
  EXPECT_TRUE(f.input.hintTimer().isActive());
  EXPECT_EQ(f.input.hintTimer().interval(), 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return callHints == 1; }, 30000));

  QEvent leave(QEvent::Leave);
  f.Move(f.PointOf(2, 2));
  // Leaving the viewport cancels a pending hover.
  QApplication::sendEvent(f.Viewport(), &leave);
  EXPECT_FALSE(f.input.hoverTimer().isActive());
}

TEST(EditorInputTest, CtrlHoverLinkAndCtrlClick) {
  InputFixture f("x = player.move(1)\n");
  std::vector<TTextPos> definitions;
  // Definitions exist only from column 5 onward, so a Ctrl-hover at column 1 shows no link.
  f.input.hooks.hasDefinition = [](QsciScintilla*, TTextPos place) { return place.Column >= 5; };
  f.input.hooks.goToDefinition = [&](QsciScintilla*, TTextPos place) { definitions.push_back(place); };
  f.Move(f.PointOf(1, 13), Qt::ControlModifier);
  EXPECT_EQ(f.input.linkLine(), 1);
  // In "x = player.move(1)", the word "move" spans columns 12 to 15, so the range {12, 16} ends
  // one past the word. A Ctrl-hover also holds back the hover pause.
  EXPECT_EQ(f.input.linkRange(), (TColumnRange{12, 16}));
  EXPECT_FALSE(f.input.hoverTimer().isActive());
  // Index 11 (0-based) is column 12, the first character of the link; indicator value 1 there
  // shows the link is drawn.
  const long linkStart = f.editor->positionFromLineIndex(0, 11);
  f.editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(TEditorInput::kLinkIndicator));
  EXPECT_EQ(f.editor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                    static_cast<unsigned long>(TEditorInput::kLinkIndicator), linkStart), 1);
  f.Move(f.PointOf(1, 1), Qt::ControlModifier);  // no definition there
  EXPECT_EQ(f.input.linkLine(), 0);
  f.Move(f.PointOf(1, 6), Qt::ControlModifier);
  EXPECT_EQ(f.input.linkRange(), (TColumnRange{5, 11}));
  f.Move(f.PointOf(1, 6));  // Ctrl released: the link goes
  EXPECT_EQ(f.input.linkLine(), 0);

  // A Ctrl+click asks for the definition at the clicked place; a plain click asks for nothing.
  QTest::mouseClick(f.Viewport(), Qt::LeftButton, Qt::ControlModifier, f.PointOf(1, 8));
  ASSERT_EQ(definitions.size(), 1u);
  EXPECT_EQ(definitions[0], (TTextPos{1, 8}));
  QTest::mouseClick(f.Viewport(), Qt::LeftButton, Qt::NoModifier, f.PointOf(1, 8));
  EXPECT_EQ(definitions.size(), 1u);
}

TEST(EditorInputTest, CaretJumpsAreRecordedForBack) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line\n";
  InputFixture f(text.c_str());
  int pushes = 0;
  f.input.hooks.pushLocation = [&](QsciScintilla*) { ++pushes; };
  // A jump of 19 lines is not recorded, but the 20-line jump on the next line is.
  f.SetCaret(18, 0);  // 19 lines away from line 1
  EXPECT_EQ(pushes, 0);
  f.SetCaret(20, 0);
  EXPECT_EQ(pushes, 1);
  f.SetCaret(35, 0);
  EXPECT_EQ(pushes, 1);
  f.input.NoteLocationPushed(36);
  f.SetCaret(56, 0);
  EXPECT_EQ(pushes, 2);
}

TEST(EditorInputTest, TypingIndentsAsOneUndoStep) {
  InputFixture f("func f()\n");
  TZORVBeautifierAST beautifier;
  f.input.beautifier = &beautifier;
  f.editor->setCursorPosition(0, 8);
  QTest::keyClick(f.editor, Qt::Key_Return);
  // Pressing Return after a block opener indents the new line by four spaces.
  EXPECT_EQ(f.editor->text(), "func f()\n    \n");
  int line = 0, index = 0;
  f.editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(index, 4);
  QTest::keyClicks(f.editor, "if (a) then");
  QTest::keyClick(f.editor, Qt::Key_Return);
  QTest::keyClicks(f.editor, "b()");
  QTest::keyClick(f.editor, Qt::Key_Return);
  QTest::keyClicks(f.editor, "end");
  EXPECT_EQ(f.editor->text(), "func f()\n    if (a) then\n        b()\n    end\n");
  f.editor->undo();  // the "d" and the move out go together
  EXPECT_EQ(f.editor->text(), "func f()\n    if (a) then\n        b()\n        en\n");
}

TEST(EditorInputTest, DropsFromTheExplorer) {
  InputFixture f("x = 1\n\n    y = 2\n");
  // Node 5 (a .txt file), node 6 (the Code folder) and the unknown id 99 are all refused as drags.
  const std::map<int, TDroppedNode> nodes = {{1, {1, "Code\\lib\\util.zrv"}},  {2, {3, "Sprites\\hero.spr"}},
                                             {3, {2, "Images\\hero.png"}},     {4, {5, "Music\\song.zmm"}},
                                             {5, {6, "Code\\notes.txt"}},      {6, {0, "Code"}}};
  f.input.hooks.draggedNode = [&](int32_t id) -> std::optional<TDroppedNode> {
    auto found = nodes.find(id);
    if (found == nodes.end()) return std::nullopt;
    return found->second;
  };
  for (int id : {1, 2, 3, 4}) EXPECT_TRUE(f.DragAccepted(id)) << id;
  for (int id : {5, 6, 99}) EXPECT_FALSE(f.DragAccepted(id)) << id;

  f.DropNode(1, f.PointOf(2, 1));
  // Dropping a code file inserts an import line at the drop line, with the path taken relative to
  // Code and written with forward slashes.
  EXPECT_EQ(f.editor->text(), "x = 1\nimport \"lib/util.zrv\"\n\n    y = 2\n");
  f.DropNode(2, f.PointOf(1, 5));
  // A sprite is inserted at the drop column as a load call on its forward-slash path.
  EXPECT_EQ(f.editor->text(0), "x = Sprite.load(\"Sprites/hero.spr\")1\n");

  f.DropNode(3, f.PointOf(1, 1));
  // An image drop waits for a menu choice; nothing is inserted until one of the menu items runs.
  ASSERT_TRUE(f.input.HasPendingDrop());
  QMenu* menu = f.input.DropMenu(dkImage);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "pmDragDropImage");
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Insert as Bitmap.load");
  menu->hide();
  menu->actions()[0]->trigger();
  EXPECT_FALSE(f.input.HasPendingDrop());
  // The Bitmap.load item changes the image's extension to .bmp.
  EXPECT_TRUE(f.editor->text(0).startsWith("Bitmap.load(\"Images/hero.bmp\")x = "));

  // A multi-line music snippet keeps the indentation of its line.
  f.DropNode(4, f.PointOf(4, 5));
  f.input.DropMenu(dkMusic)->hide();
  f.input.RunDropMenuItem(dmMusicLoadPlay);
  // The music path is inserted with a .zmu extension in place of .zmm.
  EXPECT_EQ(f.editor->text(3),
            "    if (Sound.loadMusic(\"Music/song.zmu\")) then\n");
  EXPECT_EQ(f.editor->text(4), "        Sound.playMusic(true)\n");
  EXPECT_EQ(f.editor->text(5), "    endy = 2\n");
  f.input.RunDropMenuItem(dmMusicPath);  // nothing pending: nothing inserted
  // The text started with four lines; the import added one and the music snippet two, making
  // seven.
  EXPECT_EQ(f.editor->lines(), 7);
}

TEST(EditorInputTest, PopUpMenuItemsAct) {
  InputFixture f("total = obj.count + 1\n");
  std::vector<std::string> watches;
  int finds = 0;
  f.input.hooks.addWatch = [&](const std::string& expression) { watches.push_back(expression); };
  // Counts a call only when it is made for this editor.
  f.input.hooks.find = [&](QsciScintilla* editor) { finds += editor == f.editor; };
  std::unique_ptr<QMenu> menu(f.input.CreateContextMenu(*f.editor));
  QStringList captions;
  std::map<QString, QAction*> actions;
  for (QAction* action : menu->actions()) {
    captions << action->text();
    actions[action->text()] = action;
  }
  EXPECT_EQ(captions, QStringList({"Find", "Cut", "Copy", "Paste", "Select all", "Add Watch", "Font"}));

  actions["Find"]->trigger();
  EXPECT_EQ(finds, 1);
  // Index 14 falls inside "count", so Add Watch takes that word.
  f.editor->setCursorPosition(0, 14);
  actions["Add Watch"]->trigger();
  EXPECT_EQ(watches, (std::vector<std::string>{"count"}));
  actions["Select all"]->trigger();
  EXPECT_EQ(f.editor->selectedText(), "total = obj.count + 1\n");
  actions["Copy"]->trigger();
  actions["Cut"]->trigger();
  EXPECT_EQ(f.editor->text(), "");
  actions["Paste"]->trigger();
  actions["Paste"]->trigger();
  EXPECT_EQ(f.editor->text(), "total = obj.count + 1\ntotal = obj.count + 1\n");
  actions["Font"]->trigger();  // no action
  EXPECT_EQ(f.editor->text(), "total = obj.count + 1\ntotal = obj.count + 1\n");
}

TEST(EditorInputTest, AddWatchAndFormat) {
  InputFixture f("total = obj.count + 1\n");
  std::vector<std::string> watches;
  int shown = 0;
  f.input.hooks.showWatches = [&] { ++shown; };
  f.input.hooks.addWatch = [&](const std::string& expression) { watches.push_back(expression); };
  f.editor->setCursorPosition(0, 14);
  f.input.AddWatch(*f.editor);
  // Selects "obj.count", and the whole selection becomes the watch.
  f.editor->setSelection(0, 8, 0, 17);
  f.input.AddWatch(*f.editor);
  f.editor->setSelection(0, 20, 0, 21);  // "1": not an expression to watch
  f.input.AddWatch(*f.editor);
  // showWatches runs on every call, even the refused one, but addWatch runs only for expressions
  // it accepts.
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(watches, (std::vector<std::string>{"count", "obj.count"}));

  ScriptedPrompter prompter;
  ScopedPrompter installed(&prompter);
  TZORVBeautifierAST beautifier;
  f.editor->setText("if(x) then\ny=1\nend\n");
  f.editor->setCursorPosition(1, 3);
  // Format applies the whole change as one undo step, as the undo below shows.
  EXPECT_TRUE(TEditorInput::Format(*f.editor, beautifier));
  EXPECT_EQ(f.editor->text(), "if (x) then\n    y = 1\nend\n");
  f.editor->undo();
  EXPECT_EQ(f.editor->text(), "if(x) then\ny=1\nend\n");
  f.editor->setText("x = (\n");
  // Unbalanced source makes Format fail: the text is left as it was and exactly one error prompt
  // is shown.
  EXPECT_FALSE(TEditorInput::Format(*f.editor, beautifier));
  EXPECT_EQ(f.editor->text(), "x = (\n");
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].messageKind, MessageKind::Error);
  EXPECT_EQ(prompter.prompts()[0].text, "Error applying the beautifier.\r\nPosiblemente hay errores de sintaxis en el código.");
}

}  // namespace
