// TLedIndicator: a custom-drawn round LED, lit in LedColor or dimmed towards
// a warm grey when off.
#pragma once

#include <QColor>

#include "ide/simulator/widgets/sim_widget.h"

// Each Q_PROPERTY binds a field to its getter and setter, so the field can be read and written by
// name through Qt's property system.
class TLedIndicator : public TSimWidget {
  Q_OBJECT
  Q_PROPERTY(bool IsOn READ IsOn WRITE SetIsOn)
  Q_PROPERTY(QColor LedColor READ LedColor WRITE SetLedColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(int BevelSize READ BevelSize WRITE SetBevelSize)
  Q_PROPERTY(bool GlowEnabled READ GlowEnabled WRITE SetGlowEnabled)
  Q_PROPERTY(int GlowSize READ GlowSize WRITE SetGlowSize)

 public:
  // Starts at the 24x24 size hint.
  explicit TLedIndicator(QWidget* parent = nullptr);

  bool IsOn() const { return isOn_; }
  QColor LedColor() const { return ledColor_; }
  QColor BorderColor() const { return borderColor_; }
  int BorderWidth() const { return borderWidth_; }
  int BevelSize() const { return bevelSize_; }
  bool GlowEnabled() const { return glowEnabled_; }
  int GlowSize() const { return glowSize_; }

  void SetIsOn(bool value);
  void SetLedColor(const QColor& value);
  void SetBorderColor(const QColor& value);
  void SetBorderWidth(int value);  // 0..20
  void SetBevelSize(int value);    // 0..24
  void SetGlowEnabled(bool value);
  void SetGlowSize(int value);  // 0..12

  // LedColor when on, else Darken(MixColor(LedColor, RGB 70,65,60, 0.7), 0.3).
  QColor EffectiveColor() const;

  QSize sizeHint() const override { return QSize(24, 24); }

 protected:
  // Draws the LED into width x height from the fields below.
  void Render(Canvas& canvas, int width, int height) override;

 private:
  // Defaults: lit, pure green, a black border 2 wide, 6 bevel rings and 4 glow rings; at the size
  // hint these leave no room for the dome, so only the bevel shows.
  bool isOn_ = true;
  QColor ledColor_{0x00, 0xFF, 0x00};
  QColor borderColor_{0, 0, 0};
  int borderWidth_ = 2;
  int bevelSize_ = 6;
  bool glowEnabled_ = true;
  int glowSize_ = 4;
};
