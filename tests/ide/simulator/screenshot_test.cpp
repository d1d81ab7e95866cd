// The simulator window for a person to look at: connected to the fake VM,
// with LED, push button, knob, scope, signal generator and LED strip cards.
#include <QComboBox>
#include <QDir>

#include "ide/shell/views/widget_utils.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "sim_window_support.h"

namespace {

TEST(SimWindowPicture, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // The test is skipped unless a folder is given, so ordinary runs write no picture.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  FakeVm vm;
  ASSERT_TRUE(vm.ready());
  SimWindow w;
  w.Wiring(R"({"pins": [
    {"gpio": 2, "connectedTo": "Red LED"}, {"gpio": 4, "connectedTo": "Pushbutton"},
    {"gpio": 34, "connectedTo": "Potentiometer"}, {"gpio": 5, "connectedTo": "Oscilloscope"},
    {"gpio": 36, "connectedTo": "Signal generator"}, {"gpio": 18, "connectedTo": "WS2812 Strip"},
    {"gpio": 12, "connectedTo": "-- Free --"}, {"gpio": 27, "connectedTo": "-- Free --"}]})");
  w.form->LoadProjectConfig();
  w.form->resize(1300, 1900);
  w.form->show();
  // The layout is set before the first poll, so the 8 by 8 size is in place when the window
  // connects.
  w.CardOf<TWS2812DeviceCard>(18)->layout->setCurrentText(QStringLiteral("8 x 8"));
  w.now = 100;
  w.form->PollTimer();
  w.CardOf<TPotDeviceCard>(34)->knob->SetPosition(62);
  auto* generator = w.CardOf<TSigGenDeviceCard>(36)->generator;
  // The random source cycles through 0, 1/17, …, 16/17, so the generator's trace is the same on
  // every run.
  generator->SetRandomSource([n = 0]() mutable { return (n++ % 17) / 17.0; });
  // Sixty ticks fill the generator's trace before the capture.
  for (int i = 0; i < 60; i++) generator->Tick();
  // Three polls, each followed by event processing, let the cards pick up the block and repaint
  // before the picture is saved.
  for (int i = 0; i < 3; i++) {
    w.form->PollTimer();
    QApplication::processEvents();
  }
  EXPECT_TRUE(w.form->Link().IsConnected());
  EXPECT_TRUE(SaveWidgetPicture(w.form, QDir(folder).filePath("simulator.png")));
}

}  // namespace
