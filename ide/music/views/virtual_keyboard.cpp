/*
 * Paints and handles mouse input for a piano keyboard whose state lives in a TKeyboardState
 * member. Each setter forwards to the state and repaints only when the state reports a change.
 * paintEvent takes the key rectangles for the current size and fills each key by colour and lit
 * state. It then draws octave names, per-key labels and the out-of-range indicators. A left press
 * marks the key under the cursor, repaints and calls OnNote with the absolute note; the release
 * clears the pressed key.
 */
#include "ide/music/views/virtual_keyboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

// Fill for a lit white key; kBlackLit fills lit black keys and the indicators' arrows.
const QColor kLit(0xFF, 0xE0, 0x66);
const QColor kBlackLit(0xFF, 0xAA, 0x66);

// A 7-point font, bold when asked, used for every text on the keyboard.
QFont TahomaFont(bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(7);
  font.setBold(bold);
  return font;
}

// Labels are centred across the key; an empty label draws nothing.
void DrawKeyLabel(QPainter& painter, const TKeyRect& key, const QString& label) {
  if (label.isEmpty()) return;
  painter.setFont(TahomaFont(true));
  const QFontMetrics metrics(painter.font());
  const int width = metrics.horizontalAdvance(label);
  const int x = key.X + (key.Width - width) / 2;
  int top;
  if (key.Black) {
    painter.setPen(QColor(0xF0, 0xF0, 0xF0));
    top = key.Y + 4;
  } else {
    painter.setPen(QColor(0x60, 0x30, 0x00));
    // White-key labels sit above the bottom by the text height plus 14 pixels, but never higher
    // than 4 pixels below the top: with Y 0, height 60 and a text height of 10, top is max(36, 4)
    // = 36.
    top = std::max(key.Y + key.Height - metrics.height() - 14, key.Y + 4);
  }
  painter.drawText(x, top + metrics.ascent(), label);
}

void DrawIndicator(QPainter& painter, QRect box, bool left, int note) {
  painter.setPen(Qt::black);
  painter.setBrush(QColor(0x1A, 0x24, 0x2F));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  QPolygon triangle;
  // The arrow points outward: the left box's tip is 5 pixels from its left edge, the right box's 5
  // pixels from its right edge.
  if (left) {
    triangle << QPoint(box.left() + 5, box.top() + 9) << QPoint(box.left() + 12, box.top() + 4)
             << QPoint(box.left() + 12, box.bottom() - 4);
  } else {
    triangle << QPoint(box.right() - 5, box.top() + 9) << QPoint(box.right() - 12, box.top() + 4)
             << QPoint(box.right() - 12, box.bottom() - 4);
  }
  painter.setPen(kBlackLit);
  painter.setBrush(kBlackLit);
  painter.drawPolygon(triangle);
  painter.setFont(TahomaFont(false));
  const QFontMetrics metrics(painter.font());
  // The note text follows the arrow in the left box and precedes it in the right one.
  const int x = left ? box.left() + 16 : box.left() + 4;
  painter.drawText(x, box.top() + 3 + metrics.ascent(), TVirtualKeyboardCtrl::NoteLabel(note));
}

}  // namespace

TVirtualKeyboardCtrl::TVirtualKeyboardCtrl(QWidget* parent) : QWidget(parent) { resize(220, 80); }

void TVirtualKeyboardCtrl::SetRangeStart(int value) {
  if (state_.SetRangeStart(value)) update();
}

void TVirtualKeyboardCtrl::SetKeyState(int note, bool on) {
  if (state_.SetKeyState(note, on)) update();
}

void TVirtualKeyboardCtrl::ClearKeyStates() {
  if (state_.ClearKeyStates()) update();
}

void TVirtualKeyboardCtrl::SetKeyLabel(int note, const QString& text) {
  if (state_.SetKeyLabel(note, text.toStdString())) update();
}

void TVirtualKeyboardCtrl::ClearKeyLabels() {
  if (state_.ClearKeyLabels()) update();
}

QString TVirtualKeyboardCtrl::NoteLabel(int note) { return QString::fromStdString(KeyboardNoteLabel(note)); }

int TVirtualKeyboardCtrl::OffsetAtPoint(int x, int y) const { return KeyboardOffsetAtPoint(width(), height(), x, y); }

void TVirtualKeyboardCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::vector<TKeyRect> keys = KeyboardKeyRects(width(), height());
  for (const TKeyRect& key : keys) {
    // Key offsets are relative to the range's low note; labels and octave names use the absolute
    // note.
    const int note = LowNote() + key.Offset;
    painter.setPen(Qt::black);
    if (key.Black) {
      painter.setBrush(state_.IsLit(key.Offset) ? kBlackLit : QColor(0x1A, 0x1A, 0x1A));
    } else {
      painter.setBrush(state_.IsLit(key.Offset) ? kLit : QColor(0xF0, 0xF0, 0xF0));
    }
    painter.drawRect(key.X, key.Y, key.Width - 1, key.Height - 1);
    // White keys whose offset is a multiple of 12 get an octave name of note / 12 - 1, so note 60
    // is labelled C4.
    if (!key.Black && key.Offset % 12 == 0) {
      painter.setFont(TahomaFont(false));
      painter.setPen(QColor(0x66, 0x66, 0x66));
      painter.drawText(key.X + 2, key.Y + key.Height - 2 - painter.fontMetrics().descent(),
                       QStringLiteral("C%1").arg(note / 12 - 1));
    }
    // KeyLabels is indexed by absolute note, not by offset.
    DrawKeyLabel(painter, key, QString::fromStdString(state_.KeyLabels[static_cast<size_t>(note)]));
  }
  // Each indicator is a 43 by 19 box in a top corner, showing the stored note for that side.
  if (state_.BelowOn) DrawIndicator(painter, QRect(QPoint(4, 4), QPoint(46, 22)), true, state_.BelowNote);
  if (state_.AboveOn) DrawIndicator(painter, QRect(QPoint(width() - 46, 4), QPoint(width() - 4, 22)), false, state_.AboveNote);
}

void TVirtualKeyboardCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  const int offset = OffsetAtPoint(at.x(), at.y());
  // A negative offset means the point hits no key, so the click is ignored.
  if (offset < 0) return;
  state_.PressedOffset = offset;
  update();
  // OnNote is optional; the pressed highlight is shown even when nothing listens.
  if (OnNote) OnNote(LowNote() + offset);
}

void TVirtualKeyboardCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The pressed highlight clears on any left release, wherever the cursor is.
  state_.PressedOffset = -1;
  update();
}
