/*
 * Produces a simulated analog voltage: while running, a QTimer calls Tick every IntervalMS, and
 * Tick takes either a random value scaled into VoltageMin..VoltageMax or the next value from
 * PlaybackVoltage, which advances a playback clock through the loaded CSV points. Each value
 * becomes the current voltage and a 0..4095 reading through AdcFor, and it is written into a
 * 128-slot ring that History unrolls oldest first for Render's plot. Start, SetMode, LoadCSV and
 * ClearCSV reset the playback clock. PlaybackVoltage can itself call Stop when a non-looping file
 * runs out.
 */
#include "ide/simulator/widgets/signal_generator.h"

#include <QFile>
#include <QLocale>

#include <chrono>
#include <memory>
#include <cmath>
#include <random>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"
#include "platform/bounded_file.h"

TSignalPoints ParseSignalCSV(const QString& text) {
  TSignalPoints points;
  // A default QLocale follows the default locale, so the decimal separator accepted here depends
  // on that setting.
  const QLocale locale;
  for (const QStringView raw : QStringView(text).split(u'\n')) {
    const QStringView line = raw.trimmed();
    if (line.isEmpty() || line.front() == u'#') continue;
    // A comma wins over a semicolon: "10;1.5" splits at index 2 only because the line has no
    // comma.
    qsizetype split = line.indexOf(u',');
    if (split < 0) split = line.indexOf(u';');
    if (split < 0) continue;
    bool timeOk = false;
    bool voltageOk = false;
    const double time = locale.toDouble(line.left(split).trimmed(), &timeOk);
    const double voltage = locale.toDouble(line.mid(split + 1).trimmed(), &voltageOk);
    // Points keep file order and are not sorted by time; PlaybackVoltage's segment search relies
    // on that order.
    if (timeOk && voltageOk && std::isfinite(time) && std::isfinite(voltage)) points.push_back({time, voltage});
  }
  return points;
}

TSignalGenerator::TSignalGenerator(QWidget* parent) : TSimWidget(parent) {
  resize(sizeHint());
  // The engine is reached through a shared pointer so the non-mutable lambda can advance it, and
  // copies of random_ draw from one sequence.
  auto engine = std::make_shared<std::mt19937_64>(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  random_ = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
  timer_.setInterval(intervalMS_);
  connect(&timer_, &QTimer::timeout, this, &TSignalGenerator::Tick);
}

TSignalGenerator::~TSignalGenerator() { timer_.stop(); }

void TSignalGenerator::SetRandomSource(std::function<double()> source) {
  // An empty function is ignored, so Tick always has a source to call.
  if (source) random_ = std::move(source);
}

void TSignalGenerator::Start() {
  if (running_) return;
  // Only CSV mode rewinds on Start; the history is kept in both modes.
  if (mode_ == smCSV) playbackTime_ = 0;
  running_ = true;
  timer_.setInterval(intervalMS_);
  timer_.start();
  Invalidate();
}

void TSignalGenerator::Stop() {
  if (!running_) return;
  running_ = false;
  timer_.stop();
  Invalidate();
}

void TSignalGenerator::SetRunning(bool value) {
  if (value) {
    Start();
  } else {
    Stop();
  }
}

void TSignalGenerator::SetMode(TSignalMode value) {
  if (value == mode_) return;
  mode_ = value;
  // The history is emptied so the plot never joins values from two modes.
  historyIndex_ = 0;
  historyCount_ = 0;
  if (mode_ == smCSV) playbackTime_ = 0;
  Invalidate();
}

void TSignalGenerator::SetIntervalMS(int value) {
  // Out-of-range values are pulled to the nearest end: 3 becomes 10 and 9000 becomes 5000.
  value = ClampInt(value, 10, 5000);
  if (value == intervalMS_) return;
  intervalMS_ = value;
  timer_.setInterval(value);
}

void TSignalGenerator::SetVoltageMin(double value) {
  // NaN and infinities are rejected. VoltageMin may pass VoltageMax; Range then falls back to 3.3.
  if (!std::isfinite(value) || std::fabs(value - voltageMin_) < 0.001) return;
  voltageMin_ = value;
  Invalidate();
}

void TSignalGenerator::SetVoltageMax(double value) {
  if (!std::isfinite(value) || std::fabs(value - voltageMax_) < 0.001) return;
  voltageMax_ = value;
  Invalidate();
}

void TSignalGenerator::SetBackgroundColor(const QColor& value) { Assign(backgroundColor_, value); }
void TSignalGenerator::SetGridColor(const QColor& value) { Assign(gridColor_, value); }
void TSignalGenerator::SetTextColor(const QColor& value) { Assign(textColor_, value); }
void TSignalGenerator::SetBorderColor(const QColor& value) { Assign(borderColor_, value); }

void TSignalGenerator::SetTraceColor(const QColor& value) {
  traceColor_ = value;
  fillColor_ = MixColor(value, Qt::black, 0.55);
  Invalidate();
}

bool TSignalGenerator::LoadCSV(const QString& fileName, QString* error) {
  // Clearing first means a failed read leaves no points and Loaded false.
  ClearCSV();
  const std::string path = QFile::encodeName(fileName).toStdString();
  std::string bytes;
  const FileReadStatus status = ReadRegularFile(path, kMaxCsvBytes, bytes);
  if (status.kind == FileReadStatus::Ok) {
    points_ = ParseSignalCSV(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  } else if (error != nullptr) {
    *error = QString::fromStdString(DescribeFileRead(status, "Signal CSV file", path, kMaxCsvBytes));
  }
  // A readable file with no usable line also returns false, but error is only written when the
  // read itself failed.
  loaded_ = !points_.empty();
  playbackTime_ = 0;
  Invalidate();
  return loaded_;
}

void TSignalGenerator::ClearCSV() {
  points_.clear();
  loaded_ = false;
  playbackTime_ = 0;
}

double TSignalGenerator::Range() const {
  const double range = voltageMax_ - voltageMin_;
  // A non-positive span is replaced so AdcFor and the plot never divide by zero or by a negative
  // span.
  return range > 0 ? range : 3.3;
}

int TSignalGenerator::AdcFor(double voltage) const {
  // Example: with range 0..3.3, 1.1 V gives 1/3 * 4095 = 1365; -1 V clamps to 0 and 5 V to 4095.
  return RoundEven(ClampFloat((voltage - voltageMin_) / Range(), 0.0, 1.0) * 4095);
}

double TSignalGenerator::PlaybackVoltage() {
  if (points_.empty()) return 0;
  // The clock advances before the lookup, so the first sample after a rewind is at one interval,
  // not at 0.
  playbackTime_ += intervalMS_;
  const TSignalPoint& last = points_.back();
  if (playbackTime_ > last.time) {
    if (!loopEnabled_) {
      Stop();
      return last.voltage;
    }
    // Looping wraps by the file's last time: with the last point at 1000 ms, a clock of 1020
    // becomes 20.
    playbackTime_ -= last.time;
  }
  const double t = playbackTime_;
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const TSignalPoint& a = points_[i];
    const TSignalPoint& b = points_[i + 1];
    if (a.time <= t && t <= b.time) {
      // Example: for a = (100 ms, 1.0 V), b = (200 ms, 3.0 V) and t = 150, f = 0.5 gives 2.0 V.
      // Segments under 0.001 ms take a's voltage instead of dividing by almost zero.
      const double f = std::fabs(b.time - a.time) < 0.001 ? 0.0 : (t - a.time) / (b.time - a.time);
      return a.voltage + (b.voltage - a.voltage) * f;
    }
  }
  // A time in no segment, such as one before the first point, gets the last voltage.
  return last.voltage;
}

void TSignalGenerator::Tick() {
  // In CSV mode without points, PlaybackVoltage yields 0.
  const double v = mode_ == smRandom ? voltageMin_ + (voltageMax_ - voltageMin_) * random_() : PlaybackVoltage();
  voltage_ = v;
  adcValue_ = AdcFor(v);
  history_[size_t(historyIndex_)] = v;
  // The write index wraps at 128, and the count stops growing at 128, the number of valid slots.
  historyIndex_ = (historyIndex_ + 1) % kHistorySize;
  if (historyCount_ < kHistorySize) ++historyCount_;
  emit OnValueChanged();
  Invalidate();
}

std::vector<double> TSignalGenerator::History() const {
  std::vector<double> values;
  values.reserve(size_t(historyCount_));
  // The oldest slot is (128 + index - count) % 128. After 130 ticks, the index is 2 and the count
  // 128, so reading starts at slot 2.
  for (int i = 0; i < historyCount_; ++i) values.push_back(history_[size_t((kHistorySize + historyIndex_ + i - historyCount_) % kHistorySize)]);
  return values;
}

QString TSignalGenerator::ModeText() const {
  if (mode_ == smRandom) return QStringLiteral("RND");
  return loaded_ ? QStringLiteral("CSV") : QStringLiteral("CSV (empty)");
}

void TSignalGenerator::Render(Canvas& canvas, int w, int h) {
  canvas.Fill(backgroundColor_);
  for (int i = 1; i <= 3; ++i) {
    // Three dotted lines split the inner height, 4 px from each edge, into quarters.
    const int y = RoundEven((h - 8) * i / 4.0) + 4;
    for (int x = 4; x < w - 4; x += 2) canvas.Pixel(x, y, gridColor_);
  }
  canvas.FillRect({4, h / 2, w - 4, h / 2 + 1}, MixColor(gridColor_, traceColor_, 0.15));
  canvas.OutlineRoundRect({0, 0, w, h}, 4, borderColor_);

  // A line needs two samples and an inner area of at least 10 x 10 px.
  if (historyCount_ >= 2 && w - 8 >= 10 && h - 8 >= 10) {
    const std::vector<double> values = History();
    std::vector<QPoint> points;
    points.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      const double level = ClampFloat((values[i] - voltageMin_) / Range(), 0.0, 1.0);
      // Samples spread over the whole inner width whatever their number, and y is flipped so
      // VoltageMin sits at the bottom.
      points.emplace_back(RoundEven((w - 8) * double(i) / double(values.size() - 1)) + 4,
                          RoundEven((h - 8) * (1 - level)) + 4);
    }
    // A wide, darker stroke under the narrow trace gives the line its glow.
    canvas.Polyline(points, fillColor_, 4);
    canvas.Polyline(points, traceColor_, 2);
  }

  const QFont bold = MonoFont(7, true);
  const QFont regular = MonoFont(7, false);
  const int lineHeight = LineHeight(regular);
  const QColor dim = MixColor(textColor_, Qt::black, 0.3);
  const int right = Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine;
  canvas.TextAt(6, 5, ModeText(), bold, MixColor(textColor_, traceColor_, 0.5));
  canvas.Text({0, 5, w - 6, 5 + lineHeight}, right, running_ ? QStringLiteral("● RUN") : QStringLiteral("■ STOP"), bold,
              running_ ? traceColor_ : dim);
  const int bottom = h - lineHeight - 5;
  canvas.TextAt(6, bottom, QString::number(voltage_, 'f', 2) + "V", regular, textColor_);
  canvas.Text({0, bottom, w - 6, bottom + lineHeight}, right,
              QString::number(voltageMin_, 'f', 1) + "-" + QString::number(voltageMax_, 'f', 1) + "V", regular, dim);
}
