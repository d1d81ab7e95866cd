/*
 * Implements the push button's pointer state and its drawing. A press sets held, inside and
 * pressed. While the button is held, moves go through SetMouseInside, as do enter and leave
 * events, and pressed follows whether the pointer is inside. Release clears held and pressed, and
 * in toggle mode flips Toggled if the button was still pressed. Render picks its raised or sunken
 * look from LooksPressed, and ShapePainter lets one drawing sequence serve rectangles, rounded
 * rectangles and circles.
 */
#include "ide/simulator/widgets/push_button.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"

TPushButton::TPushButton(QWidget* parent) : TSimWidget(parent), captionFont_(SansFont(9, true)) {
  resize(sizeHint());
}

// Numeric setters clamp before storing, e.g. SetBevelSize(30) keeps 24.
void TPushButton::SetToggled(bool value) { Assign(toggled_, value); }
void TPushButton::SetButtonColor(const QColor& value) { Assign(buttonColor_, value); }
void TPushButton::SetBorderColor(const QColor& value) { Assign(borderColor_, value); }
void TPushButton::SetBorderWidth(int value) { Assign(borderWidth_, ClampInt(value, 0, 20)); }
void TPushButton::SetBevelSize(int value) { Assign(bevelSize_, ClampInt(value, 0, 24)); }
void TPushButton::SetCornerRadius(int value) { Assign(cornerRadius_, ClampInt(value, 0, 50)); }
void TPushButton::SetButtonShape(TButtonShape value) { Assign(shape_, value); }
void TPushButton::SetCaption(const QString& value) { Assign(caption_, value); }
void TPushButton::SetCaptionFont(const QFont& value) { Assign(captionFont_, value); }
void TPushButton::SetCaptionColor(const QColor& value) { Assign(captionColor_, value); }
void TPushButton::SetGlowOnPress(bool value) { Assign(glowOnPress_, value); }
void TPushButton::SetHoverHighlight(bool value) { Assign(hoverHighlight_, value); }

// Resets both flags so that a switch left on cannot show as pressed in momentary mode. No signal
// is emitted for the cleared Toggled.
void TPushButton::SetButtonMode(TButtonMode value) {
  mode_ = value;
  toggled_ = false;
  pressed_ = false;
  Invalidate();
}

// In toggle mode, holding down a switch that is on makes it look released, previewing the flip
// that the release will make.
bool TPushButton::LooksPressed() const { return mode_ == bmToggle ? pressed_ != toggled_ : pressed_; }

// Acts only when the state changes. While held, leaving releases the look and coming back presses
// it again.
void TPushButton::SetMouseInside(bool inside) {
  if (inside == inside_) return;
  inside_ = inside;
  if (held_) pressed_ = inside;
  Invalidate();
}

void TPushButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  inside_ = true;
  held_ = true;
  pressed_ = true;
  Invalidate();
  emit OnPress();
}

// wasPressed is read before clearing, and it is false after dragging out, so such a release
// neither toggles nor emits OnRelease. OnToggle comes before OnRelease.
void TPushButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool wasPressed = pressed_;
  held_ = false;
  pressed_ = false;
  if (mode_ == bmToggle && wasPressed && inside_) {
    toggled_ = !toggled_;
    emit OnToggle();
  }
  Invalidate();
  if (wasPressed) emit OnRelease();
}

// While held the mouse is grabbed, so leaving and coming back show up as moves.
void TPushButton::mouseMoveEvent(QMouseEvent* event) {
  if (held_) SetMouseInside(rect().contains(event->position().toPoint()));
}

void TPushButton::enterEvent(QEnterEvent*) { SetMouseInside(true); }
void TPushButton::leaveEvent(QEvent*) { SetMouseInside(false); }

namespace {
struct ShapePainter {
  Canvas& canvas;
  TButtonShape shape;
  int cornerRadius;

  void Fill(const Box& box, const QColor& colour) const {
    switch (shape) {
      case TPushButton::bsRectangle:
        canvas.FillRect(box, colour);
        break;
      case TPushButton::bsRoundRect:
        canvas.FillRoundRect(box, cornerRadius, colour);
        break;
      case TPushButton::bsCircle:
        canvas.FillEllipse(Square(box), colour);
        break;
    }
  }

  // The shape as a clip path, so the face's gradient lines stay inside it.
  void ClipTo(const Box& box) const {
    QPainterPath path;
    const QRectF area(box.left, box.top, box.Width(), box.Height());
    switch (shape) {
      case TPushButton::bsRectangle:
        path.addRect(area);
        break;
      case TPushButton::bsRoundRect:
        path.addRoundedRect(area, cornerRadius, cornerRadius);
        break;
      case TPushButton::bsCircle: {
        const Box s = Square(box);
        path.addEllipse(QRectF(s.left, s.top, s.Width(), s.Height()));
        break;
      }
    }
    canvas.Painter().setClipPath(path);
  }

  // The circle centred in the box with a radius of half its smaller side.
  static Box Square(const Box& box) {
    // A 60 by 32 box at the origin gives side 32 and left 14, so {14, 0, 46, 32}.
    const int side = std::min(box.Width(), box.Height());
    const int left = box.left + (box.Width() - side) / 2;
    const int top = box.top + (box.Height() - side) / 2;
    return {left, top, left + side, top + side};
  }
};
}  // namespace

// r is the widget shrunk by 2, which leaves room for the shadow fills offset by up to 2.
void TPushButton::Render(Canvas& canvas, int width, int height) {
  const QColor bg = ParentColor();
  const Box r = Box{0, 0, width, height}.Shrunk(2);
  const ShapePainter shape{canvas, shape_, cornerRadius_};
  const bool pressedLook = LooksPressed();

  canvas.Fill(bg);
  // Hover lightens only the raised look, and disabling greys it halfway. e is the bevel's outer
  // colour, lighter when raised and darker when sunken, and o shifts the sunken face one pixel
  // down and right.
  QColor d = buttonColor_;
  if (hoverHighlight_ && inside_ && !pressedLook) d = Lighten(d, 0.12);
  if (!isEnabled()) d = MixColor(d, QColor(180, 180, 180), 0.5);
  QColor e;
  int o = 0;
  if (pressedLook) {
    e = Darken(d, 0.35);
    d = Darken(d, 0.08);
    o = 1;
  } else {
    e = Lighten(d, 0.35);
  }

  if (!pressedLook) {
    shape.Fill(r.Moved(1, 2), MixColor(bg, Qt::black, 0.15));
    shape.Fill(r.Moved(1, 1), MixColor(bg, Qt::black, 0.1));
  }
  const Box moved = r.Moved(o, o);
  shape.Fill(moved, borderColor_);
  // Bevel rings from the outside in, with the blend toward e falling from 0.7 to 0. The max(1,
  // ...) avoids dividing by zero when BevelSize is 1.
  for (int i = 0; i < bevelSize_; ++i) {
    const double t = (1.0 - double(i) / std::max(1, bevelSize_ - 1)) * 0.7;
    shape.Fill(moved.Shrunk(borderWidth_ + i), MixColor(d, e, t));
  }
  const Box f = moved.Shrunk(borderWidth_ + bevelSize_);
  shape.Fill(f, d);

  // Vertical gradient, lighter above and darker below, drawn row by row inside the clip; the
  // middle row keeps the plain face colour. The clip is cleared afterwards so later layers are not
  // cut.
  const int half = f.Height() / 2;
  if (half > 2) {
    shape.ClipTo(f);
    const QColor top = Lighten(d, 0.18);
    const QColor bottom = Darken(d, 0.12);
    for (int i = 0; i < half; ++i) {
      canvas.FillRect({f.left, f.top + i, f.right, f.top + i + 1}, MixColor(top, d, double(i) / half));
    }
    for (int j = 0; j < half; ++j) {
      const int y = f.top + half + 1 + j;
      canvas.FillRect({f.left, y, f.right, y + 1}, MixColor(d, bottom, double(j + 1) / half));
    }
    canvas.Clip({});
  }

  // Raised: a pale band over the top quarter of the face, or a small disc in it for circles.
  // Sunken: an optional glow and a dark 2-pixel top edge.
  if (!pressedLook) {
    const Box inner = f.Shrunk(1);
    const Box band{inner.left, inner.top, inner.right, inner.top + std::max(1, inner.Height() / 4)};
    switch (shape_) {
      case bsRectangle:
        canvas.FillRect(band, MixColor(d, Qt::white, 0.2));
        break;
      case bsRoundRect:
        canvas.FillRoundRect(band, std::max(1, cornerRadius_ - bevelSize_ - borderWidth_), MixColor(d, Qt::white, 0.2));
        break;
      case bsCircle:
        if (band.Width() / 3 > 1) {
          canvas.FillCircle(band.left + band.Width() / 2, band.top + band.Height() / 2, band.Width() / 3,
                            MixColor(d, Qt::white, 0.25));
        }
        break;
    }
  } else {
    if (glowOnPress_) {
      shape.Fill(moved.Shrunk(borderWidth_ + bevelSize_ + 2), MixColor(d, Lighten(buttonColor_, 0.4), 0.25));
    }
    canvas.FillRect({f.left, f.top, f.right, f.top + 2}, MixColor(d, Qt::black, 0.15));
  }

  if (!caption_.isEmpty()) {
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The caption follows the moved box, so it sinks with the face. When raised, a pale copy one
    // pixel lower gives an engraved look.
    if (!pressedLook) canvas.Text(moved.Moved(0, 1), flags, caption_, captionFont_, MixColor(bg, Qt::white, 0.4));
    const QColor text = isEnabled() ? captionColor_ : MixColor(captionColor_, bg, 0.45);
    canvas.Text(moved, flags, caption_, captionFont_, text);
  }
}
