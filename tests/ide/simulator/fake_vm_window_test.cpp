// The window against the fake VM in another process: what it shows of the
// block, what its cards and cells write into it, and how the connection ends.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/oscilloscope.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "sim_window_support.h"

namespace {

constexpr const char* kWiring = R"({"pins": [
  {"gpio": 2, "connectedTo": "Red LED"},
  {"gpio": 4, "connectedTo": "Pushbutton"},
  {"gpio": 5, "connectedTo": "Oscilloscope"},
  {"gpio": 12, "connectedTo": "-- Free --"},
  {"gpio": 13, "connectedTo": "Switch"},
  {"gpio": 34, "connectedTo": "Potentiometer"},
  {"gpio": 35, "connectedTo": "Temperature"},
  {"gpio": 18, "connectedTo": "WS2812 Strip"},
  {"gpio": 27, "connectedTo": "-- Free --"}
]})";

std::string Text(const QLabel* label) { return label ? label->text().toStdString() : "<none>"; }

int RowOf(SimWindow& w, int gpio) { return w.form->Pins().FindPinRow(gpio); }

// The fake VM's board and the window wired to it, shown.
class SimFakeVm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vm.ready());
    w.Wiring(kWiring);
    w.form->LoadProjectConfig();
    w.form->show();
  }
  FakeVm vm;
  SimWindow w;
};

TEST_F(SimFakeVm, ConnectsShowsRowsAndCardsThenDisconnectsKeepingValues) {
  ASSERT_EQ(w.form->Cards().size(), 7u);
  auto* strip = w.CardOf<TWS2812DeviceCard>(18);
  ASSERT_NE(strip, nullptr);
  strip->layout->setCurrentText(QStringLiteral("32 x 8"));

  w.now = 100;
  w.form->PollTimer();
  EXPECT_EQ(w.form->StatusLabel()->text().toStdString(), "Status: CONNECTED TO VM");

  // Rows.
  EXPECT_EQ(w.Cell(RowOf(w, 27), 1), "      OUTPUT");
  EXPECT_EQ(w.Cell(RowOf(w, 27), 2), "DIGITAL");
  EXPECT_EQ(w.Cell(RowOf(w, 27), 4), "      HIGH");
  EXPECT_EQ(w.Cell(RowOf(w, 2), 2), "PWM Ch.0");
  EXPECT_EQ(w.Cell(RowOf(w, 2), 4), "255");
  EXPECT_EQ(w.Cell(RowOf(w, 5), 2), "DIGITAL");  // 2 Hz: blinking
  EXPECT_EQ(w.Cell(RowOf(w, 5), 4), "      HIGH");
  w.now = 300;
  w.form->PollTimer();
  EXPECT_EQ(w.Cell(RowOf(w, 5), 4), "      LOW");
  EXPECT_EQ(w.Cell(RowOf(w, 4), 3), "PULLUP");

  // Cards.
  auto* led = w.CardOf<TLedDeviceCard>(2);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(Text(led->ValueLabel()), "Duty: 255 / 255  (100%)");
  EXPECT_EQ(Text(led->InfoLabel()), "PWM Ch.0 | 1000Hz | 8bit");
  EXPECT_EQ(led->led->LedColor(), QColor(255, 0, 0));
  EXPECT_TRUE(led->led->IsOn());
  EXPECT_EQ(led->Panel()->FrameColor(), QColor(0xFF, 0xDC, 0x28));
  EXPECT_EQ(Text(w.CardOf<TButtonDeviceCard>(4)->ValueLabel()), "PRESSED (LOW)");
  auto* scope = w.CardOf<TScopeDeviceCard>(5);
  EXPECT_EQ(scope->scope->ChannelLabel().toStdString(), "CH1  PWM Ch.1 | 2.0 Hz | 8bit | Duty 50%");
  EXPECT_EQ(Text(scope->ValueLabel()), "Duty: 128 / 255");

  // The strip: the size written into its record and `updated` cleared.
  EXPECT_EQ(vm.Get(SimStripOffset(0) + kSimStripMatrixWidth), 32);
  EXPECT_EQ(vm.Get(SimStripOffset(0) + kSimStripMatrixHeight), 8);
  EXPECT_EQ(vm.Get(SimStripOffset(0) + kSimStripUpdated), 0);
  EXPECT_EQ(strip->display->LedCount(), 64);
  EXPECT_EQ(strip->display->MatrixCols(), 32);
  EXPECT_EQ(Text(strip->InfoLabel()), "64 LEDs | 32x8 | Bright: 255");
  EXPECT_EQ(strip->display->Pixel(1), QColor(4, 251, 16));

  // The VM ends: disconnected, last values kept.
  EXPECT_EQ(vm.Command("alive 0"), "ok");
  w.form->PollTimer();
  EXPECT_EQ(w.form->StatusLabel()->text().toStdString(), "Status: Disconnected");
  EXPECT_FALSE(w.form->Link().IsConnected());
  EXPECT_EQ(w.Cell(RowOf(w, 27), 4), "      HIGH");
  EXPECT_EQ(Text(led->ValueLabel()), "Duty: 255 / 255  (100%)");
}

TEST_F(SimFakeVm, CardsAndCellsWriteTheBlock) {
  w.form->PollTimer();
  ASSERT_TRUE(w.form->Link().IsConnected());
  const size_t level4 = SimPinOffset(4) + kSimPinLevel;

  // Push button on a pull-up pin: press writes 0, release 1.
  TPushButton* button = w.CardOf<TButtonDeviceCard>(4)->button;
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(vm.Get(level4), 0);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(vm.Get(level4), 1);
  w.form->PollTimer();
  EXPECT_EQ(Text(w.CardOf<TButtonDeviceCard>(4)->ValueLabel()), "Released (HIGH)");

  // Switch on a plain input: toggling on writes 1, off 0.
  TPushButton* toggle = w.CardOf<TButtonDeviceCard>(13)->button;
  QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(vm.Get(SimPinOffset(13) + kSimPinLevel), 1);
  QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(25, 25));
  EXPECT_EQ(vm.Get(SimPinOffset(13) + kSimPinLevel), 0);

  // The Status cell of a digital input toggles its level.
  w.form->ListClicked(w.form->Pins().index(RowOf(w, 12), kColumnStatus));
  EXPECT_EQ(vm.Get(SimPinOffset(12) + kSimPinLevel), 1);
  EXPECT_EQ(w.Cell(RowOf(w, 12), 4), "      HIGH");
  // A digital output ignores the click.
  w.form->ListClicked(w.form->Pins().index(RowOf(w, 27), kColumnStatus));
  EXPECT_EQ(vm.Get(SimPinOffset(27) + kSimPinLevel), 1);
  EXPECT_FALSE(w.form->ValueEditor()->isVisible());

  // Knob at half scale: round(2047.5) = 2048.
  auto* pot = w.CardOf<TPotDeviceCard>(34);
  pot->knob->SetPosition(50);
  EXPECT_EQ(vm.Get16(SimPinOffset(34) + kSimPinAnalog), 2048);
  EXPECT_EQ(Text(pot->ValueLabel()), "2048 / 4095");
  EXPECT_EQ(w.Cell(RowOf(w, 34), 4), "2048");  // the potentiometer made the row analog

  // The spin box over the temperature row's Status cell.
  const QModelIndex status35 = w.form->Pins().index(RowOf(w, 35), kColumnStatus);
  w.form->ListClicked(status35);
  ASSERT_TRUE(w.form->ValueEditor()->isVisible());
  const QRect cell = w.form->PinList()->visualRect(status35);
  EXPECT_EQ(w.form->ValueEditor()->geometry(), cell.adjusted(2, 11, -2, -11));
  w.form->ValueEditor()->setValue(1234);
  QTest::keyClick(w.form->ValueEditor(), Qt::Key_Return);
  EXPECT_FALSE(w.form->ValueEditor()->isVisible());
  EXPECT_EQ(vm.Get16(SimPinOffset(35) + kSimPinAnalog), 1234);
  auto* temperature = w.CardOf<TTempDeviceCard>(35);
  EXPECT_EQ(Text(temperature->ValueLabel()), "Raw: 1234");
  EXPECT_EQ(Text(temperature->reading), "30.1 \u00B0C");

  // Escape hides the editor and writes nothing.
  w.form->ListClicked(status35);
  w.form->ValueEditor()->setValue(9);
  QTest::keyClick(w.form->ValueEditor(), Qt::Key_Escape);
  EXPECT_FALSE(w.form->ValueEditor()->isVisible());
  EXPECT_EQ(vm.Get16(SimPinOffset(35) + kSimPinAnalog), 1234);

  // Level bar click at the middle of the temperature bar.
  w.form->LevelBarClicked(35, temperature->bar->width() / 2);
  EXPECT_NEAR(vm.Get16(SimPinOffset(35) + kSimPinAnalog), 2048, 60);

  // Disconnected, a click changes the row but not the block.
  EXPECT_EQ(vm.Command("alive 0"), "ok");
  w.form->PollTimer();
  ASSERT_FALSE(w.form->Link().IsConnected());
  w.form->ListClicked(w.form->Pins().index(RowOf(w, 12), kColumnStatus));
  EXPECT_EQ(w.Cell(RowOf(w, 12), 4), "      LOW");
  EXPECT_EQ(vm.Get(SimPinOffset(12) + kSimPinLevel), 1);
}

TEST_F(SimFakeVm, ShrunkBlockDisconnectsWithoutACrash) {
  w.form->PollTimer();
  ASSERT_TRUE(w.form->Link().IsConnected());
  EXPECT_EQ(vm.Command("shrink"), "ok");
  w.form->PollTimer();
  EXPECT_FALSE(w.form->Link().IsConnected());
  EXPECT_EQ(w.form->StatusLabel()->text().toStdString(), "Status: Disconnected");
  w.form->PollTimer();  // a block of the wrong size is not opened again
  EXPECT_FALSE(w.form->Link().IsConnected());
  QTest::mousePress(w.CardOf<TButtonDeviceCard>(4)->button, Qt::LeftButton, {}, QPoint(25, 25));
}

}  // namespace
