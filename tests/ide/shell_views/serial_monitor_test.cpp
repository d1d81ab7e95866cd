// The output window's serial monitor against a pseudo-terminal pair made by
// socat: what the board sends reaches the console as it arrives.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "ide/shell/core/prompter.h"
#include "ide/shell/views/output_window.h"

namespace {

// The fixture joins two pseudo-terminals with socat: the output window opens the ide end and the
// test writes to the board end, both linked inside the temporary folder.
class SerialMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString program = QStringLiteral("/usr/bin/socat");
    // Without socat at that path the test is skipped rather than failed.
    if (!QFile::exists(program)) GTEST_SKIP() << "socat is not installed (scripts/setup.sh test)";
    ide = folder.filePath(QStringLiteral("ide-end"));
    board = folder.filePath(QStringLiteral("board-end"));
    socat.start(program, {QStringLiteral("pty,raw,echo=0,link=") + ide, QStringLiteral("pty,raw,echo=0,link=") + board});
    ASSERT_TRUE(socat.waitForStarted(5000));
    // socat creates its links after it has started, so the test waits until both exist.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ide) && QFile::exists(board), 5000);
    // The port scan is aimed at a path that does not exist, so FillPortList finds no ports and
    // only the typed ide path is used.
    output.setPortScan(SerialPortScan{folder.filePath(QStringLiteral("none")), folder.filePath(QStringLiteral("none")), false});
    output.FillPortList();
    output.portCombo()->setEditText(ide);
  }
  void TearDown() override {
    // The monitor is closed before socat ends, so the port is not left open on a terminal that
    // goes away.
    output.serialMonitor().close();
    socat.terminate();
    socat.waitForFinished(3000);
  }

  QString console() const { return output.console()->toPlainText(); }

  QTemporaryDir folder;
  QString ide;
  QString board;
  QProcess socat;
  TOutputWin output;
  ScriptedPrompter prompter;
  ScopedPrompter installed{&prompter};
};

TEST_F(SerialMonitorTest, OpenReceiveAndClose) {
  output.btSerialMonitorClick();
  ASSERT_TRUE(output.serialMonitor().isOpen()) << console().toStdString();
  EXPECT_EQ(output.serialButton()->text(), QStringLiteral("Close Serial"));
  EXPECT_TRUE(console().endsWith(QStringLiteral("Serial port opened")));

  QFile boardEnd(board);
  // Unbuffered makes each write reach the terminal at once.
  ASSERT_TRUE(boardEnd.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  // This write stops mid-word; the console must show "humid" before the rest is sent, proving data
  // appears as it arrives.
  boardEnd.write("temperature=21.5\nhumid");
  QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("humid")), 5000);
  // The rest carries a non-ASCII character as UTF-8 bytes; the check expects it shown as one
  // character.
  boardEnd.write("ity=40 \xc2\xb0\n");
  QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("humidity=40 \u00b0")), 5000);
  // The data flows on from where the console stood, its own line breaks included.
  EXPECT_TRUE(console().contains(QStringLiteral("temperature=21.5\nhumidity=40")));

  // A second click on the same button closes the port.
  output.btSerialMonitorClick();
  EXPECT_FALSE(output.serialMonitor().isOpen());
  EXPECT_EQ(output.serialButton()->text(), QStringLiteral("Open Serial"));
  EXPECT_TRUE(console().endsWith(QStringLiteral("Serial port closed")));
  EXPECT_TRUE(output.serialButton()->isEnabled());
}

TEST_F(SerialMonitorTest, AnUnsupportedSpeedIsReportedAndThePortStaysClosed) {
  // 12345 is added to the list first, since it is not among its speeds; opening fails with an
  // unsupported speed and the button stays ready to open.
  output.baudCombo()->addItem(QStringLiteral("12345"));
  output.baudCombo()->setCurrentText(QStringLiteral("12345"));
  output.btSerialMonitorClick();
  EXPECT_FALSE(output.serialMonitor().isOpen());
  EXPECT_TRUE(console().endsWith(QStringLiteral("Error opening COM port: Unsupported baud rate")));
  EXPECT_EQ(output.serialButton()->text(), QStringLiteral("Open Serial"));
  EXPECT_TRUE(output.serialButton()->isEnabled());

  // A missing port with a valid speed also fails; the system's reason after the colon varies, so
  // only the prefix is checked.
  output.portCombo()->setEditText(folder.filePath(QStringLiteral("no-such-port")));
  output.baudCombo()->setCurrentText(QStringLiteral("9600"));
  output.btSerialMonitorClick();
  EXPECT_FALSE(output.serialMonitor().isOpen());
  EXPECT_TRUE(console().contains(QStringLiteral("Error opening COM port: ")));
}

TEST_F(SerialMonitorTest, NoPortSelectedAsksForOne) {
  // With no port text, the click asks the user for a port instead of opening anything.
  output.portCombo()->setEditText(QString());
  output.btSerialMonitorClick();
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Select a COM port before opening or closing the serial port."));
}

}  // namespace
