/*
 * One filter object serves several Scintilla editors. eventFilter maps the editor or its viewport
 * back to the editor and dispatches keys, mouse, wheel, context menu and drag-and-drop to
 * handlers. Typed keys can be wrapped with the beautifier's indent edit into one undo step.
 * Ctrl-hover underlines names that have a definition, resting the mouse starts a hover timer, and
 * Ctrl+wheel zooms. Caret moves push history, restart the call-hint timer and report the caret's
 * line and column. Explorer drops insert a snippet or open a per-kind menu. Outside work goes
 * through hooks, and each hook is checked before it is called. The editor pointers kept between
 * events are cleared when their editor is destroyed or detached.
 */
#include "ide/language/editor/editor_input.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/syntax/text_utils.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/scintilla_text.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/form_names.h"

namespace {

using Base = QsciScintillaBase;

constexpr long kLinkUnderlineColour = 0xFF8000;  // #0080FF as Scintilla's 0xBBGGRR
constexpr long kLinkTextColour = 0x22AFFF;       // #FFAF22

// Copies the whole text into owned lines, after every beautified key, so its cost grows with the
// document.
std::vector<std::string> EditorLines(const QsciScintilla& editor) {
  const std::string text = editor.text().toStdString();
  std::vector<std::string> lines;
  for (std::string_view line : SourceLines(text)) lines.emplace_back(line);
  return lines;
}

// Replaces the entire line (columns 1 to size+1) with NewText, then puts the caret at CaretColumn
// on that line.
void ApplyLineEdit(QsciScintilla& editor, const TLineEdit& edit) {
  TScintillaText text(editor);
  const std::string old = text.LineText(edit.Line);
  text.Replace({edit.Line, 1}, {edit.Line, static_cast<int>(old.size()) + 1}, edit.NewText);
  text.SetCaret({edit.Line, edit.CaretColumn});
}

bool IsCtrl(const QInputEvent& event) { return event.modifiers() & Qt::ControlModifier; }

}  // namespace

TEditorInput::TEditorInput(QObject* parent) : QObject(parent) {
  hoverTimer_.setSingleShot(true);
  hoverTimer_.setInterval(kHoverHintDelayMs);
  hintTimer_.setSingleShot(true);
  hintTimer_.setInterval(kCallHintDelayMs);
  // Reads lastHoverPos_ only when the timer fires and turns it into the global point of that
  // character's top-left. A cleared hoverEditor_ makes it do nothing.
  connect(&hoverTimer_, &QTimer::timeout, this, [this] {
    QsciScintilla* editor = hoverEditor_;
    if (!editor || !hooks.showHover) return;
    TScintillaText text(*editor);
    const long offset = text.Offset(lastHoverPos_);
    const QPoint cell(static_cast<int>(editor->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, offset)),
                      static_cast<int>(editor->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, offset)));
    hooks.showHover(editor, lastHoverPos_, editor->viewport()->mapToGlobal(cell));
  });
  connect(&hintTimer_, &QTimer::timeout, this, [this] {
    if (hintEditor_ && hooks.showCallHint) hooks.showCallHint(hintEditor_);
  });
}

void TEditorInput::Attach(QsciScintilla* editor, bool indentWhileTyping) {
  if (!editor) return;
  // Key, context-menu and drop events arrive at the editor, and mouse and wheel events at its
  // viewport, so both are filtered.
  editor->installEventFilter(this);
  editor->viewport()->installEventFilter(this);
  editor->viewport()->setMouseTracking(true);
  editor->setAcceptDrops(true);
  editor->viewport()->setAcceptDrops(true);
  // Editors in plainEditors_ never get the beautifier's edits in KeyPress.
  if (!indentWhileTyping) plainEditors_.push_back(editor);
  // A TCodeEditor draws links itself through SetLinkRange. Other editors get two indicators, a
  // squiggle underline and a text colour, which ShowLink fills together.
  if (!qobject_cast<TCodeEditor*>(editor)) {
    editor->SendScintilla(Base::SCI_INDICSETSTYLE, static_cast<unsigned long>(kLinkIndicator), Base::INDIC_SQUIGGLE);
    editor->SendScintilla(Base::SCI_INDICSETFORE, static_cast<unsigned long>(kLinkIndicator), kLinkUnderlineColour);
    editor->SendScintilla(Base::SCI_INDICSETSTYLE, static_cast<unsigned long>(kLinkIndicator + 1),
                          Base::INDIC_TEXTFORE);
    editor->SendScintilla(Base::SCI_INDICSETFORE, static_cast<unsigned long>(kLinkIndicator + 1), kLinkTextColour);
  }
  connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor] { CaretMoved(*editor); });
  // Clears every stored pointer to the dying editor, so later timer shots and drop-menu items find
  // null instead of a dead object.
  connect(editor, &QObject::destroyed, this, [this, editor] {
    std::erase(plainEditors_, editor);
    if (hoverEditor_ == editor) hoverEditor_ = nullptr;
    if (hintEditor_ == editor) hintEditor_ = nullptr;
    if (dropEditor_ == editor) {
      dropEditor_ = nullptr;
      droppedNode_.reset();
    }
  });
}

void TEditorInput::Detach(QsciScintilla* editor) {
  if (!editor) return;
  editor->removeEventFilter(this);
  editor->viewport()->removeEventFilter(this);
  // Disconnects every signal from this editor to this object, including the destroyed handler,
  // which is why the pointers are cleared here directly.
  disconnect(editor, nullptr, this, nullptr);
  std::erase(plainEditors_, editor);
  if (hoverEditor_ == editor) hoverEditor_ = nullptr;
  if (hintEditor_ == editor) hintEditor_ = nullptr;
  if (dropEditor_ == editor) dropEditor_ = nullptr;
}

// A viewport's parent is its editor; any other object gives null and default handling.
QsciScintilla* TEditorInput::EditorOf(QObject* watched) const {
  if (auto* editor = qobject_cast<QsciScintilla*>(watched)) return editor;
  if (watched && watched->parent()) return qobject_cast<QsciScintilla*>(watched->parent());
  return nullptr;
}

// SCI_POSITIONFROMPOINT gives the character position nearest the point, which is then turned into
// a line and column.
TTextPos TEditorInput::PlaceAt(QsciScintilla& editor, QPoint point) const {
  const long offset = editor.SendScintilla(Base::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(point.x()),
                                           static_cast<long>(point.y()));
  return TScintillaText(editor).PosAt(offset);
}

// The effective size is the default style's size plus Scintilla's zoom. SetFontSize inverts this:
// with base 10, asking for 9 sets zoom to -1.
int TEditorInput::FontSize(const QsciScintilla& editor) {
  return static_cast<int>(editor.SendScintilla(Base::SCI_STYLEGETSIZE, static_cast<unsigned long>(Base::STYLE_DEFAULT)) +
                          editor.SendScintilla(Base::SCI_GETZOOM));
}

void TEditorInput::SetFontSize(QsciScintilla& editor, int size) {
  const long base = editor.SendScintilla(Base::SCI_STYLEGETSIZE, static_cast<unsigned long>(Base::STYLE_DEFAULT));
  editor.SendScintilla(Base::SCI_SETZOOM, static_cast<unsigned long>(size - base));
}

bool TEditorInput::eventFilter(QObject* watched, QEvent* event) {
  QsciScintilla* editor = EditorOf(watched);
  if (!editor) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      // KeyPress re-sends the same event with inKey_ set. When it comes back here it falls
      // through, so the editor handles it.
      if (!inKey_) return KeyPress(*editor, static_cast<QKeyEvent&>(*event), watched);
      break;
    case QEvent::KeyRelease:
      KeyRelease(static_cast<QKeyEvent&>(*event));
      break;
    case QEvent::MouseMove:
      if (watched == editor->viewport()) MouseMove(*editor, static_cast<QMouseEvent&>(*event));
      break;
    case QEvent::Leave:
      if (watched == editor->viewport()) {
        hoverTimer_.stop();
        HideHover();
      }
      break;
    case QEvent::MouseButtonPress:
      if (watched == editor->viewport()) return MousePress(*editor, static_cast<QMouseEvent&>(*event));
      break;
    case QEvent::Wheel:
      if (watched == editor->viewport()) return Wheel(*editor, static_cast<QWheelEvent&>(*event));
      break;
    case QEvent::ContextMenu: {
      // Created anew for each request and deleted when it closes.
      QMenu* menu = CreateContextMenu(*editor);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(static_cast<QContextMenuEvent&>(*event).globalPos());
      return true;
    }
    // Explorer drags are consumed here; any other drag gets false, so the editor handles its own
    // drags.
    case QEvent::DragEnter:
    case QEvent::DragMove:
      return DragMove(static_cast<QDropEvent&>(*event));
    case QEvent::Drop:
      return Drop(*editor, static_cast<QDropEvent&>(*event));
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

bool TEditorInput::KeyPress(QsciScintilla& editor, QKeyEvent& event, QObject* target) {
  const int key = event.key();
  const bool ctrl = IsCtrl(event);
  if (ctrl && !(event.modifiers() & Qt::ShiftModifier) && key == Qt::Key_F) {
    ctrlDown_ = false;
    if (hooks.find) hooks.find(&editor);
    return true;
  }
  if (ctrl && (event.modifiers() & Qt::ShiftModifier) && key == Qt::Key_M) {
    if (hooks.toggleMinimap) hooks.toggleMinimap(&editor);
    return true;
  }
  // ctrlDown_ tracks a held Ctrl key seen by this filter. MouseMove and Wheel accept it as well as
  // the event's modifiers.
  if (key == Qt::Key_Control) ctrlDown_ = true;
  if (key == Qt::Key_Space) ctrlDown_ = false;

  // The indenter's edit after a line break or a typed character, one undo
  // step with the key itself.
  const bool lineBreak = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool typed = !event.text().isEmpty() && event.text().at(0).isPrint();
  // Returning false lets the editor handle the key normally: without a beautifier, for Ctrl or Alt
  // combinations, when read-only, for keys that are neither Enter nor printable, and for plain
  // editors.
  if (!beautifier || ctrl || (event.modifiers() & Qt::AltModifier) || editor.isReadOnly() || !(lineBreak || typed) ||
      std::ranges::find(plainEditors_, &editor) != plainEditors_.end())
    return false;
  // The key is delivered inside the undo action, then the indent edit is applied. For Enter
  // followed by re-indenting, one undo removes both.
  editor.SendScintilla(Base::SCI_BEGINUNDOACTION);
  inKey_ = true;
  QApplication::sendEvent(target, &event);
  inKey_ = false;
  if (!editor.isListActive()) {  // a completion list takes Enter itself
    const std::vector<std::string> lines = EditorLines(editor);
    const int caretLine = TScintillaText(editor).Caret().Line;
    const std::optional<TLineEdit> edit =
        lineBreak ? beautifier->AfterLineBreak(lines, caretLine) : beautifier->AfterCharTyped(lines, caretLine);
    if (edit) ApplyLineEdit(editor, *edit);
  }
  editor.SendScintilla(Base::SCI_ENDUNDOACTION);
  return true;
}

// Releases are never consumed; Escape only closes hints and hover.
void TEditorInput::KeyRelease(QKeyEvent& event) {
  if (event.key() == Qt::Key_Control) ctrlDown_ = false;
  if (event.key() == Qt::Key_Escape) {
    if (hooks.hideHints) hooks.hideHints();
    HideHover();
  }
}

void TEditorInput::HideHover() {
  if (hooks.hideHover) hooks.hideHover();
}

// Clears the previous link first. For plain editors both indicators cover End - Start bytes from
// the start offset: Start 5 and End 9 mark 4 bytes.
void TEditorInput::ShowLink(QsciScintilla& editor, int line, TColumnRange range) {
  ClearLink(editor);
  if (auto* code = qobject_cast<TCodeEditor*>(&editor)) {
    code->SetLinkRange({line, range.Start, line, range.End});
  } else {
    const long start = TScintillaText(editor).Offset({line, range.Start});
    for (int indicator : {kLinkIndicator, kLinkIndicator + 1}) {
      editor.SendScintilla(Base::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
      editor.SendScintilla(Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                           static_cast<long>(range.End - range.Start));
    }
  }
  linkLine_ = line;
  linkRange_ = range;
}

void TEditorInput::ClearLink(QsciScintilla& editor) {
  if (linkLine_ == 0) return;
  if (auto* code = qobject_cast<TCodeEditor*>(&editor)) {
    code->SetLinkRange({});
  } else {
    // Clears both indicators over the whole document, not just the recorded range.
    const long length = editor.SendScintilla(Base::SCI_GETLENGTH);
    for (int indicator : {kLinkIndicator, kLinkIndicator + 1}) {
      editor.SendScintilla(Base::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
      editor.SendScintilla(Base::SCI_INDICATORCLEARRANGE, 0UL, length);
    }
  }
  linkLine_ = 0;
  linkRange_ = {};
}

void TEditorInput::MouseMove(QsciScintilla& editor, QMouseEvent& event) {
  const TTextPos place = PlaceAt(editor, event.position().toPoint());
  // In Ctrl mode the hover is suppressed. The link is re-shown only when its line or start
  // changes, not on every pixel of movement.
  if (IsCtrl(event) || ctrlDown_) {
    hoverTimer_.stop();
    HideHover();
    TScintillaText text(editor);
    const TColumnRange range = LinkRangeAt(text.LineText(place.Line), place.Column);
    if (!range.Empty() && hooks.hasDefinition && hooks.hasDefinition(&editor, place)) {
      if (linkLine_ != place.Line || linkRange_.Start != range.Start) ShowLink(editor, place.Line, range);
      editor.viewport()->setCursor(Qt::PointingHandCursor);
    } else {
      ClearLink(editor);
      editor.viewport()->setCursor(Qt::IBeamCursor);
    }
    return;
  }
  ClearLink(editor);
  editor.viewport()->setCursor(Qt::IBeamCursor);
  // The timer restarts only when the character or editor changes, so the hover appears once the
  // mouse rests kHoverHintDelayMs on one character.
  if (place != lastHoverPos_ || hoverEditor_ != &editor) {
    lastHoverPos_ = place;
    hoverEditor_ = &editor;
    HideHover();
    hoverTimer_.start();
  }
}

bool TEditorInput::MousePress(QsciScintilla& editor, QMouseEvent& event) {
  HideHover();
  hoverTimer_.stop();
  bool handled = false;
  if (event.button() == Qt::LeftButton && IsCtrl(event) && hooks.goToDefinition) {
    hooks.goToDefinition(&editor, PlaceAt(editor, event.position().toPoint()));
    handled = true;  // no extra caret for a Ctrl+click
  }
  // Any press, consumed or not, hides the symbol list.
  if (hooks.hideSymbolList) hooks.hideSymbolList();
  return handled;
}

bool TEditorInput::Wheel(QsciScintilla& editor, QWheelEvent& event) {
  // Ctrl+wheel is consumed even when the size stays the same, so the editor never scrolls during a
  // zoom.
  if (!(IsCtrl(event) || ctrlDown_)) return false;
  const int delta = event.angleDelta().y();
  const int size = FontSize(editor);
  const int next = ZoomedFontSize(size, delta);
  if (next != size) SetFontSize(editor, next);
  return true;
}

void TEditorInput::CaretMoved(QsciScintilla& editor) {
  const TTextPos caret = TScintillaText(editor).Caret();
  // The distance is measured from the line of the last push, so several small moves that add up
  // also push. Without the hook, lastCaretLine_ never moves.
  if (std::abs(caret.Line - lastCaretLine_) >= kHistoryJumpLines && hooks.pushLocation) {
    lastCaretLine_ = caret.Line;
    hooks.pushLocation(&editor);
  }
  HideHover();
  hoverTimer_.stop();
  hintEditor_ = &editor;
  // Each caret move restarts the call-hint delay, so the hint appears only after the caret rests.
  if (hooks.showCallHint) hintTimer_.start();
  if (hooks.showCaretStatus) hooks.showCaretStatus(QString::fromStdString(CaretStatusText(caret.Line, caret.Column)));
}

// The drag data holds a node id as text. Unparsable text, missing data or no draggedNode hook
// gives nullopt.
std::optional<TDroppedNode> TEditorInput::NodeOfDrag(const QDropEvent& event) const {
  const QMimeData* data = event.mimeData();
  const QString format = QLatin1String(FormNames::ExplorerDragFormat);
  if (!data || !data->hasFormat(format) || !hooks.draggedNode) return std::nullopt;
  bool ok = false;
  const int id = data->data(format).toInt(&ok);
  if (!ok) return std::nullopt;
  return hooks.draggedNode(id);
}

bool TEditorInput::DragMove(QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data || !data->hasFormat(QLatin1String(FormNames::ExplorerDragFormat))) return false;  // the editor's own drags
  const std::optional<TDroppedNode> node = NodeOfDrag(event);
  // Only accepted kinds get the copy cursor; others are ignored but still consumed.
  if (node && AcceptsDrop(node->Kind)) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();
  }
  return true;
}

bool TEditorInput::Drop(QsciScintilla& editor, QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data || !data->hasFormat(QLatin1String(FormNames::ExplorerDragFormat))) return false;
  const std::optional<TDroppedNode> node = NodeOfDrag(event);
  if (!node || !AcceptsDrop(node->Kind)) {
    event.ignore();
    return true;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  // Drops arrive at the viewport, whose coordinates the editor's positions use.
  const TTextPos place = PlaceAt(editor, event.position().toPoint());
  const std::string snippet = DirectDropSnippet(node->Kind, node->RelativePath);
  // Kinds with a direct snippet insert it at the drop point. Other kinds remember the node, place
  // and editor, and RunDropMenuItem inserts later from the menu. Only image, tile map and music
  // kinds have a menu.
  if (!snippet.empty()) {
    TScintillaText(editor).Insert(place, snippet);
    editor.setFocus();
    return true;
  }
  droppedNode_ = node;
  dropCaret_ = place;
  dropEditor_ = &editor;
  if (QMenu* menu = DropMenu(node->Kind)) menu->popup(QCursor::pos());
  return true;
}

// One menu per kind, built on first use and then reused. It has no parent, so it is deleted
// through deleteLater when this object is destroyed. It holds the TDropMenuItem entries whose node
// kind matches.
QMenu* TEditorInput::DropMenu(int32_t nodeKind) {
  QMenu** menu = nodeKind == dkImage ? &imageMenu_ : nodeKind == dkTileMap ? &tileMapMenu_ : nodeKind == dkMusic ? &musicMenu_ : nullptr;
  if (!menu) return nullptr;
  if (!*menu) {
    *menu = new QMenu;
    (*menu)->setObjectName(nodeKind == dkImage     ? QStringLiteral("pmDragDropImage")
                           : nodeKind == dkTileMap ? QStringLiteral("pmDragDropTilemap")
                                                   : QStringLiteral("pmDragDropMusic"));
    connect(this, &QObject::destroyed, *menu, &QObject::deleteLater);
    for (int i = 0; i < kDropMenuItemCount; ++i) {
      const auto item = static_cast<TDropMenuItem>(i);
      if (DropMenuNodeKind(item) != nodeKind) continue;
      QAction* action = (*menu)->addAction(QString::fromUtf8(DropMenuCaption(item)));
      connect(action, &QAction::triggered, this, [this, item] { RunDropMenuItem(item); });
    }
  }
  return *menu;
}

void TEditorInput::RunDropMenuItem(TDropMenuItem item) {
  if (!droppedNode_ || !dropEditor_) return;
  QsciScintilla& editor = *dropEditor_;
  TScintillaText text(editor);
  // The caret moves to the drop place first, since the snippet is built from that line's text and
  // inserted at the caret.
  text.SetCaret(dropCaret_);
  const std::string snippet = DropMenuSnippet(item, droppedNode_->RelativePath, text.LineText(dropCaret_.Line));
  text.Insert(text.Caret(), snippet);
  editor.setFocus();
  // Resetting makes a second trigger of the same menu do nothing until the next drop.
  droppedNode_.reset();
}

void TEditorInput::AddWatch(QsciScintilla& editor) {
  // The watches panel is shown first, even when the expression is then rejected.
  if (hooks.showWatches) hooks.showWatches();
  TScintillaText text(editor);
  std::string expression;
  if (text.HasSelection()) {
    expression = editor.selectedText().toStdString();
  } else {
    const TTextPos caret = text.Caret();
    expression = WatchExpressionAt(text.LineText(caret.Line), caret.Column);
  }
  if (IsWatchExpression(expression) && hooks.addWatch) hooks.addWatch(expression);
}

QMenu* TEditorInput::CreateContextMenu(QsciScintilla& editor) {
  auto* menu = new QMenu;
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  // QPointer makes each action do nothing once the editor is gone. The caller owns the returned
  // menu.
  QPointer<QsciScintilla> target(&editor);
  const auto onEditor = [target](void (QsciScintilla::*command)()) {
    return [target, command] {
      if (target) (target->*command)();
    };
  };
  menu->addAction(QStringLiteral("Find"), this, [this, target] {
    if (target && hooks.find) hooks.find(target);
  });
  menu->addAction(QStringLiteral("Cut"), this, onEditor(&QsciScintilla::cut));
  menu->addAction(QStringLiteral("Copy"), this, onEditor(&QsciScintilla::copy));
  menu->addAction(QStringLiteral("Paste"), this, onEditor(&QsciScintilla::paste));
  menu->addAction(QStringLiteral("Select all"), this, [target] {
    if (target) target->selectAll(true);
  });
  QAction* watch = menu->addAction(QStringLiteral("Add Watch"), this, [this, target] {
    if (target) AddWatch(*target);
  });
  watch->setObjectName(QStringLiteral("AddWatch"));
  menu->addAction(QStringLiteral("Font"), this, [this] {
    if (hooks.chooseFont) hooks.chooseFont();
  });
  return menu;
}

bool TEditorInput::Format(QsciScintilla& editor, TZORVBeautifierAST& beautifier) {
  TScintillaText text(editor);
  // Stays default-constructed when there is no selection.
  TEditorSelection selection;
  if (text.HasSelection()) {
    const TTextMatch range = text.Selection();
    selection = {range.Start.Line, range.Start.Column, range.End.Line, range.End.Column};
  }
  const TTextPos caret = text.Caret();
  // The 1-based document line of the first visible display line; the SCI_DOCLINEFROMVISIBLE
  // conversion accounts for folded and wrapped lines.
  const int topLine =
      static_cast<int>(editor.SendScintilla(Base::SCI_DOCLINEFROMVISIBLE,
                                            static_cast<unsigned long>(editor.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE)))) + 1;
  const TFormatEditorResult result =
      beautifier.FormatEditor(editor.text().toStdString(), selection, caret.Line, caret.Column, topLine);
  if (!result.Ok) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("Code Beautifier"),
                          QString::fromUtf8(kBeautifierErrorMessage));
    return false;
  }
  // An unchanged result leaves the text, caret and undo history untouched.
  if (!result.Changed) return true;
  // The whole text is replaced through the target inside one undo action, so one undo restores the
  // unformatted text. The caret and scroll position are then restored from the result, with
  // TopLine converted back to a display line.
  editor.SendScintilla(Base::SCI_BEGINUNDOACTION);
  editor.SendScintilla(Base::SCI_SETTARGETSTART, 0UL);
  editor.SendScintilla(Base::SCI_SETTARGETEND, static_cast<unsigned long>(editor.SendScintilla(Base::SCI_GETLENGTH)));
  editor.SendScintilla(Base::SCI_REPLACETARGET, static_cast<uintptr_t>(result.Text.size()), result.Text.c_str());
  editor.SendScintilla(Base::SCI_ENDUNDOACTION);
  text.SetCaret({result.CaretLine, result.CaretColumn});
  editor.SendScintilla(Base::SCI_SETFIRSTVISIBLELINE,
                       static_cast<unsigned long>(editor.SendScintilla(
                           Base::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(result.TopLine - 1))));
  return true;
}
