/*
 * Draws a one-channel scope: Render lays out the plot, then the graticule, one trace, axis labels
 * and the optional header, measurement box and cycle buttons. The trace comes either from the PWM
 * frequency and duty, drawn as an ideal square wave, or from the ring buffer of clock-stamped
 * samples that AddSample fills, setting sampled_ until the next SetSignal. RecomputeTimeBase
 * derives TimePerDiv from the set frequency, but DrawSampledTrace overwrites it from the measured
 * frequency on every paint. mousePressEvent hit-tests the button rectangles saved during the last
 * paint.
 */
#include "ide/simulator/widgets/oscilloscope.h"

#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"

namespace {
// Fixed-point text, e.g. Fixed(1234.5, 2) gives "1234.50".
QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }
}  // namespace

// The plot area and the trace's two levels.
struct TOscilloscope::Plot {
  int x0 = 50;
  int y0 = 28;
  // Render sets pw = w - 62 and ph = h - 74 around the fixed 50 and 28 offsets, leaving room for
  // labels, header and buttons; at 320x200 the plot is 258x126, with the levels at rows 43 and
  // 139.
  int pw = 0;
  int ph = 0;
  int top = 0;
  int bottom = 0;
};

TOscilloscope::TOscilloscope(QWidget* parent) : TSimWidget(parent) {
  resize(sizeHint());
  // The default stamp is the steady clock in nanoseconds, which never runs backwards.
  clock_ = [] {
    return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
  };
}

void TOscilloscope::SetClock(std::function<std::int64_t()> nanoseconds) {
  if (nanoseconds) clock_ = std::move(nanoseconds);
}

// Rejects non-finite values and changes under the threshold, e.g. 1000 followed by 1000.005 keeps
// 1000; returns true only when it stored the value, so callers repaint only on a change.
bool TOscilloscope::SetChanged(double& field, double value, double threshold) {
  if (!std::isfinite(value) || std::fabs(value - field) < threshold) return false;
  field = value;
  return true;
}

void TOscilloscope::SetFrequency(double value) {
  if (!SetChanged(frequency_, std::max(0.0, value), 0.01)) return;
  RecomputeTimeBase();
  Invalidate();
}

void TOscilloscope::SetDutyRatio(double value) {
  if (SetChanged(dutyRatio_, ClampFloat(value, 0.0, 1.0), 0.0001)) Invalidate();
}

void TOscilloscope::SetVoltageHigh(double value) {
  if (SetChanged(voltageHigh_, value, 0.001)) Invalidate();
}

void TOscilloscope::SetVoltageLow(double value) {
  if (SetChanged(voltageLow_, value, 0.001)) Invalidate();
}

// This does not leave automatic mode; while that mode is on with a positive frequency, the next
// Render recomputes the time base and replaces this value.
void TOscilloscope::SetTimePerDiv(double value) {
  if (SetChanged(timePerDiv_, std::max(1e-9, value), 1e-12)) Invalidate();
}

void TOscilloscope::SetAutoTimeBase(bool value) {
  if (value == autoTimeBase_) return;
  autoTimeBase_ = value;
  RecomputeTimeBase();
  Invalidate();
}

void TOscilloscope::SetCyclesToShow(int value) {
  // Clamped before the comparison, so "-" at 1 or "+" at 20 does nothing.
  value = ClampInt(value, 1, 20);
  if (value == cyclesToShow_) return;
  cyclesToShow_ = value;
  RecomputeTimeBase();
  Invalidate();
}

void TOscilloscope::SetHDivisions(int value) { Assign(hDivisions_, ClampInt(value, 4, 20)); }
void TOscilloscope::SetVDivisions(int value) { Assign(vDivisions_, ClampInt(value, 4, 16)); }
void TOscilloscope::SetBackgroundColor(const QColor& value) { Assign(backgroundColor_, value); }
void TOscilloscope::SetGridColor(const QColor& value) { Assign(gridColor_, value); }
void TOscilloscope::SetTextColor(const QColor& value) { Assign(textColor_, value); }
void TOscilloscope::SetChannelLabel(const QString& value) { Assign(channelLabel_, value); }
void TOscilloscope::SetShowInfo(bool value) { Assign(showInfo_, value); }
void TOscilloscope::SetShowMeasure(bool value) { Assign(showMeasure_, value); }

// Repaints unconditionally; the default trace (64, 255, 64) yields glow (29, 115, 29).
void TOscilloscope::SetTraceColor(const QColor& value) {
  traceColor_ = value;
  glowColor_ = Darken(value, 0.55);
  Invalidate();
}

void TOscilloscope::RecomputeTimeBase() {
  // Example: 3 cycles at 1 kHz over 10 divisions gives 0.3 ms/div; at 0.01 Hz the result would be
  // 30 s and clamps to 10.
  if (!autoTimeBase_ || !(frequency_ > 0)) return;
  const int divisions = hDivisions_ <= 0 ? 10 : hDivisions_;
  timePerDiv_ = ClampFloat(cyclesToShow_ / frequency_ / divisions, 1e-9, 10.0);
}

void TOscilloscope::SetSignal(double frequency, double duty, const QString& label) {
  // Leaving sampled mode changes the picture too, so it counts as a change.
  bool changed = sampled_;
  // Samples are not cleared, so a later AddSample continues the old buffer and time zero.
  sampled_ = false;
  // A negative frequency becomes 0 and an infinite one is skipped; here a change must exceed the
  // threshold, while SetChanged accepts one equal to it.
  frequency = std::max(0.0, frequency);
  if (std::isfinite(frequency) && std::fabs(frequency - frequency_) > 0.01) {
    frequency_ = frequency;
    changed = true;
  }
  duty = ClampFloat(duty, 0.0, 1.0);
  if (std::isfinite(duty) && std::fabs(duty - dutyRatio_) > 0.0001) {
    dutyRatio_ = duty;
    changed = true;
  }
  if (label != channelLabel_) {
    channelLabel_ = label;
    changed = true;
  }
  if (!changed) return;
  RecomputeTimeBase();
  Invalidate();
}

void TOscilloscope::AddSample(double value) {
  const std::int64_t now = clock_();
  if (!timeZeroSet_) {
    timeZero_ = now;
    timeZeroSet_ = true;
  }
  // sampleIndex_ is the next slot to write, and the count stops at 4096, so once full the oldest
  // entry is overwritten: after 4100 samples the index is 4 and slot 4 holds the oldest.
  samples_[size_t(sampleIndex_)] = {double(now - timeZero_) / 1e9, value};
  sampleIndex_ = (sampleIndex_ + 1) % kSampleCapacity;
  if (sampleCount_ < kSampleCapacity) ++sampleCount_;
  sampled_ = true;
  Invalidate();
}

void TOscilloscope::MeasureSamples() {
  // Reset first, so an unmeasurable buffer reports 0 rather than a stale result.
  measuredFrequency_ = 0;
  measuredDuty_ = 0;
  if (sampleCount_ <= 2) return;
  // Edges are crossings of the midpoint, 1.65 V for 3.3/0; a value equal to it counts as low.
  const double threshold = (voltageHigh_ + voltageLow_) / 2;
  // The oldest slot is the index minus the count, wrapped: 0 until the buffer fills, then
  // sampleIndex_ itself.
  const int first = (sampleIndex_ - sampleCount_ + kSampleCapacity) % kSampleCapacity;
  std::vector<double> rising;
  std::vector<double> falling;
  bool high = samples_[size_t(first)].value > threshold;
  for (int i = 1; i < sampleCount_; ++i) {
    const Sample& s = samples_[size_t((first + i) % kSampleCapacity)];
    const bool now = s.value > threshold;
    if (now && !high) rising.push_back(s.time);
    if (!now && high) falling.push_back(s.time);
    high = now;
  }
  if (rising.size() >= 2) {
    // Frequency comes from the span of the rising edges: rises at 0, 0.01 and 0.02 s give 2
    // periods over 0.02 s, which is 100 Hz.
    const double span = rising.back() - rising.front();
    if (span > 0) measuredFrequency_ = double(rising.size() - 1) / span;
  }
  if (rising.empty() || falling.empty() || !(measuredFrequency_ > 0)) return;
  double total = 0;
  int count = 0;
  size_t f = 0;
  // Each rising edge pairs with the first falling edge after it, and the mean high time times the
  // frequency is the duty, e.g. 3 ms at 100 Hz gives 0.3; rises left without a later fall are
  // dropped.
  for (const double r : rising) {
    while (f < falling.size() && falling[f] <= r) ++f;
    if (f == falling.size()) break;
    total += falling[f] - r;
    ++count;
  }
  if (count > 0) measuredDuty_ = ClampFloat(total / count * measuredFrequency_, 0.0, 1.0);
}

QString TOscilloscope::FormatFrequency(double hertz) {
  // Non-positive and NaN give "0 Hz"; 2.5e6 gives "2.50 MHz", 1500 gives "1.50 kHz" and 50 gives
  // "50.0 Hz".
  if (!(hertz > 0)) return QStringLiteral("0 Hz");
  if (hertz >= 1e6) return Fixed(hertz / 1e6, 2) + " MHz";
  if (hertz >= 1000) return Fixed(hertz / 1000, 2) + " kHz";
  return Fixed(hertz, 1) + " Hz";
}

QString TOscilloscope::FormatTime(double seconds) {
  // Zero prints as a bare "0", as on the first axis label; 2.5 ms gives "2.50 ms" and 0.0003 s
  // gives "300.00 µs".
  if (!(seconds > 0)) return QStringLiteral("0");
  if (seconds >= 1) return Fixed(seconds, 2) + " s";
  if (seconds >= 0.001) return Fixed(seconds * 1000, 2) + " ms";
  return Fixed(seconds * 1e6, 2) + QString::fromUtf8(" µs");
}

QString TOscilloscope::HeaderText() const {
  // The order is the explicit label, then the measured frequency in sampled mode, then the set
  // frequency, then no signal; sampled mode without a measurement falls through to the PWM
  // frequency.
  if (!channelLabel_.isEmpty()) return channelLabel_;
  if (sampled_ && measuredFrequency_ > 0) return "CH1  " + FormatFrequency(measuredFrequency_) + "  (sampled)";
  if (frequency_ > 0) return "CH1  " + FormatFrequency(frequency_);
  return QStringLiteral("CH1  No signal");
}

QString TOscilloscope::TimeBaseText() const { return FormatTime(timePerDiv_) + "/div"; }

QStringList TOscilloscope::MeasureLines() const {
  // The mode picks measured or set values, while Vpp always comes from the configured levels; 1
  // kHz at duty 0.25 gives 1.00 kHz, 1.00 ms, 25.0% and 3.3V.
  const double f = sampled_ ? measuredFrequency_ : frequency_;
  const double duty = sampled_ ? measuredDuty_ : dutyRatio_;
  if (!(f > 0)) return {};
  return {"Freq: " + FormatFrequency(f), "T:    " + FormatTime(1 / f), "Duty: " + Fixed(duty * 100, 1) + "%",
          "Vpp:  " + Fixed(voltageHigh_ - voltageLow_, 1) + "V"};
}

void TOscilloscope::mousePressEvent(QMouseEvent* event) {
  // The rectangles are those of the last paint; Render empties them first and refills them only in
  // automatic mode, so clicks do nothing otherwise.
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (minusButton_.contains(p)) {
    SetCyclesToShow(cyclesToShow_ - 1);
  } else if (plusButton_.contains(p)) {
    SetCyclesToShow(cyclesToShow_ + 1);
  }
}

void TOscilloscope::Render(Canvas& canvas, int w, int h) {
  RecomputeTimeBase();
  canvas.Fill(backgroundColor_);
  // Cleared on each paint, so the buttons stop responding when this paint returns early or
  // automatic mode is off.
  minusButton_ = QRect();
  plusButton_ = QRect();
  Plot plot;
  plot.pw = w - 62;
  plot.ph = h - 74;
  if (plot.pw < 20 || plot.ph < 20) return;
  const int margin = RoundEven(plot.ph * 0.12);
  plot.top = plot.y0 + margin;
  plot.bottom = plot.y0 + plot.ph - margin;
  if (plot.top >= plot.bottom) {
    plot.top = plot.y0 + 2;
    plot.bottom = plot.y0 + plot.ph - 2;
  }

  canvas.OutlineRect({plot.x0, plot.y0, plot.x0 + plot.pw, plot.y0 + plot.ph}, gridColor_);
  DrawGraticule(canvas, plot);
  // The trace is drawn over the graticule, and the labels come after the trace, so the sampled
  // mode's time base is current when they are drawn.
  if (sampled_) {
    DrawSampledTrace(canvas, plot);
  } else {
    DrawPwmTrace(canvas, plot);
  }
  DrawLabels(canvas, plot);
  if (showInfo_) DrawHeader(canvas, plot);
  if (showMeasure_) DrawMeasurements(canvas, plot);
  if (autoTimeBase_) DrawCycleButtons(canvas, plot);
}

void TOscilloscope::DrawGraticule(Canvas& canvas, const Plot& plot) {
  const int xc = plot.x0 + plot.pw / 2;
  const int yc = plot.y0 + plot.ph / 2;
  // Minor ticks sit at fifths of a division along the centre axes, 3 pixels long, skipping every
  // fifth position where a division line falls: 40 of 50 for 10 divisions.
  for (int i = 1; i <= hDivisions_ * 5; ++i) {
    if (i % 5 == 0) continue;
    const int x = plot.x0 + RoundEven(double(i) * plot.pw / (hDivisions_ * 5));
    for (int d = -1; d <= 1; ++d) canvas.Pixel(x, yc + d, minorTickColor_);
  }
  for (int j = 1; j <= vDivisions_ * 5; ++j) {
    if (j % 5 == 0) continue;
    const int y = plot.y0 + RoundEven(double(j) * plot.ph / (vDivisions_ * 5));
    for (int d = -1; d <= 1; ++d) canvas.Pixel(xc + d, y, minorTickColor_);
  }
  for (int k = 1; k < hDivisions_; ++k) {
    const int x = plot.x0 + RoundEven(double(plot.pw) * k / hDivisions_);
    for (int y = plot.y0; y < plot.y0 + plot.ph; y += 4) canvas.Pixel(x, y, gridColor_);
  }
  for (int k = 1; k < vDivisions_; ++k) {
    const int y = plot.y0 + RoundEven(double(plot.ph) * k / vDivisions_);
    for (int x = plot.x0; x < plot.x0 + plot.pw; x += 4) canvas.Pixel(x, y, gridColor_);
  }
  const QColor centre = Lighten(gridColor_, 0.15);
  for (int x = plot.x0; x < plot.x0 + plot.pw; x += 2) canvas.Pixel(x, yc, centre);
  for (int y = plot.y0; y < plot.y0 + plot.ph; y += 2) canvas.Pixel(xc, y, centre);
}

void TOscilloscope::DrawTrace(Canvas& canvas, const Plot& plot, const std::vector<QPoint>& points) {
  // Clipped one pixel inside the frame; the 6-wide glow goes first, so the 2-wide trace is drawn
  // over its middle.
  canvas.Clip({plot.x0 + 1, plot.y0 + 1, plot.x0 + plot.pw - 1, plot.y0 + plot.ph - 1});
  canvas.Polyline(points, glowColor_, 6);
  canvas.Polyline(points, traceColor_, 2);
  canvas.Clip({});
}

void TOscilloscope::DrawPwmTrace(Canvas& canvas, const Plot& plot) {
  const int right = plot.x0 + plot.pw;
  const auto flat = [&](int y) { DrawTrace(canvas, plot, {{plot.x0, y}, {right, y}}); };
  // Without a frequency, or at duty 0 or 1, the signal is a constant level: a flat line at the top
  // or the bottom.
  if (!(frequency_ > 0)) {
    flat(dutyRatio_ >= 0.5 ? plot.top : plot.bottom);
    return;
  }
  const double span = hDivisions_ * timePerDiv_;
  if (!(span > 0)) return;
  if (dutyRatio_ <= 0 || dutyRatio_ >= 1) {
    flat(dutyRatio_ >= 1 ? plot.top : plot.bottom);
    return;
  }
  const double period = 1 / frequency_;
  const double high = dutyRatio_ * period;
  const double perPixel = span / plot.pw;
  // Two cycles beyond the span make sure the right edge is reached; the cap bounds the point list
  // at 5000 cycles.
  const int cycles = ClampInt(RoundEven(span / period) + 2, 1, kMaxCycles);
  std::vector<QPoint> points;
  points.reserve(size_t(cycles) * 4 + 1);
  // Each cycle adds the rise, the top, the fall and the low run to its end, and the next cycle
  // starts at that x. At 1 kHz, duty 0.25 and 3 ms across 258 pixels, cycle 0 rises at 50, falls
  // at 72 and ends at 136, and cycle 4 starts past the right edge.
  for (int k = 0; k < cycles; ++k) {
    const double t = k * period;
    const int xs = plot.x0 + RoundEven(t / perPixel);
    if (xs > right) break;
    const int xh = plot.x0 + RoundEven((t + high) / perPixel);
    const int xe = plot.x0 + RoundEven((t + period) / perPixel);
    points.emplace_back(xs, plot.bottom);
    points.emplace_back(xs, plot.top);
    points.emplace_back(xh, plot.top);
    points.emplace_back(xh, plot.bottom);
    points.emplace_back(xe, plot.bottom);
  }
  DrawTrace(canvas, plot, points);
}

void TOscilloscope::DrawSampledTrace(Canvas& canvas, const Plot& plot) {
  const int right = plot.x0 + plot.pw;
  if (sampleCount_ <= 1) {
    DrawTrace(canvas, plot, {{plot.x0, plot.bottom}, {right, plot.bottom}});
    return;
  }
  MeasureSamples();
  // The window ends at the newest sample and spans CyclesToShow measured periods, or 0.1 s without
  // a measurement; e.g. 3 cycles at 100 Hz is 30 ms, which is 3 ms/div.
  const double span = measuredFrequency_ > 0 ? cyclesToShow_ / measuredFrequency_ : 0.1;
  timePerDiv_ = span / hDivisions_;
  const int first = (sampleIndex_ - sampleCount_ + kSampleCapacity) % kSampleCapacity;
  const int newest = (sampleIndex_ - 1 + kSampleCapacity) % kSampleCapacity;
  const double end = samples_[size_t(newest)].time;
  const double start = end - span;
  const double range = voltageHigh_ - voltageLow_;
  std::vector<QPoint> points;
  for (int i = 0; i < sampleCount_; ++i) {
    const Sample& s = samples_[size_t((first + i) % kSampleCapacity)];
    if (s.time < start) continue;
    if (s.time > end) break;
    const int x = plot.x0 + RoundEven(plot.pw * (s.time - start) / span);
    // The low level maps to the bottom row and the high level to the top, clamped into that band;
    // with 3.3/0 and rows 43..139, 1.0 V lands at row 110. A zero or negative range draws the
    // centre row.
    const int y = range <= 0 ? (plot.top + plot.bottom) / 2
                             : ClampInt(plot.bottom - RoundEven((plot.bottom - plot.top) * (s.value - voltageLow_) / range),
                                        plot.top, plot.bottom);
    // Steps, not slopes: a move in x first runs flat at the old level, then a move in y goes
    // straight up or down.
    if (!points.empty()) {
      const QPoint previous = points.back();
      if (x != previous.x()) points.emplace_back(x, previous.y());
      if (y != previous.y()) points.emplace_back(x, y);
    } else {
      points.emplace_back(x, y);
    }
  }
  if (points.empty()) return;
  points.emplace_back(right, points.back().y());
  DrawTrace(canvas, plot, points);
}

void TOscilloscope::DrawLabels(Canvas& canvas, const Plot& plot) {
  const QFont font = MonoFont(7, false);
  const int lineHeight = LineHeight(font);
  for (int i = 0; i <= hDivisions_; ++i) {
    // Labels go on even divisions and the last one: 0, 2, 4, 6, 8, 10 for 10 divisions, and 0, 2,
    // 4, 6, 8, 9 for 9.
    if (i % 2 != 0 && i != hDivisions_) continue;
    const int x = plot.x0 + RoundEven(double(i) * plot.pw / hDivisions_);
    const int top = plot.y0 + plot.ph + 4;
    canvas.Text({x - 60, top, x + 60, top + lineHeight}, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                FormatTime(i * timePerDiv_), font, axisLabelColor_);
  }
  double range = voltageHigh_ - voltageLow_;
  // A zero or negative range still spaces the labels, stepping down from VoltageHigh by 3.3 over
  // the full height.
  if (!(range > 0)) range = 3.3;
  for (int j = 0; j <= vDivisions_; ++j) {
    if (j % 2 != 0 && j != vDivisions_) continue;
    const int y = plot.y0 + RoundEven(double(j) * plot.ph / vDivisions_);
    const double volts = voltageHigh_ - double(j) / vDivisions_ * range;
    canvas.Text({0, y - lineHeight, plot.x0 - 6, y + lineHeight}, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                Fixed(volts, 1) + "V", font, axisLabelColor_);
  }
}

void TOscilloscope::DrawHeader(Canvas& canvas, const Plot& plot) {
  const QFont bold = MonoFont(8, true);
  const QFont regular = MonoFont(8, false);
  canvas.TextAt(plot.x0 + 4, 4, HeaderText(), bold, traceColor_);
  canvas.Text({0, 4, plot.x0 + plot.pw - 4, 4 + LineHeight(regular)}, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
              TimeBaseText(), regular, textColor_);
}

void TOscilloscope::DrawMeasurements(Canvas& canvas, const Plot& plot) {
  const QStringList lines = MeasureLines();
  if (lines.isEmpty()) return;
  const QFont font = MonoFont(7, false);
  const int h = LineHeight(font);
  const int right = plot.x0 + plot.pw;
  canvas.OutlineRoundRect({right - 136, plot.y0 + 6, right - 6, plot.y0 + 4 * h + 22}, 4, gridColor_,
                          MixColor(backgroundColor_, Qt::black, 0.4));
  for (int k = 0; k < lines.size(); ++k) canvas.TextAt(right - 130, plot.y0 + 10 + k * (h + 2), lines[k], font, textColor_);
}

void TOscilloscope::DrawCycleButtons(Canvas& canvas, const Plot& plot) {
  const int top = plot.y0 + plot.ph + 24;
  // The buttons are 22x16 and sit 24 pixels below the plot: "-" at x0 + 4 and "+" at x0 + 30,
  // since QRect::right() is left + width - 1; the count text starts at x0 + 58.
  minusButton_ = QRect(plot.x0 + 4, top, 22, 16);
  plusButton_ = QRect(minusButton_.right() + 1 + 4, top, 22, 16);
  const QFont bold = MonoFont(8, true);
  const QColor face = MixColor(backgroundColor_, gridColor_, 0.5);
  for (const auto& [button, text] : {std::pair{minusButton_, QStringLiteral("-")}, std::pair{plusButton_, QStringLiteral("+")}}) {
    const Box box{button.left(), button.top(), button.left() + button.width(), button.top() + button.height()};
    canvas.OutlineRoundRect(box, 3, gridColor_, face);
    canvas.Text(box, Qt::AlignCenter | Qt::TextSingleLine, text, bold, textColor_);
  }
  const QFont regular = MonoFont(7, false);
  canvas.Text({plot.x0 + 58, top, plot.x0 + 200, top + 16}, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              QString::number(cyclesToShow_) + "c", regular, textColor_);
}
