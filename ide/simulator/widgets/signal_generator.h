// TSignalGenerator: produces a voltage every IntervalMS while running, either
// uniformly random between VoltageMin and VoltageMax or played back from CSV
// time/voltage points with linear interpolation, and turns it into a 12-bit
// ADC reading. A small plot shows the last 128 values.
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ide/simulator/widgets/sim_widget.h"

struct TSignalPoint {
  double time = 0;     // milliseconds
  double voltage = 0;  // volts
};
using TSignalPoints = std::vector<TSignalPoint>;

// The points of a signal CSV text: per line, trimmed, '#' comments and empty
// lines skipped; split at the first ',' or else the first ';'; both trimmed
// fields numbers in the default locale's decimal format (finite), else the
// line is skipped.
TSignalPoints ParseSignalCSV(const QString& text);

class TSignalGenerator : public TSimWidget {
  Q_OBJECT

 public:
  enum TSignalMode { smRandom, smCSV };
  Q_ENUM(TSignalMode)
  static constexpr int kHistorySize = 128;

 private:
  Q_PROPERTY(TSignalMode Mode READ Mode WRITE SetMode)
  Q_PROPERTY(bool Running READ Running WRITE SetRunning)
  Q_PROPERTY(bool LoopEnabled READ LoopEnabled WRITE SetLoopEnabled)
  Q_PROPERTY(int IntervalMS READ IntervalMS WRITE SetIntervalMS)
  Q_PROPERTY(double VoltageMin READ VoltageMin WRITE SetVoltageMin)
  Q_PROPERTY(double VoltageMax READ VoltageMax WRITE SetVoltageMax)
  Q_PROPERTY(QColor BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
  Q_PROPERTY(QColor TraceColor READ TraceColor WRITE SetTraceColor)
  Q_PROPERTY(QColor GridColor READ GridColor WRITE SetGridColor)
  Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

 public:
  explicit TSignalGenerator(QWidget* parent = nullptr);
  ~TSignalGenerator() override;

  TSignalMode Mode() const { return mode_; }
  bool Running() const { return running_; }
  bool LoopEnabled() const { return loopEnabled_; }
  int IntervalMS() const { return intervalMS_; }
  double VoltageMin() const { return voltageMin_; }
  double VoltageMax() const { return voltageMax_; }
  QColor BackgroundColor() const { return backgroundColor_; }
  QColor TraceColor() const { return traceColor_; }
  QColor GridColor() const { return gridColor_; }
  QColor TextColor() const { return textColor_; }
  QColor BorderColor() const { return borderColor_; }

  // A new mode empties the history (and in CSV mode restarts playback).
  void SetMode(TSignalMode value);
  void SetRunning(bool value);  // Start or Stop
  void SetLoopEnabled(bool value) { loopEnabled_ = value; }
  void SetIntervalMS(int value);  // 10..5000
  // Changes under 0.001 are ignored; the two are never compared.
  void SetVoltageMin(double value);
  void SetVoltageMax(double value);
  void SetBackgroundColor(const QColor& value);
  // Also sets the fill under the trace to MixColor(value, black, 0.55).
  void SetTraceColor(const QColor& value);
  void SetGridColor(const QColor& value);
  void SetTextColor(const QColor& value);
  void SetBorderColor(const QColor& value);

  void Start();
  void Stop();
  // Replaces the points with those of the file (none when it is missing or
  // holds no usable line); true when at least one point was read. Only a
  // regular file of at most kMaxCsvBytes is read; error (when given) says why
  // another one was not.
  bool LoadCSV(const QString& fileName, QString* error = nullptr);
  static constexpr uint64_t kMaxCsvBytes = uint64_t(16) << 20;
  void ClearCSV();

  // One step of the timer: a new voltage and ADC value, history, OnValueChanged.
  void Tick();
  // The random source: uniform in [0, 1). Seeded from the clock by default.
  void SetRandomSource(std::function<double()> source);

  double Voltage() const { return voltage_; }
  int AdcValue() const { return adcValue_; }
  // round(clamp((v - VoltageMin) / range, 0, 1) * 4095), range 3.3 when not positive.
  int AdcFor(double voltage) const;
  const TSignalPoints& Points() const { return points_; }
  bool Loaded() const { return loaded_; }
  double PlaybackTime() const { return playbackTime_; }
  // The plotted values, oldest first.
  std::vector<double> History() const;
  QString ModeText() const;
  QTimer& Timer() { return timer_; }

  QSize sizeHint() const override { return QSize(200, 80); }

 signals:
  void OnValueChanged();

 protected:
  void Render(Canvas& canvas, int width, int height) override;

 private:
  double PlaybackVoltage();
  double Range() const;

  TSignalMode mode_ = smRandom;
  bool running_ = false;
  bool loopEnabled_ = true;
  int intervalMS_ = 50;
  double voltageMin_ = 0;
  double voltageMax_ = 3.3;
  QColor backgroundColor_{0x18, 0x0C, 0x0C};
  QColor traceColor_{0x80, 0xFF, 0x40};
  QColor gridColor_{0x3E, 0x2A, 0x2A};
  QColor textColor_{0xA0, 0xD0, 0x80};
  QColor borderColor_{0x50, 0x3A, 0x3A};
  QColor fillColor_{0x30, 0x48, 0x20};

  double voltage_ = 0;
  int adcValue_ = 0;
  TSignalPoints points_;
  bool loaded_ = false;
  double playbackTime_ = 0;
  std::array<double, kHistorySize> history_{};
  int historyIndex_ = 0;
  int historyCount_ = 0;
  std::function<double()> random_;
  QTimer timer_;
};

using TSignalMode = TSignalGenerator::TSignalMode;
