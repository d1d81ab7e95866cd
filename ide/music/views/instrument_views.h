// The instrument dialog's drawn controls: the oscillator's waveform, the ADSR
// envelope with draggable corners, the vibrato curve shaped by dragging, and a
// two-octave keyboard that reports the keys pressed. They paint and take the
// mouse only; what a change means is the dialog's business, through the
// std::function callbacks.
//
// Dragging reaches at most 4,000 ms on the envelope while its number boxes
// take 65,535: times past 4,000 ms are drawn at the 4,000 ms position.
#pragma once

#include <QRgb>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace instrument_colors {
constexpr QRgb kBackground = qRgb(20, 26, 34);
constexpr QRgb kGrid = qRgb(42, 58, 74);  // also the key outlines
constexpr QRgb kWaveform = qRgb(255, 179, 90);
constexpr QRgb kEnvelope = qRgb(127, 200, 255);  // also the handle outline
constexpr QRgb kHandleFill = qRgb(27, 35, 44);
constexpr QRgb kVibrato = qRgb(183, 156, 255);
}  // namespace instrument_colors

// The oscillator over three periods; noise is a fixed pseudo-random picture.
class TWaveformView : public QWidget {
  Q_OBJECT

 public:
  explicit TWaveformView(QWidget* parent = nullptr);

  int32_t Wave() const { return wave_; }
  int32_t Duty() const { return duty_; }
  bool Noise() const { return noise_; }
  void SetWave(int32_t value);
  void SetDuty(int32_t value);
  void SetNoise(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t wave_ = 3;
  int32_t duty_ = 50;
  bool noise_ = false;
};

class TAdsrView : public QWidget {
  Q_OBJECT

 public:
  enum Handle { hNone = 0, hAttack = 1, hDecay = 2, hRelease = 3 };
  static constexpr int kMaxDragMs = 4000;

  // The five corners of the drawn envelope.
  struct Corners {
    QPoint start, peak, decay, sustainEnd, releaseEnd;
  };

  explicit TAdsrView(QWidget* parent = nullptr);

  int32_t Attack() const { return attack_; }
  int32_t Decay() const { return decay_; }
  int32_t Sustain() const { return sustain_; }
  int32_t Release() const { return release_; }
  void SetValues(int32_t attack, int32_t decay, int32_t sustain, int32_t release);
  Corners Geometry() const;
  int DraggedHandle() const { return dragged_; }

  std::function<void()> onChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int SegmentWidth() const;
  int Length(int32_t ms) const;

  int32_t attack_ = 0;
  int32_t decay_ = 0;
  int32_t sustain_ = 0;
  int32_t release_ = 0;
  int dragged_ = hNone;
};

// Up and down set the depth, left and right the rate; the delay shifts the
// start of the curve.
class TVibratoView : public QWidget {
  Q_OBJECT

 public:
  explicit TVibratoView(QWidget* parent = nullptr);

  int32_t Depth() const { return depth_; }
  int32_t Rate() const { return rate_; }
  int32_t Delay() const { return delay_; }
  void SetValues(int32_t depth, int32_t rate, int32_t delay);

  std::function<void()> onChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void DragTo(QPoint point);

  int32_t depth_ = 0;
  int32_t rate_ = 0;
  int32_t delay_ = 0;
  bool dragging_ = false;
};

// Fourteen white keys from note 48 and their black keys. A key entered while
// the left button is held sounds at once: one note-down per key, one note-up
// at the release.
class TMiniKeyboard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBaseNote = 48;
  static constexpr int kWhiteKeys = 14;

  explicit TMiniKeyboard(QWidget* parent = nullptr);

  int PressedNote() const { return pressed_; }
  // The note under a point, -1 for none (also when the keys are too narrow to draw).
  int NoteAt(QPoint point) const;

  std::function<void(int note)> onNoteDown;
  std::function<void()> onNoteUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Press(int note);

  int pressed_ = -1;
};
