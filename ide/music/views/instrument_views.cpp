/*
 * Draws the instrument previews and lets the mouse edit them: a waveform picture, an ADSR envelope
 * with three draggable corners, a vibrato curve set by dragging, and a small keyboard. Each view
 * keeps its own copy of the values and repaints when a setter changes them. A drag writes that
 * copy and then calls onChange. The keyboard instead reports notes through onNoteDown and
 * onNoteUp.
 */
#include "ide/music/views/instrument_views.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ide/simulator/widgets/colors.h"

using namespace instrument_colors;

namespace {

QPen LinePen(QRgb colour) { return QPen(QColor(colour), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin); }

void FillBackground(QPainter& painter, const QWidget& widget) {
  painter.fillRect(widget.rect(), QColor(kBackground));
}

void CentreLine(QPainter& painter, int width, int centre) {
  painter.setPen(QColor(kGrid));
  painter.drawLine(0, centre, width - 1, centre);
}

// One period of a wave at phase fraction e (0..1), in -1..1.
double WaveValue(int32_t wave, int32_t duty, double phase) {
  // e is the phase folded into 0..1. Wave 0 is +1 for the first half and -1 after it. Wave 1 rises
  // from -1 to +1 by e = 0.5 and falls back. Wave 2 falls from +1 to -1. Wave 4 is a sine. Any
  // other value is -1 while e is below duty percent, so duty 25 gives -1 over the first quarter.
  const double e = phase - std::floor(phase);
  switch (wave) {
    case 0: return e < 0.5 ? 1.0 : -1.0;
    case 1: return e < 0.5 ? 4 * e - 1 : 3 - 4 * e;
    case 2: return 1 - 2 * e;
    case 4: return std::sin(2 * std::numbers::pi * phase);
    default: return e < duty / 100.0 ? -1.0 : 1.0;
  }
}

}  // namespace

// ---- TWaveformView ----

TWaveformView::TWaveformView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TWaveformView::SetWave(int32_t value) {
  if (value == wave_) return;
  wave_ = value;
  update();
}

void TWaveformView::SetDuty(int32_t value) {
  if (value == duty_) return;
  duty_ = value;
  update();
}

void TWaveformView::SetNoise(bool value) {
  if (value == noise_) return;
  noise_ = value;
  update();
}

void TWaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int c = height() / 2;
  FillBackground(painter, *this);
  CentreLine(painter, w, c);
  if (w < 2) return;
  QPolygon line(w);
  uint32_t seed = 22695477u;  // the same noise picture on every paint
  for (int x = 0; x < w; ++x) {
    double v;
    if (noise_) {
      // This is a 32-bit linear congruential step. Its top 16 bits, 0..65535, divided by 32768
      // less 1, give -1 up to just under +1.
      seed = seed * 1103515245u + 12345u;
      v = double(seed >> 16) / 32768.0 - 1.0;
    } else {
      // Three whole periods span the width.
      v = WaveValue(wave_, duty_, double(x) / w * 3.0);
    }
    // The swing is c - 6 pixels each way, leaving 6 pixels at the top and bottom.
    line[x] = QPoint(x, c - RoundEven((c - 6) * v));
  }
  painter.setPen(LinePen(kWaveform));
  painter.drawPolyline(line);
}

// ---- TAdsrView ----

namespace {
constexpr int kMargin = 8;
}

TAdsrView::TAdsrView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TAdsrView::SetValues(int32_t attack, int32_t decay, int32_t sustain, int32_t release) {
  attack_ = attack;
  decay_ = decay;
  sustain_ = sustain;
  release_ = release;
  update();
}

// The usable width is the width less both margins, at least 12. Of this, 16 percent is the flat
// sustain part, and the rest is split among attack, decay and release. At width 216, usable is
// 200, sustain is 32 and each segment is 56.
int TAdsrView::SegmentWidth() const {
  const int usable = std::max(12, width() - 2 * kMargin);
  const int sustainWidth = RoundEven(usable * 0.16);
  return std::max(1, (usable - sustainWidth) / 3);
}

// 0..kMaxDragMs fills one segment; longer times are drawn at full segment width.
int TAdsrView::Length(int32_t ms) const {
  return RoundEven(SegmentWidth() * double(std::clamp(ms, 0, kMaxDragMs)) / kMaxDragMs);
}

TAdsrView::Corners TAdsrView::Geometry() const {
  const int usable = std::max(12, width() - 2 * kMargin);
  const int sustainWidth = RoundEven(usable * 0.16);
  const int top = kMargin;
  const int bottom = height() - kMargin;
  Corners c;
  c.start = QPoint(kMargin, bottom);
  c.peak = QPoint(kMargin + Length(attack_), top);
  c.decay = QPoint(c.peak.x() + Length(decay_), bottom - RoundEven((bottom - top) * double(sustain_) / 255.0));
  c.sustainEnd = QPoint(c.decay.x() + sustainWidth, c.decay.y());
  c.releaseEnd = QPoint(c.sustainEnd.x() + Length(release_), bottom);
  return c;
}

void TAdsrView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  const Corners c = Geometry();
  // A handle answers within 9 pixels on both axes; where handles overlap, the first of peak, decay
  // and release wins.
  const std::array<std::pair<QPoint, Handle>, 3> handles{
      {{c.peak, hAttack}, {c.decay, hDecay}, {c.releaseEnd, hRelease}}};
  for (const auto& [at, handle] : handles) {
    if (std::abs(p.x() - at.x()) <= 9 && std::abs(p.y() - at.y()) <= 9) {
      dragged_ = handle;
      return;
    }
  }
}

void TAdsrView::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_ == hNone) return;
  const QPoint p = event->position().toPoint();
  const Corners c = Geometry();
  const int g = SegmentWidth();
  // This is the inverse of Length: a pixel offset is clamped to one segment and scaled to
  // 0..kMaxDragMs. With a 56-pixel segment, 28 pixels gives half of kMaxDragMs.
  auto time = [g](int d) { return RoundEven(double(std::clamp(d, 0, g)) / g * kMaxDragMs); };
  if (dragged_ == hAttack) {
    attack_ = time(p.x() - kMargin);
  } else if (dragged_ == hDecay) {
    decay_ = time(p.x() - c.peak.x());
    const int top = kMargin;
    const int bottom = height() - kMargin;
    const double span = std::max(1, bottom - top);
    // The decay drag also sets sustain from height, 0 at the baseline and 255 at the top margin.
    // span is at least 1, so a very short view does not divide by zero.
    sustain_ = RoundEven(std::clamp((bottom - p.y()) / span, 0.0, 1.0) * 255);
  } else {
    release_ = time(p.x() - c.sustainEnd.x());
  }
  update();
  if (onChange) onChange();
}

void TAdsrView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragged_ = hNone;
}

void TAdsrView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FillBackground(painter, *this);
  const int bottom = height() - kMargin;
  painter.setPen(QColor(kGrid));
  painter.drawLine(0, bottom, width() - 1, bottom);
  const Corners c = Geometry();
  painter.setPen(LinePen(kEnvelope));
  const QPoint points[] = {c.start, c.peak, c.decay, c.sustainEnd, c.releaseEnd};
  painter.drawPolyline(points, 5);
  painter.setPen(QColor(kEnvelope));
  painter.setBrush(QColor(kHandleFill));
  for (const QPoint& at : {c.peak, c.decay, c.releaseEnd}) painter.drawRect(at.x() - 5, at.y() - 5, 10, 10);
}

// ---- TVibratoView ----

TVibratoView::TVibratoView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TVibratoView::SetValues(int32_t depth, int32_t rate, int32_t delay) {
  depth_ = depth;
  rate_ = rate;
  delay_ = delay;
  update();
}

void TVibratoView::DragTo(QPoint point) {
  const int c = height() / 2;
  const int w = width();
  const int r = c <= 4 ? 1 : c - 4;
  // Depth is the vertical distance from the centre, capped at r and scaled to 0..255. At height
  // 40, r is 16, and a point 8 pixels off centre gives half of 255. Rate is x scaled to 0..120
  // across the width. The delay is never changed here.
  depth_ = RoundEven(double(std::min(std::abs(c - point.y()), r)) / r * 255);
  rate_ = w <= 0 ? 0 : RoundEven(double(std::clamp(point.x(), 0, w)) / w * 120);
  update();
  if (onChange) onChange();
}

void TVibratoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  DragTo(event->position().toPoint());
}

void TVibratoView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) DragTo(event->position().toPoint());
}

void TVibratoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TVibratoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int c = height() / 2;
  FillBackground(painter, *this);
  CentreLine(painter, w, c);
  if (w < 1) return;
  const int amplitude = RoundEven(std::clamp(depth_, 0, 255) / 255.0 * (c - 4));
  // delay_, clamped to 0..2000, holds the curve flat for up to half the width, with 1000 or more
  // giving half. Periods are rate / 10 + 1, so rate 0 still shows one period and rate 120 shows
  // 13.
  const double start = std::min(std::clamp(delay_, 0, 2000) / 2000.0, 0.5);
  const double periods = std::clamp(rate_, 0, 255) / 10.0 + 1;
  const int k = RoundEven(start * w);
  QPolygon line(w);
  for (int x = 0; x < w; ++x) {
    const double phase = double(x - k) / w * periods * 2 * std::numbers::pi;
    line[x] = QPoint(x, x < k ? c : c - RoundEven(amplitude * std::sin(phase)));
  }
  painter.setPen(LinePen(kVibrato));
  painter.drawPolyline(line);
}

// ---- TMiniKeyboard ----

namespace {

constexpr std::array<int, 7> kWhiteOffsets{0, 2, 4, 5, 7, 9, 11};

// Key 9 is white key 2 of the second octave: kBaseNote + 12 + 4.
int WhiteNote(int key) { return TMiniKeyboard::kBaseNote + 12 * (key / 7) + kWhiteOffsets[key % 7]; }

// A black key follows white keys C, D, F, G and A of each octave.
bool HasBlackAfter(int key) {
  const int position = key % 7;
  return key <= 12 && position != 2 && position != 6;
}

QRect BlackKey(int key, int keyWidth, int height) {
  // A black key is 62 percent as wide as a white key and 60 percent as tall, centred on the line
  // between white keys key and key + 1.
  const int width = RoundEven(keyWidth * 0.62);
  return QRect(keyWidth * (key + 1) - width / 2, 0, width, RoundEven(height * 0.6));
}

}  // namespace

TMiniKeyboard::TMiniKeyboard(QWidget* parent) : QWidget(parent) {}

int TMiniKeyboard::NoteAt(QPoint point) const {
  // Black keys are tested first because they lie over the white keys; each sounds one above the
  // white key before it. x is clamped, so pixels right of the last whole key hit the last white
  // key.
  const int g = width() / kWhiteKeys;
  if (g == 0) return -1;  // nothing is drawn, nothing is hit
  for (int key = 0; key < kWhiteKeys; ++key) {
    if (HasBlackAfter(key) && BlackKey(key, g, height()).contains(point)) return WhiteNote(key) + 1;
  }
  return WhiteNote(std::clamp(point.x() / g, 0, kWhiteKeys - 1));
}

void TMiniKeyboard::Press(int note) {
  // A negative note, or the one already held, is ignored, so dragging within a key plays it once.
  // Moving to another key sends onNoteDown again with no onNoteUp in between.
  if (note < 0 || note == pressed_) return;
  pressed_ = note;
  update();
  if (onNoteDown) onNoteDown(note);
}

void TMiniKeyboard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Press(NoteAt(event->position().toPoint()));
}

void TMiniKeyboard::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) Press(NoteAt(event->position().toPoint()));
}

void TMiniKeyboard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressed_ < 0) return;
  pressed_ = -1;
  update();
  if (onNoteUp) onNoteUp();
}

void TMiniKeyboard::paintEvent(QPaintEvent*) {
  const int g = width() / kWhiteKeys;
  if (g == 0) return;
  QPainter painter(this);
  painter.setPen(QColor(kGrid));
  for (int key = 0; key < kWhiteKeys; ++key) {
    painter.setBrush(WhiteNote(key) == pressed_ ? QColor(255, 231, 194) : QColor(232, 232, 232));
    painter.drawRect(key * g, 0, g - 1, height() - 1);
  }
  for (int key = 0; key < kWhiteKeys; ++key) {
    if (!HasBlackAfter(key)) continue;
    painter.setBrush(WhiteNote(key) + 1 == pressed_ ? QColor(168, 113, 83) : QColor(kHandleFill));
    const QRect r = BlackKey(key, g, height());
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
}
