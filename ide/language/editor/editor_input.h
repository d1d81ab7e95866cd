// The code editor's pointer, keyboard and drop handling, shared by every tab's
// editor of the window: the hover hint 400 ms after the mouse rests on a new
// place and the call hint 200 ms after the caret stops (one-shot timers,
// restarted by each event), the Ctrl+hover link and Ctrl+click to the
// definition, Ctrl+F, Ctrl+Shift+M and Esc, Ctrl+wheel zoom, the indenter's
// edits while typing (one undo step with the key), snippets for project files
// dropped from the explorer, Add Watch and the Format button.
//
// What needs the rest of the window (the navigator, the hint controllers, the
// history, the watch window) comes through the hooks; a hook left empty does
// nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/language/core/editing/editor_interactions.h"
#include "ide/language/core/editing/editor_search.h"

class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class QsciScintilla;
class TZORVBeautifierAST;

// A project node as a drop sees it.
struct TDroppedNode {
  int32_t Kind = 0;          // the project file's node kind
  std::string RelativePath;  // project-relative, either separator
};

struct TEditorHooks {
  std::function<void(QsciScintilla*)> find;           // Ctrl+F
  std::function<void(QsciScintilla*)> toggleMinimap;  // Ctrl+Shift+M
  std::function<void()> hideHints;                    // Esc: call hint and hover hint
  // The hover timer fired: resolve the word at the place and show it
  // (`screen` is the top-left of that character cell).
  std::function<void(QsciScintilla*, TTextPos place, QPoint screen)> showHover;
  std::function<void()> hideHover;
  std::function<void(QsciScintilla*)> showCallHint;  // the call-hint timer fired
  // Whether the word at a place has a definition (Ctrl+hover link).
  std::function<bool(QsciScintilla*, TTextPos)> hasDefinition;
  // Ctrl+click: go to the definition of the word at a place.
  std::function<void(QsciScintilla*, TTextPos)> goToDefinition;
  std::function<void()> hideSymbolList;     // any click in an editor
  std::function<void(QsciScintilla*)> pushLocation;  // a caret jump of 20 lines or more
  std::function<void(const QString&)> showCaretStatus;  // "  12 : 5"
  // The explorer node of a drag; nothing when it is unknown.
  std::function<std::optional<TDroppedNode>(int32_t nodeId)> draggedNode;
  // Add Watch: shows the watch window; then `addWatch` with a watchable expression.
  std::function<void()> showWatches;
  std::function<void(const std::string&)> addWatch;
  std::function<void()> chooseFont;  // the pop-up menu's Font
};

class TEditorInput : public QObject {
  Q_OBJECT

 public:
  // The indicators that draw the Ctrl+hover link on editors that do not draw
  // it themselves (a TCodeEditor shows it through SetLinkRange).
  static constexpr int kLinkIndicator = 17;

  explicit TEditorInput(QObject* parent = nullptr);

  TEditorHooks hooks;
  // When set, line breaks and typed closing keywords are indented by it in
  // the editors attached with `indentWhileTyping`.
  TZORVBeautifierAST* beautifier = nullptr;

  // Handles an editor's events from now on (each tab's editor once).
  void Attach(QsciScintilla* editor, bool indentWhileTyping = true);
  void Detach(QsciScintilla* editor);

  // The window recorded a place for Back: caret jumps count from its line.
  void NoteLocationPushed(int line) { lastCaretLine_ = line; }

  // Editor font size in points, zoom included; Ctrl+wheel steps it in 6..72.
  static int FontSize(const QsciScintilla& editor);
  static void SetFontSize(QsciScintilla& editor, int size);

  // Add Watch on an editor: the selection, or the identifier around the caret.
  void AddWatch(QsciScintilla& editor);
  // The editor's pop-up menu: Find, Cut, Copy, Paste, Select all, Add Watch
  // and Font (which does nothing). The caller owns it.
  QMenu* CreateContextMenu(QsciScintilla& editor);
  // The Format button: false (after the error message) when the text does not parse.
  static bool Format(QsciScintilla& editor, TZORVBeautifierAST& beautifier);

  // The drop menus: their items insert at the drop place.
  QMenu* DropMenu(int32_t nodeKind);
  void RunDropMenuItem(TDropMenuItem item);
  bool HasPendingDrop() const { return droppedNode_.has_value(); }

  QTimer& hoverTimer() { return hoverTimer_; }
  QTimer& hintTimer() { return hintTimer_; }
  bool ctrlDown() const { return ctrlDown_; }
  TTextPos lastHoverPos() const { return lastHoverPos_; }
  // The link shown: its line (0 for none) and columns.
  int linkLine() const { return linkLine_; }
  TColumnRange linkRange() const { return linkRange_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QsciScintilla* EditorOf(QObject* watched) const;
  bool KeyPress(QsciScintilla& editor, QKeyEvent& event, QObject* target);
  void KeyRelease(QKeyEvent& event);
  void MouseMove(QsciScintilla& editor, QMouseEvent& event);
  bool MousePress(QsciScintilla& editor, QMouseEvent& event);
  bool Wheel(QsciScintilla& editor, QWheelEvent& event);
  bool DragMove(QDropEvent& event);
  bool Drop(QsciScintilla& editor, QDropEvent& event);
  void CaretMoved(QsciScintilla& editor);
  void ShowLink(QsciScintilla& editor, int line, TColumnRange range);
  void ClearLink(QsciScintilla& editor);
  void HideHover();
  std::optional<TDroppedNode> NodeOfDrag(const QDropEvent& event) const;
  TTextPos PlaceAt(QsciScintilla& editor, QPoint viewportPoint) const;

  QTimer hoverTimer_;
  QTimer hintTimer_;
  QsciScintilla* hoverEditor_ = nullptr;
  QsciScintilla* hintEditor_ = nullptr;
  QsciScintilla* dropEditor_ = nullptr;
  bool ctrlDown_ = false;
  bool inKey_ = false;
  int lastCaretLine_ = 1;
  TTextPos lastHoverPos_{0, 0};
  int linkLine_ = 0;
  TColumnRange linkRange_;
  std::vector<const QsciScintilla*> plainEditors_;  // attached without indentation
  std::optional<TDroppedNode> droppedNode_;
  TTextPos dropCaret_;
  QMenu* imageMenu_ = nullptr;
  QMenu* tileMapMenu_ = nullptr;
  QMenu* musicMenu_ = nullptr;
};
