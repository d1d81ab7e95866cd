// The signal generator: CSV playback with and without looping, the CSV
// reader, the ADC conversion, the setting rules and the plot's history.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

#include "ide/simulator/widgets/signal_generator.h"
#include "ide/support/fifo_watchdog.h"
#include "support/hostile_files.h"
#include "widget_probe.h"

namespace {

// A CSV file in a folder of the test's own.
struct CsvFile {
  // The folder is declared before path, so it exists when path is initialised from it and is
  // removed with the struct.
  QTemporaryDir dir;
  QString path;
  explicit CsvFile(const char* text) : path(dir.filePath("signal.csv")) {
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before LoadCSV reads it.
    std::ofstream(path.toStdString()) << text;
  }
};

// One expected state after a single Tick; time only labels failure messages.
struct Tick {
  double time;
  double voltage;
  int adc;
  bool running;
};

// Each entry advances the generator by exactly one Tick before its values are checked.
void ExpectTicks(TSignalGenerator& generator, const std::vector<Tick>& ticks) {
  for (const Tick& t : ticks) {
    generator.Tick();
    EXPECT_NEAR(generator.Voltage(), t.voltage, 1e-9) << "t = " << t.time;
    EXPECT_EQ(generator.AdcValue(), t.adc) << "t = " << t.time;
    EXPECT_EQ(generator.Running(), t.running) << "t = " << t.time;
  }
}

TEST(SignalGenerator, CsvPlaybackLoops) {
  // Fixes the default locale to C before numbers such as 3.3 are read.
  QLocale::setDefault(QLocale::c());
  CsvFile file("0,0\n100,3.3\n200,0\n");
  TSignalGenerator generator;
  ASSERT_TRUE(generator.LoadCSV(file.path));
  generator.SetMode(TSignalGenerator::smCSV);
  generator.Start();
  // Values are interpolated between points: at 50 the voltage is 1.65, whose ADC value 1.65 / 3.3
  // * 4095 = 2047.5 rounds to 2048; at 250 playback has wrapped past the 200 end to 50.
  ExpectTicks(generator, {{50, 1.65, 2048, true},
                          {100, 3.3, 4095, true},
                          {150, 1.65, 2048, true},
                          {200, 0, 0, true},
                          {250, 1.65, 2048, true}});
  EXPECT_DOUBLE_EQ(generator.PlaybackTime(), 50);
}

TEST(SignalGenerator, CsvPlaybackStopsAtTheEndWithoutLooping) {
  QLocale::setDefault(QLocale::c());
  CsvFile file("0,0\n100,3.3\n200,0\n");
  TSignalGenerator generator;
  generator.SetLoopEnabled(false);
  generator.LoadCSV(file.path);
  generator.SetMode(TSignalGenerator::smCSV);
  generator.Start();
  EXPECT_TRUE(generator.Timer().isActive());
  // Without looping, the tick past the last point holds its value 0, stops running and stops the
  // timer.
  ExpectTicks(generator, {{50, 1.65, 2048, true},
                          {100, 3.3, 4095, true},
                          {150, 1.65, 2048, true},
                          {200, 0, 0, true},
                          {250, 0, 0, false}});
  EXPECT_FALSE(generator.Timer().isActive());
}

TEST(SignalGenerator, CsvReading) {
  QLocale::setDefault(QLocale::c());
  // Comments, blank lines, a non-numeric time, a missing separator, trailing junk and nan are
  // skipped; ';' also separates, spaces and \r are trimmed, and exponents such as 1e1 and 1e-1 are
  // read.
  const TSignalPoints points = ParseSignalCSV(
      "# time,volts\n"
      "\n"
      "abc,1\n"
      "5;2.5\n"
      "  7 , 1.25 \r\n"
      "8,2;3\n"     // the rest after the first ',' is not a number
      "9\n"         // no separator
      "10,nan\n"    // not finite
      "1e1,1e-1\n");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].time, 5);
  EXPECT_EQ(points[0].voltage, 2.5);
  EXPECT_EQ(points[1].time, 7);
  EXPECT_EQ(points[1].voltage, 1.25);
  EXPECT_EQ(points[2].time, 10);
  EXPECT_EQ(points[2].voltage, 0.1);
}

TEST(SignalGenerator, MissingOrEmptyCsvGivesNoPoints) {
  QLocale::setDefault(QLocale::c());
  // A file holding only a comment and an unparseable line fails exactly like a path that does not
  // exist.
  CsvFile comments("# nothing\nx;y\n");
  TSignalGenerator generator;
  generator.SetMode(TSignalGenerator::smCSV);
  for (const QString& path : {comments.path, comments.dir.filePath("missing.csv")}) {
    EXPECT_FALSE(generator.LoadCSV(path));
    EXPECT_FALSE(generator.Loaded());
    EXPECT_EQ(generator.ModeText(), "CSV (empty)");
    generator.Tick();
    // With nothing loaded in CSV mode a tick gives 0 V.
    EXPECT_EQ(generator.Voltage(), 0);
  }
}

// Only a regular file is read: a FIFO would block the window until a writer
// came, a link to /dev/zero would fill the memory. Both are refused at once
// with the reason, and so is a file past the size limit.
TEST(SignalGenerator, CsvThatIsNoRegularFileOrTooLargeIsRefused) {
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("pipe.csv").toStdString();
  const std::string zero = dir.filePath("zero.csv").toStdString();
  const std::string huge = dir.filePath("huge.csv").toStdString();
  MakeFifo(fifo);
  MakeLinkToDevZero(zero);
  std::ofstream(huge) << "0,1\n";
  // Extending the file to one byte past the limit makes it too large without writing that much
  // data.
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(TSignalGenerator::kMaxCsvBytes + 1)), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "Signal CSV file is not a regular file: " + fifo},
      {zero, "Signal CSV file is not a regular file: " + zero},
      {huge, "Signal CSV file is too large: " + huge + " (" + std::to_string(TSignalGenerator::kMaxCsvBytes + 1) +
                 " bytes; at most " + std::to_string(TSignalGenerator::kMaxCsvBytes) + ")"},
  };
  TSignalGenerator generator;
  for (const auto& [path, message] : cases) {
    FifoWatchdog watchdog(fifo);  // lets a reader blocked on the FIFO go, so the test fails instead of hanging
    QString error;
    EXPECT_FALSE(generator.LoadCSV(QString::fromStdString(path), &error)) << path;
    EXPECT_FALSE(watchdog.fired()) << path << " blocked on the FIFO";
    EXPECT_EQ(error.toStdString(), message);
    EXPECT_FALSE(generator.Loaded());
  }
}

TEST(SignalGenerator, RandomModeAndAdc) {
  TSignalGenerator generator;
  double u = 0.5;
  generator.SetRandomSource([&] { return u; });
  // Counts OnValueChanged emissions; each Tick emits once.
  QSignalSpy values(&generator, &TSignalGenerator::OnValueChanged);
  generator.Tick();
  // The voltage is minimum + u * (maximum - minimum): 0 + 0.5 * 3.3 = 1.65.
  EXPECT_DOUBLE_EQ(generator.Voltage(), 1.65);
  EXPECT_EQ(generator.AdcValue(), 2048);
  EXPECT_EQ(values.count(), 1);
  u = 0.999;
  generator.SetVoltageMin(1.0);
  generator.SetVoltageMax(2.0);
  generator.Tick();
  EXPECT_NEAR(generator.Voltage(), 1.999, 1e-12);
  // The ADC value is relative to the set range: (1.999 - 1) / (2 - 1) * 4095 = 4090.9, rounded to
  // 4091.
  EXPECT_EQ(generator.AdcValue(), 4091);
  // Equal bounds: range 3.3, so the minimum reads 0.
  generator.SetVoltageMax(1.0);
  EXPECT_EQ(generator.AdcFor(1.0), 0);
  EXPECT_EQ(generator.AdcFor(1.0 + 3.3), 4095);
  // Voltages below the minimum clamp to 0.
  EXPECT_EQ(generator.AdcFor(-5), 0);
}

TEST(SignalGenerator, SettingRules) {
  TSignalGenerator generator;
  // The interval is clamped to 10..5000 ms and the timer takes the clamped value.
  generator.SetIntervalMS(1);
  EXPECT_EQ(generator.IntervalMS(), 10);
  generator.SetIntervalMS(9999);
  EXPECT_EQ(generator.IntervalMS(), 5000);
  EXPECT_EQ(generator.Timer().interval(), 5000);
  generator.SetVoltageMax(3.3005);
  EXPECT_EQ(generator.VoltageMax(), 3.3);
  generator.SetRunning(true);
  EXPECT_TRUE(generator.Timer().isActive());
  generator.SetRunning(false);
  EXPECT_FALSE(generator.Timer().isActive());
}

TEST(SignalGenerator, HistoryRingAndModeSwitch) {
  TSignalGenerator generator;
  int n = 0;
  // The random source cycles 0.0, 0.1 .. 0.9, so tick i gives (i % 10) / 10 * 3.3 V.
  generator.SetRandomSource([&] { return (n++ % 10) / 10.0; });
  for (int i = 0; i < 130; ++i) generator.Tick();
  const std::vector<double> history = generator.History();
  // 130 ticks into a ring of 128 drop ticks 0 and 1; the oldest kept, tick 2, is 0.2 * 3.3 and the
  // newest, tick 129, is 0.9 * 3.3.
  ASSERT_EQ(history.size(), 128u);
  EXPECT_NEAR(history.front(), 0.2 * 3.3, 1e-12);  // ticks 0 and 1 fell out
  EXPECT_NEAR(history.back(), 0.9 * 3.3, 1e-12);
  Grab(generator);
  // Switching from the starting mode to CSV clears the history; setting CSV again keeps it, so the
  // one tick after it stays.
  generator.SetMode(TSignalGenerator::smCSV);
  EXPECT_TRUE(generator.History().empty());
  generator.SetMode(TSignalGenerator::smCSV);
  generator.Tick();
  generator.SetMode(TSignalGenerator::smCSV);
  EXPECT_EQ(generator.History().size(), 1u) << "the same mode keeps the plot";
}

}  // namespace
