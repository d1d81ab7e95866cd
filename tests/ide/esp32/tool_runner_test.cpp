// The tool runner with the fake esptool: the console text of a flashing run,
// the silence marks, failures, cancel and the time limit (no process of the
// run's group left), and the start rules (folder, environment, the folders
// it is given).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

#include "fakes/fake_tool.h"
#include "fakes/process_gone.h"
#include "fakes/tool_wrapper.h"
#include "ide/esp32/core/tool_runner.h"
#include "ide/shell/core/process_group.h"
#include "platform/files.h"
#include "ide/support/qt_text.h"
#include "log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

const QStringList kWriteArguments{"--chip", "esp32", "--port", "/dev/ttyUSB0", "write-flash", "0x1000", "boot.bin"};

class ToolRunnerTest : public ::testing::Test {
 protected:
  // A pause of a loaded machine shows no marks but in the tests of the marks.
  ToolRunnerTest() : fake_(temp_.path() + "/bin", "python3") {
    runner_.SetLog(pieces_.log());
    runner_.SetSilenceThreshold(60000);
  }

  ToolRunResult run(const QString& scenario, int limitMs = kEsptoolWriteTimeLimitMs) {
    fake_.UseScenario(scenario);
    return runner_.RunToolAndLog(EsptoolCommand(fake_.path(), kWriteArguments, limitMs));
  }

  QTemporaryDir temp_;
  FakeTool fake_;
  LogPieces pieces_;
  ToolRunner runner_;
};

TEST_F(ToolRunnerTest, FlashingRunAsTheConsoleShowsIt) {
  const ToolRunResult result = run("write_flash");
  EXPECT_EQ(result.status, ToolRunResult::Status::Exited);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(pieces_.text(),
            "<C0C0C0>esptool.py v4.7.0\n"
            "<C0C0C0>Serial port /dev/ttyUSB0\n"
            "<C0C0C0>Connecting....\n"
            "<C0C0C0>Flashing in progress... 0%\n"
            "<C0C0C0>Flashing in progress... 6%\n"
            "<C0C0C0>Flashing in progress... 12%\n"
            "<C0C0C0>Flashing in progress... 100%\n"
            "<C0C0C0>Wrote 16384 bytes (10240 compressed) at 0x00001000 in 0.5 seconds (effective 262.1 kbit/s)...\n"
            "<C0C0C0>Hash of data verified.\n"
            "<C0C0C0>Flashing in progress... 45%\n"
            "<C0C0C0>Flashing in progress... 99%\n"
            "<C0C0C0>Verifying flash contents, please wait...\n"
            "<C0C0C0>Flashing in progress... 100%\n"
            "<F5DEB3>[note] bracketed text stays\n"
            "<C0C0C0>Flashing in progress... 12%\n"
            "<C0C0C0>Hard resetting via RTS pin...");
  const std::vector<FakeToolCall> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, QStringList({"-u", "-m", "esptool"}) + kWriteArguments);
}

// Calls action once the console has shown text (the interpreter's start
// takes a while: timing from the start of the run would race it).
void AfterLine(ToolRunner& runner, LogPieces& pieces, const QString& text, std::function<void()> action) {
  Esp32Log record = pieces.log();
  runner.SetLog([record, text, action](const QString& logged, LogColor colour, bool newLine) {
    record(logged, colour, newLine);
    if (logged == text) action();
  });
}

const QString kMark = QStringLiteral("\u2591");

// The "silence" scenario stays silent after its first line until the console
// has shown a mark.
TEST_F(ToolRunnerTest, ASilenceShowsOneNewLineOfMarks) {
  Esp32Log record = pieces_.log();
  runner_.SetLog([this, record](const QString& logged, LogColor colour, bool newLine) {
    record(logged, colour, newLine);
    if (logged == "Connecting...") runner_.SetSilenceThreshold(300);
    if (logged == kMark) fake_.Release("marked");
  });
  run("silence");
  // The number of marks follows the real clock; the layout does not.
  QString text = pieces_.golden();
  EXPECT_GE(text.count(kMark), 1);
  text.replace(QRegularExpression("(<50C8B0>\u2591)+"), "<50C8B0>marks");
  EXPECT_EQ(text.toStdString(),
            "<C0C0C0>Connecting...\n"
            "<50C8B0>marks\n"
            "<C0C0C0>Chip is ESP32");
}

TEST_F(ToolRunnerTest, SilenceMarksFollowTheInjectedClock) {
  // The clock stands still but for one jump of 10 s after the first line:
  // exactly one mark, on a line of its own, at the default threshold.
  runner_.SetSilenceThreshold(ToolRunner::kDefaultSilenceMs);
  qint64 now = 0;
  runner_.SetClock([&now] { return now; });
  Esp32Log record = pieces_.log();
  runner_.SetLog([this, record, &now](const QString& logged, LogColor colour, bool newLine) {
    record(logged, colour, newLine);
    if (logged == "Connecting...") QTimer::singleShot(0, &runner_, [&now] { now += 10000; });
    if (logged == kMark) fake_.Release("marked");
  });
  run("silence");
  EXPECT_EQ(pieces_.text(),
            "<C0C0C0>Connecting...\n"
            "<50C8B0>\u2591\n"
            "<C0C0C0>Chip is ESP32");
}

TEST_F(ToolRunnerTest, ExitStatusAndStandardErrorOfAFailedRun) {
  const ToolRunResult result = run("failure");
  EXPECT_EQ(result.status, ToolRunResult::Status::Exited);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(pieces_.text(),
            "<C0C0C0>esptool.py v4.7.0\n"
            "<C0C0C0>Serial port /dev/ttyUSB0\n"
            "<C0C0C0>Connecting......\n"
            "<F5DEB3>A fatal error occurred: Failed to connect to ESP32: No serial data received.");
}

TEST_F(ToolRunnerTest, CancelEndsTheToolAndWhatItStarted) {
  qint64 group = 0;
  // "hang" has started its child when it shows the line.
  AfterLine(runner_, pieces_, "Connecting...", [&] {
    QTimer::singleShot(0, &runner_, [&] {
      group = runner_.ProcessGroup();
      runner_.Cancel();
    });
  });
  const auto start = Clock::now();
  const ToolRunResult result = run("hang");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.status, ToolRunResult::Status::Cancelled);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(pieces_.text(), "<C0C0C0>Connecting...\n<FF0000>Operation cancelled.");
  ASSERT_GT(group, 0);
  EXPECT_EQ(LiveProcessGroupMembers(group), 0);
  EXPECT_FALSE(runner_.IsRunning());
}

// The running tool reaches its time limit now: the limit's timer, started
// with the command's limit, fires as it would at the end of it. (A test
// that waited out a short limit would fail on a machine too busy to start
// the tool within it.)
void ReachTimeLimit(ToolRunner& runner, int limitMs) {
  QTimer* limit = runner.findChild<QTimer*>(QStringLiteral("timeLimit"));
  ASSERT_NE(limit, nullptr);
  EXPECT_TRUE(limit->isActive());
  EXPECT_EQ(limit->interval(), limitMs);
  limit->start(0);
}

TEST_F(ToolRunnerTest, TimeLimitEndsTheToolAndFails) {
  // "hang" has started its child when it shows the line.
  qint64 group = 0;
  AfterLine(runner_, pieces_, "Connecting...", [&] {
    group = runner_.ProcessGroup();
    ReachTimeLimit(runner_, kChipReadTimeLimitMs);
  });
  const ToolRunResult result = run("hang", kChipReadTimeLimitMs);
  EXPECT_EQ(result.status, ToolRunResult::Status::TimedOut);
  EXPECT_EQ(pieces_.text(), "<C0C0C0>Connecting...\n<FF0000>Error: esptool did not finish within 60 s.");
  ASSERT_GT(group, 0);
  EXPECT_EQ(LiveProcessGroupMembers(group), 0);
}

TEST_F(ToolRunnerTest, AProcessLeftBehindEndsWithTheRun) {
  qint64 group = 0;
  QObject::connect(&runner_, &ToolRunner::RunningChanged, &runner_, [&](bool running) {
    if (running) group = runner_.ProcessGroup();
  });
  const auto start = Clock::now();
  const ToolRunResult result = run("orphan");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(pieces_.text(), "<C0C0C0>done");
  EXPECT_EQ(LiveProcessGroupMembers(group), 0);
}

// A process that leaves the run's process group the way daemons do (setsid,
// its parent gone) ends with the run, however the run ends.
TEST_F(ToolRunnerTest, ADaemonTheToolLeftEndsWithTheRun) {
  enum class End { Exit, TimeLimit, Cancel };
  const struct {
    const char* name;
    QByteArray scenario;
    End end;  // how the run ends once the daemon has started
    ToolRunResult::Status status;
  } cases[] = {
      {"the tool ends", R"({"default": [{"daemon": 60}, {"out": "done\n"}, {"exit": 0}]})", End::Exit,
       ToolRunResult::Status::Exited},
      {"time limit", R"({"default": [{"daemon": 60}, {"out": "Connecting...\n"}, {"hang": true}]})", End::TimeLimit,
       ToolRunResult::Status::TimedOut},
      {"cancel", R"({"default": [{"daemon": 60}, {"out": "Connecting...\n"}, {"hang": true}]})", End::Cancel,
       ToolRunResult::Status::Cancelled},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    QFile::remove(fake_.path() + ".daemon");
    fake_.SetScenario(item.scenario);
    ToolRunner runner;
    LogPieces pieces;
    runner.SetLog(pieces.log());
    if (item.end == End::TimeLimit) {
      AfterLine(runner, pieces, "Connecting...", [&runner] { ReachTimeLimit(runner, kImageToolTimeLimitMs); });
    } else if (item.end == End::Cancel) {
      AfterLine(runner, pieces, "Connecting...",
                [&runner] { QTimer::singleShot(0, &runner, [&runner] { runner.Cancel(); }); });
    }
    const auto start = Clock::now();
    const ToolRunResult result =
        runner.RunToolAndLog(ProgramCommand(fake_.path(), {"x"}, kImageToolTimeLimitMs));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.status, item.status) << pieces.text();
    const qint64 daemon = fake_.DaemonPid();
    ASSERT_GT(daemon, 0);
    EXPECT_TRUE(ProcessGoneWithin(daemon, 30000)) << "the daemon " << daemon << " outlived the run";
  }
}

TEST_F(ToolRunnerTest, AProgramThatCannotStartIsAFailure) {
  const ToolRunResult result =
      runner_.RunToolAndLog(ProgramCommand(temp_.path() + "/missing/gen_esp32part", {"x"}, kImageToolTimeLimitMs));
  EXPECT_EQ(result.status, ToolRunResult::Status::NotStarted);
  ASSERT_EQ(pieces_.pieces.size(), 1u);
  EXPECT_TRUE(pieces_.pieces[0].text.startsWith("Error: could not start " + temp_.path() + "/missing/gen_esp32part: "))
      << pieces_.text();
  EXPECT_EQ(pieces_.pieces[0].colour, Esp32Colors::Error);
}

// The test process runs in a folder holding an esptool.py; the tool runs in
// the IDE's own run folder, and esptool gets PYTHONUNBUFFERED=1 alone.
class ToolStartRulesTest : public ToolRunnerTest {
 protected:
  ToolStartRulesTest() : previous_(QDir::currentPath()) {
    const QString project = temp_.path() + "/project";
    QDir().mkpath(project);
    QFile script(project + "/esptool.py");
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("open('" + (project + "/hijacked").toUtf8() + "', 'w').write('ran')\n");
    script.close();
    QDir::setCurrent(project);
  }
  ~ToolStartRulesTest() override { QDir::setCurrent(previous_); }

  QString previous_;
};

TEST_F(ToolStartRulesTest, EsptoolStartsInTheRunFolderWithOneVariable) {
  ASSERT_TRUE(run("orphan").Succeeded());
  const std::vector<FakeToolCall> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].folder, ToolRunFolder());
  EXPECT_EQ(calls[0].environment, QStringList({"PYTHONUNBUFFERED=1"}));
}

TEST_F(ToolStartRulesTest, OtherProgramsKeepTheEnvironmentAndTheRunFolder) {
  fake_.UseScenario("orphan");
  qputenv("ZORV_RUNNER_PROBE", "kept");
  ASSERT_TRUE(runner_.RunToolAndLog(ProgramCommand(fake_.path(), {"a"}, kImageToolTimeLimitMs)).Succeeded());
  qunsetenv("ZORV_RUNNER_PROBE");
  const std::vector<FakeToolCall> calls = fake_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].folder, ToolRunFolder());
  EXPECT_TRUE(calls[0].environment.contains("ZORV_RUNNER_PROBE=kept"));
}

// A folder this process checked and holds reaches the tool by its held path,
// also when the tool is a wrapper and the fake that opens the path is its
// child, and also after the folder was swapped for a link to another folder:
// the file read is the checked folder's. The held folders do not reach the
// tool as descriptors of its own.
TEST_F(ToolStartRulesTest, AHeldFolderReachesEveryProcessOfTheRun) {
  for (const WrapperRow& wrapper : kWrappers) {
    SCOPED_TRACE(wrapper.name);
    QTemporaryDir temp;
    const QString held = temp.path() + "/held";
    const QString outside = temp.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(held) && QDir().mkpath(outside));
    for (const auto& [folder, bytes] : {std::pair{held, "checked"}, std::pair{outside, "outside"}}) {
      QFile file(folder + "/file");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    GuardedFolder folder;
    ASSERT_TRUE(folder.open(QFile::encodeName(held).toStdString(), 1, FolderGuard::NoLinks));
    const ToolAt tool(wrapper.wrapper, temp.path() + "/bin", "tool", temp.path() + "/real");
    const QJsonArray steps{QJsonObject{{"swap", held}, {"to", outside}}, QJsonObject{{"read_files", true}},
                           QJsonObject{{"descriptors", true}}};
    tool.fake().SetScenario(QJsonDocument(QJsonObject{{"default", steps}}).toJson());
    const ToolCommand command =
        ProgramCommand(tool.path(), {HeldFilePath(folder.descriptor(), "file")}, kImageToolTimeLimitMs);
    EXPECT_TRUE(runner_.RunToolAndLog(command).Succeeded()) << pieces_.text();
    EXPECT_TRUE(QFileInfo(held).isSymLink()) << "the fake swapped nothing";
    const QString checked = QFileInfo(held + ".old").canonicalFilePath();
    ASSERT_FALSE(checked.isEmpty());
    const std::vector<FakeToolRead> read = tool.fake().FilesRead();
    EXPECT_EQ(read.size(), 1u);
    for (const FakeToolRead& file : read) {
      EXPECT_EQ(Text(file.path), Text(checked + "/file"));
      EXPECT_EQ(file.bytes, "checked");
    }
    for (const QString& open : tool.fake().Descriptors()) {
      EXPECT_FALSE(open.startsWith(checked)) << Text(open);
    }
  }
}

TEST_F(ToolStartRulesTest, TheRealInterpreterDoesNotRunAnEsptoolFromTheIdeFolder) {
  const ToolRunResult result =
      runner_.RunToolAndLog(EsptoolCommand("/usr/bin/python3", {"version"}, kChipReadTimeLimitMs));
  EXPECT_EQ(result.status, ToolRunResult::Status::Exited);
  EXPECT_FALSE(QFile::exists(temp_.path() + "/project/hijacked"));
}

}  // namespace
