// TPushButton: a custom-drawn push button or switch. In momentary mode it
// looks pressed while held; in toggle mode a click (press and release
// inside) flips Toggled. Leaving while held lets it go; coming back while
// still held presses it again.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "ide/simulator/widgets/sim_widget.h"

class TPushButton : public TSimWidget {
  Q_OBJECT

 public:
  enum TButtonShape { bsRectangle, bsRoundRect, bsCircle };
  // Q_ENUM registers the enums with the meta-object system so the properties can use them.
  // CornerRadius affects only bsRoundRect.
  Q_ENUM(TButtonShape)
  enum TButtonMode { bmMomentary, bmToggle };
  Q_ENUM(TButtonMode)

 private:
  // moc reads Q_PROPERTY whatever the access section, so these properties are reachable through
  // the meta-object system even though they are listed under private.
  Q_PROPERTY(bool Toggled READ Toggled WRITE SetToggled)
  Q_PROPERTY(QColor ButtonColor READ ButtonColor WRITE SetButtonColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(int BevelSize READ BevelSize WRITE SetBevelSize)
  Q_PROPERTY(int CornerRadius READ CornerRadius WRITE SetCornerRadius)
  Q_PROPERTY(TButtonShape ButtonShape READ ButtonShape WRITE SetButtonShape)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QFont CaptionFont READ CaptionFont WRITE SetCaptionFont)
  Q_PROPERTY(QColor CaptionColor READ CaptionColor WRITE SetCaptionColor)
  Q_PROPERTY(TButtonMode ButtonMode READ ButtonMode WRITE SetButtonMode)
  Q_PROPERTY(bool GlowOnPress READ GlowOnPress WRITE SetGlowOnPress)
  Q_PROPERTY(bool HoverHighlight READ HoverHighlight WRITE SetHoverHighlight)

 public:
  explicit TPushButton(QWidget* parent = nullptr);

  bool Toggled() const { return toggled_; }
  QColor ButtonColor() const { return buttonColor_; }
  QColor BorderColor() const { return borderColor_; }
  int BorderWidth() const { return borderWidth_; }
  int BevelSize() const { return bevelSize_; }
  int CornerRadius() const { return cornerRadius_; }
  TButtonShape ButtonShape() const { return shape_; }
  QString Caption() const { return caption_; }
  QFont CaptionFont() const { return captionFont_; }
  QColor CaptionColor() const { return captionColor_; }
  TButtonMode ButtonMode() const { return mode_; }
  bool GlowOnPress() const { return glowOnPress_; }
  bool HoverHighlight() const { return hoverHighlight_; }

  void SetToggled(bool value);
  void SetButtonColor(const QColor& value);
  void SetBorderColor(const QColor& value);
  void SetBorderWidth(int value);  // 0..20
  void SetBevelSize(int value);    // 0..24
  void SetCornerRadius(int value);  // 0..50
  void SetButtonShape(TButtonShape value);
  void SetCaption(const QString& value);
  void SetCaptionFont(const QFont& value);
  void SetCaptionColor(const QColor& value);
  // Also clears Toggled and the pressed state.
  void SetButtonMode(TButtonMode value);
  void SetGlowOnPress(bool value);
  void SetHoverHighlight(bool value);

  // Pressed state in momentary mode; pressed XOR Toggled in toggle mode.
  bool LooksPressed() const;

  // 60 by 32, which the constructor also applies as the initial size.
  QSize sizeHint() const override { return QSize(60, 32); }

 signals:
  // OnPress fires on every left press. OnRelease fires only on a release that was still pressed.
  // OnToggle fires before OnRelease when a toggle-mode click flips Toggled. SetToggled and
  // SetButtonMode change Toggled without a signal.
  void OnPress();
  void OnRelease();
  void OnToggle();

 protected:
  void Render(Canvas& canvas, int width, int height) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The route by which enter, leave and held moves update inside_ and, while the button is held,
  // pressed_.
  void SetMouseInside(bool inside);

  // The look depends on toggled_ only in toggle mode, through LooksPressed.
  bool toggled_ = false;
  QColor buttonColor_{0xC0, 0xC0, 0xC0};
  QColor borderColor_{0, 0, 0};
  int borderWidth_ = 2;
  int bevelSize_ = 4;
  int cornerRadius_ = 6;
  TButtonShape shape_ = bsRoundRect;
  QString caption_;
  // Replaced by the constructor's initializer list, so this default QFont is not what the button
  // starts with.
  QFont captionFont_;
  QColor captionColor_{0, 0, 0};
  TButtonMode mode_ = bmMomentary;
  bool glowOnPress_ = true;
  bool hoverHighlight_ = true;

  // pressed_ drives the look. held_ means the left button went down here and has not been
  // released. inside_ tracks whether the pointer is over the button.
  bool pressed_ = false;
  bool inside_ = false;
  bool held_ = false;
};

using TButtonShape = TPushButton::TButtonShape;
using TButtonMode = TPushButton::TButtonMode;
