// A gallery of every simulator widget in a few states, saved as a picture
// when ZORV_SCREENSHOT_DIR is set (scripts/screenshots/sim_widgets.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/oscilloscope.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "widget_probe.h"

namespace {

// Creates a Widget owned by page, so nothing here is deleted by hand. A non-empty caption adds a
// 16-pixel-high label just below the widget, at least 90 pixels wide even under a narrower widget.
template <typename Widget>
Widget* Place(QWidget& page, int x, int y, int w, int h, const QString& caption = QString()) {
  auto* widget = new Widget(&page);
  widget->setGeometry(x, y, w, h);
  if (!caption.isEmpty()) {
    auto* label = new QLabel(caption, &page);
    label->setGeometry(x, y + h, std::max(w, 90), 16);
  }
  return widget;
}

// Returns count RGB triples, three bytes per LED, with hues spread by integer division; for 8 LEDs
// the hues are 0, 45, 90 and so on up to 315.
std::vector<std::uint8_t> Rainbow(int count) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < count; ++i) {
    const QColor c = QColor::fromHsv((i * 360 / count) % 360, 255, 230);
    pixels.insert(pixels.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
  }
  return pixels;
}

TEST(SimWidgetGallery, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Without the variable the test is skipped, so ordinary runs write no picture.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  QWidget page;
  page.resize(1100, 700);
  QPalette palette = page.palette();
  palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x30));
  palette.setColor(QPalette::WindowText, QColor(0xD0, 0xD0, 0xD0));
  page.setPalette(palette);
  // The page fills itself with its dark Window colour, so that background appears in the grab.
  page.setAutoFillBackground(true);

  // Buttons: normal, hover, held, toggled, circle and rectangle, disabled.
  Place<TPushButton>(page, 20, 20, 90, 36, "normal")->SetCaption("START");
  auto* hover = Place<TPushButton>(page, 120, 20, 90, 36, "hover");
  hover->SetCaption("HOVER");
  // Enter and Press put these buttons into their hover and held looks before the page is grabbed.
  Enter(*hover, QPoint(10, 10));
  auto* held = Place<TPushButton>(page, 220, 20, 90, 36, "pressed");
  held->SetCaption("HELD");
  held->SetButtonColor(QColor(0xD0, 0x40, 0x40));
  held->SetCaptionColor(Qt::white);
  Press(*held, QPoint(10, 10));
  auto* toggled = Place<TPushButton>(page, 320, 20, 90, 36, "toggled");
  toggled->SetButtonMode(TPushButton::bmToggle);
  toggled->SetToggled(true);
  toggled->SetButtonColor(QColor(0x40, 0xA0, 0x40));
  toggled->SetCaption("ON");
  auto* round = Place<TPushButton>(page, 420, 12, 52, 52, "circle");
  round->SetButtonShape(TPushButton::bsCircle);
  round->SetButtonColor(QColor(0x30, 0x70, 0xD0));
  auto* square = Place<TPushButton>(page, 500, 20, 60, 32, "rectangle");
  square->SetButtonShape(TPushButton::bsRectangle);
  square->SetCaption("B");
  auto* disabled = Place<TPushButton>(page, 590, 20, 90, 36, "disabled");
  disabled->SetCaption("OFF");
  disabled->setEnabled(false);

  // Knobs: 0, 50 and 100 with the value shown below, a full-turn one, the
  // instrument dialog's two-tick knob.
  for (int i = 0; i < 3; ++i) {
    auto* knob = Place<TPotentiometer>(page, 20 + i * 100, 80, 80, 110, QString("knob %1").arg(i * 50));
    knob->SetPosition(i * 50);
    knob->setPalette(palette);
  }
  auto* full = Place<TPotentiometer>(page, 320, 90, 80, 80, "full turn, 30");
  // Angles 0 to 360 give a knob whose sweep is a whole turn.
  full->SetAngleMin(0);
  full->SetAngleMax(360);
  full->SetIndicatorColor(QColor(0xFF, 0, 0));
  full->SetKnobColor(QColor(0x66, 0x55, 0x55));
  full->SetBorderColor(QColor(0x44, 0x33, 0x33));
  full->SetShowValue(false);
  full->SetPosition(30);
  auto* instrument = Place<TPotentiometer>(page, 420, 85, 70, 100, "instrument");
  instrument->SetRange(0, 255);
  instrument->SetTickCount(2);
  instrument->SetKnobColor(QColor(60, 74, 88));
  instrument->SetTickColor(QColor(232, 232, 232));
  instrument->SetPosition(200);

  // Light sensors: dark, half, full.
  for (int i = 0; i < 3; ++i) {
    auto* sensor = Place<TPhotoTransistor>(page, 520 + i * 80, 90, 64, 80, QString("light %1").arg(i * 2047.5, 0, 'f', 0));
    // Levels 0, 2047.5 and 4095 give dark, half and full light.
    sensor->SetPosition(i * 2047.5);
  }

  // LEDs: on in four colours, off.
  const QColor colours[] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(255, 200, 0), QColor(60, 140, 255)};
  for (int i = 0; i < 4; ++i) Place<TLedIndicator>(page, 780 + i * 44, 100, 40, 40)->SetLedColor(colours[i]);
  Place<TLedIndicator>(page, 956, 100, 40, 40, "off")->SetIsOn(false);
  Place<TLedIndicator>(page, 1000, 100, 24, 24);

  // LED strip and matrices.
  auto* strip = Place<TWS2812Display>(page, 20, 230, 300, 60, "strip of 8");
  strip->LoadPixels(Rainbow(8), 8, 255);
  auto* matrix = Place<TWS2812Display>(page, 340, 230, 200, 200, "8 x 8 serpentine, brightness 128");
  matrix->SetLayoutMode(TWS2812Display::lmMatrix);
  matrix->SetMatrixCols(8);
  matrix->SetMatrixRows(8);
  matrix->SetWiringMode(TWS2812Display::wmSerpentineH);
  matrix->LoadPixels(Rainbow(64), 64, 128);
  auto* big = Place<TWS2812Display>(page, 560, 230, 260, 260, "32 x 32, no glow");
  big->SetLayoutMode(TWS2812Display::lmMatrix);
  big->SetMatrixCols(32);
  big->SetMatrixRows(32);
  big->SetLedSpacing(1);
  big->SetGlowEnabled(false);
  std::vector<std::uint8_t> pattern(1024 * 3, 0);
  // Lights a disc of LEDs within sqrt(150), about 12.2, of (16,16). Red grows with x and blue
  // falls with y, so LED 528 at (16,16) gets red 128 and blue 127; the rest stay black.
  for (int i = 0; i < 1024; ++i) {
    const int x = i % 32;
    const int y = i / 32;
    if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 150) {
      pattern[size_t(i) * 3] = std::uint8_t(x * 8);
      pattern[size_t(i) * 3 + 2] = std::uint8_t(255 - y * 8);
    }
  }
  big->LoadPixels(pattern, 1024, 255);
  auto* dark = Place<TWS2812Display>(page, 20, 320, 300, 60, "strip of 30, dark");
  // No pixels are loaded, so all 30 LEDs show in their dark state.
  dark->SetLedCount(30);

  // Signal generators: random running, CSV stopped.
  auto* random = Place<TSignalGenerator>(page, 840, 230, 220, 80, "random");
  int n = 0;
  // A deterministic source driven by a counter that the lambda holds by reference. fmod keeps the
  // sign, so after scaling by 0.5 and shifting by 0.5 each value lies between 0 and 1.
  random->SetRandomSource([&n] { return std::fmod(std::sin(++n * 12.9898) * 43758.5453, 1.0) * 0.5 + 0.5; });
  // Sixty ticks fill the trace before Start, so the picture shows a run already in progress.
  for (int i = 0; i < 60; ++i) random->Tick();
  random->Start();
  QTemporaryDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // LoadCSV reads it.
  std::ofstream(dir.filePath("wave.csv").toStdString()) << "0,0\n100,3.3\n200,0\n";
  auto* csv = Place<TSignalGenerator>(page, 840, 340, 220, 80, "CSV");
  csv->LoadCSV(dir.filePath("wave.csv"));
  csv->SetMode(TSignalGenerator::smCSV);
  csv->SetTraceColor(QColor(0x40, 0xC0, 0xFF));
  // 128 ticks play through the CSV points, so the stopped generator has a trace to draw.
  for (int i = 0; i < 128; ++i) csv->Tick();

  // Scopes: PWM at 1 kHz 25 %, sampled square wave.
  auto* pwm = Place<TOscilloscope>(page, 20, 470, 320, 200);
  pwm->SetSignal(1000, 0.25, "");
  auto* sampled = Place<TOscilloscope>(page, 840, 440, 240, 200);
  // The scope is created at one spot, then resized and moved to 360,470 beside the PWM scope.
  sampled->resize(320, 200);
  sampled->move(360, 470);
  std::int64_t now = 0;
  // The scope reads its time from now, so each sample below gets a chosen timestamp.
  sampled->SetClock([&now] { return now; });
  for (int i = 0; i < 100; ++i) {
    now = std::int64_t(i) * 30'000'000;
    // i * 30 / 240 is i / 8, so the level switches every eight samples: samples 0 to 7 are 3.3 and
    // samples 8 to 15 are 0.
    sampled->AddSample((i * 30 / 240) % 2 == 0 ? 3.3 : 0.0);
  }
  auto* off = Place<TOscilloscope>(page, 700, 500, 380, 180);
  // This scope is labelled but given no signal, to show its idle look.
  off->SetChannelLabel("GPIO 4");

  page.show();
  // Lets the shown page lay out and paint before grab copies it.
  QApplication::processEvents();
  const QPixmap picture = page.grab();
  ASSERT_TRUE(picture.save(QDir(folder).filePath("sim_widgets.png"), "PNG"));
  // Stops the generator started above once the picture is saved.
  random->Stop();
}

}  // namespace
