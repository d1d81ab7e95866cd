// TVirtualKeyboardCtrl: the piano keyboard at the bottom of a music tab. Six
// octaves and one more C of the shown range, highlights of sounding notes,
// an indicator at either end for a highlighted note outside the range, and
// a short label per key. Paint and mouse only; the state and geometry are
// TKeyboardState's (below 43 pixels of width no key is shown).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ide/music/core/tracker/keyboard_state.h"

class TVirtualKeyboardCtrl : public QWidget {
 public:
  explicit TVirtualKeyboardCtrl(QWidget* parent = nullptr);

  void SetRangeStart(int value);
  int RangeStart() const { return state_.RangeStart; }
  int LowNote() const { return state_.LowNote(); }
  int HighNote() const { return state_.HighNote(); }
  void SetKeyState(int note, bool on);
  void ClearKeyStates();
  void SetKeyLabel(int note, const QString& text);
  void ClearKeyLabels();
  static QString NoteLabel(int note);
  int OffsetAtPoint(int x, int y) const;
  const TKeyboardState& State() const { return state_; }

  // Raised by a left click on a key, with the key's note.
  std::function<void(int note)> OnNote;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TKeyboardState state_;
};
