// TOscilloscope: a one-channel scope display. In PWM mode it draws the ideal
// square wave of a frequency and duty ratio (SetSignal); in sampled mode it
// draws level samples fed at the caller's polling rate (AddSample), stamped
// by a steady clock, and measures frequency and duty from their edges. With
// the automatic time base the plot spans CyclesToShow cycles, changed by the
// "-" and "+" buttons under the plot.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ide/simulator/widgets/sim_widget.h"

class TOscilloscope : public TSimWidget {
  Q_OBJECT
  Q_PROPERTY(double Frequency READ Frequency WRITE SetFrequency)
  Q_PROPERTY(double DutyRatio READ DutyRatio WRITE SetDutyRatio)
  Q_PROPERTY(double VoltageHigh READ VoltageHigh WRITE SetVoltageHigh)
  Q_PROPERTY(double VoltageLow READ VoltageLow WRITE SetVoltageLow)
  Q_PROPERTY(double TimePerDiv READ TimePerDiv WRITE SetTimePerDiv)
  Q_PROPERTY(bool AutoTimeBase READ AutoTimeBase WRITE SetAutoTimeBase)
  Q_PROPERTY(int CyclesToShow READ CyclesToShow WRITE SetCyclesToShow)
  Q_PROPERTY(int HDivisions READ HDivisions WRITE SetHDivisions)
  Q_PROPERTY(int VDivisions READ VDivisions WRITE SetVDivisions)
  Q_PROPERTY(QColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
  Q_PROPERTY(QColor GridColor READ GridColor WRITE SetGridColor)
  Q_PROPERTY(QColor TraceColor READ TraceColor WRITE SetTraceColor)
  Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor)
  Q_PROPERTY(QString ChannelLabel READ ChannelLabel WRITE SetChannelLabel)
  Q_PROPERTY(bool ShowInfo READ ShowInfo WRITE SetShowInfo)
  Q_PROPERTY(bool ShowMeasure READ ShowMeasure WRITE SetShowMeasure)

 public:
  static constexpr int kSampleCapacity = 4096;
  static constexpr int kMaxCycles = 5000;

  explicit TOscilloscope(QWidget* parent = nullptr);

  double Frequency() const { return frequency_; }
  double DutyRatio() const { return dutyRatio_; }
  double VoltageHigh() const { return voltageHigh_; }
  double VoltageLow() const { return voltageLow_; }
  double TimePerDiv() const { return timePerDiv_; }
  bool AutoTimeBase() const { return autoTimeBase_; }
  int CyclesToShow() const { return cyclesToShow_; }
  int HDivisions() const { return hDivisions_; }
  int VDivisions() const { return vDivisions_; }
  QColor BackgroundColor() const { return backgroundColor_; }
  QColor GridColor() const { return gridColor_; }
  QColor TraceColor() const { return traceColor_; }
  QColor TextColor() const { return textColor_; }
  QString ChannelLabel() const { return channelLabel_; }
  bool ShowInfo() const { return showInfo_; }
  bool ShowMeasure() const { return showMeasure_; }

  void SetFrequency(double value);    // negative becomes 0; changes under 0.01 ignored
  void SetDutyRatio(double value);    // clamped to 0..1; changes under 0.0001 ignored
  void SetVoltageHigh(double value);  // changes under 0.001 ignored
  void SetVoltageLow(double value);
  void SetTimePerDiv(double value);   // at least 1e-9; changes under 1e-12 ignored
  void SetAutoTimeBase(bool value);
  void SetCyclesToShow(int value);    // 1..20
  void SetHDivisions(int value);      // 4..20
  void SetVDivisions(int value);      // 4..16
  void SetBackgroundColor(const QColor& value);
  void SetGridColor(const QColor& value);
  // Also sets the glow colour to Darken(value, 0.55).
  void SetTraceColor(const QColor& value);
  void SetTextColor(const QColor& value);
  void SetChannelLabel(const QString& value);
  void SetShowInfo(bool value);
  void SetShowMeasure(bool value);

  // The PWM feed: leaves sampled mode and takes what really changed; repaints
  // only then, so it can be called every poll.
  void SetSignal(double frequency, double duty, const QString& label);
  // Records a level sample stamped by the clock and switches to sampled mode.
  void AddSample(double value);
  // The clock that stamps samples, in nanoseconds of a steady counter.
  void SetClock(std::function<std::int64_t()> nanoseconds);

  // Edges of the recorded samples: measured frequency and duty (0 when unknown).
  void MeasureSamples();
  double MeasuredFrequency() const { return measuredFrequency_; }
  double MeasuredDuty() const { return measuredDuty_; }
  bool Sampled() const { return sampled_; }
  int SampleCount() const { return sampleCount_; }

  // TimePerDiv = CyclesToShow / Frequency / HDivisions, clamped to 1e-9..10,
  // when the time base is automatic and there is a frequency.
  void RecomputeTimeBase();

  static QString FormatFrequency(double hertz);
  static QString FormatTime(double seconds);

  // The texts the display shows: the header's channel text and time base, and
  // the four lines of the measurement box (empty without a frequency).
  QString HeaderText() const;
  QString TimeBaseText() const;
  QStringList MeasureLines() const;

  // Where the "-" and "+" buttons were last drawn (empty when not shown).
  QRect MinusButton() const { return minusButton_; }
  QRect PlusButton() const { return plusButton_; }

  QSize sizeHint() const override { return QSize(320, 200); }

 protected:
  void Render(Canvas& canvas, int width, int height) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Plot;
  void DrawGraticule(Canvas& canvas, const Plot& plot);
  void DrawPwmTrace(Canvas& canvas, const Plot& plot);
  void DrawSampledTrace(Canvas& canvas, const Plot& plot);
  void DrawTrace(Canvas& canvas, const Plot& plot, const std::vector<QPoint>& points);
  void DrawLabels(Canvas& canvas, const Plot& plot);
  void DrawHeader(Canvas& canvas, const Plot& plot);
  void DrawMeasurements(Canvas& canvas, const Plot& plot);
  void DrawCycleButtons(Canvas& canvas, const Plot& plot);
  bool SetChanged(double& field, double value, double threshold);

  double frequency_ = 0;
  double dutyRatio_ = 0;
  double voltageHigh_ = 3.3;
  double voltageLow_ = 0;
  double timePerDiv_ = 0.001;
  bool autoTimeBase_ = true;
  int cyclesToShow_ = 3;
  int hDivisions_ = 10;
  int vDivisions_ = 8;
  QColor backgroundColor_{0x18, 0x0C, 0x0C};
  QColor gridColor_{0x2A, 0x3A, 0x2A};
  QColor traceColor_{0x40, 0xFF, 0x40};
  QColor textColor_{0x80, 0xD0, 0x80};
  QString channelLabel_;
  bool showInfo_ = true;
  bool showMeasure_ = true;

  QColor glowColor_{0x20, 0x58, 0x20};
  QColor minorTickColor_{0x15, 0x1F, 0x15};
  QColor axisLabelColor_{0x50, 0x70, 0x50};

  struct Sample {
    double time = 0;  // seconds since the first sample
    double value = 0;
  };
  bool sampled_ = false;
  std::array<Sample, kSampleCapacity> samples_{};
  int sampleIndex_ = 0;
  int sampleCount_ = 0;
  std::function<std::int64_t()> clock_;
  bool timeZeroSet_ = false;
  std::int64_t timeZero_ = 0;
  double measuredFrequency_ = 0;
  double measuredDuty_ = 0;
  QRect minusButton_;
  QRect plusButton_;
};
