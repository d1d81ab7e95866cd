// The oscilloscope: the automatic time base and the texts of a PWM signal,
// measuring sampled edges from an injected clock, the number formats, the
// cycle buttons and repainting only on real changes.
#include <gtest/gtest.h>

#include <cstdint>

#include "ide/simulator/widgets/oscilloscope.h"
#include "widget_probe.h"

namespace {

TEST(Oscilloscope, PwmSignalTimeBaseAndTexts) {
  TOscilloscope scope;
  EXPECT_EQ(scope.size(), QSize(320, 200));
  scope.SetSignal(1000, 0.25, "");
  EXPECT_NEAR(scope.TimePerDiv(), 0.0003, 1e-15);
  EXPECT_EQ(scope.TimeBaseText(), QString::fromUtf8("300.00 µs/div"));
  EXPECT_EQ(scope.HeaderText(), "CH1  1.00 kHz");
  EXPECT_EQ(scope.MeasureLines(), QStringList({"Freq: 1.00 kHz", "T:    1.00 ms", "Duty: 25.0%", "Vpp:  3.3V"}));
  scope.SetSignal(1000, 0.25, "GPIO 5");
  EXPECT_EQ(scope.HeaderText(), "GPIO 5");
  Grab(scope);
  // Off: no box, a flat line.
  scope.SetSignal(0, 0, "");
  EXPECT_TRUE(scope.MeasureLines().isEmpty());
  EXPECT_EQ(scope.HeaderText(), "CH1  No signal");
  Grab(scope);
}

TEST(Oscilloscope, SampledSquareWaveIsMeasured) {
  TOscilloscope scope;
  std::int64_t now = 0;
  scope.SetClock([&] { return now; });
  for (int i = 0; i < 100; ++i) {
    now = std::int64_t(i) * 30'000'000;  // 30 ms apart
    scope.AddSample((i * 30 / 240) % 2 == 0 ? 3.3 : 0.0);
  }
  EXPECT_TRUE(scope.Sampled());
  scope.MeasureSamples();
  EXPECT_NEAR(scope.MeasuredFrequency(), 2.08, 0.01);
  EXPECT_NEAR(scope.MeasuredDuty(), 0.5, 1e-9);
  EXPECT_EQ(scope.HeaderText(), "CH1  2.1 Hz  (sampled)");
  Grab(scope);  // the sampled trace sets the time base from the measurement
  EXPECT_NEAR(scope.TimePerDiv(), 3 / scope.MeasuredFrequency() / 10, 1e-12);
  // The PWM feed leaves sampled mode.
  scope.SetSignal(50, 0.5, "");
  EXPECT_FALSE(scope.Sampled());
}

TEST(Oscilloscope, SampleRingKeepsTheNewest) {
  TOscilloscope scope;
  std::int64_t now = 0;
  scope.SetClock([&] { return now; });
  // 5,000 samples at 1 ms: the first ones are a 10 Hz wave, the last 4,096 a 25 Hz one.
  for (int i = 0; i < 5000; ++i) {
    now = std::int64_t(i) * 1'000'000;
    const int period = i < 904 ? 100 : 40;
    scope.AddSample((i % period) < period / 2 ? 3.3 : 0.0);
  }
  EXPECT_EQ(scope.SampleCount(), TOscilloscope::kSampleCapacity);
  scope.MeasureSamples();
  EXPECT_NEAR(scope.MeasuredFrequency(), 25, 0.01);
}

TEST(Oscilloscope, NumberFormats) {
  struct Case {
    double value;
    const char* frequency;
    const char* time;
  };
  const Case cases[] = {
      {0, "0 Hz", "0"},
      {-1, "0 Hz", "0"},
      {999.99, "1000.0 Hz", "999.99 s"},
      {1000, "1.00 kHz", "1000.00 s"},
      {2.5e6, "2.50 MHz", "2500000.00 s"},
      {0.0015, "0.0 Hz", "1.50 ms"},
      {0.00000125, "0.0 Hz", "1.25 µs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TOscilloscope::FormatFrequency(c.value), QString::fromUtf8(c.frequency)) << c.value;
    EXPECT_EQ(TOscilloscope::FormatTime(c.value), QString::fromUtf8(c.time)) << c.value;
  }
}

TEST(Oscilloscope, CycleButtons) {
  TOscilloscope scope;
  scope.SetSignal(1000, 0.5, "");
  Grab(scope);
  ASSERT_FALSE(scope.PlusButton().isEmpty());
  Press(scope, scope.PlusButton().center());
  EXPECT_EQ(scope.CyclesToShow(), 4);
  EXPECT_NEAR(scope.TimePerDiv(), 0.0004, 1e-15);
  Press(scope, scope.MinusButton().center());
  Press(scope, scope.MinusButton().center());
  EXPECT_EQ(scope.CyclesToShow(), 2);
  scope.SetCyclesToShow(20);
  Press(scope, scope.PlusButton().center());
  EXPECT_EQ(scope.CyclesToShow(), 20);
  // Without the automatic time base the buttons are not there.
  scope.SetAutoTimeBase(false);
  Grab(scope);
  EXPECT_TRUE(scope.PlusButton().isEmpty());
}

TEST(Oscilloscope, SetSignalRepaintsOnlyOnRealChanges) {
  TOscilloscope scope;
  scope.SetSignal(440, 0.5, "A");
  scope.RenderedImage();
  const int renders = scope.RenderCount();
  scope.SetSignal(440.005, 0.50005, "A");
  scope.RenderedImage();
  EXPECT_EQ(scope.RenderCount(), renders);
  EXPECT_EQ(scope.Frequency(), 440);
  scope.SetSignal(441, 0.5, "A");
  scope.RenderedImage();
  EXPECT_EQ(scope.RenderCount(), renders + 1);
}

TEST(Oscilloscope, SettingRules) {
  TOscilloscope scope;
  scope.SetFrequency(-5);
  EXPECT_EQ(scope.Frequency(), 0);
  scope.SetDutyRatio(1.5);
  EXPECT_EQ(scope.DutyRatio(), 1);
  scope.SetTimePerDiv(0);
  EXPECT_EQ(scope.TimePerDiv(), 1e-9);
  scope.SetHDivisions(2);
  EXPECT_EQ(scope.HDivisions(), 4);
  scope.SetVDivisions(99);
  EXPECT_EQ(scope.VDivisions(), 16);
  scope.SetCyclesToShow(0);
  EXPECT_EQ(scope.CyclesToShow(), 1);
  // A tiny widget draws only its background; a huge cycle count is bounded.
  scope.resize(30, 30);
  Grab(scope);
  scope.resize(320, 200);
  scope.SetSignal(1e7, 0.5, "");
  scope.SetAutoTimeBase(false);
  scope.SetTimePerDiv(10);
  Grab(scope);
}

}  // namespace
