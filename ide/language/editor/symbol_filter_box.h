// The code editor's symbol filter: a box above the editors and, under it, a
// list of the active file's classes, methods and functions that contain the
// typed text. Enter or a click jumps to the chosen symbol; Up and Down move
// through the list, Esc closes it. Rows show a coloured kind prefix ("[C] ",
// "[M] ", "[F] ") and dim the class part of a method's name.
#pragma once

#include <QLineEdit>

#include <functional>
#include <vector>

#include "ide/language/core/features/symbol_filter.h"

class QListWidget;

class TSymbolFilterBox : public QLineEdit {
  Q_OBJECT

 public:
  // The list floats over `host` (the editor window).
  TSymbolFilterBox(QWidget* parent, QWidget* host);

  // The symbols of the active file (after each parse and tab change).
  void SetSymbols(std::vector<TSymbolEntry> index);
  const std::vector<TSymbolEntry>& Symbols() const { return index_; }
  // Asked for the symbols when the box is entered with none.
  std::function<std::vector<TSymbolEntry>()> rebuildSymbols;
  // The chosen symbol; the window records the place, moves the caret there
  // (its line near the middle of the editor) and focuses the editor.
  std::function<void(const TSymbolEntry&)> onJump;

  // Fills the list from the box's text; hides it when nothing matches.
  void FilterSymbols();
  void JumpToSymbol();
  void HideResults();
  QListWidget* results() const { return results_; }
  // The entries the list shows, in its order.
  const std::vector<TSymbolEntry>& Shown() const { return shown_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceResults();

  QWidget* host_;
  QListWidget* results_;
  std::vector<TSymbolEntry> index_;
  std::vector<TSymbolEntry> shown_;
  bool jumping_ = false;
};
