// The I2C agent protocol against fake agents (python3 scripts set as the
// agent in the settings).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "ide/esp32/core/esp32_json.h"
#include "ide/esp32/drivers/i2c_agent_runner.h"
#include "ide/esp32/fakes/process_gone.h"
#include "ide/shell/core/process_group.h"

namespace {

const QString kFakeAgent = QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/i2c_drivers/fixtures/fake_i2c_agent.py");

std::string text(const QString& value) { return value.toStdString(); }

// A deadline the fake agent must not reach before it has written what the
// test looks for: its start on a busy machine (a Python interpreter) takes
// well under it. The runs that wait for the deadline take this long.
constexpr int kAgentDeadlineMs = 10000;
// How long a finished run may take to be seen as finished: a guard against
// a hang only, and far below the fake agent's own sleep of a minute.
constexpr int kPatienceMs = 40000;

class I2CAgentTest : public ::testing::Test {
 protected:
  I2CAgentTest() {
    QDir().mkpath(ideFolder());
    QDir().mkpath(agentFolder());
    QFile::copy(kFakeAgent, agentScript());
    settings_.IdeFolder = ideFolder();
    settings_.AgentScript = agentScript();
    settings_.Python = QStringLiteral("/usr/bin/python3");
    settings_.ConfigFolder = temp_.path() + "/config/ZorvIDE/";
  }

  QString ideFolder() const { return temp_.path() + "/ide"; }
  QString agentFolder() const { return temp_.path() + "/agent/src"; }
  QString agentScript() const { return agentFolder() + "/fake_agent.py"; }

  // Runs the fake agent in the given mode; progress texts are kept.
  bool run(const QString& notes, int timeoutMs = 20000) {
    TZorvI2CAgentRequest request;
    request.RequestId = QStringLiteral("new-i2c-driver-20250131140509123");
    request.Name = QStringLiteral("Bme280");
    request.Chip = QStringLiteral("BME280");
    request.Category = QStringLiteral("sensor");
    request.Version = QStringLiteral("1.0.0");
    request.Board = QStringLiteral("generic");
    request.UserNotes = notes;
    request.IncludeRead = true;
    progress_.clear();
    return RunI2CAgent(settings_, request, response_, timeoutMs, [this](const QString& line) { progress_ << line; });
  }

  QTemporaryDir temp_;
  TI2CAgentSettings settings_;
  TZorvI2CAgentResponse response_;
  QStringList progress_;
};

TEST_F(I2CAgentTest, NormalReplyAfterProgressLines) {
  ASSERT_TRUE(run(QStringLiteral("mode=normal"))) << text(response_.ErrorMessage);
  EXPECT_EQ(progress_, (QStringList{"Searching the web", "From standard error"}));
  EXPECT_TRUE(response_.Ok);
  EXPECT_EQ(response_.DriverName, QStringLiteral("Bme280"));
  EXPECT_EQ(response_.FileName, QStringLiteral("DRV_BME280.zrv"));
  EXPECT_EQ(response_.RelativePath, QStringLiteral("drivers/sensor/DRV_BME280.zrv"));
  EXPECT_EQ(response_.Category, QStringLiteral("sensor"));
  EXPECT_EQ(response_.Code, QStringLiteral("// @driver Bme280\r\n"));
  EXPECT_EQ(response_.Example, QStringLiteral("var sensor = Bme280(0)"));
  EXPECT_EQ(response_.ResolvedAddress, QStringLiteral("0x76"));
  EXPECT_EQ(response_.Warnings, QStringLiteral("Check the address pin."));
  EXPECT_EQ(response_.Sources,
            QStringLiteral("Datasheet - http://127.0.0.1/bme280.pdf [pdf] confidence=high\r\nhttp://127.0.0.1/notes"));
  EXPECT_TRUE(response_.MetadataOk);
  EXPECT_FALSE(response_.PreviewOnly);
  EXPECT_FALSE(response_.FallbackUsed);
  EXPECT_TRUE(response_.Passed);
  EXPECT_TRUE(response_.ErrorCode.isEmpty());
  EXPECT_TRUE(response_.RawOutput.startsWith(QStringLiteral("{\"ok\": true")));
  EXPECT_EQ(response_.CommandLine,
            "\"/usr/bin/python3\" -u \"" + agentScript() + "\" --stdio");

  // What the agent saw.
  const OrderedJson seen = ParseJsonText(text(response_.Explanation));
  EXPECT_EQ(seen["argv"], OrderedJson::array({"--stdio"}));
  EXPECT_EQ(seen["cwd"], text(agentFolder()));
  EXPECT_EQ(seen["localappdata"], text(temp_.path() + "/config"));
  EXPECT_EQ(seen["unbuffered"], "1");
  EXPECT_EQ(seen["stdin_open"], true);
  EXPECT_EQ(seen["line"],
            "{\"protocol\":\"zorv-i2c-agent-v1\",\"task\":\"generate_i2c_driver\","
            "\"request_id\":\"new-i2c-driver-20250131140509123\","
            "\"driver\":{\"name\":\"Bme280\",\"chip\":\"BME280\",\"address\":\"\",\"category\":\"sensor\","
            "\"description\":\"\",\"version\":\"1.0.0\"},"
            "\"options\":{\"include_read\":true,\"include_write\":false,\"include_read_word\":false,"
            "\"include_set_bit\":false},"
            "\"datasheet_text\":\"\",\"user_notes\":\"mode=normal\",\"target\":{\"board\":\"generic\",\"bus\":\"i2c\"}}\r\n");
}

TEST_F(I2CAgentTest, ProgressOnlyIsAnOutputError) {
  EXPECT_FALSE(run(QStringLiteral("mode=progress_only")));
  EXPECT_EQ(progress_, (QStringList{"one", "two"}));
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_output_error"));
  EXPECT_EQ(response_.ErrorMessage,
            QStringLiteral("ZORV I2C agent did not return a JSON response.\r\n@progress one\n@progress two"));
  EXPECT_EQ(response_.RawOutput, QStringLiteral("@progress one\n@progress two\n"));
  EXPECT_FALSE(response_.CommandLine.isEmpty());
}

// An agent that reported progress and then hangs has timed out, not
// answered wrongly: the message says how far it got.
TEST_F(I2CAgentTest, AnAgentHangingAfterProgressTimesOutWithItsLastProgress) {
  EXPECT_FALSE(run(QStringLiteral("mode=progress_hang"), kAgentDeadlineMs));
  EXPECT_EQ(progress_, (QStringList{"connecting", "searching"}));
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_timeout"));
  EXPECT_EQ(text(response_.ErrorMessage),
            "No response received from ZORV I2C agent before timeout (10 seconds).\r\nLast progress: searching");
  EXPECT_EQ(text(response_.RawOutput), "@progress connecting\na line that is not progress\n@progress searching\n");
}

// An agent that ends at once without a word has not timed out: its ending
// and exit status are what the user needs to see.
TEST_F(I2CAgentTest, ASilentExitIsReportedWithItsExitStatus) {
  const struct {
    const char* notes;
    const char* message;
  } cases[] = {
      {"mode=silent", "ZORV I2C agent ended without a response (exit code 0)."},
      {"mode=silent;code=3", "ZORV I2C agent ended without a response (exit code 3)."},
  };
  for (const auto& item : cases) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(run(QLatin1String(item.notes), kI2CAgentTimeoutMs)) << item.notes;
    EXPECT_LT(timer.elapsed(), kPatienceMs);
    EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_exited")) << item.notes;
    EXPECT_EQ(text(response_.ErrorMessage), item.message);
  }
}

// Progress text reaches the dialog's log and the terminal: control
// characters (escape sequences, NUL, bell) arrive escaped.
TEST_F(I2CAgentTest, ProgressControlCharactersAreEscaped) {
  ASSERT_TRUE(run(QStringLiteral("mode=controls"))) << text(response_.ErrorMessage);
  EXPECT_EQ(progress_, QStringList{QStringLiteral("\\x1B[2Jcleared\\x00 and \\x07 rung")});
}

// A reply of 1.1 MB with 100,000 members is read (its read in linear time is
// the JSON reader's test; a busy sanitizer build needs seconds for it), and
// the deadline covers reading it.
TEST_F(I2CAgentTest, ALargeReplyIsReadWithinTheDeadline) {
  EXPECT_TRUE(run(QStringLiteral("mode=big_reply"), 120000)) << text(response_.ErrorMessage);
  EXPECT_EQ(response_.FileName, QStringLiteral("DRV_BME280.zrv"));

  // With no time left the same line is not read.
  const QByteArray line = response_.RawOutput.toUtf8();
  TZorvI2CAgentResponse late;
  QString error;
  JsonLimits noTime;
  noTime.maxTime = std::chrono::milliseconds(0);
  EXPECT_FALSE(ReadI2CAgentReply(line, late, &error, noTime));
  EXPECT_EQ(text(error), "Agent response is not valid JSON: JSON could not be read within 0 ms");
}

TEST_F(I2CAgentTest, AReplyInTwoPiecesIsParsedOnceComplete) {
  for (const char* notes : {"mode=split", "mode=split;end=exit"}) {
    ASSERT_TRUE(run(QLatin1String(notes))) << notes << " " << text(response_.ErrorMessage);
    EXPECT_EQ(response_.FileName, QStringLiteral("DRV_BME280.zrv")) << notes;
    EXPECT_EQ(response_.Explanation, QStringLiteral("Generated from the datasheet.")) << notes;
    EXPECT_EQ(progress_, QStringList{"starting"}) << notes;
  }
}

TEST_F(I2CAgentTest, RepliesAndTheirErrors) {
  const struct {
    const char* notes;
    bool ok;
    const char* code;
    const char* message;
  } cases[] = {
      {"mode=invalid_json", false, "agent_process_error", nullptr},
      {"mode=no_result", false, "agent_process_error", "Agent response missing result object."},
      {"mode=ok_string", false, "", "Agent returned ok=false without an error object."},
      {"mode=ok_false_bare", false, "", "Agent returned ok=false without an error object."},
      {"mode=ok_false_error", false, "no_datasheet", "No datasheet found."},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(run(QLatin1String(item.notes)), item.ok) << item.notes;
    EXPECT_EQ(text(response_.ErrorCode), item.code) << item.notes;
    if (item.message != nullptr) {
      EXPECT_EQ(text(response_.ErrorMessage), item.message) << item.notes;
    } else {
      EXPECT_FALSE(response_.ErrorMessage.isEmpty()) << item.notes;
    }
    EXPECT_TRUE(response_.RawOutput.startsWith(QLatin1Char('{'))) << item.notes;
    EXPECT_TRUE(response_.Code.isEmpty()) << item.notes;
  }
}

TEST_F(I2CAgentTest, AnInterpreterThatCannotStartIsAProcessError) {
  settings_.Python = temp_.path() + "/no/python3";
  EXPECT_FALSE(run(QStringLiteral("mode=normal")));
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_process_error"));
  EXPECT_FALSE(response_.ErrorMessage.isEmpty());
  EXPECT_TRUE(response_.CommandLine.startsWith("\"" + settings_.Python + "\" -u ")) << text(response_.CommandLine);
}

TEST_F(I2CAgentTest, ValidationDefaults) {
  ASSERT_TRUE(run(QStringLiteral("mode=validation_defaults")));
  EXPECT_FALSE(response_.FallbackUsed);
  EXPECT_TRUE(response_.Passed);  // the opposite of fallback_used
  EXPECT_FALSE(response_.MetadataOk);
  EXPECT_FALSE(response_.PreviewOnly);
  EXPECT_TRUE(response_.Warnings.isEmpty());  // not an array: missing
  ASSERT_TRUE(run(QStringLiteral("mode=fallback")));
  EXPECT_TRUE(response_.FallbackUsed);
  EXPECT_FALSE(response_.Passed);
}

TEST_F(I2CAgentTest, HostileFileNamesAreReplacedWithAWarning) {
  for (const char* name : {"../x.zrv", "/tmp/x.zrv", "a/b.zrv", "x.txt", "..", ".zrv", "a\\b.zrv"}) {
    ASSERT_TRUE(run(QStringLiteral("mode=normal;file=") + QLatin1String(name))) << name;
    EXPECT_EQ(response_.FileName, QStringLiteral("DRV_BME280.zrv")) << name;
    const QStringList warnings = response_.Warnings.split(QStringLiteral("\r\n"));
    ASSERT_EQ(warnings.size(), 2) << name;
    EXPECT_EQ(warnings[0], QStringLiteral("Check the address pin."));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("DRV_BME280.zrv"))) << text(warnings[1]);
  }
  ASSERT_TRUE(run(QStringLiteral("mode=normal;file=DRV_BME280_V2.zrv")));
  EXPECT_EQ(response_.FileName, QStringLiteral("DRV_BME280_V2.zrv"));
  EXPECT_EQ(response_.Warnings, QStringLiteral("Check the address pin."));
}

TEST_F(I2CAgentTest, OutputPastTheLimitEndsTheAgent) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(run(QStringLiteral("mode=flood")));
  EXPECT_LT(timer.elapsed(), kPatienceMs);
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_output_error"));
  EXPECT_EQ(response_.ErrorMessage, QStringLiteral("ZORV I2C agent output exceeded 8 MiB."));
  EXPECT_LE(response_.RawOutput.size(), kI2CAgentOutputLimit);
}

TEST_F(I2CAgentTest, AHangingAgentAndItsChildAreEndedAtTheDeadline) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(run(QStringLiteral("mode=hang"), kAgentDeadlineMs));
  EXPECT_LT(timer.elapsed(), kPatienceMs);
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_timeout"));
  EXPECT_EQ(response_.ErrorMessage, QStringLiteral("No response received from ZORV I2C agent before timeout (10 seconds)."));
  QFile pids(agentFolder() + "/pids.txt");
  ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
  const QList<QByteArray> numbers = pids.readAll().trimmed().split(' ');
  ASSERT_EQ(numbers.size(), 2);
  // The agent and its child went with the group.
  EXPECT_TRUE(ProcessGoneWithin(numbers[0].toLongLong(), kPatienceMs));
  EXPECT_TRUE(ProcessGoneWithin(numbers[1].toLongLong(), kPatienceMs));
  EXPECT_EQ(LiveProcessGroupMembers(numbers[0].toLongLong()), 0);
}

// A process the agent leaves outside its process group (setsid, its parent
// gone) ends with the run: after a reply, and at the deadline.
TEST_F(I2CAgentTest, ADaemonTheAgentLeftEndsWithTheRun) {
  for (const char* notes : {"mode=daemon", "mode=daemon;end=hang"}) {
    QFile::remove(agentFolder() + "/daemon.txt");
    EXPECT_TRUE(run(QLatin1String(notes), 20000)) << notes << " " << text(response_.ErrorMessage);
    QFile pid(agentFolder() + "/daemon.txt");
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << notes;
    const qint64 daemon = pid.readAll().trimmed().toLongLong();
    ASSERT_GT(daemon, 0);
    EXPECT_TRUE(ProcessGoneWithin(daemon, kPatienceMs)) << notes << ": the daemon " << daemon << " outlived the run";
  }
}

TEST_F(I2CAgentTest, AChattyAgentIsEndedAtTheDeadline) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(run(QStringLiteral("mode=chatty"), kAgentDeadlineMs));
  EXPECT_LT(timer.elapsed(), kPatienceMs);
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_timeout"));
  ASSERT_FALSE(progress_.isEmpty());
  EXPECT_LT(progress_.size(), 3000);  // of 6,000 lines over a minute
  EXPECT_TRUE(response_.ErrorMessage.endsWith(QStringLiteral("\r\nLast progress: ") + progress_.last()))
      << text(response_.ErrorMessage);
}

TEST_F(I2CAgentTest, TheAgentIsTakenOnlyFromTheSettingOrTheInstallation) {
  // A script where the old search looked: upward from the current folder.
  const QString upward = temp_.path() + "/tools/zorv-i2c-agent/src/zorv_i2c_agent_main.py";
  QDir().mkpath(QFileInfo(upward).absolutePath());
  ASSERT_TRUE(QFile::copy(kFakeAgent, upward));
  QDir().mkpath(temp_.path() + "/start/here");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(temp_.path() + "/start/here"));
  settings_.AgentScript.clear();
  const bool found = run(QStringLiteral("mode=normal"));
  QDir::setCurrent(before);
  EXPECT_FALSE(found);
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_not_found"));
  // The message names every place looked at, and where the setting lives.
  const QString settingsFile = temp_.path() + "/config/ZorvIDE/ide_config.xml";
  EXPECT_EQ(response_.ErrorMessage, "ZORV I2C agent not found. Looked at " + ideFolder() +
                                        "/Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py (installed with the IDE; "
                                        "the \"I2C agent\" setting, PathI2CAgent in " +
                                        settingsFile + ", is empty).");
  EXPECT_TRUE(response_.CommandLine.isEmpty());

  settings_.AgentScript = temp_.path() + "/missing.py";
  EXPECT_FALSE(run(QStringLiteral("mode=normal")));
  EXPECT_EQ(response_.ErrorCode, QStringLiteral("agent_not_found"));
  EXPECT_EQ(response_.ErrorMessage, "ZORV I2C agent not found. Looked at " + temp_.path() +
                                        "/missing.py (the \"I2C agent\" setting, PathI2CAgent in " + settingsFile +
                                        ").");

  // Installed with the IDE.
  const QString installed = ideFolder() + "/Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py";
  QDir().mkpath(QFileInfo(installed).absolutePath());
  ASSERT_TRUE(QFile::copy(kFakeAgent, installed));
  settings_.AgentScript.clear();
  ASSERT_TRUE(run(QStringLiteral("mode=normal"))) << text(response_.ErrorMessage);
  EXPECT_EQ(ParseJsonText(text(response_.Explanation))["cwd"], text(QFileInfo(installed).absolutePath()));
}

}  // namespace
