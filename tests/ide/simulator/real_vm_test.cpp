// The window beside the real ZorvVM, started as the IDE's Run starts it: the
// program's pins and strip show, a press on the push-button card reaches the
// program as an interrupt, and the program's end disconnects the window.
#include <QLabel>
#include <QTest>

#include "ide/run/run_support.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "sim_window_support.h"

namespace {

TEST(SimRealVm, ProgramPinsShowAndAPressReachesItsInterrupt) {
  // The block name comes from the environment. The process id makes it unique, so parallel runs
  // open separate blocks.
  qputenv("ZORV_SIM_MEM_NAME", QStringLiteral("/ZorvSimRealVm_%1").arg(getpid()).toUtf8());
  SimWindow w;
  w.Wiring(R"({"pins": [{"gpio": 2, "connectedTo": "Red LED"}, {"gpio": 3, "connectedTo": "-- Free --"},
                        {"gpio": 4, "connectedTo": "Pushbutton"}, {"gpio": 9, "connectedTo": "WS2812 Strip"}]})");
  w.form->LoadProjectConfig();
  w.form->show();

  ConsoleRecorder console;
  FakeBuildHost host{console};
  host.projectFolder = w.project.dir();
  host.mainFile = w.project.path(QStringLiteral("Code/main.zrv"));
  host.compilerPath = kRealCompiler;
  host.vmPath = kRealVM;
  TDebugManager debugger;
  TWindowsVMConfigManager windowsConfig{w.project.path(QStringLiteral("ide-config"))};
  BuildRunController controller{host, debugger, windowsConfig};
  // This shortens the controller's settle delay to 10 ms.
  controller.setSettleDelayMs(10);
  // The program comes from the test source tree. Its console line "board ready" is what the wait
  // below looks for.
  WriteTextFile(host.mainFile, ReadTextFile(QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/simulator/programs/board.zrv")));
  controller.Run();
  // QTRY_VERIFY_WITH_TIMEOUT keeps processing events until the text appears. The 60-second limit
  // covers compiling and starting the program.
  QTRY_VERIFY_WITH_TIMEOUT(console.all().contains(QStringLiteral("board ready")), 60000);

  // After the program reports ready, a single poll must connect and fill the rows and cards.
  w.form->PollTimer();
  ASSERT_TRUE(w.form->Link().IsConnected()) << console.all().toStdString();
  auto cell = [&](int gpio, int column) {
    return w.form->Pins().data(w.form->Pins().index(w.form->Pins().FindPinRow(gpio), column)).toString().toStdString();
  };
  EXPECT_EQ(cell(2, kColumnDirection), "      OUTPUT");
  EXPECT_EQ(cell(2, kColumnStatus), "      HIGH");
  EXPECT_EQ(cell(3, kColumnType), "PWM Ch.0");
  EXPECT_EQ(cell(3, kColumnStatus), "128");
  EXPECT_EQ(cell(4, kColumnPull), "PULLUP");
  // FindDevice returns a card by GPIO; the dynamic_cast checks it is the expected card kind.
  auto* led = dynamic_cast<TLedDeviceCard*>(w.form->FindDevice(2));
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->ValueLabel()->text().toStdString(), "ON (HIGH)");
  auto* strip = dynamic_cast<TWS2812DeviceCard*>(w.form->FindDevice(9));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->display->LedCount(), 16);
  EXPECT_EQ(strip->display->Pixel(15), QColor(0, 0, 255));

  auto* button = dynamic_cast<TButtonDeviceCard*>(w.form->FindDevice(4));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->ValueLabel()->text().toStdString(), "Released (HIGH)");
  // A pull-up pin reads a press as level 0. The program must report it on the console as
  // "interrupt 4 0".
  QTest::mousePress(button->button, Qt::LeftButton, {}, QPoint(25, 25));
  QTRY_VERIFY_WITH_TIMEOUT(console.all().contains(QStringLiteral("interrupt 4 0")), 30000);
  QTest::mouseRelease(button->button, Qt::LeftButton, {}, QPoint(25, 25));

  // Once the program reports it has finished, one more poll must find the block closed.
  QTRY_VERIFY_WITH_TIMEOUT(console.all().contains(QStringLiteral("[ZORV program finished")), 30000);
  w.form->PollTimer();
  EXPECT_FALSE(w.form->Link().IsConnected());
  EXPECT_EQ(w.form->StatusLabel()->text().toStdString(), "Status: Disconnected");
  EXPECT_EQ(cell(2, kColumnStatus), "      HIGH");  // the last values stay
}

}  // namespace
