// The code editor's floating find and replace panel: it sits at the top right
// of the active editor, searches as the user types (from where it was opened,
// wrapping to the top), shows "current/total" matches, steps with "<" and
// ">", toggles match case ("Aa") and whole word ("W"), replaces one match or
// all, and is widened by dragging its grip. The boxes' grey hints are only
// hints: an empty box searches nothing and an empty replacement deletes.
#pragma once

#include <QFrame>
#include <QPoint>

#include <functional>
#include <string>

#include "ide/language/core/editing/editor_search.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class QsciScintilla;

class TSearchPanel : public QFrame {
  Q_OBJECT

 public:
  // The panel floats over `host` (the editor window), above its editors.
  explicit TSearchPanel(QWidget* host);

  // The active editor; none hides the panel.
  void SetEditor(QsciScintilla* editor);
  QsciScintilla* Editor() const { return editor_; }

  // Ctrl+F: the selection, or else `wordAtCaret`, becomes the search text.
  void OpenFind(const std::string& wordAtCaret);
  // Puts the panel 2 pixels inside the top-right corner of the editor's
  // text area (on resizes and tab changes while it is shown).
  void Place();

  // Runs before Find moves the caret (the window records the place for Back).
  std::function<void()> onBeforeFind;

  // The commands of the buttons.
  void FindNext();
  void FindPrevious();
  void ReplaceNext();
  // Replaces every match and says how many; the focus back in the
  // replacement field afterwards (TFocusReturn).
  void ReplaceAll();
  void ClosePanel();
  void ClearSearch();
  void ToggleReplaceRow();

  QLineEdit* searchBox() const { return search_; }
  QLineEdit* replaceBox() const { return replace_; }
  QLabel* matchCounter() const { return counter_; }
  QWidget* resizeGrip() const { return grip_; }
  bool replaceRowVisible() const;
  bool searchFailed() const { return failed_; }
  TSearchSession& session() { return session_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SearchTextChanged();
  void UpdateCounter();
  void SetFailed(bool failed);
  std::string SearchText() const;
  QToolButton* AddButton(const QString& name, const QString& caption, const QString& hint);

  QsciScintilla* editor_ = nullptr;
  TSearchSession session_;
  QLineEdit* search_ = nullptr;
  QLineEdit* replace_ = nullptr;
  QLabel* counter_ = nullptr;
  QWidget* grip_ = nullptr;
  QWidget* replaceRow_ = nullptr;
  QToolButton* matchCase_ = nullptr;
  QToolButton* wholeWord_ = nullptr;
  QToolButton* viewReplace_ = nullptr;
  int baseHeight_ = 0;
  bool failed_ = false;
  bool gripDragging_ = false;
  QPoint gripLastCursor_;
};
